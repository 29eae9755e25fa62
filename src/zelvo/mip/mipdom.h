// Row-wise MIP data of a search state: the constraint matrix by rows with
// a slack entry per inequality row, each row's binary entries first and
// then its integer entries (both by decreasing magnitude), row norms, the
// sparse objective in the same order and the column-set index. Worker
// states borrow the master's arrays through the shared slots or copy them.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct DetClock;

int mipdom_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st);
// Orders one row in place: 'B' entries, then 'I' entries, each block by
// decreasing magnitude; the other entries follow.
void mipdom_sort_row(int64_t count, int32_t *cols, double *vals, const char *ctype, DetClock *clock);
void mipdom_release(ZLVENV *env, MipSearchState *st);
// copy bit 0: deep copies; else the source's arrays are borrowed.
int mipdom_clone(ZLVENV *env, MipSearchState *dst, MipSearchState *src, int copy);
// Type and upper bound of every row's slack column in the search state's
// extended column types and bounds (structural columns, then one slack
// per row); nothing when the state holds no extended arrays.
void mipdom_slack_types(ZLVLP *lp, MipSearchState *st, DetClock *clock);
// Replaces the search state's row flag array by one with every entry 2880
// (both 3-bit strengthening fields at 5); 1001 and no array when memory
// fails.
int mipdom_init_row_counters(ZLVENV *env, ZLVLP *lp, MipSearchState *st);

// Columns dominated by each column: lists[j] holds counts[j] columns.
struct MipDominance {
  int32_t columns;
  int32_t *counts;
  int32_t **lists;
};

// Searches the integer columns of lp for dominated pairs (the row-wise
// data must be built) and installs what it finds in the search state;
// nothing for a problem of at most one column. 0 or 1001.
int mipdom_find_dominance(ZLVENV *env, ZLVLP *lp, MipSearchState *st);
void mipdom_free_dominance(ZLVENV *env, MipDominance **dom);
// In a down branch on column j (node kind 'D'), fixes every column j
// dominates at its rounded lower bound in the node LP and records the
// changes in the worker's bound-change list; *infeasible becomes 1 when a
// dominated column's node lower bound lies above that value. 0 or 1001.
int mipdom_fix_dominated(ZLVENV *env, const MipDominance *dom, ZLVLP *lp, ZLVLP *node_lp, const struct MipNode *node,
                         struct MipWorkerContext *worker, int32_t *infeasible);
