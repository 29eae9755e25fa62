/*
 * Both entry points run one template that rescales Q in place, visiting only the columns in qlist,
 * in diagonal or column-wise form. Unapplying with the same factors restores the entries up to
 * rounding.
 */
#include "zelvo/qp/qpscale.h"

#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Divides (apply) or multiplies every stored entry (i, j) by c_i c_j.
template <bool Apply>
void rescale(ZLVLP *lp, const double *c, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr || c == nullptr) return;
  QMatrix *q = lp->qpdata->q;
  uint64_t work = 0;
  if (q->diagonal) {
    for (int32_t k = 0; k < q->nquad; ++k) {
      const int32_t j = q->qlist[k];
      // Row and column coincide here, so the factor is squared: with c[j] = 2, a stored 8 becomes
      // 2 on apply.
      const double f = c[j] * c[j];
      q->diag[j] = Apply ? q->diag[j] / f : q->diag[j] * f;
    }
    work = 4 * uint64_t(q->nquad);
  } else {
    for (int32_t k = 0; k < q->nquad; ++k) {
      const int32_t j = q->qlist[k];
      const int64_t b = q->beg[j], e = b + q->cnt[j];
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = q->rowind[p];
        const double f = c[j] * c[i];
        q->val[p] = Apply ? q->val[p] / f : q->val[p] * f;
        // diag duplicates the diagonal entry, so it is refreshed here to stay equal to it.
        if (i == j) q->diag[j] = q->val[p];
      }
      work += 5 * uint64_t(e - b) + (Apply ? 3 : 4);
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

}  // namespace

void qpscale_apply(ZLVLP *lp, const double *c, DetClock *clock) { rescale<true>(lp, c, clock); }
void qpscale_unapply(ZLVLP *lp, const double *c, DetClock *clock) { rescale<false>(lp, c, clock); }
