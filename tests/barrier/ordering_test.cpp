// Fill-reducing orders: the quotient-graph elimination's tie rules, dense
// vertices and fill counts, the separator search, the dissection loop, the
// A*A' graph and the permutation of the barrier data.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cholfix.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/edamd.h"
#include "zelvo/barrier/edorder.h"
#include "zelvo/barrier/edsep.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

using Adj = std::vector<std::vector<int32_t>>;

// A graph in the layout the orderings consume (lists from the allocator).
struct Graph {
  // Kept for its allocator, which the destructor needs: the graph has to go before the environment
  // is closed.
  ZLVENV *env;
  int32_t n;
  // Has n + 1 entries, the last staying 0, so there is an element to point at even without
  // vertices.
  std::vector<int32_t> len;
  std::vector<int32_t *> lists;
  Graph(ZLVENV *e, const Adj &adj) : env(e), n(int32_t(adj.size())), len(adj.size() + 1, 0), lists(adj.size(), nullptr) {
    for (size_t v = 0; v < adj.size(); ++v) {
      len[v] = int32_t(adj[v].size());
      if (!adj[v].empty()) {
        // One block per vertex; a vertex without neighbours keeps a null list.
        lists[v] = static_cast<int32_t *>(zlvsys_malloc(env->allocator, adj[v].size() * sizeof(int32_t)));
        std::copy(adj[v].begin(), adj[v].end(), lists[v]);
      }
    }
  }
  ~Graph() {
    // Takes the pointers from lists as they are now, so entries that a callee rewrote through
    // lists.data() are the ones freed.
    for (auto &l : lists) zlvsys_free(env->allocator, &l);
  }
};

// Draws until the set holds exactly `edges` distinct pairs, so edges must not exceed n(n-1)/2 or
// the loop does not end. Storing each pair as (smaller, larger) makes a-b and b-a the same edge.
// The set's sorted order also leaves each adjacency list ascending.
Adj random_graph(int32_t n, int32_t edges, uint32_t seed) {
  std::mt19937 rng(seed);
  std::set<std::pair<int32_t, int32_t>> e;
  while (int32_t(e.size()) < edges) {
    int32_t a = int32_t(rng() % uint32_t(n)), b = int32_t(rng() % uint32_t(n));
    if (a == b) continue;
    e.insert({std::min(a, b), std::max(a, b)});
  }
  Adj adj(static_cast<size_t>(n));
  for (auto [a, b] : e) {
    adj[size_t(a)].push_back(b);
    adj[size_t(b)].push_back(a);
  }
  return adj;
}

// Column counts of the Cholesky factor of the pattern under perm, by
// elimination on sets.
void brute_fill(const Adj &adj, const std::vector<int32_t> &perm, int64_t *lnz, int64_t *ops) {
  const size_t n = adj.size();
  std::vector<int32_t> pos(n);
  // perm maps position to vertex and pos is its inverse; from here on the sets hold positions, so
  // "later in the order" is a plain comparison.
  for (size_t k = 0; k < n; ++k) pos[size_t(perm[k])] = int32_t(k);
  std::vector<std::set<int32_t>> s(n);
  for (size_t v = 0; v < n; ++v)
    for (int32_t u : adj[v]) s[size_t(pos[v])].insert(pos[size_t(u)]);
  *lnz = *ops = 0;
  // Eliminating position k joins its later neighbours pairwise, which is the fill. For the path
  // 0-1-2 taken from one end the counts are 2, 2, 1 (lnz 5, ops 9); with the middle first they are
  // 3, 2, 1 (lnz 6, ops 14).
  for (size_t k = 0; k < n; ++k) {
    std::vector<int32_t> below;
    for (int32_t r : s[k])
      if (r > int32_t(k)) below.push_back(r);
    // The 1 is the diagonal entry.
    const int64_t c = int64_t(below.size()) + 1;
    *lnz += c;
    *ops += c * c;
    for (size_t i = 0; i < below.size(); ++i)
      for (size_t j = 0; j < below.size(); ++j)
        if (i != j) s[size_t(below[i])].insert(below[j]);
  }
}

// Sorts a copy and expects 0, 1, 2, ...; a repeated vertex or a -1 left from the initial fill
// fails, and an empty vector passes.
bool is_permutation(const std::vector<int32_t> &p) {
  std::vector<int32_t> q(p);
  std::sort(q.begin(), q.end());
  for (size_t k = 0; k < q.size(); ++k)
    if (q[k] != int32_t(k)) return false;
  return true;
}

