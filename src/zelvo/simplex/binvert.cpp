// Basis-inverse queries on a problem's factored simplex basis.
//
// A scaled problem holds A_s = R^-1 A E^-1 (r per row, e per matrix
// column). Its factor is of B_s = R^-1 B D^-1, where D_k is e_h for the
// matrix column h basic at position k and 1 / r_row(h) for a unit column,
// so B^-1 = D^-1 B_s^-1 R^-1: right-hand sides are divided by r, forward
// results divided by D ("unscaled by the head"), backward inputs divided
// by D and backward results divided by r.
#include "zelvo/simplex/binvert.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

// The dense solves of the factor's variant.
void advance_dense_ftran(LuFactor *f, double *x, DetClock *c) {
  if (f->extended)
    f->narrow ? solve_q_dim_ftran(f, x, x, c) : solve_q_nnz_ftran(f, x, x, c);
  else
    f->narrow ? solve_d_dim_ftran(f, x, x, c) : solve_d_nnz_ftran(f, x, x, c);
}

void advance_dense_btran(LuFactor *f, double *y, DetClock *c) {
  if (f->extended)
    f->narrow ? solve_q_dim_btran(f, y, y, c) : solve_q_nnz_btran(f, y, y, c);
  else
    f->narrow ? solve_d_dim_btran(f, y, y, c) : solve_d_nnz_btran(f, y, y, c);
}

// Row of a working column that is not structural; -1 when the data give
// none (a malformed head is refused rather than read out of range).
int32_t advance_unit_row(const LpData *d, int32_t h) {
  if (h < d->wcols) {
    if (d->matcnt[h] < 1) return -1;
    const int32_t r = d->matind[d->matbeg[h]];
    return r >= 0 && r < d->rows ? r : -1;
  }
  const int32_t k = h - d->wcols;
  if (h >= d->icols_art || k >= d->rowcap) return -1;
  const int32_t r = d->slack_rows[k];
  return r >= 0 && r < d->rows ? r : -1;
}

// D_k of the comment above (1 when not scaled).
double advance_head_scale(const LpData *d, int32_t h, bool scaled) {
  if (!scaled) return 1.0;
  if (h < d->wcols) return d->act_colscale[h];
  const int32_t r = advance_unit_row(d, h);
  return r >= 0 ? 1.0 / d->act_rowscale[r] : 1.0;
}

// Flushes the change cache and checks that a factor of the current
// m-row basis and its head are present; 1258 otherwise.
int advance_factored(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_has_factor(lp) || lp->factor == nullptr || !lp->factor->valid) return 1258;
  const LpData *d = lp->lpdata;
  if (lp->solution == nullptr || solution_head(lp->solution) == nullptr || lp->factor->m != d->rows)
    return 1258;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t k = 0; k < d->rows; ++k)
    if (head[k] < 0 || head[k] >= d->icols_art || (head[k] >= d->cols && advance_unit_row(d, head[k]) < 0))
      return 1258;
  return 0;
}

