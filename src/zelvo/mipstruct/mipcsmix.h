// Flow cover and mixed-integer rounding cuts from aggregated rows: columns
// and slacks are scored by the point's distance from their bounds, rows
// that can substitute continuous columns are found, and every eligible row
// starts an aggregation path whose rows go to the flow cover and rounding
// generators of the cut framework.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;
struct CutRow;

// Mode bits.
inline constexpr int32_t kMixFlowCovers = 0x1;
inline constexpr int32_t kMixRounding = 0x2;

// model: the search problem (its rows give the row classes when the search
// state holds none; may be null), node_lp: the node LP, worker: the
// thread's worker context (null when the caller loaded the context),
// state: the search state (null: settings from env, every model row of
// the general class). mode: kMixFlowCovers, kMixRounding or 0 for both;
// agg_limit: most rows a path adds to its starting row; col_copy: accepted
// for the column-wise copy choice (the separator always builds its own
// copy over the context's rows, cut rows included). Cuts go to the list
// of pool slot `slot`, or to `list` when pool is null; thread: the
// worker number for the informational callback. 0, 1001, 1004, or the
// status of the termination test, the callback or the framework.
int mipcsmix_separate(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                      SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, int32_t mode, int32_t agg_limit,
                      int32_t col_copy, CutPool *pool, int32_t slot, CutList *list, int32_t thread,
                      int32_t *cuts_added, int64_t *nz_added);

// The separator's step of a separation round: mode bits of a family that
// is off for this search are cleared, a context is made for the call when
// sepctx is null (the node LP's own rows at the root, the model rows
// elsewhere), and both budgets drop by what was added.
int mipcsmix_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                            void *sepctx, int32_t slot, int32_t worker_no, int at_root, int32_t each_limit,
                            int32_t agg_limit, int32_t col_copy, int32_t mode, int32_t *cut_budget,
                            int64_t *nz_budget);

// Working data of one separator call, shared with the aggregation path.
struct MixWork {
  int32_t ncols, nrows, model_rows;
  // Column-wise copy of the context's structural row entries.
  const int64_t *col_begin;
  const int32_t *col_row;
  const double *col_val;
  // Per column and slack.
  double *score;
  // Per row, its bad entries (structural columns of positive score) in row
  // order: positions bad_begin[i] to bad_begin[i + 1] of bad_col/bad_val.
  const int64_t *bad_begin;
  const int32_t *bad_col;
  const double *bad_val;
  // Per column: defining row and coefficient, single-row definition and
  // coefficient (-1 none).
  int32_t *def_row;
  double *def_coef;
  int32_t *single_row;
  double *single_coef;
  // Per column: its dual-chosen variable-bound row and coefficient.
  int32_t *dual_row;
  double *dual_coef;
  // Per row: status (-2 not usable, -1 too long, -3 substitution row, 0 or
  // more available with its count of successful uses; -(status + 1) while
  // on a path), bad-column count, count of columns of score -2.
  int32_t *status;
  int32_t *bad;
  int32_t *neg2;
  // Multiplier cache per row and the rows touched in it.
  double *cache;
  int32_t *touched;
  int32_t ntouched;
  // Rows of the current path.
  int32_t *path;
  int32_t npath;
  double threshold;  // path threshold T
  double max_mult;   // largest multiplier for eliminating a column
  int32_t cover_kinds;  // generator kinds of the cover families allowed (bits 0, 1)
  int32_t strong_cg;    // kind 5 joins the rounding kind
};

// One aggregation path from start (times its multiplier, already in the
// row) with agg_limit more rows at most; work is the path's working row.
// Cuts go to list and increase the counters. 0 or a framework status.
int mipcsmix_aggregate_path(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                            CutRow *start, CutRow *work, int32_t mode, MixWork *mw, int32_t agg_limit, int32_t r,
                            int32_t *cuts_added, int64_t *nz_added);
