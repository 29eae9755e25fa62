// Fixing integer columns step by step with propagation after each step,
// over the propagation engine: a dive along a candidate list (with flips
// on conflicts), a pass over the clique table and the fractional order of
// an LP point. None of them solves an LP.
//
// Candidate items: j (0 <= item < n) rounds column j to the nearer value,
// n + j fixes it downwards, 2n + j upwards.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct BoundTrail;
struct HeurProp;
struct MipData;
struct MipSearchState;

inline constexpr int kFixCountFixed = 4;    // count fixed columns instead of moved ones
inline constexpr int kFixFlipsPerItem = 8;  // as many flips as candidates (else 10)

// Walks items in order while *dive_status is 0 and *fixings is below
// limit: fixes each unfixed candidate as its item says, propagates (cutoff
// c, the worker's integrality tolerance for the sets) and on a conflict
// takes the step back and fixes the other way. A conflict that remains
// becomes *dive_status (1 infeasible, 2 cutoff) and ends the dive with the
// bounds the failed step left. x is the reference point. The termination
// test runs before the first candidate and every 100th: its mapped status
// is returned at once; otherwise 0.
int mipheur2_fix_and_propagate(ZLVENV *env, MipData *mipdata, MipSearchState *state, HeurProp *prop,
                               const double *x, double c, int32_t count, const int32_t *items, int32_t limit,
                               BoundTrail *trail, int32_t *fixings, int32_t *dive_status, int flags);

// From a random clique on, fixes for every clique that x leaves fractional
// or violated its best literal to one and the others to zero, with
// propagation and flips as above.
void mipheur2_clique_fixing(ZLVENV *env, MipData *mipdata, MipSearchState *state, HeurProp *prop, const double *x,
                            double c, int32_t limit, BoundTrail *trail, int32_t *fixings, int32_t *dive_status);

// The unfixed columns the search branches on (among the basic ones when lp
// has a basis head), |x_j| < 2.1e9, nearest to an integer first. Writes
// the columns into cols and gives their number.
int32_t mipheur2_fractional_order(ZLVLP *lp, MipData *mipdata, const MipSearchState *state, const HeurProp *prop,
                                  const double *x, int32_t *cols, double *keys);

// Completes a partial fixing: a copy of mip in a child environment (opened
// into *child when null, left open for the caller to close) under the
// bounds lb and ub, solved for one solution within node_limit nodes (a
// negative node_limit leaves the child environment's own limit); its
// values of the non-continuous columns go into out (the others are left)
// and *point becomes out. When every non-continuous column is fixed no
// sub-MIP is solved and *point is lb. *infeasible is 1 when the sub-MIP
// proved the fixing empty. 0, or the status of a failed step.
int mipheur2_solve_submip(ZLVENV *env, ZLVENV **child, const double *lb, const double *ub, ZLVLP *mip,
                          int64_t node_limit, double *out, const double **point, int *infeasible);

// The fix-and-propagate step of the LP dive family at the node LP lp:
// reduced-cost fixing of the nonbasic integer columns whose score reaches
// the gap g (none when g >= 2.1e9), then dives (fractional order first in
// mode 3, the clique pass, the nonbasic columns by decreasing score, the
// fractional order in the other modes, all open columns in a random
// order) until limit columns are fixed or a conflict sets *dive_status; a
// final objective minimum at or above c sets it to 2. The reference point
// is the LP's, read into the worker's point array; score receives the
// reduced-cost scores (n doubles, strengthened through the cliques and
// implications). ctype: the column types. The candidate lists take the
// worker's scratch arrays. 0, 1001 when the scratch arrays are not to be
// had, or the status of a failed read or a termination request.
int mipheur2_fixprop_dive(ZLVENV *env, ZLVLP *lp, MipData *mipdata, const char *ctype, MipSearchState *state,
                          HeurProp *prop, double c, double g, int32_t limit, int mode, double *score,
                          BoundTrail *trail, int32_t *fixings, int32_t *dive_status);
