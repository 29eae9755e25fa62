// Coefficient change and row compaction.
#include "zelvo/presolve/precoeff.h"

#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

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

// In progress: no changes yet.
void precoeff_tighten(PresolveState *, DetClock *) {}
void precoeff_round_row(PresolveState *, int32_t, int32_t *, DetClock *, double) {}
