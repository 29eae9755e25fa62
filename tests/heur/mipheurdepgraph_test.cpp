// The dependency-graph heuristic: the list-to-offset conversion of its
// neighbour graph on a table of graphs, the edge capacity, and runs on
// small 0/1 models (treated, not treated, always infeasible).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurdepgraph.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

using Adjacency = std::vector<std::set<int64_t>>;

Adjacency list_form(const DepGraph *g) {
  Adjacency a(size_t(g->n));
  for (int32_t v = 0; v < g->n; ++v)
    for (int64_t e = g->start[v]; e >= 0; e = g->link[e]) a[size_t(v)].insert(g->neighbour[e]);
  return a;
}

TEST(DepGraphCsr, ConversionKeepsEveryAdjacency) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  std::mt19937 gen(11);
  // n, pairs drawn (random graphs), or -1 for special shapes.
  const struct {
    const char *what;
    int n;
    int pairs;
  } table[] = {{"no edges", 5, 0}, {"one node", 1, 0},  {"single edge", 2, 1}, {"sparse", 20, 15},
               {"dense", 12, 200}, {"star", 9, -1},     {"complete", 7, -2},   {"path", 30, -3}};
  for (const auto &t : table) {
    DepGraph *g = nullptr;
    ASSERT_EQ(mipheurdepgraph_create(env, &g, t.n, 4 * 1000), 0);
    std::vector<std::pair<int, int>> pairs;
    if (t.pairs == -1)
      for (int v = 1; v < t.n; ++v) pairs.push_back({0, v});
    else if (t.pairs == -2)
      for (int a = 0; a < t.n; ++a)
        for (int b = a + 1; b < t.n; ++b) pairs.push_back({a, b});
    else if (t.pairs == -3)
      for (int v = 0; v + 1 < t.n; ++v) pairs.push_back({v + 1, v});
    else
      for (int k = 0; k < t.pairs; ++k) pairs.push_back({int(gen() % uint32_t(t.n)), int(gen() % uint32_t(t.n))});
    for (auto [a, b] : pairs) ASSERT_EQ(mipheurdepgraph_add_pair(g, a, b), 0);
    const Adjacency before = list_form(g);
    int64_t degsum = 0;
    for (int32_t v = 0; v < t.n; ++v) {
      EXPECT_EQ(int64_t(before[size_t(v)].size()), g->degree[v]) << t.what << ": duplicate edge";
      degsum += g->degree[v];
    }
    EXPECT_EQ(degsum, g->edges) << t.what;
    mipheurdepgraph_to_csr(env, g);
    EXPECT_EQ(g->list_form, 0);
    int64_t next = 0;
    for (int32_t v = 0; v < t.n; ++v) {
      EXPECT_EQ(g->start[v], next) << t.what;
      std::set<int64_t> got;
      for (int64_t e = g->start[v]; e < g->start[v] + g->degree[v]; ++e) {
        got.insert(g->neighbour[e]);
        EXPECT_EQ(g->link[e], v) << t.what << ": edge " << e << " has another source";
      }
      EXPECT_EQ(got, before[size_t(v)]) << t.what << " node " << v;
      next += g->degree[v];
    }
    mipheurdepgraph_free(env, &g);
  }
  // The graph is full once capacity - 1 edges are stored.
  DepGraph *g = nullptr;
  ASSERT_EQ(mipheurdepgraph_create(env, &g, 4, 5), 0);
  EXPECT_EQ(mipheurdepgraph_add_pair(g, 0, 1), 0);
  EXPECT_EQ(mipheurdepgraph_add_pair(g, 1, 0), 0);  // already there
  EXPECT_EQ(mipheurdepgraph_add_pair(g, 2, 3), 0);
  EXPECT_EQ(g->edges, 4);
  EXPECT_EQ(mipheurdepgraph_add_pair(g, 0, 2), 1);
  mipheurdepgraph_free(env, &g);
  ZLVcloseZELVO(&handle);
}

