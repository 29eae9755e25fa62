// Neighbourhood sub-MIPs: at a node a part of the integer columns is fixed
// by a rule of the mode (agreement of the LP point with a reference
// solution, random fixing at the incumbent, integral LP values, what the
// node LP has fixed, a dual-based restriction), the fixings are propagated
// and the rest goes to the sub-MIP run. The share of candidates fixed
// adapts per heuristic code from the sub-MIP's outcome.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"

namespace {

// Just under the int32_t maximum of 2147483647, so it fits the size and threshold arguments; as a
// size limit it lets every sub-MIP with up to that many free columns run.
constexpr int32_t kNoLimit = 2100000000;

bool lp_solved(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// Values of earlier incumbent k of the history into out; false when the
// entry cannot be read.
bool history_x(ZLVENV *env, MipIncumbentStore *s, int32_t k, int32_t n, double *out, int *status) {
  // A false result with *status 0 means there was no solution to read, and the caller falls back
  // to the incumbent; a nonzero *status makes it give up.
  MipSolution *sol = nullptr;
  *status = mipincum_copy_solution(env, s, k, &sol);
  if (*status != 0 || sol == nullptr) return false;
  const double *x = mipincum_solution_get_x(sol);
  const bool ok = x != nullptr;
  // x belongs to sol, so the values must be copied out before sol is freed.
  if (ok) std::copy(x, x + n, out);
  mipincum_solution_free(env, &sol);
  return ok;
}

}  // namespace

// Hands out up to max stored solutions, newest first, in the column space of mip. Entries 0 to k-1
// of values are complete when k is returned, because the loop stops at the first solution that
// cannot be read or crushed. Each values[k] must have room for mip's columns; objectives may be
// null.
int32_t mipheur7_stored_solutions(ZLVENV *env, ZLVLP *orig, ZLVLP *mip, int32_t max, double **values,
                                  double *objectives) {
  if (env == nullptr || mip == nullptr || mip->lpdata == nullptr || max <= 0) return 0;
  if (orig == nullptr) orig = mipincum_root_original(mip);
  if (orig == nullptr || orig->lpdata == nullptr || ouris_has_qconstraints(orig) != 0) return 0;
  SolutionPool *pool = orig->solnpool;
  const int32_t count = solpool_store_count(pool);
  const int32_t n = orig->lpdata->cols;
  if (count <= 0 || pool->ncols != n) return 0;
  // Crushing goes through the presolve data of orig, so it must lead to exactly this mip;
  // otherwise the values would be for other columns.
  if (orig != mip && (orig->presolve == nullptr || orig->presolve->presolved != mip)) return 0;
  // With a negative objsen a stored objective of 12 is handed out as -12.
  const double sense = orig->lpdata->objsen < 0 ? -1.0 : 1.0;
  std::vector<double> x(size_t(n > 0 ? n : 1));
  int32_t k = 0;
  for (; k < max && k < count; ++k) {
    double z = 0;
    // The newest entry is the last: with 5 stored and max 2, entries 4 and 3 are read.
    if (solpool_get_solution(env, pool, count - 1 - k, x.data(), &z) != 0) break;
    if (orig == mip) std::copy(x.begin(), x.begin() + n, values[k]);
    else if (preadv_crushx(env, orig, x.data(), values[k]) != 0) break;
    if (objectives != nullptr) objectives[k] = sense * z;
  }
  return k;
}

// Moves the fixing rate of a code by its current step and then shrinks the step. States 2 to 4 fix
// less next time, 5 and 6 fix more, 1 only shrinks the step, and other states change nothing. From
// rate 0.5 and step 0.2, state 6 gives rate 0.9 and step 0.15; a following state 4 gives 0.75 and
// 0.1125.
double mipheur7_adapt_rate(ZLVENV *env, MipWorkerContext *w, int code, int state) {
  (void)env;
  if (w == nullptr || code < 0 || code > 48) return 0.0;
  double &r = w->fixrate[code];
  double &s = w->fixstep[code];
  switch (state) {
    case 1: break;
    case 2:
    case 3:
    case 4: r = std::max(0.05, r - s); break;
    case 5: r = std::min(0.99, r + s); break;
    case 6: r = std::min(0.99, r + 2.0 * s); break;
    default: return s;
  }
  // The floor of 0.01 keeps the rate adjustable however many calls have gone before.
  s = std::max(0.01, 0.75 * s);
  return s;
}

// Fills lb and ub with the box of the sub-MIP, and senses, if given, with one entry per node LP
// row. *adaptive tells the caller that the fixings depend on the rate of the code, so that another
// attempt with a changed rate can differ. The return value is 0 or an error code; an infeasible
// box is no error and comes back in *infeasible.
int mipheur7_fixings(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp, MipData *mipdata,
                     const double *x, int mode, int code, double *lb, double *ub, char *senses, int32_t *nfree,
                     int *infeasible, int32_t start, int *adaptive) {
  *nfree = 0;
  *infeasible = 0;
  *adaptive = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || x == nullptr ||
      state->glb == nullptr || state->gub == nullptr || code < 0 || code > 48)
    return 1004;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  const double tol = w->int_tol;
  // Every mode starts from the global bounds, not from those of the node, so the neighbourhood may
  // reach outside the node's subtree.
  std::copy(state->glb, state->glb + n, lb);
  std::copy(state->gub, state->gub + n, ub);
  const int32_t m = nodelp->lpdata->rows;
  if (senses != nullptr) std::memcpy(senses, nodelp->lpdata->sense, size_t(m));
  if (mode == 0 || mode == 1 || mode == 4 || mode == 9 || mode == 10 || mode == 11) *adaptive = 1;
  MipIncumbentStore *store = state->incumbent;
  uint64_t work = 2 * uint64_t(n);
  std::vector<double> ref;
  double &rate = w->fixrate[code];
  int st = 0;
  bool propagate = true;
  if (mode == 0 || mode == 4 || mode == 9 || mode == 10 || mode == 11) {
    ref.assign(size_t(n > 0 ? n : 1), 0.0);
    if (mode == 0) {
      if (store == nullptr || (st = mipincum_read_x_or_history(env, store, ref.data())) != 0)
        return st != 0 ? st : 3023;
    } else if (mode == 4) {
      if (start < 0 || start >= state->delayed_count || state->delayed_starts == nullptr ||
          state->delayed_starts[start] == nullptr)
        return 1003;
      std::copy(state->delayed_starts[start], state->delayed_starts[start] + n, ref.data());
    } else {
      // Mode 10 takes the middle of the history, the other modes here its last entry: with 6
      // entries, number 3 or number 5. An empty history or an unreadable entry falls back to the
      // incumbent.
      const int32_t h = store != nullptr ? mipincum_get_history_fill(store) : 0;
      bool ok = false;
      if (h > 0) ok = history_x(env, store, mode == 10 ? h / 2 : h - 1, n, ref.data(), &st);
      if (st != 0) return st;
      if (!ok && (st = mipincum_read_x_or_history(env, store, ref.data())) != 0) return st;
    }
    const double feas = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    std::vector<double> key;
    std::vector<int32_t> cand;
    int32_t agree = 0;
    for (int32_t j = 0; j < n; ++j) {
      const double w_ = ub[j] - lb[j];
      double score = -1;
      if (ctype[j] == 'C') {
        // A continuous column is a candidate only if LP and reference agree and the reference sits
        // at a bound, since it will be fixed at a bound below.
        if (w_ > 1e-10 && std::fabs(x[j] - ref[size_t(j)]) <= feas &&
            (std::fabs(ref[size_t(j)] - lb[j]) <= feas || std::fabs(ref[size_t(j)] - ub[j]) <= feas))
          score = 4;
      } else if (w_ > 0.5) {
        if (std::fabs(x[j] - ref[size_t(j)]) <= tol) {
          score = 6;
          // Only integer columns count as agreeing, though N below also includes the continuous
          // candidates.
          ++agree;
        } else {
          score = 2;
        }
      }
      if (score < 0) continue;
      cand.push_back(j);
      // The draw shuffles columns of equal score. While it stays below 2 the classes do not mix:
      // agreeing integer columns come first, then continuous ones, then disagreeing integer ones.
      key.push_back(score + heurmgr_rand_draw(&w->random));
    }
    const int32_t N = int32_t(cand.size());
    std::vector<int32_t> order(static_cast<size_t>(N));
    std::iota(order.begin(), order.end(), 0);
    // The index breaks ties between equal keys, so the order is fully determined and runs repeat.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return key[size_t(a)] != key[size_t(b)] ? key[size_t(a)] > key[size_t(b)] : a < b;
    });
    work += uint64_t(N) * 4;
    int32_t fix = 0;
    // A rate of 0 means none has been set yet, and the first one comes from the agreement: with 60
    // agreeing integer columns among 100 candidates the rate becomes 0.6 and exactly those 60 are
    // fixed, as they sort first. Later calls fix floor(N * rate), which can reach into the
    // disagreeing columns.
    if (rate == 0.0) {
      if (N > 0) {
        rate = double(agree) / double(N);
        fix = agree;
      }
    } else {
      fix = int32_t(std::floor(double(N) * rate));
    }
    for (int32_t t = 0; t < fix && t < N; ++t) {
      const int32_t j = cand[size_t(order[size_t(t)])];
      double v;
      // The reference is within a tolerance of a bound or an integer only, so it is snapped to the
      // nearer bound or rounded to keep small errors out of the fixed bounds.
      if (ctype[j] == 'C') v = ref[size_t(j)] > 0.5 * (lb[j] + ub[j]) ? ub[j] : lb[j];
      else v = std::floor(ref[size_t(j)] + 0.5);
      lb[j] = ub[j] = v;
    }
  } else if (mode == 1) {
    // Random fixing at the incumbent, or without one at the newest solution
    // stored with the original problem; with neither nothing is fixed and
    // the sub-MIP covers the node.
    ref.assign(size_t(n > 0 ? n : 1), 0.0);
    const bool incumbent = store != nullptr && mipincum_has_solution(store) != 0 &&
                           mipincum_has_solution_or_status(store) != 0;
    const bool have_ref = incumbent ? mipincum_read_x_or_history(env, store, ref.data()) == 0
                                    : [&] {
                                        double *one = ref.data();
                                        return mipheur7_stored_solutions(env, orig, mip, 1, &one, nullptr) == 1;
                                      }();
    // The box stays at the global bounds and propagation is skipped. *nfree stays 0, so the
    // caller's size limit does not stop this run.
    if (!have_ref) {
      *nfree = 0;
      return 0;
    }
    int32_t K = 0;
    for (int32_t j = 0; j < n; ++j) K += ctype[j] != 'C' && ub[j] - lb[j] > 0.5;
    // Exactly T of the K unfixed integer columns get fixed, in a single pass.
    int32_t T = int32_t(std::floor(double(K) * rate));
    int32_t left = K;
    for (int32_t j = 0; j < n && T > 0; ++j) {
      if (ctype[j] == 'C' || !(ub[j] - lb[j] > 0.5)) continue;
      // Each candidate is taken with probability T / left, the share still needed among those not
      // yet visited. With K = 10 and rate 0.4 the first has 4/10; the next has 3/9 if it was taken
      // and 4/9 if not. Once T equals left, all the rest are taken.
      if (heurmgr_rand_draw(&w->random) < double(T) / double(left)) {
        lb[j] = ub[j] = std::floor(ref[size_t(j)] + 0.5);
        --T;
      }
      // Must count down for skipped candidates too, or fewer than T columns could end up fixed.
      --left;
    }
  } else if (mode == 2) {
    for (int32_t j = 0; j < n; ++j) {
      if (ctype[j] == 'C') continue;
      // Adding tol before the floor catches values just below an integer: with tol 1e-5, 2.999995
      // gives 3 and is fixed, while 2.5 gives 2 and stays free. The clamp keeps the value inside
      // the global bounds.
      const double f = std::floor(x[j] + tol);
      if (std::fabs(x[j] - f) < tol) lb[j] = ub[j] = std::min(std::max(f, lb[j]), ub[j]);
    }
  } else if (mode == 5) {
    const LpData *nd = nodelp->lpdata;
    for (int32_t j = 0; j < n && j < nd->cols; ++j) {
      if (ctype[j] == 'C' || !(ub[j] - lb[j] > 1e-10)) continue;
      double l = 0, u = 0;
      // The bounds are read unscaled, as lb and ub are in the units of the model.
      query_unscaled_bounds(nd, j, &l, &u);
      if (std::fabs(u - l) > 1e-10) continue;
      lb[j] = ub[j] = std::floor(l + 0.5);
    }
  } else if (mode == 8) {
    const int32_t nc = nodelp->lpdata->cols;
    std::vector<double> px(size_t(nc > 0 ? nc : 1)), pi(size_t(m > 0 ? m : 1)), dj(size_t(nc > 0 ? nc : 1));
    int lpstat = 0;
    double z0 = 0;
    // Without LP values and duals nothing is restricted: the box stays global and the call still
    // succeeds.
    if (solution_solution(env, nodelp, &lpstat, &z0, px.data(), pi.data(), nullptr, dj.data()) != 0) {
      propagate = false;
    } else {
      // The objective change a single column may cause by its reduced cost. At a node objective of
      // 5000, t is 0.5: a reduced cost of 0.2 allows a move of 2.5, cut to 2 for an integer
      // column, and one of 2 allows 0.25, cut to 0, which fixes the column.
      const double t = std::max(1e-6, 1e-4 * std::fabs(w->node_obj));
      // The worker's largest reduced costs and row duals of earlier LPs at
      // this objective (entry count, then columns and rows of the node LP)
      // widen the magnitudes when they belong to the same LP value.
      const double *held = static_cast<const double *>(w->owned126);
      const double *saved = nullptr;
      int64_t saved_rows = 0;
      if (held != nullptr && std::fabs(z0 - w->minus125) <= 1e-10 && int64_t(held[0]) >= nc) {
        saved = held + 1;
        // Row entries follow the nc column entries and may cover only some rows: with a count of
        // 130, nc 100 and m 50, only the first 30 rows have one.
        saved_rows = std::min<int64_t>(int64_t(held[0]) - nc, m);
      }
      for (int32_t j = 0; j < n && j < nc; ++j) {
        if (!(ub[j] - lb[j] > 1e-10)) continue;
        double dd = std::fabs(dj[size_t(j)]);
        if (saved != nullptr) dd = std::max(dd, saved[j]);
        // A reduced cost near zero gives no useful limit, and the test also keeps the division
        // below away from zero.
        if (!(dd > 1e-10)) continue;
        double r = t / dd;
        if (ctype[j] != 'C') r = std::floor(r + 1e-10);
        // Only a column sitting at one of its global bounds is restricted, by pulling the opposite
        // bound towards it.
        if (x[j] <= lb[j] + 1e-8) ub[j] = std::min(ub[j], lb[j] + r);
        else if (x[j] >= ub[j] - 1e-8) lb[j] = std::max(lb[j], ub[j] - r);
      }
      for (int32_t i = 0; senses != nullptr && i < m; ++i) {
        if (senses[i] == 'E') continue;
        double dd = std::fabs(pi[size_t(i)]);
        if (i < saved_rows) dd = std::max(dd, saved[nc + i]);
        // A row with a nonzero dual is tight in the LP and is held as an equation in the sub-MIP.
        if (dd > 1e-10) senses[i] = 'E';
      }
      work += uint64_t(nc) + uint64_t(m);
    }
  }
  if (propagate) {
    void *holder = nullptr;
    int infeas = 0;
    int64_t changes = 0;
    // The rows propagate with the senses the sub-MIP will get.
    const bool own_senses = senses != nullptr && m >= d->rows;
    if (!load_has_scale_factors(mip))
      st = own_senses ? mipminip_propagate_bounds_senses(env, mip, lb, ub, senses, &holder, &infeas, &changes)
                      : mipminip_propagate_bounds(env, mip, lb, ub, &holder, &infeas, &changes);
    // Freed before the status test so that an error return does not leak it.
    mipminip_free_node_data(env, &holder);
    if (st != 0) return st;
    *infeasible = infeas != 0;
  }
  // Counts continuous columns as well, so the caller's size limit applies to the whole sub-MIP.
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) k += std::fabs(ub[j] - lb[j]) > 1e-10;
  *nfree = k;
  detmt_charge(env, work);
  return 0;
}