// Gives each test an environment of its own. The helper order() builds a new Graph for each call,
// so one ordering cannot change the input of the next.
class Ordering : public ::testing::Test {
 protected:
  ZLVENV *env = nullptr;
  void SetUp() override {
    int st = 0;
    env = env_openzelvo(&st);
    ASSERT_EQ(st, 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  int order(const Adj &adj, int kind, std::vector<int32_t> *perm, int64_t *lnz, int64_t *ops,
            int denseoff = 1, std::vector<int32_t> *levels = nullptr, int64_t seed = 7) {
    Graph g(env, adj);
    std::vector<int32_t> lev(adj.size(), 0);
    // -1 is no vertex, so a position the ordering does not write is caught by is_permutation.
    perm->assign(adj.size(), -1);
    // The null after ops is the place of the timer that ProgressLineFollowsTheTimersReportPoint
    // passes.
    const int st = edorder_order(env, g.n, g.len.data(), g.lists.data(), nullptr, kind, lev.data(), seed,
                                 perm->data(), lnz, ops, nullptr, denseoff);
    if (levels != nullptr) *levels = lev;
    return st;
  }
};

TEST_F(Ordering, HashTableSizes) {
  // Pairs of request and expected size. Between 10 and 1e8 the size lies just under the request
  // cut to its leading digit: 19 is cut to 10 and gives 7, 999 to 900 and gives 887. Smaller
  // requests give 7, and from 1e8 on the request itself comes back.
  const std::pair<int64_t, int64_t> cases[] = {{0, 7},     {9, 7},        {10, 7},         {19, 7},
                                               {20, 19},   {99, 89},      {100, 97},       {999, 887},
                                               {10000000, 9999991}, {89999999, 79999987}, {100000000, 100000000},
                                               {123456789, 123456789}};
  for (auto [t, size] : cases) EXPECT_EQ(edamd_hash_size(t), size) << t;
}

TEST_F(Ordering, EdgelessAndEmptyGraphs) {
  std::vector<int32_t> perm;
  // Started at -1 so that the 0 expected for the empty graph must have been written by the call.
  int64_t lnz = -1, ops = -1;
  EXPECT_EQ(order(Adj{}, 1, &perm, &lnz, &ops), 0);
  EXPECT_EQ(lnz, 0);
  // All in bucket 0, taken last-inserted first.
  ASSERT_EQ(order(Adj(5), 1, &perm, &lnz, &ops), 0);
  EXPECT_EQ(perm, (std::vector<int32_t>{4, 3, 2, 1, 0}));
  // Without edges each column holds only its diagonal, so both the count and the sum of squares
  // equal the number of vertices.
  EXPECT_EQ(lnz, 5);
  EXPECT_EQ(ops, 5);
}

TEST_F(Ordering, CountsMatchTheFillOfTheOrder) {
  for (int kind : {1, 2, 3}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " seed " << seed);
      // Kind 3 gets a larger graph because a small piece is not dissected (see
      // SmallPieceIsNotDissected) and would only repeat kind 2.
      const Adj adj = random_graph(kind == 3 ? 400 : 120, kind == 3 ? 1200 : 300, seed);
      std::vector<int32_t> perm;
      int64_t lnz = 0, ops = 0, blnz = 0, bops = 0;
      ASSERT_EQ(order(adj, kind, &perm, &lnz, &ops), 0);
      ASSERT_TRUE(is_permutation(perm));
      // The counts must be exact for the returned order and not mere bounds, hence the comparison
      // with an independent elimination.
      brute_fill(adj, perm, &blnz, &bops);
      EXPECT_EQ(lnz, blnz);
      EXPECT_EQ(ops, bops);
    }
  }
}

