// Tree search on a team of asynchronous workers. Every worker has its own
// node LP, worker context, search state and node store. A worker meets
// the master search state only under the team lock: there it merges what
// it found (incumbents, counters, pseudo-costs), exchanges best bounds,
// takes its batch of nodes and decides what to do next; the work itself
// (a dive of node processing) runs without the lock. Workers without work
// sleep at the idle gate until another worker wakes them. In deterministic
// mode the team lock admits workers in tick order and a sleeper resumes at
// the tick count of the worker that woke it, so every run takes the same
// decisions.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsnap.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/simparam.h"

namespace {

constexpr int kHiddenNoChildPrune = 2114;

std::atomic<int32_t> g_fail_start{-1};

MipRunStats *stats_of(MipSearchState *s) { return s != nullptr ? static_cast<MipRunStats *>(s->runstats) : nullptr; }

void node_done(ZLVENV *env, MipSearchState *s, MipNode **node, int reason) {
  if (MipRunStats *rs = stats_of(s)) mipstat_node_done(env, rs, *node, reason);
  mipnode_free(env, node);
}

uint64_t clock_now(ZLVENV *env) { return mt_clock_load(detmt_env_clock(env)); }

// A worker's per-run records besides its monitor.
struct TeamSlot {
  MipBcMonitor mon{};
  MipStatsSnapshot *snap = nullptr;  // the totals at the last merge
  KappaStats kappa_mark{};   // the worker's condition counts at the last merge
  MipRunStatsSnapshot *runsnap = nullptr;  // the statistics counters at the last merge
  MipCutMarks cut_marks{};   // the worker pool's type counts at the last merge
  // The entry counts of the master's and the worker's copies of the
  // search's three cut lists at the last merge.
  int32_t list_marks[3][2]{};
  bool packing = false;
  uint64_t run = 0;  // the team run, which the identities of the LP's cut rows belong to
};

// Numbers the team runs of the process.
std::atomic<uint64_t> g_team_runs{0};

// The worker's own copy of the master's statistics record, taken under the
// master record's read lock; the worker state owns it.
int copy_runstats(ZLVENV *wenv, TeamSlot *slot) {
  auto *mrec = static_cast<MipRunStats *>(slot->mon.master->runstats);
  if (mrec == nullptr) return 0;
  MipRunStats *copy = nullptr;
  mip_rwlock_rdlock_timed(wenv, &mrec->lock);
  int st = mipstat_copy(wenv, mrec, &copy);
  zlvlock_rw_unlock(&mrec->lock);
  if (st == 0) st = mipstat_snapshot_new(wenv, copy, &slot->runsnap);
  if (st != 0) {
    mipstat_free(wenv, &copy);
    return st;
  }
  slot->mon.search->runstats = copy;
  return 0;
}

void free_runstats(ZLVENV *wenv, TeamSlot *slot) {
  MipSearchState *ws = slot->mon.search;
  if (ws != nullptr && ws != slot->mon.master) {
    auto *r = static_cast<MipRunStats *>(ws->runstats);
    if (r != slot->mon.master->runstats) mipstat_free(wenv, &r);
    ws->runstats = nullptr;
  }
  mipstat_snapshot_free(wenv, &slot->runsnap);
}

// The start gate: every worker waits for the others' set-ups.
struct StartGate {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  int32_t left = 0;
};

struct TeamRun {
  TeamSlot *slots;
  StartGate *start;
  int32_t n;
  bool resuming;  // the first worker was given a node to resume
};

struct TaskArg {
  TeamRun *run;
  int32_t index;
};

// Cuts the worker's pool took since the last merge count for the master's
// pool, from which the search's cut counts are read.
void merge_pool_types(MipSearchState *M, MipSearchState *W, MipCutMarks *mark) {
  CutPool *mp = M->cutpool1, *wp = W->cutpool1;
  if (mp != nullptr && wp != nullptr && mp != wp) {
    const int32_t *wc = mipcpool_typecounts(wp);
    for (int t = 0; t < 30; ++t) {
      mipcpool_addtypecount(mp, t, wc[t] - mark->pool_types[t], 0);
      mark->pool_types[t] = wc[t];
    }
  }
}

// The worker's statistics snapshot, taken after its set-up. The condition
// statistics are left out: they merge through the worker's own marks.
MipStatsSnapshot *take_snapshot(ZLVENV *wenv, MipSearchState *ws, int *status) {
  MipStatsSnapshot *snap = mipsoln_snapshot_new(wenv, wenv, ws, status);
  if (snap != nullptr) mipkappa_stats_free(wenv, &snap->kappa);
  return snap;
}

// Packs a node whose processing started so that it can be stored and
// loaded elsewhere. 0, or 9012 when it cannot be kept (it is then freed).
int pack_started(ZLVENV *env, MipBcMonitor *m, MipNode **node) {
  if ((*node)->state == 'T') return 0;
  MipWorkerContext *w = m->worker;
  MipPackLists lists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                     static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
  const int st = mippack_packnode(env, m->node_lp, m->mipdata, m->lp->lpdata->ctype, *node, &lists, 0);
  if (st == 0 && (*node)->state == 'T') return 0;
  node_done(env, m->search, node, 6);
  return st == 0 || st == 1001 ? 9012 : st;
}

int push_node(ZLVENV *env, MipSearchState *s, MipNode **node) {
  const int st = mipnode_storepush(env, s, node, mipnode_priority(env, s, *node));
  if (st != 0 && *node != nullptr) {
    node_done(env, s, node, 6);
    return mip_nomem_to_internal(st);
  }
  return 0;
}

// The packing record of a worker's block, built from the searched
// problem's columns so that every worker packs nodes the same way.
int attach_packing(ZLVENV *env, ZLVLP *lp, MipData *md) {
  MipData *held = lp->mipdata;
  lp->mipdata = md;
  MipPackInfo *info = nullptr;
  const int st = mippack_attach(env, lp, &info);
  lp->mipdata = held;
  return st;
}

void detach_packing(ZLVENV *env, ZLVLP *lp, MipData *md) {
  MipData *held = lp->mipdata;
  lp->mipdata = md;
  mip_freepackinfo(env, lp);
  lp->mipdata = held;
}

// The pool whose common list the local cut lists index: the one whose
// active list holds the node LP's cut rows, where node processing adds the
// local cuts and node loading reads them back.
const CutPool *local_cut_pool(const MipSearchState *s) {
  if (s == nullptr) return nullptr;
  return s->cutpool2 != nullptr ? s->cutpool2 : s->cutpool1;
}

// The local cut and implication lists of the master context, copied into
// a worker's new context (which has none): the worker's LP, cloned from
// the master's, holds their rows.
int copy_local_lists(ZLVENV *env, const MipWorkerContext *from, MipWorkerContext *to, const CutPool *pool) {
  if (from == nullptr || to == nullptr) return 0;
  const auto *cuts = static_cast<const LocalCutList *>(from->localcuts91);
  if (cuts != nullptr && miplclst_count(cuts) > 0) {
    auto *own = static_cast<LocalCutList *>(to->localcuts91);
    if (own == nullptr) {
      const void *common = pool != nullptr ? mipcpool_commonlist(pool) : nullptr;
      const int st = miplclst_new(env, miplclst_count(cuts), common, &own);
      if (st != 0) return st;
      to->localcuts91 = own;
    }
    const int st = miplclst_copy(env, own, cuts);
    if (st != 0) return st;
    if (pool != nullptr) miplclst_relink(own, mipcpool_commonlist(pool));
    detmt_charge(env, uint64_t(miplclst_count(cuts)) * 2);
  }
  const auto *impl = static_cast<const LocalImplicationList *>(from->localimpl92);
  if (impl != nullptr && miplimp_count(impl) > 0) {
    auto *own = static_cast<LocalImplicationList *>(to->localimpl92);
    if (own == nullptr) {
      const int st = miplimp_new(env, &own);
      if (st != 0) return st;
      to->localimpl92 = own;
    }
    const int st = miplimp_copy(env, own, impl);
    if (st != 0) return st;
    detmt_charge(env, uint64_t(miplimp_count(impl)) * 3);
  }
  return 0;
}

// Moves a problem and the problems it owns (node QCP, indefinite QP, the
// linearisation's KKT problem) from one environment's object list to
// another's, so that each is freed with the environment that keeps it.
void move_problem_family(ZLVENV *from, ZLVLP *lp, ZLVENV *to, int depth = 0) {
  if (lp == nullptr || from == to || depth > 3) return;
  EnvListNode *node = load_list_node(lp);
  if (to->list_enabled) env_move_object(from, node, to);
  else env_unlink_problem(from, node);
  move_problem_family(from, lp->nodeqcp, to, depth + 1);
  move_problem_family(from, lp->indefqp, to, depth + 1);
  if (lp->linearisation != nullptr) move_problem_family(from, lp->linearisation->kkt, to, depth + 1);
}

// The master takes over the node LP and worker context of a worker: the
// LP holds the rows and bounds of the node the worker held last, and its
// context the lists that describe them, so the resumed node loads against
// the LP it was processed on. The master's old LP and context go to the
// worker's records and are freed with them.
void adopt_worker(ZLVENV *env, ZLVLP *lp, MipBcMonitor *m) {
  ZLVLP *old_lp = lp->presolved;
  ZLVLP *new_lp = m->node_lp;
  MipWorkerContext *old_ctx = lp->mipdata->worker;
  MipWorkerContext *new_ctx = m->mipdata != nullptr ? m->mipdata->worker : nullptr;
  if (new_lp == nullptr || new_lp == old_lp || new_ctx == nullptr || old_lp == nullptr) return;
  ZLVENV *wenv = m->worker_env;
  freezer_free_all(env, old_lp, 0);
  freezer_free_all(wenv, new_lp, 0);
  move_problem_family(wenv, new_lp, env);
  move_problem_family(env, old_lp, wenv);
  // The node problem's link to the search stays with the master's node LP.
  if (old_lp->mipdata != nullptr && new_lp->mipdata != nullptr) {
    zlvsys_free(env->allocator, &new_lp->mipdata->nodelink);
    new_lp->mipdata->nodelink = old_lp->mipdata->nodelink;
    old_lp->mipdata->nodelink = nullptr;
  }
  new_lp->search_node = old_lp->search_node;
  lp->presolved = new_lp;
  m->node_lp = old_lp;
  // The contexts' contents change places (callers keep the master
  // context's address); the master keeps its own parameter snapshot, of
  // which the worker's is a copy, and its Benders record.
  std::vector<unsigned char> held(sizeof(MipWorkerContext));
  std::memcpy(held.data(), static_cast<const void *>(old_ctx), sizeof(MipWorkerContext));
  std::memcpy(static_cast<void *>(old_ctx), new_ctx, sizeof(MipWorkerContext));
  std::memcpy(static_cast<void *>(new_ctx), held.data(), sizeof(MipWorkerContext));
  std::memcpy(static_cast<void *>(old_ctx), new_ctx, offsetof(MipWorkerContext, timer));
  if (old_ctx->benders == nullptr) {
    old_ctx->benders = new_ctx->benders;
    new_ctx->benders = nullptr;
  }
  new_ctx = old_ctx;  // the master's context, now holding the worker's state
  // The conflict and row-clause states followed the worker's search state,
  // which goes: the first restarts from the master's pool, the second is
  // rebuilt on demand.
  MipSearchState *s = lp->mipdata->search;
  auto *cs = static_cast<ConflictState *>(new_ctx->conflict_pool);
  const auto *pool = s != nullptr ? static_cast<const ConflictPool *>(s->conflicts) : nullptr;
  if (cs != nullptr && pool != nullptr &&
      mipbb_link->mipconflict_state_ncols(cs) == mipbb_link->mipconflict_pool_ncols(pool)) {
    mipbb_link->mipconflict_state_reset(env, cs, pool);
  } else if (cs != nullptr) {
    mipbb_link->mipconflict_state_free(env, &cs);
    new_ctx->conflict_pool = nullptr;
  }
  mipbb_link->mipconflict_row_clauses_free(env, &new_ctx->row_clauses);
  // Local cut lists name positions of the master's local-cut pool's common
  // list, as the nodes' lists do: the next node load keeps the rows the
  // node shares with the LP.
  const CutPool *lpool = local_cut_pool(s);
  const CutList *common = lpool != nullptr ? mipcpool_commonlist(lpool) : nullptr;
  if (common != nullptr) {
    if (auto *l = static_cast<LocalCutList *>(new_ctx->localcuts91)) miplclst_relink(l, common);
    if (auto *l = static_cast<LocalCutList *>(new_ctx->localcuts95)) miplclst_relink(l, common);
  }
  detmt_charge(env, 64);
}

// The worker's node-bound scratch: a lower- and an upper-bound array in one
// block, each long enough for the node LP's columns and for the search's
// bounds over the columns and row slacks.
int alloc_bound_scratch(ZLVENV *wenv, MipBcMonitor *m) {
  const LpData *d = m->lp->lpdata;
  const int64_t node_cols = m->node_lp != nullptr && m->node_lp->lpdata != nullptr ? m->node_lp->lpdata->cols : 0;
  const int64_t len = std::max<int64_t>(1, std::max(node_cols, int64_t(d->cols) + int64_t(d->rows)));
  uint64_t half = 0, total = 0;
  if (zlvsys_size_sum(&half, 1, sizeof(double), len) == 0 ||
      zlvsys_size_sum(&total, 2, sizeof(double), len, sizeof(double), len) == 0)
    return 1001;
  auto *block = static_cast<unsigned char *>(zlvsys_malloc(wenv->allocator, size_t(total)));
  if (block == nullptr) return 1001;
  m->scratch = block;
  m->node_lb = reinterpret_cast<double *>(block);
  m->node_ub = reinterpret_cast<double *>(block + half);
  return 0;
}

void free_bound_scratch(ZLVENV *env, MipBcMonitor *m) {
  zlvsys_free(env->allocator, &m->scratch);
  m->node_lb = m->node_ub = nullptr;
}

// The worker's own copies: node LP, MIP data block with its worker
// context, search state with a node store and pseudo-cost table of its
// own. Runs with the shared record's set-up lock held for writing.
int setup_worker(ZLVENV *env, TeamSlot *slot) {
  MipBcMonitor *m = &slot->mon;
  ZLVLP *lp = m->lp;
  MipSearchState *M = m->master;
  ZLVENV *wenv = m->worker_env;
  MipWorkerContext *mw = lp->mipdata->worker;
  int st = mipclone_createworker_from(env, lp->presolved, mw, wenv, &m->node_lp, &m->mipdata);
  if (st != 0) return st;
  // The worker's block borrows the problem's symmetry record rather than
  // copying it; the team's release hands the reference back.
  st = mipdata_share_symmetry(wenv, m->mipdata, lp->mipdata);
  if (st != 0) return st;
  // The clone starts warm: the master's basis with its norms, then its
  // solution record.
  if (ouris_has_basis(lp->presolved)) st = oddutil_transfer_basis(wenv, lp->presolved, m->node_lp);
  if (st == 0) st = mipclone_copy_lpdata(wenv, lp->presolved, m->node_lp);
  if (st != 0) return st;
  // In use by the worker's search until the team frees it.
  m->node_lp->search_node = 1;
  m->search = mipsoln_clonesearchstate(nullptr, wenv, lp, M, MIPCLONE_SHAREIMPL | MIPCLONE_GRAPH, &st);
  if (st != 0) return st;
  m->mipdata->search = m->search;
  m->worker = m->mipdata->worker;
  st = copy_runstats(wenv, slot);
  if (st != 0) return st;
  if (M->nodestore != nullptr) {
    // The clone brings an empty store linked to the master's.
    if (m->search->nodestore == nullptr) st = mipnode_storeclone(wenv, &m->search->nodestore, M->nodestore);
    if (st == 0 && m->search->nodestore->list != nullptr) st = mipnodel_pendingnew(wenv, m->search->nodestore->list, 1);
    if (st != 0) return st;
  }
  if (m->node_lp->mipdata == nullptr) st = mip_newmipdata(wenv, &m->node_lp->mipdata, 0);
  if (st == 0) st = attach_packing(wenv, lp, m->mipdata);
  if (st != 0) return st;
  slot->packing = true;
  // The master's LP may hold the rows of a node it took over from an
  // earlier team: the worker's lists name them as local, so that its first
  // node load removes them.
  st = copy_local_lists(wenv, mw, m->mipdata->worker, local_cut_pool(m->search));
  if (st != 0) return st;
  // Every worker's LP starts with the master's rows: the cut rows it adds
  // from now on are logged, so that its nodes name their cuts.
  if (m->search->cutpool1 != nullptr && m->search->cutpool1 != M->cutpool1 && m->node_lp->lpdata != nullptr) {
    const int32_t rows = m->node_lp->lpdata->rows;
    std::vector<uint8_t> local(size_t(rows > 0 ? rows : 1), 0);
    const MipWorkerContext *nw = m->mipdata->worker;
    const auto *lc = nw != nullptr ? static_cast<const LocalCutList *>(nw->localcuts91) : nullptr;
    const auto *li = nw != nullptr ? static_cast<const LocalImplicationList *>(nw->localimpl92) : nullptr;
    const int32_t base = std::max(rows, 0) - mippack_marklocal(lc, li, rows, 1, local.data());
    st = mipcpool_rowlog_start(wenv, m->search->cutpool1, m->node_lp, base, slot->run);
    if (st != 0) return st;
  }
  st = alloc_bound_scratch(wenv, m);
  if (st != 0) return st;
  // The worker's LP holds the master's node bounds (its context carries
  // the master's bound-change list); it numbers its nodes in its own
  // residue class above the master's count.
  MipWorkerContext *w = m->worker;
  w->threads = m->threads;
  w->node_stride = m->threads;
  w->next_node = M->node_seq + m->thread;
  m->search->node_seq = w->next_node;
  // Processed nodes are numbered with the same stride: the first of
  // worker i takes the master's count + i (worker 0: + n).
  w->node_numbers[0] = M->timing.progress[0] + (m->thread > 0 ? m->thread - m->threads : 0);
  w->node_numbers[1] = M->timing.progress[1];
  // Its LP, cloned from the master's, holds the active rows the master
  // read: merges pass it only the rows after them.
  w->cut_readpos = mw != nullptr ? mw->cut_readpos : 0;
  // A deterministic team passes node cuts between workers only at its
  // synchronisations, where the team lock grants in tick order.
  if (par_team_is_deterministic(wenv) && m->search->cutpool1 != nullptr) {
    st = mipcpool_setdeferred(wenv, m->search->cutpool1, w->cut_readpos);
    if (st != 0) return st;
  }
  // The same holds for the cuts of branchings and node-local cuts, whose
  // positions the worker's nodes keep: staged positions until then.
  if (par_team_is_deterministic(wenv) && mipcpool_parent(m->search->cutpool2) != nullptr) {
    st = mipcpool_setdeferredpositions(wenv, m->search->cutpool2);
    if (st != 0) return st;
  }
  if (const int32_t *c = mipcpool_typecounts(m->search->cutpool1))
    std::memcpy(slot->cut_marks.pool_types, c, sizeof slot->cut_marks.pool_types);
  if (m->search->kappa != nullptr) mipkappa_stats_mark(wenv, m->search->kappa, &slot->kappa_mark);
  mipheur_link->heurmgr_randstate_to_worker(m->search, w);
  return 0;
}

// While the first worker resumes the master's node, the others start from
// the global bounds: their lists name no node change, and their LPs
// (cloned from the master's, which holds that node) get the master's
// global bounds, with the bounds indicator constraints imply from them,
// through the worker's node-bound arrays.
int start_from_global(ZLVENV *wenv, MipBcMonitor *m) {
  MipWorkerContext *w = m->worker;
  const MipSearchState *M = m->master;
  const LpData *d = m->lp->lpdata;
  // The global arrays are sized for the searched problem's columns; an LP
  // of another width keeps the master's node, which its lists describe.
  if (w == nullptr || M->glb == nullptr || M->gub == nullptr || m->node_lp->lpdata == nullptr ||
      m->node_lp->lpdata->cols != d->cols || m->node_lb == nullptr || m->node_ub == nullptr)
    return 0;
  mipbdchg_clear(&w->bc90);
  mipbdchg_clear(&w->bc94);
  mipbdchg_clear(&w->bc98);
  const size_t n = size_t(d->cols > 0 ? d->cols : 0), all = n + size_t(d->rows > 0 ? d->rows : 0);
  std::memcpy(m->node_lb, M->glb, all * sizeof(double));
  std::memcpy(m->node_ub, M->gub, all * sizeof(double));
  detmt_charge(wenv, 2 * uint64_t(all));
  IndicatorSet *ind = d->indset;
  if (ind != nullptr && ind->count > 0) {
    std::vector<int32_t> work(n > 0 ? n : 1);
    mipivar_link->mipivar_propagate_bounds(wenv, nullptr, ind, m->node_lb, m->node_ub, work.data(), int32_t(n), 1);
  }
  return mipbb_installbounds(wenv, m->node_lp, 0, m->node_lb, m->node_ub, nullptr);
}

// The entry counts of the master's and the worker's cut lists, from which
// the merges take what the worker adds.
void mark_cut_lists(TeamSlot *slot) {
  const MipSearchState *M = slot->mon.master, *W = slot->mon.search;
  for (int k = 0; k < 3; ++k) {
    slot->list_marks[k][0] = mipcpool_pendingcount(M->cutlists[k]);
    slot->list_marks[k][1] = W != nullptr ? mipcpool_pendingcount(W->cutlists[k]) : 0;
  }
}

void start_gate_pass(StartGate *g) {
  pthread_mutex_lock(&g->mutex);
  if (--g->left <= 0) pthread_cond_broadcast(&g->cond);
  while (g->left > 0) pthread_cond_wait(&g->cond, &g->mutex);
  pthread_mutex_unlock(&g->mutex);
}

// The generic callback's global-progress context from a worker.
int global_progress(ZLVENV *env, ZLVLP *user, MipSearchState *s) {
  const GenericCallback *g = user != nullptr ? user->active_callback : nullptr;
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) == 0) return 0;
  PostedList posted{nullptr, nullptr, 0};
  const int st = callback_invoke_ctx16(env, user, s, s, g->func, g->handle, &env->cb_context, &posted,
                                       ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  return st != 0 ? mipbb_stop_twin(s, st) : 0;
}

