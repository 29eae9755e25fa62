// Bound propagation of piecewise-linear and indicator constraints on a
// propagation state over the fixture's columns.
#include <cmath>

#include "gcfixture.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"

namespace {

class GcProp : public GcTest {
 protected:
  // Runs the propagators of every general constraint over the bounds.
  void run(std::vector<double> lb, std::vector<double> ub, int expect = 0) {
    int st = 0;
    ctx = propagate_create(env, 10, 16, &st);
    ASSERT_NE(ctx, nullptr);
    ctx->ncols = 0;
    propagate_load_columns(ctx, 10, nullptr, nullptr, lb.data(), ub.data(), nullptr);
    ctx->lp = lp;
    ASSERT_EQ(mipbblin_gc_presolve(env, lp, ctx), 0);
    // Crossing bounds are the state's infeasibility (1117).
    ASSERT_EQ(propagate_run(ctx, detmt_dummy_clock()), expect);
  }
  void TearDown() override {
    if (ctx != nullptr) propagate_free(env, &ctx);
    GcTest::TearDown();
  }
  PropagationContext *ctx = nullptr;
  std::vector<double> lb = std::vector<double>(10, -1e20), ub = std::vector<double>(10, 1e20);
};

TEST_F(GcProp, PiecewiseLinearBounds) {
  const double xs[] = {0, 10}, ys[] = {0, 10};
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 2, xs, 1.0, 1.0, ys, nullptr), 0);
  lb[1] = 5;
  run(lb, ub);
  EXPECT_EQ(ctx->lb[0], 5 * 0.9999999999999997);
}

TEST_F(GcProp, UnreachableOrdinatesCrossTheBounds) {
  const double xs[] = {0, 1}, ys[] = {0, 1};
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 2, xs, 0.0, 0.0, ys, nullptr), 0);
  lb[0] = -10, ub[0] = 10, lb[1] = 5;
  run(lb, ub, 1117);
  EXPECT_EQ(ctx->lb[0], -9.0);
  EXPECT_EQ(ctx->ub[0], -11.0);
}

TEST_F(GcProp, AbsoluteValueOfAnInterval) {
  ASSERT_EQ(constraints_addabs(env, lp, 1, 0, nullptr), 0);
  lb[0] = 2, ub[0] = 3;
  run(lb, ub);
  EXPECT_NEAR(ctx->lb[1], 2.0, 1e-12);
  EXPECT_NEAR(ctx->ub[1], 3.0, 1e-12);
}

TEST_F(GcProp, IndicatorFixings) {
  // z2 = 1 -> x0 + x1 >= 5 cannot hold with x0, x1 in [0, 2]: z2 = 0.
  const int32_t ind[] = {0, 1};
  const double val[] = {1, 1};
  ASSERT_EQ(constraints_add_indicator(env, lp, 2, 0, 2, 'G', 5.0, 0.0, ind, val, 1, nullptr), 0);
  // Only-if without linear columns, 0 <= 1 holds: z3 at its active value.
  ASSERT_EQ(constraints_add_indicator(env, lp, 3, 0, 0, 'L', 1.0, 0.0, nullptr, nullptr, 2, nullptr), 0);
  // z4 = 1 (fixed) -> x5 + x6 <= 3 tightens x5 and x6 to [0, 3].
  const int32_t ind2[] = {5, 6};
  ASSERT_EQ(constraints_add_indicator(env, lp, 4, 0, 2, 'L', 3.0, 0.0, ind2, val, 1, nullptr), 0);
  for (int j = 0; j < 10; ++j) lb[size_t(j)] = 0, ub[size_t(j)] = 10;
  ub[0] = ub[1] = 2;
  ub[2] = ub[3] = 5;  // clamped to [0, 1] first
  lb[4] = 1, ub[4] = 1;
  run(lb, ub);
  EXPECT_EQ(ctx->ub[2], 0.0);
  EXPECT_EQ(ctx->lb[3], 1.0);
  EXPECT_NEAR(ctx->ub[5], 3.0, 1e-12);
  EXPECT_NEAR(ctx->ub[6], 3.0, 1e-12);
}

// With z4 fixed at 1, the linear part a5 x5 + a6 x6 (sense) rhs of the
// indicator goes onto x5's bounds under directed rounding. In each case the
// plain evaluation of the bound lies inside the exact one (a rounded
// product a6 x6 or quotient), the propagated bound outside it and close.
TEST_F(GcProp, IndicatorRowBoundsRoundOutward) {
  using Exact = __float128;
  struct Case {
    const char *what;
    char sense;
    double a5, a6, rhs, l6, u6;
    bool upper;  // the case bounds x5 from above (else from below)
  };
  const Case cases[] = {
      {"0.1 x6 + x5 <= 0.1*3, x6 >= 3", 'L', 1, 0.1, 0.1 * 3, 3, 10, true},
      {"-0.1 x6 - x5 >= -0.1*3, x6 >= 3", 'G', -1, -0.1, -(0.1 * 3), 3, 10, true},
      {"0.1 x6 + x5 >= 0.5, x6 <= 5", 'G', 1, 0.1, 0.5, 0, 5, false},
      {"0.1 x6 + x5 = 0.5, x6 <= 5", 'E', 1, 0.1, 0.5, 0, 5, false},
      {"3 x5 <= 1", 'L', 3, 0, 1, 0, 10, true},
      {"10 x5 >= 1", 'G', 10, 0, 1, 0, 10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (ctx != nullptr) propagate_free(env, &ctx);
    GcTest::TearDown();
    GcTest::SetUp();
    const int32_t ind[] = {5, 6};
    const double val[] = {c.a5, c.a6};
    ASSERT_EQ(constraints_add_indicator(env, lp, 4, 0, c.a6 != 0 ? 2 : 1, c.sense, c.rhs, 0.0, ind,
                                        val, 1, nullptr),
              0);
    std::vector<double> l(10, -10.0), u(10, 10.0);
    l[4] = u[4] = 1;
    l[6] = c.l6, u[6] = c.u6;
    run(l, u);
    // The x6 bound that decides x5's bound: its lower one for an upper
    // bound of a positive a5 (and the other way round).
    const bool at_lower = c.upper == (c.a5 * c.a6 > 0);
    const double x6 = c.a6 == 0 ? 0.0 : at_lower ? c.l6 : c.u6;
    const Exact exact = (Exact(c.rhs) - Exact(c.a6) * Exact(x6)) / Exact(c.a5);
    const double plain = (c.rhs - c.a6 * x6) / c.a5;
    const double got = c.upper ? ctx->ub[5] : ctx->lb[5];
    if (c.upper) {
      ASSERT_LT(Exact(plain), exact);
      EXPECT_GE(Exact(got), exact);
    } else {
      ASSERT_GT(Exact(plain), exact);
      EXPECT_LE(Exact(got), exact);
    }
    // Close: within the rounding of the row activity (terms up to 10).
    EXPECT_LT(std::fabs(got - plain), 1e-14);
  }
}

}  // namespace
