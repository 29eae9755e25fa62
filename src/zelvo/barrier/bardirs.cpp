#include "zelvo/barrier/bardirs.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/runtime/detmt.h"

namespace {
constexpr double kInf = 1e20;
}

void bardirs_primal_dir(ZLVENV *env, BarrierModel *model, const double *sub, double *out,
                        const double *in) {
  const BarrierProblem *bp = model->problem;
  const double *theta = model->work->vec[kVecTheta];
  const int32_t N = bp->ncols + bp->rows;
  int64_t work = barmatve_aty_range(bp, 0, bp->ncols, 0, bp->rows, out, in);
  for (int32_t k = 0; k < N; ++k) out[k] = theta[k] * out[k] - sub[k];
  detclock_charge(barinit_clock(env), uint64_t(work + N));
}

void bardirs_dual_dirs(ZLVENV *env, BarrierModel *model, int centring, double mu) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *x = it->x, *z = it->z, *l = bp->lb, tau = it->tau;
  const double *dx = w->vec[kVecDx], *cz = w->vec[kVecCorrZ];
  double *dz = w->vec[kVecDz];
  const bool lowers = (bp->boundflags & 2) != 0;
  for (int32_t j = 0; j < n; ++j) {
    if (lowers && !(l[j] > -kInf)) {
      dz[j] = 0.0;
      continue;
    }
    const double xl = lowers ? x[j] - l[j] * tau : x[j];
    dz[j] = (centring ? mu / xl + cz[j] : 0.0) - (z[j] + z[j] * dx[j] / xl);
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = n + i;
    if (bp->sense[i] == 'E') dz[k] = 0.0;
    else dz[k] = (centring ? mu / x[k] + cz[k] : 0.0) - (z[k] + z[k] * dx[k] / x[k]);
  }
  if (bp->boundflags & 1) {
    double *ds = w->colvec[kColDs];
    const double *ru = w->colvec[kColRu], *cs = w->colvec[kColCorrS];
    const double *ws = it->t, *s = it->w;
    for (int32_t j = 0; j < n; ++j) {
      if (bp->ub[j] < kInf)
        ds[j] = ((dx[j] - ru[j]) * s[j] / ws[j] - s[j]) + (centring ? mu / ws[j] + cs[j] : 0.0);
      else
        ds[j] = 0.0;
    }
  }
  detclock_charge(barinit_clock(env), uint64_t(2 * (n + m)));
}

void bardirs_upper_slack_dir(BarrierModel *model, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  BarrierWork *w = model->work;
  if (!(bp->boundflags & 1)) return;
  const int32_t n = bp->ncols;
  double *dw = w->colvec[kColDw];
  const double *ru = w->colvec[kColRu], *dx = w->vec[kVecDx];
  for (int32_t j = 0; j < n; ++j)
    dw[j] = bp->ub[j] < kInf ? (ru[j] - dx[j]) + bp->ub[j] * w->dtau : 0.0;
  detclock_charge(clk, uint64_t(n));
}
