// Automatic method choice, concurrent-run sizing and the concurrent
// optimiser.
#include "zelvo/simplex/multiopt.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/lu/lu.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/price.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/stubs.h"

namespace {

std::atomic<MultioptLinkCopy> g_link_copy{nullptr};

constexpr int kNoEnvironment = 1002;
constexpr int kNoProblem = 1009;
constexpr int kThreadLimit = 1020;
constexpr int kHiddenBarrierThreads = 3016;
constexpr int kHiddenPresolveVerdicts = 1043;  // printing of presolve verdicts
constexpr int kHiddenFinish = 1137;
constexpr int kHiddenStartForm = 1097;
constexpr int32_t kNotRead = -2100000000;
constexpr int32_t kNoVariable = 2100000000;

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
// copy of the target, each as a task of the current team; the last one
// runs on the calling thread. The target is the caller's problem, or its
// presolved problem when the race presolved once (memory emphasis) or
// reuses a kept presolve. The first worker that ends with a usable
// solution wins: it waits until every other worker has registered its
// team (or given up), stops them, and moves its basis, scaling, solution
// and factor into the target. From a presolved target a solve on the
// caller's problem that starts from that result finishes the run.

struct ConcurrentRace {
  std::mutex mutex;
  std::condition_variable registered;
  int32_t not_started = 0;
  int32_t winner = -1;
  int32_t winner_method = -1;
  int32_t winner_status = -1;
  int32_t moved = 0;
  MtTeam **teams = nullptr;  // abortable teams, null when a worker must not be stopped
  int32_t n = 0;
  MtTeam *parent_team = nullptr;
  int32_t spare_threads = 0;
  int32_t advanced = 0;
  int32_t presolved = 0;     // the race presolved once; the target is the presolved problem
  int32_t dual_marker = -1;  // 1: the target is the dual of the caller's problem
  int32_t parent_preind = 1;
};

struct ConcurrentWorker {
  ConcurrentRace *race;
  ZLVENV *child;
  ZLVLP *target;
  ZLVLP *clone;
  TimerRecord *timer;
  int32_t index;
  int32_t own_thread;
  int32_t status;
  int32_t final_status;
  double markowitz;
};

// Threads of a worker: one for the simplex, network and sifting methods,
// hidden parameter 3016 of the child for the others.
int32_t multiopt_worker_threads(ZLVENV *child) {
  const int32_t m = iparam(child, ZLV_PARAM_LPMETHOD);
  if (m == 0 || m == 1 || m == 2 || m == 3 || m == 5) return 1;
  return iparam(child, kHiddenBarrierThreads);
}

void give_up(ConcurrentRace *race) {
  std::lock_guard<std::mutex> lock(race->mutex);
  if (--race->not_started <= 0) race->registered.notify_all();
}

// The winner's result replaces the target's derived data: basis with its
// values and norms, scaling, solution record and the factor itself.
int move_result(ZLVENV *child, ZLVLP *clone, ZLVLP *target) {
  preadv_freepresolve(child, target);
  price_rowcopy_free(child, target);
  load_free_simplex_arrays(child, target);
  dualopt_free_work(child, target);
  load_free_solution_arrays(child, target);
  lu_free_any(child, target);
  int st = oddutil_transfer_basis(child, clone, target);
  if (st == 0) st = load_copy_scaling(child, target, clone);
  if (st == 0) st = load_copy_solution(child, target, clone);
  if (st == 0) {
    target->factor = clone->factor;
    clone->factor = nullptr;
    target->solstat = clone->solstat;
  }
  return st;
}

// Presolve settings of a worker on the target. Without a presolve by the
// race every worker presolves its own copy as the parent would; on a
// presolved target only a tall problem is presolved again, into its dual.
void worker_presolve_settings(ZLVENV *child, const ConcurrentRace *race, ZLVLP *target,
                              int32_t method) {
  if (!race->presolved) {
    zlvparams_set_int(child, ZLV_PARAM_PREIND, race->parent_preind);
    return;
  }
  // Counts with the changes still pending in the target's cache.
  const int32_t rows = query_numrows(child, target);
  const int32_t cols = query_numcols(child, target);
  const bool tall = rows / 4 >= cols;
  if (iparam(child, ZLV_PARAM_PREIND) == 1 && iparam(child, ZLV_PARAM_PREDUAL) == 0 && tall &&
      method != MULTIOPT_DUAL) {
    if (method == MULTIOPT_SIFTING || method == MULTIOPT_PRIMAL) {
      zlvparams_set_int(child, ZLV_PARAM_PREIND, 1);
      zlvparams_set_int(child, ZLV_PARAM_PREDUAL, 1);
      // The dual simplex on the dual problem stands for the primal.
      if (method == MULTIOPT_PRIMAL) zlvparams_set_int(child, ZLV_PARAM_LPMETHOD, MULTIOPT_DUAL);
    }
    return;
  }
  zlvparams_set_int(child, ZLV_PARAM_PREIND, 0);
  zlvparams_set_int(child, ZLV_PARAM_PREDUAL, -1);
}

// The two per-column bound arrays of a folded target go with the dual
// simplex's copy; a failed allocation drops the copy, nothing else.
void copy_folding_bounds(ZLVENV *child, const ZLVLP *target, ZLVLP *clone) {
  const LpData *s = target->lpdata;
  LpData *d = clone->lpdata;
  if (s == nullptr || d == nullptr || s->lb2 == nullptr || s->ub2 == nullptr) return;
  if (d->lb2 != nullptr || d->ub2 != nullptr) return;
  const int32_t n = s->wcols < d->colcap ? s->wcols : d->colcap;
  if (n <= 0) return;
  auto *lb = static_cast<double *>(zlvsys_malloc(child->allocator, sizeof(double) * size_t(d->colcap)));
  auto *ub = static_cast<double *>(zlvsys_malloc(child->allocator, sizeof(double) * size_t(d->colcap)));
  if (lb == nullptr || ub == nullptr) {
    zlvsys_free(child->allocator, &lb);
    zlvsys_free(child->allocator, &ub);
    return;
  }
  for (int32_t j = 0; j < d->colcap; ++j) {
    lb[j] = j < n ? s->lb2[j] : 0.0;
    ub[j] = j < n ? s->ub2[j] : 0.0;
  }
  d->lb2 = lb;
  d->ub2 = ub;
  detmt_charge(child, 4 * uint64_t(n));
}

}  // namespace

