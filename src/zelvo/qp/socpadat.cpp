#include "zelvo/qp/socpadat.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"

void socpadat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk) {
  const BarrierModel *model = req->model;
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const auto *sw = static_cast<const SocpWork *>(req->conedata);
  const int32_t n = bp->ncols;
  const int32_t *cmap = bp->colmap;
  uint64_t work = 1;
  if (bp->sense[k] != 'E') v[k] += sw->w[n + k];
  for (int64_t q = rc->rowbeg[k]; q < rc->rowbeg[k + 1]; ++q) {
    const int32_t j = rc->rowcol[q];
    const int64_t p = rc->rowpos[q], end = bp->colend[j];
    double coef;
    if (cmap == nullptr || cmap[j] >= 0) {
      coef = sw->w[j];
    } else {
      // Member of a cone: the head scalar, negated for the head itself.
      // Members of a big cone all take +d: the head's -2d a_h a_h' goes with
      // the cone's low-rank correction.
      const int32_t h = ~cmap[j];
      const double d = sw->cd[h];
      coef = h == j && !(sw->headbig != nullptr && sw->headbig[h]) ? -d : d;
    }
    const double g = coef * bp->colval[p];
    v[k] += bp->colval[p] * g;
    for (int64_t r = p + 1; r < end; ++r) v[bp->rowind[r]] += bp->colval[r] * g;
    work += uint64_t(end - p);
  }
  if (sw->rowconebeg != nullptr) {
    for (int64_t e = sw->rowconebeg[k]; e < sw->rowconebeg[k + 1]; ++e) {
      const int32_t c = sw->rowcone[e];
      const int64_t pos = sw->rowconepos[e], end = sw->patbeg[c + 1];
      const double uk = sw->patval[pos];
      for (int64_t r = pos; r < end; ++r) v[sw->patrow[r]] += sw->patval[r] * uk;
      work += uint64_t(end - pos);
    }
  }
  detclock_charge(clk, work);
}
