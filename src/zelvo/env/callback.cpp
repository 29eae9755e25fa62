// Legacy callbacks (function and handle slots in the parameter blocks),
// the callback lock, and the invocation of the generic callback contexts.
#include "zelvo/env/callback.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr int kParamParamDisplay = 1163;

// The three accessors cast without a null test, so a caller must know that the environment's
// parameter blocks exist. callback_check_callback_config_generic tests all three pointers first
// for that reason.
ParamBlock1 *b1(ZLVENV *env) { return static_cast<ParamBlock1 *>(env->params1); }
ParamBlock2 *b2(ZLVENV *env) { return static_cast<ParamBlock2 *>(env->params2); }
ParamBlock5 *b5(ZLVENV *env) { return static_cast<ParamBlock5 *>(env->params5); }

// Slots hold each function as a plain pointer whatever its signature, so load must be asked for
// the same type that store was given. A null func empties the slot, yet the handle is stored all
// the same; whether a callback is set is therefore judged by func alone.
template <class F>
void store(ParamCallbackSlot &slot, F func, void *handle) {
  slot.func = reinterpret_cast<void *>(func);
  slot.handle = handle;
}

template <class F>
int load(const ParamCallbackSlot &slot, F *func, void **handle) {
  // Either output may be null when the caller wants only the other half of the slot.
  if (func != nullptr) *func = reinterpret_cast<F>(slot.func);
  if (handle != nullptr) *handle = slot.handle;
  return 0;
}

// Covers the nine slots that can steer the MIP search. The mip, info and profile callbacks and the
// driver hook are left out, so callers that care about those test them separately.
bool mip_control_set(ZLVENV *env) {
  ParamBlock2 *m = b2(env);
  return m->branch_callback.func || m->branchnosoln_callback.func ||
         m->lazyconstraint_callback.func || m->usercut_callback.func ||
         m->heuristic_callback.func || m->incumbent_callback.func || m->solve_callback.func ||
         m->node_callback.func || m->deletenode_callback.func;
}

// Releases the nodes but not the PostedList itself, which is embedded in a record or owned by the
// caller. The list is left empty and reusable, and a second call on it does nothing.
void free_list_nodes(ZLVENV *env, PostedList *list) {
  if (list == nullptr) return;
  PostedNode *n = list->first;
  while (n != nullptr) {
    // The link has to be read before the node is freed, since it lives inside that node.
    PostedNode *next = n->next;
    zlvsys_free_nonnull(env->allocator, n);
    n = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
}

namespace {
// The callback mutex this thread holds: a callback that reaches the
// library again (a solve inside it calling the information hook) runs on
// under the mutex it already holds instead of waiting for itself.
thread_local pthread_mutex_t *held_callback_mutex = nullptr;

// The generic-callback calls under way on this thread, innermost first;
// each scope lives on its invoker's stack for the time of its call.
thread_local const CallbackCallScope *active_calls = nullptr;
}  // namespace

// Every invocation: fill the context, call the user
// function with the tick counter suspended, classify and clean up.
int invoke_call(ZLVENV *env, CallbackContext *q, int64_t id, GenericCallbackFunc func,
                void *handle, int32_t extra, ZLVLP *search_problem, ZLVLP *node_lp,
                void *search, void *record, PostedList *posted) {
  // The context is reused between calls, so every field the user's function may consult is set
  // again here, including abort: a request left from an earlier call must not end this one.
  q->search_problem = search_problem;
  q->node_lp = node_lp;
  q->search = search;
  q->record = record;
  q->posted = posted;
  q->context_id = id;
  q->env = env;
  // NaN stands for no objective yet. It compares unequal even to itself, so a test for it needs
  // isnan and not ==.
  q->incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  q->abort = 0;
  // The extra bits hold for this call only; the saved value goes back once the function has
  // returned.
  const int32_t saved_flags = q->flags;
  q->flags |= extra;
  // Without a presolved problem between them the search works on the
  // user's problem itself: a run that set no user's problem gets it so.
  ZLVLP *const saved_problem = q->problem;
  if (q->problem == nullptr) q->problem = search_problem;

  int r;
  {
    // No lock: generic callbacks are not serialised (the callback mutex is
    // the legacy callbacks'); each thread calls through its own context, so
    // the user's function must be thread-safe.
    DetUncostedScope untimed(env);
    // Declared after the uncosted scope and so destroyed before it. While it lives,
    // callback_context_in_call answers true for q on this thread; it ends as soon as the function
    // returns, before the fields below are reset.
    const CallbackCallScope call(q);
    r = func(q, id, handle);
  }
  // A failing function outranks an abort request: a return of 1 with abort set gives 1006, not 13.
  // The abort flag counts only when the function itself returned 0.
  int status = r != 0 ? 1006 : q->abort ? 13 : 0;

  q->flags = saved_flags;
  q->problem = saved_problem;
  // With the id at 0 and the environment null, callback_prunenode and callback_exitcutloop answer
  // 1811 for a context used after its call, and callback_context_env returns null. env itself is
  // still needed below, for its allocator.
  q->context_id = 0;
  q->env = nullptr;
  Allocator *a = env->allocator;
  zlvsys_free(a, &q->incumbent_x);
  zlvsys_free(a, &q->global_lb);
  zlvsys_free(a, &q->global_ub);
  q->incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  return status;
}

// The context let go of the invocation's records, and the MIP abort
// mapping.
int invoke_finish(CallbackContext *q, int status, int32_t extra) {
  // The context only borrows these three, so they are dropped and not freed; their owner releases
  // them, for instance through the callback_free_..._untimed functions.
  q->record = nullptr;
  q->posted = nullptr;
  q->search = nullptr;
  // Only an abort is translated, and only for a MIP run: 13 becomes 114, while 1006 and 0 pass
  // through unchanged.
  if ((extra & ZLVCB_FLAG_MIP) && status == 13) return 114;
  return status;
}


}  // namespace

