// Products of a quadratic objective in the MIP search: their restriction
// to sub-problems under fixings, and their values at points.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Carries the quadratic objective of p (unscaled) over to the sub-problem
// sub, whose column c is p's column back[c]. map[j] is the sub-column of
// column j or -1; an unmapped column with keep[j] nonzero stands at value
// fixed[j], others at 0. Products of two fixed columns go to *offset, of a
// fixed and a free column to subobj (the sub-problem's linear objective,
// one entry per sub-column, updated and set), of two free columns into
// the sub-problem's Q. 0, 1001 or the status of the load.
int mipqprod_restrict(ZLVENV *child, ZLVLP *sub, const ZLVLP *p, const int32_t *map, const int8_t *keep,
                      const double *fixed, int32_t nsub, double *subobj, double *offset);

// Carries the quadratic rows of p over to sub under the same column maps
// and fixings as mipqprod_restrict: products of a fixed and a free column
// become linear terms, fixed parts move to the right-hand side. A row
// left without quadratic terms becomes a linear row of sub; one left
// without any free column is checked (within tol) and *infeasible set
// when violated. 0, 1001 or the status of the load.
int mipqprod_restrict_qconstrs(ZLVENV *child, ZLVLP *sub, const ZLVLP *p, const int32_t *map, const int8_t *keep,
                               const double *fixed, double tol, int *infeasible);

// Whether every quadratic row of p holds within tol with each column at
// fixed[j] where keep[j] is nonzero, else at 0.
bool mipqprod_qconstrs_hold(ZLVENV *env, const ZLVLP *p, const int8_t *keep, const double *fixed, double tol);

// Whether some quadratic terms of lp are written exactly by linear rows
// (a square of a binary or of a general integer of range at most 65535,
// or a product with such a factor and a partner of finite bounds): in the
// objective, whose entries left over must be convex, and in the quadratic
// rows, whose terms must all be such; without sets, indicators, general
// or lazy constraints or ranges.
bool mipqprod_exact_products(ZLVENV *env, const ZLVLP *lp);
// Whether the search linearises lp's products: such products and
// ZLV_PARAM_QTOLININD 1, or -1 (automatic) with a quadratic objective (the
// optimizer's classifier may turn that down after presolve) or with a
// quadratic row that is not convex.
bool mipqprod_linearisable(ZLVENV *env, const ZLVLP *lp);
// Whether some quadratic row of lp is not convex: only its linearisation
// gives the search a convex node relaxation.
bool mipqprod_nonconvex_rows(ZLVENV *env, const ZLVLP *lp);
// Whether lp's objective is nonconvex and ZLV_PARAM_OPTIMALITYTARGET 3
// asks for its global optimum: then every product of two columns of
// finite bounds, and every concave square of one, that no rows write
// exactly becomes a product column of the linearised problem, whatever
// ZLV_PARAM_QTOLININD says.
bool mipqprod_global_target(ZLVENV *env, const ZLVLP *lp);

// Whether the objective sense times Q is positive semidefinite (within
// 1e-9 relative): a dense Cholesky factor over the columns Q touches, up
// to 400 of them; beyond, diagonal dominance (a sufficient test).
bool mipqprod_convex(ZLVENV *env, const ZLVLP *lp);

// The MILP of a linearisable problem: its columns first, then binary
// digits b_jk of the general integers that need a binary factor (x_j =
// ceil(l_j) + sum_k 2^k b_jk, one equality row each), then one continuous
// column y per product of a binary z (a binary column or a digit) and a
// column x. Two binaries: y in [0, 1] with y <= z, y <= x, y >= z + x - 1.
// A binary z and x in [l, u]: y in [min(0, l), max(0, u)] with y <= u z,
// y >= l z, y <= x - l (1 - z), y >= x - u (1 - z), which force y = z x at
// every integral z. A product or square of a general integer x_j goes
// through its digits: x_j x = ceil(l_j) x + sum_k 2^k b_jk x. Squares of
// binaries join the linear objective. Each quadratic row becomes a linear
// row (after the problem's rows) over the same columns, its products
// shared with the objective's. Its points restricted to the first columns
// are the problem's, with the same objective. 0 (*out the new
// problem, to be freed by the caller), 1003 for an entry out of range,
// Under the global target the products that rows cannot write exactly
// get continuous columns z after all others, z = x_i x_j bounded by the
// extreme products of the factors' bounds, z = x_i^2 by 0 and the larger
// square, each with its objective coefficient; a linearisation record on
// the new problem lists them for the search, whose root adds their
// McCormick envelopes as cuts and which branches on the factors until z
// equals the product. 1004 without column types, 1003 for a quadratic-row
// term that cannot be written so (mipqprod_linearisable screens out both),
// 1001 or the load's status. Entries that cannot be written so stay in the
// copy's Q (a convex rest makes the copy's node problems convex QPs).
int mipqprod_linearise(ZLVENV *env, ZLVLP *lp, ZLVLP **out);

// x'Qx/2 at x (n entries) for p's quadratic objective (unscaled); 0
// without one.
double mipqprod_value(const ZLVLP *p, const double *x);

// The least value of x'Qx/2 times sense over the column bounds of p, term
// by term: a convex diagonal term at the bound nearest 0, a concave one at
// the farther bound, an entry of a general Q at the least (q > 0) or
// largest (q < 0) product of its two columns' bounds. -1e75 when a term is
// unbounded below; 0 without Q.
double mipqprod_floor(const ZLVLP *p, double sense);

// The problem over the first columns of lp's linearisation record (the
// columns other than its product columns) with the quadratic objective
// that the product columns stand for added back to lp's own: "indefqp",
// type node QP, unscaled, lp's rows, bounds, objective and offset on
// those columns. 0 (*out the new problem, freed by the caller), 1009 for
// a problem without a record of products, 1001 or the load's status.
int mipqprod_indefinite_copy(ZLVENV *env, const ZLVLP *lp, ZLVLP **out);
