// Postsolve of a mixed-integer solution of a presolved problem: the best
// solution of the presolved MIP carried back to the problem it came from.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Uncrushes the incumbent of lp's presolved MIP (or, when presolve removed
// everything, the point the records alone define) into lp's column space
// and offers it to lp's incumbent store, which is set up when missing.
// 0, 1103 (no presolve state), 1217 (the presolved MIP has no solution),
// 1117 (presolve removed everything and the incumbent callback rejected
// the point), 1001, or the status of the uncrush, the callback or the
// offer.
int mippreso_postsolve(ZLVENV *env, ZLVLP *lp);

// The original-space point (lp's columns) of the presolved point prex
// (null when presolve removed everything): 0, 1103, 1001 or the uncrush's
// status. objective receives lp's objective value of the point.
int mippreso_uncrush_point(ZLVENV *env, ZLVLP *lp, const double *prex, double *x, double *objective);

struct AuxReductionRecord;
// Values of the columns a reformulation record of the mixed-integer
// presolve added (kinds -8 and -9), set in x (n columns of the state) from
// the values of the columns they stand for. 0, 1200 for a record of
// another form (its form code is not one of the two), or the crush's
// status.
int mippreso_crush_added_columns(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n);
