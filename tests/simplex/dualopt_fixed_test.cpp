// Fixed columns in the dual simplex: they leave the working LP for the run
// and come back afterwards, and the dual objective counts them.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"

namespace {

struct Model {
  const char *name;
  int objsen;
  std::vector<double> obj, lb, ub;
  const char *sense;
  std::vector<double> rhs;
  std::vector<int> rowcnt;  // entries per column, rows in ascending order
  std::vector<int> ind;
  std::vector<double> val;
  double z;
  std::vector<double> x;
};

struct Solver {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Solver(const Model &m) {
    int st = 0;
    env = env_openzelvo(&st);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);  // the engine on the model as given
    lp = ZLVcreateprob(env, &st, m.name);
    std::vector<ZLVNNZ> beg;
    ZLVNNZ at = 0;
    for (int c : m.rowcnt) {
      beg.push_back(at);
      at += c;
    }
    EXPECT_EQ(ZLVcopylp(env, lp, int(m.obj.size()), int(m.rhs.size()), m.objsen, m.obj.data(), m.rhs.data(),
                        m.sense, beg.data(), m.rowcnt.data(), m.ind.data(), m.val.data(), m.lb.data(), m.ub.data(),
                        nullptr),
              0);
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  ~Solver() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// min x1 + 10 x2, x1 + x2 >= 3, x2 fixed at 1.
const Model kAtBound{"atbound", 1, {1, 10}, {0, 1}, {10, 1}, "G", {3}, {1, 1}, {0, 0}, {1, 1}, 12, {2, 1}};

TEST(DualFixedColumns, OptimumValuesAndBoundsAsGiven) {
  const std::vector<Model> models = {
      kAtBound,
      // max -2 x1 - x3 + x2, x1 + 2 x2 + x3 = 8, x1 - x2 <= 1, x2 fixed at 3
      // (values moved into the right-hand sides of both rows).
      {"equality", -1, {-2, 1, -1}, {0, 3, 0}, {5, 3, 5}, "EL", {8, 1}, {2, 2, 1}, {0, 1, 0, 1, 0}, {1, 1, 2, -1, 1},
       1, {0, 3, 2}},
      // A fixed column with a negative value and the other column free.
      {"negative", 1, {1, 3}, {-1e20, -2}, {1e20, -2}, "G", {1}, {1, 1}, {0, 0}, {1, 1}, -3, {3, -2}},
  };
  for (const Model &m : models) {
    Solver s(m);
    ASSERT_EQ(ZLVdualopt(s.env, s.lp), 0) << m.name;
    EXPECT_EQ(ZLVgetstat(s.env, s.lp), 1) << m.name;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0) << m.name;
    EXPECT_NEAR(z, m.z, 1e-9) << m.name;
    const int n = int(m.obj.size()), rows = int(m.rhs.size());
    std::vector<double> x(m.obj.size()), slack(m.rhs.size()), lb(m.obj.size()), ub(m.obj.size());
    ASSERT_EQ(ZLVgetx(s.env, s.lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetslack(s.env, s.lp, slack.data(), 0, rows - 1), 0);
    ASSERT_EQ(ZLVgetlb(s.env, s.lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(s.env, s.lp, ub.data(), 0, n - 1), 0);
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(x[size_t(j)], m.x[size_t(j)], 1e-9) << m.name << " column " << j;
      EXPECT_EQ(lb[size_t(j)], m.lb[size_t(j)]) << m.name;
      EXPECT_EQ(ub[size_t(j)], m.ub[size_t(j)]) << m.name;
    }
    // Row activities from the values given back.
    std::vector<double> act(m.rhs.size(), 0.0);
    int k = 0;
    for (int j = 0; j < n; ++j)
      for (int t = 0; t < m.rowcnt[size_t(j)]; ++t, ++k) act[size_t(m.ind[size_t(k)])] += m.val[size_t(k)] * x[size_t(j)];
    for (int i = 0; i < rows; ++i) EXPECT_NEAR(act[size_t(i)] + slack[size_t(i)], m.rhs[size_t(i)], 1e-9) << m.name;
    // A second solve starts from the first one's basis on the same data.
    ASSERT_EQ(ZLVdualopt(s.env, s.lp), 0) << m.name;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0) << m.name;
    EXPECT_NEAR(z, m.z, 1e-9) << m.name;
  }
}

// Stopped before its first iteration, the solve reports the dual objective
// of the start basis: the fixed column's cost times its value is part of it.
TEST(DualFixedColumns, DualObjectiveOfAnUnfinishedSolveCountsThem) {
  Solver s(kAtBound);
  zlvparams_set_long(s.env, ZLV_PARAM_ITLIM, 0);
  ASSERT_EQ(ZLVdualopt(s.env, s.lp), 0);
  EXPECT_EQ(ZLVgetstat(s.env, s.lp), 10);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
  EXPECT_NEAR(z, 10.0, 1e-9);
}

}  // namespace
