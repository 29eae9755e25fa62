/*
 * Compares what a presolve state recorded when it was made with the current parameters and
 * solution record, and answers yes or no without changing either. The wider test runs the
 * parameter test first and then adds the solution and the method, so a caller that wants only the
 * parameters can stop at the first. The test after a solve looks instead at the solution status
 * and at what the presolved problem holds.
 */
#include "zelvo/presolve/ouris.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

// The self pointer must lead back to the object itself, so a bytewise copy of a problem fails
// here.
inline bool V(const ZLVLP *p) { return p != nullptr && p->lpdata != nullptr && p->self == p; }

int32_t param_int(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}
double param_dbl(ZLVENV *env, int id) {
  double v = 0;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

}  // namespace

int ouris_presolve_settings_match(ZLVENV *env, const PresolveState *ps) {
  if (ps == nullptr || env == nullptr) return 0;
  int64_t fill = 0;
  zlvparams_get_long(env, 1002, &fill);
  const double h3031 = param_dbl(env, 3031);
  return ps->presolve_on == param_int(env, 1030) && ps->num_passes == param_int(env, 1052) &&
                 ps->aggregator == param_int(env, 1003) && ps->dependency == param_int(env, 1008) &&
                 ps->agg_fill == fill && ps->predual == param_int(env, 1044) &&
                 ps->reduce == param_int(env, 1057) && ps->linear == param_int(env, 1058) &&
                 ps->reformulations == param_int(env, 1167) && ps->hidden_3031 == h3031 &&
                 ps->opt_target == param_int(env, 1131) && ps->hidden_1125 == param_int(env, 1125)
             ? 1
             : 0;
}
// The settings a presolve state recorded, and the solution it was made
// with, against the current ones; any difference makes the optimisers
// rebuild the presolved form.
int ouris_presolve_matches_params(ZLVENV *env, const ZLVLP *p, int method) {
  if (!V(p) || p->presolve == nullptr || env == nullptr) return 0;
  const PresolveState *ps = p->presolve;
  const SolutionRecord *sol = p->solution;
  // A problem without a solution record counts as 0 and 0, so it matches a state that recorded
  // zeros.
  const int32_t pfeas = sol != nullptr ? sol->pfeas : 0;
  const int32_t smethod = sol != nullptr ? sol->method : 0;
  if (!ouris_presolve_settings_match(env, ps) || ps->sol_pfeas != pfeas || ps->sol_method != smethod) return 0;
  // 2100000000 accepts a state of any mode; otherwise the mode must be equal, so method 2 against
  // mode 1 gives 0.
  return method == 2100000000 || method == ps->mode ? 1 : 0;
}
int ouris_keep_presolve(const ZLVLP *p) {
  if (!V(p)) return 0;
  const PresolveState *ps = p->presolve;
  // An updatable state is kept whatever the solution status, so this test has to come before the
  // status test.
  if (ps != nullptr && ps->updatable != 0) return 1;
  const int32_t s = p->solstat;
  if (s == 1 || s == 2 || s == 3 || s == 5) return 0;
  if (ps == nullptr) return 1;
  const ZLVLP *q = ps->presolved;
  if (q == nullptr) return 0;
  const BasisRecord *b = q->basis;
  if (V(q) && b != nullptr &&
      ((b->cstat != nullptr && b->rstat != nullptr) || (b->x != nullptr && b->rowval != nullptr)))
    return 1;
  // A stored start (the basis record) of the presolved problem, whatever it
  // holds.
  return b != nullptr ? 1 : 0;
}
