// Multi-commodity-flow cuts: detection on generated networks and on models
// without the structure; cuts of the cut-set separation on a two-commodity
// network design hold at every enumerated feasible point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mipflow_fixture.h"
#include "support/failalloc.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/runtime/detmt.h"

namespace {

// A directed network design: per commodity and node a conservation row
// (outflow - inflow = supply), per commodity and edge a flow column, per
// edge a capacity row sum of flows <= u y with a design column y. Edges:
// the cycle 0 -> 1 -> ... -> V-1 -> 0 and chords v -> v+2 when asked.
// Padding columns fixed at 0 keep the rows short against the column count.
struct Design {
  bruteforce::Mip mip;
  int nodes = 0, comms = 0, edges = 0;
};

Design design(int V, int K, bool chords, int padding, bool zero_supply = false, bool capacity = true,
              double u = 2, bool swap_second = false, int cap_every = 1) {
  const double flow_ub = 2;
  Design d;
  d.nodes = V;
  d.comms = K;
  std::vector<std::pair<int, int>> E;
  for (int v = 0; v < V; ++v) E.push_back({v, (v + 1) % V});
  if (chords)
    for (int v = 0; v + 2 < V; v += 2) E.push_back({v, v + 2});
  d.edges = int(E.size());
  bruteforce::Mip &m = d.mip;
  auto col = [&](double lo, double up, char t, double c) {
    m.obj.push_back(c);
    m.lb.push_back(lo);
    m.ub.push_back(up);
    m.ctype += t;
    return int(m.obj.size()) - 1;
  };
  std::vector<int> y(E.size());
  for (size_t e = 0; e < E.size(); ++e) y[e] = col(0, 1, 'B', 3 + double(e % 3));
  std::vector<std::vector<int>> x(size_t(K), std::vector<int>(E.size()));
  for (int k = 0; k < K; ++k)
    for (size_t e = 0; e < E.size(); ++e) x[size_t(k)][e] = col(0, flow_ub, 'I', 0.1 * double(k + 1));
  for (int p = 0; p < padding; ++p) col(0, 0, 'I', 0);
  for (int k = 0; k < K; ++k) {
    int src = k % V, dst = (k + V / 2) % V;
    if (swap_second && k == 1) std::swap(src, dst);
    for (int v = 0; v < V; ++v) {
      bruteforce::Row r{'E', zero_supply ? 0.0 : (v == src ? 1.0 : v == dst ? -1.0 : 0.0), 0, {}, {}};
      for (size_t e = 0; e < E.size(); ++e) {
        if (E[e].first == v) r.cols.push_back(x[size_t(k)][e]), r.vals.push_back(1.0);
        if (E[e].second == v) r.cols.push_back(x[size_t(k)][e]), r.vals.push_back(-1.0);
      }
      m.rows.push_back(r);
    }
  }
  if (capacity) {
    for (size_t e = 0; e < E.size(); ++e) {
      if (e % size_t(cap_every) != 0) continue;
      bruteforce::Row r{'L', 0, 0, {}, {}};
      for (int k = 0; k < K; ++k) r.cols.push_back(x[size_t(k)][e]), r.vals.push_back(1.0);
      r.cols.push_back(y[e]);
      r.vals.push_back(-u);
      m.rows.push_back(r);
    }
  }
  return d;
}

// The same on an undirected cycle: each edge carries a flow column per
// direction and commodity, and one capacity row bounds both directions.
Design undirected_design(int V, int K, int padding) {
  Design d;
  d.nodes = V;
  d.comms = K;
  d.edges = V;
  bruteforce::Mip &m = d.mip;
  auto col = [&](double up, char t, double c) {
    m.obj.push_back(c);
    m.lb.push_back(0);
    m.ub.push_back(up);
    m.ctype += t;
    return int(m.obj.size()) - 1;
  };
  std::vector<int> y(static_cast<size_t>(V), 0);
  for (int e = 0; e < V; ++e) y[size_t(e)] = col(1, 'B', 3 + double(e % 3));
  // Arc 2e runs e -> e+1, arc 2e+1 back.
  std::vector<std::vector<int>> x(size_t(K), std::vector<int>(size_t(2 * V)));
  for (int k = 0; k < K; ++k)
    for (int a = 0; a < 2 * V; ++a) x[size_t(k)][size_t(a)] = col(2, 'I', 0.1);
  for (int p = 0; p < padding; ++p) col(0, 'I', 0);
  for (int k = 0; k < K; ++k) {
    const int src = k % V, dst = (k + V / 2) % V;
    for (int v = 0; v < V; ++v) {
      bruteforce::Row r{'E', v == src ? 1.0 : v == dst ? -1.0 : 0.0, 0, {}, {}};
      const int prev = (v + V - 1) % V;
      r.cols = {x[size_t(k)][size_t(2 * v)], x[size_t(k)][size_t(2 * prev + 1)], x[size_t(k)][size_t(2 * prev)],
                x[size_t(k)][size_t(2 * v + 1)]};
      r.vals = {1.0, 1.0, -1.0, -1.0};
      m.rows.push_back(r);
    }
  }
  for (int e = 0; e < V; ++e) {
    bruteforce::Row r{'L', 0, 0, {}, {}};
    for (int k = 0; k < K; ++k)
      for (int a : {2 * e, 2 * e + 1}) r.cols.push_back(x[size_t(k)][size_t(a)]), r.vals.push_back(1.0);
    r.cols.push_back(y[size_t(e)]);
    r.vals.push_back(-2.0);
    m.rows.push_back(r);
  }
  return d;
}

class McfCuts : public FlowCutFixture {
 protected:
  McfNetworkList *detect() {
    McfNetworkList *l = nullptr;
    EXPECT_EQ(mipcsmcf_detect_networks(in(), lp, nullptr, nullptr, &l), 0);
    return l;
  }
  // Empties the list, loads the context at p and returns a separation
  // work record over them with zero duals, held in *dual.
  McfSepWork work_at(const std::vector<double> &p, std::vector<double> *dual) {
    mipcpool_clearcutlist(in(), list);
    context_at(p);
    dual->assign(size_t(ctx->nrows), 0.0);
    McfSepWork w{};
    w.lp = lp;
    w.ctx = ctx;
    w.list = list;
    w.nrows = ctx->nrows;
    w.dual = dual->data();
    w.A = base;
    w.B = out;
    return w;
  }
};

TEST_F(McfCuts, DetectsGeneratedNetworks) {
  struct Case {
    int V, K;
    bool chords;
  };
  for (const Case &c : {Case{6, 2, false}, Case{8, 3, true}, Case{10, 4, true}}) {
    const Design d = design(c.V, c.K, c.chords, 40);
    load(d.mip, d.mip.ctype);
    McfNetworkList *l = detect();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1) << c.V << " nodes";
    const McfNetwork *net = l->items[0];
    EXPECT_EQ(net->nnodes, c.V);
    EXPECT_EQ(net->ncomm, c.K);
    EXPECT_EQ(net->nedges, d.edges);
    EXPECT_EQ(net->ncaprows, d.edges);
    EXPECT_EQ(net->nnoderows, c.V * c.K);
    EXPECT_EQ(net->mode, 1);
    EXPECT_LE(net->avg_inconsistency, 0.02);
    // Every edge has both ends and its capacity row; every flow column is
    // an arc of one commodity.
    for (int32_t e = 0; e < net->nedges; ++e) {
      EXPECT_GE(net->edge_tail[e], 0);
      EXPECT_GE(net->edge_head[e], 0);
      EXPECT_GE(net->edge_caprow[e], c.V * c.K);
    }
    int arcs = 0;
    for (int32_t j = 0; j < net->ncols; ++j) arcs += net->col_comm[j] >= 0;
    EXPECT_EQ(arcs, c.K * d.edges);
    mipcsmcf_free_networks(in(), &l);
    EXPECT_EQ(l, nullptr);
  }
}

