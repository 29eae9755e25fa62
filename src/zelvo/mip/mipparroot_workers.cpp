// Workers beside the root processing: a feasibility worker, a root-cut
// worker and a b&c worker on child environments, and the exchange through
// which their incumbents, bounds and cuts reach the master.
//
// The feasibility worker works on a copy of the working problem by its
// flags (hidden 2209): a local search of a pure 0-1 copy on a search state
// of its own, then a sub-solve of the copy with a solution limit of one
// (with a zero objective by default) under a deterministic budget. The
// root-cut and b&c workers work on clones of the
// master's search: a copy of the working problem holding a copy of the
// master's node LP (with its basis and solution), a MIP data block with a
// worker context made from the child's parameters, and a copy of the
// master's search state. The root-cut worker runs root node processing with
// a seed of its own and exchanges after every cut round; the b&c worker
// solves the root LP, runs the repair schedule and, under pseudo-cost or
// strong branching, a branching selection at the root, then branch and cut
// with all cuts off on the smaller of hidden 2154 and its team's nesting
// level (at least one thread), exchanging when the incumbent or bound of
// its search (on a team, of the team's first worker) moved enough.
// A generic callback's candidate context goes with every copy. All of
// them work in the master's columns, so their incumbents, global bounds and
// cuts mean the same to the master. Every participant moves them through
// the exchange under a plan of its own: the master (main role) pulls
// incumbents, bounds and the pending solutions and takes the root-cut
// worker's cuts when that worker's root bound beats its own; the root-cut
// worker (supplier role) refills the exchange's cut list with the cuts it
// found; the b&c worker exchanges incumbents and bounds; the feasibility
// worker exchanges incumbents and bounds from its local search and gives
// the point of its sub-solve.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "zelvo/simplex/stubs_link.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipsync.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"


namespace {

enum RootWorkerKind : int32_t { kBc = 0, kFeas = 1, kCut = 2 };

struct RootWorker {
  ParallelRootRecord *rec;
  int32_t kind;
  ZLVENV *child;
  ZLVLP *clone;
  MtTeam *task;
  int32_t started;
  int32_t status;
  int32_t threads;
  int32_t stop;  // set once the master has taken in what the workers gave
  MipSyncPlan *plan;  // what the worker exchanges
  MipSearchState *ls;  // the feasibility worker's state for its local search; null none
  int32_t in_sync;    // inside the worker's own exchange (its offers raise events)
  int32_t thread_cap;  // the b&c worker's most threads (hidden 2154)
  double last_z;      // the b&c worker's incumbent and bound at its last exchange
  double last_b;
  // The feasibility worker's flags (hidden 2209, 63 when 0) and the best
  // objectives of its local search and of its solution-limited sub-solve
  // (NaN until one is found).
  int32_t flags;
  double ls_obj;
  double relax_obj;  // the feasibility relaxation's objective (NaN none)
  double mip_obj;
  // The root-cut and b&c workers' clone of the master's search: the node
  // LP and MIP data block that the copy holds while the worker runs, and
  // the copy of the master's run statistics its search state counts into.
  ZLVLP *node;
  MipData *md;
  MipRunStats *runstats;
  int32_t packing;  // heuristic data attached to md
};

}  // namespace

struct ParallelRootRecord {
  int32_t cols;  // of the working problem
  int32_t saved_threads;
  int32_t saved_mode;
  ZLVLP *user;
  ZLVLP *lp;
  MipSyncExchange *exchange;
  MipSyncPlan *master;
  int64_t master_interval;  // the master plan's interval
  DetClock *master_clock;  // the master's tick counter
  // Set under the exchange lock once the master has taken in its last
  // exchange; read under that lock by the b&c worker's event hook, so that
  // in deterministic mode whether an exchange of the worker came before it
  // follows the lock's order and not the moment the worker sees its stop.
  int32_t closed;
  RootWorker workers[3];
};

namespace {

// The exchange code of a worker kind: the source stamped into what it
// gives.
constexpr int32_t kCode[3] = {56, 58, 57};  // b&c, feasibility, root cut

// One exchange of the worker's own search (state, on the copy) through its
// plan. The feasibility worker's copy has a zero objective: what it pulls
// is offered as a point of value 0, and what it gives gets its objective
// on the exchange's problem (the plan's force).
int worker_sync(ZLVENV *env, RootWorker *w, MipSearchState *state) {
  if (w->plan == nullptr || state == nullptr) return 0;
  ZLVLP *problem = w->kind == kFeas && w->plan->force == -1 ? nullptr : w->clone;
  return mipopt_link->mipsync_synchronize(env, w->rec->exchange, state, problem, nullptr, w->plan, nullptr, 0,
                                          kCode[w->kind]);
}

// The counts of MipParRootCounts, in its order.
enum CountId : int {
  kEvents,
  kSyncs,
  kPoints,
  kThreads,
  kMasterPoints,
  kMasterBounds,
  kMasterCuts,
  kStarted,
  kStartFailures,
  kRelaxations,
  kMasterLate,
  kRootTasks,
  kRootTaskThreads,
  kCountIds
};
std::atomic<int64_t> g_counts[kCountIds];
// Threads a test adds to the b&c worker's request (0 in every solve).
std::atomic<int32_t> g_extra_bc_threads{0};

void count(int k) { g_counts[k].fetch_add(1, std::memory_order_relaxed); }

// The larger of a search's global lower bound and its tracker's bound.
double best_bound(const MipSearchState *s) {
  return std::max(s->info.global_lower_bound, s->tracker != nullptr ? mipzbest_get_bound(s->tracker) : -1e75);
}

double incumbent_objective(const MipSearchState *s) {
  return s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0 ? mipincum_get_sol_objective(s->incumbent)
                                                                             : 1e75;
}

// The search of the b&c worker that an event on env belongs to, or null:
// the clone's state, for an event of its search on the worker's own
// environment. The worker's search runs on one thread (its count is
// bounded by its team's nesting level), so no team child raises its
// events; events of other searches (sub-solves of heuristics, MIP-start
// copies) are not its own.
MipSearchState *event_search(ZLVENV *env, RootWorker *w, MipSearchState *event_state, const void *store) {
  MipSearchState *state = w->clone->mipdata->search;
  if (state == nullptr || env != w->child) return nullptr;
  return event_state == state || (store != nullptr && store == state->incumbent) ? state : nullptr;
}

// Whether the master has taken in its last exchange, read under the
// exchange lock (a lock the team refuses to a stopped worker counts as
// closed).
bool exchange_closed(ZLVENV *env, ParallelRootRecord *R) {
  MtTeam *lock = R->exchange != nullptr ? R->exchange->lock : nullptr;
  if (lock != nullptr && par_lock(env, lock) != 0) return true;
  const bool closed = std::atomic_ref<int32_t>(R->closed).load(std::memory_order_acquire) != 0;
  if (lock != nullptr) par_unlock(env, lock);
  return closed;
}

// The worker environment's event hook: the b&c worker exchanges at a new
// incumbent of its own search (101) when the incumbent moved down or the
// bound moved up enough.
int worker_event(ZLVENV *env, MipSearchState *event_state, const void *store, int32_t code, void *handle) {
  auto *w = static_cast<RootWorker *>(handle);
  if (w == nullptr || env == nullptr || w->kind != kBc || w->clone == nullptr || w->clone->mipdata == nullptr ||
      code != 101)
    return 0;
  count(kEvents);
  // Only the thread that exchanges reads the flag: its own offers inside
  // an exchange raise events again.
  MipSearchState *state = event_search(env, w, event_state, store);
  if (state == nullptr || w->in_sync != 0) return 0;
  MipIncumbentStore *inc = state->incumbent;
  if (inc == nullptr) return 0;
  w->in_sync = 1;
  int st = 0;
  const double z = incumbent_objective(state), b = best_bound(state);
  if ((z < w->last_z - 1e-10 || b > w->last_b + 1e-10 + 0.1 * (z - b)) && !exchange_closed(env, w->rec)) {
    st = worker_sync(env, w, state);
    count(kSyncs);
    if (z < w->last_z - 1e-10) count(kPoints);
    w->last_z = z;
    w->last_b = b;
  }
  w->in_sync = 0;
  return st;
}

// Whether the feasibility worker's local search applies to lp: a pure
// 0-1 problem (every column binary, or integer with bounds 0 and 1)
// without quadratic constraints, special ordered sets or indicator
// constraints.
bool local_search_applies(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d == nullptr || d->ctype == nullptr || d->cols <= 0 || ouris_is_miqcp(lp) || ouris_has_qconstraints(lp))
    return false;
  if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0)) return false;
  for (int32_t j = 0; j < d->cols; ++j) {
    const char t = d->ctype[j];
    if (t == 'B') continue;
    if (t != 'I' || d->lb[j] != 0.0 || d->ub[j] != 1.0) return false;
  }
  return true;
}

