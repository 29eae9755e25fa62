// Residuals, right-hand sides and search directions of the cone barrier,
// and the solve of the scaled normal equations beneath them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

inline bool eqslack(const BarrierProblem *bp, int64_t k) {
  return k >= bp->ncols && bp->sense[k - bp->ncols] == 'E';
}

inline bool tail(const BarrierProblem *bp, int64_t k) {
  return k < bp->ncols && bp->colmap != nullptr && bp->colmap[k] < 0 && ~bp->colmap[k] != k;
}

double norm1(const double *v, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += std::fabs(v[k]);
  return s;
}

double norminf(const double *v, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s = std::max(s, std::fabs(v[k]));
  return s;
}

// Work vectors of a call, carved from a buffer the work record keeps.
struct Vectors {
  double *v[11] = {};
  bool good = false;
  Vectors(ZLVENV *env, double **buf, int64_t *have, int count, int64_t len) {
    len = len > 0 ? len : 1;
    if (*have < len * count) {
      Allocator *a = barinit_alloc(env);
      zlvsys_free(a, buf);
      *have = 0;
      *buf = static_cast<double *>(zlvsys_malloc(a, size_t(len * count) * sizeof(double)));
      if (*buf == nullptr) return;
      *have = len * count;
    }
    for (int k = 0; k < count; ++k) v[k] = *buf + k * len;
    good = true;
  }
  bool ok() const { return good; }
};

struct Level {
  double threshold, tolerance;
  int steps;
};

Level level_settings(int L) {
  static const Level table[6] = {{1e75, 1e-12, 5}, {1e14, 1e-10, 2}, {1e10, 1e-10, 5},
                                 {1e8, 1e-12, 5},  {1e6, 1e-14, 5},  {1e4, 1e-16, 5}};
  return table[std::clamp(L, 1, 6) - 1];
}

// The primal equations A W dx - b dtau = r_p of the finished direction.
// Its parts come from separate solves whose right-hand sides can be many
// orders above r_p (the homogeneous part scales W^2 c or the point by
// 1/tau), and applying W to them loses what the normal matrix keeps in
// its structure; a near-boundary cone or an inactive row slack then leaves
// an error that the step writes into the primal residual, which grows while
// tau goes to 0. Up to two corrections solve M delta = e for the residual
// e and move dx by W A' delta and dy by delta (the dual equations and
// dz = lam^-1 o r_c - dx stay as they are); each is kept only when it at
// least halves the residual.
int refine_primal(ZLVENV *env, BarrierModel *model, double dtau, double *const *v7) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows;
  const int64_t N = int64_t(bp->ncols) + m;
  double *zero = v7[0], *t = v7[1], *e = v7[2], *trial = v7[3], *dx = v7[5], *dy = v7[6];
  auto residual = [&](const double *d, double *out) {
    socpopt_apply_scaling(bp, sw, d, t, clk);
    barmatve_ax(env, model, out, t);
    for (int32_t i = 0; i < m; ++i) out[i] = sw->rp[i] + dtau * bp->rhs[i] - out[i];
    return norm1(out, m);
  };
  const double scale = norm1(sw->rp, m) + std::fabs(dtau) * norm1(bp->rhs, m);
  const double tol = level_settings(socpopt_solve_level(env)).tolerance * std::max(1.0, scale);
  double en = residual(sw->dx, e);
  std::fill(zero, zero + N, 0.0);
  for (int pass = 0; pass < 2 && en > tol; ++pass) {
    const int st = socpopt_normal_solve(env, model, dx, dy, zero, e);
    if (st != 0) return st;
    for (int64_t k = 0; k < N; ++k) dx[k] += sw->dx[k];
    const double now = residual(dx, trial);
    if (!(now < 0.5 * en)) break;
    std::memcpy(sw->dx, dx, size_t(N) * sizeof(double));
    for (int32_t i = 0; i < m; ++i) sw->dy[i] += dy[i];
    std::memcpy(e, trial, size_t(m) * sizeof(double));
    en = now;
  }
  return 0;
}

}  // namespace

