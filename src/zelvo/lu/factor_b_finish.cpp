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

}  // namespace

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
    double big = 1.0, small = 1.0;
    for (int32_t t = 0; t < S.steps; ++t) {
      const double v = std::fabs(double(S.piv[t]));
      big = std::max(big, v);
      small = std::min(small, v);
    }
    const double ratio = big / small;
    if ((ratio > 1e9 && u < 0.1) || (ratio > 1e10 && u < 0.2) || (ratio > 1e11 && u < 0.3) ||
        (ratio > 1e12 && u < 0.5) || (ratio > 1e13 && u < 0.9999899999))
      st = ZLV_FACTOR_POOR;
    work += uint64_t(S.steps);
  }
  if (st == 0)
    st = lu_lay_out_factor<Real, Index>(env, f, m, nnz, rmul, S.lcount, S.ucount, S.lbeg, S.lind, S.lval, S.ubeg,
                                        S.uind, S.uval, S.piv, S.row, S.col, S.fill, nnz, a, clock, &work);
  if (st == 1001) {
    // Release the large arrays so that a retry starts from empty ones.
    zlvsys_free(a, &f->u_row_position);
    zlvsys_free(a, &f->u_row_value);
    zlvsys_free(a, &f->u_col_slot);
    zlvsys_free(a, &f->u_col_value);
    zlvsys_free(a, &f->l_row_begin);
    zlvsys_free(a, &f->l_row_end);
    zlvsys_free(a, &f->l_row_slot);
    zlvsys_free(a, &f->l_row_value);
    f->row_file_capacity = 0;
    f->col_file_capacity = 0;
    f->l_row_capacity = 0;
    f->l_index = nullptr;
    f->l_value = nullptr;
    if (f->eta != nullptr) zlvel_eta_resize_entries(env, f->eta, 0);
  }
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
                                           DetClock *, uint64_t);
ZLV_FB_INSTANTIATE(double, int64_t)
ZLV_FB_INSTANTIATE(double, int32_t)
ZLV_FB_INSTANTIATE(long double, int64_t)
ZLV_FB_INSTANTIATE(long double, int32_t)
#undef ZLV_FB_INSTANTIATE
