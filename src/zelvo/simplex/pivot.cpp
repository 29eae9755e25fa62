// Pivoting functions of the callable interface: one chosen pivot, the
// rebuild for phase 2 and the feasibility checks of the current basis.
#include <cmath>
#include <utility>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/stubs.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;
constexpr int kIllegalPivot = 1267;
constexpr double kPivotTol = 1e-9;

int prepare(ZLVENV *env, ZLVLP *lp) {
  const int st = cache_sync_lp(env, lp);
  return st != 0 ? st : pivot_type_status(lp);
}

// Basis position of working column j, -1 when it is not basic.
int32_t head_position(const ZLVLP *lp, int32_t j) {
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < lp->lpdata->rows; ++i)
    if (head[i] == j) return i;
  return -1;
}

// A nonbasic status s of working column j names a finite bound (logical
// columns rest at 0). Status 3 only for a column without bounds: the update
// keeps no value for a column it sets to 3, which then rests at 0, outside
// the bounds of a bounded one; any other s would mark a nonbasic column
// basic or with no status at all.
bool status_allowed(const LpData *d, int32_t j, int32_t s) {
  if (j >= d->wcols) return s == 0;
  if (s == 0) return d->lb[j] > -kInf;
  if (s == 2) return d->ub[j] < kInf;
  if (s == 3) return d->lb[j] <= -kInf && d->ub[j] >= kInf;
  return false;
}

// Basic values after an update that refactorised.
void refresh_after_update(ZLVENV *env, ZLVLP *lp) {
  if (lp->factor == nullptr || lp->factor->updates != 0) return;
  DetClock *clock = clock_of(env);
  double *rhs = lp->simplex->drow;
  poptutil_nonbasic_rhs(lp, rhs, clock);
  LuFactor *f = lp->factor;
  double *xb = solution_basicval(lp->solution);
  lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
}

// |alpha_rq| of entering column q in basis row r.
double pivot_element(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t q) {
  DetClock *clock = clock_of(env);
  DenseIndexedVec *alpha = &lp->simplex->vec;
  SparseVec col;
  sparse_get_column(lp, q, &col);
  sparse_dvec_clear(alpha, clock);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_sparse<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
  const double v = std::fabs(alpha->values[r]);
  sparse_dvec_clear(alpha, clock);
  return v;
}

// Chooses between a down and an up test: the one that succeeded, the
// smaller ratio when both did (the down test on a tie). -1 when none did.
int choose(bool ran_down, int st_down, double r_down, bool ran_up, int st_up, double r_up) {
  const bool ok_down = ran_down && st_down == 0, ok_up = ran_up && st_up == 0;
  if (ok_down && ok_up) return r_up < r_down ? 1 : 0;
  if (ok_down) return 0;
  if (ok_up) return 1;
  return -1;
}

