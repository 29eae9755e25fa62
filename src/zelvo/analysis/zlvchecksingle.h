// Data check: Coefficients whose fractional part looks like a simple
// fraction rounded to single precision.
#pragma once
#include <cstdint>

#include "zelvo.h"

int zlvcheck_single_precision(ZLVENV *env, ZLVLP *lp);

// One entry of the fraction table: p/q with 1 <= p < q <= 100 in lowest
// terms whose single-precision value differs from the double one.
struct SingleFraction {
  double value;
  float single_value;
  int32_t numerator;
  int32_t denominator;
};
// The table entry whose single-precision value x's fractional part is
// close to without being the fraction itself; null for none.
const SingleFraction *zlvcheck_single_precision_match(double x);
// The table, in ascending order of value (2,979 entries).
const SingleFraction *zlvcheck_single_fractions(int32_t *count);