double socpopt_dot(int64_t len, const double *u, const double *v, DetClock *clk) {
  double s = 0.0;
  for (int64_t k = 0; k < len; ++k) s += u[k] * v[k];
  detclock_charge(clk, uint64_t(len));
  return s;
}

int socpopt_solve_level(ZLVENV *env) {
  const int L = zlvparams_int_or(env, 3029, 0);
  if (L != 0) return L;
  return zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ? 4 : 2;
}

void socpopt_jordan_divide(const BarrierProblem *bp, const char *free, const double *lam,
                           const double *r, double *out, DetClock *clk) {
  const int32_t n = bp->ncols;
  const int64_t N = int64_t(n) + bp->rows;
  for (int64_t k = 0; k < N; ++k) {
    if (k < n && bp->colmap != nullptr && bp->colmap[k] < 0) continue;
    out[k] = eqslack(bp, k) || (free != nullptr && k < n && free[k]) ? 0.0 : r[k] / lam[k];
  }
  for (int32_t c = 0; c < bp->ncones; ++c) {
    const int64_t b = bp->conebeg[c], cnt = bp->conebeg[c + 1] - b;
    if (cnt <= 0) continue;
    const int32_t *mem = bp->conemembers + b;
    const int32_t h = mem[0];
    double l = lam[h] * lam[h], pi = 0.0;
    for (int64_t i = 1; i < cnt; ++i) {
      l -= lam[mem[i]] * lam[mem[i]];
      pi += lam[mem[i]] * r[mem[i]];
    }
    l = std::max(l, 1e-30);
    const double rh = r[h];
    for (int64_t i = 1; i < cnt; ++i) {
      const int32_t t = mem[i];
      out[t] = ((r[t] * l + pi * lam[t]) / lam[h] - rh * lam[t]) / l;
    }
    out[h] = (lam[h] * rh - pi) / l;
  }
  detclock_charge(clk, uint64_t(2 * N));
}

int socpopt_residuals(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int64_t N = int64_t(n) + m;
  const double tau = it->tau, s = double(bp->objsense);
  // A*x into rp and A'*y into rd in one sweep, then the residuals in place.
  // The sums add their terms as the two products do: the one-sweep update
  // by columns on a team (the slack term first, partial sums per worker)
  // moved the ends of runs that stop at the rounding of their rows (padded
  // stadat2 then ended with status 6, yao's cone model optimal 5.5e-6 off
  // its optimum).
  barmatve_ax_aty(env, model, sw->rp, sw->rd, it->x, it->y);
  for (int32_t j = 0; j < n; ++j) sw->rd[j] = s * tau * bp->obj[j] - sw->rd[j] - it->z[j];
  for (int32_t i = 0; i < m; ++i)
    sw->rd[n + i] = bp->sense[i] == 'E' ? 0.0 : -sw->rd[n + i] - it->z[n + i];
  for (int32_t i = 0; i < m; ++i) sw->rp[i] = tau * bp->rhs[i] - sw->rp[i];
  socpopt_apply_scaling(bp, sw, sw->rd, sw->wrd, clk);
  const double p1 = norm1(sw->rp, m) / tau, pinf = norminf(sw->rp, m) / tau;
  const double d1 = norm1(sw->rd, N) / tau, dinf = norminf(sw->rd, N) / tau;
  it->priminf = p1;
  it->upperinf = 0.0;
  it->dualinf = d1;
  sw->minres[0] = std::min(sw->minres[0], p1);
  sw->minres[1] = std::min(sw->minres[1], pinf);
  sw->minres[2] = std::min(sw->minres[2], d1);
  sw->minres[3] = std::min(sw->minres[3], dinf);
  it->primres1 = sw->minres[0];
  it->primres2 = sw->minres[1];
  it->dualres = sw->minres[3];
  const double f = 1.0 - sw->sigma;
  for (int64_t k = 0; k < N; ++k) {
    sw->rd[k] *= f;
    sw->wrd[k] *= f;
  }
  for (int32_t i = 0; i < m; ++i) sw->rp[i] *= f;
  detclock_charge(clk, uint64_t(6 * N));
  return 0;
}

