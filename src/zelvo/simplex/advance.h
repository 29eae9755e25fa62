// Queries on a problem's simplex end state: dual steepest-edge weights of
// given rows, the Farkas certificate of a dual simplex run that proved the
// problem infeasible, the objective's constant term and the direction of
// unboundedness of a run that ended unbounded.
//
// Certificates and rays are in the caller's (unscaled) terms; the weights
// of a problem held scaled are those of the scaled problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Weights of c rows given by begin (c + 1 offsets), column indices and
// values, against the current basis. rule 2: 1 + |r_B B^-1|^2 over the
// basic part of each row; rule 3: the norm in the full space, 2 + |S|^2 +
// |P - S^T A|^2 over the nonbasic matrix columns (without the fixed
// columns the simplex keeps out) with S^T = P_B B^-1.
// c = 0 prints "Warning:  No weights computed." and answers 0 whatever the
// rule. 1004 for null arrays, 1200 for an offset out of order or a column
// index outside 0 .. n-1, 1257 for another rule, 1258 without a
// factorisation, 1001.
int advance_getweight(ZLVENV *env, ZLVLP *lp, int32_t c, const int64_t *begin,
                      const int32_t *ind, const double *val, double *weights, int32_t rule);

// Farkas certificate after a dual simplex run that ended infeasible: y
// (m entries, or null) with y_i <= 0 on 'L' rows and >= 0 on 'G' rows, and
// *proof (or null) = y^T b - max over the bounds of y^T A x, positive when y
// proves infeasibility. 1265 unless the solution comes from the dual
// method with status infeasible and its diverging variable is basic.
int advance_dualfarkas(ZLVENV *env, ZLVLP *lp, double *y, double *proof);
// The same for a basic working column v the caller names, without the
// method and status checks. 1265 when v is not basic.
int advance_farkas_for_mip(ZLVENV *env, ZLVLP *lp, double *y, double *proof, int32_t v);

// *offset = the objective's constant term.
int advance_getobjoffset(ZLVENV *env, ZLVLP *lp, double *offset);

// z (n entries): a direction along which the objective improves without
// bound, A z consistent with the row senses, after a simplex run that
// ended unbounded: from the diverging variable's tableau column after a
// primal run, from the dual run's direction after a dual one. 1217
// without a solution, a diverging variable (primal) or the dual run's
// direction (dual); 1254 when the status is not unbounded; 1292 for a
// method other than the primal or dual simplex.
int advance_getray(ZLVENV *env, ZLVLP *lp, double *z);