// Edges without capacity row: the arcs of both commodities between the
// same two nodes make one (ceil(0.8 * 2) = 2 arcs are enough).
TEST_F(McfCuts, EdgesForArcsWithoutCapacityRows) {
  const Design d = design(8, 2, false, 40, false, true, 2, false, 2);
  load(d.mip, d.mip.ctype);
  McfNetworkList *l = detect();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 1);
  const McfNetwork *net = l->items[0];
  EXPECT_EQ(net->nnodes, 8);
  EXPECT_EQ(net->nedges, d.edges);
  EXPECT_EQ(net->ncaprows, d.edges / 2);
  int without = 0;
  for (int32_t e = 0; e < net->nedges; ++e)
    if (net->edge_caprow[e] < 0) {
      ++without;
      EXPECT_GE(net->edge_tail[e], 0);
      EXPECT_GE(net->edge_head[e], 0);
    }
  EXPECT_EQ(without, d.edges / 2);
  mipcsmcf_free_networks(in(), &l);
}

TEST_F(McfCuts, FindsNothingWithoutTheStructure) {
  struct Case {
    const char *what;
    bruteforce::Mip mip;
  };
  Lcg g(3);
  std::vector<Case> cases;
  cases.push_back({"zero supplies", design(6, 2, false, 40, true).mip});
  cases.push_back({"no capacity rows", design(6, 2, false, 40, false, false).mip});
  cases.push_back({"one commodity of three rows", design(3, 1, false, 40).mip});
  cases.push_back({"integer rows", flowgen::integer_rows(g, 7)});
  cases.push_back({"knapsack", flowgen::knapsack(g, 8)});
  for (const Case &c : cases) {
    load(c.mip, c.mip.ctype);
    McfNetworkList *l = detect();
    ASSERT_NE(l, nullptr) << c.what;
    EXPECT_EQ(l->count, 0) << c.what;
    mipcsmcf_free_networks(in(), &l);
  }
  // A problem without rows.
  bruteforce::Mip empty;
  empty.obj = {1};
  empty.lb = {0};
  empty.ub = {1};
  empty.ctype = "B";
  load(empty, "B");
  McfNetworkList *l = detect();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 0);
  mipcsmcf_free_networks(in(), &l);
}

