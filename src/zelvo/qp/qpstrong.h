// Strong branching for problems with a quadratic objective: the objective
// each child of a branch on a fractional column reaches within a limited
// number of QP simplex iterations.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct StrongRequest;

// Runs the column candidates of the request on lp, which must hold an
// optimal QP simplex solution (1252 otherwise). Each trial works on its own
// copy of lp started from lp's basis, so lp, its solution and the
// parameters are left as they were. Outputs per candidate as the LP engine
// gives them: a nonbasic candidate gets -sense*1e20 on both sides, an
// infeasible side sense*1e75, a side stopped by the objective limit the
// run's cut-off bound, a side that did not end dual feasible the reference
// objective; marks count the child's fractional integer columns
// (kStrongMarkUnsolved when it did not end optimal). Set candidates keep
// the reference objective. 0, an error, or -1201 after printing a
// candidate out of range.
int qpstrong_branch(ZLVENV *env, ZLVLP *lp, const StrongRequest &req);
