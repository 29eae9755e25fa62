/*
 * Serves two stages of a crossover: choosing a pivot and moving values between the basis record
 * and the solution record. megutil_unit_row underlies the second, since logical columns keep their
 * value or dual by row, and the stores and reduced costs go through it to find that row. In a dual
 * move, megutil_dual_ratio_candidates fills the arrays and a bound that megutil_choose_entering
 * then reads, and megutil_refresh_dual_marks uses the same arrays and ties afterwards, so they
 * must stay unchanged in between. Choices reach later steps through the index slots of the simplex
 * work.
 */
#include "zelvo/simplex/megutil.h"

#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

// Bounds of this magnitude or more count as infinite; kNone is the ratio bound returned when no
// step is limited.
constexpr double kInf = 1e20;
constexpr double kNone = 1e75;

void charge(DetClock *clock, int64_t work) {
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

}  // namespace

bool megutil_eased_column(const ZLVLP *lp, int32_t k) {
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr || k < 0 || k >= d->wcols) return false;
  // The first test also guards the second: ctype is read for structural columns only.
  return k >= d->cols || d->ctype[k] == 'C';
}

// Whenever -1 is returned, coef is 0, so a result used without checking the row adds nothing.
int32_t megutil_unit_row(const ZLVLP *lp, int32_t j, double *coef) {
  const LpData *d = lp->lpdata;
  *coef = 0.0;
  if (j < d->cols || j >= d->icols_art) return -1;
  if (j < d->wcols) {
    if (d->matcnt[j] <= 0) return -1;
    *coef = d->matval[d->matbeg[j]];
    return d->matind[d->matbeg[j]];
  }
  // The slack arrays start at the first column past the range columns: with wcols 12, column 15
  // reads entry 3.
  const int32_t t = j - d->wcols;
  if (d->slack_rows == nullptr || t >= d->rowcap) return -1;
  const int32_t r = d->slack_rows[t];
  if (r < 0 || r >= d->rows) return -1;
  *coef = d->slack_coef[t];
  return r;
}

void megutil_reduced_costs(const ZLVLP *lp, double *out, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t n = d->cols, N = d->icols_art;
  for (int32_t j = 0; j < N; ++j) {
    if (j < n) {
      out[j] = b->dj[j];
      continue;
    }
    double a = 0.0;
    const int32_t r = megutil_unit_row(lp, j, &a);
    // Logical columns cost nothing, so only the dual term is left: coefficient -1 and dual 2 give
    // 2. Without a row the result is 0.
    out[j] = r >= 0 ? -a * b->pi[r] : 0.0;
  }
  charge(clock, 2 * int64_t(N));
}

// The comparisons are exact, without a tolerance. With bounds 0 and 10, a value of -3 gets flag -1
// and the range -1e20 to 0, so a ratio test on it stops at the violated bound; a value of 4 keeps
// 0 to 10.
void megutil_set_basic_bounds(ZLVLP *lp, int32_t i, const double *lower, const double *upper,
                              double *ind) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t k = solution_head(s)[i];
  const double v = solution_basicval(s)[i];
  double lo = -kInf, up = kInf, flag = 0.0;
  if (k < d->wcols) {
    const double l = lower[k], u = upper[k];
    if (l > -kInf && v < l) {
      flag = -1.0;
      up = l;
    } else if (u < kInf && v > u) {
      flag = 1.0;
      lo = u;
    } else {
      lo = l;
      up = u;
    }
  } else if (v < 0.0) {
    // Slack and artificial columns share the lower bound 0, so one branch handles both below it.
    flag = -1.0;
    up = 0.0;
  } else if (k < d->icols) {
    lo = 0.0;
  } else if (v > 0.0) {
    // Only an artificial column gets here; above its upper bound 0 it may fall back to 0 but no
    // further.
    flag = 1.0;
    lo = 0.0;
  } else {
    lo = up = 0.0;
  }
  basic_lower(s)[i] = lo;
  basic_upper(s)[i] = up;
  if (ind != nullptr) ind[i] = flag;
}

