// Indicator constraints in the mixed-integer presolve: the pass that
// settles, rounds, drops and applies them, and the transfer of what is
// left into the reduced problem as rows and as its indicator set.
#include "zelvo/mipext/mipivar_presolve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Works on the indicator set that the presolve state owns through ind_copy. Each entry puts a
// condition on one linear column, in force at value 1 or 0 of its indicator column, or
// unconditionally once its state is FORCED. mipivar_presolve_prepare installs the set,
// mipivar_presolve settles entries against the current column bounds, and append and extraction
// swap in larger copies. mipivar_transfer then writes what is left into the reduced problem as
// rows and a renumbered set. Column locks and both indexes are refreshed after the set changes.
// Status 1117 reports infeasibility, 1001 lack of memory and 1200 an unusable column index.
constexpr double kTiny = 1e-10;

// What the settling helpers share during one presolve call. The set is borrowed from ps->ind_copy,
// so a Pass must not outlive a replacement of that set.
struct Pass {
  ZLVENV *env;
  PresolveState *ps;
  IndicatorSet *set;
  double f;  // feasibility tolerance
  double y;  // integrality tolerance of the pass
  DetClock *clock;
};

// A negative entry count marks a column that presolve has taken out.
bool removed_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] < 0; }
bool fixed_col(const PresolveState *ps, int32_t j) { return ps->ub[j] - ps->lb[j] <= kTiny; }
// A missing ctype array means no column is integer; otherwise every type but 'C' counts as
// integer.
bool integer_col(const PresolveState *ps, int32_t j) { return ps->ctype != nullptr && ps->ctype[j] != 'C'; }
// FORCED counts as positive here, so callers that must tell it from ACTIVE1 test for it first.
bool positive(int32_t st) { return st == MIPIVAR_ACTIVE1 || st == MIPIVAR_FORCED; }

// Marks a column for another look by presolve. An index out of range, such as the -1 that callers
// pass for no column, is ignored, as is everything while change tracking is off.
void queue(Pass &p, int32_t j) {
  if (j >= 0 && j < p.ps->ncols && p.ps->changes.track_mode != 0) presolve_mark_changed(p.ps, j, 1, 0, p.clock);
}

// Entries are marked, not erased, so indices into the set stay valid while a pass loops over it.
// The two columns are queued because losing a constraint may open new reductions on them; equal
// arguments queue the column once.
void remove(Pass &p, int32_t i, int32_t col_a, int32_t col_b) {
  p.set->state[i] = MIPIVAR_REMOVED;
  ++p.ps->indicator_reductions;
  queue(p, col_a);
  if (col_b != col_a) queue(p, col_b);
}

// The message depends on the parameter and on origin being 0, but the status is returned in either
// case.
int infeasible(Pass &p) {
  if (zlvparams_int_or(p.env, 1043, 1) != 0 && p.ps->origin == 0)
    message_printf(p.env, env_results_channel(p.env), "Infeasible indicator constraint\n");
  return 1117;
}

// Fixes the indicator column of constraint i at the value that leaves the
// constraint inactive.
int fix_inactive(Pass &p, int32_t i) {
  // A constraint in force at 1 is switched off by 0, and one in force at 0 by 1. If the bounds
  // already exclude that value the result is 1117; a missing or removed indicator column gives 0
  // with nothing fixed. The bounds are tightened to the single value first, and each later step
  // runs only if the one before succeeded.
  PresolveState *ps = p.ps;
  const int32_t z = p.set->indcol[i];
  if (z < 0 || z >= ps->ncols || removed_col(ps, z)) return 0;
  const double v = p.set->state[i] == MIPIVAR_ACTIVE0 ? 1.0 : 0.0;
  if (ps->lb[z] > v + kTiny || ps->ub[z] < v - kTiny) return 1117;
  int s = presolve_tighten_column_bounds(p.env, ps, z, -1, 1, &ps->bounds_tightened, v, v);
  if (s == 0) s = preutil_fix_column(p.env, ps, z, v);
  if (s == 0) s = presolve_fix_column_at_bound(p.env, ps, z, 0);
  return s;
}

// Whether constraint i is settled by the bounds of its indicator column:
// 1 removed (never active), 0 otherwise (state 4 when fixed active).
int settle_by_indicator(Pass &p, int32_t i) {
  IndicatorSet *set = p.set;
  const int32_t z = set->indcol[i];
  // A forced constraint no longer depends on its indicator, so the bounds of that column have no
  // say in it.
  if (set->state[i] == MIPIVAR_FORCED || z < 0 || z >= p.ps->ncols) return 0;
  const double lz = p.ps->lb[z], uz = p.ps->ub[z];
  if (!(uz <= 0 || lz >= 1)) return 0;
  const bool active = positive(set->state[i]) ? lz >= 1 : uz <= 0;
  if (active) {
    // From here on the condition holds unconditionally, and the caller goes on to apply it to the
    // linear column.
    set->state[i] = MIPIVAR_FORCED;
    return 0;
  }
  // Only the linear column is queued; the indicator is already fixed.
  remove(p, i, set->lincol[i], set->lincol[i]);
  return 1;
}

