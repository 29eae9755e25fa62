// Primal superbasic clean-up: every column held strictly between its
// bounds is pivoted into the basis or moved to a bound before a solve
// ends.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/simplex/sbclean_log.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;

struct Target {
  int dir;
  double dist;
  int32_t stat;  // status at the bound reached without a leaving row
};

// The nearer finite bound (a free column goes to zero, a slack to 0).
Target target_of(const ZLVLP *lp, int32_t j, double x, bool farther) {
  const LpData *d = lp->lpdata;
  const PrimalSimplexWork *w = lp->primal;
  if (j >= d->wcols) return {'D', x, 0};
  const double l = w->lower[j], u = w->upper[j];
  const bool fl = l > -kInf, fu = u < kInf;
  if (!fl && !fu) return {x > 0.0 ? 'D' : 'I', std::fabs(x), 3};
  bool down = fl && (!fu || x - l < u - x);
  if (farther && fl && fu) down = !down;
  return down ? Target{'D', x - l, 0} : Target{'I', u - x, 2};
}

// Forward solve of column j (spike kept) into the simplex work vector.
DenseIndexedVec *ftran(ZLVLP *lp, int32_t j, DetClock *clock) {
  SparseVec col;
  sparse_get_column(lp, j, &col);
  DenseIndexedVec *alpha = &lp->simplex->vec;
  sparse_dvec_clear(alpha, clock);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
  return alpha;
}

// One column: ratio test toward the target, checks, basis update.
int pivot_one(ZLVENV *env, ZLVLP *lp, int32_t j, const Target &t, double pivtol, double floor,
              double *step) {
  PrimalSimplexWork *w = lp->primal;
  DetClock *clock = clock_of(env);
  RatioTest *rec = w->ratio;
  double dq = 0.0;
  spdprice_reduced_cost(lp, j, &dq, solution_duals(lp->solution), clock);
  if (t.dir == 'D') dq = -dq;
  DenseIndexedVec *alpha = ftran(lp, j, clock);
  int st = w->phase == 1 ? ratio_primal_phase1(env, rec, lp, t.dir, alpha, dq, t.dist)
                         : ratio_primal(env, rec, lp, t.dir, alpha, j, dq, t.dist);
  *step = rec->step;
  if (st != 0) return st;
  if (rec->step < floor) return 9003;
  const int32_t r = rec->chosen;
  if (r >= 0) {
    if (std::fabs(alpha->values[r]) < pivtol) return 9003;
    LuFactor *f = lp->factor;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    int32_t status = 0;
    const int chk = lu_visit(f, [&]<class R, class I>() {
      return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, &col, 0, &status, clock,
                                       std::fabs(alpha->values[r]), nullptr);
    });
    if (chk != 0) return 9003;
    if (w->phase == 1) primopt_leaving_row_bounds(lp, r);
  }
  const int32_t leave = r >= 0 ? (rec->leaving_bound == 1 ? 0 : rec->leaving_bound) : t.stat;
  double change = rec->objchange;
  st = baseupd_pivot(env, lp, r, leave, j, nullptr, &change, alpha, nullptr, nullptr);
  if (st == 0 && r >= 0 && lp->factor->updates == 0) st = poptutil_refresh_basis(env, lp);
  w->recompute_request = kPrimalNotSet;
  return st;
}

// Moves j to its target bound without a leaving row.
int to_bound(ZLVENV *env, ZLVLP *lp, int32_t j, const Target &t) {
  DenseIndexedVec *alpha = ftran(lp, j, clock_of(env));
  double change = 0.0;
  const int st = baseupd_pivot(env, lp, -1, t.stat, j, nullptr, &change, alpha, nullptr, nullptr);
  lp->primal->recompute_request = kPrimalNotSet;
  return st;
}

// The remembered entry once more in its remembered direction: ratio test
// and pivot, else straight to the bound it was moving to.
int retry_entry(ZLVENV *env, ZLVLP *lp, int32_t j, const Target &t) {
  double step = 0.0;
  const int st = pivot_one(env, lp, j, t, 1e-8, -1e75, &step);
  if (st != 9003) return st;
  // A free column stays free at zero (status 0 would put it at its
  // infinite lower bound); any other goes to the bound of its direction.
  Target bound = t;
  if (t.stat != 3) bound.stat = t.dir == 'D' ? 0 : 2;
  return to_bound(env, lp, j, bound);
}