// ---- Legacy registration ------------------------------------------------------

int callback_setlpcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle) {
  store(b1(env)->lp_callback, func, handle);
  return 0;
}
int callback_getlpcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle) {
  return load(b1(env)->lp_callback, func, handle);
}
int callback_setprofcallbackfunc(ZLVENV *env, ProfileCallbackFunc func, void *handle) {
  store(b1(env)->prof_callback, func, handle);
  return 0;
}
int callback_settuningcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle) {
  store(b1(env)->tuning_callback, func, handle);
  return 0;
}
int callback_gettuningcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle) {
  return load(b1(env)->tuning_callback, func, handle);
}
int callback_setmipcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle) {
  store(b2(env)->mip_callback, func, handle);
  return 0;
}
int callback_getmipcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle) {
  return load(b2(env)->mip_callback, func, handle);
}
int callback_setnetcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle) {
  store(b5(env)->net_callback, func, handle);
  return 0;
}
int callback_getnetcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle) {
  return load(b5(env)->net_callback, func, handle);
}
int callback_setinfocallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle) {
  store(b2(env)->info_callback, func, handle);
  // Installing a function puts the state back to 0 after callback_strip_child_callbacks or
  // callback_warn_ignored_in_tuning has set it to 2. Removing one with null leaves the state as it
  // was.
  if (func != nullptr) env->callback_state = 0;
  return 0;
}
int callback_getinfocallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle) {
  return load(b2(env)->info_callback, func, handle);
}
int callback_setmipdriverhook(ZLVENV *env, void *func, void *handle) {
  b2(env)->mipdriver_hook.func = reinterpret_cast<void *>(func);
  b2(env)->mipdriver_hook.handle = handle;
  return 0;
}
int callback_setmodelasstfunc(ZLVENV *env, ModelAsstHandler func, void *handle) {
  store(b1(env)->modelasst_func, func, handle);
  return 0;
}

// Despite the name, this covers the network and MIP callbacks too, each kept in a different
// parameter block. The info callback is not counted and has its own query below.
int callback_lp_callbacks_set(ZLVENV *env) {
  return b1(env)->lp_callback.func || b5(env)->net_callback.func || b2(env)->mip_callback.func
             ? 1
             : 0;
}
int callback_mip_callbacks_set(ZLVENV *env) { return mip_control_set(env) ? 1 : 0; }
int callback_info_callback_set(ZLVENV *env) { return b2(env)->info_callback.func ? 1 : 0; }

int callback_check_callback_config_generic(ZLVENV *env, const GenericCallback *generic) {
  // A zero mask means that no generic callback is registered, because callback_generic_set zeroes
  // it for a null function. Nothing can then conflict, and legacy callbacks are accepted.
  if (env == nullptr || generic == nullptr || generic->mask == 0) return 0;
  if (env->params1 == nullptr || env->params2 == nullptr || env->params5 == nullptr) return 0;
  // A generic callback excludes the legacy LP, network, MIP and search-control callbacks with
  // 1060. Info, profile and tuning callbacks may stand beside it.
  if (callback_lp_callbacks_set(env) || mip_control_set(env)) return 1060;
  return 0;
}

