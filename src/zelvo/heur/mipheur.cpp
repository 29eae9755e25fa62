// Checked offer of a held solution record and the local-search option
// defaults.
#include "zelvo/heur/mipheur.h"
#include "zelvo/heur/heurmgr.h"

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

int mipheur_offer_solution(ZLVENV *env, MipSearchState *state, ZLVLP *nodelp, ZLVLP *candlp, MipWorkerContext *w,
                           ZLVLP *original, MipSolution *cand, int check, int cbcheck, int mark, int *accepted,
                           double *objective) {
  (void)nodelp;
  if (accepted != nullptr) *accepted = 0;
  if (env == nullptr || state == nullptr || state->incumbent == nullptr || cand == nullptr) return 1004;
  const bool own_original = candlp == original;
  bool reject = false, marked = false;
  int st = 0;
  if (check) {
    if (candlp == nullptr || candlp->lpdata == nullptr || cand->x == nullptr || cand->x_len < candlp->lpdata->cols)
      return 1004;
    int feas = 0;
    st = mip_checkfeasibility(env, candlp, 0xFFFF, candlp->lpdata->ctype, 0.0, cand->x, &feas);
    if (st != 0) return st;
    if (!feas) {
      if (mark && !own_original) marked = true;
      else reject = true;
    }
    if (!reject && !own_original &&
        (zlvparams_int_or(env, 2087, 0) != 0 || zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0)) {
      st = mipincum_solution_check_original(env, candlp, cand, &feas);
      if (st != 0) return st;
      if (!feas) {
        message_printf(env, env_results_channel(env), "Integer feasible solution rejected --- ");
        message_printf(env, env_results_channel(env), "infeasible on original model\n");
        reject = true;
      }
    }
  }
  // The lazy checks of the record's point (with the callback check): the
  // search's lazy rows and a legacy lazy-constraint callback, shown the
  // point. Without that check a legacy callback cannot judge the point,
  // which is then not taken.
  if (!reject && cbcheck && candlp != nullptr && cand->x != nullptr && cand->x_len >= candlp->lpdata->cols) {
    int feasible = 1;
    st = miplazy_check_solution(env, state, candlp, w, cand->x, cand->objective, 0, &feasible);
    if (st != 0) return st;
    if (!feasible) reject = true;
  } else if (!reject && mipbbusr_lazycb_installed(env)) {
    reject = true;
  }
  if (!reject && cbcheck && candlp != nullptr) {
    st = mipheur_candidate_callback(env, state, candlp, w, cand->x, cand->x_len, cand->x_original,
                                    cand->x_original_len, &reject);
    if (st != 0) return st;
  }
  if (reject) {
    if (objective != nullptr) *objective = 1e75;
    return 0;
  }
  if (marked) {
    // Both marks: neither snapped to an equal incumbent nor pooled, and its
    // objective recomputed where it is carried back.
    mipincum_solution_set_mark(cand, 1);
    mipincum_solution_set_stale(cand, 1);
  }
  // The store consumes what it is offered: it gets a copy, the caller keeps
  // its record.
  MipSolution *copy = nullptr;
  st = mipincum_solution_clone(env, cand, &copy);
  if (st != 0) return st;
  int acc = 0;
  ZLVLP *space = candlp != nullptr ? candlp : original;
  st = mipincum_offer_solution(state->incumbent, env, space,
                               marked || cand->unchecked ? nullptr : static_cast<SolutionPool *>(state->pool), copy, 0,
                               0, &acc);
  mipincum_solution_free(env, &copy);
  if (st == 0 && acc) {
    const HeurTestHooks *hk = heurmgr_test_hooks();
    if (hk != nullptr && hk->accepted != nullptr) hk->accepted(hk->handle, env, state, space, cand->origin);
  }
  if (accepted != nullptr) *accepted = acc;
  return st;
}

int mipheur_candidate_callback(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const double *x,
                               int32_t xlen, const double *x_original, int32_t x_original_len, bool *rejected) {
  const GenericCallback *g = callback_problem_generic(lp);
  if (g == nullptr || g->func == nullptr || (g->mask & 0x20) == 0) return 0;
  CallbackContext *q = &env->cb_context;
  // A context of a run that named no user problem (a child environment's)
  // reads in the space of the problem the search was presolved from.
  ZLVLP *const saved = q->problem;
  if (q->problem == nullptr) q->problem = mipincum_root_original(lp);
  const double *point = nullptr;
  double *owned = nullptr;
  int st = callback_candidate_user_point(env, q, lp, x, xlen, x_original, x_original_len, &point, &owned);
  CandidateRecord crec{};
  if (st == 0)
    st = callback_invoke_candidate(env, lp, state, lp->presolved, w, nullptr, g->func, g->handle, q, &crec, point,
                                   ZLVCB_FLAG_MIP);
  zlvsys_free(env->allocator, &owned);
  if (st == 0 && crec.rejected) {
    *rejected = true;
    if (w != nullptr) st = mipbb_rejection_cuts(env, state, w, &crec.rejections, 0, 1, 0, nullptr, nullptr);
  }
  callback_free_context_lists_untimed(env, &crec);
  q->problem = saved;
  return st;
}

void mipheur5_ls_defaults(ZLVENV *env, LocalSearchOptions *opt) {
  *opt = LocalSearchOptions{20000, 8.0, 1e75, 0.0, 20.0, 2147483647, 2147483647, 0, 0.0, 0, 0, -1, nullptr};
  if (env == nullptr) return;
  opt->range1 = zlvparams_int_or(env, 2192, 1);
  opt->range2 = zlvparams_int_or(env, 2193, 1);
  opt->target_fraction = zlvparams_dbl_or(env, 2184, 0.0);
  opt->effort = zlvparams_long_or(env, 2183, 0);
  opt->start_mode = zlvparams_int_or(env, 2185, 0);
}
