// Strong branching entries and the parallel driver: the checks of the
// public entry, the common preparation (LU precision rule, a fresh dual
// solve, the termination poll, frozen bias weights), and the spreading of
// a request over child environments, each on its own copy of the problem.
#include <cstring>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/strongbr.h"

const StrongbrLink *strongbr_link = nullptr;

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kColumnRange = 1201;
constexpr int kTimeLimit = 1266;
constexpr int kTickLimit = 1270;
constexpr int kHiddenLuPrecision = 1093;
constexpr int kHiddenSimplexMode = 1017;
constexpr int kHiddenSosTicks = 2222;
constexpr int32_t kBiasFrozen = 4;

// Threads of the current team (the calling thread included), 1 without one.
int32_t team_threads(ZLVENV *env) {
  if (env->team_context == nullptr) return 1;
  const uint32_t t = par_team_thread_count(env);
  if (t < 1) return 1;
  return t > uint32_t(PAR_THREAD_LIMIT) ? PAR_THREAD_LIMIT : int32_t(t);
}

// The problem's generic callbacks switched off for the time of a run on
// the calling thread.
struct CallbacksOff {
  ZLVLP *lp;
  uint64_t mask;
  GenericCallback *active;
  explicit CallbacksOff(ZLVLP *p) : lp(p), mask(p->own_callback.mask), active(p->active_callback) {
    lp->own_callback.mask = 0;
    lp->active_callback = &lp->own_callback;
  }
  ~CallbacksOff() {
    lp->own_callback.mask = mask;
    lp->active_callback = active;
  }
};

// The common preparation of the three entries around the work fn.
template <class Fn>
int prepared(ZLVENV *env, ZLVLP *lp, Fn work) {
  int32_t saved_precision = 0, saved_mode = 0;
  zlvparams_get_int(env, kHiddenLuPrecision, &saved_precision);
  const bool extended = lp->factor != nullptr && lp->factor->extended != 0;
  zlvparams_set_int(env, kHiddenLuPrecision, extended ? 1 : -1);
  zlvparams_get_int(env, kHiddenSimplexMode, &saved_mode);
  zlvparams_set_int(env, kHiddenSimplexMode, 0);
  // The solve's work arrays throw when memory runs out: the call ends with
  // 1001 and the parameters put back.
  int st = 0;
  try {
    st = stubs_run_dual(env, lp, nullptr);
  } catch (const std::bad_alloc &) {
    st = kOutOfMemory;
  }
  zlvparams_set_int(env, kHiddenSimplexMode, saved_mode);
  // A limit or abort seen by the poll ends the call with its strong
  // branching code (1266, 1270, 1263), as the engine's own checks do: the
  // callers map those codes to their stop statuses, while a bare 11, 25 or
  // 13 would read as a failure of the call.
  if (st == 0) strong_check_solve(&st, env, nullptr);
  BiasWeights *saved_bias = nullptr;
  DualSimplexWork *dual = lp->dual;
  if (st == 0 && dual != nullptr) st = bias_save(env, &dual->bias, &saved_bias);
  if (st == 0) {
    st = work();
    // The weights go back to the work record the problem has now; a
    // record replaced meanwhile only frees the saved copy.
    bias_restore(env, lp->dual == dual && dual != nullptr ? &dual->bias : nullptr, &saved_bias);
  }
  zlvparams_set_int(env, kHiddenLuPrecision, saved_precision);
  return st;
}

// One thread's share of a parallel request.
struct StrongTask {
  ZLVENV *env;
  ZLVLP *lp;
  StrongRequest req;  // the whole request; the worker cuts its blocks
  int32_t threads;
  int32_t index;
  int32_t status;
  int64_t iterations;
};

// Copies the problem into the worker's own problem and re-solves the copy
// by the dual simplex; a re-solve stopped by a limit ends the task.
ZLVLP *worker_copy(ZLVENV *env, ZLVLP *lp, int *status) {
  ZLVLP *copy = nullptr;
  int st = strongbr_link->mipclone_solve_copy(env, lp, &copy);
  if (st == 0 && copy->solstat == 11) st = kTimeLimit;
  if (st == 0 && copy->solstat == 25) st = kTickLimit;
  if (st != 0 && copy != nullptr) load_freeprob(env, &copy);
  *status = st;
  return copy;
}

// The trials of one request. Their work arrays throw when memory runs
// out: the trials run on a working copy, and the call's records free it
// and put the parameters back as the throw unwinds, so the call ends with
// 1001.
int evaluate(ZLVENV *env, ZLVLP *lp, const StrongRequest &req) {
  try {
    // Quadratic programs have their own strong branching.
    return ouris_is_qp(lp) ? strongbr_link->qpstrong_branch(env, lp, req) : strong_evaluate(env, lp, req);
  } catch (const std::bad_alloc &) {
    return kOutOfMemory;
  }
}

