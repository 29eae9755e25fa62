// The fixed sub-problem of a partial solution: the clone and the reduced
// forms, the moved contributions of fixed columns, the infeasible fixings
// (rows, special ordered sets) and the completion of a partial point by
// solving the sub-problem as a MIP.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

namespace {

const double kFree = std::numeric_limits<double>::quiet_NaN();

class FixedSub : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "src");
  }
  void TearDown() override {
    if (sub != nullptr) ZLVfreeprob(handle, &sub);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // min x0 + 2x1 + 3x2 + 4x3 over x0..x2 in [0, 4] integer and x3 in
  // [0, 10] continuous: x0 + x1 + x2 >= 3, x1 + 2 x3 <= 8, x2 - x3 = 0.
  void load() {
    bruteforce::Mip m;
    m.obj = {1, 2, 3, 4};
    m.lb = {0, 0, 0, 0};
    m.ub = {4, 4, 4, 10};
    m.ctype = "IIIC";
    m.rows.push_back({'G', 3, 0, {0, 1, 2}, {1, 1, 1}});
    m.rows.push_back({'L', 8, 0, {1, 3}, {1, 2}});
    m.rows.push_back({'E', 0, 0, {2, 3}, {1, -1}});
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    model = m;
  }
  int build(int mode, std::vector<double> &x) {
    if (sub != nullptr) ZLVfreeprob(handle, &sub);
    map.assign(x.size(), -1);
    infeasible = -1;
    return mipheur_build_fixed_submip(env, lp, mode, x.data(), map.data(), &infeasible, &sub);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *sub = nullptr;
  bruteforce::Mip model;
  std::vector<int32_t> map;
  int32_t infeasible = 0;
};

// The reduced form drops the fixed columns and the rows they empty,
// moves their values into right-hand sides and the offset and hands the
// values back; the clone form keeps every column with tightened bounds.
TEST_F(FixedSub, ReducedAndCloneForms) {
  load();
  std::vector<double> x = {1, kFree, 2, kFree};
  ASSERT_EQ(build(3, x), 0);
  ASSERT_EQ(infeasible, 0);
  ASSERT_NE(sub, nullptr);
  // x2 = 2 forces x3 = 2 through the equality; x1 stays free in [0, 4].
  EXPECT_EQ(ZLVgetnumcols(handle, sub), 1);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(x[3], 2);
  EXPECT_EQ(ZLVgetnumrows(handle, sub), 2);
  double rhs[2] = {0, 0}, off = 0;
  ASSERT_EQ(ZLVgetrhs(handle, sub, rhs, 0, 1), 0);
  EXPECT_EQ(rhs[0], 0);  // 3 - 1 - 2
  EXPECT_EQ(rhs[1], 4);  // 8 - 2 * 2
  ASSERT_EQ(ZLVgetobjoffset(handle, sub, &off), 0);
  EXPECT_EQ(off, 1 + 6 + 8);
  char t = 0;
  ASSERT_EQ(ZLVgetctype(handle, sub, &t, 0, 0), 0);
  EXPECT_EQ(t, 'I');
  // All free: propagation fixes nothing here, every column stays.
  std::vector<double> none(4, kFree);
  ASSERT_EQ(build(3, none), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ZLVgetnumcols(handle, sub), 4);
  EXPECT_EQ(ZLVgetnumrows(handle, sub), 3);
  // The clone form: identity map, bounds tightened, nothing removed.
  std::vector<double> y = {1, kFree, 2, kFree};
  ASSERT_EQ(build(1, y), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ZLVgetnumcols(handle, sub), 4);
  EXPECT_EQ(map[3], 3);
  double lb[4] = {}, ub[4] = {};
  ASSERT_EQ(ZLVgetlb(handle, sub, lb, 0, 3), 0);
  ASSERT_EQ(ZLVgetub(handle, sub, ub, 0, 3), 0);
  EXPECT_EQ(lb[0], 1);
  EXPECT_EQ(ub[0], 1);
  EXPECT_EQ(ub[1], 4);
  EXPECT_EQ(ub[3], 10);
  // Values no point completes still give the clone, with no test made.
  std::vector<double> zero(4, 0.0);
  ASSERT_EQ(build(1, zero), 0);
  EXPECT_EQ(infeasible, 0);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(ZLVgetub(handle, sub, ub, 0, 3), 0);
  EXPECT_EQ(ub[0] + ub[1] + ub[2], 0);
}

// The reduced form carries a quadratic objective and lazy constraints: a
// cross term q = 3 between the removed x2 (value 2) and the kept x1 moves
// 3 from each symmetric entry into x1's linear cost, a removed diagonal
// q = 4 at x0 = 1 adds 2 to the offset; lazy terms of removed columns move
// into the right-hand side, and a lazy row left without terms stays.
TEST_F(FixedSub, QuadraticObjectiveAndLazyRowsInTheReducedForm) {
  load();
  const ZLVNNZ qbeg[] = {0, 1, 3, 4};
  const int qcnt[] = {1, 2, 1, 0}, qind[] = {0, 1, 2, 1};
  const double qval[] = {4, 5, 3, 3};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  const double lrhs[] = {7, 1};
  const char lsense[] = {'L', 'G'};
  const ZLVNNZ lbeg[] = {0, 3};
  const int lind[] = {0, 1, 3, 0, 2};
  const double lval[] = {1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 2, 5, lrhs, lsense, lbeg, lind, lval, nullptr), 0);
  std::vector<double> x = {1, kFree, 2, kFree};
  ASSERT_EQ(build(3, x), 0);
  ASSERT_EQ(infeasible, 0);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(ZLVgetnumcols(handle, sub), 1);
  double q = 0, c = 0, off = 0;
  ASSERT_EQ(ZLVgetqpcoef(handle, sub, 0, 0, &q), 0);
  EXPECT_EQ(q, 5);
  ASSERT_EQ(ZLVgetobj(handle, sub, &c, 0, 0), 0);
  EXPECT_EQ(c, 2 + 3 + 3);
  ASSERT_EQ(ZLVgetobjoffset(handle, sub, &off), 0);
  EXPECT_EQ(off, 1 + 6 + 8 + 2);
  ASSERT_EQ(ZLVgetnumlazyconstraints(handle, sub), 2);
  const LpData *d = sub->lpdata;
  ASSERT_NE(d->lazycons, nullptr);
  EXPECT_EQ(d->lazycons->rhs[0], 4);  // 7 - 1 - 2
  EXPECT_EQ(d->lazycons->begin[1] - d->lazycons->begin[0], 1);
  EXPECT_EQ(d->lazycons->rhs[1], -2);  // 1 - 1 - 2, no term left
  EXPECT_EQ(d->lazycons->begin[2], d->lazycons->begin[1]);
}

