// Coefficient change and row compaction.
#include "zelvo/presolve/precoeff.h"

#include <cmath>

#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Tightens the coefficients of mixed-integer rows without changing which integer points they
// admit, up to tolerances. precoeff_tighten sends each listed row through tighten_row, whose steps
// read the row in normalised <= form and change entries by way of change_entry. The matrix is held
// twice: precoeff_change_coef keeps the column-wise copy, the activity and the change marks in
// step, while its caller writes the row-wise value. Entries set to zero stay in the row until
// precoeff_compact_row removes them and recounts the row, so a step that drops entries must end
// with it.
constexpr double kInf = 1e20;

bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

// Activity of the row with the entry of column col taken at value v (the
// row-wise copy still holds the old one), outward rounded.
void recompute_with(PresolveState *ps, int32_t row, int32_t col, double v, DetClock *clock) {
  RowActivity act = {0, 0, 0, 0};
  bool seen = false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    double a = ps->row_value[k];
    if (j == col) {
      // Only the first entry of col stands for v; a repeated one is left out, or the column would
      // count twice.
      if (seen) continue;
      seen = true;
      a = v;
    }
    RowActivity one;
    rowactivity_compute(ps->lb, ps->ub, ps->col_count0, &j, &a, 1, &one, clock);
    act.min += one.min;
    act.max += one.max;
    act.min_inf += one.min_inf;
    act.max_inf += one.max_inf;
  }
  // The row-wise copy has no entry for col yet, so its share is added here.
  if (!seen && v != 0.0) {
    RowActivity one;
    rowactivity_compute(ps->lb, ps->ub, ps->col_count0, &col, &v, 1, &one, clock);
    act.min += one.min;
    act.max += one.max;
    act.min_inf += one.min_inf;
    act.max_inf += one.max_inf;
  }
  ps->activity[row] = act;
}

}  // namespace

// Updates the activity, the column-wise copy and the change marks for one new coefficient. The
// row-wise value is left alone: the caller has to store it, as change_entry and precoeff_round_row
// do.
void precoeff_change_coef(PresolveState *ps, int32_t row, int32_t col, DetClock *clock,
                          double old_value, double new_value) {
  const double l = ps->lb[col], u = ps->ub[col];
  const double delta = new_value - old_value;
  RowActivity &act = ps->activity[row];
  if (new_value != 0.0 && (old_value == 0.0 || (old_value > 0) != (new_value > 0))) {
    // Across zero (or from zero) the bounds change sides: the incremental
    // update would leave the activity wrong, so it is recomputed.
    recompute_with(ps, row, col, new_value, clock);
  } else if (old_value > 0) {
    // A positive coefficient reaches its maximum at the upper bound, a negative one at the lower.
    // Going from 3 to 2 on a column in [0, 4] lowers the maximum by 4 and leaves the minimum.
    if (u < kInf) act.max += delta * u;
    if (l > -kInf) act.min += delta * l;
  } else {
    if (l > -kInf) act.max += delta * l;
    if (u < kInf) act.min += delta * u;
  }
  const int64_t b = ps->col_start[col];
  int64_t e = ps->col_end[col];
  int64_t k = b;
  while (k < e && ps->col_rowidx[k] != row) ++k;
  if (k < e) {
    ps->col_value[k] = new_value;
    if (new_value != 0.0) {
      ++ps->coefs_modified;
    } else {
      // A zero leaves the column at once; the later entries move down one slot, so their order is
      // kept.
      for (int64_t t = k + 1; t < e; ++t) {
        ps->col_rowidx[t - 1] = ps->col_rowidx[t];
        ps->col_value[t - 1] = ps->col_value[t];
      }
      --ps->col_end[col];
      --ps->col_count0[col];
      if (ps->col_count[col] > 0) --ps->col_count[col];
    }
  }
  detclock_charge(clock, 2 * uint64_t(k - b + 1));
  presolve_mark_changed(ps, row, 0, 0, clock);
  presolve_mark_changed(ps, col, 1, 0, clock);
}