TEST_F(Ordering, CompleteGraph) {
  const int32_t n = 60;
  Adj adj(static_cast<size_t>(n));
  for (int32_t v = 0; v < n; ++v)
    for (int32_t u = 0; u < n; ++u)
      if (u != v) adj[size_t(v)].push_back(u);
  for (int kind : {1, 2}) {
    std::vector<int32_t> perm;
    int64_t lnz = 0, ops = 0;
    ASSERT_EQ(order(adj, kind, &perm, &lnz, &ops), 0);
    EXPECT_TRUE(is_permutation(perm));
    // Each order of a complete graph gives a full triangle: 60 * 61 / 2 = 1830.
    EXPECT_EQ(lnz, int64_t(n) * (n + 1) / 2);
  }
  // The separator search ends with every vertex in the separator.
  Graph g(env, adj);
  const size_t ns = static_cast<size_t>(n);
  // Labels are 0 and 1 for the two parts and 2 for the separator; -1 shows a vertex that got none.
  // scratch goes in as zeros and has to come back as zeros, since callers pass the same array to
  // one search after another.
  std::vector<int32_t> piece(ns), labels(ns, -1), scratch(ns, 0), w(ns, 1);
  for (int32_t v = 0; v < n; ++v) piece[size_t(v)] = v;
  uint64_t seed = 5;
  ASSERT_EQ(edsep_nd(env, n, n, g.len.data(), g.lists.data(), w.data(), piece.data(), labels.data(),
                     scratch.data(), &seed), 0);
  // Any two vertices are adjacent here, so no two can lie in different parts.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), 2), n);
  EXPECT_EQ(std::count(scratch.begin(), scratch.end(), 0), n);
}

TEST_F(Ordering, DenseVerticesGoLast) {
  // Two hubs joined to every vertex of a long path: far above 20 times the
  // average list length.
  const int32_t n = 2000;
  // Vertices 0 and 1 stay isolated: the path and the hubs' neighbours start at vertex 2.
  Adj adj(static_cast<size_t>(n));
  for (int32_t v = 2; v + 1 < n; ++v) {
    adj[size_t(v)].push_back(v + 1);
    adj[size_t(v + 1)].push_back(v);
  }
  for (int32_t hub : {5, 9})
    for (int32_t v = 2; v < n; ++v) {
      // In the hub's own slot the other hub is entered instead, which avoids a self-loop and adds
      // the edge 5-9.
      adj[size_t(hub)].push_back(v == hub ? (hub == 5 ? 9 : 5) : v);
    }
  // Symmetric closure.
  for (int32_t hub : {5, 9})
    for (int32_t v : adj[size_t(hub)]) adj[size_t(v)].push_back(hub);
  // Path neighbours of a hub, such as 4 and 6 for hub 5, were entered twice, and the closure adds
  // further repeats; the lists must hold each neighbour once.
  for (auto &l : adj) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  }
  std::vector<int32_t> perm, levels;
  int64_t lnz = 0, ops = 0;
  // With denseoff 0 the dense rule applies. The lists average about 6 entries, so the limit is
  // near 120, while each hub has 1997 neighbours.
  ASSERT_EQ(order(adj, 1, &perm, &lnz, &ops, 0, &levels), 0);
  EXPECT_EQ(perm[size_t(n - 1)], 5);  // the lower index takes the last position
  EXPECT_EQ(perm[size_t(n - 2)], 9);
  // Level 1 marks a vertex set aside as dense; the run with denseoff 1 below leaves it at 0.
  EXPECT_EQ(levels[5], 1);
  ASSERT_EQ(order(adj, 1, &perm, &lnz, &ops, 1, &levels), 0);
  EXPECT_EQ(levels[5], 0);
  EXPECT_TRUE(is_permutation(perm));
}

