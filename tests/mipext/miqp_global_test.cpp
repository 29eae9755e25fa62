// Nonconvex quadratic objectives searched to their global optimum
// (optimality target 3): products of continuous columns become columns the
// search keeps equal to their products by branching on the factors.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

// "name value name value ..." for failure messages.
struct Part {
  Part(const char *t) : text(t) {}
  Part(int v) : text(std::to_string(v)) {}
  std::string text;
};
std::string label(std::initializer_list<Part> parts) {
  std::string s;
  for (const Part &p : parts) {
    if (!s.empty()) s.push_back(' ');
    s.append(p.text);
  }
  return s;
}

class MiqpGlobal : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  struct Outcome {
    int status = -1, stat = 0;
    double obj = 0, bound = 0;
    std::vector<double> x;
  };
  Outcome solve(const miqpgen::Problem &p) {
    Outcome o;
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "global");
    EXPECT_EQ(miqpgen::load(env, lp, p), 0);
    o.status = ZLVmipopt(env, lp);
    o.stat = ZLVgetstat(env, lp);
    o.x.assign(size_t(p.cols()), 0.0);
    ZLVgetobjval(env, lp, &o.obj);
    ZLVgetbestobjval(env, lp, &o.bound);
    ZLVgetx(env, lp, o.x.data(), 0, p.cols() - 1);
    ZLVfreeprob(env, &lp);
    return o;
  }
  void check(const miqpgen::Problem &p, double want, const std::string &what) {
    const Outcome got = solve(p);
    ASSERT_EQ(got.status, 0) << what;
    // Optima inside a face are approached by ever smaller boxes: the
    // search may end on the relative gap (102).
    ASSERT_TRUE(got.stat == 101 || got.stat == 102) << what << " stat " << got.stat;
    const double tol = 1e-4 * (1 + std::fabs(want));
    EXPECT_NEAR(got.obj, want, tol) << what;
    EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
    EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
    // The bound never passes the optimum.
    EXPECT_LE(p.objsen * (got.bound - want), tol) << what;
  }
  ZLVENVptr env = nullptr;
};

// Objectives whose own square of every continuous column is concave (or
// absent) are concave along each continuous column: over a box their
// minimum lies at a vertex, so the optimum is found by enumerating the
// continuous columns at their bounds and the integers over their values.
double box_optimum(const miqpgen::Problem &p) {
  const int n = p.cols();
  std::vector<double> x(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) x[size_t(j)] = p.lb[size_t(j)];
  double best = 1e300;
  for (;;) {
    best = std::min(best, p.objsen * miqpgen::objective(p, x));
    int j = 0;
    for (; j < n; ++j) {
      double &v = x[size_t(j)];
      const bool cont = p.ctype[size_t(j)] == 'C';
      if (v < p.ub[size_t(j)]) {
        v = cont ? p.ub[size_t(j)] : v + 1;
        break;
      }
      v = p.lb[size_t(j)];
    }
    if (j == n) break;
  }
  return p.objsen * best;
}

// Random boxes: bilinear terms between all columns, concave squares of the
// continuous ones, binaries and general integers beside them, both senses.
miqpgen::Problem random_box(uint64_t seed, int ncont, int nint, int objsen) {
  miqpgen::Lcg g(seed);
  miqpgen::Problem p;
  const int n = ncont + nint;
  p.objsen = objsen;
  p.q.assign(size_t(n) * size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    const bool cont = j < ncont;
    p.ctype += cont ? 'C' : (j % 2 == 0 ? 'B' : 'I');
    const double lo = cont ? -double(g.range(0, 3)) : (p.ctype.back() == 'B' ? 0 : -1);
    const double hi = cont ? double(g.range(1, 4)) : (p.ctype.back() == 'B' ? 1 : 2);
    p.lb.push_back(lo);
    p.ub.push_back(hi);
    p.obj.push_back(g.range(-4, 4));
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (g.range(0, 2) == 0) continue;
      const double v = g.range(-3, 3);
      p.q[size_t(i) * size_t(n) + size_t(j)] = p.q[size_t(j) * size_t(n) + size_t(i)] = v;
    }
  // Own squares concave for the sense (continuous), any sign (integers).
  for (int j = 0; j < n; ++j) {
    const double v = j < ncont ? -objsen * double(g.range(0, 2)) : double(g.range(-2, 2));
    p.q[size_t(j) * size_t(n) + size_t(j)] = v;
  }
  return p;
}

TEST_F(MiqpGlobal, BoxesMatchVertexEnumeration) {
  struct Case {
    int ncont, nint, objsen, seeds;
  };
  const Case cases[] = {{2, 0, 1, 4}, {4, 0, 1, 3}, {3, 0, -1, 3}, {3, 2, 1, 3}, {2, 3, -1, 3}, {5, 1, 1, 2}};
  for (const Case &c : cases)
    for (int s = 1; s <= c.seeds; ++s) {
      const miqpgen::Problem p = random_box(uint64_t(s) * 97 + uint64_t(c.ncont * 10 + c.nint), c.ncont, c.nint,
                                            c.objsen);
      check(p, box_optimum(p),
            label({"cont", c.ncont, "int", c.nint, "sense", c.objsen, "seed", s}));
    }
}

