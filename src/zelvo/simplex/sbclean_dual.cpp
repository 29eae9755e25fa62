// Dual superbasic clean-up: every basis position whose basic cost carries
// a dual value that is not that of a vertex leaves the basis by a dual
// pivot, or has its dual value dropped, before a solve ends.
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
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/sbclean_log.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

struct Entry {
  int dir;
  int32_t leave;   // status of the leaving variable
  double bound;    // step bound: the dual value's magnitude
  double infeas;   // distance of the basic value from the bound it leaves at
};

// Direction of the dual step for position r with dual superbasic value y.
Entry entry_of(const ZLVLP *lp, int32_t r, double y) {
  const SolutionRecord *s = lp->solution;
  const double x = solution_basicval(s)[r];
  const bool slack_inclusive = solution_head(s)[r] < lp->lpdata->icols;
  if (y < 0.0) return {'I', slack_inclusive ? 2 : 0, -y, basic_upper(s)[r] - x};
  return {'D', 0, y, x - basic_lower(s)[r]};
}

// The dual value of position r is dropped: the basis update without an
// entering column.
int drop(ZLVENV *env, ZLVLP *lp, int32_t r, const Entry &e) {
  double change = 0.0;
  const int st = baseupd_pivot(env, lp, r, e.leave, -1, nullptr, &change, nullptr, nullptr, nullptr);
  if (st == 0) lp->solution->lscalar[0] += 1;
  return st;
}

}  // namespace

int sbclean_dual_pivot(ZLVENV *env, ZLVLP *lp, int32_t r, int dir, double step_bound, double infeas,
                       double pivtol, double floor, int32_t leave, double *step) {
  return sbclean_dual_pivot_rho(env, lp, r, dir, step_bound, infeas, pivtol, floor, leave, step, 0);
}

int sbclean_dual_pivot_rho(ZLVENV *env, ZLVLP *lp, int32_t r, int dir, double step_bound, double infeas,
                           double pivtol, double floor, int32_t leave, double *step, int32_t rho_given) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  LuFactor *f = lp->factor;
  DetClock *clock = clock_of(env);
  *step = 0.0;
  // Row r of the inverse (unless the caller put it in the dual work's row
  // vector); the pivot row is formed by the ratio test.
  if (rho_given == 0)
    lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &w->rho, r, clock); });
  sparse_dvec_clear(&w->pivot_row, clock);
  RatioTest *rec = w->ratio;
  // The dual ratio test of the phase.
  const int st = w->phase == 1 ? ratio_dual_phase1(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas)
                               : ratio_dual(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas);
  *step = rec->step;
  if (st != 0) return st;
  if (rec->step < floor) return 9003;
  // The entering column, its pivot and the factor's check.
  const int32_t q = rec->chosen;
  DenseIndexedVec *alpha = &sw->vec;
  if (q >= 0) {
    sparse_dvec_clear(alpha, clock);
    dprice_ftran_column(w, alpha, lp, q, &w->rho, &w->pivot_row, clock);
    if (std::fabs(alpha->values[r]) < pivtol) return 9003;
    sw->last_leave_row = r;
    sw->last_enter = q;
    SparseVec col;
    sparse_get_column(lp, q, &col);
    int32_t cst = 0;
    const int chk = lu_visit(f, [&]<class R, class I>() {
      return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, &col, 0, &cst, clock, std::fabs(alpha->values[r]), nullptr);
    });
    if (chk != 0) return chk;
  }
  // The basis update.
  double change = rec->objchange;
  const int us = baseupd_pivot(env, lp, r, leave, q, nullptr, &change, q >= 0 ? alpha : nullptr, &w->rho,
                               &w->pivot_row);
  if (us == 0 && q < 0) lp->solution->lscalar[0] += 1;
  return us;
}

