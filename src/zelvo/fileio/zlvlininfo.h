// Linear term list of the LP readers: (column, number) pairs of an
// objective or row, the members and weights of a special ordered set, or
// the columns of a type section.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct LpLinInfo {
  int32_t count;
  int32_t *columns;
  double *values;
  int32_t capacity;
};

// Room for capacity pairs (at least 1); null with *status 1001.
LpLinInfo *zlvlininfo_create(ZLVENV *env, int32_t capacity, int *status);
void zlvlininfo_clear(LpLinInfo *list);
// 1.2 x capacity + 100; *status 0, 1001 or 1012.
void zlvlininfo_grow(ZLVENV *env, LpLinInfo *list, int *status);
void zlvlininfo_free(ZLVENV *env, LpLinInfo **list);
