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

struct QpRatioTest;
struct DenseIndexedVec;

// out := B^-1 a_v for KKT working column v through the KKT problem's
// factor, dense over basis positions with the list of its nonzero
// positions (out sized for the KKT rows). 0, or 1009 without a factor or
// for a column out of range.
int qpsutil_kkt_column(ZLVENV *env, ZLVLP *kkt, int32_t v, DenseIndexedVec *out);

// One-pivot estimate of the objective change when the basic primal column
// j = cand - K (K the reduced-cost base of the KKT layout) is driven to
// bound in direction dir (-1 down, +1 up) by its reduced-cost column cand,
// whose pivot column (qpsutil_kkt_column) is given; rt is a ratio-test
// record sized for the KKT rows. 1e75 when no usable pivot blocks.
void qpsutil_branchest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir, const DenseIndexedVec *column,
                       int32_t cand, double bound, double *estimate);