// The feasibility worker's local search on its copy (with the copy's true
// objective) before its solution-limited sub-solve: up to ten rounds,
// rounds 0, 1, 4, 5, 8 and 9 from start mode 1 and the others from start
// mode 2, each announced to the generic callback's thread contexts. A
// point found lowers the worker's best objective and is given to the
// exchange at once unless flag 0x1 is set without 0x20; with flag 0x1 it
// ends the search. A round with nothing left to try ends it too.
int feas_local_search(ZLVENV *env, RootWorker *w) {
  ZLVLP *lp = w->clone;
  MipSearchState *state = w->ls;
  const int32_t f = w->flags;
  if ((f & 0x1) != 0) zlvparams_set_long(env, 2183, 16);
  int32_t flags = 0;
  int st = mipheur_link->beforelpheur_prepare_problem(env, lp, state, &flags);
  if (st == 0) {
    MipData *md = lp->mipdata;
    MipRunContext run;
    mipbb_initrunctx(&run, lp, md->worker, state, env, lp->presolved, md, lp->lpdata->ctype, lp->lpdata->sos, 0, 0);
    const GenericCallback *g = callback_problem_generic(lp);
    const bool up = g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0;
    const bool down = g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0;
    for (int32_t r = 0; r < 10 && st == 0; ++r) {
      if (std::atomic_ref<int32_t>(w->stop).load(std::memory_order_acquire) != 0) break;
      LocalSearchOptions opt;
      mipheur_link->mipheur5_ls_defaults(env, &opt);
      opt.start_mode = (r % 4) < 2 ? 1 : 2;
      // The violation threshold of a stalled descent grows with the rows.
      if ((f & 0x1) != 0) opt.tune2 = -1.0 / (0.01 * double(std::max(lp->lpdata->rows, 1)));
      if (up && (st = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0)) != 0) break;
      int applicable = 0, found = 0;
      double z = 1e75;
      st = mipheur_link->mipheur5_localsearch(env, state, lp, lp->presolved, md, &run, nullptr, &opt, &applicable,
                                              &found, &z, 0);
      if (down) callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
      if (st != 0) break;
      if (found) {
        if (std::isnan(w->ls_obj) || z < w->ls_obj) w->ls_obj = z;
        if ((f & 0x1) == 0 || (f & 0x20) != 0) {
          w->in_sync = 1;
          st = mipopt_link->mipsync_synchronize(env, w->rec->exchange, state, lp, nullptr, w->plan, nullptr, 0,
                                                kCode[kFeas]);
          w->in_sync = 0;
        }
        if ((f & 0x1) != 0) break;
      }
      if (!applicable) break;
    }
    mipbb_endrunctx(env, &run);
  }
  mipheur_link->beforelpheur_release_problem(env, lp, state, flags);
  // A stop by the master or a callback ends the search quietly.
  if (st == 113 || st == 114) st = 0;
  return st;
}

// The feasibility worker's feasibility relaxation (flag 0x40) of the copy:
// its bounds (flag 0x80) and rows (flag 0x100) relaxed with weight 1, the
// relaxation mode 2 with flag 0x200, 4 with flag 0x400, else 0. A relaxed
// solution keeps its objective and, unless flag 0x1 is set, the copy's
// search is exchanged. A stop by the master or a callback ends it quietly.
int feas_relaxation(ZLVENV *env, RootWorker *w) {
  const int32_t f = w->flags;
  ZLVLP *lp = w->clone;
  if ((f & 0x180) == 0 || lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
  std::vector<double> colpref, rowpref;
  if ((f & 0x80) != 0) colpref.assign(size_t(std::max(n, 1)), 1.0);
  if ((f & 0x100) != 0) rowpref.assign(size_t(std::max(m, 1)), 1.0);
  int st = zlvparams_set_int(env, ZLV_PARAM_FEASOPTMODE, (f & 0x200) != 0 ? 2 : (f & 0x400) != 0 ? 4 : 0);
  if (st == 0)
    st = stubs_link->zlvfeasopt_feasopt(env, lp, rowpref.empty() ? nullptr : rowpref.data(), nullptr,
                            colpref.empty() ? nullptr : colpref.data(), colpref.empty() ? nullptr : colpref.data(),
                            nullptr);
  if (st == 113 || st == 114) return 0;
  if (st != 0) return st;
  if (lp->solstat != 101 && lp->solstat != 102 && lp->solstat != 127) return 0;
  double z = 0;
  if (solution_getobjval(env, lp, &z) == 0) w->relax_obj = z;
  count(kRelaxations);
  if ((f & 0x1) != 0 || std::atomic_ref<int32_t>(w->stop).load(std::memory_order_acquire) != 0) return 0;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  w->in_sync = 1;
  st = worker_sync(env, w, state);
  w->in_sync = 0;
  return st;
}

// The feasibility worker's solution-limited sub-solve (flag 0x4): the copy
// solved with a solution limit of one, primal simplex at the root and no
// cuts. With flag 0x2 the copy's objective is zero, its cutoffs are open
// and it only gives its point (objective recomputed on the exchange's
// problem); otherwise it keeps the objective and the caller's cutoffs,
// exchanges incumbents, bounds and counters and gives its pending
// solutions, and solves again after each exchange while it stops at the
// solution limit and flags 0x1 and 0x2 are clear. The status is the last
// sub-solve's.
int feas_limited_solve(ZLVENV *env, RootWorker *w) {
  const int32_t f = w->flags;
  zlvparams_set_int(env, ZLV_PARAM_STARTALG, 1);
  zlvparams_set_long(env, ZLV_PARAM_CUTPASS, -1);
  if ((f & 0x2) != 0) {
    mipopt_link->mipsync_plan_set_items(w->plan, MIPSYNC_INCUMBENTS | MIPSYNC_GIVE_PENDING);
    mipopt_link->mipsync_plan_set_force(w->plan, -1);
    const int rs = uchange_replace_objective(env, w->clone);
    if (rs != 0) return rs;
    zlvparams_set_dbl(env, ZLV_PARAM_CUTLO, -1e75);
    zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 1e75);
  } else {
    mipopt_link->mipsync_plan_set_items(
        w->plan, (mipopt_link->mipsync_plan_items(w->plan) | MIPSYNC_GIVE_PENDING) & ~MIPSYNC_TAKE_PENDING);
  }
  int st = 0;
  for (;;) {
    zlvparams_set_long(env, ZLV_PARAM_INTSOLLIM, 1);
    st = stubs_run_mipopt(env, w->clone, nullptr);
    MipSearchState *state = w->clone->mipdata != nullptr ? w->clone->mipdata->search : nullptr;
    if (st == 0 && state != nullptr && mipincum_has_solution(state->incumbent) != 0) {
      const double z = mipincum_get_sol_objective(state->incumbent);
      if (std::isnan(w->mip_obj) || z < w->mip_obj) w->mip_obj = z;
    }
    if (st != 0 || w->clone->solstat != 104 || (f & 0x3) != 0 || state == nullptr ||
        std::atomic_ref<int32_t>(w->stop).load(std::memory_order_acquire) != 0)
      break;
    w->in_sync = 1;
    st = worker_sync(env, w, state);
    w->in_sync = 0;
    if (st != 0) break;
  }
  return st;
}

