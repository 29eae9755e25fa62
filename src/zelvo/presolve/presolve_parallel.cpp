// Parallel rows and columns. Lines are bucketed by live count and sorted by
// a pattern hash; only lines of one bucket with equal hashes are compared,
// and long runs of equal hashes are split by a value hash and walked as a
// chain, so the scan stays near linear in the matrix size.
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/presolve_parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// A bound at or beyond 1e20 in magnitude counts as absent. The tests read lb > -kInf and ub <
// kInf, so a bound of exactly 1e20 is already infinite, and new bound tests must use the same
// strict comparison.
constexpr double kInf = 1e20;

using prework::clock_of;

using prework::alloc_n;

// Parameter 1043 counts as on when it cannot be read. The null test has to come first because the
// parameter is looked up through env.
bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return env != nullptr && ps->origin == 0 && zlvparams_int_or(env, 1043, 1) != 0;
}

PresolveState *state_of(const ParallelScan *scan) { return scan->problem->presolve; }

// First live coefficient of line L (0 when none).
double first_live(const ParallelScan *scan, const int32_t *other_count, int32_t L) {
  // Entries of removed lines stay in storage until a compaction, so the first stored entry may
  // belong to a dead line. The scan skips them by the crossing line's count. chain() divides by
  // the result and has to handle the 0 of an empty line itself.
  for (int64_t k = scan->line_start[L]; k < scan->line_end[L]; ++k)
    if (other_count[scan->line_index[k]] > 0) return scan->line_value[k];
  return 0.0;
}

// ---- Column pair ------------------------------------------------------------------

struct ColPair {
  // The working data of one pair of columns. Column j equals r times column k, so the pair
  // contributes a_j (x_j + x_k/r) to a row. The merges and the transfer of value between the
  // columns rest on that identity, and it fixes the direction of the ratio: j over k, not the
  // reverse.
  ParallelScan *scan;
  PresolveState *ps;
  ZLVENV *env;
  int32_t j, k;
  double r = 0.0;
  int differ = 0;  // 0 exact, 1 strongly, 2 nearly
  int32_t *compared;

  // Picks the scaled cost of whichever column t is. V0 is the cost of j divided by r and V1 the
  // cost of k, both times the objective sense, so they price the same amount of row activity and
  // can be compared directly.
  double V(int32_t t, double V0, double V1) const { return t == j ? V0 : V1; }
  // Bit 1 tells opposite_pair and presolve_opposite_pair_rows that the bounds or costs of these
  // columns have changed, so an x and -x pair noted or sought for them no longer counts. The array
  // is null when no opposite pairs are collected.
  void touch() {
    if (scan->touched != nullptr) {
      scan->touched[j] |= 1;
      scan->touched[k] |= 1;
    }
  }
  // Takes column t out at side 0 (lower), 1 (upper) or 2 (zero).
  int fix(int32_t t, int side) {
    // The record is pushed before the column leaves, because it takes the column's count, cost and
    // bounds as they stand now. A failed record skips the removal, so the problem does not lose a
    // column that has no record.
    int s;
    if (!ps->is_mip) {
      s = preutil_eliminate_column(env, ps, t, side == 0 ? 4 : side == 1 ? 5 : 12,
                                   ps->col_count0[t], ps->row_count, ps->obj[t], ps->lb[t],
                                   ps->ub[t], ps->col_start, ps->col_end, ps->col_rowidx,
                                   ps->col_value, side);
    } else {
      s = preutil_fix_column(env, ps, t, side == 0 ? ps->lb[t] : side == 1 ? ps->ub[t] : 0.0);
    }
    if (s == 0) s = presolve_fix_column_at_bound(env, ps, t, side);
    touch();
    return s;
  }
  // The column must have at least one finite bound: the lower one is taken when finite, otherwise
  // the upper one. Callers use it where the count of finite bounds guarantees this.
  int fix_finite(int32_t t) { return fix(t, ps->lb[t] > -kInf ? 0 : 1); }
  int unbounded() {
    // The names are printed only when both indices lie below orig_ncols_full. The status is 1101
    // whether or not a message goes out.
    if (env != nullptr && messages_on(env, ps) && j < ps->orig_ncols_full &&
        k < ps->orig_ncols_full) {
      char b1[32], b2[32];
      message_printf(env, env_results_channel(env),
                     "Duplicate columns %.255s and %.255s make problem unbounded.\n",
                     util_colname_or_default(ps->col_names, ps->ncols, j, b1),
                     util_colname_or_default(ps->col_names, ps->ncols, k, b2));
    }
    return 1101;
  }
};

// The lock array may not exist yet: merge_integer_groups creates it when the first groups are
// linked. Until then every column reads as unlocked.
int32_t lock_of(const PresolveState *ps, int32_t j) {
  return ps->col_lock != nullptr ? ps->col_lock[j] : 0;
}

// Both low bits are required, as well as a linear problem. Merges that replace two columns by
// their sum ask this first; plain fixings do not.
bool reformulating(const PresolveState *ps) {
  return ps->linear != 0 && (ps->reformulations & 3) == 3;
}

// Merges column k into j (x_j + x_k/r), both bounds finite.
int merge_finite(ColPair &P) {
  PresolveState *ps = P.ps;
  const int32_t j = P.j, k = P.k;
  const double r = P.r;
  double saved;
  int32_t flag;
  // The sum x_j + x_k/r ranges over the sum of the two intervals, and a negative r swaps the ends
  // of k's. With j in [0, 4] and k in [0, 6], r = 2 gives [0, 7] and r = -2 gives [-3, 4]. The
  // bound of j that is about to be overwritten is saved first, with flag 2 for the upper and 0 for
  // the lower one.
  if (r > 0) {
    saved = ps->ub[j];
    flag = 2;
    ps->lb[j] += ps->lb[k] / r;
    ps->ub[j] += ps->ub[k] / r;
  } else {
    saved = ps->lb[j];
    flag = 0;
    ps->lb[j] += ps->ub[k] / r;
    ps->ub[j] += ps->lb[k] / r;
  }
  ps->col_code[j] = -5;
  ps->col_code[k] = -5;
  const int s = presolve_push_dup_record(P.env, ps, 21, j, flag, k, r, saved, ps->lb[k], 0);
  if (s != 0) return s;
  DetClock *clock = clock_of(P.env);
  // Only the counts change. The merged column's contribution a_j (x_j + x_k/r) covers exactly the
  // interval the two columns covered together, so the row activities still hold, and with costs in
  // the same ratio the objective and its offset stay as they are.
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t)
    if (ps->row_count[ps->col_rowidx[t]] > 0) --ps->row_count[ps->col_rowidx[t]];
  detclock_charge(clock, 2 * uint64_t(ps->col_end[k] - ps->col_start[k]));
  ps->col_count0[k] = -1;
  ++ps->cols_removed;
  presolve_mark_changed(ps, j, 1, 0, clock);
  // The merged column is x_j + x_k/r, so the start moves by x_k/r; a
  // lattice of x_j does not carry over to the sum.
  if (ps->start_x != nullptr) ps->start_x[j] += ps->start_x[k] / r;
  preutil_mip_link->mipvargcd_set_default(ps->var_lattice, j, 'C');
  P.touch();
  return 0;
}

// Merges two half-bounded columns with opposed bounds into one free column
// y = (x_j - b_j) + (x_k - b_k)/r.
int merge_free(ColPair &P) {
  PresolveState *ps = P.ps;
  const int32_t j = P.j, k = P.k;
  const double r = P.r;
  // Each column has one finite bound, and the two hold the sum back in opposite directions, so
  // their combination can take any value. For r = 1 with x_j >= 3 and x_k <= 5, y = (x_j - 3) +
  // (x_k - 5) is unrestricted.
  const bool lj_inf = ps->lb[j] <= -kInf, lk_inf = ps->lb[k] <= -kInf;
  const double bj = lj_inf ? ps->ub[j] : ps->lb[j];
  const double bk = lk_inf ? ps->ub[k] : ps->lb[k];
  ps->col_code[j] = -5;
  ps->col_code[k] = -5;
  int s = presolve_push_dup_record(P.env, ps, 19, j, lj_inf ? 2 : 0, k, r, bj, bk, lk_inf ? 2 : 0);
  if (s != 0) return s;
  // The start value of k is read before k is taken out, because the start of the merged column is
  // computed from it at the end.
  const double xk0 = ps->start_x != nullptr ? ps->start_x[k] : 0.0;
  s = presolve_fix_column_at_bound(P.env, ps, k, lk_inf ? 1 : 0);
  if (s != 0) return s;
  DetClock *clock = clock_of(P.env);
  // Column j is shifted to origin b_j by hand: its remaining bound is dropped, then a_j b_j moves
  // into the right-hand sides and c_j b_j into the offset. The activities need no further update,
  // since with both bounds infinite j adds only to the infinite counts, which a shift does not
  // alter.
  presolve_relax_column_bound(ps, j, lj_inf ? 1 : 0, clock);
  for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t)
    if (ps->row_count[ps->col_rowidx[t]] > 0) ps->rhs[ps->col_rowidx[t]] -= ps->col_value[t] * bj;
  detclock_charge(clock, 2 * uint64_t(ps->col_end[j] - ps->col_start[j]));
  ps->obj_offset += ps->obj[j] * bj;
  // A flag of 2 or more means the column is already on the list, so it is appended once and then
  // flagged 3. Setting the flag without appending would hide the column from later passes.
  if (ps->changes.track_mode != 0 && ps->changes.cols2_flag != nullptr) {
    if (ps->changes.cols2_flag[j] < 2 && ps->changes.cols2_count < ps->col_capacity)
      ps->changes.cols2_list[ps->changes.cols2_count++] = j;
    ps->changes.cols2_flag[j] = 3;
  }
  // The start has to satisfy the definition of y. With r = 2, b_j = 1, b_k = 4, x_j = 3 and x_k =
  // 0 it becomes (3 - 1) + (0 - 4)/2 = 0.
  if (ps->start_x != nullptr) ps->start_x[j] += (xk0 - bk) / r - bj;
  preutil_mip_link->mipvargcd_set_default(ps->var_lattice, j, 'C');
  P.touch();
  return 0;
}

// Pairs whose costs differ: fixes one column when the rows imply the bound
// of the other that would otherwise hold it back.
int implied_free_domination(ColPair &P, double V0, double V1, int nf, bool *acted) {
  PresolveState *ps = P.ps;
  *acted = false;
  // Bit 1 of reduce must allow the use of implied bounds. Equal costs give no preferred direction,
  // and fewer than two finite bounds are settled by the caller's own cases.
  if ((ps->reduce & 1) == 0 || P.differ == 0 || nf < 2) return 0;
  const int32_t j = P.j, k = P.k;
  const double r = P.r;
  DetClock *clock = clock_of(P.env);
  double loj, hij, lok, hik;
  // Mixed-integer presolve also takes the dominated-bound limits.
  const int dual = ps->is_mip ? 1 : 0;
  presolve_implied_column_bounds(ps, j, 'C', 0, ps->lb, ps->ub, &loj, &hij, dual, clock);
  presolve_implied_column_bounds(ps, k, 'C', 0, ps->lb, ps->ub, &lok, &hik, dual, clock);
  const bool LBFj = ps->lb[j] > -kInf, UBFj = ps->ub[j] < kInf;
  const bool LBFk = ps->lb[k] > -kInf, UBFk = ps->ub[k] < kInf;
  // A continuous state drops the partner's implied bound before the other column is fixed, so that
  // from then on the rows alone hold the partner. A mixed-integer state keeps the bound.
  auto relax = [&](int32_t t, bool upper) {
    if (!ps->is_mip) presolve_relax_column_bound(ps, t, upper ? 1 : 0, clock);
  };
  *acted = true;
  // V0 > V1 means that row activity costs more through j than through k, so value should move from
  // j to k. Only k's upper bound could stop that; when the rows imply it, j can go all the way to
  // its bound. For r = 1 and costs 5 and 3, j goes to its lower bound. The second test is the
  // mirror case: j's bound is implied, so k goes to its upper bound. A negative r exchanges the
  // two ends of j.
  if (V0 > V1) {
    if (((r > 0 && LBFj) || (r < 0 && UBFj)) && ps->ub[k] >= hik - 1e-8) {
      relax(k, true);
      return P.fix(j, r > 0 ? 0 : 1);
    }
    if (UBFk && ((r > 0 && loj + 1e-8 >= ps->lb[j]) || (r < 0 && ps->ub[j] >= hij - 1e-8))) {
      relax(j, r < 0);
      return P.fix(k, 1);
    }
  } else {
    if (((r > 0 && UBFj) || (r < 0 && LBFj)) && lok + 1e-8 >= ps->lb[k]) {
      relax(k, false);
      return P.fix(j, r > 0 ? 1 : 0);
    }
    if (LBFk && ((r > 0 && ps->ub[j] >= hij - 1e-8) || (r < 0 && loj + 1e-8 >= ps->lb[j]))) {
      relax(j, r > 0);
      return P.fix(k, 0);
    }
  }
  *acted = false;
  return 0;
}

// Notes x and -x with lower bounds 0 (a split free variable).
int opposite_pair(ColPair &P) {
  PresolveState *ps = P.ps;
  ParallelScan *scan = P.scan;
  const int32_t j = P.j, k = P.k;
  const double s = ps->obj_sense;
  // Nothing is removed here. The pair is only noted, and presolve_opposite_pair_rows looks it up
  // once the scan is over. Without the touched array there is no list to write to.
  if (!(ps->reduce == 2 || ps->reduce == 3) || scan->touched == nullptr) return 0;
  if ((scan->touched[j] & 1) || (scan->touched[k] & 1)) return 0;
  if (ps->ctype != nullptr && ((ps->ctype[j] == 'C') != (ps->ctype[k] == 'C'))) return 0;
  // The pair must look like the two halves of a split free variable: ratio -1, both lower bounds 0
  // and neither cost rewarding an increase, all within 1e-13.
  if (!(std::fabs(P.r + 1) <= 1e-13 && std::fabs(ps->lb[j]) <= 1e-13 &&
        std::fabs(ps->lb[k]) <= 1e-13 && s * ps->obj[j] > -1e-13 && s * ps->obj[k] > -1e-13))
    return 0;
  if (lock_of(ps, j) != 0 || lock_of(ps, k) != 0) return 0;
  if (!(ps->ub[j] - ps->lb[j] > 1e-10 && ps->ub[k] - ps->lb[k] > 1e-10)) return 0;
  // pair_capacity counts pairs while the array holds two integers for each, hence the factors of 2
  // in the growth call. Capacity doubles from 16, so a long scan regrows the array a logarithmic
  // number of times.
  if (scan->list_count >= scan->pair_capacity) {
    int64_t cap = scan->pair_capacity == 0 ? 16 : 2 * scan->pair_capacity;
    if (cap < scan->list_count + 1) cap = scan->list_count + 1;
    if (preutil_grow_i32(P.env, &scan->pairs, 2 * scan->list_count, 2 * scan->pair_capacity,
                         2 * cap) != 0)
      return 1001;
    scan->pair_capacity = cap;
  }
  // The smaller index goes first, so the later search can build its key from two columns without
  // knowing in which order the scan met them.
  scan->pairs[2 * scan->list_count] = j < k ? j : k;
  scan->pairs[2 * scan->list_count + 1] = j < k ? k : j;
  ++scan->list_count;
  return 0;
}

