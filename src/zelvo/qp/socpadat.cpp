#include "zelvo/qp/socpadat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/barrier/edkernel.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Weight of column j in the normal matrix: its squared scaling, or for a
// member of a cone the head scalar, negated for the head itself. Members
// of a big cone all take +d: the head's -2d a_h a_h' goes with the cone's
// low-rank correction of the solves.
double member_weight(const SocpWork *sw, const int32_t *cmap, int32_t j) {
  if (cmap == nullptr || cmap[j] >= 0) return sw->w[j];
  const int32_t h = ~cmap[j];
  const double d = sw->cd[h];
  return h == j && !(sw->headbig != nullptr && sw->headbig[h]) ? -d : d;
}

// Column c of the factored matrix when dense columns are carried as extra
// unknowns: row m + g is carried column g with -1 on its diagonal and
// sqrt(w_j) a_ij beside its rows; carried columns stay out of the sums. In
// dense-column mode 2 the rows keep their own order (i = perm[c]), else
// the rows are in factor order with the carried columns trailing. No
// diagonal shift here.
void carried_column(const FactorRequest *req, int32_t c, double *v, DetClock *clk) {
  const BarrierModel *model = req->model;
  const BarrierProblem *bp = model->problem;
  const BarrierRowCopy *rc = bp->rowcopy;
  const DenseColumns *dc = model->dense;
  const SparseFactor *f = req->factor;
  const auto *sw = static_cast<const SocpWork *>(req->conedata);
  const int32_t n = bp->ncols, m = bp->rows;
  const int32_t *cmap = bp->colmap;
  const bool own = dc->mode == 2;
  const int32_t *perm = f->perm, *iperm = f->iperm;
  auto at = [&](int32_t r) { return own ? iperm[r] : r; };
  const int32_t i = own ? perm[c] : c;
  uint64_t work = 1;
  if (i >= m) {
    const int32_t j = dc->extracols[i - m];
    const double sw_j = std::sqrt(sw->w[j]);
    v[c] += -1.0;
    for (int64_t r = bp->colbeg[j]; r < bp->colend[j]; ++r) {
      const int32_t p = at(bp->rowind[r]);
      if (p >= c) v[p] += sw_j * bp->colval[r];
    }
    detclock_charge(clk, work + uint64_t(bp->colend[j] - bp->colbeg[j]));
    return;
  }
  if (bp->sense[i] != 'E') v[c] += sw->w[n + i];
  for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
    const int32_t j = rc->rowcol[q];
    if (dc->colmark[j] != 0) continue;
    const double g = member_weight(sw, cmap, j) * bp->colval[rc->rowpos[q]];
    for (int64_t r = bp->colbeg[j]; r < bp->colend[j]; ++r) {
      const int32_t p = at(bp->rowind[r]);
      if (p >= c) v[p] += bp->colval[r] * g;
    }
    work += uint64_t(bp->colend[j] - bp->colbeg[j]);
  }
  if (sw->rowconebeg != nullptr) {
    for (int64_t e = sw->rowconebeg[i]; e < sw->rowconebeg[i + 1]; ++e) {
      const int32_t k = sw->rowcone[e];
      const double ui = sw->patval[sw->rowconepos[e]];
      for (int64_t r = sw->patbeg[k]; r < sw->patbeg[k + 1]; ++r) {
        const int32_t p = at(sw->patrow[r]);
        if (p >= c) v[p] += sw->patval[r] * ui;
      }
      work += uint64_t(sw->patbeg[k + 1] - sw->patbeg[k]);
    }
  }
  for (int64_t e = dc->drowbeg[c]; e < dc->drowbeg[c + 1]; ++e) {
    const int32_t g = dc->drowcol[e];
    const int32_t p = at(m + g);
    if (p >= c) v[p] += std::sqrt(sw->w[dc->extracols[g]]) * dc->drowval[e];
  }
  detclock_charge(clk, work + uint64_t(dc->drowbeg[c + 1] - dc->drowbeg[c]));
}

}  // namespace

