// Sensitivity analysis of an optimal (or, for the bound and right-hand-side
// ranging, primal feasible) simplex basis: how far one objective
// coefficient, right-hand side, bound or row-interval end can move while
// the basis stays optimal or feasible. Results are in the caller's units,
// also when the problem is held scaled; 1e20 stands for infinity and
// -1e20 for minus infinity. Value i of a range goes to position
// i - begin; nothing outside the range is written.
//
// Failures of sensit_objsa, sensit_rhssa and sensit_boundsa are printed
// here and returned negated; sensit_rangesa returns its failure unprinted
// (its public entry point reports it) and relies on the entry point for
// the handle and array checks.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Lower and upper limit of the cost of columns begin..end.
int sensit_objsa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                 double *upper);
// The two computations behind sensit_objsa, after its checks: one forward
// solve per nonbasic working column, or one backward solve per basic
// column of the range. Both give the same numbers.
int sensit_objsa_bycolumn(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                          double *upper);
int sensit_objsa_byrow(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                       double *upper);
// Lowest and highest right-hand side of rows begin..end.
int sensit_rhssa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                 double *upper);
// Ranges of the lower bound (lblower, lbupper) and of the upper bound
// (ublower, ubupper) of columns begin..end; a pair is computed only when
// both of its arrays are given, and at least one pair must be.
int sensit_boundsa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lblower,
                   double *lbupper, double *ublower, double *ubupper);
// Ranges of the lower end (lelow, lehigh) and of the upper end (uelow,
// uehigh) of the activity interval of rows begin..end.
int sensit_rangesa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lelow,
                   double *lehigh, double *uelow, double *uehigh);
