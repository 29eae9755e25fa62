/*
 * Builds the augmented matrix for the indefinite solver one column at a time, then sets up,
 * factors and solves with it. Set-up must come first: it creates the solver object behind the
 * factor record, and factoring and solving return 1003 while that pointer is null. Matrix indices
 * put the working columns first and the rows after them, whereas the solver works in positions,
 * which run through the pivot columns supernode by supernode. The barrier diagonal is kept apart
 * from the fixed part, so a new factorisation rewrites diagonals without repeating the symbolic
 * work.
 */
#include "zelvo/barrier/indef_glue.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kParamPivotTol = 3028;
constexpr int kParamPivotTol2 = 3035;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

}  // namespace

// Adds into column without clearing it, so the caller supplies zeros or a partial sum. Entries
// whose pos is negative are dropped, which lets a caller pick out part of the column.
void indef_glue_assemble_column(const ZLVLP *lp, const IndefGlueWork *w, int32_t index,
                                const int32_t *pos, double *column, int withq, int adddiag,
                                DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols;
  const double sigma = double(d->objsen);
  uint64_t work = 1;
  auto add = [&](int32_t idx, double v) {
    const int32_t p = pos[idx];
    if (p >= 0) column[p] += v;
  };
  if (adddiag) add(index, w->diag[index]);
  if (index < n) {
    const QMatrix *q = withq && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
    if (q != nullptr) {
      if (q->diagonal) {
        // The quadratic term covers just the first cols columns; working columns beyond them have
        // none. With objsen -1 the factor -sigma is +1, so q enters with its own sign.
        if (index < d->cols) add(index, -sigma * q->diag[index]);
      } else if (index < d->cols && q->beg != nullptr) {
        const int64_t b = q->beg[index];
        for (int64_t k = b; k < b + q->cnt[index]; ++k) add(q->rowind[k], -sigma * q->val[k]);
        work += uint64_t(q->cnt[index]);
      }
    }
    // Row indices are shifted past the working columns: with n = 5, row 2 of A lands at matrix
    // index 7.
    for (int64_t k = d->matbeg[index]; k < d->matend[index]; ++k) add(n + d->matind[k], d->matval[k]);
    work += uint64_t(d->matend[index] - d->matbeg[index]);
  } else if (w->at_start != nullptr) {
    // A row's column is the transposed part, read from the row-wise copy of A; its entries are
    // column indices and need no shift.
    const int32_t i = index - n;
    for (int64_t k = w->at_start[i]; k < w->at_start[i + 1]; ++k) add(w->at_col[k], w->at_val[k]);
    work += uint64_t(w->at_start[i + 1] - w->at_start[i]);
  }
  detclock_charge(clock, work);
}

// On failure after the solver object exists, it is released again; the temporary blocks and
// buffers go on either path.
int indef_glue_setup(ZLVENV *env, ZLVLP *lp, const IndefGlueWork *w, IndefGlueFactor *f,
                     int withq) {
  Allocator *a = alloc_of(env);
  const int32_t dim = f->dim, ns = f->nsuper;
  double *dbuf = nullptr;
  if (withq && lp->qpdata != nullptr) {
    dbuf = static_cast<double *>(zlvsys_calloc(a, size_t(dim > 0 ? dim : 1), sizeof(double)));
    if (dbuf == nullptr) return 1001;
  }
  int st = indefspmat_create(env, f->solver, dim, ns, f->sn_cols, f->sn_rows, withq);
  if (st != 0) {
    zlvsys_free(a, &dbuf);
    return st;
  }
  IndefSpMat *sp = *f->solver;
  indefspmat_set_pivot_tol(sp, zlvparams_dbl_or(env, kParamPivotTol, 0.001));
  indefspmat_set_pivot_tol2(sp, zlvparams_dbl_or(env, kParamPivotTol2, 1.0));
  int32_t *map = static_cast<int32_t *>(zlvsys_malloc(a, size_t(dim > 0 ? dim : 1) * sizeof(int32_t)));
  if (map == nullptr) st = 1001;
  for (int32_t i = 0; st == 0 && i < dim; ++i) map[i] = -1;
  DetClock *clk = detmt_env_clock(env);
  int64_t nd = 0;
  for (int32_t s = 0; st == 0 && s < ns; ++s) {
    const int32_t c = f->sn_cols[s], r = f->sn_rows[s];
    const int32_t *idx = f->sn_index[s];
    IndefSupernode *sn = sp->sn[s];
    // The rows below the pivots become positions and are then sorted, because the binary search on
    // row lists needs ascending order.
    for (int32_t j = 0; j < r - c; ++j) sn->rows[j] = f->where[idx[c + j]];
    sort_int_asc(r - c, sn->rows, clk);
    if (dbuf == nullptr) continue;
    // Temporary block: only its diagonal, the matrix without the barrier
    // term, is kept.
    zlvsys_free(a, &f->sn_block[s]);
    double *blk = static_cast<double *>(
        zlvsys_calloc(a, size_t(int64_t(r) * c > 0 ? int64_t(r) * c : 1), sizeof(double)));
    f->sn_block[s] = blk;
    if (blk == nullptr) {
      st = 1001;
      break;
    }
    for (int32_t k = 0; k < r; ++k) map[idx[k]] = k;
    for (int32_t e = 0; e < c; ++e) {
      indef_glue_assemble_column(lp, w, idx[e], map, blk + int64_t(e) * r, withq, 0, clk);
      // A finished pivot is unmapped so that later columns skip it, leaving the lower triangle:
      // with c = 2 and r = 3, column 1 receives rows 1 and 2. The loop after this one clears the
      // rest, so the next supernode starts with a map of all -1.
      map[idx[e]] = -1;
    }
    for (int32_t k = c; k < r; ++k) map[idx[k]] = -1;
    // Diagonals are gathered in the same supernode order that fills perm below, so dbuf is indexed
    // by position.
    for (int32_t e = 0; e < c; ++e) dbuf[nd++] = blk[e + int64_t(e) * r];
  }
  for (int32_t s = 0; s < ns; ++s) zlvsys_free(a, &f->sn_block[s]);
  zlvsys_free(a, &map);
  if (st == 0) {
    int32_t p = 0;
    for (int32_t s = 0; s < ns; ++s)
      for (int32_t k = 0; k < f->sn_cols[s]; ++k) sp->perm[p++] = f->sn_index[s][k];
    st = indefspmat_build_tree_rec(env, sp, 0);
  }
  if (st == 0) st = indefspmat_copy_update_lists(env, sp);
  if (st == 0) {
    sp->source->problem = lp;
    st = indefspmat_transpose_a(env, sp->source);
  }
  if (st == 0) {
    sp->source->perm = sp->perm;
    sp->shift_q = withq;
    // An empty record has no diagonal arrays to copy.
    if (dim > 0) {
      if (dbuf != nullptr)
        std::memcpy(sp->diag_static, dbuf, size_t(dim) * sizeof(double));
      else
        std::memset(sp->diag_static, 0, size_t(dim) * sizeof(double));
      std::memcpy(sp->source->diag, w->diag, size_t(dim) * sizeof(double));
    }
    if (sp->norm_state == 2) sp->norm_state = 1;
    indefspmat_invalidate_diagonal(sp);
    st = indefspmat_assemble(env, sp);
  }
  if (st != 0) indefspmat_free(env, f->solver);
  zlvsys_free(a, &dbuf);
  return st;
}