TEST_F(Ordering, SeparatorsRepeatAndSplitThePiece) {
  const Adj adj = random_graph(300, 700, 11);
  Graph g(env, adj);
  const int32_t n = g.n;
  const size_t ns = static_cast<size_t>(n);
  std::vector<int32_t> piece(ns), w(ns, 1), scratch(ns, 0);
  for (int32_t v = 0; v < n; ++v) piece[size_t(v)] = v;
  std::vector<int32_t> a(ns), b(ns);
  // The search advances the seed through the pointer, so a repeat needs its own copy of the start
  // value.
  uint64_t s1 = 99, s2 = 99;
  ASSERT_EQ(edsep_nd(env, n, n, g.len.data(), g.lists.data(), w.data(), piece.data(), a.data(), scratch.data(), &s1), 0);
  ASSERT_EQ(edsep_nd(env, n, n, g.len.data(), g.lists.data(), w.data(), piece.data(), b.data(), scratch.data(), &s2), 0);
  // Equal labels also show that the first call left nothing in scratch that steers the second.
  EXPECT_EQ(a, b);
  // No edge joins the two parts.
  for (int32_t v = 0; v < n; ++v)
    for (int32_t u : adj[size_t(v)])
      if (a[size_t(v)] != 2 && a[size_t(u)] != 2) {
        // Two adjacent vertices outside the separator must carry the same label, or the separator
        // would not separate.
        EXPECT_EQ(a[size_t(v)], a[size_t(u)]);
      }
  EXPECT_GT(std::count(a.begin(), a.end(), 0), 0);
  EXPECT_GT(std::count(a.begin(), a.end(), 1), 0);
  // The whole graph in another order is labelled by position too.
  std::vector<int32_t> rev(piece.rbegin(), piece.rend()), rl(ns), at(ns);
  ASSERT_EQ(edsep_nd(env, n, n, g.len.data(), g.lists.data(), w.data(), rev.data(), rl.data(), scratch.data(), &s1), 0);
  // Labels are indexed by position in the piece and not by vertex: rev[0] is 299, so rl[0] belongs
  // to vertex 299. They are mapped back before the edges are checked.
  for (int32_t k = 0; k < n; ++k) at[size_t(rev[size_t(k)])] = rl[size_t(k)];
  for (int32_t v = 0; v < n; ++v)
    for (int32_t u : adj[size_t(v)])
      if (at[size_t(v)] != 2 && at[size_t(u)] != 2) {
        EXPECT_EQ(at[size_t(v)], at[size_t(u)]) << v << "-" << u;
      }
  EXPECT_GT(std::count(rl.begin(), rl.end(), 0), 0);
  EXPECT_GT(std::count(rl.begin(), rl.end(), 1), 0);
  EXPECT_EQ(std::count(scratch.begin(), scratch.end(), 0), n);
  // A sub-piece is numbered locally.
  std::vector<int32_t> sub(piece.begin() + 100, piece.end()), lab(sub.size());
  // Position 0 of lab is vertex 100. The lists still name vertices below 100, so scratch keeps the
  // length of the whole graph and not of the piece.
  ASSERT_EQ(edsep_nd(env, int32_t(sub.size()), n, g.len.data(), g.lists.data(), w.data(), sub.data(), lab.data(),
                     scratch.data(), &s1), 0);
  EXPECT_EQ(std::count(scratch.begin(), scratch.end(), 0), n);
  // Costs: an empty part, balance worse than 5:1.
  EXPECT_EQ(edsep_cost(0, 5, 1), 1e74);
  // The cost is the separator weight over the product of the part weights, here 3 / (2 * 4); a
  // ratio of 4:2 brings no penalty. An empty part gets a fixed huge cost, since the product would
  // be 0.
  EXPECT_DOUBLE_EQ(edsep_cost(2, 4, 3), 3.0 / 8.0);
  // At 6:1 the balance limit is passed and 6 * 1e10 is added, which outweighs the quotient term by
  // far.
  EXPECT_DOUBLE_EQ(edsep_cost(1, 6, 1), 1.0 / 6.0 + 6.0 * 1e10);
}

// A 2-D grid graph of r x c vertices, row by row.
Adj grid_graph(int32_t r, int32_t c) {
  Adj adj(static_cast<size_t>(r) * size_t(c));
  for (int32_t i = 0; i < r; ++i)
    for (int32_t j = 0; j < c; ++j) {
      // Each edge is entered from its left or upper end, into both lists, so none is entered
      // twice. In a 3 x 4 grid the vertex at row 1, column 2 is 6, with neighbours 2, 5, 7 and 10.
      const int32_t v = i * c + j;
      if (j + 1 < c) {
        adj[size_t(v)].push_back(v + 1);
        adj[size_t(v + 1)].push_back(v);
      }
      if (i + 1 < r) {
        adj[size_t(v)].push_back(v + c);
        adj[size_t(v + c)].push_back(v);
      }
    }
  return adj;
}

// Takes one xor and multiply per entry, wrapping modulo 2^64, so the result depends on the order
// of the entries as well as their values. Changing a constant or the step invalidates the hashes
// pinned below.
uint64_t fnv_hash(const std::vector<int32_t> &v) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t x : v) h = (h ^ uint32_t(x)) * 1099511628211ull;
  return h;
}

