/*
 * Carries control from the tree search into the application's callbacks and turns each answer into
 * a status, counts or changed search data. The steps share one pattern: look up the function in
 * the worker's callback table or the environment, fill or reuse the run context, call under the
 * callback lock, then check that the LP still exists with the same problem type before reading the
 * action code. Points and bound changes may be mapped to the original problem's columns on the way
 * out, and a heuristic's point is crushed back on the way in. The worker carries state between a
 * step and the queries made during its callback: the held nodes, the branching proposal and the
 * children the application creates. The search must therefore fill those fields before the call
 * and read or clear them after it.
 */
#include "zelvo/mip/mipbbusr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The origin code of a solution the heuristic callback supplied.
constexpr int kHeurCallbackOrigin = 9;

using SolveFn = int (*)(const ZLVENV *, void *, int, void *, int *);
using NodeFn = int (*)(const ZLVENV *, void *, int, void *, int64_t *, int *);
using CutFn = int (*)(const ZLVENV *, void *, int, void *, int *);
using IncumbentFn = int (*)(const ZLVENV *, void *, int, void *, double, double *, int *, int *);
using HeurFn = int (*)(const ZLVENV *, void *, int, void *, double *, double *, int *, int *);
using BranchFn = int (*)(const ZLVENV *, void *, int, void *, int, int, int, int, const int *, const int *,
                         const char *, const double *, const double *, int *);

// The callback lock for one call into the application; on leaving, the
// run context's incumbent copy is freed and the lock released.
class CallGuard {
 public:
  // The guard spans just the call, which is why callers open an inner block around it. The
  // heuristic step makes a second call later in the same function and can take the lock again
  // because the first guard has already ended.
  CallGuard(ZLVENV *env, MipRunContext *ctx) : env_(env), ctx_(ctx) { callback_lock(&lock_, env); }
  ~CallGuard() {
    // The incumbent copy is freed while the lock is still held; unlocking first would let another
    // callback start before the context is cleaned up.
    mipbb_runctx_cleartemp(env_, ctx_);
    callback_unlock(&lock_);
  }
  // A copied guard would clear the context and release the same lock twice.
  CallGuard(const CallGuard &) = delete;
  CallGuard &operator=(const CallGuard &) = delete;

 private:
  ZLVENV *env_;
  MipRunContext *ctx_;
  CallbackLock lock_;
};

// Null when the context or its problem data is missing. Callers pass the result straight to
// mipbbusr_has, which answers false for a null worker.
MipWorkerContext *worker_of(const MipRunContext *ctx) {
  const auto *md = ctx != nullptr ? static_cast<const MipData *>(ctx->problem_data) : nullptr;
  return md != nullptr ? md->worker : nullptr;
}

ZLVLP *solved_of(const MipRunContext *ctx) { return ctx->solved; }

// Asked before a call and again after it, because a callback receives the run context and the LP
// may no longer hold data when it returns.
bool lp_alive(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr; }

// A solution of non-zero status in the LP.
bool has_lp_solution(ZLVENV *env, ZLVLP *lp) {
  // A zero status answers at once; otherwise solution_solninfo must succeed and report a solution
  // type other than 0.
  if (!lp_alive(lp) || lp->solstat == 0) return false;
  int method = 0, type = 0, pf = 0, df = 0;
  return solution_solninfo(env, lp, &method, &type, &pf, &df) == 0 && type != 0;
}

bool lp_optimal(const ZLVLP *lp) { return lp_alive(lp) && (lp->solstat == 1 || lp->solstat == 5); }

// Whether the callbacks see the original problem's space with a mapping:
// always for a search on a linearised working copy, whose reduced problem
// the application's problem holds no presolve state for.
bool original_space(ZLVENV *env, const MipRunContext *ctx) {
  // The parameter counts as 1 when it cannot be read, so without a working copy the callbacks then
  // see the searched problem itself. When both pointers name the same problem there is nothing to
  // map, whatever the parameter says.
  return (zlvparams_int_or(env, ZLV_PARAM_MIPCBREDLP, 1) == 0 || ctx->model != nullptr) &&
         ctx->original != ctx->solved;
}

// x (solved space, n entries) as the callbacks see it: itself, or a new
// buffer of the original columns in *owned.
int callback_x(ZLVENV *env, const MipRunContext *ctx, double *x, double **shown, double **owned) {
  *owned = nullptr;
  *shown = x;
  // Without a mapping the shown array is the caller's own x, so what a callback writes there lands
  // in the caller's buffer; the heuristic step takes its point this way. A non-null *owned also
  // tells the caller that the point is in the original columns.
  if (!original_space(env, ctx)) return 0;
  ZLVLP *orig = ctx->original;
  if (!lp_alive(orig)) return 1006;
  const int32_t n = orig->lpdata->cols;
  // At least one entry is requested, so a problem without columns does not turn a zero-size
  // allocation into a false 1001.
  auto *buf = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
  if (buf == nullptr) return 1001;
  const int st = preadv_uncrushx(env, orig, buf, x, n);
  if (st != 0) {
    // On failure *owned is still null, so the caller has nothing to free.
    zlvsys_free(env->allocator, &buf);
    return st;
  }
  *owned = buf;
  *shown = buf;
  // From here the caller owns the buffer and has to release it with zlvsys_free.
  return 0;
}

// Number 0 has its own field; number k > 0 lies in the byte array held_extra at offset (k - 1)
// times the pointer size, so with 8-byte pointers number 3 starts at byte 16. memcpy is used
// because a byte array need not be aligned for pointers. mipbbusr_heldnode reads the same layout.
void put_held(MipWorkerContext *w, int32_t k, MipNode *node) {
  if (k == 0) {
    w->held_node = node;
    return;
  }
  std::memcpy(w->held_extra + sizeof(MipNode *) * size_t(k - 1), &node, sizeof(MipNode *));
}

}  // namespace

// Asks the environment's registration, not a worker's table, so it can be used where no worker
// exists.
bool mipbbusr_lazycb_installed(ZLVENV *env) {
  void *f = nullptr, *h = nullptr;
  return env != nullptr && mipuctrl_getlazycb(env, &f, &h) == 0 && f != nullptr;
}

bool mipbbusr_incumbentcb_installed(ZLVENV *env) {
  void *f = nullptr, *h = nullptr;
  return env != nullptr && mipuctrl_getincumbentcb(env, &f, &h) == 0 && f != nullptr;
}

// Slots outside 0 to 7 and a null worker answer false, which lets callers test the slot and the
// worker in one step.
bool mipbbusr_has(const MipWorkerContext *w, int slot) {
  return w != nullptr && slot >= 0 && slot < 8 && w->callbacks[slot] != nullptr;
}

