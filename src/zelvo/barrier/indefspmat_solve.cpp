// Solves with the indefinite factor K = P' L D L' P: order conversions, the
// triangular and block-diagonal kernels, the plain and the refined solve,
// and the inertia of D.
#include <algorithm>
#include <cmath>

#include "zelvo/barrier/indefblas.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

// Gathers through perm: with perm = {2, 0, 1}, out becomes {in[2], in[0], in[1]}. The two arrays
// must not overlap, since entries are written before others have been read.
void indefspmat_to_position_order(const IndefSpMat *sp, const double *in, double *out,
                                  DetClock *clock) {
  for (int32_t p = 0; p < sp->n; ++p) out[p] = in[sp->perm[p]];
  detclock_charge(clock, uint64_t(sp->n));
}

// Scatters through the same perm, which undoes indefspmat_to_position_order as long as perm is a
// permutation. Here too in and out must be separate arrays.
void indefspmat_from_position_order(const IndefSpMat *sp, const double *in, double *out,
                                    DetClock *clock) {
  for (int32_t p = 0; p < sp->n; ++p) out[sp->perm[p]] = in[p];
  detclock_charge(clock, uint64_t(sp->n));
}

// Forward substitution with L. The right-hand side is first scattered to pivot positions, then
// supernodes run in ascending order, so each one starts with the updates of all earlier ones
// already applied. Nothing is divided by a diagonal: L is taken as unit lower triangular.
void indefspmat_solve_l(const IndefSpMat *sp, const double *in, double *out, DetClock *clock) {
  for (int32_t i = 0; i < sp->n; ++i) out[sp->pivpos[i]] = in[i];
  uint64_t work = uint64_t(sp->n);
  for (int32_t s = 0; s < sp->nsuper; ++s) {
    const int32_t c = sp->sn_npiv[s], r = sp->sn_ld[s];
    if (c == 0) continue;
    const double *L = sp->sn_l[s];
    const uint8_t *k = sp->pivkind + sp->sn_kindpos[s];
    double *x = out + sp->sn_pos[s];
    // Dense triangle of the supernode, stored by columns with leading dimension r. Row j needs the
    // finished x[0..j-1], so j must ascend. A zero pivot's entry is left as it stands.
    for (int32_t j = 1; j < c; ++j) {
      if (k[j] == PIVKIND_ZERO) continue;
      double sum = 0.0;
      for (int32_t t = 0; t < j; ++t) sum += L[j + int64_t(t) * r] * x[t];
      x[j] -= sum;
    }
    const int32_t *rows = sp->lrows + sp->sn_rowoff[s];
    // Pushes the solved entries into the rows below the pivots. rows lists only those rows, hence
    // the q - c: with c = 2 and r = 5, q = 2..4 reads rows[0..2]. pivpos turns each listed index
    // into its pivot position.
    for (int32_t t = 0; t < c; ++t) {
      if (k[t] == PIVKIND_ZERO) continue;
      const double xt = x[t];
      if (xt == 0.0) continue;
      const double *lt = L + int64_t(t) * r;
      for (int32_t q = c; q < r; ++q) out[sp->pivpos[rows[q - c]]] -= xt * lt[q];
    }
    work += uint64_t(c) * uint64_t(r);
  }
  detclock_charge(clock, work);
}

// Multiplies x in place by the stored inverse of D, so no division happens here. bo runs on across
// supernodes because dinv_off holds one entry per 2x2 block in position order; every block must
// consume exactly one.
void indefspmat_solve_d(const IndefSpMat *sp, double *x, DetClock *clock) {
  int64_t bo = 0;
  for (int32_t s = 0; s < sp->nsuper; ++s) {
    const int32_t c = sp->sn_npiv[s], p0 = sp->sn_pos[s];
    const uint8_t *k = sp->pivkind + sp->sn_kindpos[s];
    for (int32_t t = 0; t < c; ++t) {
      const int32_t p = p0 + t;
      if (k[t] == PIVKIND_2X2_FIRST && t + 1 < c) {
        const double e = sp->dinv_off[bo++];
        // Both old values are saved first because each result needs both. For the block [1 2; 2 1]
        // the inverse has diagonal -1/3 and off-diagonal 2/3, so (3, 0) becomes (-1, 2).
        const double x1 = x[p], x2 = x[p + 1];
        x[p] = sp->dinv[p] * x1 + e * x2;
        x[p + 1] = sp->dinv[p + 1] * x2 + e * x1;
        ++t;
      } else {
        x[p] *= sp->dinv[p];
      }
    }
  }
  detclock_charge(clock, uint64_t(sp->n));
}

