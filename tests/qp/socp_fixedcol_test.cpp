// Cone columns the presolve removes at a value while their cone stays (a
// singleton equality row fixing a member or the head, a member fixed by its
// bounds under forced duals): the constraint's dual vector keeps the
// column's part mu * gradient, and the row that fixed it takes only the
// rest of the column's reduced cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "zelvo.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpFixedColumn : public QpEnvLpTest {
 protected:
  SocpFixedColumn() : QpEnvLpTest("socpfixed") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
  // The records of the presolve the barrier driver runs (the solve frees
  // its state).
  int count(int kind) const { return int(std::count(kinds.begin(), kinds.end(), kind)); }
  void baropt() {
    kinds.clear();
    ASSERT_EQ(presolve_lp(env, lp, -1), 0);
    ASSERT_NE(lp->presolve, nullptr);
    for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev) kinds.push_back(r->kind);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
  }
  std::vector<int> kinds;
};

struct Case {
  const char *name;
  int fix;          // 0 a member by a row, 1 the head by a row, 2 a member by its bounds
  double value;     // the member's value (fix 0, 2)
  bool maximise;
  int duals;        // ZLV_PARAM_CALCQCPDUALS
};

// A cone h >= ||(x, y, z)|| active with multiplier 0.6 at a chosen point,
// one more row over the head, and the fixing of the case; the optimum is
// known. The removed column's record (30), and the row's record of the
// cone-dual kind (46), are on the stack.
TEST_F(SocpFixedColumn, RemovedConeColumnsKeepTheirPartOfTheConeDual) {
  const Case cases[] = {
      {"member by a row", 0, 0.5, false, 1},
      {"member by a row, maximised", 0, -0.4, true, 1},
      {"head by a row", 1, 0.0, false, 1},
      {"member by its bounds, forced duals", 2, 0.3, false, 2},
      {"tiny member by a row", 0, 5e-5, false, 1},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    Builder b(11);
    const int h = b.add_col(0.0, 0.0, 10.0);
    const int x = b.add_col(b.uniform(-0.9, 0.9));
    const int y = t.fix == 2 ? b.add_col(t.value, t.value, t.value) : b.add_col(t.fix == 0 ? t.value : 0.45);
    const int z = b.add_col(0.7);
    b.add_cone(h, {x, y, z}, 0.6);
    if (t.fix == 0) b.add_row({y}, {1}, 'E', 0.3);
    if (t.fix == 1) b.add_row({h}, {1}, 'E', -0.2);
    const int w = b.add_col(1.0, 0.0, 4.0);
    b.add_row({h, w}, {1, 1}, 'L', -0.2);
    const Problem p = b.finish(t.maximise);
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "fixed");
    socp_test::load(env, lp, p);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, t.duals), 0);
    baropt();
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    EXPECT_EQ(count(30), 1);
    if (t.fix != 2) {
      EXPECT_EQ(count(46), 1);
    }
    EXPECT_EQ(count(8), 0);
    socp_test::check_solution(env, lp, p);
    socp_test::expect_gradient_multiple(env, lp, p, 0, 1e-4);
  }
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
}

// Without duals neither record is pushed, and the optimum stays.
TEST_F(SocpFixedColumn, NoDualsNoConversionRecords) {
  Builder b(3);
  const int h = b.add_col(0.0, 0.0, 10.0);
  const int x = b.add_col(0.2), y = b.add_col(0.5), z = b.add_col(-0.6);
  b.add_cone(h, {x, y, z}, 0.6);
  b.add_row({y}, {1}, 'E', 0.3);
  const Problem p = b.finish(false);
  socp_test::load(env, lp, p);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 0), 0);
  baropt();
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_EQ(count(30), 0);
  EXPECT_EQ(count(46), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
  ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
}

}  // namespace

namespace {

// x0^2 + x0 x1 + x1^2 - 3 x0 with x1 fixed at 1 and x0^2 <= 4: the optimum
// x0 = 1 at 0, and x1's reduced cost its gradient x0 + 2 x1 = 3. Presolve
// substitutes x1 into the objective, which leaves no record of that share:
// the duals go off; with duals forced x1 stays and its reduced cost holds.
TEST(SocpFixedQuadratic, FixedColumnOfTheObjectivesQuadraticPart) {
  for (const int duals : {1, 2}) {
    SCOPED_TRACE(duals);
    int st = 0;
    ZLVENV *env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, duals), 0);
    ZLVLP *lp = ZLVcreateprob(env, &st, "fixedq");
    const double c[2] = {-3, 0}, lb[2] = {-10, 1}, ub[2] = {10, 1};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, c, lb, ub, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 0);
    ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 2.0), 0);
    const int q0 = 0;
    const double one = 1.0;
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 4.0, 'L', nullptr, nullptr, &q0, &q0, &one, "q"), 0);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    double obj = 1, x[2] = {0, 0}, dj[2] = {0, 0};
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
    EXPECT_NEAR(obj, 0.0, 1e-6);
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    const int got = ZLVgetdj(env, lp, dj, 0, 1);
    if (duals == 1) {
      EXPECT_NE(got, 0);
    } else {
      ASSERT_EQ(got, 0);
      EXPECT_NEAR(dj[0], 0.0, 1e-5);
      EXPECT_NEAR(dj[1], 3.0, 1e-5);
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
