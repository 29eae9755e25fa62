// MIQCPs whose quadratic rows the search approximates by cuts
// (ZLV_PARAM_MIQCPSTRAT 2): the node problems are linear, the rows enter
// as tangent and gradient cuts, integral points off the rows have the
// node's continuous relaxation solved. Optima against enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipsocpoa.h"
#include "zelvo/model/load.h"

namespace {

class MiqcpOuter : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  }
  void TearDown() override {
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    ZLVcloseZELVO(&env);
  }

  using Outcome = miqpgen::Outcome;
  Outcome solve(const miqpgen::Problem &p, int strategy) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    return miqpgen::mipopt(env, p);
  }
  // The search must prove the enumerated optimum (101, or 102 within the
  // gap tolerance: presolve is on) with a point that meets the rows, cone
  // and quadratic rows included, within 1e-6.
  void check(const miqpgen::Problem &p, const std::string &what) {
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    const Outcome got = solve(p, 2);
    ASSERT_EQ(got.status, 0) << what;
    if (!want.feasible) {
      // Infeasible or unbounded after a presolve with dual reductions.
      EXPECT_TRUE(got.stat == 103 || got.stat == 119) << what << ": " << got.stat;
      return;
    }
    ASSERT_TRUE(got.stat == 101 || got.stat == 102) << what;
    EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << what;
    EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << what;
    EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << what;
    EXPECT_LE(got.bound, got.obj + 1e-5 * (1 + std::fabs(got.obj))) << what;
  }
  // ||x_S|| <= h over integer members in [-1, 2], h continuous in [0, 20]:
  // min h + c'x under a covering row.
  static miqpgen::Problem cone_problem(int seed) {
    miqpgen::Lcg r(uint64_t(seed) * 7919);
    const int nint = 3 + seed % 2;
    miqpgen::Problem p;
    const int n = nint + 1;
    for (int j = 0; j < nint; ++j) {
      p.obj.push_back(0.1 * r.range(-5, 5));
      p.lb.push_back(-1);
      p.ub.push_back(2);
      p.ctype += (seed % 2 == 0 && j == 0) ? 'B' : 'I';
      if (p.ctype.back() == 'B') p.lb.back() = 0, p.ub.back() = 1;
    }
    p.obj.push_back(1.0);
    p.lb.push_back(0);
    p.ub.push_back(20);
    p.ctype += 'C';
    p.q.assign(size_t(n * n), 0.0);
    std::vector<double> a(size_t(n), 0.0);
    for (int j = 0; j < nint; ++j) a[size_t(j)] = r.range(1, 3);
    p.a.push_back(a);
    p.sense += 'G';
    p.rhs.push_back(2.5 + r.range(0, 3));
    miqpgen::QRow cone;
    for (int j = 0; j < nint; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(1.0);
    cone.qi.push_back(nint);
    cone.qj.push_back(nint);
    cone.qv.push_back(-1.0);
    p.qrows.push_back(cone);
    return p;
  }
  ZLVENVptr env = nullptr;
  CutList *list = nullptr;
};

// Convex quadratic rows (balls) beside integer and continuous columns, with
// a convex quadratic objective (node QPs with cuts) and with a linear one.
TEST_F(MiqcpOuter, QuadraticRowsMatchEnumeration) {
  struct Case {
    miqpgen::Shape shape;
    int seeds;
    bool linear;
  };
  const Case cases[] = {
      {{4, 0, true, true, 2, 1}, 3, true},  {{4, 2, true, true, 2, 1}, 2, true},
      {{3, 2, false, true, 2, 2}, 2, true}, {{6, 1, true, true, 3, 2}, 1, true},
      {{4, 2, true, true, 2, 1}, 2, false}, {{3, 2, false, true, 2, 2}, 1, false},
  };
  for (const Case &c : cases)
    for (int s = 1; s <= c.seeds; ++s) {
      miqpgen::Problem p = miqpgen::generate(uint64_t(s) * 17 + uint64_t(c.shape.nint), c.shape);
      if (c.linear) p.q.assign(p.q.size(), 0.0);
      check(p,
            std::string(c.linear ? "linear" : "quadratic") + " objective, int " + std::to_string(c.shape.nint) +
                " cont " + std::to_string(c.shape.ncont) + " seed " + std::to_string(s));
    }
}

// Second-order cone rows over integer members; with the head below 1 only
// x = 0 is in the cone and the covering row makes the problem infeasible.
TEST_F(MiqcpOuter, ConeRowsMatchEnumeration) {
  for (int seed = 1; seed <= 6; ++seed) check(cone_problem(seed), "cone seed " + std::to_string(seed));
  miqpgen::Problem p = cone_problem(2);
  p.ub.back() = 0.9;
  check(p, "infeasible cone");
}

// Continuous relaxations at the nodes (1) and cuts (2): the same optimum,
// also of the problem written as a maximisation.
TEST_F(MiqcpOuter, StrategiesAgree) {
  // No gap tolerance: each search proves its optimum.
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  miqpgen::Problem p = cone_problem(3);
  const Outcome a = solve(p, 1), b = solve(p, 2);
  ASSERT_EQ(a.stat, 101);
  ASSERT_EQ(b.stat, 101);
  EXPECT_NEAR(a.obj, b.obj, 1e-5 * (1 + std::fabs(a.obj)));
  p.objsen = -1;
  for (double &c : p.obj) c = -c;
  const Outcome m = solve(p, 2);
  ASSERT_EQ(m.stat, 101);
  EXPECT_NEAR(m.obj, -a.obj, 1e-5 * (1 + std::fabs(a.obj)));
  EXPECT_GE(m.bound, m.obj - 1e-5 * (1 + std::fabs(m.obj)));
}

