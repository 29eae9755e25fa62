// The problem's side of the callbacks: its generic callback registration,
// its model-assistance callback slot, and the thread-up context of a run
// on it.
#include "zelvo/model/callback_problem.h"

#include <atomic>

#include "zelvo/model/load.h"

namespace {

// Whether a problem's MIP search holds an incumbent; the search fills it
// when it makes its first search state, so with none filled no problem has
// a search.
std::atomic<int (*)(const ZLVLP *)> search_has_incumbent{nullptr};

}  // namespace

int callback_setmodelasstcallback(ZLVENV *, ZLVLP *problem, void *func, void *handle) {
  if (problem == nullptr) return 1009;
  problem->modelasst_func = func;
  problem->modelasst_handle = handle;
  return 0;
}
int callback_getmodelasstcallback(ZLVENV *, ZLVLP *problem, void **func, void **handle) {
  if (func != nullptr) *func = problem != nullptr ? problem->modelasst_func : nullptr;
  if (handle != nullptr) *handle = problem != nullptr ? problem->modelasst_handle : nullptr;
  return 0;
}

int callback_check_callback_config(ZLVENV *env, ZLVLP *problem) {
  if (problem == nullptr) return 0;
  return callback_check_callback_config_generic(env, callback_problem_generic(problem));
}

int callback_print_callback_settings(ZLVENV *env, ZLVLP *problem, ZLVCHNL *channel) {
  return callback_print_callback_settings_generic(
      env, problem != nullptr ? callback_problem_generic(problem) : nullptr, channel);
}

GenericCallback *callback_problem_generic(ZLVLP *problem) {
  if (problem == nullptr) return nullptr;
  return problem->active_callback != nullptr ? problem->active_callback : &problem->own_callback;
}

int callback_callbacksetfunc(ZLVENV *, ZLVLP *problem, uint64_t mask, GenericCallbackFunc func,
                             void *handle) {
  // Without a problem there is nothing to register on; the exported entry
  // point answers 1009 before it gets here.
  GenericCallback *g = callback_problem_generic(problem);
  if (g == nullptr) return 0;
  return callback_generic_set(g, mask, func, handle);
}

int callback_callbackgetfunc(ZLVENV *, ZLVLP *problem, uint64_t *mask, GenericCallbackFunc *func,
                             void **handle) {
  GenericCallback *g = callback_problem_generic(problem);
  GenericCallback empty{};
  if (g == nullptr) g = &empty;
  if (mask != nullptr) *mask = g->mask;
  if (func != nullptr) *func = g->func;
  if (handle != nullptr) *handle = g->handle;
  return 0;
}

int callback_invoke_ctx2_incumbent(ZLVENV *env, ZLVLP *problem, int32_t flags, int *status) {
  const GenericCallback *g = callback_problem_generic(problem);
  if (env == nullptr || g == nullptr || g->func == nullptr ||
      (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) == 0) {
    if (status != nullptr) *status = 0;
    return 0;
  }
  CallbackContext *q = &env->cb_context;
  int r = callback_invoke_context(env, q, ZLVCB_CTX_THREAD_UP, g->func, g->handle, flags, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
  q->record = nullptr;
  q->posted = nullptr;
  q->search = nullptr;
  const bool mip = (flags & ZLVCB_FLAG_MIP) != 0;
  if (mip && r == 13) r = 114;
  int32_t stop = 0;
  if ((flags & ZLVCB_FLAG_MULTIOBJ) != 0 && (r == 13 || r == 113 || r == 114)) stop = 306;
  else if (mip && (r == 113 || r == 114)) {
    int (*has_incumbent)(const ZLVLP *) = search_has_incumbent.load(std::memory_order_acquire);
    stop = has_incumbent != nullptr && has_incumbent(problem) ? 113 : 114;
  } else if (!mip && r == 13) {
    stop = 13;
  }
  if (stop != 0) {
    problem->solstat = stop;
    if (status != nullptr) *status = 0;
    return 1;
  }
  if (status != nullptr) *status = r;
  return 0;
}

void callback_register_search_incumbent(int (*func)(const ZLVLP *)) {
  search_has_incumbent.store(func, std::memory_order_release);
}
