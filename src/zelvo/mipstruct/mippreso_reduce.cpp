// Small reductions that the mixed-integer presolve driver runs itself:
// binary detection, lattice bound rounding with the bound check, gcd
// division of all-integer rows, identical-coefficient singleton columns,
// one-step lattice columns to binaries, bounds tightened to implied bounds,
// concave quadratic columns to binaries and snapping to multiples of 1/300.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Bounds and right-hand sides of this magnitude or more are treated as infinite and are kept out
// of the rounding arithmetic.
constexpr double kInf = 1e20;

// The integrality tolerance never drops below 1e-5 here, however tight the state's own setting is.
double int_tol(const PresolveState *ps) { return ps->int_tol < 1e-5 ? 1e-5 : ps->int_tol; }

bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}


// Lattice entry of column j; without a lattice table every column has its
// default entry (scale 1, offset 0; scale 0 when continuous).
void lattice_entry(const PresolveState *ps, int32_t j, double *scale, double *offset) {
  // The table may be shorter than the column list; columns past its end take the default entry
  // below.
  if (ps->var_lattice != nullptr && j < ps->var_lattice->count) {
    *scale = mipvargcd_get_scale(ps->var_lattice, j);
    *offset = mipvargcd_get_offset(ps->var_lattice, j);
    return;
  }
  *scale = continuous(ps, j) ? 0.0 : 1.0;
  *offset = 0.0;
}

bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return zlvparams_int_or(env, 1043, 1) != 0 && ps->origin == 0;
}

// The result may point into buf, so buf must outlive its use. Generated names count from 1: k = 4
// with letter x gives x5.
const char *line_name(char **names, int32_t k, char letter, char *buf, size_t size) {
  if (names != nullptr && names[k] != nullptr) return names[k];
  std::snprintf(buf, size, "%c%lld", letter, static_cast<long long>(k) + 1);
  return buf;
}

}  // namespace

void mippreso_detect_binaries(PresolveState *ps, DetClock *clock) {
  if (ps->ctype == nullptr) return;
  const int32_t *list = nullptr;
  // A negative count means there is no change list, and the loop then runs over all columns; the
  // other passes here use the same convention.
  const int32_t nlist = preutil_changed_lines(ps, true, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->ncols;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t j = nlist >= 0 ? list[t] : t;
    if (ps->col_count0[j] <= 0 || ps->ctype[j] != 'I') continue;
    // The comparison is exact, so a column whose bound is off by a rounding error stays 'I'.
    if (ps->lb[j] != 0.0 || ps->ub[j] != 1.0) continue;
    ps->ctype[j] = 'B';
    ++ps->binary_conversions;
    presolve_mark_changed(ps, j, 1, 0, clock);
  }
  detclock_charge(clock, 2 * uint64_t(total) + 1);
}

