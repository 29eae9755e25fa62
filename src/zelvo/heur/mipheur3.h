// Node heuristics that round the node LP point: rounding into row slack
// with single-row columns (code 2), finished by a fix-and-solve LP; start
// points from stored MIP starts or the bounds and their completion (codes
// 11 to 13); local branching around the incumbent (code 29).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// Rounds every fractional integer column of the node LP point so that each
// row's change fits its slack plus the room of the row's single-row
// columns, then fixes the integer columns and solves the LP over the rest
// (source 12). The node LP is restored when it was changed.
int mipheur3_round_with_slack(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);

// ---- Start points and their completion ---------------------------------------
// An integral start point (mode 2100000000: the stored MIP start numbered
// start, or the lower bounds without one; 1 the upper bounds; -1 the lower
// bounds), completed into a solution by mipheur3_complete_point. Codes 11
// to 13.
int mipheur3_start_point(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int mode, int *found, double *objective, int32_t slot,
                         int32_t start);
// Fixes the integer columns at the rounded point and repairs the fixing by
// unit shifts of single columns (at most 10 passes) until every row can
// still be met, then propagates and solves (source 13). The variable locks
// it builds when the search state has none stay installed there. 1001 when
// the worker's scratch arrays are not to be had.
int mipheur3_complete_point(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                            MipRunContext *run, MipNode *node, const double *point, int shuffle_first, int *found,
                            double *objective, int32_t slot);
// Propagates the bounds lo, hi, fixes the integer columns left open
// (toward the node LP's values when a node is given) and solves the LP over
// the rest; the node LP is restored.
int mipheur3_propagate_and_solve(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                                 MipRunContext *run, MipNode *node, double cutoff, const double *lo,
                                 const double *hi, int *found, double *objective, int32_t slot);
// The effect of changing a row's activity by `change` (sense 'L', 'G' or
// 'E', activity range [minact, maxact]): the violated-row count delta, the
// violation delta and the number of units until the row's state changes,
// each when asked for.
void mipheur3_row_shift_effect(char sense, int *dn, double *dviol, double *step, double eprhs, double rhs,
                               double minact, double maxact, double change);

// ---- Local branching ------------------------------------------------------------
// Code 29: up to 20 rounds of a sub-MIP of the node LP under the global
// bounds plus a distance row allowing at most K binary columns (K from
// hidden 2069) to leave the incumbent; each improving sub-MIP point is
// fixed and solved in the node LP (source 18). K halves after a node or
// iteration limit without a solution (while above 5) and resets after a
// round that found one. 3023 without an incumbent. The node LP is
// restored.
int mipheur3_localbranch(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot,
                         int32_t node_offset, int64_t iter_offset);
// The sub-MIP's cutoff: the store's cutoff, below an incumbent of
// objective z by at least max(absgap, 1e-9 + 2e-10 |z|).
double mipheur3_lb_cutoff(double cutoff, int has_solution, double z, double absgap);
// K after a round whose last sub-MIP ended with substat: halved after a
// node (106) or iteration (204) limit while above 5, k0 after a round that
// found a solution, else 0 (stop).
int32_t mipheur3_lb_next_k(int substat, int32_t k, int round_found, int32_t k0);