// Optima inside a face of the box, which only converging envelopes reach:
// min -x1 x2 (and max x1 x2) on x1 + x2 <= 2 at (1, 1); a concave square
// with a row, min -(x1 - 1)^2 + x2 on x1 - x2 <= 1, x in [0, 3]^2, at
// (3, 2) with -1; a binary switching a bilinear term on, min x1 x2 - 2 z
// with x1 + x2 >= 3 z, x in [-1, 2]^2, at x1 = -1, x2 = 2, z = 0: -2.
TEST_F(MiqpGlobal, KnownOptimaWithRows) {
  {
    for (int sense : {1, -1}) {
      miqpgen::Problem p;
      p.objsen = sense;
      p.obj = {0, 0};
      p.lb = {0, 0};
      p.ub = {2, 2};
      p.ctype = "CC";
      p.q = {0, -1.0 * sense, -1.0 * sense, 0};
      p.a = {{1, 1}};
      p.sense = "L";
      p.rhs = {2};
      check(p, -1.0 * sense, label({"bilinear sense", sense}));
    }
  }
  {
    miqpgen::Problem p;
    p.obj = {2, 1};  // -(x1 - 1)^2 = -x1^2 + 2 x1 - 1
    p.lb = {0, 0};
    p.ub = {3, 3};
    p.ctype = "CC";
    p.q = {-2, 0, 0, 0};
    p.a = {{1, -1}};
    p.sense = "L";
    p.rhs = {1};
    // -x1^2 + 2 x1 + x2 with x2 >= x1 - 1 is -x1^2 + 3 x1 - 1 beyond
    // x1 = 1: -1 at x1 = 3 (the constant -1 of the square is left out).
    check(p, -1.0, "concave square with a row");
  }
  {
    miqpgen::Problem p;
    p.obj = {0, 0, -2};
    p.lb = {-1, -1, 0};
    p.ub = {2, 2, 1};
    p.ctype = "CCB";
    p.q = {0, 1, 0, 1, 0, 0, 0, 0, 0};
    p.a = {{1, 1, -3}};
    p.sense = "G";
    p.rhs = {0};
    // z = 1 needs x1 + x2 >= 3: x1 x2 over that face is least at (1, 2) or
    // (2, 1): 2, so 2 - 2 = 0; z = 0: x1 x2 least -2 at (-1, 2): -2.
    check(p, -2.0, "binary and bilinear");
  }
  {
    // A factor bounded only by a row: min x1 + x2 - 2 x1 x2 with x1 in
    // [0, 1], x2 >= 0, x1 + x2 <= 5: -3 at (1, 4).
    miqpgen::Problem p;
    p.obj = {1, 1};
    p.lb = {0, 0};
    p.ub = {1, 1e30};
    p.ctype = "CC";
    p.q = {0, -2, -2, 0};
    p.a = {{1, 1}};
    p.sense = "L";
    p.rhs = {5};
    check(p, -3.0, "factor bounded by a row");
  }
}

// Nonconvex binary objectives under the target reach the enumerated
// optimum whatever ZLV_PARAM_QTOLININD says: the products are written
// exactly and no indefinite objective is left to refuse.
TEST_F(MiqpGlobal, BinarySettingsAgree) {
  for (int seed = 1; seed <= 3; ++seed) {
    const miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 53, {7, 0, true, false, 3, 0});
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    for (int lin : {0, 1, -1}) {
      ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, lin), 0);
      const Outcome got = solve(p);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.stat, 101) << label({"seed", seed, "QToLin", lin});
      EXPECT_NEAR(got.obj, want.objective, 1e-6 * (1 + std::fabs(want.objective))) << label({"seed", seed, "QToLin", lin});
    }
  }
}