// The worker's sub-solve and what it gives to the exchange. The user's
// callbacks of the copy are the ones its registration keeps; the worker
// runs on a thread of its own and announces its start and end to the
// generic callback (thread-up and thread-down contexts). A failing
// thread-up ends the worker before its sub-solve, without a thread-down,
// and its status reaches the master at the join.
// Counts the work of the feasibility worker twice on its own tick counter
// while it lives (never on the master's or the shared dummy counter).
struct DoubledWork {
  DetClock *clock = nullptr;
  DoubledWork(ZLVENV *env, const RootWorker *w) {
    DetClock *c = w->kind == kFeas && (w->flags & 0x10) != 0 ? detmt_env_clock(env) : nullptr;
    if (c != nullptr && c != w->rec->master_clock && c != detmt_dummy_clock()) {
      clock = c;
      ++clock->shift;
    }
  }
  ~DoubledWork() {
    if (clock != nullptr) --clock->shift;
  }
};

// 1 once the master has taken in its last exchange: nothing a worker
// gives afterwards is read.
bool stopped(const RootWorker *w) {
  return std::atomic_ref<const int32_t>(w->stop).load(std::memory_order_acquire) != 0;
}

// The root of a clone's search: a node at the master's root objective, its
// LP solved on the clone's node LP (which holds the master's basis).
int clone_root(ZLVENV *env, RootWorker *w, NodeLpOutcome *trouble) {
  MipData *md = w->md;
  MipSearchState *state = md->search;
  if (state->root == nullptr) {
    state->root = mipnode_new(env);
    if (state->root == nullptr) return 1001;
    state->root->bound = state->root->lpobj = state->root_obj;
    state->root->depth = 0;
  }
  md->worker->held_node = state->root;
  return mipbb_rootresolve(env, w->clone, w->node, state, md, md->worker, nullptr, trouble);
}

// The last exchange of a clone worker that ended by itself.
int clone_final_sync(ZLVENV *env, RootWorker *w) {
  if (stopped(w)) return 0;
  const int st = mipparroot_sync_workers(env, w->clone, w->md->search, nullptr, w->rec, w);
  return st == 113 || st == 114 ? 0 : st;
}

// On a pass after the first the clone's node LP may hold cut rows beyond
// the model's: the non-binding ones go before the rounds start, and local
// cuts still waiting for the clone's LP go with them.
int cut_worker_purge(ZLVENV *env, RootWorker *w, NodeLpOutcome *trouble) {
  MipSearchState *state = w->md->search;
  if (state->info.pass_index <= 0 || w->clone->lpdata->rows >= w->node->lpdata->rows || !ouris_has_basis(w->node))
    return 0;
  const int st = mippurge_purgecuts(env, state, w->node, w->md, nullptr, w->clone->lpdata->rows, trouble, 1);
  auto *pending = static_cast<CutList *>(w->md->worker->cutlist);
  if (st == 0 && mipcpool_pendingcount(pending) > 0) mipcpool_clearcutlist(env, pending);
  return st;
}

// The root-cut worker: root node processing on the clone, with its own
// seed and the caller's cut settings, exchanging after every cut round.
int cut_worker_run(ZLVENV *env, RootWorker *w) {
  MipSearchState *state = w->md->search;
  NodeLpOutcome trouble{0, -1};
  int st = clone_root(env, w, &trouble);
  if (st == 0) st = cut_worker_purge(env, w, &trouble);
  int restart = 0, symfix = 0;
  if (st == 0 && state->root != nullptr && ouris_has_basis(w->node))
    st = mipbb_rootnode(env, w->clone, w->clone, w, w->rec, 0, nullptr, &state->root, &restart, &symfix);
  if (mipparroot_is_abort(st, env, w->clone)) st = 0;
  if (st >= 0 && st < 1000) st = clone_final_sync(env, w);
  return st;
}

// The b&c worker: the root LP, the repair schedule, then branch and cut
// on the clone with all cuts off; it exchanges from its environment's
// event hook at new incumbents.
int bc_worker_run(ZLVENV *env, RootWorker *w) {
  MipData *md = w->md;
  MipSearchState *state = md->search;
  MipWorkerContext *cw = md->worker;
  // Its search runs on the smaller of the cap and the nesting level of its
  // team. Every team of a parallel run has level 0 (the run's team is made
  // at level 0 and nested teams are started with no increment), so the
  // count is taken as one thread, which is what branch and cut runs on for
  // any count below 2; the other threads it was started with serve the
  // parallel tasks inside its root (probing, heuristics).
  cw->threads = std::max(1, std::min(w->thread_cap, int32_t(par_team_level(env))));
  state->info.bc_threads = cw->threads;
  NodeLpOutcome trouble{0, -1};
  int st = clone_root(env, w, &trouble);
  int found = 0;
  if (st == 0 && cw->heur_freq != -1 && state->root != nullptr && ouris_has_basis(w->node)) {
    MipRunContext run;
    mipbbusr_fillctx(&run, env, w->clone, w->clone, state, w->node, md, 0);
    const HeurScheduleArgs sa{env, state, w->clone, nullptr, w->node, md, &run, state->root, 0, kRootOpenAddend, 0};
    double obj = 1e75;
    st = mipheur_link->mipheur6_repair_schedule(&sa, 1, 1, &found, &obj);
    mipbb_endrunctx(env, &run);
    if (st == 101 || st == 102) st = 0;
    if (st == 0) st = mipbb_rootresolve(env, w->clone, w->node, state, md, cw, nullptr, &trouble);
  }
  // Under pseudo-cost or strong branching a selection at the root fills
  // the search's pseudo-costs and fixings before the tree; the root LP is
  // solved again over them. Otherwise the worker exchanges before the tree
  // only when the repair schedule found a point to share.
  bool share = found != 0;
  if (st == 0 && state->root != nullptr && ouris_has_basis(w->node) &&
      (ouris_has_simplex_solution(w->node) || ouris_has_qp_simplex_solution(w->node)) &&
      (cw->var_select == 2 || cw->var_select == 3)) {
    st = mipparroot_root_branching(env, w->clone, state, cw, nullptr);
    if (st == 0) st = mipbb_rootresolve(env, w->clone, w->node, state, md, cw, nullptr, &trouble);
    share = true;
  }
  if (st == 0 && share) st = mipparroot_sync_workers(env, w->clone, state, nullptr, w->rec, w);
  // Its search exchanges at new incumbents from here on; what the repair
  // schedule found went with the exchange above.
  if (st == 0 && state->root != nullptr && ouris_has_basis(w->node)) {
    callback_set_mip_event_hook(env, worker_event, w);
    st = mipbb_run(env, w->clone, w->clone, &state->root);
  }
  // A team's search may leave the clone on the node LP of one of its
  // workers; the one the worker made went with that worker's records.
  if (w->clone->presolved != nullptr) w->node = w->clone->presolved;
  callback_set_mip_event_hook(env, nullptr, nullptr);
  if (mipparroot_is_abort(st, env, w->clone)) st = 0;
  // The search's own end (optimal, infeasible, a limit) is no error.
  if (st >= 0 && st < 1000) st = clone_final_sync(env, w);
  return st;
}