// Works in two passes over the same columns: the first proposes rounded bounds to the shared
// tightening routine, the second looks for bounds that now cross or meet. The second pass runs
// only if the first changed something.
int mippreso_round_to_lattice(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, true, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->ncols;
  const double tol = int_tol(ps);
  int64_t changes = 0;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t j = nlist >= 0 ? list[t] : t;
    if (ps->col_count0[j] <= 0) continue;
    double l = ps->lb[j], u = ps->ub[j], s = 0, o = 0;
    lattice_entry(ps, j, &s, &o);
    if (s > 0) {
      // The tolerance keeps a bound that is barely off a lattice point from jumping a whole step.
      // With s = 1, o = 0 and tol = 1e-5, a lower bound of 2.3 becomes 3 but 2.000001 becomes 2.
      // With s = 0.5 and o = 0.25, a lower bound of 1 becomes 1.25.
      if (std::fabs(l) < kInf) l = o + s * std::ceil((l - o) / s - tol);
      if (std::fabs(u) < kInf) u = o + s * std::floor((u - o) / s + tol);
    }
    const int st = presolve_tighten_column_bounds(env, ps, j, -1, 0, &changes, l, u);
    if (st != 0) return st;
  }
  detclock_charge(clock, 3 * uint64_t(total) + 1);
  ps->bounds_tightened += changes;
  // No progress record reaches this step, so no progress line is printed;
  // a stop request it sees is reported by the driver's next progress step.
  (void)preutil_presolve_progress(env, lp, nullptr);
  if (changes == 0) return 0;
  // Bound check: crossing bounds prove infeasibility, met bounds fix.
  for (int32_t t = 0; t < total; ++t) {
    const int32_t j = nlist >= 0 ? list[t] : t;
    if (ps->col_count0[j] <= 0) continue;
    const double l = ps->lb[j], u = ps->ub[j];
    // A crossing within feas_tol is not infeasible; its negative gap passes the tests below and
    // the column is fixed at its lower bound.
    if (l - u > ps->feas_tol) {
      if (messages_on(env, ps) && j < ps->orig_ncols_full) {
        char buf[32];
        message_printf(env, env_results_channel(env), "Bound infeasibility column '%.255s'.\n",
                       line_name(ps->col_names, j, 'x', buf, sizeof buf));
      }
      return 1117;
    }
    const double gap = u - l;
    if (!(gap < 1e-10)) continue;
    const double m = preutil_column_max_coef(ps, j);
    // A continuous column must pass both tests, any other column just one. With a gap of 1e-12 and
    // a largest coefficient of 5, the effect on a row is 5e-12: an integer column is fixed, a
    // continuous one is not.
    const bool fix = continuous(ps, j) ? (gap < 1e-13 && m * gap < 1e-10)
                                       : (gap < 1e-13 || m * gap < 1e-10);
    if (!fix) continue;
    int st = preutil_fix_column(env, ps, j, l);
    if (st == 0) st = presolve_fix_column_at_bound(env, ps, j, 0);
    if (st != 0) return st;
  }
  return 0;
}

// Divides the coefficients of an all-integer row by their common divisor and then rounds the
// right-hand side. For example 6x + 9y <= 20 has g = 3, becomes 2x + 3y <= 6.67 and ends as 2x +
// 3y <= 6. A fractional right-hand side in an equality row gives 1117.
int mippreso_gcd_rows(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  if (ps->row_int_count == nullptr) return 0;
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, false, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->nrows;
  const double tol = int_tol(ps);
  const bool integral_only = preutil_skips(ps->mask3, PRESKIP3_GCD_INTEGRAL_ONLY);
  bool rebuild = false;
  uint64_t work = 0;
  int status = 0;
  for (int32_t t = 0; t < total && status == 0; ++t) {
    const int32_t i = nlist >= 0 ? list[t] : t;
    if (ps->row_count[i] < 2 || ps->row_int_count[i] != ps->row_count[i]) continue;
    // An infinite right-hand side divided by g would turn finite.
    if (!(std::fabs(ps->rhs[i]) < kInf)) continue;
    // Compaction may move the end of the row, so the range is read, and its length tested again,
    // only afterwards.
    work += preutil_compact_row(ps, i);
    const int64_t rb = ps->row_start[i], re = ps->row_end[i];
    if (re - rb < 2) continue;
    int kind = 0;
    double g = miputil_coefgcd(int32_t(re - rb), ps->row_value + rb, &kind, clock, 1e-10);
    if (integral_only && std::fabs(g - std::round(g)) > 1e-13) g = 1.0;
    bool divided = false;
    // Divisors of about 0.01 or less are not used, which limits how far a division can scale the
    // row up.
    if (std::fabs(g - 1.0) > 1e-10 && g > 0.0099999999) {
      int64_t w = rb;
      for (int64_t k = rb; k < re; ++k) {
        const int32_t j = ps->row_colidx[k];
        const double v = ps->row_value[k] / g;
        // An entry that vanishes in the division leaves the row and the column's count. The
        // survivors are written back in place through w, which never runs ahead of k.
        const bool drop = !(std::fabs(v) > 1e-13);
        if (drop) --ps->col_count0[j];
        // Searching a long column for one entry is costly, so a span over 100 puts the column copy
        // off to one rebuild after the loop. From then on the other columns skip their update too.
        if (ps->col_end[j] - ps->col_start[j] > 100) {
          rebuild = true;
        } else if (!rebuild) {
          for (int64_t c = ps->col_start[j]; c < ps->col_end[j]; ++c)
            if (ps->col_rowidx[c] == i) ps->col_value[c] = drop ? 0.0 : v;
          work += uint64_t(ps->col_end[j] - ps->col_start[j]);
        }
        if (drop) continue;
        ps->row_colidx[w] = j;
        ps->row_value[w] = v;
        ++w;
      }
      ps->row_end[i] = w;
      ps->row_count[i] = int32_t(w - rb);
      ps->row_int_count[i] = ps->row_count[i];
      // g is positive here, so the row keeps its sense and the minimum and maximum activity do not
      // swap.
      ps->rhs[i] /= g;
      ps->activity[i].min /= g;
      ps->activity[i].max /= g;
      ++ps->coefs_modified;
      presolve_mark_changed(ps, i, 0, 0, clock);
      divided = true;
    }
    // Here g was too small to divide by. The left side moves in steps other than 1, so rounding
    // the right-hand side to an integer could cut off points.
    if (!divided && std::fabs(g - 1.0) > 1e-10) continue;
    const double r = ps->rhs[i];
    // Values within tol of an integer, from either side, are left as they are: with tol = 1e-5
    // both 7.000001 and 6.999995 are skipped, while 6.67 goes on.
    if (r - std::floor(r + tol) <= tol) continue;
    if (ps->sense[i] == 'L' || ps->sense[i] == 'G') {
      ps->rhs[i] = ps->sense[i] == 'L' ? std::floor(r) : std::ceil(r);
      ++ps->coefs_modified;
      presolve_mark_changed(ps, i, 0, 0, clock);
    } else if (ps->sense[i] == 'E') {
      if (messages_on(env, ps) && lp != nullptr && lp->lpdata != nullptr && i < lp->lpdata->rows) {
        char buf[32];
        message_printf(env, env_results_channel(env),
                       "Integer infeasible equality row '%.255s'.\n",
                       line_name(ps->row_names, i, 'c', buf, sizeof buf));
      }
      // The status ends the loop but does not return, so a pending column rebuild and the work
      // charge still take place. Example: 2x + 4y = 5 becomes x + 2y = 2.5, which no integers
      // satisfy.
      status = 1117;
    }
  }
  if (rebuild) preutil_rebuild_columns(ps, clock);
  detclock_charge(clock, work + uint64_t(total));
  return status;
}

