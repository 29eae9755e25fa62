// Node processing by node state: nodes whose LP gives no usable solution are
// branched without LP values, integral nodes under hidden 2112 = 2113 = 0,
// and the child estimates of best-estimate search.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipworker.h"

namespace {

class NodeStateTest : public MipTest {
 protected:
  // max 5x1 + 4x2 + 3x3 + 7x4 + 6x5 with 2x1 + 3x2 + x3 + 4x4 + 5x5 <= 9,
  // general integers in [0, 3]: optimum 24 (x1 = x3 = 3).
  void knapsack() {
    load(5, "IIIII", std::vector<double>(5, 0.0), std::vector<double>(5, 3.0), {5, 4, 3, 7, 6});
    const double a[] = {2, 3, 1, 4, 5};
    for (int j = 0; j < 5; ++j) ASSERT_EQ(ZLVchgcoef(handle, lp, 0, j, a[j]), 0);
    const int row = 0;
    const double rhs = 9;
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &rhs), 0);
    ZLVchgobjsen(handle, lp, -1);
  }
  // The same with capacity 10 (optimum 24, unique), searched without
  // presolve, cuts and heuristics: the root LP is fractional and the
  // optimum is found in the tree.
  void tree_knapsack() {
    knapsack();
    const int row = 0;
    const double rhs = 10;
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &rhs), 0);
    ASSERT_EQ(intparam(ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(intparam(ZLV_PARAM_CUTPASS, -1), 0);
    ASSERT_EQ(intparam(ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, 0), 0);
  }
  int solve() { return ZLVmipopt(handle, lp); }
  double objective() {
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0) << errors;
    return z;
  }
};

// Hidden 2123 leaves every node LP unsolved until all integer columns are
// fixed: each node is branched without LP values (special branching), and
// the search still ends at the optimum. Before, the first such node ended
// the search with 3019.
TEST_F(NodeStateTest, UnsolvedNodeLpsAreBranchedToTheOptimum) {
  tree_knapsack();
  ASSERT_EQ(zlvparams_set_int(env, 2123, 1), 0);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(intparam(ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    EXPECT_NEAR(objective(), 24.0, 1e-6);
    EXPECT_GT(ZLVgetnodecnt(handle, lp), 1);
    EXPECT_EQ(errors.find("3019"), std::string::npos) << errors;
  }
}

// An unbounded relaxation made bounded by a type-1 set: min -x1 - x2 with
// |x1 - x2| <= 1 and at most one of them nonzero. The root LP and the
// first node LP are unbounded; the node is divided on the set without an
// LP point, and each child is bounded (optimum -1).
TEST_F(NodeStateTest, UnboundedNodeIsDividedOnItsSet) {
  load(2, "CC", {0, 0}, {1e20, 1e20}, {-1, -1});
  const int rows[] = {0};
  const char le = 'L';
  const double one = 1;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, rows, &le), 0);
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, rows, &one), 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 1, -1.0), 0);
  const double rhs = 1;
  const int beg = 0, ind[] = {0, 1};
  const double val[] = {-1, 1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &le, &beg, ind, val, nullptr, nullptr), 0) << errors;
  const char type = '1';
  const int sbeg = 0, sind[] = {0, 1};
  const double w[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, &type, &sbeg, sind, w, nullptr), 0) << errors;
  ASSERT_EQ(intparam(ZLV_PARAM_PREIND, 0), 0);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(intparam(ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    EXPECT_NEAR(objective(), -1.0, 1e-6);
    EXPECT_GT(ZLVgetnodecnt(handle, lp), 0);
  }
}