void mipbbusr_fillctx(MipRunContext *ctx, ZLVENV *env, ZLVLP *original, ZLVLP *lp, MipSearchState *state,
                      ZLVLP *node_lp, void *mipdata, int32_t thread) {
  // A null lp is allowed: the column types, the sets and, unless mipdata is given, the search data
  // are then null too.
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  auto *md = static_cast<MipData *>(mipdata != nullptr ? mipdata : (lp != nullptr ? lp->mipdata : nullptr));
  mipbb_initrunctx(ctx, original, md != nullptr ? md->worker : nullptr, state, env, node_lp, md,
                   d != nullptr ? d->ctype : nullptr, d != nullptr ? d->sos : nullptr, thread, 0);
  // A working copy stands between the application's problem and the
  // search: the mappings go through the copy.
  ZLVLP *root = callback_space_root_of(original, lp);
  // Set after the initialiser, so these values stand whatever it stored. original_space depends on
  // them: model is non-null just when the root differs from the problem passed in, and that alone
  // turns the mapping on if the root is not the searched problem.
  ctx->original = root;
  ctx->model = root != original ? original : nullptr;
  ctx->solved = lp;
}

// The stored count is clamped to the six node slots of a holder, so a stray value cannot lead
// mipbbusr_heldnode past the sixth node.
int32_t mipbbusr_heldcount(const MipWorkerContext *w) { return w != nullptr ? std::clamp(w->held_flag, 0, 6) : 0; }

// Null for a number outside the current count. The numbers are those mipbbusr_nodecb assigned,
// with the current node first when there is one.
MipNode *mipbbusr_heldnode(const MipWorkerContext *w, int32_t k) {
  if (w == nullptr || k < 0 || k >= mipbbusr_heldcount(w)) return nullptr;
  if (k == 0) return static_cast<MipNode *>(w->held_node);
  MipNode *n = nullptr;
  std::memcpy(&n, w->held_extra + sizeof(MipNode *) * size_t(k - 1), sizeof(MipNode *));
  return n;
}

// An abort answers 113 when the search has a solution and 114 when it has none, a missing state or
// incumbent store included.
int mipbbusr_abortstatus(const MipSearchState *state) {
  return state != nullptr && state->incumbent != nullptr && mipincum_has_solution(state->incumbent) ? 113 : 114;
}

// Whatever non-zero code the application returned becomes 1006, both in *result and as the return
// value; zero passes through.
int mipbbusr_cberror(int *result) {
  if (*result != 0) *result = 1006;
  return *result;
}

// ---- Progress -----------------------------------------------------------------

int mipbbusr_callcb(ZLVENV *env, MipRunContext *ctx, MipWorkerContext *w, int code, int mipflag, int infoflag) {
  // Up to three functions run in turn, and the first non-zero result ends the step and is returned
  // as it is. mipflag governs the first function alone; infoflag governs the other two.
  ParamBlock2 *t = zlvparams_block2(env);
  if (t == nullptr) return 0;
  if (mipflag && t->mip_callback.func != nullptr) {
    int r = 0;
    {
      CallGuard g(env, ctx);
      r = reinterpret_cast<LegacyCallbackFunc>(t->mip_callback.func)(env, ctx, code, t->mip_callback.handle);
    }
    if (r != 0) return r;
  }
  if (!infoflag) return 0;
  if (t->info_callback.func != nullptr) {
    // In a best-bound search the mark goes on the root environment, or on env if there is no root.
    // The callback itself still receives env.
    ZLVENV *marked = w != nullptr && w->bestbound_search ? env_root(env, nullptr) : env;
    if (marked == nullptr) marked = env;
    int r = 0;
    {
      CallGuard g(env, ctx);
      // Marking and unmarking both happen under the lock, and the state found before the call is
      // handed back to the unmark call, so an outer mark is not simply lost.
      const EnvInfoMark before = env_mark_info_callback(marked);
      r = reinterpret_cast<LegacyCallbackFunc>(t->info_callback.func)(env, ctx, code, t->info_callback.handle);
      env_unmark_info_callback(marked, before);
    }
    if (r != 0) return r;
  }
  if (t->mipdriver_hook.func != nullptr)
    return reinterpret_cast<LegacyCallbackFunc>(t->mipdriver_hook.func)(env, ctx, code, t->mipdriver_hook.handle);
  return 0;
}

// Reports progress made before the tree search starts, building a run context of its own for the
// call. It returns 0 without calling anything when no function is registered, the code is outside
// the progress range, nodes have been processed, or the last report is too recent.
int mipbbusr_infocallback(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp, int32_t thread,
                          int32_t second, double fraction, int code, int32_t phase, uint64_t *last, int force) {
  ParamBlock2 *t = zlvparams_block2(env);
  // The range check also protects the write to ctx.progress below, which is indexed by the
  // distance of the code from kMipCbProbe.
  if (t == nullptr || state == nullptr || code < kMipCbProbe || code > kMipCbFlowMir) return 0;
  if (t->mip_callback.func == nullptr && t->info_callback.func == nullptr && t->mipdriver_hook.func == nullptr)
    return 0;
  // Only the phase before the first node and in pass 0 is reported here.
  if (state->info.pass_index != 0 || state->stats.nodes != 0) return 0;
  const uint64_t now = detmt_env_clock(env)->count;
  // Time is deterministic work, not wall-clock time: unless forced, a report is skipped until 500
  // ticks have passed since *last. A null last turns this limit off.
  if (!force && last != nullptr && now - *last < detmt_ticks_to_count(500)) return 0;
  MipRunContext ctx;
  MipData *md = problem != nullptr ? problem->mipdata : nullptr;
  // A presolved problem names the problem it was presolved from.
  ZLVLP *from = problem != nullptr ? problem->self2 : nullptr;
  // self2 counts as the source problem only if its presolve data points back at this very problem;
  // any other link is treated as no source.
  if (from == problem || from == nullptr || from->presolve == nullptr || from->presolve->presolved != problem)
    from = nullptr;
  mipbbusr_fillctx(&ctx, env, from, problem, state, node_lp, md, thread);
  ctx.flag_b = second;
  // The phase has a meaning for probing alone; for the other codes the context keeps its initial
  // value.
  if (code == kMipCbProbe) ctx.probe_phase = phase;
  // The fraction goes into the slot of its own code, so kMipCbProbe itself writes entry 0.
  ctx.progress[code - kMipCbProbe] = fraction;
  MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  int r = 0;
  // The guard ends with this block, so the next call can take the lock afresh. A non-zero r here
  // skips the remaining functions.
  if (t->mip_callback.func != nullptr) {
    CallGuard g(env, &ctx);
    r = reinterpret_cast<LegacyCallbackFunc>(t->mip_callback.func)(env, &ctx, code, t->mip_callback.handle);
  }
  if (r == 0 && t->info_callback.func != nullptr) {
    ZLVENV *marked = w != nullptr && w->bestbound_search ? env_root(env, nullptr) : env;
    if (marked == nullptr) marked = env;
    CallGuard g(env, &ctx);
    const EnvInfoMark before = env_mark_info_callback(marked);
    r = reinterpret_cast<LegacyCallbackFunc>(t->info_callback.func)(env, &ctx, code, t->info_callback.handle);
    env_unmark_info_callback(marked, before);
  }
  if (r == 0 && t->mipdriver_hook.func != nullptr)
    r = reinterpret_cast<LegacyCallbackFunc>(t->mipdriver_hook.func)(env, &ctx, code, t->mipdriver_hook.handle);
  // Any non-zero answer ends in 114, even if a solution is already known; mipbbusr_abortstatus is
  // not consulted in this phase.
  if (r != 0) return 114;
  // The time is recorded just after a successful report, so a skipped one does not push the next
  // one back.
  if (last != nullptr) *last = now;
  return 0;
}

