// The phase objective after a basis update: the step's objective change is
// taken when it points the method's way (or lies within 1e-6 of that) and
// the value is measured again otherwise, for the primal in both phases,
// the dual and the pivoting functions, in both objective senses.
#include <gtest/gtest.h>

#include <vector>

#include "sxfixture.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/sdfprice.h"

using namespace sxtest;

namespace {

constexpr double kStart = 100.0;  // a stored value no measurement gives

// Rows x0 + x1 <= 4 and x0 + 3 x1 <= 6 with their slacks basic; costs
// -1, -1, bounds [0, 10]. Flipping x0 to 10 leaves the slacks at -6 and
// -4: a sum of infeasibilities of 10 and an objective of -10.
struct PrimalLp : Lp {
  PrimalLp(int objsen, int phase) : Lp(2, 2, {1, 1, 1, 3}, "LL", {4, 6}, {-1, -1}, {0, 0}, {10, 10}, objsen) {
    lp->solution->method = 1;
    solution_head(lp->solution)[0] = 2;
    solution_head(lp->solution)[1] = 3;
    double u = 0.01;
    EXPECT_EQ(factor_factorize(env, lp, &u, 1, nullptr, 1e-11), 0);
    EXPECT_EQ(primopt_setup_cleanup(env, lp, 4), 0);
    EXPECT_EQ(primopt_refactor(env, lp), 0);
    poptutil_set_phase(1e-6, lp, 1, detmt_dummy_clock());
    primopt_refresh_reduced_costs(env, lp);
    lp->primal->phase = phase;
  }
  ~PrimalLp() { poptutil_free_work(env, lp); }
  double measured() { return poptutil_primal_infeasibility(lp, 1, lp->primal->phase, detmt_dummy_clock()); }
};

// Two L rows with their slacks basic, boxed columns [0, 1]; the dual work
// set up for phase 2. `method` other than 2 stands for the pivoting
// functions.
struct DualLp : Lp {
  DualLp(int objsen, int method)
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
    lp->solution->method = method;
  }
  double measured() {
    if (lp->solution->method == 2) return doptutil_phase_objective(lp, 1, 2, detmt_dummy_clock());
    return poptutil_primal_infeasibility(lp, 1, 2, detmt_dummy_clock()) + lp->lpdata->objoffset;
  }
};

enum Expect { kMeasured, kPlus, kMinus };

struct Case {
  int method;  // 1 primal, 2 dual, 10 a pivoting function
  int phase;
  int objsen;
  bool with_change;
  double change;
  double start;
  Expect expect;
};

}  // namespace

TEST(BasisUpdateObjective, ChangeTakenOrMeasuredByMethodPhaseAndSense) {
  const Case cases[] = {
      // Primal phase 2: an increase beyond 1e-6 is measured again; a
      // decrease is added under minimisation and subtracted under
      // maximisation; no change is measured.
      {1, 2, 1, true, 2e-6, kStart, kMeasured},
      {1, 2, -1, true, 2e-6, kStart, kMeasured},
      {1, 2, 1, true, -2e-6, kStart, kPlus},
      {1, 2, -1, true, -2e-6, kStart, kMinus},
      {1, 2, 1, false, 0.0, kStart, kMeasured},
      // Primal phase 1: the sum moves by the change in either sense, is
      // measured after an increase, without a change, and when it would
      // turn negative.
      {1, 1, 1, true, 2e-6, kStart, kMeasured},
      {1, 1, -1, true, 2e-6, kStart, kMeasured},
      {1, 1, 1, true, -2e-6, kStart, kPlus},
      {1, 1, -1, true, -2e-6, kStart, kPlus},
      {1, 1, -1, false, 0.0, kStart, kMeasured},
      {1, 1, 1, true, -2e-6, 1e-6, kMeasured},
      // Dual phase 2: a decrease beyond 1e-6 is measured; an increase is
      // added under minimisation and subtracted under maximisation.
      {2, 2, 1, true, -2e-6, kStart, kMeasured},
      {2, 2, 1, true, 2e-6, kStart, kPlus},
      {2, 2, -1, true, 2e-6, kStart, kMinus},
      {2, 2, 1, false, 0.0, kStart, kMeasured},
      // The pivoting functions: as the dual, measured without a change.
      {10, 2, 1, false, 0.0, kStart, kMeasured},
      {10, 2, -1, false, 0.0, kStart, kMeasured},
      {10, 2, 1, true, -2e-6, kStart, kMeasured},
      {10, 2, 1, true, 2e-6, kStart, kPlus},
      {10, 2, -1, true, 2e-6, kStart, kMinus},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " phase " << c.phase << " sense " << c.objsen
                                    << " change " << (c.with_change ? c.change : 0.0) << " start " << c.start);
    double change = c.change;
    double *pc = c.with_change ? &change : nullptr;
    double got = 0.0, measured = 0.0;
    if (c.method == 1) {
      PrimalLp t(c.objsen, c.phase);
      t.lp->solution->dscalar[0] = c.start;
      // Bound flip of x0 to its upper bound.
      ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 0, nullptr, pc, nullptr, nullptr, nullptr), 0);
      got = t.lp->solution->dscalar[0];
      measured = t.measured();
      EXPECT_DOUBLE_EQ(measured, c.phase == 1 ? 10.0 : -10.0);
    } else {
      DualLp t(c.objsen, c.method);
      t.lp->solution->dscalar[0] = c.start;
      // Bound flip of column 1 to its upper bound.
      ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 1, nullptr, pc, nullptr, nullptr, nullptr), 0);
      got = t.lp->solution->dscalar[0];
      measured = t.measured();
    }
    ASSERT_NE(measured, c.start);
    switch (c.expect) {
      case kMeasured: EXPECT_DOUBLE_EQ(got, measured); break;
      case kPlus: EXPECT_DOUBLE_EQ(got, c.start + c.change); break;
      case kMinus: EXPECT_DOUBLE_EQ(got, c.start - c.change); break;
    }
  }
}
