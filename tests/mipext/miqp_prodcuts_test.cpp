// Boolean-quadric and RLT cuts in the global search of nonconvex
// objectives: generated problems end at the optimum of an enumeration
// whatever the two families' settings, and the cut summary reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/mip/mipquery.h"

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

// The boolean-quadric form: maximise a positive linear part less
// bilinear terms (plus convex squares) of continuous columns in [0, u],
// binaries beside them, two knapsack rows over all columns: weak envelopes,
// a search that branches.
miqpgen::Problem bqp_form(uint64_t seed, int ncont, int nbin) {
  miqpgen::Lcg g(seed);
  miqpgen::Problem p;
  const int n = ncont + nbin;
  p.objsen = -1;
  p.q.assign(size_t(n) * size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    p.ctype += j < ncont ? 'C' : 'B';
    p.lb.push_back(0);
    p.ub.push_back(j < ncont ? double(g.range(1, 2)) : 1);
    p.obj.push_back(j < ncont ? g.range(2, 6) : g.range(-2, 2));
  }
  for (int i = 0; i < ncont; ++i)
    for (int j = i + 1; j < n; ++j)
      if (g.range(0, 2) != 0) p.q[size_t(i) * size_t(n) + size_t(j)] = p.q[size_t(j) * size_t(n) + size_t(i)] = -g.range(1, 4);
  for (int j = 0; j < ncont; ++j) p.q[size_t(j) * size_t(n) + size_t(j)] = g.range(0, 2);
  for (int r = 0; r < 2; ++r) {
    std::vector<double> row(size_t(n), 0.0);
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += row[size_t(j)] = g.range(0, 3);
    p.a.push_back(row);
    p.sense += 'L';
    p.rhs.push_back(std::floor(sum / 2));
  }
  // An equality row over the continuous columns.
  std::vector<double> row(size_t(n), 0.0);
  double sum = 0;
  for (int j = 0; j < ncont; ++j) sum += p.ub[size_t(j)] * (row[size_t(j)] = g.range(0, 2) == 0 ? -1 : 1);
  p.a.push_back(row);
  p.sense += 'E';
  p.rhs.push_back(std::floor(std::fabs(sum) / 3));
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

// With both families on, both find cuts on the triangle and the products'
// envelopes enter the root LP as McCormick cuts, all counted in the search
// state; the cut summary has no line for these three families.
TEST_F(ProductCutSearch, CountsWithoutSummaryLines) {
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
  int mccormick = -1;
  ASSERT_EQ(mipquery_getnumcuts(env, lp, 29, &mccormick), 0);
  EXPECT_GT(mccormick, 0);
  EXPECT_NE(log.find("Root node processing (before b&c):"), std::string::npos) << log;  // printed after the summary
  for (const char *line : {"BQP cuts applied", "RLT cuts applied", "McCormick cuts applied"})
    EXPECT_EQ(log.find(line), std::string::npos) << log;
  ZLVfreeprob(env, &lp);
}

// Workers of a parallel search share the boolean-quadric data: four
// threads end at the optimum of one, both families at their most
// aggressive setting, with a feasible point.
TEST_F(ProductCutSearch, ThreadsAgree) {
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BQPCUTS, 3), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RLTCUTS, 3), 0);
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    const miqpgen::Problem p = bqp_form(seed * 7 + 3, 12, 6);
    double objs[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, k == 0 ? 1 : 4), 0);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &st, "threads");
      ASSERT_EQ(miqpgen::load(env, lp, p), 0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      const int stat = ZLVgetstat(env, lp);
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
      std::vector<double> x(size_t(p.cols()));
      ZLVgetobjval(env, lp, &objs[k]);
      ZLVgetx(env, lp, x.data(), 0, p.cols() - 1);
      EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6);
      ZLVfreeprob(env, &lp);
    }
    EXPECT_NEAR(objs[1], objs[0], 1e-4 * (1 + std::fabs(objs[0]))) << "seed " << seed;
  }
}

}  // namespace