// Solves a row by itself when its live columns appear in no other row, are integer, start at 0 and
// share one coefficient a. Only the number of units then matters to the row, so the cheapest
// columns are filled first and the whole row is fixed. Rows that miss a condition are left alone.
int mippreso_singleton_knapsack(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  if (ps->row_int_count == nullptr) return 0;
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, false, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->nrows;
  int32_t *cols = alloc_n<int32_t>(env->allocator, ps->ncols);
  double *vals = alloc_n<double>(env->allocator, ps->ncols);
  if (cols == nullptr || vals == nullptr) {
    zlvsys_free(env->allocator, &cols);
    zlvsys_free(env->allocator, &vals);
    return 1001;
  }
  const double sense = ps->obj_sense < 0 ? -1.0 : 1.0;
  uint64_t work = 0;
  int status = 0;
  for (int32_t t = 0; t < total && status == 0; ++t) {
    const int32_t i = nlist >= 0 ? list[t] : t;
    if (ps->row_count[i] < 2 || ps->row_int_count[i] != ps->row_count[i]) continue;
    const RowActivity act = ps->activity[i];
    // Finite activities on both sides mean the upper bounds floored below are finite as well.
    if (act.min_inf != 0 || act.max_inf != 0) continue;
    int32_t n = 0;
    double a = 0;
    bool ok = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const double v = ps->row_value[k];
      // The first live entry sets the coefficient that the others are compared with.
      if (n == 0) a = v;
      ok = ps->col_count0[j] == 1 && std::fabs(v - a) <= 1e-10 && ps->lb[j] == 0.0 &&
           (ps->col_lock == nullptr || (ps->col_lock[j] & 0x36db6) == 0) && !continuous(ps, j);
      cols[n++] = j;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    const double b = ps->rhs[i];
    const char sn = ps->sense[i];
    // a and b must have the same sign and b must not be zero, so the row asks for a positive
    // number of units.
    if (!ok || n < 2 || !(a * b > 0)) continue;
    // The row must push the columns up and be within reach: a 'G' or 'E' row with positive a, or
    // its mirror image, an 'L' or 'E' row with negative a.
    if (!((a > 1e-10 && b <= act.max && sn != 'L') || (a < -1e-10 && b >= act.min && sn != 'G')))
      continue;
    // Cheapest first in the direction of optimization; the stable sort keeps ties in row order, so
    // the outcome is repeatable.
    std::stable_sort(cols, cols + n, [&](int32_t x, int32_t y) {
      return sense * ps->obj[x] < sense * ps->obj[y];
    });
    double r = b;
    int32_t p = 0;
    // In an inequality, extra units never hurt the row, so columns that improve the objective go
    // straight to their upper bounds. An equality counts each unit, so its columns all go through
    // the fill below.
    if (sn != 'E') {
      for (; p < n && sense * ps->obj[cols[p]] < 0; ++p) {
        vals[p] = std::floor(ps->ub[cols[p]] + 1e-10);
        r -= a * vals[p];
      }
    }
    // Rounds rest / a to the nearest unit count, ties downward. With a = 3, a rest of 8 gives 3
    // units and a rest of 7 gives 2.
    auto units = [&](double rest) {
      const double q = std::floor(rest / a + 1e-10);
      return std::fabs(rest - a * q) <= std::fabs(rest - a * (q + 1)) ? q : q + 1;
    };
    double q = units(r);
    // Each column takes what its upper bound allows and passes the remainder on to the next dearer
    // one. If the improving columns already cover the row, q is not positive and nothing is added.
    for (; p < n && q > 1e-10 && std::fabs(r) > 1e-10; ++p) {
      vals[p] = std::fmin(q, std::floor(ps->ub[cols[p]] + 1e-10));
      r -= a * vals[p];
      q = units(r);
    }
    for (int32_t k = p; k < n; ++k) vals[k] = std::ceil(ps->lb[cols[k]] - 1e-10);
    // r is what is left of b. In a 'G' row with a = 3, a rest of 8 filled by 3 units leaves -1 and
    // is accepted; a rest of 7 filled by 2 leaves 1, so the row stays untouched.
    const bool accept = sn == 'E' ? std::fabs(r) <= 1e-10 : sn == 'L' ? r >= -1e-10 : r <= 1e-10;
    if (!accept) continue;
    for (int32_t k = 0; k < n && status == 0; ++k) {
      const int32_t j = cols[k];
      status = preutil_fix_column(env, ps, j, vals[k]);
      if (status == 0) {
        // The bounds are made to meet at the chosen value before the column is fixed at its bound.
        ps->lb[j] = ps->ub[j] = vals[k];
        status = presolve_fix_column_at_bound(env, ps, j, 0);
      }
    }
    // No live column remains in the row, so both ends of its activity are zero.
    ps->activity[i].min = ps->activity[i].max = 0.0;
    work += 4 * uint64_t(n);
  }
  zlvsys_free(env->allocator, &cols);
  zlvsys_free(env->allocator, &vals);
  detclock_charge(clock, work + uint64_t(total));
  return status;
}

