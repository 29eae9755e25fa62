// Reduced costs of the quadratic columns in a postsolved basis start.
#include "zelvo/model/load.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/detmt.h"

void qpsplx_postsolve_dj(ZLVENV *env, const ZLVLP *lp, const double *x, const double *pi,
                         double *dj) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr || x == nullptr ||
      pi == nullptr || dj == nullptr)
    return;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  // d_j = c_j - A_j'pi over the quadratic columns, then + (Qx)_j.
  for (int32_t t = 0; t < q->nquad; ++t) {
    const int32_t j = q->qlist[t];
    if (j < 0 || j >= d->cols) continue;
    double v = d->obj[j];
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      v -= d->matval[k] * pi[d->matind[k]];
    dj[j] = v;
    work += uint64_t(d->matcnt[j]);
  }
  qppreso_add_qx(lp, x, 1.0, dj, clock);
  detclock_charge(clock, work + uint64_t(q->nquad));
}