int socpopt_centring_rhs(ZLVENV *env, BarrierModel *model, int corrector, double mu) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols;
  const int64_t N = int64_t(n) + bp->rows;
  const double t = mu * sw->sigma;
  socpopt_jordan_product(bp, sw->lam, sw->lam, sw->rc, clk);
  for (int64_t k = 0; k < N; ++k) {
    if (eqslack(bp, k) || socpopt_isfree(sw, k)) sw->rc[k] = 0.0;
    else if (tail(bp, k)) sw->rc[k] = -sw->rc[k];
    else sw->rc[k] = t - sw->rc[k];
  }
  sw->rtk = t - it->tau * it->kappa;
  sw->rg = (it->gap * it->tau + it->kappa) * (1.0 - sw->sigma);
  if (corrector) {
    Allocator *a = barinit_alloc(env);
    auto *prod = static_cast<double *>(zlvsys_malloc(a, size_t(N > 0 ? N : 1) * sizeof(double)));
    if (prod == nullptr) return 1001;
    socpopt_jordan_product(bp, sw->dx, sw->dz, prod, clk);
    for (int64_t k = 0; k < N; ++k)
      if (!eqslack(bp, k) && !socpopt_isfree(sw, k)) sw->rc[k] -= prod[k];
    sw->rtk -= sw->dtau * sw->dkappa;
    zlvsys_free(a, &prod);
  }
  detclock_charge(clk, uint64_t(2 * N));
  return 0;
}

void socpopt_normal_product(ZLVENV *env, BarrierModel *model, const double *p, double *out) {
  const BarrierProblem *bp = model->problem;
  const SocpWork *sw = model->work->socp;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *w = sw->w;
  // Term by term as the factor assembles it, so that terms which cancel in
  // the matrix (a cone's head against its tails) cancel here exactly too:
  // w_j a_j (a_j.p) per ordinary column, w p on the inequality-row slacks,
  // u (u.p) - d (a_h (a_h.p) - sum_t a_t (a_t.p)) per cone.
  for (int32_t i = 0; i < m; ++i) out[i] = bp->sense[i] != 'E' ? w[n + i] * p[i] : 0.0;
  uint64_t ops = uint64_t(m);
  auto colterm = [&](int32_t j, double x) {
    double s = 0.0;
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) s += bp->colval[q] * p[bp->rowind[q]];
    s *= x;
    if (s != 0.0)
      for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) out[bp->rowind[q]] += bp->colval[q] * s;
    ops += 2 * uint64_t(bp->colend[j] - bp->colbeg[j]);
  };
  for (int32_t j = 0; j < n; ++j)
    if (bp->colmap == nullptr || bp->colmap[j] >= 0) colterm(j, w[j]);
  for (int32_t c = 0; c < bp->ncones; ++c) {
    const int64_t b = bp->conebeg[c], cnt = bp->conebeg[c + 1] - b;
    if (cnt <= 0) continue;
    const int32_t *mem = bp->conemembers + b;
    const double d = sw->cd[mem[0]];
    colterm(mem[0], -d);
    for (int64_t i = 1; i < cnt; ++i) colterm(mem[i], d);
    double s = 0.0;
    for (int64_t q = sw->patbeg[c]; q < sw->patbeg[c + 1]; ++q) s += sw->patval[q] * p[sw->patrow[q]];
    for (int64_t q = sw->patbeg[c]; q < sw->patbeg[c + 1]; ++q) out[sw->patrow[q]] += sw->patval[q] * s;
    ops += 2 * uint64_t(sw->patbeg[c + 1] - sw->patbeg[c]);
  }
  detclock_charge(barinit_clock(env), ops);
}

