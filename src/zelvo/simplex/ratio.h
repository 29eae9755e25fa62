// Ratio-test record and the dual ratio tests: the textbook test with the
// Harris two-pass rule, the long-step (bound-flipping) test of phase 2 and
// the phase-1 test over the artificial boxes.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// Long-step limit meaning "no limit".
constexpr int64_t kRatioNoLimit = 9223372036800000000LL;

// One allocation: the header, then the arrays (each rounded to 16 bytes).
struct RatioTest {
  int32_t capacity;          // n: slack-inclusive columns (dual) or rows (primal)
  int32_t longstep;          // bound flipping and long-step tests allowed
  int32_t relaxed;           // skip the final sign checks (superbasic clean-up)
  int64_t longstep_limit;    // long-step test while the iteration count is below it
  int32_t prefer_count;      // columns below it get the sparsity weight; -1 off
  const int32_t *colcount;   // nonzero count per structural column
  double pivot_tol;          // smallest acceptable pivot magnitude
  double tol;                // Harris tolerance
  int32_t candidates;        // candidates of the last test
  int32_t open;              // candidates still under consideration
  int32_t *cand_index;       // [n] column (dual) or row (primal)
  double *cand_ratio;        // [n]
  double *cand_pivot;        // [n] pivot magnitude (or slope contribution)
  int32_t flip_start;        // start of the current group in the flip list
  int32_t flip_count;
  int32_t *flip_list;        // [2n]
  int32_t *flip_pos;         // [2n]
  int32_t *cand_state;       // [n] zero between tests
  int32_t passed;            // primal phase 1: passed basic variables
  int32_t chosen;            // entering column (dual) / leaving row (primal); -1 none
  double step;
  double harris;             // Harris bound of the last pass
  double objchange;          // phase-objective change of the step, flips included
  double largest_pivot;      // largest pivot-row magnitude, eligible or not
  int32_t leaving_bound;     // primal: 0 lower, 2 upper, 3 free both ways; 1 at start
};

// New record for n columns (dual) or rows (primal). 0 or 1001 (*out null).
int ratio_create(ZLVENV *env, int32_t n, RatioTest **out);
void ratio_free(ZLVENV *env, RatioTest **rec);
// Clears the outcome of the last test: no choice, no step, no flips.
void ratio_reset(RatioTest *rec);
// Chosen -1; preference count (-1 under hidden parameter 1068, else the
// structural column count); column counts; pivot tolerance 1e-8; EPOPT.
void ratio_setup_dual(ZLVENV *env, RatioTest *rec, ZLVLP *lp);
// The same with EPRHS as the tolerance.
void ratio_setup_primal(ZLVENV *env, RatioTest *rec, ZLVLP *lp);
// Dual phase-2 test over the pivot row (dir 'I' or 'D'): 0 (entering column
// in rec->chosen, -1 none), 2 dual unbounded, 9003 numerical trouble.
int ratio_dual(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const SparseVec *rho,
               const DenseIndexedVec *alpha, double step_bound, double infeas);
int ratio_dual_longstep(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir,
                        const DenseIndexedVec *alpha, double step_bound, double infeas);
int ratio_dual_phase1(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const SparseVec *rho,
                      const DenseIndexedVec *alpha, double step_bound, double infeas);
// Copies the phase-2 flip list (long-step flag set) and returns its length.
int32_t ratio_dual_flips(const RatioTest *rec, int32_t *dest, DetClock *clock);
// Copies the columns of the phase-1 groups taken and returns their number.
int32_t ratio_dual_phase1_flips(const RatioTest *rec, int32_t *dest, DetClock *clock);