// The orders on fixed graphs, pinned by a hash of the permutation: the
// separator search and the elimination may change how they work, never
// what they produce.
TEST_F(Ordering, OrdersArePinnedOnFixedGraphs) {
  struct Case {
    const char *name;
    Adj adj;
    int kind;
    int64_t seed;
    uint64_t hash;
    // Pinned beside the hash: when an order changes, this tells whether it became cheaper or
    // dearer.
    int64_t ops;
  };
  // random_graph uses only raw mt19937 output and remainders, which the C++ standard fixes, so the
  // graphs are the same with each library. Editing either generator, even just the order of a
  // list, can move the pinned values.
  const Adj rnd = random_graph(3000, 9000, 21), grid = grid_graph(60, 60);
  const Case cases[] = {
      {"random, minimum degree", rnd, 1, 7, 0xd95b56289849f303ull, 392458613},
      {"random, minimum fill", rnd, 2, 7, 0xffcf97ea11f7736bull, 385885308},
      {"random, dissection", rnd, 3, 7, 0x875a9f8258318fa3ull, 474095670},
      {"random, dissection, other seed", rnd, 3, 202009244, 0x065771f9fa4a781bull, 450498412},
      {"grid, dissection", grid, 3, 7, 0xfd9c697985c64851ull, 1577855},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> perm;
    int64_t lnz = 0, ops = 0;
    // The seed is passed explicitly because two of the cases differ in nothing else.
    ASSERT_EQ(order(c.adj, c.kind, &perm, &lnz, &ops, 1, nullptr, c.seed), 0);
    ASSERT_TRUE(is_permutation(perm));
    EXPECT_EQ(fnv_hash(perm), c.hash);
    EXPECT_EQ(ops, c.ops);
  }
  // The separator search alone on a weighted piece (coarse vertices then
  // weigh unevenly).
  const Adj adj = random_graph(1500, 4000, 5);
  Graph g(env, adj);
  const size_t ns = adj.size();
  std::vector<int32_t> piece, w(ns), scratch(ns, 0);
  // Weights run through 1 to 5: vertex 4 weighs 5 and vertex 5 weighs 1.
  for (size_t v = 0; v < ns; ++v) w[v] = int32_t(v % 5) + 1;
  // The piece takes the vertices with remainder 0 modulo 3 and then those with remainder 1, 1000
  // of 1500. Positions thus differ from vertex numbers, and lists may name vertices outside the
  // piece.
  for (int32_t v = 0; v < int32_t(ns); v += 3) piece.push_back(v);
  for (int32_t v = 1; v < int32_t(ns); v += 3) piece.push_back(v);
  std::vector<int32_t> labels(piece.size(), -1);
  uint64_t seed = 31;
  ASSERT_EQ(edsep_nd(env, int32_t(piece.size()), int32_t(ns), g.len.data(), g.lists.data(), w.data(), piece.data(),
                     labels.data(), scratch.data(), &seed), 0);
  EXPECT_EQ(fnv_hash(labels), 0x5af67413d91a7f9aull);
  // The final seed is pinned too, so a search that draws a different number of random values shows
  // up even when its labels agree.
  EXPECT_EQ(seed, 17925391315067255805ull);
}

TEST_F(Ordering, SmallPieceIsNotDissected) {
  const Adj adj = random_graph(90, 200, 4);
  std::vector<int32_t> nd, fill, levels;
  int64_t l1, o1, l2, o2;
  ASSERT_EQ(order(adj, 3, &nd, &l1, &o1, 1, &levels), 0);
  ASSERT_EQ(order(adj, 2, &fill, &l2, &o2), 0);
  // With 90 vertices, dissection has to hand the whole graph to the minimum-fill elimination, so
  // kinds 3 and 2 give the same order.
  EXPECT_EQ(nd, fill);
  // No vertex was put into a separator.
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 1), 0);
}