int worker_body(ZLVENV *env, RootWorker *w) {
  const DoubledWork doubled(env, w);
  const GenericCallback *g = callback_problem_generic(w->clone);
  const bool announce = g != nullptr && g->func != nullptr;
  if (announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0) {
    const int up = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
    if (up != 0) {
      w->status = up;
      return 0;
    }
  }
  if (w->kind != kFeas) {
    int st = w->kind == kCut ? cut_worker_run(env, w) : bc_worker_run(env, w);
    if (announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
      callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
    // Only running out of memory reaches the master: a stop by the master
    // can end a node LP without a solution.
    if (st != 1001 && st != -1001 && st != 9012 && st != -9012) st = 0;
    w->status = st;
    return 0;
  }
  // The feasibility worker by its flags: the local search of a pure 0-1
  // copy (0x8), the feasibility relaxation (0x40), then the
  // solution-limited sub-solve (0x4).
  int st = 0;
  if ((w->flags & 0x8) != 0 && w->ls != nullptr) st = feas_local_search(env, w);
  if (st == 0 && (w->flags & 0x40) != 0 && !stopped(w)) st = feas_relaxation(env, w);
  const bool solved = st == 0 && (w->flags & 0x4) != 0;
  if (solved) st = feas_limited_solve(env, w);
  callback_set_mip_event_hook(env, nullptr, nullptr);
  // A worker that ended by itself gives its result once more; one the
  // master stopped has nothing the master would still read.
  MipSearchState *state = solved && w->clone->mipdata != nullptr ? w->clone->mipdata->search : w->ls;
  int fin = 0;
  if (!stopped(w) && state != nullptr && (st == 0 || mipparroot_is_abort(st, env, w->clone))) {
    w->in_sync = 1;
    fin = state == w->ls ? mipopt_link->mipsync_synchronize(env, w->rec->exchange, state, w->clone, nullptr, w->plan,
                                                            nullptr, 0, kCode[kFeas])
                         : worker_sync(env, w, state);
    w->in_sync = 0;
    if (fin == 114) fin = 0;
  }
  if (announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
    callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
  // A worker only offers the master a point: a sub-solve that fails (a stop
  // by the master can end a node LP without a solution, which the sub-solve
  // reports as 3019) gives nothing, and only running out of memory reaches
  // the master.
  if (st == 0 || mipparroot_is_abort(st, env, w->clone)) st = fin;
  else if (st != 1001 && st != -1001 && st != 9012 && st != -9012) st = 0;
  w->status = st;
  return 0;
}

// A work array that throws ends the worker with 1001, which the join
// passes to the master; the worker's hook goes with it.
int worker_task(ZLVENV *env, void *data) {
  auto *w = static_cast<RootWorker *>(data);
  try {
    return worker_body(env, w);
  } catch (const std::bad_alloc &) {
    // As at the b&c worker's end: its search may have left the clone on
    // the node LP of one of its team's workers.
    if (w->kind == kBc && w->clone != nullptr && w->clone->presolved != nullptr) w->node = w->clone->presolved;
    callback_set_mip_event_hook(env, nullptr, nullptr);
    w->in_sync = 0;
    w->status = 1001;
  }
  return 0;
}

bool side_conditions(ZLVENV *env, ZLVLP *user, ZLVLP *lp) {
  // Benders decomposition: a problem with a partition, or the master
  // search of the MIP road, whose candidates the subproblems check.
  for (ZLVLP *p : {user, lp})
    if (p != nullptr && ((p->lpdata != nullptr && p->lpdata->lazycons != nullptr) || p->benders != nullptr ||
                         zlvbenders_link->zlvbenders_is_master_search(p)))
      return true;
  void *f = nullptr;
  if (mipuctrl_getlazycb(env, &f, nullptr) == 0 && f != nullptr) return true;
  f = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, nullptr) == 0 && f != nullptr) return true;
  // A generic callback's candidate context goes with the copies (their
  // searches reject candidates as the master's does); its relaxation and
  // branching contexts stay with the master's search.
  return zlvparams_int_or(env, 2112, 1) == 0;
}

bool all_cuts_off(ZLVENV *env) {
  for (int id : {ZLV_PARAM_CLIQUES, ZLV_PARAM_COVERS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_GUBCOVERS,
                 ZLV_PARAM_MCFCUTS, ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIRCUTS, 2211, ZLV_PARAM_ZEROHALFCUTS})
    if (zlvparams_int_or(env, id, 0) != -1) return false;
  for (int id : {ZLV_PARAM_DISJCUTS, 2075, 2081, 2080})
    if (zlvparams_int_or(env, id, 0) > 0) return false;
  return true;
}

int64_t nonzeros(const ZLVLP *lp) {
  int64_t nz = 0;
  for (int32_t j = 0; j < lp->lpdata->cols; ++j) nz += lp->lpdata->matcnt[j];
  return nz;
}

// The child of a worker: quiet, one thread, the parent's cutoffs, a seed of
// its own and a deterministic budget.
// A worker's sub-solve stops once the master has synchronised for the
// last time: nothing it finds afterwards is read.
int worker_stopped(ZLVENV *, void *handle) {
  return std::atomic_ref<int32_t>(static_cast<RootWorker *>(handle)->stop).load(std::memory_order_acquire);
}

// One parameter of env into c, whatever its type.
void copy_param(ZLVENV *c, ZLVENV *env, int id) {
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  if (zlvparams_get_int(env, id, &i) == 0) zlvparams_set_int(c, id, i);
  else if (zlvparams_get_long(env, id, &l) == 0) zlvparams_set_long(c, id, l);
  else if (zlvparams_get_dbl(env, id, &d) == 0) zlvparams_set_dbl(c, id, d);
}

// The cut settings the root-cut worker separates under: the caller's, so
// that the cuts it hands to the master are of families the caller allows.
constexpr int kCutWorkerParams[] = {
    2095, 2178, ZLV_PARAM_AGGCUTLIM, ZLV_PARAM_BQPCUTS, ZLV_PARAM_RLTCUTS, 2211, ZLV_PARAM_COVERS, ZLV_PARAM_CLIQUES,
    2124, 2135, ZLV_PARAM_CUTPASS, 2084, 2125, ZLV_PARAM_EACHCUTLIM, ZLV_PARAM_DISJCUTS, ZLV_PARAM_FLOWCOVERS,
    ZLV_PARAM_FLOWPATHS, ZLV_PARAM_FRACCAND, ZLV_PARAM_FRACCUTS, ZLV_PARAM_FRACPASS, ZLV_PARAM_GUBCOVERS,
    ZLV_PARAM_IMPLBD, ZLV_PARAM_LOCALIMPLBD, ZLV_PARAM_HEURFREQ, 2075, ZLV_PARAM_MIRCUTS, 2081, 2132, ZLV_PARAM_PROBE,
    2091, 2083, 2080, 2082, ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS, 2214, ZLV_PARAM_LANDPCUTS,
    ZLV_PARAM_CUTSFACTOR, 2131, 2112, 2141};

