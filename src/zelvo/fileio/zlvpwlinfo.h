// Breakpoint list of the LP readers: the (x, y) pairs of the
// piecewise-linear definition being read.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct LpPwlPoints {
  int32_t count;
  double *x;
  double *y;
  int32_t capacity;
};

LpPwlPoints *zlvpwlinfo_create(ZLVENV *env, int32_t capacity, int *status);
void zlvpwlinfo_clear(LpPwlPoints *list);
void zlvpwlinfo_grow(ZLVENV *env, LpPwlPoints *list, int *status);
void zlvpwlinfo_free(ZLVENV *env, LpPwlPoints **list);