namespace {

// Copies D into the source and the pivot diagonals of the assembled blocks.
void refresh_diagonal(const IndefGlueWork *w, IndefSpMat *sp) {
  if (sp->n > 0) std::memcpy(sp->source->diag, w->diag, size_t(sp->n) * sizeof(double));
  if (sp->norm_state == 2) sp->norm_state = 1;
  indefspmat_invalidate_diagonal(sp);
  IndefAssembledMatrix *am = sp->source->assembled;
  if (am == nullptr) return;
  for (int32_t s = 0; s < am->nsuper; ++s) {
    const int32_t r = am->sn_nrows[s];
    for (int32_t k = 0; k < am->sn_npiv[s]; ++k) {
      const int32_t p = am->sn_index[s][k];
      // The barrier term is looked up by matrix index through perm, the fixed part by position.
      // Overwriting instead of adding keeps the previous iteration's D out of the sum.
      am->sn_val[s][k + int64_t(k) * r] = w->diag[sp->perm[p]] + sp->diag_static[p];
    }
  }
}

}  // namespace

int indef_glue_factor(ZLVENV *env, const IndefGlueWork *w, IndefGlueFactor *f) {
  IndefSpMat *sp = *f->solver;
  if (sp == nullptr) return 1003;
  refresh_diagonal(w, sp);
  Allocator *a = alloc_of(env);
  const int32_t N = sp->n;
  // Factors and tests until no tolerance raise is pending or the pivot tolerance has reached 0.1.
  for (;;) {
    int st = 0;
    indefspmat_compute_norms(env, sp, &st);
    if (st != 0) return st;
    st = indefspmat_factor(env, sp);
    if (st != 0) return st;
    // One block holds both vectors; the extra entry keeps the request nonzero when N is 0.
    double *x = static_cast<double *>(zlvsys_malloc(a, size_t(2 * int64_t(N) + 1) * sizeof(double)));
    if (x == nullptr) return 1001;
    double *y = x + N;
    for (int32_t i = 0; i < N; ++i) {
      x[i] = 1.0 / N;
      y[i] = 0.0;
    }
    st = indefspmat_solve(env, sp, x);
    if (st == 0) st = indefspmat_multiply(env, sp, x, y);
    double r = 0.0;
    // The right-hand side has entries 1/N that sum to 1, so this 1-norm residual is already
    // relative.
    for (int32_t i = 0; i < N; ++i) r += std::fabs(y[i] - 1.0 / N);
    zlvsys_free(a, &x);
    if (st != 0) return st;
    if (r > 1e-6) sp->pending_raises = 1;
    if (sp->pending_raises < 1 || sp->pivot_tol >= 0.1) return 0;
  }
}

int indef_glue_solve(ZLVENV *env, IndefGlueFactor *f, double *v) {
  IndefSpMat *sp = *f->solver;
  if (sp == nullptr) return 1003;
  Allocator *a = alloc_of(env);
  double *t = static_cast<double *>(zlvsys_malloc(a, size_t(f->dim > 0 ? f->dim : 1) * sizeof(double)));
  if (t == nullptr) return 1001;
  DetClock *clk = detmt_env_clock(env);
  indefspmat_to_position_order(sp, v, t, clk);
  double rmax = 0, rsum = 0, relres = 0;
  const int st = indefspmat_solve_refined(env, sp, t, v, &rmax, &rsum, &relres);
  if (st != 1001) {
    // A failed solve other than 1001 still hands back its vector, but leaves a raise pending for
    // the next factorisation to see.
    if (st != 0) sp->pending_raises = 1;
    indefspmat_from_position_order(sp, v, t, clk);
    std::memcpy(v, t, size_t(f->dim) * sizeof(double));
  }
  zlvsys_free(a, &t);
  return st;
}