// ---- Node LP solve -------------------------------------------------------------

int mipbbusr_solvecb(ZLVENV *env, MipRunContext *ctx, int64_t *iterations, int *solved) {
  *solved = 0;
  // *solved stays 0 unless the callback answers with a result, which leaves the LP solve to the
  // caller.
  MipWorkerContext *w = worker_of(ctx);
  ZLVLP *nlp = ctx->lp;
  if (!mipbbusr_has(w, MIPCB_SLOT_SOLVE) || !lp_alive(nlp)) return 1006;
  // The type is remembered because a callback that turns the node LP into another kind of problem
  // is an error, caught right after the call.
  const int32_t type = nlp->probtype;
  int action = 0, r = 0;
  {
    CallGuard g(env, ctx);
    r = reinterpret_cast<SolveFn>(w->callbacks[MIPCB_SLOT_SOLVE])(ctx->env, ctx, kMipCbSolve,
                                                                  zlvparams_block2(env)->solve_callback.handle,
                                                                  &action);
  }
  if (r != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type) return 1006;
  if (action == MIPCB_ACTION_NONE) return 0;
  if (action == MIPCB_ACTION_ABORT) return 114;
  if (action != MIPCB_ACTION_RESULT) return 1006;
  // A result without any solution is accepted: *solved still becomes 1, and just the iteration
  // count is skipped.
  int method = 0, soltype = 0, pf = 0, df = 0;
  const int st = solution_solninfo(env, nlp, &method, &soltype, &pf, &df);
  if (st != 0) return st;
  if (soltype != 0 && iterations != nullptr) {
    // Simplex and barrier iterations are added to the caller's total, not stored over it, and only
    // when both queries report success through their status arguments.
    int32_t q1 = 0, q2 = 0;
    const int64_t its = query_getitcnt(env, nlp, &q1) + query_getbaritcnt(env, nlp, &q2);
    if (q1 == 0 && q2 == 0) *iterations += its;
  }
  *solved = 1;
  return 0;
}

// ---- Node selection -------------------------------------------------------------

int mipbbusr_nodecb(ZLVENV *env, MipSearchState *state, MipRunContext *ctx, MipChildHolder *h, void *,
                    int *chosen) {
  *chosen = 0;
  MipWorkerContext *w = worker_of(ctx);
  if (w == nullptr || h == nullptr) return 1006;
  // The held nodes: the current one first.
  MipNode *cur = mipbb_holder_current(h);
  // The application sees the held nodes under consecutive numbers, and slot_of leads back to the
  // holder's slots. With slots 0, 2 and 5 filled and 2 current, the numbers 0, 1, 2 stand for
  // slots 2, 0, 5.
  int32_t held = 0;
  int32_t slot_of[6] = {};
  if (cur != nullptr) {
    put_held(w, held, cur);
    slot_of[held++] = h->current;
  }
  for (int32_t k = 0; k < 6; ++k)
    if (h->slots[k] != nullptr && k != h->current) {
      put_held(w, held, h->slots[k]);
      slot_of[held++] = k;
    }
  // Published before the call so that queries from inside the callback find the nodes. With
  // nothing held the first pointer is cleared, so no earlier node shows through.
  w->held_flag = held;
  if (held == 0) w->held_node = nullptr;
  // The store's in-memory nodes are numbered by their list positions (an
  // empty position answers as no node).
  MipNodeStore *store = state->nodestore;
  // The upper end of the list is used, not the number of stored nodes, because positions may be
  // empty.
  const int64_t positions = store != nullptr && store->list != nullptr ? store->list->high_water : 0;
  // The open nodes are the held ones plus those stored in memory and in files, though nodes in
  // files cannot be chosen by number here.
  state->stats.open_nodes = held + mipnode_store_memcount(store) + mipnode_store_filecount(store);

  ZLVLP *nlp = ctx->lp;
  // A dead LP gives type -1, but the check after the call then fails anyway because it requires a
  // living LP.
  const int32_t type = lp_alive(nlp) ? nlp->probtype : -1;
  const ParamCallbackClosure &reg = zlvparams_block2(env)->node_callback;
  int64_t index = 0;
  int action = 0, r = 0;
  {
    CallGuard g(env, ctx);
    r = reinterpret_cast<NodeFn>(w->callbacks[MIPCB_SLOT_NODE])(env, ctx, kMipCbNode, reg.arg, &index, &action);
  }
  if (r != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type) return 1006;
  if (action == MIPCB_ACTION_ABORT) return mipbbusr_abortstatus(state);
  if (action == MIPCB_ACTION_NONE) return 0;
  if (action != MIPCB_ACTION_RESULT) return 1006;
  // Numbers below held are held nodes, the rest store positions. With 2 held nodes and 5 positions
  // the valid numbers are 0 to 6, and 4 means position 2.
  if (index < 0 || index >= held + positions) return 1200;
  MipNode *sel = nullptr;
  int32_t sel_slot = -1;
  if (index < held) {
    sel_slot = slot_of[index];
    // Choosing the current node changes nothing, so it ends like no choice at all, with *chosen
    // still 0.
    if (sel_slot == h->current) return 0;
    sel = h->slots[sel_slot];
  } else {
    // Taken out before any held node is pushed, because a push may change the store and the
    // position must still mean what the callback saw. An empty position yields null and 1200.
    sel = mipnode_storeremove(store, index - held, detmt_env_clock(env));
    if (sel == nullptr) return 1200;
  }
  int st = 0;
  // A current node in state 'F' is packed together with the worker's local lists before it goes to
  // the store, since the worker moves on to another node.
  if (cur != nullptr && cur->state == 'F') {
    MipPackLists lists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                       static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
    const ZLVLP *solved = solved_of(ctx);
    st = mippack_packnode(env, nlp, static_cast<MipData *>(ctx->problem_data),
                          solved != nullptr ? solved->lpdata->ctype : ctx->ctypes, cur, &lists, 0);
  }
  // Every held node but the selected one goes to the store.
  for (int32_t k = 0; k < 6 && st == 0; ++k) {
    // The slot is emptied before the push and refilled if the push fails, so the node has one
    // owner at every point.
    if (h->slots[k] == nullptr || k == sel_slot) continue;
    MipNode *n = h->slots[k];
    mipbb_holder_set(h, k, nullptr);
    st = mipnode_storepush(env, state, &n, mipnode_priority(env, state, n));
    if (st != 0) mipbb_holder_set(h, k, n);
  }
  // A selected node that came from the store now belongs to neither the store nor the holder, so
  // it is counted as done and freed here. A selected held node is still in its slot and stays
  // there.
  if (st != 0) {
    if (sel_slot < 0) {
      if (MipRunStats *rs = static_cast<MipRunStats *>(state->runstats)) mipstat_node_done(env, rs, sel, 6);
      mipnode_free(env, &sel);
    }
    return st;
  }
  // Emptied first, so that the node is not in two slots once it becomes the current one.
  if (sel_slot >= 0) mipbb_holder_set(h, sel_slot, nullptr);
  mipbb_holder_setcurrent(h, sel);
  // The numbers given out for this call no longer match the holder, so the held list is withdrawn.
  w->held_flag = 0;
  w->held_node = nullptr;
  *chosen = 1;
  return 0;
}