// Packs the row in place, dropping zero entries and those of columns with no count left; w never
// passes k, so nothing unread is overwritten. The counts are rebuilt here, and all_integer depends
// on them.
void precoeff_compact_row(PresolveState *ps, int32_t row, DetClock *clock) {
  int64_t w = ps->row_start[row];
  int32_t nonc = 0;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0 || ps->row_value[k] == 0.0) continue;
    ps->row_colidx[w] = j;
    ps->row_value[w] = ps->row_value[k];
    ++w;
    if (!continuous(ps, j)) ++nonc;
  }
  detclock_charge(clock, 2 * uint64_t(ps->row_end[row] - ps->row_start[row]));
  ps->row_end[row] = w;
  ps->row_count[row] = int32_t(w - ps->row_start[row]);
  if (ps->row_int_count != nullptr) ps->row_int_count[row] = nonc;
}

// ---- Coefficient tightening ---------------------------------------------------

namespace {

// Stands for an infinite slack or excess; it fails the 1e10 tests in tighten_row, so steps needing
// that side are not run.
constexpr double kBig = 1e75;

bool general_integer(const PresolveState *ps, int32_t j) {
  return ps->ctype != nullptr && (ps->ctype[j] == 'I' || ps->ctype[j] == 'i');
}

// Compares stored counts, so it is right only while they match the row, that is after compaction.
bool all_integer(const PresolveState *ps, int32_t row) {
  return ps->row_int_count != nullptr && ps->row_count[row] == ps->row_int_count[row];
}

// The row as a' x <= b' with a' = d a: slack at the minimum activity (D)
// and excess at the maximum activity (E), kBig for an infinite side.
struct NormRow {
  double d;
  double slack;
  double excess;
};

// Expects an inequality, since any sense but G is read as <=. For x + y >= 1 on binaries, d is -1,
// the right-hand side -1 and the activity runs from -2 to 0, so slack and excess are both 1.
NormRow normalised(const PresolveState *ps, int32_t row) {
  NormRow r;
  r.d = ps->sense[row] == 'G' ? -1.0 : 1.0;
  const RowActivity &act = ps->activity[row];
  const double b = r.d * ps->rhs[row];
  double mn, mx;
  int32_t mn_inf, mx_inf;
  if (r.d > 0) {
    mn = act.min, mx = act.max, mn_inf = act.min_inf, mx_inf = act.max_inf;
  } else {
    // Negating the row swaps its minimum and maximum, and the counts of infinite terms with them.
    mn = -act.max, mx = -act.min, mn_inf = act.max_inf, mx_inf = act.min_inf;
  }
  r.slack = mn_inf != 0 ? kBig : b - mn;
  r.excess = mx_inf != 0 ? kBig : mx - b;
  return r;
}

// Changes the entry at slot k of row (normalised value a to nv) on both
// sides and moves the normalised right-hand side by shift.
void change_entry(PresolveState *ps, int32_t row, int64_t k, double d, double a, double nv,
                  double shift, DetClock *clock) {
  // d is 1 or -1, so multiplying by it again turns normalised values back into the row's own sign.
  precoeff_change_coef(ps, row, ps->row_colidx[k], clock, d * a, d * nv);
  ps->row_value[k] = d * nv;
  ps->rhs[row] += d * shift;
}

// Sum of |a| (u - l) over the small set of a row: active entries on
// continuous columns or with |a| <= limit.
double small_set_sum(const PresolveState *ps, int32_t row, double limit) {
  double s = 0;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = std::fabs(ps->row_value[k]);
    if (continuous(ps, j) || a <= limit) s += a * (ps->ub[j] - ps->lb[j]);
  }
  return s;
}

