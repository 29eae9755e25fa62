// Ratio test of the QP simplex: a two-pass bounded test with a preferred
// leaving position that closes a complementary pair, a quadratic model of
// the objective along the step, and bound or cost shifts when the step
// would be negative or would worsen the objective.
#include <algorithm>
#include <cmath>

#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/util.h"

namespace {

// Finds how far the entering variable can move and which basic variable stops it. Collection turns
// the column into ratios, and the second pass picks a stable pivot among those within a relaxed
// bound. The main routine first points that choice at the position which closes the complementary
// pair, may shift a violated bound or cost and choose again, and then judges the pivot and sets
// step, status and objective change. Per-position limits live in drow[3] and drow[4] of the
// solution record and per-variable bounds in wlb and wub, and a bound shift has to move both.
constexpr double kInf = 1e20;
// Stands for no step or no bound; a free step below it is treated as a real one.
constexpr double kNone = 1e75;

bool bounded(double b) { return std::fabs(b) < kInf; }

// Indices outside the work array, including -1 for an empty head entry, read as kind 0.
int32_t kind_of(const ZLVLP *kkt, int32_t j) {
  const SimplexWork *w = kkt->simplex;
  return w != nullptr && w->icol != nullptr && j >= 0 && j < kkt->lpdata->icols ? w->icol[j] : 0;
}

// A nonbasic variable has position -1 and so reads as a zero entry.
double alpha_at(const DenseIndexedVec *c, int32_t p) {
  return p >= 0 && p < c->dim ? c->values[p] : 0.0;
}

// Leaves count, the candidate arrays and maxmag alone, because the shift loop resets the results
// while it still works on the same candidates.
void reset_results(QpRatioTest *rt) {
  rt->block_pos = -1;
  rt->step = kNone;
  rt->bound = kNone;
  rt->objchange = 0.0;
  rt->leave_status = 1;
}

}  // namespace

// Writes one entry per blocking position into the three arrays, which need room for each position
// looked at, and returns their number. maxmag covers just these entries, so a large entry without
// a finite limit does not show in it.
int32_t qpsutil_ratiotest_collect(int32_t dir, const DenseIndexedVec *column, const ZLVLP *kkt,
                                  int32_t *positions, double *ratios, double *magnitudes,
                                  double *maxmag, DetClock *clock) {
  const SolutionRecord *sol = kkt->solution;
  const double *xb = solution_basicval(sol);
  const double *lo = sol->drow[3], *up = sol->drow[4];
  const int32_t rows = kkt->lpdata->rows;
  int32_t n = 0;
  double mx = 0.0;
  // Without a valid position list every position is looked at.
  const bool listed = column->nnz >= 0;
  const int32_t nnz = listed ? column->nnz : std::min(column->dim, rows);
  const int32_t *idx = column->indices;
  const double *val = column->values;
  // One loop per direction and form; the first of lower and upper limit
  // that the sign of the entry asks for gives the ratio.
  auto scan = [&]<bool kUp, bool kListed>() {
    for (int32_t t = 0; t < nnz; ++t) {
      const int32_t i = kListed ? idx[t] : t;
      if (i < 0 || i >= rows) continue;
      const double a = val[i];
      double r;
      if constexpr (kUp) {
        // Going up, a positive entry lowers the basic value: value 5, lower limit 2 and entry 1.5
        // give ratio 2. A value already past its limit gives a negative ratio, which the main
        // routine handles by shifting. The 1e-13 cutoff also keeps the divisions here and in pass
        // 2 away from zero.
        if (a > 1e-13 && bounded(lo[i]))
          r = (xb[i] - lo[i]) / a;
        else if (a < -1e-13 && bounded(up[i]))
          r = (xb[i] - up[i]) / a;
        else
          continue;
      } else {
        // Going down, the same entry raises the basic value, so the limits swap roles and the step
        // length is still measured as a positive number.
        if (a > 1e-13 && bounded(up[i]))
          r = (up[i] - xb[i]) / a;
        else if (a < -1e-13 && bounded(lo[i]))
          r = (lo[i] - xb[i]) / a;
        else
          continue;
      }
      const double mag = std::fabs(a);
      positions[n] = i;
      ratios[n] = r;
      magnitudes[n] = mag;
      mx = std::max(mx, mag);
      ++n;
    }
  };
  // Direction and list form become template arguments, so the inner loop carries no test for
  // either.
  if (dir > 0)
    listed ? scan.template operator()<true, true>() : scan.template operator()<true, false>();
  else
    listed ? scan.template operator()<false, true>() : scan.template operator()<false, false>();
  detclock_charge(clock, 2 * uint64_t(nnz));
  if (maxmag != nullptr) *maxmag = mx;
  return n;
}

