// Bound propagation, implied fixings and violation measures of indicator
// sets.
#include "zelvo/mipext/mipivar_prop.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute slack for comparing bounds and for deciding that a column is fixed. Violations of a
// condition are judged by the feasibility tolerance instead, which is 1e-6 by default.
constexpr double kTiny = 1e-10;

// A set without a settled array has no settled constraints, so callers need no null check of their
// own.
bool settled(const IndicatorSet *s, int32_t i) { return s->settled != nullptr && s->settled[i] != 0; }
// MIPIVAR_FORCED counts as active at one here, but the lookup by indicator column and imply_one
// take just MIPIVAR_ACTIVE1 and MIPIVAR_ACTIVE0. Forced constraints are therefore reached by the
// full scans and not through chains.
bool positive(int32_t st) { return st == MIPIVAR_ACTIVE1 || st == MIPIVAR_FORCED; }
bool negative(int32_t st) { return st == MIPIVAR_ACTIVE0; }

// The 1e-6 stands in when there is no environment to ask.
double feas_tol(ZLVENV *env) {
  double f = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &f);
  return f;
}

// LP bounds of column j, unscaled.
void lp_bounds(const ZLVLP *lp, int32_t j, double *l, double *u) {
  const LpData *d = lp->lpdata;
  // Right-hand sides are unscaled, so stored bounds are divided by the column scale before they
  // are compared: a stored 8 with scale 2 is a bound of 4.
  const double c = ouris_is_scaled(lp) && d->colscale != nullptr ? d->colscale[j] : 1.0;
  *l = d->lb[j] / c;
  *u = d->ub[j] / c;
}

// Whether x's value makes the condition of constraint i fail by more than f.
double violation(const IndicatorSet *s, int32_t i, double xs, double f) {
  const char c = s->sense[i];
  const double r = s->rhs[i];
  // An excess of at most f yields 0, so callers can test the result against 0. Sense 'L' with
  // right-hand side 4 and xs 4.5 gives 0.5; sense 'E' is tested on both sides.
  if ((c == 'L' || c == 'E') && xs - r > f) return xs - r;
  if ((c == 'G' || c == 'E') && r - xs > f) return r - xs;
  return 0.0;
}

// Whether the LP bounds of the linear column already enforce the condition.
bool enforced(const ZLVLP *lp, const IndicatorSet *s, int32_t i) {
  double l = 0, u = 0;
  lp_bounds(lp, s->lincol[i], &l, &u);
  const char c = s->sense[i];
  const bool g = s->rhs[i] <= l + kTiny, le = s->rhs[i] >= u - kTiny;
  // An equality needs both halves, which means the column is fixed at the right-hand side up to
  // kTiny.
  return c == 'G' ? g : c == 'L' ? le : g && le;
}

// Active (1), never active (-1) or open (0) under the bounds of z.
int activity(int32_t st, double lz, double uz) {
  // The tests against 0 and 1 are exact. A MIPIVAR_ACTIVE0 constraint is active with bounds [0,0],
  // never active with [1,1] and open with [0,1].
  if ((lz >= 1 && positive(st)) || (uz <= 0 && negative(st))) return 1;
  if ((lz >= 1 && negative(st)) || (uz <= 0 && positive(st))) return -1;
  return 0;
}

// Keeps one entry per column and bound side. marks[s] holds bit 1 once a lower bound is listed and
// bit 2 once an upper one is, so the list is searched just for repeats. Lower bounds 2 and then 5
// on one column leave a single entry with 5.
void add_bound(MipivarBoundList *r, int32_t *marks, int32_t s, char kind, double v) {
  const int32_t bit = kind == 'L' ? 1 : 2;
  if ((marks[s] & bit) == 0) {
    // Returning before the bit is set keeps marks in step with the list: a set bit means there is
    // an entry to find.
    if (r->count >= r->capacity) return;  // no room: the implication is left out
    r->cols[r->count] = s;
    r->kinds[r->count] = kind;
    r->vals[r->count] = v;
    ++r->count;
    marks[s] |= bit;
    return;
  }
  for (int32_t t = 0; t < r->count; ++t) {
    if (r->cols[t] != s || r->kinds[t] != kind) continue;
    if (kind == 'L' && v > r->vals[t] + kTiny) r->vals[t] = v;
    if (kind == 'U' && v < r->vals[t] - kTiny) r->vals[t] = v;
    return;
  }
}