int socpopt_normal_solve(ZLVENV *env, BarrierModel *model, double *x, double *y, const double *h,
                         const double *g) {
  const BarrierProblem *bp = model->problem;
  const SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows;
  const int64_t N = int64_t(bp->ncols) + m;
  const int64_t len = std::max<int64_t>(N, m) * 2;
  SocpWork *swm = model->work->socp;
  // Carried dense columns: the factored system has one extra unknown per
  // carried column, whose right-hand side is the column's h.
  const int32_t E = socpopt_carried(model);
  const int32_t *carried = E > 0 ? model->dense->extracols : nullptr;
  Vectors vec(env, &swm->solvebuf, &swm->solvelen, E > 0 ? 11 : 9, len);
  if (!vec.ok()) return 1001;
  double *r = vec.v[0], *t = vec.v[1], *e = vec.v[2], *yb = vec.v[3], *xb = vec.v[4];
  double *p = vec.v[5], *q = vec.v[6], *zz = vec.v[7];
  double *ein = vec.v[9], *eout = vec.v[10];
  // Solves with the normal matrix: the factor (and the big cones'
  // correction), or the extended system's row part.
  auto precond = [&](double *out, const double *in) {
    if (E == 0) return socpopt_msolve(env, model, out, in);
    std::memcpy(ein, in, size_t(m) * sizeof(double));
    std::fill(ein + m, ein + m + E, 0.0);
    const int s2 = barengin_solve(env, model, eout, ein);
    if (s2 == 0) std::memcpy(out, eout, size_t(m) * sizeof(double));
    return s2;
  };
  // r = A*W*h + g; carried columns stay out of the scaling and the product
  // (zero in t, which the product reads whole) and give their h to the
  // extra unknowns.
  socpopt_apply_scaling_skip(bp, sw, h, t, E > 0 ? model->dense->colmark : nullptr, clk);
  for (int32_t k = 0; k < E; ++k) t[carried[k]] = 0.0;
  barmatve_ax(env, model, r, t);
  for (int32_t i = 0; i < m; ++i) r[i] += g[i];
  for (int32_t k = 0; k < E; ++k) r[m + k] = h[carried[k]];
  const double rn = norm1(r, m + int64_t(E));
  if (!(rn <= 1e50)) return 42;
  int st = 0;
  if (E == 0) {
    st = socpopt_msolve(env, model, y, r);
  } else {
    st = barengin_solve(env, model, eout, r);
    if (st == 0) std::memcpy(y, eout, size_t(m) * sizeof(double));
    // The rows' part of r for the rescaling below.
    for (int32_t k = 0; k < E; ++k) r[m + k] = 0.0;
    socpopt_apply_scaling(bp, sw, h, t, clk);
    barmatve_ax(env, model, r, t);
    for (int32_t i = 0; i < m; ++i) r[i] += g[i];
  }
  if (st != 0) return st;
  // Residual of the primal equations e = g - A*W*x for a candidate y and
  // its x = W*A'*y - h (t holds x, then W*x).
  auto residual = [&](const double *yy, double *out) {
    barmatve_aty(env, model, t + N, yy);
    socpopt_apply_scaling(bp, sw, t + N, t, clk);
    for (int64_t k = 0; k < N; ++k) t[k] -= h[k];
    socpopt_apply_scaling(bp, sw, t, t + N, clk);
    barmatve_ax(env, model, out, t + N);
    for (int32_t i = 0; i < m; ++i) out[i] = g[i] - out[i];
    return norm1(out, m);
  };
  // Rescaling by theta = r'y / |W A' y|^2.
  barmatve_aty(env, model, t, y);
  socpopt_apply_scaling(bp, sw, t, p, clk);
  const double rho = socpopt_dot(m, r, y, clk), gam = socpopt_dot(N, p, p, clk);
  const double theta = gam == 0.0 ? 1.0 : rho / gam;
  double en = residual(y, e);
  for (int32_t i = 0; i < m; ++i) yb[i] = theta * y[i];
  double enb = residual(yb, q);
  if (0.999 * enb < en) {
    std::memcpy(y, yb, size_t(m) * sizeof(double));
    std::memcpy(e, q, size_t(m) * sizeof(double));
    en = enb;
  }
  // Refinement by preconditioned conjugate gradients when the factor is
  // ill-conditioned for the level, and always beside carried dense columns
  // and big cones: there the solve goes through the extended system or the
  // low-rank correction, whose accuracy the factor's pivot ratio does not
  // show. Kept: it starts from the better pair and every pass from the
  // preconditioned residual. Started from the rescaled pair with its first
  // pass continuing the initial solve's direction, padded huestis ends with
  // status 6, rows missed by 7e-3 (presolve on), and optimal at a
  // complementarity gap of 4e-5 (presolve off), and padded s268 (presolve
  // off) optimal with a free column's reduced cost 3.8e-3 where its
  // gradient's terms are near 1e5.
  const Level L = level_settings(socpopt_solve_level(env));
  if (model->factor->pivratio >= L.threshold || sw->nbig > 0 || E > 0) {
    std::memcpy(yb, y, size_t(m) * sizeof(double));
    double best = en;
    for (int pass = 0; pass < L.steps && en > L.tolerance * rn; ++pass) {
      const double start = en;
      // delta in xb, preconditioned residual in zz, direction in p.
      std::fill(xb, xb + m, 0.0);
      st = precond(zz, e);
      if (st != 0) return st;
      std::memcpy(p, zz, size_t(m) * sizeof(double));
      double rz = socpopt_dot(m, e, zz, clk);
      double prev = en;
      for (int k = 0; k < L.steps; ++k) {
        if (rz <= 1e-75) break;
        socpopt_normal_product(env, model, p, q);
        const double pq = socpopt_dot(m, p, q, clk);
        const double alpha = pq == 0.0 ? 1.0 : rz / pq;
        if (std::fabs(alpha) > 1e5) break;
        for (int32_t i = 0; i < m; ++i) {
          xb[i] += alpha * p[i];
          e[i] -= alpha * q[i];
        }
        const double now = norm1(e, m);
        if (now <= L.tolerance * rn || (k >= 2 && !(now < 0.99 * prev))) break;
        prev = now;
        st = precond(zz, e);
        if (st != 0) return st;
        const double rz2 = socpopt_dot(m, e, zz, clk);
        const double bet = rz2 / rz;
        rz = rz2;
        for (int32_t i = 0; i < m; ++i) p[i] = zz[i] + bet * p[i];
      }
      for (int32_t i = 0; i < m; ++i) y[i] += xb[i];
      en = residual(y, e);
      if (en < best) {
        best = en;
        std::memcpy(yb, y, size_t(m) * sizeof(double));
      }
      if (pass >= 1 && !(en < 0.99 * start)) break;
    }
    if (best < en) {
      std::memcpy(y, yb, size_t(m) * sizeof(double));
    }
  }
  // x = W*A'*y - h.
  barmatve_aty(env, model, t, y);
  socpopt_apply_scaling(bp, sw, t, x, clk);
  for (int64_t k = 0; k < N; ++k) x[k] -= h[k];
  detclock_charge(clk, uint64_t(6 * N));
  return 0;
}

