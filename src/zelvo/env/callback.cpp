// Legacy callbacks (function and handle slots in the parameter blocks),
// callback information, and the generic callback contexts.
#include "zelvo/env/callback.h"

#include "zelvo/barrier/barinit.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/load.h"
#include "zelvo/network/network.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

constexpr int kParamParamDisplay = 1163;
constexpr double kInf = 1e75;

ParamBlock1 *b1(ZLVENV *env) { return static_cast<ParamBlock1 *>(env->params1); }
ParamBlock2 *b2(ZLVENV *env) { return static_cast<ParamBlock2 *>(env->params2); }
ParamBlock5 *b5(ZLVENV *env) { return static_cast<ParamBlock5 *>(env->params5); }

template <class F>
void store(ParamCallbackSlot &slot, F func, void *handle) {
  slot.func = reinterpret_cast<void *>(func);
  slot.handle = handle;
}

template <class F>
int load(const ParamCallbackSlot &slot, F *func, void **handle) {
  if (func != nullptr) *func = reinterpret_cast<F>(slot.func);
  if (handle != nullptr) *handle = slot.handle;
  return 0;
}

// Entry check of the environment: 1002 when not live, 1804 inside an
// informational callback on the parent chain.
int env_check(ZLVENV *env) { return api_check_env_lp(env, nullptr); }

bool mip_control_set(ZLVENV *env) {
  ParamBlock2 *m = b2(env);
  return m->branch_callback.func || m->branchnosoln_callback.func ||
         m->lazyconstraint_callback.func || m->usercut_callback.func ||
         m->heuristic_callback.func || m->incumbent_callback.func || m->solve_callback.func ||
         m->node_callback.func || m->deletenode_callback.func;
}

// The objective sense of a problem (+1 minimise, -1 maximise).
double problem_sense(ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1.0 : 1.0;
}

// The counter the solver was charging when the current uncosted sections
// began: the current one, or the newest non-dummy saved counter.
DetClock *costed_counter(ZLVENV *env) {
  if (env == nullptr || env->det == nullptr) return nullptr;
  DetClock *dummy = detmt_dummy_clock();
  DetState *st = env->det;
  if (st->current != nullptr && st->current != dummy) return st->current;
  for (int64_t i = st->depth - 1; i >= 0; --i)
    if (st->saved[i] != nullptr && st->saved[i] != dummy) return st->saved[i];
  return nullptr;
}