double megutil_dual_ratio_candidates(DenseIndexedVec *alpha, const double *d, const int32_t *A,
                                     const int32_t *B, int dir, int32_t *count, double tol,
                                     int32_t *cols, double *ratios, double *mags,
                                     DetClock *clock) {
  *count = 0;
  if (dir != 'I' && dir != 'D') return kNone;
  int32_t c = 0;
  double biggest = 0.0;
  const int32_t nnz = alpha->nnz > 0 ? alpha->nnz : 0;
  for (int32_t k = 0; k < nnz; ++k) {
    const int32_t j = alpha->indices[k];
    const double a = alpha->values[j];
    if (std::fabs(a) <= 1e-13) {
      // The tiny entry is zeroed in the vector itself, but its index stays listed, so later loops
      // over alpha still meet it.
      alpha->values[j] = 0.0;
      continue;
    }
    if (std::fabs(a) > biggest) biggest = std::fabs(a);
    bool take = false;
    double ratio = 0.0;
    if (dir == 'I') {
      // The mark that makes a column eligible depends on the sign of its entry; direction 'D'
      // swaps the marks and negates the ratio.
      take = (a > 0.0 && A[j] != 0) || (a < 0.0 && B[j] != 0);
      ratio = d[j] / a;
    } else {
      take = (a > 0.0 && B[j] != 0) || (a < 0.0 && A[j] != 0);
      ratio = -d[j] / a;
    }
    if (!take) continue;
    cols[c] = j;
    ratios[c] = ratio;
    mags[c] = std::fabs(a);
    ++c;
  }
  charge(clock, 4 * int64_t(nnz));
  if (c == 0) return kNone;
  // The cutoff grows with the largest entry of the whole row, eligible or not: a largest entry of
  // 1e4 gives about 1e-6.
  const double cut = 1e-10 * (1.0 + biggest);
  double bound = kNone;
  bool any = false;
  for (int32_t k = 0; k < c; ++k) {
    // A small entry cannot set the bound, yet it stays in the arrays and is counted, so the choice
    // that follows may still list it as a tie.
    if (mags[k] < cut) continue;
    any = true;
    // Each ratio is relaxed by the tolerance over the magnitude: reduced cost 0.02, entry 2 and
    // tol 1e-6 give 0.01 + 5e-7. The smallest relaxed value bounds the step, which leaves room to
    // prefer a larger pivot.
    const double t = ratios[k] + tol / mags[k];
    if (t < bound) bound = t;
  }
  charge(clock, 3 * int64_t(c));
  if (!any) return kNone;
  *count = c;
  return bound;
}

// When no candidate qualifies, step and the simplex work keep their old contents, while pivot and
// ntie are 0; test the return value before using step.
double megutil_choose_entering(ZLVLP *lp, int32_t count, const double *ratios, const double *mags,
                               const int32_t *cols, int32_t *ties, double bound, double *step,
                               double *pivot, int32_t *ntie, DetClock *clock) {
  int32_t best = -1;
  double big = 0.0;
  *ntie = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (ratios[k] > bound) continue;
    // Ties hold indices into the candidate arrays, not column numbers, so a reader goes through
    // cols[ties[e]].
    ties[(*ntie)++] = k;
    if (mags[k] > big) {
      big = mags[k];
      best = k;
    }
  }
  charge(clock, 2 * int64_t(count));
  *pivot = big;
  if (best < 0) return 0.0;
  *step = ratios[best];
  if (lp->simplex != nullptr) lp->simplex->index[0] = cols[best];
  return big;
}

int32_t megutil_choose_leaving(ZLVLP *lp, int32_t count, double *step, const int32_t *head,
                               const int32_t *positions, const double *ratios, double bound,
                               const double *mags, int32_t *ties, int32_t *ntie, DetClock *clock) {
  *step = 0.0;
  *ntie = 0;
  int32_t leave = -1;
  double big = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    if (ratios[k] > bound) continue;
    ties[(*ntie)++] = k;
    if (mags[k] > big) {
      big = mags[k];
      *step = ratios[k];
      leave = positions[k];
    }
  }
  charge(clock, 2 * int64_t(count));
  SimplexWork *sw = lp->simplex;
  // The slots are written only for a real position, because head cannot be read at -1.
  if (sw != nullptr && leave >= 0) {
    sw->index[2] = leave;
    sw->index[1] = head[leave];
  }
  return leave;
}

void megutil_store_dual_solution(ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  BasisRecord *b = lp->basis;
  if (b == nullptr || b->dj == nullptr || b->pi == nullptr) return;
  const int32_t n = d->cols, m = d->rows;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  // The sign flips at the upper bound: a stored 3 becomes -3. Basic columns start at 0 and may be
  // overwritten from the superbasic list below, so that loop must come second.
  for (int32_t j = 0; j < n; ++j) b->dj[j] = stat[j] == 2 ? -dj[j] : stat[j] == 1 ? 0.0 : dj[j];
  for (int32_t i = 0; i < m; ++i) b->pi[i] = solution_duals(s)[i];
  const int32_t *head = solution_head(s);
  for (int32_t e = 0; e < s->dlist.count; ++e) {
    const int32_t p = s->dlist.index[e];
    const double v = s->dlist.value[e];
    if (p < 0 || p >= m) continue;
    const int32_t k = head[p];
    if (k < n) {
      b->dj[k] = v;
      continue;
    }
    double a = 0.0;
    const int32_t r = megutil_unit_row(lp, k, &a);
    // Inverts the formula in megutil_reduced_costs: value 2 with coefficient -1 gives dual 2, from
    // which that routine gets 2 back.
    if (r >= 0) b->pi[r] = -v * a;
  }
  charge(clock, 2 * int64_t(n) + m + 3 * int64_t(s->dlist.count));
}

