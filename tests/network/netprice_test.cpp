// Pricing rules of the network simplex on hand-set arc statuses: group
// sizes, the scan that resumes where the last call stopped, the threshold
// and the 1e-10 margin of partial pricing, free arcs and the value written
// when no arc qualifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/network/netprice.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct PriceNet {
  ZLVENV *env = nullptr;
  ZLVNET *net = nullptr;
  DetClock *clock = detmt_dummy_clock();
  // n arcs between two nodes, all at lower with reduced cost 1 (zero
  // potentials: the reduced cost is the arc's cost).
  explicit PriceNet(int n) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    net = network_new(env, &st, "price");
    EXPECT_EQ(net_addblanknodes(env, net, 2), 0);
    std::vector<int32_t> tail(size_t(n), 0), head(size_t(n), 1);
    std::vector<double> lb(size_t(n), 0.0), ub(size_t(n), 10.0), obj(size_t(n), 1.0);
    EXPECT_EQ(net_addarcs(env, net, n, tail.data(), head.data(), lb.data(), ub.data(), obj.data(), nullptr), 0);
    for (int32_t k = 0; k < net->num_nodes; ++k) net->nodes[k].potential = 0.0;
    for (int32_t j = 0; j < net->num_arcs; ++j) net->arcs[j].status = 0;
  }
  ~PriceNet() {
    network_free(env, &net);
    ZLVcloseZELVO(&env);
  }
  void arc(int32_t j, int32_t status, double d) {
    net->arcs[j].status = status;
    net->arcs[j].cost = d;
  }
};

NetPricer *make_rule(ZLVENV *env, int rule) {
  int st = -1;
  NetPricer *p = netprice_new(env, rule, &st);
  EXPECT_EQ(st, 0);
  return p;
}

TEST(NetPrice, GroupSizes) {
  struct Case {
    int arcs, block, groups;
  } cases[] = {{10, 15, 1}, {999, 15, 66}, {1000, 25, 40}, {10000, 50, 200}};
  for (const Case &c : cases) {
    PriceNet t(c.arcs);
    for (int rule = 1; rule <= 3; ++rule) {
      SCOPED_TRACE(std::to_string(c.arcs) + " arcs, rule " + std::to_string(rule));
      NetPricer *p = make_rule(t.env, rule);
      ASSERT_EQ(p->init(t.env, p, t.net, 1e-6), 0);
      EXPECT_EQ(p->block, c.block);
      EXPECT_EQ(p->groups, c.groups);
      netprice_destroy(t.env, &p);
    }
  }
}

// One call per case on a fresh pricer of each rule (1 partial, 2 multiple
// partial, 3 candidate list), tolerance 1e-6 unless given, on six arcs
// (one group).
TEST(NetPrice, ChoiceAndThreshold) {
  const double tol = 1e-6;
  struct Arc {
    int32_t j, status;
    double d;
  };
  struct Case {
    const char *what;
    std::vector<Arc> arcs;
    int32_t partial, lists;  // expected arc of partial pricing, of the list rules
    double value;            // expected value of a chosen arc
    double tol = 1e-6;
  };
  const Case cases[] = {
      {"most negative, ties keep the lower index", {{1, 0, -3}, {2, 0, -3}, {4, 0, -2}}, 1, 1, -3},
      {"at upper the value is -d", {{3, 2, 5}, {4, 0, -2}}, 3, 3, -5},
      {"basic and fixed arcs are never chosen", {{0, 1, -9}, {1, 4, -9}, {5, 0, -1}}, 5, 5, -1},
      {"a free arc moves either way", {{2, 3, 4}}, 2, 2, -4},
      {"exactly at -tolerance is no candidate", {{2, 0, -tol}}, -1, -1, 0},
      {"partial pricing needs a margin of 1e-10", {{2, 0, -tol - 5e-11}}, -1, 2, -tol - 5e-11},
      {"a free arc just below zero is priced the other way", {{2, 3, -5e-11}}, -1, -1, 0, 1e-12},
  };
  for (const Case &c : cases) {
    for (int rule = 1; rule <= 3; ++rule) {
      SCOPED_TRACE(std::string(c.what) + ", rule " + std::to_string(rule));
      PriceNet t(6);
      for (const Arc &a : c.arcs) t.arc(a.j, a.status, a.d);
      NetPricer *p = make_rule(t.env, rule);
      ASSERT_EQ(p->init(t.env, p, t.net, c.tol), 0);
      double v = 42.0;
      const int32_t want = rule == 1 ? c.partial : c.lists;
      EXPECT_EQ(p->select(p, t.net, &v, t.clock), want);
      if (want >= 0) {
        EXPECT_DOUBLE_EQ(v, c.value);
      } else {
        // Partial pricing writes no value without an arc; the list rules
        // write -tolerance.
        EXPECT_DOUBLE_EQ(v, rule == 1 ? 42.0 : -c.tol);
      }
      netprice_destroy(t.env, &p);
    }
  }
}

