// Indicator constraints in the mixed-integer presolve: the copy of the
// problem's set in the presolve state, the indicator pass of the presolve
// rounds, its settling passes alone, and the transfer of what is left into
// the reduced problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct IndicatorSet;
struct PresolveState;

// Copies source into the state (indexed over the column capacity) and sets
// the lock bits of its columns. 0, 1001, or 1200 for a column outside the
// state.
int mipivar_presolve_prepare(ZLVENV *env, PresolveState *ps, const IndicatorSet *source);
// The indicator pass: settles constraints whose indicator column is fixed,
// rounds conditions on integer columns, drops redundant ones, fixes
// indicator columns whose condition cannot hold, tightens the bounds of
// forced ones, then repeats the settling passes and marks the lock bits.
// 0, 1117 ("Infeasible indicator constraint") or a reduction's status.
int mipivar_presolve(ZLVENV *env, ZLVLP *lp);
// Rows in which one binary carries a coefficient above internal parameter
// 2096 (off above 5e74) and large enough to make the row redundant become
// indicator constraints: the binary's entry goes to a new continuous
// column "NI<k>" whose condition the binary switches. 0, 1001 or 9016.
int mipivar_extract_bigm(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// The settling passes alone, repeated until one fixes no column.
int mipivar_presolve_fixings(ZLVENV *env, PresolveState *ps);
// Appends to the state's set, for k < count, the constraint "indcols[k]
// at 0 forces lincols[k] to 0" (sense 'E', right-hand side 0), marks both
// columns' indicator lock bits and rebuilds both indexes over the column
// capacity. 0, 1001 or 1200 for a column outside the state.
int mipivar_presolve_append_zero(ZLVENV *env, PresolveState *ps, int32_t count, const int32_t *indcols,
                                 const int32_t *lincols);
// Checks a start x (one value per column of the set's problem) against the
// indicator constraints of set: *reject is 1 when a constraint whose
// indicator x makes active has its condition violated by more than tol.
void mipivar_check_start(ZLVENV *env, const IndicatorSet *set, const double *x, int32_t n,
                         int *reject, double tol);
// Writes the state's remaining constraints into the reduced problem q as
// rows (pairs, forced constraints, small big-M distances) and as q's set
// with both indexes, settled flags and violation scales. colmap/rowmap
// take the presolved problem's indices to q's (negative: removed).
int mipivar_transfer(ZLVENV *env, ZLVLP *lp, ZLVLP *q, const int32_t *colmap, const int32_t *rowmap);