// Clears just the driver hook and the info callback of the child; its other slots keep their
// functions. The handles stay behind, which is harmless because a slot with a null func counts as
// empty.
void callback_strip_child_callbacks(ZLVENV *child) {
  b2(child)->mipdriver_hook.func = nullptr;
  b2(child)->info_callback.func = nullptr;
  child->callback_state = 2;
}

void callback_warn_ignored_in_tuning(ZLVENV *env, int warn) {
  ParamBlock1 *g = b1(env);
  ParamBlock2 *m = b2(env);
  ParamBlock5 *n = b5(env);
  // warn decides only about the message; the slots below are cleared either way. A profile or
  // model-assistance callback alone is removed without a warning, and the tuning callback is kept.
  if (warn && (g->lp_callback.func || n->net_callback.func || m->mip_callback.func ||
               m->info_callback.func || mip_control_set(env)))
    message_printf(env, env->chnl_warning, "Warning: callbacks are ignored during tuning.\n");
  g->lp_callback.func = nullptr;
  g->prof_callback.func = nullptr;
  g->modelasst_func.func = nullptr;
  n->net_callback.func = nullptr;
  m->mip_callback.func = nullptr;
  m->branch_callback.func = nullptr;
  m->branchnosoln_callback.func = nullptr;
  m->lazyconstraint_callback.func = nullptr;
  m->usercut_callback.func = nullptr;
  m->heuristic_callback.func = nullptr;
  m->incumbent_callback.func = nullptr;
  m->solve_callback.func = nullptr;
  m->mipdriver_hook.func = nullptr;
  m->info_callback.func = nullptr;
  // These two are reset as whole closures because user_func is examined on its own: the settings
  // printout would still list a callback whose func alone had been cleared.
  m->node_callback = ParamCallbackClosure{};
  m->deletenode_callback = ParamCallbackClosure{};
  env->callback_state = 2;
}

void callback_copy_env_context(ZLVENV *dst, ZLVENV *src) { dst->cb_context = src->cb_context; }

// The user code runs with the dummy counter installed, so that nothing it
// does is charged to the solver's deterministic time.
void callback_lock(CallbackLock *lock, ZLVENV *env) {
  lock->env = env;
  // Whatever counter is installed is saved, not assumed to be the solver's. In a nested lock on
  // the same environment that is the dummy, so the inner unlock puts the dummy back and the outer
  // callback stays uncharged.
  lock->counter = env->det->current;
  lock->no_mutex = 0;
  lock->outer = held_callback_mutex;
  if (env->callback_mutex == nullptr) {
    lock->no_mutex = 1;
  } else if (held_callback_mutex != nullptr) {
    // Mode 2 keeps the inner unlock from releasing a mutex that the outer frame still relies on.
    // Only the frame that locked it, mode 0, unlocks it.
    lock->no_mutex = 2;
  } else {
    pthread_mutex_lock(env->callback_mutex);
    held_callback_mutex = env->callback_mutex;
  }
  env->det->current = detmt_dummy_clock();
}

void callback_unlock(CallbackLock *lock) {
  ZLVENV *env = lock->env;
  if (lock->no_mutex == 0) {
    // The thread's note is cleared while the mutex is still held. outer is null here, since mode 0
    // is chosen only when the thread held no callback mutex.
    held_callback_mutex = lock->outer;
    pthread_mutex_unlock(env->callback_mutex);
  }
  // The counter is restored in all three modes, because callback_lock swaps it even when it takes
  // no mutex.
  env->det->current = lock->counter;
}

int callback_call_info_hook(ZLVENV *env, int code) {
  // The function called is the one in the profile slot, not the info callback. Its result goes
  // back to the caller unchanged, and 0 also stands for an empty slot.
  const ParamCallbackSlot &slot = b1(env)->prof_callback;
  if (slot.func == nullptr) return 0;
  CallbackLock lock;
  callback_lock(&lock, env);
  int r = reinterpret_cast<ProfileCallbackFunc>(slot.func)(env, code, slot.handle);
  callback_unlock(&lock);
  return r;
}

