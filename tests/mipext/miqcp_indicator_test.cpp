// Quadratically constrained MIPs with indicator constraints through
// ZLVmipopt: the optimum against enumeration of the indicator binaries
// (each assignment's active constraints as plain rows, the continuous rest
// solved by the library's barrier), with the node problems kept as QCPs
// and with the quadratic rows approximated by cuts, at 1 and 3 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

// z_k = active -> a'x sense rhs.
struct Indicator {
  int z = 0, active = 1;
  std::vector<double> a;
  char sense = 'L';
  double rhs = 0;
};

struct Model {
  miqpgen::Problem p;
  std::vector<Indicator> ind;
};

double activity(const Indicator &k, const std::vector<double> &x) {
  double s = 0;
  for (size_t j = 0; j < k.a.size(); ++j) s += k.a[j] * x[j];
  return s;
}

// How far the point is from meeting the indicator constraints whose
// binary takes its active value.
double indicator_violation(const Model &m, const std::vector<double> &x) {
  double worst = 0;
  for (const Indicator &k : m.ind) {
    if (std::fabs(x[size_t(k.z)] - k.active) > 0.5) continue;
    const double d = activity(k, x) - k.rhs;
    const double v = k.sense == 'L' ? d : k.sense == 'G' ? -d : std::fabs(d);
    worst = std::max(worst, v);
  }
  return worst;
}

// The optimum over the assignments of the binaries: each one fixed, the
// constraints it switches on added as rows.
miqpgen::Result enumerate(ZLVENVptr env, const Model &m) {
  std::vector<int> zs;
  for (const Indicator &k : m.ind)
    if (std::find(zs.begin(), zs.end(), k.z) == zs.end()) zs.push_back(k.z);
  miqpgen::Result best;
  for (int mask = 0; mask < (1 << zs.size()); ++mask) {
    miqpgen::Problem q = m.p;
    for (size_t t = 0; t < zs.size(); ++t) q.lb[size_t(zs[t])] = q.ub[size_t(zs[t])] = (mask >> t) & 1;
    for (const Indicator &k : m.ind) {
      if (((mask >> std::distance(zs.begin(), std::find(zs.begin(), zs.end(), k.z))) & 1) != k.active) continue;
      q.a.push_back(k.a);
      q.sense += k.sense;
      q.rhs.push_back(k.rhs);
    }
    const miqpgen::Result r = miqpgen::enumerate(env, q);
    if (r.feasible && (!best.feasible || q.objsen * r.objective < q.objsen * best.objective)) best = r;
  }
  return best;
}

// x1, x2 in [-3, 3] inside the disc x1^2 + x2^2 <= 4, binaries z1, z2.
// Objective -x1 - 2 x2 - 3 z1 + w z2 (sense s): z1 = 1 -> x1 + x2 <= 1,
// whose optimum -5.82 beats z1 = 0 at -4.47; the other indicator varies
// by case.
Model disc(int objsen, double w, Indicator second) {
  Model m;
  miqpgen::Problem &p = m.p;
  p.objsen = objsen;
  p.obj = {-1.0 * objsen, -2.0 * objsen, -3.0 * objsen, w};
  p.lb = {-3, -3, 0, 0};
  p.ub = {3, 3, 1, 1};
  p.ctype = "CCBB";
  p.q.assign(16, 0.0);
  p.a = {{1, 1, 0, 0}};
  p.sense = "L";
  p.rhs = {5};
  miqpgen::QRow disc;
  disc.qi = {0, 1};
  disc.qj = {0, 1};
  disc.qv = {1, 1};
  disc.rhs = 4;
  p.qrows.push_back(disc);
  m.ind.push_back(Indicator{2, 1, {1, 1, 0, 0}, 'L', 1});
  m.ind.push_back(second);
  return m;
}

// Small generated models: two continuous columns in a ball, two or three
// binaries each switching a row of random sense (complemented at random).
Model generated(uint64_t seed) {
  miqpgen::Lcg g(seed);
  Model m;
  miqpgen::Problem &p = m.p;
  const int nz = 2 + int(seed % 2), n = 2 + nz;
  p.objsen = seed % 3 == 0 ? -1 : 1;
  for (int j = 0; j < n; ++j) {
    const bool cont = j < 2;
    p.obj.push_back(g.range(-4, 4));
    p.lb.push_back(cont ? -3 : 0);
    p.ub.push_back(cont ? 3 : 1);
    p.ctype += cont ? 'C' : 'B';
  }
  p.q.assign(size_t(n) * size_t(n), 0.0);
  miqpgen::QRow ball;
  const double c1 = g.range(-1, 1), c2 = g.range(-1, 1);
  ball.qi = {0, 1};
  ball.qj = {0, 1};
  ball.qv = {1, 1};
  ball.lind = {0, 1};
  ball.lval = {-2 * c1, -2 * c2};
  ball.rhs = 2.5 + g.range(0, 3) - c1 * c1 - c2 * c2;
  p.qrows.push_back(ball);
  for (int k = 0; k < nz; ++k) {
    Indicator ind;
    ind.z = 2 + k;
    ind.active = g.range(0, 3) == 0 ? 0 : 1;
    ind.a.assign(size_t(n), 0.0);
    ind.a[0] = g.range(-2, 2);
    ind.a[1] = g.range(-2, 2);
    if (ind.a[0] == 0 && ind.a[1] == 0) ind.a[1] = 1;
    const char senses[3] = {'L', 'G', 'E'};
    ind.sense = senses[g.range(0, 2)];
    ind.rhs = 0.5 * g.range(-2, 2);
    m.ind.push_back(ind);
  }
  return m;
}

