// Branching-bound record of a search: per variable the best objective
// bound that probing proved for moving it off its side, and per column the
// direction of that bound.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BranchBoundRecord {
  int32_t rows;
  int32_t cols;
  double *best;        // cols + rows entries, -1e75 when nothing is known
  int32_t *direction;  // cols entries
  double *second;      // cols entries, -1e75
  int64_t updates;
};

// A record with every bound unknown; null with *status 1001.
BranchBoundRecord *mipbrbound_create(ZLVENV *env, int32_t rows, int32_t cols, int *status);
// Keeps value for index when it beats the stored bound; for a column the
// direction is set and the second value forgotten. Indices outside the
// record are ignored.
void mipbrbound_record(BranchBoundRecord *rec, int32_t index, int32_t direction, double value);
void mipbrbound_free(ZLVENV *env, BranchBoundRecord **rec);