// The progress line is due by the report point kept in the caller's timer:
// a timer whose last report lies 10,000 ticks back reports at the first
// pivot and moves its point; a fresh point reports nothing on a small graph.
TEST_F(Ordering, ProgressLineFollowsTheTimersReportPoint) {
  std::string text;
  // The lambda captures nothing, so it converts to the plain function pointer the channel takes;
  // the string travels as the handle.
  auto collect = [](void *h, const char *t) { *static_cast<std::string *>(h) += t; };
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ZLVgetchannels(env, &results, &warning, &error, &log);
  ZLVaddfuncdest(env, results, &text, collect);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 1);
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  // Moves the deterministic clock forward without doing work, so the test does not depend on the
  // speed of the machine.
  detclock_charge(detmt_env_clock(env), uint64_t(1) << 35);
  const double due = zeit_ticks_elapsed(env, &timer);
  // Makes sure the charge really spans the report interval; otherwise the missing line below would
  // be blamed on the ordering.
  ASSERT_GE(due, 10000.0);
  const Adj adj = random_graph(60, 120, 5);
  for (int kind : {1, 3}) {
    SCOPED_TRACE(kind);
    text.clear();
    // The run for the previous kind moved the mark, so it is set back to make a report overdue
    // again.
    timer.tick_mark = 0.0;
    Graph g(env, adj);
    std::vector<int32_t> lev(adj.size(), 0), perm(adj.size(), -1);
    int64_t lnz = 0, ops = 0;
    ASSERT_EQ(edorder_order(env, g.n, g.len.data(), g.lists.data(), nullptr, kind, lev.data(), 7, perm.data(),
                            &lnz, &ops, &timer, 1), 0);
    // One line exactly: after the first report the mark has moved, and the rest of a 60-vertex
    // ordering is too little work for another.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // rfind with start 0 tests for a prefix.
    EXPECT_EQ(text.rfind("Elapsed ordering time = ", 0), 0u) << text;
    EXPECT_GE(timer.tick_mark, due);
    text.clear();
    // Same graph and same timer, whose mark is now fresh, so this run has to stay silent.
    Graph g2(env, adj);
    ASSERT_EQ(edorder_order(env, g2.n, g2.len.data(), g2.lists.data(), nullptr, kind, lev.data(), 7,
                            perm.data(), &lnz, &ops, &timer, 1), 0);
    EXPECT_EQ(text, "");
  }
  // Removed while text still exists; the environment outlives this function and is closed in
  // TearDown.
  ZLVdelfuncdest(env, results, &text, collect);
}

TEST_F(Ordering, ComponentsInBreadthFirstOrder) {
  // Triangle 0-2-4, isolated 1, edge 3-5.
  const Adj adj = {{2, 4}, {}, {0, 4}, {5}, {0, 2}, {3}};
  Graph g(env, adj);
  // The one piece on the stack is slot 0, starting at position 0 of perm with 6 vertices.
  std::vector<int32_t> perm = {0, 1, 2, 3, 4, 5}, starts(6), sizes(6), marks(7, 0), buf(6);
  starts[0] = 0;
  sizes[0] = 6;
  int32_t top = 0;
  EXPECT_EQ(edorder_components(env, starts.data(), sizes.data(), &top, g.len.data(), g.lists.data(),
                               perm.data(), marks.data(), buf.data()), 3);
  // The first component takes over the slot of the piece, so three components raise top by 2.
  EXPECT_EQ(top, 2);
  // From 0 the search reaches 2 and 4, which fill positions 0 to 2; vertex 1 follows alone at 3,
  // then 3 and 5 at 4 and 5.
  EXPECT_EQ(perm, (std::vector<int32_t>{0, 2, 4, 1, 3, 5}));
  EXPECT_EQ((std::vector<int32_t>{starts[0], starts[1], starts[2]}), (std::vector<int32_t>{0, 3, 4}));
  EXPECT_EQ((std::vector<int32_t>{sizes[0], sizes[1], sizes[2]}), (std::vector<int32_t>{3, 1, 2}));
}

