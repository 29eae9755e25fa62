// The integer dive: push objective, rounding by locks, penalty-guided
// bound changes, and the stop rule measured against the root's LP work.
#include "zelvo/heur/mipheurintdive.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/stubs.h"

namespace {

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

bool lp_optimal(const ZLVLP *lp) { return lp->solstat == 1 || lp->solstat == 5; }

}  // namespace

double mipheurintdive_push(char type, int one_side_free, double l, double u, int cstat, double x) {
  // A column with a lock-free side is left to the rounding, so it gets no push. The gap test lets
  // a free binary through (0 < 1 - 0.5) and turns away one fixed at 1 (1 < 0.5 fails).
  if (type == 'C' || one_side_free || !(l < u - 0.5)) return 0.0;
  // The status decides before the value does. With bounds 0 and 1 and any other status, x = 0.3
  // gives +1 and x = 0.5 gives -1; under the minimising sense the dive sets, +1 draws the column
  // down and -1 draws it up.
  if (cstat == 0 || (cstat != 2 && x < 0.5 * (l + u))) return 1.0;
  return -1.0;
}

int mipheurintdive_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                       MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr) return 1004;
  DetClock *clock = detmt_env_clock(env);
  const uint64_t T0 = clock->count;
  if (ouris_is_qcp(nodelp) || !ouris_has_simplex_solution(nodelp)) return 0;
  const LpData *d = mip->lpdata;
  // The column types the search branches on ('C' for a column it does not
  // branch on): its own copy when it keeps one, else the MIP's.
  const auto *own_types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  const char *ctype = own_types != nullptr ? own_types : d->ctype;
  const int32_t n = d->cols;
  if (n <= 0 || nodelp->lpdata->cols < n) return 0;
  const double epint = w->int_tol;
  std::vector<int32_t> cstat, rstat, idx;
  std::vector<double> x, push;
  try {
    cstat.resize(static_cast<size_t>(nodelp->lpdata->cols));
    x.resize(static_cast<size_t>(n));
    push.assign(static_cast<size_t>(n), 0.0);
    idx.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) idx[size_t(j)] = j;
  // Paired with the decrement at the end. The returns above come before it; from here on every
  // path has to reach the common exit.
  ++w->heur_depth;
  VarLocks *own = nullptr;
  const auto *locks = static_cast<const VarLocks *>(state->slots[MIPSLOT_VARLOCKS].data);
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  double z = w->node_obj;
  bool packed = false, obj_changed = false, limits_saved = false;
  int32_t rows_noted = 0;
  const int entry_sense = nodelp->lpdata->objsen;
  double lim_lo = -1e75, lim_up = 1e75;
  uint64_t work = 0;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
  int got = 0;
  double gotobj = 1e75;
  auto fracsum = [&]() {
    double s = 0.0;
    mipbb_fractionals(env, nodelp, ctype, 1, nullptr, &s, epint, nullptr, nullptr);
    return s;
  };
  auto termination = [&]() {
    const int t = callback_check_termination(env);
    return t != 0 ? callback_map_lp_status_to_mip(t) : 0;
  };
  TimerRecord timer;
  zeit_timer_zero(&timer);
  auto progress = [&]() {
    if (state->info.pass_index == 0 && w->display > 0 && zeit_ticks_interval_passed(env, &timer, -1.0)) {
      message_printf(env, env_results_channel(env), "Heuristic still looking.\n");
      message_flush_channel(env_results_channel(env));
      message_flush_channel(env_log_channel(env));
    }
  };
  // A return in this lambda ends the dive alone: the status travels in st, and the exit steps
  // still run, guided by packed, obj_changed and limits_saved. Each flag has to be set once there
  // is something to give back.
  auto dive = [&]() {
    if (st != 0) return;
    w->node_obj = z;
    // Nothing to dive on unless the node LP solved to optimality.
    if (!ouris_solution_optimal_or_unscaled(nodelp)) return;
    // S is the starting fractionality and the divisor of the stop ratios, so a point that is
    // already integral ends the dive here.
    const double S = fracsum();
    if (S < 1e-13) return;
    if (locks == nullptr) {
      // The completion of start points builds the table the same way.
      if ((st = mipvarlocks_build(env, &own, mip)) != 0) return;
      locks = own;
    }
    if (node != nullptr) {
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    // Indicator constraints enter the LP as big-M rows, so it has to be solved again before the
    // loop reads a solution and basis from it.
    if (d->indset != nullptr && d->indset->count > 0) {
      if ((st = mipivar_link->mipivar_add_bigm_rows(env, d->indset, nodelp, 10000)) != 0) return;
      rows_noted = nodelp->lpdata->rows;
      st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &out, &its, &ticks, &z, w->x);
      if (st != 0 || !ouris_has_basis(nodelp)) return;
    }
    zeit_timer_start(env, &timer);
    // The limits are meant for the problem's objective, while the LP is about to minimise push
    // coefficients whose value has no bearing on them, so both are opened wide until exit.
    lim_lo = zlvparams_dbl_or(env, ZLV_PARAM_OBJLLIM, -1e75);
    lim_up = zlvparams_dbl_or(env, ZLV_PARAM_OBJULIM, 1e75);
    limits_saved = true;
    zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
    zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, 1e75);
    const double B = double(state->timing.root_lp_ticks) + 2e8;
    double smooth = -1.0;
    double used = 1.0, q = 0.5 / (1.0 / B);
    const double *cs = nullptr;
    for (int32_t r = 0; r < 1000; ++r) {
      // The fractionality the dive tolerates shrinks with the cycles: 15/14 at r = 0, 1 at r = 1,
      // 0.5 at r = 16.
      const double R = std::max(1e-13, 15.0 / double(r + 14));
      double a = 10.0, U = S;
      bool stop = false;
      // Each pass rebuilds the push from the current vertex, so a column that crossed its midpoint
      // can change direction. The passes end when the LP is not optimal, when a solve needs no
      // iteration or when the stop rule fires.
      for (;;) {
        if (!ouris_has_basis(nodelp)) {
          st = 1262;
          return;
        }
        if ((st = solution_getx(env, nodelp, x.data(), 0, n - 1)) != 0) return;
        rstat.resize(size_t(nodelp->lpdata->rows));
        cstat.resize(size_t(nodelp->lpdata->cols));
        if ((st = query_getbase(env, nodelp, cstat.data(), rstat.data())) != 0) return;
        const LpData *nd = nodelp->lpdata;
        for (int32_t j = 0; j < n; ++j) {
          double l = 0, u = 0;
          query_unscaled_bounds(nd, j, &l, &u);
          push[size_t(j)] =
              mipheurintdive_push(ctype[j], mipvarlocks_roundable(locks, j), l, u, cstat[size_t(j)], x[size_t(j)]);
        }
        work += 4 * uint64_t(n);
        if ((st = uchange_chgobjsen(env, nodelp, 1)) != 0) return;
        // Set between the two changes, so that exit also repairs the sense when the coefficient
        // change fails.
        obj_changed = true;
        if ((st = uchange_chgobj(env, nodelp, n, idx.data(), push.data())) != 0) return;
        if ((st = termination()) != 0) return;
        progress();
        if ((st = stubs_run_primal(env, nodelp, nullptr)) != 0) return;
        U = fracsum();
        a *= 0.9;
        used = std::max(1.0, double(clock->count - T0));
        // The factor a starts at 9 here and falls by a tenth per pass, which is lenient early on:
        // with U = S the first pass gives rho = 0.1.
        const double rho = U / (1.0 + a) / S;
        // Each term runs from 0 at half its target to 1 at one and a half times it, and a sum of 1
        // stops the dive. The second target q falls as work grows: 0.5 at used = B, 0.05 at ten
        // times B, where rho = 0.1 gives 2 - 0.5, clamped to 1.
        const double t1 = clamp01(rho / R - 0.5);
        q = 0.5 / (used / B);
        const double t2 = clamp01(rho / std::max(1e-13, q) - 0.5);
        if (t1 + t2 >= 1.0 || used >= 1e10) {
          stop = true;
          break;
        }
        int32_t itst = 0;
        const int64_t iters = query_getitcnt(env, nodelp, &itst);
        if (!(lp_optimal(nodelp) && iters >= 1)) break;
      }
      // A negative value marks the first cycle. Later ones blend: 10 followed by 5 gives 0.8 * 10
      // + 0.2 * 5 = 9.
      smooth = smooth < 0.0 ? U : 0.8 * smooth + (1.0 - 0.8) * U;
      // The same rule on the smoothed value, without the early leniency. A halt skips the penalty
      // step but still allows one rounding attempt; changed then stays false and ends the cycle.
      const bool halt = stop ||
                        clamp01(smooth / S / R - 0.5) + clamp01(smooth / S / std::max(1e-13, q) - 0.5) >= 1.0 ||
                        used >= 1e10;
      if (!lp_optimal(nodelp)) return;
      if ((st = solution_getx(env, nodelp, x.data(), 0, n - 1)) != 0) return;
      bool changed = false;
      if (!halt) {
        // Penalty step: bound changes on the fractional basic integer
        // columns, forced by infinite penalties or chosen by score.
        if ((st = termination()) != 0) return;
        progress();
        if ((st = stubs_run_dual(env, nodelp, nullptr)) != 0) return;
        if ((st = solution_getx(env, nodelp, x.data(), 0, n - 1)) != 0) return;
        const int32_t m = nodelp->lpdata->rows;
        std::vector<int32_t> pos(static_cast<size_t>(m > 0 ? m : 1));
        std::vector<double> frac(pos.size()), dn(pos.size()), up(pos.size());
        int32_t nf = 0;
        mipbb_fractionals(env, nodelp, ctype, 1, &nf, nullptr, epint, pos.data(), frac.data());
        if (nf > 0) {
          mipbbvar_penalties(env, nodelp, nf, pos.data(), frac.data(), dn.data(), epint, up.data());
          const int32_t *head = solution_head(nodelp->solution);
          cs = nodelp->lpdata->scale_mode >= 0 ? nodelp->lpdata->colscale : nullptr;
          bool forced = false;
          double best = -1.0;
          int32_t bj = -1;
          bool bup = false;
          for (int32_t k = 0; k < nf; ++k) {
            const int32_t j = head[pos[size_t(k)]];
            if (j < 0 || j >= n) continue;
            // The column's own push cost, in the LP's scaled units, is taken out of the side it
            // works against: with c = 1 an up penalty of 3 becomes 2.
            const double c = push[size_t(j)] * (cs != nullptr ? cs[j] : 1.0);
            if (c > 0) up[size_t(k)] -= c;
            else dn[size_t(k)] += c;
            const double f = std::floor(x[size_t(j)] + epint);
            // An infinite down penalty leaves only the upper side: x = 2.4 gets lower bound 3. The
            // mirrored case below gives upper bound 2.
            if (dn[size_t(k)] >= 1e20) {
              const double v = f + 1;
              if ((st = uchange_chgbds(env, nodelp, 1, &j, "L", &v)) != 0) return;
              forced = true;
            }
            if (up[size_t(k)] >= 1e20) {
              const double v = f;
              if ((st = uchange_chgbds(env, nodelp, 1, &j, "U", &v)) != 0) return;
              forced = true;
            }
            // Only columns locked on both sides are scored, as the rounding may settle the others.
            // The widest gap between the penalties wins, with a large bonus for binaries; ties
            // keep the first column.
            if (mipvarlocks_down(locks, j) > 0 && mipvarlocks_up(locks, j) > 0) {
              const double score = std::fabs(dn[size_t(k)] - up[size_t(k)]) + (ctype[j] == 'B' ? 1e6 : 0.0);
              if (score > best) {
                best = score;
                bj = j;
                bup = dn[size_t(k)] >= up[size_t(k)];
              }
            }
          }
          // The penalty step's share is charged at once, so the stop rule
          // sees it; the other scans are charged at exit.
          detmt_charge(env, 8 * uint64_t(nf));
          changed = forced;
          if (!forced && bj >= 0) {
            const double f = std::floor(x[size_t(bj)] + epint);
            const double v = bup ? f + 1 : f;
            if ((st = uchange_chgbds(env, nodelp, 1, &bj, bup ? "L" : "U", &v)) != 0) return;
            changed = true;
          }
        }
        if (changed) {
          if ((st = termination()) != 0) return;
          progress();
          // Bound changes keep the basis dual feasible, hence the dual simplex. A result that is
          // not optimal ends the dive without rounding.
          if ((st = stubs_run_dual(env, nodelp, nullptr)) != 0) return;
          if (!lp_optimal(nodelp)) return;
          if ((st = solution_getx(env, nodelp, x.data(), 0, n - 1)) != 0) return;
        }
      }
      // Rounding by locks alone.
      bool ok = true;
      const LpData *nd = nodelp->lpdata;
      // Rounds x in place up to the first column without a lock-free side inside its bounds; the
      // next cycle reads x afresh. Down is tried first: 2.4 without down locks becomes 2, without
      // up locks 3.
      for (int32_t j = 0; j < n && ok; ++j) {
        if (ctype[j] == 'C') continue;
        const double f = std::floor(x[size_t(j)] + epint);
        // The tolerance inside the floor counts a value just below an integer as that integer, so
        // it is not rounded.
        if (!(x[size_t(j)] > f + epint)) continue;
        double l = 0, u = 0;
        query_unscaled_bounds(nd, j, &l, &u);
        if (mipvarlocks_no_down(locks, j) && f >= l) x[size_t(j)] = f;
        else if (mipvarlocks_no_up(locks, j) && f + 1 <= u) x[size_t(j)] = f + 1;
        else ok = false;
      }
      work += 2 * uint64_t(n);
      if (ok) {
        // The problem's own objective has to be back before the fix-and-solve, which reports the
        // objective of the point. On failure obj_changed stays set and exit tries again.
        int rs = uchange_chgobjsen(env, nodelp, entry_sense);
        if (rs == 0) rs = uchange_chgobj(env, nodelp, n, idx.data(), d->obj);
        if (rs != 0) {
          st = rs;
          return;
        }
        obj_changed = false;
        st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, x.data(), 0, 1, nullptr, nullptr, &got,
                                      nullptr, &gotobj, slot, 1, 33);
        return;
      }
      // Without a bound change the next cycle would start from the same LP, so the dive ends.
      if (!(changed && r + 1 < 1000)) return;
    }
  };
  // A work array that cannot grow ends the dive with 1001 through the
  // steps below, which give back the objective, the limits and the node LP.
  try {
    dive();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, work);
  if (obj_changed) {
    int rs = uchange_chgobjsen(env, nodelp, entry_sense);
    if (rs == 0) rs = uchange_chgobj(env, nodelp, n, idx.data(), d->obj);
    if (rs != 0 && st == 0) st = rs;
  }
  if (limits_saved) {
    zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, lim_lo);
    zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, lim_up);
  }
  // Only a packed node is restored (its big-M rows removed); without one
  // the node LP keeps the dive's bounds and the fix-and-solve's fixings.
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, rows_noted, st);
  if (own != nullptr) mipvarlocks_free(env, &own);
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = gotobj;
  }
  --w->heur_depth;
  return st;
}