// ---- Cut loops ------------------------------------------------------------------

int mipbbusr_cutcb(ZLVENV *env, int code, MipRunContext *ctx, int32_t *pool_added, int32_t *local_added,
                   int64_t *nz_delta, int *abort_loop) {
  *pool_added = 0;
  *local_added = 0;
  *nz_delta = 0;
  *abort_loop = 0;
  MipWorkerContext *w = worker_of(ctx);
  // Two codes belong to the lazy-constraint callback; every other code goes to the user-cut
  // callback. The choice decides the slot, the handle and whether ending the loop is allowed.
  const bool lazy = code == kMipCbCutCandidate || code == kMipCbCutSeparate;
  const int slot = lazy ? MIPCB_SLOT_LAZY : MIPCB_SLOT_USERCUT;
  if (!mipbbusr_has(w, slot) || ctx->state == nullptr) return 1006;
  // The pool's count and size are taken before the call so that the difference afterwards gives
  // what this call added. A pool of 12 cuts that holds 15 afterwards reports 3.
  CutList *list = ctx->state->cutpool1 != nullptr ? mipcpool_cutlist(ctx->state->cutpool1, ctx->flag_a) : nullptr;
  const int32_t pool0 = list != nullptr ? mipcpool_cutcount(list) : 0;
  const int64_t nz0 = list != nullptr ? mipcpool_sizedelta(list) : 0;
  ZLVLP *nlp = ctx->lp;
  const int32_t type = lp_alive(nlp) ? nlp->probtype : -1;
  // Besides the type, the solution status must survive the call: the cut loop goes on with this LP
  // point, so a callback that leaves another status gets 1006.
  const int32_t lpstat = lp_alive(nlp) ? nlp->solstat : -1;
  const ParamBlock2 *t = zlvparams_block2(env);
  void *handle = lazy ? t->lazyconstraint_callback.handle : t->usercut_callback.handle;
  int action = 0, r = 0;
  {
    CallGuard g(env, ctx);
    r = reinterpret_cast<CutFn>(w->callbacks[slot])(env, ctx, code, handle, &action);
  }
  if (r != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type || ctx->lp->solstat != lpstat) return 1006;
  if (action == MIPCB_ACTION_ABORT) return mipbbusr_abortstatus(ctx->state);
  int st = 0;
  if (action == MIPCB_ACTION_ENDCUTS)
    *abort_loop = 1;
  else if (action != MIPCB_ACTION_NONE && action != MIPCB_ACTION_RESULT)
    st = 1006;
  // The worker's local list is counted whole, its rows and their
  // nonzeros alike: its user clears it once its rows are in the node LP.
  CutList *local = w->user_local_cuts;
  *pool_added = (list != nullptr ? mipcpool_cutcount(list) : 0) - pool0;
  *local_added = local != nullptr ? mipcpool_cutcount(local) : 0;
  *nz_delta = (list != nullptr ? mipcpool_sizedelta(list) : 0) - nz0 +
              (local != nullptr ? mipcpool_sizedelta(local) : 0);
  // Ending the loop is an answer for user cuts only; from the lazy callback it is an error. The
  // counts are filled in by now, so the caller learns what was added even with this 1006.
  if (st == 0 && *abort_loop && lazy) st = 1006;
  return st;
}

// ---- Candidate solutions -----------------------------------------------------------

int mipbbusr_incumbentcb(ZLVENV *env, MipRunContext *ctx, int code, const double *x, int *feasible,
                         double objective) {
  MipWorkerContext *w = worker_of(ctx);
  ZLVLP *nlp = ctx->lp;
  // Without a callback or an LP solution the step returns 0 and leaves *feasible alone, so the
  // caller has to set it beforehand.
  if (!mipbbusr_has(w, MIPCB_SLOT_INCUMBENT)) return 0;
  if (!has_lp_solution(env, nlp)) return 0;
  const int32_t n = nlp->lpdata->cols;
  std::vector<double> buf;
  // The application works on a copy, so nothing it writes reaches the caller's x, which must have
  // an entry for every column. With a null x the node LP's own point is shown, and its objective
  // replaces the argument.
  if (x != nullptr) {
    buf.assign(x, x + n);
  } else {
    buf.assign(size_t(n > 0 ? n : 1), 0.0);
    int lpstat = 0;
    const int st = solution_solution(env, nlp, &lpstat, &objective, buf.data(), nullptr, nullptr, nullptr);
    if (st != 0) return st;
  }
  double *shown = nullptr, *owned = nullptr;
  int st = callback_x(env, ctx, buf.data(), &shown, &owned);
  if (st != 0) return st;
  ctx->ninf = w->node_ninf;
  ctx->suminf = w->node_suminf;
  const int32_t type = nlp->probtype;
  // The verdict starts as accepted, so a callback that does not touch it lets the candidate
  // through.
  int feas = 1, action = 0, r = 0;
  {
    CallGuard g(env, ctx);
    r = reinterpret_cast<IncumbentFn>(w->callbacks[MIPCB_SLOT_INCUMBENT])(
        env, ctx, code, zlvparams_block2(env)->incumbent_callback.handle, objective, shown, &feas, &action);
  }
  // The verdict is passed on and the mapped copy freed before any of the error returns below, so
  // none of them leaks the buffer.
  if (feasible != nullptr) *feasible = feas;
  zlvsys_free(env->allocator, &owned);
  if (r != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type) return 1006;
  if (action == MIPCB_ACTION_ABORT) return mipbbusr_abortstatus(ctx->state);
  // Result and no action mean the same here; acceptance is told by *feasible alone.
  if (action != MIPCB_ACTION_NONE && action != MIPCB_ACTION_RESULT) return 1006;
  return 0;
}

int mipbbusr_presolved_incumbentcb(ZLVENV *env, ZLVLP *lp, const double *x, double objective, int *feasible) {
  *feasible = 1;
  // The function comes from the environment because there is no worker table to read it from.
  void *f = nullptr, *h = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, &h) != 0 || f == nullptr) return 0;
  if (!lp_alive(lp) || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return 3003;
  MipSearchState *state = lp->mipdata->search;
  // No search ran: the callback data hold the problem and its search
  // state, but no node LP and no worker, whose queries answer 3003.
  MipRunContext ctx;
  // The same problem is passed as original and searched problem, and x is shown as it stands,
  // without a mapping.
  mipbbusr_fillctx(&ctx, env, lp, lp, state, nullptr, lp->mipdata, 0);
  const int32_t n = lp->lpdata->cols;
  std::vector<double> shown(x, x + n);
  const int32_t type = lp->probtype;
  int feas = 1, action = 0, r = 0;
  {
    CallGuard g(env, &ctx);
    r = reinterpret_cast<IncumbentFn>(f)(env, &ctx, kMipCbIncumbentNode, h, objective, shown.data(), &feas,
                                         &action);
  }
  // The context lives on this stack frame, so it is ended here, ahead of every return that
  // follows.
  mipbb_endrunctx(env, &ctx);
  *feasible = feas;
  if (r != 0 || !lp_alive(lp) || lp->probtype != type) return 1006;
  if (action == MIPCB_ACTION_ABORT) return mipbbusr_abortstatus(state);
  if (action != MIPCB_ACTION_NONE && action != MIPCB_ACTION_RESULT) return 1006;
  return 0;
}