// Returns the index into the candidate arrays, not the basis position, or -1 when no ratio lies
// under the cap. The relaxed bound is stored through bound when that is not null; without
// candidates it is 1e75.
int32_t qpsutil_ratiotest_pass2(QpRatioTest *rt, const ZLVLP *kkt, double *bound, int32_t preferred,
                                DetClock *clock, double extra) {
  const int32_t n = rt->count;
  const double delta = rt->harris;
  double theta = kNone, mx = 0.0;
  for (int32_t c = 0; c < n; ++c) {
    // Each limit is relaxed by delta. With delta 0.001, ratios 2 and 2.0005 and magnitudes 0.01
    // and 1 give 2.1 and 2.0015, so theta is 2.0015; both ratios qualify and the larger pivot can
    // be taken.
    theta = std::min(theta, rt->ratios[c] + delta / rt->magnitudes[c]);
    mx = std::max(mx, rt->magnitudes[c]);
  }
  const double b = n > 0 ? std::max(0.0, theta) : kNone;
  if (bound != nullptr) *bound = b;
  // The free step caps the choice as well, so a candidate that would block clearly later than the
  // free step is not considered.
  const double cap = std::min(b, delta + extra);
  const int32_t *head = solution_head(kkt->solution);
  const int32_t W = kkt->lpdata->wcols;
  int32_t best = -1;
  double bestw = -1.0;
  for (int32_t c = 0; c < n; ++c) {
    if (rt->ratios[c] > cap) continue;
    const double mag = rt->magnitudes[c];
    // The preferred position wins outright if its pivot is large enough both absolutely and
    // against the largest candidate. If it fails that test it still competes by weight.
    if (rt->positions[c] == preferred && preferred >= 0 && mag >= rt->pivot_tol &&
        mag >= rt->pivot_tol * mx) {
      best = c;
      break;
    }
    const int32_t v = head[rt->positions[c]];
    // Column counts, where present, favour leaving variables with a higher count; otherwise the
    // magnitude alone decides.
    const double cnt = rt->colcount != nullptr && v >= 0 && v < W ? double(rt->colcount[v]) : 1.0;
    const double w = mag * cnt;
    if (w > bestw) {
      bestw = w;
      best = c;
    }
  }
  detclock_charge(clock, 2 * uint64_t(n));
  return best;
}

// Moves the working cost of a column so that its basic reduced cost at pos comes back to its
// limit. Returns 1 after a shift and 0 when nothing was changed.
int qpsutil_shift_dual(PerturbState *shift, ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t phase) {
  QpSimplexState *st = kkt->qpsimplex;
  const KktLayout *lay = qppreso_layout(kkt);
  if (st == nullptr || lay == nullptr || shift == nullptr || pos < 0 || pos >= kkt->lpdata->rows)
    return 0;
  SolutionRecord *sol = kkt->solution;
  const int32_t v = solution_head(sol)[pos];
  const int32_t P = lay->primal, K = lay->rcbase;
  if (v < K || v >= K + P) return 0;
  const int32_t j = v - K;
  double &d = solution_basicval(sol)[pos];
  // The amount is at least |d|, so with a limit of zero the minimum taken below removes the
  // violation completely.
  double amount = std::max(10.0 * st->step_tol, std::fabs(d));
  if (phase == 1) amount *= 1.0 + 0.2 * util_rand_uniform(env);
  // Refused before anything is written, so costs, values and offset still agree.
  if (phase == 2 && amount > 1000.0) return 0;
  double &r = st->wrhs[lay->m + j];
  const double lo = sol->drow[3][pos], up = sol->drow[4][pos];
  SimplexWork *w = kkt->simplex;
  // A free column needs a reduced cost of exactly zero, whichever side it is on.
  if (solution_colstat(sol)[j] == 3) {
    r -= d;
    d = 0.0;
  } else if (d < lo) {
    // Cost and reduced cost move by the same s, which keeps them consistent. For d = -0.3, limit 0
    // and working lower bound 2, s is 0.3, d becomes 0 and the offset falls by 0.3.
    const double s = std::min(lo - d, amount);
    r += s;
    d += s;
    if (w != nullptr) w->obj_offset -= 0.5 * s * st->wlb[j];
  } else if (d > up) {
    const double s = std::min(d - up, amount);
    r -= s;
    d -= s;
    if (w != nullptr) w->obj_offset += 0.5 * s * st->wub[j];
  } else if (d == 0.0) {
    return 0;
  } else {
    r -= d;
    d = 0.0;
  }
  // Shifts in phase 1 do not count towards the limit.
  if (phase != 1) shift->shifts += 1;
  return 1;
}

