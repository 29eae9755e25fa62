// Primal ratio tests: the leaving row for a given entering column in
// phase 2 and, passing breakpoints, in phase 1; and the Harris bound of
// the crossover's leaving test. They fill the ratio-test record of
// ratio.h (chosen = leaving row, -1 when the entering variable moves to
// its other bound).
//
// The direction is the entering variable's ('I' increase, 'D' decrease);
// alpha is the FTRAN'd entering column by row; dq its reduced cost (the
// initial slope, negative); dist its distance to the opposite bound
// (1e75 when infinite). Status 0, 2 unbounded, 9003 numerical trouble.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;
struct RatioTest;

int ratio_primal(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const DenseIndexedVec *alpha,
                 int32_t q, double dq, double dist);
int ratio_primal_phase1(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir,
                        const DenseIndexedVec *alpha, double dq, double dist);
// Copies the rows passed by the last phase-1 test; returns their number.
int32_t ratio_primal_flips(const RatioTest *rec, int32_t *dest, DetClock *clock);
// Harris bound (1e75 without candidates) over the rows whose basic
// variable has a finite bound in the direction of motion; the candidates'
// rows, ratios and magnitudes go to the caller's arrays (room for every
// entry of alpha), their number to *count and the bound also to *bound.
double pleave_harris(const DenseIndexedVec *alpha, const double *x, const double *lower,
                     const double *upper, int dir, int32_t *count, double tol, double *bound,
                     int32_t *rows, double *ratios, double *mags, DetClock *clock);