void free_list_nodes(ZLVENV *env, PostedList *list) {
  if (list == nullptr) return;
  PostedNode *n = list->first;
  while (n != nullptr) {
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
}  // namespace

// Every invocation: fill the context, call the user
// function with the tick counter suspended, classify and clean up.
int invoke_call(ZLVENV *env, CallbackContext *q, int64_t id, GenericCallbackFunc func,
                void *handle, int32_t extra, ZLVLP *search_problem, ZLVLP *node_lp,
                void *search, void *record, PostedList *posted) {
  q->search_problem = search_problem;
  q->node_lp = node_lp;
  q->search = search;
  q->record = record;
  q->posted = posted;
  q->context_id = id;
  q->env = env;
  q->incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  q->abort = 0;
  const int32_t saved_flags = q->flags;
  q->flags |= extra;
  // Without a presolved problem between them the search works on the
  // user's problem itself: a run that set no user's problem gets it so.
  ZLVLP *const saved_problem = q->problem;
  if (q->problem == nullptr) q->problem = search_problem;

  int r;
  {
    DetUncostedScope untimed(env);
    // Workers of a team call one at a time under the environment's
    // callback mutex; a callback nested in one on the same thread holds it
    // already.
    pthread_mutex_t *mutex = held_callback_mutex == nullptr ? env->callback_mutex : nullptr;
    if (mutex != nullptr) {
      pthread_mutex_lock(mutex);
      held_callback_mutex = mutex;
    }
    r = func(q, id, handle);
    if (mutex != nullptr) {
      held_callback_mutex = nullptr;
      pthread_mutex_unlock(mutex);
    }
  }
  int status = r != 0 ? 1006 : q->abort ? 13 : 0;

  q->flags = saved_flags;
  q->problem = saved_problem;
  q->context_id = 0;
  q->env = nullptr;
  Allocator *a = env->allocator;
  zlvsys_free(a, &q->incumbent_x);
  zlvsys_free(a, &q->global_lb);
  zlvsys_free(a, &q->global_ub);
  q->incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  return status;
}

// MIP abort mapping and the hand-over of posted solutions.
int invoke_finish(ZLVENV *env, CallbackContext *q, int status, int32_t extra, void *store_search,
                  PostedList *posted) {
  q->record = nullptr;
  q->posted = nullptr;
  q->search = nullptr;
  if ((extra & ZLVCB_FLAG_MIP) && status == 13) return 114;
  if (status != 0 || store_search == nullptr || posted == nullptr || posted->first == nullptr) return status;
  MipIncumbentStore *store = static_cast<MipSearchState *>(store_search)->incumbent;
  if (store == nullptr) return status;
  // Posted solutions share the pending-node layout: each node moves, in
  // posting order, to the tail of the store's pending list. The context
  // has let go of its environment by now: the invoker's is used.
  mip_rwlock_wrlock_timed(env, store->lock);
  while (posted->first != nullptr) {
    PostedNode *n = posted->first;
    posted->first = n->next;
    if (posted->first != nullptr) posted->first->prev = nullptr;
    else posted->last = nullptr;
    --posted->count;
    n->prev = n->next = nullptr;
    mipincum_list_push(env, store, reinterpret_cast<MipPendingSolution *>(n), 1);
  }
  zlvlock_rw_unlock(store->lock);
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

int callback_lp_callbacks_set(ZLVENV *env) {
  return b1(env)->lp_callback.func || b5(env)->net_callback.func || b2(env)->mip_callback.func
             ? 1
             : 0;
}
int callback_mip_callbacks_set(ZLVENV *env) { return mip_control_set(env) ? 1 : 0; }
int callback_info_callback_set(ZLVENV *env) { return b2(env)->info_callback.func ? 1 : 0; }

int callback_check_callback_config_generic(ZLVENV *env, const GenericCallback *generic) {
  if (env == nullptr || generic == nullptr || generic->mask == 0) return 0;
  if (env->params1 == nullptr || env->params2 == nullptr || env->params5 == nullptr) return 0;
  if (callback_lp_callbacks_set(env) || mip_control_set(env)) return 1060;
  return 0;
}

int callback_check_callback_config(ZLVENV *env, ZLVLP *problem) {
  if (problem == nullptr) return 0;
  return callback_check_callback_config_generic(env, callback_problem_generic(problem));
}

void callback_strip_child_callbacks(ZLVENV *child) {
  b2(child)->mipdriver_hook.func = nullptr;
  b2(child)->info_callback.func = nullptr;
  child->callback_state = 2;
}

void callback_warn_ignored_in_tuning(ZLVENV *env, int warn) {
  ParamBlock1 *g = b1(env);
  ParamBlock2 *m = b2(env);
  ParamBlock5 *n = b5(env);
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
  m->node_callback = ParamCallbackClosure{};
  m->deletenode_callback = ParamCallbackClosure{};
  env->callback_state = 2;
}

void callback_copy_env_context(ZLVENV *dst, ZLVENV *src) { dst->cb_context = src->cb_context; }

// The user code runs with the dummy counter installed, so that nothing it
// does is charged to the solver's deterministic time.
void callback_lock(CallbackLock *lock, ZLVENV *env) {
  lock->env = env;
  lock->counter = env->det->current;
  lock->no_mutex = 0;
  lock->outer = held_callback_mutex;
  if (env->callback_mutex == nullptr) {
    lock->no_mutex = 1;
  } else if (held_callback_mutex != nullptr) {
    lock->no_mutex = 2;
  } else {
    pthread_mutex_lock(env->callback_mutex);
    held_callback_mutex = env->callback_mutex;
  }
  env->det->current = detmt_dummy_clock();
}

int callback_thread_holds_mutex() { return held_callback_mutex != nullptr ? 1 : 0; }

void callback_unlock(CallbackLock *lock) {
  ZLVENV *env = lock->env;
  if (lock->no_mutex == 0) {
    held_callback_mutex = lock->outer;
    pthread_mutex_unlock(env->callback_mutex);
  }
  env->det->current = lock->counter;
}

int callback_call_info_hook(ZLVENV *env, int code) {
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
  env->mip_event_handle = func != nullptr ? handle : nullptr;
}

int callback_mip_event(ZLVENV *env, MipSearchState *state, const void *store, int32_t code) {
  if (env == nullptr || env->mip_event_func == nullptr) return 0;
  return env->mip_event_func(env, state, store, code, env->mip_event_handle);
}

void callback_inherit_mip_event_hook(ZLVENV *child, const ZLVENV *parent) {
  if (child == nullptr || parent == nullptr) return;
  child->mip_event_func = parent->mip_event_func;
  child->mip_event_handle = parent->mip_event_handle;
}

int callback_print_callback_settings_generic(ZLVENV *env, const GenericCallback *generic,
                                             ZLVCHNL *channel) {
  int32_t display = 0;
  zlvparams_get_int(env, kParamParamDisplay, &display);
  if (display == 0) return 0;
  ParamBlock1 *g = b1(env);
  ParamBlock2 *m = b2(env);
  char letters[24];
  int k = 0;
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

int callback_print_callback_settings(ZLVENV *env, ZLVLP *problem, ZLVCHNL *channel) {
  return callback_print_callback_settings_generic(
      env, problem != nullptr ? callback_problem_generic(problem) : nullptr, channel);
}

// ---- Callback information -------------------------------------------------

// ---- Callback information of the simplex origins ---------------------------

// Dual infeasibility seen by the primal simplex: the reduced costs are
// brought up to date first when the primal record says they are stale.
double callback_dual_infeasibility(ZLVENV *env, ZLVLP *lp, DetClock *clock) {
  const PrimalSimplexWork *w = lp->primal;
  if (w->recompute_request == kPrimalNotSet) primopt_refresh_reduced_costs(env, lp);
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  const int32_t n = d->icols;
  double sum = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (stat[j] == 1 || dj[j] >= 1e37) continue;
    if (stat[j] == 3) sum += std::fabs(dj[j]);
    else if (dj[j] < 0.0) sum -= dj[j];
  }
  detclock_charge(clock, uint64_t(n));
  return sum;
}

namespace {

// Sum of the basic variables' bound violations in the working (scaled)
// form: an explicit column against its bounds, a slack below zero.
double basic_violation(ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  if (head == nullptr || x == nullptr) return 0.0;
  double sum = 0.0;
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j >= 0 && j < d->wcols) {
      if (x[i] > d->ub[j]) sum += x[i] - d->ub[j];
      else if (x[i] < d->lb[j]) sum += d->lb[j] - x[i];
    } else if (j >= d->wcols && x[i] < 0.0) {
      sum -= x[i];
    }
  }
  detclock_charge(clock, 3 * uint64_t(d->rows));
  return sum;
}

int put_int(void *result, int64_t v) {
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
    *static_cast<int *>(result) =
        v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return 1810;
  }
  *static_cast<int *>(result) = int(v);
  return 0;
}