// Snaps coefficients that exceed the slack, or fall short of the excess,
// by less than the tolerance onto it.
bool snap_to_slacks(PresolveState *ps, int32_t row, DetClock *clock) {
  const double eps = ps->feas_tol;
  NormRow r = normalised(ps, row);
  bool changed = false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0 || continuous(ps, j)) continue;
    const double a = r.d * ps->row_value[k], I = std::fabs(a), D = r.slack, E = r.excess;
    double nv = a, shift = 0;
    // The lower limits keep plain rounding noise from counting as a difference; the upper one
    // keeps the change below the feasibility tolerance.
    if (I > D + 1e-13 * I && I > D + 1e-10 && I < D + eps && I > eps) {
      nv = std::copysign(D, a);
      // The right-hand side moves by as much as the entry's share of the minimum activity, so the
      // slack stays D. The other branch uses the opposite bound and so keeps the excess.
      shift = (nv - a) * (a > 0 ? ps->lb[j] : ps->ub[j]);
    } else if (I < E - 1e-13 * I && I < E - 1e-10 && I > E - eps && I > eps) {
      nv = std::copysign(E, a);
      shift = (nv - a) * (a > 0 ? ps->ub[j] : ps->lb[j]);
    }
    if (nv != a) {
      change_entry(ps, row, k, r.d, a, nv, shift, clock);
      // Keeping one side fixed moves the other when the column is not fixed, so the next entry
      // needs fresh values.
      r = normalised(ps, row);
      changed = true;
    }
  }
  return changed;
}

// Raises coefficients that leave less slack than any other column's single
// move would use to just below the slack (all-integer rows).
bool raise_to_slack(PresolveState *ps, int32_t row, DetClock *clock) {
  const double eps = std::fmax(ps->feas_tol, 1e-6);
  const NormRow r = normalised(ps, row);
  const double w = r.slack;
  if (!(w > 1e-10)) return false;
  // m1 becomes the smallest coefficient and m2 the next one, the partner to test when the entry at
  // hand is itself the smallest.
  double m1 = kBig, m2 = kBig;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = std::fabs(ps->row_value[k]);
    if (a >= m1) {
      if (a < m2) m2 = a;
    } else {
      // A column that can move two units counts twice.
      m2 = ps->ub[j] - ps->lb[j] <= 2 - eps ? m1 : a;
      m1 = a;
    }
  }
  const double eps2 = eps * (w + 1);
  bool changed = false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = r.d * ps->row_value[k], I = std::fabs(a);
    if (!(I < w - eps2)) continue;
    // One unit of this column must leave too little room for a unit of any other. In 3x + 3y <= 4
    // on binaries the slack is 4 and 3 + 3 exceeds it, so both entries rise to just under 4: one
    // of them fits, two do not. Shifts keep the slack and entries only grow, so w, m1 and m2 hold
    // for the whole loop.
    if (!(w + eps2 < I + m1 || (std::fabs(I - m1) < 1e-10 && w + eps2 < I + m2))) continue;
    const double nv = std::copysign(w * 0.9999999999999997, a);
    change_entry(ps, row, k, r.d, a, nv, (nv - a) * (a > 0 ? ps->lb[j] : ps->ub[j]), clock);
    changed = true;
  }
  return changed;
}

// Lowers coefficients above half the excess that no other column's single
// move can make up for (all-integer rows).
bool lower_to_excess(PresolveState *ps, int32_t row, DetClock *clock) {
  const double eps = std::fmax(ps->feas_tol, 1e-6);
  const NormRow r = normalised(ps, row);
  const double w = r.excess;
  if (!(w > 1e-10)) return false;
  double m1 = kBig;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k)
    if (ps->col_count0[ps->row_colidx[k]] > 0) m1 = std::fmin(m1, std::fabs(ps->row_value[k]));
  // w / 2 lets two lowered entries still make up the excess, and w - m1 lets a lowered one do so
  // with the smallest. For 4x + 4y + 4z >= 7 on binaries, w is 7 and m1 is 4, so v is 3.5: two
  // columns are still needed and still enough.
  const double eps2 = eps * (w + 1), v = std::fmax(w / 2, w - m1);
  bool changed = false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = r.d * ps->row_value[k], I = std::fabs(a);
    if (!(I < w - eps2 && w + eps2 < I + m1)) continue;
    const double nv = std::copysign(v, a);
    if (nv == a) continue;
    change_entry(ps, row, k, r.d, a, nv, (nv - a) * (a > 0 ? ps->ub[j] : ps->lb[j]), clock);
    changed = true;
  }
  return changed;
}

