// Column store of the grammar LP reader: objective, bounds, type letters
// and names of the columns met so far.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;

struct LpVarInfo {
  int32_t count;
  double *objective;
  double *lower;
  double *upper;
  char *types;      // 'C', 'B', 'I', 'S'
  NameSet *names;   // column j is the j-th name; with a lookup table
  int32_t capacity;
};

// Room for capacity columns (at least 1): objective and lower bounds 0,
// upper bounds 1e20, types 'C'. Null with *status 1001.
LpVarInfo *zlvvarinfo_create(ZLVENV *env, int32_t capacity, int *status);
// 1.2 x capacity + 100 columns with the same start values; 0, 1001, 1012.
void zlvvarinfo_grow(ZLVENV *env, LpVarInfo *store, int *status);
// Hands the arrays whose destinations are given to the caller (they are no
// longer the store's), frees the rest and clears *store.
void zlvvarinfo_release(ZLVENV *env, LpVarInfo **store, int32_t *count, double **objective,
                        double **lower, double **upper, char **types, NameSet **names,
                        int32_t *capacity);
void zlvvarinfo_free(ZLVENV *env, LpVarInfo **store);