// Codes 19 and 27 to 29 from the environment's current limit frame.
bool frame_value(ZLVENV *env, int which, double *v) {
  const LimitFrame *f = env->limit_head;
  const double offset = double(env->tick_offset) / LIMITS_RAW_PER_TICK;
  switch (which) {
    case 19: *v = f != nullptr ? f->deadline : ZLV_NO_DEADLINE; return true;
    case 27:
      *v = f != nullptr ? callback_raw_to_ticks(f->tick_limit) : ZLV_NO_DEADLINE;
      if (*v < ZLV_NO_DEADLINE) *v += offset;
      return true;
    case 28: *v = f != nullptr ? f->start_time : 0.0; return true;
    case 29: *v = (f != nullptr ? double(f->tick_base) / LIMITS_RAW_PER_TICK : 0.0) + offset; return true;
    default: return false;
  }
}

// Origins 1 (primal simplex) and 2 (dual simplex); the data is the problem
// under solution.
int simplex_info(ZLVENV *env, void *cbdata, int origin, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  int rc = api_check_env_lp(env, lp);
  if (rc == 1804) rc = 0;  // the LP callback itself may ask
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp) || lp->solution == nullptr || lp->lpdata == nullptr) return 1006;
  if (origin == 1 ? lp->primal == nullptr : lp->dual == nullptr) return 1006;
  int32_t phase = origin == 1 ? lp->primal->phase : lp->dual->phase;
  if (phase != 1) phase = 2;
  SolutionRecord *s = lp->solution;
  DetClock *clock = detmt_env_clock(env);
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1:
    case 2:
      if ((which == 1) != (origin == 1)) return 1003;
      *static_cast<double *>(result) =
          phase == 1 ? poptutil_primal_infeasibility(lp, 0, 2, clock) : s->dscalar[0];
      return 0;
    case 3:
      if (origin == 2) {
        v = basic_violation(lp, clock);
      } else if (phase == 1 && s->dscalar[0] >= 0.0) {
        v = s->dscalar[0];
      } else {
        v = poptutil_primal_infeasibility(lp, 0, 1, clock);
        if (phase == 1) s->dscalar[0] = v;
      }
      *static_cast<double *>(result) = v;
      return 0;
    case 4:
      if (origin == 1) {
        v = callback_dual_infeasibility(env, lp, clock);
      } else if (phase == 1 && s->dscalar[0] >= 0.0) {
        v = s->dscalar[0];
      } else {
        v = doptutil_phase_objective(lp, 0, 1, clock);
        if (phase == 1) s->dscalar[0] = v;
      }
      *static_cast<double *>(result) = v;
      return 0;
    case 5:
    case 6:
      if ((which == 5) != (origin == 1)) return 1003;
      *static_cast<int *>(result) = phase - 1;
      return 0;
    case 7: return put_int(result, s->lscalar[0]);
    case 17: *static_cast<void **>(result) = lp; return 0;
    case 20: *static_cast<long long *>(result) = s->lscalar[0]; return 0;
    default: return 1003;
  }
}