int open_child(ZLVENV *env, ParallelRootRecord *R, RootWorker *w, int32_t started, uint64_t budget,
               ZLVENV **out) {
  const int32_t kind = w->kind;
  ZLVENV *c = nullptr;
  int st = kind == kCut ? mip_childenv_openplain(env, 0, &c) : mip_childenv_open(env, 0, &c);
  if (st != 0 || c == nullptr) return st != 0 ? st : 1001;
  c->terminate_func = worker_stopped;
  c->terminate_handle = w;
  // The sub-solve settings and parameter file of the parent (the plain
  // child of the root-cut worker does not take them when it opens).
  char path[PARAM_STR_SIZE];
  if (zlvparams_get_str(env, 2208, path) == 0) zlvparams_set_str(c, 2208, path);
  for (int id : {ZLV_PARAM_STARTALG, ZLV_PARAM_SUBALG, ZLV_PARAM_SUBMIPSTARTALG, ZLV_PARAM_SUBMIPSUBALG,
                 ZLV_PARAM_SUBMIPSCAIND})
    copy_param(c, env, id);
  env_copy_selected_params(c, env);
  for (int id : {ZLV_PARAM_MIPDISPLAY, 1043, ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY,
                 ZLV_PARAM_SIFTDISPLAY, ZLV_PARAM_SCRIND})
    zlvparams_set_int(c, id, 0);
  zlvparams_set_long(c, 2189, zlvparams_long_or(env, 2189, 0) | 0x1000);
  zlvparams_set_dbl(c, ZLV_PARAM_CUTLO, zlvparams_dbl_or(env, ZLV_PARAM_CUTLO, -1e75));
  zlvparams_set_dbl(c, ZLV_PARAM_CUTUP, zlvparams_dbl_or(env, ZLV_PARAM_CUTUP, 1e75));
  zlvparams_set_int(c, ZLV_PARAM_RANDOMSEED,
                    int32_t(uint32_t(R->lp->mipdata->search->random.state) + uint32_t(started) + 1u) & 0x7fffffff);
  zlvparams_set_int(c, ZLV_PARAM_THREADS, 1);
  zlvparams_set_int(c, 2220, 0);
  const int32_t reduce = zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3);
  zlvparams_set_int(c, ZLV_PARAM_REDUCE, kind == kFeas ? reduce : reduce == 3 ? 1 : reduce == 2 ? 0 : std::min(reduce, 1));
  zlvparams_set_int(c, ZLV_PARAM_SOLNPOOLCAPACITY, kind == kCut ? -1 : 0);
  // The copies are searched in the master's columns; reductions that keep
  // only some of the optima (symmetry) or change the columns (restarts)
  // would not combine with the master's.
  zlvparams_set_int(c, ZLV_PARAM_SYMMETRY, 0);
  zlvparams_set_int(c, 2116, -1);
  if (kind != kFeas) {
    // The search clones branch as the master's search does.
    const MipWorkerContext *mw = R->lp->mipdata->worker;
    zlvparams_set_int(c, ZLV_PARAM_VARSEL, mw->var_select);
    zlvparams_set_int(c, ZLV_PARAM_NODESEL, mw->node_select);
  }
  if (kind == kFeas) {
    // The sub-solve's budget: its wait at the master's last exchange ends
    // with it.
    zlvparams_set_dbl(c, ZLV_PARAM_DETTILIM, detmt_count_to_ticks(budget));
    zlvparams_set_int(c, ZLV_PARAM_PREIND, 0);
    zlvparams_set_long(c, 2178, 0);
  } else if (kind == kCut) {
    for (int id : kCutWorkerParams) copy_param(c, env, id);
    for (int id : {2132, 2141})
      if (zlvparams_int_or(env, id, 0) == 0) zlvparams_set_int(c, id, 2);
  } else {
    zlvparams_set_dbl(c, 2158, 64);
    zlvparams_set_int(c, ZLV_PARAM_MIPSEARCH, 1);
    zlvparams_set_long(c, ZLV_PARAM_STRONGITLIM, 1);
    zlvparams_set_long(c, ZLV_PARAM_CUTPASS, -1);
    for (int id : {ZLV_PARAM_CLIQUES, ZLV_PARAM_COVERS, ZLV_PARAM_DISJCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS,
                   ZLV_PARAM_GUBCOVERS, ZLV_PARAM_IMPLBD, ZLV_PARAM_LOCALIMPLBD, 2075, ZLV_PARAM_MCFCUTS, 2214,
                   ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIRCUTS, 2211, 2081, ZLV_PARAM_FLOWPATHS, 2080,
                   ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_BQPCUTS, ZLV_PARAM_RLTCUTS})
      zlvparams_set_int(c, id, -1);
  }
  *out = c;
  return 0;
}

// The clone of the master's search for a root-cut or b&c worker, made on
// the master's thread without charging the master's ticks: a copy of the master's node
// LP with its basis and solution and a MIP data block whose worker context
// comes from the child's parameters, both held by the worker's copy of the
// working problem, and an independent copy of the master's search state
// with the child's settings.
int setup_clone(ZLVENV *env, ParallelRootRecord *R, RootWorker *w) {
  ZLVLP *lp = R->lp;
  ZLVENV *c = w->child;
  const MipWorkerContext *mw = lp->mipdata->worker;
  MipSearchState *M = lp->mipdata->search;
  DetUncostedScope uncosted(env);
  int st = mipclone_createworker_from(env, lp->presolved, nullptr, c, &w->node, &w->md);
  if (st == 0 && ouris_has_basis(lp->presolved)) st = oddutil_transfer_basis(c, lp->presolved, w->node);
  if (st == 0) st = mipclone_copy_lpdata(c, lp->presolved, w->node);
  if (st == 0 && w->node->mipdata == nullptr) st = mip_newmipdata(c, &w->node->mipdata, 0);
  if (st != 0) return st;
  w->node->search_node = 1;
  if (w->clone->mipdata != nullptr) mip_freemipdata(c, w->clone);
  w->clone->mipdata = w->md;
  w->clone->presolved = w->node;
  MipData *md = w->md;
  md->search = mipsoln_clonesearchstate(nullptr, c, w->clone, M, MIPCLONE_COPY | MIPCLONE_GRAPH, &st);
  if (md->search == nullptr) return st != 0 ? st : 1001;
  MipSearchState *state = md->search;
  mipsoln_refresh_settings(c, state);
  // Separators whose data the master never built stay off.
  if (state->slots[MIPSLOT_SEP2211].data == nullptr) state->cuts.h2211 = -1;
  if (state->slots[MIPSLOT_SEP2214].data == nullptr) state->cuts.h2214 = -1;
  if (auto *rec = static_cast<MipRunStats *>(M->runstats)) {
    mip_rwlock_rdlock_timed(c, &rec->lock);
    st = mipstat_copy(c, rec, &w->runstats);
    zlvlock_rw_unlock(&rec->lock);
    if (st != 0) return st;
    state->runstats = w->runstats;
  }
  // The root-cut worker hands over only the cuts it finds: those the
  // copied pool held come from the master.
  if (w->kind == kCut && state->cutpool1 != nullptr)
    if (const CutList *common = mipcpool_commonlist(state->cutpool1))
      mipopt_link->mipsync_plan_set_cut_start(w->plan, common->count);
  if (M->aggforest != nullptr && state->aggforest == nullptr) {
    const LpData *d = lp->lpdata;
    st = mipdbagg_create(c, &state->aggforest, d->rows, d->cols, d->cols);
    if (st == 0) st = mipdbagg_copy(c, state->aggforest, M->aggforest);
    if (st != 0) return st;
  }
  MipWorkerContext *cw = md->worker;
  cw->timer = mw->timer;
  cw->int_tol = mw->int_tol;
  cw->recount_infeas = mw->recount_infeas;
  cw->parallel_mode = mw->parallel_mode;
  // The root-cut worker runs on one thread; the b&c worker's count starts
  // at the master's and is settled when it starts.
  cw->threads = w->kind == kBc ? std::max(mw->threads, 1) : 1;
  cw->node_obj = mw->node_obj;
  // The copied node LP holds the master's cut rows, the first active rows
  // of the copied pool, after the model's: merges pass it only the rows
  // after them, and purges map its rows to the active list from there.
  cw->cut_readpos = mw->cut_readpos;
  MipPackInfo *info = nullptr;
  st = mippack_attach(c, w->clone, &info);
  if (st == 0) w->packing = 1;
  return st;
}