bool is_integer_type(char t) { return t == 'B' || t == 'I'; }

// Two integer columns with equal coefficients: the costlier one is fixed
// when the cheaper can take its amount, or both merge into one integer
// column when their costs agree and the sum of their bounds stays small.
int identical_integers(ColPair &P) {
  PresolveState *ps = P.ps;
  ZLVENV *env = P.env;
  DetClock *clock = clock_of(env);
  const double s = ps->obj_sense;
  // a is the cheaper column under the objective sense and b the costlier one; on a tie a is j. The
  // rules below take b out or merge it into a.
  const int32_t a = s * ps->obj[P.k] < s * ps->obj[P.j] ? P.k : P.j;
  const int32_t b = a == P.j ? P.k : P.j;
  double lo = -kInf, hi = kInf;
  presolve_implied_column_bounds(ps, a, ps->ctype[a], 1, ps->lb, ps->ub, &lo, &hi, 1, clock);
  const double ca = ps->obj[a], cb = ps->obj[b];
  // With equal coefficients any amount of x_b above its lower bound can move to x_a without
  // changing a row, and at no higher cost. That needs a to have no upper bound, or one the rows
  // already imply. With costs 2 and 3, x_b = 4 over a lower bound of 0 becomes 4 more units of
  // x_a.
  if ((ps->ub[a] >= kInf || (ps->ub[a] >= hi - 1e-8 && (ps->reduce & 1) != 0)) &&
      ps->lb[a] >= 0 && ps->lb[b] >= 0) {
    int st = preutil_fix_column(env, ps, b, ps->lb[b]);
    if (st == 0) st = presolve_fix_column_at_bound(env, ps, b, 0);
    P.touch();
    return st;
  }
  const bool all_finite = ps->lb[a] > -kInf && ps->ub[a] < kInf && ps->lb[b] > -kInf &&
                          ps->ub[b] < kInf;
  // The merge keeps both columns' freedom in one integer column, so it needs equal costs and four
  // finite bounds. The limit of 2.1e8 on the sums keeps the merged bounds at a moderate size.
  if (std::fabs(cb - ca) < 1e-10 && all_finite && reformulating(ps) &&
      std::fabs(ps->ub[a] + ps->ub[b]) < 2.1e8 && std::fabs(ps->lb[a] + ps->lb[b]) < 2.1e8) {
    // The upper bound of a is saved before the sums overwrite it, since the record carries it
    // together with b's lower bound.
    const double saved = ps->ub[a];
    ps->lb[a] += ps->lb[b];
    ps->ub[a] += ps->ub[b];
    ps->col_code[a] = -5;
    ps->col_code[b] = -5;
    const int st = presolve_push_dup_record(env, ps, 21, a, 2, b, 1.0, saved, ps->lb[b], 0);
    if (st != 0) return st;
    for (int64_t t = ps->col_start[b]; t < ps->col_end[b]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      if (ps->row_count[i] > 0) {
        --ps->row_count[i];
        // Column b is an integer column, so the integer count drops along with the live count.
        // dominated_rows takes a row as all integer when the two counts agree, and would misjudge
        // the row if one of them lagged behind.
        if (ps->row_int_count != nullptr) --ps->row_int_count[i];
      }
    }
    detclock_charge(clock, 2 * uint64_t(ps->col_end[b] - ps->col_start[b]));
    presolve_mark_changed(ps, a, 1, 0, clock);
    // The sum of two binaries takes the values 0..2.
    if (ps->ctype[a] == 'B') ps->ctype[a] = 'I';
    ps->col_count0[b] = -1;
    ++ps->cols_removed;
    if (ps->start_x != nullptr) ps->start_x[a] += ps->start_x[b];
    preutil_mip_link->mipvargcd_set_default(ps->var_lattice, a, ps->ctype[a]);
    P.touch();
    return 0;
  }
  const bool all_infinite = ps->lb[a] <= -kInf && ps->ub[a] >= kInf && ps->lb[b] <= -kInf &&
                            ps->ub[b] >= kInf;
  // Two free integer columns with equal coefficients and costs are interchangeable, as x_a alone
  // reaches every value of x_a + x_b. Column b is first tightened to [0, 0], so that taking it out
  // at its lower bound means taking it out at zero.
  if (std::fabs(cb - ca) <= 1e-10 && ps->ctype[a] == 'I' && ps->ctype[b] == 'I' && all_infinite &&
      (ps->reduce & 1) != 0) {
    int st = presolve_tighten_column_bounds(env, ps, b, -1, 0, &ps->bounds_tightened, 0.0, 0.0);
    if (st == 0) st = preutil_fix_column(env, ps, b, 0.0);
    if (st == 0) st = presolve_fix_column_at_bound(env, ps, b, 0);
    P.touch();
    return st;
  }
  return 0;
}

// Integer columns j and k where j is a small integer multiple of k: the
// multiplier for the integer column groups. compared becomes 0.
int integer_multiple(ColPair &P, double *multiplier) {
  PresolveState *ps = P.ps;
  *P.compared = 0;
  const int32_t j = P.j, k = P.k;
  // Multipliers are sought for integer columns of a mixed-integer state that are not already
  // linked: lock bit 0x80000 is the one merge_integer_groups sets on members. The column must also
  // have entries in at least 1% of the live rows, which leaves out columns where a linking row
  // would touch little else.
  if (multiplier != nullptr && ps->benders_part == nullptr && ps->is_mip &&
      ps->ctype != nullptr && is_integer_type(ps->ctype[j]) && is_integer_type(ps->ctype[k]) &&
      ((lock_of(ps, j) | lock_of(ps, k)) & 0x80000) == 0 && P.env != nullptr &&
      zlvparams_int_or(P.env, 2145, -1) != 0 &&
      double(ps->col_count0[j]) >= 0.01 * double(ps->nrows - ps->rows_removed)) {
    // The ratio may be approximate here, because presolve_parallel_ratio reports one for columns
    // parallel within 1%; otherwise it is 0 and fails the range test. r = 1.5 has the common
    // divisor 0.5 with 1, passes as 1.5 <= 5 x 0.5, and is rounded to 0.5 x 3 = 1.5. A ratio
    // needing a multiple above 5 gives no multiplier.
    const double r = P.r, ar = std::fabs(r);
    if (ar >= 0.2 && ar <= 5.0) {
      const double m = presolve_mip_link->miputil_gcd2(1.0, ar, 0.01);
      if (m > 0 && std::fmax(1.0, ar) <= 5 * m) *multiplier = m * std::floor(r / m + 0.5);
    }
  }
  return 0;
}

// Removes singleton column y, now given by the record just pushed.
void substitute_out(PresolveState *ps, int32_t y) {
  // The caller must already have moved the column's cost to its replacement, since the cost is
  // cleared here. The row that held the column keeps its count, which is right because both
  // callers drop that row immediately afterwards.
  ps->obj[y] = 0.0;
  if (ps->col_code[y] != -5 && ps->col_code[y] != -8) ps->col_code[y] = -8;
  ps->col_count0[y] = -1;
  ++ps->cols_removed;
}

// Parallel rows (row i = r x row k off their singleton columns) of which at
// least one holds a column with a single live entry.
int singleton_rows(ParallelScan *scan, PresolveState *ps, int32_t i, int32_t k, double r,
                   int32_t *compared) {
  ZLVENV *env = scan->env;
  DetClock *clock = clock_of(env);
  *compared = 0;
  if (ps->ctype == nullptr) return 0;
  // Coefficients and factors are accepted between ts and 1/ts in magnitude, so that dividing by
  // them does not blow up bounds. Numerical emphasis narrows the range from 1e-6..1e6 to
  // 1e-3..1e3.
  const double ts = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ? 1e-3 : 1e-6;
  const int32_t rows[2] = {i, k};
  int32_t y[2] = {-1, -1};
  double sc[2] = {0.0, 0.0};
  for (int h = 0; h < 2; ++h) {
    const int32_t x = rows[h];
    for (int64_t e = ps->row_start[x]; e < ps->row_end[x]; ++e) {
      // Each row may hold at most one singleton. A second one, or a locked one, ends the attempt,
      // because the algebra below solves for a single unknown per row. y stays -1 and sc 0 for a
      // row without any.
      const int32_t c = ps->row_colidx[e];
      if (ps->col_count0[c] != 1) continue;
      if (lock_of(ps, c) != 0 || y[h] >= 0) return 0;
      y[h] = c;
      sc[h] = ps->row_value[e];
    }
    detclock_charge(clock, 2 * uint64_t(ps->row_end[x] - ps->row_start[x]));
  }
  // R[h] is the factor of row h over the other row, so either row can play the part of x in the
  // loops below: off the singletons, row x equals R[x] times row z.
  const double R[2] = {r, 1.0 / r};
  const double b[2] = {ps->rhs[i], ps->rhs[k]};
  auto is_int = [&](int32_t c) { return is_integer_type(ps->ctype[c]); };
  auto near_int = [](double v) { return std::fabs(v - std::floor(v + 0.5)) <= 1e-10; };
  // The row code is set before the entries are dropped. The lambda also drops the counts of the
  // row's columns and sends emptied ones to the column check, so the singleton of that row must be
  // substituted out beforehand.
  auto drop = [&](int32_t row, int32_t code) {
    ps->row_code[row] = code;
    return presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                ps->row_count, ps->col_count0, row, 1, 1);
  };
  // Two equalities: y_z = P y_x + Q in every solution.
  for (int h = 0; h < 2; ++h) {
    const int x = h, z = 1 - h;
    if (ps->sense[rows[x]] != 'E' || ps->sense[rows[z]] != 'E' || y[z] < 0) continue;
    const int32_t yx = y[x], yz = y[z];
    // Eliminating the common part of the two equalities leaves y_z = P y_x + Q. For 2a + 2b + 4y =
    // 10 and a + b + y' = 4 the factor R is 2, so P = 4/2 = 2 and Q = (8 - 10)/2 = -1, that is y'
    // = 2y - 1.
    double P = sc[x] / (sc[z] * R[x]);
    double Q = (R[x] * b[z] - b[x]) / (sc[z] * R[x]);
    double U = 0.0, V = 0.0;
    // The bounds of y_z carry over to y_x by solving y_z = P y_x + Q for y_x; a negative P
    // exchanges the ends, as the next branch shows. U and V are intersected with y_x's own bounds,
    // so y_x ends up no wider than before.
    if (yx >= 0 && P > ts && P < 1 / ts) {
      U = std::fmax(ps->lb[yx], (ps->lb[yz] - Q) / P);
      V = std::fmin(ps->ub[yx], (ps->ub[yz] - Q) / P);
    } else if (yx >= 0 && P < -ts && P > -1 / ts) {
      U = std::fmax(ps->lb[yx], (ps->ub[yz] - Q) / P);
      V = std::fmin(ps->ub[yx], (ps->lb[yz] - Q) / P);
    } else {
      // Without a singleton in row x, y_z is the constant Q. A Q outside the bounds of y_z is not
      // handled here, and the rows stay as they are.
      if (sc[x] != 0.0) return 0;
      if (!(ps->lb[yz] <= Q && Q <= ps->ub[yz])) return 0;
    }
    const char tz = ps->ctype[yz];
    bool ok = true;
    // A binary y_z can be replaced only by an expression that takes just 0 and 1: the binary y_x
    // itself, its complement 1 - y_x, or a constant 0 or 1. P and Q are snapped to the exact
    // values so that no rounding residue enters the costs and records.
    if (tz == 'B') {
      if (yx >= 0) {
        if (ps->ctype[yx] != 'B') ok = false;
        else if (std::fabs(P - 1) <= 1e-10 && std::fabs(Q) <= 1e-10) P = 1, Q = 0;
        else if (std::fabs(P + 1) <= 1e-10 && std::fabs(Q - 1) <= 1e-10) P = -1, Q = 1;
        else ok = false;
      } else if (std::fabs(Q - 1) <= 1e-10) {
        Q = 1;
      } else if (std::fabs(Q) <= 1e-10) {
        Q = 0;
      } else {
        ok = false;
      }
    } else if (tz == 'I') {
      // For an integer y_z every integer y_x has to give an integer result, which needs P and Q to
      // be integral within 1e-10. A continuous y_z needs no such test.
      if (yx < 0) ok = near_int(Q);
      else ok = is_int(yx) && near_int(P) && near_int(Q);
      if (ok) {
        P = std::floor(P + 0.5);
        Q = std::floor(Q + 0.5);
      }
    }
    if (!ok) continue;
    *compared = 1;
    int st = 0;
    // y_x takes over the bounds of y_z before that column disappears; otherwise a later value of
    // y_x could put the recovered y_z outside its bounds.
    if (yx >= 0)
      st = presolve_tighten_column_bounds(env, ps, yx, -1, 1, &ps->bounds_tightened, U, V);
    if (st != 0) return st;
    const int32_t idx = yx;
    const double val = P;
    st = preutil_push_sparse_reduction(env, ps, yz, yx >= 0 ? 1 : 0, &idx, &val, Q, nullptr);
    if (st != 0) return st;
    // Substituting y_z = P y_x + Q splits its cost: with P = 2, Q = -1 and cost 3, y_x gains 6 and
    // the offset loses 3. This must precede substitute_out, which clears the cost of y_z.
    if (yx >= 0) ps->obj[yx] += P * ps->obj[yz];
    ps->obj_offset += Q * ps->obj[yz];
    substitute_out(ps, yz);
    return drop(rows[z], -2);
  }
  // An equality with a singleton bounds that column through an inequality.
  for (int h = 0; h < 2; ++h) {
    const int x = h, z = 1 - h;
    const char sz = ps->sense[rows[z]];
    // Row x is an equality with a singleton of usable size, row z an inequality without one. Row x
    // then expresses the common part through y_x, so row z says nothing beyond a bound on y_x.
    if (!(std::fabs(sc[x]) > 1e-10) || ps->sense[rows[x]] != 'E' || y[z] >= 0 || sz == 'E')
      continue;
    const double Y = sc[x] / R[x];
    if (!(std::fabs(Y) > ts && std::fabs(Y) < 1 / ts)) continue;
    const int32_t yx = y[x];
    // U is the value of y_x at which row z is tight. From a + b + y = 10 and a + b <= 6 follows y
    // >= (10 - 6)/1 = 4. The sense of row z and the sign of Y together decide whether U is a lower
    // or an upper limit.
    const double U = (b[x] - R[x] * b[z]) / sc[x];
    const bool upper = (sz == 'L' && Y < -1e-10) || (sz == 'G' && Y > 1e-10);
    const bool lower = (sz == 'L' && Y > 1e-10) || (sz == 'G' && Y < -1e-10);
    if (upper) {
      // A limit tighter than the present bound becomes the bound before row z is dropped. A looser
      // one means that the bound already implies row z, which then goes without any change to the
      // column.
      if (U < ps->ub[yx] - 1e-10) {
        *compared = 1;
        const int st = presolve_tighten_column_bounds(env, ps, yx, -1, 1, &ps->bounds_tightened,
                                                      ps->lb[yx], U);
        if (st != 0) return st;
        return drop(rows[z], -1);
      }
      if (U > ps->ub[yx] + 1e-10) {
        *compared = 1;
        return drop(rows[z], -1);
      }
    } else if (lower) {
      if (U > ps->lb[yx] + 1e-10) {
        *compared = 1;
        const int st = presolve_tighten_column_bounds(env, ps, yx, -1, 1, &ps->bounds_tightened,
                                                      U, ps->ub[yx]);
        if (st != 0) return st;
        return drop(rows[z], -1);
      }
      if (U < ps->lb[yx] - 1e-10) {
        *compared = 1;
        return drop(rows[z], -1);
      }
    }
  }
  // Two inequalities, one singleton each, written as <= rows.
  if (ps->sense[i] == 'E' || ps->sense[k] == 'E' || y[0] < 0 || y[1] < 0) return 0;
  // Multiplying the >= rows by -1 brings both into the same form, and the ratio, right-hand sides
  // and singleton coefficients follow. Two <= rows restrict the same side only when their ratio is
  // positive, hence the later test on RL.
  const double g[2] = {ps->sense[i] == 'G' ? -1.0 : 1.0, ps->sense[k] == 'G' ? -1.0 : 1.0};
  const double rl = r * g[0] * g[1];
  const double RL[2] = {rl, 1.0 / rl};
  const double bl[2] = {g[0] * b[0], g[1] * b[1]};
  const double sl[2] = {g[0] * sc[0], g[1] * sc[1]};
  for (int h = 0; h < 2; ++h)
    if (!(std::fabs(sl[h]) >= ts && std::fabs(sl[h]) <= 1 / ts)) return 0;
  for (int h = 0; h < 2; ++h) {
    const int x = h, z = 1 - h;
    if (!(RL[x] > 0)) continue;
    const int32_t yx = y[x], yz = y[z];
    // Scaled by RL[x], row z becomes the common part of row x plus f y_z. If the right-hand sides
    // and the scaled bounds agree, the two rows are the same constraint with y_z standing where
    // y_x does, so one of each suffices. Costs of opposite sign would pull the two columns apart
    // and rule this out.
    const double f = RL[x] * sl[z];
    if (ps->obj[yx] * ps->obj[yz] < 0 || std::fabs(bl[x] - RL[x] * bl[z]) > 1e-10) continue;
    const bool lo_ok = (ps->lb[yx] <= -kInf && ps->lb[yz] <= -kInf) ||
                       std::fabs(ps->lb[yx] * sl[x] - f * ps->lb[yz]) <= 1e-10;
    const bool up_ok = (ps->ub[yx] >= kInf && ps->ub[yz] >= kInf) ||
                       std::fabs(ps->ub[yx] * sl[x] - f * ps->ub[yz]) <= 1e-10;
    if (!lo_ok || !up_ok) continue;
    const bool cont = ps->ctype[yx] == 'C' && ps->ctype[yz] == 'C';
    const bool ints = is_int(yx) && is_int(yz) && std::fabs(sl[x] - f) <= 1e-10 &&
                      std::fabs(sl[x] / f - 1) <= 1e-10;
    if (!cont && !ints) continue;
    *compared = 1;
    // m turns y_x into y_z. Rows a + b + 2y <= 6 and a + b + 4y' <= 6 with y in [0, 2] and y' in
    // [0, 1] give f = 4 and m = 2/4, so y' = 0.5y. Integer columns are taken only with m = 1,
    // which keeps the recovered value integral.
    const double m = ints ? 1.0 : sl[x] / f;
    const int st = preutil_push_sparse_reduction(env, ps, yz, 1, &yx, &m, 0.0, nullptr);
    if (st != 0) return st;
    ps->obj[yx] += m * ps->obj[yz];
    substitute_out(ps, yz);
    return drop(rows[z], -3);
  }
  return 0;
}