// A second search of the same problem (presolve off, so the search state
// stays on it; a gap tolerance that ends the first search short of a proof,
// so the second one searches again) relaxes its quadratic rows by the
// strategy set for it, not by the one the first search used or decided:
// continuous relaxations under strategy 1 after a search with cuts, with
// the outcome of a first search.
TEST_F(MiqcpOuter, SecondSearchTakesTheStrategySetForIt) {
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.5);
  int st = 0;
  // min -x1 - 2 x2 - z over x1^2 + x2^2 <= 4 + z, x1 + x2 <= 2.5 z + 1.
  auto build = [&]() {
    ZLVLPptr lp = ZLVcreateprob(env, &st, "again");
    const double obj[] = {-1, -2, -1}, lb[] = {-3, -3, 0}, ub[] = {3, 3, 1};
    EXPECT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, "CCB", nullptr), 0);
    const int rb = 0, ri[] = {0, 1, 2}, qi[] = {0, 1}, li = 2;
    const double rv[] = {1, 1, -2.5}, rhs = 1, qv[] = {1, 1}, lv = -1;
    const char sense = 'L';
    EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &rb, ri, rv, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVaddqconstr(env, lp, 1, 2, 4.0, 'L', &li, &lv, qi, qi, qv, nullptr), 0);
    return lp;
  };
  auto run = [&](ZLVLPptr lp, int strategy, double *obj) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetobjval(env, lp, obj), 0);
    return ZLVgetstat(env, lp);
  };
  for (int first : {2, 0}) {
    const int second = 1;
    SCOPED_TRACE("strategy " + std::to_string(first) + " then " + std::to_string(second));
    ZLVLPptr fresh = build();
    double want = 0, got = 0, before = 0;
    const int want_stat = run(fresh, second, &want);
    ZLVfreeprob(env, &fresh);
    ZLVLPptr lp = build();
    ASSERT_EQ(run(lp, first, &before), 102);
    ASSERT_NE(lp->mipdata, nullptr);
    const MipSearchState *kept = lp->mipdata->search;
    const int stat = run(lp, second, &got);
    ASSERT_EQ(lp->mipdata->search, kept) << "the search state was not kept";
    EXPECT_EQ(mipsocpoa_wanted(env, lp), second == 2);
    // Under the wide gap tolerance an optimum counts as proved or as
    // within the tolerance by where the carried incumbent meets the tree.
    if (want_stat == 101 || want_stat == 102) {
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    } else {
      EXPECT_EQ(stat, want_stat);
    }
    EXPECT_NEAR(got, want, 1e-6);
    ZLVfreeprob(env, &lp);
  }
}

// The root loop's round budget (hidden 2186): at 1 every run solves the
// continuous relaxation before any round at an LP point, at 2 none does and
// a run stops after at most 15 rounds; every setting (0 the default) keeps
// the optimum, cones and balls alike.
TEST_F(MiqcpOuter, RootLoopBudget) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  for (int budget : {0, 1, 2}) {
    ASSERT_EQ(ZLVsetintparam(env, 2186, budget), 0);
    mipsocpoa_reset_root_counters();
    for (int seed = 1; seed <= 4; ++seed)
      check(cone_problem(seed), "budget " + std::to_string(budget) + " cone seed " + std::to_string(seed));
    miqpgen::Problem ball = miqpgen::generate(31, {4, 2, true, true, 2, 1});
    ball.q.assign(ball.q.size(), 0.0);
    check(ball, "budget " + std::to_string(budget) + " ball");
    ConeRootCounters c{};
    mipsocpoa_root_counters(&c);
    SCOPED_TRACE("budget " + std::to_string(budget));
    EXPECT_GE(c.runs, 4);
    EXPECT_EQ(c.runs, c.kept + c.dropped);
    if (budget == 1) {
      EXPECT_EQ(c.continuous_solves, c.runs);
    }
    if (budget == 2) {
      EXPECT_EQ(c.continuous_solves, 0);
      EXPECT_LE(c.rounds, 15 * c.runs);
    }
  }
  ZLVsetintparam(env, 2186, 0);
}

// A continuous relaxation without a point ends the search as infeasible
// even where the linear relaxation without the ball is unbounded:
// min -x0 with x1 >= 2 and x0^2 + x1^2 <= 1, x0 integer and free.
TEST_F(MiqcpOuter, InfeasibleRelaxationUnboundedLp) {
  for (int strategy : {1, 2}) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "empty");
    const double obj[] = {-1, 0}, lb[] = {-ZLV_INFBOUND, -ZLV_INFBOUND}, ub[] = {ZLV_INFBOUND, ZLV_INFBOUND};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, "IC", nullptr), 0);
    const int rbeg[] = {0}, rind[] = {1}, qi[] = {0, 1};
    const double rval[] = {1}, rhs[] = {2}, qv[] = {1, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, rhs, "G", rbeg, rind, rval, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 103) << "strategy " << strategy;
    ZLVfreeprob(env, &lp);
  }
}

// The road follows the strategy alone: outer approximation at 0 and 2,
// continuous relaxations at 1, for every row shape (rows the cuts could
// not describe are refused before the search); no quadratic row, no road.
TEST_F(MiqcpOuter, RoadChoice) {
  int st = 0;
  struct Case {
    std::vector<int> qi, qj;
    std::vector<double> qv;
    double headlb;
  };
  const Case cases[] = {
      {{0, 1}, {0, 1}, {1, 1}, 0},            // ball
      {{0, 1, 2}, {0, 1, 2}, {1, 1, -1}, 0},  // cone, head >= 0
      {{0, 1, 2}, {0, 1, 2}, {1, 1, -1}, -1},
      {{0, 1}, {0, 1}, {1, -1}, -1},          // x0^2 - x1^2 <= 1: not convex
      {{0, 0, 1}, {0, 1, 1}, {1, 3, 1}, 0},   // x0^2 + 3 x0 x1 + x1^2: not convex
  };
  for (int strategy : {0, 1, 2}) {
    ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
    for (const Case &c : cases) {
      ZLVLPptr lp = ZLVcreateprob(env, &st, "road");
      std::vector<double> obj(3, 0.0), lb{-5, -5, c.headlb}, ub(3, 5.0);
      ASSERT_EQ(ZLVnewcols(env, lp, 3, obj.data(), lb.data(), ub.data(), "IIC", nullptr), 0);
      EXPECT_FALSE(mipsocpoa_wanted(env, lp));
      const double rhs = c.qv.size() == 3 && c.qv[2] < 0 ? 0.0 : 1.0;
      ASSERT_EQ(ZLVaddqconstr(env, lp, 0, int(c.qv.size()), rhs, 'L', nullptr, nullptr, c.qi.data(), c.qj.data(),
                              c.qv.data(), nullptr),
                0);
      EXPECT_EQ(mipsocpoa_wanted(env, lp), strategy != 1) << "strategy " << strategy << " " << c.qv[1];
      ZLVfreeprob(env, &lp);
    }
  }
}