// The pivot after the set-up (steps on the set-up records); q and leave
// are working columns or -1.
int pivot_core(ZLVENV *env, ZLVLP *lp, int32_t q, int32_t leave, int32_t s) {
  const LpData *d = lp->lpdata;
  SolutionRecord *sol = lp->solution;
  int32_t *stat = solution_colstat(sol);
  lp->solstat = 13;
  sol->pfeas = 0;
  sol->dfeas = 0;
  if (q >= 0 && q == leave) {
    // A bound change of a nonbasic column.
    if (!status_allowed(d, q, s)) return kIllegalPivot;
    if (s == stat[q]) return 0;
    const int st = baseupd_pivot(env, lp, -1, s, q, nullptr, nullptr, nullptr, nullptr, nullptr);
    return st;
  }
  int32_t r = -1;
  if (leave >= 0) {
    r = head_position(lp, leave);
    if (r < 0) return kIllegalPivot;
    if (q >= 0 && stat[q] == 1) return kIllegalPivot;
  }
  if (q >= 0 && r >= 0) {
    if (leave >= d->wcols) s = 0;
    // The leaving column rests at a finite bound of its own (a free one
    // between its bounds), and a zero pivot element would make the basis
    // singular: both are refused before the basis changes.
    if (!status_allowed(d, leave, s)) return kIllegalPivot;
    if (pivot_element(env, lp, r, q) < kPivotTol) return kIllegalPivot;
    const int st = baseupd_pivot(env, lp, r, s, q, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (st == 0) refresh_after_update(env, lp);
    return st;
  }
  if (q < 0) {
    // The entering column from the dual ratio test of row r.
    const double x = solution_basicval(sol)[r];
    const double lo = basic_lower(sol)[r], up = basic_upper(sol)[r];
    bool run_down = false, run_up = false;
    if (lo > -kInf && up < kInf) {
      if (up - lo < 1e-10) {
        s = 0;
        (x < lo ? run_up : run_down) = true;
      } else {
        // Any s but 0 runs the down test, which ends at the upper bound:
        // the column leaves there rather than with a status it cannot hold.
        if (s != 0) s = 2;
        (s == 0 ? run_up : run_down) = true;
      }
    } else if (up < kInf) {
      s = 2;
      run_down = true;
    } else if (lo > -kInf) {
      s = 0;
      run_up = true;
    } else {
      s = 3;
      run_down = run_up = true;
    }
    // Down and up of the tests are the column's own directions here.
    const bool swap = pivot_mirrored(lp, solution_head(sol)[r]) != 0;
    if (swap) std::swap(run_down, run_up);
    double rd = 0.0, ru = 0.0;
    int32_t ed = -1, eu = -1, sd = 0, su = 0;
    pivot_row_ratio(env, lp, &r, 1, run_down ? &rd : nullptr, run_up ? &ru : nullptr,
                    run_down ? &ed : nullptr, run_up ? &eu : nullptr, run_down ? &sd : nullptr,
                    run_up ? &su : nullptr);
    if (run_down && ed < 0) sd = kPivotIllegal;
    if (run_up && eu < 0) su = kPivotIllegal;
    // A tie goes to the variable's down test, then back to own directions.
    int pick = choose(run_down, sd, rd, run_up, su, ru);
    if (pick < 0) return kPivotIllegal;
    if (swap) {
      pick = 1 - pick;
      std::swap(ed, eu);
    }
    q = pick == 0 ? ed : eu;
    if (leave < 0) leave = solution_head(sol)[r];
    if (leave >= d->wcols) s = 0;
    DualSimplexWork *w = lp->dual;
    const int st = baseupd_pivot(env, lp, r, s, q, nullptr, nullptr, nullptr, &w->rho, &w->pivot_row);
    if (st == 0) refresh_after_update(env, lp);
    return st;
  }
  // The leaving row from the primal ratio test of column q.
  const int32_t sq = stat[q];
  bool run_down = false, run_up = false;
  if (sq == 0) run_up = true;
  else if (sq == 2) run_down = true;
  else if (sq == 3) run_down = run_up = true;
  else return kPivotIllegal;
  const bool swap = pivot_mirrored(lp, q) != 0;
  if (swap) std::swap(run_down, run_up);
  double rd = 0.0, ru = 0.0;
  int32_t ld = 0, lu = 0, lsd = 0, lsu = 0, sd = 0, su = 0;
  pivot_column_ratio(env, lp, &q, 1, run_down ? &rd : nullptr, run_up ? &ru : nullptr,
                     run_down ? &ld : nullptr, run_up ? &lu : nullptr, run_down ? &lsd : nullptr,
                     run_up ? &lsu : nullptr, run_down ? &sd : nullptr, run_up ? &su : nullptr);
  int pick = choose(run_down, sd, rd, run_up, su, ru);
  if (pick < 0) return kPivotIllegal;
  if (swap) {
    pick = 1 - pick;
    std::swap(ld, lu);
    std::swap(lsd, lsu);
  }
  r = pick == 0 ? ld : lu;
  s = pick == 0 ? lsd : lsu;
  if (r == kPivotNoVariable) return kPivotIllegal;
  double obj = lp->primal->ratio->objchange;
  if (r < 0) {
    // q reaches its own opposite bound (a superbasic slack its bound 0).
    s = pick == 0 ? 0 : 2;
    if (!status_allowed(d, q, s)) return kPivotIllegal;
  } else {
    if (solution_head(sol)[r] >= d->wcols) s = 0;
    if (s != 0 && s != 2) s = 0;
  }
  // The ratio test's solve of q, spike kept, is the update's column.
  const int st = baseupd_pivot(env, lp, r, s, q, nullptr, sq != 3 ? &obj : nullptr, &lp->simplex->vec,
                               nullptr, nullptr);
  if (st == 0) refresh_after_update(env, lp);
  return st;
}

// 9003 as 1267, 9002 as 1256.
int interface_status(int st) {
  if (st == kPivotIllegal) return kIllegalPivot;
  if (st == 9002) return 1256;
  return st;
}

// Set-up, the call's own work and the finish, whose failure replaces the
// work's status.
template <class Fn>
int with_pivots(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual, Fn fn) {
  int st = pivot_setup_scaled(env, lp, primal, dual);
  if (st != 0) return st;
  st = fn();
  const int fin = superbas_finish_pivots(env, lp);
  return fin != 0 ? fin : st;
}

}  // namespace

