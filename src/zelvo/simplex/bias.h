// Pricing bias weights: per-row (dual) or per-column (primal) factors by
// which the candidate heaps multiply their keys, derived from estimated
// row densities of the basis inverse after each factorisation.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Modes: 0 active, next factorisation computes; 1 dual weights kept up to
// date; 2 primal weights computed; 3 off (small or dense); 4 frozen off;
// 5, 6, 7 forced after numerical trouble (from 0/3, 1, 2).
struct BiasWeights {
  int32_t mode;
  int32_t n;
  double offset;          // c0 of the formulas; -1.0 at set-up
  double cap;             // cap of the row-density estimates (0.2 n, dual)
  double *weights;        // [n], 1.0 when not in use
  double *density;        // [n] dual: estimated nonzeros per row of B^-1
  double *counts;         // [n] dual: nonzeros of the basic column of each row
};

// Bytes of the array block for n entries; -1 on overflow.
int64_t bias_size(int32_t n);
// Attaches the block (null keeps the present arrays), sets n, offset -1.0,
// the mode, weights 1.0.
void bias_attach(BiasWeights *w, void *block, int32_t n, int32_t rows, int32_t cols,
                 int32_t off, DetClock *clock);
// The weight record as the pricing candidate store of a heap: bytes of
// its block for n entries, and its initialisation (arrays laid out in the
// memory when given, count n, reference value -1.0, mode 4 when off is
// set, else 3 for rows x columns below 3e7, else 0; weights 1.0).
inline int64_t simplex_candidate_bytes(int32_t n) { return bias_size(n); }
inline void simplex_candidate_init(BiasWeights *store, void *memory, int32_t n, int32_t rows, int32_t cols,
                                   int32_t off, DetClock *clock) {
  bias_attach(store, memory, n, rows, cols, off, clock);
}
void bias_after_factor_dual(BiasWeights *w, ZLVLP *lp, DetClock *clock);
void bias_after_factor_primal(BiasWeights *w, ZLVLP *lp, DetClock *clock);
void bias_after_update_dual(BiasWeights *w, ZLVLP *lp, DetClock *clock);
// Numerical trouble: 1 -> 6, 2 -> 7, any other but 4 -> 5.
void bias_trouble(BiasWeights *w);
int32_t bias_set_mode(BiasWeights *w, int32_t mode, DetClock *clock);
int bias_save(ZLVENV *env, BiasWeights *w, BiasWeights **saved);
void bias_restore(ZLVENV *env, BiasWeights *w, BiasWeights **saved);
