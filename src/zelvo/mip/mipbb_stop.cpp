// Stop test of the branch-and-cut search and the polish-after time limits.
#include <cmath>

#include "zelvo/simplex/stubs_link.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/simplex/simparam.h"


namespace {

// Default for the count limits. A worker limit at or above it does not by itself cause the
// counters to be read in the stop test.
constexpr int64_t kUnlimited = 9223372036800000000LL;


// A store with an installed incumbent counts even when it holds no values.
bool solution_or_status(const MipSearchState *state) {
  return state->incumbent != nullptr &&
         (mipincum_has_solution_or_status(state->incumbent) != 0 || mipincum_has_solution(state->incumbent) != 0);
}

// Chooses between paired status codes such as 101 and 103. The looser test above switches on the
// polish-after limits and the objective stop.
bool has_solution(const MipSearchState *state) {
  return state->incumbent != nullptr && mipincum_has_solution(state->incumbent) != 0;
}

// The gap test of the stop test: 1 when bound b closes the gap.
bool gap_closed(ZLVENV *env, MipSearchState *state, double b) { return mipbb_bound_is_open(env, state, b) == 0; }

}  // namespace

void mipbb_push_polish_limits(ZLVENV *env, MipSearchState *state) {
  if (state == nullptr || !solution_or_status(state)) return;
  callback_limits_tighten(env, simparam::dbl_or<ZLV_PARAM_POLISHAFTERTIME>(env, 1e75),
                          simparam::dbl_or<ZLV_PARAM_POLISHAFTERDETTIME>(env, 1e75));
}

// Replaces the limits rather than tightening them, because a polish-after limit may lie below the
// user's own time limit and a further tightening could not raise it again.
void mipbb_restore_time_limits(ZLVENV *env) {
  callback_limits_replace(env, simparam::dbl_or<ZLV_PARAM_TILIM>(env, 1e75),
                          simparam::dbl_or<ZLV_PARAM_DETTILIM>(env, 1e75));
}