// The cuts at a point: the cone's tangent and a ball's gradient cut both
// cut the point off, hold at points of the rows and, in mode 2, support a
// row at a point on it.
TEST_F(MiqcpOuter, TangentAndGradientCuts) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "cuts");
  std::vector<double> obj(3, 0.0), lb{-5, -5, 0}, ub(3, 5.0);
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
  // x0^2 + 4 x1^2 <= x2^2 (a scaled cone) and (x0 - 1)^2 + x1^2 <= 1.
  const int ci[] = {0, 1, 2}, bi[] = {0, 1}, li[] = {0};
  const double cv[] = {1, 4, -1}, bv[] = {1, 1}, lv[] = {-2};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, ci, ci, cv, nullptr), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 0.0, 'L', li, lv, bi, bi, bv, nullptr), 0);
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0);
  const double off[] = {1.5, 1.0, 1.0};  // off both rows
  int32_t ncuts = 0, nviol = 0;
  ASSERT_EQ(mipsocpoa_separate_rows(env, lp, list, off, 1, &ncuts, &nviol), 0);
  ASSERT_EQ(ncuts, 2);
  EXPECT_EQ(nviol, 0);
  auto activity = [&](int32_t k, const double *x) {
    const CutRecord *r = list->rows[k];
    double a = 0;
    for (int32_t t = 0; t < r->nnz; ++t) a += r->values[t] * x[r->indices[t]];
    return a - r->rhs;
  };
  const double on[][3] = {{0, 0, 0}, {1, 0.5, 2}, {2, 0, 2}, {0.5, 0.3, 1}, {1, 1, 3}};
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_GT(activity(k, off), 1e-3) << "cut " << k;
    for (const auto &x : on) {
      const double cone = x[0] * x[0] + 4 * x[1] * x[1] - x[2] * x[2];
      const double ball = (x[0] - 1) * (x[0] - 1) + x[1] * x[1] - 1;
      if (cone <= 0 && ball <= 0) {
        EXPECT_LE(activity(k, x), 1e-12) << "cut " << k;
      }
    }
  }
  // At a point on both rows mode 1 finds nothing; mode 2 supports them.
  mipcpool_clearcutlist(env, list);
  const double at[] = {2.0, 0.0, 2.0};
  ASSERT_EQ(mipsocpoa_separate_rows(env, lp, list, at, 1, &ncuts, &nviol), 0);
  EXPECT_EQ(ncuts, 0);
  ASSERT_EQ(mipsocpoa_separate_rows(env, lp, list, at, 2, &ncuts, &nviol), 0);
  ASSERT_EQ(ncuts, 2);
  for (int32_t k = 0; k < 2; ++k) EXPECT_NEAR(activity(k, at), 0.0, 1e-12) << "cut " << k;
  ZLVfreeprob(env, &lp);
}

// The integral-node handler over cone and ball problems, one thread: the
// enumerated optimum; every call either finds its point on the rows or
// solves the node's continuous relaxation, and the relaxation decides the
// node whenever it ends optimal or infeasible.
TEST_F(MiqcpOuter, IntegralNodeHandler) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  mipsocpoa_reset_node_counters();
  for (int seed = 1; seed <= 6; ++seed) check(cone_problem(seed), "cone seed " + std::to_string(seed));
  for (int seed = 1; seed <= 2; ++seed) {
    miqpgen::Problem ball = miqpgen::generate(uint64_t(seed) * 17 + 4, {4, 2, true, true, 2, 1});
    ball.q.assign(ball.q.size(), 0.0);
    check(ball, "ball seed " + std::to_string(seed));
  }
  ConeNodeCounters c{};
  mipsocpoa_node_counters(&c);
  EXPECT_GT(c.calls, 0);
  EXPECT_GT(c.relaxations, 0);
  EXPECT_EQ(c.calls, c.on_rows + c.relaxations);
  EXPECT_LE(c.decided, c.relaxations);
}

// Integral node points off a ball whose relaxation is fractional: the
// relaxation decides those nodes, a fractional optimum being branched at
// its own point, and the search closes on every thread count well within
// a node limit on the same optimum. 8 integers in [-1, 2] and 4
// continuous columns in [-2, 2], min c'x under a knapsack row and
// sum (x_j - m_j)^2 <= r; presolve off, so the quadratic row is the
// search's own.
TEST_F(MiqcpOuter, BallSearchCloses) {
  mipsocpoa_reset_node_counters();
  uint64_t s = 8 * 131;
  auto range = [&](int lo, int hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((s >> 33) % uint64_t(hi - lo + 1));
  };
  const int nint = 8, cols = 12;
  miqpgen::Problem p;
  std::vector<double> a(static_cast<size_t>(cols), 0.0);
  double act = 0;
  for (int j = 0; j < cols; ++j) {
    p.obj.push_back(range(-6, 6));
    p.lb.push_back(j < nint ? -1 : -2);
    p.ub.push_back(2);
    a[size_t(j)] = range(0, 4);
    act += a[size_t(j)];
    p.ctype += j < nint ? 'I' : 'C';
  }
  p.q.assign(size_t(cols * cols), 0.0);
  p.a.push_back(a);
  p.sense = "L";
  p.rhs = {std::floor(act / 3)};
  miqpgen::QRow ball;
  double c = 0;
  for (int j = 0; j < cols; ++j) {
    const double m = 0.5 * range(-1, 2);
    ball.qi.push_back(j), ball.qj.push_back(j), ball.qv.push_back(1.0);
    ball.lind.push_back(j), ball.lval.push_back(-2 * m);
    c += m * m;
  }
  ball.rhs = 0.3 + 0.25 * cols - c;
  p.qrows.push_back(ball);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 5000);
  double first = 0;
  for (int threads : {1, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    const Outcome o = solve(p, 2);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.stat, 101);
    EXPECT_LE(miqpgen::violation(p, o.x, 1e-5), 1e-6);
    if (threads == 1) first = o.obj;
    EXPECT_NEAR(o.obj, first, 1e-5 * (1 + std::fabs(first)));
  }
  ConeNodeCounters nc{};
  mipsocpoa_node_counters(&nc);
  EXPECT_GT(nc.decided, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL);
}

// A one-member cone |x0| <= h is described exactly by the set-up's cuts
// +-x0 - h <= 0: an integral node point lies on it and is taken without
// any continuous solve at the node. min h - 0.1 x0 with 2 x0 >= 5,
// x0 integer in [0, 4]: x0 = 3, h = 3.
TEST_F(MiqcpOuter, PointOnTheConeNeedsNoRelaxation) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  miqpgen::Problem p;
  p.obj = {-0.1, 1.0};
  p.lb = {0, 0};
  p.ub = {4, 20};
  p.ctype = "IC";
  p.q.assign(4, 0.0);
  p.a.push_back({2.0, 0.0});
  p.sense = "G";
  p.rhs = {5.0};
  miqpgen::QRow cone;
  cone.qi = {0, 1};
  cone.qj = {0, 1};
  cone.qv = {1.0, -1.0};
  p.qrows.push_back(cone);
  mipsocpoa_reset_node_counters();
  const Outcome o = solve(p, 2);
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.stat, 101);
  EXPECT_NEAR(o.obj, 2.7, 1e-6);
  ConeNodeCounters c{};
  mipsocpoa_node_counters(&c);
  EXPECT_GT(c.calls, 0);
  EXPECT_EQ(c.on_rows, c.calls);
  EXPECT_EQ(c.relaxations, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
}