// The first pass over one constraint.
int first_pass_one(Pass &p, int32_t i) {
  IndicatorSet *set = p.set;
  PresolveState *ps = p.ps;
  const int32_t s = set->lincol[i], z = set->indcol[i];
  if (s < 0 || s >= ps->ncols) return 0;
  if (ps->col_lock != nullptr) {
    // The lock bits of a live constraint are lifted before it is examined. mipivar_presolve marks
    // them again from the set after all settling is done, so a column freed by a removal does not
    // keep a stale lock.
    ps->col_lock[s] &= ~PRESOLVE_LOCK_INDICATOR;
    if (z >= 0 && z < ps->ncols) ps->col_lock[z] &= ~PRESOLVE_LOCK_INDICATOR;
  }
  if (settle_by_indicator(p, i)) return 0;
  double &r = set->rhs[i];
  const char c = set->sense[i];
  bool violated = false;
  if (c == 'L' || c == 'G') {
    if (integer_col(ps, s) && std::fabs(r - std::round(r)) > p.y) {
      // An integer column cannot take values between integers: x <= 3.7 becomes x <= 3 and x >=
      // 3.2 becomes x >= 4. The tolerance keeps a right-hand side such as 3.99999999999 from being
      // floored to 3.
      r = c == 'L' ? std::floor(r + p.y) : std::ceil(r - p.y);
      ++ps->indicator_reductions;
    }
    // The column's own bound already implies the condition: with ub = 4, x <= 5 can go whatever
    // the indicator does.
    if (c == 'L' ? ps->ub[s] < r + kTiny : ps->lb[s] > r - kTiny) {
      remove(p, i, s, z);
      return 0;
    }
    // The condition is impossible when even the most favourable bound misses it by more than the
    // feasibility tolerance, as x <= 2 with lb = 3.
    violated = c == 'L' ? ps->lb[s] > r + p.f : ps->ub[s] < r - p.f;
  } else {
    // An equality on an integer column with a fractional right-hand side, such as x = 2.5, can
    // hold at no value and counts as violated even when 2.5 lies within the bounds.
    const bool on_lattice = !integer_col(ps, s) || std::fabs(r - std::round(r)) <= p.y;
    violated = !(r - p.f <= ps->ub[s] && ps->lb[s] <= r + p.f && on_lattice);
  }
  if (violated) {
    // An impossible condition is fatal only if it is in force regardless; otherwise the indicator
    // is fixed at the value that switches it off.
    if (set->state[i] == MIPIVAR_FORCED) return infeasible(p);
    const int st = fix_inactive(p, i);
    if (st != 0) return st;
    remove(p, i, s, s);
    return 0;
  }
  // The violated case has returned above, so a column with one value left meets the condition and
  // only the indicator needs another look.
  if (removed_col(ps, s) || fixed_col(ps, s)) {
    remove(p, i, z, z);
    return 0;
  }
  if (set->state[i] != MIPIVAR_FORCED) return 0;
  // The condition becomes a bound on the linear column. A right-hand side at or beyond 1e20 in
  // size counts as infinite and leaves the present bound in place.
  const double lo = (c == 'E' || c == 'G') && r > -1e20 ? r : ps->lb[s];
  const double hi = (c == 'L' || c == 'E') && r < 1e20 ? r : ps->ub[s];
  const int st = presolve_tighten_column_bounds(p.env, ps, s, -1, 1, &ps->bounds_tightened, lo, hi);
  if (st != 0) return st;
  // The entry is dropped only if the bounds now carry the condition in full. If the tightening
  // stopped short, it stays FORCED and mipivar_transfer writes it as a row.
  const bool up_ok = c == 'G' || ps->ub[s] <= r + kTiny;
  const bool lo_ok = c == 'L' || ps->lb[s] >= r - kTiny;
  if (up_ok && lo_ok) remove(p, i, -1, -1);
  return 0;
}

