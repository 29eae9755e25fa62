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

}  // namespace pricecore
