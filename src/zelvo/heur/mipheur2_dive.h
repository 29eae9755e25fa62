// The LP dive family (heuristic codes 3 to 6): from the current node, fix
// integer columns on a private copy of the node's bounds in steps with
// propagation after each fixing, send the complete fixings to the node LP,
// re-solve it and offer an integral solution; the node LP is restored at
// the end. The four variants differ in the fixing step.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct BoundTrail;
struct HeurProp;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;

// Start state of a propagation dive over prop (created over the view): x
// (may be null) receives the node LP's primal values; prop's bounds become
// the current node's bounds (the node LP's, integer bounds rounded, within
// the global bounds and the node's cached tightenings) with infinite ones
// clamped to +-2.1e9; when x is
// given and mode is neither 1 nor 3 every general-integer column with a
// domain of width at least 1 is narrowed to the two integers around its
// value; then the activities of every row and of the objective are
// computed afresh. 0, or the status of a failed read.
int mipheur2_dive_init(ZLVENV *env, ZLVLP *nodelp, MipSearchState *state, MipWorkerContext *w, HeurProp *prop,
                       double *x, double rho, int mode);

// The fixing step of variant 2 on prop's bounds, for a node LP with a
// basis and primal values: reduced-cost fixing under the gap g (none when
// g >= 2.1e9) on the scores of miprcfix_reducedcosts (written to score, n
// doubles), then a dive that rounds the least fractional columns down (or,
// when none is nearer its floor than the rest, the most fractional ones up)
// and fixes the integral nonzero columns by decreasing score, up to limit
// fixings; a final objective minimum at or above c sets *status to 2. The
// reference point is the LP's, read into the worker's point array. Its
// work is added to *work (charged at once when work is null). 0, 1004, or
// the status of a failed read or a termination request.
int mipheur2_fractional_step(ZLVENV *env, ZLVLP *nodelp, MipData *mipdata, const char *ctype,
                              MipSearchState *state, HeurProp *prop, double c, double g, int32_t limit,
                              double *score, BoundTrail *trail, int32_t *fixings, int32_t *status, uint64_t *work);

// One LP dive of the given variant (0 to 3: codes 3 to 6). *found and
// *objective are set by the offer of an integral node LP point (source 16).
// 0, 1001, 1004, or the status of a failed solve, fixing step, offer,
// proof-cut derivation or restore.
int mipheur2_dive(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipRunContext *run,
                  MipNode *node, int *found, double *objective, int variant, int32_t slot);
