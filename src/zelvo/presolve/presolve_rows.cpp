// Row and column primitives of the LP presolve passes: fixing a column at a
// bound, dropping a row, the column check, empty rows, singleton rows and
// forcing or redundant rows.
#include <cmath>
#include <cstdio>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A bound of this magnitude or more counts as infinite. Row activities keep such bounds as counts
// in min_inf and max_inf and the finite rest in min and max, so code that takes a bound out must
// apply the same test that put it in. Adding 1e20 to a sum would wipe out its smaller terms.
constexpr double kInf = 1e20;

using prework::clock_of;

// Returns the stored name, or writes a 1-based default into buf, so index 0 with prefix 'x' gives
// "x1". The result may point into buf, which must hold at least 32 bytes and outlive the use of
// the name.
const char *name_of(char **names, int32_t i, char prefix, char *buf) {
  if (names != nullptr && names[i] != nullptr) return names[i];
  std::snprintf(buf, 32, "%c%lld", prefix, static_cast<long long>(i) + 1);
  return buf;
}

// Gates the messages of the row and column checks. A state whose origin is not 0 stays silent, as
// does a call without an environment, so callers can test this before they touch the environment's
// channel.
bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return env != nullptr && ps->origin == 0 && zlvparams_int_or(env, 1043, 1) != 0;
}

// Message naming column j, printed only for the caller's own columns.
void column_message(ZLVENV *env, const PresolveState *ps, const char *format, int32_t j) {
  if (!messages_on(env, ps) || j < 0 || j >= ps->orig_ncols_full) return;
  char buf[32];
  message_printf(env, env_results_channel(env), format, name_of(ps->col_names, j, 'x', buf));
}

// The low byte of a removal note is the reduction kind and serves as index into this table; a note
// of 0x305 has kind 5 and gives "redundant row removal". The order must therefore follow the
// PRESOLVE_RM values. Kind 0, a kind out of range and a kind without a text give null, and the
// caller then prints a message that names no reduction.
const char *removal_name(int64_t note) {
  static const char *const names[PRESOLVE_RM_COUNT] = {
      nullptr,
      "the basic presolve",
      "free row removal",
      "a singleton row reduction",
      "a forcing row reduction",
      "redundant row removal",
      "a free column singleton substitution",
      "a slack singleton reduction",
      "dual fixing",
      "duplicate row merging",
      "redundant row removal by implied bounds",
      "row sparsification",
      "the aggregator",
      "dependent row removal"};
  const int64_t kind = note & 0xff;
  return kind > 0 && kind < PRESOLVE_RM_COUNT ? names[kind] : nullptr;
}

// Message of column j found unbounded in its improving direction with no
// live entries. A column empty in the caller's model gets the empty-column
// text; one that had entries names the last of its rows presolve removed
// and the reduction that removed it, as far as the removal notes tell.
void unbounded_column_message(ZLVENV *env, const PresolveState *ps, int32_t j) {
  if (!messages_on(env, ps) || j < 0 || j >= ps->orig_ncols_full) return;
  const int64_t b = ps->col_start[j], e = ps->col_end[j];
  // The stored range of a column can still list rows that are already removed, so a non-empty
  // range shows that the column once had entries. col_had_entries covers columns whose range is
  // empty by now, and columns from orig_ncols up are taken as having had entries.
  const bool had_entries = j >= ps->orig_ncols || e > b ||
                           (ps->col_had_entries != nullptr && ps->col_had_entries[j] != 0);
  char buf[32], rbuf[32];
  const char *name = name_of(ps->col_names, j, 'x', buf);
  ZLVCHNL *channel = env_results_channel(env);
  if (!had_entries) {
    message_printf(env, channel, "Dual infeasible due to empty column '%.255s'.\n", name);
    return;
  }
  // The row of the latest note; a row being removed carries its note
  // before its columns are checked.
  int32_t last = -1;
  // Starting at 0 means that rows without a positive note are passed over. Notes compare as whole
  // numbers, so the bits above the kind byte decide which removal came last.
  int64_t best = 0;
  if (ps->row_note != nullptr) {
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (i < 0 || i >= ps->row_note_count) continue;
      if (ps->row_note[i] > best) {
        best = ps->row_note[i];
        last = i;
      }
    }
  }
  if (last < 0) {
    message_printf(env, channel,
                   "Dual infeasible: column '%.255s' is unbounded in its improving direction "
                   "once presolve removed the rows it was in.\n",
                   name);
    return;
  }
  const char *by = removal_name(best);
  char what[300];
  // Rows added by presolve sit at the end of the row range and have no name from the caller, so an
  // index in the last rows_added places gets a neutral text.
  if (last < ps->nrows - ps->rows_added)
    std::snprintf(what, sizeof what, "row '%.255s'", name_of(ps->row_names, last, 'c', rbuf));
  else
    std::snprintf(what, sizeof what, "an added row");
  if (by != nullptr)
    message_printf(env, channel,
                   "Dual infeasible: column '%.255s' is unbounded in its improving direction "
                   "once presolve removed the rows it was in; the last, %s, was removed by %s.\n",
                   name, what, by);
  else
    message_printf(env, channel,
                   "Dual infeasible: column '%.255s' is unbounded in its improving direction "
                   "once presolve removed the rows it was in; the last was %s.\n",
                   name, what);
}

// A state without lock data reads as 0 for each column, which the column check takes as no
// restriction in either direction.
int32_t lock_of(const PresolveState *ps, int32_t j) { return ps->col_lock != nullptr ? ps->col_lock[j] : 0; }

}  // namespace