TEST_F(McfCuts, AStopIsSeenRightAfterTheSetUp) {
  // A requested stop ends the detection with its status before the node
  // candidates, also where there are none; without it the list is empty.
  Lcg g(3);
  const bruteforce::Mip m = flowgen::integer_rows(g, 7);
  load(m, m.ctype);
  volatile int flag = 1;
  ASSERT_EQ(callback_setterminate(in(), &flag), 0);
  McfNetworkList *l = nullptr;
  EXPECT_EQ(mipcsmcf_detect_networks(in(), lp, nullptr, nullptr, &l), 114);
  EXPECT_EQ(l, nullptr);
  // The stop keeps the plain MIP status also when the search holds an
  // incumbent: the driver turns it into its twin.
  MipIncumbentStore *store = nullptr;
  ASSERT_EQ(mipincum_store_setup(&store, in(), lp), 0);
  store->record->solution.seq = 0;
  ASSERT_EQ(mipincum_has_solution(store), 1);
  MipSearchState search{};
  search.incumbent = store;
  EXPECT_EQ(mipcsmcf_detect_networks(in(), lp, nullptr, &search, &l), 114);
  EXPECT_EQ(l, nullptr);
  store->record->solution.seq = -1;
  mipincum_store_free(in(), &store);
  flag = 0;
  EXPECT_EQ(mipcsmcf_detect_networks(in(), lp, nullptr, nullptr, &l), 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 0);
  mipcsmcf_free_networks(in(), &l);
  ASSERT_EQ(callback_setterminate(in(), nullptr), 0);
}

TEST_F(McfCuts, ACutSetStopKeepsThePlainMipStatus) {
  // A stop during the cut-set search returns the plain MIP status also
  // when the search holds an incumbent: the driver turns it into its twin.
  const Design d = design(4, 2, false, 28);
  load(d.mip, d.mip.ctype);
  McfNetworkList *l = detect();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 1);
  ASSERT_TRUE(solve_relaxation());
  std::vector<double> dual;
  McfSepWork w = work_at(x, &dual);
  MipIncumbentStore *store = nullptr;
  ASSERT_EQ(mipincum_store_setup(&store, in(), lp), 0);
  store->record->solution.seq = 0;
  ASSERT_EQ(mipincum_has_solution(store), 1);
  MipSearchState search{};
  search.incumbent = store;
  w.state = &search;
  volatile int flag = 1;
  ASSERT_EQ(callback_setterminate(in(), &flag), 0);
  int32_t found = 0;
  EXPECT_EQ(mipcsmcf_separate_cutsets(in(), &w, l->items[0], nullptr, ~uint64_t(0), 1000, &found), 114);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(callback_setterminate(in(), nullptr), 0);
  store->record->solution.seq = -1;
  mipincum_store_free(in(), &store);
  mipcsmcf_free_networks(in(), &l);
}