// Only free neighbours of listed columns lose a count; a fixed neighbour
// and an index out of range are passed over.
TEST(DepGraphCsr, DiscountTouchesOnlyFreeNeighbours) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  DepGraph *g = nullptr;
  ASSERT_EQ(mipheurdepgraph_create(env, &g, 4, 16), 0);
  ASSERT_EQ(mipheurdepgraph_add_pair(g, 0, 1), 0);
  ASSERT_EQ(mipheurdepgraph_add_pair(g, 1, 2), 0);
  ASSERT_EQ(mipheurdepgraph_add_pair(g, 2, 3), 0);
  mipheurdepgraph_to_csr(env, g);
  std::vector<int32_t> count(g->degree, g->degree + 4);
  const double lo[] = {0, 1, 1, 0}, up[] = {1, 1, 1, 1};  // columns 1 and 2 fixed
  const int32_t changed[] = {1, 9, -1, 2};
  mipheurdepgraph_discount_neighbours(env, g, count.data(), changed, 4, lo, up);
  EXPECT_EQ(count, (std::vector<int32_t>{0, 2, 2, 0}));
  mipheurdepgraph_discount_neighbours(env, g, count.data(), changed, 0, lo, up);
  EXPECT_EQ(count, (std::vector<int32_t>{0, 2, 2, 0}));
  mipheurdepgraph_free(env, &g);
  ZLVcloseZELVO(&handle);
}

// Each load after a TearDown runs in a fresh environment.
class DepGraphRun : public heurfix::LazyNodeLpTest {
 protected:
  void load(const bruteforce::Mip &model) {
    m = model;
    ASSERT_NO_FATAL_FAILURE(open_lazily());
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "depgraph"));
  }
  bruteforce::Mip m;
};

// Packing pairs on a cycle of 6 columns and a cover row of columns 0..2;
// minimise the negated count, so every maximal packing improves on zero.
bruteforce::Mip cycle(char type0 = 'B', int long_row = 0) {
  bruteforce::Mip m;
  const int n = long_row > 0 ? long_row : 6;
  m.obj.assign(size_t(n), -1);
  m.lb.assign(size_t(n), 0);
  m.ub.assign(size_t(n), 1);
  m.ctype.assign(size_t(n), 'B');
  m.ctype[0] = type0;
  if (long_row > 0) {
    bruteforce::Row r{'L', 1, 0, {}, {}};
    for (int j = 0; j < n; ++j) {
      r.cols.push_back(j);
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
    return m;
  }
  for (int j = 0; j < 6; ++j) m.rows.push_back(bruteforce::Row{'L', 1, 0, {j, (j + 1) % 6}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 1, 2}, {1, 1, 1}});
  return m;
}

TEST_F(DepGraphRun, Cases) {
  const struct {
    const char *what;
    bruteforce::Mip model;
    int found;
  } table[] = {
      {"short packing rows", cycle(), 1},
      {"an integer column with entries", cycle('I'), 0},
      {"one row of 100 columns fails the density test", cycle('B', 100), 0},
  };
  for (const auto &t : table) {
    load(t.model);
    const LpState before = lp_state(handle, node);
    int found = -1;
    double obj = 0;
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 41, 1e75, 0};
    ASSERT_NE(heurmgr_code_fn(41), nullptr);
    ASSERT_EQ(heurmgr_code_fn(41)(&call, &found, &obj), 0) << t.what;
    EXPECT_EQ(found, t.found) << t.what;
    EXPECT_TRUE(lp_state(handle, node) == before) << t.what;
    if (t.found) {
      const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
      const std::vector<double> pt(x, x + m.cols());
      EXPECT_TRUE(bruteforce::feasible(m, pt)) << t.what;
      EXPECT_EQ(state->incumbent->record->solution.origin, 52);
      EXPECT_NEAR(obj, bruteforce::objective(m, pt), 1e-9);
      EXPECT_LE(obj, -2.0);  // a maximal packing of the cycle has at least two
    } else {
      EXPECT_EQ(obj, 1e75);
      EXPECT_FALSE(mipincum_has_solution(state->incumbent)) << t.what;
    }
    TearDown();
  }
}

// Without a node the node LP keeps the fixings of the offered point
// instead of taking the search's bounds and being solved again.
TEST_F(DepGraphRun, WithoutANodeTheNodeLpKeepsTheOfferedFixings) {
  load(cycle());
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheurdepgraph_run(env, state, lp, node, md, nullptr, nullptr, &found, &obj, 0), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  EXPECT_TRUE(fixed_at(handle, node, std::vector<double>(x, x + m.cols())));
}

