// Data check: Coefficients of one vector that are almost but not exactly
// equal.
#pragma once
#include <cstdint>

#include "zelvo.h"

int zlvcheck_same_coefficients(ZLVENV *env, ZLVLP *lp);

// Reports each adjacent pair of the sorted magnitudes of one vector that
// differ by less than 1e-10 without being equal, with code and owner. The
// work arrays need n entries and may be the input arrays. 0 or the
// handler's status.
int zlvcheck_same_coefficients_vector(ZLVENV *env, int32_t owner, int32_t n,
                                      const int32_t *indices, const double *values,
                                      int32_t *work_index, double *work_value, int32_t code);
