// The barrier run without crossover on a presolved LP: presolve for the
// barrier, the barrier on the presolved problem, and postsolve of its
// values (no basis) onto the problem.
#include <cstdint>

#include "zelvo/barrier/hybopt.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"

namespace {

// An integer parameter set for a scope and put back at its end.
struct ScopedInt {
  ZLVENV *env;
  int32_t id, saved = 0;
  bool had;
  ScopedInt(ZLVENV *e, int32_t which, int32_t value) : env(e), id(which) {
    had = zlvparams_get_int(env, id, &saved) == 0;
    if (had) zlvparams_set_int(env, id, value);
  }
  ~ScopedInt() {
    if (had) zlvparams_set_int(env, id, saved);
  }
};

bool full_presolve_settings(ZLVENV *env) {
  return zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) == 3 && zlvparams_int_or(env, ZLV_PARAM_PRELINEAR, 1) == 1 &&
         (zlvparams_int_or(env, ZLV_PARAM_PREREFORM, 3) & 3) == 3;
}

// The barrier alone on the presolved problem, under the full presolve
// settings (with others the presolved problem is presolved once more by a
// nested barrier call).
int run_on_presolved(ZLVENV *env, ZLVLP *red, TimerRecord *timer) {
  ScopedInt no_presolve(env, ZLV_PARAM_PREIND, 0);
  if (full_presolve_settings(env)) return hybopt_barrier_run(env, red, timer);
  ScopedInt reduce(env, ZLV_PARAM_REDUCE, 3), linear(env, ZLV_PARAM_PRELINEAR, 1),
      reform(env, ZLV_PARAM_PREREFORM, 3), on(env, ZLV_PARAM_PREIND, 1), passes(env, ZLV_PARAM_PREPASS, -1),
      dual(env, ZLV_PARAM_PREDUAL, -1);
  return hybopt_baropt(env, red, timer, -1);
}

void drop_presolve(ZLVENV *env, ZLVLP *lp) {
  preutil_free_presolve(env, lp);
  load_free_solution_arrays(env, lp);
}

}  // namespace

int hybopt_barrier_run_presolved(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  ZLVLP *base = nullptr;
  // Problems presolve does not serve here (and every refusal, which the
  // plain run reports) go to the barrier directly; a kept barrier model is
  // reused on the problem itself.
  if (env == nullptr || !ouris_lp_of(lp, &base) || base != nullptr || cache_sync_lp(env, lp) != 0 || ouris_is_mip(lp) ||
      ouris_is_qp(lp) || ouris_is_qcp(lp) || lp->barrier != nullptr)
    return hybopt_barrier_run(env, lp, timer);
  // With presolve switched off the barrier runs on the problem as given.
  if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) == 0) {
    preutil_free_presolve(env, lp);
    return hybopt_barrier_run(env, lp, timer);
  }
  // A presolve made under other settings, or when no advanced start is
  // wanted, is made again.
  if (lp->presolve != nullptr &&
      (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0 || !ouris_presolve_matches_params(env, lp, 4)))
    preutil_free_presolve(env, lp);
  if (lp->presolve == nullptr) {
    load_prepare_for_change(env, lp);
    const int s = presolve_lp(env, lp, 4);
    if (s != 0) {
      drop_presolve(env, lp);
      return preutil_presolve_outcome(env, lp, s);
    }
  }
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return hybopt_barrier_run(env, lp, timer);
  ZLVLP *red = ps->presolved;
  int32_t status = 1;
  bool postsolve = true;
  int64_t iterations = 0;
  if (red != nullptr) {
    const int s = run_on_presolved(env, red, timer);
    if (s != 0) {
      drop_presolve(env, lp);
      return s;
    }
    status = red->solstat;
    postsolve = red->solution != nullptr && red->solution->available != 0;
    if (red->solution != nullptr) iterations = red->solution->lscalar[QUERY_CNT_BARRIER];
  }
  if (ps->dual_mode == 1) hybopt_swap_dual_status(&status);
  int st = 0;
  if (postsolve) {
    st = unpreslv_postsolve(env, lp, UNPRESLV_SOLUTION);
    if (st == 0 && lp->solution != nullptr) lp->solution->available = 1;
  } else {
    load_free_solution_arrays(env, lp);
  }
  if (st == 0 && lp->solution != nullptr && lp->solution->available != 0)
    lp->solution->lscalar[QUERY_CNT_BARRIER] = iterations;
  if (st == 0 && status > 0) {
    lp->solstat = status;
    const int b = simputil_store_basis(env, lp, nullptr);
    if (b != 0) {
      lp->solstat = 0;
      st = b;
    }
  }
  if (st != 0 || status < 1) {
    drop_presolve(env, lp);
    return st != 0 ? preutil_presolve_outcome(env, lp, st) : 0;
  }
  if (ps->presolved != nullptr && simputil_store_basis(env, ps->presolved, nullptr) != 0) ps->presolved->solstat = 0;
  if (ps->presolved == nullptr) preutil_free_presolve(env, lp);
  return 0;
}
