// Branch-and-cut phase: the entry with the soft tree-memory limit, the
// team driver with its fold-back into the master search state, the worker
// loop, the stop decision and the small holder and flag operations.
#include "zelvo/mip/mipbb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipdisk.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsnap.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

const MipHeurLink *mipheur_link = nullptr;
// Filled at library start-up by the structure modules.
const MipBbLink *mipbb_link = nullptr;

namespace {

constexpr int kHiddenSoftTreeMem = 2158;
constexpr int kHiddenNoChildPrune = 2114;

MipRunStats *stats_of(MipSearchState *s) { return s != nullptr ? static_cast<MipRunStats *>(s->runstats) : nullptr; }

bool has_solution(const MipSearchState *s) {
  return s != nullptr && s->incumbent != nullptr && s->incumbent->record != nullptr &&
         mipincum_has_solution(s->incumbent) != 0;
}

// The node store of the search, made on first need, and its settings.
int configure_store(ZLVENV *env, MipSearchState *s, int rule, double trelim) {
  char dir[PARAM_STR_SIZE] = {0};
  zlvparams_get_str(env, ZLV_PARAM_WORKDIR, dir);
  const int varsel = zlvparams_int_or(env, ZLV_PARAM_VARSEL, 0);
  const int filemode = zlvparams_int_or(env, ZLV_PARAM_NODEFILEIND, 1);
  const double workmem = zlvparams_dbl_or(env, ZLV_PARAM_WORKMEM, 2048);
  const int64_t interval = zlvparams_long_or(env, ZLV_PARAM_BBINTERVAL, 7);
  int st = 0;
  if (s->nodestore == nullptr) {
    st = mipnode_storenew(env, &s->nodestore, 128, rule, varsel, filemode, workmem, trelim, dir);
    if (st == 0 && s->nodestore != nullptr) s->nodestore->bb_interval = interval;
  } else {
    st = mipnode_storesettings(env, s, rule, varsel, filemode, dir, workmem, trelim, interval);
  }
  if (st == 0 && s->nodestore != nullptr && s->nodestore->list != nullptr)
    st = mipnodel_pendingnew(env, s->nodestore->list, 1);
  return st;
}

// The node a stopped worker holds is kept in packed form so that a later
// call can load it like any stored node.
int keep_held(ZLVENV *env, MipBcMonitor *m, MipNode *node) {
  if (node->state == 'T') {
    m->held = node;
    return 0;
  }
  MipWorkerContext *w = m->worker;
  MipPackLists lists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                     static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
  MipPackInfo *info = nullptr;
  int st = mippack_attach(env, m->lp, &info);
  if (st == 0) st = mippack_packnode(env, m->node_lp, m->mipdata, m->lp->lpdata->ctype, node, &lists, 0);
  if (st != 0 || node->state != 'T') {
    if (MipRunStats *rs = stats_of(m->search)) mipstat_node_done(env, rs, node, 6);
    mipnode_free(env, &node);
    return st == 1001 ? 9012 : (st != 0 ? st : 9012);
  }
  m->held = node;
  return 0;
}

// A restart asked for by a worker gives way to a limit reached meanwhile.
int restart_or_limit(ZLVENV *env, ZLVLP *lp, MipSearchState *s, int status) {
  if (status != 201) return status;
  const int st = mipbb_tree_stop(env, lp, s, 0.0);
  return st > 0 ? mip_merge_status(status, st) : status;
}

}  // namespace

// ---- Flags and holder operations --------------------------------------------------

// The flags are read and set by every worker of a team.
int mipbb_stop_requested(const MipBcMonitor *m) {
  return std::atomic_ref<int>(*m->stop_flag).load(std::memory_order_acquire);
}
void mipbb_request_stop(MipBcMonitor *m) { std::atomic_ref<int>(*m->stop_flag).store(1, std::memory_order_release); }
void mipbb_flag_failure(MipBcMonitor *m) {
  std::atomic_ref<int>(*m->failure_flag).store(1, std::memory_order_release);
}

