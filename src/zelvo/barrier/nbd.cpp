/*
 * Supplies the storage, matrix products and numerical steps of the augmented-system barrier that
 * nbd_loop drives. Its state lives in NbdIterate and NbdWork; the matrix, bounds and row senses
 * are read from lp->lpdata. In an iteration nbd_barrier_diag fills w->diag for the factorisation,
 * nbd_compl_rhs fills cl and cu, nbd_direction turns these and the residuals into dx, dy, dz, dw
 * and ds, and nbd_step_lengths derives alpha_p and alpha_d. The corrector reads the predictor's
 * direction from the same arrays it then overwrites, so the order of calls matters.
 */
#include "zelvo/barrier/nbd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kBig = 1e75;

inline double row_sign(char s) { return s == 'L' ? 1.0 : s == 'G' ? -1.0 : 0.0; }

// The negated less-than makes NaN count as huge too.
bool huge(double v) { return !(v < kBig); }

}  // namespace

bool nbd_has_q(const ZLVLP *lp) {
  return lp != nullptr && lp->qpdata != nullptr && lp->qpdata->q != nullptr && ouris_is_qp(lp);
}

// ---- Storage ------------------------------------------------------------------------

int nbd_work_new(ZLVENV *env, NbdIterate *it, NbdWork *w, int32_t m, int32_t n) {
  *it = NbdIterate{};
  *w = NbdWork{};
  Allocator *a = barinit_alloc(env);
  const int64_t c = int64_t(n) + m;
  uint64_t bytes = 0;
  // The sum must match the take calls below: sixteen vectors of length c and four of length m.
  // With m = 2 and n = 3, c is 5 and the request is 80 + 8 + 1 = 89 doubles; the extra one keeps
  // it nonzero for an empty problem.
  if (zlvsys_size_sum(&bytes, 1, sizeof(double), 16 * c + 4 * int64_t(m) + 1) == 0) return 1001;
  auto *blk = static_cast<double *>(zlvsys_calloc(a, 1, size_t(bytes)));
  if (blk == nullptr) return 1001;
  w->block = blk;
  double *p = blk;
  auto take = [&](int64_t len) {
    double *r = p;
    p += len;
    return r;
  };
  it->x = take(c);
  it->y = take(m);
  it->z = take(c);
  it->w = take(c);
  it->s = take(c);
  w->dx = take(c);
  w->dy = take(m);
  w->dz = take(c);
  w->dw = take(c);
  w->ds = take(c);
  w->saved_dx = take(c);
  w->saved_dy = take(m);
  w->saved_dz = take(c);
  w->saved_dw = take(c);
  w->saved_ds = take(c);
  w->rp = take(m);
  w->rd = take(c);
  w->cl = take(c);
  w->cu = take(c);
  w->diag = take(c);
  w->qcol = static_cast<int32_t *>(zlvsys_calloc(a, 1, size_t(c > 0 ? c : 1) * sizeof(int32_t)));
  w->at_start = static_cast<int64_t *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(int64_t)));
  // What was obtained before a failure stays in w, and the caller releases it through
  // nbd_work_free.
  if (w->qcol == nullptr || w->at_start == nullptr) return 1001;
  // A slot not yet written reads as 1e75, so a progress ratio against it comes out near zero and
  // does not look like a stall.
  for (auto &ring : w->ring)
    for (double &e : ring) e = kBig;
  w->ncorr = -1;
  return 0;
}

void nbd_work_free(ZLVENV *env, NbdIterate *it, NbdWork *w) {
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, &w->block);
  zlvsys_free(a, &w->qcol);
  zlvsys_free(a, &w->at_start);
  zlvsys_free(a, &w->at_col);
  zlvsys_free(a, &w->at_val);
  *it = NbdIterate{};
  w->dx = w->dy = w->dz = w->dw = w->ds = nullptr;
  w->saved_dx = w->saved_dy = w->saved_dz = w->saved_dw = w->saved_ds = nullptr;
  w->rp = w->rd = w->cl = w->cu = w->diag = nullptr;
}

// The first entry of a range column names the row whose sense is set. nbd_loop passes 'E' for the
// run, so that the range column takes the place of the row's slack, and 'R' before it returns.
void nbd_mark_range_rows(ZLVLP *lp, char letter, DetClock *clock) {
  LpData *d = lp->lpdata;
  for (int32_t j = d->cols; j < d->wcols; ++j)
    if (d->matend[j] > d->matbeg[j]) d->sense[d->matind[d->matbeg[j]]] = letter;
  if (clock != nullptr) detclock_charge(clock, uint64_t(d->wcols - d->cols) + 1);
}

