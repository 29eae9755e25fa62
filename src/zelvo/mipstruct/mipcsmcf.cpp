// Multi-commodity-flow cut separator: the network list of the search state
// (found once, shared with clones), the per-call work record, the cut sets
// of every network and the selection of the best cuts into the pool slot.
#include "zelvo/mipstruct/mipcsmcf.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcutsel.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

// Runs one separation call of multi-commodity-flow cuts and keeps the network list it depends on.
// The list belongs to the search state: a caller takes the one held there or detects a fresh one
// and installs it, and an empty list is kept too, so a fruitless detection is not repeated.
// Separation loads the context, sets up a work record, passes the networks to the cut set code
// until a target or a work limit is met, then selects from the collected cuts and puts them into
// the pool slot. The record, its cut list and its two base rows live for one call.
void mipcsmcf_free_network(ZLVENV *env, McfNetwork **net) {
  if (net == nullptr || *net == nullptr) return;
  zlvsys_free(env->allocator, net);
}

void mipcsmcf_free_networks(ZLVENV *env, McfNetworkList **list) {
  if (list == nullptr || *list == nullptr) return;
  McfNetworkList *l = *list;
  if (l->items != nullptr) {
    for (int32_t k = 0; k < l->count; ++k) mipcsmcf_free_network(env, &l->items[k]);
    zlvsys_free(env->allocator, &l->items);
  }
  zlvsys_free(env->allocator, list);
}

// Takes no lock itself; read_list and install_list wrap it in one. Null and an empty list mean
// different things to the callers: null lets detection run, a count of 0 ends the work at once.
const McfNetworkList *mipcsmcf_state_networks(const MipSearchState *state) {
  return state != nullptr ? static_cast<const McfNetworkList *>(state->slots[MIPSLOT_MCF].data) : nullptr;
}

namespace {

// The list under the search state's lock (read), or null.
const McfNetworkList *read_list(ZLVENV *env, MipSearchState *state) {
  // The lock is used only once the state has marked it ready. If locking fails, the read goes
  // ahead without it, and the flag keeps the unlock from running on a lock that was not taken.
  const bool locked = state->access_ready && zlvlock_rw_rdlock(env, &state->access) == 0;
  const McfNetworkList *l = mipcsmcf_state_networks(state);
  if (locked) zlvlock_rw_unlock(&state->access);
  return l;
}

// Installs fresh under the write lock unless another thread was first; the
// installed list is returned and fresh is freed when it lost.
const McfNetworkList *install_list(ZLVENV *env, MipSearchState *state, McfNetworkList *fresh) {
  const bool locked = state->access_ready && zlvlock_rw_wrlock(env, &state->access) == 0;
  // The slot must be looked at again under the write lock: detection ran without it, so another
  // thread may have installed its list since the caller saw null.
  const McfNetworkList *l = mipcsmcf_state_networks(state);
  if (l == nullptr) {
    mipsoln_replace_mcfdata(env, state, fresh);
    l = fresh;
    // The state owns the list from here on. Clearing fresh turns the free after the unlock into a
    // no-op for the winner, while a loser's list is still released there.
    fresh = nullptr;
  }
  if (locked) zlvlock_rw_unlock(&state->access);
  mipcsmcf_free_networks(env, &fresh);
  return l;
}

}  // namespace

int mipcsmcf_root_detect(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state) {
  // Missing input counts as nothing to do and gives 0, unlike mipcsmcf_separate, which answers
  // 1004.
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 0;
  if (state->cuts.mcf < 0 || mipcsmcf_state_networks(state) != nullptr) return 0;
  const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
  // Very wide or very large models are passed over without recording a list. For example, 150000
  // columns over 100 rows give a ratio of 1500 and return here. The small addend keeps the divisor
  // above zero.
  if (n > 200000 || m <= 0 || double(n) / (m + 1e-10) > 1000) return 0;
  McfNetworkList *fresh = nullptr;
  const int st = mipcsmcf_detect_networks(env, lp, node, state, &fresh);
  if (st != 0) return st;
  const McfNetworkList *l = install_list(env, state, fresh);
  // Nothing to separate: the rounds leave the family out.
  if (l != nullptr && l->count == 0) state->cuts.mcf = -1;
  return 0;
}

