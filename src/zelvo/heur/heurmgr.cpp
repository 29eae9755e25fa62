// The heuristic dispatcher (budget, limit frame, statistics, node log and
// stop test around one heuristic run) and the stop test after a new
// solution.
#include "zelvo/heur/heurmgr.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/simparam.h"

namespace {

// A tick is 1048576 counter units. heurmgr_dispatch converts back with the literal 1048576.0, so
// the two must change together.
constexpr double kTickUnit = 1.0 / 1048576.0;  // ticks per counter unit
constexpr int64_t kUnlimited = 9223372036800000000LL;

double ticks_of(double units) { return units * kTickUnit; }

MipWorkerContext *worker_of(MipData *md) { return md != nullptr ? md->worker : nullptr; }


}  // namespace

// The result may be zero or negative, and the dispatcher runs a code only on a positive budget.
// Codes 34, 36 and 37 are answered before stats is needed; the others index its entries, so the
// code must already be within range.
double heurmgr_budget(ZLVENV *env, HeurStats *stats, int code, MipSearchState *state, ZLVLP *mip,
                      double effort) {
  const LpData *d = mip != nullptr ? mip->lpdata : nullptr;
  // Sized by the larger model dimension, not by history: 2000 rows, 3000 columns and effort 1 give
  // 50000 * 3000 / 1048576, about 143 ticks.
  if (code == 34) {
    const double rn = d != nullptr ? double(std::max(d->rows, d->cols)) : 0.0;
    return effort * ticks_of(50000.0 * rn);
  }
  if (code == 37) return 4.0 * effort * ticks_of(double(state != nullptr ? state->timing.root_ticks : 0));
  if (code == 36 || effort >= 1e75) return 1e75;
  if (stats == nullptr) return 0.0;
  mip_rwlock_rdlock_timed(env, &stats->lock);
  // The entry is copied under the read lock so that its counts and ticks belong together, and the
  // lock is not held during the arithmetic.
  const HeurStatEntry e = stats->entry[code];
  zlvlock_rw_unlock(&stats->lock);
  const double f = double(e.found), runs = double(e.found + e.failed);
  const double U = ticks_of(double(e.ticks));
  const double L = state != nullptr ? ticks_of(double(state->stats.lp_ticks)) : 0.0;
  const double N = state != nullptr ? double(state->stats.nodes) : 0.0;
  const double G = state != nullptr ? mipstat_growth(env, static_cast<MipRunStats *>(state->runstats)) : 1e75;
  const double F = simparam::dbl_or<2144>(env, 1.0);
  // The success factor lies between 1 and 5, and a code without runs gets 5. With L 1000, 1
  // success in 3 runs, N 1000 and F 1 this is 50 * 3 + 2000 / 2 = 1150 ticks.
  const double base = 0.05 * L * (1.0 + 4.0 * (f + 1.0) / (runs + 1.0)) + 2000.0 * F / (1.0 + N / 1000.0);
  // Growth above 0.2 doubles the effort and growth below -0.1 drops it to zero; without a state
  // the growth counts as 1e75 and doubles it.
  double e_ = G > 0.2 ? 2.0 * effort : G < -0.1 ? 0.0 : effort;
  if (code == 2) e_ *= 2.0;
  // The base is an allowance for the code's whole history, so the ticks it has already used come
  // off.
  double B = base * e_ - U;
  // A run must be able to afford 10 ticks the first time and twice the average past run later.
  // After 4 runs costing 200 ticks the threshold is 100, so a remainder of 80 becomes 0.
  const double H = runs == 0 ? 10.0 : 2.0 * U / runs;
  if (H > B) B = 0.0;
  return B;
}