// Solves the node LP, then fixes columns and runs the sub-MIP, repeating with an adapted rate
// while that looks worthwhile. An LP that does not solve ends the call with nothing found, not
// necessarily with an error.
int mipheur7_neighbourhood(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp,
                           MipData *mipdata, MipRunContext *run, MipNode *node, int mode, int code, int32_t sizelimit,
                           int32_t threshold, int64_t retry_ticks, int *found, double *objective, int32_t slot,
                           int32_t logarg, int64_t nodeadd, int32_t start, int source_id) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || code < 0 || code > 48)
    return 1004;
  // Every return below must undo this increment.
  ++w->heur_depth;
  const uint64_t t0 = detmt_env_clock(env)->count;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  if (nodelp->lpdata->cols < n) {
    --w->heur_depth;
    return 0;
  }
  NodeLpOutcome o{0, -1};
  int64_t its = 0, ticks = 0;
  double z = w->node_obj;
  int st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, d->ctype, w->node_alg, &o, &its, &ticks, &z, w->x);
  if (st == 0) w->node_obj = z;
  if (st != 0 || !lp_solved(nodelp)) {
    --w->heur_depth;
    return st;
  }
  double *x = miptmp_borrow_dbl(env, w, n);
  double *lb = miptmp_borrow_dbl_b(env, w, n);
  // The borrowed arrays go back to the worker also when a work array
  // throws.
  auto give_back = [&] {
    if (x != nullptr) miptmp_return_dbl(w, &x, n);
    if (lb != nullptr) miptmp_return_dbl_b(w, &lb, n);
  };
  AtScopeEnd give_back_at_end{give_back};
  std::vector<double> ubv(size_t(n > 0 ? n : 1));
  double *ub = ubv.data();
  std::vector<char> senses;
  bool packed = false;
  int got = 0;
  double best = 1e75;
  // The loops sit in a lambda so that a return on error still passes through giving back the
  // arrays, restoring the node LP and lowering heur_depth.
  [&]() {
    if (x == nullptr || lb == nullptr) {
      st = 1001;
      return;
    }
    // A private copy, so that all attempts fix from the same LP point whatever happens to w->x
    // meanwhile.
    std::copy(w->x, w->x + n, x);
    if (mode == 8) senses.assign(size_t(nodelp->lpdata->rows) + 1, 'E');
    const MipIncumbentStore *store = state->incumbent;
    // A second try, against an older incumbent, is made only for mode 0, with a history and the
    // mask bit set, and only if the first try found nothing.
    int tries = (mode == 0 && mipincum_get_history_fill(store) > 0 && (w->heur_mask & 1) != 0) ? 2 : 1;
    for (int t = 0; t < tries; ++t) {
      int fmode = mode;
      if (t == 1) {
        if (got) break;
        const int c = w->nbhd_cycle;
        w->nbhd_cycle = (c + 1) % 10;
        // Over ten rounds mode 9 is used five times (even c), mode 10 three times and mode 11
        // twice.
        fmode = (c == 1 || c == 5 || c == 9) ? 10 : (c == 3 || c == 7) ? 11 : 9;
      }
      for (int attempt = 0; attempt < 5; ++attempt) {
        int32_t nfree = 0;
        int infeas = 0, adaptive = 0;
        // Read before the fixings, so a first rate set from the agreement also counts as movement
        // below.
        const double before = w->fixrate[code];
        st = mipheur7_fixings(env, state, mip, orig, nodelp, mipdata, x, fmode, code, lb, ub,
                              mode == 8 ? senses.data() : nullptr, &nfree, &infeas, start, &adaptive);
        if (st != 0) return;
        int outcome = 0;
        if (infeas) {
          outcome = 4;
        } else if (nfree > sizelimit) {
          // Too many free columns: no sub-MIP is run, and the rate rises by two steps.
          outcome = 6;
        } else {
          // Packed once, before the first sub-MIP run, and then kept for all further attempts.
          if (!packed && node != nullptr) {
            if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
            packed = true;
          }
          int f = 0, sstat = -1;
          double ov = 1e75;
          st = mipheur7_run_submip(env, state, mip, nodelp, mipdata, run, node, mode, threshold, lb, ub,
                                   mode == 8 ? senses.data() : nullptr, &f, &ov, nullptr, &sstat, slot, logarg, nodeadd,
                                   source_id, &outcome);
          if (st != 0) return;
          if (f) {
            got = 1;
            best = ov;
          }
        }
        // The other modes do not use the rate, so a repeat would give the same fixings.
        if (!adaptive) break;
        mipheur7_adapt_rate(env, w, code, outcome);
        const bool moved = std::fabs(w->fixrate[code] - before) > 0.01;
        const int64_t used = int64_t(detmt_env_clock(env)->count - t0);
        // Another attempt needs an early search (at most 100 nodes), ticks left since entry, a
        // rate that really moved and an outcome that a different rate might change. A rate held at
        // 0.99 by its cap, for example, ends the loop.
        if (!(state->stats.nodes <= 100 && used < retry_ticks && moved &&
              (outcome == 2 || outcome == 3 || outcome == 4 || outcome == 6)))
          break;
      }
    }
  }();
  give_back();
  // Only a packed node is restored; without one the node LP keeps what the
  // sub-MIP run left in it.
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  // A solution found is reported even if a later attempt or the restore failed; st then carries
  // the error.
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = best;
  }
  --w->heur_depth;
  return st;
}

