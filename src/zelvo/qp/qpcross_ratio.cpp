// Bounded ratio test of a crossover step: the two-pass candidate rule of
// the QP simplex ratio test with fixed thresholds, a preferred position
// taken from the chosen position or the open pair, and a quadratic model
// of the objective along the step.
#include <algorithm>
#include <cmath>

#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/sparse.h"

namespace {

// Finds how far an entering KKT variable can move before a basic variable blocks it, and writes
// the outcome into the caller's QpRatioTest. Candidates are collected once and then picked one at
// a time; a pick may have its bound shifted instead of being taken, after which the pick is
// repeated. Once a direction is known, 0 means an accepted step, 2 no finite step and 9003 a
// refused one. The record is filled in before a pivot is refused, because the restoring step may
// still force that candidate.
constexpr double kInf = 1e20;
constexpr double kNone = 1e75;

// Position -1, a variable that is not basic, reads as 0, so callers need no test of their own.
double at(const DenseIndexedVec *v, int32_t p) { return p >= 0 && p < v->dim ? v->values[p] : 0.0; }

}  // namespace

int qpcross_ratio_test(double partner_value, double max_step, ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt,
                       int32_t direction, const DenseIndexedVec *spike, int32_t entering) {
  if (rt == nullptr || kkt == nullptr || kkt->qpsimplex == nullptr || kkt->lpdata == nullptr ||
      kkt->solution == nullptr || spike == nullptr || qppreso_layout(kkt) == nullptr ||
      solution_head(kkt->solution) == nullptr || spike->dim < kkt->lpdata->rows || entering < 0 ||
      entering >= kkt->lpdata->wcols || direction < -1 || direction > 1)
    return 1003;
  QpSimplexState *st = kkt->qpsimplex;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t K = lay->rcbase, rows = kkt->lpdata->rows;
  SolutionRecord *sol = kkt->solution;
  const int32_t *head = solution_head(sol);
  const double *xb = solution_basicval(sol);
  const double *lo = sol->drow[3], *up = sol->drow[4];
  DetClock *clock = detmt_env_clock(env);
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const double delta = rt->harris;
  // Cleared before any early return: the restoring code tests block_pos after a 9003 and must not
  // see the previous call's position.
  rt->block_pos = -1;
  rt->step = rt->bound = rt->objchange = kNone;
  rt->leave_status = 1;
  // First-order coefficient and curvature of the objective along the step,
  // and the preferred leaving position.
  double c1 = -1.0, curv = -1.0;
  int32_t pref = -1, other = -1;
  const int32_t k = st->open_pair;
  int32_t kpos = -1;
  if (k < 0) {
    pref = st->chosen_pos >= 0 && st->chosen_pos < rows ? st->chosen_pos : -1;
    const double e = at(spike, pref);
    if (pp) curv = e;
    else c1 = e;
  } else {
    const int32_t *pos = build_position_map(kkt);
    kpos = pos[k];
    const int32_t rpos = pos[K + k];
    c1 = at(spike, kpos);
    curv = at(spike, rpos);
    if (pp) {
      // The reduced cost is preferred to leave when the step moves it at all, since its leaving
      // closes the pair.
      pref = curv != 0.0 ? rpos : kpos;
    } else {
      pref = c1 != 0.0 ? kpos : -1;
    }
    other = pref == rpos ? kpos : rpos;
  }
  if (direction == 0) {
    if (k >= 0 && !pp && kpos >= 0 && c1 != 0.0) {
      // Basic values move by -t * spike, so with c1 > 0 a positive direction lowers the open
      // variable towards its lower limit; if that limit is infinite, the step goes the other way.
      direction = (c1 > 0 && lo[kpos] > -kInf) || (c1 < 0 && up[kpos] < kInf) ? 1 : -1;
    } else {
      return kkt->factor != nullptr && kkt->factor->updates > 0 ? 9003 : 0;
    }
  }
  // With c1 = -1, curv = -2 and partner_value = -4, t = 2 gives 2 * (-4 + 2) = -4, and the partner
  // has then reached 0.
  auto change = [&](double t) { return -(c1 * t) * (partner_value - t * curv * 0.5); };
  auto bound_move = [&]() {
    rt->block_pos = -1;
    rt->step = max_step;
    rt->objchange = change(direction * max_step);
  };
  double maxmag = 0.0;
  rt->count = qpsutil_ratiotest_collect(direction, spike, kkt, rt->positions, rt->ratios, rt->magnitudes,
                                        &maxmag, clock);
  rt->maxmag = maxmag;
  int32_t chosen = -1;
  double theta = kNone;
  if (maxmag < 1e-9) {
    if (!(max_step < kNone)) return 2;
    bound_move();
  } else {
    bool left = false;
    for (;;) {
      const int32_t c = qpsutil_ratiotest_pass2(rt, kkt, &theta, pref, clock, max_step);
      rt->bound = theta;
      if (c < 0) {
        left = true;
        break;
      }
      const int32_t p = rt->positions[c];
      // A candidate from outside the pair yields to the entering variable's own limit when that is
      // nearer.
      if (p != pref && (k < 0 || p != other) && max_step < theta) {
        left = true;
        break;
      }
      const double step = rt->ratios[c];
      const double dz = change(direction * step);
      // While shifts remain, a step is taken only if it is not clearly backwards and does not
      // noticeably raise the objective.
      const bool accept = st->perturb.shifting == 0 || st->perturb.shifts >= st->perturb.shift_limit ||
                          (step >= -10 * delta && dz <= 10 * delta && dz <= 1e-6);
      bool shifted = false;
      if (!accept) {
        const double x = xb[p];
        const bool below = lo[p] > -kInf && x < lo[p], above = up[p] < kInf && x > up[p];
        if (below || above) {
          shifted = head[p] < K ? qpsplx_shift_pos_bound(&st->perturb, env, kkt, p, st->phase) != 0
                                : qpsutil_shift_dual(&st->perturb, env, kkt, p, st->phase) != 0;
          if (shifted) {
            const double a = rt->magnitudes[c];
            // The ratio must follow the shifted data, or the next pass would judge this candidate
            // by its old limit.
            rt->ratios[c] = below ? (xb[p] - lo[p]) / a : (up[p] - xb[p]) / a;
          }
        }
      }
      if (shifted) continue;
      chosen = c;
      rt->block_pos = p;
      rt->step = step;
      rt->objchange = dz;
      break;
    }
    if (chosen >= 0) {
      const double a = rt->magnitudes[chosen];
      double s = maxmag;
      if (rt->objchange > 100 || a < 0.1 || s < 0.1) {
        // Largest magnitude of the whole spike, over its nonzeros when it
        // keeps a list of them.
        double big = 0.0;
        const bool listed = spike->nnz >= 0;
        const int32_t cnt = listed ? spike->nnz : rows;
        for (int32_t t = 0; t < cnt; ++t) {
          const int32_t i = listed ? spike->indices[t] : t;
          if (i >= 0 && i < rows) big = std::max(big, std::fabs(spike->values[i]));
        }
        detclock_charge(clock, uint64_t(cnt));
        if (maxmag < 1e-13 * big) return 2;
        s = big;
      }
      // The record keeps s also for a refused pivot: the caller judges a
      // refused candidate by its pivot relative to it.
      rt->maxmag = s;
      // The pivot must pass both absolutely and relative to s: with a tolerance of 0.01, a = 0.05
      // passes alone but fails against s = 10, at 0.005.
      if (a < rt->pivot_tol || a / s < rt->pivot_tol || rt->step < -10 * delta) return 9003;
    } else if (left && max_step < theta) {
      bound_move();
    } else {
      return 9003;
    }
  }
  // Status of the variable that leaves (the entering one itself on a
  // bound move).
  if (rt->block_pos < 0) {
    const LpData *d = kkt->lpdata;
    const bool free_var = d->lb[entering] <= -kInf && d->ub[entering] >= kInf;
    int32_t s = direction > 0 ? 2 : 0;
    if (st->restoring) s = 2 - s;
    rt->leave_status = free_var ? 3 : s;
  } else if (head[rt->block_pos] < K) {
    // A product of at most 0 means the leaving value rises, so it stops at its upper bound (2),
    // otherwise at its lower (0).
    rt->leave_status = direction * at(spike, rt->block_pos) <= 0 ? 2 : 0;
  } else {
    // A reduced cost leaves at value 0; the basis update takes 0 as its target and drops any list
    // entry.
    rt->leave_status = 3;
  }
  return 0;
}