// Drops the entries that together can never decide the row.
bool drop_undeciding(PresolveState *ps, int32_t row, DetClock *clock) {
  const double eps = ps->feas_tol;
  const NormRow r = normalised(ps, row);
  const double w = r.excess;
  if (!(w > 1e-10)) return false;
  const double s = small_set_sum(ps, row, w - eps);
  // If all small entries together cannot use up the excess, the big ones decide alone. In 5x + y
  // <= 3 with x binary and y in [0, 1], w is 3 and s is 1; y goes at its upper bound, leaving 5x
  // <= 2, and x is 0 either way.
  if (!(s > 0 && s < w - 100 * eps)) return false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = r.d * ps->row_value[k];
    if (!(continuous(ps, j) || std::fabs(a) <= w - eps)) continue;
    change_entry(ps, row, k, r.d, a, 0.0, -a * (a > 0 ? ps->ub[j] : ps->lb[j]), clock);
  }
  precoeff_compact_row(ps, row, clock);
  return true;
}

// Reduces the coefficients that alone use up more than the slack.
bool reduce_big(PresolveState *ps, int32_t row, DetClock *clock) {
  const double eps = ps->feas_tol;
  const NormRow r = normalised(ps, row);
  const double w = r.slack;
  if (!(w > 1e-10)) return false;
  const double s = small_set_sum(ps, row, w - eps);
  // The slack left afterwards is the larger of s and 0.1, just enough for the small set. In 8x +
  // 2y <= 8 with x binary and y in [0, 2], w is 8, s is 4 and v is 4, giving 4x + 2y <= 4: x = 1
  // still forces y to 0, and x = 0 still allows all of y.
  const double v = s == 0 ? 0.0 : w - std::fmax(s, 0.1);
  if (!(v > 100 * eps)) return false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0 || continuous(ps, j)) continue;
    const double a = r.d * ps->row_value[k];
    if (!(std::fabs(a) > w - eps)) continue;
    if (a > 0)
      change_entry(ps, row, k, r.d, a, a - v, -v * ps->lb[j], clock);
    else
      change_entry(ps, row, k, r.d, a, a + v, v * ps->ub[j], clock);
  }
  // Also without a big entry: the row is then redundant, and its
  // right-hand side comes down to the minimum activity plus the small set.
  ps->rhs[row] -= r.d * v;
  return true;
}

// The rounding calls of an all-integer row: multipliers 1 to 1/5, then one
// over its smallest general-integer coefficient (or largest coefficient).
bool round_integral(PresolveState *ps, int32_t row, DetClock *clock) {
  int32_t changed = 0;
  for (int q = 1; q <= 5; ++q) precoeff_round_row(ps, row, &changed, clock, 1.0 / q);
  double m = kBig, largest = 0;
  bool any_int = false;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double a = std::fabs(ps->row_value[k]);
    largest = std::fmax(largest, a);
    if (general_integer(ps, j)) {
      any_int = true;
      m = std::fmin(m, a);
    }
  }
  if (!any_int) m = largest;
  detclock_charge(clock, uint64_t(ps->row_end[row] - ps->row_start[row]));
  // A whole m up to 5 was already tried in the loop above, so only values such as 2.5 or 7 get a
  // call of their own.
  if ((std::fabs(m - std::floor(m + 1e-10)) > 1e-10 || m > 5.0000000001) && m > 0.01 && m < 100)
    precoeff_round_row(ps, row, &changed, clock, 1.0 / m);
  return changed != 0;
}

// Runs the steps on one inequality with at least two entries and an integer column. low and high
// come from the row as it was on entry; each step normalises it again for its own figures.
void tighten_row(PresolveState *ps, int32_t i, DetClock *clock) {
  if (ps->row_count[i] < 2 || ps->sense[i] == 'E') return;
  if (ps->row_int_count == nullptr || ps->row_int_count[i] < 1) return;
  const NormRow r0 = normalised(ps, i);
  const bool low = r0.slack < 1e10, high = r0.excess < 1e10;
  if (!low && !high) return;
  detclock_charge(clock, 8 * uint64_t(ps->row_end[i] - ps->row_start[i]) + 4);
  bool changed = false;
  if (r0.excess > 1e-10) changed |= snap_to_slacks(ps, i, clock);
  if (all_integer(ps, i) && low) changed |= raise_to_slack(ps, i, clock);
  if (all_integer(ps, i) && high) changed |= lower_to_excess(ps, i, clock);
  if (high) changed |= drop_undeciding(ps, i, clock);
  if (low) changed |= reduce_big(ps, i, clock);
  // Asked again because drop_undeciding may have removed the last continuous column.
  if (all_integer(ps, i) && low) changed |= round_integral(ps, i, clock);
  // reduce_big can move the right-hand side without touching an entry, and then nothing else has
  // marked the row.
  if (changed) presolve_mark_changed(ps, i, 0, 0, clock);
}

}  // namespace