// Two commodities on a 4-cycle: 8 flow columns and 4 design binaries, with
// capacities 2 and 3 and the second commodity either way round.
TEST_F(McfCuts, CutsHoldOnATwoCommodityDesign) {
  int32_t found_at_lp = 0;
  for (int variant = 0; variant < 4; ++variant) {
    const Design d = design(4, 2, false, 28, false, true, variant < 2 ? 2.0 : 3.0, variant % 2 == 1);
    load(d.mip, d.mip.ctype);
    McfNetworkList *l = detect();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1) << "variant " << variant;
    const McfNetwork *net = l->items[0];
    const auto pts = feasible_points();
    ASSERT_GE(pts.size(), 2u);
    std::vector<std::vector<double>> points;
    ASSERT_TRUE(solve_relaxation());
    points.push_back(x);
    Lcg g(9 + uint64_t(variant));
    for (int k = 0; k < 30; ++k) {
      // Feasible flows with fractional designs.
      std::vector<double> p = pts[size_t(g.range(0, int(pts.size()) - 1))];
      for (int e = 0; e < d.edges; ++e) p[size_t(e)] = std::min(1.0, 0.5 * p[size_t(e)] + 0.1 * g.range(0, 5));
      points.push_back(p);
    }
    for (size_t i = 0; i < points.size(); ++i) {
      std::vector<double> dual;
      McfSepWork w = work_at(points[i], &dual);
      int32_t found = 0;
      ASSERT_EQ(mipcsmcf_separate_cutsets(in(), &w, net, nullptr, ~uint64_t(0), 1000, &found), 0);
      McfNodePartition *part = nullptr;
      ASSERT_EQ(mipcsmcf_partition_nodes(in(), &w, net, &part, detmt_dummy_clock()), 0);
      ASSERT_NE(part, nullptr);
      EXPECT_LE(part->ngroups, 5);
      ASSERT_EQ(mipcsmcf_separate_cutsets(in(), &w, net, part, ~uint64_t(0), 1000, &found), 0);
      mipcsmcf_free_partition(in(), &part);
      if (i == 0) found_at_lp += found;
      int32_t count = 0;
      EXPECT_LE(worst_in_list(pts, &count), 1e-6) << "variant " << variant << " point " << i;
      EXPECT_EQ(count, found);
    }
    mipcsmcf_free_networks(in(), &l);
  }
  EXPECT_GT(found_at_lp, 0);
}

// Undirected edges: detection takes mode 2; on a 4-cycle with one commodity
// (8 flow columns, 4 designs) every cut holds at every feasible point.
TEST_F(McfCuts, UndirectedEdges) {
  {
    const Design d = undirected_design(8, 3, 60);
    load(d.mip, d.mip.ctype);
    McfNetworkList *l = detect();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    EXPECT_EQ(l->items[0]->mode, 2);
    EXPECT_EQ(l->items[0]->nnodes, 8);
    EXPECT_EQ(l->items[0]->ncomm, 3);
    EXPECT_EQ(l->items[0]->nedges, 8);
    mipcsmcf_free_networks(in(), &l);
  }
  const Design d = undirected_design(4, 1, 40);
  load(d.mip, d.mip.ctype);
  McfNetworkList *l = detect();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 1);
  const McfNetwork *net = l->items[0];
  EXPECT_EQ(net->mode, 2);
  const auto pts = feasible_points();
  ASSERT_FALSE(pts.empty());
  ASSERT_TRUE(solve_relaxation());
  std::vector<std::vector<double>> points{x};
  Lcg g(4);
  for (int k = 0; k < 20; ++k) {
    std::vector<double> p = pts[size_t(g.range(0, int(pts.size()) - 1))];
    for (int e = 0; e < d.edges; ++e) p[size_t(e)] = 0.1 * g.range(0, 10);
    points.push_back(p);
  }
  int32_t total = 0;
  for (const auto &p : points) {
    std::vector<double> dual;
    McfSepWork w = work_at(p, &dual);
    int32_t found = 0;
    ASSERT_EQ(mipcsmcf_separate_cutsets(in(), &w, net, nullptr, ~uint64_t(0), 1000, &found), 0);
    McfNodePartition *part = nullptr;
    ASSERT_EQ(mipcsmcf_partition_nodes(in(), &w, net, &part, detmt_dummy_clock()), 0);
    ASSERT_EQ(mipcsmcf_separate_cutsets(in(), &w, net, part, ~uint64_t(0), 1000, &found), 0);
    mipcsmcf_free_partition(in(), &part);
    total += found;
    EXPECT_LE(worst_in_list(pts), 1e-6);
  }
  EXPECT_GT(total, 0);
  mipcsmcf_free_networks(in(), &l);
}