// The constraints of states 1 and -1 by indicator column, built by a call
// that visits many columns while the set's own index is stale (one pass
// over the set instead of one per column visited).
struct LocalIndex {
  std::vector<int32_t> beg, pos;
  bool built = false;
  // Counting sort by indicator column. The result holds positions in the set, so it is valid as
  // long as no constraint is added, moved or changes state.
  void build(const IndicatorSet *s) {
    int32_t ncols = 0;
    for (int32_t i = 0; i < s->count; ++i) ncols = std::max(ncols, s->indcol[i] + 1);
    beg.assign(size_t(ncols) + 2, 0);
    auto kept = [s](int32_t i) {
      return s->indcol[i] >= 0 &&
             (s->state[i] == MIPIVAR_ACTIVE1 || s->state[i] == MIPIVAR_ACTIVE0);
    };
    int32_t items = 0;
    for (int32_t i = 0; i < s->count; ++i)
      if (kept(i)) {
        // Counts go two slots up, so that after the prefix sums beg[j + 1] is the start of column
        // j and can serve as its fill cursor. Indicators 0, 0, 2 give beg 0 0 2 2 3 before filling
        // and 0 2 2 3 3 after it, where column j owns beg[j] up to beg[j + 1].
        ++beg[size_t(s->indcol[i]) + 2];
        ++items;
      }
    for (size_t j = 2; j < beg.size(); ++j) beg[j] += beg[j - 1];
    pos.assign(size_t(items), 0);
    for (int32_t i = 0; i < s->count; ++i)
      if (kept(i)) pos[size_t(beg[size_t(s->indcol[i]) + 1]++)] = i;
    built = true;
  }
};

// Calls f(i) for each constraint i whose indicator column is z: through
// the index by indicator column when it is filled and current (it holds
// states 1 and -1), else through the call's local index when it has one,
// else by a scan.
template <class F>
void each_on_indicator(const IndicatorSet *s, int32_t z, F f, const LocalIndex *local = nullptr) {
  if (!mipivar_byind_current(s) && local != nullptr && local->built) {
    // A column beyond the largest indicator column of the set has no slot in beg and no
    // constraints.
    if (z < 0 || size_t(z) + 1 >= local->beg.size()) return;
    for (int32_t t = local->beg[size_t(z)]; t < local->beg[size_t(z) + 1]; ++t)
      f(local->pos[size_t(t)]);
    return;
  }
  mipivar_each_on_indicator(s, z, f);
}

void imply_one(const IndicatorSet *set, int32_t z, int at_one, const double *lb,
               const double *ub, const double *scale, int32_t *marks, MipivarBoundList *result,
               const LocalIndex *local);

}  // namespace