// Translates a heuristic code into mode, size limit, threshold and source. An unlisted code
// returns 0 with *found and *objective untouched and is not counted.
int mipheur7_code_neighbourhood(const HeurCall *c, int *found, double *objective) {
  const int32_t n = c->mip != nullptr && c->mip->lpdata != nullptr ? c->mip->lpdata->cols : 0;
  int mode = 0, source = 23;
  int32_t size = n, threshold = kNoLimit;
  switch (c->code) {
    case 19: break;
    // The limit is on free columns: for n = 3000, codes 20, 21 and 22 allow 1000, 600 and 60,
    // while code 19 allows all.
    case 20: size = n / 3; break;
    case 21: size = n / 5; break;
    case 22: size = n / 50; break;
    case 23: mode = 1; size = kNoLimit; source = 24; break;
    case 24: mode = 2; source = 25; break;
    case 26: mode = 4; size = kNoLimit; source = 26; break;
    case 27: mode = 5; source = 27; break;
    case 32: {
      mode = 8;
      source = 28;
      auto clip = [](double v) { return v >= 2147483647.0 ? 2147483647 : int32_t(v); };
      // The first term decides for small models, the second for large ones: n = 1000 gives 980, n
      // = 10000 gives 8500. The threshold for the same sizes is 450 and 2700.
      size = std::min(clip(0.98 * n), clip(0.8 * n + 500));
      threshold = std::min(clip(0.5 * n), clip(0.25 * n + 200));
      break;
    }
    default: return 0;
  }
  const int32_t start = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : -1;
  // Without a start index there is no reference to fix to, so the call ends quietly here instead
  // of failing with 1003 in the fixings.
  if (mode == 4 && start < 0) return 0;
  const int st = mipheur7_neighbourhood(c->env, c->state, c->mip, static_cast<ZLVLP *>(c->aux), c->nodelp, c->mipdata,
                                        c->run, c->node, mode, c->code, size, threshold, c->tick_share, found,
                                        objective, c->slot, -1, c->node_offset, start, source);
  mipheur7_count_call(c->code, found != nullptr && *found);
  return st;
}
