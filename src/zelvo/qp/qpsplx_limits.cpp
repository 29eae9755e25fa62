// Lower and upper limits of the basic variables of a KKT problem per basis
// position, for the primal pass and for the other pass.
#include <algorithm>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kInf = 1e20;

// Reads the flag the bounds check and the recovery leave per variable: 2 is fixed, 32 is dropped.
// Without a simplex work record it is 0, an ordinary variable.
int32_t kind_of(const ZLVLP *kkt, int32_t j) {
  const SimplexWork *w = kkt->simplex;
  return w != nullptr && w->icol != nullptr ? w->icol[j] : 0;
}

// The range clipped to the KKT rows; false when nothing is left.
bool clip(const ZLVLP *kkt, int32_t *first, int32_t *last) {
  // Callers dereference these records right after a true result, so the tests must stay ahead of
  // the range.
  if (kkt->lpdata == nullptr || kkt->solution == nullptr || kkt->qpsimplex == nullptr ||
      qppreso_layout(kkt) == nullptr || solution_head(kkt->solution) == nullptr)
    return false;
  *first = std::max(*first, 0);
  *last = std::min(*last, kkt->lpdata->rows - 1);
  return *first <= *last;
}

}  // namespace

// Limits the basic reduced costs by the signs their partners' statuses demand. It needs the
// position map, because an open pair has both members basic and each is judged by the other's
// presence.
void qpsplx_position_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock) {
  const int32_t *pos = build_position_map(kkt);
  if (pos == nullptr || !clip(kkt, &first, &last)) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  SolutionRecord *sol = kkt->solution;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t *head = solution_head(sol);
  const int32_t *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  double *lo = sol->drow[3], *up = sol->drow[4];
  for (int32_t p = first; p <= last; ++p) {
    const int32_t v = head[p];
    double l = -kInf, u = kInf;
    if (v >= K && v < K + P) {
      const int32_t j = v - K;
      const int32_t kind = kind_of(kkt, j);
      if (kind == 2 || kind == 32) {
      } else if (stat[j] == 0) {
        l = 0.0;
      } else if (stat[j] == 2) {
        u = 0.0;
      } else if (stat[j] == 1) {
        // With j basic too, its value picks the sign by the nearer bound: for bounds 0 and 10, a
        // value of 3 gives 10 > 6 and a limit of at least 0, while 7 gives at most 0.
        const int32_t q = pos[j];
        const double xj = q >= 0 ? xb[q] : 0.0;
        if (s->wlb[j] + s->wub[j] > 2.0 * xj)
          l = 0.0;
        else
          u = 0.0;
      } else {
        // A free nonbasic variable allows only a zero reduced cost.
        l = u = 0.0;
      }
    } else if (v >= 0 && v < P && pos[K + v] >= 0) {
      // A basic primal variable is limited only while its reduced cost is basic as well. With
      // bounds 0 and 10, a value of -2 gets the upper limit 0, and 12 gets the lower limit 10.
      if (s->wlb[v] + s->wub[v] > 2.0 * xb[p])
        u = s->wlb[v];
      else
        l = s->wub[v];
    }
    lo[p] = l;
    up[p] = u;
  }
  detclock_charge(clock, 3 * uint64_t(last - first + 1));
}

// Uses the working bounds, so shifts and perturbations made there count as limits.
void qpsplx_primal_limits(ZLVLP *kkt, int32_t first, int32_t last, DetClock *clock) {
  if (!clip(kkt, &first, &last)) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  SolutionRecord *sol = kkt->solution;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t *head = solution_head(sol);
  const double *xb = solution_basicval(sol);
  const int32_t W = kkt->lpdata->wcols;
  double *lo = sol->drow[3], *up = sol->drow[4];
  for (int32_t p = first; p <= last; ++p) {
    const int32_t v = head[p];
    if (v < 0 || v >= W) {
      lo[p] = -kInf;
      up[p] = kInf;
    } else if (v < P && kind_of(kkt, K + v) == 32) {
      // The partner reduced cost is dropped, so the primal variable is left without limits.
      lo[p] = -kInf;
      up[p] = kInf;
    } else if (s->open_pair >= 0 && v == K + s->open_pair) {
      // The open pair's reduced cost may move to zero but not across it: at -0.4 its range is
      // -1e20 to 0.
      lo[p] = xb[p] >= 0.0 ? 0.0 : -kInf;
      up[p] = xb[p] >= 0.0 ? kInf : 0.0;
    } else {
      lo[p] = s->wlb[v];
      up[p] = s->wub[v];
    }
  }
  detclock_charge(clock, 3 * uint64_t(last - first + 1));
}
