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

namespace {

// x q q' on the own rows of one segment and x b q' on the rows below: the
// entries rows[first..end) with values vals, ascending, those below f + w
// in the supernode. Rows outside the pattern are left out.
uint64_t rank_one(const int32_t *rows, const double *vals, int64_t first, int64_t end, double x,
                  int32_t f, int32_t w, const int32_t *R, const int32_t *posmap, double *B) {
  int64_t own = first;
  while (own < end && rows[own] < f + w) ++own;
  double *low = B + int64_t(w) * (w + 1) / 2;
  for (int64_t a = first; a < own; ++a) {
    const int32_t ta = rows[a] - f;
    const double xa = x * vals[a];
    double *row = B + int64_t(ta) * (ta + 1) / 2;
    for (int64_t b = first; b <= a; ++b) row[rows[b] - f] += xa * vals[b];
  }
  for (int64_t b = own; b < end; ++b) {
    const int32_t r = rows[b], p = posmap[r];
    if (p < w || R[p] != r) continue;
    const double xb = x * vals[b];
    double *row = low + int64_t(p - w) * w;
    for (int64_t a = first; a < own; ++a) row[rows[a] - f] += xb * vals[a];
  }
  const int64_t k = own - first;
  return uint64_t(k * (k + 1) / 2 + k * (end - own) + (end - first));
}

}  // namespace

void socpadat_supernode(const FactorRequest *req, int32_t f, int32_t c, int32_t w, const int32_t *R,
                        int32_t *posmap, double *B, double *diag, DetClock *clk) {
  const BarrierModel *model = req->model;
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const auto *sw = static_cast<const SocpWork *>(req->conedata);
  const int32_t n = bp->ncols, m = bp->rows;
  const int32_t *cmap = bp->colmap;
  for (int32_t p = 0; p < c; ++p) posmap[R[p]] = p;
  // The diagonal as it was, to hand out what this call adds.
  for (int32_t t = 0; t < w; ++t) diag[t] = -B[int64_t(t) * (t + 1) / 2 + t];
  uint64_t work = uint64_t(c) + 2 * uint64_t(w);
  for (int32_t t = 0; t < w; ++t) {
    const int32_t k = f + t;
    if (k >= m) continue;
    if (bp->sense[k] != 'E') B[int64_t(t) * (t + 1) / 2 + t] += sw->w[n + k];
    // Columns whose first entry at or past f lies in row k.
    for (int64_t q = rc->rowbeg[k]; q < rc->rowbeg[k + 1]; ++q) {
      const int32_t j = rc->rowcol[q];
      const int64_t p = rc->rowpos[q];
      if (p > bp->colbeg[j] && bp->rowind[p - 1] >= f) continue;
      double coef;
      if (cmap == nullptr || cmap[j] >= 0) {
        coef = sw->w[j];
      } else {
        const int32_t h = ~cmap[j];
        const double d = sw->cd[h];
        coef = h == j && !(sw->headbig != nullptr && sw->headbig[h]) ? -d : d;
      }
      work += rank_one(bp->rowind, bp->colval, p, bp->colend[j], coef, f, w, R, posmap, B);
    }
    // Cone row vectors whose first pattern row at or past f is row k.
    if (sw->rowconebeg != nullptr) {
      for (int64_t e = sw->rowconebeg[k]; e < sw->rowconebeg[k + 1]; ++e) {
        const int32_t cone = sw->rowcone[e];
        const int64_t pos = sw->rowconepos[e];
        if (pos > sw->patbeg[cone] && sw->patrow[pos - 1] >= f) continue;
        work += rank_one(sw->patrow, sw->patval, pos, sw->patbeg[cone + 1], 1.0, f, w, R, posmap, B);
      }
    }
  }
  for (int32_t t = 0; t < w; ++t) diag[t] += B[int64_t(t) * (t + 1) / 2 + t];
  detclock_charge(clk, work);
}
