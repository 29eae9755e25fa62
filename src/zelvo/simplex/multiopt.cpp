// Automatic method choice, concurrent-run sizing and the concurrent
// optimiser.
#include "zelvo/simplex/multiopt.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kNoEnvironment = 1002;
constexpr int kNoProblem = 1009;
constexpr int kUnsupported = 1811;
constexpr int kHiddenBarrierThreads = 3016;
constexpr int32_t kNotRead = -2100000000;
constexpr int32_t kNoVariable = 2100000000;
constexpr int64_t kNoIterationLimit = 9223372036800000000LL;

int32_t iparam(ZLVENV *env, int id, int32_t fallback = 0) {
  return stubs_int_param(env, id, fallback);
}
double dparam(ZLVENV *env, int id, double fallback) { return stubs_dbl_param(env, id, fallback); }

// Primal feasibility of the problem's basis through the pivoting tools:
// the index of an infeasible basic variable, or the no-variable value.
int check_primal_feasible(ZLVENV *env, ZLVLP *lp, int32_t *infeasible) {
  *infeasible = kNoVariable;
  return pivot_checkpfeas(env, lp, infeasible);
}

// The problem marks a working problem of the MIP search.
bool has_node_link(const ZLVLP *lp) { return lp->clone_link != nullptr; }

const char *algorithm_name(int32_t method) {
  switch (method) {
    case MULTIOPT_DUAL: return "dual Simplex";
    case MULTIOPT_PRIMAL: return "primal Simplex";
    case MULTIOPT_SIFTING: return "Sifting";
    case MULTIOPT_BARRIER: return "Barrier";
    default: return "optimizer";
  }
}

// ---- The race ------------------------------------------------------------------
//
// Every racing algorithm runs on its own child environment and its own
// copy of the problem, each as a one-thread task of the current team; the
// last one runs on the calling thread. The first worker that ends with a
// basic solution wins: it waits until every other worker has registered
// its team (or given up), stops them, and hands its basis to the caller's
// problem, where a finishing solve from that basis leaves the solution.

struct ConcurrentRace {
  std::mutex mutex;
  std::condition_variable registered;
  int32_t not_started = 0;
  int32_t winner = -1;
  int32_t winner_method = -1;
  int32_t winner_status = -1;
  MtTeam **teams = nullptr;  // abortable teams, null when a worker must not be stopped
  int32_t n = 0;
  MtTeam *parent_team = nullptr;
};

struct ConcurrentWorker {
  ConcurrentRace *race;
  ZLVENV *child;
  ZLVLP *target;
  ZLVLP *clone;
  TimerRecord *timer;
  int32_t index;
  int32_t advanced;
  int32_t status;
  int32_t final_status;
  int64_t iterations[2];
};

void give_up(ConcurrentRace *race) {
  std::lock_guard<std::mutex> lock(race->mutex);
  if (--race->not_started <= 0) race->registered.notify_all();
}