// Rows i and k of one pattern over integer columns that are not parallel:
// written as >= rows, one may imply the other (nonnegative columns and
// coefficient-wise dominance) or both may say "at least one" of a set of
// binaries. The implied row goes with row code -1.
int dominated_rows(ParallelScan *scan, PresolveState *ps, int32_t i, int32_t k,
                   int32_t *compared) {
  ZLVENV *env = scan->env;
  DetClock *clock = clock_of(env);
  // Equal counts mean that every live entry belongs to an integer column. Equalities are left out
  // because the dominance argument works in one direction only.
  if (ps->row_count[i] < 2 || ps->row_int_count == nullptr ||
      ps->row_count[i] != ps->row_int_count[i] || ps->sense[i] == 'E' || ps->sense[k] == 'E')
    return 0;
  // A sign of -1 turns a <= row into a >= row. The stored coefficients stay untouched; the sign is
  // applied to each value as it is read.
  const double O = ps->sense[i] == 'G' ? 1.0 : -1.0, Q = ps->sense[k] == 'G' ? 1.0 : -1.0;
  const double t = O * ps->rhs[i], u = Q * ps->rhs[k];
  bool nonneg = true, a_le_b = true, b_le_a = true, binary = true, a_one = true, b_one = true;
  double min_a = kInf, min_b = kInf;
  int64_t p = scan->line_start[i], q = scan->line_start[k];
  const int64_t pe = scan->line_end[i], qe = scan->line_end[k];
  while (true) {
    while (p < pe && ps->col_count0[scan->line_index[p]] < 0) ++p;
    while (q < qe && ps->col_count0[scan->line_index[q]] < 0) ++q;
    if (p >= pe || q >= qe) break;
    const int32_t j = scan->line_index[p];
    // The rows are walked side by side in storage order, so the same live columns must appear in
    // the same order. Any mismatch, here or as a leftover entry after the loop, gives up without a
    // change.
    if (scan->line_index[q] != j) return 0;
    const double al = O * scan->line_value[p], be = Q * scan->line_value[q];
    nonneg = nonneg && ps->lb[j] >= 0;
    a_le_b = a_le_b && al <= be;
    b_le_a = b_le_a && be <= al;
    binary = binary && ps->ctype != nullptr && ps->ctype[j] == 'B';
    a_one = a_one && std::fabs(al - 1.0) <= 1e-13;
    b_one = b_one && std::fabs(be - 1.0) <= 1e-13;
    min_a = std::fmin(min_a, al);
    min_b = std::fmin(min_b, be);
    ++p;
    ++q;
  }
  detclock_charge(clock, 3 * uint64_t(pe - scan->line_start[i] + qe - scan->line_start[k]));
  if (p < pe || q < qe) return 0;
  int32_t drop = -1;
  // With nonnegative columns, smaller coefficients and a larger right-hand side make the stronger
  // >= row: 2x + 3y >= 5 implies 2x + 4y >= 4. The binary cases compare x + y >= 1 with a row such
  // as 3x + 4y >= 3, where one member set to 1 is enough and none is too few. Both rows then say
  // the same, and the one with unit coefficients goes.
  if (nonneg && a_le_b && t >= u) drop = k;
  else if (nonneg && b_le_a && t <= u) drop = i;
  else if (binary && a_one && std::fabs(t - 1.0) <= 1e-13 && u > 1 && min_b >= u) drop = i;
  else if (binary && b_one && std::fabs(u - 1.0) <= 1e-13 && t > 1 && min_a >= t) drop = k;
  if (drop < 0) return 0;
  *compared = 1;
  ps->row_code[drop] = -1;
  return presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                              ps->row_count, ps->col_count0, drop, 1, 1);
}

}  // namespace

double presolve_pattern_hash(const int32_t *other_count, int64_t n, const int32_t *indices,
                             int32_t threshold) {
  // The sums depend on which live indices occur, not on the values. Indices 0 and 2 give s1 = 4
  // and s2 = 1.3333, a hash of about 3.1547. Different patterns may collide, so a match is just a
  // reason to compare. Adding in another order can change the last bits, and lines whose entries
  // are stored in different orders may miss each other.
  double s1 = 0.0, s2 = 0.0;
  for (int64_t t = 0; t < n; ++t) {
    const int32_t i = indices[t];
    // With threshold 1, entries in lines holding a single live entry are left out, which lets rows
    // that differ only in their singleton columns hash alike. The threshold must agree with
    // skip_singletons in presolve_parallel_ratio.
    if (other_count[i] <= threshold) continue;
    s1 += double(i) + 1.0;
    s2 += 1.0 / (double(i) + 1.0);
  }
  return std::sqrt(s1) + std::sqrt(s2);
}

bool presolve_parallel_ratio(const int64_t *start, const int64_t *end, const int32_t *index,
                             const double *value, const int32_t *other_count, int32_t a,
                             int32_t b, int skip_singletons, double *ratio, int32_t *matched,
                             DetClock *clock) {
  // Skipping singletons raises the count an entry's crossing line must exceed from 0 to 1. Removed
  // lines have counts of zero or below and are passed over in both modes.
  const int32_t t = skip_singletons ? 1 : 0;
  int64_t p = start[a], q = start[b];
  const int64_t pe = end[a], qe = end[b];
  auto next = [&](int64_t &x, int64_t xe) {
    while (x < xe && other_count[index[x]] <= t) ++x;
  };
  *ratio = 0.0;
  *matched = 0;
  next(p, pe);
  next(q, qe);
  detclock_charge(clock, 2 * uint64_t((pe - p) + (qe - q)) + 2);
  // Both lines need a live entry to give a first ratio. Entries are matched by position among the
  // live ones, so the two lines must store their common indices in the same order.
  if (p >= pe || q >= qe || index[p] != index[q]) return false;
  // Only the smallest and largest quotient are kept. The lines are parallel when these two agree,
  // which needs a single pass and no storage.
  double lo = value[p] / value[q], hi = lo;
  ++p;
  ++q;
  for (;;) {
    next(p, pe);
    next(q, qe);
    if (p >= pe || q >= qe) break;
    if (index[p] != index[q]) return false;
    const double x = value[p] / value[q];
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
    ++p;
    ++q;
  }
  // Lines of equal count run out together; one left over means the
  // patterns differ.
  if (p < pe || q < qe) return false;
  *matched = 1;
  // Quotients of both signs leave the ratio at 0, though matched is already 1 so that the row test
  // can still look for dominance.
  if (lo * hi < 0) return false;
  // There are two tolerances. Within 1% the midpoint is handed out as an approximate ratio, which
  // integer_multiple uses, but the result is true only within 1e-10. Quotients 2.00 and 2.01 set
  // the ratio to 2.005 and return false.
  const double d = std::fabs(1.0 - hi / lo);
  if (d <= 0.01) *ratio = 0.5 * (lo + hi);
  return d <= 1e-10;
}

int presolve_push_dup_record(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t index,
                             int32_t flag_a, int32_t other, double ratio, double value_a,
                             double value_b, int32_t flag_b) {
  if (ps->is_mip) {
    // The mixed-integer record has no slot for flag_b and puts a marker in front: -3 for kind 21
    // and -4 otherwise. Calls made here in a mixed-integer state use kinds 21 and 19, and for 19
    // the missing flag follows from flag_a and the sign of the ratio, because the two bounds are
    // opposed.
    AuxReductionRecord *r = nullptr;
    const int s = preutil_link_aux_reduction(env, ps, 3, &r);
    if (s != 0) return s;
    r->column = index;
    r->count = 3;
    r->value = 0.0;
    r->indices[0] = kind == 21 ? -3 : -4;
    r->indices[1] = flag_a;
    r->indices[2] = other;
    r->values[0] = value_a;
    r->values[1] = value_b;
    r->values[2] = ratio;
    return 0;
  }
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, 3, &r, kind, index, 0.0, 0.0, 0.0, 3);
  if (s != 0) return s;
  // The index order differs from the mixed-integer layout above: both flags come first, then the
  // other line. Whoever reads the records must know which kind of state wrote them.
  r->indices[0] = flag_a;
  r->indices[1] = flag_b;
  r->indices[2] = other;
  r->values[0] = value_a;
  r->values[1] = value_b;
  r->values[2] = ratio;
  return 0;
}