int pivot_pivot(ZLVENV *env, ZLVLP *lp, int32_t enter, int32_t leave, int32_t leave_stat) {
  int st = prepare(env, lp);
  if (st != 0) return st;
  if (!ouris_has_simplex_solution(lp)) {
    lp->solstat = 0;
    st = pivot_setup_scaled(env, lp, 1, 1);
    if (st != 0) return interface_status(st);
    lp->solstat = 13;
    st = superbas_finish_pivots(env, lp);
    if (st != 0) return interface_status(st);
  }
  const LpData *d = lp->lpdata;
  auto bad = [&](int32_t v) { return v != kPivotNoVariable && (v < -d->rows || v >= d->cols); };
  if ((enter == kPivotNoVariable && leave == kPivotNoVariable) || bad(enter) || bad(leave))
    return kIllegalPivot;
  auto column = [&](int32_t v) -> int32_t {
    if (v == kPivotNoVariable) return -1;
    return v >= 0 ? v : pivot_row_column(env, lp, -v - 1);
  };
  const int32_t q = column(enter);
  const int32_t l = column(leave);
  if ((enter != kPivotNoVariable && q < 0) || (leave != kPivotNoVariable && l < 0)) return 1001;
  if (q >= 0 && solution_colstat(lp->solution)[q] == 1) return kIllegalPivot;
  st = with_pivots(env, lp, 1, 1, [&] { return pivot_core(env, lp, q, l, leave_stat); });
  st = interface_status(st);
  if (st != 0 && lp->simplex != nullptr) lp->simplex->valid = 0;
  return st;
}

int pivot_setphase2(ZLVENV *env, ZLVLP *lp) {
  int st = prepare(env, lp);
  if (st != 0) return st;
  lp->solstat = 0;
  st = pivot_setup_scaled(env, lp, 1, 1);
  if (st != 0) return interface_status(st);
  lp->solstat = 13;
  return interface_status(superbas_finish_pivots(env, lp));
}

int pivot_checkpfeas(ZLVENV *env, ZLVLP *lp, int32_t *infeas) {
  int st = api_check_env_lp(env, lp);
  if (st != 0) return st;
  if (!ouris_is_problem(lp)) return 1009;
  if (infeas == nullptr) return 1004;
  st = prepare(env, lp);
  if (st != 0) return st;
  st = with_pivots(env, lp, 1, 0, [&] {
    *infeas = superbas_primal_infeasible(env, lp);
    return 0;
  });
  return interface_status(st);
}

int pivot_checkdfeas(ZLVENV *env, ZLVLP *lp, int32_t *infeas) {
  int st = api_check_env_lp(env, lp);
  if (st != 0) return st;
  if (!ouris_is_problem(lp)) return 1009;
  if (infeas == nullptr) return 1004;
  st = prepare(env, lp);
  if (st != 0) return st;
  st = with_pivots(env, lp, 0, 1, [&] {
    *infeas = superbas_dual_infeasible(env, lp, nullptr);
    return 0;
  });
  return interface_status(st);
}

int pivot_checksoln(ZLVENV *env, ZLVLP *lp, int32_t *optimal) {
  if (optimal == nullptr) return 1004;
  int st = prepare(env, lp);
  if (st != 0) return st;
  int32_t result = 0;
  st = with_pivots(env, lp, 1, 1, [&] {
    result = superbas_check_optimal(env, lp);
    return 0;
  });
  // The finish keeps the status the check set.
  *optimal = result;
  return interface_status(st);
}
