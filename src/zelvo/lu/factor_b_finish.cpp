// Kernel B's own factor of a square basis: its elimination records the
// pivots with their L and U entries, which are then laid out in the factor
// record as kernel A lays out its own (L columns at the top of the row
// file, U by columns and by rows, the row-wise L copy).
#include <algorithm>
#include <cmath>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *fb_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Entries of variable v that the elimination loads (nonzero values).
int64_t fb_entries(const LpData *d, int32_t v) {
  if (v >= d->wcols) return 1;
  const int64_t b = d->matbeg[v];
  const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
  int64_t c = 0;
  for (int64_t q = b; q < e; ++q) c += d->matval[q] != 0.0;
  return c;
}

// True when the pivot ratio is too large for the threshold u.
template <class Real>
bool fb_poor_ratio(const Real *piv, int32_t steps, double u) {
  double big = 1.0, small = 1.0;
  for (int32_t t = 0; t < steps; ++t) {
    const double v = std::fabs(double(piv[t]));
    big = std::max(big, v);
    small = std::min(small, v);
  }
  const double ratio = big / small;
  return (ratio > 1e9 && u < 0.1) || (ratio > 1e10 && u < 0.2) || (ratio > 1e11 && u < 0.3) ||
         (ratio > 1e12 && u < 0.5) || (ratio > 1e13 && u < 0.9999899999);
}

}  // namespace

template <class Real, class Index>
int factor_b_finish_record(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz,
                           const int32_t *pos_of, FactorBSteps<Real> *rec, double u,
                           DetClock *clock) {
  if (f == nullptr || pos_of == nullptr || rec == nullptr || f->m != m || rec->steps != m)
    return 1003;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = fb_alloc(env);
  const int32_t T = rec->steps;
  uint64_t work = 0;
  f->entered_nnz = nnz;
  f->singleton_order = rec->singleton_order;
  f->steps_after_col_singletons = rec->singleton_order == 1 ? rec->after_col_singletons : 0;
  f->steps_after_row_singletons = rec->after_row_singletons;
  f->rank_before_loop = std::max(rec->after_col_singletons, rec->after_row_singletons);
  f->singleton_eliminated = rec->singleton_eliminated;
  const double rmul = f->row_file_factor > 0.0 ? f->row_file_factor : 3.0;
  if (double(std::numeric_limits<int64_t>::max() - m) / rmul < double(nnz))
    return ZLV_FACTOR_OVERFLOW;
  for (int32_t t = 0; t < T; ++t)
    if (pos_of[rec->col[t]] < 0) return 1003;
  if (fb_poor_ratio(rec->piv, T, u)) return ZLV_FACTOR_POOR;
  // The U entries of each step by basis position: those recorded with the
  // step and those of the columns added later.
  int64_t *ub = static_cast<int64_t *>(zlvsys_calloc(a, uint64_t(T) + 2, sizeof(int64_t)));
  int32_t *col = static_cast<int32_t *>(zlvsys_calloc(a, uint64_t(T) + 1, sizeof(int32_t)));
  int64_t total = 0;
  int st = ub != nullptr && col != nullptr ? 0 : 1001;
  for (int32_t t = 0; st == 0 && t < T; ++t) {
    col[t] = pos_of[rec->col[t]];
    for (int64_t p = rec->ubeg[t]; p < rec->ubeg[t + 1]; ++p) ub[t + 2] += pos_of[rec->uind[p]] >= 0;
  }
  for (int64_t p = 0; st == 0 && p < rec->xcount; ++p) ub[rec->xstep[p] + 2] += pos_of[rec->xind[p]] >= 0;
  if (st == 0) {
    for (int32_t t = 0; t < T; ++t) ub[t + 2] += ub[t + 1];
    total = ub[T + 1];
  }
  int32_t *uind = st == 0 ? static_cast<int32_t *>(zlvsys_calloc(a, uint64_t(total) + 1, sizeof(int32_t))) : nullptr;
  Real *uval = st == 0 ? static_cast<Real *>(zlvsys_calloc(a, uint64_t(total) + 1, sizeof(Real))) : nullptr;
  if (st == 0 && (uind == nullptr || uval == nullptr)) st = 1001;
  if (st == 0) {
    // ub[t + 1] is the fill position of step t.
    for (int32_t t = 0; t < T; ++t)
      for (int64_t p = rec->ubeg[t]; p < rec->ubeg[t + 1]; ++p) {
        const int32_t q = pos_of[rec->uind[p]];
        if (q < 0) continue;
        uind[ub[t + 1]] = q;
        uval[ub[t + 1]++] = rec->uval[p];
      }
    for (int64_t p = 0; p < rec->xcount; ++p) {
      const int32_t q = pos_of[rec->xind[p]];
      if (q < 0) continue;
      const int32_t t = rec->xstep[p];
      uind[ub[t + 1]] = q;
      uval[ub[t + 1]++] = rec->xval[p];
    }
    work += 3 * uint64_t(rec->ucount + rec->xcount) + 2 * uint64_t(T);
    const int64_t fill = std::max<int64_t>(0, rec->lcount + total + m - nnz);
    f->factor_size = nnz + fill;
    st = lu_lay_out_factor<Real, Index>(env, f, m, nnz, rmul, rec->lcount, total, rec->lbeg,
                                        rec->lind, rec->lval, ub, uind, uval, rec->piv, rec->row,
                                        col, fill, nnz, a, clock, &work);
  }
  if (st == 1001) lu_release_factor_files(env, f, a);
  if (st != 0) f->valid = 0;
  zlvsys_free(a, &ub);
  zlvsys_free(a, &col);
  zlvsys_free(a, &uind);
  zlvsys_free(a, &uval);
  detclock_charge(clock, work);
  return st;
}

