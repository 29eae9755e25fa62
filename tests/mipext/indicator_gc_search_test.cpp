// Indicator constraints beside the other constraints the working copy
// turns into indicators and rows: generated small MIPs whose binaries
// switch conditions (at 1 and complemented, 'L', 'G' and 'E') on general
// integers, on a semi-continuous column tied to a sum of them, on the
// result of a min constraint and on a piecewise-linear function of an
// integer, solved by the optimiser at one and three threads and compared
// with an enumeration of every integer point; the incumbent satisfies every
// indicator, the min and the piecewise-linear constraint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mip/miptest.h"

namespace {

struct Lcg {
  uint64_t s;
  int next(int k) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((s >> 33) % uint64_t(k));
  }
};

struct Ind {
  int z, complemented;
  char sense;
  double rhs;
  std::vector<int> cols;
  std::vector<double> vals;
};

// Columns: binaries z (nb), integers y0..y2, then s (semi-continuous in
// {0} u [2, 6], s = y0 + y1), w = min(y1 + y2, 2 y0, cw) and p = f(y2),
// piecewise linear through (k, f_k) for k = 0 .. ub(y2).
struct Model {
  int nb = 0;
  std::vector<double> ub;  // of y0..y2
  std::vector<double> cost;  // of every column
  double cap = 0;            // y0 + y1 + y2 <= cap
  double cw = 0;
  std::vector<double> f;
  std::vector<Ind> inds;
  int y(int i) const { return nb + i; }
  int s() const { return nb + 3; }
  int w() const { return nb + 4; }
  int p() const { return nb + 5; }
  int cols() const { return nb + 6; }
};

Model generate(uint64_t seed) {
  Lcg g{seed};
  Model m;
  m.nb = 2 + g.next(2);
  for (int i = 0; i < 3; ++i) m.ub.push_back(2 + g.next(3));
  for (int j = 0; j < m.nb; ++j) m.cost.push_back(1 + g.next(4));
  for (int i = 0; i < 3; ++i) m.cost.push_back(-1 - g.next(3));
  m.cost.push_back(g.next(2));        // s
  m.cost.push_back(-1 - g.next(2));   // w
  m.cost.push_back(g.next(2) == 0 ? 1 : -1);  // p
  m.cap = 4 + g.next(4);
  m.cw = 3 + g.next(3);
  for (int k = 0; k <= int(m.ub[2]); ++k) m.f.push_back(g.next(7));
  // Every binary switches one integer off when it is 0.
  for (int j = 0; j < m.nb; ++j) m.inds.push_back(Ind{j, 1, 'L', 0.0, {m.y(j % 3)}, {1.0}});
  // Conditions on the derived columns and on sums.
  const int extra = 1 + g.next(3);
  for (int k = 0; k < extra; ++k) {
    Ind c;
    c.z = g.next(m.nb);
    c.complemented = g.next(3) == 0;
    switch (g.next(4)) {
      case 0: c = Ind{c.z, c.complemented, 'G', 1.0, {m.w()}, {1.0}}; break;
      case 1: c = Ind{c.z, c.complemented, 'L', double(1 + g.next(3)), {m.p()}, {1.0}}; break;
      case 2: c = Ind{c.z, c.complemented, 'E', double(2 + g.next(2)), {m.y(0), m.y(2)}, {1.0, 1.0}}; break;
      default: c = Ind{c.z, c.complemented, 'G', double(2 + g.next(3)), {m.s()}, {1.0}}; break;
    }
    m.inds.push_back(c);
  }
  return m;
}

bool holds(char sense, double a, double rhs, double tol) {
  if (sense == 'L') return a <= rhs + tol;
  if (sense == 'G') return a >= rhs - tol;
  return std::fabs(a - rhs) <= tol;
}

bool indicators_hold(const Model &m, const std::vector<double> &x, double tol) {
  for (const Ind &c : m.inds) {
    const bool on = c.complemented ? x[size_t(c.z)] < 0.5 : x[size_t(c.z)] > 0.5;
    if (!on) continue;
    double a = 0;
    for (size_t k = 0; k < c.cols.size(); ++k) a += c.vals[k] * x[size_t(c.cols[k])];
    if (!holds(c.sense, a, c.rhs, tol)) return false;
  }
  return true;
}

// Completes x (binaries and y set) with s, w and p.
void derive(const Model &m, std::vector<double> &x) {
  const double y0 = x[size_t(m.y(0))], y1 = x[size_t(m.y(1))], y2 = x[size_t(m.y(2))];
  x[size_t(m.s())] = y0 + y1;
  x[size_t(m.w())] = std::min({y1 + y2, 2 * y0, m.cw});
  x[size_t(m.p())] = m.f[size_t(y2)];
}