// Sleeps at the idle gate until another worker wakes it. Entered with the
// team lock held; returns with it released.
void idle_wait(MipBcMonitor *m, int deterministic) {
  MipBcIdleGate *g = m->gate;
  ZLVENV *wenv = m->worker_env;
  const double t0 = zeit_wallclock();
  const uint64_t tick = clock_now(wenv);
  pthread_mutex_lock(&g->mutex);
  if (g->waiting == g->threads - 1) {
    // Everybody else sleeps: wake them so that they look at the tree again.
    while (g->wake != 0) pthread_cond_wait(&g->cond, &g->mutex);
    if (g->waiting != 0) {
      g->published = tick;
      g->wake = 1;
      pthread_cond_broadcast(&g->cond);
      while (g->waiting != 0) pthread_cond_wait(&g->cond, &g->mutex);
      g->wake = 0;
      pthread_cond_broadcast(&g->cond);
    }
  }
  if (mipbb_stop_requested(m)) {
    pthread_mutex_unlock(&g->mutex);
    par_unlock(wenv, m->team);
    m->sync_time += zeit_wallclock_since(t0);
    return;
  }
  ++g->waiting;
  par_unlock(wenv, m->team);
  if (deterministic) par_suspend_ticks(wenv);
  while (g->wake == 0) pthread_cond_wait(&g->cond, &g->mutex);
  if (deterministic) par_resume_ticks(wenv, std::max(g->published + 1, tick));
  if (--g->waiting == 0) pthread_cond_broadcast(&g->cond);
  while (g->wake != 0) pthread_cond_wait(&g->cond, &g->mutex);
  pthread_mutex_unlock(&g->mutex);
  m->sync_time += zeit_wallclock_since(t0);
}