// Completion of a candidate: a point on the cone (within a hundredth of
// the feasibility tolerance) stays as it is; one off it has its integer
// column fixed where it is within the integrality tolerance of an integer
// and the rest from the relaxation; an infeasible completion is no
// solution. min h over x0^2 + x1^2 <= h^2, x0 integer in [0, 3], x1 in
// [1, 2].
TEST_F(MiqcpOuter, CompleteSolution) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "complete");
  const double obj[] = {0, 0, 1}, lb[] = {0, 1, 0}, ub[] = {3, 2, 20};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, "ICC", nullptr), 0);
  const int qi[] = {0, 1, 2};
  const double qv[] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
  struct Case {
    double x[3];
    int32_t feasible, unchanged;
    double want[3];
  };
  const double r5 = std::sqrt(5.0);
  const Case cases[] = {
      {{2, 1, r5 + 5e-9}, 1, 1, {2, 1, r5 + 5e-9}},  // on the cone
      {{2 + 1e-7, 1.5, 1}, 1, 0, {2, 1, r5}},        // x0 fixed at 2
      {{2.4, 1.5, 1}, 1, 0, {0, 1, 1}},              // x0 not near an integer: free
  };
  // x0 at 0 is flat for h = sqrt(x0^2 + 1): barrier accuracy there.
  const double xtol[] = {1e-6, 1e-6, 1e-3};
  for (int k = 0; k < 3; ++k) {
    const Case &c = cases[k];
    double x[3] = {c.x[0], c.x[1], c.x[2]}, objective = 0;
    int32_t stop = -1, feasible = -1, unchanged = -1;
    ASSERT_EQ(mipsocpoa_complete_solution(env, nullptr, nullptr, lp, lp, x, &objective, &stop, &feasible, &unchanged), 0);
    SCOPED_TRACE(c.x[0]);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(feasible, c.feasible);
    EXPECT_EQ(unchanged, c.unchanged);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], c.want[j], xtol[k]) << j;
    if (!c.unchanged) {
      EXPECT_NEAR(objective, c.want[2], 1e-6);
    }
  }
  // x0 fixed at 3 needs h >= sqrt(10) > 3: infeasible.
  ASSERT_EQ(ZLVchgbds(env, lp, 1, (const int[]){2}, "U", (const double[]){3.0}), 0);
  double x[3] = {3, 1.5, 1}, objective = 0;
  int32_t stop = -1, feasible = -1, unchanged = -1;
  ASSERT_EQ(mipsocpoa_complete_solution(env, nullptr, nullptr, lp, lp, x, &objective, &stop, &feasible, &unchanged), 0);
  EXPECT_EQ(feasible, 0);
  EXPECT_EQ(stop, 0);
  ZLVfreeprob(env, &lp);
}

// The continuous copy's time limit: while x0 (integer) is free at the
// node, never below 95.367431640625 ticks; none once it is fixed. A copy
// of other columns takes no cuts.
TEST_F(MiqcpOuter, CopyLimitAndCuts) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "copylimit");
  const double obj[] = {0, 0, 1}, lb[] = {0, 1, 0}, ub[] = {3, 2, 20};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, "ICC", nullptr), 0);
  ZLVLPptr other = ZLVcreateprob(env, &st, "other");
  ASSERT_EQ(ZLVnewcols(env, other, 2, obj, lb, ub, "IC", nullptr), 0);
  EXPECT_EQ(mipsocpoa_copy_cuts(env, nullptr, nullptr, lp, nullptr, other, 0), 1004);
  ZLVfreeprob(env, &other);
  const double fixed_lb[] = {2, 1, 0}, fixed_ub[] = {2, 2, 20};
  ASSERT_EQ(ZLVgetnumcols(env, lp), 3);
  EXPECT_EQ(mipsocpoa_copy_tick_limit(env, nullptr, lp, lb, ub), 95.367431640625);
  EXPECT_EQ(mipsocpoa_copy_tick_limit(env, nullptr, lp, fixed_lb, fixed_ub), 0.0);
  ZLVfreeprob(env, &lp);
}

// The acceptance completes a candidate off the cone x0^2 + x1^2 <= h^2
// (x0 integer, min h): its integer column stays, the continuous ones come
// from the relaxation over the cone, and the completed point is stored;
// one that no completion brings onto the cone is refused.
TEST_F(MiqcpOuter, CandidateOffTheConeIsCompleted) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "accept");
  const double obj[] = {0, 0, 1}, lb[] = {0, 1, 0}, ub[] = {3, 2, 20};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, "ICC", nullptr), 0);
  const int qi[] = {0, 1, 2};
  const double qv[] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
  MipIncumbentStore *store = nullptr;
  ASSERT_EQ(mipincum_store_setup(&store, env, lp), 0);
  struct Case {
    double x[3];
    int32_t accepted;
    double want[3];
  };
  const double r5 = std::sqrt(5.0);
  const Case cases[] = {
      {{2, 1.5, 0}, 1, {2, 1, r5}},  // completed: x1 to its bound, h the norm
      {{3, 1, 1}, 0, {}},            // with h <= 3 below sqrt(10): none
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x[0]);
    if (c.x[0] == 3) {
      ASSERT_EQ(ZLVchgbds(env, lp, 1, (const int[]){2}, "U", (const double[]){3.0}), 0);
    }
    double vals[3] = {c.x[0], c.x[1], c.x[2]};
    MipAcceptLp L{vals, 0, nullptr};
    int32_t accepted = -1, pool = 0, reason = 0;
    double stored = 0;
    ASSERT_EQ(mipincum_check_original(nullptr, store, lp, &L, nullptr, 1, c.x[2], 1, 2, 3, nullptr, 0, &stored,
                                      nullptr, 0, 0, env, lp, nullptr, 6, 0, &accepted, &pool, &reason),
              0);
    EXPECT_EQ(accepted, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(reason, 5);
      continue;
    }
    EXPECT_NEAR(stored, r5, 1e-6);
    const MipSolution &sol = store->record->solution;
    ASSERT_EQ(sol.x_len, 3);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(sol.x[j], c.want[j], 1e-6) << j;
  }
  mipincum_store_free(env, &store);
  ZLVfreeprob(env, &lp);
}