int sbclean_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double floor) {
  SolutionRecord *s = lp != nullptr ? lp->solution : nullptr;
  if (s == nullptr || lp->simplex == nullptr || lp->factor == nullptr || lp->lpdata == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  // The clean-up runs as method 10.
  const int32_t method = s->method;
  s->method = 10;
  lp->solstat = 0;
  s->pfeas = s->dfeas = 0;
  // Dual records of its own when the run has none.
  bool own = false;
  int st = 0;
  if (lp->dual == nullptr) {
    own = true;
    st = dualopt_setup_cleanup(env, lp, primopt_int_param(env, ZLV_PARAM_DPRIIND, 0));
    if (st == 0) {
      dualopt_recompute_basic(lp, clock);
      price_set_cost_vector(lp, clock);
    }
  }
  DualSimplexWork *w = lp->dual;
  if (st != 0 || w == nullptr || w->ratio == nullptr) {
    if (own) dualopt_free_work(env, lp);
    s->method = method;
    return st != 0 ? st : 1001;
  }
  // No cost shifts and no long steps meanwhile.
  const int64_t saved_limit = w->perturb.shift_limit;
  w->perturb.shift_limit = 0;
  RatioTest *rec = w->ratio;
  ratio_setup_dual(env, rec, lp);
  rec->relaxed = 1;
  rec->tol = w->tol_ratio;
  rec->pivot_tol = 1e-8;
  const int32_t saved_longstep = rec->longstep;
  rec->longstep = 0;
  if (!s->basic_costs_set) doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
  doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
  // Two sweeps from the first entry.
  IndexValueList *dl = &s->dlist;
  const int32_t start_count = dl->count;
  SbcleanLog log = sbclean_log_start(lp, method);
  int32_t best_r = -1;
  double best_step = -1e300, best_y = 0.0;
  for (int sweep = 0; sweep < 2 && st == 0 && dl->count > 0; ++sweep) {
    const double pivtol = sweep == 0 ? 0.001 : 1e-8;
    for (int32_t p = 0; p < dl->count && st == 0;) {
      const int32_t r = dl->index[p];
      const double y = dl->value[p];
      if (r < 0 || r >= d->rows) {
        st = 1003;
        break;
      }
      if (env != nullptr) {
        const int term = callback_check_termination(env);
        if (term != 0) {
          st = term;
          break;
        }
      }
      const Entry e = entry_of(lp, r, y);
      double step = 0.0;
      int rs = sbclean_dual_pivot(env, lp, r, e.dir, e.bound, e.infeas, pivtol, floor, e.leave, &step);
      if (rs == 9003) {
        if (sweep == 0 || floor > -1e75) {
          if (step > best_step) {
            best_step = step;
            best_r = r;
            best_y = y;
          }
          ++p;
          continue;
        }
        rs = drop(env, lp, r, e);
      }
      if (rs != 0) {
        st = rs;
        break;
      }
      sbclean_log_success(env, lp, timer, &log, w->phase == 1);
      // The entry left the list (its last entry took the place): the same
      // position again; an entry that stayed is passed.
      if (p < dl->count && dl->index[p] == r) ++p;
    }
  }
  // Nothing removed: the most promising entry once more, else its
  // dual value is dropped.
  if (st == 0 && dl->count > 0 && dl->count == start_count && best_r >= 0) {
    const int32_t p = superbas_list_find(dl, best_r);
    if (p >= 0) {
      const Entry e = entry_of(lp, best_r, best_y);
      double step = 0.0;
      int rs = sbclean_dual_pivot(env, lp, best_r, e.dir, e.bound, e.infeas, 1e-8, -1e75, e.leave, &step);
      if (rs == 9003) rs = drop(env, lp, best_r, e);
      st = rs;
      if (st == 0) sbclean_log_success(env, lp, timer, &log, w->phase == 1);
    }
  }
  // No bound in the direction of the dual step.
  if (st == 2) {
    lp->solstat = w->phase == 1 ? 2 : 3;
    st = 0;
  }
  w->perturb.shift_limit = saved_limit;
  rec->relaxed = 0;
  rec->longstep = saved_longstep;
  s->method = method;
  if (own) dualopt_free_work(env, lp);
  return st;
}