// ---- Heuristic step -------------------------------------------------------------------

int mipbbusr_heurcb(ZLVENV *env, MipRunContext *ctx, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  MipWorkerContext *w = worker_of(ctx);
  ZLVLP *nlp = ctx->lp;
  MipSearchState *state = ctx->state;
  ZLVLP *solved = solved_of(ctx);
  if (!mipbbusr_has(w, MIPCB_SLOT_HEURISTIC) || state == nullptr || !lp_alive(solved)) return 0;
  // The callback needs an optimal node LP to start from; otherwise the step ends with *found 0 and
  // the objective at 1e75.
  if (!has_lp_solution(env, nlp) || !lp_optimal(nlp)) return 0;
  const int32_t n = nlp->lpdata->cols;
  std::vector<double> x(size_t(n > 0 ? n : 1));
  double obj = 0;
  int lpstat = 0;
  int st = solution_solution(env, nlp, &lpstat, &obj, x.data(), nullptr, nullptr, nullptr);
  if (st != 0) return st;
  // From here to the matching decrement nothing returns early: errors are carried in st, so the
  // depth, the mapped buffer and the node's bounds are put right on every path.
  ++w->heur_cb_depth;
  // The node's bounds, so that whatever the callback does to the node LP
  // can be undone.
  const std::vector<double> lb(nlp->lpdata->lb, nlp->lpdata->lb + n), ub(nlp->lpdata->ub, nlp->lpdata->ub + n);
  double *shown = nullptr, *owned = nullptr;
  st = callback_x(env, ctx, x.data(), &shown, &owned);
  const int32_t type = nlp->probtype;
  int action = 0, check = 0, r = 0;
  // Starts at the LP objective, so a callback that answers with a result but sets no objective
  // offers its point at the node's value.
  double uobj = obj;
  if (st == 0) {
    CallGuard g(env, ctx);
    r = reinterpret_cast<HeurFn>(w->callbacks[MIPCB_SLOT_HEURISTIC])(
        env, ctx, kMipCbHeuristic, zlvparams_block2(env)->heuristic_callback.handle, &uobj, shown, &check,
        &action);
  }
  if (st == 0 && (r != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type)) st = 1006;
  if (st == 0 && action == MIPCB_ACTION_ABORT) st = mipbbusr_abortstatus(state);
  if (st == 0 && action != MIPCB_ACTION_NONE && action != MIPCB_ACTION_RESULT) st = 1006;
  // The feasibility check must use the problem whose columns the point has: the original one if it
  // was mapped, else the searched one.
  ZLVLP *checked = owned != nullptr ? ctx->original : solved;
  if (st == 0 && action == MIPCB_ACTION_RESULT) {
    const double sense = solved->lpdata->objsen < 0 ? -1.0 : 1.0;
    // Turned into minimisation form for the comparison. When maximising, a value of 50 becomes -50
    // and beats an incumbent stored as -40.
    const double mobj = sense * uobj;
    // Only a strictly better point goes on; a tie, or a state without an incumbent store, drops it
    // before the costlier checks.
    bool keep = state->incumbent != nullptr && mobj < mipincum_get_objval(state->incumbent);
    // The check is made only when the application asked for it.
    if (keep && check) {
      int feas = 0;
      st = mip_checksolution(env, checked, checked->lpdata->ctype, shown, &feas);
      keep = st == 0 && feas != 0;
    }
    // The incumbent callback may still reject the point. It sees the same array, in the same
    // column space, as the heuristic callback did.
    if (keep && mipbbusr_has(w, MIPCB_SLOT_INCUMBENT) && has_lp_solution(env, ctx->lp)) {
      ctx->ninf = w->node_ninf;
      ctx->suminf = w->node_suminf;
      int feas = 1, a2 = 0, r2 = 0;
      {
        CallGuard g(env, ctx);
        r2 = reinterpret_cast<IncumbentFn>(w->callbacks[MIPCB_SLOT_INCUMBENT])(
            env, ctx, kMipCbIncumbentUser, zlvparams_block2(env)->incumbent_callback.handle, uobj, shown, &feas,
            &a2);
      }
      if (r2 != 0 || !lp_alive(ctx->lp) || ctx->lp->probtype != type) st = 1006;
      else if (a2 == MIPCB_ACTION_ABORT) st = mipbbusr_abortstatus(state);
      else if (a2 != MIPCB_ACTION_NONE && a2 != MIPCB_ACTION_RESULT) st = 1006;
      keep = st == 0 && feas != 0;
    }
    // A point of the original problem's space reaches the search's store
    // crushed into the searched problem's columns; one the crush refuses
    // is no point of the search and is ignored.
    std::vector<double> crushed;
    const double *point = shown;
    if (keep && st == 0 && owned != nullptr) {
      crushed.assign(size_t(std::max(solved->lpdata->cols, 1)), 0.0);
      const int cs = preadv_crushx_search(env, ctx->original, shown, crushed.data());
      // Running out of memory is an error of the step; any other refusal just drops the point.
      if (cs == 1001) st = cs;
      keep = cs == 0;
      point = crushed.data();
    }
    // Through the heuristic manager as a solution of origin 9: its lazy
    // and candidate checks, the solution pool, and the store's answer as
    // the found flag and objective.
    if (keep && st == 0) {
      int accepted = 0;
      double sobj = 1e75;
      // The heuristic manager has the last word: *found is set only if it accepts, and the
      // objective reported is its own, not the one the application gave.
      st = mipheur_link->heurmgr_submitsol(env, state, nullptr, solved, w, 0, 1, 0, 1, point, kHeurCallbackOrigin,
                                           &accepted, &sobj);
      if (st == 0 && accepted) {
        *found = 1;
        *objective = sobj;
      }
    }
  }
  // Released only now because the check, the incumbent callback and the crush all read the point
  // through this buffer.
  zlvsys_free(env->allocator, &owned);
  // The node's bounds back into the node LP; a changed LP is solved again.
  if (lp_alive(ctx->lp) && ctx->lp->lpdata->cols == n) {
    std::vector<int32_t> ind;
    std::vector<char> lu;
    std::vector<double> bd;
    // Only bounds that differ are collected, so an untouched LP gets no change call and keeps its
    // solution. This also runs after an error, so the node is restored in that case too.
    for (int32_t j = 0; j < n; ++j) {
      if (ctx->lp->lpdata->lb[j] != lb[size_t(j)]) {
        ind.push_back(j);
        lu.push_back('L');
        bd.push_back(lb[size_t(j)]);
      }
      if (ctx->lp->lpdata->ub[j] != ub[size_t(j)]) {
        ind.push_back(j);
        lu.push_back('U');
        bd.push_back(ub[size_t(j)]);
      }
    }
    int s2 = 0;
    if (!ind.empty()) s2 = uchange_chgbds(env, ctx->lp, int32_t(ind.size()), ind.data(), lu.data(), bd.data());
    // Solved again only if the status is no longer optimal, after the bounds are back, so the
    // result belongs to the node and not to the callback's changes.
    if (s2 == 0 && !lp_optimal(ctx->lp))
      s2 = mipslvlp_solvenodelp(env, state, ctx->lp, static_cast<MipData *>(ctx->problem_data), ctx, ctx->ctypes,
                                w->node_alg, nullptr, nullptr, nullptr, nullptr, nullptr);
    // An earlier error of the step takes precedence over one from the restoration.
    if (st == 0) st = s2;
  }
  --w->heur_cb_depth;
  return st;
}