// Removes column j from the state at its lower bound (which 0), its upper bound (1) or zero (any
// other value). The constant part goes to the right-hand sides and the objective offset. Callers
// that need a reduction record make it first, because cost and count are overwritten here. Returns
// 0, or 1101 when the chosen bound is infinite.
int presolve_fix_column_at_bound(ZLVENV *env, PresolveState *ps, int32_t j, int which) {
  DetClock *clock = clock_of(env);
  const double l = ps->lb[j], u = ps->ub[j];
  const double v = which == 0 ? l : which == 1 ? u : 0.0;
  const bool sos_flag = ps->col_lock != nullptr && (ps->col_lock[j] & PRESOLVE_LOCK_SOS) != 0;
  // The stored bounds collapse onto the fixed value only for a mixed-integer state with lock data
  // or a column with the SOS lock. The locals l and u keep the old bounds, which the activity
  // update below still needs to take out exactly what was summed in.
  if ((ps->is_mip && ps->col_lock != nullptr) || sos_flag) {
    double w = v;
    const double t = ps->int_tol > 1e-10 ? ps->int_tol : 1e-10;
    if (sos_flag && std::fabs(v) <= t) w = 0.0;
    ps->lb[j] = w;
    ps->ub[j] = w;
  }
  if (std::fabs(v) >= kInf) {
    if (env != nullptr && ps->origin == 0 && j < ps->ncols_at_start &&
        zlvparams_int_or(env, 1043, 1) != 0) {
      char buf[32];
      message_printf(env, env_results_channel(env), "Column '%.255s' set to infinite %s bound.\n",
                     name_of(ps->col_names, j, 'x', buf), which == 1 ? "upper" : "lower");
    }
    return 1101;
  }
  const int64_t b = ps->col_start[j], e = ps->col_end[j];
  const bool had_entries = ps->col_count0[j] >= 1;
  // A column with no live entry skips the row walk. That matters when a row is being dropped: its
  // columns are checked while the row still counts as live, and a column that has just reached
  // count 0 must not change that row again.
  if (had_entries) {
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (ps->row_count[i] <= 0) continue;
      const double a = ps->col_value[k];
      // The column leaves both activity sides with its old bounds, while the right-hand side
      // absorbs the fixed value. For 2x + y <= 10 with x in [3, 5] fixed at 3, min falls by 6, max
      // by 10 and the right-hand side becomes 4. The differences between right-hand side and
      // activity then describe the remaining columns alone.
      RowActivity &act = ps->activity[i];
      // Infinity is tested on the side each bound stands for, as the
      // activities were summed.
      const double hi_b = a > 0 ? u : l, lo_b = a > 0 ? l : u;
      const bool hi_inf = a > 0 ? u >= kInf : l <= -kInf, lo_inf = a > 0 ? l <= -kInf : u >= kInf;
      if (hi_inf) --act.max_inf; else act.max -= a * hi_b;
      if (lo_inf) --act.min_inf; else act.min -= a * lo_b;
      --ps->row_count[i];
      ps->rhs[i] -= a * v;
      if (ps->is_mip && ps->row_int_count != nullptr && ps->ctype != nullptr &&
          ps->ctype[j] != 'C')
        --ps->row_int_count[i];
    }
    detclock_charge(clock, 4 * uint64_t(e - b));
  }
  const bool has_q = ps->q_start != nullptr && ps->q_count[j] > 0;
  if (ps->changes.track_mode != 0 && (had_entries || has_q))
    presolve_mark_changed(ps, j, 1, 1, clock);
  ++ps->cols_removed;
  // A count of -1 means removed, while 0 means still present but without live entries. Passes that
  // test for a count below 0 rely on the difference, since an empty column still needs its own
  // decision.
  ps->col_count0[j] = -1;
  ps->obj_offset += ps->obj[j] * v;
  ps->obj[j] = 0.0;
  // With an objective of one half x'Qx, fixing x_j at v turns each cross term into a linear cost.
  // An entry of 4 and v = 3 add 12 to the partner's cost, and a diagonal entry of 4 adds 18 to the
  // offset. This needs Q stored with both symmetric halves, as the partner's list must also lose
  // its entry for j.
  if (has_q) {
    for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t) {
      const int32_t k = ps->q_rowidx[t];
      const double q = ps->q_value[t];
      if (k == j) {
        ps->obj_offset += 0.5 * q * v * v;
        continue;
      }
      ps->obj[k] += q * v;
      const int64_t kb = ps->q_start[k];
      int32_t w = 0;
      // Compacts the partner's list in place without the entry for j. The diagonal case has
      // already been passed over, so the list being shortened is never the one the outer loop is
      // reading. The count of j itself goes to 0 only after that loop.
      for (int32_t s = 0; s < ps->q_count[k]; ++s)
        if (ps->q_rowidx[kb + s] != j) {
          ps->q_rowidx[kb + w] = ps->q_rowidx[kb + s];
          ps->q_value[kb + w] = ps->q_value[kb + s];
          ++w;
        }
      detclock_charge(clock, 2 * uint64_t(ps->q_count[k]));
      ps->q_count[k] = w;
    }
    ps->q_count[j] = 0;
  } else if (ps->q_diag != nullptr) {
    ps->obj_offset += 0.5 * v * v * ps->q_diag[j];
    ps->q_diag[j] = 0.0;  // folded into the offset: the column holds no term now
  }
  // A cone column's square moves into its cone's constant.
  if (ps->cone_layer != nullptr) preutil_link->socppre_fold_removed_column(ps, j, v);
  return 0;
}

// Retires line i of the matrix copy that is passed in, with counts for its own kind of line and
// other_counts for the crossing lines. With walk 0 the crossing counts are left alone. With
// check_empty set, a crossing line is handled as a column, so that form fits only rows.
int presolve_drop_vector(ZLVENV *env, PresolveState *ps, const int64_t *starts,
                         const int64_t *ends, const int32_t *indices, int32_t *counts,
                         int32_t *other_counts, int32_t i, int check_empty, int walk) {
  // A line that is empty or already removed is left as it is, so a second call for it changes
  // neither the removal counter nor the crossing counts.
  if (counts[i] <= 0) return 0;
  ++ps->rows_removed;
  if (counts == ps->row_count) presolve_note_row_removed(ps, i);
  uint64_t work = 0;
  if (walk) {
    for (int64_t k = starts[i]; k < ends[i]; ++k) {
      const int32_t c = indices[k];
      if (other_counts[c] <= 0) continue;
      --other_counts[c];
      if (other_counts[c] == 0 && check_empty) {
        // The column has just lost its last live row, so only its cost and bounds decide it now. A
        // nonzero status returns at once, before the line itself is marked removed; the caller has
        // to treat the state as finished.
        const int s = presolve_check_column(env, ps, 0, c, ps->lb[c], ps->ub[c], ps->obj[c]);
        if (s != 0) return s;
      }
    }
    work = 3 * uint64_t(ends[i] - starts[i]);
  }
  counts[i] = -1;
  presolve_mark_changed(ps, i, 0, 1, clock_of(env));
  detclock_charge(clock_of(env), work);
  return 0;
}

namespace {

constexpr double kShrink = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kGrow = 1.0000000000000002;    // 1 + 2^-52

// A move of a bound toward the inside, made smaller in magnitude so the
// sums never end tighter than exact arithmetic would leave them.
double round_move(double d) { return d > 0 ? d * kShrink : d * kGrow; }

// Entries with a negative row index or a row whose count is 0 or less take no part in activity
// updates, so the activities of removed rows go stale and must not be read.
bool live_entry(const int32_t *rows, const int32_t *row_count, int64_t k) {
  return rows[k] >= 0 && row_count[rows[k]] > 0;
}

void charge_entries(DetClock *clock, int64_t count) {
  detclock_charge(clock, 4 * uint64_t(count > 0 ? count : 0));
}

// Adds a * amount to the side to_min(a) picks (the minimum, else the
// maximum) of every live row, and inf_change to that side's infinite count.
template <class ToMin>
void move_side(const int32_t *rows, const double *values, int64_t count, const int32_t *row_count,
               RowActivity *activity, double amount, int32_t inf_change, ToMin to_min, DetClock *clock) {
  for (int64_t k = 0; k < count; ++k) {
    if (!live_entry(rows, row_count, k)) continue;
    RowActivity &act = activity[rows[k]];
    const double a = values[k];
    if (to_min(a)) {
      act.min_inf += inf_change;
      act.min += a * amount;
    } else {
      act.max_inf += inf_change;
      act.max += a * amount;
    }
  }
  charge_entries(clock, count);
}

bool positive(double a) { return a > 0; }
bool not_positive(double a) { return a <= 0; }

}  // namespace

