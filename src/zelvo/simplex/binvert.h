// Access to the factored basis of a problem's simplex solution: the basis
// head with its values, rows and columns of B^-1 and of B^-1 A, solves
// with B and B^T, and the basis position of a variable. Results are in the
// caller's (unscaled) terms; a scaled problem's factor is of the scaled
// basis, so inputs are scaled and outputs unscaled here.
//
// Basic variables are reported as j for a structural column j and as
// -i-1 for every other working column (row column, logical, artificial)
// of row i. Vectors have one entry per row unless said otherwise.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct LpData;
struct LuFactor;
struct DetClock;

// head_k = reported variable of position k, values_k = its value; either
// may be null. 1217 without a simplex solution.
int advance_getbhead(ZLVENV *env, ZLVLP *lp, int32_t *head, double *values);
// y = B^-1 e_i (sparse solve). 1258 without a factorisation, 1200 for i outside [0, m).
int advance_binvcol(ZLVENV *env, ZLVLP *lp, int32_t i, double *y);
// z = e_i^T B^-1. Errors 1258 and 1200 as for advance_binvcol.
int advance_binvrow(ZLVENV *env, ZLVLP *lp, int32_t i, double *z);
// y = B^-1 A_j for a structural column j, or B^-1 e_i for j = -i-1. An
// index out of range prints 1205/1206 with routine and returns 1200; 1002
// for a bad environment, 1009 / 1023 for the problem.
int advance_binvacol(ZLVENV *env, ZLVLP *lp, int32_t j, double *y, const char *routine);
// z (one per structural column) = row i of B^-1 A. Errors 1258, 1200 and
// 1001 (no work memory).
int advance_binvarow(ZLVENV *env, ZLVLP *lp, int32_t i, double *z);
// x := B^-1 x; error 1258 without a factorisation.
int advance_ftran(ZLVENV *env, ZLVLP *lp, double *x);
// y^T := y^T B^-1; error 1258 without a factorisation.
int advance_btran(ZLVENV *env, ZLVLP *lp, double *y);
// *pos = basis position of the slack of row i (j < 0) or of column j
// (i < 0); -1 first. 1217 without a simplex basis, 1200 for indices out
// of range or both nonnegative, 1251 when the variable is not basic (or
// both indices are negative).
int advance_getijrow(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, int32_t *pos);

// ---- Shared with the certificate and weight queries (advance.h) ------------------

// Dense solves x := B_s^-1 x and y^T := y^T B_s^-1 in the factor's variant.
void advance_dense_ftran(LuFactor *f, double *x, DetClock *c);
void advance_dense_btran(LuFactor *f, double *y, DetClock *c);
// Row of a working column that is not structural (row column by its matrix
// entry, logical or artificial by the slack map); -1 when the data give none.
int32_t advance_unit_row(const LpData *d, int32_t h);
// Scale of the column h basic at a position (e_h for a matrix column,
// 1 / r of its row otherwise; 1 when not scaled): basic values and forward
// results are divided by it to reach the caller's terms.
double advance_head_scale(const LpData *d, int32_t h, bool scaled);
// Flushes the change cache and checks that a factor of the current m-row
// basis and a well-formed head are present: 0, 1009, the flush's status or
// error 1258.
int advance_factored(ZLVENV *env, ZLVLP *lp);
