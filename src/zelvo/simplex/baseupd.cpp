// Basis update after a pivot of the dual and primal simplex, the
// superbasic tools and the pivoting functions: statuses, head, basic costs
// and bounds, basic values, reduced costs, superbasic lists, the row-wise
// copy, pricing data, counters and the phase objective; bound flips
// without a basis change.
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/siftprice.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;
constexpr double kBasic = 1e37;

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

int32_t method_of(const ZLVLP *lp) { return lp->solution != nullptr ? lp->solution->method : 0; }

bool dual_method(const ZLVLP *lp) { return method_of(lp) == 2 && lp->dual != nullptr; }

int32_t phase_of(const ZLVLP *lp) { return dual_method(lp) ? lp->dual->phase : 2; }

// Explicit bounds of working column j (structural and range columns).
bool explicit_bounds(const ZLVLP *lp, int32_t j) { return j >= 0 && j < lp->lpdata->wcols; }

// The primal method's work record when it keeps working bounds.
PrimalSimplexWork *primal_bounds_work(const ZLVLP *lp) {
  PrimalSimplexWork *pw = method_of(lp) == 1 ? lp->primal : nullptr;
  return pw != nullptr && pw->lower != nullptr && pw->upper != nullptr ? pw : nullptr;
}

// Bounds of column j with explicit bounds: the primal method's working
// bounds (perturbed while its perturbation is active), else the LP data's.
void column_bounds(const ZLVLP *lp, int32_t j, double *l, double *u) {
  if (const PrimalSimplexWork *pw = primal_bounds_work(lp); pw != nullptr) {
    *l = pw->lower[j];
    *u = pw->upper[j];
  } else {
    *l = lp->lpdata->lb[j];
    *u = lp->lpdata->ub[j];
  }
}

// Basic cost and bounds that column q brings into row r.
void set_row_data(ZLVLP *lp, int32_t r, int32_t q) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const double sense = double(d->objsen);
  double cost = 0.0;
  if (q < d->icols) cost = dual_method(lp) ? lp->dual->cost[q] : (q < d->cols ? d->obj[q] : 0.0);
  solution_basiccost(s)[r] = cost * sense;
  double l = 0.0, u = 0.0;
  if (explicit_bounds(lp, q)) {
    const bool alt = dual_method(lp) && lp->dual->phase == 2;
    if (primal_bounds_work(lp) != nullptr) {
      column_bounds(lp, q, &l, &u);
    } else {
      l = alt && d->lb2 != nullptr ? d->lb2[q] : d->lb[q];
      u = alt && d->ub2 != nullptr ? d->ub2[q] : d->ub[q];
    }
  } else if (q < d->icols) {
    u = kInf;
  }
  basic_lower(s)[r] = l;
  basic_upper(s)[r] = u;
}

// Current value of the nonbasic entering column q.
double entering_value(const ZLVLP *lp, int32_t q) {
  const SolutionRecord *s = lp->solution;
  if (dual_method(lp) && lp->dual->phase == 1) return lp->dual->box_value[q];
  const int32_t p = superbas_list_find(&s->plist, q);
  if (p >= 0) return s->plist.value[p];
  if (explicit_bounds(lp, q)) {
    const int32_t st = solution_colstat(s)[q];
    double l = 0.0, u = 0.0;
    column_bounds(lp, q, &l, &u);
    if (st == 0) return l;
    if (st == 2) return u;
  }
  return 0.0;
}

// Phase-1 box value that column j takes nonbasic with status st and stored
// reduced cost dj, by the re-marking rule of the dual phase 1.
double phase1_box(const ZLVLP *lp, int32_t j, int32_t st, double dj, double tol) {
  if (j < 0 || j >= lp->lpdata->icols || st == 1 || mark(lp, j) == 2) return 0.0;
  if (st == 3) return dj < -tol ? 1.0 : -1.0;
  if (dj < -tol) return st == 2 ? -1.0 : 1.0;
  return 0.0;
}

// Recomputes column j's dual phase-1 value with tolerance tol; returns the
// change of the value.
double refresh_box(ZLVLP *lp, int32_t j, double tol) {
  const double old = lp->dual->box_value[j];
  doptutil_remark_column(lp, j, tol);
  return lp->dual->box_value[j] - old;
}

