// Factor and solve wrappers of the barrier's normal-equations factor.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierModel;

int barengin_factor(ZLVENV *env, BarrierModel *model);
// out solves M out = in (out and in may be the same vector); entries past
// the factor's order up to m are 0.
int barengin_solve(ZLVENV *env, BarrierModel *model, double *out, const double *in);
// As barengin_solve; a flag of 1 becomes 2 when a zero pivot meets a
// significant entry (an inconsistent system).
int barengin_solve_check(ZLVENV *env, BarrierModel *model, double *out, const double *in,
                         int32_t *flag);
struct SparseFactor;
// The forward half of a solve: L, then the rank-one factors in order.
int barengin_forward(ZLVENV *env, SparseFactor *f, double *v);
// Adds weight times v (factor positions, overwritten) or column j of A as
// a product-form rank-one factor.
int barupd_add_vector(ZLVENV *env, BarrierModel *model, double *v, double weight);
int barupd_add_column(ZLVENV *env, BarrierModel *model, int32_t j, double *scratch, double weight);
// A cone column's two rank-one factors: its replacement vector with weight
// 1, then column a of A with weight -coneweight2[a].
int barupd_add_cone_column(ZLVENV *env, BarrierModel *model, int32_t a);
int barengin_solve2(ZLVENV *env, BarrierModel *model, double *out1, const double *in1,
                    double *out2, const double *in2);
struct FactorRequest;
struct DetClock;
// Resets the pivot results of the request's factor and factors it (0 for
// order 0); the rank-one part is left as it is.
int barengin_factor_reset(FactorRequest *req, DetClock *clock);
// The best iterate of the problem's barrier model when the problem's scale
// factors are removed (unscale) or put back (unscale2); nothing without
// scale factors, model, work record or best iterate.
void barengin_best_unscale(ZLVLP *lp, DetClock *clock);
void barengin_best_unscale2(ZLVLP *lp, DetClock *clock);