void callback_set_mip_event_hook(ZLVENV *env,
                                 int (*func)(ZLVENV *, MipSearchState *, const void *, int32_t, void *),
                                 void *handle) {
  if (env == nullptr) return;
  env->mip_event_func = func;
  // Removing the hook drops the handle too, so no stale pointer is later inherited by a child.
  env->mip_event_handle = func != nullptr ? handle : nullptr;
}

int callback_mip_event(ZLVENV *env, MipSearchState *state, const void *store, int32_t code) {
  if (env == nullptr || env->mip_event_func == nullptr) return 0;
  // Runs directly, without the callback mutex or the counter swap that callback_lock provides, so
  // the hook's work is not shielded from the tick counter here.
  return env->mip_event_func(env, state, store, code, env->mip_event_handle);
}

void callback_inherit_mip_event_hook(ZLVENV *child, const ZLVENV *parent) {
  if (child == nullptr || parent == nullptr) return;
  child->mip_event_func = parent->mip_event_func;
  child->mip_event_handle = parent->mip_event_handle;
}

int callback_print_callback_settings_generic(ZLVENV *env, const GenericCallback *generic,
                                             ZLVCHNL *channel) {
  // Starts at 0 so that a lookup that does not fill it in prints nothing.
  int32_t display = 0;
  zlvparams_get_int(env, kParamParamDisplay, &display);
  if (display == 0) return 0;
  ParamBlock1 *g = b1(env);
  ParamBlock2 *m = b2(env);
  // At most 14 letters are written, 12 through add and one for each closure, plus the terminator,
  // so 24 is enough. A new slot needs its letter counted against this size.
  char letters[24];
  int k = 0;
  // The letters follow the order of the calls: with only an LP and a user-cut callback set, the
  // line ends in cU.
  auto add = [&](bool set, char c) {
    if (set) letters[k++] = c;
  };
  add(g->lp_callback.func, 'c');
  add(g->prof_callback.func, 'p');
  add(g->tuning_callback.func, 't');
  add(m->info_callback.func, 'i');
  add(m->mip_callback.func, 'X');
  add(m->branch_callback.func, 'B');
  add(m->branchnosoln_callback.func, 'b');
  add(m->lazyconstraint_callback.func, 'L');
  add(m->usercut_callback.func, 'U');
  add(m->heuristic_callback.func, 'H');
  add(m->incumbent_callback.func, 'I');
  add(m->solve_callback.func, 'S');
  // For the two closures, lower case marks a plain-index user function and upper case a function
  // set directly in func. The user function is tested first because func may be filled as well.
  if (m->deletenode_callback.user_func != nullptr)
    letters[k++] = 'd';
  else if (m->deletenode_callback.func != nullptr)
    letters[k++] = 'D';
  if (m->node_callback.user_func != nullptr)
    letters[k++] = 'n';
  else if (m->node_callback.func != nullptr)
    letters[k++] = 'N';
  letters[k] = '\0';
  if (k > 0) message_printf(env, channel, "%-48s %s\n", "Legacy callback", letters);
  if (generic != nullptr && generic->mask != 0)
    message_printf(env, channel, "%-48s 0x%llx\n", "Generic callback",
                   static_cast<unsigned long long>(generic->mask));
  return 0;
}

void callback_free_list(ZLVENV *env, PostedList *list) { free_list_nodes(env, list); }

void callback_free_array(ZLVENV *env, void **array) {
  if (array != nullptr && *array != nullptr) zlvsys_free(env->allocator, array);
}

// ---- Generic callbacks ------------------------------------------------------

int callback_generic_set(GenericCallback *generic, uint64_t mask, GenericCallbackFunc func,
                         void *handle) {
  generic->func = func;
  // Keeps the mask at 0 whenever func is null, so other code need test only the mask. Asking for
  // 96, candidate plus relaxation, with a null function stores 0.
  generic->mask = func != nullptr ? mask : 0;
  generic->handle = handle;
  return 0;
}

ZLVENV *callback_context_env(CallbackContext *context) {
  return context != nullptr ? context->env : nullptr;
}

// outer_ takes the current head in the initialiser list, before the body replaces it. That order
// links the scopes into a stack without any allocation.
CallbackCallScope::CallbackCallScope(const CallbackContext *context) : context_(context), outer_(active_calls) {
  active_calls = this;
}

CallbackCallScope::~CallbackCallScope() { active_calls = outer_; }