void mipivar_propagate_bounds(ZLVENV *env, ZLVLP *lp, IndicatorSet *set, double *lb, double *ub,
                              int32_t *work, int32_t work_cap, int keep) {
  if (set == nullptr || set->count == 0) return;
  const double f = feas_tol(env);
  // The flags cover the set's capacity, not just its count, and start at zero. If the array cannot
  // be had, propagation still runs and marks nothing.
  if (keep == 0 && set->settled == nullptr && env != nullptr && set->capacity > 0)
    set->settled = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(set->capacity), sizeof(int32_t)));
  int32_t queued = 0;
  bool overflow = false;
  // Each constraint enters the work list at most once per call.
  std::vector<uint8_t> in_list;
  LocalIndex local;
  // One constraint; false once the bounds cross (the call ends).
  auto visit = [&](int32_t i) -> bool {
    if (settled(set, i) || set->state[i] == MIPIVAR_REMOVED) return true;
    const int32_t z = set->indcol[i], s = set->lincol[i];
    if (z < 0 || s < 0) return true;
    const int a = activity(set->state[i], lb[z], ub[z]);
    // Open constraints stay for a later call. With keep nonzero, never-active ones are passed over
    // unmarked too, since the fixing may hold for this call's arrays alone.
    if (a == 0 || (a < 0 && keep != 0)) return true;
    if (keep == 0 && set->settled != nullptr) set->settled[i] = 1;
    if (a < 0) return true;
    const char c = set->sense[i];
    const double r = set->rhs[i];
    const double l = lb[s], u = ub[s];
    bool changed = false;
    if ((c == 'L' || c == 'E') && r < u - kTiny) {
      // A right-hand side less than kTiny below the lower bound is taken as that bound, so
      // rounding creates no crossing: with l = 3 and r = 3 - 5e-11 the upper bound becomes 3.
      ub[s] = l - kTiny < r && r < l ? l : r;
      changed = true;
    }
    if ((c == 'E' || c == 'G') && r > l + kTiny) {
      // Reads ub[s] afresh because an equality may just have lowered it. Equality 4 on [0,10]
      // first gives [0,4] and then [4,4].
      lb[s] = ub[s] < r && r < ub[s] + kTiny ? ub[s] : r;
      changed = true;
    }
    // Bounds crossed by no more than the feasibility tolerance are tolerated and propagation goes
    // on.
    const bool crossing = ub[s] - lb[s] < -f;
    // A range that has just closed to within kTiny becomes one exact value, so later tests see lb
    // equal to ub. An equality that moved a bound gives its right-hand side, other cases the
    // midpoint.
    if (!crossing && u - l > kTiny && ub[s] - lb[s] <= kTiny && ub[s] - lb[s] >= -kTiny) {
      const double v = c == 'E' && changed ? r : 0.5 * (lb[s] + ub[s]);
      lb[s] = ub[s] = v;
    }
    if (lp != nullptr) {
      double pl = 0, pu = 0;
      lp_bounds(lp, s, &pl, &pu);
      // Compared with the LP's own bounds rather than with changed, so a tightening the arrays
      // already held on entry also reaches the LP.
      const bool raise = lb[s] > pl + kTiny, lower = ub[s] < pu - kTiny;
      if (raise || lower) load_link_rowwise_invalidate(env, lp, 0);
      if (raise) uchange_tightenbds(env, lp, 1, &s, "L", &lb[s]);
      if (lower) uchange_tightenbds(env, lp, 1, &s, "U", &ub[s]);
    }
    // Comes after the writes on purpose: the crossed bounds left in lb/ub, and in the LP when
    // given, are the sole sign of infeasibility, as nothing is returned.
    if (crossing) return false;
    if (changed) {
      // The linear column may itself be an indicator column, so its constraints are looked up
      // again. The local index is built at the first such change and then serves the rest of the
      // call.
      if (!mipivar_byind_current(set) && !local.built) local.build(set);
      each_on_indicator(set, s, [&](int32_t k) {
        if (settled(set, k)) return;
        if (in_list.empty()) in_list.assign(size_t(set->count), 0);
        if (in_list[size_t(k)] != 0) return;
        // A null work array is allowed and acts like a full one: the overflow flag leads to a
        // rescan.
        if (work != nullptr && queued < work_cap) {
          work[queued++] = k;
          in_list[size_t(k)] = 1;
        } else {
          overflow = true;
        }
      }, &local);
    }
    return true;
  };
  for (;;) {
    overflow = false;
    for (int32_t i = 0; i < set->count; ++i)
      if (!visit(i)) return;
    // queued can grow while this loop runs, which is how chains of implied fixings are followed to
    // their end.
    for (int32_t t = 0; t < queued; ++t)
      if (!visit(work[t])) return;
    queued = 0;
    if (!overflow) return;
    // A full list: the rescan visits every constraint, so the marks start
    // again.
    std::fill(in_list.begin(), in_list.end(), uint8_t(0));
  }
}

void mipivar_imply_one(const IndicatorSet *set, int32_t z, int at_one, const double *lb,
                       const double *ub, const double *scale, int32_t *marks,
                       MipivarBoundList *result) {
  imply_one(set, z, at_one, lb, ub, scale, marks, result, nullptr);
}

namespace {

void imply_one(const IndicatorSet *set, int32_t z, int at_one, const double *lb,
               const double *ub, const double *scale, int32_t *marks, MipivarBoundList *result,
               const LocalIndex *local) {
  each_on_indicator(set, z, [&](int32_t i) {
    if (settled(set, i)) return;
    const int32_t st = set->state[i];
    // States are matched exactly, so a forced constraint adds nothing even when the lookup falls
    // back to a scan.
    if (at_one ? st != MIPIVAR_ACTIVE1 : st != MIPIVAR_ACTIVE0) return;
    const int32_t s = set->lincol[i];
    if (s < 0) return;
    const double r = set->rhs[i];
    const bool bounds = lb != nullptr && ub != nullptr;
    // lb and ub are in scaled units when scale is given; the bounds put into result are unscaled,
    // like the right-hand sides.
    const double c = scale != nullptr ? scale[s] : 1.0;
    const double l = bounds ? lb[s] / c : 0, u = bounds ? ub[s] / c : 0;
    bool lo = false, hi = false;
    switch (set->sense[i]) {
      case 'E':
        // Lists just the sides that tighten something. Equality 0 on [0,10] adds the upper bound 0
        // alone, equality 4 adds both, and a column already fixed at the right-hand side adds
        // none. A value below the lower bound still adds its upper bound, which exposes the
        // conflict.
        if (!bounds) {
          lo = hi = true;
        } else if (r <= l + kTiny || r >= u - kTiny) {
          if (r > l + kTiny) lo = true;
          else if (r < u - kTiny) hi = true;
        } else {
          lo = hi = true;
        }
        break;
      case 'G': lo = !bounds || r > l + kTiny; break;
      case 'L': hi = !bounds || r < u - kTiny; break;
      default: break;
    }
    if (lo) add_bound(result, marks, s, 'L', r);
    if (hi) add_bound(result, marks, s, 'U', r);
  }, local);
}

}  // namespace