// The bounds the indicator constraints imply once the exchanged global
// bounds fix their indicators.
void indicator_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  IndicatorSet *ind = lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  if (ind != nullptr && ind->count > 0 && state->glb != nullptr && state->gub != nullptr)
    mipivar_link->mipivar_propagate_bounds(env, nullptr, ind, state->glb, state->gub, nullptr, 0, 1);
}

void free_clone(RootWorker *w) {
  ZLVENV *c = w->child;
  if (MipData *md = w->md) {
    if (w->packing && w->clone != nullptr) mip_freepackinfo(c, w->clone);
    w->packing = 0;
    if (MipSearchState *state = md->search) {
      if (state->root != nullptr) mipnode_free(c, &state->root);
      if (state->runstats == w->runstats) state->runstats = nullptr;
      mipsoln_freesearchstate(c, &md->search);
    }
    mipclone_freeworker(c, &w->md, w->node != nullptr ? w->node->lpdata->cols : 0);
  }
  if (w->runstats != nullptr) mipstat_free(c, &w->runstats);
  if (w->clone != nullptr && w->clone->presolved == w->node) w->clone->presolved = nullptr;
  if (w->clone != nullptr) w->clone->mipdata = nullptr;
  if (w->node != nullptr) load_freeprob(c, &w->node);
}

void close_child(ZLVENV *env, RootWorker *w) {
  if (w->ls != nullptr) mipsoln_freesearchstate(w->child, &w->ls);
  if (w->md != nullptr || w->node != nullptr) free_clone(w);
  if (w->clone != nullptr) load_freeprob(w->child, &w->clone);
  if (w->child != nullptr) {
    if (w->kind == kCut) mip_childenv_closeplain(env, &w->child);
    else mip_childenv_close(env, &w->child);
  }
}

}  // namespace

ZLVLP *mipparroot_clone_problem(ZLVENV *env, ZLVLP *lp, int *status) {
  int st = 0;
  ZLVLP *c = load_clone_problem_for_node(env, lp, 1, &st);
  if (c == nullptr) {
    if (status != nullptr) *status = st != 0 ? st : 1001;
    return nullptr;
  }
  // The copy links to the problem its source was presolved from, so that
  // its points reach the user's columns.
  if (lp->self2 != nullptr && lp->self2 != lp) c->self2 = lp->self2;
  // The copy keeps the generic callback without the global-progress,
  // relaxation and branching contexts, which belong to the master's search,
  // in a registration of its own: the copy's active registration is the
  // source's (the user's, for a presolved problem), which must keep its
  // contexts.
  const GenericCallback *g = callback_problem_generic(lp);
  c->own_callback = GenericCallback{};
  c->active_callback = &c->own_callback;
  if (g != nullptr && g->func != nullptr) {
    st = callback_callbacksetfunc(env, c, g->mask & ~uint64_t(0xd0), g->func, g->handle);
    if (st != 0) {
      load_freeprob(env, &c);
      if (status != nullptr) *status = st;
      return nullptr;
    }
  }
  mipopt_link->mippreso_lazyrestrict(env, c, zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3),
                                     zlvparams_int_or(env, ZLV_PARAM_PREREFORM, 3));
  if (status != nullptr) *status = 0;
  return c;
}

int mipparroot_progress_callback(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipSearchState *other) {
  const GenericCallback *g = callback_problem_generic(lp);
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) == 0) return 0;
  PostedList posted{nullptr, nullptr, 0};
  const int st = callback_invoke_ctx16(env, lp, state, other, g->func, g->handle, &env->cb_context, &posted,
                                       ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  return st;
}

int mipparroot_clone_searchstate(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipSearchState **target,
                                 MipSearchState **out) {
  int st = 0;
  MipSearchState *c = nullptr;
  {
    DetUncostedScope uncosted(env);
    c = mipsoln_clonesearchstate(env, env, lp, state, 15, &st);
  }
  if (c == nullptr && st == 0) st = 1001;
  if (out != nullptr) *out = c;
  if (target != nullptr) *target = c;
  return st;
}

void mipparroot_set_master_interval(ParallelRootRecord *R, int64_t interval) {
  if (R == nullptr || R->master == nullptr) return;
  mipopt_link->mipsync_plan_set_interval(R->master, interval);
  R->master_interval = interval;
}

void mipparroot_counts(MipParRootCounts *out) {
  int64_t *f[kCountIds] = {&out->bc_events,       &out->bc_syncs,          &out->bc_points,
                           &out->bc_threads,      &out->master_points,     &out->master_bounds,
                           &out->master_cut_pulls, &out->workers_started, &out->start_failures,
                           &out->feas_relaxations, &out->master_late_syncs, &out->root_tasks,
                           &out->root_task_threads};
  for (int k = 0; k < kCountIds; ++k) *f[k] = g_counts[k].load(std::memory_order_relaxed);
}

void mipparroot_counts_reset() {
  for (auto &c : g_counts) c.store(0, std::memory_order_relaxed);
}

void mipparroot_note_root_task(int64_t threads) {
  count(kRootTasks);
  int64_t seen = g_counts[kRootTaskThreads].load(std::memory_order_relaxed);
  while (threads > seen && !g_counts[kRootTaskThreads].compare_exchange_weak(seen, threads, std::memory_order_relaxed)) {
  }
}

void mipparroot_test_extra_bc_threads(int32_t extra) { g_extra_bc_threads.store(extra, std::memory_order_relaxed); }

int mipparroot_sync_master(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runrec, ParallelRootRecord *R) {
  (void)runrec;
  if (R == nullptr || R->exchange == nullptr || R->master == nullptr) return 0;
  // The master's run context and node LP let a pulled point that shifts
  // improved be repaired on the master's current node.
  ZLVLP *node = lp->presolved;
  MipRunContext run;
  mipbbusr_fillctx(&run, env, R->user, lp, state, node, lp->mipdata, 0);
  if (R->master_interval == 0) count(kMasterLate);
  const double z0 = incumbent_objective(state), b0 = best_bound(state);
  const int32_t cuts0 = mipcpool_pendingcount(state->cutlists[0]);
  int st = mipopt_link->mipsync_synchronize(env, R->exchange, state, lp, node != nullptr ? &run : nullptr, R->master,
                                            node, 0, -1);
  if (incumbent_objective(state) < z0) count(kMasterPoints);
  if (best_bound(state) > b0) count(kMasterBounds);
  if (mipcpool_pendingcount(state->cutlists[0]) > cuts0) count(kMasterCuts);
  if (st == 0) indicator_bounds(env, lp, state);
  if (st == 0 && node != nullptr && state->glb != nullptr)
    st = mipbb_installbounds(env, node, 0, state->glb, state->gub, nullptr);
  return st;
}

