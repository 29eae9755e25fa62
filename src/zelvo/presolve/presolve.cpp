// Bound tightening, change marking and column bounds of the presolve state.
#include "zelvo/presolve/presolve.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

namespace {

// Keeps three things in step when a column bound moves: the bound itself, the activity range of
// the live rows holding the column, and the lists of rows and columns to look at again.
// presolve_tighten_column_bounds filters and rounds proposed bounds, while
// presolve_set_column_bound applies one given value as it stands; both end in
// presolve_mark_changed. Bounds of magnitude 1e20 or more count as infinite: the activities count
// them and leave them out of their sums, so a bound that turns finite lowers a count and adds its
// full value.
constexpr double kInf = 1e20;

using prework::clock_of;

// The flag keeps an entry from being listed twice. Mode 1 skips entries whose flag is already
// positive; the other mode skips only flags of 2 or more, so an entry at 1 is listed again and
// ends at 3.
void queue(int32_t *list, int32_t *count, int8_t *flags, int32_t k, int mode) {
  if (mode == 1) {
    if (flags[k] <= 0) list[(*count)++] = k;
    flags[k] = 2;
  } else {
    if (flags[k] < 2) list[(*count)++] = k;
    flags[k] = 3;
  }
}

const char *name_of(char **names, int32_t i, char prefix, char *buf) {
  if (names != nullptr && names[i] != nullptr) return names[i];
  std::snprintf(buf, 32, "%c%lld", prefix, static_cast<long long>(i) + 1);
  return buf;
}

}  // namespace

void presolve_mark_changed(PresolveState *ps, int32_t index, int is_column, int skip_self,
                           DetClock *clock) {
  PresolveChangeLists &c = ps->changes;
  const int mode = c.track_mode;
  if (mode == 0) return;
  int32_t *clist = mode == 1 ? c.cols1_list : c.cols2_list;
  int32_t *rlist = mode == 1 ? c.rows1_list : c.rows2_list;
  int8_t *cflag = mode == 1 ? c.cols1_flag : c.cols2_flag;
  int8_t *rflag = mode == 1 ? c.rows1_flag : c.rows2_flag;
  int32_t *ccount = mode == 1 ? &c.cols1_count : &c.cols2_count;
  int32_t *rcount = mode == 1 ? &c.rows1_count : &c.rows2_count;
  if (clist == nullptr || rlist == nullptr) return;
  uint64_t work = 0;
  if (is_column) {
    for (int64_t k = ps->col_start[index]; k < ps->col_end[index]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      // Empty rows, with count 0, are still queued; only rows with a negative count are left out.
      if (ps->row_count[i] >= 0) queue(rlist, rcount, rflag, i, mode);
    }
    work += 3 * uint64_t(ps->col_end[index] - ps->col_start[index]);
    if (!skip_self) queue(clist, ccount, cflag, index, mode);
    if (ps->q_start != nullptr && ps->q_count[index] > 0) {
      for (int64_t k = ps->q_start[index]; k < ps->q_start[index] + ps->q_count[index]; ++k) {
        const int32_t j = ps->q_rowidx[k];
        if (ps->col_count0[j] >= 0) queue(clist, ccount, cflag, j, mode);
      }
      work += 3 * uint64_t(ps->q_count[index]);
    }
  } else {
    for (int64_t k = ps->row_start[index]; k < ps->row_end[index]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] >= 0) queue(clist, ccount, cflag, j, mode);
    }
    work += 3 * uint64_t(ps->row_end[index] - ps->row_start[index]);
    if (!skip_self) queue(rlist, rcount, rflag, index, mode);
  }
  detclock_charge(clock, work);
}