// Widens the violated bound of the primal variable at pos until its current value fits; the value
// itself is not changed. Returns 0 without any change for another kind of variable or for an
// oversized shift in mode 2.
int qpsplx_shift_pos_bound(PerturbState *shift, ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t mode) {
  QpSimplexState *st = kkt->qpsimplex;
  const KktLayout *lay = qppreso_layout(kkt);
  if (st == nullptr || lay == nullptr || shift == nullptr || kkt->solution == nullptr || pos < 0 ||
      pos >= kkt->lpdata->rows)
    return 0;
  SolutionRecord *sol = kkt->solution;
  const int32_t v = solution_head(sol)[pos];
  if (v < 0 || v >= lay->primal) return 0;
  const double x = solution_basicval(sol)[pos];
  double &lo = sol->drow[3][pos], &up = sol->drow[4][pos];
  const double d = x < lo ? lo - x : x - up;
  // The minimum of ten step tolerances can put the bound past the value: a value of 1.8 under a
  // lower bound of 2 moves the bound to 1.8, or further if the minimum exceeds 0.2.
  double s = std::max(10.0 * st->step_tol, d);
  if (mode == 1) s *= 1.0 + 0.2 * util_rand_uniform(env);
  if (mode == 2 && s > 1000.0) return 0;
  if (lo > x) {
    // The position limit and the working bound move together, since the ratio test reads the first
    // and pricing the second.
    lo -= s;
    st->wlb[v] -= s;
  } else {
    up += s;
    st->wub[v] += s;
  }
  // A shifted variable is fixed no longer.
  SimplexWork *w = kkt->simplex;
  if (w != nullptr && w->icol != nullptr) w->icol[v] = 0;
  if (mode == 2) shift->shifts += 1;
  return 1;
}