int presolve_dupcol_pair(ParallelScan *scan, int32_t j, int32_t k, int32_t *compared,
                         double *multiplier) {
  PresolveState *ps = state_of(scan);
  ZLVENV *env = scan->env;
  DetClock *clock = clock_of(env);
  *compared = 0;
  if (multiplier != nullptr) *multiplier = 0.0;
  // Only the low 18 lock bits keep a column out of the test. The bits set by merge_integer_groups,
  // 0x40000 and 0x80000, lie above them, so linked columns can still be found to be duplicates.
  if (((lock_of(ps, j) | lock_of(ps, k)) & 0x3ffff) != 0) {
    detclock_charge(clock, 1);
    return 0;
  }
  // Columns whose bounds have met are left out. Their pair counts as not compared, which makes
  // chain() end an open group at this point.
  if (ps->lb[j] >= ps->ub[j] || ps->lb[k] >= ps->ub[k]) {
    detclock_charge(clock, 1);
    return 0;
  }
  *compared = 1;
  ColPair P{scan, ps, env, j, k, 0.0, 0, compared};
  int32_t matched = 0;
  const bool parallel = presolve_parallel_ratio(scan->line_start, scan->line_end,
                                                scan->line_index, scan->line_value,
                                                ps->row_count, j, k, 0, &P.r, &matched, clock);
  if (!parallel) return integer_multiple(P, multiplier);
  // The bound and cost rules further down move arbitrary amounts between the columns and hold only
  // if both are continuous. With an integer column involved, the choices are identical integer
  // columns, a multiplier for grouping, and a noted opposite pair.
  if (ps->is_mip && ps->ctype != nullptr && !(ps->ctype[j] == 'C' && ps->ctype[k] == 'C')) {
    if (is_integer_type(ps->ctype[j]) && is_integer_type(ps->ctype[k]) &&
        std::fabs(P.r - 1.0) < 1e-10) {
      P.r = 1.0;
      return identical_integers(P);
    }
    const int st = integer_multiple(P, multiplier);
    if (st != 0) return st;
    return opposite_pair(P);
  }
  const double cj = ps->obj[j], ck = ps->obj[k];
  double r = P.r;
  double cr;
  const bool bj = std::fabs(cj) > 1e-10, bk = std::fabs(ck) > 1e-10;
  // The cost is treated like one more row whose quotient must match r. Two zero costs match by
  // definition; if just one is zero the quotient is set to 2r, which is certain to differ. With r
  // = 2, costs 4 and 2 agree, while 4 and 0 do not.
  if (bj && bk) cr = cj / ck;
  else if (bj || bk) cr = 2 * r;
  else cr = r;
  const double lo = r < cr ? r : cr, hi = r < cr ? cr : r;
  const double d = std::fabs(1.0 - hi / lo);
  if (r * cr >= 0 && d <= 1e-10) {
    P.differ = 0;
    P.r = r = 0.5 * (lo + hi);
  } else {
    // Costs that differ by less than 100 times the optimality tolerance count as nearly equal.
    // Such a difference may still decide where a column is fixed, but it is not enough to call the
    // problem unbounded.
    P.differ = d >= 100 * ps->opt_tol ? 1 : 2;
  }
  const double s = ps->obj_sense;
  const double V0 = s * cj / r, V1 = s * ck;
  const bool LBFj = ps->lb[j] > -kInf, UBFj = ps->ub[j] < kInf;
  const bool LBFk = ps->lb[k] > -kInf, UBFk = ps->ub[k] < kInf;
  const int nf = int(LBFj) + int(UBFj) + int(LBFk) + int(UBFk);
  const bool exact = P.differ == 0;
  bool to16 = false;
  // The cases go by the number of finite bounds among the four. to16 sends a pair that its case
  // could not settle on to the implied bounds. A state with a block partition skips all of this
  // and can only have the pair noted.
  if (ps->benders_part == nullptr) {
    if (nf == 4) {
      if (exact && reformulating(ps)) return merge_finite(P);
      to16 = true;
    } else if (nf == 3) {
      const bool j_both = LBFj && UBFj;
      // t has both bounds and u a single one, so u can take over any amount in one direction,
      // given by dir. For equal costs, r = 1, t in [0, 5] and u >= 0, t goes to 0 and u grows by
      // what t gave up.
      const int32_t t = j_both ? j : k, u = j_both ? k : j;
      const double dir = ps->ub[u] >= kInf ? 1.0 : -1.0;
      if (exact) return P.fix(t, dir * r > 0 ? 0 : 1);
      // With differing costs t can be fixed only if moving its value to u also pays; dd turns the
      // comparison into the direction in which u is free. Otherwise cost and freedom point
      // opposite ways, and the implied bounds get a try.
      const double sr = r > 0 ? 1.0 : -1.0;
      const double dd = u == j ? dir * sr : dir;
      if (P.V(t, V0, V1) * dd > P.V(u, V0, V1) * dd) {
        const bool lbu = ps->lb[u] > -kInf, ubu = ps->ub[u] < kInf;
        return P.fix(t, (r < 0 && lbu) || (r > 0 && ubu) ? 1 : 0);
      }
      *compared = 0;
      to16 = true;
    } else if (nf == 2) {
      if (LBFj && UBFj) {
        // The other column is free and makes up for any value of this one. With equal costs either
        // bound will do, and the one smaller in magnitude keeps the shift of the right-hand sides
        // small. With differing costs the boxed column goes to its upper bound when it is the
        // cheaper source of activity, and a negative ratio turns this around for j.
        if (exact) return P.fix(j, std::fabs(ps->lb[j]) > std::fabs(ps->ub[j]) ? 1 : 0);
        if (r > 0) return P.fix(j, V1 > V0 ? 1 : 0);
        return P.fix(j, V0 > V1 ? 1 : 0);
      }
      if (LBFk && UBFk) {
        if (exact) return P.fix(k, std::fabs(ps->lb[k]) > std::fabs(ps->ub[k]) ? 1 : 0);
        return P.fix(k, V0 > V1 ? 1 : 0);
      }
      // Aligned bounds limit the pair's activity from the same side, as x_j >= 0 and x_k >= 0 do
      // for r = 1, or x_j >= 0 and x_k <= 0 for r = -1. One column can then rest at its bound
      // while the other supplies whatever the rows need.
      const bool aligned = (r > 0 && LBFj == LBFk) || (r < 0 && LBFj != LBFk);
      if (aligned) {
        double X0, X1;
        if (exact) {
          const double bj0 = LBFj ? ps->lb[j] : ps->ub[j];
          const double bk0 = LBFk ? ps->lb[k] : ps->ub[k];
          X0 = V0 * r * bj0;
          X1 = V1 * r * bk0;
        } else {
          X0 = V0;
          X1 = V1;
          if (LBFk) {
            X0 = -X0;
            X1 = -X1;
          }
        }
        return P.fix_finite(X1 < X0 ? k : j);
      }
      if (!exact) {
        // The bounds are opposed, so both columns can run away together while the rows stay
        // unchanged. g > 0 means that this lowers the cost at a fixed rate. It counts as proof of
        // unboundedness only if the costs differ strongly; a nearly equal pair is passed on
        // instead.
        double g = V0 - V1;
        if (UBFk) g = -g;
        if (g > 0 && P.differ == 1) return P.unbounded();
        *compared = 0;
        to16 = true;
      } else if (reformulating(ps)) {
        return merge_free(P);
      } else {
        to16 = true;
      }
    } else if (nf == 1) {
      const int32_t t = LBFj || UBFj ? j : k, u = t == j ? k : j;
      if (exact) return P.fix_finite(t);
      const bool LBFt = ps->lb[t] > -kInf, UBFt = ps->ub[t] < kInf;
      // t has the only finite bound and u is free, so t can leave its bound without limit while u
      // offsets it. With r = 1, minimisation, j >= 0 and scaled costs 1 and 3, raising x_j and
      // lowering x_k saves 2 per unit without end. If there is nothing to gain, or the difference
      // is slight, t is fixed at its bound.
      bool gains;
      if (r > 0 || t == k)
        gains = (LBFt && P.V(u, V0, V1) > P.V(t, V0, V1)) ||
                (UBFt && P.V(t, V0, V1) > P.V(u, V0, V1));
      else
        gains = (LBFj && V0 > V1) || (UBFj && V1 > V0);
      if (gains && P.differ == 1) return P.unbounded();
      if (gains) *compared = 0;
      return P.fix_finite(t);
    } else {
      // Neither column has a bound. With equal costs k is redundant and leaves at zero; with
      // strongly different costs the pair can be traded without end.
      if (exact) return P.fix(k, 2);
      if (P.differ == 1) return P.unbounded();
      *compared = 0;
      to16 = true;
    }
  }
  if (to16) {
    bool acted = false;
    // This runs after the bound cases because it needs activities and computes implied bounds for
    // both columns, which costs more than the tests above. A pair it acted on must not go on to
    // opposite_pair.
    const int st = implied_free_domination(P, V0, V1, nf, &acted);
    if (st != 0 || acted) return st;
  }
  return opposite_pair(P);
}

int presolve_duprow_pair(ParallelScan *scan, int32_t i, int32_t k, int32_t *compared,
                         double *multiplier) {
  PresolveState *ps = state_of(scan);
  ZLVENV *env = scan->env;
  DetClock *clock = clock_of(env);
  *compared = 1;
  if (multiplier != nullptr) *multiplier = 0.0;
  double r = 0.0;
  int32_t matched = 0;
  // When singleton counts are supplied, the rows are compared without their singleton columns, the
  // same rule by which they were hashed. The pair then goes to singleton_rows if either row has
  // such a column, since dropping a row as a plain duplicate would ignore it.
  const bool parallel = presolve_parallel_ratio(
      scan->line_start, scan->line_end, scan->line_index, scan->line_value, ps->col_count0, i,
      k, scan->singleton_count != nullptr, &r, &matched, clock);
  const bool singles = scan->singleton_count != nullptr &&
                       (scan->singleton_count[i] > 0 || scan->singleton_count[k] > 0);
  if (!parallel) {
    *compared = 0;
    // Equal patterns with different ratios can still hold a dominated row. The rows must be free
    // of singletons here, because those were skipped in the match and are absent from the
    // evidence.
    if (matched != 0 && ps->is_mip && (ps->mask3 & (1ULL << 32)) == 0 && !singles)
      return dominated_rows(scan, ps, i, k, compared);
    return 0;
  }
  if (singles) return singleton_rows(scan, ps, i, k, r, compared);
  // Row k is scaled to row i, so both limits apply to the same expression and their difference
  // decides. x + y <= 4 and 2x + 2y <= 10 give r = 0.5 and d = 4 - 5 = -1: row i is the tighter
  // one and row k goes.
  const double d = ps->rhs[i] - r * ps->rhs[k];
  const int where = d > 1e-10 ? 0 : d < -1e-10 ? 2 : 1;  // above, equal, below
  const char si = ps->sense[i];
  char sk = ps->sense[k];
  // A negative ratio reverses the inequality of row k. The changed sense is local; ps->sense[k]
  // keeps the original, which the record further down needs.
  if (r < 0) sk = sk == 'L' ? 'G' : sk == 'G' ? 'L' : sk;
  enum { Inc, RemI, RemK, Range, MakeE };
  int act;
  auto pick = [&](int a, int e, int b) { return where == 0 ? a : where == 1 ? e : b; };
  // Each line lists the outcome for row i's limit above, equal to and below the scaled limit of
  // row k. A <= row over a >= row shows the pattern: above leaves a range, equal makes an
  // equality, below is a contradiction.
  if (si == 'E' && sk == 'E') act = pick(Inc, RemK, Inc);
  else if (si == 'E' && sk == 'L') act = pick(Inc, RemK, RemK);
  else if (si == 'E' && sk == 'G') act = pick(RemK, RemK, Inc);
  else if (si == 'L' && sk == 'L') act = pick(RemI, RemI, RemK);
  else if (si == 'L' && sk == 'E') act = pick(RemI, RemI, Inc);
  else if (si == 'L' && sk == 'G') act = pick(Range, MakeE, Inc);
  else if (si == 'G' && sk == 'G') act = pick(RemK, RemI, RemI);
  else if (si == 'G' && sk == 'E') act = pick(Inc, RemI, RemI);
  else if (si == 'G' && sk == 'L') act = pick(Inc, MakeE, Range);
  else {
    *compared = 0;
    return 0;
  }
  auto remove = [&](int32_t x) {
    return presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                ps->row_count, ps->col_count0, x, 1, 1);
  };
  switch (act) {
    case RemI: return remove(i);
    case RemK: return remove(k);
    case Range:
      // The range cannot be built during the scan, because it needs a new column and the matrix
      // copies are in use. The pair is noted for presolve_merge_parallel_rows. Without the arrays
      // both rows stay as they are.
      if (scan->first_rows != nullptr) {
        scan->first_rows[scan->list_count] = i;
        scan->second_rows[scan->list_count] = k;
        scan->pair_ratios[scan->list_count] = r;
        ++scan->list_count;
      }
      *compared = 0;
      return 0;
    case MakeE: {
      // The two inequalities meet in one value, so row i becomes an equality and row k is
      // redundant. The record takes both original senses: si was read before the change, and row
      // k's comes from the state rather than the flipped copy.
      ps->row_code[k] = -3;
      int s = 0;
      if (!ps->is_mip)
        s = presolve_push_dup_record(env, ps, 22, i, int32_t(uint8_t(si)), k, r, 0.0, 0.0,
                                     int32_t(uint8_t(ps->sense[k])));
      ps->sense[i] = 'E';
      // Row i is queued as well as flagged: a changed flag on a row missing
      // from the list would keep every later pass from listing it again.
      if (ps->changes.track_mode != 0 && ps->changes.rows2_flag != nullptr) {
        if (ps->changes.rows2_flag[i] < 2 && ps->changes.rows2_count < ps->row_capacity)
          ps->changes.rows2_list[ps->changes.rows2_count++] = i;
        ps->changes.rows2_flag[i] = 3;
      }
      if (s != 0) return s;
      return remove(k);
    }
    default:
      break;
  }
  // The two limits were told apart at 1e-10, but a contradiction has to exceed the feasibility
  // tolerance. A gap between the two leaves both rows in place and reports no error.
  if (std::fabs(d) <= ps->feas_tol) return 0;
  // Rows added during presolve sit behind the original ones, so an index below own belongs to a
  // row whose name may be shown. The status is 1117 either way.
  const int32_t own = ps->nrows - ps->rows_added;
  if (env != nullptr && messages_on(env, ps) && i < own && k < own) {
    char b1[32], b2[32];
    message_printf(env, env_results_channel(env),
                   "Constraints '%.255s' and '%.255s' are inconsistent.\n",
                   util_rowname_or_default(ps->row_names, ps->nrows, i, b1),
                   util_rowname_or_default(ps->row_names, ps->nrows, k, b2));
  }
  return 1117;
}

int presolve_parallel_candidates(ZLVENV *env, int32_t *use, int32_t *n_candidates,
                                 int32_t *candidates, int32_t n_lines, int32_t n_other,
                                 int32_t n_changed, const int32_t *changed,
                                 const int64_t *line_start, const int64_t *line_end,
                                 const int32_t *line_index, const int64_t *other_start,
                                 const int64_t *other_end, const int32_t *other_index,
                                 int32_t *line_count, int32_t *other_count, int cover_test) {
  *use = 0;
  *n_candidates = 0;
  // A list pays off only for few changes. The integer division also means that a problem with
  // fewer than 10 lines always declines, even with no changed line, and use = 0 tells the caller
  // to scan every line.
  if (n_changed >= n_lines / 10) return 0;
  if (int64_t(n_other) + 10 < 0 || int64_t(n_lines) + 10 < 0 ||
      int64_t(n_other) + 10 > 0x3fffffff)
    return 0;
  DetClock *clock = clock_of(env);
  Allocator *a = env->allocator;
  int32_t *touched = alloc_n<int32_t>(a, n_other);
  int32_t *dropped = cover_test ? alloc_n<int32_t>(a, n_lines) : nullptr;
  if (touched == nullptr || (cover_test && dropped == nullptr)) {
    zlvsys_free(a, &touched);
    zlvsys_free(a, &dropped);
    return 1001;
  }
  // Counts double as marks. A count on either side cannot exceed the number of lines on the other,
  // so subtracting that number plus 10 makes it negative, and adding the same amount restores it.
  // With 100 lines a count of 7 becomes -103 and later 7 again. Every mark must be undone before
  // returning.
  const int32_t mark_o = n_lines + 10, mark_l = n_other + 10;
  int32_t nt = 0, nc = 0, nd = 0;
  uint64_t work = 0;
  bool decline = false;
  for (int32_t t = 0; t < n_changed && !decline; ++t) {
    const int32_t L = changed[t];
    if (L < 0 || L >= n_lines || line_count[L] <= 0) continue;
    for (int64_t e = line_start[L]; e < line_end[L]; ++e) {
      const int32_t o = line_index[e];
      // A crossing line with one live entry connects the changed line to nothing. The same test
      // passes over lines already marked, whose counts are negative, so each is listed once and
      // touched cannot overflow.
      if (o < 0 || o >= n_other || other_count[o] <= 1) continue;
      other_count[o] -= mark_o;
      touched[nt++] = o;
    }
    work += 3 * uint64_t(line_end[L] - line_start[L]);
    // Once the changed lines reach more than a fifth of the crossing lines, the list would
    // approach a full scan. The marks set so far are still removed at the end.
    if (nt > n_other / 5) decline = true;
  }
  if (!decline) {
    for (int32_t t = 0; t < n_changed; ++t) {
      const int32_t L = changed[t];
      if (L < 0 || L >= n_lines || line_count[L] <= 0) continue;
      line_count[L] -= mark_l;
      candidates[nc++] = L;
    }
    for (int32_t t = 0; t < nt; ++t) {
      const int32_t o = touched[t];
      // Each crossing line touched by a change leads to the lines it meets. Those not marked yet
      // are the possible new partners of a changed line; the changed lines themselves were listed
      // and marked first.
      for (int64_t e = other_start[o]; e < other_end[o]; ++e) {
        const int32_t L = other_index[e];
        if (L < 0 || L >= n_lines || line_count[L] <= 0) continue;
        bool keep = true;
        if (cover_test) {
          // A line with an entry in an untouched live line cannot be
          // parallel to a changed one.
          for (int64_t f = line_start[L]; f < line_end[L] && keep; ++f) {
            const int32_t q = line_index[f];
            // Touched crossing lines are negative by now, so a positive count belongs to a live
            // one that no changed line was marked through.
            if (q >= 0 && q < n_other && other_count[q] > 0) keep = false;
          }
          work += 2 * uint64_t(line_end[L] - line_start[L]);
        }
        // The line is marked even when it fails the cover test, so that other touched lines do not
        // examine it again. That is why rejected lines are collected in dropped: their counts must
        // be restored as well.
        line_count[L] -= mark_l;
        if (keep) candidates[nc++] = L;
        else dropped[nd++] = L;
      }
      work += 2 * uint64_t(other_end[o] - other_start[o]);
    }
    for (int32_t t = 0; t < nc; ++t) line_count[candidates[t]] += mark_l;
    for (int32_t t = 0; t < nd; ++t) line_count[dropped[t]] += mark_l;
  }
  // This runs on the declining path too, because the first loop may have marked crossing lines
  // before it gave up.
  for (int32_t t = 0; t < nt; ++t) other_count[touched[t]] += mark_o;
  zlvsys_free(a, &touched);
  zlvsys_free(a, &dropped);
  detclock_charge(clock, work + 2 * uint64_t(nt + nc + nd));
  if (decline) return 0;
  *use = 1;
  *n_candidates = nc;
  return 0;
}

