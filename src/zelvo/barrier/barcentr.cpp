#include "zelvo/barrier/barcentr.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/bariter.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

inline double violation(double p, double lo, double hi) {
  if (p < lo) return lo - p;
  if (p > hi) return std::max(-hi, hi - p);
  return 0.0;
}

}  // namespace

void barcentr_correct(ZLVENV *env, BarrierModel *model, int64_t *count, double mu_t,
                      double alpha_p, double alpha_d) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double ap = std::min(1.0, 1.2 * alpha_p + 0.1), ad = std::min(1.0, 1.2 * alpha_d + 0.1);
  const double *x = it->x, *z = it->z, *l = bp->lb, *u = bp->ub, tau = it->tau;
  const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz], *theta = w->vec[kVecTheta];
  double *cz = w->vec[kVecCorrZ], *rhs = w->vec[kVecRhsX];
  const bool uppers = (bp->boundflags & 1) != 0;
  const double dtau = w->algorithm != 0 ? w->dtau : 0.0;
  const double *ws = it->t, *s = it->w;
  const double *ru = uppers ? w->colvec[kColRu] : nullptr, *ds = uppers ? w->colvec[kColDs] : nullptr;
  double *cs = uppers ? w->colvec[kColCorrS] : nullptr;
  auto lower_prod = [&](int32_t j) {
    return (x[j] - l[j] * tau + ap * (dx[j] - l[j] * dtau)) * (z[j] + ad * dz[j]);
  };
  auto upper_prod = [&](int32_t j) {
    return (ws[j] + ap * (ru[j] - dx[j] + u[j] * dtau)) * (s[j] + ad * ds[j]);
  };
  auto row_prod = [&](int32_t k) { return (x[k] + ap * dx[k]) * (z[k] + ad * dz[k]); };
  int64_t k = 0;
  double S = 0.0;
  for (int32_t j = 0; j < n; ++j)
    if (l[j] > -kInf) {
      S += lower_prod(j);
      ++k;
    }
  if (uppers)
    for (int32_t j = 0; j < n; ++j)
      if (u[j] < kInf) {
        S += upper_prod(j);
        ++k;
      }
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') {
      S += row_prod(n + i);
      ++k;
    }
  double lo = 0.0, hi = 0.0;
  if (k > 0) {
    double mean = S / double(k);
    if (mean < 0.0) mean = mu_t / double(k);
    lo = 0.1 * mean;
    hi = 10.0 * mean;
  }
  int64_t fixed = 0;
  for (int32_t j = 0; j < n; ++j)
    if (l[j] > -kInf) {
      const double v = violation(lower_prod(j), lo, hi);
      if (v == 0.0) continue;
      const double d = x[j] - l[j] * tau;
      const double delta = std::max(-(mu_t / d + z[j] + cz[j]), v / d);
      cz[j] += delta;
      rhs[j] -= theta[j] * delta;
      ++fixed;
    }
  if (uppers)
    for (int32_t j = 0; j < n; ++j)
      if (u[j] < kInf) {
        const double v = violation(upper_prod(j), lo, hi);
        if (v == 0.0) continue;
        const double d = ws[j];
        const double delta = std::max(-(mu_t / d + s[j] + cs[j]), v / d);
        cs[j] += delta;
        rhs[j] += theta[j] * delta;
        ++fixed;
      }
  for (int32_t i = 0; i < m; ++i) {
    if (bp->sense[i] == 'E') continue;
    const int32_t q = n + i;
    const double v = violation(row_prod(q), lo, hi);
    if (v == 0.0) continue;
    const double d = x[q];
    const double delta = std::max(-(mu_t / d + z[q] + cz[q]), v / d);
    cz[q] += delta;
    rhs[q] -= theta[q] * delta;
    ++fixed;
  }
  *count = fixed;
  detclock_charge(barinit_clock(env), uint64_t(4 * (n + m)));
}

