// Root bound store of a search: per column (and row slack) the cutoff at
// or below which it can be fixed, recorded from reduced costs, merged
// between a master and its workers and applied to the global bounds when
// the cutoff improves.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;
struct MipWorkerContext;

struct MipRcFixing {
  ZlvRwLock lock;
  int32_t rows;
  int32_t columns;
  int32_t updates;
  int64_t stamp;
  double *threshold;  // columns + rows; -1e75 none
  int32_t *value;     // columns
  double *second;     // columns; -1e75 none
};
using MipRootBoundStore = MipRcFixing;

MipRootBoundStore *miprcfix_store_new(ZLVENV *env, int32_t rows, int32_t columns, int *status);
// A copy of src with update count 0 and stamp src's update count; 0 or 1001.
int miprcfix_store_clone(ZLVENV *env, MipRootBoundStore **out, const MipRootBoundStore *src);
void miprcfix_store_free(ZLVENV *env, MipRootBoundStore **store);
void miprcfix_store_sync(ZLVENV *env, MipRootBoundStore *master, MipRootBoundStore *worker);

// Caller holds the lock. Index j is range-checked by every operation.
void miprtbds_raise(MipRootBoundStore *s, int32_t j, int32_t value, double t);
void miprtbds_update(ZLVENV *env, MipRootBoundStore *s, int32_t j, int32_t v, double t);
double miprtbds_threshold(const MipRootBoundStore *s, int32_t j, int32_t v);
void miprtbds_reset_row(ZLVENV *env, MipSearchState *state, int32_t row);
void miprtbds_merge(ZLVENV *env, MipRootBoundStore *target, const MipRootBoundStore *source);
// Fixes the global bounds of the state's columns and row slacks whose
// thresholds the cutoff reaches. With a symmetry record (a SymmetryRecord,
// may be null) and ZLV_PARAM_SYMMETRY -1 or at least 3, the orbit images
// of a column whose upper bound was lowered get that upper bound too.
void miprtbds_tighten_by_cutoff(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const void *symmetry,
                                int record_flag, double cutoff);

// ---- Reduced-cost fixing ------------------------------------------------------

// Reduced-cost objective record (one allocation): the objective as the LP
// value plus signed reduced costs of the columns that move it.
struct MipRcObjective {
  int32_t count;
  double constant;
  int32_t *indices;
  double *values;  // negated for columns at their upper bound
};

// Per structural column of lp: the objective increase per unit moved off
// the bound it sits at (minimisation form, user units; 0 for basic, free
// or unfixable columns) and, when fixval is given, the value it would be
// fixed at (1e75 none). rowdual (may be null) gets per row of the state the
// slack's increase for rows with an integral slack. A binary's reduced cost
// also carries the costs of the columns its move forces off their bounds:
// binaries through the cliques of the state's table (when it keeps its
// occurrence lists) and non-binary columns, up to the implied bound,
// through the implication table.
// 0, 1001, or the status of an LP query.
int miprcfix_reducedcosts(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, const char *ctype,
                          double *rc, double *rowdual, double *fixval);
// Fixing at a node whose LP is solved, with gap = cutoff - LP objective:
// binaries whose reduced cost exceeds the gap are fixed, general integers
// get their far bound tightened; every change goes into the LP and the
// worker's node bound-change list. Indicator data must be null.
int miprcfix_node(ZLVENV *env, ZLVLP *node, MipSearchState *state, const void *indicators, const char *ctype,
                  MipWorkerContext *w, double gap);
// Root: records the thresholds of the root LP in the state's store,
// tightens the global bounds by the current cutoff, runs implication
// fixing when extra is set and hidden parameter 2201 has bit 0x20, and
// applies the store to the global bounds. lp is the searched problem.
int miprcfix_root(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w, int extra,
                  int extra_arg);
// Records thresholds from a node LP whose bounds differ from the global
// ones, correcting its objective by the bound differences.
int miprcfix_fromglobal(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w);
// Builds the reduced-cost objective record of the LP at objective value
// objective and installs it in the state (the previous one is released).
int miprcfix_objrecord(ZLVENV *env, ZLVLP *node, MipSearchState *state, double objective);
void miprcfix_freerecord(ZLVENV *env, MipRcObjective **record);