// 1000 arcs: K = 25, G = 40, group g holds arcs g, g + 40, ... A call
// stops after the first group with a candidate and the next call starts
// after it; without any candidate every group is priced once.
TEST(NetPrice, ScanResumesAfterTheLastGroup) {
  for (int rule = 1; rule <= 3; ++rule) {
    SCOPED_TRACE("rule " + std::to_string(rule));
    PriceNet t(1000);
    t.arc(41, 0, -1);   // group 1
    t.arc(7, 0, -2);    // group 7
    t.arc(39, 0, -5);   // group 39
    NetPricer *p = make_rule(t.env, rule);
    ASSERT_EQ(p->init(t.env, p, t.net, 1e-6), 0);
    double v = 0;
    // Group 0 holds no candidate; group 1 does.
    EXPECT_EQ(p->select(p, t.net, &v, t.clock), 41);
    EXPECT_EQ(p->next_group, 2);
    // The list rules keep arc 41 and price it again first.
    EXPECT_EQ(p->select(p, t.net, &v, t.clock), rule == 1 ? 7 : 41);
    t.arc(41, 1, 0);  // arc 41 enters the tree
    t.arc(7, 1, 0);
    const int32_t g = p->next_group;
    EXPECT_EQ(p->select(p, t.net, &v, t.clock), 39);
    EXPECT_EQ(p->next_group, 0);
    EXPECT_LT(g, 39);
    t.arc(39, 1, 0);
    const int64_t before = t.net->stats.priced;
    EXPECT_EQ(p->select(p, t.net, &v, t.clock), -1);
    EXPECT_EQ(p->next_group, 0);
    EXPECT_GE(t.net->stats.priced - before, 1000);
    netprice_destroy(t.env, &p);
  }
}

// The candidate list keeps only the K entries of least value when more
// were kept: 20 attractive arcs in one group (K = 15), listed by the first
// call, are partially sorted on the second before the group is appended
// again.
TEST(NetPrice, CandidateListKeepsTheKBest) {
  PriceNet t(20);
  for (int32_t j = 0; j < 20; ++j) t.arc(j, 0, -double((j * 7) % 20 + 1));
  NetPricer *p = make_rule(t.env, 3);
  ASSERT_EQ(p->init(t.env, p, t.net, 1e-6), 0);
  double v = 0;
  const int32_t best = p->select(p, t.net, &v, t.clock);
  EXPECT_DOUBLE_EQ(v, -20.0);
  EXPECT_EQ(p->entry_count, 20);
  EXPECT_EQ(p->select(p, t.net, &v, t.clock), best);
  ASSERT_EQ(p->entry_count, 35);
  std::vector<double> kept;
  for (int32_t k = 0; k < 15; ++k) kept.push_back(p->entries[k].value);
  std::sort(kept.begin(), kept.end());
  for (int32_t k = 0; k < 15; ++k) EXPECT_DOUBLE_EQ(kept[size_t(k)], -20.0 + k) << k;
  netprice_destroy(t.env, &p);
}

}  // namespace
