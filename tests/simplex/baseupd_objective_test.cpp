// The phase objective after a basis update: the step's objective change is
// taken when it points the method's way (or lies within 1e-6 of that) and
// the value is measured again otherwise, for the primal in both phases,
// the dual and the pivoting functions, in both objective senses.
#include <gtest/gtest.h>

#include "pivotlp.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

namespace {

constexpr double kStart = 100.0;  // a stored value no measurement gives

// PivotLp: flipping x0 to 10 leaves the slacks at -6 and -4, a sum of
// infeasibilities of 10 and an objective of -10.
double primal_measured(ZLVLP *lp) {
  return poptutil_primal_infeasibility(lp, 1, lp->primal->phase, detmt_dummy_clock());
}

// UpdLp under the dual (method 2) or a pivoting function (another method).
double dual_measured(ZLVLP *lp) {
  if (lp->solution->method == 2) return doptutil_phase_objective(lp, 1, 2, detmt_dummy_clock());
  return poptutil_primal_infeasibility(lp, 1, 2, detmt_dummy_clock()) + lp->lpdata->objoffset;
}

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
      PivotLp t({10, 10}, {-1, -1}, c.objsen);
      t.lp->primal->phase = c.phase;
      t.lp->solution->dscalar[0] = c.start;
      // Bound flip of x0 to its upper bound.
      ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 0, nullptr, pc, nullptr, nullptr, nullptr), 0);
      got = t.lp->solution->dscalar[0];
      measured = primal_measured(t.lp);
      EXPECT_DOUBLE_EQ(measured, c.phase == 1 ? 10.0 : -10.0);
    } else {
      UpdLp t(c.objsen);
      t.lp->solution->method = c.method;
      t.lp->solution->dscalar[0] = c.start;
      // Bound flip of column 1 to its upper bound.
      ASSERT_EQ(baseupd_pivot(t.env, t.lp, -1, 2, 1, nullptr, pc, nullptr, nullptr, nullptr), 0);
      got = t.lp->solution->dscalar[0];
      measured = dual_measured(t.lp);
    }
    ASSERT_NE(measured, c.start);
    switch (c.expect) {
      case kMeasured: EXPECT_DOUBLE_EQ(got, measured); break;
      case kPlus: EXPECT_DOUBLE_EQ(got, c.start + c.change); break;
      case kMinus: EXPECT_DOUBLE_EQ(got, c.start - c.change); break;
    }
  }
}
