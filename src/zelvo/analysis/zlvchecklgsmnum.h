// Data checks of numeric ranges: values too large or too small before an
// optimisation, and the basis condition and the gap tolerances after it.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Classifies one value: reports large_code when |value| reaches the large
// threshold (infinite bounds excepted), else small_code when it is nonzero
// and at most the small threshold; then tolerance_code (unless -1) when it is
// nonzero and at most the tolerance. *reported tells whether anything was
// reported (may be null). 0 or the handler's status.
int zlvcheck_classify_value(ZLVENV *env, int32_t a, int32_t b, int32_t c, int32_t large_code,
                            int32_t small_code, double value, double tolerance, double large,
                            double small, int32_t tolerance_code, int32_t *reported);
int zlvcheck_large_small_numbers(ZLVENV *env, ZLVLP *lp);
int zlvcheck_condition_numbers(ZLVENV *env, ZLVLP *lp);
int zlvcheck_optimality_tolerance(ZLVENV *env, ZLVLP *lp);