// Backward substitution with L', from the last supernode to the first, since each column needs the
// final values of the rows below it. y is overwritten as workspace, and out must not overlap it
// because of the closing permutation.
void indefspmat_solve_lt(const IndefSpMat *sp, double *y, double *out, DetClock *clock) {
  uint64_t work = uint64_t(sp->n);
  for (int32_t s = sp->nsuper - 1; s >= 0; --s) {
    const int32_t c = sp->sn_npiv[s], r = sp->sn_ld[s];
    if (c == 0) continue;
    const double *L = sp->sn_l[s];
    const uint8_t *k = sp->pivkind + sp->sn_kindpos[s];
    double *x = y + sp->sn_pos[s];
    const int32_t *rows = sp->lrows + sp->sn_rowoff[s];
    // The rows below the block come first: they are already final, while the entries inside the
    // block are not.
    for (int32_t t = 0; t < c; ++t) {
      if (k[t] == PIVKIND_ZERO) continue;
      const double *lt = L + int64_t(t) * r;
      double sum = 0.0;
      for (int32_t q = c; q < r; ++q) sum += y[sp->pivpos[rows[q - c]]] * lt[q];
      x[t] -= sum;
    }
    // Starts at c - 2 because the last pivot column has no later column within the block.
    for (int32_t t = c - 2; t >= 0; --t) {
      if (k[t] == PIVKIND_ZERO) continue;
      const double *lt = L + int64_t(t) * r;
      double sum = 0.0;
      for (int32_t j = t + 1; j < c; ++j) sum += lt[j] * x[j];
      x[t] -= sum;
    }
    work += uint64_t(c) * uint64_t(r);
  }
  // Reverses the scatter at the start of indefspmat_solve_l, so p counts original indices here,
  // not positions.
  for (int32_t p = 0; p < sp->n; ++p) out[p] = y[sp->pivpos[p]];
  detclock_charge(clock, work);
}

// Solves in place: v is the right-hand side on entry and the solution on return. If the workspace
// cannot be allocated, 1001 is returned and v is untouched.
int indefspmat_solve(ZLVENV *env, IndefSpMat *sp, double *v) {
  Allocator *a = env->allocator;
  double *w = static_cast<double *>(zlvsys_malloc(a, size_t(sp->n > 0 ? sp->n : 1) * sizeof(double)));
  if (w == nullptr) return 1001;
  DetClock *clk = detmt_env_clock(env);
  indefspmat_solve_l(sp, v, w, clk);
  indefspmat_solve_d(sp, w, clk);
  indefspmat_solve_lt(sp, w, v, clk);
  zlvsys_free(a, &w);
  return 0;
}