// Dual phase 1 after a pivot that kept the factor: the entering and
// leaving columns, then a flipped entering column alone or the columns of
// the last phase-1 ratio test, then the other pivot-row columns whose box
// the reduced-cost update found moved (`moved`; a count of -1 asks for a
// pass over the whole pivot row), take their new boxes; the phase-1
// right-hand side in the work vector and the basic values follow the box
// changes by one solve of their combined column. The entering and leaving
// columns are already accounted for by the primal step.
void phase1_follow_boxes(ZLVENV *env, ZLVLP *lp, int32_t q, int32_t g, int32_t r,
                         const DenseIndexedVec *alpha_r, SparseVec *moved) {
  DetClock *clock = clock_of(env);
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const double tol = w->tol_ratio;
  double *xb = solution_basicval(s);
  int32_t *list = w->flips.indices;
  int32_t count = 0;
  // The entering and leaving columns: their boxes are those the primal
  // step used; the work vector loses q's box and gains g's.
  if (q >= 0 && r >= 0) {
    if (w->box_value[q] != 0.0) doptutil_subtract_column(lp, q, clock, -w->box_value[q]);
    w->box_value[q] = 0.0;
    w->box_lower[q] = w->box_upper[q] = 0;
    list[count++] = q;
  }
  if (g >= 0 && g < d->icols) {
    doptutil_remark_column(lp, g, tol);
    if (w->box_value[g] != 0.0) doptutil_subtract_column(lp, g, clock, w->box_value[g]);
    list[count++] = g;
  }
  // Every other column whose reduced cost moved, and a flipped entering
  // column: their box changes go into one combined column.
  double *acc = w->work_m.values;
  bool any = false;
  auto apply = [&](int32_t j, double delta) {
    if (delta == 0.0) return;
    any = true;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t e = 0; e < col.count; ++e) {
      acc[col.indices[e]] += delta * col.values[e];
      sw->drow[col.indices[e]] -= delta * col.values[e];
    }
    charge(clock, 4 * int64_t(col.count));
  };
  if (r < 0 && q >= 0) {
    // A bound flip: the entering column alone.
    int32_t c = -1;
    double delta = 0.0;
    SparseVec one{0, &c, &delta};
    baseupd_dual_phase1_refresh(&one, lp, 0, q, clock, 0.0, tol);
    list[count++] = q;
    if (one.count > 0) apply(q, delta);
  }
  if (r >= 0 && w->ratio != nullptr && w->ratio->chosen == q) {
    // The columns of the phase-1 ratio test that chose q; the changes land
    // after the entering and leaving columns in the list.
    SparseVec rest{0, list + count, w->flips.values + count};
    baseupd_dual_phase1_refresh(&rest, lp, 1, q, clock, w->ratio->step, tol);
    for (int32_t k = 0; k < rest.count; ++k) apply(rest.indices[k], rest.values[k]);
    count += rest.count;
  }
  // The rest of the pivot row: a column the test left out (a pivot-row
  // entry below its candidate floor, a reduced cost within the tolerance
  // of the box edge) can still cross the edge, and a pivot no phase-1 test
  // chose has no columns of its own. Columns already re-marked above show
  // no change here.
  const int32_t *stat = solution_colstat(s);
  auto rest_of_row = [&](int32_t j) {
    if (j == q || j == g || j < 0 || j >= d->icols || stat[j] == 1) return;
    const double delta = refresh_box(lp, j, tol);
    if (delta == 0.0) return;
    list[count++] = j;
    apply(j, delta);
  };
  if (r >= 0 && moved != nullptr && moved->count >= 0) {
    for (int32_t k = 0; k < moved->count; ++k) {
      rest_of_row(moved->indices[k]);
      moved->indices[k] = 0;
    }
    charge(clock, 2 * int64_t(moved->count));
    moved->count = 0;
  } else if (r >= 0 && alpha_r != nullptr) {
    for (int32_t k = 0; k < alpha_r->nnz; ++k) rest_of_row(alpha_r->indices[k]);
    charge(clock, int64_t(alpha_r->nnz));
    if (moved != nullptr) moved->count = 0;
  }
  if (any) {
    LuFactor *f = lp->factor;
    lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), acc, acc, clock); });
    int32_t *rows = w->work_m.indices;
    int32_t n = 0;
    for (int32_t i = 0; i < m; ++i)
      if (acc[i] != 0.0) {
        xb[i] -= acc[i];
        acc[i] = 0.0;
        rows[n++] = i;
      }
    charge(clock, 2 * int64_t(m));
    if (3 * int64_t(n) < m)
      dprice_update_rows(env, w, lp, n, rows);
    else
      dprice_invalidate(w);
  }
  dprice_update_column_heap(env, w, lp, count, list);
}