// ---- User branch step -------------------------------------------------------------------

namespace {

// One bound change: column, letter and bound.
struct Entry {
  int32_t col;
  char lu;
  double bd;
};

// Sorted by column, then letter and bound, with a diminishing-gap exchange
// sort.
void sort_entries(Entry *e, int32_t n) {
  // All three fields take part, so two lists holding the same entries end in the same sequence and
  // can be compared position by position.
  auto less = [](const Entry &a, const Entry &b) {
    if (a.col != b.col) return a.col < b.col;
    if (a.lu != b.lu) return a.lu < b.lu;
    return a.bd < b.bd;
  };
  // The gap halves down to 1, so the last pass is a plain insertion sort: 5 entries use gaps 2 and
  // 1. For 0 or 1 entries the gap starts at 0 and nothing runs.
  for (int32_t gap = n / 2; gap > 0; gap /= 2)
    for (int32_t i = gap; i < n; ++i)
      for (int32_t j = i - gap; j >= 0 && less(e[j + gap], e[j]); j -= gap) std::swap(e[j], e[j + gap]);
}

}  // namespace

// Rewrites a child's bound changes in place, dropping those the node already implies and reducing
// contradictions to one entry that empties the column. mark holds a letter per column: 'N' nothing
// known, 'U' a binary held at 0, 'L' a binary held at 1, 'C' contradiction found. local supplies
// the node's own changes, in the same letters as the child's list.
void mipbbusr_normalise(ZLVENV *env, const ZLVLP *nlp, const char *ctype, const BoundChangeList &local,
                        BoundChangeList *l, std::vector<char> &mark) {
  const int32_t n = nlp->lpdata->cols;
  // Reset on every call, because the marks of one child must not affect the next.
  mark.assign(size_t(n), 'N');
  auto binary = [&](int32_t j) { return ctype != nullptr && ctype[j] == 'B'; };
  const double *cs = ouris_is_scaled(nlp) ? nlp->lpdata->act_colscale : nullptr;
  uint64_t work = 0;
  for (int32_t k = 0; k < local.count; ++k) {
    const int32_t j = local.indices[k];
    if (j < 0 || j >= n || !binary(j)) continue;
    const char c = local.kinds[k];
    // A fixing 'B' is recorded as the bound it amounts to: value 0 as 'U', value 1 as 'L'. If a
    // column occurs more than once the last entry counts.
    mark[size_t(j)] = c == 'B' ? (local.values[k] <= 0 ? 'U' : 'L') : c;
  }
  int32_t keep = 0;
  for (int32_t k = 0; k < l->count; ++k) {
    ++work;
    const int32_t j = l->indices[k];
    char c = l->kinds[k];
    double b = l->values[k];
    // Once a column is marked 'C', the entry already kept makes the child infeasible, so later
    // ones for that column add nothing. Columns out of range are dropped as well.
    if (j < 0 || j >= n || mark[size_t(j)] == 'C') continue;
    char &m = mark[size_t(j)];
    bool take = false;
    if (binary(j)) {
      if (c == 'U') {
        // An upper bound below 0 leaves a binary no value; it is stored as -1 whatever its size.
        if (b < 0) {
          b = -1;
          m = 'C';
          take = true;
        } else if (b < 1 && m != 'U') {
          // An upper bound in [0, 1) means 0 for a binary, so 0.5 becomes 0. It is dropped if the
          // node already holds the column at 0, and it closes the column if the node holds it at
          // 1. A bound of 1 or more says nothing and is dropped.
          b = 0;
          if (m == 'L') m = 'C';
          take = true;
        }
      } else if (c == 'L') {
        // The mirror case: a lower bound above 1 cannot be met and is stored as 2.
        if (b > 1) {
          b = 2;
          m = 'C';
          take = true;
        } else if (b > 0 && m == 'U') {
          // The node holds the column at 0, so any positive lower bound contradicts it; it is
          // raised to 1 and closes the column.
          b = 1;
          m = 'C';
          take = true;
        } else if (b > 0 && m == 'N') {
          take = true;
        }
      } else if (c == 'B') {
        // Fixings of a binary become a single bound, 'U' 0 or 'L' 1, and are dropped if the node
        // has that bound already.
        if (b == 0) {
          c = 'U';
          if (m == 'L') m = 'C';
          take = m != 'U';
        } else if (b == 1) {
          c = 'L';
          if (m == 'U') m = 'C';
          take = m != 'L';
        } else {
          // A binary fixed at a value other than 0 or 1 becomes the lower bound 2, which nothing
          // can meet.
          c = 'L';
          b = 2;
          m = 'C';
          take = true;
        }
      }
    } else {
      // The node's bounds in the units of the child's entries.
      double lo = nlp->lpdata->lb[j], hi = nlp->lpdata->ub[j];
      // The LP stores scaled bounds while the entries are unscaled, so finite ones are divided by
      // the column's factor: a stored 2 with factor 0.5 is 4. Infinite bounds stay as they are.
      if (cs != nullptr) {
        if (lo > -1e20) lo /= cs[j];
        if (hi < 1e20) hi /= cs[j];
      }
      if (std::fabs(hi - lo) <= 1e-10) {
        // A fixed column: an entry the fixed value meets is implied and
        // dropped; one that excludes it makes the child infeasible.
        const bool excludes = (c == 'U' && b < hi - 1e-10) || (c == 'L' && b > hi + 1e-10) ||
                              (c == 'B' && std::fabs(b - hi) > 1e-10);
        // For a column fixed at 3, the entry 'L' 4 is kept as 'U' 2, which leaves no value between
        // the bounds.
        if (excludes) {
          c = 'U';
          b = hi - 1;
          m = 'C';
          take = true;
        }
      } else if (c == 'U') {
        // Entries looser than the node's bounds are dropped and equal ones kept: with an upper
        // bound of 10, 'U' 12 goes while 'U' 10 and 'U' 7 stay.
        take = b <= hi;
      } else if (c == 'L') {
        take = b >= lo;
      } else if (c == 'B') {
        take = lo <= b && b <= hi;
      }
    }
    if (!take) continue;
    // keep never passes k, so compacting in place does not overwrite an entry still to be read.
    l->indices[keep] = j;
    l->kinds[keep] = c;
    l->values[keep] = b;
    ++keep;
  }
  l->count = keep;
  detmt_charge(env, work + uint64_t(keep));
}