// A chain x0 <= x1 <= ... <= x29 whose last column excludes y (x29 + y
// <= 1), with links to the next but one (x_i + x_i+2 <= 2) and each link
// padded with 24 redundant rows of either sign that every fixing
// wakes. y has the fewest neighbours and is fixed at 1 first; x29 = 0
// then runs back down the whole chain, which takes more work than a light
// propagation allows. Cut short, the zeros beyond the cut would be lost:
// the next choice, at the cut or at x0, is fixed at 1 against them, and
// every attempt fails. The propagation of the heuristics runs the chain
// to its end (and compares every bound with the problem's, so each
// fixing completes what an earlier one left): all zeros with y = 1.
TEST_F(DepGraphRun, PropagationRunsTheWholeChain) {
  bruteforce::Mip c;
  const int n = 30, y = n;
  c.obj.assign(size_t(n + 1), 0);
  c.obj[size_t(y)] = -1;
  c.lb.assign(size_t(n + 1), 0);
  c.ub.assign(size_t(n + 1), 1);
  c.ctype.assign(size_t(n + 1), 'B');
  for (int i = 0; i + 1 < n; ++i) {
    c.rows.push_back(bruteforce::Row{'L', 0, 0, {i, i + 1}, {1, -1}});
    if (i + 2 < n) c.rows.push_back(bruteforce::Row{'L', 2, 0, {i, i + 2}, {1, 1}});
    for (int k = 0; k < 12; ++k) {
      c.rows.push_back(bruteforce::Row{'L', 2, 0, {i, i + 1}, {1, 1}});
      c.rows.push_back(bruteforce::Row{'L', 0, 0, {i, i + 1}, {-1, -1}});
    }
  }
  c.rows.push_back(bruteforce::Row{'L', 1, 0, {n - 1, y}, {1, 1}});
  load(c);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheurdepgraph_run(env, state, lp, node, md, nullptr, record, &found, &obj, 0), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  const std::vector<double> pt(x, x + c.cols());
  EXPECT_TRUE(bruteforce::feasible(c, pt));
  EXPECT_EQ(obj, -1.0);
}

// Counts stay the neighbours not yet fixed, though each propagation lists
// the columns fixed before it again. Free columns a (neighbours b and
// three fixed columns), b (a, c and four fixed), c (b) and d (two fixed),
// all rows slack but a + b <= 1; the objective rewards a. c goes first,
// then d (2, against a's 4 and b's 5); a (4) then has fewer neighbours
// left than b (5) and is fixed at 1. Discounting c's neighbour b at every
// listing would leave b at 3 and fix b instead.
TEST_F(DepGraphRun, EachFixedColumnDiscountsItsNeighboursOnce) {
  bruteforce::Mip c;
  const int a = 0, b = 1, cc = 2, d = 3;
  c.obj.assign(13, 0);
  c.obj[size_t(a)] = -1;
  c.lb.assign(13, 0);
  c.ub.assign(13, 0);  // columns 4 to 12 are fixed by their bounds
  for (int j : {a, b, cc, d}) c.ub[size_t(j)] = 1;
  c.ctype.assign(13, 'B');
  c.rows.push_back(bruteforce::Row{'L', 1, 0, {a, b}, {1, 1}});
  auto slack = [&](int i, int j) { c.rows.push_back(bruteforce::Row{'L', 2, 0, {i, j}, {1, 1}}); };
  slack(cc, b);
  slack(d, 4);
  slack(d, 5);
  for (int j : {6, 7, 8}) slack(a, j);
  for (int j : {9, 10, 11, 12}) slack(b, j);
  load(c);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheurdepgraph_run(env, state, lp, node, md, nullptr, record, &found, &obj, 0), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  EXPECT_EQ(x[a], 1.0);
  EXPECT_EQ(x[b], 0.0);
  EXPECT_EQ(obj, -1.0);
}

// Exactly two of three columns, but at most one of each pair: the box
// propagates to nothing, and every column fixed at one fails, so five
// failed attempts submit nothing.
TEST_F(DepGraphRun, FiveInfeasibleAttemptsSubmitNothing) {
  bruteforce::Mip m3;
  m3.obj = {1, 1, 1};
  m3.lb.assign(3, 0);
  m3.ub.assign(3, 1);
  m3.ctype = "BBB";
  m3.rows.push_back(bruteforce::Row{'E', 2, 0, {0, 1, 2}, {1, 1, 1}});
  m3.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 1}, {1, 1}});
  m3.rows.push_back(bruteforce::Row{'L', 1, 0, {1, 2}, {1, 1}});
  m3.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 2}, {1, 1}});
  load(m3);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipheurdepgraph_run(env, state, lp, node, md, nullptr, record, &found, &obj, 0), 0);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(mipincum_has_solution(state->incumbent));
}

}  // namespace
