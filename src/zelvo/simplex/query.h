// Problem queries answered by the simplex engines' basis tools.
#pragma once
#include <cstdint>

#include "zelvo.h"

// y = B^-1 A_j (the tableau column of j) and the basis head; either may be
// null.
int query_getgrad(ZLVENV *env, ZLVLP *p, int32_t j, int32_t *head, double *y);