// Refactorisation inside the factor update: the dual simplex's own, which
// also recomputes the duals and reduced costs and handles a repaired basis.
int dual_refactor(ZLVENV *env, ZLVLP *lp, void *) { return dualopt_refactor(env, lp); }

// The primal simplex's own: a repaired singular basis may switch the factor
// to extended precision, and the basic values, the phase and the progress
// record follow the repaired basis.
int primal_refactor(ZLVENV *env, ZLVLP *lp, void *) { return primopt_refactor(env, lp); }

// The factor update replaces position r (whose head already holds q) by
// column q, or refactorises.
int factor_update(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t g, int32_t q, double pivot) {
  LuFactor *f = lp->factor;
  if (f == nullptr) return 1258;
  SparseVec col;
  sparse_get_column(lp, q, &col);
  FtRefactor refactor = dual_method(lp)                                ? dual_refactor
                        : method_of(lp) == 1 && lp->primal != nullptr ? primal_refactor
                                                                      : nullptr;
  return lu_visit(f, [&]<class R, class I>() {
    return ftsolve_update<R, I>(env, lp, r, g, &col, pivot, refactor, nullptr);
  });
}

}  // namespace

void baseupd_flip_distances(SparseVec *flips, const ZLVLP *lp, DetClock *clock) {
  if (flips == nullptr || flips->count <= 0) return;
  std::sort(flips->indices, flips->indices + flips->count);
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  for (int32_t k = 0; k < flips->count; ++k) {
    const int32_t j = flips->indices[k];
    double l = 0.0, u = 0.0;
    if (explicit_bounds(lp, j)) {
      l = d->lb[j];
      u = d->ub[j];
    }
    flips->values[k] = stat[j] == 2 ? u - l : l - u;
  }
  charge(clock, 3 * int64_t(flips->count));
}

void baseupd_dual_phase1_refresh(SparseVec *changes, ZLVLP *lp, int32_t leaving_flag,
                                 int32_t col, DetClock *clock, double slope, double tol) {
  DualSimplexWork *w = lp->dual;
  if (changes == nullptr || w == nullptr || w->box_value == nullptr) return;
  const int32_t N = lp->lpdata->icols_art;
  int32_t *idx = changes->indices;
  double *val = changes->values;
  int32_t out = changes->count;
  if (leaving_flag == 0 && col >= 0) {
    if (col < N) {
      const double delta = refresh_box(lp, col, tol);
      if (delta != 0.0) {
        idx[out] = col;
        val[out++] = delta;
      }
    }
    changes->count = out;
    charge(clock, 4);
    return;
  }
  // The columns the last phase-1 ratio test may have moved across a box
  // edge: all of its candidates when its step went backwards by more than
  // ten times the tolerance, else the columns of the groups it took, in
  // ascending order. A column listed twice changes once.
  const RatioTest *rec = w->ratio;
  if (rec == nullptr) {
    changes->count = out;
    return;
  }
  const bool backwards = slope < -10.0 * tol;
  const int32_t n = backwards ? rec->candidates : ratio_dual_phase1_flips(rec, nullptr, clock);
  const int32_t *src = backwards ? rec->cand_index : rec->flip_list;
  const int32_t start = out;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = src[k];
    if (j < 0 || j >= N) continue;
    const double delta = refresh_box(lp, j, tol);
    if (delta == 0.0) continue;
    idx[out] = j;
    val[out++] = delta;
  }
  if (!backwards && out - start > 1) sort_int_dbl_asc(out - start, idx + start, val + start, clock);
  changes->count = out;
  charge(clock, 4 * int64_t(n));
}

