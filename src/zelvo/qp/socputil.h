// Cone structure of the barrier model: the cone lists built from the
// problem's quadratic constraints (each one cone in the form
// sum_t x_t^2 - x_h^2 <= 0), the cone row patterns lent to the member
// columns for ordering and symbolic analysis, and the complementarity
// measure and degree of the homogeneous cone model.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BarrierProblem;
struct BarrierModel;
struct BarrierIterate;
struct DetClock;

// Column marks (own index, or ~head for a cone member) and, with quadratic
// constraints, the cone count, starts, members and row patterns. 1001 on
// memory; what was stored stays for socp_bar_conefree.
int socp_bar_conesetup(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp);
void socp_bar_conefree(ZLVENV *env, BarrierProblem *bp);
// The cone-barrier work arrays of the model (nothing without them).
void socp_bar_conework_free(ZLVENV *env, BarrierModel *model);
// A cone whose row pattern is longer than this keeps its dense rank-one
// term out of the factored matrix (the solves add it as a low-rank
// correction), so its members keep their own patterns.
constexpr int32_t kSocpBigConePattern = 300;
bool socputil_cone_is_big(const BarrierProblem *bp, int32_t cone);
// For each cone that is not big: the head's (and, unless skip[head] is set, every other
// member's) pattern becomes the cone's row pattern. The arrays hold each
// column's own pattern on entry.
void socputil_conepattern(ZLVENV *env, const BarrierProblem *bp, const int32_t *skip,
                          int32_t *lengths, const int32_t **patterns);
// Per-column patterns (own rows, cone rows for members) in two new arrays
// of ncols entries; 1001 on memory with both null.
int socputil_colpatterns(ZLVENV *env, const BarrierProblem *bp, const int32_t *skip,
                         int32_t **lengths, const int32_t ***patterns);
void socputil_colpatterns_free(ZLVENV *env, int32_t **lengths, const int32_t ***patterns);
// tau*kappa + d and d, d being the complementarity of columns and
// inequality-row slacks.
void socputil_complementarity(const BarrierProblem *bp, const BarrierIterate *it, DetClock *clk,
                              double *withtk, double *plain);
// Columns (free columns left out) plus inequality rows plus one.
int64_t socputil_degree(const BarrierProblem *bp, DetClock *clk);
