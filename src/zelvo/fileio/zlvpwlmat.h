// Piecewise-linear constraint store of the LP readers: per constraint the
// two columns, the slopes before the first and after the last breakpoint,
// and its range of the breakpoint arrays; the constraint names.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct PwlRecord;

struct LpPwlMat {
  int32_t count;
  int64_t point_count;
  int32_t *x_cols;
  int32_t *y_cols;
  double *slope_before;
  double *slope_after;
  int64_t *starts;   // [capacity + 1]: constraint i owns starts[i] .. starts[i+1]-1
  double *x_points;
  double *y_points;
  NameSet *names;    // letter 'p', no lookup table
  int32_t capacity;
  int64_t point_capacity;
  int64_t *lines;    // [capacity]: the line each definition began on (0: unknown)
};

// Room for the given constraints and breakpoints (each at least 1); null
// with *status 1001 when memory runs out.
LpPwlMat *zlvpwlmat_create(ZLVENV *env, int32_t constraints, int64_t points, int *status);
// The per-constraint arrays (starts to capacity + 1 entries); 0, 1001, 1012.
void zlvpwlmat_grow_constraints(ZLVENV *env, LpPwlMat *store, int *status);
// The breakpoint arrays, under the int64 cap; 0, 1001, 1012.
void zlvpwlmat_grow_points(ZLVENV *env, LpPwlMat *store, int *status);
void zlvpwlmat_free(ZLVENV *env, LpPwlMat **store);

// One PwlRecord per constraint, in store order, with names from the store
// and from the column name set. Nothing is handed out when the store is
// empty or on failure: 1001 out of memory, -1464 (printed with the
// definition's line) when a name does not fit a record's 255-byte field.
void zlvpwlmat_to_records(ZLVENV *env, const LpPwlMat *store, const NameSet *columns,
                          int32_t *count, PwlRecord **records, int *status);
// Frees count records with their breakpoint copies and clears *records.
void zlvpwlmat_free_records(ZLVENV *env, int32_t count, PwlRecord **records);