// Every node of a worker: those in its holder and its store (the nodes it
// made since its last synchronisation are there, and a worker's store
// keeps no node file).
template <class Visit>
void for_worker_nodes(MipBcMonitor *m, MipChildHolder *holder, Visit visit) {
  auto node_of = [&](MipNode *node) {
    if (node != nullptr) visit(node);
  };
  for (int32_t k = 0; holder != nullptr && k < 6; ++k) node_of(holder->slots[k]);
  const MipNodeStore *store = m->search != nullptr ? m->search->nodestore : nullptr;
  const MipNodeList *l = store != nullptr ? store->list : nullptr;
  if (l == nullptr) return;
  for (int64_t k = 0; k < l->high_water; ++k) node_of(l->slots[k].node);
  for (int32_t t = 0; l->pending != nullptr && t < l->workers; ++t)
    for (int64_t k = 0; l->pending[t] != nullptr && k < l->pending_count[t]; ++k) node_of(l->pending[t][k]);
}

// Every local cut list of a worker that may name its staged rows: its
// context's two and those of its nodes.
template <class Visit>
void for_worker_cut_lists(MipBcMonitor *m, MipChildHolder *holder, Visit visit) {
  if (MipWorkerContext *w = m->worker; w != nullptr) {
    visit(static_cast<LocalCutList *>(w->localcuts91), true);
    visit(static_cast<LocalCutList *>(w->localcuts95), false);
  }
  for_worker_nodes(m, holder, [&](MipNode *node) {
    if (node->data != nullptr) visit(node->data->cuts, false);
  });
}

// Drops the entries that name staged rows from a local cut list; the LP
// rows of the context's current list go with them.
int drop_staged(ZLVENV *env, MipBcMonitor *m, LocalCutList *l, bool in_lp) {
  if (l == nullptr) return 0;
  const int32_t rows = in_lp && m->node_lp != nullptr && m->node_lp->lpdata != nullptr ? m->node_lp->lpdata->rows : 0;
  std::vector<int32_t> delmap(size_t(rows > 0 ? rows : 1), 0);
  bool any = false;
  int32_t kept = 0;
  for (int32_t e = 0; e < l->cuts.count; ++e) {
    const int32_t r = l->rows != nullptr ? l->rows[e] : -1;
    if (mipcpool_stagedindex(l->cuts.positions[e]) < 0) {
      l->cuts.positions[kept] = l->cuts.positions[e];
      if (l->rows != nullptr) l->rows[kept] = r;
      ++kept;
    } else if (r >= 0 && r < rows) {
      delmap[size_t(r)] = 1;
      any = true;
    }
  }
  l->cuts.count = kept;
  return any ? mipbb_delrows_remap(env, m->node_lp, m->worker, delmap.data(), detmt_env_clock(env)) : 0;
}

// The cuts of branchings and the node-local cuts a worker of a
// deterministic team staged since its last synchronisation go into the
// master pool's common list, and every list of the worker naming them by
// staged position takes their common positions, before any of its nodes
// leaves it. Rows that could not be installed stay staged for the next
// synchronisation; at the last one (final) their entries are dropped, the
// nodes becoming relaxations of the ones branched.
int install_local_cuts(MipBcMonitor *m, MipChildHolder *holder, bool final) {
  MipSearchState *ws = m->search;
  CutPool *pool = ws != nullptr && ws != m->master ? ws->cutpool2 : nullptr;
  if (pool == nullptr || !pool->stage_positioned || pool->staged == nullptr) return 0;
  ZLVENV *wenv = m->worker_env;
  // With nothing staged the call only moves the pool's view of the common
  // list to the present.
  CutIndexList *map = nullptr;
  int st = pool->staged->count > 0 ? mipcpool_indexlist_new(wenv, pool->staged->count, pool, &map) : 0;
  if (st == 0) st = mipcpool_installstaged(wenv, pool, map);
  int64_t work = 0;
  if (map != nullptr && map->count > 0)
    for_worker_cut_lists(m, holder, [&](LocalCutList *l, bool) {
      if (l != nullptr) work += mipcpool_remapstaged(&l->cuts, pool, map) + 1;
    });
  mipcpool_indexlist_free(wenv, &map);
  if (st != 0 && final) {
    int dst = 0;
    for_worker_cut_lists(m, holder, [&](LocalCutList *l, bool in_lp) {
      const int s2 = drop_staged(wenv, m, l, in_lp);
      if (dst == 0) dst = s2;
    });
    if (dst != 0) st = dst;
  }
  detmt_charge(wenv, uint64_t(work));
  return st;
}

// The cuts a worker found since its last synchronisation: its pool's rows
// go to the master pool's common list, and with flush the active rows
// other workers added meanwhile go into its node LP; the rows it added to
// its copies of the search's three cut lists go to the master's lists.
// Called with the team lock (final: the worker's last synchronisation).
int merge_cuts(TeamSlot *slot, MipChildHolder *holder, bool flush, bool final) {
  MipBcMonitor *m = &slot->mon;
  MipSearchState *ws = m->search, *M = m->master;
  if (ws == nullptr || ws == M) return 0;
  ZLVENV *wenv = m->worker_env;
  int32_t *readpos = flush && m->worker != nullptr ? &m->worker->cut_readpos : nullptr;
  int st = mipcpool_mergepools(wenv, M->cutpool1, ws->cutpool1, 1, 0, 2100000000, 1, readpos);
  // The nodes of the worker name the cut rows they were packed with by the
  // common positions those rows took now.
  if (ws->cutpool1 != nullptr && ws->cutpool1->staged_map != nullptr && ws->cutpool1->staged_map->count > 0) {
    int64_t work = 0;
    for_worker_nodes(m, holder, [&](MipNode *node) {
      if (MipRowIds *r = node->data != nullptr ? node->data->rowids : nullptr; r != nullptr)
        work += mipcpool_rowlog_remap(ws->cutpool1, r->ids, r->count) + 1;
    });
    ws->cutpool1->staged_map->count = 0;
    detmt_charge(wenv, uint64_t(work));
  }
  st = mip_merge_status(st, install_local_cuts(m, holder, final));
  for (int k = 0; k < 2 && st == 0; ++k)
    st = mipcpool_mergelists(wenv, M->cutlists[k], ws->cutlists[k], &slot->list_marks[k][0], &slot->list_marks[k][1]);
  if (st == 0)
    st = miplazy_exchange_rows(wenv, &M->cutlists[2], &ws->cutlists[2], &slot->list_marks[2][0], &slot->list_marks[2][1]);
  if (st == 0 && readpos != nullptr && ws->cutpool1 != nullptr) st = mipcpool_flushslot(wenv, m->node_lp, ws->cutpool1, 0);
  return st;
}