// Returns 0 for a usable step, 2 when nothing usable blocks, 9003 when the pivot or step is
// doubtful and 1003 for unusable arguments. rt must bring its arrays, harris and pivot_tol.
// Bounds, costs and basic values may be changed by shifts.
int qpsutil_ratiotest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir,
                      const DenseIndexedVec *column, int32_t entering, double slope,
                      double freestep) {
  if (rt == nullptr || kkt == nullptr || kkt->qpsimplex == nullptr || kkt->lpdata == nullptr ||
      kkt->solution == nullptr || column == nullptr || qppreso_layout(kkt) == nullptr ||
      column->dim < kkt->lpdata->rows || entering < 0 || entering >= kkt->lpdata->wcols ||
      build_position_map(kkt) == nullptr)
    return 1003;
  QpSimplexState *st = kkt->qpsimplex;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase, rows = kkt->lpdata->rows;
  SolutionRecord *sol = kkt->solution;
  const int32_t *head = solution_head(sol);
  double *xb = solution_basicval(sol);
  double *lo = sol->drow[3], *up = sol->drow[4];
  DetClock *clock = detmt_env_clock(env);
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  double eprhs = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  // Looser feasibility loosens the zero thresholds in proportion: with feas_tol 1e-5 and eprhs
  // 1e-6 the scale is 10 and th9 becomes 1e-8.
  const double scale = st->feas_tol > eprhs ? st->feas_tol / eprhs : 1.0;
  const double th9 = 1e-9 * scale, th13 = 1e-13 * scale;
  const double delta = rt->harris;
  reset_results(rt);

  // Preferred positions and the two slopes of the objective model.
  double g1 = -1.0, g2 = -1.0;
  int32_t pref = -1;
  int32_t saved_pos = -1, saved_side = 0;
  double saved_limit = 0.0;
  if (st->open_pair < 0) {
    const int32_t U = st->partner_pos >= 0 && st->partner_pos < rows ? st->partner_pos : -1;
    const double aU = alpha_at(column, U);
    if ((st->restoring != 0) == pp) {
      g1 = aU;
    } else {
      g2 = aU;
    }
    if (U >= 0 && aU != 0.0) {
      pref = U;
      // The partner's limit is replaced for the duration of the test so that it blocks exactly
      // where the pair closes. The old value is kept and has to be put back on each way out.
      if (!st->restoring) {
        saved_pos = U;
        const int32_t v = head[U];
        bool lower_side;
        double limit;
        if (entering < K) {
          // A partner reduced cost should stop at zero, from whichever side it starts.
          lower_side = xb[U] >= 0.0;
          limit = 0.0;
        } else {
          // A partner primal variable should stop at the bound it violates. With a value of 5 and
          // an upper bound of 4, the position's lower limit becomes 4, so the fall from 5 ends
          // there.
          lower_side = v >= 0 && v < kkt->lpdata->wcols && xb[U] >= st->wlb[v];
          limit = v >= 0 && v < kkt->lpdata->wcols ? (lower_side ? st->wub[v] : st->wlb[v]) : 0.0;
        }
        saved_side = lower_side ? -1 : 1;
        saved_limit = lower_side ? lo[U] : up[U];
        (lower_side ? lo[U] : up[U]) = limit;
      }
    }
  } else {
    // With an open pair, either member may close it by leaving. The primal pass prefers the
    // reduced cost if it has a nonzero entry, the dual pass the primal column.
    const int32_t j = st->open_pair;
    const int32_t *pos = build_position_map(kkt);
    const int32_t pj = pos[j], pk = pos[K + j];
    g1 = alpha_at(column, pj);
    g2 = alpha_at(column, pk);
    if (pp)
      pref = pk >= 0 && g2 != 0.0 ? pk : pj;
    else
      pref = pj;
    // A nonbasic j has no entry in the column: the step goes down.
    if (!pp && dir == 0)
      dir = pj >= 0 && ((g1 > 0 && bounded(lo[pj])) || (g1 < 0 && bounded(up[pj]))) ? 1 : -1;
  }
  auto restore_limit = [&]() {
    if (saved_pos >= 0) (saved_side < 0 ? lo[saved_pos] : up[saved_pos]) = saved_limit;
  };
  // Objective change after a step t, quadratic in t. With g1 = -1, g2 = 0.4, direction 1, slope -2
  // and t = 1 it is 1 * (-2 - 0.2) = -2.2.
  auto model = [&](double t) { return -(g1 * dir * t) * (slope - 0.5 * g2 * dir * t); };
  // Status of the entering variable when it runs its whole step without a basic variable blocking:
  // it lands on the opposite bound, and restoring reverses the sides.
  auto finish_entering_status = [&]() {
    if (!bounded(st->wlb[entering]) && !bounded(st->wub[entering])) {
      rt->leave_status = 3;
      rt->bound = -kInf;
      return;
    }
    int32_t s = dir > 0 ? 2 : 0;
    if (st->restoring) s = 2 - s;
    rt->leave_status = s;
  };

  // Without a direction there is no step. If the factor carries updates, 9003 is returned instead
  // of 0.
  if (dir == 0) {
    restore_limit();
    rt->step = kNone;
    rt->maxmag = 0.0;
    return kkt->factor != nullptr && kkt->factor->updates > 0 ? 9003 : 0;
  }

  double maxmag = 0.0;
  rt->count = qpsutil_ratiotest_collect(dir, column, kkt, rt->positions, rt->ratios,
                                        rt->magnitudes, &maxmag, clock);
  // No entry with a finite limit is large enough to block, so the step is the free step if there
  // is one and otherwise unlimited.
  if (maxmag < th9) {
    restore_limit();
    rt->maxmag = maxmag;
    if (freestep < kNone) {
      rt->step = freestep;
      rt->objchange = model(freestep) * lay->obj_scale;
      finish_entering_status();
      return 0;
    }
    finish_entering_status();
    return 2;
  }

  int status = 0;
  int32_t cand = -1;
  double W = kNone, G = 0.0, change = 0.0, bound = kNone;
  // Set when pass 2 finds no candidate or the free step comes first.
  bool no_block = false;
  for (;;) {
    reset_results(rt);
    const int32_t c = qpsutil_ratiotest_pass2(rt, kkt, &bound, pref, clock, freestep);
    // The preferred position is kept even when the free step is shorter than the relaxed bound,
    // because it closes the pair.
    if (c < 0 || (rt->positions[c] != pref && freestep < bound)) {
      no_block = true;
      break;
    }
    const int32_t p = rt->positions[c];
    cand = c;
    W = rt->ratios[c];
    const double v = model(W);
    change = v;
    // G is positive when the step goes the wrong way: up in the primal pass, down in the dual
    // pass.
    G = pp ? v : -v;
    const int32_t bv = head[p];
    // A shift is considered only for a clearly negative step or a worsening objective.
    const bool wants = W < -10.0 * delta || G > 10.0 * delta || G > 1e-6;
    if (!st->perturb.shifting || st->perturb.shifts >= st->perturb.shift_limit ||
        kind_of(kkt, bv) == 2 || !wants)
      break;
    const bool below = bounded(lo[p]) && xb[p] < lo[p];
    const bool above = bounded(up[p]) && xb[p] > up[p];
    // The shift moves a limit that is already violated; a position within its limits is accepted
    // as it stands.
    if (!below && !above) break;
    if (pp) {
      if (bv < 0 || bv >= P) break;
      double amount = std::max(10.0 * st->step_tol, below ? lo[p] - xb[p] : xb[p] - up[p]);
      if (st->phase == 1) amount *= 1.0 + 0.2 * util_rand_uniform(env);
      if (st->phase == 2 && amount > 1000.0) break;
      if (below) {
        lo[p] -= amount;
        st->wlb[bv] -= amount;
      } else {
        up[p] += amount;
        st->wub[bv] += amount;
      }
      if (kkt->simplex != nullptr && kkt->simplex->icol != nullptr) kkt->simplex->icol[bv] = 0;
      if (st->phase == 2) st->perturb.shifts += 1;
    } else if (qpsutil_shift_dual(&st->perturb, env, kkt, p, st->phase) == 0) {
      break;
    }
    // Only this candidate's ratio has changed. With value 1.8, lower limit 2 and entry 0.5 it was
    // -0.4; after the limit moves to 1.8 it is 0. Pass 2 then runs again and may pick another
    // position.
    const double a = std::fabs(column->values[p]);
    rt->ratios[c] = dir * column->values[p] > 0 ? (xb[p] - lo[p]) / a : (up[p] - xb[p]) / a;
  }

  if (!no_block) {
    const double u = rt->magnitudes[cand];
    double M = maxmag;
    bool tiny = false;
    // For a doubtful pivot the whole column is measured, including entries without finite limits
    // that maxmag leaves out.
    if (G > 100.0 || u < 0.1 || M < 0.1) {
      const double whole = sparse_dvec_maxabs(column, clock);
      // The verdict "no usable pivot" needs the chosen pivot to be below
      // the pivot tolerance itself: on an ill-conditioned basis one huge
      // entry of the column (a free basic variable's) made every real
      // pivot look negligible beside it, and QPs with a finite optimum
      // were called unbounded or infeasible. Such a pivot is refused as
      // unstable instead (refactorisation, other candidates, a forced
      // step).
      if (whole > 0.0 && M / whole < th13 && u < rt->pivot_tol) tiny = true;
      M = whole;
    }
    if (tiny)
      status = 2;
    else if (u < rt->pivot_tol || u / M < rt->pivot_tol || G > 1e-6 || G > 10.0 * delta ||
             W < -10.0 * delta)
      status = 9003;
    // Position and step are filled in for status 9003 and 2 as well, so the status has to be
    // looked at before they are used.
    rt->block_pos = rt->positions[cand];
    rt->step = W;
    rt->objchange = change;
  } else if (freestep < bound) {
    rt->block_pos = -1;
    rt->step = freestep;
    rt->objchange = model(freestep);
  } else if (cand >= 0) {
    // This round found no candidate and no shorter free step, so the one from an earlier round
    // stands, with the step it had then.
    rt->block_pos = rt->positions[cand];
    rt->step = W;
    rt->objchange = change;
  } else {
    status = 2;
  }
  // Must come before the return, or the partner would keep its temporary limit.
  restore_limit();
  // Set before the status step below, which overwrites it with -1e20 for an entering variable
  // without finite bounds.
  rt->bound = bound;
  rt->objchange *= lay->obj_scale;
  rt->maxmag = maxmag;
  if (rt->block_pos < 0) {
    finish_entering_status();
  } else {
    const int32_t bv = head[rt->block_pos];
    const double da = dir * column->values[rt->block_pos];
    // A leaving reduced cost gets status 3. A falling primal variable reaches its lower bound in
    // the primal pass, but in the dual pass it comes down from above and stops at its upper bound.
    if (bv >= K)
      rt->leave_status = 3;
    else
      rt->leave_status = (da > 0) == pp ? 0 : 2;
  }
  return status;
}
