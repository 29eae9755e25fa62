// Zero-half cuts: sets of node LP rows whose sum, scaled to integers and
// with the integer columns measured from a bound, is even on every integer
// column strictly inside its bounds and odd on the right-hand side. A
// weighted elimination over GF(2) finds such sets of small total slack;
// each set is handed as one combined row to the cut generators, and the
// cuts found are stored with cut type 9.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutList;
struct CutPool;
struct CutRow;
struct Gf2Matrix;
struct Gf2EliminationWork;

// Separates at the context's point. The context is loaded for node when a
// search state and a worker are given. With a pool the selected cuts move
// into its slot; without one they stay in list (which must then be given).
// The rows used are all rows of the context, or only the model rows once
// the worker has processed a node. 0, 1001, 1004 or a failing service's
// status (a stop in its MIP form).
int mipcszerohalf_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, SeparationContext *ctx,
                           MipWorkerContext *worker, int unused, int32_t max_cuts, int64_t max_nonzeros,
                           CutPool *pool, CutList *list, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out);

// Whether a row with finite or infinite sides lo <= a.x' <= up (1e75 for
// none) is used from its lower side: when the upper side is infinite; for
// an equation (sides closer than feastol) with duals, when the dual times
// the objective sense is positive; otherwise when the activity lies below
// the middle of the sides.
bool mipcszerohalf_lower_side(double lo, double up, double activity, bool have_duals, double dual, double objsen,
                              double feastol);

// Whether the combined row holds a continuous column or the slack of a row
// that is not integral: then a failed attempt is repeated with those
// terms relaxed by their bounds.
bool mipcszerohalf_has_continuous(const SeparationContext *ctx, const CutRow *row);

// Working state of one call (internal; exposed for the separator's files).
struct ZeroHalfWork;

int mipcszerohalf_fill_matrix(ZLVENV *env, ZeroHalfWork *w);
int mipcszerohalf_combine(ZLVENV *env, ZeroHalfWork *w);
int mipcszerohalf_try_cut(ZLVENV *env, ZeroHalfWork *w, const int32_t *rows, int32_t count, bool *found);
int mipcszerohalf_try_cut_relaxed(ZLVENV *env, ZeroHalfWork *w, const int32_t *rows, int32_t count, bool *found);
