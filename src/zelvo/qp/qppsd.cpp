#include "zelvo/qp/qppsd.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qpblock.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/runtime/detmt.h"

int qppsd_quicktest(const ZLVLP *lp, int strict, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 1;
  const QMatrix *q = lp->qpdata->q;
  const double t = strict ? 1e-10 : 1e-6;
  const double s = lp->lpdata->objsen;
  const int32_t n = lp->lpdata->cols;
  uint64_t work = uint64_t(n) + 1;
  int verdict = 1;
  for (int32_t j = 0; j < n && verdict; ++j)
    if (s * q->diag[j] < -t) verdict = 0;
  if (verdict && q->diagonal && ouris_is_qp(lp)) {
    if (clock != nullptr) detclock_charge(clock, work);
    return 1;
  }
  if (verdict && !q->diagonal) {
    for (int32_t j = 0; j < n && verdict; ++j) {
      const int64_t b = q->beg[j];
      for (int64_t p = b; p < b + q->cnt[j]; ++p) {
        const double v = q->val[p];
        const double m = q->diag[q->rowind[p]] * q->diag[j];
        if ((m + 1.0) * (-t) > m - v * v) {
          verdict = 0;
          break;
        }
      }
      work += uint64_t(q->cnt[j]);
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
  if (!verdict) return 0;
  const QFactor *f = lp->qpdata->factor;
  if (f == nullptr || f->sparse == nullptr) return 1;
  const SparseFactor *sf = f->sparse;
  if (sf->npivunres != 0) return 0;
  if (!strict) return sf->npivneg <= 0 ? 1 : 0;
  return sf->npivneg <= 0 && !(sf->pivmin < -1e-10) ? 1 : 0;
}
