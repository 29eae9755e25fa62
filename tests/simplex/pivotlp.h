// Two small LPs with their slacks basic for the basis-update and primal
// pivot tests: one set up for the primal simplex, one for the dual.
#pragma once

#include <utility>
#include <vector>

#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/sdfprice.h"

namespace sxtest {

// min -x0 - x1, rows x0 + x1 <= 4 and x0 + 3 x1 <= 6 (column-wise matrix
// `a`); slacks 2, 3 basic; the primal work set up in the phase the basis
// gives.
struct PivotLp : Lp {
  explicit PivotLp(std::vector<double> ub = {10, 10}, std::vector<double> obj = {-1, -1}, int objsen = 1,
                   std::vector<double> a = {1, 1, 1, 3})
      : Lp(2, 2, std::move(a), "LL", {4, 6}, obj, {0, 0}, ub, objsen) {
    lp->solution->method = 1;
    solution_head(lp->solution)[0] = 2;
    solution_head(lp->solution)[1] = 3;
    double u = 0.01;
    EXPECT_EQ(factor_factorize(env, lp, &u, 1, nullptr, 1e-11), 0);
    EXPECT_EQ(primopt_setup_cleanup(env, lp, 4), 0);
    EXPECT_EQ(primopt_refactor(env, lp), 0);
    poptutil_set_phase(1e-6, lp, 1, detmt_dummy_clock());
    primopt_refresh_reduced_costs(env, lp);
  }
  ~PivotLp() { poptutil_free_work(env, lp); }
  const double *xb() const { return solution_basicval(lp->solution); }
  int pivot(int32_t q, int dir, int32_t force, double *change) {
    lp->primal->entering = q;
    return primopt_pivot_column(env, lp, solution_redcost(lp->solution)[q], force, dir, change);
  }
};

// 2 x 3, rows L L (slacks 3, 4 basic), columns boxed [0, 1]; the dual work
// set up for phase 2, x_B = b with every structural column at 0.
struct UpdLp : Lp {
  explicit UpdLp(int objsen = 1)
      : Lp(2, 3, {1, 2, 0, 0, 3, 4}, "LL", {5, 6}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, objsen) {
    int32_t *head = solution_head(lp->solution);
    head[0] = 3;
    head[1] = 4;
    double u = 0.01;
    EXPECT_EQ(factor_factorize(env, lp, &u, 1, nullptr, 1e-11), 0);
    EXPECT_EQ(dualopt_init_work(env, lp), 0);
    dualopt_setup_limits(env, lp, 1);
    lp->dual->phase = 2;
    EXPECT_EQ(price_rowcopy_build(env, lp), 0);
    EXPECT_EQ(sdfprice_setup(env, lp), 0);
    doptutil_set_basic_costs(lp, lp->lpdata->lb, lp->lpdata->ub, detmt_dummy_clock());
    solution_basicval(lp->solution)[0] = 5;
    solution_basicval(lp->solution)[1] = 6;
    for (int j = 0; j < 3; ++j) solution_redcost(lp->solution)[j] = 1.0;
  }
};

}  // namespace sxtest