namespace {

// Shows the proposed children to the application and settles which children the node gets. The
// proposal in *records stands if the callback takes no action or repeats it; otherwise the
// application's children are copied over it and *count follows. A return of 0 with *count 0 means
// the node has no children.
int branch_step(ZLVENV *env, MipRunContext *ctx, MipNode *node, BranchRecord **records, int32_t *capacity,
                int32_t *count) {
  MipWorkerContext *w = worker_of(ctx);
  MipSearchState *state = ctx->state;
  ZLVLP *nlp = ctx->lp;
  ZLVLP *solved = solved_of(ctx);
  if (w == nullptr || state == nullptr || !lp_alive(nlp) || !lp_alive(solved)) return 1006;
  if (!mipbbusr_has(w, MIPCB_SLOT_BRANCH) && !mipbbusr_has(w, MIPCB_SLOT_BRANCH_NOSOLN)) return 0;
  auto *md = static_cast<MipData *>(ctx->problem_data);
  const char *ctype = solved->lpdata->ctype;
  // Cleared before the call: afterwards this count says how many children the application created.
  w->user_child_count = 0;
  BranchRecord **user = &w->user_children;
  // The children are collected in records of the worker, apart from the proposal, because both are
  // needed for the comparison further down. There are at least two.
  if (*user == nullptr || w->user_child_cap < *capacity) {
    const int st = mipbrnch_growbranches(env, user, &w->user_child_cap, std::max(*capacity, 2));
    if (st != 0) return st;
  }
  // The LP is brought to a solved state first, since its status selects the callback and the
  // application may query the point.
  int st = mipslvlp_solvenodelp(env, state, nlp, md, ctx, nullptr, w->node_alg, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
  if (st != 0) return st;
  // These statuses end the node without children and without asking the application.
  if (nlp->solstat == 12 || nlp->solstat == 22 || nlp->solstat == 3) {
    *count = 0;
    return 0;
  }
  const int32_t proposed = *count;
  BranchRecord *prop = *records;
  // The first children take over the sequence numbers of the proposed ones and the rest draw new
  // ones: with 2 proposed and room for 4, records 2 and 3 get fresh numbers.
  for (int32_t k = 0; k < w->user_child_cap; ++k)
    (*user)[k].seq = k < proposed ? prop[k].seq : mipbb_nextnodeid(w);

  // The proposal as the application sees it: at most two children.
  const int32_t shown = std::min(proposed, 2);
  // Two extra places cover the one branching bound each shown child may have besides its list, so
  // the arrays do not grow while being filled.
  int64_t total = 2;
  for (int32_t k = 0; k < shown; ++k) total += prop[k].bounds != nullptr ? prop[k].bounds->count : 0;
  std::vector<int> begins(2, 0), cols;
  std::vector<char> letters;
  std::vector<double> bounds, est(2, 0.0);
  cols.reserve(size_t(total));
  letters.reserve(size_t(total));
  bounds.reserve(size_t(total));
  char brtype = '0';
  int setidx = -1;
  if (proposed > 0 && (prop[0].kind == 'L' || prop[0].kind == 'R')) {
    const SosData *sos = solved->lpdata->sos;
    setidx = prop[0].set_index;
    if (sos != nullptr && setidx >= 0 && setidx < sos->count) brtype = sos->types[setidx];
  } else if (proposed > 0 && prop[0].kind == 'A') {
    brtype = 'A';
  }
  for (int32_t k = 0; k < shown; ++k) {
    // Child k's entries start here and run to the next child's start, or to the end for the last.
    // One entry for the first child and three for the second give starts 0 and 1 and a total of 4.
    begins[size_t(k)] = int(cols.size());
    est[size_t(k)] = w->node_estimate;
    const BranchRecord &r = prop[k];
    // Both children of a variable branch take the column and its LP value from the first record;
    // only the direction comes from the child's own.
    if ((r.kind == 'D' || r.kind == 'U') && prop[0].variable >= 0 && prop[0].variable < nlp->lpdata->cols) {
      char lu = 'U';
      const char ct = ctype != nullptr ? ctype[prop[0].variable] : 'C';
      const double b = mipbrnch_branchbound(r.kind, ct, &lu, prop[0].value);
      cols.push_back(prop[0].variable);
      letters.push_back(lu);
      bounds.push_back(b);
    }
    for (int32_t q = 0; r.bounds != nullptr && q < r.bounds->count; ++q) {
      cols.push_back(r.bounds->indices[q]);
      letters.push_back(r.bounds->kinds[q]);
      bounds.push_back(r.bounds->values[q]);
    }
  }
  const int32_t entries = int32_t(cols.size());
  // The entries in the original problem's columns when the callbacks work
  // there.
  const int32_t *crush = nullptr;
  // A second array is mapped for display while cols keeps the searched problem's numbering, which
  // the comparison with the application's children needs.
  std::vector<int> shown_cols = cols;
  if (original_space(env, ctx)) {
    ZLVLP *orig = ctx->original;
    if (!lp_alive(orig) || !ouris_has_presolve_state(orig)) return 1006;
    const int32_t *origin = nullptr;
    st = preadv_presolve_maps(env, orig, &crush, &origin);
    if (st != 0) return st;
    if (origin == nullptr) return 1006;
    // A set branch names the model's set; one presolve removed cannot be
    // shown.
    if (setidx >= 0 && (setidx = preadv_sos_pre_to_orig(orig, setidx)) < 0) return 1006;
    for (int &c : shown_cols) c = origin[c];
  }
  if (ctx->model != nullptr && lp_alive(ctx->model)) {
    // A proposal on a column or set of the working copy alone has no form
    // in the application's problem: it stands without the callback.
    const int32_t mcols = ctx->model->lpdata->cols;
    for (const int c : shown_cols)
      if (c < 0 || c >= mcols) return 0;
    const SosData *msos = ctx->model->lpdata->sos;
    if (setidx >= 0 && (msos == nullptr || setidx >= msos->count)) return 0;
  }

  // Visible to queries only during the call. The pointer refers to the caller's array, which may
  // be replaced later, so it is withdrawn right after the call and on an allocation failure.
  w->proposed = *records;
  w->proposed_count = proposed;
  const int32_t type = nlp->probtype;
  const int32_t lpstat = nlp->solstat;
  int action = 0, r = 0;
  const ParamBlock2 *t = zlvparams_block2(env);
  const bool solved_node = lp_optimal(nlp);
  // Optimal nodes go to the branch callback, all others to the one for nodes without a solution.
  // If just the other one is installed nothing is called, the action stays none and the proposal
  // stands.
  const int slot = solved_node ? MIPCB_SLOT_BRANCH : MIPCB_SLOT_BRANCH_NOSOLN;
  if (mipbbusr_has(w, slot)) {
    void *handle = solved_node ? t->branch_callback.handle : t->branchnosoln_callback.handle;
    CallGuard g(env, ctx);
    r = reinterpret_cast<BranchFn>(w->callbacks[slot])(
        env, ctx, solved_node ? kMipCbBranch : kMipCbBranchNoSoln, handle, brtype, setidx, shown, entries,
        begins.data(), shown_cols.data(), letters.data(), bounds.data(), est.data(), &action);
  }
  w->proposed = nullptr;
  w->proposed_count = 0;
  if (mipbbusr_cberror(&r) != 0) return r;
  if (!lp_alive(ctx->lp) || ctx->lp->probtype != type || ctx->lp->solstat != lpstat) return 1006;
  if (action == MIPCB_ACTION_ABORT) return mipbbusr_abortstatus(state);
  if (action != MIPCB_ACTION_NONE && action != MIPCB_ACTION_RESULT) return 1006;
  const int32_t made = w->user_child_count;
  BranchRecord *kids = *user;
  bool with_cuts = false;
  // Rows are offered for conversion into bounds before the comparison below, because a child that
  // still has rows cannot count as a repeat of the proposal.
  for (int32_t k = 0; k < made; ++k) with_cuts = with_cuts || (kids[k].cuts != nullptr && mipcpool_cutcount(kids[k].cuts) > 0);
  if (with_cuts) {
    const int32_t n = nlp->lpdata->cols;
    int32_t *iscr = miptmp_borrow_int(env, w, n);
    double *dscr = miptmp_borrow_dbl(env, w, n);
    if (iscr == nullptr || dscr == nullptr) st = 1001;
    for (int32_t k = 0; st == 0 && k < made; ++k) {
      int32_t left = 0;
      if (kids[k].cuts != nullptr && mipcpool_cutcount(kids[k].cuts) > 0)
        st = mipbrnch_cutstobounds(env, nlp, &kids[k], ctype, &left);
    }
    if (iscr != nullptr) miptmp_return_int(w, &iscr, n);
    if (dscr != nullptr) miptmp_return_dbl(w, &dscr, n);
    if (st != 0) return st;
  }
  // Action 2 without children leaves a node with a proposal without any
  // (the caller prunes it); only an empty proposal stays as it was.
  if (action == MIPCB_ACTION_NONE || (made == 0 && proposed == 0)) return 0;

  // If the application merely rebuilt the proposal, the proposed records are kept with their
  // branching kind and variable, and take over just the user data. Cheap tests come first: equal
  // number of children, no rows left, equal number of entries, unchanged estimates.
  if (made == proposed && proposed > 0) {
    bool still_cuts = false;
    int64_t sum = 0;
    bool est_same = true;
    for (int32_t k = 0; k < made; ++k) {
      still_cuts = still_cuts || (kids[k].cuts != nullptr && mipcpool_cutcount(kids[k].cuts) > 0);
      sum += kids[k].bounds != nullptr ? kids[k].bounds->count : 0;
      est_same = est_same && std::fabs(kids[k].user_estimate - w->node_estimate) <= 1e-10;
    }
    // Only the two children the description holds can be compared.
    if (!still_cuts && sum == entries && est_same && made <= 2) {
      // Every application child's list is sorted in place, and stays so
      // whether or not it repeats the proposal.
      std::vector<Entry> b[2];
      for (int32_t k = 0; k < made; ++k) {
        BoundChangeList *l = kids[k].bounds;
        for (int32_t q = 0; l != nullptr && q < l->count; ++q)
          b[k].push_back({l->indices[q], l->kinds[q], l->values[q]});
        sort_entries(b[k].data(), int32_t(b[k].size()));
        for (int32_t q = 0; l != nullptr && q < l->count; ++q) {
          l->indices[q] = b[k][size_t(q)].col;
          l->kinds[q] = b[k][size_t(q)].lu;
          l->values[q] = b[k][size_t(q)].bd;
        }
      }
      bool same = true;
      for (int32_t k = 0; same && k < made; ++k) {
        // The last child has no following start, so its range ends at the total.
        const int32_t b0 = begins[size_t(k)], b1 = k + 1 < shown ? begins[size_t(k + 1)] : entries;
        std::vector<Entry> a;
        for (int32_t q = b0; q < b1; ++q) a.push_back({cols[size_t(q)], letters[size_t(q)], bounds[size_t(q)]});
        // The proposal's entries are sorted in a copy with the same order, so the order in which
        // the application listed its changes does not matter. Bounds must then be exactly equal.
        sort_entries(a.data(), int32_t(a.size()));
        same = a.size() == b[k].size();
        for (size_t q = 0; same && q < a.size(); ++q)
          same = a[q].col == b[k][q].col && a[q].lu == b[k][q].lu && a[q].bd == b[k][q].bd;
      }
      if (same) {
        for (int32_t k = 0; k < made; ++k) mipbrnch_setuserdata(&prop[k], kids[k].user_data);
        return 0;
      }
    }
  }

  // The application's children replace the proposal.
  std::vector<char> mark(size_t(nlp->lpdata->cols), 'N');
  // Done after the comparison, since dropped entries would change the counts compared there. bc90
  // supplies the bound changes that already hold at this node.
  for (int32_t k = 0; k < made; ++k)
    if (kids[k].bounds != nullptr) mipbbusr_normalise(env, nlp, ctype, w->bc90, kids[k].bounds, mark);
  // Growing may move the array, so the loop below reads *records again and does not use the
  // earlier pointer to the proposal.
  if (*capacity < made) {
    st = mipbrnch_growbranches(env, records, capacity, made);
    if (st != 0) return st;
  }
  *count = made;
  for (int32_t k = 0; k < made && st == 0; ++k) {
    BranchRecord *rec = *records + k;
    const BranchRecord &kid = kids[k];
    // The child starts from the node's objective, with the application's estimate given as the
    // distance from it: an estimate of 103 at a node of 100 gives 3.
    mipbrnch_setbranch(env, rec, 'X', -1, -1, kid.seq, 0.0, w->node_obj, kid.user_estimate - w->node_obj);
    rec->user_estimate = kid.user_estimate;
    mipbrnch_setuserdata(rec, kid.user_data);
    // The record's lists are emptied even when the child's are empty: a
    // replacing child takes no bound changes or rows of the proposal.
    if (rec->bounds != nullptr) mipbdchg_clear(rec->bounds);
    if (rec->bounds2 != nullptr) mipbdchg_clear(rec->bounds2);
    if (kid.bounds != nullptr && kid.bounds->count > 0) {
      if (rec->bounds == nullptr) rec->bounds = mipbdchg_new(env, &st);
      if (st == 0) st = mipbdchg_copy(env, rec->bounds, kid.bounds);
    }
    if (st == 0 && kid.bounds2 != nullptr && kid.bounds2->count > 0) {
      if (rec->bounds2 == nullptr) rec->bounds2 = mipbdchg_new(env, &st);
      if (st == 0) st = mipbdchg_copy(env, rec->bounds2, kid.bounds2);
    }
    // A child's rows move into the record with their list.
    if (rec->cuts != nullptr) mipcpool_clearcutlist(env, rec->cuts);
    // Swapped, not copied: the record gets the rows and the worker's child keeps the emptied list,
    // if there was one, for reuse. Bound changes above are copied instead.
    if (st == 0 && kid.cuts != nullptr && mipcpool_cutcount(kid.cuts) > 0) std::swap(rec->cuts, kids[k].cuts);
  }
  (void)node;
  return st;
}

}  // namespace

// Wraps the branch step so that an allocation failure in its arrays becomes a status code and does
// not escape as an exception. A guard active at that moment is unwound, which releases the
// callback lock.
int mipbbusr_branchcb(ZLVENV *env, MipRunContext *ctx, MipNode *node, BranchRecord **records, int32_t *capacity,
                      int32_t *count) {
  // The description and comparison arrays that cannot be had end the step
  // with 1001, the proposal fields of the worker cleared.
  try {
    return branch_step(env, ctx, node, records, capacity, count);
  } catch (const std::bad_alloc &) {
    // The failure may strike while the proposal is published, so the worker must not keep a
    // pointer to it.
    if (MipWorkerContext *w = worker_of(ctx); w != nullptr) {
      w->proposed = nullptr;
      w->proposed_count = 0;
    }
    return 1001;
  }
}
