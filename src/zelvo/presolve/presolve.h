// Primitives of the presolve reductions: bound tightening with exact
// activity updates and change marking.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;

// Applies proposed bounds to column j (never loosening); 0 or 1117 when the
// domain is empty afterwards. counter, when given, receives the bounds
// changed.
int presolve_tighten_column_bounds(ZLVENV *env, PresolveState *ps, int32_t j, int32_t row,
                                   int exact, int64_t *counter, double lower, double upper);
// Largest magnitude of column j over its rows of positive count (0 for
// none), charged to clock.
double presolve_column_max_coef(const PresolveState *ps, int32_t j, DetClock *clock);
// Queues the neighbours of a changed row or column (and itself unless
// skip_self) in the change lists of the current tracking mode.
void presolve_mark_changed(PresolveState *ps, int32_t index, int is_column, int skip_self,
                           DetClock *clock);
// Sets one bound of column j (side 'U' the upper, else the lower) and moves
// the activities of its live rows exactly; always 0.
int presolve_set_column_bound(PresolveState *ps, int32_t j, char side, DetClock *clock,
                              double value);
// 1 when substituting the pivot column (coefficient a, right-hand side b)
// through the row keeps integrality, else 0.
int presolve_integral_row_test(int32_t count, const int32_t *cols, const double *values,
                               const int32_t *col_counts, const char *ctype, DetClock *clock,
                               double a, double b);
// Room for n more columns: 0, 2004 (Benders partition), 1012 or 1001.
int presolve_grow_columns(ZLVENV *env, PresolveState *ps, int32_t n);
