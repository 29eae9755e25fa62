// Boolean-quadric and RLT cuts in the global search of nonconvex
// objectives: generated problems end at the optimum of an enumeration
// whatever the two families' settings, and the cut summary reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// Continuous columns first (bilinear among themselves and with the
// integers, concave own squares), then binaries and general integers with
// one row over the integers. The objective is concave along every
// continuous column, so the optimum puts each at a bound: enumerating the
// integers and the continuous bounds finds it.
miqpgen::Problem generate(uint64_t seed, int ncont, int nint, int objsen) {
  miqpgen::Lcg g(seed);
  miqpgen::Problem p;
  const int n = ncont + nint;
  p.objsen = objsen;
  p.q.assign(size_t(n) * size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    const bool cont = j < ncont;
    p.ctype += cont ? 'C' : (j % 2 == 0 ? 'B' : 'I');
    p.lb.push_back(cont ? -double(g.range(0, 3)) : (p.ctype.back() == 'B' ? 0 : -1));
    p.ub.push_back(cont ? double(g.range(1, 4)) : (p.ctype.back() == 'B' ? 1 : 2));
    p.obj.push_back(g.range(-4, 4));
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (g.range(0, 2) == 0) continue;
      const double v = g.range(-3, 3);
      p.q[size_t(i) * size_t(n) + size_t(j)] = p.q[size_t(j) * size_t(n) + size_t(i)] = v;
    }
  for (int j = 0; j < n; ++j)
    p.q[size_t(j) * size_t(n) + size_t(j)] = j < ncont ? -objsen * double(g.range(0, 2)) : double(g.range(-2, 2));
  if (nint > 0) {
    std::vector<double> row(size_t(n), 0.0);
    for (int j = ncont; j < n; ++j) row[size_t(j)] = g.range(1, 3);
    p.a.push_back(row);
    p.sense += 'L';
    p.rhs.push_back(double(g.range(1, nint + 2)));
  }
  return p;
}

double enumerated(const miqpgen::Problem &p) {
  const int n = p.cols();
  std::vector<double> x(p.lb);
  double best = 1e300;
  for (;;) {
    if (miqpgen::violation(p, x) <= 1e-9) best = std::min(best, p.objsen * miqpgen::objective(p, x));
    int j = 0;
    for (; j < n; ++j) {
      double &v = x[size_t(j)];
      if (v < p.ub[size_t(j)]) {
        v = p.ctype[size_t(j)] == 'C' ? p.ub[size_t(j)] : v + 1;
        break;
      }
      v = p.lb[size_t(j)];
    }
    if (j == n) break;
  }
  return p.objsen * best;
}

class ProductCutSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  ZLVENVptr env = nullptr;
};

TEST_F(ProductCutSearch, EverySettingReachesTheEnumeratedOptimum) {
  struct Case {
    int ncont, nint, objsen;
  };
  const Case cases[] = {{3, 0, 1}, {4, 0, -1}, {3, 3, 1}, {4, 4, -1}, {5, 2, 1}};
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  for (const Case &c : cases)
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const miqpgen::Problem p = generate(seed * 131 + uint64_t(c.ncont * 10 + c.nint), c.ncont, c.nint, c.objsen);
      const double want = enumerated(p);
      for (int level : {-1, 2, 3}) {
        const std::string what = "cont " + std::to_string(c.ncont) + " int " + std::to_string(c.nint) + " seed " +
                                 std::to_string(seed) + " level " + std::to_string(level);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BQPCUTS, level), 0);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RLTCUTS, level), 0);
        int st = 0;
        ZLVLPptr lp = ZLVcreateprob(env, &st, "prodcuts");
        ASSERT_EQ(miqpgen::load(env, lp, p), 0);
        ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
        const int stat = ZLVgetstat(env, lp);
        EXPECT_TRUE(stat == 101 || stat == 102) << what << " stat " << stat;
        double obj = 0, bound = 0;
        std::vector<double> x(size_t(p.cols()));
        ZLVgetobjval(env, lp, &obj);
        ZLVgetbestobjval(env, lp, &bound);
        ZLVgetx(env, lp, x.data(), 0, p.cols() - 1);
        const double tol = 1e-4 * (1 + std::fabs(want));
        EXPECT_NEAR(obj, want, tol) << what;
        EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6) << what;
        EXPECT_LE(p.objsen * (bound - want), tol) << what;
        ZLVfreeprob(env, &lp);
      }
    }
}

// max x1 + x2 + x3 - x1 x2 - x1 x3 - x2 x3 + x1^2 + z/2 over x in [0, 1]^3,
// z binary, with x1 + x2 + x3 + z <= 3 and x1 + x2 - x3 = 1/2: the envelopes
// leave points with products too small, which triangle inequalities such as
// x1 + x2 + x3 - x1 x2 - x1 x3 - x2 x3 <= 1 cut off, and the equality row
// times x1 gives the identity x1^2 + x1 x2 - x1 x3 = x1 / 2.
miqpgen::Problem triangle() {
  miqpgen::Problem p;
  p.objsen = -1;
  p.obj = {1, 1, 1, 0.5};
  p.lb = {0, 0, 0, 0};
  p.ub = {1, 1, 1, 1};
  p.ctype = "CCCB";
  p.q.assign(16, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j) p.q[size_t(i) * 4 + size_t(j)] = -1;
  p.q[0] = 2;
  p.a = {{1, 1, 1, 1}, {1, 1, -1, 0}};
  p.sense = "LE";
  p.rhs = {3, 0.5};
  return p;
}

// With both families on, the summary prints their lines with the counts
// ZLVgetnumcuts reports, and both find cuts on the triangle.
TEST_F(ProductCutSearch, SummaryLines) {
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BQPCUTS, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RLTCUTS, 2), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &logch), 0);
  const miqpgen::Problem p = triangle();
  std::string log;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect), 0);
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "triangle");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ZLVdelfuncdest(env, results, &log, collect);
  const int stat = ZLVgetstat(env, lp);
  EXPECT_TRUE(stat == 101 || stat == 102) << stat;
  std::vector<double> x(4);
  ZLVgetx(env, lp, x.data(), 0, 3);
  EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6);
  int bqp = -1, rlt = -1;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 19, &bqp), 0);
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 20, &rlt), 0);
  EXPECT_GT(bqp, 0);
  EXPECT_GT(rlt, 0);
  EXPECT_NE(log.find("BQP cuts applied:  " + std::to_string(bqp) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("RLT cuts applied:  " + std::to_string(rlt) + "\n"), std::string::npos) << log;
  ZLVfreeprob(env, &lp);
}

}  // namespace
