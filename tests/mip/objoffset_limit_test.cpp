// Objective limits and objective constants: the dual simplex tests the
// limit against the objective with its constant term, and a MIP whose
// presolve moves a fixed column into the constant keeps its optimum when an
// incumbent sets the limit of the node LPs and of strong branching.
#include <gtest/gtest.h>

#include <vector>

#include "miptest.h"
#include "support/support.h"

namespace {

// min -x1 + x2 - 2 x3 + 3 x4 + x5 - x6 over three rows (x3 is fixed at 1 by
// presolve, which leaves the constant -2); optimum -1, a feasible point of
// objective 0 is (1, 3, 1, 0, 0, 0).
void load_model(ZLVENVptr handle, ZLVLPptr lp) {
  const std::vector<double> obj = {-1, 1, -2, 3, 1, -1}, lb(6, 0.0), ub = {2, 3, 1, 1, 1, 1};
  const std::vector<double> rhs = {-2, 5, 1};
  const char sense[] = {'L', 'G', 'G'};
  const double a[3][6] = {{3, -2, -1, 4, -4, 2}, {-3, 4, 3, 4, 1, -2}, {5, -2, 3, 2, -2, -1}};
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < 6; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < 3; ++i) {
      ind.push_back(i);
      val.push_back(a[i][j]);
    }
    cnt.push_back(3);
  }
  ASSERT_EQ(ZLVcopylp(handle, lp, 6, 3, 1, obj.data(), rhs.data(), sense, beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIBBI"), 0);
}

class ObjOffsetLimit : public MipTest {};

TEST_F(ObjOffsetLimit, DualSimplexLimitCountsTheConstant) {
  // min x + 10 subject to x >= 1: objective 11. A limit of 5 lies between
  // the objective without the constant (1) and with it (11).
  const double obj = 1, rhs = 1, lb = 0, ub = 100, val = 1;
  const int beg = 0, cnt = 1, ind = 0;
  const char sense = 'G';
  ASSERT_EQ(ZLVcopylp(handle, lp, 1, 1, 1, &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub, nullptr), 0);
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 10.0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  for (double limit : {5.0, 20.0}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, limit), 0);
    ASSERT_EQ(ZLVdualopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), limit < 11 ? 12 : 1);
  }
}

TEST_F(ObjOffsetLimit, IncumbentLimitKeepsTheOptimumAtEveryBranchingRule) {
  for (int varsel : {-1, 0, 1, 3, 4}) {
    for (bool start : {false, true}) {
      SCOPED_TRACE(testing::Message() << "varsel " << varsel << " start " << start);
      load_model(handle, lp);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, varsel), 0);
      if (start) {
        const std::vector<double> x = {1, 3, 1, 0, 0, 0};
        const std::vector<int> idx = {0, 1, 2, 3, 4, 5};
        const int b = 0, effort = 0;
        ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, 6, &b, idx.data(), x.data(), &effort, nullptr), 0);
      }
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, -1.0, 1e-9);
      if (start) {
        ASSERT_EQ(ZLVdelmipstarts(handle, lp, 0, ZLVgetnummipstarts(handle, lp) - 1), 0);
      }
    }
  }
}

// The objective's integrality step with a constant, in both senses: the
// optimum is the model's plus the constant, proven (status 101).
TEST_F(ObjOffsetLimit, IntegralObjectiveWithAConstantInBothSenses) {
  const double opt = zelvo_test::known_optimum("miplib3", "p0033");
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    if (sense < 0) {
      const int n = ZLVgetnumcols(handle, lp);
      std::vector<double> c(static_cast<size_t>(n));
      std::vector<int> idx(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetobj(handle, lp, c.data(), 0, n - 1), 0);
      for (int j = 0; j < n; ++j) {
        c[size_t(j)] = -c[size_t(j)];
        idx[size_t(j)] = j;
      }
      ASSERT_EQ(ZLVchgobj(handle, lp, n, idx.data(), c.data()), 0);
      ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    }
    ASSERT_EQ(ZLVchgobjoffset(handle, lp, 0.5), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, sense * opt + 0.5, 1e-6);
  }
}

}  // namespace
