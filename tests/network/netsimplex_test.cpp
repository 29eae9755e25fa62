// The network simplex against the dual simplex on the same model, its
// certificates and its stops.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "netfixture.h"

using nettest::Net;
using nettest::NetTest;

namespace {

// Flows within bounds and balancing the supplies, reduced costs of the
// sign their basis status asks for, objective equal to the flow cost.
void expect_certified(ZLVENVptr env, ZLVNETptr net, const Net &n, int objsen = 1) {
  const int m = n.narcs();
  std::vector<double> x(m), dj(m), pi(n.nnodes), slack(n.nnodes);
  std::vector<int> astat(m), nstat(n.nnodes);
  int stat = 0;
  double obj = 0;
  ASSERT_EQ(ZLVNETsolution(env, net, &stat, &obj, x.data(), pi.data(), slack.data(), dj.data()), 0);
  ASSERT_EQ(stat, 1);
  ASSERT_EQ(ZLVNETgetbase(env, net, astat.data(), nstat.data()), 0);
  std::vector<double> balance(n.supply);
  double cost = 0;
  for (int j = 0; j < m; ++j) {
    EXPECT_GE(x[j], n.lb[j] - 1e-6) << j;
    EXPECT_LE(x[j], n.ub[j] + 1e-6) << j;
    balance[n.tail[j]] -= x[j];
    balance[n.head[j]] += x[j];
    cost += n.cost[j] * x[j];
    const double d = dj[j];
    if (n.lb[j] == n.ub[j]) continue;  // fixed: any sign
    if (astat[j] == 1) {
      EXPECT_NEAR(d, 0.0, 1e-6) << j;
    } else if (astat[j] == 0) {
      EXPECT_GE(d, -1e-6) << j;
    } else if (astat[j] == 2) {
      EXPECT_LE(d, 1e-6) << j;
    }
  }
  for (int i = 0; i < n.nnodes; ++i) EXPECT_NEAR(balance[i], 0.0, 1e-6) << i;
  EXPECT_NEAR(obj, cost, 1e-6 * (1 + std::fabs(cost)));
  (void)objsen;
}

struct Case {
  const char *name;
  Net net;
};

std::vector<Case> generated() {
  return {{"transport", nettest::transportation(20, 50, 7)},
          {"assign", nettest::assignment(150, 8, 11)},
          {"general", nettest::general(300, 3000, 13)},
          {"general-small", nettest::general(40, 200, 5)}};
}

}  // namespace

TEST_F(NetTest, GeneratedNetworksMatchTheDualSimplexUnderEveryPricingRule) {
  for (const Case &c : generated()) {
    const double want = nettest::lp_objective(env, c.net);
    for (int rule = 0; rule <= 3; ++rule) {
      SCOPED_TRACE(std::string(c.name) + " rule " + std::to_string(rule));
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETPPRIIND, rule), 0);
      ASSERT_EQ(nettest::load(env, net, c.net), 0);
      ASSERT_EQ(ZLVNETprimopt(env, net), 0);
      EXPECT_EQ(ZLVNETgetstat(env, net), 1);
      double obj = 0;
      ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
      EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
      expect_certified(env, net, c.net);
    }
  }
}

TEST_F(NetTest, MaximisationKeepsTheMinimisationFormOfDuals) {
  Net n = nettest::general(30, 150, 3);
  for (double &c : n.cost) c = -c;
  const double want = nettest::lp_objective(env, n, -1);
  ASSERT_EQ(nettest::load(env, net, n, -1), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  double obj = 0;
  ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
  EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
  // In minimisation form the costs are the negated caller costs.
  Net minform = n;
  for (double &c : minform.cost) c = -c;
  const int m = n.narcs();
  std::vector<double> dj(m);
  std::vector<int> astat(m);
  ASSERT_EQ(ZLVNETgetdj(env, net, dj.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVNETgetbase(env, net, astat.data(), nullptr), 0);
  for (int j = 0; j < m; ++j) {
    if (astat[j] == 0) {
      EXPECT_GE(dj[j], -1e-6);
    } else if (astat[j] == 2) {
      EXPECT_LE(dj[j], 1e-6);
    }
  }
}

TEST_F(NetTest, VerdictsWithoutIterations) {
  // Empty network: optimal at once.
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 1);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 0);

  // Unbalanced supplies: infeasible before any iteration, the root's slack
  // is the total supply, no warning.
  const double supply[3] = {5, -2, 0};
  const int t[2] = {0, 1}, h[2] = {1, 2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 3, supply, nullptr, 2, t, h, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 3);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 0);
  double slack[3];
  ASSERT_EQ(ZLVNETgetslack(env, net, slack, 0, 2), 0);
  EXPECT_DOUBLE_EQ(slack[0], 3.0);
  EXPECT_TRUE(warnings.lines.empty());
}

