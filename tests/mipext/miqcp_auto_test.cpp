// The automatic MIQCP strategy: the search starts with cone cuts and, when
// the root loop judges them not worth keeping, goes on with continuous
// relaxations at the nodes; strategy 2 keeps the cuts whatever the loop
// says. Either way the search ends at the enumerated optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipsocpoa.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

// min t - c.y over t >= ||y||, y = x - a, x integer in [-1, 2]^n: the
// continuous optimum 0 sits at the cone's apex (||c|| < 1), where tangent
// cuts approximate the cone poorly in n dimensions.
struct ApexCone {
  int n;
  std::vector<double> a, c;
  explicit ApexCone(int n_, unsigned seed) : n(n_) {
    uint64_t s = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    auto unit = [&]() {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(s >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < n; ++i) a.push_back(-0.5 + 2 * unit());
    double norm = 0;
    for (int i = 0; i < n; ++i) {
      c.push_back(unit() - 0.5);
      norm += c.back() * c.back();
    }
    for (double &v : c) v *= 0.8 / std::sqrt(norm);
  }
  // Every integer x in the box; t = ||x - a|| at the optimum.
  double enumerate() const {
    double best = 1e75;
    std::vector<int> x(size_t(n), -1);
    for (;;) {
      double sq = 0, lin = 0;
      for (int i = 0; i < n; ++i) {
        const double y = x[size_t(i)] - a[size_t(i)];
        sq += y * y;
        lin += c[size_t(i)] * y;
      }
      best = std::fmin(best, std::sqrt(sq) - lin);
      int i = 0;
      while (i < n && x[size_t(i)] == 2) x[size_t(i++)] = -1;
      if (i == n) break;
      ++x[size_t(i)];
    }
    return best;
  }
};

class MiqcpAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    // The root loop starts with the continuous solve: at the apex no cut
    // supports the cone, the LP stays far below the continuous optimum and
    // the loop judges the cuts not worth keeping.
    ASSERT_EQ(ZLVsetintparam(env, 2186, 1), 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  struct Outcome {
    int stat = 0;
    double obj = 0;
    int32_t snapshot = -1;  // the search state's strategy after the solve
    int32_t cone_cuts = -1; // cone cuts (type 28) the pool counts in the node problem
    int32_t landp = -9;     // the search state's lift-and-project setting
    double worst = 0;       // the cone's violation at the incumbent
  };
  // Columns x (n, integer), y (n, free), t; rows y_i - x_i = -a_i.
  Outcome solve(const ApexCone &m, int strategy) {
    Outcome o;
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "apex");
    const int n = m.n, cols = 2 * n + 1;
    std::vector<double> obj(size_t(cols), 0.0), lb(size_t(cols), -1.0), ub(size_t(cols), 2.0), rhs, val;
    std::vector<int> beg, cnt, ind;
    std::vector<char> sense(size_t(n), 'E'), ctype(size_t(cols), 'C');
    for (int i = 0; i < n; ++i) rhs.push_back(-m.a[size_t(i)]);
    for (int j = 0; j < cols; ++j) {
      beg.push_back(int(ind.size()));
      if (j < n) {
        ind.push_back(j);
        val.push_back(-1);
        ctype[size_t(j)] = 'I';
      } else if (j < 2 * n) {
        ind.push_back(j - n);
        val.push_back(1);
        obj[size_t(j)] = -m.c[size_t(j - n)];
        lb[size_t(j)] = -1e20;
        ub[size_t(j)] = 1e20;
      } else {
        obj[size_t(j)] = 1;
        lb[size_t(j)] = 0;
        ub[size_t(j)] = 1e20;
      }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    EXPECT_EQ(ZLVcopylp(env, lp, cols, n, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(ZLVcopyctype(env, lp, ctype.data()), 0);
    std::vector<int> qi;
    std::vector<double> qv;
    for (int j = n; j < cols; ++j) qi.push_back(j), qv.push_back(j < cols - 1 ? 1.0 : -1.0);
    EXPECT_EQ(ZLVaddqconstr(env, lp, 0, n + 1, 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(), "cone"), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    // The search runs on the presolved problem, whose quadratic row is the
    // cone: a node limit of 1 keeps it with its search, read after the
    // root; the solve then goes on to its end.
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 1), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    const ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    const MipSearchState *state = p != nullptr && p->mipdata != nullptr ? p->mipdata->search : nullptr;
    if (state != nullptr) {
      o.snapshot = state->miqcpstrat;
      o.landp = state->cuts.landp;
      const CutPool *pool = state->cutpool1;
      if (pool != nullptr && pool->active == nullptr && pool->parent != nullptr) pool = pool->parent;
      const int32_t *tc = pool != nullptr ? mipcpool_typecounts(pool) : nullptr;
      if (tc != nullptr) o.cone_cuts = tc[28];
    }
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    o.stat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &o.obj);
    std::vector<double> x(size_t(cols), 0.0);
    ZLVgetx(env, lp, x.data(), 0, cols - 1);
    double sq = 0;
    for (int j = n; j < 2 * n; ++j) sq += x[size_t(j)] * x[size_t(j)];
    o.worst = std::sqrt(sq) - x[size_t(cols - 1)];
    for (int i = 0; i < n; ++i) {
      o.worst = std::fmax(o.worst, std::fabs(x[size_t(i)] - std::round(x[size_t(i)])));
      o.worst = std::fmax(o.worst, std::fabs(x[size_t(n + i)] - x[size_t(i)] + m.a[size_t(i)]));
    }
    ZLVfreeprob(env, &lp);
    return o;
  }
  ZLVENVptr env = nullptr;
};

TEST_F(MiqcpAuto, WeakCutsGiveWayToContinuousRelaxations) {
  // Most-infeasible branching ends every search here at a point whose
  // integers are exact, which the 1e-6 check below asks for; other rules
  // (and the root's branching selection under pseudo-cost branching) may
  // end at an incumbent whose integer lies inside the integrality
  // tolerance but more than 1e-6 from its value.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_VARSEL, -1), 0);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const ApexCone m(6, seed);
    const double want = m.enumerate();
    for (int strategy : {0, 2}) {
      const Outcome o = solve(m, strategy);
      EXPECT_EQ(o.stat, 101) << seed << " " << strategy;
      EXPECT_NEAR(o.obj, want, 1e-5 * (1 + std::fabs(want))) << seed << " " << strategy;
      EXPECT_LE(o.worst, 1e-6) << seed << " " << strategy;
      // The automatic choice switches (its snapshot becomes 1); strategy 2
      // keeps the cuts under the same verdict.
      EXPECT_EQ(o.snapshot, strategy == 0 ? 1 : 2) << seed << " " << strategy;
      // Node problems that hold the quadratic rows carry no cone cuts.
      if (strategy == 0) {
        EXPECT_EQ(o.cone_cuts, 0) << seed;
      }
    }
  }
}

// At the default budget the root LP of an apex cone already lies on the
// cone: the loop ends in its first round without raising the bound, and
// the automatic lift-and-project setting (0) becomes -1; a setting of
// the caller's stays (2: 1 would leave after the root as any family at 1).
TEST_F(MiqcpAuto, RootLoopWithoutGainSwitchesLiftAndProjectOff) {
  ASSERT_EQ(ZLVsetintparam(env, 2186, 0), 0);
  const ApexCone m(6, 1);
  const double want = m.enumerate();
  for (int landp : {0, 2}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, landp), 0);
    mipsocpoa_reset_root_counters();
    const Outcome o = solve(m, 0);
    ConeRootCounters c{};
    mipsocpoa_root_counters(&c);
    EXPECT_EQ(o.stat, 101) << landp;
    EXPECT_NEAR(o.obj, want, 1e-5 * (1 + std::fabs(want))) << landp;
    EXPECT_EQ(c.runs, 1) << landp;
    EXPECT_EQ(c.continuous_solves, 0) << landp;
    EXPECT_EQ(o.landp, landp == 0 ? -1 : 2) << landp;
  }
}

}  // namespace