void activity_lower_from_infinite(const int32_t *rows, const double *values, int64_t count,
                                  const int32_t *row_count, RowActivity *activity, double x,
                                  DetClock *clock) {
  // The lower bound moves from minus infinity to x. Each live row loses one infinite contribution
  // and gains a * x, on the minimum for a positive coefficient and on the maximum otherwise.
  move_side(rows, values, count, row_count, activity, x, -1, positive, clock);
}

void activity_upper_from_infinite(const int32_t *rows, const double *values, int64_t count,
                                  const int32_t *row_count, RowActivity *activity, double x,
                                  DetClock *clock) {
  move_side(rows, values, count, row_count, activity, x, -1, not_positive, clock);
}

void activity_bound_to_infinite(const int32_t *rows, const double *values, int64_t count,
                                const int32_t *row_count, RowActivity *activity, double x,
                                int side, DetClock *clock) {
  // Reverse of the two updates above: x is the finite bound being given up, so a * x leaves the
  // sum and the infinite count rises by one. A side of 1 stands for the lower bound and -1 for the
  // upper bound, because side * a > 0 then selects the rows whose minimum uses it.
  move_side(rows, values, count, row_count, activity, -x, 1, [side](double a) { return side * a > 0; }, clock);
}

void activity_upper_to_infinite(const int32_t *rows, const double *values, int64_t count,
                                const int32_t *row_count, RowActivity *activity, double x,
                                DetClock *clock) {
  move_side(rows, values, count, row_count, activity, -x, 1, not_positive, clock);
}

double activity_raise_lower(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double d,
                            int old_infinite, DetClock *clock) {
  // Returns the amount really applied, so the caller can move the stored bound by the same rounded
  // step and keep it in line with the activities. When the old bound was infinite nothing of it is
  // in the sum, so d must be the new bound itself and one infinite contribution goes.
  d = round_move(d);
  move_side(rows, values, count, row_count, activity, d, old_infinite ? -1 : 0, positive, clock);
  return d;
}

double activity_lower_upper(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double d,
                            int old_infinite, DetClock *clock) {
  // The upper bound falls by d, hence the negated amount. If the old bound was infinite, d has to
  // be the negative of the new bound: for a new upper bound of 5, d = -5 adds a * 5, rounded
  // slightly up, to the side that uses it.
  d = round_move(d);
  move_side(rows, values, count, row_count, activity, -d, old_infinite ? -1 : 0, not_positive, clock);
  return d;
}

// Takes out both bounds of a column without touching counts or right-hand sides. l and u must be
// the bounds the activities currently contain; with other values the infinite counts or the sums
// no longer match the columns that remain.
void activity_remove_column(const int32_t *rows, const double *values, int64_t count,
                            const int32_t *row_count, RowActivity *activity, double l, double u,
                            DetClock *clock) {
  for (int64_t k = 0; k < count; ++k) {
    if (!live_entry(rows, row_count, k)) continue;
    RowActivity &act = activity[rows[k]];
    const double a = values[k];
    if (a > 0) {
      if (u >= kInf) --act.max_inf; else act.max -= a * u;
      if (l <= -kInf) --act.min_inf; else act.min -= a * l;
    } else {
      if (l <= -kInf) --act.max_inf; else act.max -= a * l;
      if (u >= kInf) --act.min_inf; else act.min -= a * u;
    }
  }
  charge_entries(clock, count);
}

// Adds one contribution [lo, hi] rounded outward: hi moves up and lo moves down, whatever their
// signs. The summed interval therefore errs toward being too wide, and a value that reaches 1e20
// is counted as infinite.
void activity_add_interval(RowActivity *record, double lo, double hi) {
  const double h = hi > 0 ? hi * kGrow : hi * kShrink;
  if (h < kInf) record->max += h; else ++record->max_inf;
  const double l = lo > 0 ? lo * kShrink : lo * kGrow;
  if (l > -kInf) record->min += l; else ++record->min_inf;
}

// Tests row i by its right-hand side alone, where n is its number of live entries. An empty row is
// infeasible (1117) when zero violates it by more than tol, for instance 0 <= -3. A row with
// entries gives 1101 when the right-hand side is infinite on the side that cannot be met. An
// infinite right-hand side on the harmless side returns 0.
int presolve_check_rhs(ZLVENV *env, PresolveState *ps, const char *sense, const double *rhs,
                       int32_t i, int32_t n, double tol) {
  const double B = env != nullptr ? zlvparams_dbl_or(env, 1153, 1e20) : 1e20;
  const double b = rhs[i];
  const char s = sense[i];
  int r = 0;
  if (s == 'L') {
    if (n > 0 ? b <= -B : b < -tol) r = n > 0 ? 1101 : 1117;
  } else if (s == 'G') {
    if (n > 0 ? b >= B : b > tol) r = n > 0 ? 1101 : 1117;
  } else if (n > 0) {
    // An equality with an infinite right-hand side fails unless its only live entry is a column
    // added after the original ones, with no other live row and no cost. Such a column absorbs the
    // value, so the row restricts nothing. The search stops at the first live column, as n is 1.
    if (std::fabs(b) >= B) {
      r = 1101;
      if (n == 1) {
        // A single range column of the row with no cost takes any value.
        for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
          const int32_t c = ps->row_colidx[k];
          if (ps->col_count0[c] <= 0) continue;
          if (c >= ps->orig_ncols && c < ps->ncols && ps->col_count0[c] == 1 && ps->obj[c] == 0)
            r = 0;
          break;
        }
        detclock_charge(clock_of(env), 2 * uint64_t(ps->row_end[i] - ps->row_start[i]));
      }
    }
  } else if (std::fabs(b) > tol) {
    r = 1117;
  }
  if (r != 0 && messages_on(env, ps) && i < ps->nrows - ps->rows_added) {
    char buf[32];
    const char c = s == 'L' ? '<' : s == 'G' ? '>' : s == 'E' ? ' ' : '?';
    message_printf(env, env_results_channel(env),
                   r == 1117 ? "Infeasibility row '%.255s':  0 %c= %g.\n"
                             : "Infeasibility or unboundedness row '%.255s':  ax %c= %g.\n",
                   name_of(ps->row_names, i, 'c', buf), c, b);
  }
  return r;
}

