// Perturbation record set-up and the cost shifts of the dual simplex.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/superbas.h"

namespace {

constexpr int64_t kNoLimit = 9223372036800000000LL;

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

bool allowed(const PerturbState *s) { return s->shifting != 0 && s->shifts < s->shift_limit; }

}  // namespace

void perturb_init(PerturbState *s, ZLVENV *env) {
  s->state = 0;
  s->starts = 0;
  s->shifting = 1;
  s->shifts = 0;
  s->shift_limit = kNoLimit;
  double size = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPPER, &size);
  s->size = size;
  s->saved_offset = 0.0;
}

void perturb_init_pivoting(PerturbState *s, int32_t shifting) {
  s->shifting = shifting;
  s->shifts = 0;
  s->shift_limit = 0;
}

static int shift_cost_amount(PerturbState *s, ZLVLP *lp, int32_t j, double sh) {
  DualSimplexWork *w = lp->dual;
  SolutionRecord *sol = lp->solution;
  const LpData *ld = lp->lpdata;
  if (std::fabs(sh) > 1000.0) return 0;
  double *d = solution_redcost(sol);
  const int32_t st = solution_colstat(sol)[j];
  const double dj = d[j];
  const double sense = double(ld->objsen);
  const double move = sense * sh;
  // The working cost moves with the sign the column's status gives its
  // reduced cost; the objective offset keeps the objective of the
  // shifted costs equal to that of the true ones at the column's value.
  double offset = 0.0;
  if (st == 2) {
    w->cost[j] += move;
    if (j < ld->wcols) offset = -move * ld->ub[j];
  } else {
    w->cost[j] -= move;
    if (st == 0 && j < ld->wcols) {
      offset = move * ld->lb[j];
    } else if (st == 3) {
      const int32_t k = superbas_list_find(&sol->plist, j);
      if (k >= 0) offset = move * sol->plist.value[k];
    }
  }
  if (lp->simplex != nullptr) lp->simplex->obj_offset += offset;
  // The phase-1 objective counts the infeasibility the shift removed.
  if (w->phase == 1 && std::fabs(dj) >= w->tol_ratio) sol->dscalar[0] -= std::fabs(dj);
  d[j] = dj - sh;
  price_column_status_changed(lp, j);
  s->shifts += 1;
  return 1;
}

int shift_cost(PerturbState *s, ZLVLP *lp, int32_t j) {
  DualSimplexWork *w = lp->dual;
  SolutionRecord *sol = lp->solution;
  const LpData *ld = lp->lpdata;
  if (w == nullptr || w->cost == nullptr || sol == nullptr || j < 0 || j >= ld->icols_art) return 0;
  // Every shift checks the flag and the limit itself, not only its caller:
  // the bulk shift and the flips a ratio test shifts with its entering
  // column make several shifts after one check, and must stop at a limit
  // they reach part-way.
  if (!allowed(s)) return 0;
  const double dj = solution_redcost(sol)[j];
  const int32_t st = solution_colstat(sol)[j];
  const double tol = w->tol_ratio;
  const double sh = (dj < -10.0 * tol || st == 3) ? dj : -10.0 * tol;
  return shift_cost_amount(s, lp, j, sh);
}

int shift_cost_to_zero(PerturbState *s, ZLVLP *lp, int32_t j) {
  DualSimplexWork *w = lp->dual;
  SolutionRecord *sol = lp->solution;
  if (w == nullptr || w->cost == nullptr || sol == nullptr || j < 0 || j >= lp->lpdata->icols_art)
    return 0;
  if (!allowed(s)) return 0;
  return shift_cost_amount(s, lp, j, solution_redcost(sol)[j]);
}

double shift_cost_by(PerturbState *s, ZLVLP *lp, int32_t j, double amount) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->cost == nullptr || j < 0 || j >= lp->lpdata->icols_art) return 0.0;
  w->cost[j] += amount;
  s->shifts += 1;
  return w->cost[j];
}

void shift_all_costs(PerturbState *s, ZLVLP *lp, DetClock *clock) {
  if (!allowed(s) || lp->dual == nullptr || lp->solution == nullptr) return;
  const int32_t N = lp->lpdata->icols_art;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *d = solution_redcost(lp->solution);
  const double tol = lp->dual->tol_ratio;
  for (int32_t j = 0; j < N; ++j)
    if ((stat[j] == 0 || stat[j] == 2) && d[j] < -tol) shift_cost(s, lp, j);
  charge(clock, 2 * int64_t(N));
}