void socpadat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk) {
  if (socpopt_carried(req->model) > 0) {
    carried_column(req, k, v, clk);
    return;
  }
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
    const double g = member_weight(sw, cmap, j) * bp->colval[p];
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

uint64_t socpadat_rank1_diag(int32_t k, double *B, const double *q, double *diag, int32_t a,
                             bool contiguous, double x, const int32_t *pos) {
  for (int32_t i = 0; i < k; ++i) {
    const int32_t pi = contiguous ? a + i : pos[i];
    const double xi = x * q[i];
    double *row = B + int64_t(pi) * (pi + 1) / 2;
    if (contiguous) {
      double *r = row + a;
      for (int32_t j = 0; j <= i; ++j) r[j] += xi * q[j];
    } else {
      for (int32_t j = 0; j <= i; ++j) row[pos[j]] += xi * q[j];
    }
    diag[pi] += xi * q[i];
  }
  return uint64_t(k) * uint64_t(k + 1) / 2 + 1;
}

uint64_t socpadat_rank1_below(int32_t k, int32_t l, double *B, const double *q, const double *b,
                              int32_t qa, double x, int32_t ba, int32_t s, bool qcontig, bool bcontig,
                              const int32_t *pos) {
  double *low = B + int64_t(s) * (s + 1) / 2;
  for (int32_t r = 0; r < l; ++r) {
    const int32_t pr = bcontig ? ba + r : pos[k + r];
    double *row = low + int64_t(pr - s) * s;
    const double xb = x * b[r];
    if (qcontig) {
      double *t = row + qa;
      for (int32_t c = 0; c < k; ++c) t[c] += xb * q[c];
    } else {
      for (int32_t c = 0; c < k; ++c) row[pos[c]] += xb * q[c];
    }
  }
  return uint64_t(k) * uint64_t(l) + 1;
}

void socpadat_panel_update(CholeskyEngine *e, const double *unscaled, const double *scaled,
                           int32_t ld, double *prod, int32_t s, int32_t below, int32_t g,
                           DetClock *clk) {
  if (s <= 0 || below <= 0 || g <= 0) return;
  int32_t *cols = e->idxmap, *rows = e->idxmap + s;
  for (int32_t t = 0; t < s; ++t) cols[t] = t;
  for (int32_t r = 0; r < below; ++r) rows[r] = r;
  double *pack = const_cast<double *>(scaled) + int64_t(s) * ld;
  edkernel_gemm_update(e->kernelchoice, below, s, g, unscaled, scaled, prod, ld, s, rows, cols, pack,
                       e->prodwork, e->runopts, clk);
  detclock_charge(clk, uint64_t(s) + uint64_t(below));
}

namespace {

// The rows of one segment (entries first..end-1 of rows/vals, own rows of
// the panel f..f+s-1) and the entries after it (rows below the panel, up
// to tail): x q q' on the own rows; x b q' below, or x q into column g of
// the scaled group panel S (leading dimension ld) when g >= 0. Returns
// the work.
uint64_t segment(CholeskyEngine *e, const int32_t *rows, const double *vals, int64_t first,
                 int64_t end, int64_t tail, double x, int32_t f, int32_t s, int32_t c,
                 const int32_t *R, const int32_t *posmap, double *B, double *diag, int32_t g,
                 double *S, int32_t ld) {
  int32_t *pos = e->idxmap;
  const int32_t k = int32_t(end - first);
  const double *q = vals + first;
  const int32_t a = rows[first] - f;
  const bool qc = rows[end - 1] - rows[first] == k - 1;
  if (!qc)
    for (int32_t i = 0; i < k; ++i) pos[i] = rows[first + i] - f;
  uint64_t work = socpadat_rank1_diag(k, B, q, diag, a, qc, x, pos);
  if (end >= tail) return work;
  if (g >= 0) {
    for (int32_t i = 0; i < k; ++i) S[int64_t(rows[first + i] - f) * ld + g] = x * q[i];
    return work + uint64_t(k);
  }
  const int32_t l = int32_t(tail - end);
  int32_t *bp = pos + k;
  bool inside = true;
  for (int32_t r = 0; r < l; ++r) {
    const int32_t row = rows[end + r], p = posmap[row];
    bp[r] = p;
    inside &= p >= s && p < c && R[p] == row;
  }
  work += uint64_t(l);
  if (!inside) {
    // Rows outside the pattern are left out (the symbolic structure holds
    // every product of the matrix, so this guards a foreign pattern only).
    double *low = B + int64_t(s) * (s + 1) / 2;
    for (int32_t r = 0; r < l; ++r) {
      const int32_t row = rows[end + r], p = bp[r];
      if (p < s || p >= c || R[p] != row) continue;
      const double xb = x * vals[end + r];
      double *dst = low + int64_t(p - s) * s;
      for (int32_t i = 0; i < k; ++i) dst[rows[first + i] - f] += xb * q[i];
      work += uint64_t(k);
    }
    return work;
  }
  const bool bc = bp[l - 1] - bp[0] == l - 1;
  return work + socpadat_rank1_below(k, l, B, q, vals + end, a, x, bp[0], s, qc, bc, pos);
}

// After the segments of a group: the group's unscaled rows at the
// panel's pattern rows below (gathered into buf) times the scaled panel,
// added to the block's rows below by the dense update kernel. Rows below
// outside the pattern meet no entry of the panel's columns, so the product
// over the pattern rows is the whole product.
void group_product(CholeskyEngine *e, const double *unscaled, int32_t g, const double *S, int32_t ld,
                   double *buf, int32_t s, int32_t c, const int32_t *R, double *B, DetClock *clk) {
  const int32_t below = c - s;
  if (below <= 0) return;
  for (int32_t p = 0; p < below; ++p)
    std::memcpy(buf + int64_t(p) * g, unscaled + int64_t(R[s + p]) * g, size_t(g) * sizeof(double));
  detclock_charge(clk, uint64_t(below) * uint64_t(g));
  socpadat_panel_update(e, buf, S, ld, B + int64_t(s) * (s + 1) / 2, s, below, g, clk);
}

}  // namespace

void socpadat_cones(CholeskyEngine *e, int32_t f, int32_t c, int32_t s, const int32_t *R,
                    int32_t *posmap, double *diag2, double *diag, double *B, DetClock *clk) {
  const FactorRequest *req = e->call;
  const ConePlan *plan = req->factor->coneplan;
  const BarrierProblem *bp = req->model->problem;
  const auto *sw = static_cast<const SocpWork *>(req->conedata);
  const int32_t n = bp->ncols, m = bp->rows;
  const int32_t *cmap = bp->colmap;
  for (int32_t p = 0; p < c; ++p) posmap[R[p]] = p;
  // Own columns below m are rows; the others are dense columns carried as
  // extra unknowns (factor position m + g for carried column g). Beside
  // carried columns every row's diagonal takes a shift of 1e-10, so that
  // rows whose every entry lies in a carried column keep a pivot.
  const int32_t E = socpopt_carried(req->model);
  const double shift = E > 0 ? 1e-10 : 0.0;
  const int32_t sr = std::max(0, std::min(s, m - f));
  for (int32_t t = 0; t < s; ++t) diag[t] = 0.0;
  for (int32_t t = 0; t < sr; ++t) {
    const double v = (bp->sense[f + t] != 'E' ? sw->w[n + f + t] : 0.0) + shift;
    diag[t] = v;
    B[int64_t(t) * (t + 1) / 2 + t] += v;
  }
  const int32_t P = plan->panelof[f];
  // The gathered group rows and the scaled group panel live in the worker's
  // area; a worker without one takes every column by rank-one terms.
  double *buf = e->conework;
  double *S = buf != nullptr ? buf + plan->gatherlen : nullptr;
  uint64_t work = uint64_t(c) + uint64_t(s);
  // Matrix columns.
  {
    const int32_t G = S != nullptr ? plan->ndcol : 0, ld = edinit_cone_ld(G, e->runopts);
    bool cleared = false;
    for (int64_t k = plan->colsegbeg[P]; k < plan->colsegbeg[P + 1]; ++k) {
      const int32_t j = plan->colsegcol[k];
      const double x = member_weight(sw, cmap, j);
      int32_t g = G > 0 ? plan->dcolidx[j] : -1;
      if (g >= 0 && plan->colsegend[k] < bp->colend[j] && !cleared) {
        std::memset(S, 0, size_t(s) * size_t(ld) * sizeof(double));
        cleared = true;
      }
      work += segment(e, bp->rowind, bp->colval, plan->colsegfirst[k], plan->colsegend[k],
                      bp->colend[j], x, f, s, c, R, posmap, B, diag, g, S, ld);
    }
    if (cleared) group_product(e, plan->dcolpanel, G, S, ld, buf, s, c, R, B, clk);
  }
  // Cone row vectors.
  if (sw->patbeg != nullptr && plan->conesegbeg[P] < plan->conesegbeg[P + 1]) {
    const int32_t G = S != nullptr ? plan->ndcone : 0, ld = edinit_cone_ld(G, e->runopts);
    bool cleared = false;
    for (int64_t k = plan->conesegbeg[P]; k < plan->conesegbeg[P + 1]; ++k) {
      const int32_t cone = plan->conesegcone[k];
      const int64_t tail = sw->patbeg[cone + 1];
      const int32_t g = G > 0 ? plan->dconeidx[cone] : -1;
      if (g >= 0 && plan->conesegend[k] < tail && !cleared) {
        std::memset(S, 0, size_t(s) * size_t(ld) * sizeof(double));
        cleared = true;
      }
      work += segment(e, sw->patrow, sw->patval, plan->conesegfirst[k], plan->conesegend[k], tail, 1.0,
                      f, s, c, R, posmap, B, diag, g, S, ld);
    }
    if (cleared) group_product(e, plan->dconepanel, G, S, ld, buf, s, c, R, B, clk);
  }
  // Carried columns (the plan leaves them out of the segments): sqrt(w_j)
  // a_ij between each own row i and the carried column's position, and -1
  // on the diagonal of each carried column among the own columns.
  if (E > 0) {
    const DenseColumns *dc = req->model->dense;
    double *low = B + int64_t(s) * (s + 1) / 2;
    for (int32_t t = 0; t < sr; ++t) {
      const int32_t i = f + t;
      for (int64_t q = dc->drowbeg[i]; q < dc->drowbeg[i + 1]; ++q) {
        const int32_t g = dc->drowcol[q], row = m + g, p = posmap[row];
        // The symbolic structure holds every carried entry; a row outside
        // the pattern is left out rather than written past the block.
        if (p <= t || p >= c || R[p] != row) continue;
        const double v = std::sqrt(sw->w[dc->extracols[g]]) * dc->drowval[q];
        if (p < s) B[int64_t(p) * (p + 1) / 2 + t] += v;
        else low[int64_t(p - s) * s + t] += v;
      }
      work += uint64_t(dc->drowbeg[i + 1] - dc->drowbeg[i]);
    }
    for (int32_t t = sr; t < s; ++t) {
      diag[t] = -1.0;
      B[int64_t(t) * (t + 1) / 2 + t] += -1.0;
    }
  }
  if (diag2 != nullptr)
    for (int32_t t = 0; t < s; ++t) diag2[t] = diag[t];
  detclock_charge(clk, work);
}