int worker_run(ZLVENV *child, void *data) {
  auto *w = static_cast<ConcurrentWorker *>(data);
  ConcurrentRace *race = w->race;
  const int32_t method = iparam(child, ZLV_PARAM_LPMETHOD);
  // In deterministic mode every method but the dual simplex starts behind,
  // so that the dual simplex wins a tie.
  if (method != MULTIOPT_DUAL && par_team_is_deterministic(child)) detmt_charge(child, 100000000);
  int st = 0;
  w->clone = load_clone_problem_for_node(child, w->target, 0, &st);
  if (w->clone == nullptr && st == 0) st = 1001;
  if (st == 0 && w->advanced && ouris_has_basis_record(w->target))
    st = oddutil_transfer_basis(child, w->target, w->clone);
  if (st != 0) {
    give_up(race);
  } else {
    {
      std::lock_guard<std::mutex> lock(race->mutex);
      race->teams[w->index] = child->team_context != nullptr
                                  ? mt_thread_team(child->team_context)
                                  : nullptr;
      if (--race->not_started <= 0) race->registered.notify_all();
    }
    st = stubs_solve_lp(child, w->clone, w->timer);
    if (st == 0) {
      w->final_status = w->clone->solstat;
      int soltype = 0;
      solution_solninfo(child, w->clone, nullptr, &soltype, nullptr, nullptr);
      bool won = false;
      if (soltype == 1) {
        // The winner is decided under the object lock of the parent's
        // team, the lock that stopping the others takes as well.
        st = par_lock(child, race->parent_team);
        if (st == 0) {
          if (race->winner < 0) {
            race->winner = w->index;
            race->teams[w->index] = nullptr;
            won = true;
          }
          par_unlock(child, race->parent_team);
        }
      }
      if (won) {
        {
          std::unique_lock<std::mutex> lock(race->mutex);
          race->registered.wait(lock, [race] { return race->not_started <= 0; });
        }
        st = par_abort_team_locked(child, race->n, race->teams);
        race->winner_method = method;
        race->winner_status = w->clone->solstat;
        const SolutionRecord *s = w->clone->solution;
        if (s != nullptr) {
          w->iterations[0] = s->lscalar[0];
          w->iterations[1] = s->lscalar[1];
        }
      }
    }
  }
  // A worker that has been stopped is refused the lock and keeps its
  // entry: the winner waits for exactly the teams it marked.
  if (par_lock(child, race->parent_team) == 0) {
    race->teams[w->index] = nullptr;
    par_unlock(child, race->parent_team);
  }
  w->status = st;
  return st;
}