// One pass of the settling rules; *fixings counts the indicator columns
// fixed.
int fixings_pass(Pass &p, int32_t *fixings) {
  IndicatorSet *set = p.set;
  PresolveState *ps = p.ps;
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->state[i] == MIPIVAR_REMOVED) continue;
    const int32_t s = set->lincol[i], z = set->indcol[i];
    if (s < 0 || s >= ps->ncols) continue;
    if (set->state[i] != MIPIVAR_FORCED && z >= 0 && z < ps->ncols) {
      const double lz = ps->lb[z], uz = ps->ub[z];
      // Bounds may have moved since the first pass, so the indicator is tested again. The inactive
      // case comes first because it ends the entry, while the active one below only changes its
      // state and lets the checks go on.
      if ((uz <= 0 && positive(set->state[i])) || (lz >= 1 && set->state[i] == MIPIVAR_ACTIVE0)) {
        remove(p, i, s, s);
        continue;
      }
      if ((lz >= 1 && positive(set->state[i])) || (uz <= 0 && set->state[i] == MIPIVAR_ACTIVE0))
        set->state[i] = MIPIVAR_FORCED;
    }
    const char c = set->sense[i];
    const double r = set->rhs[i];
    if (removed_col(ps, s) || fixed_col(ps, s)) {
      // With the linear column at a single value, the condition is either met or broken for good;
      // an equality can fail on both sides.
      const bool bad = ((c == 'L' || c == 'E') && ps->lb[s] > r + p.f) ||
                       ((c == 'E' || c == 'G') && ps->ub[s] < r - p.f);
      if (bad) {
        // Besides FORCED, an indicator that can no longer reach its inactive value makes the
        // constraint binding: for ACTIVE1 a lower bound above the integrality tolerance already
        // rules out 0.
        const bool must = set->state[i] == MIPIVAR_FORCED ||
                          (set->state[i] == MIPIVAR_ACTIVE1 && z >= 0 && ps->lb[z] > p.y) ||
                          (set->state[i] == MIPIVAR_ACTIVE0 && z >= 0 && ps->ub[z] < 1 - p.y);
        if (must) return infeasible(p);
        const int st = fix_inactive(p, i);
        if (st != 0) return st;
        ++*fixings;
      }
      // Reached both when the condition holds and when the indicator was just fixed; in either
      // case nothing is left to enforce.
      remove(p, i, z, z);
      continue;
    }
    // The condition is on the indicator itself, so it can be decided from the values 0 and 1
    // alone.
    if (s == z && set->state[i] != MIPIVAR_FORCED) {
      double l = ps->lb[s], u = ps->ub[s];
      // l and u are narrowed to the values the condition allows: a right-hand side below 1 under
      // 'L' or 'E' rules out 1, and one above 0 under 'E' or 'G' rules out 0.
      if ((c == 'L' || c == 'E') && r < 1 - p.f) u = 0;
      if ((c == 'E' || c == 'G') && r > p.f) l = 1;
      const bool neg = set->state[i] == MIPIVAR_ACTIVE0;
      // The constraint is empty if both values pass, or if the value that activates it passes. For
      // z = 1 implying z >= 1, u stays 1 and the entry goes; for z = 1 implying z <= 0.5, u
      // becomes 0 and z is fixed at 0.
      const bool redundant = l <= u && (u - l >= 1 - 2 * p.f || ((neg || u >= 1 - p.f) && (!neg || l <= p.f)));
      if (redundant) {
        remove(p, i, -1, -1);
        continue;
      }
      // Fixed inactive: removed now, as the next pass would (queueing s).
      const int st = fix_inactive(p, i);
      if (st != 0) return st;
      ++*fixings;
      remove(p, i, s, s);
    }
  }
  detmt_charge(p.env, 4 * uint64_t(set->count));
  return 0;
}

// Both tolerances have defaults in the initializer, so f keeps 1e-6 unless the parameter call
// writes it. The integrality tolerance is at least 1e-10, also for a model that is not a MIP.
Pass make_pass(ZLVENV *env, PresolveState *ps) {
  Pass p{env, ps, static_cast<IndicatorSet *>(ps->ind_copy), 1e-6, 1e-10, detmt_env_clock(env)};
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &p.f);
  const double y = ps->is_mip ? std::max(zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5), 1e-10) : 0.0;
  p.y = std::max(y, 1e-10);
  return p;
}

// The array is sized by column capacity, not by the current count, and starts with no lock set. An
// existing array is kept with its bits.
int ensure_locks(ZLVENV *env, PresolveState *ps) {
  if (ps->col_lock != nullptr) return 0;
  const int32_t cap = std::max(ps->col_capacity, 1);
  ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(cap), sizeof(int32_t)));
  return ps->col_lock == nullptr ? 1001 : 0;
}

// Rebuilds only the indexes the set already had.
int reindex(ZLVENV *env, PresolveState *ps, IndicatorSet *set) {
  int s = 0;
  if (set->byind_beg != nullptr) s = mipivar_bucketindex2(env, set, ps->col_capacity, 1);
  if (s == 0 && set->bylin_beg != nullptr) s = mipivar_bucketindex(env, set, ps->col_capacity, 1);
  return s;
}

}  // namespace

int mipivar_presolve_prepare(ZLVENV *env, PresolveState *ps, const IndicatorSet *source) {
  if (source == nullptr || source->count == 0) return 0;
  IndicatorSet *copy = nullptr;
  int s = mipivar_copy(env, &copy, source, source->count, 0);
  if (s != 0) {
    mipivar_free(env, &copy);
    return s;
  }
  // The old set is freed only once the copy has succeeded, so a failed copy leaves the state as it
  // was.
  auto *old = static_cast<IndicatorSet *>(ps->ind_copy);
  mipivar_free(env, &old);
  ps->ind_copy = copy;
  // The presolve state already owns the copy at this point, so an early return here leaks nothing.
  // A negative indicator column is accepted, but the linear column must exist.
  for (int32_t i = 0; i < copy->count; ++i)
    if (copy->indcol[i] >= ps->ncols || copy->lincol[i] < 0 || copy->lincol[i] >= ps->ncols) return 1200;
  s = mipivar_bucketindex2(env, copy, ps->col_capacity, 1);
  if (s == 0) s = mipivar_bucketindex(env, copy, ps->col_capacity, 1);
  if (s == 0) s = ensure_locks(env, ps);
  if (s == 0) mipivar_mark_locks(copy, ps->col_lock);
  return s;
}