// After a worker's merge: a node-log record of the cuts the master's pool
// gained by type since the last record, once for the whole team.
int log_new_cuts(MipBcMonitor *m) {
  MipBcShared *sh = m->shared;
  MipSearchState *M = m->master;
  if (sh == nullptr || m->search == nullptr || m->search == M) return 0;
  const int32_t *c = mipcpool_typecounts(M->cutpool1);
  if (c == nullptr) return 0;
  int32_t since[30];
  bool grew = false;
  for (int k = 0; k < 30; ++k) {
    since[k] = std::max(0, c[k] - sh->logged_cuts[k]);
    grew = grew || since[k] > 0;
    sh->logged_cuts[k] = c[k];
  }
  return grew ? mipnodelog_cutrecord(m->worker_env, M, m->lp, m->worker, since) : 0;
}

int team_lock(MipBcMonitor *m) {
  const double t0 = zeit_wallclock();
  const int st = par_lock(m->worker_env, m->team);
  m->sync_time += zeit_wallclock_since(t0);
  return st;
}

// Batch sizing before a gathering. False when a node limit leaves this
// worker no node to process: the nodes still allowed are granted to other
// workers' dives, and it waits until they merge.
bool size_batch(ZLVENV *env, MipBcShared *sh, MipBcBatch *b, MipSearchState *ws, const MipWorkerContext *mw,
                const MipWorkerContext *own, int32_t special) {
  bool may_work = true;
  const MipSearchState *M = sh->master;
  const int64_t n = sh->threads;
  const int64_t P = M->stats.nodes;
  b->dive_count_limit = -1;
  b->dive_count_at_test = 0;
  b->incumbent_at_start = mipbb_incumbent_objective(ws);
  b->dive_node_limit = -1;
  // Under a node limit every worker dives for its share of the nodes not
  // yet granted, so that the team ends at the limit.
  if (mw != nullptr && mw->node_limit < 9223372036800000000LL) {
    int64_t left = mw->node_limit - (P + M->info.prev_nodes - mw->prev_nodes);
    for (int32_t k = 0; k < sh->threads; ++k)
      if (sh->states[k] != ws) left -= sh->granted[k];
    may_work = left > 0;
    b->dive_node_limit = may_work ? std::max<int64_t>(1, left / n) : 0;
    for (int32_t k = 0; k < sh->threads; ++k)
      if (sh->states[k] == ws) sh->granted[k] = b->dive_node_limit;
  }
  // Hidden parameter 2089 at 1, or a ticket's node mode A, B or C: dives
  // of one node from batches of one.
  const bool single = (own != nullptr && own->hidden2089 == 1) || (special & 0x7) != 0;
  const int64_t open = mipnode_storecount(M->nodestore) + mipnode_storecount(ws->nodestore);
  if (sh->nodes_done == 0 || (P <= 10 * n && open <= sh->idle)) {
    b->gather_limit = 1;
    b->open_node_limit = 1;
    b->tick_budget = ~uint64_t(0);
    if (single && b->dive_node_limit != 0) b->dive_node_limit = 1;
    return may_work;
  }
  const int64_t p = P / n;
  int64_t k = p < 100 ? p / 10 + 1 : p < 5000 ? p / 50 + 9 : p / 500 + 99;
  k = std::min<int64_t>(k, 1000);
  const uint64_t a = uint64_t(sh->ticks_done / sh->nodes_done);
  uint64_t budget = (a + 1000000) * uint64_t(k);
  b->gather_limit = k + 10;
  b->open_node_limit = -1;
  const uint64_t now = clock_now(env);
  if (now + budget > sh->horizon) sh->horizon = now + budget;
  else budget = sh->horizon - now;
  if (P > 10 * n && budget < (uint64_t(1) << 63)) budget += 1000000;
  b->tick_budget = budget;
  if (single) {
    b->gather_limit = 1;
    if (b->dive_node_limit != 0) b->dive_node_limit = 1;
  }
  return may_work;
}

// Whether the master store has a pending list for each of n workers.
bool pending_ready(const MipSearchState *M, int32_t n) {
  const MipNodeList *l = M->nodestore != nullptr ? M->nodestore->list : nullptr;
  return l != nullptr && l->pending != nullptr && l->workers >= n;
}

// Nodes the other workers hold: a worker that waits for a share of a node
// limit keeps its nodes.
int64_t others_pending(const MipBcShared *sh, int32_t self) {
  int64_t p = 0;
  for (int32_t k = 0; k < sh->threads; ++k)
    if (k != self) p += sh->pending[k];
  return p;
}

// Whether a gathered node still counts as open. With hidden 2113 or 2115
// set (a pool that keeps solutions beyond the cutoff, as populate does)
// the gathering keeps every node and node processing judges them.
bool gathered_open(ZLVENV *env, MipSearchState *judge, const MipNode *node) {
  const MipIncumbentStore *store = judge->incumbent;
  const int32_t h2113 = store != nullptr ? store->node_report_mode : simparam::int_or<2113>(env, 0);
  const int32_t h2115 = store != nullptr ? store->relaxed_cutoff_on : simparam::int_or<2115>(env, 0);
  if (h2113 != 0 || h2115 != 0) return true;
  return node->bound < 1e75 && mipbb_bound_is_open(env, judge, node->bound) &&
         node->bound < mipbb_cutoff_locked(env, judge);
}

// Whether the master store prunes a node: its bound reaches the store's
// prune value (which stays at the initial cutoff while hidden 2114 keeps
// nodes beyond the incumbent for the pool).
bool master_prunes(const MipSearchState *M, const MipNode *node) {
  const double p = M->incumbent != nullptr ? mipincum_get_prune_value(M->incumbent) : 1e75;
  return !(node->bound < 1e75) || !(node->bound < p);
}

// Takes the best node of a store. One no longer open goes to the master
// store instead and is not gathered: pruned there when the store prunes
// it, otherwise kept in the tree (*out stays null for both). A single
// worker's stop test ends the search on the gap with such nodes still in
// its store; kept here too, they are left for a later search to resume
// (populate's second phase), as one thread leaves them.
int take_first(ZLVENV *env, MipSearchState *s, MipSearchState *M, MipSearchState *judge, MipNode **out) {
  *out = nullptr;
  for (;;) {
    MipNode *node = nullptr;
    int st = mipnode_storetakenext(env, s, &node);
    if (st != 0 || node == nullptr) return st;
    if (gathered_open(env, judge, node)) {
      *out = node;
      return 0;
    }
    if (master_prunes(M, node)) {
      node_done(env, s, &node, 2);
      continue;
    }
    st = mipnode_storepush(env, M, &node, mipnode_priority(env, M, node));
    if (st != 0 && node != nullptr) node_done(env, s, &node, 6);
    return st;
  }
}

// After a gathering: the worker's store bytes and pending count go into
// the shared record, its store records the open nodes and bytes outside
// it, and the master's open-node count and the team's tree bytes are
// summed from what every worker published.
int publish_batch(ZLVENV *env, MipBcShared *sh, MipSearchState *ws, const MipChildHolder *holder, int32_t thread,
                  double *tree_bytes) {
  MipSearchState *M = sh->master;
  const int32_t n = sh->threads;
  sh->membytes[thread] = ws->nodestore != nullptr ? mipnode_store_membytes(ws->nodestore) : 0.0;
  sh->pending[thread] = mipnode_storecount(ws->nodestore) + holder->count;
  double bytes = 0;
  int64_t pending = 0;
  for (int32_t k = 0; k < n; ++k) {
    bytes += sh->membytes[k];
    pending += sh->pending[k];
  }
  const int64_t master_open = mipnode_storecount(M->nodestore);
  if (MipNodeStore *own = ws->nodestore; own != nullptr && own != M->nodestore) {
    own->outside_open = master_open + pending - sh->pending[thread];
    own->outside_membytes = mipnode_store_membytes(M->nodestore);
    own->outside_filebytes = mipnode_store_filebytes(M->nodestore);
    own->outside_filebytes_packed = mipnode_store_filebytes_packed(M->nodestore);
  }
  *tree_bytes = bytes;
  M->stats.open_nodes = master_open + pending;
  detmt_charge(env, uint64_t(n) * 4 + 8);
  return sh->status;
}

// The legacy callbacks' progress context, once per pass of the first
// worker's loop: the callback runs without the team lock, on bounds and
// counters brought up to date before; the worker then merges what it has.
// *locked turns false when the lock cannot be taken back.
int progress_callback(MipBcMonitor *m, MipChildHolder *holder, MipStatsSnapshot *snap, TeamSlot *slot,
                      bool *locked) {
  ZLVENV *wenv = m->worker_env;
  if (ouris_has_legacy_mip_callbacks(wenv) == 0) return 0;
  mipbb_sync_bounds(m, holder);
  par_unlock(wenv, m->team);
  *locked = false;
  MipRunContext run;
  mipbbusr_fillctx(&run, wenv, m->user, m->lp, m->search, m->node_lp, m->mipdata, 0);
  int st = 0;
  if (mipbbusr_callcb(wenv, &run, m->worker, kMipCbProgress, 1, 1) != 0) {
    mipbb_request_stop(m);
    st = mipbb_stop_twin(m->master, 114);
  }
  if (team_lock(m) != 0) {
    mipbb_request_stop(m);
    mipbb_det_barrier(m->gate, wenv);
    return st;
  }
  *locked = true;
  st = mip_merge_status(st, mipbb_merge_worker(m, snap, &slot->kappa_mark, &slot->cut_marks));
  MipSearchState *ws = m->search;
  if (ws->incumbent != nullptr && mipincum_has_solution(ws->incumbent) != 0 &&
      zlvparams_int_or(wenv, kHiddenNoChildPrune, 0) == 0)
    mipbb_prune_children(wenv, holder, ws, mipbb_cutoff_locked(wenv, ws));
  return st;
}

