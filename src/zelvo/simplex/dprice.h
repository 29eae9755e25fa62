// Dual pricing: the standard and weighted pricing records of the dual
// simplex and the dispatcher that chooses the leaving row (or a column to
// move into the basis) by the pricing mode of the dual work record.
//
// Pricing modes: 0 automatic (steepest edge or devex), 1 standard, 2 and 4
// steepest edge, 3 steepest edge in the full space, 5 devex, 6 standard
// until the switch to steepest edge at iteration 100.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;
struct DualSimplexWork;

// Standard record (modes 1 and 6), one allocation.
struct DualStandardPricing {
  int32_t stale;          // every row value must be recomputed
  int32_t m;
  double *value;          // [m] signed infeasibility of each basic variable
  int32_t *rejected;      // [m + 1] storage of the dual work's rejected-row list
  CandidateHeap heap;     // over the rows, factors = the dual work's bias weights
};

// Weighted record (modes 0, 2 to 5, and 6 after the switch), one allocation.
struct DualWeightedPricing {
  int32_t mode;           // the dual work's mode at the last set-up
  int32_t stale;
  int32_t m;
  double *value;          // [m] v |v| of the signed infeasibility v
  int32_t norms_valid;
  int32_t tau_zero;       // the update vector is known to be zero
  int32_t *rejected;      // [m + 1]
  double *norm;           // [m] row weights; first entry -1 at creation
  double *tau;            // [m] steepest-edge update vector
  CandidateHeap heap;     // over the rows
  int32_t devex;          // devex reference weights instead of edge norms
  // Statistics of the automatic choice of mode 0.
  int64_t stat[8];
  double ratio[3];
  int32_t sample;
  int32_t window_full;
};

// Chooses the leaving row or a column (both -1 when none). 0 or a code.
int dprice_select_row(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col);
void dprice_update_rows(ZLVENV *env, DualSimplexWork *w, ZLVLP *lp, int32_t count,
                        const int32_t *rows);
// Marks the pricing records stale and the column heap invalid.
void dprice_invalidate(DualSimplexWork *w);
// Forward solve of the entering column q (paired with the update vector
// when the weighted record exists and rho is given).
void dprice_ftran_column(DualSimplexWork *w, DenseIndexedVec *alpha, ZLVLP *lp, int32_t q,
                         const SparseVec *rho, const DenseIndexedVec *alpha_r, DetClock *clock);
void dprice_update_weights(DualSimplexWork *w, int32_t q, const DenseIndexedVec *alpha,
                           int32_t r, const SparseVec *rho, const DenseIndexedVec *alpha_r,
                           ZLVLP *lp, DetClock *clock);
void dprice_update_column_heap(ZLVENV *env, DualSimplexWork *w, ZLVLP *lp, int32_t count,
                               const int32_t *cols);
int dprice_parallel_usable(ZLVENV *env, int32_t threads);