void baseupd_basic_values(ZLVENV *env, ZLVLP *lp, const DenseIndexedVec *alpha_q, int32_t r,
                          const SparseVec *flips, double theta_p, double x_q) {
  DetClock *clock = clock_of(env);
  SolutionRecord *s = lp->solution;
  double *xb = solution_basicval(s);
  const int32_t m = lp->lpdata->rows;
  int64_t touched = 0;
  if (alpha_q != nullptr && alpha_q->nnz > 0 && theta_p != 0.0) {
    for (int32_t k = 0; k < alpha_q->nnz; ++k) {
      const int32_t i = alpha_q->indices[k];
      xb[i] -= theta_p * alpha_q->values[i];
    }
    touched += alpha_q->nnz;
  }
  if (r >= 0) xb[r] = x_q;
  DualSimplexWork *w = lp->dual;
  int32_t flip_rows = 0;
  // Rows the flip solve changed, listed for the pricing update.
  int32_t *rows = w != nullptr ? w->work_m.indices : nullptr;
  if (flips != nullptr && flips->count > 0 && w != nullptr && lp->factor != nullptr) {
    // Combined column of the flips times their distances, solved once.
    double *acc = lp->simplex != nullptr ? lp->simplex->drow : nullptr;
    if (acc != nullptr) {
      std::memset(acc, 0, sizeof(double) * size_t(m));
      for (int32_t k = 0; k < flips->count; ++k) {
        SparseVec col;
        sparse_get_column(lp, flips->indices[k], &col);
        for (int32_t e = 0; e < col.count; ++e) acc[col.indices[e]] += flips->values[k] * col.values[e];
      }
      LuFactor *f = lp->factor;
      lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), acc, acc, clock); });
      for (int32_t i = 0; i < m; ++i)
        if (acc[i] != 0.0) {
          xb[i] -= acc[i];
          if (rows != nullptr) rows[flip_rows] = i;
          ++flip_rows;
        }
      touched += m;
    }
  }
  if (dual_method(lp)) {
    const int32_t na = alpha_q != nullptr ? alpha_q->nnz : 0;
    const int32_t changed = na + flip_rows;
    if (3 * int64_t(changed) < m && flip_rows == 0 && alpha_q != nullptr) {
      dprice_update_rows(env, w, lp, na, alpha_q->indices);
    } else if (3 * int64_t(changed) < m && rows != nullptr) {
      // The column's rows, then the flip solve's (a row in both is
      // listed twice; its key is recomputed to the same value).
      std::memmove(rows + na, rows, sizeof(int32_t) * size_t(flip_rows));
      if (na > 0) std::memcpy(rows, alpha_q->indices, sizeof(int32_t) * size_t(na));
      charge(clock, changed);
      dprice_update_rows(env, w, lp, changed, rows);
    } else {
      dprice_invalidate(w);
    }
  }
  charge(clock, 2 * touched);
}

void baseupd_reduced_costs(ZLVENV *env, ZLVLP *lp, int32_t q, const SparseVec *flips, int32_t r,
                           int32_t leave_col, double theta_d, double d_leave, double d_q,
                           int32_t old_stat_q, SparseVec *phase1_changes, const SparseVec *rho,
                           const DenseIndexedVec *alpha_r, double *dj) {
  (void)rho;
  (void)d_q;
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  const int32_t *stat = solution_colstat(lp->solution);
  // Dual phase 1: the pivot-row columns whose phase-1 box the new reduced
  // cost no longer matches are listed for the re-marking that follows, and
  // the column heap takes the new reduced costs of the whole pivot row.
  DualSimplexWork *w = lp->dual;
  SparseVec *moved = phase1_changes != nullptr && w != nullptr && w->box_value != nullptr ? phase1_changes : nullptr;
  if (moved != nullptr) moved->count = 0;
  if (r < 0) {
    if (q >= 0 && q < d->icols && (old_stat_q != 3 || stat[q] == 2)) dj[q] = -dj[q];
  } else {
    if (theta_d != 0.0 && alpha_r != nullptr) {
      // In true signs d_j -= theta_d (a_j^T rho); the stored reduced costs
      // carry s_j and the stored pivot row -s_j (a_j^T rho), so the stored
      // values move by +theta_d times the stored pivot row.
      if (moved == nullptr) {
        for (int32_t k = 0; k < alpha_r->nnz; ++k) {
          const int32_t j = alpha_r->indices[k];
          if (stat[j] == 1) continue;
          dj[j] += theta_d * alpha_r->values[j];
        }
      } else {
        const double tol = w->tol_ratio;
        int32_t n = 0;
        for (int32_t k = 0; k < alpha_r->nnz; ++k) {
          const int32_t j = alpha_r->indices[k];
          if (stat[j] == 1) continue;
          dj[j] += theta_d * alpha_r->values[j];
          if (phase1_box(lp, j, stat[j], dj[j], tol) != w->box_value[j]) moved->indices[n++] = j;
        }
        moved->count = n;
      }
      charge(clock, 2 * int64_t(alpha_r->nnz));
    }
    if (q >= 0) dj[q] = kBasic;
    if (leave_col >= 0) dj[leave_col] = mark(lp, leave_col) == kPriceMarkExcluded ? kBasic : d_leave;
  }
  if (flips != nullptr) {
    for (int32_t k = 0; k < flips->count; ++k) dj[flips->indices[k]] = -dj[flips->indices[k]];
    // Flipped columns changed sign after the check above: the whole pivot
    // row is looked at instead.
    if (moved != nullptr && flips->count > 0) {
      for (int32_t k = 0; k < moved->count; ++k) moved->indices[k] = 0;
      moved->count = -1;
    }
  }
  if (moved != nullptr && r >= 0 && theta_d != 0.0 && alpha_r != nullptr)
    dprice_update_column_heap(env, w, lp, alpha_r->nnz, alpha_r->indices);
}