// Runs the prepared children; 0 or the merged error status.
int run_race(ZLVENV *env, EnvChildren *children, ZLVLP *lp, TimerRecord *timer, int32_t n) {
  ZLVLP *target = lp;
  if (!ouris_lp_of_nocheck(target, &target)) return kNoProblem;
  int st = cache_sync_lp(env, target);
  if (st != 0) return st;
  const int32_t advance = iparam(env, ZLV_PARAM_ADVIND);
  const int advanced = advance != 0 && ouris_has_basis_record(target) ? 1 : 0;

  ConcurrentRace race;
  race.n = n;
  race.parent_team = mt_thread_team(env->team_context);
  race.not_started = n;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(ConcurrentWorker), int64_t(n), sizeof(MtTeam *),
                       int64_t(n)))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (block == nullptr) return 1001;
  auto *workers = reinterpret_cast<ConcurrentWorker *>(block);
  race.teams = reinterpret_cast<MtTeam **>(block + sizeof(ConcurrentWorker) * size_t(n));
  for (int32_t k = 0; k < n; ++k)
    workers[k] = ConcurrentWorker{&race, children->child[k], target, nullptr, timer, k,
                                  advanced, 0, target->solstat, {0, 0}};

  // The workers run on one-thread teams at the caller's nesting level: a
  // level increment would scale every count of their work (a race of
  // one-thread solves is charged like the solves themselves). Starting
  // and joining are charged in fixed units, not by what the team code
  // does meanwhile.
  uint64_t work = 3 * uint64_t(n);
  MtTeam *handles[4] = {};
  {
    DetUncostedScope uncosted(env->det);
    const int locked = par_team_lock(env);
    for (int32_t k = 0; k < n; ++k) {
      const bool last = k == n - 1;
      const int rc = par_start_async(env, worker_run, children->child[k], &workers[k], 1, 0,
                                     last ? 1 : 0, &handles[k]);
      if (rc != 0) {
        workers[k].status = rc;
        std::lock_guard<std::mutex> lock(race.mutex);
        race.not_started -= n - k;
        if (race.not_started <= 0) race.registered.notify_all();
        break;
      }
    }
    if (locked == 0) par_team_unlock(env);
    for (int32_t k = 0; k < n; ++k) {
      par_join(env, handles[k]);
      handles[k] = nullptr;
    }
  }
  work += 5 * uint64_t(n);
  detmt_charge(env, work);

  // Merge: a worker stopped by the winner gives way to a later one.
  st = workers[0].status;
  int32_t final_status = workers[0].final_status;
  for (int32_t k = 1; k < n && st != 0; ++k) {
    if (st == 9034 || st == -9034 || (workers[k].status != 9034 && workers[k].status != -9034)) {
      st = workers[k].status;
      final_status = workers[k].final_status;
    }
  }
  if (race.winner >= 0) {
    st = 0;
    final_status = workers[race.winner].final_status;
  }

  if (st == 0 && race.winner >= 0) {
    // The winner's basis on the caller's problem, then a finishing solve
    // from it with the winner's method.
    ConcurrentWorker &w = workers[race.winner];
    const int moved = w.clone != nullptr ? oddutil_transfer_basis(env, w.clone, target) : 1;
    const int32_t saved_method = iparam(env, ZLV_PARAM_LPMETHOD);
    int64_t saved_itlim = kNoIterationLimit;
    zlvparams_get_long(env, ZLV_PARAM_ITLIM, &saved_itlim);
    // A winner that reached a final status is finished without a limit; one
    // stopped by a limit or an abort is not continued: the finishing solve
    // makes no iteration and the winner's status stays. Its time and tick
    // limits are lifted and the stop requests held back, so that a spent
    // budget or a raised flag cannot keep it from installing the winner's
    // basis.
    const bool settled = race.winner_status >= 1 && race.winner_status <= 5;
    double saved_tilim = 1e75, saved_dettilim = 1e75;
    LimitFrame open{};
    auto *b1 = static_cast<ParamBlock1 *>(env->params1);
    volatile int *saved_flags[3] = {};
    const auto saved_terminate = env->terminate_func;
    const auto saved_pause = env->pause_func;
    if (!settled) {
      zlvparams_get_dbl(env, ZLV_PARAM_TILIM, &saved_tilim);
      zlvparams_get_dbl(env, ZLV_PARAM_DETTILIM, &saved_dettilim);
      zlvparams_set_dbl(env, ZLV_PARAM_TILIM, 1e75);
      zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, 1e75);
      callback_limits_push(env, &open, 1e75, 1e75);
      callback_limits_replace(env, 1e75, 1e75);
      for (int k = 0; k < 3; ++k) {
        saved_flags[k] = b1->stop_flag[k];
        b1->stop_flag[k] = nullptr;
      }
      env->terminate_func = nullptr;
      env->pause_func = nullptr;
    }
    zlvparams_set_long(env, ZLV_PARAM_ITLIM, settled ? kNoIterationLimit : 0);
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, moved == 0 ? 1 : advance);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, race.winner_method);
    st = stubs_solve_lp(env, target, timer);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved_method);
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advance);
    zlvparams_set_long(env, ZLV_PARAM_ITLIM, saved_itlim);
    if (!settled) {
      for (int k = 0; k < 3; ++k) b1->stop_flag[k] = saved_flags[k];
      env->terminate_func = saved_terminate;
      env->pause_func = saved_pause;
      callback_limits_pop(env);
      zlvparams_set_dbl(env, ZLV_PARAM_TILIM, saved_tilim);
      zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, saved_dettilim);
    }
    if (st == 0 && !settled && target->solstat == 10) target->solstat = race.winner_status;
    if (st == 0 && target->solution != nullptr) {
      target->solution->lscalar[0] += w.iterations[0];
      target->solution->lscalar[1] += w.iterations[1];
    }
  } else if (st == 0) {
    target->solstat = final_status;
  }
  for (int32_t k = 0; k < n; ++k)
    if (workers[k].clone != nullptr) load_freeprob(children->child[k], &workers[k].clone);

  if (st == 0 && race.winner >= 0 && iparam(env, ZLV_PARAM_SIMDISPLAY) != 0 &&
      target->solstat >= 1 && target->solstat <= 5) {
    const char *line = race.winner_method == MULTIOPT_PRIMAL ? "\nPrimal simplex"
                       : race.winner_method == MULTIOPT_DUAL ? "\nDual simplex"
                                                             : nullptr;
    if (line != nullptr)
      message_printf(env, env_results_channel(env), "%s solved model.\n\n", line);
  }
  zlvsys_free(env->allocator, &block);
  return st;
}

