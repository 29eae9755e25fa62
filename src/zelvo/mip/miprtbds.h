// Changes of a problem's column types: single columns and the whole array.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Sets the types of the listed columns (pending columns of the change cache
// included). A semi-continuous or semi-integer column that becomes binary,
// continuous or integer gets lower bound 0. 0, 1004, 1001 or a check failure.
int miprtbds_chgctype(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const char *ctypes);
// Sets the type of every column from ctypes (one per column). Bounds are
// not touched. 0, 1001 or a check failure.
int miprtbds_copyctype(ZLVENV *env, ZLVLP *lp, const char *ctypes);