namespace {

// State of one scan over all buckets. bucket() sorts a bucket and cuts it into runs of equal keys,
// the length of a run picks pair tests, all_pairs or chain, and each of them goes through test().
// Removals show up at once in line_count, so liveness has to be asked again after every test.
struct Walk {
  ParallelScan *scan;
  PresolveState *ps;
  int kind;
  int32_t *line_count;
  const int32_t *other_count;
  const double *values;
  double *key;   // pattern hash, then value hash
  double *key2;  // second key of the chain method
  DetClock *clock;
  uint64_t seed;

  // Group recording (columns only): closed groups of integer columns that
  // are integer multiples of one another, with their multipliers.
  bool groups = false;
  int32_t *gbound = nullptr;  // n_groups + 1 boundaries into gmem
  int32_t *gmem = nullptr;
  double *gmult = nullptr;
  int32_t n_groups = 0, n_members = 0, member_cap = 0;
  int32_t open_at = 0;  // first member of the open group

  bool live(int32_t L) const { return line_count[L] > 0; }
  int test(int32_t a, int32_t b, double *mult = nullptr, int32_t *cmp = nullptr) {
    int32_t compared = 0;
    double m = 0.0;
    // A multiplier is requested only while groups are recorded and the caller can use it. The null
    // pointer otherwise passed makes integer_multiple skip its search.
    const int s = kind == 0 ? presolve_dupcol_pair(scan, a, b, &compared,
                                                  groups && mult != nullptr ? &m : nullptr)
                            : presolve_duprow_pair(scan, a, b, &compared, nullptr);
    if (mult != nullptr) *mult = m;
    if (cmp != nullptr) *cmp = compared;
    return s;
  }
  void join(int32_t L, double m) {
    if (n_members < member_cap) {
      gmem[n_members] = L;
      gmult[n_members++] = m;
    }
  }
  // Closes the open group: kept with two members or more.
  void close() {
    // The new boundary closes the group and opens the next at the same position. A group with
    // fewer than two members is discarded by moving the end of the member list back to its start.
    if (n_members - open_at >= 2) {
      gbound[++n_groups] = n_members;
      open_at = n_members;
    } else {
      n_members = open_at;
    }
  }

  // Each live line against each later live one.
  int all_pairs(int32_t *run, int32_t n) {
    // The fixed arrays limit this method to runs of at most six lines; bucket() calls it for four
    // to six.
    double mult[6] = {};
    bool taken[6] = {};
    for (int32_t p = 0; p < n; ++p) {
      for (int32_t t = 0; t < n; ++t) mult[t] = 0.0;
      // A test may remove either line, so p is checked before every comparison, not just once per
      // row of the loop.
      for (int32_t q = p + 1; q < n && live(run[p]); ++q) {
        if (!live(run[q])) continue;
        double m = 0.0;
        const int s = test(run[p], run[q], &m);
        if (s != 0) return s;
        if (groups && m != 0.0) {
          // test() gives the multiplier of p over q, while the group is written in units of p. If
          // column p is twice column q, then p gets 1 and q gets 0.5. taken keeps a column from
          // entering a second group.
          mult[q] = 1.0 / m;
          mult[p] = 1.0;
        }
      }
      if (!groups) continue;
      int32_t cnt = 0;
      for (int32_t t = 0; t < n; ++t)
        if (mult[t] != 0.0 && !taken[t] && live(run[t])) ++cnt;
      if (cnt < 2) continue;
      for (int32_t t = 0; t < n; ++t)
        if (mult[t] != 0.0 && !taken[t] && live(run[t])) {
          join(run[t], mult[t]);
          taken[t] = true;
        }
      close();
    }
    return 0;
  }

  void value_hash(int32_t *run, int32_t n) {
    for (int32_t t = 0; t < n; ++t) {
      const int32_t L = run[t];
      // Every line starts from the same seed, so equal positions in different lines get equal
      // weights. That is what lets parallel lines reach the same sum.
      uint64_t state = seed;
      double p = 0.0, sum = 0.0;
      bool first = true;
      for (int64_t e = scan->line_start[L]; e < scan->line_end[L]; ++e) {
        if (other_count[scan->line_index[e]] <= 0) continue;
        const double v = scan->line_value[e];
        if (first) {
          // Dividing by the first live value removes the scale, so lines that are multiples of one
          // another hash alike whatever their ratio. The first entry would always give 1 and is
          // left out of the sum.
          p = v;
          first = false;
          continue;
        }
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The weights lie between 1.1 and 2.1. Positive and negative quotients are mapped by
        // different formulas, both with positive results, so terms of opposite sign cannot cancel.
        const double w = double((state >> 32) & 0x7fffffffULL) * (1.0 / 2147483648.0) + 1.1;
        const double q = v / p;
        sum += q > 0 ? w * (q + 1) : w * w * (2 - q);
      }
      key[L] = sum;
      detclock_charge(clock, 3 * uint64_t(scan->line_end[L] - scan->line_start[L]));
    }
    sort_idx_by_dbl_asc(n, key, run, clock);
    // Rounding gives parallel lines slightly different sums, while bucket() looks for exactly
    // equal keys. Neighbours within a relative 1e-10 therefore take over the key of their
    // predecessor.
    for (int32_t t = 1; t < n; ++t) {
      const double a = key[run[t - 1]], b = key[run[t]];
      const double diff = b - a;
      const double m = b > 1.0 ? b : 1.0;
      if (diff > 0 && diff < m * 1e-10) key[run[t]] = a;
    }
  }

  int chain(int32_t *run, int32_t n) {
    for (int32_t t = 0; t < n; ++t) {
      const int32_t L = run[t];
      const double a = first_live(scan, other_count, L);
      // Rows are ordered by the side they limit once the first coefficient is made positive,
      // equalities in the middle. x + y <= 4 and -x - y >= -4 both get -1, so rows that limit the
      // same side become neighbours.
      if (kind == 1) {
        const char s = ps->sense[L];
        double g = a > 0 ? 1.0 : -1.0;
        if (s == 'L') g = -g;
        if (s == 'E') g = 0.0;
        key2[L] = g;
      } else {
        // Columns are ordered by cost per unit of their first live coefficient. Those with equal
        // scaled cost end up side by side, where one test can remove or merge them.
        key2[L] = a != 0.0 ? values[L] / a : 0.0;
      }
    }
    if (kind == 0 && ps->is_mip && ps->ctype != nullptr) {
      // W is the largest magnitude any column's cost key has, and integer columns get a key beyond
      // it, signed by their first coefficient. Continuous columns thus stay together in the
      // middle, and integer columns with the same cost and coefficient get equal keys.
      double W = 0.0;
      for (int32_t t = 0; t < n; ++t) W = std::fmax(W, std::fabs(key2[run[t]]));
      for (int32_t t = 0; t < n; ++t) {
        const int32_t L = run[t];
        if (ps->ctype[L] == 'C') continue;
        const double a = first_live(scan, other_count, L), c = ps->obj[L];
        double v = W + 1 + std::fabs(c) + std::fabs(a) + (a != 0.0 ? 1.0 / std::fabs(a) : 0.0);
        key2[L] = a < 0 ? -v : v;
      }
    }
    sort_idx_by_dbl_asc(n, key2, run, clock);
    // R is the line the next one is tested against. It moves on to the newest line still alive, so
    // a run of n lines needs at most n - 1 tests here instead of one for each pair.
    int32_t R = run[0];
    double prod = 1.0;
    if (groups) join(R, 1.0);
    for (int32_t t = 1; t < n; ++t) {
      const int32_t m = run[t];
      if (!live(m)) continue;
      double mu = 0.0;
      int32_t cmp = 1;
      if (live(R)) {
        const int s = test(R, m, &mu, &cmp);
        if (s != 0) return s;
      }
      if (live(m)) R = m;
      if (!groups) continue;
      // Only a pair not compared breaks the chain. A pair compared without
      // a multiplier (identical integer columns left as they are) keeps the
      // group open: the next multiple of the new representative is the
      // same multiple of the group's last member.
      if (mu != 0.0) {
        // mu is the multiplier of the previous representative over m, so dividing turns it into
        // m's share of the first member. Columns in the proportion 4 : 2 : 1 give mu = 2 twice and
        // are recorded as 1, 0.5 and 0.25.
        prod /= mu;
        join(m, prod);
      } else if (cmp == 0) {
        close();
        prod = 1.0;
        if (live(R)) join(R, 1.0);
      }
    }
    if (groups) close();
    // Columns go through the run a second time from the back, which pairs lines that became
    // neighbours when others between them were removed. No multiplier is asked for, since the
    // groups are already closed.
    if (kind == 0) {
      int32_t t = n - 1;
      while (t >= 0 && !live(run[t])) --t;
      if (t < 0) return 0;
      R = run[t];
      for (--t; t >= 0; --t) {
        const int32_t m = run[t];
        if (!live(m)) continue;
        if (live(R)) {
          const int s = test(R, m);
          if (s != 0) return s;
        }
        if (live(m)) R = m;
      }
    }
    return 0;
  }

  // Sorts a bucket by hash; a large one is first spread over 100 slots of
  // the hash range in place, then each slot is sorted.
  void sort_bucket(int32_t *b, int32_t n) {
    if (n < 1000) {
      sort_idx_by_dbl_asc(n, key, b, clock);
      return;
    }
    double M = 0.0;
    for (int32_t t = 0; t < n; ++t) M = std::fmax(M, key[b[t]]);
    auto slot = [&](int32_t L) {
      const double h = key[L] > 0 ? key[L] : 0.0;
      // The slot grows with the hash, so sorting each slot on its own sorts the whole bucket.
      // Dividing by M + 1 keeps the quotient below 1 even when all hashes are 0; the clamp covers
      // rounding at the ends.
      int32_t q = int32_t(h / (M + 1) * 100);
      return q < 0 ? 0 : q > 99 ? 99 : q;
    };
    int32_t start[101] = {}, next[100];
    // Counting one place ahead lets the prefix sums turn the counts into slot starts, with start[q
    // + 1] as the end of slot q. next holds the first place in each slot not yet filled.
    for (int32_t t = 0; t < n; ++t) ++start[slot(b[t]) + 1];
    for (int q = 0; q < 100; ++q) start[q + 1] += start[q];
    for (int q = 0; q < 100; ++q) next[q] = start[q];
    for (int q = 0; q < 100; ++q) {
      while (next[q] < start[q + 1]) {
        int32_t L = b[next[q]];
        int32_t sq = slot(L);
        // Swap the line along to its own slot until one of slot q arrives.
        while (sq != q) {
          std::swap(L, b[next[sq]++]);
          sq = slot(L);
        }
        b[next[q]++] = L;
      }
    }
    detclock_charge(clock, 6 * uint64_t(n));
    for (int q = 0; q < 100; ++q)
      if (start[q + 1] - start[q] > 1)
        sort_idx_by_dbl_asc(start[q + 1] - start[q], key, b + start[q], clock);
  }