void mipivar_implybinfix(const IndicatorSet *set, int32_t n, const int32_t *cols,
                         const char *kinds, const double *vals, const double *lb,
                         const double *ub, const double *scale, int32_t *marks,
                         MipivarBoundList *result) {
  if (set == nullptr || result == nullptr) return;
  const int32_t first = result->count;
  // With the set's index stale, one local index serves every fixing (built
  // only when more than one column is looked up).
  LocalIndex local;
  int32_t lookups = 0;
  auto step = [&](int32_t j, char k, double v, bool exact) {
    // The caller's changes must hit 0 or 1 exactly. Implied bounds come from arbitrary right-hand
    // sides, so a lower bound of at least 1 or an upper bound of at most 0 counts as a fixing.
    const bool one = exact ? v == 1.0 : v >= 1.0;
    const bool zero = exact ? v == 0.0 : v <= 0.0;
    const bool up = (k == 'L' || k == 'B') && one, down = (k == 'U' || k == 'B') && zero;
    if (!up && !down) return;
    if (++lookups == 2 && !mipivar_byind_current(set)) local.build(set);
    if (up) imply_one(set, j, 1, lb, ub, scale, marks, result, &local);
    if (down) imply_one(set, j, 0, lb, ub, scale, marks, result, &local);
  };
  for (int32_t t = 0; t < n; ++t) step(cols[t], kinds[t], vals[t], true);
  // result->count is read anew each time, so entries appended by a step are followed in turn.
  // Entries that were in result before the call are not.
  for (int32_t t = first; t < result->count; ++t) step(result->cols[t], result->kinds[t], result->vals[t], false);
  // A mark is set just when an entry is appended, so clearing the columns of the new entries
  // restores the zeroed array.
  for (int32_t t = first; t < result->count; ++t) marks[result->cols[t]] = 0;
}

void mipivar_infeasibility(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x,
                           int32_t n, int32_t cap, int32_t *list, double *values, int32_t *marks,
                           int32_t *count_out, double *sum_out) {
  int32_t added = 0;
  double sum = 0;
  if (set != nullptr && lp != nullptr) {
    const int32_t ncols = lp->lpdata->cols;
    // Candidates of a simplex solution are basis positions.
    const int32_t *head = ouris_has_simplex_solution(lp) && lp->solution != nullptr
                              ? solution_head(lp->solution)
                              : nullptr;
    auto column_of = [&](int32_t t) { return head != nullptr ? head[list[t]] : list[t]; };
    // Marking the columns of the given candidates keeps them from being listed again; later marks
    // limit each indicator column to its first violated constraint.
    for (int32_t t = 0; t < n; ++t) {
      const int32_t j = column_of(t);
      if (j >= 0 && j < ncols) marks[j] = 1;
    }
    const double f = feas_tol(env);
    for (int32_t i = 0; i < set->count; ++i) {
      const int32_t z = set->indcol[i], s = set->lincol[i];
      if (settled(set, i) || z < 0 || z >= ncols || s < 0 || marks[z] != 0) continue;
      const int32_t st = set->state[i];
      if (st == MIPIVAR_REMOVED) continue;
      double lz = 0, uz = 0;
      lp_bounds(lp, z, &lz, &uz);
      const bool fixed = uz - lz < kTiny;
      bool active;
      if (fixed) {
        // Constraints with a fixed indicator are considered just while the list is empty, so they
        // never add to candidates already found.
        if (n + added > 0) continue;
        active = activity(st, lz, uz) > 0;
      } else {
        // A fractional indicator is rounded at 0.5, with 0.5 itself read as zero: at 0.3 a
        // MIPIVAR_ACTIVE0 constraint is active and a MIPIVAR_ACTIVE1 one is not.
        active = positive(st) ? x[z] > 0.5 : x[z] <= 0.5;
      }
      if (!active) continue;
      double v = violation(set, i, x[s], f);
      // When the LP bounds already impose the condition, the excess in x is not charged to the
      // indicator constraint.
      if (fixed && v != 0 && enforced(lp, set, i)) v = 0;
      // With the list full, further violations enter neither the list nor the sum.
      if (v == 0 || n + added >= cap) continue;
      list[n + added] = z;
      // The listed value is divided by the constraint's scale, while sum gathers the unscaled
      // violations.
      values[n + added] = set->scale != nullptr ? v / set->scale[i] : v;
      marks[z] = 1;
      ++added;
      sum += v;
    }
    for (int32_t t = 0; t < n; ++t) {
      const int32_t j = column_of(t);
      if (j >= 0 && j < ncols) marks[j] = 0;
    }
    // Appended entries are column indices already, so they are not mapped through the basis head
    // as the given ones are.
    for (int32_t t = n; t < n + added; ++t) marks[list[t]] = 0;
  }
  if (count_out != nullptr) *count_out = added;
  if (sum_out != nullptr) *sum_out = sum;
}