namespace {

// Column j becomes a 0-1 column. Its original bounds no longer describe
// it, so a later fixing records its value (code -8).
void make_binary_column(PresolveState *ps, int32_t j, DetClock *clock) {
  ps->lb[j] = 0.0;
  ps->ub[j] = 1.0;
  ps->ctype[j] = 'B';
  // A column that already carries code -5 keeps it.
  if (ps->col_code[j] != -5) ps->col_code[j] = -8;
  ++ps->binary_conversions;
  presolve_mark_changed(ps, j, 1, 0, clock);
  // The substitution has absorbed the old scale and offset; left in the table, they would make
  // later lattice rounding treat y as if it were x.
  mipvargcd_set_default(ps->var_lattice, j, 'B');
}

}  // namespace

// Replaces a column that can take just two neighbouring lattice values by a binary. With s = 3, o
// = 1 and bounds 3.5 and 7.2, the values are 4 and 7, so x = 4 + 3y.
int mippreso_lattice_to_binary(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  if (ps->ctype == nullptr) return 0;
  const int32_t n = ps->ncols;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (ps->col_count0[j] <= 0 || ps->ctype[j] == 'B') continue;
    const double l = ps->lb[j], u = ps->ub[j];
    double s = 0, o = 0;
    lattice_entry(ps, j, &s, &o);
    if (!(u - l > 1e-10) || s == 0) continue;
    // The substitution would have to carry the column's quadratic terms.
    if (ps->col_lock != nullptr && (ps->col_lock[j] & PRESOLVE_LOCK_QOBJ) != 0) continue;
    const bool protect = ps->col_lock != nullptr && (ps->col_lock[j] & PRESOLVE_LOCK_PROTECTED) != 0;
    if (ps->ctype[j] != 'I' && protect) continue;
    // A cheap filter before rounding: an interval of half a step or less, or of 1.5 steps or more,
    // is passed over.
    if (!(u - l > 0.5 * s && u - l < 1.5 * s)) continue;
    double nl = l, nu = u;
    if (s > 0 && std::fabs(l) < kInf) nl = o + s * std::ceil((l - o) / s - 1e-5);
    if (s > 0 && std::fabs(u) < kInf) nu = o + s * std::floor((u - o) / s + 1e-5);
    const double kl = (nl - o) / s, ku = (nu - o) / s;
    // Confirms that both rounded ends lie on the lattice exactly one step apart; this also rejects
    // infinite bounds.
    if (!(std::fabs(nu - s - nl) <= 1e-10 && std::fabs(kl - std::round(kl)) <= 1e-10 &&
          std::fabs(ku - std::round(ku)) <= 1e-10 && std::fabs((nu - nl) / s - 1) <= 1e-10))
      continue;
    // x = nl + s y with y binary: rows see s times the entry and lose nl
    // times the old coefficient from their right-hand sides.
    AuxReductionRecord *rec = nullptr;
    // The record takes s and nl before the column changes, and a failure returns with this
    // column's bounds and entries as they were.
    const int st = preutil_push_sparse_reduction(env, ps, j, 1, &j, &s, nl, &rec);
    if (st != 0) return st;
    // Must be read now, because make_binary_column overwrites the type that the row counts below
    // depend on.
    const bool was_continuous = continuous(ps, j);
    // The new bounds must be in place before the loop, whose activity refresh should see y in [0,
    // 1].
    ps->lb[j] = 0.0;
    ps->ub[j] = 1.0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (ps->row_count[i] <= 0) continue;
      const double a = ps->col_value[k];
      // With x = 4 + 3y, an entry of 2 takes 8 from the right-hand side and becomes 6, in the
      // column copy and in the row copy alike.
      ps->rhs[i] -= nl * a;
      ps->col_value[k] = a * s;
      for (int64_t q = ps->row_start[i]; q < ps->row_end[i]; ++q)
        if (ps->row_colidx[q] == j) ps->row_value[q] = a * s;
      // The column has just turned integral, so each live row it enters gains one integer entry.
      if (was_continuous && ps->row_int_count != nullptr) ++ps->row_int_count[i];
      // Only the rows of the column see a new activity.
      rowactivity_refresh(ps, i, clock);
      presolve_mark_changed(ps, i, 0, 0, clock);
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    }
    if (nl > l + 1e-10) ++ps->bounds_tightened;
    if (nu < u - 1e-10) ++ps->bounds_tightened;
    // The offset needs the old cost, so it comes before the scaling: cost 5 with x = 4 + 3y adds
    // 20 to the offset and becomes 15.
    ps->obj_offset += ps->obj[j] * nl;
    ps->obj[j] *= s;
    make_binary_column(ps, j, clock);
  }
  detclock_charge(clock, work + 2 * uint64_t(n));
  return 0;
}