// The same with the ray in an integer column outside the set: the node's
// LP point is integral, so the problem is integer unbounded (118) at the
// first node instead of failing there with 3019.
TEST_F(NodeStateTest, UnboundedNodeWithAnIntegralPointIsIntegerUnbounded) {
  load(3, "CCI", {0, 0, 0}, {1, 1, 1e20}, {1, 1, -1});
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 2, 0.0), 0);
  const char type = '1';
  const int sbeg = 0, sind[] = {0, 1};
  const double w[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, &type, &sbeg, sind, w, nullptr), 0) << errors;
  ASSERT_EQ(intparam(ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(solve(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 118) << errors;
}

// A legacy branch callback is shown integral nodes too; the children it
// makes for one start at the node's value, which its incumbent cuts off,
// so the search still ends at the optimum. Before, an integral node was
// finished without the callback.
struct IntegralBranches {
  std::atomic<int> integral{0}, calls{0};
};

int divide_integral(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int, int, const int *, const int *,
                    const char *, const double *, const double *est, int *action) {
  auto *seen = static_cast<IntegralBranches *>(h);
  *action = 0;
  ++seen->calls;
  double x[5];
  if (ZLVgetcallbacknodex(env, cbdata, where, x, 0, 4) != 0) return 1;
  for (double v : x)
    if (std::fabs(v - std::round(v)) > 1e-6) return 0;
  ++seen->integral;
  // Two children on x1: x1 <= its value and x1 >= its value + 1.
  const int j = 0;
  const double down = std::round(x[0]), up = down + 1;
  ZLVCNT seq = -1;
  if (ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "U", &down, est[0], nullptr, &seq) != 0 ||
      ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "L", &up, est[0], nullptr, &seq) != 0)
    return 1;
  *action = 2;
  return 0;
}

TEST_F(NodeStateTest, LegacyBranchCallbackSeesIntegralNodes) {
  tree_knapsack();
  IntegralBranches seen;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, divide_integral, &seen), 0);
  ASSERT_EQ(solve(), 0) << errors;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, nullptr, nullptr), 0);
  EXPECT_GT(seen.calls.load(), 0);
  EXPECT_GT(seen.integral.load(), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
  EXPECT_NEAR(objective(), 24.0, 1e-6);
}

// Hidden 2112 = 2113 = 0: an integral node leaves through child creation
// without children; the search keeps its optimum, at one thread and in a
// team.
TEST_F(NodeStateTest, IntegralNodesWithoutPruningSettings) {
  tree_knapsack();
  ASSERT_EQ(zlvparams_set_int(env, 2112, 0), 0);
  ASSERT_EQ(zlvparams_set_int(env, 2113, 0), 0);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(intparam(ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(solve(), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat << errors;
    EXPECT_NEAR(objective(), 24.0, 1e-6);
    EXPECT_GT(ZLVgetnodecnt(handle, lp), 1);
  }
}

// The estimates of branch records: the base (LP value + the branching's
// estimate change) on every record; under best-estimate search the 'D'
// and 'U' records take the larger of the pseudo-cost estimate of the move
// to their branching bound and the change their child bound measured.
TEST_F(NodeStateTest, BranchRecordEstimatesFollowThePseudoCosts) {
  load(3, "III");
  MipPseudoCosts *t = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &t, lp), 0);
  // Column 0 down: 10 per unit; column 1 up: 4 per unit.
  mipbbvar_pcost_update(env, t, nullptr, 0, 0, 0, 5.0, -0.5, 0, 0);
  mipbbvar_pcost_update(env, t, nullptr, 1, 0, 0, 2.0, 0.5, 0, 0);
  BranchRecord *rec = nullptr;
  int32_t cap = 0;
  ASSERT_EQ(mipbrnch_growbranches(env, &rec, &cap, 4), 0);
  const double z = 100;
  mipbrnch_setbranch(env, &rec[0], 'D', 0, -1, 1, 2.3, z + 1, 0);   // pseudo-costs 10 * 0.3 = 3 > 1
  mipbrnch_setbranch(env, &rec[1], 'U', 1, -1, 2, 0.75, z + 5, 0);  // measured 5 > 4 * 0.25
  mipbrnch_setbranch(env, &rec[2], 'U', 2, -1, 3, 1.5, z, 0);       // the default up cost * 0.5
  mipbrnch_setbranch(env, &rec[3], 'L', 0, 0, 4, 0.5, z, 0);        // a set side keeps the base
  struct Case {
    int best;
    double want[4];
  };
  const double dflt = 0.5 * t->work.default_up;
  const Case cases[] = {{0, {102.5, 102.5, 102.5, 102.5}}, {1, {3.0, 5.0, dflt, 102.5}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.best);
    EXPECT_DOUBLE_EQ(mipbrnch_estimates(env, t, c.best, z, 2.5, rec, 4), 102.5);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(rec[k].estimate, c.want[k], 1e-12) << k;
  }
  mipbrnch_freebranches(env, &rec, cap);
  mipbbvar_pcost_free(env, &t);
}


}  // namespace

