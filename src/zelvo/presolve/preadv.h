// Presolve engines of the public operations: protected columns.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Replaces the problem's protected columns by a copy of cnt indices; cnt 0
// clears them. 0, 1003, 1004, 1001, 1201, 1222 or the change cache's status.
int preadv_copyprotected(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices);
// Copies the protected columns out: 0, 1004, 1207 (space below the count,
// *surplus negative) or the change cache's status.
int preadv_getprotected(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t space,
                        int32_t *surplus);