// Origins 6 and 8 (barrier); the data is the problem under solution, whose
// kept barrier model supplies the measures of the current iterate. The
// augmented-system barrier keeps no model: its calls find none (1006).
int barrier_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  int rc = api_check_env_lp(env, lp);
  if (rc == 1804) rc = 0;  // the LP callback itself may ask
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp)) return 1006;
  const BarrierModel *m = lp->barrier;
  if (m == nullptr || m->problem == nullptr || m->iterate == nullptr) return 1006;
  const BarrierIterate *it = m->iterate;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1: *static_cast<double *>(result) = m->problem->objoffset + it->primobj; return 0;
    case 3: *static_cast<double *>(result) = it->priminf + it->upperinf; return 0;
    case 4: *static_cast<double *>(result) = it->dualinf; return 0;
    case 5: *static_cast<int *>(result) = it->primstat - 1; return 0;
    case 6: *static_cast<int *>(result) = it->dualstat - 1; return 0;
    case 7: return put_int(result, it->iternum);
    case 17: *static_cast<void **>(result) = lp; return 0;
    case 20: *static_cast<long long *>(result) = it->iternum; return 0;
    default: return 1003;
  }
}

// Origins 4 (primal crossover) and 5 (dual crossover); the data is the
// problem under solution.
int crossover_info(ZLVENV *env, void *cbdata, int origin, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  int rc = api_check_env_lp(env, lp);
  if (rc == 1804) rc = 0;  // the LP callback itself may ask
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp) || lp->solution == nullptr) return 1006;
  const SolutionRecord *s = lp->solution;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 8:
    case 9:
    case 10:
    case 11: return put_int(result, s->lscalar[QUERY_CNT_CROSS_PPUSH + (which - 8)]);
    case 12: return put_int(result, origin == 4 ? s->plist.count : s->dlist.count);
    case 17: *static_cast<void **>(result) = lp; return 0;
    case 21:
    case 22:
    case 23:
    case 24:
      *static_cast<long long *>(result) = s->lscalar[QUERY_CNT_CROSS_PPUSH + (which - 21)];
      return 0;
    default: return 1003;
  }
}

// Origin 7 (presolve); the data is the problem being presolved.
int presolve_origin_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  int rc = api_check_env_lp(env, lp);
  if (rc == 1804) rc = 0;  // the progress callback itself may ask
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp) || lp->presolve == nullptr) return 1006;
  const PresolveState *ps = lp->presolve;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 13: return put_int(result, ps->rows_removed);
    case 14: return put_int(result, ps->cols_removed);
    case 15: return put_int(result, ps->agg_substitutions);
    case 16: return put_int(result, ps->coefs_modified);
    case 17: *static_cast<void **>(result) = lp; return 0;
    case 25: *static_cast<long long *>(result) = ps->agg_substitutions; return 0;
    case 26: *static_cast<long long *>(result) = ps->coefs_modified; return 0;
    default: return 1003;
  }
}

// Origin 3 (network simplex); the data is the network under solution and
// the time codes come from the calling environment's limit frame.
int network_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *net = static_cast<ZLVNET *>(cbdata);
  if (!network_isvalid(net) || !net_hassolution(net)) return 1006;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1:
      *static_cast<double *>(result) =
          double(net->objsense) * (net->display == 2 ? net->phase1_objective : net->objective);
      return 0;
    case 3: *static_cast<double *>(result) = net->infeasibility_sum; return 0;
    case 5: {
      const int32_t st = net->state;
      return put_int(result, (st >= 6 && st <= 10) || st == 15 ? 1 : 0);
    }
    case 7: return put_int(result, net->iterations);
    case 20: *static_cast<long long *>(result) = net->iterations; return 0;
    default: return 1003;
  }
}

// Origin 9, the QP simplex; the data is the KKT problem under solution.
int qpsimplex_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *kkt = static_cast<ZLVLP *>(cbdata);
  if (!ouris_is_problem(kkt) || kkt->qpsimplex == nullptr || kkt->solution == nullptr) return 1006;
  const SolutionRecord *s = kkt->solution;
  const int32_t phase = kkt->qpsimplex->phase == 1 ? 1 : 2;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1:
    case 2: *static_cast<double *>(result) = s->dscalar[0]; return 0;
    case 3:
    case 4: return 1018;
    case 5:
    case 6:
      if ((which == 5) != (s->method == 1)) return 1018;
      *static_cast<int *>(result) = phase - 1;
      return 0;
    case 7: return put_int(result, s->lscalar[0]);
    case 17: *static_cast<void **>(result) = kkt; return 0;
    case 20: *static_cast<long long *>(result) = s->lscalar[0]; return 0;
    default: return 1003;
  }
}

}  // namespace