namespace {

// Best-estimate search over pseudo-cost estimates (variable selection 2
// keeps the records' estimates as the nodes' keys): the known optimum on a
// few MIPLIB 3 models, at one thread and in a team.
class BestEstimateMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(BestEstimateMiplib, ReachesTheOptimum) {
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    const miplib3::Outcome out = miplib3::solve_and_check(
        GetParam().name, GetParam().dettilim, threads, -1, {{ZLV_PARAM_NODESEL, 2}, {ZLV_PARAM_VARSEL, 2}});
    EXPECT_EQ(out.stat, 101) << out.log;
  }
}

const miplib3::Case kBestEstimate[] = {{"p0033", 5000}, {"flugpl", 5000}, {"p0201", 20000}, {"mod008", 20000}};
INSTANTIATE_TEST_SUITE_P(Models, BestEstimateMiplib, ::testing::ValuesIn(kBestEstimate), miplib3::case_name);

}  // namespace

namespace {

// A solve callback that leaves the LP of its n-th call at the iteration
// limit: such a node can be neither divided nor proven empty, so the
// search must not drop it as cut off. It ends with 3019, or at the optimum
// when the limited solve was the root's; never optimal at a worse value
// (freed as cut off, the node holding the unique optimum 24 left 23).
struct LimitedSolve {
  std::atomic<int> calls{0};
  int limited_call = 0;
  std::atomic<int> limited{0};
};

int limit_one_solve(ZLVCENVptr env, void *cbdata, int, void *h, int *action) {
  auto *l = static_cast<LimitedSolve *>(h);
  *action = 0;
  if (++l->calls != l->limited_call) return 0;
  ZLVLP *node = static_cast<MipRunContext *>(cbdata)->lp;
  auto *e = const_cast<ZLVENVptr>(env);
  ZLVLONG itlim = 0;
  if (ZLVgetlongparam(e, ZLV_PARAM_ITLIM, &itlim) != 0 || ZLVsetlongparam(e, ZLV_PARAM_ITLIM, 0) != 0) return 1;
  ZLVdualopt(env, node);
  ZLVsetlongparam(e, ZLV_PARAM_ITLIM, itlim);
  l->limited += ZLVgetstat(env, node) == 10 ? 1 : 0;  // 10: stopped at the iteration limit
  *action = 2;
  return 0;
}

TEST_F(NodeStateTest, IterationLimitedNodeIsNeverDropped) {
  // The node LP solves of the search as it runs unlimited: every one of
  // them from the second on (up to the sixth) is the limited one once.
  int solves = 0;
  {
    tree_knapsack();
    LimitedSolve count;
    ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, limit_one_solve, &count), 0);
    ASSERT_EQ(solve(), 0) << errors;
    ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_NEAR(objective(), 24.0, 1e-6);
    solves = count.calls.load();
  }
  ASSERT_GE(solves, 4);
  for (int call = 2; call <= std::min(solves, 6); ++call) {
    SCOPED_TRACE(call);
    ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
    tree_knapsack();
    LimitedSolve l;
    l.limited_call = call;
    ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, limit_one_solve, &l), 0);
    errors.clear();
    const int rc = solve();
    ASSERT_EQ(ZLVsetsolvecallbackfunc(handle, nullptr, nullptr), 0);
    EXPECT_EQ(l.limited.load(), 1);
    if (rc == 0 && ZLVgetstat(handle, lp) == 101) {
      EXPECT_NEAR(objective(), 24.0, 1e-6);
    } else {
      EXPECT_EQ(rc, 3019) << errors;
    }
  }
}

}  // namespace