// Decides what the bounds and cost of column j say once its number of live entries n is known.
// Crossed bounds give 1117, a nearly fixed column is removed, and a column without live entries
// goes to its cheaper bound or proves unboundedness (1101). Returns 0 also when the column simply
// stays.
int presolve_check_column(ZLVENV *env, PresolveState *ps, int32_t n, int32_t j, double l,
                          double u, double c) {
  DetClock *clock = clock_of(env);
  if ((ps->reduce & 1) != 0) {
    if (l - u > ps->feas_tol) {
      column_message(env, ps, "Bound infeasibility column '%.255s'.\n", j);
      return 1117;
    }
    // Bounds crossed by no more than feas_tol reach this branch too, with a negative width that
    // passes both removal tests. M is the largest live coefficient, so M * w bounds the shift that
    // the choice between the two bounds causes in a row.
    if (u - l < 1e-10 && n >= 0) {
      double M = 0;
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) M = std::fmax(M, std::fabs(ps->col_value[k]));
      detclock_charge(clock, 3 * uint64_t(ps->col_end[j] - ps->col_start[j]));
      const double w = u - l;
      const bool continuous = ps->ctype == nullptr || ps->ctype[j] == 'C';
      // A continuous column must be narrow both by itself and in its rows, while for an integer
      // column one of the two is enough. With width 1e-11 and M = 1 the continuous column stays
      // and the integer column goes.
      const bool remove = continuous ? (w < 1e-13 && M * w < 1e-10) : (w < 1e-13 || M * w < 1e-10);
      if (!remove) return 0;
      int sel = 0;
      if (j < ps->orig_ncols_full && ps->orig_lb != nullptr && ps->orig_ub != nullptr) {
        // Selects the end that lies nearer to one of the caller's own bounds. A tie keeps the
        // lower end.
        const double dl = std::fmin(std::fabs(l - ps->orig_lb[j]), std::fabs(l - ps->orig_ub[j]));
        const double du = std::fmin(std::fabs(u - ps->orig_lb[j]), std::fabs(u - ps->orig_ub[j]));
        if (dl > du) sel = 1;
      }
      int s;
      if (ps->is_mip) {
        s = preutil_fix_column(env, ps, j, sel == 1 ? u : l);
      } else {
        s = preutil_eliminate_column(env, ps, j, 3, ps->col_count0[j], ps->row_count, c, l, u,
                                     ps->col_start, ps->col_end, ps->col_rowidx, ps->col_value,
                                     sel);
      }
      if (s != 0) return s;
      return presolve_fix_column_at_bound(env, ps, j, 0);
    }
  }
  if ((ps->reduce == 2 || ps->reduce == 3) && n == 0) {
    // Multiplying by obj_sense turns the cost into that of a minimization, so a negative v always
    // favours a larger value. The tolerance opt_tol keeps a cost that is only noise from being
    // reported as unbounded.
    const double v = c * ps->obj_sense, T = ps->opt_tol;
    const int32_t lock = lock_of(ps, j);
    const bool up = (lock & 0x12492) != 0, down = (lock & 0x24924) != 0;
    if ((u >= kInf && v < -T && !up) || (l <= -kInf && v > T && !down)) {
      unbounded_column_message(env, ps, j);
      return 1101;
    }
    // A column this narrow was already judged by the first block when that block is enabled;
    // moving it to a bound by cost would gain nothing here.
    if (u - l < 1e-10) return 0;
    int kind = 0;
    // With two finite bounds and no lock the sign of v alone decides, so even v = -1e-14 picks the
    // upper bound. With one finite bound a cost within 1e-13 of zero also allows that bound. A
    // free column needs a zero cost and takes the value 0 (kind 12). Whatever fits none of these
    // stays in the problem with no entries.
    if (l > -kInf && u < kInf && !up && !down) {
      kind = v >= 0 ? 4 : 5;
    } else if (v >= -1e-13 && l > -kInf && !down) {
      kind = 4;
    } else if (v <= 1e-13 && u < kInf && !up) {
      kind = 5;
    } else if (std::fabs(c) <= 1e-13 && l <= -kInf && u >= kInf && (lock & 0x36db6) == 0) {
      kind = 12;
    } else {
      return 0;
    }
    // These values match the argument of presolve_fix_column_at_bound, where 2 means zero. The
    // record is made first, while the cost and bounds are still those of the live column.
    const int which = kind == 4 ? 0 : kind == 5 ? 1 : 2;
    int s;
    if (ps->is_mip)
      s = preutil_fix_column(env, ps, j, which == 0 ? l : which == 1 ? u : 0.0);
    else
      s = preutil_eliminate_column(env, ps, j, kind, 0, ps->row_count, c, l, u, ps->col_start,
                                   ps->col_end, ps->col_rowidx, ps->col_value, which);
    if (s != 0) return s;
    return presolve_fix_column_at_bound(env, ps, j, which);
  }
  return 0;
}

// Removes rows that restrict nothing: those without live entries, and those whose right-hand side
// is infinite in the harmless direction. A candidate count below 0 means that no list is available
// and each row is examined. The first nonzero status of a row or column check ends the pass.
int presolve_empty_rows(ZLVENV *env, PresolveState *ps) {
  const double B = env != nullptr ? zlvparams_dbl_or(env, 1153, 1e20) : 1e20;
  DetClock *clock = clock_of(env);
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_FREE_ROW);
  const int32_t *cand = nullptr;
  const int32_t nc = presolve_row_candidates(ps, 1, &cand);
  const int32_t total = nc >= 0 ? nc : ps->nrows;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t i = nc >= 0 ? cand[t] : t;
    const int32_t n = ps->row_count[i];
    if (n < 0) continue;
    if (n > 0 && std::fabs(ps->rhs[i]) < B) continue;
    // An empty row is closed here, since it has no columns to update. A row with entries stays
    // live until its columns have been counted down and checked, and is marked changed afterwards.
    if (n == 0) ps->row_count[i] = -1;
    ++ps->rows_removed;
    presolve_note_row_removed(ps, i);
    int s = presolve_check_rhs(env, ps, ps->sense, ps->rhs, i, n, ps->feas_tol);
    if (s != 0) return s;
    if (n > 0) {
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] <= 0) continue;
        if (--ps->col_count0[c] == 0) {
          s = presolve_check_column(env, ps, 0, c, ps->lb[c], ps->ub[c], ps->obj[c]);
          if (s != 0) return s;
        }
      }
      detclock_charge(clock, 3 * uint64_t(ps->row_end[i] - ps->row_start[i]));
      ps->row_count[i] = -1;
      presolve_mark_changed(ps, i, 0, 1, clock);
    }
  }
  detclock_charge(clock, (nc >= 0 ? 3 : 2) * uint64_t(total));
  return 0;
}

int presolve_empty_columns(ZLVENV *env, PresolveState *ps) {
  const PresolveChangeLists &c = ps->changes;
  const int32_t *list = nullptr;
  int32_t total = ps->ncols;
  // Mode 1 reads the first change list and other tracking modes the second. A pass length equal to
  // the number of columns means that everything changed, so the plain scan over all columns is
  // used instead.
  if (c.track_mode != 0 && c.cols1_list != nullptr && c.cols1_pass_len != ps->ncols) {
    const bool one = c.track_mode == 1;
    list = one ? c.cols1_list : c.cols2_list;
    total = one ? c.cols1_pass_len : c.cols2_pass_len;
  }
  for (int32_t q = 0; q < total; ++q) {
    const int32_t j = list != nullptr ? list[q] : q;
    if (ps->col_count0[j] < 0) continue;
    // The live count is passed along rather than 0, so columns that still have rows also get the
    // bound tests; only those at count 0 get the cost test.
    const int s = presolve_check_column(env, ps, ps->col_count0[j], j, ps->lb[j], ps->ub[j],
                                        ps->obj[j]);
    if (s != 0) return s;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(total));
  return 0;
}