// Children for the race: child 0 speaks through the parent's channels,
// the others run silently with the user's hooks cleared.
int open_children(ZLVENV *env, ZLVLP *lp, int32_t n, EnvChildren **children,
                  ZLVCHNL *saved[4]) {
  int st = env_open_children(env, n, children);
  if (st != 0) return st;
  for (int32_t k = 0; k < n; ++k)
    if (!ouris_is_env((*children)->child[k])) return kNoEnvironment;
  for (int32_t k = 1; k < n; ++k) {
    ZLVENV *c = (*children)->child[k];
    auto *b = static_cast<ParamBlock1 *>(c->params1);
    b->lp_callback = ParamCallbackSlot{};
    b->prof_callback = ParamCallbackSlot{};
    b->tuning_callback = ParamCallbackSlot{};
    b->modelasst_func = ParamCallbackSlot{};
    zlvparams_set_int(c, 1137, 1);
  }
  // Clone logs of the silent children.
  const int32_t clonelog = iparam(env, ZLV_PARAM_CLONELOG);
  if (clonelog == 1 || (clonelog == 0 && env->log_file != nullptr)) {
    const char *name = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->name : nullptr;
    for (int32_t k = 1; k < n; ++k) {
      st = message_open_clone_log(env, (*children)->child[k], name, k, 1);
      if (st != 0) return st;
    }
  }
  ZLVENV *c0 = (*children)->child[0];
  zlvparams_set_int(c0, ZLV_PARAM_SCRIND, iparam(env, ZLV_PARAM_SCRIND));
  saved[0] = c0->chnl_error;
  saved[1] = c0->chnl_warning;
  saved[2] = c0->chnl_results;
  saved[3] = c0->chnl_log;
  c0->chnl_error = env->chnl_error;
  c0->chnl_warning = env->chnl_warning;
  c0->chnl_results = env->chnl_results;
  c0->chnl_log = env->chnl_log;
  return 0;
}

void close_children(ZLVENV *env, EnvChildren **children, ZLVCHNL *saved[4]) {
  if (*children == nullptr) return;
  if ((*children)->n > 0 && saved[2] != nullptr) {
    ZLVENV *c0 = (*children)->child[0];
    if (c0 != nullptr) {
      c0->chnl_error = saved[0];
      c0->chnl_warning = saved[1];
      c0->chnl_results = saved[2];
      c0->chnl_log = saved[3];
    }
  }
  env_free_children(env, children);
}

// A working column whose lower bound lies above its upper bound by more
// than the feasibility tolerance; 2 work units per column scanned.
bool contradictory_bounds(ZLVENV *env, ZLVLP *lp) {
  ZLVLP *p = lp;
  if (!ouris_lp_of_nocheck(p, &p) || p->lpdata == nullptr) return false;
  const LpData *d = p->lpdata;
  const double tol = dparam(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t cols = d->wcols < d->colcap ? d->wcols : d->colcap;
  int32_t j = 0;
  while (j < cols && !(d->lb[j] > d->ub[j] + tol)) ++j;
  detmt_charge(env, 2 * uint64_t(j < cols ? j + 1 : cols));
  return j < cols;
}

}  // namespace

int multiopt_algorithm_available(int32_t method) {
  // The simplex methods are in the build; barrier and sifting are not yet.
  return method == MULTIOPT_PRIMAL || method == MULTIOPT_DUAL ? 1 : 0;
}