int socpopt_direction(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int64_t N = int64_t(n) + m;
  const double s = double(bp->objsense), tau = it->tau, kappa = it->kappa;
  Vectors vec(env, &sw->dirbuf, &sw->dirlen, 7, std::max<int64_t>(N, m));
  if (!vec.ok()) return 1001;
  double *v = vec.v[0], *h = vec.v[1], *g = vec.v[2], *x1 = vec.v[3], *y1 = vec.v[4];
  double *x2 = vec.v[5], *y2 = vec.v[6];
  const int sw3030 = zlvparams_int_or(env, 3030, 0);
  bool nonzero = sw3030 == 2;
  if (sw3030 == 0)
    for (int32_t j = 0; j < n && !nonzero; ++j) nonzero = bp->obj[j] != 0.0 || std::isnan(bp->obj[j]);
  socpopt_jordan_divide(bp, sw->isfree, sw->lam, sw->rc, v, clk);
  for (int64_t k = 0; k < N; ++k) h[k] = sw->wrd[k] - v[k];
  int st = socpopt_normal_solve(env, model, x1, y1, h, sw->rp);
  if (st != 0) return st;
  double dtau = 0.0;
  if (!sw->homogeneous) {
    std::memcpy(sw->dx, x1, size_t(N) * sizeof(double));
    std::memcpy(sw->dy, y1, size_t(m) * sizeof(double));
  } else {
    const double f = 1.0 - sw->sigma;
    auto cdotw = [&](const double *xs) {
      socpopt_apply_scaling(bp, sw, xs, h, clk);
      return socpopt_dot(n, bp->obj, h, clk);
    };
    if (nonzero) {
      // -(W^-1 x + W z): 2 lam, or lam for a free column (z = 0).
      for (int64_t k = 0; k < N; ++k)
        h[k] = -sw->wrd[k] / f - (socpopt_isfree(sw, k) ? 1.0 : 2.0) * sw->lam[k];
      for (int32_t i = 0; i < m; ++i) g[i] = -sw->rp[i] / f;
      st = socpopt_normal_solve(env, model, x2, y2, h, g);
      if (st != 0) return st;
      for (int64_t k = 0; k < N; ++k) x2[k] = sw->lam[k] - x2[k];  // q_x
      for (int32_t i = 0; i < m; ++i) y2[i] = it->y[i] - y2[i];     // q_y
      const double h1 = cdotw(x1), h2 = socpopt_dot(m, bp->rhs, y1, clk);
      const double h3 = cdotw(x2), h4 = socpopt_dot(m, bp->rhs, y2, clk);
      const double den = kappa - s * h3 + h4;
      if (!(std::fabs(den) >= 1e-50)) return 42;
      const double t = (sw->rtk / tau + sw->rg + s * h1 - h2) / den;
      for (int64_t k = 0; k < N; ++k) sw->dx[k] = t * x2[k] + x1[k];
      for (int32_t i = 0; i < m; ++i) sw->dy[i] = t * y2[i] + y1[i];
      dtau = tau * t;
    } else {
      for (int32_t j = 0; j < n; ++j) v[j] = s * bp->obj[j];
      for (int32_t i = 0; i < m; ++i) v[n + i] = 0.0;
      socpopt_apply_scaling(bp, sw, v, h, clk);
      st = socpopt_normal_solve(env, model, x2, y2, h, bp->rhs);
      if (st != 0) return st;
      const double h1 = cdotw(x1), h2 = socpopt_dot(m, bp->rhs, y1, clk);
      const double h3 = cdotw(x2), h4 = socpopt_dot(m, bp->rhs, y2, clk);
      const double den = kappa / tau - s * h3 + h4;
      if (!(std::fabs(den) >= 1e-50)) return 42;
      dtau = (sw->rtk / tau + sw->rg + s * h1 - h2) / den;
      for (int64_t k = 0; k < N; ++k) sw->dx[k] = dtau * x2[k] + x1[k];
      for (int32_t i = 0; i < m; ++i) sw->dy[i] = dtau * y2[i] + y1[i];
    }
  }
  st = refine_primal(env, model, dtau, vec.v);
  if (st != 0) return st;
  if (!(norm1(sw->dx, N) <= 1e50)) return 42;
  // v was reused: form it again for dz.
  socpopt_jordan_divide(bp, sw->isfree, sw->lam, sw->rc, v, clk);
  for (int64_t k = 0; k < N; ++k)
    sw->dz[k] = eqslack(bp, k) || socpopt_isfree(sw, k) ? 0.0 : v[k] - sw->dx[k];
  for (int64_t k = n; k < N; ++k)
    if (eqslack(bp, k)) sw->dx[k] = 0.0;
  sw->dtau = dtau;
  sw->dkappa = sw->homogeneous ? (sw->rtk - kappa * dtau) / tau : 0.0;
  detclock_charge(clk, uint64_t(8 * N));
  return 0;
}

