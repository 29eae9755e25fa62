// Row services of the presolve reductions.
#include "zelvo/presolve/presub.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {
constexpr double kInf = 1e20;
}  // namespace

void presub_row_activity(const double *lb, const double *ub, const int32_t *col_counts,
                         const int32_t *cols, const double *values, int32_t count,
                         RowActivity *out, DetClock *clock) {
  double mn = 0, mx = 0;
  int32_t ninf = 0, xinf = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (col_counts != nullptr && col_counts[j] <= 0) continue;
    const double a = values[k];
    if (a > 0) {
      if (ub[j] >= kInf) ++xinf; else mx += a * ub[j];
      if (lb[j] <= -kInf) ++ninf; else mn += a * lb[j];
    } else {
      if (lb[j] <= -kInf) ++xinf; else mx += a * lb[j];
      if (ub[j] >= kInf) ++ninf; else mn += a * ub[j];
    }
  }
  *out = RowActivity{mn, mx, ninf, xinf};
  detclock_charge(clock, 2 * uint64_t(count > 0 ? count : 0));
}

void presub_row_activity_widened(const double *lb, const double *ub, const int32_t *cols,
                                 const double *values, int32_t count, RowActivity *out,
                                 DetClock *clock) {
  rowactivity_compute(lb, ub, nullptr, cols, values, count, out, clock);
}

void presub_refresh_row(PresolveState *ps, int32_t row, DetClock *clock) {
  if (ps->row_count[row] < 0) return;
  int64_t w = ps->row_start[row];
  int32_t nonc = 0;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    if (ps->col_count0[j] <= 0 || a == 0.0) continue;  // a NaN stays
    ps->row_colidx[w] = j;
    ps->row_value[w] = a;
    ++w;
    if (ps->ctype != nullptr && ps->ctype[j] != 'C' && ps->ctype[j] != 'c') ++nonc;
  }
  detclock_charge(clock, 2 * uint64_t(ps->row_end[row] - ps->row_start[row]));
  ps->row_end[row] = w;
  ps->row_count[row] = int32_t(w - ps->row_start[row]);
  if (ps->row_count[row] == 0) {
    const double tol = ps->feas_tol, b = ps->rhs[row];
    const char s = ps->sense[row];
    if ((s == 'L' && b > -tol) || (s == 'G' && b < tol) || (s == 'E' && std::fabs(b) < tol))
      ps->row_count[row] = -1;
  }
  if (ps->row_count[row] < 0) {
    ps->activity[row] = RowActivity{0, 0, 0, 0};
  } else {
    const int64_t b = ps->row_start[row];
    presub_row_activity(ps->lb, ps->ub, nullptr, ps->row_colidx + b, ps->row_value + b,
                        ps->row_count[row], &ps->activity[row], clock);
  }
  if (ps->ctype != nullptr && ps->row_int_count != nullptr) ps->row_int_count[row] = nonc;
}

int presub_push_row_combination(ZLVENV *env, PresolveState *ps, int32_t pivot_row,
                                int32_t target_row, int removed, double multiplier) {
  if (ps->is_mip) return 0;
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, 2, &r, 43, pivot_row, multiplier, 0, 0, 0);
  if (s != 0) return s;
  r->indices[0] = removed ? -2 : -1;
  r->indices[1] = target_row;
  r->values[0] = r->values[1] = std::numeric_limits<double>::quiet_NaN();
  return 0;
}

int presub_stamps_create(ZLVENV *env, StampMarks *s, int32_t n) {
  s->marks = nullptr;
  s->stamp = 2;
  s->size = 0;
  if (n < 0) return 1001;
  s->marks = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  if (s->marks == nullptr) return 1001;
  s->size = n;
  return 0;
}

void presub_stamps_free(ZLVENV *env, StampMarks *s) {
  if (s->marks != nullptr) zlvsys_free(env->allocator, &s->marks);
  s->size = 0;
}

void presub_stamps_next(ZLVENV *env, StampMarks *s) {
  // Unsigned 32-bit steps read back as the signed stamp, wrapping to the
  // negative even values after 2147483646.
  s->stamp = int32_t(uint32_t(s->stamp) + 2u);
  if (s->stamp == -2) {
    for (int32_t i = 0; i < s->size; ++i) s->marks[i] &= 1;
    s->stamp = 2;
    detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), uint64_t(s->size));
  }
}