int mipparroot_sync_workers(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runrec, ParallelRootRecord *R,
                            void *worker) {
  if (worker == nullptr) return mipparroot_sync_master(env, lp, state, runrec, R);
  // A clone worker's search (lp is its copy) against the exchange under the
  // worker's plan, then its bounds into the clone's node LP.
  auto *w = static_cast<RootWorker *>(worker);
  if (R == nullptr || R->exchange == nullptr || w->plan == nullptr || state == nullptr) return 0;
  ZLVLP *node = lp->presolved;
  MipRunContext run;
  mipbbusr_fillctx(&run, env, lp, lp, state, node, lp->mipdata, 0);
  w->in_sync = 1;
  int st = mipopt_link->mipsync_synchronize(env, R->exchange, state, lp, node != nullptr ? &run : nullptr, w->plan,
                                            node, 0, kCode[w->kind]);
  w->in_sync = 0;
  if (st == 0) indicator_bounds(env, lp, state);
  if (st == 0 && node != nullptr && state->glb != nullptr)
    st = mipbb_installbounds(env, node, 0, state->glb, state->gub, nullptr);
  return st;
}

namespace {

// A worker of the given kind before its task starts: its plan, its child
// environment and its copy of the working problem, with the clone of the
// master's search for the root-cut and b&c workers. A failed set-up frees
// what it made but the plan, which the record's release frees.
int prepare_worker(ZLVENV *env, ParallelRootRecord *R, RootWorker *w, int32_t kind, int32_t started,
                   uint64_t budget) {
  ZLVLP *lp = R->lp;
  MipSearchState *state = lp->mipdata->search;
  w->rec = R;
  w->kind = kind;
  w->last_z = 1e75;
  w->last_b = -1e75;
  if (state->incumbent != nullptr && mipincum_has_solution(state->incumbent) != 0)
    w->last_z = mipincum_get_sol_objective(state->incumbent);
  if (state->tracker != nullptr) w->last_b = mipzbest_get_bound(state->tracker);
  // Plans: the root-cut worker supplies cuts and exchanges everything but
  // the master's pending list; the b&c worker exchanges incumbents,
  // bounds, best bounds and counters and gives its pending list; the
  // feasibility worker exchanges incumbents, bounds, best bounds and
  // counters until its sub-solve sets its own plan.
  int st = 0;
  w->plan = mipopt_link->mipsync_plan_new(env, nullptr, &st);
  if (st != 0) return st;
  if (kind == kCut) {
    mipopt_link->mipsync_plan_set_items(w->plan, 127 & ~MIPSYNC_TAKE_PENDING);
    mipopt_link->mipsync_plan_set_supplier(w->plan, 1);
  } else if (kind == kBc) {
    mipopt_link->mipsync_plan_set_items(w->plan, 15 | MIPSYNC_GIVE_PENDING);
  } else {
    // Its sub-solve sets its own plan (flags 0x2 and 0x4).
    const int32_t f = zlvparams_int_or(env, 2209, 0);
    w->flags = f == 0 ? 63 : f;
    w->ls_obj = w->relax_obj = w->mip_obj = std::nan("");
  }
  if ((st = open_child(env, R, w, started, budget, &w->child)) != 0) return st;
  w->clone = mipparroot_clone_problem(w->child, lp, &st);
  // The copy's callbacks read in the user's columns: its context names
  // the user's problem, through whose presolve the copy's points go.
  w->child->cb_context.problem = R->user != nullptr ? R->user : lp;
  if (st == 0 && kind != kFeas) st = setup_clone(env, R, w);
  if (st == 0 && kind == kFeas && (w->flags & 0x8) != 0 && local_search_applies(w->clone)) {
    // The local search's state: a copy of the master's, read here on the
    // master's thread, charged to no clock.
    DetUncostedScope uncosted(env);
    w->ls = mipsoln_clonesearchstate(nullptr, w->child, w->clone, state, 15, &st);
    if (w->ls == nullptr && st == 0) st = 1001;
  }
  if (st != 0) close_child(env, w);
  return st;
}

}  // namespace

int mipparroot_start_workers(ZLVENV *env, void *lock, ZLVLP *user, ZLVLP *lp, int cuts_active,
                             ParallelRootRecord **out) {
  *out = nullptr;
  if (env == nullptr || lp == nullptr || lp->mipdata == nullptr || lp->mipdata->worker == nullptr ||
      lp->mipdata->search == nullptr || env->team_context == nullptr)
    return 0;
  MipWorkerContext *mw = lp->mipdata->worker;
  MipSearchState *state = lp->mipdata->search;
  ZLVLP *node = lp->presolved;
  if (node == nullptr || ouris_is_qp(node) || ouris_has_qconstraints(node) || ouris_is_miqp(lp) || ouris_is_miqcp(lp) ||
      node->linearisation != nullptr)
    return 0;
  if (par_team_busy_count(env) >= 2 || lp->benders != nullptr || zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1) == 0)
    return 0;
  void *f = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, nullptr) == 0 && f != nullptr) return 0;
  const int32_t h = zlvparams_int_or(env, 2138, 0);
  if (h < 0) return 0;
  const bool feas_ok = zlvparams_int_or(env, 2209, 0) >= 0;
  bool bc = h == 0 || (h & 2) != 0, feas = (h == 0 || (h & 4) != 0) && feas_ok, cut = h == 0 || (h & 8) != 0;
  int32_t n = mipparroot_auxthreads(env, lp, zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0), 0);
  n = std::min(n, mw->threads - 1);
  if (n <= 0 || !cuts_active || par_team_busy_count(env) != 1) return 0;
  if (side_conditions(env, user, lp)) return 0;
  const bool heur = zlvparams_long_or(env, ZLV_PARAM_HEURFREQ, 0) >= 0;
  const int64_t nz = nonzeros(lp);
  // The workers' budget: the work the solve has taken so far, at least ten
  // ticks. The master's synchronisation at the join waits for a worker
  // that is still inside its sub-solve, so the budget bounds that wait.
  const uint64_t now = detmt_env_clock(env)->count, begin = uint64_t(state->timing.start_ticks);
  const uint64_t spent = now > begin ? now - begin : 0;
  const uint64_t budget = std::max<uint64_t>(uint64_t(10) << 20, spent);
  auto *R = static_cast<ParallelRootRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(ParallelRootRecord)));
  if (R == nullptr) return 1001;
  R->saved_threads = mw->threads;
  R->saved_mode = mw->parallel_mode;
  R->user = user;
  R->lp = lp;
  R->master_clock = detmt_env_clock(env);
  R->cols = lp->lpdata->cols;
  int st = 0;
  MtTeam *team = lock != nullptr ? static_cast<MtTeam *>(lock) : mt_thread_team(env->team_context);
  R->exchange = mipopt_link->mipsync_exchange_new(env, lp, team, state, &st);
  if (st == 0) R->master = mipopt_link->mipsync_plan_new(env, nullptr, &st);
  if (st == 0) {
    // The master exchanges incumbents, column bounds and best bounds,
    // takes the pending solutions the workers gave, and takes the root-cut
    // worker's cuts when that worker's root bound is better than its own.
    // It keeps its own progress counters: the node and iteration counts a
    // solve reports, and its node limit, are the master's search's, not a
    // worker's.
    mipopt_link->mipsync_plan_set_items(
        R->master, MIPSYNC_INCUMBENTS | MIPSYNC_BOUNDS | MIPSYNC_BESTBOUND | MIPSYNC_TAKE_PENDING);
    mipopt_link->mipsync_plan_set_main(R->master, 1);
  }
  const int locked = st == 0 ? par_team_lock(env) : 1;
  int32_t started = 0;
  // The root-cut and b&c workers need cuts at the caller's settings.
  const bool cuts_on = zlvparams_long_or(env, ZLV_PARAM_CUTPASS, 0) >= 0 && !all_cuts_off(env);
  const bool want[3] = {bc && heur && cuts_on,
                        feas && heur && zlvparams_int_or(env, 2076, 0) >= 0 && !mipincum_has_mip_data(lp),
                        cut && heur && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0 &&
                            nz < (state->info.pass_index > 0 ? 200001 : 100001) && cuts_on};
  // Start order: feasibility, root cut, b&c; the b&c worker takes what is
  // left.
  for (int32_t kind : {kFeas, kCut, kBc}) {
    if (st != 0 || !want[kind] || n <= 0) continue;
    // With the b&c worker enabled one thread is kept for it, whether or
    // not it starts.
    if (kind != kBc && bc && n <= 1) continue;
    RootWorker &w = R->workers[kind];
    if ((st = prepare_worker(env, R, &w, kind, started, budget)) != 0) break;
    // The b&c worker searches on a team of its own: one thread under
    // memory emphasis or beyond 100000 nonzeros, at most four beyond 10000,
    // never more than the threads left or the clone's b&c thread count.
    int32_t k = 1;
    if (kind == kBc) {
      w.thread_cap = zlvparams_int_or(env, 2154, 2100000000);
      k = std::min(n, w.md->worker->threads);
      if (zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0 || nz > 100000) k = 1;
      else if (nz > 10000) k = std::min(k, 4);
      k = std::max(k, 1) + g_extra_bc_threads.load(std::memory_order_relaxed);
    }
    // A task the team cannot start (too few free threads, no memory) ends
    // the start: every worker is stopped and freed, and the root goes on
    // without them.
    st = par_start_async(env, worker_task, w.child, &w, uint32_t(k), 0, 0, &w.task);
    if (st != 0) {
      count(kStartFailures);
      close_child(env, &w);
      break;
    }
    w.started = 1;
    w.threads = k;
    if (kind == kBc) g_counts[kThreads].store(k, std::memory_order_relaxed);
    ++started;
    n -= k;
    mw->threads -= k;
  }
  if (locked == 0) par_team_unlock(env);
  if (st != 0 || started == 0) {
    const int a = mipparroot_abort_workers(env, lp, nullptr, &R);
    return st != 0 ? st : a;
  }
  g_counts[kStarted].fetch_add(started, std::memory_order_relaxed);
  *out = R;
  return 0;
}