// Turns each row with one live entry a x into bounds on x and removes the row. The steps are: find
// the entry, derive the new bounds nl and nu, drop the row if they do not tighten anything,
// otherwise make the record, close the row and tighten the column. Infeasible equalities give
// 1117.
int presolve_singleton_rows(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_SINGLETON_ROW);
  DetClock *clock = clock_of(env);
  uint64_t work = 0;
  int status = 0;
  const int32_t *cand = nullptr;
  const int32_t nc = presolve_row_candidates(ps, 1, &cand);
  const int32_t total = nc >= 0 ? nc : ps->nrows;
  for (int32_t q = 0; q < total && status == 0; ++q) {
    const int32_t i = nc >= 0 ? cand[q] : q;
    if (ps->row_count[i] != 1) continue;
    work += 4;
    int32_t j = -1;
    double a = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      work += 2;
      if (ps->col_count0[ps->row_colidx[k]] > 0) {
        j = ps->row_colidx[k];
        a = ps->row_value[k];
        break;
      }
    }
    // A coefficient this small would blow up the quotient b / a, so the row is left as it stands.
    if (j < 0 || std::fabs(a) < 1e-10) continue;
    const double b = ps->rhs[i];
    const double l = ps->lb[j], u = ps->ub[j];
    const double t = b / a;
    if (std::isnan(t)) continue;
    double nl = l, nu = u;
    const char s = ps->sense[i];
    const bool integral = ps->ctype != nullptr && ps->ctype[j] != 'C';
    // Dividing by a negative coefficient reverses the inequality. For -2x <= 6 the quotient is -3
    // and the row gives x >= -3, so it moves the lower bound.
    if ((s == 'L' && a > 0) || (s == 'G' && a < 0)) {
      nu = std::fmin(u, t);
    } else if (s == 'L' || s == 'G') {
      nl = std::fmax(l, t);
    } else {
      if (ps->is_mip && integral) {
        const double r = std::fmax(ps->int_tol, 1e-5);
        // Adding r before the floor lets a value just below an integer round up to it. With r =
        // 1e-5, t = 2.999995 passes as 3, while t = 2.5 leaves a remainder of 0.5 and the row is
        // infeasible.
        if (t - std::floor(t + r) > r) {
          column_message(env, ps, "Integer infeasible column '%.255s'.\n", j);
          status = 1117;
          break;
        }
      }
      const double h = ps->feas_tol / std::fabs(a);
      // The feasibility tolerance is on the row, so it is divided by |a| to become a tolerance on
      // x. A value slightly outside the bounds is pulled back: if t lies just above u, nl becomes
      // u, and nu = t is not below u, so only the lower bound moves.
      if (l - h <= t && t <= u + h) {
        nl = std::fmin(u, t);
        nu = std::fmax(l, t);
      } else {
        column_message(env, ps, "Infeasible column '%.255s'.\n", j);
        status = 1117;
        break;
      }
    }
    // A quotient that comes out just under an infinite bound is noise from dividing huge numbers.
    // Setting it back to the old bound keeps it from being recorded as a tightening.
    if (u >= kInf && 0 < nu && nu < u && nu / u >= 0.9999999999) nu = u;
    if (l <= -kInf && l < nl && nl < 0 && nl / l >= 0.9999999999) nl = l;
    if (integral) {
      // Integer columns round inward after a small allowance, so 3x <= 10 gives x <= 3, while a
      // lower bound of 2.0000000001 still rounds to 2 when the allowance covers the excess.
      const double sl = ps->feas_tol / std::fmax(1.0, std::fabs(a));
      nl = std::ceil(nl - sl);
      nu = std::floor(nu + sl);
    }
    const bool lower = nl > l + 1e-10, upper = nu < u - 1e-10;
    // The row says no more than the bounds already do, so it leaves without a bound record. The
    // column lost an entry all the same and has to be checked, since it may now be empty.
    if (!lower && !upper) {
      ++ps->rows_removed;
      presolve_note_row_removed(ps, i);
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
        if (ps->col_count0[ps->row_colidx[k]] > 0) --ps->col_count0[ps->row_colidx[k]];
      ps->row_count[i] = -1;
      presolve_mark_changed(ps, i, 0, 1, clock);
      status = presolve_check_column(env, ps, ps->col_count0[j], j, ps->lb[j], ps->ub[j],
                                     ps->obj[j]);
      continue;
    }
    // Kind 8 records that both bounds moved, 6 the lower one and 7 the upper one. The call comes
    // before the counts change, so the row and its column are still live in the data it receives.
    const int kind = lower && upper ? 8 : lower ? 6 : 7;
    int pushed = 0;
    if (!ps->is_mip)
      pushed = preutil_eliminate_column(env, ps, i, kind, 1, ps->col_count0, b, nl, nu,
                                        ps->row_start, ps->row_end, ps->row_colidx,
                                        ps->row_value, -1);
    ps->row_count[i] = -1;
    --ps->col_count0[j];
    ++ps->rows_removed;
    presolve_note_row_removed(ps, i);
    if (pushed != 0) {
      status = pushed;
      break;
    }
    // The row is already closed at this point, so the column's count no longer includes it. The
    // check afterwards catches bounds that now cross, a column that became fixed and one that lost
    // its last row.
    status = presolve_tighten_column_bounds(env, ps, j, i, 1, nullptr, nl, nu);
    if (status == 0)
      status = presolve_check_column(env, ps, ps->col_count0[j], j, ps->lb[j], ps->ub[j],
                                     ps->obj[j]);
  }
  detclock_charge(clock, work);
  return status;
}

namespace {

// With QCP duals, the companion of a forcing row's record: the row's live
// columns in row order, each as -1-j when it goes to a lower bound of
// magnitude at most 1e-10 and is no term of a cone (no cone reference, or
// only its head's), else as j.
int push_forcing_companion(ZLVENV *env, PresolveState *ps, int32_t i, bool at_min, int32_t n) {
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, n, &r, 31, i, 0.0, 0.0, 0.0, n);
  if (s != 0) return s;
  const bool cones = ps->cone_layer != nullptr && preutil_link != nullptr;
  int32_t w = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && w < n; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = ps->row_value[k];
    const bool to_lower = at_min ? a > 0 : a < 0;
    const bool zero = to_lower && std::fabs(ps->lb[j]) <= 1e-10;
    // The form -1 - j keeps column 0 distinguishable: it becomes -1, whereas a plain minus sign
    // would leave it at 0. Applying -1 - value gives the column back.
    r->indices[w] = zero && !(cones && preutil_link->socppre_cone_term(ps, j)) ? -1 - j : j;
    r->values[w] = 0.0;
    ++w;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(ps->row_end[i] - ps->row_start[i]));
  return 0;
}

}  // namespace

