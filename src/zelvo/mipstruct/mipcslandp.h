// Lift-and-project cuts: for a fractional integer column, a support LP
// over the columns and rows that matter at the node point decides whether
// the point is a combination of points on both sides of the column's
// split; when it is not, the LP's duals combine the model rows into a row
// with coefficient 1 on the column, and the Gomory mixed-integer generator
// turns it into a cut (cut type 14). A state record kept by the root
// carries the support LP's tick limit and switches the separator off once
// it stops paying.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;
struct CutRow;

struct LandpState {
  int32_t disabled;
  double tick_limit;    // per support LP solve; 1e75 until the first call
  uint64_t work_limit;  // conic variant: raw count, 0 none
  int64_t work_used;
  int64_t calls;
  int64_t call_limit;
  int64_t unproductive;  // conic variant: unproductive calls in a row
  // Working members of the conic variant, released at the end of each call.
  CutRow *row;
  int32_t row_capacity, row_count;
  int32_t extra_capacity, extra_count;
  int32_t *work_cols1, *work_cols2;  // columns plus rows
  int32_t *work_rows;                // rows
  int32_t *work_extra;               // extra rows
  double *work_extra_val;            // extra rows
  CutList *side_list[2];             // 0 down side, 1 up side
  int32_t side_transferred[2];
};

// A cleared state with the given call limit; 1001 when out of memory.
int mipcslandp_state_new(ZLVENV *env, LandpState **out, int64_t call_limit);
// Frees the state and its working members and clears the pointer.
void mipcslandp_state_free(ZLVENV *env, LandpState **state);

// The separator of the separation round. mip: the problem searched (its
// model rows are the context's first model_rows rows); worker: the thread's
// worker context (null when the caller loaded the context); state: the
// search state (null: settings from env). Cuts go to the list of pool slot
// `slot`. landp: the root's record, or null for a temporary one; handover:
// the columns the Gomory separator handed over (null: the separator picks
// its own candidates). Bound fixings count as cuts. 0 or an error status.
int mipcslandp_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                        SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                        int root, int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                        int32_t handover_count);

// The linear separator on an explicit target list (the entry above resolves
// the pool slot); landp must be given. Counts the call in landp.
int mipcslandp_separate_lp(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                           SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutList *target, int root,
                           int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                           int32_t handover_count);

// The conic variant after its entry tests (the caller checked that the
// problem is quadratically constrained with a linear node LP): candidates
// in [0.001, 0.999] by the root rule or from the hand-over list, support
// over the rows in use (the context's rows at the root), slacks taken from
// the selected columns, a work limit over the root and two unproductive
// calls in a row switching it off. landp must be given. With the
// context's all-rows flag set (root contexts) each candidate is refined
// for up to 20 solves: the cones' tangent rows at the two sides' points
// (from the search state's cone record when it holds one, otherwise from
// the quadratic rows of mip) enter the support LP and the context; a
// tangent on x_j alone that excludes a side tightens x_j's bound instead;
// when the membership row is of no use, the tangent rows it used that the
// node point violates by more than 0.1 are added as cone cuts (type 28).
int mipcslandp_separate_conic(ZLVENV *env, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker, ZLVLP *mip,
                              SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutList *target,
                              int32_t *cuts_added, int64_t *nz_added, LandpState *landp, const int32_t *handover,
                              int32_t handover_count);

// Sizes the conic variant's working members of the state: with nrows > 0
// the row capacity and the row arrays, with nextra > 0 the extra-row
// arrays, with withlists the two side lists (100 rows, 1000 entries) when
// missing; the cut row always when missing. 0, 1001 or 1004.
int mipcslandp_state_arrays(ZLVENV *env, SeparationContext *ctx, LandpState *state, int32_t ncols, int32_t nrows,
                            int32_t nextra, int withlists);

// Whether a support LP result can be used: optimal (1), optimal with
// unscaled infeasibilities (5), or stopped at its tick limit (25) with a
// primal feasible point.
bool mipcslandp_result_usable(int solstat, bool primal_feasible);

// Support selection over the context's columns and its first nrows rows
// (the context's bounds and point, tolerance t). Per column: col_sel the
// support position, -1 (held on the lower side or fixed) or -2 (held at
// upper); col_kind 'L', 'U', 'B' or 'F'; held the value a held column
// keeps. col_side and status run over columns then rows: col_side 0 (held
// at lower), 2 (held at upper), 1 elsewhere; status 0 or 2 for held
// columns, 1 elsewhere (dropped rows among them). Per row: row_sel the position, or -1
// for a row no selected column can violate; adj_rhs the rhs less the held
// columns' part; slack the context slack's magnitude, or with conic the
// slack from the selected columns (a point slightly off the row moves the
// rhs onto it). *ncs, *nrs: selected counts; *scanned: entries visited.
void mipcslandp_select_support(const SeparationContext *ctx, int32_t nrows, double t, int conic, int32_t *col_sel,
                               char *col_kind, int32_t *col_side, double *held, int32_t *status, int32_t *row_sel,
                               double *adj_rhs, double *slack, int32_t *ncs, int32_t *nrs, int64_t *scanned);

// Support selection of one column (context bounds lb, ub, point x,
// tolerance t). Returns the selection code: 0 selected, -1 not selected on
// the lower side (held at lower or fixed), -2 held at upper. For selected
// columns *kind is 'L', 'U', 'B' or 'F'; for held columns *side is 0 (at
// lower), 2 (at upper) or 1 (fixed) and *held the value it is held at.
int32_t mipcslandp_select_column(double lb, double ub, double x, double t, char *kind, int32_t *side, double *held);

// Support bounds of a selected column with the given kind for the split
// fraction f; *lo_up / *hi_up tell whether each bound belongs to the
// column's upper side.
void mipcslandp_support_bounds(char kind, double lb, double ub, double x, double f, double t, double *lo, double *hi,
                               bool *lo_up, bool *hi_up);

// Lift-and-project passes of the root (the call limit of its state record)
// from the search state's setting and the model's shape: lp is the
// problem searched, dense the root's second dense-structure flag.
int64_t mipcslandp_root_passes(ZLVENV *env, ZLVLP *lp, const MipSearchState *state, int dense);

// Process-wide counts of the separator (calls of the entry, cuts added,
// wall seconds spent in it), read by benchmarks; updated atomically.
struct LandpCounters {
  int64_t calls;
  int64_t cuts;
  double seconds;
};
void mipcslandp_counters(LandpCounters *out);
void mipcslandp_reset_counters();