int heurmgr_dispatch(ZLVENV *env, HeurStats *stats, int code, MipSearchState *state, ZLVLP *mip, void *aux,
                     ZLVLP *nodelp, MipData *mipdata, MipRunContext *run, MipNode *node, const double *point,
                     int32_t slot, int32_t node_offset, int64_t iter_offset, int *found, double *objective,
                     void *options) {
  int got = 0;
  double obj = 1e75;
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || state == nullptr || mip == nullptr) return 1004;
  MipWorkerContext *w = worker_of(mipdata);
  // From here on there is no early return: the depth must come down again and a pushed limit frame
  // must be popped at the end.
  if (w != nullptr) ++w->heur_depth;
  int s = 0;
  LimitFrame frame{};
  bool pushed = false;
  const bool valid = code >= 2 && code <= 48;
  const int64_t disable = simparam::long_or<2229>(env, 0);
  // Bit c switches code c off, so 32 disables code 5; -1 disables them all.
  const bool masked = valid && code < 64 && (disable == -1 || ((uint64_t(disable) >> code) & 1U) != 0);
  const double E = simparam::dbl_or<ZLV_PARAM_HEUREFFORT>(env, 1.0);
  HeurRunFn fn = valid ? heurmgr_code_fn(code) : nullptr;
  if (code == 48 && simparam::int_or<2235>(env, -1) < 0) fn = nullptr;
  if (!masked && E != 0.0) {
    double B = valid ? heurmgr_budget(env, stats, code, state, mip, E) : 0.0;
    if (B < 1e75) {
      // An unlimited budget skips the doubling and rounding. The flag comes from the worker when
      // there is one, otherwise from the parameter.
      const int32_t flags = w != nullptr ? w->heur_mask : simparam::int_or<2220>(env, 0);
      if ((flags & 0x40) != 0) B *= 2.0;
      B = detmt_round_ticks_nice(B);
    }
    if (B > 0.0) {
      callback_limits_push(env, &frame, 1e75, B);
      pushed = true;
      HeurCall call{env, state, mip, aux, nodelp, mipdata, run, node, point, slot, node_offset, iter_offset,
                    options, code, B, 0};
      const int64_t lp_share = state->stats.lp_ticks / 10;
      // A tenth of the budget in counter units, 5242880 for 50 ticks. The unlimited case is split
      // off because 1e75 does not fit in an int64_t.
      const int64_t budget_share = B >= 1e75 ? kUnlimited : int64_t(B * 1048576.0) / 10;
      call.tick_share = std::min(lp_share, budget_share);
      const uint64_t S = detmt_env_clock(env)->count;
      int record = 1;
      if (fn != nullptr) {
        const HeurTestHooks *hk = heurmgr_test_hooks();
        if (hk != nullptr && hk->before_run != nullptr) hk->before_run(hk->handle, &call);
        // A heuristic whose work array throws ends the dispatch with 1001;
        // the limit frame pushed above must still be popped.
        try {
          s = fn(&call, &got, &obj);
        } catch (const std::bad_alloc &) {
          s = 1001;
        }
        if (hk != nullptr && hk->after_run != nullptr) hk->after_run(hk->handle, &call, s);
        // Running out of ticks is a normal end, and the run is still recorded. Any other nonzero
        // status, 1001 included, keeps it out of the statistics.
        if (callback_is_dettime_status(s)) s = 0;
        else if (s != 0) record = 0;
      }
      if (record && stats != nullptr) {
        const uint64_t now = detmt_env_clock(env)->count;
        const int64_t used = now >= S ? int64_t(now - S) : 0;
        mip_rwlock_wrlock_timed(env, &stats->lock);
        // Entry 0 gathers the totals over the codes. A run that found nothing and used no ticks is
        // not counted as failed, so it does not lower the average cost heurmgr_budget works with.
        for (HeurStatEntry *e : {&stats->entry[code], &stats->entry[0]}) {
          if (got) ++e->found;
          else if (used != 0) ++e->failed;
          e->ticks += used;
          if (!got) e->ticks_failed += used;
        }
        zlvlock_rw_unlock(&stats->lock);
      }
    }
  }
  if (got) {
    if (state->nodelog != nullptr && w != nullptr) {
      const int r = mipnodelog_node(env, state->nodelog, state, w, nodelp, node, obj, node_offset,
                                    state->stats.lp_iterations + iter_offset, 1);
      if (s == 0) s = r;
    }
    // The stop test runs even when the node log failed, but the earliest nonzero status is the one
    // returned.
    const int r = heurmgr_check_stop(env, mip, state, w != nullptr ? w->solution_limit : kUnlimited);
    if (s == 0) s = r;
  } else if (simparam::int_or<2115>(env, 0) != 0) {
    const int r = heurmgr_check_stop(env, mip, state, w != nullptr ? w->solution_limit : kUnlimited);
    if (s == 0) s = r;
  }
  if (found != nullptr) *found = got;
  if (objective != nullptr) *objective = got ? obj : 1e75;
  if (pushed) callback_limits_pop(env);
  // The node log and stop test ran with the frame still pushed, so a deterministic-time status
  // from them is cleared as well.
  if (callback_is_dettime_status(s)) s = 0;
  if (w != nullptr) --w->heur_depth;
  return s;
}