// Compares each row's activity range with its right-hand side. A row that cannot be violated is
// dropped, one that cannot be met gives 1117, and one that can only be met at an extreme of its
// activity fixes each of its columns at the bound that produces this extreme. Relies on activities
// that match the current bounds and counts.
int presolve_forcing_rows(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_FORCING_ROW);
  DetClock *clock = clock_of(env);
  const double eps = 1e-10, F = ps->feas_tol;
  uint64_t work = 0;
  const int32_t *cand = nullptr;
  const int32_t nc = presolve_row_candidates(ps, 0, &cand);
  const int32_t total = nc >= 0 ? nc : ps->nrows;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t i = nc >= 0 ? cand[t] : t;
    if (ps->row_count[i] <= 0) continue;
    work += 8;
    const double b = ps->rhs[i];
    // A copy, because fixing the row's columns later changes the stored activity. Here w is how
    // far the minimum lies above the right-hand side, and s how far the maximum lies below it.
    const RowActivity act = ps->activity[i];
    double w = act.min - b, s = b - act.max;
    // With a single live entry the activity can be recomputed from one product, which drops the
    // rounding error left by the many additions and subtractions in the running sums. The live
    // entry is first moved to the front of the row and the dead ones behind it are cut off.
    if (ps->row_count[i] == 1 && (act.min_inf == 0 || act.max_inf == 0)) {
      const int64_t rb = ps->row_start[i];
      if (ps->col_count0[ps->row_colidx[rb]] < 1) {
        for (int64_t k = rb + 1; k < ps->row_end[i]; ++k) {
          work += 2;
          if (ps->col_count0[ps->row_colidx[k]] >= 1) {
            ps->row_colidx[rb] = ps->row_colidx[k];
            ps->row_value[rb] = ps->row_value[k];
            ps->row_end[i] = rb + 1;
            break;
          }
        }
      }
      const int32_t j = ps->row_colidx[rb];
      const double a = ps->row_value[rb], l = ps->lb[j], u = ps->ub[j];
      if (a > 0) {
        if (act.max_inf == 0) s = b - a * u;
        if (act.min_inf == 0) w = a * l - b;
      } else {
        if (act.max_inf == 0) s = b - a * l;
        if (act.min_inf == 0) w = a * u - b;
      }
    }
    const char sense = ps->sense[i];
    int verdict = 0;  // 1 redundant, 2 infeasible, 3 forcing at minimum, 4 at maximum
    // The windows describe an extreme that meets the right-hand side: at most eps short of it and
    // less than F beyond it. Infeasibility needs an excess above 100 * F, so with F = 1e-6 an
    // excess of 5e-5 gives no verdict and the row stays.
    const bool w_window = -eps < w && w < F, s_window = -eps < s && s < F;
    if (sense == 'L') {
      if (act.max_inf == 0 && s > -eps) verdict = 1;
      else if (act.min_inf == 0) verdict = w > 100 * F ? 2 : w_window ? 3 : 0;
    } else if (sense == 'G') {
      if (act.min_inf == 0 && w > -eps) verdict = 1;
      else if (act.max_inf == 0) verdict = s > 100 * F ? 2 : s_window ? 4 : 0;
    } else {
      // An equality is redundant only when both extremes coincide with the right-hand side.
      // Otherwise the minimum is tried before the maximum.
      if (act.min_inf == 0 && act.max_inf == 0 && w > -eps && s > -eps) verdict = 1;
      else if ((act.min_inf == 0 && w > 100 * F) || (act.max_inf == 0 && s > 100 * F)) verdict = 2;
      else if (act.min_inf == 0 && w_window) verdict = 3;
      else if (!w_window && act.max_inf == 0 && s_window) verdict = 4;
    }
    if (verdict == 0) continue;
    if (verdict == 1) {
      const PresolveRemovalScope redundant(ps, PRESOLVE_RM_REDUNDANT_ROW);
      const int r = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                         ps->row_count, ps->col_count0, i, 1, 1);
      if (r != 0) return r;
      continue;
    }
    if (verdict == 2) {
      if (messages_on(env, ps) && i < ps->nrows - ps->rows_added) {
        char buf[32];
        message_printf(env, env_results_channel(env),
                       "Row '%.255s' infeasible, all entries at implied bounds.\n",
                       name_of(ps->row_names, i, 'c', buf));
      }
      detclock_charge(clock, work);
      return 1117;
    }
    // The row holds only within a tolerance, so a column whose coefficient or whole contribution
    // is below x could sit away from its bound unnoticed. With a = 1e-3 and a range of 1e-4 the
    // contribution is 1e-7, and one such column is enough to keep the row.
    const double x = std::fmax(F, 1e-6);
    int32_t n = 0;
    bool guard = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      ++n;
      const double a = std::fabs(ps->row_value[k]);
      if (a < x || (ps->ub[j] - ps->lb[j]) * a < x) guard = false;
    }
    work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (!guard) continue;
    const bool at_min = verdict == 3;
    int status = 0;
    presolve_note_row_removed(ps, i);
    // The row's record comes before those of its columns and takes the right-hand side from the
    // local b, since each column fixed below also shifts the stored right-hand side of this row.
    if (!ps->is_mip)
      status = preutil_eliminate_column(env, ps, i, at_min ? 9 : 10, n, ps->col_count0, b, 0, 0,
                                        ps->row_start, ps->row_end, ps->row_colidx,
                                        ps->row_value, -1);
    if (!ps->is_mip && status == 0 && ps->qcp_duals != 0) status = push_forcing_companion(env, ps, i, at_min, n);
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && status == 0; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const double a = ps->row_value[k];
      // At the minimum a positive coefficient wants the lower bound and a negative one the upper;
      // at the maximum it is reversed. For x - y <= -4 with x in [0, 9] and y in [0, 4], the
      // minimum is -4, so x goes to 0 and y to 4.
      const int which = (a > 0) == at_min ? 0 : 1;
      if (ps->is_mip)
        status = preutil_fix_column(env, ps, j, which == 0 ? ps->lb[j] : ps->ub[j]);
      else
        status = preutil_eliminate_column(env, ps, j, which == 0 ? 4 : 5, ps->col_count0[j],
                                          ps->row_count, ps->obj[j], ps->lb[j], ps->ub[j],
                                          ps->col_start, ps->col_end, ps->col_rowidx,
                                          ps->col_value, which);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, which);
      work += 5;
    }
    // Fixing the columns has been lowering this count one by one because the row was still live.
    // It is now set to -1 so the row reads as removed rather than empty, also when the loop
    // stopped on an error.
    ps->row_count[i] = -1;
    ++ps->rows_removed;
    if (status != 0) {
      detclock_charge(clock, work);
      return status;
    }
  }
  detclock_charge(clock, work);
  return 0;
}