// Quadratic constraints: in mode 3 x0² + x0·x1 + x1 + x3 <= 20 at x0 = 1,
// x3 = 2 becomes the linear row 2 x1 <= 17; in mode 2 its columns stay and
// so does the constraint.
TEST_F(FixedSub, QuadraticConstraintsByMode) {
  load();
  const int linind[] = {1, 3}, qrow[] = {0, 0}, qcol[] = {0, 1};
  const double linval[] = {1, 1}, qval[] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 2, 2, 20, 'L', linind, linval, qrow, qcol, qval, nullptr), 0);
  std::vector<double> x = {1, kFree, 2, kFree};
  ASSERT_EQ(build(3, x), 0);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(ZLVgetnumcols(handle, sub), 1);
  EXPECT_EQ(ZLVgetnumqconstrs(handle, sub), 0);
  ASSERT_EQ(ZLVgetnumrows(handle, sub), 3);
  double r = 0, a = 0;
  char sense = 0;
  ASSERT_EQ(ZLVgetrhs(handle, sub, &r, 2, 2), 0);
  ASSERT_EQ(ZLVgetsense(handle, sub, &sense, 2, 2), 0);
  ASSERT_EQ(ZLVgetcoef(handle, sub, 2, 0, &a), 0);
  EXPECT_EQ(r, 17);
  EXPECT_EQ(sense, 'L');
  EXPECT_EQ(a, 2);
  std::vector<double> y = {1, kFree, 2, kFree};
  ASSERT_EQ(build(2, y), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ZLVgetnumcols(handle, sub), 3);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[2], 3);
  EXPECT_EQ(ZLVgetnumqconstrs(handle, sub), 1);
}

// A general constraint keeps its columns, even a fixed one, and reaches
// the reduced form through the column map: y = x3 = f(x1).
TEST_F(FixedSub, GeneralConstraintKeepsItsColumns) {
  load();
  const double xs[] = {0, 4}, ys[] = {0, 4};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 3, 1, 0, 0, 2, xs, ys, nullptr), 0);
  std::vector<double> x = {1, kFree, 2, kFree};
  ASSERT_EQ(build(3, x), 0);
  ASSERT_EQ(infeasible, 0);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(ZLVgetnumcols(handle, sub), 2);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 3);
  ASSERT_EQ(ZLVgetnumpwl(handle, sub), 1);
  int y = -1, u = -1, count = 0, surplus = 0;
  double pre = 0, post = 0, bx[2] = {}, by[2] = {};
  ASSERT_EQ(ZLVgetpwl(handle, sub, 0, &y, &u, &pre, &post, &count, bx, by, 2, &surplus), 0);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(u, 0);
}

