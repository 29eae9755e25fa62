// Split candidates of the presolve engine: short columns (lower bound 0,
// free to decrease, one to four equality rows) and pure switches (a binary
// whose only blocking row bounds one other column by it), for the
// split-column complementarity pass.
#include <algorithm>
#include <cmath>

#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipprecomp.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"

namespace {

using prework::alloc_n;

// Columns the pass may not decrease: protected ones and those an
// indicator constraint locks.
bool locked(const PresolveState *ps, int32_t j) {
  return ps->col_lock != nullptr && (ps->col_lock[j] & (PRESOLVE_LOCK_PROTECTED | MIPIVAR_LOCK_DOWN)) != 0;
}

// The cost does not favour increasing the column.
bool cost_allows_decrease(const PresolveState *ps, int32_t j) {
  const double c = ps->obj != nullptr ? ps->obj[j] : 0.0;
  return c * (ps->obj_sense < 0 ? -1.0 : 1.0) >= 0.0;
}

bool is_binary(const PresolveState *ps, int32_t j) {
  if (ps->ctype == nullptr) return false;
  const char t = ps->ctype[j];
  return t == 'B' || (t == 'I' && ps->ub[j] <= 1.0 + 1e-10);
}

}  // namespace

int presolve_split_candidates(ZLVENV *env, PresolveState *ps, SplitCandidates *cand) {
  if (cand == nullptr) return 0;
  *cand = SplitCandidates{};
  if (env == nullptr || ps == nullptr || ps->col_start == nullptr || ps->row_count == nullptr) return 0;
  Allocator *al = env->allocator;
  DetClock *clock = prework::clock_of(env);
  const int32_t n = ps->ncols;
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
    if (ps->col_count0[j] <= 0 || std::fabs(ps->lb[j]) > 1e-10 || locked(ps, j) || !cost_allows_decrease(ps, j))
      continue;
    int32_t neq = 0, blocking = 0, block_row = -1;
    bool short_ok = true;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      const double a = ps->col_value[k];
      if (ps->row_count[i] <= 0 || a == 0.0) continue;
      const char s = ps->sense[i];
      if (s == 'E') {
        // A row of one active entry fixes the column rather than links it.
        if (neq < 4 && ps->row_count[i] > 1) {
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
    work += uint64_t(ps->col_end[j] - ps->col_start[j]);
    if (blocking == 0 && neq >= 1 && neq <= 4 && short_ok && ps->ub[j] > 1e-8) {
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
    } else if (neq == 0 && blocking == 1 && is_binary(ps, j) && ps->ub[j] > 1e-10 &&
               std::fabs(ps->rhs[block_row]) <= 1e-13 && ps->row_count[block_row] == 2 &&
               (ps->sense[block_row] == 'L' || ps->sense[block_row] == 'G')) {
      // The switched column: the first other active entry of the row whose
      // coefficient has the opposite sign.
      double az = 0.0;
      for (int64_t p = ps->row_start[block_row]; p < ps->row_end[block_row]; ++p)
        if (ps->row_colidx[p] == j) az = ps->row_value[p];
      int32_t other = -1;
      for (int64_t p = ps->row_start[block_row]; p < ps->row_end[block_row] && other < 0; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (c != j && ps->col_count0[c] > 0 && ps->row_value[p] * az < 0) other = c;
      }
      work += uint64_t(2 * (ps->row_end[block_row] - ps->row_start[block_row]));
      if (other >= 0) cand->switches[cand->nswitch++] = SplitSwitch{j, other, block_row};
    }
  }
  detclock_charge(clock, work);
  return 0;
}

void presolve_split_candidates_free(ZLVENV *env, SplitCandidates *cand) {
  if (env == nullptr || cand == nullptr) return;
  zlvsys_free(env->allocator, &cand->shorts);
  zlvsys_free(env->allocator, &cand->switches);
  zlvsys_free(env->allocator, &cand->rows);
  zlvsys_free(env->allocator, &cand->coefs);
  *cand = SplitCandidates{};
}
