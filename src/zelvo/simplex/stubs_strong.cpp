// Optimiser body of strong branching: where the work runs (a region of
// threads at the root environment, in line inside a worker) and the limit
// frame around it.
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/strongbr.h"

namespace {

constexpr int kUnsupported = 1811;

struct StrongArgs {
  const int32_t *candidates;
  int32_t count;
  double *down;
  double *up;
  int64_t iteration_limit;
};

// Region function: the core under a limit frame of the time and tick
// limits.
int stubs_par_strongbranch(ZLVENV *env, ParallelCall *call) {
  auto *a = static_cast<StrongArgs *>(call->args);
  LimitFrame frame{};
  callback_limits_push(env, &frame, stubs_dbl_param(env, ZLV_PARAM_TILIM, 1e75),
                       stubs_dbl_param(env, ZLV_PARAM_DETTILIM, 1e75));
  const int st = strong_strongbranch(env, static_cast<ZLVLP *>(call->object), a->candidates,
                                     a->count, a->down, a->up, a->iteration_limit);
  callback_limits_pop(env);
  return st;
}

}  // namespace

int stubs_strongbranch(ZLVENV *env, ZLVLP *lp, const int32_t *candidates, int32_t count,
                       double *down, double *up, int64_t iteration_limit) {
  stubs_discard_advanced_start(env, lp);
  if (env->worker_nesting != 0) {
    if (lp != nullptr) ++lp->busy_count;
    const int st = strong_strongbranch(env, lp, candidates, count, down, up, iteration_limit);
    if (lp != nullptr) --lp->busy_count;
    return st;
  }
  // A generic callback registered on the problem is refused at the top level.
  const GenericCallback *g = lp != nullptr ? callback_problem_generic(lp) : nullptr;
  if (g != nullptr && g->mask != 0) return kUnsupported;
  const int32_t most = par_getmaxthreads(env);
  int32_t n = count < most ? count : most;
  if (n < 1) n = 1;
  StrongArgs args{candidates, count, down, up, iteration_limit};
  ParallelCall call{lp, 1, &args};
  if (lp != nullptr) ++lp->busy_count;
  const int st = par_run_parallel(env, &call, stubs_par_strongbranch, n, par_is_deterministic(env));
  if (lp != nullptr) --lp->busy_count;
  return st;
}