void mipbb_count_processed(MipWorkerContext *w, int64_t nodes) {
  if (w == nullptr || nodes <= 0) return;
  w->node_numbers[0] += nodes * std::max<int64_t>(w->node_stride, 1);
  w->node_numbers[1] += nodes;
}

int64_t mipbb_stamp_a(const MipWorkerContext *w) {
  return w != nullptr ? std::max<int64_t>(0, w->node_numbers[0]) : 0;
}
int64_t mipbb_stamp_b(const MipWorkerContext *w) { return w != nullptr ? w->node_numbers[1] : 0; }

MipNode *mipbb_holder_take(MipChildHolder *h, int32_t slot) {
  if (slot < 0 || slot >= 6) return nullptr;
  MipNode *n = h->slots[slot];
  if (n != nullptr) {
    h->slots[slot] = nullptr;
    --h->count;
  }
  return n;
}

bool mipbb_child_pruned(const MipSearchState *state, const MipNode *n, double cutoff) {
  if (cutoff <= state->info.global_lower_bound) cutoff = -1e75;
  return n->bound >= cutoff;
}

void mipbb_prune_children(ZLVENV *env, MipChildHolder *h, MipSearchState *state, double cutoff) {
  for (int32_t k = 0; k < 6; ++k) {
    MipNode *n = h->slots[k];
    if (n == nullptr || !mipbb_child_pruned(state, n, cutoff)) continue;
    mipbb_holder_take(h, k);
    if (MipRunStats *rs = stats_of(state)) mipstat_node_done(env, rs, n, 2);
    mipnode_free(env, &n);
  }
}

double mipbb_searchbound(ZLVENV *env, MipSearchState *state, const MipChildHolder *h) {
  // The tree bound reads the file blocks' bounds; the scan is charged here.
  const MipNodeStore *ns = state->nodestore;
  if (ns != nullptr && ns->rule != 1 && ns->block_count > 0)
    if (DetClock *c = detmt_env_clock(env)) detclock_charge(c, uint64_t(ns->block_count));
  return mipbb_tree_bound(state, h);
}

int mipbb_stop_twin(const MipSearchState *state, int status) {
  if (!has_solution(state)) return status;
  switch (status) {
    case 108: return 107;
    case 132: return 131;
    case 114: return 113;
    case 106: return 105;
    case 112: return 111;
    case 204: return 203;
    default: return status;
  }
}

// ---- Stop decision ---------------------------------------------------------------

int mipbb_tree_stop(ZLVENV *env, ZLVLP *lp, MipSearchState *s, double extra) {
  const int st = mipbb_check_stop(env, lp, s, nullptr, -1, extra);
  return st > 0 ? mipbb_stop_twin(s, st) : st;
}

// ---- Worker ----------------------------------------------------------------------