class MiqcpIndicator : public miqpgen::QuietEnvTest {
 protected:
  struct Run {
    int strategy, threads, preind;
  };
  // Node problems as QCPs (strategies 0 and 1) and the quadratic rows as
  // cuts (2), with presolve on and off.
  static std::vector<Run> standard_runs() {
    std::vector<Run> runs;
    for (int strategy : {0, 1, 2})
      for (int threads : {1, 3}) {
        runs.push_back(Run{strategy, threads, 1});
        runs.push_back(Run{strategy, threads, 0});
      }
    return runs;
  }

  void check(const Model &m, const std::string &what, const std::vector<Run> &runs = standard_runs()) {
    const miqpgen::Result want = enumerate(env, m);
    for (const Run &r : runs) {
      const std::string at = what + " strategy " + std::to_string(r.strategy) + " threads " +
                             std::to_string(r.threads) + " presolve " + std::to_string(r.preind);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, r.strategy), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, r.threads), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, r.preind), 0);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &st, "miqcpind");
      ASSERT_EQ(miqpgen::load(env, lp, m.p), 0) << at;
      for (const Indicator &k : m.ind) {
        std::vector<int> ind;
        std::vector<double> val;
        for (size_t j = 0; j < k.a.size(); ++j)
          if (k.a[j] != 0) ind.push_back(int(j)), val.push_back(k.a[j]);
        ASSERT_EQ(ZLVaddindconstr(env, lp, k.z, k.active == 0 ? 1 : 0, int(ind.size()), k.rhs, k.sense, ind.data(),
                                  val.data(), nullptr),
                  0)
            << at;
      }
      ASSERT_EQ(ZLVmipopt(env, lp), 0) << at;
      const int stat = ZLVgetstat(env, lp);
      std::vector<double> x(size_t(m.p.cols()), 0.0);
      double obj = 0, bound = 0;
      if (!want.feasible) {
        EXPECT_EQ(stat, 103) << at;
      } else {
        EXPECT_TRUE(stat == 101 || stat == 102) << at << " stat " << stat;
        ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0) << at;
        ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, m.p.cols() - 1), 0) << at;
        ASSERT_EQ(ZLVgetbestobjval(env, lp, &bound), 0) << at;
        const double tol = 1e-4 * (1 + std::fabs(want.objective));
        EXPECT_NEAR(obj, want.objective, tol) << at;
        EXPECT_LE(miqpgen::violation(m.p, x, 1e-5), 1e-5) << at;
        EXPECT_LE(indicator_violation(m, x), 1e-5) << at;
        EXPECT_LE(m.p.objsen * (bound - obj), tol) << at;
      }
      ZLVfreeprob(env, &lp);
    }
  }
};

// The disc with z1's constraint active at the optimum and a second
// indicator of each kind: complemented (z2 = 0 -> x1 >= 2.5, which the
// disc forbids, so z2 = 1 is forced against its cost), 'G' on z2 = 1 that
// its reward makes worth meeting, and 'E'.
TEST_F(MiqcpIndicator, DiscReachesTheEnumeratedOptimum) {
  struct Case {
    const char *name;
    int objsen;
    double w;
    Indicator second;
  };
  const Case cases[] = {
      {"complemented", 1, 1, Indicator{3, 0, {1, 0, 0, 0}, 'G', 2.5}},
      {"greater", 1, -2, Indicator{3, 1, {1, -1, 0, 0}, 'G', 0.5}},
      {"equal", 1, -0.5, Indicator{3, 1, {0, 1, 0, 0}, 'E', 1.5}},
      {"maximise", -1, 2, Indicator{3, 1, {1, 1, 0, 0}, 'G', 0}},
  };
  for (const Case &c : cases) check(disc(c.objsen, c.w, c.second), c.name);
}

TEST_F(MiqcpIndicator, GeneratedModelsReachTheEnumeratedOptimum) {
  for (uint64_t seed = 1; seed <= 8; ++seed) check(generated(seed * 31), "seed " + std::to_string(seed));
}

// Presolve off with the quadratic rows as cuts, on one thread, the eighth
// generated model: node LP points are integral and off the ball, and the
// node's continuous relaxation has z1 = 0.5 at the LP's objective unless
// it holds the node LP's own rows (among them z1 - z2 <= 0); without them
// node after node returns to that point and the search never closes.
TEST_F(MiqcpIndicator, PresolveOffWithCutsOnOneThread) {
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 5000), 0);
  check(generated(8 * 31), "seed 8", {Run{2, 1, 0}});
}

}  // namespace