// Appends, for each pair, the constraint that the linear column is 0 whenever the indicator is 0.
// Everything is built in a new set, and the old one is released only when that set is complete, so
// a failure up to then leaves ps->ind_copy unchanged.
int mipivar_presolve_append_zero(ZLVENV *env, PresolveState *ps, int32_t count, const int32_t *indcols,
                                 const int32_t *lincols) {
  if (count <= 0) return 0;
  // All indices are checked before anything is allocated, so a bad pair leaves no partial result.
  for (int32_t k = 0; k < count; ++k)
    if (indcols[k] < 0 || indcols[k] >= ps->ncols || lincols[k] < 0 || lincols[k] >= ps->ncols) return 1200;
  auto *old = static_cast<IndicatorSet *>(ps->ind_copy);
  const int32_t have = old != nullptr ? old->count : 0;
  // The sum is taken in 64 bits so that it cannot wrap before it is compared with the limit.
  if (int64_t(have) + count > 2100000000) return 1001;
  IndicatorSet *set = nullptr;
  int s = old != nullptr ? mipivar_copy(env, &set, old, have + count, 0) : mipivar_create(env, count, &set);
  // The settled flags and violation scales the copy leaves out.
  if (s == 0 && old != nullptr && old->settled != nullptr) {
    // Sized by capacity rather than count, so the entries added below have zeroed slots.
    const size_t m = size_t(set->capacity > 0 ? set->capacity : 1);
    set->settled = static_cast<int32_t *>(zlvsys_calloc(env->allocator, m, sizeof(int32_t)));
    set->scale = static_cast<double *>(zlvsys_calloc(env->allocator, m, sizeof(double)));
    if (set->settled == nullptr || set->scale == nullptr) s = 1001;
    if (s == 0) {
      std::memcpy(set->settled, old->settled, sizeof(int32_t) * size_t(have));
      if (old->scale != nullptr) std::memcpy(set->scale, old->scale, sizeof(double) * size_t(have));
    }
  }
  for (int32_t k = 0; k < count && s == 0; ++k) s = mipivar_add(env, set, indcols[k], lincols[k], 1, 'E', 0.0, -1, nullptr);
  if (s == 0) s = ensure_locks(env, ps);
  if (s != 0) {
    mipivar_free(env, &set);
    return s;
  }
  mipivar_free(env, &old);
  ps->ind_copy = set;
  for (int32_t k = 0; k < count; ++k) {
    // An equality blocks movement in both directions. The bits are added to those present, so
    // locks from other constraints remain.
    ps->col_lock[indcols[k]] |= MIPIVAR_LOCK_UP | MIPIVAR_LOCK_DOWN;
    ps->col_lock[lincols[k]] |= MIPIVAR_LOCK_UP | MIPIVAR_LOCK_DOWN;
  }
  // The set is already installed, so an error from indexing is reported with the new set in place.
  s = mipivar_bucketindex2(env, set, ps->col_capacity, 1);
  if (s == 0) s = mipivar_bucketindex(env, set, ps->col_capacity, 1);
  detmt_charge(env, 4 * uint64_t(count) + uint64_t(have));
  return s;
}

// Tests a point against the live constraints and stops at the first one broken by more than tol.
// The indicator is read with a threshold of 0.5, so 0.9 activates an ACTIVE1 entry and 0.1 an
// ACTIVE0 one, while exactly 0.5 activates neither. Entries whose linear column lies outside the n
// values are passed over.
void mipivar_check_start(ZLVENV *env, const IndicatorSet *set, const double *x, int32_t n,
                         int *reject, double tol) {
  *reject = 0;
  if (set == nullptr) return;
  for (int32_t i = 0; i < set->count && *reject == 0; ++i) {
    const int32_t st = set->state[i], z = set->indcol[i], s = set->lincol[i];
    if (st == MIPIVAR_REMOVED || s < 0 || s >= n) continue;
    bool active = st == MIPIVAR_FORCED;
    if (!active && z >= 0 && z < n)
      active = st == MIPIVAR_ACTIVE1 ? x[z] > 0.5 : st == MIPIVAR_ACTIVE0 && x[z] < 0.5;
    if (!active) continue;
    const char c = set->sense[i];
    const double v = x[s] - set->rhs[i];
    if (((c == 'L' || c == 'E') && v > tol) || ((c == 'G' || c == 'E') && -v > tol)) *reject = 1;
  }
  detclock_charge(prework::clock_of(env), 4 * uint64_t(set->count));
}

int mipivar_presolve_fixings(ZLVENV *env, PresolveState *ps) {
  if (ps == nullptr || ps->ind_copy == nullptr) return 0;
  Pass p = make_pass(env, ps);
  // Fixing one indicator can settle constraints already visited, so passes repeat until one fixes
  // nothing. The loop ends because each counted fixing also removes its constraint.
  for (;;) {
    int32_t fixings = 0;
    const int s = fixings_pass(p, &fixings);
    if (s != 0) return s;
    if (fixings == 0) return 0;
  }
}

int mipivar_presolve(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (ps == nullptr || ps->ind_copy == nullptr) return 0;
  Pass p = make_pass(env, ps);
  IndicatorSet *set = p.set;
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->state[i] == MIPIVAR_REMOVED) continue;
    const int s = first_pass_one(p, i);
    if (s != 0) return s;
  }
  detmt_charge(env, 4 * uint64_t(set->count));
  // Runs after every entry has had its rounding and bound tightening, so it sees the final bounds
  // of the first pass.
  int s = mipivar_presolve_fixings(env, ps);
  if (s == 0) s = ensure_locks(env, ps);
  if (s == 0) mipivar_mark_locks(set, ps->col_lock);
  // Comes last because entries have changed state since the indexes were built.
  if (s == 0) s = reindex(env, ps, set);
  return s;
}