// Counting sort by row: counts go to at_start[i + 1] and a running sum turns them into starts. For
// two rows with 2 and 1 entries the starts are 0, 2, 3; placing moves them to 2, 3, 3, and the
// shift gives 0, 2, 3 again.
int nbd_row_copy(ZLVENV *env, ZLVLP *lp, NbdWork *w) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  Allocator *a = barinit_alloc(env);
  int64_t nnz = 0;
  for (int32_t i = 0; i <= m; ++i) w->at_start[i] = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) {
      ++w->at_start[d->matind[p] + 1];
      ++nnz;
    }
  for (int32_t i = 0; i < m; ++i) w->at_start[i + 1] += w->at_start[i];
  w->at_nnz = nnz;
  w->at_col = static_cast<int32_t *>(zlvsys_malloc(a, size_t(nnz > 0 ? nnz : 1) * sizeof(int32_t)));
  w->at_val = static_cast<double *>(zlvsys_malloc(a, size_t(nnz > 0 ? nnz : 1) * sizeof(double)));
  if (w->at_col == nullptr || w->at_val == nullptr) return 1001;
  // Place column by column so that each row lists its columns in order; the
  // starts move forward while placing and are shifted back afterwards.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) {
      const int64_t at = w->at_start[d->matind[p]]++;
      w->at_col[at] = j;
      w->at_val[at] = d->matval[p];
    }
  for (int32_t i = m; i > 0; --i) w->at_start[i] = w->at_start[i - 1];
  w->at_start[0] = 0;
  detclock_charge(barinit_clock(env), uint64_t(2 * nnz + m + n) + 1);
  return 0;
}

// ---- Products and kernels ----------------------------------------------------------

void nbd_amul(ZLVLP *lp, const double *v, double *r, DetClock *clock) {
  const LpData *d = lp->lpdata;
  for (int32_t i = 0; i < d->rows; ++i) r[i] = 0.0;
  for (int32_t j = 0; j < d->wcols; ++j) {
    const double vj = v[j];
    if (vj == 0.0) continue;
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) r[d->matind[p]] += d->matval[p] * vj;
  }
  if (clock != nullptr)
    detclock_charge(clock, uint64_t(d->rows + d->wcols) + uint64_t(d->wcols > 0 ? d->matend[d->wcols - 1] : 0));
}

void nbd_amul_cols(ZLVLP *lp, const double *v, double *r, DetClock *clock) { nbd_amul(lp, v, r, clock); }

// Writes n + m entries: A'v for the working columns, then g_i v_i for the slacks, which is 0 on
// equality rows.
void nbd_atmul(ZLVLP *lp, const double *v, double *r, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols;
  for (int32_t j = 0; j < n; ++j) {
    double t = 0.0;
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) t += d->matval[p] * v[d->matind[p]];
    r[j] = t;
  }
  for (int32_t i = 0; i < d->rows; ++i) r[n + i] = row_sign(d->sense[i]) * v[i];
  if (clock != nullptr)
    detclock_charge(clock, uint64_t(d->rows + n) + uint64_t(n > 0 ? d->matend[n - 1] : 0));
}

// Subtracts sense*Q*v in place, so r must already hold the term it is combined with. Entries are
// applied as stored, so an off-diagonal pair needs both of its entries in q.
void nbd_sub_qmul(ZLVLP *lp, const double *v, double *r, DetClock *clock) {
  if (!nbd_has_q(lp)) return;
  const LpData *d = lp->lpdata;
  const QMatrix *q = lp->qpdata->q;
  const double sg = double(d->objsen);
  const int32_t ns = std::min(d->cols, d->wcols);
  uint64_t ticks = uint64_t(ns) + 1;
  if (q->diagonal) {
    for (int32_t j = 0; j < ns; ++j) r[j] -= sg * q->diag[j] * v[j];
  } else {
    for (int32_t k = 0; k < ns; ++k) {
      const double vk = v[k];
      const int64_t b = q->beg[k];
      ticks += uint64_t(q->cnt[k]);
      if (vk == 0.0) continue;
      for (int64_t p = b; p < b + q->cnt[k]; ++p) r[q->rowind[p]] -= sg * q->val[p] * vk;
    }
  }
  if (clock != nullptr) detclock_charge(clock, ticks);
}