TEST_F(NetTest, FixedArcReportsItsLowerBoundAndStatusZero) {
  // a1 is fixed at 3 and a2 carries the rest of the supply.
  const double supply[2] = {5, -5};
  const int t[2] = {0, 0}, h[2] = {1, 1};
  const double lb[2] = {3, 0}, ub[2] = {3, 10}, cost[2] = {1, 2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 2, t, h, lb, ub, cost, nullptr), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  ASSERT_EQ(ZLVNETgetstat(env, net), 1);
  int astat[2] = {-1, -1}, nstat[2] = {-1, -1};
  ASSERT_EQ(ZLVNETgetbase(env, net, astat, nstat), 0);
  EXPECT_EQ(astat[0], 0);
  EXPECT_EQ(astat[1], 1);
  double x[2] = {0, 0}, obj = 0;
  ASSERT_EQ(ZLVNETgetx(env, net, x, 0, 1), 0);
  EXPECT_DOUBLE_EQ(x[0], 3.0);
  EXPECT_DOUBLE_EQ(x[1], 2.0);
  ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 7.0);
}

TEST_F(NetTest, ContradictoryBoundsNameTheLastArcUnlessQuiet) {
  const double supply[2] = {0, 0};
  const int t[3] = {0, 0, 1}, h[3] = {1, 1, 0};
  const double lb[3] = {5, 0, 4}, ub[3] = {1, 10, 2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 3, t, h, lb, ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 3);
  EXPECT_EQ(warnings.all(), "Warning:  Bounds on 'a3' contradictory.\n");
  EXPECT_FALSE(ZLVNETgetnumarcs(env, net) == 0);
}

TEST_F(NetTest, NegativeCostLoopIsUnbounded) {
  const double supply[2] = {1, -1};
  const int t[2] = {0, 1}, h[2] = {1, 1};
  const double cost[2] = {1, -1};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 2, t, h, nullptr, nullptr, cost,
                          nullptr),
            0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 2);
}

TEST_F(NetTest, IterationLimitThenResume) {
  const Net n = nettest::general(200, 2000, 21);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, 5), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 10);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 5);
  int pfeas = -1, dfeas = -1;
  ASSERT_EQ(ZLVNETsolninfo(env, net, &pfeas, &dfeas), 0);
  EXPECT_EQ(dfeas, 0);
  std::vector<double> x(n.narcs());
  EXPECT_EQ(ZLVNETgetx(env, net, x.data(), 0, n.narcs() - 1), 0);

  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 1);
  double obj = 0;
  ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
  const double want = nettest::lp_objective(env, n);
  EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
  // A solved network runs again in no iterations; its basis restarts it.
  std::vector<int> astat(n.narcs()), nstat(n.nnodes);
  ASSERT_EQ(ZLVNETgetbase(env, net, astat.data(), nstat.data()), 0);
  ASSERT_EQ(ZLVNETcopybase(env, net, astat.data(), nstat.data()), 0);
  EXPECT_EQ(ZLVNETgetbase(env, net, astat.data(), nstat.data()), 1262);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 1);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 0);
}

namespace {
int stop_at_once(ZLVCENVptr, void *, int wherefrom, void *handle) {
  ++*static_cast<int *>(handle);
  EXPECT_EQ(wherefrom, 3);
  return 1;
}
}  // namespace

