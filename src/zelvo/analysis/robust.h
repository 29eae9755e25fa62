// Robust optimisation under budgeted uncertainty: the objective, matrix
// and right-hand sides of a problem deviate within the intervals given by
// two deviation problems (downward entries <= 0, upward entries >= 0); per
// row and for the objective at most a budget's worth of entries deviates
// at once. The robust counterpart is built into the problem, solved, and
// removed again, leaving the problem's own columns' values as its solution.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct Allocator;

// The core of the robust operation: objbudget < 0 and rowbudgets null ask
// for the default budgets. 9017 for deviation problems whose shapes differ
// from each other or whose deviations clash in sign.
int robust_robustopt(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                     const double *rowbudgets);

// Makes every entry of a have the sign of s (or be zero), moving the others
// into b: objective, column bounds, right-hand sides, row ranges (when both
// have them) and matrix, whose columns are left sorted by row with a's
// exact zeros dropped. 9017 when both hold the wrong sign at one place, or
// for problems of different shapes.
int robust_normalize_deviations(ZLVENV *env, ZLVLP *a, ZLVLP *b, int s);

// Entries to be set in the other deviation problem, collected during the
// matrix walk of the normalisation. The arrays come from the allocator of
// the environment of the first append and grow to 2 * capacity + 128
// entries when full; the destructor frees them.
struct TripletList {
  int64_t capacity = 0;
  int64_t count = 0;
  int32_t *col = nullptr;
  int32_t *row = nullptr;
  double *val = nullptr;
  Allocator *alloc = nullptr;
  TripletList() = default;
  TripletList(const TripletList &) = delete;
  TripletList &operator=(const TripletList &) = delete;
  ~TripletList();
};

// Appends one triple; 1001 when the list cannot grow (its count and
// capacity are then unchanged).
int robust_tripletlist_append(ZLVENV *env, TripletList &list, int32_t col, int32_t row, double val);

// Builds the counterpart into lp; may set status 3 (an uncertain
// right-hand side of an equality row) and return 0.
int robust_build_counterpart(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                             const double *rowbudgets);
