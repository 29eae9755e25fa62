// Aggregation pairs: pairs of model rows whose non-binary parts cancel
// when the second row is added to the first with a multiplier, leaving a
// row over binaries only. Kept by the search state (its root_agg slot) as
// triples (first row, second row, multiplier) for the cover separator and
// the clique derivation.
//
// A pair (r, i, t) means: with s = -1 for a "G" row and +1 otherwise,
// s_r row_r + t s_i row_i has no entry on a column that is not binary, and
// t >= 0 unless row i is an equation.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

struct AggPairs {
  int32_t count;
  int32_t capacity;
  int32_t *rowA;  // -1 once the pair is dropped
  int32_t *rowB;
  double *mult;
};

// Finds the pairs of lp's rows over the search state's row copy and
// replaces the state's record (none kept when no pair is found). 0, 1001,
// or the mapped stop status of the termination test (pairs found so far
// stay).
int mipagg_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
void mipagg_free(ZLVENV *env, AggPairs **slot);
int mipagg_copy(ZLVENV *env, AggPairs **out, const AggPairs *source);
void mipagg_drop_row(ZLVENV *env, AggPairs *pairs, int32_t row);
// The binary row of one pair into ind/val (capacity: the columns) with its
// rhs, strengthened over the search state's global bounds; work: one
// double per column, zero on entry and on exit. A dropped
// pair, or a row that can never be violated, gives count 0 (rhs 1e75 for
// a dropped one).
void mipagg_pair_row(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t r, int32_t i, double lambda,
                     double *work, int32_t *count_out, double *rhs_out, int32_t *ind, double *val);
// Every coefficient <= 0 negated, flagged and its magnitude added to the
// rhs; positive coefficients flag 0.
void mipagg_complement(ZLVENV *env, int32_t count, double *rhs, double *val, int32_t *complemented);
// The state's record (null when none).
AggPairs *mipagg_state_pairs(const MipSearchState *state);