void mippreso_implied_bounds(PresolveState *ps, DetClock *clock) {
  const int32_t n = ps->ncols;
  for (int32_t j = 0; j < n; ++j) {
    if (ps->col_count0[j] <= 0) continue;
    const char type = ps->ctype != nullptr ? ps->ctype[j] : 'C';
    if (type == 'B') continue;
    double lo = -kInf, hi = kInf;
    // Rounded onto the column's lattice and cut by the objective's
    // dominated-bound limits: the driver runs this only with dual reductions.
    presolve_implied_column_bounds(ps, j, type, 1, ps->lb, ps->ub, &lo, &hi, 1, clock);
    const double l = ps->lb[j], u = ps->ub[j];
    // The new bound must be a real gain and must not cross the upper bound. A very large one may
    // replace only a finite bound: -5000000 is taken over -10000000 but not over minus infinity.
    if (lo > l + 1e-10 && lo <= u && (lo > -2100000.0 || l > -kInf)) {
      presolve_set_column_bound(ps, j, 'L', clock, lo);  // counts the improvement
    }
    // The lower bound is read again because it may just have been raised; the old value l could
    // let the two bounds cross.
    if (hi < u - 1e-10 && hi >= ps->lb[j] && (hi < 2100000.0 || u < kInf)) {
      presolve_set_column_bound(ps, j, 'U', clock, hi);
    }
  }
}