TEST_F(NetTest, CallbackStopsTheRunAndLogLinesFollowTheFormat) {
  const Net n = nettest::general(100, 600, 2);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  int calls = 0;
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, stop_at_once, &calls), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ZLVNETgetstat(env, net), 13);
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, nullptr, nullptr), 0);

  output.lines.clear();
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 1);
  int log_lines = 0;
  for (const std::string &l : output.lines) {
    if (l.rfind("Iteration:", 0) != 0) continue;
    long long it = -1;
    double v = 0, w = 0;
    char again[200];
    if (std::sscanf(l.c_str(), "Iteration:%6lld   Objective         = %lf", &it, &v) == 2) {
      std::snprintf(again, sizeof again, "Iteration:%6lld   Objective         = %20.6f\n", it, v);
    } else {
      ASSERT_EQ(std::sscanf(l.c_str(), "Iteration:%6lld   Infeasibility     = %lf (%lf)", &it, &v, &w), 3) << l;
      std::snprintf(again, sizeof again, "Iteration:%6lld   Infeasibility     = %20.6f (%g)\n", it, v, w);
    }
    EXPECT_EQ(l, again);
    EXPECT_EQ(it % 100, 0);
    ++log_lines;
  }
  EXPECT_GE(log_lines, 1) << output.all();
}

namespace {

// A random spanning tree of the network's arcs as a starting basis: node 0
// roots it, every other arc rests at a random bound. Its tree flows break
// the capacities of chords both ways and put ring arcs below zero, so phase
// one starts with marked real arcs on both sides of its cycles.
void random_tree_basis(const Net &n, unsigned seed, std::vector<int> &astat,
                       std::vector<int> &nstat) {
  std::mt19937 rng(seed);
  const int m = n.narcs();
  std::vector<int> order(m), group(n.nnodes);
  for (int j = 0; j < m; ++j) order[j] = j;
  std::shuffle(order.begin(), order.end(), rng);
  for (int i = 0; i < n.nnodes; ++i) group[i] = i;
  auto find = [&](int i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  astat.assign(m, 0);
  for (int j : order) {
    const int a = find(n.tail[j]), b = find(n.head[j]);
    if (a != b) {
      group[a] = b;
      astat[j] = 1;
    } else if (n.ub[j] < 1e20 && rng() % 2 == 0) {
      astat[j] = 2;
    }
  }
  nstat.assign(n.nnodes, 0);
  nstat[0] = 1;
}

}  // namespace

TEST_F(NetTest, StartingTreeOutOfBoundsIsRepairedByPhaseOne) {
  for (const Case &c : generated()) {
    const double want = nettest::lp_objective(env, c.net);
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::vector<int> astat, nstat;
      random_tree_basis(c.net, seed, astat, nstat);
      for (int rule = 0; rule <= 2; ++rule) {
        SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + " rule " +
                     std::to_string(rule));
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETPPRIIND, rule), 0);
        ASSERT_EQ(nettest::load(env, net, c.net), 0);
        ASSERT_EQ(ZLVNETcopybase(env, net, astat.data(), nstat.data()), 0);
        ASSERT_EQ(ZLVNETprimopt(env, net), 0);
        EXPECT_GT(ZLVNETgetphase1cnt(env, net), 0);
        double obj = 0;
        ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
        EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
        expect_certified(env, net, c.net);
      }
    }
  }
}

namespace {
// Lets the run go on at the first call (the start), asks it to stop at
// the second.
int stop_at_second(ZLVCENVptr, void *, int, void *handle) { return ++*static_cast<int *>(handle) >= 2 ? 1 : 0; }
}  // namespace

// A stop asked for in the iteration that ends phase one is taken when the
// flag is next tested: the network has become feasible, so the run ends
// in phase two (stopped, primal feasible), not back in phase one.
TEST_F(NetTest, StopAskedAtTheEndOfPhaseOneIsTakenInPhaseTwo) {
  // Ten demands served from node 0 by ten arcs: phase one ends at its
  // tenth iteration, where the log step (every 10 iterations) calls back.
  std::vector<double> supply(11, -1.0);
  supply[0] = 10;
  std::vector<int> tail(10, 0), head(10);
  std::vector<double> cost(10, 1.0);
  for (int i = 0; i < 10; ++i) head[i] = i + 1;
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 11, supply.data(), nullptr, 10, tail.data(), head.data(), nullptr,
                          nullptr, cost.data(), nullptr),
            0);
  int calls = 0;
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, stop_at_second, &calls), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ZLVNETgetstat(env, net), 13);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 10);
  EXPECT_EQ(ZLVNETgetphase1cnt(env, net), 10);
  int pfeas = -1, dfeas = -1;
  ASSERT_EQ(ZLVNETsolninfo(env, net, &pfeas, &dfeas), 0);
  EXPECT_EQ(pfeas, 1);
}