int strong_worker(ZLVENV *env, void *data) {
  auto *task = static_cast<StrongTask *>(data);
  int st = 0;
  ZLVLP *copy = nullptr;
  try {
    copy = worker_copy(env, task->lp, &st);
  } catch (const std::bad_alloc &) {
    st = kOutOfMemory;
  }
  if (copy != nullptr && copy->dual != nullptr)
    bias_set_mode(&copy->dual->bias, kBiasFrozen, detmt_env_clock(env));
  const StrongRequest &all = task->req;
  const int32_t t = task->threads, a = task->index;
  for (int kind = 0; kind < 2 && st == 0; ++kind) {
    int32_t start = 0, len = 0;
    if (kind == 0) strong_block(all.count, t, a, &start, &len);
    else strong_block(all.sos_count, t, t - 1 - a, &start, &len);
    if (len == 0) continue;
    StrongRequest r = all;
    r.count = r.sos_count = 0;
    if (kind == 0) {
      r.count = len;
      r.candidates += start;
      r.down += start;
      r.up += start;
      if (r.down_mark != nullptr) r.down_mark += start;
      if (r.up_mark != nullptr) r.up_mark += start;
      if (r.preference != nullptr) r.preference += start;
    } else {
      r.sos_count = len;
      r.sos_sets += start;
      r.sos_positions += start;
      r.left += start;
      r.right += start;
      if (r.left_mark != nullptr) r.left_mark += start;
      if (r.right_mark != nullptr) r.right_mark += start;
    }
    r.lookahead = kStrongNoLookahead;
    int64_t its = 0;
    r.iteration_total = &its;
    st = evaluate(env, copy, r);
    task->iterations += its;
  }
  if (copy != nullptr) load_freeprob(env, &copy);
  task->status = st;
  return 0;
}

// One thread: the engine with the problem's generic callbacks off, or the
// parallel driver.
int dispatch(ZLVENV *env, ZLVLP *lp, const StrongRequest &req, int32_t threads, bool mask) {
  if (threads > 1) {
    const int st = strong_run_parallel(env, lp, req, threads);
    // A team whose members are taken runs nothing: the calling thread
    // does the work alone, rather than failing a request it can carry out
    // with the thread team's internal code.
    if (st != MT_NOT_ENOUGH_THREADS && st != MT_MEMBER_BUSY) return st;
  }
  auto run = [&] { return evaluate(env, lp, req); };
  if (!mask) return run();
  CallbacksOff off(lp);
  return run();
}

}  // namespace

void strong_block(int32_t count, int32_t t, int32_t b, int32_t *start, int32_t *length) {
  if (t < 1 || b < 0 || b >= t || count <= 0) {
    *start = *length = 0;
    return;
  }
  const int32_t q = count / t, r = count % t;
  const int32_t lo = b * q + (b < r ? b : r);
  const int32_t hi = (b + 1) * q + (b + 1 < r ? b + 1 : r);
  *start = lo;
  *length = hi - lo;
}

int strong_parallel_possible(ZLVENV *env, int32_t threads) {
  return threads >= 2 && par_team_thread_count(env) >= 2 ? 1 : 0;
}

int strong_run_parallel(ZLVENV *env, ZLVLP *lp, const StrongRequest &req, int32_t threads) {
  if (req.iteration_total != nullptr) *req.iteration_total = 0;
  // The workers speak on their own child channels, so a column outside
  // the problem is reported here, before any worker starts.
  const int32_t n = lp->lpdata != nullptr ? lp->lpdata->cols : 0;
  for (int32_t k = 0; k < req.count; ++k) {
    const int32_t j = req.candidates[k];
    if (j < 0 || j >= n) {
      message_printf(env, env_error_channel(env), error_format(env, kColumnRange),
                     static_cast<long long>(j));
      return -kColumnRange;
    }
  }
  EnvChildren *children = nullptr;
  int st = env_open_children(env, threads, &children);
  if (st != 0) {
    env_free_children(env, &children);
    return st;
  }
  uint64_t bytes = 0;
  StrongTask *tasks = nullptr;
  void **data = nullptr;
  if (zlvsys_size_sum(&bytes, 2, sizeof(StrongTask), int64_t(threads), sizeof(void *),
                      int64_t(threads)))
    tasks = static_cast<StrongTask *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (tasks == nullptr) {
    env_free_children(env, &children);
    return kOutOfMemory;
  }
  data = reinterpret_cast<void **>(tasks + threads);
  for (int32_t i = 0; i < threads; ++i) {
    tasks[i] = StrongTask{children->child[i], lp, req, threads, i, 0, 0};
    tasks[i].req.iteration_total = nullptr;
    data[i] = &tasks[i];
  }
  ZLVENV *first = children->child[0];
  const bool slot_set = first->current_problem == nullptr;
  if (slot_set) first->current_problem = lp;
  // The team's work is counted by the children, not by the caller.
  DetClock *own = env->det->current;
  env->det->current = detmt_dummy_clock();
  st = par_run_nested(env, strong_worker, children->child, data, uint32_t(threads), 0, 1,
                      nullptr);
  env->det->current = own;
  if (st == 0) {
    int64_t total = 0;
    // The status of the highest-numbered failing task.
    for (int32_t i = 0; i < threads; ++i) {
      if (tasks[i].status != 0) st = tasks[i].status;
      total += tasks[i].iterations;
    }
    if (req.iteration_total != nullptr) *req.iteration_total = total;
  }
  zlvsys_free(env->allocator, &tasks);
  if (slot_set) first->current_problem = nullptr;
  env_free_children(env, &children);
  return st;
}