int socpopt_big_cones_setup(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  SocpWork *sw = model->work->socp;
  // Beside carried dense columns the normal solves go through the extended
  // system and are refined against the exact product; the correction is
  // not used there, and its solves would need vectors of the extended order.
  if (sw->nbig == 0 || socpopt_carried(model) > 0) return 0;
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows, B2 = 2 * sw->nbig;
  std::fill(sw->U, sw->U + int64_t(B2) * m, 0.0);
  for (int32_t b = 0; b < sw->nbig; ++b) {
    const int32_t c = sw->bigcone[b];
    const int32_t h = bp->conemembers[bp->conebeg[c]];
    double *u = sw->U + int64_t(2 * b) * m, *ah = u + m;
    for (int64_t p = sw->patbeg[c]; p < sw->patbeg[c + 1]; ++p) u[sw->patrow[p]] = sw->patval[p];
    for (int64_t p = bp->colbeg[h]; p < bp->colend[h]; ++p) ah[bp->rowind[p]] = bp->colval[p];
    sw->cdiag[2 * b] = 1.0;
    sw->cdiag[2 * b + 1] = -1.0 / (2.0 * sw->cd[h]);
  }
  for (int32_t k = 0; k < B2; ++k) {
    const int st = barengin_solve(env, model, sw->Z + int64_t(k) * m, sw->U + int64_t(k) * m);
    if (st != 0) return st;
  }
  // Capacitance C^-1 + U'Z and its LU factor with partial pivoting.
  double *S = sw->cap;
  for (int32_t r = 0; r < B2; ++r)
    for (int32_t c = 0; c < B2; ++c)
      S[int64_t(r) * B2 + c] =
          socpopt_dot(m, sw->U + int64_t(r) * m, sw->Z + int64_t(c) * m, clk) + (r == c ? sw->cdiag[r] : 0.0);
  for (int32_t k = 0; k < B2; ++k) {
    int32_t p = k;
    for (int32_t r = k + 1; r < B2; ++r)
      if (std::fabs(S[int64_t(r) * B2 + k]) > std::fabs(S[int64_t(p) * B2 + k])) p = r;
    sw->cappiv[k] = p;
    if (p != k)
      for (int32_t c = 0; c < B2; ++c) std::swap(S[int64_t(k) * B2 + c], S[int64_t(p) * B2 + c]);
    const double d = S[int64_t(k) * B2 + k];
    if (d == 0.0) return 42;
    for (int32_t r = k + 1; r < B2; ++r) {
      const double f = S[int64_t(r) * B2 + k] /= d;
      for (int32_t c = k + 1; c < B2; ++c) S[int64_t(r) * B2 + c] -= f * S[int64_t(k) * B2 + c];
    }
  }
  detclock_charge(clk, uint64_t(B2) * uint64_t(B2) * uint64_t(B2));
  return 0;
}