int callback_getcallbackinfo(ZLVENV *env, void *cbdata, int wherefrom, int which,
                             void *result) {
  const bool mip_origin =
      (wherefrom >= 101 && wherefrom <= 111) || (wherefrom >= 113 && wherefrom <= 119);
  const bool lp_origin = wherefrom >= 1 && wherefrom <= 9;
  if (!lp_origin && wherefrom != 10 && !mip_origin) return 1003;

  // A MIP origin's check runs with the callback data's problem.
  int rc = mip_origin ? api_check_env_lp(env, callback_mip_origin_problem(cbdata)) : env_check(env);
  if (mip_origin && rc == 1804) {
    const bool origin_ok = wherefrom == 101 || (wherefrom >= 107 && wherefrom <= 111) ||
                           (wherefrom >= 117 && wherefrom <= 119);
    const bool code_ok = which == 19 || (which >= 27 && which <= 29) ||
                         (which >= 101 && which <= 137) || (which >= 140 && which <= 142);
    if (origin_ok && code_ok) rc = 0;
  }
  if (rc != 0) return rc;
  if (cbdata == nullptr) return 1006;
  if (result == nullptr) return 1004;

  if (wherefrom == 10) {
    const auto *t = static_cast<const TuningProgress *>(cbdata);
    double v;
    switch (which) {
      case 18: v = t->progress; break;
      case 19: v = t->end_time; break;
      case 27: v = t->det_end_time; break;
      case 28: v = t->start_time; break;
      case 29: v = t->det_start_time; break;
      default: return 1003;
    }
    *static_cast<double *>(result) = v;
    return 0;
  }
  if (wherefrom == 1 || wherefrom == 2) return simplex_info(env, cbdata, wherefrom, which, result);
  if (wherefrom == 7) return presolve_origin_info(env, cbdata, which, result);
  if (wherefrom == 3) return network_info(env, cbdata, which, result);
  if (wherefrom == 4 || wherefrom == 5) return crossover_info(env, cbdata, wherefrom, which, result);
  if (wherefrom == 6 || wherefrom == 8) return barrier_info(env, cbdata, which, result);
  if (mip_origin) return callback_mip_origin_info(env, cbdata, which, result);
  if (wherefrom == 9) return qpsimplex_info(env, cbdata, which, result);
  return 1003;
}

void callback_free_list(ZLVENV *env, PostedList *list) { free_list_nodes(env, list); }

void callback_free_array(ZLVENV *env, void **array) {
  if (array != nullptr && *array != nullptr) zlvsys_free(env->allocator, array);
}

// ---- Generic callbacks ------------------------------------------------------

GenericCallback *callback_problem_generic(ZLVLP *problem) {
  if (problem == nullptr) return nullptr;
  return problem->active_callback != nullptr ? problem->active_callback : &problem->own_callback;
}

