// Proof rows of infeasible node LPs: the certificate of an LP that the dual
// simplex proved infeasible (or the duals and the objective row of an LP
// stopped at the objective limit) aggregated into one globally valid row
// sum a_j x_j <= beta that no point within the node's bounds satisfies,
// and its use: the row tightens the search state's global bounds and seeds
// cuts.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CutList;
struct CutPool;
struct CutRow;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;

// Builds the proof row of lp (solution status 3 from the dual simplex, or
// 12). With row given it is cleared and receives entries, rhs and level;
// otherwise ind and val (capacity: the LP's column count) receive the
// entries and level_out, count_out and rhs_out the rest (level
// 2100000000 when no row came out). worker may be null (no local rows);
// state supplies the global bounds, the model row count, the pool levels
// and, for status 12, the cutoff. *found_out is 1 when a row with at
// least one entry was produced. 0, or 1001; a certificate that cannot be
// had or is rejected is no error.
int mipinf_farkas_row(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state, CutRow *row,
                      int32_t *level_out, int32_t *count_out, double *rhs_out, int32_t *ind, double *val,
                      int *found_out);

// Uses the proof row of the infeasible lp: with a reference point x the
// row tightens the global bounds through a column-only separation context
// and then goes to the rounding and cover generators, whose cuts go to the
// search state's cut list; without x the row is reduced to the columns
// whose node bounds cause the infeasibility and tightens the global bounds
// in place. Nothing for a quadratic LP or a null pool. run_ctx may be
// null (no worker). 0, 1001, or the first failing status of a called
// operation; bounds already tightened stay tightened.
int mipinf_proof_cuts(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipRunContext *run_ctx,
                      MipSearchState *state, CutPool *pool);

// The form with a reference point with the cuts going to list (null:
// bounds only); *added (may be null) counts the cuts added.
int mipinf_proof_cuts_to(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipWorkerContext *worker,
                         MipSearchState *state, CutList *list, int32_t *added);

// The rounding dive with proof cuts (heuristic code 9): rounds the integer
// columns of the node LP point, solves the fixed LP and, when it is
// infeasible or over the cutoff, tightens the global bounds with its
// proof row and adds the cuts the row yields to the thread's pool slot
// and the LP; then the fixings are undone and the round repeats (at most
// 100 rounds) while cuts enter the LP. An integral LP point below the
// cutoff is offered (source 32). mipdata is the thread's MIP data block;
// the node LP is restored from node (packed each round) on leaving.
int mipinf_heuristic(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipRunContext *run_ctx,
                     struct MipData *mipdata, struct MipNode *node, int *found_out, double *objective_out,
                     int32_t slot);

// Propagates the row sum val[k] x[ind[k]] <= rhs over the bounds lb and ub
// (tightened in place) when its minimum activity is finite; integer
// columns (types other than 'C'; null types: all continuous) are rounded
// with tolerance tol. The positions tightened go to list (may be null).
// Gives the number of bounds tightened.
int32_t mipinf_row_tighten(ZLVENV *env, double *lb, double *ub, const char *ctype, int32_t len, const int32_t *ind,
                           const double *val, double rhs, double tol, int32_t *list);

// The direction in which the multipliers y (m rows with the given senses)
// use their rows: +1 when the inequality rows are used as written ('L'
// with y > 0, 'G' with y < 0), -1 when all are used the other way or only
// equations carry multipliers, 0 for mixed signs, a multiplier on a ranged
// row or none above 1e-10. Multipliers of magnitude 1e-10 or less are set
// to 0; *ymax_out receives the largest magnitude.
double mipinf_multiplier_direction(int32_t m, const char *sense, double *y, double *ymax_out);

// Clean-up of the normalised coefficients coef (n columns) against the
// global bounds: a column with |v| <= 1e-10, or fixed globally, leaves the
// row with v times its bound (lower for v > 0, upper otherwise) moved into
// *rhs, except that |v| <= 1e-13 is dropped with no change; the others go
// into row (when given) or ind/val. The number kept, or -1 when a bound
// to move is infinite (no row).
int32_t mipinf_clean_row(int32_t n, const double *coef, const double *glb, const double *gub, double *rhs,
                         CutRow *row, int32_t *ind, double *val);