int mipcsmcf_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, SeparationContext *ctx,
                      MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                      int32_t *cuts_out, int64_t *nz_out) {
  // The outputs are cleared before the first return, so an early exit or an error reports zero
  // cuts and zero nonzeros.
  if (cuts_out != nullptr) *cuts_out = 0;
  if (nz_out != nullptr) *nz_out = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  DetClock *clock = detmt_env_clock(env);
  const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
  if (n > 200000 || m <= 0) return 0;
  const double ratio = double(n) / (m + 1e-10);
  if (ratio < 0 || ratio > 1000) return 0;
  // Looked up before the context is loaded, so a state already known to have no networks costs
  // nothing more than this read.
  const McfNetworkList *seen = read_list(env, state);
  if (seen != nullptr && seen->count == 0) return 0;
  if (ctx == nullptr) return 1004;
  int st = mipcck_load_context(env, ctx, lp, node, state, worker, 0);
  if (st != 0) return st;
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr) return 1004;
  const McfNetworkList *list = seen;
  if (list == nullptr) {
    // No list yet: detection runs here without the lock, and install_list settles a race. The list
    // it returns may be another thread's, so fresh must not be used afterwards.
    McfNetworkList *fresh = nullptr;
    st = mipcsmcf_detect_networks(env, lp, node, state, &fresh);
    if (st != 0) return st;
    list = install_list(env, state, fresh);
  }
  if (list == nullptr || list->count == 0) return 0;
  // Value initialization clears the pointers first, since the cleanup at the end runs for all
  // three objects even when creating one of them failed.
  McfSepWork w{};
  w.lp = lp;
  w.state = state;
  w.ctx = ctx;
  w.slot = slot;
  w.nrows = m;
  std::vector<double> dual;
  try {
    dual.assign(size_t(m), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  w.dual = dual.data();
  st = mipcpool_newcutlist(env, 1000, 10000, kCutDupNone, 0, nullptr, &w.list);
  if (st == 0) st = mipcck_cutrow_new(env, &w.A, ctx);
  if (st == 0) st = mipcck_cutrow_new(env, &w.B, ctx);
  if (st == 0 && node != nullptr) {
    // Without a node LP solution the duals stay zero.
    if (solution_compute(env, node, nullptr, nullptr, nullptr, w.dual, nullptr, nullptr, 0, m - 1, 0, -1) != 0)
      std::fill(dual.begin(), dual.end(), 0.0);
  }
  // Work limit and cut target: twice the budget so that selection has a
  // choice.
  const uint64_t lpwork = uint64_t(std::max<int64_t>(state->timing.root_lp_ticks, 0));
  // Saturates instead of wrapping: a count within 100000000 of the largest 64-bit value gives that
  // largest value, where a wrapped sum would put the deadline in the past.
  const uint64_t base = clock->count > ~uint64_t(0) - 100000000u ? ~uint64_t(0) : clock->count + 100000000u;
  const uint64_t deadline = detmt_count_add_scaled(lpwork, base, 0.1);
  // The comparison is done in double so that doubling cannot overflow an int. A budget of 500
  // gives a target of 1000; a zero or negative budget gives 0 and the loop below does not start.
  const int32_t target = 2.0 * double(cut_budget) >= 2100000000.0 ? 2100000000 : 2 * std::max(cut_budget, 0);
  int32_t found = 0;
  for (int32_t k = 0; st == 0 && k < list->count && found < target; ++k) {
    const McfNetwork *net = list->items[k];
    if (clock->count > deadline) break;
    // First pass, without a partition: the sets are single nodes. It comes first because the
    // second pass skips the sets this one has covered.
    st = mipcsmcf_separate_cutsets(env, &w, net, nullptr, deadline, target, &found);
    if (st != 0 || clock->count > deadline) break;
    // With three nodes or fewer, a proper nonempty subset is a single node or the complement of
    // one, so unions of groups would add nothing new.
    if (net->nnodes > 3) {
      McfNodePartition *part = nullptr;
      st = mipcsmcf_partition_nodes(env, &w, net, &part, clock);
      if (st == 0) st = mipcsmcf_separate_cutsets(env, &w, net, part, deadline, target, &found);
      // Reached also when partitioning or separating failed; part is then null or a finished
      // partition, and the free accepts both.
      mipcsmcf_free_partition(env, &part);
    }
  }
  int32_t added = 0;
  int64_t nz = 0;
  if (st == 0 && w.list != nullptr && w.list->count > 0) {
    CutSelectArgs args{};
    // Cuts are judged at the worker's point when it has one, otherwise at the point of the
    // context.
    args.x = worker != nullptr && worker->x != nullptr ? worker->x : ctx->x;
    args.lb = state->glb;
    args.ub = state->gub;
    args.rel_violation = 0.001;
    args.min_efficacy = 0.001;
    args.ref_floor = -1e75;
    args.min_orthogonality = 0.1;
    args.dj = ctx->redcost;
    args.ncols = n;
    args.skip = 0;
    // Selection cuts back to the caller's real budget; the doubled target only widened the choice.
    args.row_limit = cut_budget;
    args.first_limit = cut_budget;
    args.nz_budget = nz_budget;
    args.support_limit = 2100000000;
    args.sign = 1;
    st = mipcpool_selectcuts(env, w.list, &args);
  }
  if (st == 0 && w.list != nullptr && pool != nullptr && w.list->count > 0)
    st = mipcpool_addlisttoslot(env, pool, slot, w.list, &added, &nz);
  mipcpool_freecutlist(env, &w.list);
  mipcck_free_slot(env, &w.A);
  mipcck_free_slot(env, &w.B);
  // Errors leave after the cleanup but before the outputs are written, so the counts stay at the
  // zeros set on entry.
  if (st != 0) return st;
  if (cuts_out != nullptr) *cuts_out = added;
  if (nz_out != nullptr) *nz_out = nz;
  return 0;
}

int mipcsmcf_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                            void *sepctx, int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget,
                            int64_t *nz_budget) {
  if (node == nullptr || state == nullptr || cut_budget == nullptr || nz_budget == nullptr) return 0;
  if (state->cuts.mcf < 0 || (!at_root && state->cuts.mcf != 2)) return 0;
  const McfNetworkList *l = mipcsmcf_state_networks(state);
  // An empty list ends the round before a context is prepared.
  if (l != nullptr && l->count == 0) return 0;
  // The limits are copied here, so the callback works with fixed values while the budgets
  // themselves are handed to mipcck_with_context by pointer.
  const int32_t limit = std::min(*cut_budget, each_limit);
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                             [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                               return mipcsmcf_separate(env, lp, node, state, ctx, worker, limit, nz_limit,
                                                        state->cutpool1, slot, added, nz);
                             });
}
