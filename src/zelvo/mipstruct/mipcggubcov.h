// GUB cover cuts: a knapsack row split into groups of literals of which
// at most one can be 1 (taken from the clique table), each group measured
// against its lightest member, a cover with at most one literal per
// group, and lifting group by group with an exact table. Also the root
// marking of the rows on which such covers can be stronger than plain
// ones.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct MipSearchState;
struct CutRow;
struct CliqueTable;
struct DetClock;

// Generator kind 0 on the global bounds; the cut (when the violation
// output is positive) in out. 0 or the work-array status.
int mipcggubcov_generate(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
                         CutRow *out, double tol, double *violation);
// Sets the GUB bits (0x4 the row as written, 0x8 negated) of the state's
// row flags on the rows whose knapsack holds two items of one clique that
// fit together; *marks counts them. 0 or 1001.
int mipcggubcov_mark_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *marks);
// smallest: one double per clique, all 1e75 on entry and on return;
// touched: one int per clique.
void mipcggubcov_row_has_fitting_pair(double capacity, int32_t count, const int32_t *cols, const double *weights,
                                      double *smallest, int32_t *touched, const CliqueTable *table, int *found,
                                      DetClock *clock);
