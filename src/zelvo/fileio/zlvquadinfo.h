// Quadratic term list of the LP readers: (first column, second column,
// value) triples, the same column twice for a square.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct LpQuadInfo {
  int32_t count;
  int32_t *first;
  int32_t *second;
  double *values;
  int32_t capacity;
};

LpQuadInfo *zlvquadinfo_create(ZLVENV *env, int32_t capacity, int *status);
void zlvquadinfo_clear(LpQuadInfo *list);
void zlvquadinfo_grow(ZLVENV *env, LpQuadInfo *list, int *status);
void zlvquadinfo_free(ZLVENV *env, LpQuadInfo **list);
