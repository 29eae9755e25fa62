// Helpers shared by the sources of the simplex modules: allocator and
// tick counter of an environment, and range-checked reads of a problem's
// column marks and statuses.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct Allocator;
struct DetClock;

namespace pricecore {

// The environment's allocator (the default one without an environment).
Allocator *alloc_of(ZLVENV *env);
// The environment's tick counter (the dummy counter without one).
DetClock *clock_of(ZLVENV *env);
// Mark of working column j in the simplex work record (0 without one or
// for a column beyond its marks).
int32_t mark(const ZLVLP *lp, int32_t j);
// Status of working column j (0 without a solution record).
int32_t status(const ZLVLP *lp, int32_t j);
// Entries of the structural columns not marked excluded.
int64_t active_nnz(const ZLVLP *lp);
// The status st of a pricing rule's set-up; a memory shortage (1001) sets
// the problem's low-memory mark.
int pricing_setup_result(ZLVLP *lp, int st);

}  // namespace pricecore

struct SolutionRecord;

namespace pricecore {

// Basic lower and upper bounds per basis position in the solution record.
double *basic_lower(const SolutionRecord *s);
double *basic_upper(const SolutionRecord *s);
// Signed infeasibility of a basic value x with bounds l, u (negative when
// violated) for dual phase 1 or 2.
inline double row_violation(double x, double l, double u, int32_t phase) {
  if (phase == 1) {
    if (u < 1e20 && x > 0.0) return -x;
    if (l > -1e20) return x;
    return 0.0;
  }
  if (u < 1e20 && x > u) return u - x;
  if (l > -1e20) return x - l;
  return 0.0;
}

}  // namespace pricecore