static int mipivar_transfer_unguarded(ZLVENV *env, ZLVLP *lp, ZLVLP *q, const int32_t *colmap, const int32_t *rowmap) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  const IndicatorSet *set = ps != nullptr ? static_cast<const IndicatorSet *>(ps->ind_copy) : nullptr;
  if (set == nullptr || q == nullptr || q->lpdata == nullptr) return 0;
  Allocator *a = env->allocator;
  const int32_t qn = q->lpdata->cols;
  const int32_t r0 = q->lpdata->rows;
  const double f = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double y = std::max(zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5), 1e-10);
  const double p2097 = zlvparams_dbl_or(env, 2097, -1.0);
  // L limits the big-M values that may become rows, and T is where the constraint is kept beside
  // its row. With L = 1e4 and T = 10, M = 5 gives a row alone, M = 50 a row and the constraint,
  // and M = 20000 the constraint alone. A nonnegative parameter sets both to one value, and 0
  // turns pairing and big-M rows off.
  const double L = p2097 >= 0 ? p2097
                              : (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) == 0 && set->fresh ? 1e4 : 10.0);
  const double T = p2097 >= 0 ? p2097 : 10.0;
  const int32_t n = set->count;
  // Working copies of what the steps change.
  std::vector<int32_t> state(set->state, set->state + n), bigmrow(size_t(n), -1);
  std::vector<char> sense(set->sense, set->sense + n);
  // The sign of bigm carries a decision: positive means a row replaces the constraint, negative
  // means a row is added and the constraint kept, and zero means no big-M row.
  std::vector<double> rhs(set->rhs, set->rhs + n), bigm(size_t(n), 0.0);
  // Columns in the reduced problem's numbering, or -1 where the column is absent there.
  std::vector<int32_t> s_of(size_t(n), -1), z_of(size_t(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    if (state[i] != MIPIVAR_ACTIVE1 && state[i] != MIPIVAR_ACTIVE0 && state[i] != MIPIVAR_FORCED) continue;
    const int32_t s = set->lincol[i], z = set->indcol[i];
    s_of[size_t(i)] = s >= 0 && s < ps->ncols ? colmap[s] : -1;
    z_of[size_t(i)] = z >= 0 && z < ps->ncols ? colmap[z] : -1;
    if (s_of[size_t(i)] >= qn) s_of[size_t(i)] = -1;
    if (z_of[size_t(i)] >= qn) z_of[size_t(i)] = -1;
  }
  const LpData *qd = q->lpdata;
  auto qlb = [&](int32_t j) { return qd->lb[j]; };
  auto qub = [&](int32_t j) { return qd->ub[j]; };
  int st = cache_sync_lp(env, q);
  if (st != 0) return st;
  // Rows to add: begins, columns, values, senses and right-hand sides.
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rind;
  std::vector<double> rval, rrhs;
  std::vector<char> rsense;
  // Collects the row x_j + c*z (sn) r. If both columns are the same, the coefficients are merged
  // into one entry so that the row does not name a column twice; a negative z or a zero c leaves a
  // single-entry row.
  auto add_row = [&](int32_t j, int32_t z, double c, char sn, double r) {
    rbeg.push_back(int64_t(rind.size()));
    if (z == j) {
      rind.push_back(j);
      rval.push_back(1.0 + c);
    } else {
      rind.push_back(j);
      rval.push_back(1.0);
      if (z >= 0 && c != 0) {
        rind.push_back(z);
        rval.push_back(c);
      }
    }
    rsense.push_back(sn);
    rrhs.push_back(r);
  };
  // Reads a sense together with the column's bounds. With to_equal, x <= r becomes 'E' when lb is
  // already r. Without it, an equality shrinks to the one side that the bounds do not imply, which
  // then needs only one big-M row.
  auto effective = [&](int32_t i, bool to_equal) {
    const int32_t j = s_of[size_t(i)];
    const char c = sense[size_t(i)];
    const double r = rhs[size_t(i)];
    if (to_equal) {
      if (c == 'L' && r - kTiny < qlb(j)) return 'E';
      if (c == 'G' && qub(j) < r + kTiny) return 'E';
      return c;
    }
    if (c == 'E') {
      if (qlb(j) > r - kTiny) return 'L';
      if (qub(j) < r + kTiny) return 'G';
    }
    return c;
  };
  // Pairs of opposite constraints on one linear and indicator column.
  if (L > 0) {
    // Holds the last constraint of each kind per linear column, so at most one pair per column is
    // merged and the others go on to the big-M step.
    std::vector<int32_t> last1(size_t(qn), -1), last0(size_t(qn), -1);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = s_of[size_t(i)];
      if (j < 0) continue;
      if (state[size_t(i)] == MIPIVAR_ACTIVE1) last1[size_t(j)] = i;
      if (state[size_t(i)] == MIPIVAR_ACTIVE0) last0[size_t(j)] = i;
    }
    for (int32_t j = 0; j < qn; ++j) {
      const int32_t i1 = last1[size_t(j)], i0 = last0[size_t(j)];
      if (i1 < 0 || i0 < 0 || z_of[size_t(i1)] != z_of[size_t(i0)] || z_of[size_t(i1)] < 0) continue;
      const char e1 = effective(i1, true), e0 = effective(i0, true);
      char comb;
      // An equality can join either inequality, since it implies both sides; 'L' against 'G' has
      // no common row.
      if (e1 == e0) comb = e1;
      else if (e1 == 'E') comb = e0;
      else if (e0 == 'E') comb = e1;
      else continue;
      const double rhs1 = rhs[size_t(i1)], rhs0 = rhs[size_t(i0)];
      if (!(std::fabs(rhs0) <= L && std::fabs(rhs0 - rhs1) <= L)) continue;
      // One row states both conditions exactly: with rhs1 = 3 and rhs0 = 8 under 'L' it is x + 5z
      // <= 8, which gives x <= 3 at z = 1 and x <= 8 at z = 0.
      add_row(j, z_of[size_t(i1)], rhs0 - rhs1, comb, rhs0);
      for (int32_t i : {i1, i0}) {
        const char own = sense[size_t(i)];
        // A constraint fully covered by the row is dropped. An equality merged into an 'L' row
        // still needs its 'G' half, and the reverse for a 'G' row, so it lives on with the
        // opposite sense.
        if (comb == 'E' || own == comb) state[size_t(i)] = MIPIVAR_REMOVED;
        else sense[size_t(i)] = comb == 'G' ? 'L' : 'G';
      }
    }
  }
  // Rounding, big-M values and the constraints kept.
  int32_t kept = 0, kept_with_row = 0;
  const int32_t pair_rows = int32_t(rsense.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t stt = state[size_t(i)];
    if (stt != MIPIVAR_ACTIVE1 && stt != MIPIVAR_ACTIVE0) continue;
    const int32_t j = s_of[size_t(i)];
    if (j < 0 || z_of[size_t(i)] < 0) {
      // The settling passes leave live only constraints on two kept
      // columns; a constraint on a column presolve took out otherwise has
      // no column to name in the reduced problem.
      return 1200;
    }
    if (qd->ctype != nullptr && qd->ctype[j] != 'C' && sense[size_t(i)] != 'E')
      rhs[size_t(i)] = sense[size_t(i)] == 'L' ? std::floor(rhs[size_t(i)] + y) : std::ceil(rhs[size_t(i)] - y);
    const int32_t old = set->bigmrow[i];
    // A big-M row that survived presolve is kept under its new number, and no second one is built.
    // A row that is gone gives -1, and the constraint is considered afresh.
    bigmrow[size_t(i)] = old >= 0 && old < ps->nrows && rowmap != nullptr ? rowmap[old] : -1;
    if (bigmrow[size_t(i)] < 0 && L > 0) {
      const char e = effective(i, false);
      double M;
      if (e == 'L') {
        // The upper bound meets the condition within tolerance, so neither a row nor a constraint
        // is needed.
        if (qub(j) <= rhs[size_t(i)] + f) {
          state[size_t(i)] = MIPIVAR_REMOVED;
          continue;
        }
        // The smallest M that leaves the column's full range open when the constraint is inactive.
        // An infinite bound gives a huge M, which fails the test against L and keeps the
        // constraint as it is.
        M = qub(j) - rhs[size_t(i)];
      } else if (e == 'G') {
        if (qlb(j) >= rhs[size_t(i)] - f) {
          state[size_t(i)] = MIPIVAR_REMOVED;
          continue;
        }
        M = rhs[size_t(i)] - qlb(j);
      } else {
        // An equality that needs both sides gets no big-M row.
        ++kept;
        continue;
      }
      if (M < L) {
        bigm[size_t(i)] = M;
        sense[size_t(i)] = e;
        if (M >= T) {
          // The negative sign keeps the constraint in the set beside its row.
          bigm[size_t(i)] = -M;
          ++kept_with_row;
        }
      }
    }
    if (bigm[size_t(i)] <= 0) ++kept;
  }
  // Rows of forced constraints and big-M rows, in constraint order; a kept
  // constraint names the row actually added for it.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = s_of[size_t(i)];
    if (j < 0) continue;
    // Forced constraints were skipped in the loop above, so they arrive here with bigm 0 and
    // become plain single-column rows.
    if (state[size_t(i)] == MIPIVAR_FORCED && bigm[size_t(i)] == 0) {
      add_row(j, -1, 0.0, sense[size_t(i)], rhs[size_t(i)]);
      state[size_t(i)] = MIPIVAR_REMOVED;
      continue;
    }
    const double Mv = std::fabs(bigm[size_t(i)]);
    if (bigm[size_t(i)] == 0 || (state[size_t(i)] != MIPIVAR_ACTIVE1 && state[size_t(i)] != MIPIVAR_ACTIVE0)) continue;
    const bool one = state[size_t(i)] == MIPIVAR_ACTIVE1;
    const double r = rhs[size_t(i)];
    double c, rr;
    if (sense[size_t(i)] == 'L') {
      // For x <= 4 with ub = 10, M is 6. Active at 1 gives x + 6z <= 10, active at 0 gives x - 6z
      // <= 4; the inactive value leaves x <= 10 in both. The 'G' branch mirrors this with the
      // signs reversed.
      c = one ? Mv : -Mv;
      rr = one ? r + Mv : r;
    } else {
      c = one ? -Mv : Mv;
      rr = one ? r - Mv : r;
    }
    // Must be set before add_row, while the number of collected rows is still the offset of the
    // row about to be added.
    if (bigm[size_t(i)] < 0) bigmrow[size_t(i)] = r0 + int32_t(rsense.size());
    add_row(j, z_of[size_t(i)], c, sense[size_t(i)], rr);
  }
  (void)pair_rows;
  (void)kept_with_row;
  if (!rsense.empty()) {
    const int32_t nr = int32_t(rsense.size());
    const int64_t nz = int64_t(rind.size());
    // All rows go in with one call, so the numbers computed from r0 hold only if they are appended
    // in the order collected.
    st = uchange_addrows(env, q, 0, nr, nz, rrhs.data(), rsense.data(), rbeg.data(), rind.data(), rval.data(),
                         nullptr, nullptr);
    if (st == 0) st = cache_sync_lp(env, q);
    if (st != 0) return st;
  }
  // The reduced problem's set.
  int32_t cap = 0;
  for (int32_t i = 0; i < n; ++i)
    if ((state[size_t(i)] == MIPIVAR_ACTIVE1 || state[size_t(i)] == MIPIVAR_ACTIVE0) && bigm[size_t(i)] <= 0) ++cap;
  // With nothing left to keep, the reduced problem's own indset is left untouched.
  if (cap == 0) return 0;
  IndicatorSet *out = nullptr;
  st = mipivar_create(env, cap, &out);
  if (st != 0) return st;
  out->fresh = 0;
  char buf[32];
  for (int32_t i = 0; i < n && st == 0; ++i) {
    if ((state[size_t(i)] != MIPIVAR_ACTIVE1 && state[size_t(i)] != MIPIVAR_ACTIVE0) || bigm[size_t(i)] > 0) continue;
    const char *name = nullptr;
    if (set->names != nullptr && nameset_count(set->names) > i) name = nameset_names(set->names)[i];
    (void)buf;
    st = mipivar_add(env, out, z_of[size_t(i)], s_of[size_t(i)], state[size_t(i)] == MIPIVAR_ACTIVE0 ? 1 : 0,
                     sense[size_t(i)], rhs[size_t(i)], bigmrow[size_t(i)], name);
  }
  if (st == 0) {
    // cap equals the number of entries just added, because the counting loop and the adding loop
    // use the same test.
    out->settled = static_cast<int32_t *>(zlvsys_calloc(a, size_t(cap), sizeof(int32_t)));
    out->scale = static_cast<double *>(zlvsys_calloc(a, size_t(cap), sizeof(double)));
    if (out->settled == nullptr || out->scale == nullptr) st = 1001;
  }
  if (st == 0) st = mipivar_bucketindex2(env, out, qn, 1);
  if (st == 0) st = cache_sync_lp(env, q);
  if (st == 0) st = mipivar_bucketindex(env, out, qn, 1);
  if (st == 0) {
    for (int32_t k = 0; k < out->count; ++k) {
      const int32_t j = out->lincol[k];
      const double r = out->rhs[k];
      // The scale is the largest violation the bounds permit: x <= 4 with ub = 10 gives 6.
      // Clamping keeps it positive when the condition is already implied and finite when a bound
      // is infinite.
      const double up = qd->ub[j] - r, dn = r - qd->lb[j];
      const double d = out->sense[k] == 'L' ? up : out->sense[k] == 'G' ? dn : std::max(up, dn);
      out->scale[k] = std::clamp(d, 1e-10, 1e6);
    }
  }
  if (st != 0) {
    mipivar_free(env, &out);
    return st;
  }
  // Ownership of the new set passes to the reduced problem, and the set it held before is freed
  // first.
  mipivar_free(env, &q->lpdata->indset);
  q->lpdata->indset = out;
  return cache_sync_lp(env, q);
}