void baseupd_refresh_pricing(ZLVLP *lp, double *dj, double *pi, DetClock *clock) {
  PrimalSimplexWork *p = lp->primal;
  if (lp->dual != nullptr && (p == nullptr || method_of(lp) != 1)) {
    doptutil_reduced_costs(lp, dj, pi, clock);
    return;
  }
  if (p == nullptr) return;
  // The first primal pricing record prices from its own cost vector.
  if (p->steepest_pricing != nullptr) {
    psprice_reduced_costs(p->steepest_pricing, dj, lp, pi, clock);
  } else if (p->devex_pricing != nullptr) {
    pdprice_reduced_costs(p->devex_pricing, dj, lp, pi, clock);
  } else if (p->full_pricing != nullptr) {
    pfprice_reduced_costs(p->full_pricing, dj, lp, pi, clock);
  } else if (p->partial_pricing != nullptr) {
    ppprice_compute_duals(p->partial_pricing, lp, pi, clock);
  } else if (lp->factor != nullptr && lp->factor->valid) {
    LuFactor *f = lp->factor;
    lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), pi, solution_basiccost(lp->solution), clock); });
  }
  p->recompute_request = 0;
}

void baseupd_solve_basic_values(ZLVLP *lp, const double *rhs, DetClock *clock) {
  LuFactor *f = lp->factor;
  if (f == nullptr || !f->valid) return;
  double *xb = solution_basicval(lp->solution);
  lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
  if (method_of(lp) == 2 && lp->dual != nullptr) dprice_invalidate(lp->dual);
}