int presolve_tighten_column_bounds(ZLVENV *env, PresolveState *ps, int32_t j, int32_t row,
                                   int exact, int64_t *counter, double lo, double hi) {
  DetClock *clock = clock_of(env);
  const double l = ps->lb[j], u = ps->ub[j];
  const double t = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;
  if (!exact) {
    // Without exact, a proposal of magnitude 1e10 or more is replaced by the present bound and so
    // has no effect.
    if (std::fabs(lo) >= 1e10) lo = l;
    if (std::fabs(hi) >= 1e10) hi = u;
  }
  lo = lo < -kInf ? -kInf : lo > kInf ? kInf : lo;
  hi = hi < -kInf ? -kInf : hi > kInf ? kInf : hi;
  lo = lo > l ? lo : l;
  hi = hi < u ? hi : u;
  const bool integral = ps->ctype != nullptr && ps->ctype[j] != 'C';
  // Integer columns round to integers before and after the rounding onto
  // the column's lattice, which can land a hair off an integer.
  if (integral) {
    // With t = 1e-5 a lower limit of 2.3 becomes 3 but 2.000001 becomes 2, because noise of that
    // size must not cut off the integer 2.
    if (lo > -kInf) lo = std::ceil(lo - t);
    if (hi < kInf) hi = std::floor(hi + t);
  }
  if (ps->var_lattice != nullptr) {
    presolve_mip_link->mipvargcd_round_bounds(ps->var_lattice, j, &lo, &hi, t);
    if (integral) {
      if (lo > -kInf) lo = std::ceil(lo - t);
      if (hi < kInf) hi = std::floor(hi + t);
    }
  }
  const bool lo_from_inf = l <= -kInf && lo > -kInf;
  const bool hi_from_inf = u >= kInf && hi < kInf;
  // An infinite bound has no share in the finite sums, so the change is the whole new value;
  // otherwise it is the distance moved. The upper side is measured as old minus new, hence -hi.
  const double dlo = lo_from_inf ? lo : lo - l;
  const double dhi = hi_from_inf ? -hi : u - hi;
  double tlo = 1e-10, thi = 1e-10;
  if (!exact) {
    // Small gains are dropped, since an applied change queues neighbours for more work. With lo =
    // 4 and hi = 10 the lower bound must have risen by more than 0.005 and the upper fallen by
    // more than 0.007.
    const double w = 0.001 * (1 + std::fabs(hi - lo));
    tlo = std::fmin(w, 0.001 * (1 + std::fabs(lo)));
    thi = std::fmin(w, 0.001 * (1 + std::fabs(hi)));
  }
  int applied = 0;
  const int64_t b = ps->col_start[j], n = ps->col_end[j] - b;
  const int32_t *rows = ps->col_rowidx + b;
  const double *vals = ps->col_value + b;
  if (dlo > tlo || lo_from_inf) {
    activity_raise_lower(rows, vals, n, ps->row_count, ps->activity, dlo, lo_from_inf, clock);
    ps->lb[j] = lo;
    ++applied;
  }
  if (dhi > thi || hi_from_inf) {
    activity_lower_upper(rows, vals, n, ps->row_count, ps->activity, dhi, hi_from_inf, clock);
    ps->ub[j] = hi;
    ++applied;
  }
  if (applied > 0) presolve_mark_changed(ps, j, 1, 0, clock);
  if (counter != nullptr) *counter += applied;
  // Bounds that cross by no more than feas_tol are accepted; beyond that the crossed pair stays in
  // the state and 1117 goes back.
  if (ps->lb[j] > ps->ub[j] + ps->feas_tol) {
    if (env != nullptr && zlvparams_int_or(env, 1043, 1) != 0 && ps->origin == 0 &&
        j < ps->ncols_at_start) {
      char b1[32], b2[32];
      const char *cn = name_of(ps->col_names, j, 'x', b2);
      if (ps->ctype != nullptr && ps->ctype[j] == 'B' && (ps->ub[j] < 0 || ps->lb[j] > 1) &&
          row >= 0 && row < ps->nrows)
        message_printf(env, env_results_channel(env),
                       "Row '%.255s' implies binary variable '%.255s' is %s.\n",
                       name_of(ps->row_names, row, 'c', b1), cn,
                       ps->ub[j] < 0 ? "negative" : "greater than 1");
      else
        message_printf(env, env_results_channel(env), "Bound infeasibility column '%.255s'.\n", cn);
    }
    return 1117;
  }
  return 0;
}

// Takes x without rounding or comparing it; x must be finite, as it goes straight into the sums.
// With coefficient 2 and an upper bound going from 10 to 4 the change is -6 and the row's maximum
// falls by 12; with a negative coefficient the minimum moves instead.
int presolve_set_column_bound(PresolveState *ps, int32_t j, char side, DetClock *clock,
                              double x) {
  const bool upper = side == 'U';
  const double d = upper ? ps->ub[j] : ps->lb[j];
  const bool from_inf = upper ? d >= kInf : d <= -kInf;
  const double change = from_inf ? x : x - d;
  const int64_t b = ps->col_start[j], e = ps->col_end[j];
  for (int64_t k = b; k < e; ++k) {
    const int32_t i = ps->col_rowidx[k];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[k];
    RowActivity &act = ps->activity[i];
    if (upper) {
      if (from_inf) {
        if (a > 0) --act.max_inf; else --act.min_inf;
      }
      if (a > 0) act.max += a * change; else act.min += a * change;
    } else {
      if (from_inf) {
        if (a < 0) --act.max_inf; else --act.min_inf;
      }
      if (a < 0) act.max += a * change; else act.min += a * change;
    }
  }
  if (upper) ps->ub[j] = x; else ps->lb[j] = x;
  presolve_mark_changed(ps, j, 1, 0, clock);
  ++ps->bounds_tightened;
  detclock_charge(clock, 4 * uint64_t(e - b));
  return 0;
}

int presolve_integral_row_test(int32_t count, const int32_t *cols, const double *values,
                               const int32_t *col_counts, const char *ctype, DetClock *clock,
                               double a, double b) {
  // The tolerance shrinks with a large pivot, so that an error in v scaled back by a stays within
  // 1e-10. For pivot 2, 2x + 4y = 6 passes with 3, 1 and 2, and 2x + 3y = 6 fails at 1.5.
  const double d = std::fabs(a) > 1 ? 1e-10 / std::fabs(a) : 1e-10;
  auto near_integer = [d](double v) { return std::fabs(v - std::round(v)) <= d; };
  detclock_charge(clock, 2 * uint64_t(count > 0 ? count : 0));
  if (!near_integer(b / a)) return 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (col_counts != nullptr && col_counts[j] <= 0) continue;
    if (ctype == nullptr || ctype[j] == 'C' || ctype[j] == 'c') return 0;
    if (!near_integer(values[k] / a)) return 0;
  }
  return 1;
}

double presolve_column_max_coef(const PresolveState *ps, int32_t j, DetClock *clock) {
  const double m = preutil_column_max_coef(ps, j);
  detclock_charge(clock, 2 * uint64_t(ps->col_end[j] - ps->col_start[j]) + 1);
  return m;
}
