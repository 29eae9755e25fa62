// Automatic method choice, concurrent-run sizing and the concurrent
// optimiser.
#include "zelvo/simplex/multiopt.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kNoEnvironment = 1002;
constexpr int kNoProblem = 1009;
constexpr int kUnsupported = 1811;
constexpr int kHiddenBarrierThreads = 3016;
constexpr int32_t kNotRead = -2100000000;
constexpr int32_t kNoVariable = 2100000000;

int32_t iparam(ZLVENV *env, int id, int32_t fallback = 0) {
  return stubs_int_param(env, id, fallback);
}
double dparam(ZLVENV *env, int id, double fallback) { return stubs_dbl_param(env, id, fallback); }

// The primal-feasibility check of a basis belongs to the pivoting tools,
// which are not part of the build: the check fails, which the choice
// treats as "use the dual simplex".
int check_primal_feasible(ZLVENV *, ZLVLP *, int32_t *infeasible) {
  *infeasible = kNoVariable;
  return kUnsupported;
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
    if (check_primal_feasible(env, p, &infeasible) != 0)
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

  // One algorithm on this thread: with n <= 1 as the run asks, otherwise
  // the first algorithm of the run that the build holds. Racing several
  // of them on child environments is not part of the build yet; the log
  // names what runs and what does not.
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
    int32_t chosen = -1;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t m = algos[k];
      if (!multiopt_algorithm_available(m)) {
        if (display)
          message_printf(env, out, " * %s is not available in this build\n", algorithm_name(m));
        continue;
      }
      if (chosen < 0) {
        chosen = m;
        if (display) message_printf(env, out, " * Starting %s on 1 thread...\n", algorithm_name(m));
      } else if (display) {
        message_printf(env, out, " * %s is not started: no race in this build\n",
                       algorithm_name(m));
      }
    }
    status = chosen < 0 ? kUnsupported : run_single(chosen);
  }

  if (saved_bar != kNotRead) zlvparams_set_int(env, kHiddenBarrierThreads, saved_bar);
  if (saved_threads != kNotRead) zlvparams_set_int(env, ZLV_PARAM_THREADS, saved_threads);
  if (status != 0) error_report(env, &status);
  callback_limits_pop(env);
  return status > 0 ? -status : status;
}
