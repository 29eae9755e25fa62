// Completion of a mixed-integer problem after the solve of its presolved
// problem, or after presolve removed the whole problem: the result goes to
// the original problem's incumbent store and search state, and the end
// callback is invoked.
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr uint64_t kCandidateContext = 0x20;
constexpr uint64_t kEndContext = 0x10;
constexpr int kPresolveDisplay = 1043;

// Creates MIP data when missing and attaches a search state.
int setup_search(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata == nullptr) {
    const int s = mip_resetmipdata(env, lp);
    if (s != 0) return s;
  }
  return mipsoln_setupsearch(env, lp, 0, 1, nullptr);
}

// The end callback of lp's registration, for problem (lp itself, or the
// presolved problem its search ran on) and lp's search state, which holds
// the completed incumbent and statistics.
int end_callback(ZLVENV *env, ZLVLP *problem, ZLVLP *lp) {
  const GenericCallback *g = callback_problem_generic(lp);
  if (g == nullptr || g->func == nullptr || (g->mask & kEndContext) == 0) return 0;
  MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  PostedList posted{nullptr, nullptr, 0};
  const int st = callback_invoke_ctx16(env, problem, s, s, g->func, g->handle, &env->cb_context,
                                       &posted, ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  return st;
}

// The first lazy constraint of lp that x (n columns) violates by more than
// tol, with its excess (activity minus right-hand side) and sense; -1 when
// every one holds. An entry naming a column outside x counts as violated.
int32_t first_violated_lazy(const ZLVLP *lp, const double *x, int32_t n, double tol, double *excess,
                            char *sense) {
  const RowTable *t = lp->lpdata->lazycons;
  if (t == nullptr) return -1;
  for (int32_t k = 0; k < t->count; ++k) {
    double a = 0.0;
    bool inside = true;
    for (int64_t p = t->begin[k]; p < t->begin[k + 1]; ++p) {
      const int32_t j = t->index[p];
      if (j < 0 || j >= n) {
        inside = false;
        break;
      }
      a += t->value[p] * x[j];
    }
    const double e = a - t->rhs[k];
    const char c = t->sense[k];
    const bool violated = !inside || ((c == 'L' || c == 'E') && e > tol) || ((c == 'G' || c == 'E') && e < -tol);
    if (violated) {
      *excess = e;
      *sense = c;
      return k;
    }
  }
  return -1;
}

int finish_with_presolved(ZLVENV *env, ZLVLP *lp, ZLVLP *pre) {
  MipSolution *sol = nullptr;
  int st = 0;
  if (mipincum_has_mip_data(pre)) {
    MipIncumbentStore *s = pre->mipdata->search->incumbent;
    if (mipincum_get_sol_valid(s) && (!mipincum_get_sol_unchecked(s) || mipincum_get_sol_stale(s))) {
      st = mipincum_copy_solution_ext(env, s, 0, &sol);
      if (st == 0) st = mipincum_solution_check(env, sol, pre, lp);
    }
  }
  if (st == 0) st = setup_search(env, lp);
  int accepted = 0;
  if (st == 0 && sol != nullptr) {
    MipSearchState *S = lp->mipdata->search;
    st = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), sol,
                                 0, 0, &accepted);
  }
  mipincum_solution_free(env, &sol);
  if (st == 0 && pre->mipdata != nullptr && pre->mipdata->search != nullptr)
    st = mipsoln_copystats(env, lp->mipdata->search, pre->mipdata->search, accepted);
  if (st == 0) st = end_callback(env, pre, lp);
  return st;
}

int finish_point(ZLVENV *env, ZLVLP *lp, PresolveState *ps, double *x, int32_t n) {
  int st = preadv_uncrushx(env, lp, x, nullptr, n);
  if (st != 0) return st;
  DetClock *clock = detmt_env_clock(env);
  const double value = preutil_objective_value(lp, x, clock);
  const double objective = ps->obj_sense * value;
  MipSolution *sol = nullptr;
  st = mipincum_solution_new(env, lp, 0, 0, 0, n, objective, x, nullptr, nullptr, 7, &sol);
  if (st != 0) return st;
  mipincum_solution_setinfo(sol, 0, 0, 0, 0, int64_t(clock->count));
  st = setup_search(env, lp);
  MipSearchState *S = st == 0 ? lp->mipdata->search : nullptr;
  // Lazy constraints: presolve did not see them, so the point may break
  // one. A problem that holds a solution of its own keeps it.
  if (st == 0) {
    double e = 0.0;
    char c = 0;
    const int32_t k = first_violated_lazy(lp, x, n, ps->feas_tol, &e, &c);
    if (k >= 0) {
      if (mipincum_has_mip_data(lp)) {
        mipincum_solution_free(env, &sol);
        return 0;
      }
      if (zlvparams_int_or(env, kPresolveDisplay, 1) != 0 && ps->mode == 0) {
        const char shown = c == 'L' ? '<' : c == 'G' ? '>' : c == 'E' ? ' ' : '?';
        message_printf(env, env_results_channel(env), "Infeasible due to lazy constraint %lld: %g %c= 0.\n",
                       static_cast<long long>(k), e, shown);
      }
      st = 1117;
    }
  }
  if (st == 0 && objective >= mipincum_get_cutoff(S->incumbent) && !mipincum_has_mip_data(lp)) st = 1117;
  const GenericCallback *g = callback_problem_generic(lp);
  if (st == 0 && g != nullptr && g->func != nullptr && (g->mask & kCandidateContext) != 0) {
    CandidateRecord rec{};
    st = callback_invoke_candidate(env, lp, S, lp, nullptr, nullptr, g->func, g->handle,
                                   &env->cb_context, &rec, x, ZLVCB_FLAG_MIP);
    if (st == 0 && rec.rejected) st = 1117;
    callback_free_context_lists_untimed(env, &rec);
  }
  // No search showed the point to the legacy incumbent callback: it judges
  // it as it judges a node's point.
  if (st == 0) {
    int feasible = 1;
    st = mipbbusr_presolved_incumbentcb(env, lp, x, value, &feasible);
    if (st == 0 && !feasible) st = 1117;
  }
  int accepted = 0;
  if (st == 0)
    st = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), sol,
                                 0, 0, &accepted);
  mipincum_solution_free(env, &sol);
  if (st != 0) return st;
  // A finished search: no nodes left, both bounds at the incumbent.
  const double best = mipincum_get_sol_objective(S->incumbent);
  S->stats.nodes = S->stats.children = S->stats.open_nodes = 0;
  S->root_obj = S->root_obj_first = best;
  if (S->tracker != nullptr) mipzbest_set_own(S->tracker, best);
  if (S->nodelog != nullptr && (st = mipnodelog_reset(env, S->nodelog)) != 0) return st;
  return end_callback(env, lp, lp);
}

int finish_without_presolved(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  const int32_t n = lp->lpdata->cols;
  double *x = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(double)));
  if (x == nullptr) return 1001;
  const int st = finish_point(env, lp, ps, x, n);
  zlvsys_free(env->allocator, &x);
  return st;
}

}  // namespace

int mippreso_finish_presolved_mip(ZLVENV *env, ZLVLP *lp) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1009;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 1103;
  if (ps->presolved != nullptr) return finish_with_presolved(env, lp, ps->presolved);
  return finish_without_presolved(env, lp, ps);
}