// Values are written in layers, and later ones win: bounds for nonbasic columns, then basic
// values, then the superbasic list.
void megutil_store_primal_solution(ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  BasisRecord *b = lp->basis;
  if (b == nullptr || b->x == nullptr || b->rowval == nullptr) return;
  const int32_t n = d->cols, m = d->rows, E = d->wcols;
  const int32_t *stat = solution_colstat(s);
  // A status naming an infinite bound gives the value 0, never +-1e20 as
  // a column value or row activity.
  auto at_bound = [&](int32_t j) {
    if (stat[j] == 0) return d->lb[j] > -kInf ? d->lb[j] : 0.0;
    if (stat[j] == 2) return d->ub[j] < kInf ? d->ub[j] : 0.0;
    return 0.0;
  };
  for (int32_t j = 0; j < n; ++j) b->x[j] = at_bound(j);
  // Rows without a nonbasic range column or a basic logical column keep this 0 unless the
  // superbasic list sets them.
  for (int32_t i = 0; i < m; ++i) b->rowval[i] = 0.0;
  for (int32_t j = n; j < E; ++j) {
    if (stat[j] == 1) continue;
    double a = 0.0;
    const int32_t r = megutil_unit_row(lp, j, &a);
    if (r >= 0) b->rowval[r] = at_bound(j);
  }
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = head[p];
    if (k < 0) continue;
    if (k < n) {
      b->x[k] = xb[p];
      continue;
    }
    double a = 0.0;
    const int32_t r = megutil_unit_row(lp, k, &a);
    if (r >= 0) b->rowval[r] = xb[p];
  }
  // Must stay last, or the bound and basic values above would overwrite what it writes.
  superbas_list_scatter_split(&s->plist, lp, b->x, b->rowval, clock);
  charge(clock, 2 * int64_t(E) + 2 * int64_t(m));
}

// Works in two passes, as a row is known to be a singleton only after all basic columns are
// counted. If basic columns cover rows {0,1} and {1}, the counts are 1 and 2: position 0 gets row
// 0 and position 1 gets -1.
void megutil_singleton_rows(const ZLVLP *lp, int32_t *row_of_pos, double *coef_of_row,
                            int32_t *count, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, E = d->wcols;
  if (m <= 0) return;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t i = 0; i < m; ++i) {
    row_of_pos[i] = -1;
    coef_of_row[i] = 0.0;
    count[i] = 0;
  }
  int64_t work = 3 * int64_t(m);
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = head[p];
    if (k < E) {
      const int64_t b = d->matbeg[k], e = b + d->matcnt[k];
      for (int64_t t = b; t < e; ++t) count[d->matind[t]] += 1;
      work += e - b;
    } else {
      double a = 0.0;
      const int32_t r = megutil_unit_row(lp, k, &a);
      if (r >= 0) count[r] += 1;
    }
  }
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = head[p];
    if (k < E) {
      const int64_t b = d->matbeg[k], e = b + d->matcnt[k];
      for (int64_t t = b; t < e; ++t) {
        const int32_t r = d->matind[t];
        if (count[r] == 1) {
          row_of_pos[p] = r;
          coef_of_row[r] = d->matval[t];
          // A column with several singleton rows reports the first in storage order; the others
          // keep coefficient 0.
          break;
        }
      }
      work += e - b;
    } else {
      double a = 0.0;
      const int32_t r = megutil_unit_row(lp, k, &a);
      if (r >= 0 && count[r] == 1) {
        row_of_pos[p] = r;
        coef_of_row[r] = a;
      }
    }
  }
  charge(clock, work);
}

void megutil_refresh_dual_marks(ZLVLP *lp, int32_t leave, int32_t enter, int32_t count,
                                const int32_t *cols, const double *ratios, int32_t ntie,
                                const int32_t *ties, double t, double tol, DetClock *clock) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  if (w == nullptr || sw == nullptr || w->box_value == nullptr) return;
  const LpData *d = lp->lpdata;
  int64_t work = 0;
  auto remark = [&](int32_t j) {
    if (j < 0 || j >= d->icols) return;
    // The old value must be read before the column is re-marked. A column reached twice is then
    // measured from its updated value, so the same change is not applied again.
    const double old = w->box_value[j];
    doptutil_remark_column(lp, j, tol);
    const double change = w->box_value[j] - old;
    work += 3;
    if (change == 0.0) return;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    // If the box value goes from 0 to 1 and the column has entry 2 in a row, that row's right-hand
    // side drops by 2.
    for (int32_t e = 0; e < col.count; ++e) sw->drow[col.indices[e]] -= change * col.values[e];
    work += 4 * int64_t(col.count);
  };
  remark(leave);
  if (enter < 0) {
    for (int32_t e = 0; e < count; ++e)
      if (ratios[e] <= t) remark(cols[e]);
  } else {
    remark(enter);
    // A negative step re-marks by the pivot row's own index list, which also holds columns that
    // never became candidates.
    if (t < 0.0) {
      const DenseIndexedVec &row = w->pivot_row;
      for (int32_t e = 0; e < row.nnz; ++e) remark(row.indices[e]);
    } else if (ntie >= 2) {
      for (int32_t e = 0; e < ntie; ++e) remark(cols[ties[e]]);
    }
  }
  charge(clock, work);
}
