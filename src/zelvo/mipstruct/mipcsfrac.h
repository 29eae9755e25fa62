// Gomory fractional cuts from tableau rows of the node LP: fractional
// basic integer columns in score order, each tableau row handed to the
// Gomory mixed-integer generator; columns that gave no cut are handed over.
// With indicator constraints in the problem searched (mip), a second pass
// derives extended Gomory cuts from the tableau rows of their linear-part
// columns.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;
struct CutRow;

// mip: the problem searched (may be null), node_lp: the LP with a simplex
// basis, worker: the thread's worker context (its LP point loads the
// context; null when the caller loaded the context itself), state: the
// search state (null: parameters from env, no incumbent). Cuts go to the
// list of pool slot `slot`, or to `list` when pool is null. Bound
// tightenings count as cuts. 0 or an error status.
int mipcsfrac_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                       SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                       CutList *list, int root, int32_t *cuts_added, int64_t *nz_added, int32_t *handover,
                       int32_t *handover_count);

// Whether a tableau row of the given rank may be used at the Gomory
// setting and pass limit.
bool mipcsfrac_rank_allowed(int32_t setting, int64_t passlim, int64_t rank);

// Rank of a tableau row from its row multipliers mult (mlp of them, the
// first m the model's own): one above the highest level of a cut row it
// uses. False when it uses a row the context cannot rank (a borrowing
// context's cut rows, rows past m).
bool mipcsfrac_row_rank(const SeparationContext *ctx, const double *mult, int32_t m, int32_t mlp,
                        int64_t *rank);

// The extended pass on the indicator constraints of mip: lpstat holds the
// node LP's basis statuses (columns, then rows), tab and cut are work rows
// of the context. Cuts (type 4) go to target and count in *added and *nz
// within cut_limit and nz_budget. 0, 1001, 1004, a stop status or a
// service's status.
int mipcsfrac_indicator_pass(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state,
                             SeparationContext *ctx, const int32_t *lpstat, CutRow *tab, CutRow *cut,
                             CutList *target, int32_t setting, int64_t passlim, int32_t cut_limit,
                             int64_t nz_budget, int32_t *added, int64_t *nz);