TEST(OrderGraphTest, DenseColumnsAsExtraVertices) {
  // Columns 2 and 4 are dense and carried as extra vertices 5 and 6; each
  // is adjacent to exactly its rows, and the sparse part of A*A' ignores
  // them (row 4 has no other row besides them).
  CholSystem s;
  ASSERT_EQ(s.load_columns(5,
                           {{{0, 1.0}, {1, 1.0}},
                            {{1, 1.0}, {2, 1.0}},
                            {{0, 1.0}, {2, 2.0}, {3, 3.0}, {4, 4.0}},
                            {{4, 1.0}},
                            {{2, 5.0}, {4, 6.0}}},
                           false),
            0);
  BarrierProblem *bp = s.bp();
  ASSERT_EQ(barinit_densecols_new(s.env, s.model, 2, 2, 0, 6), 0);
  DenseColumns *dc = s.model->dense;
  // The choice of dense columns is made by hand here: extracols lists them in the order of their
  // extra vertices, and colmark flags them by column.
  dc->extracols[0] = 2;
  dc->extracols[1] = 4;
  dc->colmark[2] = dc->colmark[4] = 1;
  // Covers the 5 rows and then the 2 extra vertices.
  const std::vector<int32_t> ident = {0, 1, 2, 3, 4, 5, 6};
  barsymbo_dense_pattern(s.env, bp, dc, ident.data());
  OrderArgs args;
  args.problem = bp;
  args.dense = dc;
  OrderGraph g;
  ASSERT_EQ(barorder_build_graph(s.env, &args, 'b', &g), 0);
  ASSERT_EQ(g.n, 7);
  EXPECT_EQ(g.denseextra, 1);
  // Row 2 shares sparse column 1 with row 1 and has entries in both dense columns, which gives {1,
  // 5, 6}. Rows that meet only in a dense column, such as 0 and 3, are not adjacent.
  const std::vector<std::set<int32_t>> want = {{1, 5}, {0, 2}, {1, 5, 6}, {5}, {5, 6}, {0, 2, 3, 4}, {2, 4}};
  for (int32_t v = 0; v < g.n; ++v) {
    SCOPED_TRACE(v);
    // The length is compared as well as the set, since a set would hide a neighbour listed twice.
    ASSERT_EQ(g.lengths[v], int32_t(want[size_t(v)].size()));
    EXPECT_EQ(std::set<int32_t>(g.lists[v], g.lists[v] + g.lengths[v]), want[size_t(v)]);
  }
  // The sum of the list lengths, 2 + 2 + 3 + 1 + 2 + 4 + 2, so each edge counts twice.
  EXPECT_EQ(g.total, 16.0);
  barorder_free_graph(s.env, &g);
  // Rows reversed, extra vertices last: each position lists the dense
  // columns with an entry in its row, in column order, with the values.
  const std::vector<int32_t> iperm = {4, 3, 2, 1, 0, 5, 6};
  barsymbo_dense_pattern(s.env, bp, dc, iperm.data());
  // Position 0 is row 4 with two dense entries, position 1 is row 3 with one, position 2 is row 2
  // with two, position 3 is row 1 with none and position 4 is row 0 with one. The extra vertices
  // add empty ranges at the end.
  EXPECT_EQ(std::vector<int64_t>(dc->drowbeg, dc->drowbeg + 8), (std::vector<int64_t>{0, 2, 3, 5, 5, 6, 6, 6}));
  // Dense columns go by their index in extracols: 0 stands for column 2 and 1 for column 4.
  EXPECT_EQ(std::vector<int32_t>(dc->drowcol, dc->drowcol + 6), (std::vector<int32_t>{0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(std::vector<double>(dc->drowval, dc->drowval + 6), (std::vector<double>{4, 6, 3, 2, 5, 1}));
}

TEST(OrderGraphTest, NormalEquationsGraphAndPermutation) {
  // Rows 0..3; column 0 spans all rows, column 1 rows {1,2}, row 3 alone
  // in column 2 besides column 0; row 4 has no other row.
  CholSystem s;
  ASSERT_EQ(s.load_columns(5, {{{0, 1.0}, {1, 2.0}, {2, 1.0}, {3, 1.0}}, {{2, 3.0}, {1, 1.0}}, {{3, 4.0}}, {{4, 1.0}}},
                           false),
            0);
  OrderArgs args;
  args.problem = s.bp();
  OrderGraph g;
  ASSERT_EQ(barorder_build_graph(s.env, &args, 'b', &g), 0);
  EXPECT_EQ(g.lengths[0], 3);  // shares column 0 with every other row
  EXPECT_EQ(g.lengths[4], 0);
  EXPECT_EQ(g.lists[4], nullptr);
  // Rows 0 to 3 are pairwise adjacent through column 0, 4 * 3 = 12. Rows 1 and 2 also share column
  // 1 but count as neighbours once.
  EXPECT_EQ(g.total, 12.0);
  OrderGraph copy;
  ASSERT_EQ(barorder_copy_graph(s.env, &copy, &g), 0);
  // The copy refers to the same weights as the original and has bit 0 of its flags clear; each
  // graph is then freed by its own call.
  EXPECT_EQ(copy.weights, g.weights);
  EXPECT_EQ(copy.flags & 1, 0);
  barorder_free_graph(s.env, &copy);
  barorder_free_graph(s.env, &g);
  // Rows in the order 4, 3, 2, 1, 0.
  BarrierProblem *bp = s.bp();
  bp->rhs[0] = 10;
  bp->rhs[4] = 14;
  bp->sense[4] = 'L';
  // perm[k] is the old row that moves to position k.
  std::vector<int32_t> perm = {4, 3, 2, 1, 0}, work(5);
  barorder_permute(s.env, bp, perm.data(), work.data());
  // The work array comes back as the identity, whatever permutation was applied.
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(work[size_t(k)], k);
  EXPECT_EQ(bp->rhs[0], 14);
  EXPECT_EQ(bp->rhs[4], 10);
  EXPECT_EQ(bp->sense[0], 'L');
  // Reversing the rows turns ascending indices into descending ones, so this holds only if each
  // column is sorted again, with its values moved along.
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t p = bp->colbeg[j] + 1; p < bp->colend[j]; ++p) EXPECT_LT(bp->rowind[p - 1], bp->rowind[p]);
  EXPECT_EQ(bp->colval[bp->colbeg[1]], 3.0);  // old row 2 is now row 2, old row 1 row 3
  std::vector<double> v = {0, 1, 2, 3, 4};
  std::vector<int32_t> w2 = {9, 9, 9, 9, 9};
  barorder_invperm(5, perm.data(), nullptr, w2.data(), nullptr);
  // Without a vector to permute the call leaves the work array as it was.
  EXPECT_EQ(w2[0], 9);
  barorder_invperm(5, perm.data(), v.data(), w2.data(), nullptr);
  EXPECT_EQ(v, (std::vector<double>{4, 3, 2, 1, 0}));
}

}  // namespace

namespace {

struct ChoiceOutcome {
  // Stays -1 on the early returns in automatic_choice, so a failed load or allocation fails the
  // status check of the test.
  int status = -1;
  std::vector<int32_t> perm;
  std::string log;
};

// The automatic choice for pilot's A*A' inside a parallel region of `team`
// threads (1: none).
ChoiceOutcome automatic_choice(int32_t team, int64_t retry_threads) {
  // The order and the log are copied into this object because the system s, with its environment,
  // ends with the function.
  ChoiceOutcome out;
  CholSystem s;
  if (s.load("pilot", false) != 0) return out;
  // A static member gives one function address, so the removal below can name the same destination
  // as the registration.
  struct Cap {
    static void fn(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
  };
  message_addfuncdest(s.env, s.env->chnl_results, &out.log, Cap::fn);
  zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 1);
  zlvparams_set_int(s.env, 3022, int32_t(retry_threads));
  BarrierProblem *p = s.bp();
  // The factor has to exist before the ordering runs: body passes it on through s.f(), and the
  // order is read from its perm afterwards.
  if (barinit_factor_new(s.env, &s.model->factor, p->rows, p->rows, 0, 1) != 0) return out;
  struct Ctx {
    CholSystem *s;
  } ctx{&s};
  // Captures nothing so that it can serve as a function pointer; what it needs comes through
  // call->args.
  auto body = [](ZLVENV *env, ParallelCall *call) -> int {
    auto *c = static_cast<Ctx *>(call->args);
    return barorder_order(env, c->s->bp(), c->s->f(), nullptr);
  };
  ParallelCall call{nullptr, 0, &ctx};
  if (team > 1) {
    zlvparams_set_int(s.env, ZLV_PARAM_THREADS, team);
    out.status = par_run_parallel(s.env, &call, body, team, 1);
  } else {
    // Called directly, with no parallel region around it; this is the case in which retries find
    // no team to run on.
    out.status = body(s.env, &call);
  }
  out.perm.assign(s.f()->perm, s.f()->perm + p->rows);
  // Taken off before the return, as out may be moved to the caller while s still exists with its
  // channels.
  message_delfuncdest(s.env, s.env->chnl_results, &out.log, Cap::fn);
  return out;
}

TEST(OrderChoice, RetriesAreRepeatableAndNeverWorse) {
  // The last run allows two retry threads but opens no parallel region, unlike the two runs with a
  // team of three.
  const ChoiceOutcome seq = automatic_choice(1, 1), par1 = automatic_choice(3, 3), par2 = automatic_choice(3, 3),
                      alone = automatic_choice(1, 2);
  ASSERT_EQ(seq.status, 0);
  ASSERT_EQ(par1.status, 0);
  ASSERT_EQ(alone.status, 0);
  EXPECT_TRUE(is_permutation(par1.perm));
  // Two runs with the same team must choose the same order, so the choice may not depend on which
  // retry finishes first.
  EXPECT_EQ(par1.perm, par2.perm);
  EXPECT_NE(seq.log.find("Number of nonzeros in lower triangle of A*A' = "), std::string::npos);
  EXPECT_NE(par1.log.find("Total time for automatic ordering = "), std::string::npos);
  // Without a team the parallel retries cannot run: minimum degree stands.
  EXPECT_NE(alone.log.find("Using Approximate Minimum Degree ordering\n"), std::string::npos);
}

}  // namespace
