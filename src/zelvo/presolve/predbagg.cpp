// Row activity with outward rounding.
#include "zelvo/presolve/predbagg.h"

#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
}  // namespace

uint64_t rowactivity_compute(const double *lb, const double *ub, const int32_t *col_counts,
                             const int32_t *cols, const double *values, int32_t count,
                             RowActivity *out, DetClock *clock) {
  double mn = 0, mx = 0;
  int32_t ninf = 0, xinf = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (col_counts != nullptr && col_counts[j] <= 0) continue;
    const double a = values[k];
    const double u = ub[j] > 0 ? ub[j] * kUp : ub[j] * kDown;
    const double l = lb[j] > 0 ? lb[j] * kDown : lb[j] * kUp;
    if (a > 0) {
      if (ub[j] < kInf) mx += a * u; else ++xinf;
      if (lb[j] > -kInf) mn += a * l; else ++ninf;
    } else {  // a NaN coefficient lands here as well
      if (lb[j] > -kInf) mx += a * l; else ++xinf;
      if (ub[j] < kInf) mn += a * u; else ++ninf;
    }
  }
  out->min = mn;
  out->max = mx;
  out->min_inf = ninf;
  out->max_inf = xinf;
  const uint64_t work = 4 * uint64_t(count > 0 ? count : 0);
  detclock_charge(clock, work);
  return work;
}

void rowactivity_refresh(PresolveState *ps, int32_t i, DetClock *clock) {
  const int64_t b = ps->row_start[i];
  rowactivity_compute(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + b, ps->row_value + b,
                      int32_t(ps->row_end[i] - b), &ps->activity[i], clock);
}