bool callback_context_in_call(const CallbackContext *context) {
  // Goes through the enclosing calls as well as the innermost, so an outer callback's context
  // still counts while a nested solve runs its own callbacks.
  for (const CallbackCallScope *c = active_calls; c != nullptr; c = c->outer_)
    if (c->context_ == context) return true;
  return false;
}

int callback_invoke_ctx2(ZLVENV *env, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, int32_t flags) {
  int s = invoke_call(env, context, ZLVCB_CTX_THREAD_UP, func, handle, flags, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
  return invoke_finish(context, s, flags);
}

void callback_invoke_ctx4(ZLVENV *env, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, int32_t flags) {
  // The status is discarded: neither a failure nor an abort raised while a thread goes down
  // reaches the caller. The record pointers are therefore dropped by hand, without invoke_finish.
  invoke_call(env, context, ZLVCB_CTX_THREAD_DOWN, func, handle, flags, nullptr, nullptr, nullptr,
              nullptr, nullptr);
  context->record = nullptr;
  context->posted = nullptr;
  context->search = nullptr;
}

int callback_invoke_context(ZLVENV *env, CallbackContext *context, int64_t id,
                            GenericCallbackFunc func, void *handle, int32_t flags,
                            ZLVLP *search_problem, ZLVLP *node_lp, void *search, void *record,
                            PostedList *posted) {
  // On return the context still points at record, posted and search, until callback_invoke_finish
  // clears them. Its environment and id are already reset.
  return invoke_call(env, context, id, func, handle, flags, search_problem, node_lp, search, record,
                     posted);
}

int callback_invoke_finish(CallbackContext *context, int status, int32_t flags) {
  return invoke_finish(context, status, flags);
}

// Frees what the record owns, the two lists and uncrushed_ray, but neither point nor ray, which
// are const views of other data. The final reset must come last, as it wipes the pointers being
// freed.
void callback_free_context_lists_untimed(ZLVENV *env, CandidateRecord *record) {
  if (record == nullptr) return;
  DetUncostedScope untimed(env);
  free_list_nodes(env, &record->rejections);
  free_list_nodes(env, &record->posted);
  zlvsys_free(env->allocator, &record->uncrushed_ray);
  *record = CandidateRecord{};
}

void callback_free_pending_list_untimed(ZLVENV *env, PostedList *list) {
  DetUncostedScope untimed(env);
  free_list_nodes(env, list);
}

void callback_free_ctx8_list_untimed(ZLVENV *env, PostedList *list) {
  DetUncostedScope untimed(env);
  free_list_nodes(env, list);
}

void callback_free_relaxation_lists_untimed(ZLVENV *env, RelaxationRecord *record) {
  if (record == nullptr) return;
  DetUncostedScope untimed(env);
  free_list_nodes(env, &record->posted);
  free_list_nodes(env, &record->user_cuts);
  zlvsys_free(env->allocator, &record->uncrushed_point);
  *record = RelaxationRecord{};
}

void callback_free_branching_list_untimed(ZLVENV *env, BranchingRecord *record) {
  if (record == nullptr) return;
  DetUncostedScope untimed(env);
  free_list_nodes(env, &record->posted);
  zlvsys_free(env->allocator, &record->uncrushed_point);
  *record = BranchingRecord{};
}

int callback_abort(ZLVENV *, CallbackContext *context) {
  // Only raises a flag; the user's function runs on until it returns, and invoke_call then turns
  // the flag into 13.
  context->abort = 1;
  return 0;
}

int callback_prunenode(ZLVENV *, CallbackContext *q) {
  // record is an untyped pointer whose real type follows from the context id, so the id must be
  // checked before the cast. Pruning is merely noted in the record for the engine to read after
  // the call.
  if (q->context_id == ZLVCB_CTX_RELAXATION && q->record != nullptr) {
    static_cast<RelaxationRecord *>(q->record)->prune = 1;
    return 0;
  }
  if (q->context_id == ZLVCB_CTX_BRANCHING && q->record != nullptr) {
    static_cast<BranchingRecord *>(q->record)->prune = 1;
    return 0;
  }
  return 1811;
}

int callback_exitcutloop(ZLVENV *, CallbackContext *q) {
  // Stricter than pruning: a branching context is refused with 1811 too, since its record has no
  // exit_cut_loop field.
  if (q->context_id != ZLVCB_CTX_RELAXATION || q->record == nullptr) return 1811;
  static_cast<RelaxationRecord *>(q->record)->exit_cut_loop = 1;
  return 0;
}
