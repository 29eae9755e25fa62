// Small services of the heuristic layer: the checked offer of a solution
// record a heuristic already holds, the fixed sub-problem of a partial
// solution and the option defaults of the local search.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbb_heur_link.h"

struct MipSearchState;
struct MipWorkerContext;
struct MipSolution;

// Offers cand (owned by the caller) to the incumbent store after the
// optional checks: check on its problem (a failure with mark set on a
// presolved problem offers it marked), the original-model check under
// hidden 2087 or numerical emphasis, the callback check. *accepted is the
// store's answer; *objective (may be null) keeps its value, or becomes 1e75
// when the candidate is rejected.
int mipheur_offer_solution(ZLVENV *env, MipSearchState *state, ZLVLP *nodelp, ZLVLP *candlp, MipWorkerContext *w,
                           ZLVLP *original, MipSolution *cand, int check, int cbcheck, int mark, int *accepted,
                           double *objective);

// The candidate callback's judgement of a heuristic's point x of lp (xlen
// values; x_original, of x_original_len values, its image in the original
// space, may be null): the callback reads it in the columns of the
// context's user problem (the problem lp was presolved from when the
// context names none). A rejection sets *rejected and turns the
// callback's rows into cuts of the worker, when there is one. 0 or the
// status of the mapping, the call or the cuts.
int mipheur_candidate_callback(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const double *x,
                               int32_t xlen, const double *x_original, int32_t x_original_len, bool *rejected);

// The problem src with the values of x imposed (NaN: the column stays
// free), made in env and owned by the caller. mode 1: a clone with the
// bounds tightened; 2 and 3: propagated, with every fixed column and every
// emptied row removed and their contributions moved into right-hand sides
// and the objective offset (0: 2 with quadratic constraints, else 3). A
// source with quadratic, general, indicator or lazy constraints is
// restricted in the clone form. colmap (n entries) receives the source
// column of each new column; in the reduced form x receives the value of
// every removed column. Infeasible fixings set *infeasible and give no
// problem, with status 0. 0, 1001, 1004 or a problem operation's status.
int mipheur_build_fixed_submip(ZLVENV *env, ZLVLP *src, int32_t mode, double *x, int32_t *colmap,
                               int32_t *infeasible, ZLVLP **out);

// Completes the partial solution x of problem (NaN: no value) by solving
// its fixed sub-problem (restriction mode hidden 2215, time and tick
// limits hidden 2216 and 2217) as a MIP in a child environment; with a
// solution, x is completed and *completed set. 0 or an error of the
// build or the solve (a sub-MIP without a solution is not one).
int mipheur_complete_by_submip(ZLVENV *env, ZLVLP *problem, double *x, int *completed);

// The settings of the parallel local search (LocalSearchOptions) are the
// search's record in mip/mipbb_heur_link.h.

// Fixed defaults; with an environment its hidden parameters 2192, 2193,
// 2184, 2183 and 2185 replace the range limits, the target fraction, the
// effort and the start mode.
void mipheur5_ls_defaults(ZLVENV *env, LocalSearchOptions *opt);
