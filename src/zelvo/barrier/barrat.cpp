#include "zelvo/barrier/barrat.h"

#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/runtime/detmt.h"

namespace {
constexpr double kInf = 1e20;
inline void lower(double &a, double v, double d) {
  if (a * d + v < 0.0) a = -v / d;
}
}  // namespace

void barrat_step_ratios(ZLVENV *env, BarrierModel *model, double *ap_out, double *ad_out) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *x = it->x, *z = it->z, *l = bp->lb, *u = bp->ub;
  const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  const double tau = it->tau, dtau = w->algorithm != 0 ? w->dtau : 0.0;
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  double ap = 1.05, ad = 1.05;
  for (int32_t j = 0; j < n; ++j) {
    if (lowers) {
      if (l[j] > -kInf) {
        lower(ap, x[j] - l[j] * tau, dx[j] - l[j] * dtau);
        lower(ad, z[j], dz[j]);
      }
    } else {
      lower(ap, x[j], dx[j]);
      lower(ad, z[j], dz[j]);
    }
  }
  if (uppers) {
    const double *ws = it->t, *s = it->w, *dw = w->colvec[kColDw], *ds = w->colvec[kColDs];
    for (int32_t j = 0; j < n; ++j)
      if (u[j] < kInf) {
        lower(ap, ws[j], dw[j]);
        lower(ad, s[j], ds[j]);
      }
  }
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') {
      lower(ap, x[n + i], dx[n + i]);
      lower(ad, z[n + i], dz[n + i]);
    }
  uint64_t work = uint64_t(2 * (n + m));
  if (w->algorithm != 0) {
    if (w->dtau < 0.0) {
      ap = std::min(ap, tau / -w->dtau);
      ad = std::min(ad, tau / -w->dtau);
    }
    if (w->dkappa < 0.0) {
      ap = std::min(ap, it->kappa / -w->dkappa);
      ad = std::min(ad, it->kappa / -w->dkappa);
    }
    if (ap != ad) {
      double v = 0.0;
      if (ap > ad) {
        for (int32_t k = 0; k < n + m; ++k) v += z[k] * dx[k];
        if (lowers) {
          double t = 0.0;
          for (int32_t j = 0; j < n; ++j)
            if (l[j] > -kInf) t += l[j] * z[j];
          v -= w->dtau * t;
        }
        if (uppers) {
          const double *s = it->w, *dw = w->colvec[kColDw];
          for (int32_t j = 0; j < n; ++j)
            if (u[j] < kInf) v += s[j] * dw[j];
        }
        if (v > 0.0) ap = ad;
      } else {
        for (int32_t k = 0; k < n + m; ++k) v += x[k] * dz[k];
        if (lowers) {
          double t = 0.0;
          for (int32_t j = 0; j < n; ++j)
            if (l[j] > -kInf) t += l[j] * dz[j];
          v -= tau * t;
        }
        if (uppers) {
          const double *ws = it->t, *ds = w->colvec[kColDs];
          for (int32_t j = 0; j < n; ++j)
            if (u[j] < kInf) v += ws[j] * ds[j];
        }
        if (v > 0.0) ad = ap;
      }
      work += uint64_t(2 * (n + m));
    }
  }
  if (bp->qobj != nullptr) ap = ad = std::min(ap, ad);
  w->ratio_p = ap;
  w->ratio_d = ad;
  *ap_out = ap;
  *ad_out = ad;
  detclock_charge(barinit_clock(env), work);
}
