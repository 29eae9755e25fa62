// Generic callback contexts of a MIP search. The environment's callback
// layer runs each call; solutions a callback posts move to the search's
// incumbent store afterwards.
#include "zelvo/mip/callback_invoke.h"

#include <limits>

#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The context lets go of the records; when the call succeeded, the posted
// solutions of a search with a store are handed over to it.
int invoke_finish(ZLVENV *env, CallbackContext *q, int status, int32_t extra, void *store_search,
                  PostedList *posted) {
  // The finish step runs whether or not the call succeeded, and its return value replaces the
  // status it was given; everything below goes by the new one.
  status = callback_invoke_finish(q, status, extra);
  // On failure the posted solutions stay on the list, so whoever owns the list still has to
  // release them.
  if (status != 0 || store_search == nullptr || posted == nullptr || posted->first == nullptr) return status;
  MipIncumbentStore *store = static_cast<MipSearchState *>(store_search)->incumbent;
  // A search that has no incumbent store yet is no error: the nodes remain on the list and the
  // status is passed on.
  if (store == nullptr) return status;
  // Posted solutions share the pending-node layout: each node moves, in
  // posting order, to the tail of the store's pending list. The context
  // has let go of its environment by now: the invoker's is used.
  mip_rwlock_wrlock_timed(env, store->lock);
  // The store's write lock is held for the whole transfer, so other holders of the lock see either
  // none or all of this call's solutions. Taking from the front and pushing to the tail turns A,
  // B, C into the same order in the store.
  while (posted->first != nullptr) {
    PostedNode *n = posted->first;
    posted->first = n->next;
    // The list is kept consistent after every step, so it ends up empty with a count of zero, and
    // freeing it later cannot touch a node that was moved.
    if (posted->first != nullptr) posted->first->prev = nullptr;
    else posted->last = nullptr;
    --posted->count;
    // The links still refer to the old list and are cleared before the node joins the other one.
    // The next pointer was saved as the new head above, so nothing is lost.
    n->prev = n->next = nullptr;
    mipincum_list_push(env, store, reinterpret_cast<MipPendingSolution *>(n), 1);
  }
  zlvlock_rw_unlock(store->lock);
  return status;
}

// Forwards to the environment's callback layer with the arguments in that layer's order; every
// context in these functions is started through here.
int invoke_call(ZLVENV *env, CallbackContext *q, int64_t id, GenericCallbackFunc func,
                void *handle, int32_t extra, ZLVLP *search_problem, ZLVLP *node_lp,
                void *search, void *record, PostedList *posted) {
  return callback_invoke_context(env, q, id, func, handle, extra, search_problem, node_lp, search,
                                 record, posted);
}

}  // namespace

// Common body of the two progress contexts, which differ only in their id. The list serves both as
// the record and as the place for posted solutions, and there is no node problem. store_search
// receives the solutions while context_search is what the callback sees, so the two may differ,
// and a null store_search leaves everything on the list.
static int invoke_progress(int64_t id, ZLVENV *env, ZLVLP *search_problem, void *store_search,
                           void *context_search, GenericCallbackFunc func, void *handle,
                           CallbackContext *context, PostedList *list, int32_t flags) {
  int s = invoke_call(env, context, id, func, handle, flags, search_problem, nullptr,
                      context_search, list, list);
  s = invoke_finish(env, context, s, flags, store_search, list);
  // The context object outlives the call, so it must not keep a pointer to a problem that may be
  // gone before the next use.
  context->search_problem = nullptr;
  return s;
}

// A nonzero return means posted solutions may still be on the list; the caller owns the list and
// frees it.
int callback_invoke_ctx8(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                         void *context_search, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, PostedList *list, int32_t flags) {
  return invoke_progress(ZLVCB_CTX_LOCAL_PROGRESS, env, search_problem, store_search,
                         context_search, func, handle, context, list, flags);
}

int callback_invoke_local_progress(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const GenericCallback *g = callback_problem_generic(lp);
  // Returns 0 both when no callback wants this context and when the callback succeeded, so callers
  // need not ask beforehand whether one is installed.
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(ZLVCB_CTX_LOCAL_PROGRESS)) == 0) return 0;
  // The list lives on the stack, so it must be emptied before this function returns.
  PostedList posted{nullptr, nullptr, 0};
  // The same search is both shown to the callback and given the posted solutions.
  const int s = callback_invoke_ctx8(env, lp, st, st, g->func, g->handle, &env->cb_context, &posted, ZLVCB_FLAG_MIP);
  // After a successful handover the list is already empty; this releases the nodes that stay
  // behind when the call failed or the search has no store.
  callback_free_ctx8_list_untimed(env, &posted);
  return s;
}

// Takes the same path as the local context, with the same ownership of the list; only the context
// id differs.
int callback_invoke_ctx16(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                          void *context_search, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, PostedList *list, int32_t flags) {
  return invoke_progress(ZLVCB_CTX_GLOBAL_PROGRESS, env, search_problem, store_search,
                         context_search, func, handle, context, list, flags);
}

// 118 for a posted solution, 119 for a MIP start, 117 for a point a
// heuristic found (outside the tree, or without a worker), 111 for a node's.
static int32_t candidate_kind(const CallbackContext *q, void *worker) {
  // This test comes first because the worker is dereferenced below and may be null.
  if ((q->flags & ZLVCB_FLAG_OUTSIDE_TREE) || worker == nullptr) return 117;
  const auto *w = static_cast<const MipWorkerContext *>(worker);
  // The source is checked before the heuristic depth, so a posted solution examined while
  // heur_depth is 1 is reported as 118 and not as 117.
  if (w->candidate_source == 2) return 118;
  if (w->candidate_source == 1) return 119;
  if (w->heur_depth > 0) return 117;
  return 111;
}

