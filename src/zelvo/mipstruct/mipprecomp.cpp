// Split-column complementarity rows in presolve: pairs of short columns of
// one equality row whose coefficients are proportional with opposite sign,
// one of them switched by a binary, give the other a row that keeps it at
// 0 while the switch is 1.
#include "zelvo/mipstruct/mipprecomp.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

bool usable(const PresolveState *ps, int32_t j) {
  if (j < 0 || j >= ps->ncols) return false;
  if (std::fabs(ps->lb[j]) > 1e-10 || !(ps->ub[j] > 1e-8) || ps->col_count0[j] <= 0) return false;
  return ps->col_lock == nullptr || (ps->col_lock[j] & PRESOLVE_LOCK_PROTECTED) == 0;
}
inline bool is_continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

struct NewRow {
  int32_t bounded, sw;
  double U;
};

}  // namespace

int mipprecomp_split_complementarity(ZLVENV *env, PresolveState *ps, ZLVLP *lp,
                                     const SplitCandidates *cand, void *records, int64_t *total) {
  (void)lp;
  (void)records;
  if (total != nullptr) *total = 0;
  if (env == nullptr || cand == nullptr) return 0;
  if (cand->nshort < 2 || cand->nswitch < 1) return 0;
  if (ps == nullptr) return 1811;
  if (ps->ctype == nullptr) return 0;
  Allocator *al = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t n = ps->ncols, m = ps->nrows;
  int32_t *short_of = alloc_n<int32_t>(al, n);
  int32_t *switch_of = alloc_n<int32_t>(al, n);
  int8_t *used = static_cast<int8_t *>(zlvsys_calloc(al, size_t(m > 0 ? m : 1), 1));
  NewRow *rows = alloc_n<NewRow>(al, cand->nshort);
  auto release = [&]() {
    zlvsys_free(al, &short_of);
    zlvsys_free(al, &switch_of);
    zlvsys_free(al, &used);
    zlvsys_free(al, &rows);
  };
  if (short_of == nullptr || switch_of == nullptr || used == nullptr || rows == nullptr) {
    release();
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) short_of[j] = switch_of[j] = -1;
  for (int32_t t = 0; t < cand->nshort; ++t) {
    const SplitShortColumn &s = cand->shorts[t];
    if (s.column >= 0 && s.column < n && s.count >= 1 && s.count <= 4 && s.start >= 0 &&
        s.start + s.count <= cand->ncoefs)
      short_of[s.column] = t;
  }
  for (int32_t t = 0; t < cand->nswitch; ++t) {
    const SplitSwitch &s = cand->switches[t];
    if (s.column >= 0 && s.column < n && s.sw >= 0 && s.sw < n) switch_of[s.column] = t;
  }
  uint64_t work = uint64_t(n) + uint64_t(cand->nshort);
  int32_t nnew = 0;
  for (int32_t t = 0; t < cand->nshort; ++t) {
    const SplitShortColumn &sj = cand->shorts[t];
    const int32_t j = sj.column;
    if (j < 0 || j >= n || short_of[j] != t || !usable(ps, j)) continue;
    const int32_t r = cand->rows[sj.start];
    if (r < 0 || r >= m || used[r] || ps->row_count[r] <= 1) continue;
    const double arj = cand->coefs[sj.start];
    const int32_t swj = switch_of[j];
    const bool j_switched = swj >= 0 && cand->switches[swj].row >= 0;
    for (int64_t p = ps->row_start[r]; p < ps->row_end[r]; ++p) {
      const int32_t k = ps->row_colidx[p];
      if (k == j || ps->col_count0[k] <= 0) continue;
      const double ark = ps->row_value[p];
      if ((arj > 1e-10) == (ark > 1e-10)) continue;
      const int32_t tk = short_of[k];
      if (tk < 0 || cand->shorts[tk].count != sj.count || !usable(ps, k)) continue;
      const int32_t swk = switch_of[k];
      if (!j_switched && swk < 0) continue;
      const double ratio = arj / ark;
      // Both halves move down together until one reaches 0: an integer
      // half keeps its integrality only when the other is integer too and
      // both move by the same amount.
      const bool cj = is_continuous(ps, j), ck = is_continuous(ps, k);
      if (cj != ck || (!cj && std::fabs(ratio + 1) > 1e-10)) continue;
      // Same equality rows in the same order, with one ratio throughout.
      const SplitShortColumn &sk = cand->shorts[tk];
      bool same = true;
      for (int32_t e = 0; e < sj.count && same; ++e) {
        const int32_t rj = cand->rows[sj.start + e], rk = cand->rows[sk.start + e];
        const double ck = cand->coefs[sk.start + e];
        same = rj == rk && ck != 0 && std::fabs(cand->coefs[sj.start + e] / ck - ratio) <= 1e-10;
      }
      work += 2 * uint64_t(sj.count);
      if (!same) continue;
      int32_t bounded = -1, z = -1;
      if (j_switched && ps->ub[k] < 10000000.0) {
        bounded = k;
        z = cand->switches[swj].sw;
      } else if (swk >= 0 && cand->switches[swk].row >= 0 && ps->ub[j] < 10000000.0) {
        bounded = j;
        z = cand->switches[swk].sw;
      } else {
        continue;
      }
      if (!usable(ps, z)) continue;
      rows[nnew++] = NewRow{bounded, z, ps->ub[bounded]};
      used[r] = 1;
      break;
    }
    work += uint64_t(ps->row_end[r] - ps->row_start[r]);
  }
  int status = 0;
  if (nnew > 0) {
    const int32_t first = ps->nrows;
    status = preutil_add_rows(env, ps, nnew, 'L', 0.0);
    if (status == 0) status = preutil_grow_matrix(env, ps, 2 * int64_t(nnew));
    for (int32_t q = 0; q < nnew && status == 0; ++q) {
      const int32_t i = first + q;
      int64_t pos = ps->row_start[i];
      ps->row_colidx[pos] = rows[q].bounded;
      ps->row_value[pos++] = 1.0;
      ps->row_colidx[pos] = rows[q].sw;
      ps->row_value[pos++] = rows[q].U;
      ps->row_end[i] = pos;
      ps->row_start[i + 1] = pos;
      ps->row_count[i] = 2;
      ps->rhs[i] = rows[q].U;
      ++ps->col_count0[rows[q].bounded];
      ++ps->col_count0[rows[q].sw];
    }
    if (status == 0) status = preutil_compact_rows(env, ps);
    for (int32_t q = 0; q < nnew && status == 0; ++q) presolve_mark_changed(ps, first + q, 0, 0, clock);
  }
  detclock_charge(clock, work);
  release();
  return status;
}

int mipprecomp_split_pass(ZLVENV *env, PresolveState *ps, int32_t *added) {
  if (added != nullptr) *added = 0;
  if (env == nullptr || ps == nullptr) return 0;
  SplitCandidates cand{};
  int st = presolve_split_candidates(env, ps, &cand);
  const int32_t rows0 = ps->nrows;
  if (st == 0) st = mipprecomp_split_complementarity(env, ps, nullptr, &cand, nullptr, nullptr);
  presolve_split_candidates_free(env, &cand);
  if (added != nullptr) *added = ps->nrows - rows0;
  return st;
}

void mipprecomp_row_activity(const double *lb, const double *ub, const int32_t *counts,
                             const int32_t *cols, const double *vals, int64_t n, RowActivity *act,
                             DetClock *clock) {
  mippregub_row_activity(lb, ub, counts, cols, vals, n, act, clock);
}

void mipprecomp_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock) {
  mippregub_refresh_row_activity(ps, row, clock);
}