namespace {

// Keeps the tighter of a candidate bound and the implied one, with the row
// that gave it; an infinite side takes only a candidate below 1e10.
struct ImpliedOffer {
  double *iu, *il;
  int32_t *row_of_lower, *row_of_upper;
  void upper(int32_t k, double U, int32_t i) const {
    // The comparisons are written in negated form so that a candidate that is not a number is
    // refused as well. The margin of 1e-10 keeps a negligible gain from replacing the row on
    // record.
    if (!(U < iu[k] - 1e-10)) return;
    if (iu[k] >= kInf && !(std::fabs(U) < 1e10)) return;
    iu[k] = U;
    row_of_upper[k] = i;
  }
  void lower(int32_t k, double L, int32_t i) const {
    if (!(L > il[k] + 1e-10)) return;
    if (il[k] <= -kInf && !(std::fabs(L) < 1e10)) return;
    il[k] = L;
    row_of_lower[k] = i;
  }
};

// Implied bounds of one live column over its own live rows. With one
// infinite contribution to a row's activity side, the column holding it is
// the only one the side bounds.
void column_implied_bounds(const PresolveState *ps, int32_t k, const ImpliedOffer &off,
                           uint64_t *work) {
  off.iu[k] = ps->ub[k];
  off.il[k] = ps->lb[k];
  off.row_of_lower[k] = off.row_of_upper[k] = -1;
  const double lb = ps->lb[k], ub = ps->ub[k];
  for (int64_t q = ps->col_start[k]; q < ps->col_end[k]; ++q) {
    const int32_t i = ps->col_rowidx[q];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[q], r = ps->rhs[i];
    const RowActivity &A = ps->activity[i];
    const char s = ps->sense[i];
    if ((s == 'L' || s == 'E') && A.min_inf <= 1) {
      const double D = r - A.min;
      if (A.min_inf == 0) {
        // The row without this column needs at least A.min - a * lb, so x is at most (r - A.min) /
        // a + lb. In x + 2y <= 10 with x >= 0 and y >= 1 the minimum is 2, and y gets 8 / 2 + 1 =
        // 5. A negative coefficient uses the upper bound and yields a lower bound.
        if (a > 1e-10) off.upper(k, D / a + lb, i);
        else if (a < -1e-10) off.lower(k, D / a + ub, i);
      } else if (a > 1e-10 && lb <= -kInf) {
        off.upper(k, D / a, i);
      } else if (a < -1e-10 && ub >= kInf) {
        off.lower(k, D / a, i);
      }
    }
    if ((s == 'G' || s == 'E') && A.max_inf <= 1) {
      const double D = r - A.max;
      if (A.max_inf == 0) {
        if (a < -1e-10) off.upper(k, D / a + lb, i);
        else if (a > 1e-10) off.lower(k, D / a + ub, i);
      } else if (a < -1e-10 && lb <= -kInf) {
        off.upper(k, D / a, i);
      } else if (a > 1e-10 && ub >= kInf) {
        off.lower(k, D / a, i);
      }
    }
  }
  *work += 2 * uint64_t(ps->col_end[k] - ps->col_start[k]) + 2;
}

// List mode: implied bounds of the columns of the changed rows, and the
// rows to test: the changed rows of the mode-2 list, then the rows of
// columns whose bounds the rows tighten; the columns of those rows get
// their implied bounds too. Lines are marked by lowering their counts
// while collected. False, with nothing computed, when the changes are not
// small enough for a list.
bool listed_implied_bounds(PresolveState *ps, const ImpliedOffer &off, int32_t *cols,
                           int32_t *rows, int32_t *nrows_listed, DetClock *clock) {
  int made = 0;
  int32_t ncand = 0;
  presolve_collect_changed_columns(ps, 0, &made, cols, &ncand, clock);
  if (made == 0) return false;
  const int32_t m = ps->nrows, n = ps->ncols;
  // A live count cannot exceed the number of crossing lines, so subtracting ten more than that
  // always gives a negative value. With 5 rows a column count of 3 becomes -12, reads as not live,
  // and returns to 3 when the mark is added back.
  const int32_t row_mark = n + 10, col_mark = m + 10;
  int32_t *rc = ps->row_count, *cc = ps->col_count0;
  uint64_t work = 0;
  // With cones present each column starts from its own bounds. Without them only the listed
  // columns are written, so the other places of the output arrays must not be read in list mode.
  if (ps->cone_layer != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      off.iu[j] = ps->ub[j];
      off.il[j] = ps->lb[j];
      off.row_of_lower[j] = off.row_of_upper[j] = -1;
    }
    work += uint64_t(n);
  }
  for (int32_t q = 0; q < ncand; ++q) column_implied_bounds(ps, cols[q], off, &work);
  int32_t ncols_listed = ncand, nr = 0;
  for (int32_t q = 0; q < ncand; ++q) cc[cols[q]] -= col_mark;
  // A row joins the list once; its live columns not yet listed are added
  // (for a changed row only when the candidates came from the mode-1 lists,
  // so that every column a listed row reads has its implied bounds).
  auto take_row = [&](int32_t i) {
    rows[nr++] = i;
    rc[i] -= row_mark;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (cc[j] <= 0) continue;
      cols[ncols_listed++] = j;
      cc[j] -= col_mark;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
  };
  const PresolveChangeLists &c = ps->changes;
  for (int32_t q = 0; q < c.rows2_pass_len; ++q) {
    const int32_t i = c.rows2_list[q];
    if (i >= 0 && i < m && rc[i] > 0) take_row(i);
  }
  work += uint64_t(c.rows2_pass_len);
  for (int32_t q = 0; q < ncand; ++q) {
    const int32_t k = cols[q];
    // Only a column whose implied bounds beat its own can change the verdict on its other rows, so
    // just those columns bring their rows into the list.
    if (!(off.il[k] > ps->lb[k] + 1e-10) && !(off.iu[k] < ps->ub[k] - 1e-10)) continue;
    for (int64_t p = ps->col_start[k]; p < ps->col_end[k]; ++p) {
      const int32_t i = ps->col_rowidx[p];
      if (rc[i] > 0) take_row(i);
    }
    work += uint64_t(ps->col_end[k] - ps->col_start[k]);
  }
  // The marks must be gone before the remaining columns are computed, because
  // column_implied_bounds skips rows with a count of 0 or less and would miss exactly the listed
  // ones.
  for (int32_t q = 0; q < nr; ++q) rc[rows[q]] += row_mark;
  for (int32_t q = 0; q < ncols_listed; ++q) cc[cols[q]] += col_mark;
  for (int32_t q = ncand; q < ncols_listed; ++q) column_implied_bounds(ps, cols[q], off, &work);
  *nrows_listed = nr;
  detclock_charge(clock, work + uint64_t(nr) + uint64_t(ncols_listed));
  return true;
}

}  // namespace