// Turns columns outside the rows into binaries where the quadratic objective lets an optimum sit
// at a bound. With only a diagonal, it handles just continuous columns on [0, 1]; with a full
// matrix, other ranges are shifted and scaled first, and the matrix is rewritten in a second pass.
int mippreso_concave_to_binary(ZLVENV *env, PresolveState *ps) {
  if (ps->ctype == nullptr || (ps->q_diag == nullptr && ps->q_start == nullptr)) return 0;
  DetClock *clock = clock_of(env);
  const int32_t n = ps->ncols;
  const double sense = ps->obj_sense < 0 ? -1.0 : 1.0;
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-10; };
  const auto zero_one = [&](int32_t j) { return near(ps->lb[j], 0.0) && near(ps->ub[j], 1.0); };
  // Only the quadratic-objective mark may be set: a protected column, a set
  // member or an indicator's column keeps its meaning.
  const auto free_column = [&](int32_t j) {
    return ps->col_lock == nullptr || (ps->col_lock[j] & ~PRESOLVE_LOCK_QOBJ) == 0;
  };
  const auto make_binary = [&](int32_t j) { make_binary_column(ps, j, clock); };
  uint64_t work = uint64_t(n);
  if (ps->q_start == nullptr) {
    // A concave square term over [0, 1] outside every row takes an end.
    for (int32_t j = 0; j < n; ++j)
      if (ps->col_count0[j] == 0 && continuous(ps, j) && ps->q_diag[j] * sense < -1e-6 &&
          zero_one(j) && free_column(j))
        make_binary(j);
    detclock_charge(clock, work);
    return 0;
  }
  // A column outside every row whose objective is concave along it (no
  // convex square term) takes one of its bounds at an optimum: x = l + r y
  // with y binary. shift and range are 0 and 1 for the columns left alone.
  double *shift = alloc_n<double>(env->allocator, n);
  double *range = alloc_n<double>(env->allocator, n);
  if (shift == nullptr || range == nullptr) {
    zlvsys_free(env->allocator, &shift);
    zlvsys_free(env->allocator, &range);
    return 1001;
  }
  int32_t scaled = 0;
  int status = 0;
  for (int32_t j = 0; j < n && status == 0; ++j) {
    shift[j] = 0.0;
    range[j] = 1.0;
    if (ps->col_count0[j] != 0 || ps->ctype[j] == 'B' || ps->q_count[j] <= 0 || !free_column(j))
      continue;
    const double l = ps->lb[j], u = ps->ub[j];
    // Rejects fixed, infinite and very wide ranges, which would put huge factors into the
    // rewritten objective.
    if (!(u - l > 1e-10 && u - l < 1e6 && std::fabs(l) <= 1e6 && std::fabs(u) <= 1e6)) continue;
    bool any = false, has_diag = false;
    double d = 0.0;
    for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t) {
      any = any || ps->q_value[t] != 0.0;
      // The diagonal may be stored in several entries, so they are summed.
      if (ps->q_rowidx[t] == j) {
        d += ps->q_value[t];
        has_diag = true;
      }
    }
    work += uint64_t(ps->q_count[j]);
    if (!any) continue;
    if (!has_diag) d = -1.0;
    if (d * sense > 0) continue;
    // A [0, 1] column needs no substitution, so no record is pushed and shift and range keep the
    // identity.
    if (zero_one(j)) {
      make_binary(j);
      continue;
    }
    const double r = u - l;
    status = preutil_push_sparse_reduction(env, ps, j, 1, &j, &r, l, nullptr);
    if (status != 0) break;
    // The matrix is not touched yet, since an entry may pair j with a column substituted later.
    // For bounds 2 and 6, x = 2 + 4y, and a cost of 3 adds 6 to the offset and becomes 12.
    shift[j] = l;
    range[j] = r;
    ps->obj_offset += ps->obj[j] * l;
    ps->obj[j] *= r;
    make_binary(j);
    ++scaled;
  }
  if (status == 0 && scaled > 0) {
    // Each stored entry q of (a, b) stands for q x_a x_b / 2; with
    // x = l + r y it becomes q (l_a + r_a y_a)(l_b + r_b y_b) / 2.
    for (int32_t a = 0; a < n; ++a) {
      if (ps->col_count0[a] < 0) continue;
      for (int64_t t = ps->q_start[a]; t < ps->q_start[a] + ps->q_count[a]; ++t) {
        const int32_t b = ps->q_rowidx[t];
        if (b < 0 || b >= n || ps->col_count0[b] < 0) continue;
        const double q = ps->q_value[t];
        if (q == 0.0 || (range[a] == 1.0 && range[b] == 1.0 && shift[a] == 0.0 && shift[b] == 0.0))
          continue;
        // Worked diagonal case with q = -2 and x = 2 + 4y: -x x gives -4 in the offset, -8 twice
        // in the cost and a new entry of -32, which stands for -16 y y. On the diagonal a equals
        // b, so both cost lines hit the same column.
        ps->obj_offset += 0.5 * q * shift[a] * shift[b];
        ps->obj[b] += 0.5 * q * shift[a] * range[b];
        ps->obj[a] += 0.5 * q * range[a] * shift[b];
        ps->q_value[t] = q * range[a] * range[b];
        ++ps->coefs_modified;
      }
      work += uint64_t(ps->q_count[a]);
    }
  }
  zlvsys_free(env->allocator, &shift);
  zlvsys_free(env->allocator, &range);
  detclock_charge(clock, 2 * work);
  return status;
}

