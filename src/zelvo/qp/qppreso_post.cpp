// Solution of a QP presolved for methods without a basis: the reduced
// problem's values carried back by the free-mode replay, then the reduced
// costs of the quadratic columns recomputed with the Q·x term. The replay
// also takes the Q·x part of a fixed quadratic column (its record 24):
// without it a singleton row that bounded the column would read its dual
// from a reduced cost missing that part.
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/runtime/detmt.h"

int qppreso_postsolve(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->presolve == nullptr) return 1009;
  load_prepare_for_change(env, lp);
  int status = unpreslv_postsolve_qp(env, lp);
  if (status != 0) return status;
  SolutionRecord *sol = lp->solution;
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (sol == nullptr || sol->x == nullptr || sol->dcol == nullptr || sol->drow[0] == nullptr ||
      q == nullptr)
    return 0;
  // Stored values are in the minimisation form: d = s·(c + Q·x) - Aᵀπ.
  const LpData *d = lp->lpdata;
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  for (int32_t t = 0; t < q->nquad; ++t) {
    const int32_t j = q->qlist[t];
    if (j < 0 || j >= d->cols) continue;
    double sum = 0.0;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      sum += d->matval[k] * sol->drow[0][d->matind[k]];
    double qx = 0.0;
    if (q->diagonal) {
      qx = q->diag[j] * sol->x[j];
    } else {
      for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k)
        qx += q->val[k] * sol->x[q->rowind[k]];
      work += uint64_t(q->cnt[j]);
    }
    sol->dcol[j] = s * d->obj[j] - sum + s * qx;
    work += uint64_t(d->matcnt[j]);
  }
  detclock_charge(clock, 2 * work + uint64_t(q->nquad));
  return 0;
}