// The continuous relaxation under node bounds that fix an indicator column
// at its active value obeys the indicator's condition: min -x over
// x^2 <= 16 with z = 1 => x <= 1 ends at x = 1 with z fixed at 1, at x = 4
// with z free, and is infeasible with z fixed at 1 and x >= 2.
TEST_F(MiqcpOuter, RelaxationObeysFixedIndicators) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "indcopy");
  const double obj[] = {-1, 0}, lb[] = {0, 0}, ub[] = {5, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, "CB", nullptr), 0);
  const int qi[] = {0};
  const double qv[] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 16.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 0, 0, 'L', 1.0, -1, nullptr), 0);
  lp->lpdata->indset = set;
  struct Case {
    double zlb, xlb;
    int32_t stat;
    double x;
  };
  const Case cases[] = {{1, 0, 1, 1.0}, {0, 0, 1, 4.0}, {1, 2, 3, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.zlb * 10 + c.xlb);
    const int idx[] = {0, 1};
    const double low[] = {c.xlb, c.zlb};
    ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, "LL", low), 0);
    double x[2] = {0, 0}, objective = 0;
    int32_t stat = 0;
    ASSERT_EQ(mipsocpoa_solve_qcp_copy(env, nullptr, nullptr, lp, lp, x, &objective, &stat), 0);
    EXPECT_EQ(stat, c.stat);
    if (c.stat == 1) {
      EXPECT_NEAR(x[0], c.x, 1e-6);
      EXPECT_NEAR(objective, -c.x, 1e-6);
    }
  }
  ZLVfreeprob(env, &lp);
}

// Hidden 1017 set explicitly (the limit mode of the node LPs): the
// lazy-row step then solves a node first, and a node QCP solved by the
// barrier (no basis) counted as unsolved there, so that every integral
// node was branched and the searches over continuous relaxations ended
// infeasible. Under 1017 = 3 the node LPs may also stop early at the
// cutoff; with a completed incumbent at the root (seed 1, strategies 0
// and 2) a wrong early stop there cut off the nodes holding the optimum.
// Every strategy reaches the enumerated optimum.
TEST_F(MiqcpOuter, Hidden1017KeepsTheOptimum) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  for (int seed = 1; seed <= 4; ++seed) {
    const miqpgen::Problem p = cone_problem(seed);
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    for (int v : {1, 3})
      for (int strategy : {0, 1, 2}) {
        SCOPED_TRACE(seed * 100 + v * 10 + strategy);
        ASSERT_EQ(ZLVsetintparam(env, 1017, v), 0);
        const Outcome got = solve(p, strategy);
        ASSERT_EQ(ZLVsetintparam(env, 1017, 0), 0);
        ASSERT_EQ(got.status, 0);
        ASSERT_TRUE(got.stat == 101 || got.stat == 102) << got.stat;
        EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective)));
        EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6);
      }
  }
}

// The covering row of the cone family as a lazy constraint, so that the
// lazy-row loop runs after the cone handler at integral nodes. Optima
// against enumeration with the row. (In this family the loop's solves have
// not been seen to leave an integral point off the cone.)
TEST_F(MiqcpOuter, LazyCoveringRowKeepsTheOptimum) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  for (int seed = 1; seed <= 8; ++seed) {
    const miqpgen::Problem p = cone_problem(seed);
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    miqpgen::Problem q = p;
    q.a.clear();
    q.sense.clear();
    q.rhs.clear();
    for (int strategy : {0, 2}) {
      const std::string what = "cone seed " + std::to_string(seed) + " strategy " + std::to_string(strategy);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &st, "lazy");
      ASSERT_EQ(miqpgen::load(env, lp, q), 0) << what;
      std::vector<int> ind;
      std::vector<double> val;
      for (size_t j = 0; j < p.a[0].size(); ++j)
        if (p.a[0][j] != 0.0) ind.push_back(int(j)), val.push_back(p.a[0][j]);
      const ZLVNNZ beg = 0;
      ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, ZLVNNZ(ind.size()), p.rhs.data(), p.sense.c_str(), &beg, ind.data(),
                                      val.data(), nullptr),
                0)
          << what;
      ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
      ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
      ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
      ASSERT_TRUE(want.feasible) << what;
      EXPECT_NO_FATAL_FAILURE(miqpgen::expect_solved_at(env, lp, p, want.objective, what));
      ZLVfreeprob(env, &lp);
    }
  }
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 1e-4);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 1e-6);
}

// The covering row of the cone family from a legacy lazy-constraint
// callback, which the acceptance check does not ask: the cone handler
// hands its points back to the lazy-constraint loop instead of offering
// them. Before, the root offered x = 0 (objective 0) and the search ended
// 101 there.
struct CoverRow {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs = 0;
  int n = 0;
  int calls = 0;
};
int cover_callback(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  auto *c = static_cast<CoverRow *>(handle);
  *useraction = 0;
  ++c->calls;
  std::vector<double> x(size_t(c->n));
  if (ZLVgetcallbacknodex(env, cbdata, wherefrom, x.data(), 0, c->n - 1) != 0) return 1;
  double a = 0;
  for (size_t t = 0; t < c->ind.size(); ++t) a += c->val[t] * x[size_t(c->ind[t])];
  if (a < c->rhs - 1e-6) {
    if (ZLVcutcallbackadd(env, cbdata, wherefrom, int(c->ind.size()), c->rhs, 'G', c->ind.data(), c->val.data(), 0) !=
        0)
      return 1;
    *useraction = 2;
  }
  return 0;
}
TEST_F(MiqcpOuter, LegacyLazyCallbackKeepsTheOptimum) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  // The callback reads the model's columns.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  for (int seed = 1; seed <= 8; ++seed) {
    const miqpgen::Problem p = cone_problem(seed);
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    miqpgen::Problem q = p;
    q.a.clear();
    q.sense.clear();
    q.rhs.clear();
    for (int strategy : {0, 1, 2}) {
      const std::string what = "cone seed " + std::to_string(seed) + " strategy " + std::to_string(strategy);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &st, "lazycb");
      ASSERT_EQ(miqpgen::load(env, lp, q), 0) << what;
      CoverRow row;
      row.n = int(p.obj.size());
      row.rhs = p.rhs[0];
      for (size_t j = 0; j < p.a[0].size(); ++j)
        if (p.a[0][j] != 0.0) row.ind.push_back(int(j)), row.val.push_back(p.a[0][j]);
      ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, cover_callback, &row), 0);
      ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
      ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
      ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
      ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr);
      EXPECT_GT(row.calls, 0) << what;
      EXPECT_NO_FATAL_FAILURE(miqpgen::expect_solved_at(env, lp, p, want.objective, what));
      ZLVfreeprob(env, &lp);
    }
  }
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 1e-4);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 1e-6);
}

