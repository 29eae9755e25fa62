// Kernel B's own factor of a square basis. Its elimination leaves the L
// columns at the top of the record's row file and the U rows where the
// elimination left them; the finish lays the factor out as kernel A
// leaves its own (U by columns and by rows in pivot order, the row-wise L
// copy unless the fill is large). A record of the steps, for callers
// without a factor record, is laid out the same way.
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

// True when the ratio of the pivots (given by their reciprocals) is too
// large for the threshold u.
template <class Real>
bool fb_poor_ratio_rec(const Real *rec, int32_t steps, double u) {
  double big = 1.0, small = 1.0;
  for (int32_t t = 0; t < steps; ++t) {
    const double v = 1.0 / std::fabs(double(rec[t]));
    big = std::max(big, v);
    small = std::min(small, v);
  }
  const double ratio = big / small;
  return (ratio > 1e9 && u < 0.1) || (ratio > 1e10 && u < 0.2) || (ratio > 1e11 && u < 0.3) ||
         (ratio > 1e12 && u < 0.5) || (ratio > 1e13 && u < 0.9999899999);
}

}  // namespace

template <class Real, class Index>
void factor_b_unit_step(LuFactorT<Real, Index> *f, int32_t step, int32_t row, int32_t col,
                        double coef) {
  const Index at = static_cast<Index>(static_cast<int64_t>(f->row_file_end) + 1);
  f->row_of_slot[step] = row;
  f->position_of_step[step] = col;
  f->pivot_scale[step] = Real(1) / Real(coef);
  f->l_col_begin[step] = at;
  f->l_col_end[step] = at;
  // The row's remaining entries belong to columns outside the basis.
  f->u_row_count[row] = 0;
  f->u_row_end[row] = f->u_row_begin[row];
}

