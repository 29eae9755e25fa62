// Split candidates: short columns (lower bound 0, free to decrease, one to
// four equality rows) and pure switches (a binary whose only blocking row
// bounds one other column by it), for the split-column complementarity
// pass, from a presolve state or from a problem during its search.
#include <algorithm>
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"

namespace {

using prework::alloc_n;

// The data the scan reads, from a presolve state or from a problem with its
// search state. Entries of inactive rows and columns are skipped.
struct ScanView {
  int32_t n = 0;
  const double *lb = nullptr, *ub = nullptr, *obj = nullptr;
  double objsense = 1.0;
  const char *ctype = nullptr, *sense = nullptr;
  const double *rhs = nullptr;
  const int32_t *col_count = nullptr;  // active entries per column
  const int32_t *lock = nullptr;       // null: nothing protected
  const int64_t *col_start = nullptr, *col_end = nullptr;
  const int32_t *col_len = nullptr;    // instead of col_end
  const int32_t *col_rowidx = nullptr;
  const double *col_value = nullptr;
  const int64_t *row_start = nullptr, *row_end = nullptr;
  const int32_t *row_colidx = nullptr;
  const double *row_value = nullptr;
  const int32_t *row_count = nullptr;  // null: row_end - row_start

  int64_t cend(int32_t j) const { return col_end != nullptr ? col_end[j] : col_start[j] + col_len[j]; }
  int64_t rcount(int32_t i) const { return row_count != nullptr ? row_count[i] : row_end[i] - row_start[i]; }
  // Columns the pass may not decrease: protected ones and those an
  // indicator constraint locks.
  bool locked(int32_t j) const {
    return lock != nullptr && (lock[j] & (PRESOLVE_LOCK_PROTECTED | MIPIVAR_LOCK_DOWN)) != 0;
  }
  // The cost does not favour increasing the column.
  bool cost_allows_decrease(int32_t j) const {
    const double c = obj != nullptr ? obj[j] : 0.0;
    return c * (objsense < 0 ? -1.0 : 1.0) >= 0.0;
  }
  bool is_binary(int32_t j) const {
    if (ctype == nullptr) return false;
    const char t = ctype[j];
    return t == 'B' || (t == 'I' && ub[j] <= 1.0 + 1e-10);
  }
};

int scan(ZLVENV *env, const ScanView &v, int32_t m, SplitCandidates *cand) {
  Allocator *al = env->allocator;
  DetClock *clock = prework::clock_of(env);
  const int32_t n = v.n;
  cand->shorts = alloc_n<SplitShortColumn>(al, n);
  cand->switches = alloc_n<SplitSwitch>(al, n);
  cand->rows = alloc_n<int32_t>(al, 4 * int64_t(n));
  cand->coefs = alloc_n<double>(al, 4 * int64_t(n));
  if (cand->shorts == nullptr || cand->switches == nullptr || cand->rows == nullptr || cand->coefs == nullptr) {
    presolve_split_candidates_free(env, cand);
    return 1001;
  }
  cand->short_cap = cand->switch_cap = n;
  cand->coef_cap = 4 * int64_t(n);
  uint64_t work = uint64_t(n);
  int32_t eq_row[4];
  double eq_val[4];
  for (int32_t j = 0; j < n; ++j) {
    if (v.col_count[j] <= 0 || std::fabs(v.lb[j]) > 1e-10 || v.locked(j) || !v.cost_allows_decrease(j)) continue;
    int32_t neq = 0, blocking = 0, block_row = -1;
    bool short_ok = true;
    const int64_t ce = v.cend(j);
    for (int64_t k = v.col_start[j]; k < ce; ++k) {
      const int32_t i = v.col_rowidx[k];
      const double a = v.col_value[k];
      if (i < 0 || i >= m || v.rcount(i) <= 0 || a == 0.0) continue;
      const char s = v.sense[i];
      if (s == 'E') {
        // A row of one active entry fixes the column rather than links it.
        if (neq < 4 && v.rcount(i) > 1) {
          eq_row[neq] = i;
          eq_val[neq] = a;
        } else {
          short_ok = false;
        }
        ++neq;
      } else if ((s == 'L' && a < 0) || (s == 'G' && a > 0) || (s != 'L' && s != 'G')) {
        // Decreasing the column would move this row towards violation.
        ++blocking;
        block_row = i;
      }
    }
    work += uint64_t(ce - v.col_start[j]);
    if (blocking == 0 && neq >= 1 && neq <= 4 && short_ok && v.ub[j] > 1e-8) {
      // The equality rows in ascending order.
      for (int32_t a = 1; a < neq; ++a)
        for (int32_t b = a; b > 0 && eq_row[b] < eq_row[b - 1]; --b) {
          std::swap(eq_row[b], eq_row[b - 1]);
          std::swap(eq_val[b], eq_val[b - 1]);
        }
      const int64_t start = cand->ncoefs;
      for (int32_t e = 0; e < neq; ++e) {
        cand->rows[start + e] = eq_row[e];
        cand->coefs[start + e] = eq_val[e];
      }
      cand->ncoefs += neq;
      cand->shorts[cand->nshort++] = SplitShortColumn{j, neq, start};
    } else if (neq == 0 && blocking == 1 && v.is_binary(j) && v.ub[j] > 1e-10 &&
               std::fabs(v.rhs[block_row]) <= 1e-13 && v.rcount(block_row) == 2 &&
               (v.sense[block_row] == 'L' || v.sense[block_row] == 'G')) {
      // The switched column: the first other active entry of the row whose
      // coefficient has the opposite sign.
      double az = 0.0;
      for (int64_t p = v.row_start[block_row]; p < v.row_end[block_row]; ++p)
        if (v.row_colidx[p] == j) az = v.row_value[p];
      int32_t other = -1;
      for (int64_t p = v.row_start[block_row]; p < v.row_end[block_row] && other < 0; ++p) {
        const int32_t c = v.row_colidx[p];
        if (c >= 0 && c < n && c != j && v.col_count[c] > 0 && v.row_value[p] * az < 0) other = c;
      }
      work += uint64_t(2 * (v.row_end[block_row] - v.row_start[block_row]));
      if (other >= 0) cand->switches[cand->nswitch++] = SplitSwitch{j, other, block_row};
    }
  }
  detclock_charge(clock, work);
  return 0;
}

}  // namespace