int strong_strongbranch(ZLVENV *env, ZLVLP *lp, const int32_t *candidates, int32_t count,
                        double *down, double *up, int64_t iteration_limit) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qcp(lp)) return 1031;
  if (ouris_is_qp(lp)) return 1018;
  if (count < 0) return 1003;
  if (count == 0) {
    message_printf(env, env_warning_channel(env), "Warning:  Variable list empty.\n");
    return 0;
  }
  if (candidates == nullptr || down == nullptr || up == nullptr) return 1004;
  const int32_t threads = team_threads(env);
  StrongRequest req;
  req.candidates = candidates;
  req.count = count;
  req.down = down;
  req.up = up;
  req.iteration_limit = iteration_limit;
  zlvparams_get_int(env, ZLV_PARAM_DPRIIND, &req.pricing);
  return prepared(env, lp, [&] { return dispatch(env, lp, req, threads, true); });
}

int strong_mip_variables(ZLVENV *env, ZLVLP *lp, const SosData *sos,
                         const IndicatorSet *implications, const char *ctype,
                         const int32_t *candidates, double int_tolerance, int32_t count,
                         double *down, double *up, int32_t *down_mark, int32_t *up_mark,
                         const char *preference, int64_t iteration_limit, uint64_t tick_budget,
                         int32_t pricing, int32_t lookahead, int32_t free_limits,
                         int32_t thread_count, int64_t *iteration_total) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (thread_count > 1) {
    const int32_t cap = team_threads(env);
    if (thread_count > cap) thread_count = cap;
  }
  if (iteration_total != nullptr) *iteration_total = 0;
  StrongRequest req;
  req.sos = sos;
  req.implications = implications;
  req.ctype = ctype;
  req.candidates = candidates;
  req.int_tolerance = int_tolerance;
  req.count = count;
  req.down = down;
  req.up = up;
  req.down_mark = down_mark;
  req.up_mark = up_mark;
  req.preference = preference;
  req.iteration_limit = iteration_limit;
  req.tick_budget = tick_budget;
  req.lookahead = lookahead;
  req.free_limits = free_limits;
  req.pricing = pricing;
  req.iteration_total = iteration_total;
  return prepared(env, lp, [&] { return dispatch(env, lp, req, thread_count, true); });
}

int strong_mip_sos(ZLVENV *env, ZLVLP *lp, const SosData *sos,
                   const IndicatorSet *implications, const char *ctype,
                   const int32_t *sos_sets, double int_tolerance, const int64_t *sos_positions,
                   int32_t sos_count, double *left, double *right, int32_t *left_mark,
                   int32_t *right_mark, int64_t iteration_limit, int32_t free_limits,
                   int32_t thread_count) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  double ticks = 0.0;
  zlvparams_get_dbl(env, kHiddenSosTicks, &ticks);
  StrongRequest req;
  req.sos = sos;
  req.implications = implications;
  req.ctype = ctype;
  req.int_tolerance = int_tolerance;
  req.sos_sets = sos_sets;
  req.sos_positions = sos_positions;
  req.sos_count = sos_count;
  req.left = left;
  req.right = right;
  req.left_mark = left_mark;
  req.right_mark = right_mark;
  req.iteration_limit = iteration_limit;
  req.tick_budget = ticks > 0.0 ? uint64_t(ticks) : 0;
  req.free_limits = free_limits;
  zlvparams_get_int(env, ZLV_PARAM_DPRIIND, &req.pricing);
  return prepared(env, lp, [&] { return dispatch(env, lp, req, thread_count, false); });
}