// Edges of equal weight leave the contraction heap in its own order, not
// in edge order: on an 8-cycle without capacity rows (every weight 1e20,
// raised alike) the heap hands out edges 0, 7, 6 before five groups remain.
TEST_F(McfCuts, PartitionContractsEqualWeightsInHeapOrder) {
  constexpr int32_t V = 8;
  int32_t tail[V], head[V], caprow[V];
  double capcoef[V] = {}, maxabs[V] = {};
  for (int32_t e = 0; e < V; ++e) tail[e] = e, head[e] = (e + 1) % V, caprow[e] = -1;
  McfNetwork net{};
  net.nnodes = V;
  net.nedges = V;
  net.ncomm = 0;
  net.mode = 1;
  net.edge_tail = tail;
  net.edge_head = head;
  net.edge_caprow = caprow;
  net.edge_capcoef = capcoef;
  net.edge_maxabs = maxabs;
  SeparationContext sc{};
  McfSepWork w{};
  w.ctx = &sc;
  McfNodePartition *part = nullptr;
  ASSERT_EQ(mipcsmcf_partition_nodes(in(), &w, &net, &part, detmt_dummy_clock()), 0);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->ngroups, 5);
  const int32_t want[V] = {0, 0, 1, 2, 3, 4, 0, 0};
  for (int32_t v = 0; v < V; ++v) EXPECT_EQ(part->group[v], want[v]) << "node " << v;
  const int32_t starts[6] = {0, 4, 5, 6, 7, 8};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(part->start[k], starts[k]);
  const int32_t order[V] = {0, 1, 6, 7, 2, 3, 4, 5};
  for (int32_t v = 0; v < V; ++v) EXPECT_EQ(part->order[v], order[v]);
  mipcsmcf_free_partition(in(), &part);
  EXPECT_EQ(part, nullptr);
  // Short of memory at any of its allocations: 1001, no partition, nothing
  // left allocated.
  ZLVENV *env = in();
  Allocator *own = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    McfNodePartition *got = nullptr;
    const int st = mipcsmcf_partition_nodes(env, &w, &net, &got, detmt_dummy_clock());
    if (st != 0 && got != nullptr) return -1;
    mipcsmcf_free_partition(env, &got);
    env->allocator = own;
    return st;
  });
  env->allocator = own;
  EXPECT_GE(runs, 3);
}

TEST_F(McfCuts, PairTableAndSets) {
  EXPECT_EQ(mipcsmcf_pair_hash(2, 5, 7), (5u + 2u * 65536u) % 7u);
  EXPECT_TRUE(mipcsmcf_pair_equal(1, 4, 1, 4));
  EXPECT_FALSE(mipcsmcf_pair_equal(1, 4, 4, 1));
  // Without a partition the set is one node; with one, the groups of j's
  // bits; a missing node is on neither side.
  int32_t group[4] = {0, 1, 1, 2};
  McfNodePartition part{};
  part.group = group;
  part.ngroups = 3;
  EXPECT_TRUE(mipcsmcf_node_in_set(nullptr, 2, 0, 2));
  EXPECT_TRUE(mipcsmcf_node_in_set(nullptr, 2, 1, 1));
  EXPECT_FALSE(mipcsmcf_node_in_set(nullptr, 2, 1, -1));
  EXPECT_FALSE(mipcsmcf_node_in_set(nullptr, 2, 0, -1));
  EXPECT_TRUE(mipcsmcf_node_in_set(&part, 2, 0, 1));
  EXPECT_TRUE(mipcsmcf_node_in_set(&part, 2, 0, 2));
  EXPECT_FALSE(mipcsmcf_node_in_set(&part, 2, 0, 3));
  EXPECT_TRUE(mipcsmcf_node_in_set(&part, 2, 1, 0));
}

}  // namespace