// Removes small rounding errors from bounds, right-hand sides and the coefficients of columns that
// are not continuous. Coefficients of continuous columns are left as they are.
void mippreso_snap_300(PresolveState *ps, DetClock *clock) {
  auto snap = [](double *v) {
    // Values of about 7,000,000 or more are skipped, infinite bounds included; the negated test
    // also turns away NaN.
    if (!(std::fabs(*v) * 300 < 2100000000.0)) return false;
    // The small shift lets a value just below a multiple reach it: 0.33333333333 gives 100 / 300
    // and is snapped, while 0.333 gives 99 / 300 and is too far away.
    const double w = std::floor((*v + 1e-10) * 300) / 300;
    const double d = std::fabs(*v - w);
    // Zero has a tighter limit, so a tiny but real value such as 1e-12 is not wiped out.
    if (!(d < (w == 0 ? 1e-13 : 1e-10)) || *v == w) return false;
    *v = w;
    return true;
  };
  int64_t moved = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (ps->col_count0[j] <= 0) continue;
    moved += snap(&ps->lb[j]);
    moved += snap(&ps->ub[j]);
    if (continuous(ps, j)) continue;
    // The row copy below goes through the same function, so equal entries in the two copies stay
    // equal.
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) moved += snap(&ps->col_value[k]);
    work += uint64_t(ps->col_end[j] - ps->col_start[j]);
  }
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    moved += snap(&ps->rhs[i]);
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (!continuous(ps, ps->row_colidx[k])) moved += snap(&ps->row_value[k]);
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  detclock_charge(clock, 2 * work + uint64_t(ps->ncols) + uint64_t(ps->nrows));
  // The activities depend on the bounds and coefficients just moved, so they are recomputed once
  // at the end.
  if (moved > 0) preutil_row_activities(ps, clock);
}