void multiopt_set_link_copy(MultioptLinkCopy fn) { g_link_copy.store(fn, std::memory_order_release); }

int multiopt_barrier_followup(ZLVENV *child, ZLVLP *clone, int32_t method, int32_t *final_status,
                              int *soltype) {
  if (method != MULTIOPT_BARRIER || *soltype == 1 || clone->solution == nullptr) return 0;
  const int32_t s = clone->solstat;
  int st = 0;
  if (s == 2 || s == 21)
    st = stubs_run_dual(child, clone, nullptr);
  else if (s == 3 || s == 22)
    st = stubs_run_primal(child, clone, nullptr);
  else
    return 0;
  *final_status = clone->solstat;
  if (st != 0) return st;
  *soltype = 0;
  solution_solninfo(child, clone, nullptr, soltype, nullptr, nullptr);
  return 0;
}

namespace {

int multiopt_worker(ZLVENV *child, void *data) {
  auto *w = static_cast<ConcurrentWorker *>(data);
  ConcurrentRace *race = w->race;
  const GenericCallback *g = callback_problem_generic(w->target);
  const bool callbacks = w->own_thread && g != nullptr && g->func != nullptr;
  bool thread_up = false;
  int st = 0;
  if (callbacks && (g->mask & 2) != 0) {
    st = callback_invoke_ctx2(child, g->func, g->handle, &child->cb_context, 0);
    if (st != 0) {
      give_up(race);
      w->status = st;
      return st;
    }
  }
  thread_up = true;
  const int32_t method = iparam(child, ZLV_PARAM_LPMETHOD);
  // In deterministic mode every method but the dual simplex starts behind,
  // so that the dual simplex wins a tie.
  if (method != MULTIOPT_DUAL && par_team_is_deterministic(child)) detmt_charge(child, 100000000);
  const int32_t saved_cross = iparam(child, ZLV_PARAM_BARCROSSALG);
  if (saved_cross == 0 && !race->spare_threads) zlvparams_set_int(child, ZLV_PARAM_BARCROSSALG, 1);
  const int32_t saved_advance = iparam(child, ZLV_PARAM_ADVIND);
  const int32_t saved_preind = iparam(child, ZLV_PARAM_PREIND);
  const int32_t saved_predual = iparam(child, ZLV_PARAM_PREDUAL);
  const int32_t saved_1097 = iparam(child, kHiddenStartForm);
  const double saved_markowitz = dparam(child, ZLV_PARAM_EPMRK, 0.01);
  const int32_t solution_type = iparam(child, ZLV_PARAM_SOLUTIONTYPE);
  if (race->n > 3) zlvparams_set_int(child, ZLV_PARAM_SIFTSIM, 0);
  worker_presolve_settings(child, race, w->target, method);

  w->clone = load_clone_problem_for_node(child, w->target, 0, &st);
  if (w->clone == nullptr && st == 0) st = 1001;
  if (st == 0) {
    w->clone->busy_count = w->target->busy_count;
    w->clone->probtype = w->target->probtype;
    if (w->clone->lpdata != nullptr && w->target->lpdata != nullptr)
      w->clone->lpdata->structure_class = w->target->lpdata->structure_class;
    // A node LP's clone is a node LP too, with a link of its own.
    if (w->target->mipdata != nullptr)
      if (MultioptLinkCopy copy = g_link_copy.load(std::memory_order_acquire); copy != nullptr)
        st = copy(child, w->clone, w->target);
  }
  if (st == 0 && race->advanced && ouris_has_basis_record(w->target)) {
    st = oddutil_transfer_basis(child, w->target, w->clone);
  } else if (st == 0 && !race->advanced && race->presolved && saved_1097 >= 0 &&
             (method == MULTIOPT_PRIMAL || method == MULTIOPT_DUAL) &&
             iparam(child, ZLV_PARAM_REDUCE) == 3) {
    zlvparams_set_int(child, kHiddenStartForm, 2);
  }
  if (st == 0 && method == MULTIOPT_DUAL) copy_folding_bounds(child, w->target, w->clone);
  if (st == 0 && race->presolved && race->dual_marker == 1) {
    // On the dual of the caller's problem the primal and dual methods and
    // crossovers trade places.
    const int32_t m = iparam(child, ZLV_PARAM_LPMETHOD);
    if (m == MULTIOPT_PRIMAL || m == MULTIOPT_DUAL)
      zlvparams_set_int(child, ZLV_PARAM_LPMETHOD, 3 - m);
    const int32_t c = iparam(child, ZLV_PARAM_BARCROSSALG);
    if (c == 1 || c == 2) zlvparams_set_int(child, ZLV_PARAM_BARCROSSALG, 3 - c);
  }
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
    // The method's work arrays throw when memory runs out: the worker ends
    // with 1001 and its clean-up below runs.
    try {
      st = stubs_solve_lp(child, w->clone, w->timer);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
    if (st == 0) {
      if (w->clone->simplex != nullptr && w->clone->simplex->markowitz > 0.0)
        zlvparams_set_dbl(child, ZLV_PARAM_EPMRK, w->clone->simplex->markowitz);
      w->final_status = w->clone->solstat;
      int soltype = 0;
      solution_solninfo(child, w->clone, nullptr, &soltype, nullptr, nullptr);
      st = multiopt_barrier_followup(child, w->clone, method, &w->final_status, &soltype);
      bool won = false;
      if (st == 0 && (soltype == 1 || (soltype != 0 && soltype == solution_type))) {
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
        const int32_t status = w->clone->solstat;
        {
          std::unique_lock<std::mutex> lock(race->mutex);
          race->registered.wait(lock, [race] { return race->not_started <= 0; });
        }
        st = par_abort_team_locked(child, race->n, race->teams);
        if (st == 0) st = move_result(child, w->clone, w->target);
        if (st == 0) {
          race->winner_method = method;
          race->moved = 1;
          race->winner_status = status;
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
  w->markowitz = dparam(child, ZLV_PARAM_EPMRK, 0.01);
  zlvparams_set_int(child, kHiddenStartForm, saved_1097);
  zlvparams_set_int(child, ZLV_PARAM_BARCROSSALG, saved_cross);
  zlvparams_set_int(child, ZLV_PARAM_ADVIND, saved_advance);
  zlvparams_set_int(child, ZLV_PARAM_PREIND, saved_preind);
  zlvparams_set_int(child, ZLV_PARAM_PREDUAL, saved_predual);
  zlvparams_set_int(child, ZLV_PARAM_LPMETHOD, method);
  zlvparams_set_dbl(child, ZLV_PARAM_EPMRK, saved_markowitz);
  if (w->clone != nullptr) load_freeprob(child, &w->clone);
  if (callbacks && thread_up && (g->mask & 4) != 0)
    callback_invoke_ctx4(child, g->func, g->handle, &child->cb_context, 0);
  w->status = st;
  return st;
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

// Parameters of the parent the race changes, restored on every way out.
struct RaceParams {
  ZLVENV *env;
  int32_t advance, p1043, p1137;
  explicit RaceParams(ZLVENV *e)
      : env(e),
        advance(iparam(e, ZLV_PARAM_ADVIND)),
        p1043(iparam(e, kHiddenPresolveVerdicts, 1)),
        p1137(iparam(e, kHiddenFinish)) {}
  ~RaceParams() {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advance);
    zlvparams_set_int(env, kHiddenPresolveVerdicts, p1043);
    zlvparams_set_int(env, kHiddenFinish, p1137);
  }
};

// The winner's result, left on the presolved target, is carried to the
// caller's problem by a solve that starts from it.
int finish_on_caller(ZLVENV *env, ZLVLP *lp, ZLVLP *target, const ConcurrentRace &race,
                     double markowitz, int32_t p1137, TimerRecord *timer) {
  int st = 0;
  const int m = solution_getmethod(env, target, &st);
  if (st != 0) return st;
  int32_t finish = 0;
  if (race.dual_marker == 1)
    finish = m == MULTIOPT_DUAL ? MULTIOPT_PRIMAL : MULTIOPT_DUAL;
  else
    finish = m == MULTIOPT_DUAL ? MULTIOPT_DUAL : MULTIOPT_PRIMAL;
  const int32_t ws = race.winner_status;
  const bool settled = ws >= 1 && ws <= 5;
  const int64_t limit = settled ? int64_t(9223372036800000000LL) : 0;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  const int32_t saved_method = iparam(env, ZLV_PARAM_LPMETHOD);
  int64_t saved_itlim = 0;
  zlvparams_get_long(env, ZLV_PARAM_ITLIM, &saved_itlim);
  const double saved_markowitz = dparam(env, ZLV_PARAM_EPMRK, 0.01);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, finish);
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, limit);
  zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, markowitz);
  // Barrier and further counters, simplex and phase-1 iterations, then the
  // four crossover counts of the winner's solve.
  static constexpr int kCounters[8] = {9, 2, 0, 1, 5, 6, 7, 8};
  int64_t counts[8] = {};
  if (target->solution != nullptr)
    for (int k = 0; k < 8; ++k) counts[k] = target->solution->lscalar[kCounters[k]];
  if (p1137 == 0) zlvparams_set_int(env, kHiddenFinish, -1);
  st = stubs_solve_lp(env, lp, timer);
  if (limit == 0 && lp->solstat == 10) lp->solstat = ws;
  if (lp->solution != nullptr)
    for (int k = 0; k < 8; ++k) lp->solution->lscalar[kCounters[k]] += counts[k];
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, saved_itlim);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, saved_method);
  zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, saved_markowitz);
  return st;
}

