// Tree upkeep of the network simplex on deep trees: a long ring of
// expensive arcs with capacitated chords grows paths of many nodes, so the
// re-hung subtrees carry siblings on both sides of the reversed path. The
// potentials must stay those of the tree (reduced cost zero on every basic
// arc), also through runs cut by the iteration limit in phase two and
// resumed from the stored tree.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "netfixture.h"

using nettest::Net;
using nettest::NetTest;

namespace {

Net ring_with_chords(int nodes, int chords, unsigned seed) {
  std::mt19937 rng(seed);
  Net n;
  n.nnodes = nodes;
  n.supply.assign(size_t(nodes), 0.0);
  auto add = [&](int t, int h, double l, double u, double c) {
    n.tail.push_back(t);
    n.head.push_back(h);
    n.lb.push_back(l);
    n.ub.push_back(u);
    n.cost.push_back(c);
  };
  for (int i = 0; i < nodes; ++i) add(i, (i + 1) % nodes, 0, ZLV_INFBOUND, 1000);
  for (int k = 0; k < chords; ++k) {
    const int t = int(rng() % unsigned(nodes)), h = int(rng() % unsigned(nodes));
    if (t == h) continue;
    add(t, h, 0, double(1 + rng() % 30), double(int(rng() % 200) - 40));
  }
  for (int k = 0; k < nodes / 2; ++k) {
    const int i = int(rng() % unsigned(nodes)), j = int(rng() % unsigned(nodes));
    const double v = double(rng() % 20);
    n.supply[size_t(i)] += v;
    n.supply[size_t(j)] -= v;
  }
  return n;
}

// Flows balance the supplies within bounds; every basic arc has reduced
// cost zero and every nonbasic one the sign of its bound.
void expect_tree_duals(ZLVENVptr env, ZLVNETptr net, const Net &n) {
  const int m = n.narcs();
  const size_t ms = static_cast<size_t>(m);
  std::vector<double> x(ms), dj(ms);
  std::vector<int> astat(ms), nstat(static_cast<size_t>(n.nnodes));
  ASSERT_EQ(ZLVNETgetx(env, net, x.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVNETgetdj(env, net, dj.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVNETgetbase(env, net, astat.data(), nstat.data()), 0);
  std::vector<double> balance(n.supply);
  int wrong = 0;
  for (int j = 0; j < m; ++j) {
    balance[size_t(n.tail[j])] -= x[size_t(j)];
    balance[size_t(n.head[j])] += x[size_t(j)];
    const double d = dj[size_t(j)];
    if (astat[size_t(j)] == 1 && std::fabs(d) > 1e-6) ++wrong;
    if (astat[size_t(j)] == 0 && d < -1e-6) ++wrong;
    if (astat[size_t(j)] == 2 && d > 1e-6) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  for (int i = 0; i < n.nnodes; ++i) EXPECT_NEAR(balance[size_t(i)], 0.0, 1e-6) << i;
}

}  // namespace

TEST_F(NetTest, DeepTreesKeepTheirPotentialsThroughCutAndResumedRuns) {
  const Net n = ring_with_chords(400, 3000, 17);
  const double want = nettest::lp_objective(env, n);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETDISPLAY, 0), 0);
  const long long nolimit = 9223372036800000000LL;
  for (int rule = 0; rule <= 2; ++rule) {
    SCOPED_TRACE("rule " + std::to_string(rule));
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETPPRIIND, rule), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, nolimit), 0);
    ASSERT_EQ(nettest::load(env, net, n), 0);
    ASSERT_EQ(ZLVNETprimopt(env, net), 0);
    ASSERT_EQ(ZLVNETgetstat(env, net), 1);
    const long long phase1 = ZLVNETgetphase1cnt(env, net);
    ASSERT_GT(ZLVNETgetitcnt(env, net), phase1 + 200);
    double obj = 0;
    ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
    EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
    expect_tree_duals(env, net, n);
    // Again, cut a few steps into phase two and then every 37 steps: each
    // run goes on from the tree the last one left.
    ASSERT_EQ(nettest::load(env, net, n), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, phase1 + 5), 0);
    ASSERT_EQ(ZLVNETprimopt(env, net), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, 37), 0);
    int runs = 1;
    while (ZLVNETgetstat(env, net) != 1 && runs < 1000) {
      ASSERT_EQ(ZLVNETprimopt(env, net), 0);
      ++runs;
    }
    EXPECT_GT(runs, 5);
    ASSERT_EQ(ZLVNETgetstat(env, net), 1);
    ASSERT_EQ(ZLVNETgetobjval(env, net, &obj), 0);
    EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
    expect_tree_duals(env, net, n);
  }
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, nolimit), 0);
}