void nbd_augmul(ZLVLP *lp, const NbdWork *w, const double *v, double *r, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, c = n + d->rows;
  // nbd_atmul goes first because it also writes r[n + i], which nbd_amul then clears and fills
  // with A times the column part.
  nbd_atmul(lp, v + n, r, clock);
  nbd_amul_cols(lp, v, r + n, clock);
  for (int32_t k = 0; k < c; ++k) r[k] += w->diag[k] * v[k];
  nbd_sub_qmul(lp, v, r, clock);
}

double nbd_vec_norm1(int64_t len, const double *v) {
  double s = 0.0;
  for (int64_t i = 0; i < len; ++i) s += std::fabs(v[i]);
  return s;
}

double nbd_vec_dot(int64_t len, const double *a, const double *b) {
  double s = 0.0;
  for (int64_t i = 0; i < len; ++i) s += a[i] * b[i];
  return s;
}

void nbd_vec_axpy(int64_t len, const double *a, const double *b, double *out, double alpha) {
  for (int64_t i = 0; i < len; ++i) out[i] = a[i] + alpha * b[i];
}

// ---- Iteration services ----------------------------------------------------------------

double nbd_complementarity(ZLVLP *lp, const NbdIterate *it, const NbdWork *w, DetClock *clock,
                           double ap, double ad) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  // Zero step lengths give the present sum, others the sum after such a step. A held column adds
  // nothing, as its z, w and s stay zero.
  double s = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->lb[j] > -kInf) s += (it->x[j] + ap * w->dx[j] - d->lb[j]) * (it->z[j] + ad * w->dz[j]);
    if (d->ub[j] < kInf) s += (it->w[j] + ap * w->dw[j]) * (it->s[j] + ad * w->ds[j]);
  }
  for (int32_t i = 0; i < m; ++i)
    if (d->sense[i] != 'E') s += (it->x[n + i] + ap * w->dx[n + i]) * (it->z[n + i] + ad * w->dz[n + i]);
  if (clock != nullptr) detclock_charge(clock, uint64_t(3 * n + m) + 1);
  return s;
}