// Runs the prepared children; 0 or the merged error status. *unsolved is
// set when no worker moved a result although the status taken from the
// workers says the problem was solved: the caller's problem then holds no
// solution for that status.
int multiopt_run_concurrent(ZLVENV *env, EnvChildren *children, ZLVLP *lp, TimerRecord *timer,
                            int32_t n, int32_t t, bool *unsolved) {
  int st = api_check_env_lp(env, lp);
  if (st != 0) return st;
  // Thread budget: every worker takes its threads, at least one.
  int32_t budget = t;
  for (int32_t k = 0; k < n; ++k) {
    st = api_check_env_lp(children->child[k], lp);
    if (st != 0) return st;
    const int32_t need = multiopt_worker_threads(children->child[k]);
    budget -= need > 0 ? need : 1;
  }
  if (budget < 0) return kThreadLimit;
  ZLVLP *problem = lp;
  if (!ouris_lp_of_nocheck(problem, &problem)) return kNoProblem;
  st = cache_sync_lp(env, problem);
  if (st != 0) return st;

  const int32_t preind = iparam(env, ZLV_PARAM_PREIND, 1);
  const bool display = iparam(env, ZLV_PARAM_SIMDISPLAY) != 0;
  const bool memory = iparam(env, ZLV_PARAM_MEMORYEMPHASIS) != 0;
  RaceParams saved(env);
  if (!display) zlvparams_set_int(env, kHiddenPresolveVerdicts, 0);
  if (saved.advance == 0) load_free_presolve_and_basis(env, problem);
  if (preind == 0) preadv_freepresolve(env, problem);

  // Presolve once, or reuse a kept presolve that carries a start; without
  // memory emphasis every worker presolves its own copy instead.
  bool presolved = false;
  if (problem->presolve != nullptr) {
    const ZLVLP *red = problem->presolve->presolved;
    if (memory || (red != nullptr && (ouris_has_basis(red) || ouris_has_basis_values(red))))
      presolved = true;
    else
      preadv_freepresolve(env, problem);
  } else if (memory && preind != 0) {
    load_prepare_for_change(env, problem);
    st = presolve_lp(env, problem, MULTIOPT_DUAL);
    if (st != 0) return preutil_presolve_outcome(env, problem, st);
    presolved = true;
  }
  if (presolved && (problem->presolve == nullptr || problem->presolve->presolved == nullptr)) {
    // Presolve left nothing to race on.
    st = stubs_run_dual(env, problem, timer);
    return st != 0 ? preutil_presolve_outcome(env, problem, st) : 0;
  }
  ZLVLP *target = presolved ? problem->presolve->presolved : problem;

  ConcurrentRace race;
  race.n = n;
  race.parent_team = mt_thread_team(env->team_context);
  race.not_started = n;
  race.presolved = presolved ? 1 : 0;
  race.dual_marker = presolved ? problem->presolve->dual_mode : -1;
  race.parent_preind = preind;
  race.advanced =
      saved.advance != 0 && (ouris_has_basis(target) || ouris_has_basis_values(target)) ? 1 : 0;
  if (problem->solution != nullptr) {
    problem->solution->pfeas = 0;
    problem->solution->dfeas = 0;
  }
  int32_t folding = iparam(env, ZLV_PARAM_FOLDING, -1);
  if (folding != 0 && problem->busy_count != 0 && target->lpdata != nullptr &&
      target->lpdata->rowsym != nullptr && target->lpdata->colsym != nullptr)
    folding = 100;
  if (target != problem && target->presolve != nullptr) preadv_freepresolve(env, target);
  race.spare_threads = t >= 3 && n < t ? 1 : 0;

  if (contradictory_bounds(env, target)) {
    // No race on bounds that contradict each other: the primal simplex
    // alone reports the infeasibility.
    st = stubs_run_primal(env, problem, timer);
    return st != 0 ? preutil_presolve_outcome(env, problem, st) : 0;
  }

  uint64_t bytes = 0;
  // Worker records, abortable teams and task handles in one block, each
  // part on a 16-byte boundary as the size sum rounds it.
  auto padded = [](uint64_t b) { return (b + 15) & ~uint64_t(15); };
  if (!zlvsys_size_sum(&bytes, 3, sizeof(ConcurrentWorker), int64_t(n), sizeof(MtTeam *),
                       int64_t(n), sizeof(MtTeam *), int64_t(n)))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (block == nullptr) return 1001;
  const uint64_t workers_bytes = padded(sizeof(ConcurrentWorker) * uint64_t(n));
  const uint64_t teams_bytes = padded(sizeof(MtTeam *) * uint64_t(n));
  auto *workers = reinterpret_cast<ConcurrentWorker *>(block);
  race.teams = reinterpret_cast<MtTeam **>(block + workers_bytes);
  auto **handles = reinterpret_cast<MtTeam **>(block + workers_bytes + teams_bytes);
  ZLVCHNL *out = env_results_channel(env);
  for (int32_t k = 0; k < n; ++k) {
    ZLVENV *c = children->child[k];
    workers[k] = ConcurrentWorker{&race,  c, target, nullptr, timer, k,
                                  k < n - 1, 0, problem->solstat,
                                  dparam(c, ZLV_PARAM_EPMRK, 0.01)};
    zlvparams_set_int(c, ZLV_PARAM_FOLDING, folding);
    if (display) {
      const int32_t threads = multiopt_worker_threads(c);
      const char *name = algorithm_name(iparam(c, ZLV_PARAM_LPMETHOD));
      if (threads == 1)
        message_printf(env, out, " * Starting %s on 1 thread...\n", name);
      else
        message_printf(env, out, " * Starting %s on %d threads...\n", name, threads);
    }
  }

  // The workers run on teams at the caller's nesting level: a level
  // increment would scale every count of their work. Starting and joining
  // are charged in fixed units, not by what the team code does meanwhile.
  uint64_t work = 3 * uint64_t(n);
  int32_t sharing = 0;
  for (int32_t k = 0; k < n; ++k)
    sharing += multiopt_worker_threads(children->child[k]) == 0 ? 1 : 0;
  {
    DetUncostedScope uncosted(env->det);
    const int locked = par_team_lock(env);
    for (int32_t k = 0; k < n; ++k) {
      const bool last = k == n - 1;
      int32_t threads = multiopt_worker_threads(children->child[k]);
      if (threads == 0) threads = budget / (sharing > 0 ? sharing-- : 1) + 1;
      const int rc = par_start_async(env, multiopt_worker, children->child[k], &workers[k], threads,
                                     0, last ? 1 : 0, &handles[k]);
      if (rc != 0) {
        // Every record not started carries the failure: a record left at 0
        // would let the merge report success without a solution when the
        // started workers all end in errors.
        for (int32_t j = k; j < n; ++j) workers[j].status = rc;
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

  // Merge: a worker stopped by the winner gives way to a later one.
  st = workers[0].status;
  int32_t final_status = workers[0].final_status;
  for (int32_t k = 1; k < n && st != 0; ++k) {
    if (st == 9034 || st == -9034 || (workers[k].status != 9034 && workers[k].status != -9034)) {
      st = workers[k].status;
      final_status = workers[k].final_status;
    }
  }
  // A moved result decides the status: a finished worker taken before the
  // winner in the merge would give the caller's problem a status of its
  // own clone, not of the solution moved.
  if (race.winner >= 0 && race.moved) {
    st = 0;
    final_status = race.winner_status;
  }
  if (st == 0) {
    // A limit or an abort raised meanwhile leaves the result as it is; an
    // error of the poll ends the race.
    const int poll = callback_check_termination(env);
    if (poll >= 1000 || poll <= -1000) st = poll;
  }
  if (st == 0) problem->solstat = final_status;
  if (st == 0 && !race.moved && (final_status == 1 || final_status == 5 || final_status == 24))
    *unsolved = true;
  if (st == 0 && race.moved && target != problem)
    st = finish_on_caller(env, problem, target, race, workers[race.winner].markowitz, saved.p1137,
                          timer);

  if (st == 0 && race.moved && display && race.winner_status >= 1 && race.winner_status <= 5) {
    const int32_t wm = race.winner_method;
    const bool primal_finish = problem->solution != nullptr && problem->solution->method == 1;
    const char *line = wm == MULTIOPT_PRIMAL    ? "\nPrimal simplex"
                       : wm == MULTIOPT_DUAL    ? "\nDual simplex"
                       : wm == MULTIOPT_BARRIER ? "\nBarrier"
                       : wm == MULTIOPT_SIFTING ? "\nSifting"
                       : wm == MULTIOPT_AUTO    ? (primal_finish ? "\nPrimal simplex" : "\nDual simplex")
                                                : nullptr;
    if (line != nullptr)
      for (int32_t k = 0; k < n; ++k)
        message_printf(children->child[k], env_results_channel(children->child[k]),
                       "%s solved model.\n\n", line);
  }
  // A presolve that holds nothing more for a later solve goes.
  if (problem->presolve != nullptr && problem->presolve->updatable == 0 &&
      (problem->presolve->presolved == nullptr || problem->presolve->presolved->solnpool == nullptr))
    preadv_freepresolve(env, problem);
  detmt_charge(env, work);
  zlvsys_free(env->allocator, &block);
  if (st != 0) st = preutil_presolve_outcome(env, problem, st);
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
  // The freeing is not counted: the parent charges the dummy meanwhile.
  DetUncostedScope uncosted(env);
  env_free_children(env, children);
}

}  // namespace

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

  // One algorithm on this thread: with n <= 1 as the run asks, or without a
  // thread team to race on.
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
    // Every assigned algorithm races.
    const int32_t *racing = algos;
    const int32_t count = n;
    // The barrier takes the threads the one-thread methods leave.
    const int32_t barrier_threads = t - (count - 1) > 1 ? t - (count - 1) : 1;
    bool unsolved = false;
    if (env->team_context == nullptr) {
      status = run_single(racing[0]);
    } else {
      EnvChildren *children = nullptr;
      ZLVCHNL *saved[4] = {};
      status = open_children(env, lp, count, &children, saved);
      for (int32_t k = 0; status == 0 && k < count; ++k) {
        status = zlvparams_set_int(children->child[k], ZLV_PARAM_LPMETHOD, racing[k]);
        if (status == 0 && racing[k] == MULTIOPT_BARRIER)
          status = zlvparams_set_int(children->child[k], kHiddenBarrierThreads, barrier_threads);
      }
      if (status == 0) {
        if (display)
          message_printf(env, env_results_channel(env),
                         par_team_is_deterministic(env)
                             ? "Parallel mode: deterministic, using up to %d threads for concurrent "
                               "optimization:\n"
                             : "Parallel mode: opportunistic, using up to %d threads for concurrent "
                               "optimization:\n",
                         t);
        // Derived data the workers must not copy from a half-built state.
        freezer_invalidate(env, lp, 44);
        status = multiopt_run_concurrent(env, children, lp, run_timer, count, t, &unsolved);
      }
      detmt_charge(env, uint64_t(count));
      close_children(env, &children, saved);
      // No worker ended with a solution it could hand over (a nonconvex
      // QP that only the barrier without crossover solves): the single
      // algorithm of a run without a team solves the caller's problem.
      if (status == 0 && unsolved) {
        lp->solstat = 0;
        status = run_single(racing[0]);
      }
    }
  }

  if (saved_bar != kNotRead) zlvparams_set_int(env, kHiddenBarrierThreads, saved_bar);
  if (saved_threads != kNotRead) zlvparams_set_int(env, ZLV_PARAM_THREADS, saved_threads);
  if (status != 0) error_report(env, &status);
  callback_limits_pop(env);
  return status > 0 ? -status : status;
}