void mipbb_worker(ZLVENV *env, MipBcMonitor *m) {
  (void)env;
  ZLVENV *wenv = m->worker_env;
  MipSearchState *s = m->search;
  MipChildHolder holder;
  mipbb_holder_init(&holder, m->held);
  m->held = nullptr;
  MipBcBatch batch{-1, -1, -1, ~uint64_t(0), 9223372036800000000LL, 0, -1e75, 1e75};
  BranchRecord *records = nullptr;
  int32_t record_count = 0;
  // Children are packed by the column buckets of the searched problem;
  // child creation also asks the node LP for a block of its own.
  MipPackInfo *info = nullptr;
  int st = mippack_attach(wenv, m->lp, &info);
  if (st == 0 && m->node_lp->mipdata == nullptr) st = mip_newmipdata(wenv, &m->node_lp->mipdata, 0);
  const bool progress = ouris_has_legacy_mip_callbacks(wenv) != 0;
  // Bounds cached under node ids of an earlier search never serve this one.
  mipbb_link->mipminip_reset_node_cache(m->worker);
  // A work array that throws in a node ends the search with 1001; the
  // nodes still go back below, so that the search state stays whole.
  try {
    while (st == 0) {
      if (progress) {
        // The legacy callbacks' progress context once per pass.
        MipRunContext run;
        mipbbusr_fillctx(&run, wenv, m->user, m->lp, s, m->node_lp, m->mipdata, 0);
        if (mipbbusr_callcb(wenv, &run, m->worker, kMipCbProgress, 1, 1) != 0) {
          st = mipbb_stop_twin(s, 114);
          break;
        }
        if (has_solution(s) && zlvparams_int_or(wenv, kHiddenNoChildPrune, 0) == 0)
          mipbb_prune_children(wenv, &holder, s, mipbb_cutoff_locked(wenv, s));
      }
      const double extra = s->nodestore != nullptr ? mipnode_store_membytes(s->nodestore) : 0.0;
      mipzbest_set_own(s->tracker, mipbb_searchbound(wenv, s, &holder));
      // The generic callback's global-progress context.
      const GenericCallback *g = m->user != nullptr ? m->user->active_callback : nullptr;
      if (g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) != 0) {
        PostedList posted{nullptr, nullptr, 0};
        st = callback_invoke_ctx16(wenv, m->user, s, s, g->func, g->handle, &wenv->cb_context, &posted,
                                   ZLVCB_FLAG_MIP);
        callback_free_ctx8_list_untimed(wenv, &posted);
        if (st != 0) {
          st = mipbb_stop_twin(s, st);
          break;
        }
      }
      st = mipbb_tree_stop(wenv, m->lp, s, extra);
      if (st == -5) st = 0;
      if (st != 0 || mipbb_stop_requested(m)) break;
      if (holder.count == 0 && mipnode_storecount(s->nodestore) == 0) break;  // the tree is exhausted
      // The in-tree schedule: the ticket of the last round goes back, a due
      // check decides, and a ticket left is taken.
      mipbb_special_release(s, &m->special_taken);
      if (s->info.special_running == 0 && s->info.special_tickets == 0 &&
          mipbb_schedule_decide(wenv, m->lp, s, m->worker, &holder, 1).outcome == MIPSCHED_RESTART) {
        st = 201;  // the driver restarts
        break;
      }
      const int action = mipbb_special_take(s, &m->special_taken);
      if (action >= 2) {
        st = mipbb_special_run(m, action);
        continue;
      }
      MipNodeModes modes;
      mipbb_node_modes_apply(m->worker, m->special_taken, &modes);
      st = mipbb_processnode(m, &batch, &holder, &records, &record_count);
      mipbb_node_modes_restore(m->worker, &modes);
      if (st == -5 || st == 202) st = 0;
      if (*m->abort_flag != 0 && st == 0) st = 114;
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (st != 0) mipbb_request_stop(m);
  mipbb_special_release(s, &m->special_taken);
  // Hand back the node being processed; other children go to the store
  // through this thread's pending list.
  MipNode *cur = mipbb_holder_pop(&holder);
  const MipNodeList *list = s->nodestore != nullptr ? s->nodestore->list : nullptr;
  const bool pending = list != nullptr && list->pending != nullptr && list->workers >= 1;
  for (int32_t k = 0; k < 6; ++k) {
    MipNode *n = mipbb_holder_take(&holder, k);
    if (n == nullptr) continue;
    int rc = 1;
    if (n->state == 'T') {
      rc = pending ? mipnode_storeinsert(wenv, s, 0, n) : 1;
      if (rc != 0) rc = mipnode_storepush(wenv, s, &n, mipnode_priority(wenv, s, n));
    }
    if (rc != 0) {
      if (MipRunStats *rs = stats_of(s)) mipstat_node_done(wenv, rs, n, 6);
      mipnode_free(wenv, &n);
      if (st == 0 || st >= 100) st = 9012;
    }
  }
  if (pending) {
    const int fst = mip_nomem_to_internal(mipnode_storeflush(wenv, s, 0));
    if (fst != 0 && (st == 0 || st >= 100)) st = fst;
  }
  if (cur != nullptr) {
    const int kst = keep_held(wenv, m, cur);
    if (kst != 0 && (st == 0 || st >= 100)) st = kst;
  }
  mipbrnch_freebranches(wenv, &records, record_count);
  // The worker's heuristic schedule goes on in the search state.
  mipheur_link->heurmgr_randstate_from_worker(s, m->worker);
  m->final_status = st;
}

// ---- Team driver -----------------------------------------------------------------

int mipbb_branchandcut(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume) {
  MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  if (s == nullptr || w == nullptr || lp->presolved == nullptr) return 1004;
  if (s->tracker != nullptr) s->info.global_lower_bound = std::max(s->info.global_lower_bound, mipzbest_get_bound(s->tracker));
  // Cuts still in the pool's thread slot go to its common list and the
  // node LP before the workers copy them.
  if (s->cutpool1 != nullptr && s->cutpool1->nslots > 0 && s->cutpool1->staged == nullptr) {
    int cst = mipcpool_mergeslot(env, s->cutpool1, 0, w->nodes_processed > 0 ? 1 : 0, &w->cut_readpos, nullptr);
    if (cst == 0) cst = mipcpool_flushslot(env, lp->presolved, s->cutpool1, 0);
    if (cst != 0) return cst;
  }
  // The maps of the optimised problem's presolve record are built here,
  // so that workers crushing and uncrushing through it only read them; the
  // form lists too, which a presolve repeated at the root drops.
  if (const int pst = preadv_prepare_origmaps(env, user); pst != 0) return pst;
  if (const int pst = preadv_prepare_caches(env, user); pst != 0) return pst;
  // The team has the worker context's thread count; without a thread team
  // the search runs on this thread.
  const int32_t threads = w->threads > 1 && env->team_context != nullptr ? w->threads : 1;
  if (threads > 1) {
    int st = restart_or_limit(env, lp, s, mipbb_team_search(env, user, lp, resume, threads));
    if (s->tracker != nullptr) {
      double b = mipbb_searchbound(env, s, nullptr);
      if (*resume != nullptr) b = std::min(b, (*resume)->bound);
      mipzbest_set_own(s->tracker, b);
    }
    s->info.bc_threads = threads;
    s->stats.open_nodes = mipnode_storecount(s->nodestore) + (*resume != nullptr ? 1 : 0);
    const int lst = mipnodelog_flush(env, s, lp, w);
    if (st == 0) st = lst;
    return st;
  }
  const int32_t n = 1;
  debug_lock_wait_reset(env);
  mipnode_storesetworkers(s->nodestore, n);
  if (s->tracker != nullptr) {
    const int cst = mipzbest_set_children(env, s->tracker, 1);
    if (cst != 0) return cst;
  }
  s->node_seq = (s->node_seq + n - 1) / n * n;
  int stop = 0;
  MipBcMonitor m{};
  m.env = env;
  m.user = user;
  m.lp = lp;
  m.master = s;
  m.stop_flag = &stop;
  m.failure_flag = &stop;
  m.thread = 0;
  m.threads = n;
  m.worker_env = env;
  m.node_lp = lp->presolved;
  m.mipdata = lp->mipdata;
  m.worker = w;
  m.search = s;
  m.abort_flag = &m.own_abort;
  m.held = *resume;
  *resume = nullptr;
  // Node ids come from the search's counter (the root has id 0); node
  // numbers continue the search's progress counters.
  w->next_node = std::max(w->next_node, s->node_seq);
  w->node_stride = 1;
  w->node_numbers[0] = s->timing.progress[0];
  w->node_numbers[1] = s->timing.progress[1];
  mipbb_worker(env, &m);
  // The held node went back with the monitor (a node that threw in its
  // processing never cleared the pointer).
  mipbb_setworkerslot(w, nullptr);
  s->node_seq = std::max(s->node_seq, w->next_node);
  s->timing.progress[0] = std::max(s->timing.progress[0], w->node_numbers[0]);
  s->timing.progress[1] = std::max(s->timing.progress[1], w->node_numbers[1]);
  int st = restart_or_limit(env, lp, s, m.final_status);
  // Fold back: the held node is the node to resume when it can still
  // improve the incumbent; otherwise it is pruned.
  if (m.held != nullptr) {
    const double p = s->incumbent != nullptr ? mipincum_get_prune_value(s->incumbent) : 1e75;
    if (m.held->bound < p) {
      *resume = m.held;
    } else {
      if (MipRunStats *rs = stats_of(s)) mipstat_node_done(env, rs, m.held, 2);
      mipnode_free(env, &m.held);
    }
    m.held = nullptr;
  }
  s->stats.open_nodes = mipnode_storecount(s->nodestore) + (*resume != nullptr ? 1 : 0);
  if (s->tracker != nullptr) {
    mipzbest_set_children(env, s->tracker, 0);
    double b = mipbb_searchbound(env, s, nullptr);
    if (*resume != nullptr) b = std::min(b, (*resume)->bound);
    mipzbest_set_own(s->tracker, b);
  }
  mipsoln_timing_accumulate(&s->info, n, m.sync_time, debug_lock_wait_seconds(env), std::max(0.0, m.wait_time));
  s->info.bc_threads = n;
  st = mipbb_final_progress(env, user, lp, st);
  const int lst = mipnodelog_flush(env, s, lp, w);
  if (st == 0) st = lst;
  return st;
}

// ---- Phase entry -----------------------------------------------------------------

int mipbb_run(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume) {
  MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  if (s == nullptr || w == nullptr) return 1004;
  const double soft = zlvparams_dbl_or(env, kHiddenSoftTreeMem, 1e75);
  const double hard = zlvparams_dbl_or(env, ZLV_PARAM_TRELIM, 1e75);
  const int32_t sel0 = w->node_select;
  s->timing.root_ticks = int64_t(detmt_round_up_nice5(uint64_t(std::max<int64_t>(s->timing.root_ticks, 0))));
  s->timing.root_lp_ticks = int64_t(detmt_round_up_nice5(uint64_t(std::max<int64_t>(s->timing.root_lp_ticks, 0))));
  callback_call_info_hook(env, 12);
  // The coefficient-reduction cache of presolve is not needed in the tree
  // (a later presolve builds it again).
  if (user != nullptr && user->presolve != nullptr && user->presolve->coef_reduce_work != nullptr) {
    auto *cache = static_cast<CoefReductionCache *>(user->presolve->coef_reduce_work);
    preutil_mip_link->mippreredcoef_free(env, &cache);
    user->presolve->coef_reduce_work = nullptr;
  }
  s->trouble.code = 0;
  s->trouble.detail = -1;
  const bool apply_soft = hard > soft && sel0 != 0;
  int st = configure_store(env, s, sel0, apply_soft ? soft : hard);
  if (st == 0) st = mipbb_branchandcut(env, user, lp, resume);
  if (st == 0 || st >= 100) {
    if (apply_soft && (st == 111 || st == 112)) {
      if (s->info.depth_first == 0 && w->display >= 2) {
        ZLVCHNL *ch = env_results_channel(env);
        message_printf(env, ch, "\nReached tree memory soft limit of %.2f MB.\n", soft);
        message_printf(env, ch, "Switching to depth first search.\n\n");
      }
      s->info.depth_first = 1;
      w->node_select = 0;
      st = configure_store(env, s, 0, hard);
      if (st == 0) st = mipbb_branchandcut(env, user, lp, resume);
    }
  }
  callback_call_info_hook(env, 13);
  if (w->node_select != sel0 || apply_soft) {
    w->node_select = sel0;
    const int rst = configure_store(env, s, sel0, hard);
    if (st == 0) st = rst;
  }
  return st;
}