namespace {

// y_k /= D_k over basis positions.
void unscale_by_head(const LpData *d, const int32_t *head, double *y) {
  for (int32_t k = 0; k < d->rows; ++k) y[k] /= advance_head_scale(d, head[k], true);
}

DetClock *clk(ZLVENV *env) { return detmt_env_clock(env); }

// y = B_s^-1 a with the sparse forward solve of the factor's variant: all m
// entries of y cleared, then the nonzeros written. 0 or 1001.
int sparse_ftran(ZLVENV *env, LuFactor *f, const SparseVec *a, double *y, int32_t m) {
  DenseIndexedVec out{};
  if (sparse_dvec_alloc(env, &out, m > 0 ? m : 1) != 0) return 1001;
  DetClock *c = clk(env);
  if (f->extended)
    f->narrow ? solve_q_dim_ftran_sparse(f, &out, a, c) : solve_q_nnz_ftran_sparse(f, &out, a, c);
  else
    f->narrow ? solve_d_dim_ftran_sparse(f, &out, a, c) : solve_d_nnz_ftran_sparse(f, &out, a, c);
  std::memset(y, 0, sizeof(double) * size_t(m));
  if (out.nnz >= 0) {
    for (int32_t k = 0; k < out.nnz; ++k) y[out.indices[k]] = out.values[out.indices[k]];
    detclock_charge(c, uint64_t(out.nnz));
  } else {
    for (int32_t k = 0; k < m; ++k) y[k] = out.values[k];
  }
  sparse_dvec_free(env, &out);
  return 0;
}

// z = u e_i^T B_s^-1 with the sparse backward solve, u the unit value that
// makes the row one of B^-1 in unscaled terms: all m entries of z cleared,
// then the nonzeros written. 0 or 1001.
int scaled_row(ZLVENV *env, ZLVLP *lp, int32_t i, double *z, bool scaled) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  SparseVec v{};
  if (sparse_vec_alloc(env, &v, m > 0 ? m : 1) != 0) return 1001;
  v.count = 1;
  v.indices[0] = i;
  v.values[0] = 1.0 / advance_head_scale(d, solution_head(lp->solution)[i], scaled);
  LuFactor *f = lp->factor;
  DetClock *c = clk(env);
  if (f->extended)
    f->narrow ? solve_q_dim_btran_sparse(f, &v, &v, c) : solve_q_nnz_btran_sparse(f, &v, &v, c);
  else
    f->narrow ? solve_d_dim_btran_sparse(f, &v, &v, c) : solve_d_nnz_btran_sparse(f, &v, &v, c);
  std::memset(z, 0, sizeof(double) * size_t(m));
  for (int32_t k = 0; k < v.count; ++k) z[v.indices[k]] = v.values[k];
  detclock_charge(c, uint64_t(v.count));
  sparse_vec_free(env, &v);
  return 0;
}

}  // namespace

int advance_getbhead(ZLVENV *env, ZLVLP *lp, int32_t *head, double *values) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_has_simplex_solution(lp) || lp->solution == nullptr ||
      solution_head(lp->solution) == nullptr)
    return 1217;
  const LpData *d = lp->lpdata;
  const int32_t *h = solution_head(lp->solution);
  for (int32_t k = 0; k < d->rows; ++k)
    if (h[k] < 0 || h[k] >= d->icols_art || (h[k] >= d->cols && advance_unit_row(d, h[k]) < 0)) return 1217;
  const double *xb = solution_basicval(lp->solution);
  if (values != nullptr && xb == nullptr) return 1217;
  const bool scaled = ouris_is_scaled(lp) != 0;
  for (int32_t k = 0; k < d->rows; ++k) {
    if (head != nullptr) head[k] = h[k] < d->cols ? h[k] : -advance_unit_row(d, h[k]) - 1;
    if (values != nullptr) values[k] = xb[k] / advance_head_scale(d, h[k], scaled);
  }
  detmt_charge(env, uint64_t(d->rows));
  return 0;
}

int advance_binvcol(ZLVENV *env, ZLVLP *lp, int32_t i, double *y) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (i < 0 || i >= d->rows) return 1200;
  const bool scaled = ouris_is_scaled(lp) != 0;
  int32_t index = i;
  double value = scaled ? 1.0 / d->act_rowscale[i] : 1.0;
  const SparseVec unit{1, &index, &value};
  s = sparse_ftran(env, lp->factor, &unit, y, d->rows);
  if (s != 0) return s;
  if (scaled) unscale_by_head(d, solution_head(lp->solution), y);
  return 0;
}

int advance_binvrow(ZLVENV *env, ZLVLP *lp, int32_t i, double *z) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (i < 0 || i >= d->rows) return 1200;
  const bool scaled = ouris_is_scaled(lp) != 0;
  s = scaled_row(env, lp, i, z, scaled);
  if (s != 0) return s;
  if (scaled)
    for (int32_t k = 0; k < d->rows; ++k) z[k] /= d->act_rowscale[k];
  return 0;
}

