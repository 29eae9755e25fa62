// Root bound store of a search: per column (and row slack) the cutoff at
// or below which it can be fixed, recorded from reduced costs, merged
// between a master and its workers and applied to the global bounds when
// the cutoff improves.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;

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
void miprtbds_reset_row(MipSearchState *state, int32_t row);
void miprtbds_merge(ZLVENV *env, MipRootBoundStore *target, const MipRootBoundStore *source);
// Fixes the global bounds of the state's columns and row slacks whose
// thresholds the cutoff reaches. Symmetry records are not built here, so
// no orbit images are fixed (the record must be null).
void miprtbds_tighten_by_cutoff(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const void *symmetry,
                                int record_flag, double cutoff);