void barcentr_recentre(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const int64_t pairs = bp->reserved_b;
  if (pairs == 0) return;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  double *x = it->x, *z = it->z, *ws = it->t, *s = it->w;
  const double *l = bp->lb, *u = bp->ub;
  double *rd = w->vec[kVecRd], *rp = barwork_rp(w);
  double *ru = (bp->boundflags & 1) ? w->colvec[kColRu] : nullptr;
  const bool uppers = ws != nullptr && (bp->boundflags & 1);
  const double P = double(pairs);
  const double mu = bariter_trial_complementarity(model, clk, 0.0, 0.0) / P;
  // Phase 1: duals.
  const double a1 = std::max(1e-7, barstart_norm1(rd, n + m, clk) / P);
  auto raise_dual = [&](double d, double &q, double &r) {
    if (!(0.01 * mu > d * q && d > 0.0)) return;
    double g = mu / d - q;
    g = std::min(g, r > 0.0 ? a1 + r : a1);
    if (g > 0.5 * q) {
      q += g;
      r -= g;
    }
  };
  for (int32_t j = 0; j < n; ++j)
    if (l[j] > -kInf) raise_dual(x[j] - l[j], z[j], rd[j]);
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') raise_dual(x[n + i], z[n + i], rd[n + i]);
  if (uppers)
    for (int32_t j = 0; j < n; ++j) {
      if (!(u[j] < kInf)) continue;
      if (!(0.01 * mu > ws[j] * s[j] && ws[j] > 0.0)) continue;
      double g = mu / ws[j] - s[j];
      g = std::min(g, rd[j] < 0.0 ? a1 - rd[j] : a1);
      if (g > 0.5 * s[j]) {
        s[j] += g;
        rd[j] += g;
      }
    }
  // Phase 2: row slacks.
  const double a2 = std::max(1e-7, barstart_range_norm1(rp, 0, m) / P);
  for (int32_t i = 0; i < m; ++i) {
    const char sn = bp->sense[i];
    if (sn == 'E') continue;
    const int32_t k = n + i;
    if (!(0.01 * mu > x[k] * z[k] && z[k] > 0.0)) continue;
    double g = mu / z[k] - x[k];
    g = std::min(g, rp[i] > 0.0 ? a2 + rp[i] : a2);
    if (g > 0.5 * x[k]) {
      x[k] += g;
      if (sn == 'L') rp[i] -= g;
      else rp[i] += g;
    }
  }
  // Phase 3: columns, in order (they share the row residuals).
  const double a3 = std::max(1e-7, barstart_range_norm1(rp, 0, m) / P);
  int64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (!(l[j] > -kInf)) continue;
    const double d = x[j] - l[j];
    if (!(0.01 * mu > d * z[j] && z[j] > 0.0)) continue;
    double g = mu / z[j] - d;
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      const double a = bp->colval[q], r = rp[bp->rowind[q]];
      if (a * r > 0.0) g = std::min(g, std::fabs(r) / std::fabs(a) + a3);
      else g = std::min(g, a3 / std::fabs(a));
    }
    work += bp->colend[j] - bp->colbeg[j];
    if (uppers) g = std::min(g, ru[j] > 0.0 ? ru[j] + a3 : a3);
    if (g > 0.5 * d) {
      x[j] += g;
      if (uppers) ru[j] -= g;
      for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) rp[bp->rowind[q]] -= bp->colval[q] * g;
    }
  }
  // Phase 4: upper slacks.
  if (uppers) {
    const double a4 = std::max(1e-7, barstart_range_norm1(ru, 0, n) / P);
    for (int32_t j = 0; j < n; ++j) {
      if (!(u[j] < kInf)) continue;
      if (!(0.01 * mu > ws[j] * s[j] && s[j] > 0.0)) continue;
      double g = mu / s[j] - ws[j];
      g = std::min(g, ru[j] > 0.0 ? a4 + ru[j] : a4);
      if (g > 0.5 * ws[j]) {
        ws[j] += g;
        ru[j] -= g;
      }
    }
  }
  detclock_charge(clk, uint64_t(work + 4 * (n + m)));
}
