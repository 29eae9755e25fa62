// Row-pair reductions of the mixed-integer presolve: equality rows that
// agree up to one private column each are merged into a two-column row,
// and equality rows whose range is spanned by one binary column have
// their other columns aggregated into that binary.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;

// Pairs of equality rows that are multiples of each other on all columns
// but one private column per row: the row with the smaller coefficients
// becomes the two-column row left after cancelling the shared columns (an
// empty row for exactly parallel rows). The candidate rule follows the
// state's pairing mode (hidden_1094): -1 only with indicator items, rows
// with one singleton column grouped by a hash of their other columns; any
// other nonzero value, all equality rows grouped by length. No column is
// removed, no record is pushed. 0 or 1001 (before any change).
int prepair_parallel_equalities(ZLVENV *env, PresolveState *ps);

// Replaces target row t by t + lambda * p restricted to the two private
// columns (an empty row when neither row has one) and tidies it. marks has
// one element per column and is overwritten.
void prepair_merge_pair(ZLVENV *env, PresolveState *ps, int32_t pivot, int32_t target,
                        int32_t *marks, double lambda);

// Equality rows a z + sum a_k x_k = b with binary z whose coefficient spans
// the row's activity range on both sides: the other columns that reach
// their bounds with z are aggregated into z (x_k = lb_k + (ub_k - lb_k) z or
// x_k = ub_k - (ub_k - lb_k) z) with one auxiliary record each. 0 or 1001.
int prepair_binary_slack_rows(ZLVENV *env, PresolveState *ps);

// Call sites of the mixed-integer presolve driver. prepair_reduce_a runs
// prepair_parallel_equalities when the pairing mode is nonzero and the
// second reduction mask does not skip it; prepair_reduce_b runs
// prepair_binary_slack_rows unless the second mask skips it.
int prepair_reduce_a(ZLVENV *env, PresolveState *ps);
int prepair_reduce_b(ZLVENV *env, PresolveState *ps);