void presolve_single_row_implied_bounds(PresolveState *ps, double *iu, double *il, int *list_mode,
                                        int32_t *cols, int32_t *rows, int32_t *nrows_listed,
                                        int32_t *row_of_lower, int32_t *row_of_upper,
                                        DetClock *clock) {
  const ImpliedOffer off{iu, il, row_of_lower, row_of_upper};
  if (*list_mode != 0) {
    // When the list cannot be built, the mode is reset for the caller as well, which then tests
    // all rows against the arrays filled by the full pass below.
    if (listed_implied_bounds(ps, off, cols, rows, nrows_listed, clock)) return;
    *list_mode = 0;
  }
  for (int32_t j = 0; j < ps->ncols; ++j) {
    iu[j] = ps->ub[j];
    il[j] = ps->lb[j];
    row_of_lower[j] = row_of_upper[j] = -1;
  }
  // The full pass goes row by row and applies the same formulas as column_implied_bounds.
  // Activities and the columns' own bounds are only read, so an implied bound found in one row
  // does not feed into the next.
  uint64_t work = 0;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    const double r = ps->rhs[i];
    const RowActivity &A = ps->activity[i];
    const char s = ps->sense[i];
    const int64_t b = ps->row_start[i], e = ps->row_end[i];
    work += 2 * uint64_t(e - b);
    if ((s == 'L' || s == 'E') && A.min_inf <= 1) {
      const double D = r - A.min;
      for (int64_t k = b; k < e; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] <= 0) continue;
        const double a = ps->row_value[k];
        if (A.min_inf == 0) {
          if (a > 1e-10) off.upper(c, D / a + ps->lb[c], i);
          else if (a < -1e-10) off.lower(c, D / a + ps->ub[c], i);
        } else if (a > 1e-10 && ps->lb[c] <= -kInf) {
          off.upper(c, D / a, i);
          // Only one column can hold the single infinite contribution, and this is it, so the rest
          // of the row has nothing to offer on this side.
          break;
        } else if (a < -1e-10 && ps->ub[c] >= kInf) {
          off.lower(c, D / a, i);
          break;
        }
      }
    }
    if ((s == 'G' || s == 'E') && A.max_inf <= 1) {
      const double D = r - A.max;
      for (int64_t k = b; k < e; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] <= 0) continue;
        const double a = ps->row_value[k];
        if (A.max_inf == 0) {
          if (a < -1e-10) off.upper(c, D / a + ps->lb[c], i);
          else if (a > 1e-10) off.lower(c, D / a + ps->ub[c], i);
        } else if (a < -1e-10 && ps->lb[c] <= -kInf) {
          off.upper(c, D / a, i);
          break;
        } else if (a > 1e-10 && ps->ub[c] >= kInf) {
          off.lower(c, D / a, i);
          break;
        }
      }
    }
  }
  detclock_charge(clock, work);
}

// Drops inequalities that the implied bounds from other rows already satisfy and reports 1117 for
// those they make impossible. The implied bounds serve only these tests and are not written into
// the state by the row loop. If one of the four work arrays cannot be allocated, the pass is
// skipped and returns 0.
int presolve_implied_bound_rows(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_IMPLIED_BOUNDS);
  DetClock *clock = clock_of(env);
  Allocator *al = env->allocator;
  const int32_t n = ps->ncols > 0 ? ps->ncols : 1;
  double *iu = static_cast<double *>(zlvsys_malloc(al, sizeof(double) * size_t(n)));
  double *il = static_cast<double *>(zlvsys_malloc(al, sizeof(double) * size_t(n)));
  int32_t *rl = static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * size_t(n)));
  int32_t *ru = static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * size_t(n)));
  int status = 0;
  const bool held = iu != nullptr && il != nullptr && rl != nullptr && ru != nullptr;
  if (held) {
    // Near the changes only, when few rows changed since the last pass.
    const PresolveChangeLists &lists = ps->changes;
    int list_mode = 0;
    int32_t *rows = nullptr, *cols = nullptr, nlisted = 0;
    // List mode is tried only when fewer than one row in twenty changed; with 1000 rows that is at
    // most 49. Failing to get its work space just leaves the full scan in place.
    if (lists.track_mode != 0 && lists.rows2_list != nullptr && lists.cols1_list != nullptr &&
        20 * int64_t(lists.rows2_pass_len) < int64_t(ps->nrows)) {
      const size_t row_room = size_t(ps->nrows > 0 ? ps->nrows : 1);
      rows = static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * row_room));
      if (rows != nullptr && preutil_borrow_work(env, ps, &cols) == 0) list_mode = 1;
    }
    presolve_single_row_implied_bounds(ps, iu, il, &list_mode, cols, rows, &nlisted, rl, ru, clock);
    preutil_return_work(env, ps, &cols);
    const double t = ps->feas_tol;
    uint64_t work = 0;
    const int32_t tested = list_mode != 0 ? nlisted : ps->nrows;
    for (int32_t q = 0; q < tested && status == 0; ++q) {
      const int32_t i = list_mode != 0 ? rows[q] : q;
      if (ps->row_count[i] < 2 || ps->sense[i] == 'E') continue;
      double m = 0, M = 0;
      bool m_inf = false, M_inf = false;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && !(m_inf && M_inf); ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] <= 0) continue;
        ++work;
        const double a = ps->row_value[k];
        // A bound derived from row i itself may not be used to judge row i, as the row would then
        // prove itself redundant. In that case the column's own bound is taken.
        const double lo = rl[c] == i ? ps->lb[c] : il[c];
        const double up = ru[c] == i ? ps->ub[c] : iu[c];
        const double for_min = a > 0 ? lo : up, for_max = a > 0 ? up : lo;
        if (std::fabs(for_min) >= kInf) m_inf = true; else m += a * for_min;
        if (std::fabs(for_max) >= kInf) M_inf = true; else M += a * for_max;
      }
      const double r = ps->rhs[i];
      const bool L = ps->sense[i] == 'L';
      // The margin t must be cleared in full. If other rows imply x <= 3 and y <= 4, then x + y <=
      // 10 has a maximum of 7 and goes, but a maximum that only equals the right-hand side keeps
      // the row. A partial sum left by the early loop exit is not used, since both infinity flags
      // are set then.
      const bool redundant = L ? (!M_inf && M < r - t) : (!m_inf && m > r + t);
      const bool infeasible = !redundant && (L ? (!m_inf && m > r + t) : (!M_inf && M < r - t));
      if (infeasible) {
        if (messages_on(env, ps) && i < ps->nrows - ps->rows_added) {
          char buf[32];
          message_printf(env, env_results_channel(env),
                         "Implied bounds make row '%.255s' infeasible.\n",
                         name_of(ps->row_names, i, 'c', buf));
        }
        status = 1117;
        break;
      }
      if (!redundant) continue;
      ++ps->rows_removed;
      presolve_note_row_removed(ps, i);
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && status == 0; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (ps->col_count0[c] <= 0) continue;
        // Each live column loses this row, and one left without rows is settled at once. The row
        // itself stays live until the loop ends and is then closed and marked changed for later
        // passes.
        if (--ps->col_count0[c] == 0)
          status = presolve_check_column(env, ps, 0, c, ps->lb[c], ps->ub[c], ps->obj[c]);
      }
      ps->row_count[i] = -1;
      presolve_mark_changed(ps, i, 0, 1, clock);
    }
    detclock_charge(clock, 2 * work);
    zlvsys_free(al, &rows);
  }
  zlvsys_free(al, &iu);
  zlvsys_free(al, &il);
  zlvsys_free(al, &rl);
  zlvsys_free(al, &ru);
  // Cones still waiting for their conversion are tested against the bounds
  // after the rows. The cone step works on the state's own bounds: the
  // bounds it moves and the records it pushes for them must be real ones.
  if (held && status == 0 && ps->cone_layer != nullptr) status = preutil_link->socppre_state_conebounds(env, ps);
  return status;
}