// The optimum over every integer point; 1e75 without a feasible one.
double enumerate(const Model &m) {
  std::vector<double> x(size_t(m.cols()), 0.0);
  double best = 1e75;
  const int nfree = m.nb + 3;
  std::vector<double> hi(size_t(nfree), 1.0);
  for (int i = 0; i < 3; ++i) hi[size_t(m.y(i))] = m.ub[size_t(i)];
  for (;;) {
    derive(m, x);
    const double s = x[size_t(m.s())];
    const bool ok = x[size_t(m.y(0))] + x[size_t(m.y(1))] + x[size_t(m.y(2))] <= m.cap &&
                    (s == 0 || (s >= 2 && s <= 6)) && indicators_hold(m, x, 1e-9);
    if (ok) {
      double o = 0;
      for (int j = 0; j < m.cols(); ++j) o += m.cost[size_t(j)] * x[size_t(j)];
      best = std::min(best, o);
    }
    int j = 0;
    while (j < nfree && x[size_t(j)] >= hi[size_t(j)]) x[size_t(j++)] = 0;
    if (j == nfree) break;
    x[size_t(j)] += 1;
  }
  return best;
}

class IndGcSearch : public MipTest {
 protected:
  void build(const Model &m) {
    std::string ct(size_t(m.nb), 'B');
    ct += "IIISIC";
    std::vector<double> lb(size_t(m.cols()), 0.0), ub(size_t(m.cols()), 1.0);
    for (int i = 0; i < 3; ++i) ub[size_t(m.y(i))] = m.ub[size_t(i)];
    lb[size_t(m.s())] = 2;
    ub[size_t(m.s())] = 6;
    ub[size_t(m.w())] = 10;
    lb[size_t(m.p())] = -100;
    ub[size_t(m.p())] = 100;
    ASSERT_EQ(ZLVnewcols(handle, lp, m.cols(), m.cost.data(), lb.data(), ub.data(), ct.c_str(), nullptr), 0)
        << errors;
    const int beg[2] = {0, 3};
    const int ind[6] = {m.y(0), m.y(1), m.y(2), m.s(), m.y(0), m.y(1)};
    const double val[6] = {1, 1, 1, 1, -1, -1}, rhs[2] = {m.cap, 0};
    const char sense[2] = {'L', 'E'};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0) << errors;
    // w = min(y1 + y2, 2 y0, cw).
    const ZLVNNZ mbeg[2] = {0, 2};
    const int mind[3] = {m.y(1), m.y(2), m.y(0)};
    const double mval[3] = {1, 1, 2};
    ASSERT_EQ(ZLVEaddminexpr(handle, lp, m.w(), m.cw, 2, 3, mbeg, mind, mval, nullptr), 0) << errors;
    // p = f(y2).
    std::vector<double> xs;
    for (size_t k = 0; k < m.f.size(); ++k) xs.push_back(double(k));
    ASSERT_EQ(ZLVaddpwl(handle, lp, m.p(), m.y(2), 0.0, 0.0, int(xs.size()), xs.data(), m.f.data(), nullptr), 0)
        << errors;
    for (const Ind &c : m.inds)
      ASSERT_EQ(ZLVaddindconstr(handle, lp, c.z, c.complemented, int(c.cols.size()), c.rhs, c.sense, c.cols.data(),
                                c.vals.data(), nullptr),
                0)
          << errors;
  }
};

TEST_F(IndGcSearch, GeneratedModelsReachTheEnumeratedOptimum) {
  int solved = 0, infeasible = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const Model m = generate(seed);
    const double best = enumerate(m);
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " threads " << threads);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "indgc");
      ASSERT_NO_FATAL_FAILURE(build(m));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      const int stat = ZLVgetstat(handle, lp);
      if (best >= 1e74) {
        EXPECT_EQ(stat, 103);
        ++infeasible;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, best, 1e-6 * (1 + std::fabs(best)));
      std::vector<double> x(size_t(m.cols()));
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, m.cols() - 1), 0);
      EXPECT_TRUE(indicators_hold(m, x, 1e-6));
      std::vector<double> d(x);
      for (int i = 0; i < 3; ++i) d[size_t(m.y(i))] = std::round(x[size_t(m.y(i))]);
      derive(m, d);
      EXPECT_NEAR(x[size_t(m.s())], d[size_t(m.s())], 1e-6);
      EXPECT_NEAR(x[size_t(m.w())], d[size_t(m.w())], 1e-6);
      EXPECT_NEAR(x[size_t(m.p())], d[size_t(m.p())], 1e-6);
      ++solved;
    }
  }
  EXPECT_GT(solved, 20);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 0), 0);
}

}  // namespace