// The working vectors may throw, so failed allocations are turned into the status code callers
// expect.
int mipivar_transfer(ZLVENV *env, ZLVLP *lp, ZLVLP *q, const int32_t *colmap, const int32_t *rowmap) {
  try {
    return mipivar_transfer_unguarded(env, lp, q, colmap, rowmap);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

static int mipivar_extract_bigm_unguarded(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  // Written as a negated comparison so that a NaN threshold also turns the extraction off.
  if (ps == nullptr || ps->ncols == 0 || !(ps->hidden_2096 <= 5e74) || ps->ctype == nullptr) return 0;
  const double S = ps->hidden_2096;
  const double f = ps->feas_tol;
  const int32_t m = ps->nrows;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  // The rows in which one binary carries a big-M coefficient: setting it
  // to its switching value makes the row redundant.
  struct Candidate {
    int32_t row;
    int64_t pos;  // position of the binary's entry in the row-wise copy
  };
  std::vector<Candidate> cand;
  for (int32_t i = 0; i < m; ++i) {
    const char sn = ps->sense[i];
    if (ps->row_count[i] < 2 || (sn != 'L' && sn != 'G')) continue;
    if (ps->row_int_count != nullptr && ps->row_int_count[i] < 1) continue;
    const RowActivity &act = ps->activity[i];
    // The row's extreme activity is usable only when no infinite bound contributes to it.
    if (sn == 'L' ? act.max_inf != 0 : act.min_inf != 0) continue;
    // How far the row can be overrun at worst. For x + 6z <= 10 with x in [0, 10] the maximum is
    // 16 and e is 6, so a coefficient of 6 is enough: at z = 0 the row cannot be violated.
    const double e = sn == 'L' ? act.max - ps->rhs[i] : ps->rhs[i] - act.min;
    if (!(e > std::max(f, 1e-6))) continue;
    // A coefficient must exceed the threshold S and cover the overrun, with kTiny admitting one
    // exactly equal to it.
    const double need = std::max(S, e - kTiny);
    int64_t best = -1;
    double best_abs = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      // A fixed binary is passed over: the row's activity record is kept
      // as it is below, which describes the new column's range [0, a] or
      // [a, 0] only for a binary that still ranges over {0, 1}; for a fixed
      // one it would tighten the new column past what the row allows and
      // can make a feasible model infeasible.
      if (ps->col_count0[j] < 0 || ps->ctype[j] != 'B' || ps->ub[j] - ps->lb[j] < 0.5) continue;
      const double a = std::fabs(ps->row_value[k]);
      // The strict comparison keeps the first of equal coefficients. At most one entry per row is
      // chosen, so the stored positions do not clash.
      if (a > need && a > best_abs) {
        best_abs = a;
        best = k;
      }
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (best >= 0) cand.push_back({i, best});
  }
  detmt_charge(env, work);
  if (cand.empty()) return 0;
  // The set with room for the new constraints; its lock bits are set again
  // below.
  const auto *old = static_cast<const IndicatorSet *>(ps->ind_copy);
  IndicatorSet *set = nullptr;
  int st = 0;
  if (old == nullptr) {
    st = mipivar_create(env, int32_t(cand.size()), &set);
  } else {
    st = mipivar_copy(env, &set, old, old->count + int32_t(cand.size()), 0);
  }
  if (st != 0) {
    mipivar_free(env, &set);
    return st;
  }
  // The old bits are cleared over all columns before the new set replaces the old; they are marked
  // again at the end.
  if (old != nullptr && ps->col_lock != nullptr)
    for (int32_t j = 0; j < ps->ncols; ++j) ps->col_lock[j] &= ~PRESOLVE_LOCK_INDICATOR;
  auto *prev = static_cast<IndicatorSet *>(ps->ind_copy);
  mipivar_free(env, &prev);
  ps->ind_copy = set;
  const int32_t n0 = ps->ncols;
  char name[32];
  for (size_t t = 0; t < cand.size() && st == 0; ++t) {
    const int32_t row = cand[t].row;
    const int64_t k = cand[t].pos;
    const int32_t z = ps->row_colidx[k];
    const double a = ps->row_value[k];
    const char sn = ps->sense[row];
    // The new column s stands for a*z, so its range runs between 0 and a.
    const double lo = a > 0 ? 0.0 : a, hi = a > 0 ? a : 0.0;
    // (row sense, sign of a) -> (complemented, condition sense, rhs).
    int comp;
    char csense;
    double crhs;
    // The condition holds at the binary's demanding value and pins s at the end of its range that
    // strains the row. For x + 6z <= 10, z = 1 requires s >= 6, while at z = 0 s may fall to 0.
    // Under 'G' with a > 0 the demanding value is 0, hence the complement and s <= 0.
    if (sn == 'G') {
      comp = a > 0 ? 1 : 0;
      csense = 'L';
      crhs = a > 0 ? 0.0 : a;
    } else {
      comp = a > 0 ? 0 : 1;
      csense = 'G';
      crhs = a > 0 ? a : 0.0;
    }
    st = preutil_add_columns(env, ps, 1, 'C', 0.0, lo, hi);
    if (st != 0) break;
    const int32_t s = ps->ncols - 1;
    // The new column's name "NI<k>", counted from 0.
    if (ps->col_names != nullptr && ps->col_names[s] != nullptr)
      std::snprintf(ps->col_names[s], 19, "NI%lld", static_cast<long long>(s - n0));
    // The binary's entry becomes the new column's: the row's activity
    // range is the same, its integer entries one fewer.
    ps->row_colidx[k] = s;
    ps->row_value[k] = 1.0;
    if (ps->row_int_count != nullptr) --ps->row_int_count[row];
    // The new column occurs in this one row.
    ps->col_count0[s] = 1;
    // The new column's value from the row's other live entries:
    // s = rhs - (row less s), for crushing points and uncrushing forms.
    st = presolve_push_row_defined_column(env, ps, row, s, -1.0);
    if (st != 0) break;
    if (ps->changes.track_mode != 0 && ps->changes.cols2_flag != nullptr) {
      if (ps->changes.cols2_count < ps->col_capacity) ps->changes.cols2_list[ps->changes.cols2_count++] = s;
      ps->changes.cols2_flag[s] = 3;
    }
    const char *rname = nullptr;
    if (ps->row_names != nullptr) rname = ps->row_names[row];
    if (rname == nullptr) {
      // An unnamed row lends its constraint a name counted from 1, so row 0 gives "c1".
      std::snprintf(name, sizeof name, "c%lld", static_cast<long long>(row) + 1);
      rname = name;
    }
    st = mipivar_add(env, set, z, s, comp, csense, crhs, -1, rname);
    if (ps->changes.track_mode != 0) presolve_mark_changed(ps, row, 0, 0, clock);
  }
  if (st != 0) return st;
  // The column-wise copy laid out again from the rows.
  preutil_drop_dead_row_entries(ps);
  // The loop replaced entries in the row-wise arrays, so the column-wise copy has to be rebuilt
  // before later steps use it.
  preutil_rebuild_columns(ps, clock);
  st = ensure_locks(env, ps);
  if (st == 0) st = mipivar_bucketindex2(env, set, ps->col_capacity, 1);
  if (st == 0) st = mipivar_bucketindex(env, set, ps->col_capacity, 1);
  if (st == 0) mipivar_mark_locks(set, ps->col_lock);
  if (st == 0 && ps->var_lattice != nullptr) mipvargcd_normalize(env, ps->var_lattice, ps->ctype);
  (void)lp;
  return st;
}

// Turns a failed allocation of the candidate list into status 1001.
int mipivar_extract_bigm(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  try {
    return mipivar_extract_bigm_unguarded(env, lp, ps);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