int heurmgr_check_stop(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int64_t solution_limit) {
  if (env == nullptr || state == nullptr) return 1004;
  const int32_t phase = mip != nullptr ? solpool_populate_phase(mip) : 0;
  // The populate limit counts the solutions of the search's own pool.
  const SolutionPool *pool = static_cast<const SolutionPool *>(state->pool);
  const bool populating = pool != nullptr && (phase == 1 || phase == 2);
  if (populating) {
    // With the default limit of 20, counts of 12, 5 and 3 reach it and give 128.
    const int64_t n = int64_t(solpool_store_count(pool)) + solpool_num_replaced(pool) + solpool_base_count(pool);
    if (n >= zlvparams_count_or(env, ZLV_PARAM_POPULATELIM, 20)) return 128;
  }
  double B = state->info.global_lower_bound;
  if (state->tracker != nullptr) B = std::max(B, mipzbest_get_bound(state->tracker));
  // As in the search's own stop test, the gap is judged by the tracker's
  // uncapped bound, and one the capped bound leaves open goes on.
  double Bu = state->info.global_lower_bound;
  if (state->tracker != nullptr) Bu = std::max(Bu, mipzbest_get_bound_uncapped(state->tracker));
  // The uncapped bound must close the gap, and a differing finite capped bound must not leave it
  // open.
  const bool closed = mipbb_bound_is_open(env, state, Bu) == 0 &&
                      !(B != Bu && B < 1e75 && mipbb_bound_is_open(env, state, B) != 0);
  if (closed) {
    // In phase 2 a closed gap ends with 130 if either pool gap parameter is below 1e75, otherwise
    // 129. Phase 1 falls through to 101 or 102.
    if (populating && phase == 2)
      return simparam::dbl_or<ZLV_PARAM_SOLNPOOLGAP>(env, 1e75) < 1e75 ||
                     simparam::dbl_or<ZLV_PARAM_SOLNPOOLAGAP>(env, 1e75) < 1e75
                 ? 130
                 : 129;
    const double c = state->incumbent != nullptr ? mipincum_get_cutoff(state->incumbent) : 1e75;
    // With a cutoff of 100, a bound of 100 gives 101; a bound of 99.99 that still counts as closed
    // gives 102.
    return c <= B ? 101 : 102;
  }
  const int term = callback_check_termination(env);
  if (term != 0) return callback_map_lp_status_to_mip(term);
  // While populating, the solution limits below do not apply; the populate limit above takes their
  // place.
  if (populating) return 0;
  const int64_t u = state->incumbent != nullptr ? mipincum_get_update_count(state->incumbent) : 0;
  if (u >= solution_limit) return 104;
  if (state->incumbent != nullptr && mipincum_has_solution_or_status(state->incumbent) != 0 &&
      u >= zlvparams_count_or(env, ZLV_PARAM_POLISHAFTERINTSOL, kUnlimited))
    return 104;
  return 0;
}