// Fixings that no point completes: an emptied row that fails, values that
// propagation refutes, special ordered sets with too many nonzeros.
TEST_F(FixedSub, InfeasibleFixings) {
  load();
  struct Case {
    std::vector<double> x;
    const char *what;
  } table[] = {{{0, 0, 0, 0}, "covering row violated"},
               {{0, kFree, 3, kFree}, "x3 = 3 leaves x1 <= 2 with x0 + x1 + x2 >= 3 fine: feasible"},
               {{4, 4, 1, kFree}, "x1 + 2 x3 = 6 <= 8: feasible"},
               {{kFree, 4, 4, kFree}, "x1 + 2 x3 = 12 > 8"}};
  const bool expect[] = {true, false, false, true};
  for (size_t k = 0; k < 4; ++k) {
    std::vector<double> x = table[k].x;
    ASSERT_EQ(build(3, x), 0) << table[k].what;
    EXPECT_EQ(infeasible, expect[k] ? 1 : 0) << table[k].what;
    EXPECT_EQ(sub == nullptr, expect[k]) << table[k].what;
  }
}

// Special ordered sets: two nonzeros of a type-1 set are infeasible; a
// type-2 set with adjacent nonzeros at its second and third members fixes
// the others to zero and is dropped; a set without forced members stays.
TEST_F(FixedSub, SpecialOrderedSets) {
  bruteforce::Mip m;
  m.obj = {1, 1, 1, 1, 1};
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 1};
  m.ctype = "CCCCC";
  m.rows.push_back({'L', 3, 0, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}});
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const int beg[1] = {0}, ind[5] = {0, 1, 2, 3, 4};
  const double wt[5] = {1, 2, 3, 4, 5};
  for (char type : {'1', '2'}) {
    int n = ZLVgetnumsos(handle, lp);
    if (n > 0) {
      ASSERT_EQ(ZLVdelsos(handle, lp, 0, n - 1), 0);
    }
    ASSERT_EQ(ZLVaddsos(handle, lp, 1, 5, &type, beg, ind, wt, nullptr), 0);
    std::vector<double> two = {kFree, 0.5, 0.5, kFree, kFree};
    ASSERT_EQ(build(3, two), 0);
    if (type == '1') {
      EXPECT_EQ(infeasible, 1);
      continue;
    }
    ASSERT_EQ(infeasible, 0);
    ASSERT_NE(sub, nullptr);
    // Only the two forced members were left, both fixed: nothing remains.
    EXPECT_EQ(ZLVgetnumsos(handle, sub), 0);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[3], 0);
    EXPECT_EQ(two[4], 0);
    std::vector<double> free5(5, kFree);
    ASSERT_EQ(build(3, free5), 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ZLVgetnumsos(handle, sub), 1);
    // One forced member in the middle: its neighbours stay in the set,
    // the members two places off or more are fixed to zero.
    std::vector<double> one = {kFree, kFree, 0.5, kFree, kFree};
    ASSERT_EQ(build(3, one), 0);
    ASSERT_EQ(infeasible, 0);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(ZLVgetnumcols(handle, sub), 3);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[2], 3);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[4], 0);
    EXPECT_EQ(ZLVgetnumsos(handle, sub), 1);
  }
}

// A partial point completed by the sub-MIP: the free columns get the
// optimum of the problem under the given values.
TEST_F(FixedSub, CompletionBySubMip) {
  load();
  std::vector<double> x = {kFree, kFree, 1, kFree};
  int completed = 0;
  ASSERT_EQ(mipheur_complete_by_submip(env, lp, x.data(), &completed), 0);
  ASSERT_EQ(completed, 1);
  EXPECT_TRUE(bruteforce::feasible(model, x));
  // With x2 = 1 (so x3 = 1) the cheapest cover takes x0 = 2, x1 = 0.
  EXPECT_NEAR(x[0], 2, 1e-9);
  EXPECT_NEAR(x[1], 0, 1e-9);
  EXPECT_NEAR(x[3], 1, 1e-9);
  std::vector<double> bad = {0, 0, 0, kFree};
  ASSERT_EQ(mipheur_complete_by_submip(env, lp, bad.data(), &completed), 0);
  EXPECT_EQ(completed, 0);
}

}  // namespace