// Generated ball problems under legacy callbacks. A candidate off the
// quadratic rows is completed inside the acceptance check by a continuous
// solve with its integer columns fixed; the completed point must be shown
// to a lazy-constraint or incumbent callback before it is taken. Before,
// it was taken unseen: with the linear rows only from a lazy-constraint
// callback, seed 7 (strategies 0 and 2) stored a point breaking a callback
// row by 1.85; with the rows in the model and an incumbent callback, most
// seeds stored points the callback never saw. Every stored solution meets
// the callback's rows or was shown to the incumbent callback, and the
// optimum is the one of the model with the rows in it. An integral point
// of the node's continuous relaxation that the cone handler hands back is
// the point the lazy-constraint callback sees next (before, the lazy loop
// solved the node LP again and the callback saw the LP's point, off the
// quadratic rows), and the node objective it reads is that point's (it
// was the LP's), as is the integer feasibility it asks for (the query
// used to put the LP's point in its place).
struct ModelRows {
  const miqpgen::Problem *p = nullptr;
  const miqpgen::Problem *quad = nullptr;  // the model without the callback's rows
  int calls = 0;
  int64_t handed = 0;        // relaxation points the cone handler handed back so far
  int after_handed = 0;      // lazy calls right after such a hand-back
  int after_handed_off = 0;  // ... at a point off the quadratic rows
  int objective_off = 0;     // lazy calls whose node objective is not that of the node's point
  int point_moved = 0;       // ... whose node point the integer feasibility query changed
  ZLVLPptr user = nullptr;   // the model the incumbent callback's points map back to
  std::vector<std::vector<double>> shown;  // points the incumbent callback saw
  int shown_off = 0;                        // ... off the quadratic rows
};
double row_violation(const miqpgen::Problem &p, size_t i, const std::vector<double> &x) {
  double act = 0;
  for (size_t j = 0; j < x.size(); ++j) act += p.a[i][j] * x[j];
  return p.sense[i] == 'L' ? act - p.rhs[i] : p.rhs[i] - act;
}
int rows_callback(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  auto *c = static_cast<ModelRows *>(handle);
  const miqpgen::Problem &p = *c->p;
  *useraction = 0;
  ++c->calls;
  std::vector<double> x(size_t(p.cols()));
  if (ZLVgetcallbacknodex(env, cbdata, wherefrom, x.data(), 0, p.cols() - 1) != 0) return 1;
  double z = 0, cx = 0;
  if (ZLVgetcallbacknodeobjval(env, cbdata, wherefrom, &z) != 0) return 1;
  for (size_t j = 0; j < x.size(); ++j) cx += p.obj[j] * x[j];
  if (std::fabs(z - cx) > 1e-6 * (1 + std::fabs(cx))) ++c->objective_off;
  // The integer feasibility query (where the node LP has a solution)
  // leaves that point in place.
  std::vector<int> feas(x.size());
  std::vector<double> again(x.size());
  const int fs = ZLVgetcallbacknodeintfeas(env, cbdata, wherefrom, feas.data(), 0, p.cols() - 1);
  if (fs != 0 && fs != 1217) return 1;
  if (fs == 0 && ZLVgetcallbacknodex(env, cbdata, wherefrom, again.data(), 0, p.cols() - 1) != 0) return 1;
  if (fs == 0 && again != x) ++c->point_moved;
  ConeNodeCounters nc{};
  mipsocpoa_node_counters(&nc);
  if (c->quad != nullptr && nc.handed > c->handed) {
    c->handed = nc.handed;
    ++c->after_handed;
    if (miqpgen::violation(*c->quad, x, 1e-5) > 1e-6) ++c->after_handed_off;
  }
  for (size_t i = 0; i < p.a.size(); ++i) {
    if (row_violation(p, i, x) <= 1e-6) continue;
    std::vector<int> ind;
    std::vector<double> val;
    for (size_t j = 0; j < x.size(); ++j)
      if (p.a[i][j] != 0.0) ind.push_back(int(j)), val.push_back(p.a[i][j]);
    if (ZLVcutcallbackadd(env, cbdata, wherefrom, int(ind.size()), p.rhs[i], p.sense[i], ind.data(), val.data(), 0) !=
        0)
      return 1;
    *useraction = 2;
  }
  return 0;
}
int shown_callback(ZLVCENVptr env, void *, int, void *handle, double, double *x, int *feasible, int *useraction) {
  auto *c = static_cast<ModelRows *>(handle);
  ++c->calls;
  // The point is in the searched problem's space: the presolved problem
  // that holds the quadratic rows as cones. The model's columns come back
  // through the uncrush.
  std::vector<double> model(size_t(c->p->cols()));
  if (ZLVuncrushx(env, c->user, model.data(), x) != 0) return 1;
  c->shown.push_back(model);
  if (c->quad != nullptr && miqpgen::violation(*c->quad, c->shown.back(), 1e-5) > 1e-6) ++c->shown_off;
  *feasible = 1;
  *useraction = 0;
  return 0;
}
TEST_F(MiqcpOuter, LegacyCallbacksSeeCompletedPoints) {
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  // Presolve off: the lazy-constraint callback reads the model's columns.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  const miqpgen::Shape shape{3, 2, false, true, 2, 2};
  int handed_calls = 0;
  for (bool lazy : {true, false})
    for (int seed = 1; seed <= (lazy ? 10 : 4); ++seed) {
      miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 31 + 3, shape);
      std::fill(p.q.begin(), p.q.end(), 0.0);
      const miqpgen::Result want = miqpgen::enumerate(env, p);
      miqpgen::Problem q = p;
      if (lazy) {
        q.a.clear();
        q.sense.clear();
        q.rhs.clear();
      }
      for (int strategy : {0, 1, 2}) {
        const std::string what = std::string(lazy ? "lazy" : "incumbent") + " seed " + std::to_string(seed) +
                                 " strategy " + std::to_string(strategy);
        int st = 0;
        ZLVLPptr lp = ZLVcreateprob(env, &st, "callbacks");
        ASSERT_EQ(miqpgen::load(env, lp, q), 0) << what;
        ModelRows rows;
        rows.p = &p;
        rows.quad = &q;
        rows.user = lp;
        mipsocpoa_reset_node_counters();
        if (lazy) ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, rows_callback, &rows), 0);
        else ASSERT_EQ(ZLVsetincumbentcallbackfunc(env, shown_callback, &rows), 0);
        ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
        ASSERT_EQ(ZLVmipopt(env, lp), 0) << what;
        ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr);
        ZLVsetincumbentcallbackfunc(env, nullptr, nullptr);
        EXPECT_GT(rows.calls, 0) << what;
        handed_calls += rows.after_handed;
        EXPECT_EQ(rows.after_handed_off, 0) << what << ": the lazy callback saw the LP's point";
        EXPECT_EQ(rows.objective_off, 0) << what << ": the node objective is not the node point's";
        EXPECT_EQ(rows.point_moved, 0) << what << ": the integer feasibility query moved the node point";
        EXPECT_EQ(rows.shown_off, 0) << what << ": the incumbent callback saw a point off the quadratic rows";
        if (!want.feasible) {
          EXPECT_EQ(ZLVgetstat(env, lp), 103) << what;
        } else {
          EXPECT_NO_FATAL_FAILURE(miqpgen::expect_solved_at(env, lp, p, want.objective, what));
        }
        std::vector<double> x(size_t(p.cols()));
        const int stored = ZLVgetsolnpoolnumsolns(env, lp);
        for (int k = 0; k < stored; ++k) {
          ASSERT_EQ(ZLVgetsolnpoolx(env, lp, k, x.data(), 0, p.cols() - 1), 0) << what;
          for (size_t i = 0; i < p.a.size(); ++i)
            EXPECT_LE(row_violation(p, i, x), 1e-6) << what << " pool " << k << " row " << i;
          if (lazy) continue;
          double nearest = 1e75;
          for (const std::vector<double> &y : rows.shown) {
            double d = 0;
            for (size_t j = 0; j < x.size(); ++j) d = std::max(d, std::fabs(x[j] - y[j]));
            nearest = std::min(nearest, d);
          }
          EXPECT_LE(nearest, 1e-9) << what << " pool " << k << " was not shown to the incumbent callback";
        }
        ZLVfreeprob(env, &lp);
      }
    }
  EXPECT_GT(handed_calls, 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 1e-4);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 1e-6);
}