// One worker's body on a team of two or more.
void team_worker(ZLVENV *env, TeamRun *run, int32_t i) {
  TeamSlot *slot = &run->slots[i];
  MipBcMonitor *m = &slot->mon;
  ZLVENV *wenv = m->worker_env;
  MipBcShared *sh = m->shared;
  MipSearchState *M = m->master;
  const int32_t n = m->threads;
  const int det = par_team_is_deterministic(wenv);
  int st = 0;
  // Workers on threads of their own announce their start and end to the
  // generic callback.
  const GenericCallback *g = m->user != nullptr ? m->user->active_callback : nullptr;
  const bool announce = m->asynchronous != 0 && g != nullptr && g->func != nullptr;
  if (announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0)
    st = callback_invoke_ctx2(wenv, g->func, g->handle, &wenv->cb_context, 0);
  const bool started = st == 0;
  // Set-ups clone the master's records one at a time. A work array that
  // throws in the set-up ends it with 1001; the set-up lock and the start
  // gate are passed all the same, so no other worker waits for this one.
  mip_rwlock_wrlock_timed(wenv, &sh->setup);
  try {
    if (st == 0) st = setup_worker(env, slot);
    if (st == 0 && i > 0 && run->resuming) st = start_from_global(wenv, m);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  zlvlock_rw_unlock(&sh->setup);
  MipChildHolder holder;
  mipbb_holder_init(&holder, nullptr);
  try {
    if (st == 0) slot->snap = take_snapshot(wenv, m->search, &st);
    if (st != 0) mipbb_flag_failure(m);
    if (st == 0) mark_cut_lists(slot);
    // A node to resume goes to the first worker, loaded into its LP.
    if (st == 0 && m->held != nullptr) {
      MipNode *node = m->held;
      m->held = nullptr;
      int crossed = 0;
      st = mipbb_loadnode(wenv, m->lp, m->search, m->node_lp, m->mipdata, m->lp->lpdata->ctype, node, &crossed);
      if (st == 0 && crossed) node_done(wenv, m->search, &node, 1);
      else mipbb_holder_init(&holder, node);
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (st != 0) mipbb_flag_failure(m);
  start_gate_pass(run->start);
  // Bounds cached under node ids of an earlier search never serve this one.
  if (st == 0) mipbb_link->mipminip_reset_node_cache(m->worker);
  MipSearchState *ws = m->search;
  MipBcBatch batch{-1, -1, -1, ~uint64_t(0), 9223372036800000000LL, 0, -1e75, 1e75};
  BranchRecord *records = nullptr;
  int32_t record_count = 0;
  int32_t contribution = 0;
  bool locked = false;
  // The backtrack tolerance of the worker's environment (and the worker
  // context's copy, which the dive decision reads) is 0 while others idle.
  const double backtrack_param = zlvparams_dbl_or(wenv, ZLV_PARAM_BTTOL, 1e-4);
  const double backtrack = m->worker != nullptr ? m->worker->backtrack : backtrack_param;
  // In deterministic mode the stop flag is read under the team lock only:
  // whether a stop another worker requested is already visible here
  // depends on the threads' timing, and a worker that skips its first
  // round under the lock ends at another tick count.
  if (st == 0 && (det || !mipbb_stop_requested(m))) {
    if (team_lock(m) != 0) {
      mipbb_request_stop(m);
      mipbb_det_barrier(m->gate, wenv);
    } else {
      locked = true;
    }
  }
  int64_t dnodes = 0;
  uint64_t dticks = 0;
  bool first = true;
  // A throw inside the loop leaves `locked` telling whether the team lock
  // is held; the exit below hands back the nodes and releases the lock.
  try {
    while (locked) {
      if (dnodes > 0) {
        sh->nodes_done += dnodes;
        sh->ticks_done += int64_t(dticks);
        dnodes = 0;
        dticks = 0;
      }
      if (st != 0 || *m->abort_flag != 0) {
        if (st == 0) st = mipbb_stop_twin(M, 114);
        mipbb_request_stop(m);
      }
      // The cuts first, so that the worker's cut counts the merge carries
      // over leave out rows another worker made active first.
      st = mip_merge_status(st, merge_cuts(slot, &holder, st != 1001, false));
      st = mip_merge_status(st, mipbb_merge_worker(m, slot->snap, &slot->kappa_mark, &slot->cut_marks));
      st = mip_merge_status(st, log_new_cuts(m));
      // The worker searches under the master's cut settings.
      if (ws != M) ws->cuts = M->cuts;
      sh->granted[m->thread] = 0;
      if (ws->incumbent != nullptr && mipincum_has_solution(ws->incumbent) != 0 &&
          zlvparams_int_or(wenv, kHiddenNoChildPrune, 0) == 0)
        mipbb_prune_children(wenv, &holder, ws, mipbb_cutoff_locked(wenv, ws));
      mipbb_merge_stats(m, slot->runsnap);
      // The in-tree schedule after each merge: the ticket of the previous
      // synchronisation goes back, a due check decides, and a ticket left is
      // taken for the next dive (its node modes shape the batch gathered
      // below) or names a special heuristic as the next action.
      int special = -1;
      if (!first) {
        mipbb_special_release(M, &m->special_taken);
        if (st == 0 && !mipbb_stop_requested(m) && M->info.special_running == 0 && M->info.special_tickets == 0 &&
            mipbb_schedule_decide(wenv, m->lp, M, m->worker, &holder, n).outcome == MIPSCHED_RESTART) {
          st = 201;  // the driver restarts
          mipbb_request_stop(m);
          break;
        }
        if (st == 0 && !mipbb_stop_requested(m)) special = mipbb_special_take(M, &m->special_taken);
      }
      first = false;
      if (i == 0 && st == 0 && !mipbb_stop_requested(m)) {
        st = progress_callback(m, &holder, slot->snap, slot, &locked);
        if (!locked) break;
      }
      mipbb_sync_bounds(m, &holder);
      if (st == 0) st = global_progress(wenv, m->user, M);
      double bytes = 0;
      bool may_work = true;
      if (st == 0) {
        sh->states[m->thread] = ws;
        may_work = size_batch(wenv, sh, &batch, ws, m->lp->mipdata->worker, m->worker, m->special_taken);
        st = mipbb_run_batch(wenv, sh, &batch, &holder, ws, m->thread, &bytes, m->special_taken);
        ws->stats.open_nodes = M->stats.open_nodes;
        if (slot->snap != nullptr) slot->snap->open_nodes = M->stats.open_nodes;
      }
      if (M->nodestore != nullptr) bytes += mipnode_store_membytes(M->nodestore);
      mipbb_sync_bounds(m, &holder);
      int stop = st;
      if (stop == 0) {
        stop = mipbb_tree_stop(wenv, m->lp, M, bytes);
        if (stop == -5) stop = 0;
      }
      if (stop != 0 || mipbb_stop_requested(m)) {
        if (st == 0) st = stop;
        mipbb_request_stop(m);
        break;
      }
      int action = 0;
      if (special >= 2) {
        action = special;
      } else if (holder.count > 0 || mipnode_storecount(ws->nodestore) > 0) {
        action = may_work ? 1 : 0;
      } else if (sh->idle - contribution == n - 1 && mipnode_storecount(M->nodestore) == 0 &&
                 others_pending(sh, m->thread) == 0) {
        // Every other worker waits and no node is left anywhere: the tree
        // is exhausted.
        mipbb_request_stop(m);
        break;
      }
      // Only a dive holds a share of a node limit.
      if (action != 1) sh->granted[m->thread] = 0;
      if (action >= 2) {
        mipbb_count_add(sh, -contribution);
        contribution = 0;
        mipbb_det_barrier(m->gate, wenv);
        par_unlock(wenv, m->team);
        locked = false;
        st = mipbb_special_run(m, action);
      } else if (action == 1) {
        mipbb_count_add(sh, -contribution);
        contribution = 0;
        // Children go to the store while others wait for work.
        const bool others_idle = sh->idle > 0;
        zlvparams_set_dbl(wenv, ZLV_PARAM_BTTOL, others_idle ? 0.0 : backtrack_param);
        m->worker->backtrack = others_idle ? 0 : backtrack;
        // Node modes of a ticket: one node per dive.
        MipNodeModes modes;
        mipbb_node_modes_apply(m->worker, m->special_taken, &modes);
        mipbb_det_barrier(m->gate, wenv);
        par_unlock(wenv, m->team);
        locked = false;
        const uint64_t t0 = clock_now(wenv);
        const int64_t n0 = m->worker->nodes_processed;
        st = mipbb_processnode(m, &batch, &holder, &records, &record_count);
        if (st == -5 || st == 202) st = 0;
        mipbb_node_modes_restore(m->worker, &modes);
        dnodes = m->worker->nodes_processed - n0;
        dticks = clock_now(wenv) - t0;
      } else {
        mipbb_count_add(sh, 1 - contribution);
        contribution = 1;
        idle_wait(m, det);
        locked = false;
      }
      if (team_lock(m) != 0) {
        mipbb_request_stop(m);
        mipbb_det_barrier(m->gate, wenv);
        break;
      }
      locked = true;
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  // Exit: hand back every node. The team lock is held when it could be
  // taken.
  if (st != 0) mipbb_request_stop(m);
  mipbb_det_barrier(m->gate, wenv);
  if (!locked && team_lock(m) == 0) locked = true;
  if (ws != nullptr) {
    // An aborted team's worker installs without the team lock (the common
    // list has its own): no node leaves it naming rows of its own.
    if (!locked) st = mip_merge_status(st, install_local_cuts(m, &holder, true));
    if (locked) {
      mipbb_sync_bounds(m, &holder);
      st = mip_merge_status(st, merge_cuts(slot, &holder, false, true));
      st = mip_merge_status(st, mipbb_merge_worker(m, slot->snap, &slot->kappa_mark, &slot->cut_marks));
      st = mip_merge_status(st, log_new_cuts(m));
    }
    MipNode *cur = mipbb_holder_pop(&holder);
    if (cur != nullptr) {
      const int kst = pack_started(wenv, m, &cur);
      if (cur != nullptr) m->held = cur;
      st = mip_merge_status(st, kst);
    }
    // The children go to the master store through this worker's pending
    // list. Without the team lock (an aborted team) the master's records
    // are not this worker's to touch: the children go to its own store,
    // which the driver empties into the master's once every worker is done.
    const bool pending = locked && pending_ready(M, n);
    for (int32_t k = 0; k < 6; ++k) {
      MipNode *node = mipbb_holder_take(&holder, k);
      if (node == nullptr) continue;
      if (node->state != 'T') {
        node_done(wenv, ws, &node, 6);
        st = mip_merge_status(st, 9012);
      } else if (!locked) {
        st = mip_merge_status(st, push_node(wenv, ws, &node));
      } else if (!pending || mipnode_storeinsert(wenv, M, m->thread, node) != 0) {
        st = mip_merge_status(st, push_node(wenv, M, &node));
      }
    }
    if (locked) {
      if (pending) st = mip_merge_status(st, mipnode_storeflush(wenv, M, m->thread));
      st = mip_merge_status(st, mip_nomem_to_internal(mipbb_return_nodes(wenv, M, ws)));
      sh->pending[m->thread] = 0;
      sh->membytes[m->thread] = 0;
      // Statistics last, with the nodes the hand-back counted as done.
      if (st == 0) mipbb_merge_stats(m, slot->runsnap);
    }
  }
  if (locked) mipbb_count_add(sh, -contribution);
  if (locked) mipbb_special_release(M, &m->special_taken);
  if (locked) par_unlock(wenv, m->team);
  mipbrnch_freebranches(wenv, &records, record_count);
  zlvparams_set_dbl(wenv, ZLV_PARAM_BTTOL, backtrack_param);
  if (m->worker != nullptr) m->worker->backtrack = backtrack;
  mipsoln_snapshot_free(wenv, &slot->snap);
  m->final_status = st;
  m->final_ticks = clock_now(wenv);
  if (announce && started && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
    callback_invoke_ctx4(wenv, g->func, g->handle, &wenv->cb_context, 0);
}

int team_task(ZLVENV *env, void *data) {
  auto *a = static_cast<TaskArg *>(data);
  TeamSlot *slot = &a->run->slots[a->index];
  // The worker's own guards keep the team's locks and gates in step; what
  // still throws ends the worker with 1001, which the starter merges.
  try {
    team_worker(slot->mon.env, a->run, a->index);
  } catch (const std::bad_alloc &) {
    slot->mon.final_status = 1001;
    mipbb_flag_failure(&slot->mon);
    mipbb_request_stop(&slot->mon);
  }
  (void)env;
  return 0;
}

}  // namespace

void mipbb_team_fail_start(int32_t k) { g_fail_start.store(k, std::memory_order_relaxed); }

int mipbb_final_progress(ZLVENV *env, ZLVLP *user, ZLVLP *lp, int status) {
  const bool ended = status == 0 || (status > 0 && status < 1000 && status != 201);
  if (!ended || ouris_has_legacy_mip_callbacks(env) == 0 || lp->mipdata == nullptr) return status;
  MipRunContext run;
  mipbbusr_fillctx(&run, env, user, lp, lp->mipdata->search, lp->presolved, lp->mipdata, 0);
  if (mipbbusr_callcb(env, &run, lp->mipdata->worker, kMipCbProgress, 1, 1) != 0)
    return mipbb_stop_twin(lp->mipdata->search, 114);
  return status;
}

// ---- Synchronisation operations ----------------------------------------------------

void mipbb_merge_stats(MipBcMonitor *m, MipRunStatsSnapshot *snapshot) {
  if (m == nullptr || snapshot == nullptr || m->search == nullptr || m->search == m->master) return;
  auto *mrec = static_cast<MipRunStats *>(m->master->runstats);
  auto *wrec = static_cast<MipRunStats *>(m->search->runstats);
  if (mrec == nullptr || wrec == nullptr || mrec == wrec) return;
  // The merge itself takes no lock; the master record's write lock keeps
  // the threads still reading that record (an opportunistic team does not
  // stop them) from seeing it half merged.
  mip_rwlock_wrlock_timed(m->worker_env, &mrec->lock);
  mipstat_merge(mrec, wrec, snapshot, m->threads);
  zlvlock_rw_unlock(&mrec->lock);
}

void mipbb_count_add(MipBcShared *shared, int32_t amount) {
  if (shared != nullptr) shared->idle += amount;
}

int mipbb_merge_worker(MipBcMonitor *m, MipStatsSnapshot *snapshot, KappaStats *kappa_mark,
                       MipCutMarks *cut_marks) {
  MipSearchState *M = m->master, *W = m->search;
  if (W == nullptr || W == M) return 0;
  ZLVENV *env = m->worker_env;
  if (M->access_ready) mip_rwlock_wrlock_timed(env, &M->access);
  ++M->merge_counter;
  // Learned clauses first, both ways, with the worker's conflict-analysis
  // state kept in step with its pool.
  int conflict_status = 0;
  if (M->conflicts != nullptr && W->conflicts != nullptr) {
    auto *wp = static_cast<ConflictPool *>(W->conflicts);
    ConflictState *cs = m->worker != nullptr ? mipbb_link->mipconflict_worker_state(env, m->worker, wp) : nullptr;
    if (m->worker != nullptr && cs == nullptr)
      conflict_status = 1001;
    else
      conflict_status =
          mipbb_link->mipconflict_pool_merge(env, static_cast<ConflictPool *>(M->conflicts), wp, cs,
                                             detmt_env_clock(env));
  }
  if (M->rowflags != nullptr && W->rowflags != nullptr && M->prop_rows > 0)
    mipsoln_merge_rowflags(M->prop_rows, M->rowflags, W->rowflags, detmt_env_clock(env));
  if (M->rcfix != nullptr && W->rcfix != nullptr) miprcfix_store_sync(env, M->rcfix, W->rcfix);
  if (W->incumbent != nullptr && M->incumbent != nullptr) mipincum_merge(env, W->incumbent, M->incumbent);
  // The solutions the worker kept go to the run pool.
  int pool_status = 0;
  if (M->pool != nullptr && W->pool != nullptr && W->pool != M->pool)
    pool_status = solpool_merge_worker_pool(env, m->lp, static_cast<SolutionPool *>(M->pool),
                                            static_cast<SolutionPool *>(W->pool));
  if (snapshot != nullptr) {
    // Both states turn into differences against the snapshot, the
    // snapshot adds them up (master first) and both take the totals, the
    // heuristic statistics included. The pass record's node horizon and
    // progress threshold are the master's, which the in-tree schedule
    // moves while the team runs.
    snapshot->info.node_horizon = M->info.node_horizon;
    snapshot->info.progress_threshold = M->info.progress_threshold;
    const bool heur = snapshot->heur != nullptr && M->heur != nullptr;
    if (heur) mip_rwlock_wrlock_timed(env, mipheur_link->heurstat_lock(M->heur));
    mipsoln_snapshot_subtract(env, snapshot, M, nullptr);
    mipsoln_snapshot_subtract(env, snapshot, W, m->worker);
    mipsoln_snapshot_add(snapshot, M);
    mipsoln_snapshot_add(snapshot, W);
    mipsoln_snapshot_restore(snapshot, M);
    mipsoln_snapshot_restore(snapshot, W);
    if (heur) zlvlock_rw_unlock(mipheur_link->heurstat_lock(M->heur));
  }
  if (cut_marks != nullptr) merge_pool_types(M, W, cut_marks);
  const int stats_status = mipprep_link->mipstats_merge_state(env, M, W);
  if (kappa_mark != nullptr) mipkappa_stats_merge_delta(env, M->kappa, W->kappa, kappa_mark);
  auto *mp = static_cast<MipPseudoCosts *>(M->pseudocosts);
  auto *wp = static_cast<MipPseudoCosts *>(W->pseudocosts);
  if (mp != nullptr && wp != nullptr) {
    DetClock *clock = detmt_env_clock(env);
    mipbbvar_pcost_delta(mp, wp, clock);
    mipbbvar_pcost_merge(mp, wp, clock);
    mipbbvar_pcost_reseed(mp, wp, clock);
  }
  const LpData *d = m->lp->lpdata;
  if (M->glb != nullptr && W->glb != nullptr && M->gub != nullptr && W->gub != nullptr && d != nullptr) {
    const int64_t cols = d->cols, all = int64_t(d->cols) + d->rows;
    for (int64_t j = 0; j < cols; ++j) M->glb[j] = W->glb[j] = std::max(M->glb[j], W->glb[j]);
    for (int64_t j = 0; j < all; ++j) M->gub[j] = W->gub[j] = std::min(M->gub[j], W->gub[j]);
    detmt_charge(env, uint64_t(cols + all));
  }
  if (W->trouble.code != 0) M->trouble = W->trouble;
  M->info.gap_pruned_bound = std::min(M->info.gap_pruned_bound, W->info.gap_pruned_bound);
  // The master's counter stays above every id the worker has given.
  M->node_seq = std::max(M->node_seq, W->node_seq);
  if (m->worker != nullptr) M->node_seq = std::max(M->node_seq, m->worker->next_node);
  // The heuristics the worker ran once count as run for the search.
  M->info.heur_flags |= W->info.heur_flags;
  mipsoln_take_sublp(M, W);
  --M->merge_counter;
  if (M->access_ready) zlvlock_rw_unlock(&M->access);
  if (conflict_status != 0) return conflict_status;
  return pool_status != 0 ? pool_status : stats_status;
}

void mipbb_sync_bounds(MipBcMonitor *m, const MipChildHolder *holder) {
  MipSearchState *M = m->master, *W = m->search;
  if (W == nullptr || W == M || M->tracker == nullptr || W->tracker == nullptr) return;
  ZLVENV *env = m->worker_env;
  const double w = mipbb_searchbound(env, W, holder);
  const double mb = mipbb_searchbound(env, M, nullptr);
  // The worker's own bound takes the master's open nodes but not the
  // master's incumbent, which bounds the master's own entry only.
  mipzbest_set_own(W->tracker, std::min(mipbb_open_bound(M, nullptr), w));
  mipzbest_set_own(M->tracker, mb);
  mipzbest_report_child(M->tracker, W->tracker, m->thread);
}

void mipbb_det_barrier(MipBcIdleGate *g, ZLVENV *env) {
  if (g == nullptr) return;
  pthread_mutex_lock(&g->mutex);
  while (g->wake != 0) pthread_cond_wait(&g->cond, &g->mutex);
  if (g->waiting != 0) {
    g->published = clock_now(env);
    g->wake = 1;
    pthread_cond_broadcast(&g->cond);
    while (g->waiting != 0) pthread_cond_wait(&g->cond, &g->mutex);
    g->wake = 0;
    pthread_cond_broadcast(&g->cond);
  }
  pthread_mutex_unlock(&g->mutex);
}

void mipbb_free_shared(ZLVENV *env, MipBcShared **shared) {
  if (shared == nullptr || *shared == nullptr) return;
  MipBcShared *sh = *shared;
  if (sh->setup_ready) zlvlock_rw_destroy(&sh->setup);
  if ((sh->mutex_state & 2) != 0) pthread_mutex_unlock(&sh->mutex);
  if ((sh->mutex_state & 1) != 0) pthread_mutex_destroy(&sh->mutex);
  zlvsys_free(env->allocator, &sh->buffer);
  zlvsys_free(env->allocator, &sh->pending);  // the block of the per-worker arrays
  zlvsys_free(env->allocator, shared);
}

int mipbb_return_nodes(ZLVENV *env, MipSearchState *master, MipSearchState *worker) {
  if (worker == nullptr || worker == master || worker->nodestore == nullptr || worker->nodestore == master->nodestore)
    return 0;
  for (;;) {
    MipNode *node = nullptr;
    int st = mipnode_storetakenext(env, worker, &node);
    if (st != 0) return st;
    if (node == nullptr) return 0;
    st = mipnode_storepush(env, master, &node, mipnode_priority(env, master, node));
    if (st != 0) {
      if (node != nullptr) node_done(env, worker, &node, 6);
      return st;
    }
  }
}

int mipbb_run_batch(ZLVENV *env, MipBcShared *sh, MipBcBatch *batch, MipChildHolder *holder, MipSearchState *ws,
                    int32_t thread, double *tree_bytes, int32_t special) {
  *tree_bytes = 0;
  MipSearchState *M = sh->master;
  const int32_t n = sh->threads;
  sh->states[thread] = ws;
  if (special != 0) {
    // A worker on a ticket keeps only the node it dives into: the other
    // children and its store go to the master, and with an empty holder
    // it takes the master's best node.
    int st = 0;
    for (int32_t k = 0; k < 6 && st == 0; ++k) {
      if (k == holder->current || holder->slots[k] == nullptr) continue;
      MipNode *node = mipbb_holder_take(holder, k);
      st = mipnode_storepush(env, M, &node, mipnode_priority(env, M, node));
      if (st != 0 && node != nullptr) node_done(env, ws, &node, 6);
    }
    if (st == 0) st = mipbb_return_nodes(env, M, ws);
    if (st == 0 && holder->count == 0) {
      MipNode *node = nullptr;
      st = take_first(env, M, M, ws, &node);
      if (st == 0 && node != nullptr) {
        st = mipnode_storepush(env, ws, &node, mipnode_priority(env, ws, node));
        if (st != 0 && node != nullptr) node_done(env, ws, &node, 6);
      }
    }
    if (st != 0) sh->status = mip_merge_status(sh->status, mip_nomem_to_internal(st));
    return publish_batch(env, sh, ws, holder, thread, tree_bytes);
  }
  sh->pending[thread] = mipnode_storecount(ws->nodestore) + holder->count;
  const int64_t want = std::max<int64_t>(batch->gather_limit, 1) * n + 2;
  if (sh->capacity < want) {
    auto *grown = static_cast<MipNode **>(
        sh->buffer == nullptr ? zlvsys_malloc(env->allocator, sizeof(MipNode *) * size_t(want))
                              : zlvsys_realloc(env->allocator, sh->buffer, sizeof(MipNode *) * size_t(want)));
    if (grown == nullptr) {
      sh->status = mip_merge_status(sh->status, 1001);
    } else {
      sh->buffer = grown;
      sh->capacity = want;
    }
  }
  sh->gathered = 0;
  int st = 0;
  // Few open nodes for the busy workers: the children this worker holds
  // besides the one it dives into join the gathering, so that idle workers
  // can receive them. The master's nodes in node files do not count: its
  // store in memory and its pending lists.
  const int64_t master_ready = mipnode_storecount(M->nodestore) - mipnode_store_filecount(M->nodestore);
  const int64_t t = master_ready + mipnode_storecount(ws->nodestore) + holder->count - 1;
  if (sh->status == 0 && holder->count > 1 && int64_t(n - sh->idle) >= t) {
    for (int32_t k = 0; k < 6 && st == 0; ++k) {
      if (k == holder->current || holder->slots[k] == nullptr) continue;
      MipNode *node = mipbb_holder_take(holder, k);
      st = mipnode_storepush(env, ws, &node, mipnode_priority(env, M, node));
      if (st != 0 && node != nullptr) node_done(env, ws, &node, 6);
    }
    sh->pending[thread] = mipnode_storecount(ws->nodestore) + holder->count;
    if (st != 0) sh->status = mip_merge_status(sh->status, mip_nomem_to_internal(st));
  }
  if (sh->status == 0) {
    // The best nodes of the two stores in priority order, ties to the
    // worker's own.
    MipNode *wt = nullptr, *mt = nullptr;
    st = take_first(env, ws, M, ws, &wt);
    if (st == 0) st = take_first(env, M, M, ws, &mt);
    const int64_t limit = std::max<int64_t>(batch->gather_limit, 1) * n;
    while (st == 0 && sh->gathered < limit && (wt != nullptr || mt != nullptr)) {
      const bool mine = mt == nullptr ||
                        (wt != nullptr && mipnode_priority(env, M, wt) <= mipnode_priority(env, M, mt));
      MipNode *&top = mine ? wt : mt;
      sh->buffer[sh->gathered++] = top;
      top = nullptr;
      st = take_first(env, mine ? ws : M, M, ws, &top);
    }
    int64_t total = sh->gathered;
    if (wt != nullptr) sh->buffer[total++] = wt;
    if (mt != nullptr) sh->buffer[total++] = mt;
    if (st == 0) st = mipbb_return_nodes(env, M, ws);
    // This worker keeps the positions f with f mod n = z, z the workers
    // without pending nodes (mod n: with none pending it keeps the first).
    int32_t z = 0;
    for (int32_t k = 0; k < n; ++k) z += sh->pending[k] == 0 ? 1 : 0;
    z %= n;
    // With fewer gathered nodes than idle workers position z is missing:
    // a worker without a node of its own then keeps the last one, or the
    // idle workers would hand every node back and wake each other for
    // ever while the store holds open nodes.
    if (holder->count == 0 && total > 0 && z >= total) z = int32_t(total - 1);
    int32_t kept = 0;
    for (int64_t f = 0; f < total; ++f) {
      MipNode *node = sh->buffer[f];
      sh->buffer[f] = nullptr;
      int pst = 0;
      // Every node is judged once more: one no longer open goes to the
      // master store as at the first take.
      const bool open = gathered_open(env, ws, node);
      if (f % n == z && st == 0 && open) {
        pst = mipnode_storepush(env, ws, &node, mipnode_priority(env, ws, node));
        if (pst == 0) ++kept;
      } else if (!open && master_prunes(M, node)) {
        node_done(env, ws, &node, 2);
      } else {
        const double pr = mipnode_priority(env, M, node);
        pst = mipnode_storepush(env, M, &node, pr);
        if (pst == 0 && kept == 2) batch->priority_bound = pr;
      }
      if (pst != 0) {
        if (node != nullptr) node_done(env, ws, &node, 6);
        sh->status = mip_merge_status(sh->status, mip_nomem_to_internal(pst));
      }
    }
    sh->gathered = 0;
    if (st != 0) sh->status = mip_merge_status(sh->status, mip_nomem_to_internal(st));
  }
  return publish_batch(env, sh, ws, holder, thread, tree_bytes);
}

// ---- Team driver -----------------------------------------------------------------------

int mipbb_team_search(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume, int32_t n) {
  MipSearchState *s = lp->mipdata->search;
  // The workers' legacy callbacks run one at a time under a mutex of the
  // phase (none in opportunistic mode); the children take it when opened.
  pthread_mutex_t *saved_cb = env->callback_mutex;
  pthread_mutex_t cb_mutex;
  const bool opportunistic = zlvparams_int_or(env, ZLV_PARAM_PARALLELMODE, 0) == -1;
  env->callback_mutex = nullptr;
  if (!opportunistic) {
    if (pthread_mutex_init(&cb_mutex, nullptr) != 0) {
      env->callback_mutex = saved_cb;
      return 1234;
    }
    env->callback_mutex = &cb_mutex;
  }
  debug_lock_wait_reset(env);
  EnvChildren *children = nullptr;
  int st = env_open_children(env, n, &children);
  // The search's event hook sees the events of every worker.
  if (st == 0)
    for (int32_t k = 0; k < n; ++k) callback_inherit_mip_event_hook(children->child[k], env);
  // The workers' node logs go to their clone logs; the phase logs at
  // level 3 instead of 5.
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2);
  // Clone logs of the workers: asked for, or by default when this
  // environment logs to a file.
  const int32_t clonelog = zlvparams_int_or(env, ZLV_PARAM_CLONELOG, 0);
  // After a restart the logs go on without a second header.
  const MipSearchState *pass_state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const int header = pass_state == nullptr || pass_state->info.pass_index == 0 ? 1 : 0;
  if (st == 0 && (clonelog == 1 || (clonelog == 0 && env->log_file != nullptr)))
    for (int32_t k = 0; k < n && st == 0; ++k)
      st = message_open_clone_log(env, children->child[k], lp->lpdata->name, k, header);
  // The node log reads the level from the worker context, which the
  // workers copy: it changes with the parameter.
  MipWorkerContext *mw = lp->mipdata->worker;
  const int32_t ctx_display = mw != nullptr ? mw->display : 0;
  const int64_t ctx_interval = mw != nullptr ? mw->log_interval : 0;
  if (st == 0) {
    if (display == 5) {
      zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, 3);
      if (mw != nullptr && mw->display == 5) {
        mw->display = 3;
        mw->log_interval = zlvparams_long_or(env, ZLV_PARAM_MIPINTERVAL, 0);
      }
    }
    if (s->info.pass_index == 0) {
      ZLVCHNL *wch = env_warning_channel(env);
      message_printf(env, wch, "Subproblem optimization logging appears only in clone logs.\n");
      if (env->log_file == nullptr)
        message_printf(env, wch, "Enable log file output (e.g., call ZLVsetlogfilename() in C API) to get clone logs.\n");
    }
  }
  MipBcShared *sh = nullptr;
  MipBcIdleGate gate{};
  bool gate_ready = false;
  std::vector<TeamSlot> slots;
  std::vector<TaskArg> args;
  int stop = 0;
  if (st == 0) {
    sh = static_cast<MipBcShared *>(zlvsys_calloc(env->allocator, 1, sizeof(MipBcShared)));
    const size_t per = 2 * sizeof(int64_t) + sizeof(double) + sizeof(MipSearchState *);
    void *arrays = sh != nullptr ? zlvsys_calloc(env->allocator, size_t(n), per) : nullptr;
    if (sh == nullptr || arrays == nullptr) {
      zlvsys_free(env->allocator, &arrays);
      st = 1001;
    } else {
      // The four per-worker arrays share one block.
      sh->pending = static_cast<int64_t *>(arrays);
      sh->membytes = reinterpret_cast<double *>(sh->pending + n);
      sh->states = reinterpret_cast<MipSearchState **>(sh->membytes + n);
      sh->granted = reinterpret_cast<int64_t *>(sh->states + n);
      sh->threads = n;
      sh->master = s;
      if (const int32_t *c = mipcpool_typecounts(s->cutpool1); c != nullptr)
        for (int k = 0; k < 30; ++k) sh->logged_cuts[k] = c[k];
      if (zlvlock_rw_init(env, &sh->setup) != 0) st = 1234;
      else sh->setup_ready = 1;
      // The record's mutex is held by the driver while the team runs.
      if (st == 0 && pthread_mutex_init(&sh->mutex, nullptr) != 0) st = 1234;
      if (st == 0) sh->mutex_state = 1;
      if (st == 0 && pthread_mutex_lock(&sh->mutex) != 0) st = 1234;
      if (st == 0) sh->mutex_state |= 2;
    }
  }
  if (st == 0 && s->tracker != nullptr) st = mipzbest_set_children(env, s->tracker, n);
  // One pending list of the store per worker; what waits in the first is
  // stored before the lists change.
  if (st == 0) mipnode_storesetworkers(s->nodestore, n);
  if (st == 0 && s->nodestore != nullptr && s->nodestore->list != nullptr) {
    if (s->nodestore->list->pending != nullptr) st = mipnode_storeflush(env, s, 0);
    if (st == 0) st = mipnodel_pendingnew(env, s->nodestore->list, n);
  }
  if (st == 0) {
    gate.threads = n;
    gate.published = ~uint64_t(0);
    if (pthread_mutex_init(&gate.mutex, nullptr) != 0) st = 1234;
    else if (pthread_cond_init(&gate.cond, nullptr) != 0) {
      pthread_mutex_destroy(&gate.mutex);
      st = 1234;
    } else {
      gate_ready = true;
    }
  }
  s->node_seq = (s->node_seq + n - 1) / n * n;
  StartGate start;
  start.left = n;
  if (st == 0) {
    slots.resize(size_t(n));
    args.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      MipBcMonitor &m = slots[size_t(i)].mon;
      m.env = env;
      m.user = user;
      m.lp = lp;
      m.master = s;
      m.stop_flag = &stop;
      m.failure_flag = &stop;
      m.thread = i;
      m.threads = n;
      m.worker_env = children->child[i];
      if (zlvparams_int_or(m.worker_env, ZLV_PARAM_CLOCKTYPE, 0) == 0)
        zlvparams_set_int(m.worker_env, ZLV_PARAM_CLOCKTYPE, 2);
      m.abort_flag = &m.own_abort;
      m.asynchronous = i > 0 ? 1 : 0;
      m.shared = sh;
      m.gate = &gate;
      args[size_t(i)] = TaskArg{nullptr, i};
    }
    slots[0].mon.held = *resume;
    *resume = nullptr;
  }
  TeamRun run{slots.data(), &start, n, !slots.empty() && slots[0].mon.held != nullptr};
  const uint64_t team_run = g_team_runs.fetch_add(1, std::memory_order_relaxed) + 1;
  for (TeamSlot &t : slots) t.run = team_run;
  if (st == 0) {
    MtTeam *team = mt_thread_team(env->team_context);
    for (TeamSlot &t : slots) t.mon.team = team;
    // The workers' node-log records wait until no thread of this team can
    // still stamp an earlier one.
    if (n > 1) mipnodelog_set_ordering_team(s->nodelog, team);
    for (TaskArg &a : args) a.run = &run;
    // The master's own counter stands still while the team works; it then
    // moves to the furthest worker.
    DetClock *own = env->det->current;
    const uint64_t start_ticks = own != nullptr ? mt_clock_load(own) : 0;
    env->det->current = detmt_dummy_clock();
    // Workers start from the last to the first; worker k is granted
    // floor(r / (k + 1)) of the r threads left (the idle ones and this
    // one), worker 0 runs on this thread. A worker that cannot start stops
    // the team and is not waited for at the start gate.
    std::vector<MtTeam *> handles(size_t(n), nullptr);
    const int locked = par_team_lock(env);
    int64_t r = par_team_idle_count(env) + 1;
    int start_status = 0;
    for (int32_t k = n - 1; k >= 0; --k) {
      const int64_t grant = std::max<int64_t>(1, r / (k + 1));
      r -= grant;
      if (k == 0 && locked == 0) par_team_unlock(env);
      int rc = 0;
      if (k == g_fail_start.load(std::memory_order_relaxed)) rc = MT_NOT_ENOUGH_THREADS;
      else
        rc = par_start_async(env, team_task, children->child[k], &args[size_t(k)], uint32_t(grant), 0, k == 0 ? 1 : 0,
                             &handles[size_t(k)]);
      if (rc != 0) {
        handles[size_t(k)] = nullptr;
        stop = 1;
        pthread_mutex_lock(&start.mutex);
        if (--start.left <= 0) pthread_cond_broadcast(&start.cond);
        pthread_mutex_unlock(&start.mutex);
        start_status = mip_merge_status(start_status, rc == 1001 ? 1001 : 1234);
      }
    }
    for (MtTeam *&h : handles) {
      par_join(env, h);
      h = nullptr;
    }
    mipnodelog_set_ordering_team(s->nodelog, nullptr);
    st = start_status;
    // What workers of an aborted team kept in their own stores, and the
    // first worker's heuristic schedule, go on in the master.
    for (TeamSlot &t : slots) {
      MipBcMonitor &m = t.mon;
      if (m.search != nullptr && m.search != s)
        st = mip_merge_status(st, mip_nomem_to_internal(mipbb_return_nodes(env, s, m.search)));
    }
    if (!slots.empty() && slots[0].mon.worker != nullptr)
      mipheur_link->heurmgr_randstate_from_worker(s, slots[0].mon.worker);
    env->det->current = own;
    if (own != nullptr && own != detmt_dummy_clock()) {
      uint64_t end = std::max(start_ticks, mt_clock_load(own));
      for (const TeamSlot &t : slots) end = std::max(end, t.mon.final_ticks);
      mt_clock_store(own, end);
    }
  }
  // Fold back: of the nodes the workers held (in packed form), the first
  // in worker order that can still improve the incumbent is the node to
  // resume, the others return to the store; statuses merge in worker order.
  const double prune = s->incumbent != nullptr ? mipincum_get_prune_value(s->incumbent) : 1e75;
  int32_t resumed_by = -1;
  const bool first_held = !slots.empty() && slots[0].mon.held != nullptr;
  for (TeamSlot &t : slots) {
    MipBcMonitor &m = t.mon;
    if (m.held != nullptr) {
      MipNode *node = m.held;
      m.held = nullptr;
      if (node->state == 'T' && *resume == nullptr && node->bound < prune) {
        *resume = node;
        resumed_by = m.thread;
      } else if (node->state == 'T') st = mip_merge_status(st, push_node(env, s, &node));
      else if (m.worker == nullptr && *resume == nullptr) {
        // A worker that never started still holds the node to resume as
        // it was given: it stays the node to resume.
        *resume = node;
      } else {
        node_done(env, s, &node, 6);
        st = mip_merge_status(st, 9012);
      }
    }
  }
  for (TeamSlot &t : slots) st = mip_merge_status(st, t.mon.final_status);
  for (TeamSlot &t : slots) {
    MipBcMonitor &m = t.mon;
    // A later team starts its ids and node numbers above the ones this
    // team gave.
    if (m.worker == nullptr) continue;
    s->node_seq = std::max(s->node_seq, m.worker->next_node);
    s->timing.progress[0] = std::max(s->timing.progress[0], m.worker->node_numbers[0]);
    s->timing.progress[1] = std::max(s->timing.progress[1], m.worker->node_numbers[1]);
  }
  // A node resumed from a later worker, while the first held none, counts
  // as one more processed node.
  if (*resume != nullptr && s->timing.progress[0] != 0 && resumed_by > 0 && !first_held) ++s->timing.progress[0];
  // The master goes on with the node LP and context of the worker whose
  // node it resumes, or of the first worker (not after an error: a failed
  // worker's LP may be half changed).
  if (!slots.empty() && st < 1000) {
    MipBcMonitor &m = slots[size_t(resumed_by >= 0 ? resumed_by : 0)].mon;
    if (m.final_status < 1000) adopt_worker(env, lp, &m);
  }
  // The master's context holds no node being processed.
  if (lp->mipdata->worker != nullptr) mipbb_setworkerslot(lp->mipdata->worker, nullptr);
  s->stats.open_nodes = mipnode_storecount(s->nodestore);
  st = mipbb_final_progress(env, user, lp, st);
  double sync = -1, wait = 0;
  if (!slots.empty()) {
    sync = wait = 0;
    for (TeamSlot &t : slots) {
      sync += t.mon.sync_time;
      wait += t.mon.wait_time;
    }
    sync /= double(n);
    wait /= double(n);
    if (st >= 1000) {
      message_printf(env, env_results_channel(env), "\nThere may be further error information in the clone logs.\n");
    }
  }
  if (s->tracker != nullptr) mipzbest_set_children(env, s->tracker, 0);
  for (TeamSlot &t : slots) {
    MipBcMonitor &m = t.mon;
    ZLVENV *wenv = m.worker_env;
    if (m.mipdata != nullptr) {
      m.mipdata->search = nullptr;
      if (t.packing) detach_packing(wenv, lp, m.mipdata);
      mipclone_freeworker(wenv, &m.mipdata, m.node_lp != nullptr ? m.node_lp->lpdata->cols : 0);
    }
    free_runstats(wenv, &t);
    free_bound_scratch(wenv, &m);
    if (m.search != nullptr) mipsoln_freesearchstate(wenv, &m.search);
    if (m.node_lp != nullptr) load_freeprob(wenv, &m.node_lp);
  }
  if (gate_ready) {
    pthread_cond_destroy(&gate.cond);
    pthread_mutex_destroy(&gate.mutex);
  }
  mipbb_free_shared(env, &sh);
  if (children != nullptr) env_free_children(env, &children);
  if (sync >= 0)
    mipsoln_timing_accumulate(&s->info, n, sync, debug_lock_wait_seconds(env) / double(n), std::max(0.0, wait));
  mipnode_storesetworkers(s->nodestore, 1);
  if (env->callback_mutex == &cb_mutex) pthread_mutex_destroy(&cb_mutex);
  env->callback_mutex = saved_cb;
  zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, display);
  if (mw != nullptr) {
    mw->display = ctx_display;
    mw->log_interval = ctx_interval;
  }
  return st;
}