template <class Real, class Index>
int factor_b_finish_files(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz,
                          const int32_t *pos_of, int64_t fill, double u, DetClock *clock) {
  if (f == nullptr || pos_of == nullptr || f->m != m || f->u_row_position == nullptr) return 1003;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = fb_alloc(env);
  uint64_t work = 0;
  for (int32_t t = 0; t < m; ++t)
    if (f->position_of_step[t] < 0 || pos_of[f->position_of_step[t]] < 0) return 1003;
  f->entered_nnz = nnz;
  f->update_size_figure = 1e75;
  if (fb_poor_ratio_rec(f->pivot_scale, m, u)) return ZLV_FACTOR_POOR;
  // U rows by step, keeping the entries of basis columns (renumbered to
  // their positions) in place; per-row starts and counts become per-step.
  int64_t *rb = static_cast<int64_t *>(zlvsys_calloc(a, uint64_t(m) + 1, sizeof(int64_t)));
  int32_t *rc = static_cast<int32_t *>(zlvsys_calloc(a, uint64_t(m) + 1, sizeof(int32_t)));
  int st = rb != nullptr && rc != nullptr ? 0 : 1001;
  int32_t *P = f->u_row_position;
  Real *V = f->u_row_value;
  int64_t ut = 0;
  for (int32_t i = 0; st == 0 && i < m; ++i) {
    rb[i] = static_cast<int64_t>(f->u_row_begin[i]);
    rc[i] = f->u_row_count[i];
  }
  for (int32_t t = 0; st == 0 && t < m; ++t) {
    const int32_t r = f->row_of_slot[t];
    const int64_t s = rb[r];
    int32_t k = 0;
    for (int32_t e = 0; e < rc[r]; ++e) {
      const int32_t q = pos_of[P[s + e]];
      if (q < 0) continue;
      P[s + k] = q;
      V[s + k++] = V[s + e];
    }
    f->u_row_begin[t] = static_cast<Index>(s);
    f->u_row_end[t] = static_cast<Index>(s + k);
    f->u_row_count[t] = k;
    ut += k;
    work += uint64_t(rc[r]) + 2;
  }
  const int64_t lt = static_cast<int64_t>(f->l_total);
  // Without a count from the elimination the fill is what the factor holds
  // beyond the basis entries.
  if (fill < 0) fill = std::max<int64_t>(0, lt + ut + m - nnz);
  f->factor_size = nnz + fill;
  f->factor_size_real = double(f->factor_size);
  const int64_t ccap = ut + (f->col_file_hint > m ? f->col_file_hint : m) + 1;
  if (st == 0 && ccap > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2)
    st = ZLV_FACTOR_OVERFLOW;
  if (st == 0 && (f->u_col_slot == nullptr || static_cast<int64_t>(f->col_file_capacity) < ccap))
    st = lu_grow_entries<Real, Index>(env, &f->u_col_slot, &f->u_col_value, &f->col_file_capacity,
                                      ccap, 0, 1);
  if (st == 0) {
    f->l_index = f->u_row_position;
    f->l_value = f->u_row_value;
    f->l_unit_steps = 0;
    bool leading = true;
    for (int32_t t = 0; t < m; ++t) {
      const int32_t r = f->row_of_slot[t], p = pos_of[f->position_of_step[t]];
      if (leading && f->l_col_end[t] == f->l_col_begin[t]) {
        f->l_unit_steps = t + 1;
      } else {
        leading = false;
      }
      f->slot_of_row[r] = t;
      f->position_of_step[t] = p;
      f->step_of_position[p] = t;
      f->slot_of_step[t] = t;
      f->step_of_slot[t] = t;
    }
    // Column-wise U copy: per position, entries (step, value) by
    // increasing step.
    lu_fill_u_columns(f, m, P, V, [&](int32_t t) { return static_cast<int64_t>(f->u_row_begin[t]); });
    work += 4 * uint64_t(m) + 3 * uint64_t(ut);
    st = lu_lay_out_tail<Real, Index>(env, f, m, nnz, lt, ut, fill, nnz, a, clock);
  }
  if (st == 1001) lu_release_factor_files(env, f, a);
  if (st != 0) f->valid = 0;
  zlvsys_free(a, &rb);
  zlvsys_free(a, &rc);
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
  int32_t ncols = m;
  FactorBElimInfo info;
  int st = factor_b_eliminate_files<Real, Index>(
      env, f, d, m, &ncols, const_cast<int32_t *>(basis), nullptr, nullptr, u, tol, w_row, w_var,
      row_done, col_done, rank, clock, growth_limit, nullptr, nullptr, nullptr, tick_limit, 0,
      &info);
  f->factor_size = f->entered_nnz + info.fill;
  if (st == 0 && *rank < m) st = ZLV_FACTOR_SINGULAR;
  if (st == 0) {
    // Work column j is basis position j.
    int32_t *pos_of = static_cast<int32_t *>(zlvsys_calloc(a, uint64_t(m) + 1, sizeof(int32_t)));
    if (pos_of == nullptr) {
      st = 1001;
    } else {
      for (int32_t p = 0; p < m; ++p) pos_of[p] = p;
      st = factor_b_finish_files<Real, Index>(env, f, m, nnz, pos_of, info.fill, u, clock);
      zlvsys_free(a, &pos_of);
    }
  }
  if (st == 1001) lu_release_factor_files(env, f, a);
  if (st != 0) f->valid = 0;
  return st;
}

#define ZLV_FB_INSTANTIATE(R, I)                                                             \
  template int factor_b_factor_basis<R, I>(ZLVENV *, LuFactorT<R, I> *, const LpData *,      \
                                           const int32_t *, double, double, double,          \
                                           const double *,                                   \
                                           const double *, int32_t *, int32_t *, int32_t *,  \
                                           DetClock *, uint64_t);                            \
  template void factor_b_unit_step<R, I>(LuFactorT<R, I> *, int32_t, int32_t, int32_t, double); \
  template int factor_b_finish_files<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t,    \
                                           const int32_t *, int64_t, double, DetClock *);
ZLV_FB_INSTANTIATE(double, int64_t)
ZLV_FB_INSTANTIATE(double, int32_t)
ZLV_FB_INSTANTIATE(long double, int64_t)
ZLV_FB_INSTANTIATE(long double, int32_t)
#undef ZLV_FB_INSTANTIATE