  int bucket(int32_t *b, int32_t n, int32_t bucket_key) {
    if (n < 2) return 0;
    sort_bucket(b, n);
    // E is the end of a run whose keys were just replaced by value hashes, or -1. It stops the
    // following runs from reaching into the next pattern, whose keys are still pattern hashes.
    int32_t t = 0, E = -1;
    while (t < n) {
      const double h = key[b[t]];
      int32_t u = t + 1;
      while (u < n && (E < 0 || u < E) && key[b[u]] == h) ++u;
      const int32_t len = u - t;
      int s = 0;
      if (len == 2) {
        double m = 0.0;
        if (live(b[t]) && live(b[t + 1])) s = test(b[t], b[t + 1], &m);
        if (s == 0 && groups && m != 0.0) {
          join(b[t], m);
          join(b[t + 1], 1.0);
          close();
        }
        E = -1;
      } else if (len == 3) {
        const int32_t a = b[t], bb = b[t + 1], c = b[t + 2];
        double mab = 0.0, mac = 0.0, mbc = 0.0;
        // Every test asks for liveness first, as the previous one may have removed a line. A run
        // of three is compared in full.
        if (live(a) && live(bb)) s = test(a, bb, &mab);
        if (s == 0 && live(a) && live(c)) s = test(a, c, &mac);
        if (s == 0 && live(bb) && live(c)) s = test(bb, c, &mbc);
        if (s == 0 && groups) {
          // A multiplier goes with a column that a later test removed.
          if (!live(a) || !live(bb)) mab = 0.0;
          if (!live(a) || !live(c)) mac = 0.0;
          if (!live(bb) || !live(c)) mbc = 0.0;
          // The multipliers are chained so that c counts as 1. For columns in the proportion 4 : 2
          // : 1, mab = 2 and mbc = 2 give 4, 2 and 1. With only one pair related, the third column
          // stays out.
          if (mab != 0.0 && mbc != 0.0) {
            join(a, mab * mbc);
            join(bb, mbc);
            join(c, 1.0);
          } else if (mab != 0.0) {
            join(a, mab);
            join(bb, 1.0);
          } else if (mac != 0.0) {
            join(a, mac);
            join(c, 1.0);
          } else if (mbc != 0.0) {
            join(bb, mbc);
            join(c, 1.0);
          }
          close();
        }
        E = -1;
      } else if (len >= 4 && len <= 6) {
        s = all_pairs(b + t, len);
        E = -1;
      } else if (len >= 7) {
        // A long run is first split by value hash and then scanned again from t. If it comes back
        // undivided, its end equals E and it goes to chain. Lines with a single entry have no
        // quotient to hash and go there directly.
        if (u == E || bucket_key == 1) {
          s = chain(b + t, len);
          E = -1;
        } else {
          value_hash(b + t, len);
          E = u;
          continue;
        }
      } else {
        E = -1;
      }
      if (s != 0) return s;
      t = u;
    }
    return 0;
  }
};

// Group-recording mode of a column scan: 0 off, 1 linking rows only, 2..4
// also put the aggregate into the member rows.
int group_mode(ZLVENV *env, const PresolveState *ps) {
  // The value -1 stands for the default, which is mode 1. Groups add rows and columns, so they
  // also need the reformulation bits, and a mask bit that depends on the kind of state can switch
  // them off.
  int G = zlvparams_int_or(env, 2145, -1);
  if (G == -1) G = 1;
  if (ps->linear == 0 || (ps->reformulations & 3) != 3) return 0;
  if (ps->is_mip ? (ps->mask2 & (1ULL << 52)) != 0 : (ps->mask1 & 0x100000ULL) != 0) return 0;
  return G;
}

// Longest stretch of equal values (within 1e-13 of its first) in sorted
// q[0..n) followed by a sentinel; the first on ties.
void longest_stretch(const double *q, int32_t n, double *lambda, int32_t *len) {
  *lambda = 0.0;
  *len = 0;
  // Values are compared with the first of the stretch and not with their neighbour, so small steps
  // cannot add up to a wide one. For 2, 2, 3 the result is value 2 with length 2.
  int32_t t = 0;
  while (t < n) {
    int32_t u = t + 1;
    while (u < n && std::fabs(q[u] - q[t]) <= 1e-13) ++u;
    if (u - t > *len) {
      *len = u - t;
      *lambda = q[t];
    }
    t = u;
  }
}

// Each recorded group of integer columns gets a new integer column z and
// the linking row sum m_i x_i - z = 0; with G >= 2 the member rows carry z
// where the members appear in the multipliers' proportion.
int merge_integer_groups(ZLVENV *env, ParallelScan *scan, int G, int32_t NG,
                         const int32_t *gbound, const int32_t *gmem, double *gmult) {
  PresolveState *ps = state_of(scan);
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  // The matrix copies are reallocated below.
  scan->line_start = nullptr;
  scan->line_end = nullptr;
  scan->line_index = nullptr;
  scan->line_value = nullptr;
  const int32_t n0 = ps->ncols, m0 = ps->nrows;
  // Rows need not lie in index order in storage: the linking rows go after
  // the last stored entry of any row, and their room is counted from there
  // (the growth counts from the end of the last row by index).
  int64_t free_at = 0;
  for (int32_t i = 0; i < m0; ++i) free_at = std::max(free_at, ps->row_end[i]);
  const int64_t last_end = m0 > 0 ? ps->row_end[m0 - 1] : 0;
  // Columns and rows come before the matrix room, which has to hold one entry per recorded member
  // plus one for the new column in each linking row. A few places stay unused when members drop
  // out below.
  int s = preutil_add_columns(env, ps, NG, 'I', 0.0, -kInf, kInf);
  if (s == 0) s = preutil_add_rows(env, ps, NG, 'E', 0.0);
  if (s == 0) s = preutil_grow_matrix(env, ps, (free_at - last_end) + int64_t(gbound[NG]) + NG);
  if (s != 0) return s;
  if (ps->col_lock == nullptr) {
    ps->col_lock = alloc_n<int32_t>(a, ps->col_capacity);
    if (ps->col_lock == nullptr) return 1001;
    // The whole capacity is cleared, not just the columns in use, so that columns added later also
    // start without a lock.
    for (int32_t j = 0; j < ps->col_capacity; ++j) ps->col_lock[j] = 0;
  }
  double *w = alloc_n<double>(a, ps->ncols);
  int32_t *keep = alloc_n<int32_t>(a, int64_t(gbound[NG]) + 1);
  double *mk = alloc_n<double>(a, int64_t(gbound[NG]) + 1);
  double *q = alloc_n<double>(a, int64_t(ps->ncols) + 1);
  if (w == nullptr || keep == nullptr || mk == nullptr || q == nullptr) {
    zlvsys_free(a, &w);
    zlvsys_free(a, &keep);
    zlvsys_free(a, &mk);
    zlvsys_free(a, &q);
    return 1001;
  }
  // w holds the multipliers of the current group by column and is zero elsewhere, so it also
  // answers whether a column belongs to the group. Every path that fills it clears those entries
  // again before the next group.
  for (int32_t j = 0; j < ps->ncols; ++j) w[j] = 0.0;
  uint64_t work = 0;
  for (int32_t g = 0; g < NG; ++g) {
    const int32_t z = n0 + g, rho = m0 + g;
    int32_t n = 0;
    for (int32_t t = gbound[g]; t < gbound[g + 1]; ++t)
      if (ps->col_count0[gmem[t]] > 0) {
        keep[n] = gmem[t];
        mk[n++] = gmult[t];
      }
    double d = 0.0;
    if (n >= 2) {
      d = presolve_mip_link->miputil_coefgcd(n, mk, nullptr, clock, 0.02);
      if (d != 0.0) {
        int32_t kept = 0;
        for (int32_t t = 0; t < n; ++t) {
          // Dividing by the common divisor makes the multipliers integers: 1, 0.5 and 0.25 with d
          // = 0.25 become 4, 2 and 1. Members needing more than 10 in magnitude are left out,
          // which limits the spread of coefficients in the linking row.
          const double m = std::floor(mk[t] / d + 0.5);
          if (std::fabs(m) <= 10) {
            keep[kept] = keep[t];
            mk[kept++] = m;
          }
        }
        n = kept;
      }
    }
    if (d != 0.0 && n >= 2) {
      // A group already linked by an equality row to one other column.
      for (int32_t t = 0; t < n; ++t) w[keep[t]] = mk[t];
      const int32_t f = keep[0];
      for (int64_t e = ps->col_start[f]; e < ps->col_end[f] && d != 0.0; ++e) {
        const int32_t i = ps->col_rowidx[e];
        // Such a row has the n members plus one other live column, with coefficients equal to the
        // multipliers up to one common sign. It already does the work of a linking row, so d is
        // set to 0 to avoid a second one.
        if (ps->row_count[i] != n + 1 || ps->sense[i] != 'E') continue;
        double sigma = 0.0;
        bool other = false, ok = true;
        for (int64_t h = ps->row_start[i]; h < ps->row_end[i] && ok; ++h) {
          const int32_t c = ps->row_colidx[h];
          if (ps->col_count0[c] <= 0) continue;
          const double wc = w[c], av = ps->row_value[h];
          if (wc == 0.0) {
            if (other) ok = false;
            other = true;
            continue;
          }
          if (sigma == 0.0) sigma = wc * av > 0 ? 1.0 : -1.0;
          if (std::fabs(wc - sigma * av) > 1e-10) ok = false;
        }
        work += uint64_t(ps->row_end[i] - ps->row_start[i]);
        if (ok) d = 0.0;
      }
      for (int32_t t = 0; t < n; ++t) w[keep[t]] = 0.0;
    }
    if (d == 0.0 || n < 2) {
      // The column and row for this group exist already, so they are made harmless: z is fixed at
      // 0 and the row is empty, with both ends at the current position. The members still get lock
      // bit 0x80000, which keeps integer_multiple from proposing them again.
      ps->lb[z] = 0.0;
      ps->ub[z] = 0.0;
      for (int32_t t = 0; t < n; ++t) ps->col_lock[keep[t]] |= 0x80000;
      ps->row_start[rho] = ps->row_end[rho] = free_at;
      continue;
    }
    ps->row_start[rho] = free_at;
    double mn = 0.0, mx = 0.0;
    bool mn_inf = false, mx_inf = false;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t x = keep[t];
      const double m = mk[t];
      ps->row_colidx[free_at] = x;
      ps->row_value[free_at++] = m;
      ++ps->col_count0[x];
      w[x] = m;
      ps->col_lock[x] |= 0x80000;
      const double l = ps->lb[x], u = ps->ub[x];
      // A positive multiplier reaches its minimum at the lower bound, a negative one at the upper.
      // 4x + 2y with x in [0, 1] and y in [0, 3] gives z the bounds 0 and 10. One infinite
      // contribution leaves that side of z at the infinite bound it was created with.
      const double to_min = m > 0 ? l : u, to_max = m > 0 ? u : l;
      if (to_min <= -kInf || to_min >= kInf) mn_inf = true;
      else mn += m * to_min;
      if (to_max <= -kInf || to_max >= kInf) mx_inf = true;
      else mx += m * to_max;
    }
    ps->row_colidx[free_at] = z;
    ps->row_value[free_at++] = -1.0;
    ps->row_end[rho] = free_at;
    if (!mn_inf) ps->lb[z] = mn;
    if (!mx_inf) ps->ub[z] = mx;
    ps->col_count0[z] = 1;
    ps->row_count[rho] = n + 1;
    if (ps->row_int_count != nullptr) ps->row_int_count[rho] = n + 1;
    ps->col_lock[z] |= 0x40000;
    if (G >= 2) {
      const int32_t f = keep[0];
      // Every row that could carry the group contains the first member, unless only others occur
      // in it, so walking that column finds the candidates without a scan of the matrix.
      for (int64_t e = ps->col_start[f]; e < ps->col_end[f]; ++e) {
        const int32_t i = ps->col_rowidx[e];
        if (ps->row_count[i] <= 0) continue;
        int32_t nq = 0;
        for (int64_t h = ps->row_start[i]; h < ps->row_end[i]; ++h) {
          const int32_t c = ps->row_colidx[h];
          if (c < ps->ncols && w[c] != 0.0) q[nq++] = ps->row_value[h] / w[c];
        }
        work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
        if (nq == 0) continue;
        // Sorting away from zero makes the first of equally long stretches the one of smallest
        // magnitude, provided the quotients share a sign.
        if (q[0] > 0) sort_dbl_asc(nq, q, clock);
        else sort_dbl_desc(nq, q, clock);
        double lambda = 0.0;
        int32_t cl = 0;
        longest_stretch(q, nq, &lambda, &cl);
        // Mode 2 replaces members only if all those in the row share the proportion, mode 3 needs
        // at least two that do, and mode 4 accepts a single one.
        if ((G < 3 && cl < nq) || (G < 4 && cl < 2)) continue;
        bool placed = false;
        for (int64_t h = ps->row_start[i]; h < ps->row_end[i]; ++h) {
          const int32_t c = ps->row_colidx[h];
          if (c >= ps->ncols || w[c] == 0.0) continue;
          const double av = ps->row_value[h];
          // The first member in proportion gives up its slot to z, so the row needs no extra room.
          // The others keep what lambda z does not cover. With multipliers 4 and 2, 8x + 4y has
          // lambda = 2 and becomes 2z, with 0 left for y.
          if (!placed && std::fabs(av / w[c] - lambda) <= 1e-13) {
            ps->row_colidx[h] = z;
            ps->row_value[h] = lambda;
            ++ps->col_count0[z];
            --ps->col_count0[c];
            placed = true;
          } else {
            ps->row_value[h] = av - w[c] * lambda;
          }
        }
        ps->coefs_modified += nq - 1;
      }
    }
    for (int32_t t = 0; t < n; ++t) w[keep[t]] = 0.0;
  }
  detclock_charge(clock, 3 * work + 4 * uint64_t(NG));
  zlvsys_free(a, &w);
  zlvsys_free(a, &keep);
  zlvsys_free(a, &mk);
  zlvsys_free(a, &q);
  // The edits above went into the row-wise copy only. Compacting and recomputing the activities
  // must come before the records, which choose their entries by the live counts.
  s = preutil_compact_rows(env, ps);
  if (s != 0) return s;
  preutil_row_activities(ps, clock);
  for (int32_t g = 0; g < NG && s == 0; ++g)
    s = presolve_push_row_defined_column(env, ps, m0 + g, n0 + g, 1.0);
  if (s != 0) return s;
  for (int32_t g = 0; g < NG; ++g) {
    presolve_mark_changed(ps, n0 + g, 1, 0, clock);
    presolve_mark_changed(ps, m0 + g, 0, 0, clock);
  }
  return 0;
}

}  // namespace

int presolve_find_parallel(ParallelScan *scan, int kind, int32_t other_size, int32_t n_lines,
                           int32_t *line_count, int32_t *other_count, const double *values,
                           int32_t n_changed, const int32_t *changed) {
  ZLVENV *env = scan->env;
  PresolveState *ps = state_of(scan);
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  if (n_lines <= 0) return 0;
  int32_t *cand = nullptr;
  int status = preutil_borrow_work(env, ps, &cand);
  if (status != 0) return status;
  int32_t nc = 0, use = 0;
  // Groups are recorded for columns only; for rows the mode is 0 and the scan just compares.
  const int G = kind == 0 ? group_mode(env, ps) : 0;
  if (ps->changes.track_mode != 0 && changed != nullptr) {
    const bool cols = kind == 0;
    status = presolve_parallel_candidates(
        env, &use, &nc, cand, n_lines, cols ? ps->nrows : ps->ncols, n_changed, changed,
        scan->line_start, scan->line_end, scan->line_index, cols ? ps->row_start : ps->col_start,
        cols ? ps->row_end : ps->col_end, cols ? ps->row_colidx : ps->col_rowidx, line_count,
        other_count, 1);
    if (status != 0) {
      preutil_return_work(env, ps, &cand);
      return status;
    }
  }
  if (use != 0 && kind == 0 && ps->is_mip && ps->ctype != nullptr &&
      ps->changes.rows2_list != nullptr) {
    // Integer columns of changed rows may now be multiples of one another:
    // they join the candidates, each once.
    const int32_t mark = ps->nrows + 10;
    // The candidates are marked by making their counts negative, the same trick as in
    // presolve_parallel_candidates, so that the loop below adds a column once. The counts must be
    // restored before the buckets are built from them.
    for (int32_t t = 0; t < nc; ++t) line_count[cand[t]] -= mark;
    const int32_t n_rows = ps->changes.rows2_pass_len;
    uint64_t work = 0;
    for (int32_t t = 0; t < n_rows; ++t) {
      const int32_t i = ps->changes.rows2_list[t];
      if (i < 0 || i >= ps->nrows) continue;
      for (int64_t e = ps->row_start[i]; e < ps->row_end[i]; ++e) {
        const int32_t c = ps->row_colidx[e];
        if (c < 0 || c >= n_lines || line_count[c] <= 0 || ps->ctype[c] == 'C') continue;
        line_count[c] -= mark;
        cand[nc++] = c;
      }
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    }
    for (int32_t t = 0; t < nc; ++t) line_count[cand[t]] += mark;
    detclock_charge(clock, 3 * work + 2 * uint64_t(nc));
  }
  const bool incremental = use != 0;
  if (!incremental) {
    nc = n_lines;
    for (int32_t L = 0; L < n_lines; ++L) cand[L] = L;
  }
  const int32_t *sc = scan->singleton_count;
  // When singletons are skipped, rows are bucketed by the count of their other entries. Otherwise
  // two rows that differ only by a singleton would land in different buckets and miss each other.
  auto key_of = [&](int32_t L) { return line_count[L] - (sc != nullptr ? sc[L] : 0); };
  int32_t K = other_size;
  if (incremental) {
    // A short candidate list needs buckets only up to its own longest line, which saves clearing
    // an array as long as the other dimension.
    K = 0;
    for (int32_t t = 0; t < nc; ++t)
      if (key_of(cand[t]) > K) K = line_count[cand[t]];
    if (K <= 0 || (K == 1 && kind == 1)) {
      preutil_return_work(env, ps, &cand);
      return 0;
    }
  }
  if (K < 1) K = 1;
  int32_t *bstart = alloc_n<int32_t>(a, int64_t(K) + 2);
  int32_t *order = alloc_n<int32_t>(a, nc);
  double *key = alloc_n<double>(a, n_lines);
  double *key2 = alloc_n<double>(a, n_lines);
  if (bstart == nullptr || order == nullptr || key == nullptr || key2 == nullptr) {
    status = 1001;
  } else {
    for (int32_t q = 0; q <= K + 1; ++q) bstart[q] = 0;
    for (int32_t t = 0; t < nc; ++t) {
      const int32_t g = key_of(cand[t]);
      // Lines with key 0 or below are removed or empty and get no bucket. Counting into g + 1
      // makes the prefix sums give the start of bucket g, and the fill below moves that start to
      // the bucket's end.
      if (g >= 1 && g <= K) ++bstart[g + 1];
    }
    for (int32_t q = 1; q <= K + 1; ++q) bstart[q] += bstart[q - 1];
    if (!incremental)
      for (int32_t L = 0; L < n_lines; ++L) key[L] = 1.0 / (double(L) + 1.0);
    for (int32_t t = 0; t < nc; ++t) {
      const int32_t L = cand[t], g = key_of(L);
      if (g < 1 || g > K) continue;
      order[bstart[g]++] = L;
      // The hash covers the live entries only and uses the singleton threshold if counts are
      // supplied, matching the bucket key. A line outside the buckets keeps no pattern hash and is
      // not looked at again.
      key[L] = presolve_pattern_hash(other_count, scan->line_end[L] - scan->line_start[L],
                                     scan->line_index + scan->line_start[L], sc != nullptr);
      detclock_charge(clock, 3 * uint64_t(scan->line_end[L] - scan->line_start[L]) + 2);
    }
    // bstart[g] now ends bucket g; bucket g starts where bucket g-1 ends.
    Walk w{scan, ps, kind, line_count, other_count, values, key, key2, clock,
           uint64_t(uint32_t(zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 0)))};
    if (G != 0) {
      w.gbound = alloc_n<int32_t>(a, int64_t(n_lines) + 1);
      w.gmem = alloc_n<int32_t>(a, n_lines);
      w.gmult = alloc_n<double>(a, n_lines);
      if (w.gbound == nullptr || w.gmem == nullptr || w.gmult == nullptr) {
        status = 1001;
      } else {
        w.groups = true;
        w.gbound[0] = 0;
        w.member_cap = n_lines;
      }
    }
    int32_t begin = 0;
    for (int32_t g = 1; g <= K && status == 0; ++g) {
      const int32_t end = bstart[g];
      status = w.bucket(order + begin, end - begin, g);
      begin = end;
    }
    // The groups are linked after the last bucket, because this reallocates the matrix copies the
    // scan reads through its line pointers.
    if (status == 0 && w.groups && w.n_groups > 0)
      status = merge_integer_groups(env, scan, G, w.n_groups, w.gbound, w.gmem, w.gmult);
    zlvsys_free(a, &w.gbound);
    zlvsys_free(a, &w.gmem);
    zlvsys_free(a, &w.gmult);
  }
  zlvsys_free(a, &bstart);
  zlvsys_free(a, &order);
  zlvsys_free(a, &key);
  zlvsys_free(a, &key2);
  preutil_return_work(env, ps, &cand);
  detclock_charge(clock, 2 * uint64_t(nc) + uint64_t(K));
  return status;
}