int socpopt_msolve(ZLVENV *env, BarrierModel *model, double *out, const double *in) {
  int st = barengin_solve(env, model, out, in);
  if (st != 0) return st;
  SocpWork *sw = model->work->socp;
  if (sw == nullptr || sw->nbig == 0 || socpopt_carried(model) > 0) return 0;
  DetClock *clk = barinit_clock(env);
  const int32_t m = model->problem->rows, B2 = 2 * sw->nbig;
  double small[64];
  double *w = B2 <= 64 ? small : static_cast<double *>(zlvsys_malloc(barinit_alloc(env), size_t(B2) * sizeof(double)));
  if (w == nullptr) return 1001;
  for (int32_t k = 0; k < B2; ++k) w[k] = socpopt_dot(m, sw->U + int64_t(k) * m, out, clk);
  const double *S = sw->cap;
  for (int32_t k = 0; k < B2; ++k) std::swap(w[k], w[sw->cappiv[k]]);
  for (int32_t k = 0; k < B2; ++k)
    for (int32_t r = k + 1; r < B2; ++r) w[r] -= S[int64_t(r) * B2 + k] * w[k];
  for (int32_t k = B2 - 1; k >= 0; --k) {
    for (int32_t c = k + 1; c < B2; ++c) w[k] -= S[int64_t(k) * B2 + c] * w[c];
    w[k] /= S[int64_t(k) * B2 + k];
  }
  for (int32_t k = 0; k < B2; ++k) {
    const double *z = sw->Z + int64_t(k) * m;
    for (int32_t i = 0; i < m; ++i) out[i] -= w[k] * z[i];
  }
  detclock_charge(clk, uint64_t(2 * B2) * uint64_t(m));
  if (w != small) zlvsys_free(barinit_alloc(env), &w);
  return 0;
}