int multiopt_choose_method(ZLVENV *env, ZLVLP *lp, int32_t concurrency, int32_t *method) {
  ZLVLP *p = lp;
  if (p == nullptr || !ouris_lp_of_nocheck(p, &p)) return kNoProblem;
  int status = cache_sync_lp(env, p);
  if (status != 0) return status;

  int32_t m = iparam(env, ZLV_PARAM_LPMETHOD);
  *method = m;
  if (m != MULTIOPT_AUTO && !(m == MULTIOPT_CONCURRENT && !concurrency)) return 0;

  const LpData *d = p->lpdata;
  const int32_t rows = d != nullptr ? d->rows : 0;
  const int32_t cols = d != nullptr ? d->cols : 0;
  const int32_t wcols = d != nullptr ? d->wcols : 0;
  if (concurrency && iparam(env, ZLV_PARAM_MEMORYEMPHASIS) == 0 &&
      par_threads_for(env, 1, nullptr) > 1) {
    const int32_t size = rows > wcols ? rows : wcols;
    if (size >= (has_node_link(p) ? 1000 : 3000)) {
      *method = MULTIOPT_CONCURRENT;
      return 0;
    }
  }

  if (iparam(env, ZLV_PARAM_ADVIND) != 0 && ouris_has_basis(p) && !ouris_is_qp(p)) {
    int32_t infeasible = kNoVariable;
    if (check_primal_feasible(env, lp, &infeasible) != 0)
      *method = MULTIOPT_DUAL;
    else
      *method = infeasible == kNoVariable ? MULTIOPT_PRIMAL : MULTIOPT_DUAL;
    return 0;
  }

  if (has_node_link(p) && rows >= 200000 && cols >= 200000 && d != nullptr) {
    for (int32_t j = 0; j < cols; ++j) {
      const bool fixed = d->lb[j] + 1e-10 >= d->ub[j];
      if (!fixed && std::fabs(d->obj[j]) > 1e-10) {
        *method = MULTIOPT_DUAL;
        return 0;
      }
    }
    detmt_charge(env, 3 * uint64_t(cols));
    *method = MULTIOPT_PRIMAL;
    return 0;
  }
  *method = MULTIOPT_DUAL;
  return 0;
}

int32_t multiopt_count_algorithms(ZLVENV *env, ZLVLP *lp, int32_t *count) {
  // The team's thread count already includes the calling thread.
  int32_t t = 1;
  if (env != nullptr && env->team_context != nullptr)
    t = int32_t(mt_team_thread_count(mt_thread_team(env->team_context)));
  if (t < 1) t = 1;
  int32_t n = 2;
  if (t >= 6) {
    n = 4;
    bool three = lp == nullptr || ouris_is_qp(lp) || ouris_is_qcp(lp) || t < 10;
    if (!three) {
      const LpData *d = lp->lpdata;
      const int32_t rows = d != nullptr ? d->rows : 0;
      const int32_t cols = d != nullptr ? d->cols : 0;
      three = rows / 16 < cols && cols / 16 < rows;
    }
    if (three) n = 3;
  }
  const int32_t bar = iparam(env, kHiddenBarrierThreads);
  if (bar > 0 && bar + n - 1 < t) t = bar + n - 1;
  if (count != nullptr) *count = n < t ? n : t;
  return t;
}