int presolve_duplicate_columns(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp->presolve;
  ParallelScan scan{};
  scan.env = env;
  scan.problem = lp;
  scan.line_start = ps->col_start;
  scan.line_end = ps->col_end;
  scan.line_index = ps->col_rowidx;
  scan.line_value = ps->col_value;
  const uint64_t bit = ps->is_mip ? (ps->mask3 & 0x1000000000ULL) : (ps->mask1 & 0x400000ULL);
  // Opposite pairs only in problems of the linear types.
  const int32_t pt = lp->probtype;
  const bool linear_type = pt == ZLV_PROB_LP || pt == ZLV_PROB_MILP || pt == ZLV_PROB_FIXEDMILP ||
                           pt == ZLV_PROB_NODELP;
  // Noting opposite pairs takes extra memory, so it is done only where a later step can use them:
  // dual reductions allowed, the mask bit clear and a linear problem type.
  const bool opposite = ps->reduce > 1 && bit == 0 && linear_type;
  if (opposite) {
    // touched starts at zero and is shared by the scan and the row step: the scan marks the
    // columns it changed, and the row step then leaves them out. With the array null,
    // opposite_pair notes nothing.
    scan.touched = static_cast<int32_t *>(
        zlvsys_calloc(env->allocator, size_t(ps->col_capacity > 0 ? ps->col_capacity : 1),
                      sizeof(int32_t)));
    scan.pairs = alloc_n<int32_t>(env->allocator, 32);
    scan.pair_capacity = 16;
    if (scan.touched == nullptr || scan.pairs == nullptr) {
      zlvsys_free(env->allocator, &scan.touched);
      zlvsys_free(env->allocator, &scan.pairs);
      return 1001;
    }
  }
  const PresolveChangeLists &c = ps->changes;
  const int status = presolve_find_parallel(&scan, 0, ps->nrows, ps->ncols, ps->col_count0,
                                            ps->row_count, ps->obj, c.cols2_pass_len,
                                            c.cols2_list);
  int st = status;
  const uint64_t bit2 = ps->is_mip ? (ps->mask3 & 0x2000000000ULL) : (ps->mask1 & 0x800000ULL);
  // Another mask bit can switch off the row step by itself. It runs after the scan, because a pair
  // counts only if neither column was changed by a later test.
  if (st == 0 && opposite && scan.list_count > 0 && bit2 == 0)
    st = presolve_opposite_pair_rows(env, ps, scan.list_count, scan.pair_capacity, scan.pairs,
                                     scan.touched);
  zlvsys_free(env->allocator, &scan.touched);
  zlvsys_free(env->allocator, &scan.pairs);
  return st;
}

int presolve_duplicate_rows(ZLVENV *env, ZLVLP *lp, bool counts_required) {
  PresolveState *ps = lp->presolve;
  // The object must be a named local so that it lives until the pass returns and covers all
  // removals, including those in the merge of parallel rows.
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_DUPLICATE_ROW);
  ParallelScan scan{};
  scan.env = env;
  scan.problem = lp;
  scan.line_start = ps->row_start;
  scan.line_end = ps->row_end;
  scan.line_index = ps->row_colidx;
  scan.line_value = ps->row_value;
  Allocator *a = env->allocator;
  const int32_t saved = ps->hidden_1079;
  const bool dual = ps->reduce == 2 || ps->reduce == 3;
  int32_t *singles = nullptr;
  if (ps->is_mip && dual && (ps->mask3 & 0x2000) == 0) {
    // Columns with one live entry, counted at the row of that entry.
    // Without memory for the counts the driver's pass runs without them;
    // the entry for the other presolves reports 1001 instead.
    singles = static_cast<int32_t *>(
        zlvsys_calloc(a, size_t(ps->nrows > 0 ? ps->nrows : 1), sizeof(int32_t)));
    if (singles == nullptr && counts_required) return 1001;
    for (int32_t j = 0; j < ps->ncols && singles != nullptr; ++j) {
      if (ps->col_count0[j] != 1) continue;
      // The count says that one live entry exists but not where, so the column is searched for the
      // first live row. Stopping there makes each column count once.
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) {
          ++singles[ps->col_rowidx[k]];
          break;
        }
    }
    scan.singleton_count = singles;
  }
  // These arrays are what allows a <= and >= pair to be turned into one row with a range column.
  // If they are not allocated, presolve_duprow_pair leaves such pairs unchanged.
  if (ps->hidden_1079 != 0 && ps->is_mip && (ps->mask2 & 0x80000) == 0 &&
      !(ps->mode == 4 && ouris_qp_is_diagonal(lp))) {
    scan.first_rows = alloc_n<int32_t>(a, ps->nrows);
    scan.second_rows = alloc_n<int32_t>(a, ps->nrows);
    scan.pair_ratios = alloc_n<double>(a, ps->nrows);
    if (scan.first_rows == nullptr || scan.second_rows == nullptr ||
        scan.pair_ratios == nullptr) {
      zlvsys_free(a, &scan.first_rows);
      zlvsys_free(a, &scan.second_rows);
      zlvsys_free(a, &scan.pair_ratios);
      zlvsys_free(a, &singles);
      return 1001;
    }
  }
  const PresolveChangeLists &c = ps->changes;
  int status = presolve_find_parallel(&scan, 1, ps->ncols, ps->nrows, ps->row_count,
                                      ps->col_count0, ps->rhs, c.rows2_pass_len, c.rows2_list);
  // The ranges are built after the scan, since this adds columns and rebuilds both matrix copies.
  if (status == 0 && scan.first_rows != nullptr && scan.list_count > 0)
    status = presolve_merge_parallel_rows(env, lp, &scan);
  ps->hidden_1079 = saved;
  zlvsys_free(a, &scan.first_rows);
  zlvsys_free(a, &scan.second_rows);
  zlvsys_free(a, &scan.pair_ratios);
  zlvsys_free(a, &singles);
  return status;
}

int presolve_merge_column(ZLVENV *env, PresolveState *ps, int32_t j, int32_t k) {
  DetClock *clock = clock_of(env);
  // Column k is replaced by column j at equal value, so its cost is added to j's and its
  // coefficients follow below. k itself is then taken out at zero, which leaves the right-hand
  // sides and the offset unchanged.
  ps->obj[j] += ps->obj[k];
  const int s = presolve_fix_column_at_bound(env, ps, k, 2);
  if (s != 0) return s;
  uint64_t work = 0;
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    // The test is for negative counts, not for zero, so a row whose count has reached 0 still gets
    // its entry for j.
    if (ps->row_count[i] < 0) continue;
    const int64_t b = ps->row_start[i], e = ps->row_end[i];
    // k's coefficient is collected before the row is rewritten, because k may be stored behind j
    // and j's new value is needed when j is reached.
    double vk = 0.0;
    bool has_j = false;
    for (int64_t q = b; q < e; ++q) {
      if (ps->row_colidx[q] == k) vk += ps->row_value[q];
      if (ps->row_colidx[q] == j) has_j = true;
    }
    // The row is compacted in place: k, dead columns and values up to 1e-13 drop out, while j is
    // kept even if it cancels to zero. Clearing vk after use keeps it from being added twice.
    int64_t w = b;
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = ps->row_colidx[q];
      const double v = ps->row_value[q];
      if (c == k) continue;
      if (c == j) {
        ps->row_colidx[w] = j;
        ps->row_value[w++] = v + vk;
        vk = 0.0;
        continue;
      }
      if (ps->col_count0[c] > 0 && std::fabs(v) > 1e-13) {
        ps->row_colidx[w] = c;
        ps->row_value[w++] = v;
      }
    }
    // A row without j gets a new entry at the place freed by k, so it needs no more room than
    // before. Only the row-wise copy is updated; the caller has to compact afterwards to bring the
    // column-wise one in line.
    if (!has_j) {
      ps->row_colidx[w] = j;
      ps->row_value[w++] = vk;
    }
    ps->row_end[i] = w;
    ps->row_count[i] = int32_t(w - b);
    work += 3 * uint64_t(e - b);
  }
  detclock_charge(clock, work);
  return 0;
}

namespace {

// Two records of kind 15 for w merged into k through row r, with the group
// code m of the pair (-1 for the first, -3 for the second).
int push_merge_records(ZLVENV *env, PresolveState *ps, int32_t w, int32_t k, int32_t r,
                       int32_t m, double ubw_before, double ubk_before) {
  // The merged column w is recorded first and its replacement k second. Both need the column-wise
  // entries and live counts from before the merge, so the records must be pushed ahead of
  // presolve_merge_column.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t col = pass == 0 ? w : k;
    int32_t n = 0;
    for (int64_t t = ps->col_start[col]; t < ps->col_end[col]; ++t)
      n += ps->row_count[ps->col_rowidx[t]] > 0;
    ReductionRecord *rec = nullptr;
    // The record has n + 5 slots: cost, group code, the n live entries and three closing ones. The
    // upper bound from before the tightening is stored next to the present one.
    const int s = preutil_new_reduction(env, ps, int64_t(n) + 5, &rec, 15, col, 0.0, ps->ub[col],
                                        pass == 0 ? ubw_before : ubk_before, n);
    if (s != 0) return s;
    rec->indices[0] = -1;
    rec->values[0] = ps->obj[col];
    rec->indices[1] = pass == 0 ? m : m - 1;
    rec->values[1] = -1.0;
    int32_t at = 2;
    for (int64_t t = ps->col_start[col]; t < ps->col_end[col]; ++t) {
      if (ps->row_count[ps->col_rowidx[t]] <= 0) continue;
      rec->indices[at] = ps->col_rowidx[t];
      rec->values[at++] = ps->col_value[t];
    }
    // The closing slots start at position n + 2 and hold n + 4, the column k and the row r. n + 4
    // is the position of the row's slot; the sign of the 15 tells the first record of a pair from
    // the second.
    rec->indices[at] = n + 4;
    rec->values[at++] = 0.0;
    rec->indices[at] = k;
    rec->values[at++] = 1.0;
    rec->indices[at] = r;
    rec->values[at] = pass == 0 ? 15.0 : -15.0;
  }
  return 0;
}

}  // namespace