int nbd_barrier_diag(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  constexpr double kMax = 1.7976931348623157e308;
  // Refuses a quotient that would overflow. For dd = 1e-200 and e = 1e110 the limit kMax * dd is
  // about 1.8e108, so the division is not done; from dd = 1 upwards the quotient cannot outgrow e.
  auto quot = [](double e, double dd, double *out) {
    if (dd < 1.0 && e > kMax * dd) return false;
    *out = e / dd;
    return true;
  };
  for (int32_t j = 0; j < n; ++j) {
    double t;
    w->diag[j] = 0.0;
    if (nbd_is_fixed(d->lb, d->ub, j)) {
      w->diag[j] = kNbdFixedDiag;
      continue;
    }
    // Each term lands in the entry as it is formed, so an overflow stop
    // leaves the upper pair's term in place.
    if (d->ub[j] < kInf) {
      if (!quot(it->s[j], it->w[j], &t)) return 6;
      // The finished entry is -(s/w + z/(x - l)). With s = 3, w = 6, z = 2 and x - l = 0.5 it goes
      // to -0.5 and then to -4.5.
      w->diag[j] = -t;
    }
    if (d->lb[j] > -kInf) {
      if (!quot(it->z[j], it->x[j] - d->lb[j], &t)) return 6;
      w->diag[j] -= t;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    double t = 0.0;
    if (d->sense[i] != 'E' && !quot(it->x[n + i], it->z[n + i], &t)) return 6;
    w->diag[n + i] = t;
  }
  detclock_charge(barinit_clock(env), uint64_t(2 * n + m) + 1);
  return 0;
}

// The corrector adds the target t and takes off the product of the steps now in w, so it must run
// after the predictor's nbd_direction and before the next one. With p = 0.5, t = 0.1 and dx*dz =
// -0.2 the entry is 0.1 - 0.5 + 0.2 = -0.2.
void nbd_compl_rhs(ZLVLP *lp, const NbdIterate *it, NbdWork *w, int corrector, DetClock *clock,
                   double t) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  for (int32_t j = 0; j < n; ++j) {
    if (d->lb[j] > -kInf) {
      const double p = (it->x[j] - d->lb[j]) * it->z[j];
      w->cl[j] = corrector ? t - p - w->dx[j] * w->dz[j] : -p;
    } else {
      w->cl[j] = 0.0;
    }
    if (d->ub[j] < kInf) {
      const double p = it->w[j] * it->s[j];
      w->cu[j] = corrector ? t - p - w->dw[j] * w->ds[j] : -p;
    } else {
      w->cu[j] = 0.0;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = n + i;
    if (d->sense[i] != 'E') {
      const double p = it->x[k] * it->z[k];
      w->cl[k] = corrector ? t - p - w->dx[k] * w->dz[k] : -p;
    } else {
      w->cl[k] = 0.0;
    }
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(2 * n + m) + 1);
}

// Eliminates dz, ds and the slack steps through the pair equations, solves the remaining system in
// dx and dy, and recovers the eliminated parts at the end. The residuals, cl, cu and diag must all
// belong to the iterate passed in.
int nbd_direction(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w, QLdlFactor *f,
                  int mode, int proximal) {
  if ((mode & 1) == 0) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  const int64_t c = int64_t(n) + m;
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 1, sizeof(double), 9 * c + 1) == 0) return 1001;
  auto *buf = static_cast<double *>(zlvsys_malloc(a, size_t(bytes)));
  if (buf == nullptr) return 1001;
  double *v = buf, *r = v + c, *p = r + c, *q = p + c, *t = q + c, *S = t + c, *T = S + c, *h = T + c;
  double *sw = h + c;  // scratch of the dispatching solve steps
  auto fwd = [&](double *x) { nbd_solve_forward(f, x, sw, clk); };
  auto dia = [&](double *x) { nbd_solve_diag_dispatch(f, x, clk); };
  auto bwd = [&](double *x) { nbd_solve_back(f, x, sw, clk); };
  const double *l = d->lb, *u = d->ub;
  for (int32_t j = 0; j < n; ++j) {
    if (nbd_is_fixed(l, u, j)) {
      v[j] = 0.0;
      continue;
    }
    double vj = w->rd[j];
    // dx still holds the previous direction here. A factor shifted by reg_p puts -reg_p*dx on the
    // left side; the same term with the previous direction on the right cancels it once the two
    // directions agree.
    if (proximal && w->qcol[j] != 0) vj -= w->reg_p * w->dx[j];
    if (l[j] > -kInf) vj -= w->cl[j] / (it->x[j] - l[j]);
    if (u[j] < kInf) vj += (w->cu[j] - (u[j] - it->x[j]) * it->s[j]) / it->w[j] + it->s[j];
    v[j] = vj;
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = n + i;
    double vk = w->rp[i];
    const char sn = d->sense[i];
    if (sn != 'E') {
      const double g = sn == 'L' ? 1.0 : -1.0;
      vk += g * (it->x[k] * w->rd[k] - w->cl[k]) / it->z[k];
    }
    v[k] = vk;
  }
  double *dx = w->dx;
  std::memcpy(dx, v, size_t(c) * sizeof(double));
  if (f->mode == 1) {
    const int st = nbd_augsolve(env, f, dx);
    if (st != 0) {
      zlvsys_free(a, &buf);
      return st;
    }
  } else {
    nbd_solve_forward_builtin(f, dx, clk);
    nbd_solve_diag(f, dx, clk);
    nbd_solve_back_builtin(f, dx, clk);
  }
  // Preconditioned conjugate-gradient refinement with the factor, at most
  // 20 steps, adding the smoothed correction gathered so far.
  const double nv = nbd_vec_norm1(c, v), ndx = nbd_vec_norm1(c, dx);
  if (!huge(nv) && !huge(ndx)) {
    // The residual v - K dx is passed through the forward solve, and the iteration then runs on
    // L^-1 K L^-T with D as its preconditioner.
    nbd_augmul(lp, w, dx, h, clk);
    nbd_vec_axpy(c, v, h, r, -1.0);
    fwd(r);
    std::memcpy(p, r, size_t(c) * sizeof(double));
    std::memcpy(q, p, size_t(c) * sizeof(double));
    dia(q);
    double N = nbd_vec_dot(c, r, r), P = nbd_vec_dot(c, r, q), theta = 0.0;
    for (int64_t k = 0; k < c; ++k) S[k] = T[k] = 0.0;
    if (!huge(N)) {
      for (int k = 0;; ++k) {
        std::memcpy(h, q, size_t(c) * sizeof(double));
        bwd(h);
        nbd_augmul(lp, w, h, t, clk);
        fwd(t);
        const double av = nbd_vec_dot(c, q, t);
        // A zero residual makes q and av zero, so the loop ends here before dividing by N.
        if (av == 0.0) break;
        const double alpha = P / av;
        nbd_vec_axpy(c, r, t, r, -alpha);
        // rho compares the new squared residual with the smoothed one. A rho of 0.25 gives gam =
        // 0.8 and takes N to 0.2 of itself; a large rho gives a small gam, so that step has little
        // weight in S.
        const double rho = nbd_vec_dot(c, r, r) / N;
        const double gam = 1.0 / (1.0 + rho);
        N = N * rho * gam;
        if (N < 1e-75) break;
        for (int64_t e = 0; e < c; ++e) {
          T[e] = gam * (alpha * p[e] + theta * T[e]);
          S[e] += T[e];
        }
        theta = rho;
        if (P == 0.0) break;
        std::memcpy(h, r, size_t(c) * sizeof(double));
        dia(h);
        const double P2 = nbd_vec_dot(c, r, h);
        nbd_vec_axpy(c, r, p, p, P2 / P);
        std::memcpy(q, p, size_t(c) * sizeof(double));
        dia(q);
        if (k == 19 || huge(N)) break;
        if (huge(rho)) break;
        P = P2;
      }
      // S was gathered in the transformed space, so the diagonal and backward solves must bring it
      // back before it is added to dx.
      dia(S);
      bwd(S);
      for (int64_t e = 0; e < c; ++e) dx[e] += S[e];
    }
  }
  // The other parts of the direction.
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = n + i;
    // The row part of the solution is dy, saved before dx[k] is reused for the slack step.
    w->dy[i] = dx[k];
    const char sn = d->sense[i];
    if (sn != 'E') {
      const double g = sn == 'L' ? 1.0 : -1.0;
      dx[k] = (g * it->x[k] * w->dy[i] - it->x[k] * w->rd[k] + w->cl[k]) / it->z[k];
      w->dz[k] = (w->cl[k] - it->z[k] * dx[k]) / it->x[k];
    } else {
      dx[k] = 0.0;
      w->dz[k] = 0.0;
    }
    w->dw[k] = w->ds[k] = 0.0;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (nbd_is_fixed(l, u, j)) {
      dx[j] = w->dz[j] = w->dw[j] = w->ds[j] = 0.0;
      continue;
    }
    w->dz[j] = l[j] > -kInf ? (w->cl[j] - it->z[j] * dx[j]) / (it->x[j] - l[j]) : 0.0;
    if (u[j] < kInf) {
      // After a full step w + dw equals u - (x + dx), which removes any drift of w from u - x.
      w->dw[j] = (u[j] - it->x[j]) - it->w[j] - dx[j];
      w->ds[j] = (w->cu[j] - ((u[j] - it->x[j]) - dx[j]) * it->s[j]) / it->w[j] + it->s[j];
    } else {
      w->dw[j] = w->ds[j] = 0.0;
    }
  }
  detclock_charge(clk, uint64_t(8 * c) + 1);
  zlvsys_free(a, &buf);
  return 0;
}