int baseupd_pivot(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t leave_stat, int32_t q,
                  const SparseVec *flips, double *objchange, DenseIndexedVec *alpha_q,
                  SparseVec *rho, DenseIndexedVec *alpha_r) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  DualSimplexWork *w = dual_method(lp) ? lp->dual : nullptr;
  if (s == nullptr || sw == nullptr) return 1009;
  const int32_t m = d->rows, N = d->icols_art;
  if (r >= m || q >= N || (r < 0 && q < 0)) return 1003;
  int32_t *stat = solution_colstat(s);
  int32_t *head = solution_head(s);
  double *dj = solution_redcost(s);
  double *xb = solution_basicval(s);
  const int32_t g = r >= 0 ? head[r] : -1;
  // The last pivot.
  sw->last_leave_col = g;
  sw->last_leave_row = r;
  sw->last_enter = q;
  const int32_t phase = phase_of(lp);
  double x_q = q >= 0 ? entering_value(lp, q) : 0.0;
  const int32_t old_stat_q = q >= 0 ? stat[q] : 0;
  const double d_q = q >= 0 ? dj[q] : 0.0;
  // The entering column and, with a leaving row, its row vector and
  // pivot row.
  if (q >= 0 && alpha_q == nullptr) {
    // The dual's own solve also feeds its steepest-edge update; any other
    // method solves the column with the spike kept for the factor update.
    alpha_q = &sw->vec;
    sparse_dvec_clear(alpha_q, clock);
    dprice_ftran_column(w, alpha_q, lp, q, rho, alpha_r, clock);
  }
  if (r >= 0 && w != nullptr) {
    if (rho == nullptr) {
      rho = &w->rho;
      LuFactor *f = lp->factor;
      lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), rho, r, clock); });
    }
    if (alpha_r == nullptr) {
      alpha_r = &w->pivot_row;
      price_row_times_matrix(alpha_r, rho, lp->rowwise, stat, nullptr, clock);
    }
  }
  double theta_p = 0.0, theta_d = 0.0, d_leave = 0.0, alpha_q_pivot = 0.0, leave_change = 0.0;
  if (r < 0) {
    // Bound flip of q: the primal step is the change of x_q, so that
    // x_B -= theta_p * alpha keeps B x_B + N x_N = b.
    if (explicit_bounds(lp, q) && phase != 1) {
      double l = 0.0, u = 0.0;
      column_bounds(lp, q, &l, &u);
      const double nb = leave_stat == 2 ? u : l;
      theta_p = nb - x_q;
    } else if (q >= 0 && old_stat_q == 3 && leave_stat == 0 && phase != 1) {
      // A superbasic slack or artificial goes down to its bound 0.
      theta_p = -x_q;
    }
  } else if (q >= 0) {
    // The row's dual superbasic value; primal phase 1 does not read it.
    const bool primal_phase1 = method_of(lp) == 1 && lp->primal != nullptr && lp->primal->phase == 1;
    const int32_t pos = primal_phase1 ? -1 : superbas_list_find(&s->dlist, r);
    const double y_r = pos >= 0 ? s->dlist.value[pos] : 0.0;
    double arq = alpha_q->values[r];
    if (arq == 0.0) {
      arq = 1e-13;
      alpha_q->values[r] = arq;
    }
    alpha_q_pivot = arq;
    const double sq = old_stat_q == 2 ? -1.0 : 1.0;
    theta_d = sq * d_q / arq;
    if (alpha_r != nullptr && q < d->icols && std::fabs(alpha_r->values[q]) > 1e-10)
      theta_d = -d_q / alpha_r->values[q];
    d_leave = leave_stat == 2 ? theta_d - y_r : -(theta_d - y_r);
    double target = 0.0;
    if (explicit_bounds(lp, g) && (leave_stat == 0 || leave_stat == 2) && phase != 1) {
      if (primal_bounds_work(lp) != nullptr) {
        double l = 0.0, u = 0.0;
        column_bounds(lp, g, &l, &u);
        target = leave_stat == 2 ? u : l;
      } else {
        target = leave_stat == 2 ? basic_upper(s)[r] : basic_lower(s)[r];
      }
    }
    // In dual phase 1 the leaving column goes to the box its new reduced
    // cost asks for.
    if (w != nullptr && phase == 1) target = phase1_box(lp, g, leave_stat, d_leave, w->tol_ratio);
    leave_change = std::fabs(xb[r] - target);
    theta_p = (xb[r] - target) / arq;
    sw->dual_error += std::fabs(theta_d * 1e-13 * arq);
    sw->primal_error += std::fabs(theta_p * 1e-13 * arq);
  }
  double x_new = x_q + theta_p;
  // The primal perturbation reaches the entering column now; a slack's
  // perturbed right-hand side moves the basic value of the pivot row, which
  // the entering variable takes.
  if (r >= 0 && q >= 0) {
    PrimalSimplexWork *pb = primal_bounds_work(lp);
    if (pb != nullptr && pb->perturbation.state != 0 && pb->rhs != nullptr) {
      const int32_t saved_row = pb->pivot_row;
      pb->pivot_row = r;
      const double before = xb[r];
      perturb_bounds(&pb->perturbation, env, lp, q);
      x_new += xb[r] - before;
      xb[r] = before;
      pb->pivot_row = saved_row;
    }
  }
  // Superbasic lists.
  if (q >= 0) superbas_list_remove(&s->plist, q);
  if (r >= 0) superbas_list_remove(&s->dlist, r);
  // The primal method: a rejected entering column is released and the
  // pricing weights follow the pivot (old basis); the row of the inverse
  // and the pivot row they form serve the reduced costs below.
  PrimalSimplexWork *pw = method_of(lp) == 1 ? lp->primal : nullptr;
  if (r >= 0 && q >= 0 && pw != nullptr) {
    if (q < d->icols && sw->icol != nullptr && sw->icol[q] == kPriceMarkRejected) {
      sw->icol[q] = 0;
      if (pw->rejected_count > 0) pw->rejected_count -= 1;
    }
    const PrimalPivotData pivot{r, g, q, alpha_q, &rho, &alpha_r};
    pprice_update_weights(env, pw, lp, &pivot);
  }
  // Rejection marks of the leaving row.
  if (r >= 0 && q >= 0 && w != nullptr && w->row_marks != nullptr) {
    if (w->row_marks[r] == kPriceMarkRejected) {
      w->row_marks[r] = 0;
      if (w->rejected_count > 0) w->rejected_count -= 1;
    } else if (w->row_marks[r] == 32) {
      w->row_marks[r] = 0;
    }
    dprice_update_weights(w, q, alpha_q, r, rho, alpha_r, lp, clock);
  }
  // Flips.
  if (flips != nullptr && flips->count > 0) {
    for (int32_t k = 0; k < flips->count; ++k) {
      const int32_t j = flips->indices[k];
      if (stat[j] == 3) {
        superbas_list_remove(&s->plist, j);
        stat[j] = (alpha_r != nullptr && alpha_r->values[j] > 0.0) ? 0 : 2;
      } else {
        stat[j] = 2 - stat[j];
      }
      price_column_status_changed(lp, j);
    }
    price_rowcopy_flip_columns(lp, flips->count, flips->indices, w != nullptr ? w->scratch : nullptr, clock);
  }
  int st = 0;
  bool refactored = false;
  if (r < 0) {
    // Bound flip of q.
    if (!(old_stat_q == 3 && leave_stat != 2)) price_rowcopy_flip_column(lp, q, clock);
    stat[q] = leave_stat;
    price_column_status_changed(lp, q);
  } else if (q < 0) {
    // The row's own dual value is dropped.
    set_row_data(lp, r, g);
  } else {
    // Full pivot.
    stat[g] = leave_stat;
    stat[q] = 1;
    head[r] = q;
    // The dual perturbation reaches the leaving column: it takes its new
    // reduced cost, which its cost perturbation then raises.
    if (w != nullptr && w->perturb.state != 0 && g >= 0 && g < d->icols) {
      dj[g] = d_leave;
      perturb_cost(&w->perturb, env, lp, g);
      d_leave = dj[g];
    }
    // The basis position map, when the problem keeps one, follows the head.
    if (int32_t *pos = build_position_map(lp); pos != nullptr) {
      if (g >= 0 && g < N) pos[g] = -1;
      pos[q] = r;
    }
    set_row_data(lp, r, q);
    price_rowcopy_remove_column(lp, q, clock);
    price_rowcopy_append_column(lp, g, clock);
    price_column_status_changed(lp, g);
    price_column_status_changed(lp, q);
    // The factor update.
    st = factor_update(env, lp, r, g, q, alpha_q->values[r]);
    if (st == 9002) st = 0;  // a repaired basis: everything below is recomputed
    refactored = st == 0 && lp->factor != nullptr && lp->factor->updates == 0;
  }
  // Counters.
  if (q >= 0 || r < 0) {
    s->lscalar[0] += 1;
    // A primal pivot counts in phase 1 by the primal's own phase (the
    // phase above is the dual's, 2 for every other method).
    const bool primal_phase1 = method_of(lp) == 1 && lp->primal != nullptr && lp->primal->phase == 1;
    if (phase == 1 || primal_phase1) s->lscalar[1] += 1;
    // A dual pivot, bound flips included, is degenerate when the entering
    // reduced cost is within the tolerance.
    if (w != nullptr && leave_stat != 3 && q < d->icols) {
      const double lim = w->perturb.state ? w->perturb.size : w->tol_ratio;
      if (std::fabs(d_q) < lim) s->lscalar[2] += 1;
    }
    // A primal pivot is degenerate when its leaving variable hardly moves;
    // artificial and fixed leaving columns do not count.
    if (pw != nullptr && r >= 0 && g >= 0 && g < d->icols &&
        !(explicit_bounds(lp, g) && d->lb[g] == d->ub[g])) {
      const double lim = pw->perturbation.state ? pw->perturbation.size : pw->phase_tol;
      if (leave_change < lim) s->lscalar[2] += 1;
    }
  }
  if (st != 0) {
    // The spikes go also when the update fails.
    if (lp->factor != nullptr)
      lu_visit(lp->factor, [&]<class R, class I>() { lu_as<R, I>(lp->factor)->spike.count = 0; });
    return st;
  }
  // Flip distances, basic values and reduced costs.
  SparseVec fl{};
  if (flips != nullptr && flips->count > 0 && w != nullptr) {
    fl.count = flips->count;
    fl.indices = w->flips.indices;
    fl.values = w->flips.values;
    if (fl.indices != flips->indices) std::memcpy(fl.indices, flips->indices, sizeof(int32_t) * size_t(fl.count));
    baseupd_flip_distances(&fl, lp, clock);
  }
  // Dual phase 1: the reduced-cost update lists the pivot-row columns whose
  // box moved, in the dual work's scratch array (zero again after use).
  SparseVec moved_list{-1, w != nullptr ? w->scratch : nullptr, nullptr};
  SparseVec *phase1_moved = w != nullptr && phase == 1 && !refactored && w->scratch != nullptr ? &moved_list : nullptr;
  if (!refactored) {
    // Without an entering column the row's basic variable stays: it moves
    // by the flips only and takes no entering value.
    baseupd_basic_values(env, lp, alpha_q, q >= 0 ? r : -1, fl.count > 0 ? &fl : nullptr, theta_p, x_new);
    // Primal phase 1: the moved positions take their new phase-1 costs.
    // The entering column prices at the cost of its position, so the dual
    // step grows by it; the other changes go to the pricing update, which
    // carries them into the duals by one backward solve with the new basis.
    double theta = theta_d, beta = theta_d * alpha_q_pivot;
    SparseVec *changes = nullptr;
    if (pw != nullptr && pw->phase == 1 && q >= 0) {
      changes = &pw->phase1_changes;
      poptutil_phase1_update_costs(lp, r, alpha_q, changes, clock);
      if (r >= 0) {
        beta += solution_basiccost(s)[r];
        theta = beta / alpha_q_pivot;
      }
    }
    if (pw != nullptr && pw->recompute_request != kPrimalNotSet && fl.count == 0)
      pprice_update_after_pivot(env, pw, q, r, g, old_stat_q, theta, d_leave, beta, changes, lp,
                                solution_duals(s), rho, dj, alpha_r);
    else
      baseupd_reduced_costs(env, lp, q, fl.count > 0 ? &fl : nullptr, r, g, theta_d, d_leave, d_q,
                            old_stat_q, phase1_moved, rho, alpha_r, dj);
  } else if (pw != nullptr) {
    // The duals and reduced costs are recomputed in full before the next
    // pricing.
    pw->recompute_request = kPrimalNotSet;
  } else if (w != nullptr) {
    // The refactorisation recomputed the duals and reduced costs; the basic
    // values follow from scratch.
    dualopt_recompute_basic(lp, clock);
  } else {
    // Outside the primal and dual drivers the refactorisation leaves the
    // values alone: they are solved again from the nonbasic right-hand
    // side, then the duals and reduced costs.
    poptutil_nonbasic_rhs(lp, sw->drow, clock);
    baseupd_solve_basic_values(lp, sw->drow, clock);
    baseupd_refresh_pricing(lp, dj, solution_duals(s), clock);
  }
  // Dual phase 1: the boxes follow the new reduced costs. After a
  // refactorisation every box is re-derived and the basic values solved
  // again; otherwise only the columns the pivot touched change.
  if (w != nullptr && phase == 1) {
    if (refactored) {
      for (int32_t j = 0; j < N; ++j) doptutil_remark_column(lp, j, w->tol_ratio);
      dualopt_recompute_basic(lp, clock);
      dprice_invalidate(w);
    } else {
      phase1_follow_boxes(env, lp, q, g, r, alpha_r, phase1_moved);
    }
  }
  // Phase objective: the objective change of the step is trusted only when
  // it points the method's way (down in the primal, up in the dual and the
  // pivoting functions) or is within 1e-6 of that; otherwise, without a
  // change, or when a phase-1 sum turns negative, the value is measured
  // again. The primal and dual store it without the objective constant,
  // the pivoting functions with it.
  double &obj = s->dscalar[0];
  if (pw != nullptr) {
    const int32_t pphase = pw->phase == 1 ? 1 : 2;
    if (objchange == nullptr || *objchange > 1e-6)
      obj = poptutil_primal_infeasibility(lp, 1, pphase, clock);
    else if (d->objsen == 1 || pphase == 1)
      obj += *objchange;
    else
      obj -= *objchange;
    if (pphase == 1 && obj < 0.0) obj = poptutil_primal_infeasibility(lp, 1, 1, clock);
  } else if (dual_method(lp)) {
    if (objchange == nullptr || *objchange < -1e-6)
      obj = doptutil_phase_objective(lp, 1, phase, clock);
    else if (d->objsen == -1 || phase == 1)
      obj -= *objchange;
    else
      obj += *objchange;
    if (phase == 1 && obj < 0.0) obj = doptutil_phase_objective(lp, 1, phase, clock);
  } else if (objchange == nullptr || *objchange < -1e-6) {
    obj = poptutil_primal_infeasibility(lp, 1, 2, clock) + d->objoffset;
  } else if (d->objsen == -1) {
    obj -= *objchange;
  } else {
    obj += *objchange;
  }
  // The factor's spikes.
  if (lp->factor != nullptr)
    lu_visit(lp->factor, [&]<class R, class I>() {
      auto *f = lu_as<R, I>(lp->factor);
      f->spike.count = 0;
    });
  // Dynamic rows: rows kept out that became violated may come back.
  if (w != nullptr && w->dynrows != nullptr) return siftprice_check(env, lp);
  return 0;
}