int advance_binvacol(ZLVENV *env, ZLVLP *lp, int32_t j, double *y, const char *routine) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const bool slack = j < 0;
  const int64_t idx = slack ? -int64_t(j) - 1 : j;
  if (!api_check_range(env, routine, idx, idx, 0, slack ? d->rows : d->cols)) return 1200;
  const bool scaled = ouris_is_scaled(lp) != 0;
  double f = 1.0;
  int32_t index = int32_t(idx);
  double one = 1.0;
  SparseVec rhs{1, &index, &one};
  if (slack) {
    if (scaled) f = 1.0 / d->act_rowscale[idx];
  } else {
    sparse_get_column(lp, j, &rhs);
    detmt_charge(env, uint64_t(rhs.count));
    if (scaled) f = d->act_colscale[j];
  }
  s = sparse_ftran(env, lp->factor, &rhs, y, d->rows);
  if (s != 0) return s;
  if (scaled) {
    const int32_t *head = solution_head(lp->solution);
    for (int32_t k = 0; k < d->rows; ++k) y[k] *= f / advance_head_scale(d, head[k], true);
  }
  return 0;
}

int advance_binvarow(ZLVENV *env, ZLVLP *lp, int32_t i, double *z) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (i < 0 || i >= d->rows) return 1200;
  const bool scaled = ouris_is_scaled(lp) != 0;
  double *w = static_cast<double *>(
      zlvsys_malloc(env->allocator, sizeof(double) * size_t(d->rows > 0 ? d->rows : 1)));
  if (w == nullptr) return 1001;
  s = scaled_row(env, lp, i, w, scaled);
  if (s != 0) {
    zlvsys_free(env->allocator, &w);
    return s;
  }
  const int32_t *stat = solution_colstat(lp->solution);
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    double v = 0.0;
    if (stat[j] != 1) {
      const int64_t beg = d->matbeg[j];
      const int64_t end = d->matend != nullptr ? d->matend[j] : beg + d->matcnt[j];
      for (int64_t k = beg; k < end; ++k) v += w[d->matind[k]] * d->matval[k];
      work += uint64_t(end - beg);
      if (scaled) v *= d->act_colscale[j];
    }
    z[j] = v;
  }
  const int32_t hi = solution_head(lp->solution)[i];
  if (hi < d->cols) z[hi] = 1.0;
  zlvsys_free(env->allocator, &w);
  detmt_charge(env, work + uint64_t(d->cols));
  return 0;
}

int advance_ftran(ZLVENV *env, ZLVLP *lp, double *x) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  if (scaled)
    for (int32_t k = 0; k < d->rows; ++k) x[k] /= d->act_rowscale[k];
  advance_dense_ftran(lp->factor, x, clk(env));
  if (scaled) unscale_by_head(d, solution_head(lp->solution), x);
  return 0;
}

int advance_btran(ZLVENV *env, ZLVLP *lp, double *y) {
  int s = advance_factored(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  if (scaled) unscale_by_head(d, solution_head(lp->solution), y);
  advance_dense_btran(lp->factor, y, clk(env));
  if (scaled)
    for (int32_t k = 0; k < d->rows; ++k) y[k] /= d->act_rowscale[k];
  return 0;
}

int advance_getijrow(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, int32_t *pos) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (pos == nullptr) return 1004;
  *pos = -1;
  if (!ouris_has_simplex_basis(lp) || lp->solution == nullptr ||
      solution_head(lp->solution) == nullptr)
    return 1217;
  const LpData *d = lp->lpdata;
  if ((i >= 0 && j >= 0) || j >= d->cols || i >= d->rows) return 1200;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t k = 0; k < d->rows; ++k) {
    const int32_t h = head[k];
    // With both indices negative nothing matches (a column without a
    // row gives -1, which is no row either).
    if (j >= 0 ? h == j
               : (i >= 0 && h >= d->cols && h < d->icols_art && advance_unit_row(d, h) == i)) {
      *pos = k;
      return 0;
    }
  }
  return 1251;
}