void nbd_step_lengths(ZLVENV *env, ZLVLP *lp, const NbdIterate *it, NbdWork *w) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  const bool hasq = nbd_has_q(lp);
  const double gam = hasq ? 0.9995 : 0.99995;
  // Starting above 1 lets an unblocked step still reach 1 after nbd_loop has damped it.
  double ap = 1.05, ad = 1.05;
  // Trims al to the point where val reaches zero. With val = 2 and dir = -4, al drops from 1.05 to
  // 0.5; the second test then sees 2 - gam*2, still positive, and leaves it.
  auto test = [&](double &al, double val, double dir) {
    if (al * dir + val < 0.0) al = -val / dir;
    if (val + gam * al * dir <= 0.0) al = 0.49999 * al;
  };
  for (int32_t j = 0; j < n; ++j) {
    if (nbd_is_fixed(d->lb, d->ub, j)) continue;
    if (d->lb[j] > -kInf) {
      test(ap, it->x[j] - d->lb[j], w->dx[j]);
      test(ad, it->z[j], w->dz[j]);
    }
    if (d->ub[j] < kInf) {
      test(ap, it->w[j], w->dw[j]);
      test(ad, it->s[j], w->ds[j]);
    }
  }
  for (int32_t i = 0; i < m; ++i)
    if (d->sense[i] != 'E') {
      test(ap, it->x[n + i], w->dx[n + i]);
      test(ad, it->z[n + i], w->dz[n + i]);
    }
  // With a Q the dual residual contains Q x, so unequal steps in x and the duals would leave part
  // of Q dx behind in it.
  if (hasq) ap = ad = std::min(ap, ad);
  w->alpha_p = ap;
  w->alpha_d = ad;
  detclock_charge(barinit_clock(env), uint64_t(4 * n + 2 * m) + 1);
}