int presolve_split_candidates(ZLVENV *env, PresolveState *ps, SplitCandidates *cand) {
  if (cand == nullptr) return 0;
  *cand = SplitCandidates{};
  if (env == nullptr || ps == nullptr || ps->col_start == nullptr || ps->row_count == nullptr) return 0;
  ScanView v;
  v.n = ps->ncols;
  v.lb = ps->lb;
  v.ub = ps->ub;
  v.obj = ps->obj;
  v.objsense = ps->obj_sense;
  v.ctype = ps->ctype;
  v.sense = ps->sense;
  v.rhs = ps->rhs;
  v.col_count = ps->col_count0;
  v.lock = ps->col_lock;
  v.col_start = ps->col_start;
  v.col_end = ps->col_end;
  v.col_rowidx = ps->col_rowidx;
  v.col_value = ps->col_value;
  v.row_start = ps->row_start;
  v.row_end = ps->row_end;
  v.row_colidx = ps->row_colidx;
  v.row_value = ps->row_value;
  v.row_count = ps->row_count;
  return scan(env, v, ps->nrows, cand);
}

int presolve_split_candidates_lp(ZLVENV *env, ZLVLP *lp, SplitCandidates *cand) {
  if (cand == nullptr) return 0;
  *cand = SplitCandidates{};
  if (env == nullptr || !presolve_mip_link->mipprecomp_has_split_data(env, lp)) return 0;
  const LpData *d = lp->lpdata;
  ScanView v;
  v.n = d->cols;
  v.obj = d->obj;
  v.objsense = d->objsen;
  v.ctype = d->ctype;
  v.sense = d->sense;
  v.rhs = d->rhs;
  v.col_count = d->matcnt;
  v.col_start = d->matbeg;
  v.col_len = d->matcnt;
  v.col_rowidx = d->matind;
  v.col_value = d->matval;
  PresolveWorkingRows w{};
  // The search state's working rows, with its global bounds.
  if (!presolve_mip_link->presolve_working_rows(lp, &w)) return 0;
  v.lb = w.lb;
  v.ub = w.ub;
  v.row_start = w.row_start;
  v.row_end = w.row_end;
  v.row_colidx = w.row_colidx;
  v.row_value = w.row_value;
  return scan(env, v, d->rows, cand);
}

void presolve_split_candidates_free(ZLVENV *env, SplitCandidates *cand) {
  if (env == nullptr || cand == nullptr) return;
  zlvsys_free(env->allocator, &cand->shorts);
  zlvsys_free(env->allocator, &cand->switches);
  zlvsys_free(env->allocator, &cand->rows);
  zlvsys_free(env->allocator, &cand->coefs);
  *cand = SplitCandidates{};
}