// Returns 0 to go on, or the status to stop with. The first test that holds decides, so a closed
// gap is reported ahead of a node limit reached at the same moment. Without a worker the solution,
// iteration and node limits are skipped.
int mipbb_check_stop(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runctx, int cbarg, double extra_bytes) {
  if (env == nullptr || state == nullptr) return 1002;
  // Crossed global bounds (a learned empty clause): nothing of interest is
  // left, so the incumbent is optimal or the problem infeasible.
  if (mipbb_link->mipconflict_global_infeasible(state)) {
    if (state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
    return has_solution(state) ? 101 : 103;
  }
  MipWorkerContext *w = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  const double glb = state->info.global_lower_bound;
  double b = glb;
  if (state->tracker != nullptr) b = std::fmax(b, mipzbest_get_bound_uncapped(state->tracker));

  mipbb_push_polish_limits(env, state);

  // The legacy MIP callback (and with cbarg the informational ones) may
  // abort the search.
  if (cbarg >= 0 && ouris_has_legacy_mip_callbacks(env)) {
    // Stands in when the caller passes no run context, and lives only as long as the callback
    // needs it.
    MipRunContext own;
    auto *rc = static_cast<MipRunContext *>(runctx);
    if (rc == nullptr) {
      mipbbusr_fillctx(&own, env, nullptr, lp, state, lp != nullptr ? lp->presolved : nullptr,
                       lp != nullptr ? lp->mipdata : nullptr, 0);
      rc = &own;
    }
    if (mipbbusr_callcb(env, rc, w, kMipCbProgress, 1, cbarg) != 0) return callback_map_lp_status_to_mip(13);
  }

  const int term = callback_check_termination(env);
  if (term != 0) return callback_map_lp_status_to_mip(term);

  const int32_t phase = lp != nullptr ? solpool_populate_phase(lp) : 0;
  const bool populating = phase == 1 || phase == 2;
  // The populate limit counts the solutions of the search's own pool.
  const SolutionPool *pool = static_cast<const SolutionPool *>(state->pool);
  if (populating && pool != nullptr) {
    // For example, 12 stored, 5 replaced and 3 base solutions make 20, which meets the default
    // limit and returns 128.
    const int64_t n = int64_t(solpool_store_count(pool)) + solpool_num_replaced(pool) + solpool_base_count(pool);
    if (n >= zlvparams_count_or(env, ZLV_PARAM_POPULATELIM, 20)) return 128;
  }

  // The incumbent store holds the search's copies of hidden 2113 and 2115.
  const MipIncumbentStore *store = state->incumbent;
  const int32_t h2113 = store != nullptr ? store->node_report_mode : simparam::int_or<2113>(env, 0);
  const int32_t h2115 = store != nullptr ? store->relaxed_cutoff_on : simparam::int_or<2115>(env, 0);
  if (h2113 >= 0 && h2115 == 0 && gap_closed(env, state, b)) {
    double b2 = glb;
    if (state->tracker != nullptr) b2 = std::fmax(b2, mipzbest_get_bound(state->tracker));
    // The bound from mipzbest_get_bound_uncapped closed the gap above. When the one from
    // mipzbest_get_bound differs, is finite and still leaves it open, the result is -5 and not an
    // optimal status.
    if (b2 != b && b2 < 1e75 && !gap_closed(env, state, b2)) return -5;
    if (b2 >= 1e75) return has_solution(state) ? 101 : 103;
    if (phase == 2) {
      const bool inf = simparam::dbl_or<ZLV_PARAM_SOLNPOOLGAP>(env, 1e75) >= 1e75 &&
                       simparam::dbl_or<ZLV_PARAM_SOLNPOOLAGAP>(env, 1e75) >= 1e75;
      return inf ? 129 : 130;
    }
    // A cutoff raised by the barrier's accuracy above the incumbent is
    // met by a bound within that accuracy of it.
    const double inc = mipbb_incumbent_objective(state);
    // With an incumbent of 99 and a shift of 1e-6, acc is 2 * 100 * 1e-6 = 0.0002. If the cutoff
    // is no lower than 98.9998, a bound from there upwards gives 101 and a smaller one 102.
    const double acc = 2 * (std::fabs(inc) + 1) * mipincum_get_accuracy_shift(state->incumbent);
    const double c = mipbb_cutoff_locked(env, state);
    return (acc > 0 && inc < 1e75 ? std::fmin(c, inc - acc) : c) <= b2 ? 101 : 102;
  }

  const bool any = solution_or_status(state);
  const int64_t updates = state->incumbent != nullptr ? mipincum_get_update_count(state->incumbent) : 0;
  // Populating has its own solution limit above, so these two do not apply while it runs.
  if (!populating && w != nullptr) {
    if (updates >= w->solution_limit) return 104;
    if (any && updates >= zlvparams_count_or(env, ZLV_PARAM_POLISHAFTERINTSOL, kUnlimited)) return 104;
  }

  if (w != nullptr && (any || w->hidden2133 < kUnlimited || w->node_limit < kUnlimited)) {
    // Both counters are read under one read lock, so a writer that holds the lock cannot change
    // them in between. Without access_ready they are read with no lock.
    if (state->access_ready) zlvlock_rw_rdlock(env, &state->access);
    // Earlier work is added and the worker's offset taken off: 500 iterations now, 200 earlier and
    // an offset of 200 leave 500 to compare with the limit.
    const int64_t its = state->stats.lp_iterations + state->info.prev_iterations - w->prev_iterations;
    const int64_t nodes = state->stats.nodes + state->info.prev_nodes - w->prev_nodes;
    if (state->access_ready) zlvlock_rw_unlock(&state->access);
    if (its >= w->hidden2133) return has_solution(state) ? 203 : 204;
    if (nodes >= w->node_limit) return has_solution(state) ? 105 : 106;
    if (any && nodes >= zlvparams_count_or(env, ZLV_PARAM_POLISHAFTERNODE, kUnlimited)) return 105;
  }

  const double tree_limit = state->nodestore != nullptr ? state->nodestore->tree_limit : 1e75;
  if (tree_limit < 1e75) {
    // Only a size above the limit stops the search; one equal to it goes on.
    if (extra_bytes + mipnode_store_filebytes_packed(state->nodestore) > tree_limit)
      return has_solution(state) ? 111 : 112;
    return 0;
  }
  if (any && lp != nullptr && state->incumbent != nullptr && !stubs_link->zlvmultiobj_is_multiobj(lp)) {
    const int32_t sense = lp->lpdata != nullptr ? lp->lpdata->objsen : 1;
    // For a maximisation with sense -1, a stop of 500 and an objective of 510, the store holds
    // -510 and the test below gets -510 + 500 = -10, so 113 is returned. The defaults of -1e75 and
    // 1e75 mean that no stop is set.
    const double stop = sense >= 0 ? simparam::dbl_or<ZLV_PARAM_LOWEROBJSTOP>(env, -1e75)
                                   : simparam::dbl_or<ZLV_PARAM_UPPEROBJSTOP>(env, 1e75);
    const bool none = sense >= 0 ? stop <= -1e75 : stop >= 1e75;
    // The store keeps the objective in minimisation form.
    if (!none && mipincum_get_objval(state->incumbent) - double(sense) * stop <= 0) return 113;
  }
  return 0;
}
