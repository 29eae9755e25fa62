// Semi-continuous ('S') and semi-integer ('N') columns rewritten with one
// new binary column each, for the in-place linearisation of general
// constraints: x >= lb·z and either x <= ub·z or the indicator z = 0 ⇒ x <= 0.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct GcReformOps;

// One replaced column, on the problem's reformulation list.
struct SemiReformRecord {
  int32_t column;     // the semi column
  int32_t indicator;  // its binary column
  double lower;       // lower bound used (negative taken as 0; unscaled)
  int32_t integer;    // 1 for a semi-integer column
};

extern const GcReformOps mipsemi_ops;

// Rewrites every semi column: 0, 1001, or the status of a failing change.
int mipsemi_reformulate(ZLVENV *env, ZLVLP *lp);
// Warns about semi columns with a negative lower bound (at most two lines).
void mipsemi_warn_negative_bounds(ZLVENV *env, ZLVLP *lp);
// Lower bound 0 for every semi column (the continuous relaxation).
void mipsemi_relax_bounds(ZLVLP *lp);
// The binary's value of a start for the columns before the rewriting;
// marks (one per column, or null): 0 none, 1 given, 2 kept, -1 dropped.
int mipsemi_complete_start(ZLVENV *env, const SemiReformRecord *record, double *values,
                           int32_t *marks);
void mipsemi_free(ZLVENV *env, void **record);