void mipivar_count_violated(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x,
                            int32_t *count_out) {
  int32_t count = 0;
  if (set != nullptr && lp != nullptr) {
    const double f = feas_tol(env);
    const int32_t ncols = lp->lpdata->cols;
    for (int32_t i = 0; i < set->count; ++i) {
      const int32_t z = set->indcol[i], s = set->lincol[i];
      const int32_t st = set->state[i];
      if (settled(set, i) || st == MIPIVAR_REMOVED || s < 0 || s >= ncols || z >= ncols) continue;
      bool active, fixed = false;
      if (z < 0) {
        // A constraint without an indicator column is treated as if that column were at zero.
        active = negative(st);
      } else {
        double lz = 0, uz = 0;
        lp_bounds(lp, z, &lz, &uz);
        fixed = uz - lz < kTiny;
        // A fixed indicator counts just while nothing has been counted, so two violated
        // constraints with fixed indicators give 1. The result tells reliably whether there is a
        // violation, but it can be below their full number.
        if (fixed && count > 0) continue;
        active = fixed ? activity(st, lz, uz) > 0 : positive(st) ? x[z] > 0.5 : x[z] <= 0.5;
      }
      if (!active || violation(set, i, x[s], f) == 0) continue;
      if (fixed && enforced(lp, set, i)) continue;
      ++count;
    }
  }
  if (count_out != nullptr) *count_out = count;
}

static int mipivar_propagate_arrays_unguarded(ZLVENV *env, IndicatorSet *set, double *lb, double *ub) {
  if (set == nullptr || set->count == 0) return 0;
  // One slot per constraint is enough, because a constraint is queued at most once between
  // rescans; the list cannot overflow.
  std::vector<int32_t> work(size_t(set->count));
  mipivar_propagate_bounds(env, nullptr, set, lb, ub, work.data(), set->count, 1);
  return 0;
}

// Crossing bounds also return 0, so the caller has to compare lb with ub. After 1001 the arrays
// may already hold part of the tightened bounds, since memory can run out after a bound was
// written.
int mipivar_propagate_arrays(ZLVENV *env, IndicatorSet *set, double *lb, double *ub) {
  try {
    return mipivar_propagate_arrays_unguarded(env, set, lb, ub);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

double mipivar_worst_violation(const IndicatorSet *set, const double *x, int32_t n) {
  double worst = 0;
  if (set == nullptr) return 0;
  for (int32_t i = 0; i < set->count; ++i) {
    const int32_t st = set->state[i], z = set->indcol[i], s = set->lincol[i];
    if (st == MIPIVAR_REMOVED || s < 0 || s >= n || z >= n) continue;
    const bool on = z < 0 ? negative(st) : positive(st) ? x[z] > 0.5 : x[z] <= 0.5;
    if (!on) continue;
    // Zero tolerance makes the result the raw excess, which the caller has to compare with a
    // tolerance of its own.
    const double v = violation(set, i, x[s], 0.0);
    if (v > worst) worst = v;
  }
  return worst;
}