// Nearer bound, then (both finite) the farther one.
int try_entry(ZLVENV *env, ZLVLP *lp, int32_t j, double x, double pivtol, double floor,
              double *step, Target *used) {
  *used = target_of(lp, j, x, false);
  int st = pivot_one(env, lp, j, *used, pivtol, floor, step);
  if (st != 9003 || j >= lp->lpdata->wcols) return st;
  const PrimalSimplexWork *w = lp->primal;
  if (w->lower[j] > -kInf && w->upper[j] < kInf) {
    *used = target_of(lp, j, x, true);
    st = pivot_one(env, lp, j, *used, pivtol, floor, step);
  }
  return st;
}

}  // namespace

int sbclean_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double floor) {
  SolutionRecord *s = lp != nullptr ? lp->solution : nullptr;
  if (s == nullptr || lp->simplex == nullptr || lp->factor == nullptr) return 1009;
  const int32_t method = s->method;
  s->method = 10;
  lp->solstat = 0;
  s->pfeas = s->dfeas = 0;
  bool own = false;
  int st = 0;
  if (lp->primal == nullptr) {
    st = primopt_setup_cleanup(env, lp, primopt_int_param(env, ZLV_PARAM_PPRIIND, 0));
    if (st == 0) st = poptutil_refresh_basis(env, lp);
    own = true;
  }
  PrimalSimplexWork *w = lp->primal;
  if (st != 0 || w == nullptr) {
    if (own) poptutil_free_work(env, lp);
    s->method = method;
    return st != 0 ? st : 1001;
  }
  DetClock *clock = clock_of(env);
  const int64_t saved_limit = w->perturbation.shift_limit;
  w->perturbation.shift_limit = 0;
  RatioTest *rec = w->ratio;
  ratio_setup_primal(env, rec, lp);
  rec->relaxed = 1;
  rec->tol = w->work_feas_tol > 0.0 ? w->work_feas_tol : rec->tol;
  rec->pivot_tol = 1e-8;
  if (w->phase == 0) w->phase = 2;
  poptutil_set_phase(w->phase_tol > 0.0 ? w->phase_tol : 1e-6, lp, 1, clock);
  primopt_refresh_reduced_costs(env, lp);
  IndexValueList *pl = &s->plist;
  const int32_t start_count = pl->count;
  SbcleanLog log = sbclean_log_start(lp, method);
  int32_t best_j = -1;
  double best_step = -1e300;
  Target best_target{};
  for (int sweep = 0; sweep < 2 && st == 0 && pl->count > 0; ++sweep) {
    const double pivtol = sweep == 0 ? 0.001 : 1e-8;
    for (int32_t p = pl->count - 1; p >= 0 && st == 0; --p) {
      if (p >= pl->count) continue;
      const int32_t j = pl->index[p];
      const double x = pl->value[p];
      if (env != nullptr) {
        const int term = callback_check_termination(env);
        if (term != 0) {
          st = term;
          break;
        }
      }
      double step = 0.0;
      Target used{};
      int r = try_entry(env, lp, j, x, pivtol, floor, &step, &used);
      if (r == 9003) {
        if (sweep == 0 || floor > -1e75) {
          if (step > best_step) {
            best_step = step;
            best_j = j;
            best_target = used;
          }
          continue;
        }
        r = to_bound(env, lp, j, target_of(lp, j, x, false));
      }
      if (r != 0) st = r;
      if (st == 0) sbclean_log_success(env, lp, timer, &log, w->phase == 1);
    }
  }
  // Nothing removed: the most promising entry once more, in the direction
  // it failed in, else to its bound.
  if (st == 0 && pl->count > 0 && pl->count == start_count && best_j >= 0 &&
      superbas_list_find(pl, best_j) >= 0) {
    st = retry_entry(env, lp, best_j, best_target);
    if (st == 0) sbclean_log_success(env, lp, timer, &log, w->phase == 1);
  }
  if (st == 2) {
    // No bound in the direction of motion.
    lp->solstat = w->phase == 1 ? 3 : 2;
    st = 0;
  }
  if (lp->dual != nullptr) {
    // The dual driver goes on: its objective limit, phase-2 costs and a
    // cleared primal-feasible word.
    const bool maximise = lp->lpdata->objsen == -1;
    lp->simplex->obj_limit = maximise ? -primopt_dbl_param(env, ZLV_PARAM_OBJLLIM, -1e75)
                                      : primopt_dbl_param(env, ZLV_PARAM_OBJULIM, 1e75);
    if (w->phase != 2) poptutil_set_phase2_costs(lp, clock);
    s->pfeas = 0;
  }
  w->perturbation.shift_limit = saved_limit;
  rec->relaxed = 0;
  s->method = method;
  if (own) poptutil_free_work(env, lp);
  return st;
}
