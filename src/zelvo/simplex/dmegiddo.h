// The dual crossover: from the basis and dual superbasic list the dual
// simplex driver builds out of stored primal and dual values (an interior
// point) to a basis from which the dual simplex finishes. It drives the
// reduced costs of the dual superbasic positions to zero by dual moves,
// chooses the primal superbasic columns by a threshold search on the
// ratio of reduced cost to bound distance, pushes them to a bound or into
// the basis, and hands the dual simplex the basic variables whose reduced
// cost is still not zero as its dual superbasic list.
#pragma once
#include <cstdint>

#include "zelvo.h"

// *interrupted becomes 1 when a termination request or the LP callback
// stopped a push pass (the problem's status is then set). 0 or a code.
int dmegiddo_crossover(ZLVENV *env, ZLVLP *lp, int32_t *interrupted);

// Target statuses, the primal superbasic choice, the basic values and
// (refactor 0) the reduced costs for the primal push in red. lower,
// upper and rhs are the LP data's. 0, 9002 or a code.
int dmegiddo_prepare_primal(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                            const double *rhs, int32_t refactor, double *red, int32_t *target);

// Primal infeasibility of the basic values beyond tolerance tol; *count
// (may be null) the number of violating positions.
double dmegiddo_trial_primal_infeasibility(const ZLVLP *lp, int32_t *count, double tol);