// The relaxation solve's settings: a ball (x0 - 1)^2 + x1^2 <= 1 under
// min -x0 - x1, solved with the user's ADVIND, PREIND, AGGIND and limits
// replaced for the solve (the barrier's progress callback reads them) and
// restored after it; a positive tick limit below DETTILIM stops the run.
TEST_F(MiqcpOuter, BarrierSolveSettings) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "barsolve");
  const double obj[] = {-1, -1}, lb[] = {-5, -5}, ub[] = {5, 5};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const int qi[] = {0, 1}, li[] = {0};
  const double qv[] = {1, 1}, lv[] = {-2};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 0.0, 'L', li, lv, qi, qi, qv, nullptr), 0);
  struct Seen {
    ZLVINT advind = -1, preind = -1, aggind = -1, reduce = -1;
    int calls = 0;
  } seen;
  auto cb = [](ZLVCENVptr e, void *, int, void *h) -> int {
    auto *s = static_cast<Seen *>(h);
    ++s->calls;
    ZLVgetintparam(e, ZLV_PARAM_ADVIND, &s->advind);
    ZLVgetintparam(e, ZLV_PARAM_PREIND, &s->preind);
    ZLVgetintparam(e, ZLV_PARAM_AGGIND, &s->aggind);
    ZLVgetintparam(e, ZLV_PARAM_REDUCE, &s->reduce);
    return 0;
  };
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, cb, &seen), 0);
  const int ints[] = {ZLV_PARAM_ADVIND, ZLV_PARAM_PREIND, ZLV_PARAM_AGGIND, ZLV_PARAM_REDUCE};
  const ZLVINT user[] = {2, 0, 0, 2};
  for (int k = 0; k < 4; ++k) ASSERT_EQ(ZLVsetintparam(env, ints[k], user[k]), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 1e6), 0);
  int32_t resolved = -1;
  ASSERT_EQ(mipsocpoa_barrier_solve(env, lp, &resolved, 0.0), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double v = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &v), 0);
  EXPECT_NEAR(v, -1 - std::sqrt(2.0), 1e-6);
  EXPECT_EQ(resolved, 0);
  ASSERT_GT(seen.calls, 0);
  EXPECT_EQ(seen.advind, 0);
  EXPECT_EQ(seen.preind, 1);
  EXPECT_EQ(seen.aggind, 1);
  EXPECT_EQ(seen.reduce, 3);
  for (int k = 0; k < 4; ++k) {
    ZLVINT got = -1;
    ASSERT_EQ(ZLVgetintparam(env, ints[k], &got), 0);
    EXPECT_EQ(got, user[k]) << ints[k];
  }
  ASSERT_EQ(mipsocpoa_barrier_solve(env, lp, &resolved, 1e-9), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 25);
  double lim = 0;
  ASSERT_EQ(ZLVgetdblparam(env, ZLV_PARAM_DETTILIM, &lim), 0);
  EXPECT_EQ(lim, 1e6);
  EXPECT_EQ(mipsocpoa_barrier_solve(env, nullptr, &resolved, 0.0), 1004);
  ZLVsetlpcallbackfunc(env, nullptr, nullptr);
  ZLVfreeprob(env, &lp);
}

// The rows' check at a point: a scaled cone by its norm measure, a ball
// with a linear part by its activity, both within a hundredth of the
// feasibility tolerance.
TEST_F(MiqcpOuter, RowsHoldAtAPoint) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "hold");
  std::vector<double> obj(3, 0.0), lb{-5, -5, 0}, ub(3, 5.0);
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
  // x0^2 + 4 x1^2 <= 9 x2^2 and (x0 - 1)^2 + x1^2 <= 1.
  const int ci[] = {0, 1, 2}, bi[] = {0, 1}, li[] = {0};
  const double cv[] = {1, 4, -9}, bv[] = {1, 1}, lv[] = {-2};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, ci, ci, cv, nullptr), 0);
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 0.0, 'L', li, lv, bi, bi, bv, nullptr), 0);
  double t = 0;
  ASSERT_EQ(ZLVgetdblparam(env, ZLV_PARAM_EPRHS, &t), 0);
  struct Case {
    double x[3];
    bool hold;
  };
  // (2, 0): the cone needs x2 >= 2/3, the ball is tight.
  const Case cases[] = {
      {{2, 0, 2.0 / 3}, true},
      {{2, 0, 2.0 / 3 - 0.5 * t / 300}, true},  // norm short by t/200
      {{2, 0, 2.0 / 3 - 2 * t / 300}, false},   // by 2t/100
      {{2 + 0.2 * t / 100, 0, 1}, true},        // ball over by 0.4t/100
      {{2 + t / 100, 0, 1}, false},             // ball over by 2t/100
  };
  for (const Case &c : cases) EXPECT_EQ(mipsocp_check_point(env, lp, c.x), c.hold) << c.x[0] << " " << c.x[2];
  ZLVfreeprob(env, &lp);
}

}  // namespace