// Shared by points and rays: a caller passes one of the two and null for the other, and a non-null
// ray is what marks the ray case at the end.
static int invoke_candidate(ZLVENV *env, ZLVLP *search_problem, void *search, ZLVLP *node_lp,
                            void *worker, void *node, GenericCallbackFunc func, void *handle,
                            CallbackContext *q, CandidateRecord *rec, const double *point,
                            const double *ray, int32_t flags) {
  rec->worker = worker;
  rec->node = node;
  rec->point = point;
  rec->ray = ray;
  // NaN marks the objective as not known, since no finite number could be told apart from a real
  // value.
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  // The record is reused from call to call, so an earlier rejection has to be cleared. The field
  // is not touched after the call, which lets the caller read the verdict from it.
  rec->rejected = 0;
  rec->kind = candidate_kind(q, worker);
  int s = invoke_call(env, q, ZLVCB_CTX_CANDIDATE, func, handle, flags, search_problem, node_lp,
                      search, rec, &rec->posted);
  // The posted solutions go to the same search that the callback was shown.
  s = invoke_finish(env, q, s, flags, search, &rec->posted);
  q->search_problem = nullptr;
  q->node_lp = nullptr;
  // The ray in the user's space is needed only during the call. It is freed through the invoker's
  // environment because the context has let go of its own by now.
  if (ray != nullptr) zlvsys_free(env->allocator, &rec->uncrushed_ray);
  return s;
}

int callback_invoke_candidate(ZLVENV *env, ZLVLP *search_problem, void *search, ZLVLP *node_lp,
                              void *worker, void *node, GenericCallbackFunc func, void *handle,
                              CallbackContext *context, CandidateRecord *record,
                              const double *point, int32_t flags) {
  return invoke_candidate(env, search_problem, search, node_lp, worker, node, func, handle,
                          context, record, point, nullptr, flags);
}

int callback_invoke_candidate_ray(ZLVENV *env, ZLVLP *search_problem, void *search,
                                  ZLVLP *node_lp, void *worker, void *node,
                                  GenericCallbackFunc func, void *handle,
                                  CallbackContext *context, CandidateRecord *record,
                                  const double *ray, int32_t flags) {
  return invoke_candidate(env, search_problem, search, node_lp, worker, node, func, handle,
                          context, record, nullptr, ray, flags);
}

// Runs a node-point context (relaxation, branching) on its record and
// clears what both records carry only during the call.
template <class Record>
static int invoke_point_call(ZLVENV *env, CallbackContext *q, int64_t id, GenericCallbackFunc func,
                             void *handle, int32_t flags, ZLVLP *search_problem, ZLVLP *node_lp,
                             void *search, Record *rec) {
  // Record must provide posted, uncrushed_point, point, worker, node and objective, as these are
  // used by name for both record types.
  int s = invoke_call(env, q, id, func, handle, flags, search_problem, node_lp, search, rec,
                      &rec->posted);
  s = invoke_finish(env, q, s, flags, search, &rec->posted);
  q->search_problem = nullptr;
  q->node_lp = nullptr;
  // This buffer belongs to the call and is released on failure as well as on success, as no path
  // returns earlier.
  zlvsys_free(env->allocator, &rec->uncrushed_point);
  // The pointers are borrowed from the caller and may dangle later, so they are dropped. The
  // callback's decisions, such as prune, are left in the record for the caller to read.
  rec->point = nullptr;
  rec->worker = nullptr;
  rec->node = nullptr;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  return s;
}

int callback_invoke_relaxation(ZLVENV *env, ZLVLP *search_problem, void *search,
                               ZLVLP *node_lp, void *worker, void *node, void *node_array1,
                               void *node_array2, GenericCallbackFunc func, void *handle,
                               CallbackContext *q, RelaxationRecord *rec, const double *point,
                               int32_t after_cut_loop, int32_t flags) {
  // The whole record is filled before the call, since the context's queries, such as those for the
  // node's sequence number and depth, read it while the callback runs.
  rec->point = point;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  rec->worker = worker;
  rec->node = node;
  rec->search = search;
  rec->node_array1 = node_array1;
  rec->node_array2 = node_array2;
  rec->after_cut_loop = after_cut_loop;
  // Both answers start at 0, so a callback that does nothing asks neither for pruning nor for
  // leaving the cut loop.
  rec->prune = 0;
  rec->exit_cut_loop = 0;
  return invoke_point_call(env, q, ZLVCB_CTX_RELAXATION, func, handle, flags, search_problem,
                           node_lp, search, rec);
}

int callback_invoke_branching(ZLVENV *env, ZLVLP *search_problem, void *search, ZLVLP *node_lp,
                              void *worker, void *node, void *branch_data,
                              GenericCallbackFunc func, void *handle, CallbackContext *q,
                              BranchingRecord *rec, const double *point, void **branches,
                              int32_t *capacity, int32_t *count, int32_t flags) {
  rec->point = point;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  rec->worker = worker;
  rec->node = node;
  rec->search = search;
  rec->branch_data = branch_data;
  // branches, capacity and count point to the caller's variables, so what is changed through the
  // record during the call is visible to the caller afterwards.
  rec->branches = branches;
  rec->capacity = capacity;
  rec->count = count;
  // Cleared before each call so that a decision made at an earlier node cannot prune this one.
  rec->prune = 0;
  const int s = invoke_point_call(env, q, ZLVCB_CTX_BRANCHING, func, handle, flags,
                                  search_problem, node_lp, search, rec);
  // These three exist only in the branching record, so the shared cleanup does not cover them.
  // They refer to the caller's storage and must not outlast the call.
  rec->branches = nullptr;
  rec->capacity = nullptr;
  rec->count = nullptr;
  return s;
}
