// Legacy callbacks, the callback context record and the generic callback
// invocation. The answers that read an engine's data live with the engine
// (the MIP search's contexts and queries, the problem's registration).
#pragma once

#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"

// Legacy callbacks: (environment, callback data, origin, handle); nonzero
// asks the engine to stop.
// The environment comes as the public callback type has it (const), so a
// caller's function is called through its own type.
using LegacyCallbackFunc = int (*)(const ZLVENV *env, void *cbdata, int wherefrom, void *handle);
using ProfileCallbackFunc = int (*)(ZLVENV *env, int phase, void *handle);
// A problem's model-assistance callback: (issue id, text, handle).
using ModelAsstFunc = int (*)(int issue, const char *text, void *handle);
// The environment's model-assistance message function, which the data
// checks hand each finding to: (environment, issue, handle).
struct ModelIssue;
using ModelAsstHandler = int (*)(ZLVENV *env, const ModelIssue *issue, void *handle);
// Generic callback: (context, context id, handle); nonzero is an error.
// The public function type itself, so the library calls a caller's
// function through the type it was defined with.
using GenericCallbackFunc = ZLVcallbackfunction;

// Four-word closure of the node and delete-node callbacks.
struct LegacyCallbackClosure {
  void *func;         // what the engine calls
  void *arg;          // its handle
  void *user_func;    // plain-index user function, or null
  void *user_handle;  // plain-index user handle
};

// The problem's generic callback registration.
struct GenericCallback {
  GenericCallbackFunc func;
  uint64_t mask;  // 0 whenever func is null
  void *handle;
};

// Filled by callback_lock, restored by callback_unlock.
struct CallbackLock {
  ZLVENV *env;
  DetClock *counter;
  int32_t no_mutex;         // 1: no mutex; 2: the thread holds a callback mutex already
  pthread_mutex_t *outer;   // the mutex the thread held before (null)
};

// Progress record of the tuning tool handed to tuning and informational
// callbacks of origin 10.
struct TuningProgress {
  double progress;
  double end_time;
  double det_end_time;
  double start_time;
  double det_start_time;
};

// Records handed to the candidate, relaxation and branching contexts.
struct CandidateRecord {
  void *worker;
  void *node;
  int32_t kind;
  const double *point;
  double *uncrushed_ray;
  double objective;
  int32_t rejected;
  const double *ray;
  PostedList rejections;
  PostedList posted;
};

struct RelaxationRecord {
  const double *point;
  double *uncrushed_point;
  double objective;
  PostedList posted;
  PostedList user_cuts;
  void *worker;
  void *node;
  void *search;
  void *node_array1;
  void *node_array2;
  int32_t after_cut_loop;
  int32_t prune;
  int32_t exit_cut_loop;
};

struct BranchingRecord {
  const double *point;
  double *uncrushed_point;
  double objective;
  PostedList posted;
  void *worker;
  void *node;
  void *search;
  void *branch_data;
  void **branches;
  int32_t *capacity;
  int32_t *count;
  int32_t prune;
};

// Context ids.
constexpr int64_t ZLVCB_CTX_THREAD_UP = 2;
constexpr int64_t ZLVCB_CTX_THREAD_DOWN = 4;
constexpr int64_t ZLVCB_CTX_LOCAL_PROGRESS = 8;
constexpr int64_t ZLVCB_CTX_GLOBAL_PROGRESS = 16;
constexpr int64_t ZLVCB_CTX_CANDIDATE = 32;
constexpr int64_t ZLVCB_CTX_RELAXATION = 64;
constexpr int64_t ZLVCB_CTX_BRANCHING = 128;

// ---- Legacy registration ------------------------------------------------
int callback_setlpcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle);
int callback_getlpcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle);
int callback_setprofcallbackfunc(ZLVENV *env, ProfileCallbackFunc func, void *handle);
int callback_settuningcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle);
int callback_gettuningcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle);
int callback_setmipcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle);
int callback_getmipcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle);
int callback_setnetcallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle);
int callback_getnetcallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle);
int callback_setinfocallbackfunc(ZLVENV *env, LegacyCallbackFunc func, void *handle);
int callback_getinfocallbackfunc(ZLVENV *env, LegacyCallbackFunc *func, void **handle);
int callback_setmipdriverhook(ZLVENV *env, void *func, void *handle);
int callback_setmodelasstfunc(ZLVENV *env, ModelAsstHandler func, void *handle);