namespace {

void collect_line(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// The root's cone rounds (an integral root point off the cone, whose cuts
// go into the root LP before the next round) each write a line of the open
// root below the root line's header; the searches still end at the
// enumerated optimum.
TEST_F(MiqcpOuter, RootConeRoundsInTheNodeLog) {
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2), 0);
  // No gap tolerance: each search proves its optimum.
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &logch), 0);
  int with_rounds = 0;
  for (int seed = 20; seed < 26; ++seed) {
    const miqpgen::Problem p = cone_problem(seed);
    std::string log;
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect_line), 0);
    const Outcome o = solve(p, 2);
    ZLVdelfuncdest(env, results, &log, collect_line);
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    EXPECT_EQ(o.stat, 101) << seed;
    EXPECT_NEAR(o.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << seed;
    int open_root = 0, headers = 0;
    for (size_t at = log.find("\n      0     1 "); at != std::string::npos; at = log.find("\n      0     1 ", at + 1))
      ++open_root;
    for (size_t at = log.find("   Node  Left"); at != std::string::npos; at = log.find("   Node  Left", at + 1))
      ++headers;
    EXPECT_LE(headers, 1) << log;
    if (open_root > 1) ++with_rounds;
  }
  EXPECT_GT(with_rounds, 0);
}

// A semi-continuous column in a MIQCP: the search runs on the linearised
// working copy, which keeps the quadratic row. max 0.5 x0 + x1 over
// x0^2 + x1^2 <= 10, x0 semi-continuous in [2, 4], x1 integer in [0, 3]:
// the continuous optimum (x0 = 1, x1 = 3) is cut off, the optimum is
// x0 = sqrt(6), x1 = 2. Both strategies, with and without presolve.
TEST_F(MiqcpOuter, SemiContinuousColumnThroughTheWorkingCopy) {
  double best = -1e30;
  for (int x1 = 0; x1 <= 3; ++x1) {
    const double top = std::fmin(4.0, std::sqrt(10.0 - x1 * x1));
    best = std::fmax(best, (top >= 2.0 ? 0.5 * top : 0.0) + x1);
  }
  ASSERT_NEAR(best, 0.5 * std::sqrt(6.0) + 2, 1e-12);
  for (int strategy : {0, 2})
    for (int pre : {1, 0}) {
      SCOPED_TRACE("strategy " + std::to_string(strategy) + " presolve " + std::to_string(pre));
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &st, "semiqc");
      ASSERT_EQ(st, 0);
      const double obj[2] = {0.5, 1}, lb[2] = {2, 0}, ub[2] = {4, 3};
      ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, "SI", nullptr), 0);
      ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
      const int qi[2] = {0, 1};
      const double qv[2] = {1, 1};
      ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 10.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, pre), 0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      // 102: the outer approximation closes within the gap tolerance.
      const int stat = ZLVgetstat(env, lp);
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0, x[2] = {0, 0};
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_NEAR(z, best, 1e-5);
      ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
      EXPECT_NEAR(x[1], 2, 1e-6);
      EXPECT_TRUE(x[0] <= 1e-6 || (x[0] >= 2 - 1e-6 && x[0] <= 4 + 1e-6)) << x[0];
      EXPECT_LE(x[0] * x[0] + x[1] * x[1], 10 + 1e-5);
      EXPECT_EQ(ZLVgetnumcols(env, lp), 2);
      EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 1);
      ZLVfreeprob(env, &lp);
    }
}

// min h + c'x over eight integers in [-1, 2] under a covering row and
// ||x|| <= h, presolve on (the cone disaggregated) and one thread: cuts
// at the root hold at the optimum 0.736068 (x1 = x2 = -1), and the search
// with outer approximation must reach what the continuous road reaches,
// with strong branching solved out (STRONGITLIM large) and stopped at its
// iteration limit alike. The limited trials' children that fix x1 at -1
// carry its cost in the objective constant; a trial that left it out gave
// the down child of x1 a bound of 1.072 (its LP has 0.572) and the search
// pruned the optimum.
class MiqcpStrongBound : public MiqcpOuter {
 protected:
  double solve_cone8(int strategy, long strongitlim) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    if (strongitlim > 0) {
      EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_STRONGITLIM, strongitlim), 0);
    }
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "cone8");
    const int n = 8, cols = n + 1;
    // The integer costs and covering coefficients of the cone benchmark's
    // eight-column model.
    uint64_t s = uint64_t(n) * 7919;
    auto range = [&](int lo, int hi) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return lo + int((s >> 33) % uint64_t(hi - lo + 1));
    };
    std::vector<double> obj(static_cast<size_t>(cols), 0.0), lb(static_cast<size_t>(cols), -1.0),
        ub(static_cast<size_t>(cols), 2.0), val;
    std::vector<int> beg, cnt, ind;
    double act = 0;
    for (int j = 0; j < n; ++j) {
      obj[size_t(j)] = 0.1 * range(-5, 5);
      const double a = range(1, 3);
      act += a;
      beg.push_back(int(ind.size()));
      ind.push_back(0);
      val.push_back(a);
      cnt.push_back(1);
    }
    obj[size_t(n)] = 1.0;
    lb[size_t(n)] = 0.0;
    ub[size_t(n)] = 100.0;
    beg.push_back(int(ind.size()));
    cnt.push_back(0);
    const double rhs = std::floor(act / 4) + 0.5;
    const char sense = 'G';
    EXPECT_EQ(ZLVcopylp(env, lp, cols, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(ZLVcopyctype(env, lp, "IIIIIIIIC"), 0);
    std::vector<int> qi;
    std::vector<double> qv;
    for (int j = 0; j <= n; ++j) qi.push_back(j), qv.push_back(j < n ? 1.0 : -1.0);
    EXPECT_EQ(ZLVaddqconstr(env, lp, 0, cols, 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(), "cone"), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    // Optimal, the gap closed or within its tolerance: the incumbent's
    // objective comes from barrier solves accurate to about 1e-8, so which
    // of the two the last node reaches depends on their rounding.
    const int stat = ZLVgetstat(env, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    ZLVfreeprob(env, &lp);
    return z;
  }
};

TEST_F(MiqcpStrongBound, SolvedOutStrongBranchingKeepsTheOptimum) {
  const double want = solve_cone8(1, 0);
  EXPECT_NEAR(want, 0.736068, 1e-5);
  EXPECT_NEAR(solve_cone8(2, 100000), want, 1e-5);
}

TEST_F(MiqcpStrongBound, LimitedStrongBranchingKeepsTheOptimum) {
  EXPECT_NEAR(solve_cone8(2, 0), solve_cone8(0, 0), 1e-5);
}

}  // namespace