int presolve_opposite_pair_rows(ZLVENV *env, PresolveState *ps, int64_t count, int64_t capacity,
                                const int32_t *pairs, int32_t *touched) {
  (void)capacity;
  // A row needs two different pairs, so fewer than two cannot match anything.
  if (count < 2 || count > (int64_t(1) << 30)) return 0;
  DetClock *clock = clock_of(env);
  // The pairs (smaller column, larger column) as one sorted key each.
  uint64_t *keys = alloc_n<uint64_t>(env->allocator, count);
  if (keys == nullptr) return 1001;
  // With the smaller column in the upper 32 bits, the numeric order of the keys is the order of
  // the pairs. has_pair can then search them by bisection.
  for (int64_t t = 0; t < count; ++t)
    keys[t] = (uint64_t(uint32_t(pairs[2 * t])) << 32) | uint32_t(pairs[2 * t + 1]);
  std::sort(keys, keys + count);
  detclock_charge(clock, 3 * uint64_t(count) + 2);
  auto has_pair = [&](int32_t a, int32_t b) {
    const uint64_t key = (uint64_t(uint32_t(a < b ? a : b)) << 32) | uint32_t(a < b ? b : a);
    return std::binary_search(keys, keys + count, key);
  };
  int32_t *cand = nullptr;
  int status = preutil_borrow_work(env, ps, &cand);
  if (status != 0) {
    zlvsys_free(env->allocator, &keys);
    return status;
  }
  int32_t nc = 0, use = 0;
  if (ps->changes.track_mode != 0 && ps->changes.rows2_list != nullptr) {
    // The cover test is off here: the step looks at single rows and does not search for partners,
    // so each row near a change is of interest.
    status = presolve_parallel_candidates(
        env, &use, &nc, cand, ps->nrows, ps->ncols, ps->changes.rows2_pass_len,
        ps->changes.rows2_list, ps->row_start, ps->row_end, ps->row_colidx, ps->col_start,
        ps->col_end, ps->col_rowidx, ps->row_count, ps->col_count0, 0);
    if (status != 0) {
      preutil_return_work(env, ps, &cand);
      zlvsys_free(env->allocator, &keys);
      return status;
    }
  }
  if (use == 0) {
    nc = ps->nrows;
    for (int32_t i = 0; i < nc; ++i) cand[i] = i;
  }
  const double sense = ps->obj_sense;
  int32_t removed = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < nc && status == 0; ++t) {
    const int32_t r = cand[t];
    // The pattern sought is x+ - x- + y+ - y- = 0, which says that two split free variables are
    // negatives of each other. Any other length, sense or right-hand side cannot have this form.
    if (ps->row_count[r] != 4 || ps->sense[r] != 'E' || ps->rhs[r] != 0.0) continue;
    int32_t plus[2], minus[2], np = 0, nm = 0, nonc = 0;
    bool ok = true;
    int32_t block = -2;
    for (int64_t q = ps->row_start[r]; q < ps->row_end[r] && ok; ++q) {
      const int32_t c = ps->row_colidx[q];
      if (ps->col_count0[c] <= 0) continue;
      const double v = ps->row_value[q];
      // Every column needs a lower bound of 0, no earlier change, no lock and a cost of at least
      // 1e-10 under the objective sense. The positive cost is what keeps both halves of a split
      // variable from being raised together for nothing.
      if (std::fabs(ps->lb[c]) > 1e-13 || (touched[c] & 1) || lock_of(ps, c) != 0 ||
          ps->obj[c] * sense < 1e-10) {
        ok = false;
        break;
      }
      if (ps->benders_part != nullptr && c < ps->benders_part_len) {
        if (block == -2) block = ps->benders_part[c];
        else if (ps->benders_part[c] != block) ok = false;
      }
      if (std::fabs(v - 1.0) <= 1e-13 && np < 2) plus[np++] = c;
      else if (std::fabs(v + 1.0) <= 1e-13 && nm < 2) minus[nm++] = c;
      else ok = false;
      if (ps->ctype != nullptr && ps->ctype[c] != 'C') ++nonc;
    }
    work += 4 * uint64_t(ps->row_end[r] - ps->row_start[r]);
    // Exactly two coefficients of 1 and two of -1 are required, and the four columns must be all
    // continuous or all not, because each merge puts one column in the place of another.
    if (!ok || np != 2 || nm != 2 || (nonc != 0 && nonc != 4)) continue;
    const int32_t p0 = plus[0], p1 = plus[1];
    int32_t q0, q1;
    // The signs alone do not tell which minus column belongs to which plus column, so both
    // assignments are tried against the noted pairs.
    if (has_pair(p0, minus[1]) && has_pair(p1, minus[0])) {
      q0 = minus[1];
      q1 = minus[0];
    } else if (has_pair(p0, minus[0]) && has_pair(p1, minus[1])) {
      q0 = minus[0];
      q1 = minus[1];
    } else {
      continue;
    }
    // A column joins in at most one such row per call. The column-wise copy is not updated until
    // the end, so reusing a merged column would read old entries.
    touched[p0] |= 1;
    touched[p1] |= 1;
    touched[q0] |= 1;
    touched[q1] |= 1;
    // Merges: q1 into p0 and p1 into q0 (x = p0 - q0 and y = p1 - q1 with
    // x + y = 0 give y- = x+ and y+ = x-).
    const int32_t W[2] = {q1, p1}, K[2] = {p0, q0};
    double ubw[2], ubk[2];
    for (int h = 0; h < 2 && status == 0; ++h) {
      // The column that stays must respect both upper bounds, so the smaller one is carried over.
      // The old bounds are kept for the records of a continuous state.
      const int32_t w = W[h], k = K[h];
      ubw[h] = ps->ub[w];
      ubk[h] = ps->ub[k];
      if (!ps->is_mip) {
        if (ps->ub[w] < kInf && ps->ub[w] < ps->ub[k] - ps->feas_tol)
          status = presolve_tighten_column_bounds(env, ps, k, -1, 0, &ps->bounds_tightened,
                                                  ps->lb[k], ps->ub[w]);
        else if (ps->ub[k] < kInf && ps->ub[k] < ps->ub[w] - ps->feas_tol)
          status = presolve_tighten_column_bounds(env, ps, w, -1, 0, &ps->bounds_tightened,
                                                  ps->lb[w], ps->ub[k]);
      } else {
        // k now stands for w as well: its own lattice no longer holds, and
        // rounding w's bound onto it would cut off w's values.
        preutil_mip_link->mipvargcd_set_default(ps->var_lattice, k,
                                               ps->ctype != nullptr ? ps->ctype[k] : 'C');
        if (ps->ub[w] < ps->ub[k])
          status = presolve_tighten_column_bounds(env, ps, k, -1, 0, &ps->bounds_tightened,
                                                  ps->lb[k], ps->ub[w]);
      }
    }
    // Both sets of records are written before either merge, while the entries of all four columns
    // are still as they were.
    for (int h = 0; h < 2 && status == 0; ++h) {
      const int32_t w = W[h], k = K[h];
      if (!ps->is_mip) {
        ps->col_code[w] = ps->col_code[k] == -5 ? -5 : -4;
        status = push_merge_records(env, ps, w, k, r, h == 0 ? -1 : -3, ubw[h], ubk[h]);
      } else {
        if (ps->col_code[w] != -5 && ps->col_code[w] != -8) ps->col_code[w] = -4;
        const double one = 1.0;
        status = preutil_push_sparse_reduction(env, ps, w, 1, &k, &one, 0.0, nullptr);
      }
    }
    for (int h = 0; h < 2 && status == 0; ++h) status = presolve_merge_column(env, ps, K[h], W[h]);
    if (status != 0) break;
    // After the merges each coefficient in the row has cancelled and it reads 0 = 0. It is taken
    // out by hand: code, note, count and total, since there is no live column count left to lower
    // through it.
    ps->row_code[r] = -2;
    presolve_note_row_removed(ps, r);
    ps->row_count[r] = -1;
    ++ps->rows_removed;
    ++removed;
    presolve_mark_changed(ps, p0, 1, 0, clock);
    presolve_mark_changed(ps, q0, 1, 0, clock);
    presolve_mark_changed(ps, q1, 1, 1, clock);
    presolve_mark_changed(ps, p1, 1, 1, clock);
  }
  preutil_return_work(env, ps, &cand);
  zlvsys_free(env->allocator, &keys);
  detclock_charge(clock, work);
  if (status == 0 && removed > 0) status = preutil_compact_rows(env, ps);
  return status;
}

int presolve_push_row_defined_column(ZLVENV *env, PresolveState *ps, int32_t row, int32_t column,
                                     double factor) {
  // The live columns are counted first because the record needs its size on creation. The
  // condition here and in the filling loop must stay the same, or the record would be overrun or
  // left partly unset.
  int32_t others = 0;
  if (row >= 0)
    for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (c != column && c < ps->ncols && ps->col_count0[c] > 0) ++others;
    }
  const int32_t count = 1 + others;
  // The record expresses the column as the right-hand side plus factor times the other entries. A
  // linking row with -1 on its new column uses factor 1, a range row with 1 on its column uses -1.
  // A negative row index gives a record without a row and with value 0.
  const double first = row >= 0 ? ps->rhs[row] : 0.0;
  int32_t *I;
  double *V;
  if (ps->is_mip) {
    AuxReductionRecord *r = nullptr;
    const int s = preutil_link_aux_reduction(env, ps, count, &r);
    if (s != 0) return s;
    r->column = column;
    r->count = count;
    r->value = first;
    I = r->indices;
    V = r->values;
    I[0] = -5;
  } else {
    ReductionRecord *r = nullptr;
    const int s = preutil_new_reduction(env, ps, count, &r, 25, column, first, 0.0, 0.0, count);
    if (s != 0) return s;
    I = r->indices;
    V = r->values;
    I[0] = row >= 0 ? row : -5;
  }
  V[0] = 0.0;
  int32_t at = 1;
  if (row >= 0)
    for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (c == column || c >= ps->ncols || ps->col_count0[c] <= 0) continue;
      I[at] = c;
      V[at++] = factor * ps->row_value[k];
    }
  detclock_charge(clock_of(env), 3 * uint64_t(count));
  return 0;
}

int presolve_merge_parallel_rows(ZLVENV *env, ZLVLP *lp, ParallelScan *scan) {
  PresolveState *ps = lp->presolve;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  if (scan->first_rows == nullptr || scan->list_count <= 0) return 0;
  // The copied senses serve as marks: writing E for both rows of an accepted pair rejects any
  // later pair that shares one of them. A row can take only one range column, and ps->sense itself
  // must stay intact for the records.
  char *copied = alloc_n<char>(a, ps->nrows);
  if (copied == nullptr) return 1001;
  const int64_t n_pairs = scan->list_count;
  for (int64_t t = 0; t < n_pairs; ++t) {
    copied[scan->first_rows[t]] = ps->sense[scan->first_rows[t]];
    copied[scan->second_rows[t]] = ps->sense[scan->second_rows[t]];
  }
  int32_t kept = 0;
  for (int64_t t = 0; t < n_pairs; ++t) {
    const int32_t K = scan->first_rows[t], J = scan->second_rows[t];
    if (copied[K] == 'E' || copied[J] == 'E' || ps->row_count[K] <= 0 || ps->row_count[J] <= 0)
      continue;
    copied[K] = copied[J] = 'E';
    scan->first_rows[kept] = K;
    scan->second_rows[kept] = J;
    scan->pair_ratios[kept++] = scan->pair_ratios[t];
  }
  zlvsys_free(a, &copied);
  if (kept == 0) return 0;
  scan->list_count = kept;
  // Room for the columns is made before any record is pushed or row dropped, so a failure here
  // leaves the problem unchanged.
  int status = presolve_grow_columns(env, ps, kept);
  const int32_t n0 = ps->ncols;
  for (int32_t k = 0; k < kept && status == 0; ++k) {
    const int32_t K = scan->first_rows[k], J = scan->second_rows[k];
    // The factor is -1 because the range column will stand in row K with coefficient 1. The record
    // is written while row K still has its original entries and sense.
    status = presolve_push_row_defined_column(env, ps, K, n0 + k, -1.0);
    if (status == 0 && !ps->is_mip)
      status = presolve_push_dup_record(env, ps, 22, K, int32_t(uint8_t(ps->sense[K])), J,
                                        scan->pair_ratios[k], 0.0, 0.0,
                                        int32_t(uint8_t(ps->sense[J])));
    // The range of the pair, taken before J's entries leave.
    if (status == 0)
      status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                    ps->row_count, ps->col_count0, J, 1, 1);
    if (status == 0 && ps->changes.track_mode != 0 && ps->changes.rows2_flag != nullptr)
      ps->changes.rows2_flag[K] = 3;
    if (status == 0) ps->row_code[J] = -3;
  }
  if (status != 0) return status;
  // Compact the column-wise copy to the live rows.
  int64_t pos = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n0; ++j) {
    const int64_t b = ps->col_start[j], e = ps->col_end[j];
    ps->col_start[j] = pos;
    if (ps->col_count0[j] >= 1) {
      for (int64_t k = b; k < e; ++k) {
        const int32_t i = ps->col_rowidx[k];
        // Entries of dropped rows leave the column-wise copy here, and the counts are set anew
        // from what remains. The new range columns are then appended directly behind the last kept
        // entry.
        if (ps->row_count[i] <= 0) continue;
        ps->col_rowidx[pos] = i;
        ps->col_value[pos++] = ps->col_value[k];
      }
    }
    ps->col_end[j] = pos;
    ps->col_count[j] = int32_t(pos - ps->col_start[j]);
    if (ps->col_count0[j] >= 1) ps->col_count0[j] = ps->col_count[j];
    work += uint64_t(e - b) + 1;
  }
  ps->col_start[n0] = pos;
  status = preutil_grow_matrix(env, ps, kept);
  if (status == 0) status = preutil_add_columns(env, ps, kept, 'C', 0.0, 0.0, 0.0);
  if (status != 0) return status;
  // preutil_add_columns counted them as added columns already. The range
  // names go behind the last name of the old columns, one after the other:
  // "Rg" and the row can be longer than the default name each new column
  // got, so writing over that name would run into the next one.
  int64_t name_at = 0;
  if (ps->col_names != nullptr)
    for (int32_t j = 0; j < n0; ++j)
      if (ps->col_names[j] != nullptr)
        name_at = std::max<int64_t>(name_at, ps->col_names[j] - ps->col_name_store +
                                                 int64_t(std::strlen(ps->col_names[j])) + 1);
  for (int32_t k = 0; k < kept; ++k) {
    const int32_t K = scan->first_rows[k], J = scan->second_rows[k], m = n0 + k;
    // M is the width of the range, signed by the side. x + y <= 4 with x + y >= 1 gives M = 3 and
    // x + y + s = 4 with s in [0, 3]. If K is the >= row, M = 1 - 4 = -3 and x + y + s = 1 with s
    // in [-3, 0].
    const double M = ps->rhs[K] - scan->pair_ratios[k] * ps->rhs[J];
    ps->col_start[m] = pos;
    ps->col_rowidx[pos] = K;
    ps->col_value[pos++] = 1.0;
    ps->col_end[m] = pos;
    ps->col_count[m] = ps->col_count0[m] = 1;
    ++ps->row_count[K];
    RowActivity &act = ps->activity[K];
    if (ps->sense[K] == 'L') {
      ps->lb[m] = 0.0;
      ps->ub[m] = M;
      // The range column widens only one end of the row's activity, as its other bound is 0. The
      // amount is rounded outward, so the stored activity bound is not tighter than the true one.
      const double up = M > 0 ? M * (1 + 0x1p-52) : M * (1 - 3 * 0x1p-53);
      if (up >= kInf) ++act.max_inf; else act.max += up;
    } else {
      ps->lb[m] = M;
      ps->ub[m] = 0.0;
      const double down = M > 0 ? M * (1 - 3 * 0x1p-53) : M * (1 + 0x1p-52);
      if (down <= -kInf) ++act.min_inf; else act.min += down;
    }
    ps->sense[K] = 'E';
    // 19 bytes hold the prefix, the row number and the terminator. If the store has less room
    // left, the column keeps the default name it was created with.
    if (ps->col_names != nullptr && name_at + 19 <= ps->col_name_store_size) {
      const int w = std::snprintf(ps->col_name_store + name_at, 19, "Rg%lld", static_cast<long long>(K));
      ps->col_names[m] = ps->col_name_store + name_at;
      name_at += w + 1;
    }
    // The new column is flagged and listed as changed for the next pass. Its inner flag is
    // cleared, because the slot may not have been in use before.
    if (ps->changes.track_mode != 0 && ps->changes.cols2_flag != nullptr) {
      ps->changes.cols1_flag[m] = 0;
      ps->changes.cols2_flag[m] = 3;
      ps->changes.cols2_list[ps->changes.cols2_count++] = m;
    }
    // The indicator copy's column indexes cover the range column with an
    // empty bucket, within the room their prefix arrays hold.
    if (auto *set = static_cast<IndicatorSet *>(ps->ind_copy); set != nullptr) {
      // Repeating the previous end gives the new column an empty bucket, which keeps the prefix
      // array valid for index m + 1.
      if (set->byind_beg != nullptr && m <= set->byind_room) set->byind_beg[m + 1] = set->byind_beg[m];
      if (set->bylin_beg != nullptr && m <= set->bylin_room) set->bylin_beg[m + 1] = set->bylin_beg[m];
    }
  }
  // The range names replaced the default names preutil_add_columns wrote and
  // may end elsewhere: drop its remembered end so the next growth finds it.
  if (ps->col_names != nullptr) ps->col_name_end.store = nullptr;
  ps->col_start[n0 + kept] = pos;
  // Rebuild the row-wise copy from the column-wise one.
  int32_t *counts = alloc_n<int32_t>(a, ps->nrows);
  if (counts == nullptr) return 1001;
  // Removed rows carry negative counts, which would upset the row starts built from these numbers,
  // so they are passed as zero.
  for (int32_t i = 0; i < ps->nrows; ++i) counts[i] = ps->row_count[i] > 0 ? ps->row_count[i] : 0;
  preutil_transpose(ps->nrows, ps->ncols, counts, ps->col_start, ps->col_end, ps->col_rowidx, 0.0,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value,
                    clock);
  zlvsys_free(a, &counts);
  detclock_charge(clock, work + 4 * uint64_t(kept));
  return 0;
}