// Small problems with rows of both signs: the search's optimum is feasible,
// no worse than the best point of a fine grid over the continuous columns
// (binaries enumerated), and not far below it.
TEST_F(MiqpGlobal, RowsAgainstAGrid) {
  for (int seed = 1; seed <= 16; ++seed) {
    const int ncont = 2 + seed % 2, nbin = seed % 3 == 0 ? 1 : 0;
    miqpgen::Problem p = random_box(uint64_t(seed) * 131, ncont, 0, seed % 4 == 1 ? -1 : 1);
    miqpgen::Lcg g{uint64_t(seed)};
    const int n = ncont + nbin;
    if (nbin > 0) {
      // A binary with a bilinear term to every continuous column.
      std::vector<double> q(size_t(n) * size_t(n), 0.0);
      for (int i = 0; i < ncont; ++i)
        for (int j = 0; j < ncont; ++j) q[size_t(i) * size_t(n) + size_t(j)] = p.q[size_t(i) * size_t(ncont) + size_t(j)];
      for (int i = 0; i < ncont; ++i) q[size_t(i) * size_t(n) + size_t(ncont)] = q[size_t(ncont) * size_t(n) + size_t(i)] = g.range(-3, 3);
      p.q = q;
      p.obj.push_back(g.range(-3, 3));
      p.lb.push_back(0);
      p.ub.push_back(1);
      p.ctype += 'B';
    }
    for (int r = 0; r < 2; ++r) {
      std::vector<double> row(static_cast<size_t>(n));
      for (double &v : row) v = g.range(-3, 3);
      p.a.push_back(row);
      p.sense += r == 0 ? 'L' : 'G';
      p.rhs.push_back(r == 0 ? g.range(0, 3) : -g.range(0, 3));
    }
    // The grid: step 1/40 over each continuous column.
    double best = 1e300;
    std::vector<double> x(static_cast<size_t>(n));
    std::vector<int> k(size_t(n), 0);
    const int steps = 40;
    auto width = [&](int j) { return p.ctype[size_t(j)] == 'C' ? int(std::lround((p.ub[size_t(j)] - p.lb[size_t(j)]) * steps)) : 1; };
    for (;;) {
      for (int j = 0; j < n; ++j) x[size_t(j)] = p.lb[size_t(j)] + (p.ctype[size_t(j)] == 'C' ? double(k[size_t(j)]) / steps : k[size_t(j)]);
      if (miqpgen::violation(p, x) <= 1e-9) best = std::min(best, p.objsen * miqpgen::objective(p, x));
      int j = 0;
      for (; j < n; ++j) {
        if (k[size_t(j)] < width(j)) {
          ++k[size_t(j)];
          break;
        }
        k[size_t(j)] = 0;
      }
      if (j == n) break;
    }
    const std::string what = label({"seed", seed});
    if (best > 1e299) continue;  // no grid point is feasible: nothing to compare
    const Outcome got = solve(p);
    ASSERT_EQ(got.status, 0) << what;
    ASSERT_TRUE(got.stat == 101 || got.stat == 102) << what << " stat " << got.stat;
    EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
    EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
    const double z = p.objsen * got.obj;
    EXPECT_LE(z, best + 1e-4 * (1 + std::fabs(best))) << what;
    EXPECT_GE(z, best - 0.5) << what;
  }
}

// Only continuous columns, with bilinear terms, concave squares and two
// rows (32 columns, 135 product columns in the linearised copy): product
// branching scores its factors by pseudo-costs, so the search keeps a table
// although no column is integer. With every estimate 0 all factors would
// tie and the first one be divided until its range vanished, node after
// node; the search closes the gap in a few nodes.
TEST_F(MiqpGlobal, ContinuousFactorsWithoutIntegersCloseTheGap) {
  uint64_t s = 32 * 7919;
  auto range = [&](int lo, int hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((s >> 33) % uint64_t(hi - lo + 1));
  };
  const int n = 32;
  miqpgen::Problem p;
  p.q.assign(size_t(n) * size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    p.obj.push_back(range(-5, 5));
    p.lb.push_back(-range(0, 2));
    p.ub.push_back(range(1, 3));
    p.ctype += 'C';
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (range(0, 3) != 0) continue;
      const double v = range(-4, 4);
      p.q[size_t(j * n + i)] += v;
      p.q[size_t(i * n + j)] += v;
    }
  for (int j = 0; j < n; ++j) p.q[size_t(j * n + j)] -= range(0, 2);
  for (int r = 0; r < 2; ++r) {
    std::vector<double> row(static_cast<size_t>(n));
    double sum = 0;
    for (double &v : row) sum += v = range(0, 3);
    p.a.push_back(row);
    p.sense += 'L';
    p.rhs.push_back(std::floor(sum / 2));
  }
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Threads, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLVPARAM_MIP_Limits_Nodes, 1000), 0);
  const Outcome got = solve(p);
  ASSERT_EQ(got.status, 0);
  ASSERT_TRUE(got.stat == 101 || got.stat == 102) << "stat " << got.stat;
  EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6);
  EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj)));
  EXPECT_LE(got.obj - got.bound, 1e-4 * (1 + std::fabs(got.obj)));
}

// A continuous nonconvex QP under target 3 through the continuous entry:
// it becomes an MIQP searched to its global optimum.
TEST_F(MiqpGlobal, ContinuousQpThroughQpopt) {
  miqpgen::Problem p;
  p.obj = {0, 0};
  p.lb = {0, 0};
  p.ub = {2, 2};
  p.ctype = "CC";
  p.q = {0, -1, -1, 0};
  p.a = {{1, 1}};
  p.sense = "L";
  p.rhs = {2};
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "qp");
  miqpgen::Problem lin = p;
  ASSERT_EQ(miqpgen::load(env, lp, lin), 0);
  // As a continuous problem: no column types.
  ASSERT_EQ(ZLVchgprobtype(env, lp, 5), 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), 7);
  const int stat = ZLVgetstat(env, lp);
  EXPECT_TRUE(stat == 101 || stat == 102) << stat;
  double obj = 0;
  std::vector<double> x(2);
  ZLVgetobjval(env, lp, &obj);
  ZLVgetx(env, lp, x.data(), 0, 1);
  EXPECT_NEAR(obj, -1.0, 1e-4);
  EXPECT_NEAR(miqpgen::objective(p, x), obj, 1e-6);
  ZLVfreeprob(env, &lp);
}

}  // namespace