int multiopt_concurrent(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t barrier) {
  if (!ouris_is_env(env)) return kNoEnvironment;
  const int32_t saved_method = iparam(env, ZLV_PARAM_LPMETHOD, kNotRead);
  const int32_t saved_bar = iparam(env, kHiddenBarrierThreads, kNotRead);
  const int32_t saved_threads = iparam(env, ZLV_PARAM_THREADS, kNotRead);
  LimitFrame frame{};
  callback_limits_push(env, &frame, dparam(env, ZLV_PARAM_TILIM, 1e75),
                       dparam(env, ZLV_PARAM_DETTILIM, 1e75));
  const bool display = iparam(env, ZLV_PARAM_SIMDISPLAY) != 0;
  TimerRecord run{};
  zeit_timer_zero(&run);
  if (display) {
    if (timer != nullptr && zeit_timer_is_valid(timer))
      run = *timer;
    else
      zeit_timer_start(env, &run);
  }
  TimerRecord *run_timer = zeit_timer_is_valid(&run) ? &run : nullptr;

  int32_t n = 0;
  const int32_t t = multiopt_count_algorithms(env, lp, &n);

  int32_t first = 0;
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, 0);
  int status = multiopt_choose_method(env, lp, 0, &first);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved_method);

  // One algorithm on this thread: with n <= 1 as the run asks, or when the
  // build holds only one algorithm of the run.
  auto run_single = [&](int32_t method) {
    if (ouris_is_qp(lp)) return stubs_run_barrier(env, lp, run_timer, 1);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, method);
    const int s = stubs_solve_lp(env, lp, run_timer);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved_method);
    return s;
  };

  if (status == 0 && n <= 1) {
    status = run_single(first);
  } else if (status == 0) {
    if (barrier == 0 && n > 2) n = 2;
    int32_t algos[4] = {};
    if (barrier == 0) {
      algos[0] = MULTIOPT_DUAL;
      algos[1] = MULTIOPT_PRIMAL;
    } else if (n == 2) {
      algos[0] = first;
      algos[1] = MULTIOPT_BARRIER;
    } else {
      algos[0] = MULTIOPT_DUAL;
      algos[1] = MULTIOPT_BARRIER;
      algos[2] = MULTIOPT_PRIMAL;
      algos[3] = MULTIOPT_SIFTING;
    }
    ZLVCHNL *out = env_results_channel(env);
    if (display)
      message_printf(env, out,
                     par_team_is_deterministic(env)
                         ? "Parallel mode: deterministic, using up to %d threads for concurrent "
                           "optimization:\n"
                         : "Parallel mode: opportunistic, using up to %d threads for concurrent "
                           "optimization:\n",
                     t);
    int32_t racing[4] = {};
    int32_t count = 0;
    if (contradictory_bounds(env, lp)) {
      // No race on bounds that contradict each other: the primal simplex
      // alone reports the infeasibility.
      n = 0;
      status = stubs_run_primal(env, lp, run_timer);
    }
    for (int32_t k = 0; k < n; ++k) {
      const int32_t m = algos[k];
      if (multiopt_algorithm_available(m)) {
        racing[count++] = m;
        if (display) message_printf(env, out, " * Starting %s on 1 thread...\n", algorithm_name(m));
      } else if (display) {
        message_printf(env, out, " * %s is not available in this build\n", algorithm_name(m));
      }
    }
    if (n == 0) {
      // Settled by the bound check.
    } else if (count == 0) {
      status = kUnsupported;
    } else if (count == 1 || env->team_context == nullptr) {
      status = run_single(racing[0]);
    } else {
      EnvChildren *children = nullptr;
      ZLVCHNL *saved[4] = {};
      status = open_children(env, lp, count, &children, saved);
      for (int32_t k = 0; status == 0 && k < count; ++k)
        status = zlvparams_set_int(children->child[k], ZLV_PARAM_LPMETHOD, racing[k]);
      if (status == 0) {
        // Derived data the workers must not copy from a half-built state.
        freezer_invalidate(env, lp, 44);
        status = run_race(env, children, lp, run_timer, count);
      }
      detmt_charge(env, uint64_t(count));
      close_children(env, &children, saved);
    }
  }

  if (saved_bar != kNotRead) zlvparams_set_int(env, kHiddenBarrierThreads, saved_bar);
  if (saved_threads != kNotRead) zlvparams_set_int(env, ZLV_PARAM_THREADS, saved_threads);
  if (status != 0) error_report(env, &status);
  callback_limits_pop(env);
  return status > 0 ? -status : status;
}