namespace {

// Marks the exchange closed: after the master's last exchange under the
// exchange lock, at the master's place in the lock's order; when the
// workers are aborted (or the team refuses the lock) at once.
void close_exchange(ZLVENV *env, ParallelRootRecord *R, bool merged) {
  MtTeam *lock = merged && R->exchange != nullptr ? R->exchange->lock : nullptr;
  const bool locked = lock != nullptr && par_lock(env, lock) == 0;
  std::atomic_ref<int32_t>(R->closed).store(1, std::memory_order_release);
  if (locked) par_unlock(env, lock);
}

int finish(ZLVENV *env, ZLVLP *lp, ParallelRootRecord **rp, bool merge) {
  ParallelRootRecord *R = *rp;
  if (R == nullptr) return 0;
  int st = 0;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (lp->mipdata != nullptr && lp->mipdata->worker != nullptr) {
    lp->mipdata->worker->threads = R->saved_threads;
    lp->mipdata->worker->parallel_mode = R->saved_mode;
  }
  // What the workers gave before this point reaches the master; then the
  // exchange is closed to the b&c worker's hook and the workers are
  // stopped.
  if (merge && state != nullptr) st = mipparroot_sync_master(env, lp, state, nullptr, R);
  close_exchange(env, R, merge);
  for (int32_t kind : {kBc, kFeas, kCut}) {
    RootWorker &w = R->workers[kind];
    if (!w.started) continue;
    std::atomic_ref<int32_t>(w.stop).store(1, std::memory_order_release);
    par_abort_team(env, 1, &w.task);
    par_join(env, w.task);
    w.task = nullptr;
    w.started = 0;
    // A worker's error wins over a status of the master that is none.
    if (merge && std::abs(st) < 1000 && w.status != 0 && (w.status >= 1000 || w.status <= -1000) &&
        w.status != 9034 && w.status != -9034)
      st = w.status;
  }
  {
    DetUncostedScope uncosted(env);
    for (RootWorker &w : R->workers) {
      close_child(env, &w);
      mipopt_link->mipsync_plan_free(env, &w.plan);
    }
    mipopt_link->mipsync_plan_free(env, &R->master);
    mipopt_link->mipsync_exchange_free(env, &R->exchange);
  }
  zlvsys_free(env->allocator, rp);
  return st;
}

}  // namespace

int mipparroot_join_workers(ZLVENV *env, ZLVLP *lp, void *runrec, ParallelRootRecord **rp) {
  int st = finish(env, lp, rp, true);
  if (st == 0 && runrec != nullptr && lp->mipdata != nullptr && lp->mipdata->search != nullptr)
    st = mipbb_check_stop(env, lp, lp->mipdata->search, nullptr, -1, 0);
  return st;
}

int mipparroot_abort_workers(ZLVENV *env, ZLVLP *lp, void *runrec, ParallelRootRecord **rp) {
  (void)runrec;
  return finish(env, lp, rp, false);
}

int mipparroot_test_setup_cutworker(ZLVENV *env, ZLVLP *lp, ParallelRootRecord **out) {
  *out = nullptr;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr ||
      lp->mipdata->worker == nullptr || lp->mipdata->search == nullptr || lp->presolved == nullptr)
    return 1004;
  auto *R = static_cast<ParallelRootRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(ParallelRootRecord)));
  if (R == nullptr) return 1001;
  R->saved_threads = lp->mipdata->worker->threads;
  R->saved_mode = lp->mipdata->worker->parallel_mode;
  R->lp = lp;
  R->master_clock = detmt_env_clock(env);
  R->cols = lp->lpdata->cols;
  const int st = prepare_worker(env, R, &R->workers[kCut], kCut, 0, 0);
  if (st != 0) {
    mipparroot_abort_workers(env, lp, nullptr, &R);
    return st;
  }
  *out = R;
  return 0;
}

int mipparroot_test_cutworker_purge(ParallelRootRecord *R) {
  RootWorker *w = R != nullptr ? &R->workers[kCut] : nullptr;
  if (w == nullptr || w->child == nullptr || w->md == nullptr || w->node == nullptr) return 1004;
  NodeLpOutcome trouble{0, -1};
  return cut_worker_purge(w->child, w, &trouble);
}

void mipparroot_test_cutworker(ParallelRootRecord *R, ZLVENV **child, ZLVLP **clone, ZLVLP **node, MipData **md) {
  const RootWorker *w = R != nullptr ? &R->workers[kCut] : nullptr;
  *child = w != nullptr ? w->child : nullptr;
  *clone = w != nullptr ? w->clone : nullptr;
  *node = w != nullptr ? w->node : nullptr;
  *md = w != nullptr ? w->md : nullptr;
}