int callback_lp_callbacks_set(ZLVENV *env);
int callback_mip_callbacks_set(ZLVENV *env);
int callback_info_callback_set(ZLVENV *env);

int callback_check_callback_config_generic(ZLVENV *env, const GenericCallback *generic);

void callback_strip_child_callbacks(ZLVENV *child);
void callback_warn_ignored_in_tuning(ZLVENV *env, int warn);
void callback_copy_env_context(ZLVENV *dst, ZLVENV *src);

void callback_lock(CallbackLock *lock, ZLVENV *env);
void callback_unlock(CallbackLock *lock);
int callback_call_info_hook(ZLVENV *env, int code);
// The environment's MIP event hook (null removes it) and its call: 0 when
// none is installed, else the hook's status. state (may be null) is the
// search's state, store (may be null) the incumbent store of the event.
void callback_set_mip_event_hook(ZLVENV *env,
                                 int (*func)(ZLVENV *, MipSearchState *, const void *, int32_t, void *),
                                 void *handle);
int callback_mip_event(ZLVENV *env, MipSearchState *state, const void *store, int32_t code);
// The parent's MIP event hook into a child: the events of a search a team
// runs on the parent's children reach the parent's hook.
void callback_inherit_mip_event_hook(ZLVENV *child, const ZLVENV *parent);

int callback_print_callback_settings_generic(ZLVENV *env, const GenericCallback *generic,
                                             ZLVCHNL *channel);


void callback_free_list(ZLVENV *env, PostedList *list);
void callback_free_array(ZLVENV *env, void **array);


int callback_generic_set(GenericCallback *generic, uint64_t mask, GenericCallbackFunc func,
                         void *handle);

ZLVENV *callback_context_env(CallbackContext *context);
// Whether context is that of a generic-callback call under way on the
// calling thread (the function runs on the thread that invokes it). It
// reads only the thread's own list of calls, never the context, so a
// context kept past its call, whose worker environment may be gone, is
// told apart safely: the context exports answer 1811 for it.
bool callback_context_in_call(const CallbackContext *context);
// Holds context as a call under way on this thread for its lifetime: the
// invocation's own frame around the user's function (and a test's that
// fills a context by hand). Scopes nest on a thread and end in reverse.
class CallbackCallScope {
 public:
  explicit CallbackCallScope(const CallbackContext *context);
  ~CallbackCallScope();
  CallbackCallScope(const CallbackCallScope &) = delete;
  CallbackCallScope &operator=(const CallbackCallScope &) = delete;

 private:
  friend bool callback_context_in_call(const CallbackContext *context);
  const CallbackContext *context_;
  const CallbackCallScope *outer_;
};

int callback_invoke_ctx2(ZLVENV *env, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, int32_t flags);
void callback_invoke_ctx4(ZLVENV *env, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, int32_t flags);

// One invocation of a context: fills the context, calls the user's
// function with the tick counter suspended under the callback mutex and
// cleans the context up: 0, 1006 when the function failed, 13 when it
// asked to abort. callback_invoke_finish then lets go of the records and
// maps an abort of a MIP run (flag ZLVCB_FLAG_MIP) to 114.
int callback_invoke_context(ZLVENV *env, CallbackContext *context, int64_t id,
                            GenericCallbackFunc func, void *handle, int32_t flags,
                            ZLVLP *search_problem, ZLVLP *node_lp, void *search, void *record,
                            PostedList *posted);
int callback_invoke_finish(CallbackContext *context, int status, int32_t flags);

void callback_free_context_lists_untimed(ZLVENV *env, CandidateRecord *record);
void callback_free_pending_list_untimed(ZLVENV *env, PostedList *list);
void callback_free_ctx8_list_untimed(ZLVENV *env, PostedList *list);
void callback_free_relaxation_lists_untimed(ZLVENV *env, RelaxationRecord *record);
void callback_free_branching_list_untimed(ZLVENV *env, BranchingRecord *record);

int callback_abort(ZLVENV *env, CallbackContext *context);
int callback_prunenode(ZLVENV *env, CallbackContext *context);
int callback_exitcutloop(ZLVENV *env, CallbackContext *context);