// Iterative refinement: each pass solves for a correction from the current residual and adds it to
// x. b and x must be different arrays, as x is cleared while b is still being read. The three
// outputs are written only on status 0.
int indefspmat_solve_refined(ZLVENV *env, IndefSpMat *sp, const double *b, double *x,
                             double *rmax_out, double *rsum_out, double *relres_out) {
  Allocator *a = env->allocator;
  const int32_t n = sp->n;
  const size_t cnt = size_t(n > 0 ? n : 1);
  double *r = static_cast<double *>(zlvsys_malloc(a, cnt * sizeof(double)));
  auto *w = static_cast<long double *>(zlvsys_malloc(a, cnt * sizeof(long double)));
  if (r == nullptr || w == nullptr) {
    zlvsys_free(a, &r);
    zlvsys_free(a, &w);
    return 1001;
  }
  DetClock *clk = detmt_env_clock(env);
  double bmax = 0.0, bsum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = 0.0;
    r[i] = b[i];
    bmax = std::max(bmax, std::fabs(b[i]));
    bsum += std::fabs(b[i]);
  }
  int st = 0;
  double rmax = 0.0, rsum = 0.0, xmax = 0.0;
  // A zero right-hand side needs no solve: x stays zero and all three measures are reported as 0.
  if (bmax > 0.0) {
    double prev_max = bmax, prev_sum = bsum;
    for (int32_t k = 0;;) {
      double *t = static_cast<double *>(zlvsys_malloc(a, cnt * sizeof(double)));
      if (t == nullptr) {
        st = 1001;
        break;
      }
      indefspmat_solve_l(sp, r, t, clk);
      indefspmat_solve_d(sp, t, clk);
      // r changes meaning here: it held the residual and now holds the correction, until the loop
      // below refills it.
      indefspmat_solve_lt(sp, t, r, clk);
      zlvsys_free(a, &t);
      indefblas_axpy(n, r, x, clk, 1.0);
      // The product uses the source matrix and shift rather than the factor, so the residual also
      // exposes factorization error. Extended precision matters because b and the product nearly
      // cancel; rounding to double comes only after the subtraction.
      st = indefspmat_multiply_extended(env, sp->source, x, w, sp->shift_q);
      if (st != 0) break;
      rmax = rsum = xmax = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        r[i] = double(static_cast<long double>(b[i]) - w[i]);
        rmax = std::max(rmax, std::fabs(r[i]));
        rsum += std::fabs(r[i]);
        xmax = std::max(xmax, std::fabs(x[i]));
      }
      detclock_charge(clk, 3 * uint64_t(n));
      // Scaled stopping test: with bmax = 1, anorm = 10 and xmax = 2 it stops once rmax is below
      // 2.1e-13.
      if (rmax / (sp->anorm * xmax + bmax) < 1e-14) break;
      // Stops as soon as either norm exceeds that of the previous pass or of b itself.
      if (rmax > std::min(prev_max, bmax) || rsum > std::min(prev_sum, bsum)) break;
      ++k;
      prev_max = rmax;
      prev_sum = rsum;
      // Caps the work at 11 solves.
      if (k >= 11) break;
    }
  }
  if (st == 0) {
    *rmax_out = rmax;
    *rsum_out = rsum;
    *relres_out = bmax > 0.0 ? rmax / (bmax + sp->anorm * xmax) : 0.0;
  }
  zlvsys_free(a, &r);
  zlvsys_free(a, &w);
  return st;
}

// Counts positive, negative and zero eigenvalues of D from the per-supernode pivot data, without
// any solve. Supernodes with no pivots or no D contribute nothing.
void indefspmat_inertia(ZLVENV *env, const IndefSpMat *sp, int32_t *pos, int32_t *neg,
                        int32_t *zer) {
  int32_t np = 0, nn = 0, nz = 0;
  for (int32_t s = 0; s < sp->nsuper; ++s) {
    const IndefSupernode *t = sp->sn[s];
    if (t->npiv == 0 || t->d == nullptr) continue;
    // Unlike the counter in indefspmat_solve_d, this one restarts for each supernode, because off
    // belongs to the supernode.
    int32_t b = 0;
    for (int32_t k = 0; k < t->npiv; ++k) {
      const uint8_t kind = t->kinds[k];
      if (kind == PIVKIND_ZERO) {
        ++nz;
      } else if (kind == PIVKIND_2X2_FIRST && k + 1 < t->npiv) {
        // A 2x2 block counts by the signs of its eigenvalues (one of each
        // only when its determinant is negative; see nbd_inertia).
        const double a = t->d->diag[k], c = t->d->diag[k + 1];
        const double e = b < t->d->n2x2 ? t->d->off[b] : 0.0;
        ++b;
        // The determinant is the product of the two eigenvalues and the trace their sum. For a =
        // 2, c = 3, e = 1 they are 5 and 5, so both are positive.
        const double det = a * c - e * e, tr = a + c;
        if (det < 0.0) {
          ++np;
          ++nn;
        } else if (det > 0.0) {
          if (tr > 0.0)
            np += 2;
          else
            nn += 2;
        } else {
          // A zero determinant means at least one zero eigenvalue, and the trace equals the other:
          // a = 1, c = 4, e = 2 gives one zero and one positive.
          ++nz;
          if (tr > 0.0)
            ++np;
          else if (tr < 0.0)
            ++nn;
          else
            ++nz;
        }
        // Steps over the second column of the pair, which has already been counted.
        ++k;
      } else if (t->d->diag[k] > 0.0) {
        ++np;
      } else {
        ++nn;
      }
    }
  }
  *pos = np;
  *neg = nn;
  *zer = nz;
  detclock_charge(detmt_env_clock(env), uint64_t(sp->n));
}