int callback_generic_set(GenericCallback *generic, uint64_t mask, GenericCallbackFunc func,
                         void *handle) {
  generic->func = func;
  generic->mask = func != nullptr ? mask : 0;
  generic->handle = handle;
  return 0;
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

ZLVENV *callback_context_env(CallbackContext *context) {
  return context != nullptr ? context->env : nullptr;
}

int callback_invoke_ctx2(ZLVENV *env, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, int32_t flags) {
  int s = invoke_call(env, context, ZLVCB_CTX_THREAD_UP, func, handle, flags, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
  return invoke_finish(env, context, s, flags, nullptr, nullptr);
}

void callback_invoke_ctx4(ZLVENV *env, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, int32_t flags) {
  invoke_call(env, context, ZLVCB_CTX_THREAD_DOWN, func, handle, flags, nullptr, nullptr, nullptr,
              nullptr, nullptr);
  context->record = nullptr;
  context->posted = nullptr;
  context->search = nullptr;
}

int callback_invoke_ctx2_incumbent(ZLVENV *env, ZLVLP *problem, int32_t flags, int *status) {
  const GenericCallback *g = callback_problem_generic(problem);
  if (env == nullptr || g == nullptr || g->func == nullptr ||
      (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) == 0) {
    if (status != nullptr) *status = 0;
    return 0;
  }
  CallbackContext *q = &env->cb_context;
  int r = invoke_call(env, q, ZLVCB_CTX_THREAD_UP, g->func, g->handle, flags, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
  q->record = nullptr;
  q->posted = nullptr;
  q->search = nullptr;
  const bool mip = (flags & ZLVCB_FLAG_MIP) != 0;
  if (mip && r == 13) r = 114;
  int32_t stop = 0;
  if ((flags & ZLVCB_FLAG_MULTIOBJ) != 0 && (r == 13 || r == 113 || r == 114)) stop = 306;
  else if (mip && (r == 113 || r == 114)) stop = mipincum_has_mip_data(problem) ? 113 : 114;
  else if (!mip && r == 13) stop = 13;
  if (stop != 0) {
    problem->solstat = stop;
    if (status != nullptr) *status = 0;
    return 1;
  }
  if (status != nullptr) *status = r;
  return 0;
}

static int invoke_progress(int64_t id, ZLVENV *env, ZLVLP *search_problem, void *store_search,
                           void *context_search, GenericCallbackFunc func, void *handle,
                           CallbackContext *context, PostedList *list, int32_t flags) {
  int s = invoke_call(env, context, id, func, handle, flags, search_problem, nullptr,
                      context_search, list, list);
  s = invoke_finish(env, context, s, flags, store_search, list);
  context->search_problem = nullptr;
  return s;
}

int callback_invoke_ctx8(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                         void *context_search, GenericCallbackFunc func, void *handle,
                         CallbackContext *context, PostedList *list, int32_t flags) {
  return invoke_progress(ZLVCB_CTX_LOCAL_PROGRESS, env, search_problem, store_search,
                         context_search, func, handle, context, list, flags);
}

int callback_invoke_ctx16(ZLVENV *env, ZLVLP *search_problem, void *store_search,
                          void *context_search, GenericCallbackFunc func, void *handle,
                          CallbackContext *context, PostedList *list, int32_t flags) {
  return invoke_progress(ZLVCB_CTX_GLOBAL_PROGRESS, env, search_problem, store_search,
                         context_search, func, handle, context, list, flags);
}

static int32_t candidate_kind(const CallbackContext *q, void *worker) {
  if ((q->flags & ZLVCB_FLAG_OUTSIDE_TREE) || worker == nullptr) return 117;
  // The worker's candidate-source and heuristic marks belong to the MIP
  // search; a worker from the tree is taken as a node candidate.
  return 111;
}

static int invoke_candidate(ZLVENV *env, ZLVLP *search_problem, void *search, ZLVLP *node_lp,
                            void *worker, void *node, GenericCallbackFunc func, void *handle,
                            CallbackContext *q, CandidateRecord *rec, const double *point,
                            const double *ray, int32_t flags) {
  rec->worker = worker;
  rec->node = node;
  rec->point = point;
  rec->ray = ray;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  rec->rejected = 0;
  rec->kind = candidate_kind(q, worker);
  int s = invoke_call(env, q, ZLVCB_CTX_CANDIDATE, func, handle, flags, search_problem, node_lp,
                      search, rec, &rec->posted);
  s = invoke_finish(env, q, s, flags, search, &rec->posted);
  q->search_problem = nullptr;
  q->node_lp = nullptr;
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

int callback_invoke_relaxation(ZLVENV *env, ZLVLP *search_problem, void *search,
                               ZLVLP *node_lp, void *worker, void *node, void *node_array1,
                               void *node_array2, GenericCallbackFunc func, void *handle,
                               CallbackContext *q, RelaxationRecord *rec, const double *point,
                               int32_t after_cut_loop, int32_t flags) {
  rec->point = point;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  rec->worker = worker;
  rec->node = node;
  rec->search = search;
  rec->node_array1 = node_array1;
  rec->node_array2 = node_array2;
  rec->after_cut_loop = after_cut_loop;
  rec->prune = 0;
  rec->exit_cut_loop = 0;
  int s = invoke_call(env, q, ZLVCB_CTX_RELAXATION, func, handle, flags, search_problem, node_lp,
                      search, rec, &rec->posted);
  s = invoke_finish(env, q, s, flags, search, &rec->posted);
  q->search_problem = nullptr;
  q->node_lp = nullptr;
  zlvsys_free(env->allocator, &rec->uncrushed_point);
  rec->point = nullptr;
  rec->worker = nullptr;
  rec->node = nullptr;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  return s;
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
  rec->branches = branches;
  rec->capacity = capacity;
  rec->count = count;
  rec->prune = 0;
  int s = invoke_call(env, q, ZLVCB_CTX_BRANCHING, func, handle, flags, search_problem, node_lp,
                      search, rec, &rec->posted);
  s = invoke_finish(env, q, s, flags, search, &rec->posted);
  q->search_problem = nullptr;
  q->node_lp = nullptr;
  zlvsys_free(env->allocator, &rec->uncrushed_point);
  rec->point = nullptr;
  rec->worker = nullptr;
  rec->node = nullptr;
  rec->objective = std::numeric_limits<double>::quiet_NaN();
  rec->branches = nullptr;
  rec->capacity = nullptr;
  rec->count = nullptr;
  return s;
}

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

// ---- Context queries ------------------------------------------------------

int callback_getinfovalue(CallbackContext *q, int which, int64_t *value) {
  const bool no_progress =
      q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN;
  void *s = q->local_search != nullptr ? q->local_search : q->search;
  switch (which) {
    case 0:
      *value = q->env != nullptr && q->env->team_context != nullptr
                   ? int64_t(mt_thread_index(q->env->team_context))
                   : 0;
      return 0;
    case 1:
    case 2:
      if (no_progress) return 1811;
      if (s == nullptr) {
        *value = 0;
        return 0;
      }
      *value = which == 1 ? mipsoln_nodecount(static_cast<MipSearchState *>(s))
                          : mipsoln_itcount(static_cast<MipSearchState *>(s));
      return 0;
    case 5:
      *value = q->threads;
      return 0;
    case 6: {
      const auto *st = static_cast<const MipSearchState *>(q->search);
      if (st == nullptr || st->incumbent == nullptr) return 1811;
      *value = mipincum_get_sol_objective(st->incumbent) < 1e75 ? 1 : 0;
      return 0;
    }
    case 9:
    case 10: {
      // The node being processed: relaxation and branching contexts, and
      // candidates found at a node (source 111).
      const MipNode *node = nullptr;
      if (q->record != nullptr) {
        if (q->context_id == ZLVCB_CTX_RELAXATION)
          node = static_cast<const MipNode *>(static_cast<RelaxationRecord *>(q->record)->node);
        else if (q->context_id == ZLVCB_CTX_BRANCHING)
          node = static_cast<const MipNode *>(static_cast<BranchingRecord *>(q->record)->node);
        else if (q->context_id == ZLVCB_CTX_CANDIDATE && static_cast<CandidateRecord *>(q->record)->kind == 111)
          node = static_cast<const MipNode *>(static_cast<CandidateRecord *>(q->record)->node);
      }
      if (node == nullptr) return 1811;
      *value = which == 9 ? node->seq : node->depth;
      return 0;
    }
    case 11:
      if (q->context_id != ZLVCB_CTX_CANDIDATE || q->record == nullptr) return 1811;
      *value = static_cast<CandidateRecord *>(q->record)->kind;
      return 0;
    case 12:
    case 14: {
      if (no_progress || s == nullptr) return 1811;
      const auto *st = static_cast<const MipSearchState *>(s);
      *value = which == 12 ? st->info.pass_index : mipbb_nodesleft(st, st->stats.open_nodes);
      return 0;
    }
    case 13:
      if (q->context_id != ZLVCB_CTX_RELAXATION || q->record == nullptr) return 1811;
      *value = static_cast<RelaxationRecord *>(q->record)->after_cut_loop;
      return 0;
  }
  return 1003;
}

int callback_getinfoint(CallbackContext *q, int which, int32_t *value) {
  switch (which) {
    case 0: case 1: case 2: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14:
      break;
    default:
      return 1003;
  }
  ZLVENV *env = q->env;
  DetUncostedScope untimed(env);
  int64_t v = 0;
  int rc = callback_getinfovalue(q, which, &v);
  if (rc != 0) return rc;
  if (v < INT32_MIN || v > INT32_MAX) return 1810;
  *value = int32_t(v);
  return 0;
}

int callback_getinfolong(CallbackContext *q, int which, int64_t *value) {
  switch (which) {
    case 0: case 1: case 2: case 5: case 6: case 9: case 10: case 14:
      break;
    default:
      return 1003;
  }
  DetUncostedScope untimed(q->env);
  return callback_getinfovalue(q, which, value);
}

int callback_getinfodbl(CallbackContext *q, int which, double *value) {
  const bool no_progress =
      q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN;
  ZLVENV *env = q->env;
  switch (which) {
    case 3:
      if (no_progress) return 1811;
      {
        const auto *st = static_cast<const MipSearchState *>(q->search);
        const double v = st != nullptr && st->incumbent != nullptr ? mipincum_get_sol_objective(st->incumbent) : kInf;
        *value = (v < kInf ? v : kInf) * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
        return 0;
      }
    case 4: {
      if (no_progress) return 1811;
      if (q->search == nullptr && q->local_search == nullptr) {
        *value = -kInf * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
        return 0;
      }
      const auto *st =
          static_cast<const MipSearchState *>(q->local_search != nullptr ? q->local_search : q->search);
      double b = st->tracker != nullptr ? mipzbest_get_bound(st->tracker) : -kInf;
      b = std::fmax(b, std::fmax(st->info.global_lower_bound, st->info.bound_at_restart));
      *value = b * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
      return 0;
    }
    case 7:
      if (env == nullptr) return 1003;
      *value = zeit_now_by_clock(env);
      return 0;
    case 8: {
      if (env == nullptr) return 1811;
      DetClock *k = costed_counter(env);
      if (k == nullptr) {
        *value = std::numeric_limits<double>::infinity();
        return 0;
      }
      *value = detmt_count_to_ticks(k->count) + detmt_count_to_ticks(uint64_t(env->tick_offset));
      return 0;
    }
  }
  return 1003;
}

int callback_abort(ZLVENV *, CallbackContext *context) {
  context->abort = 1;
  return 0;
}

int callback_prunenode(ZLVENV *, CallbackContext *q) {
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
  if (q->context_id != ZLVCB_CTX_RELAXATION || q->record == nullptr) return 1811;
  static_cast<RelaxationRecord *>(q->record)->exit_cut_loop = 1;
  return 0;
}

// ---- MIP origins of the callback information -----------------------------------------

const void *callback_mip_origin_problem(const void *cbdata) {
  const auto *run = static_cast<const MipRunContext *>(cbdata);
  if (run == nullptr) return nullptr;
  return run->solved != nullptr ? run->solved : run->lp;
}

namespace {

int put_int_clamped(void *result, int64_t v) {
  int32_t *out = static_cast<int32_t *>(result);
  if (v > INT32_MAX || v < INT32_MIN) {
    *out = v > INT32_MAX ? INT32_MAX : INT32_MIN;
    return 1810;
  }
  *out = int32_t(v);
  return 0;
}

// Type counts of the search's cuts: the cut pool's, else those the state
// keeps.
void cut_counts(const MipSearchState *st, int32_t out[kMipCutTypes]) {
  const CutPool *pool = st->cutpool1 != nullptr ? st->cutpool1 : st->cutpool2;
  const int32_t *c = pool != nullptr ? mipcpool_typecounts(pool) : nullptr;
  for (int k = 0; k < kMipCutTypes; ++k) out[k] = c != nullptr ? c[k] : st->stats.cut_counts[k];
}

}  // namespace

int callback_mip_origin_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *run = static_cast<MipRunContext *>(cbdata);
  if (run == nullptr || run->state == nullptr || run->env == nullptr) return 1006;
  MipSearchState *st = run->state;
  ZLVLP *current = run->solved != nullptr ? run->solved : run->lp;
  ZLVLP *user = run->original != nullptr ? run->original : current;
  const double sense = problem_sense(current != nullptr ? current : user);
  DetUncostedScope untimed(env);
  double v = 0.0;
  if (frame_value(run->env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  const MipIncumbentStore *inc = st->incumbent;
  const double best = inc != nullptr ? mipincum_get_sol_objective(inc) : kInf;
  const bool has_incumbent = best < kInf;
  auto bound = [&]() {
    double b = st->tracker != nullptr ? mipzbest_get_bound(st->tracker) : -kInf;
    return std::fmax(b, std::fmax(st->info.global_lower_bound, st->info.bound_at_restart));
  };
  int32_t cuts[kMipCutTypes];
  auto dbl = [&](double x) {
    *static_cast<double *>(result) = x;
    return 0;
  };
  switch (which) {
    case 17: *static_cast<void **>(result) = user; return 0;
    case 101: return dbl(has_incumbent ? best * sense : (sense >= 0 ? kInf : -kInf));
    case 102: return dbl(bound() * sense);
    case 103: return put_int_clamped(result, mipsoln_nodecount(st));
    case 104: return put_int_clamped(result, mipbb_nodesleft(st, st->stats.open_nodes));
    case 105: return put_int_clamped(result, mipsoln_itcount(st));
    case 106: return dbl((inc != nullptr ? mipincum_get_cutoff(inc) : kInf) * sense);
    case 109: return put_int_clamped(result, has_incumbent ? 1 : 0);
    case 113: return put_int_clamped(result, run->probe_phase);
    case 114: return dbl(run->progress[0]);
    case 116: return dbl(run->progress[1]);
    case 118: return dbl(run->progress[2]);
    case 121: return dbl(run->progress[3]);
    case 123: return put_int_clamped(result, run->flag_b);
    case 124: return put_int_clamped(result, 1);  // no record is attached to the run context
    case 125:
      return dbl(has_incumbent ? miputil_reldiff(current != nullptr && current->lpdata != nullptr ? current->lpdata->objsen : 1,
                                                 best, bound())
                               : kInf);
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132: {
      KappaStats *k = st->kappa;
      if (k == nullptr || mipkappa_count_sampled(env, k) <= 0) return 1269;
      switch (which) {
        case 127: return dbl(mipkappa_frac_stable(env, k));
        case 128: return dbl(mipkappa_frac_suspicious(env, k));
        case 129: return dbl(mipkappa_frac_unstable(env, k));
        case 130: return dbl(mipkappa_frac_illposed(env, k));
        case 131: return dbl(mipkappa_max_condition(env, k));
        default: return dbl(mipkappa_attention_level(env, k));
      }
    }
    case 140: *static_cast<int64_t *>(result) = mipsoln_nodecount(st); return 0;
    case 141: *static_cast<int64_t *>(result) = mipbb_nodesleft(st, st->stats.open_nodes); return 0;
    case 142: *static_cast<int64_t *>(result) = mipsoln_itcount(st); return 0;
    default: break;
  }
  // Cut counts by the node log's type names.
  struct Count {
    int code;
    int types[3];
  };
  static const Count kCounts[] = {
      {107, {3, -1, -1}},  {108, {0, 25, 24}}, {110, {2, -1, -1}},  {111, {1, -1, -1}},   {112, {8, -1, -1}},
      {115, {4, -1, -1}},  {117, {7, -1, -1}}, {119, {6, -1, -1}},  {120, {5, -1, -1}},   {122, {9, -1, -1}},
      {126, {10, -1, -1}}, {133, {14, -1, -1}}, {134, {15, 26, 27}}, {135, {16, -1, -1}}, {136, {17, -1, -1}},
      {137, {21, -1, -1}},
  };
  for (const Count &c : kCounts) {
    if (c.code != which) continue;
    cut_counts(st, cuts);
    int64_t n = 0;
    for (int t : c.types)
      if (t >= 0) n += cuts[t];
    return put_int_clamped(result, n);
  }
  return 1003;
}