void precoeff_tighten(PresolveState *ps, DetClock *clock) {
  if (ps->ctype == nullptr) return;
  const int32_t *list = nullptr;
  const int32_t n = presolve_changed_row_list(ps, &list);
  // A negative count means there is no list, and every row is taken.
  if (n < 0) {
    for (int32_t i = 0; i < ps->nrows; ++i) tighten_row(ps, i, clock);
  } else {
    for (int32_t t = 0; t < n; ++t)
      if (list[t] >= 0 && list[t] < ps->nrows) tighten_row(ps, list[t], clock);
  }
  detclock_charge(clock, uint64_t(ps->nrows));
}

// Scales the row by multiplier, rounds its coefficients to integers and its right-hand side down.
// The first pass only checks, so a refused row stays untouched. Flooring the right-hand side
// relies on integer columns, which tighten_row makes sure of. changed is set on success and never
// cleared.
void precoeff_round_row(PresolveState *ps, int32_t row, int32_t *changed, DetClock *clock,
                        double multiplier) {
  if (row < 0 || row >= ps->nrows || ps->row_count[row] <= 0 || !(multiplier > 0)) return;
  const double tau = ps->int_tol, lam = multiplier;
  const double d = ps->sense[row] == 'G' ? -1.0 : 1.0;
  const double beta = lam * d * ps->rhs[row];
  // The 1e-10 makes a value just below an integer count as that integer, so a fraction can come
  // out slightly negative.
  const double f0 = beta - std::floor(beta + 1e-10);
  const int64_t b = ps->row_start[row], e = ps->row_end[row];
  detclock_charge(clock, 2 * uint64_t(e - b));
  double h = 0, u = 0;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] < 0) continue;
    const double alpha = lam * d * ps->row_value[k];
    const double phi = alpha - std::floor(alpha + 1e-10);
    if (std::fabs(alpha) > 2.1e9) return;
    if (std::fabs(phi) <= 1e-10) continue;
    // Rounding a fractional part is valid only on columns within [0, 1].
    if (general_integer(ps, j) || continuous(ps, j) || ps->lb[j] < 0 || ps->ub[j] > 1) return;
    // Rounds up where the fraction lies above that of the right-hand side. u adds up what rounding
    // up can add to the activity, and h - u what rounding down can take away.
    if (f0 + 1 - phi <= 1 - 100 * tau) {
      h += 1 - phi;
      u += 1 - phi;
    } else {
      h += phi;
    }
  }
  // f0 + u below 1 means that no point of the old row breaks the floored one; h - u within f0
  // means the new row admits nothing more. 3x + 3y + 4z <= 7 times 1/3 has f0 = h = 1/3 and u = 0,
  // and becomes x + y + z <= 2.
  if (!(std::fabs(ps->rhs[row]) < 2.1e9 && h > 100 * tau && f0 + u < 1 - 100 * tau &&
        f0 + u > h - 1e-10))
    return;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double alpha = lam * d * ps->row_value[k];
    const double phi = alpha - std::floor(alpha + 1e-10);
    const bool up = std::fabs(phi) > 1e-10 && f0 + 1 - phi <= 1 - 100 * tau;
    double nv = d * (up ? alpha + 1 - phi : alpha - phi);
    // An exact zero makes precoeff_change_coef take the entry out of the column and the compaction
    // below take it out of the row.
    if (std::fabs(nv) < 1e-13) nv = 0.0;
    if (std::fabs(nv - ps->row_value[k]) > 1e-10) {
      precoeff_change_coef(ps, row, j, clock, ps->row_value[k], nv);
      ps->row_value[k] = nv;
    }
  }
  // Entries and right-hand side both stay in the scaled units, so the row's activity matches it
  // again only after the whole loop.
  ps->rhs[row] = d * std::floor(lam * d * ps->rhs[row] + 1e-10);
  precoeff_compact_row(ps, row, clock);
  *changed = 1;
}