template <class Real, class Index>
int factor_b_factor_basis(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d,
                          const int32_t *basis, double u, double tol, double growth_limit,
                          const double *w_row,
                          const double *w_var, int32_t *row_done, int32_t *col_done,
                          int32_t *rank, DetClock *clock, uint64_t tick_limit) {
  if (f == nullptr || d == nullptr || basis == nullptr || row_done == nullptr ||
      col_done == nullptr || rank == nullptr || w_row == nullptr || w_var == nullptr)
    return 1003;
  const int32_t m = d->rows;
  if (f->m != m) return 1003;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t v = basis[p];
    if (v < 0 || v >= d->icols_art) return 1003;
    if (v >= d->wcols) {
      const int32_t r = d->slack_rows[v - d->wcols];
      if (r < 0 || r >= m) return 1003;
    }
  }
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = fb_alloc(env);
  lu_record_discard(env, f);
  *rank = 0;
  int64_t nnz = 0;
  for (int32_t p = 0; p < m; ++p) nnz += fb_entries(d, basis[p]);
  f->entered_nnz = nnz;
  // Row file: (entries + rows) x the row multiplier, at least what the
  // layout below needs.
  const double rmul = f->row_file_factor > 0.0 ? f->row_file_factor : 3.0;
  if (double(std::numeric_limits<int64_t>::max() - m) / rmul < double(nnz))
    return ZLV_FACTOR_OVERFLOW;
  FactorBSteps<Real> S;
  S.growth_limit = growth_limit;
  int st = factor_b_eliminate_columns<Real>(env, d, m, basis, nullptr, nullptr, u, tol, w_row,
                                            w_var, row_done, col_done, nullptr, nullptr, rank,
                                            clock, &S, tick_limit, f->dense_threshold);
  uint64_t work = 0;
  f->singleton_order = S.singleton_order;
  f->steps_after_col_singletons = S.singleton_order == 1 ? S.after_col_singletons : 0;
  f->steps_after_row_singletons = S.after_row_singletons;
  f->rank_before_loop = std::max(S.after_col_singletons, S.after_row_singletons);
  f->singleton_eliminated = S.singleton_eliminated;
  if (st == 0 && *rank < m) st = ZLV_FACTOR_SINGULAR;
  f->factor_size = f->entered_nnz + S.fill;
  // Pivot ratio: the driver raises the threshold on a poor one.
  if (st == 0) {
    if (fb_poor_ratio(S.piv, S.steps, u)) st = ZLV_FACTOR_POOR;
    work += uint64_t(S.steps);
  }
  if (st == 0)
    st = lu_lay_out_factor<Real, Index>(env, f, m, nnz, rmul, S.lcount, S.ucount, S.lbeg, S.lind, S.lval, S.ubeg,
                                        S.uind, S.uval, S.piv, S.row, S.col, S.fill, nnz, a, clock, &work);
  if (st == 1001) lu_release_factor_files(env, f, a);
  if (st != 0) f->valid = 0;
  factor_b_steps_free(a, &S);
  detclock_charge(clock, work);
  return st;
}

#define ZLV_FB_INSTANTIATE(R, I)                                                             \
  template int factor_b_factor_basis<R, I>(ZLVENV *, LuFactorT<R, I> *, const LpData *,      \
                                           const int32_t *, double, double, double,          \
                                           const double *,                                   \
                                           const double *, int32_t *, int32_t *, int32_t *,  \
                                           DetClock *, uint64_t);                            \
  template int factor_b_finish_record<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t,   \
                                            const int32_t *, FactorBSteps<R> *, double,      \
                                            DetClock *);
ZLV_FB_INSTANTIATE(double, int64_t)
ZLV_FB_INSTANTIATE(double, int32_t)
ZLV_FB_INSTANTIATE(long double, int64_t)
ZLV_FB_INSTANTIATE(long double, int32_t)
#undef ZLV_FB_INSTANTIATE
