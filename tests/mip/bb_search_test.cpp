// Tree search of the MIP optimiser: limits and their statuses, the soft
// tree-memory limit, continuing a stopped search, node files, stale node
// bounds against tightened global bounds, and repeatable runs.
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class BbTest : public MipTest {
 protected:
  // A two-row knapsack in n binaries (maximise), coefficients from a
  // fixed linear congruential sequence; its root is fractional and its
  // tree has a few hundred nodes.
  void knapsack(int n, uint32_t seed = 7) {
    const size_t sn = size_t(n);
    std::vector<double> obj(sn), lb(sn, 0.0), ub(sn, 1.0);
    std::vector<double> a(2 * sn);
    uint32_t x = seed;
    auto next = [&x]() {
      x = x * 1103515245u + 12345u;
      return int((x >> 16) % 61) + 20;
    };
    double s0 = 0, s1 = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = next();
      a[size_t(n + j)] = next();
      obj[size_t(j)] = a[size_t(j)] + a[size_t(n + j)] + next() % 17;
      s0 += a[size_t(j)];
      s1 += a[size_t(n + j)];
    }
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), std::string(size_t(n), 'B').c_str(),
                         nullptr),
              0)
        << errors;
    std::vector<int> beg = {0, n}, ind(size_t(2 * n));
    for (int j = 0; j < n; ++j) ind[size_t(j)] = ind[size_t(n + j)] = j;
    const double rhs[2] = {std::floor(s0 / 2) + 0.5, std::floor(s1 / 2) + 0.5};
    const char sense[2] = {'L', 'L'};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2 * n, rhs, sense, beg.data(), ind.data(), a.data(), nullptr, nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  }
  // Equality rows over binaries with random weights and half their sums on
  // the right: the relaxation stays fractional deep into the tree, so the
  // search runs for seconds at least.
  void market_split(int m, int n, uint32_t seed) {
    std::vector<double> obj(size_t(n), 0.0), lb(size_t(n), 0.0), ub(size_t(n), 1.0);
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), std::string(size_t(n), 'B').c_str(),
                         nullptr),
              0)
        << errors;
    uint32_t x = seed;
    for (int i = 0; i < m; ++i) {
      std::vector<int> ind(static_cast<size_t>(n));
      std::vector<double> a(static_cast<size_t>(n));
      double sum = 0;
      for (int j = 0; j < n; ++j) {
        x = x * 1103515245u + 12345u;
        ind[size_t(j)] = j;
        a[size_t(j)] = double((x >> 16) % 100);
        sum += a[size_t(j)];
      }
      const double rhs = std::floor(sum / 2);
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, &rhs, "E", &beg, ind.data(), a.data(), nullptr, nullptr), 0)
          << errors;
    }
  }
  void setint(int id, int v) { ASSERT_EQ(ZLVsetintparam(handle, id, v), 0); }
  void setlong(int id, long long v) { ASSERT_EQ(ZLVsetlongparam(handle, id, v), 0); }
  void setdbl(int id, double v) { ASSERT_EQ(ZLVsetdblparam(handle, id, v), 0); }
  // Zero gap tolerances: the search ends only when the tree is exhausted.
  void exact() {
    setdbl(ZLV_PARAM_EPGAP, 0);
    setdbl(ZLV_PARAM_EPAGAP, 0);
  }
  int solve() {
    const int st = ZLVmipopt(handle, lp);
    return st != 0 ? -st : ZLVgetstat(handle, lp);
  }
  double objval() {
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
  double bestbound() {
    double b = 0;
    EXPECT_EQ(ZLVgetbestobjval(handle, lp, &b), 0);
    return b;
  }
  std::vector<double> x() {
    std::vector<double> v(size_t(ZLVgetnumcols(handle, lp)));
    EXPECT_EQ(ZLVgetx(handle, lp, v.data(), 0, int(v.size()) - 1), 0);
    return v;
  }
  // Every numeric parameter value, hidden ones included.
  std::vector<uint64_t> params() {
    int n = 0;
    const ParamDescriptor *t = zlvparams_table(&n);
    std::vector<uint64_t> v;
    for (int i = 0; i < n; ++i) {
      if (param_type(&t[i]) == PARAMTYPE_STR) continue;
      uint64_t bits = 0;
      std::memcpy(&bits, zlvparams_value_ptr(env, t[i].id), param_type(&t[i]) == PARAMTYPE_INT ? 4 : 8);
      v.push_back(bits);
    }
    return v;
  }
  void fresh() {
    ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
  }
  // The search on the problem itself: a presolved search goes with its
  // call, so only this one is continued by a later call and keeps its
  // records on the problem.
  void search_on_problem() { setint(ZLV_PARAM_PREIND, 0); }
  // Rounding and flow cover cuts close these knapsacks at or near the
  // root; tests of the tree switch them off.
  void tree_without_rounding_cuts() {
    setint(ZLV_PARAM_MIRCUTS, -1);
    setint(ZLV_PARAM_FLOWCOVERS, -1);
  }
};

TEST_F(BbTest, KnapsackOptimumWithFullGapClosed) {
  tree_without_rounding_cuts();
  // The tree of the search itself: a root worker's incumbent and bound
  // could close this gap at the root.
  setint(2138, -1);
  knapsack(14);
  exact();
  const int stat = solve();
  ASSERT_EQ(stat, 101) << errors;
  const double z = objval();
  EXPECT_DOUBLE_EQ(bestbound(), z);
  EXPECT_GT(ZLVgetnodecnt(handle, lp), 1);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  // Integral up to the rounding of the node LP that found the point.
  for (double v : x()) EXPECT_NEAR(v, std::round(v), 1e-12);
  // Brute force over all 2^14 points agrees.
  const int n = ZLVgetnumcols(handle, lp);
  const size_t sn = size_t(n);
  std::vector<double> c(sn), a(2 * sn), rhs(2);
  ASSERT_EQ(ZLVgetobj(handle, lp, c.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetrhs(handle, lp, rhs.data(), 0, 1), 0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < n; ++j) ASSERT_EQ(ZLVgetcoef(handle, lp, i, j, &a[size_t(i * n + j)]), 0);
  double best = -1;
  for (int m = 0; m < (1 << n); ++m) {
    double w0 = 0, w1 = 0, v = 0;
    for (int j = 0; j < n; ++j)
      if (m >> j & 1) {
        w0 += a[size_t(j)];
        w1 += a[size_t(n + j)];
        v += c[size_t(j)];
      }
    if (w0 <= rhs[0] && w1 <= rhs[1]) best = std::max(best, v);
  }
  // The objective carries the point's rounding (integral to 1e-12 over 14
  // columns of costs below 100); the data are integral, so another optimum
  // would differ by at least 1.
  EXPECT_NEAR(z, best, 1e-9);
}

// A probing dive (type 2) scores the children and goes on with the other
// child of a branching wherever its score is not far worse, so the
// sibling is packed from the LP and loaded; a traditional dive (type 1)
// always goes on with the child on the LP. Both exhaust the tree at the
// same optimum, and the trees differ. The choice needs a cutoff and a gap
// to weigh the children by: a start at the empty knapsack gives both, and
// with the heuristics off no early optimum closes the gap at the root.
TEST_F(BbTest, ProbingDiveGoesOnWithTheSibling) {
  tree_without_rounding_cuts();
  setint(2138, -1);
  setlong(ZLV_PARAM_HEURFREQ, -1);
  constexpr int n = 16;
  std::vector<int> ind(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
  const std::vector<double> empty(static_cast<size_t>(n), 0.0);
  const ZLVNNZ beg = 0;
  const int effort = 1;
  double z[2] = {};
  long long nodes[2] = {};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k + 1);
    fresh();
    knapsack(n, 11);
    exact();
    ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, n, &beg, ind.data(), empty.data(), &effort, nullptr), 0) << errors;
    setint(ZLV_PARAM_DIVETYPE, k + 1);
    ASSERT_EQ(solve(), 101) << errors;
    z[k] = objval();
    nodes[k] = ZLVgetnodecnt(handle, lp);
    EXPECT_DOUBLE_EQ(bestbound(), z[k]);
    EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  }
  EXPECT_NEAR(z[1], z[0], 1e-9);
  EXPECT_NE(nodes[1], nodes[0]);
}

TEST_F(BbTest, LimitsAndTheirStatuses) {
  struct Case {
    const char *what;
    int param;
    double value;
    bool is_double;
    int with, without;  // status with and without an incumbent
  };
  const Case cases[] = {
      {"node limit 0", ZLV_PARAM_NODELIM, 0, false, 105, 106},
      {"node limit", ZLV_PARAM_NODELIM, 40, false, 105, 106},
      {"solution limit", ZLV_PARAM_INTSOLLIM, 1, false, 104, 104},
      {"time limit", ZLV_PARAM_TILIM, 0, true, 107, 108},
      {"tick limit", ZLV_PARAM_DETTILIM, 0.2, true, 131, 132},
      {"tree memory", ZLV_PARAM_TRELIM, 1e-6, true, 111, 112},
      {"lower objective stop", ZLV_PARAM_LOWEROBJSTOP, 1e9, true, 113, 113},
  };
  // One worker, and a team of three.
  for (int threads : {1, 3})
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(threads);
    fresh();
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    setint(ZLV_PARAM_THREADS, threads);
    knapsack(22);
    if (c.param == ZLV_PARAM_LOWEROBJSTOP) {
      // A minimisation that stops at its first incumbent below the value.
      ASSERT_EQ(ZLVchgobjsen(handle, lp, 1), 0);
      const int n = ZLVgetnumcols(handle, lp);
      std::vector<double> obj(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetobj(handle, lp, obj.data(), 0, n - 1), 0);
      std::vector<int> idx(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) {
        idx[size_t(j)] = j;
        obj[size_t(j)] = -obj[size_t(j)];
      }
      ASSERT_EQ(ZLVchgobj(handle, lp, n, idx.data(), obj.data()), 0);
      setdbl(c.param, -1.0);
    } else if (c.is_double) {
      setdbl(c.param, c.value);
    } else {
      setlong(c.param, (long long)c.value);
    }
    const int stat = solve();
    int has = 0;
    double z = 0;
    has = ZLVgetobjval(handle, lp, &z) == 0;
    EXPECT_EQ(stat, has ? c.with : c.without) << errors;
    if (c.param == ZLV_PARAM_NODELIM) {
      // A team ends at the limit as one worker does.
      EXPECT_EQ(ZLVgetnodecnt(handle, lp), int(c.value));
    }
    // The best bound never passes the incumbent.
    if (has && c.param == ZLV_PARAM_LOWEROBJSTOP) {
      EXPECT_LE(bestbound(), z + 1e-6);
    } else if (has) {
      EXPECT_GE(bestbound(), z - 1e-6);
    }
  }
}

// The solution information of a search: a MIP solution, primal feasible
// with an incumbent, dual feasible only when the search proved it optimal.
TEST_F(BbTest, SolutionInfoOfASearch) {
  // Whether 40 nodes find a solution depends on the path of the search:
  // the expectation holds at one thread only.
  setint(ZLV_PARAM_THREADS, 1);
  // To optimality (101), and stopped by a node limit with a solution (105).
  for (long long nodes : {-1LL, 40LL}) {
    SCOPED_TRACE(nodes);
    fresh();
    knapsack(22);
    if (nodes >= 0) {
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, nodes), 0);
    }
    const int stat = solve();
    ASSERT_EQ(stat, nodes < 0 ? 101 : 105) << errors;
    int method = -2, type = -2, pf = -2, df = -2;
    ASSERT_EQ(ZLVsolninfo(handle, lp, &method, &type, &pf, &df), 0);
    EXPECT_EQ(method, 12);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(pf, 1);
    EXPECT_EQ(df, stat == 101 ? 1 : 0);
  }
}

TEST_F(BbTest, InfeasibleProblemHasNoBound) {
  knapsack(10);
  // x1 + ... + x10 >= 10.5 cannot hold for binaries.
  std::vector<int> ind(10);
  std::vector<double> val(10, 1.0);
  for (int j = 0; j < 10; ++j) ind[size_t(j)] = j;
  const int beg = 0;
  const double rhs = 9.5;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 10, &rhs, &sense, &beg, ind.data(), val.data(), nullptr, nullptr), 0);
  EXPECT_EQ(solve(), 103) << errors;
  double b = 0;
  ASSERT_EQ(ZLVgetbestobjval(handle, lp, &b), 0);
  EXPECT_EQ(std::fabs(b), 1e75);
}

TEST_F(BbTest, SoftTreeMemoryLimitSwitchesToDepthFirstOnce) {
  // Node counts of the two runs are compared: no heuristics.
  setlong(ZLV_PARAM_HEURFREQ, -1);
  knapsack(18);
  ASSERT_EQ(solve() / 100, 1);
  const double z = objval();
  const int nodes_default = ZLVgetnodecnt(handle, lp);
  fresh();
  knapsack(18);
  results.clear();
  setint(ZLV_PARAM_MIPDISPLAY, 2);
  ASSERT_EQ(ZLVsetdblparam(handle, 2158, 1e-6), 0);
  const int stat = solve();
  EXPECT_TRUE(stat == 101 || stat == 102) << stat << errors;
  EXPECT_NEAR(objval(), z, 1e-9 * (1 + std::fabs(z)));
  const std::string first = "\nReached tree memory soft limit of 0.00 MB.\nSwitching to depth first search.\n\n";
  const size_t at = results.find(first);
  ASSERT_NE(at, std::string::npos) << results;
  EXPECT_EQ(results.find(first, at + 1), std::string::npos);
  EXPECT_GT(nodes_default, 0);
  // Under the hard limit the soft one is not used: the stop is 111/112.
  fresh();
  knapsack(18);
  results.clear();
  setdbl(ZLV_PARAM_TRELIM, 1e-6);
  const int hard = solve();
  EXPECT_TRUE(hard == 111 || hard == 112) << hard;
  EXPECT_EQ(results.find("Reached tree memory"), std::string::npos);
}

// With hidden 2140 at -1 the search's dual simplex may end a node LP
// before a pivot whose objective change passes the cutoff. The change is
// the step length times the leaving row's infeasibility, not the step
// length: read as the latter, nodes holding the optimum were cut off
// (1208 or 1211 reported optimal here).
TEST_F(BbTest, EarlyCutoffInTheNodeLpsKeepsTheOptimum) {
  double z[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    fresh();
    search_on_problem();
    tree_without_rounding_cuts();
    setint(ZLV_PARAM_THREADS, 1);
    setint(2140, k == 0 ? 0 : -1);
    knapsack(22);
    exact();
    ASSERT_EQ(solve(), 101) << errors;
    z[k] = objval();
  }
  EXPECT_EQ(z[1], z[0]);
  EXPECT_EQ(z[0], 1223);
}

// The MIP run switches the LP displays off; at MIP display level 5 the
// node LPs log with the user's simplex display again (an iteration log per
// node LP), below it only the root LP does, and the user's setting is back
// after the run.
TEST_F(BbTest, DisplayFiveShowsTheNodeLpLog) {
  setint(ZLV_PARAM_THREADS, 1);
  setint(ZLV_PARAM_SIMDISPLAY, 1);
  int logs[2] = {0, 0};
  for (const int level : {4, 5}) {
    SCOPED_TRACE(level);
    fresh();
    knapsack(14);
    setint(ZLV_PARAM_MIPDISPLAY, level);
    results.clear();
    ASSERT_EQ(solve() / 100, 1) << errors;
    ASSERT_GT(ZLVgetnodecnt(handle, lp), 10);
    for (size_t p = results.find("Iteration log"); p != std::string::npos; p = results.find("Iteration log", p + 1))
      ++logs[level - 4];
    int display = 0;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_SIMDISPLAY, &display), 0);
    EXPECT_EQ(display, 1);
  }
  EXPECT_LE(logs[0], 2);
  EXPECT_GT(logs[1], logs[0] + 5);
}

TEST_F(BbTest, SecondCallContinuesAStoppedSearch) {
  search_on_problem();
  tree_without_rounding_cuts();
  // Every heuristic and the conflicts run, at the default backtracking:
  // the continued search sizes its heuristics' budgets from the runs of
  // the first call, solves its node LPs with the rows, basis and pricing
  // one run has there and keeps its worker's dive count, so heuristics,
  // conflicts, node selection and branching repeat one run's.
  // The exact node counts hold at one thread; the team case sets its own.
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(22);
  exact();
  ASSERT_EQ(solve() / 100, 1);
  const double z = objval();
  const int total = ZLVgetnodecnt(handle, lp);
  ASSERT_GT(total, 30);
  fresh();
  knapsack(22);
  exact();
  setlong(ZLV_PARAM_NODELIM, 25);
  const int first = solve();
  ASSERT_TRUE(first == 105 || first == 106) << first;
  EXPECT_GT(ZLVgetnodeleftcnt(handle, lp), 0);
  setlong(ZLV_PARAM_NODELIM, 9223372036800000000LL);
  const int second = solve();
  EXPECT_TRUE(second == 101 || second == 102) << second << errors;
  EXPECT_DOUBLE_EQ(objval(), z);
  // The tree goes on where it stopped: no node is solved twice.
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), total);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  // A team continues its tree to the same optimum.
  fresh();
  knapsack(22);
  exact();
  setint(ZLV_PARAM_THREADS, 3);
  setlong(ZLV_PARAM_NODELIM, 25);
  const int team_first = solve();
  ASSERT_TRUE(team_first == 105 || team_first == 106) << team_first;
  setlong(ZLV_PARAM_NODELIM, 9223372036800000000LL);
  EXPECT_EQ(solve(), 101) << errors;
  EXPECT_DOUBLE_EQ(objval(), z);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
}

// A continued search takes the user cutoff of its call: a lower limit
// above every solution prunes the open nodes of its store, and the search
// ends without a further node (only the held node stays counted).
TEST_F(BbTest, ContinuedSearchTakesTheNewUserCutoff) {
  search_on_problem();
  tree_without_rounding_cuts();
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(22);  // a maximisation
  exact();
  setlong(ZLV_PARAM_NODELIM, 25);
  const int first = solve();
  ASSERT_TRUE(first == 105 || first == 106) << first;
  const int nodes = ZLVgetnodecnt(handle, lp);
  ASSERT_GT(ZLVgetnodeleftcnt(handle, lp), 1);
  setlong(ZLV_PARAM_NODELIM, 9223372036800000000LL);
  setdbl(ZLV_PARAM_CUTLO, 1e9);
  EXPECT_EQ(solve(), 101) << errors;
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), nodes);
  EXPECT_LE(ZLVgetnodeleftcnt(handle, lp), 1);
}

// Advance 0, and 2 on a MIP, drop the search state at the entry: the next
// call starts at the root under the new node limit instead of going on with
// the stopped tree.
TEST_F(BbTest, AdvanceDecidesWhetherAStoppedSearchGoesOn) {
  search_on_problem();
  struct Case {
    int advance;
    bool resumed;
  };
  // Exact node counts: at one thread only (every worker of a team may
  // finish the node it holds).
  setint(ZLV_PARAM_THREADS, 1);
  for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE(c.advance);
    fresh();
    knapsack(22);
    exact();
    setlong(ZLV_PARAM_NODELIM, 25);
    const int first = solve();
    ASSERT_TRUE(first == 105 || first == 106) << first;
    ASSERT_EQ(ZLVgetnodecnt(handle, lp), 25);
    setint(ZLV_PARAM_ADVIND, c.advance);
    setlong(ZLV_PARAM_NODELIM, 10);
    const int second = solve();
    EXPECT_TRUE(second == 105 || second == 106) << second << errors;
    // A continued search counts the limit over the nodes of the new call:
    // it goes on for ten more.
    if (c.resumed)
      EXPECT_EQ(ZLVgetnodecnt(handle, lp), 35);
    else
      EXPECT_LE(ZLVgetnodecnt(handle, lp), 10);
  }
}

TEST_F(BbTest, NodeFilesGiveTheInMemoryRun) {
  char dir[] = "/tmp/zelvo_bbfilesXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // A team keeps the master's store on files as well: its workers finish
  // only when those are empty too.
  for (int threads : {1, 3}) {
  SCOPED_TRACE(threads);
  fresh();
  // Below a backtrack tolerance of 0.99 no dive jumps by its count, which
  // follows the order the store hands out nodes of equal priority.
  setdbl(ZLV_PARAM_BTTOL, 0.9);
  knapsack(22);
  setint(ZLV_PARAM_THREADS, threads);
  // With root cuts the filed run differs by a few nodes, and so it does
  // with the conflicts of infeasible node LPs, whose proofs follow the
  // node's warm start and whose weights branching reads; this compares
  // the node store alone.
  setint(2140, -1);
  setint(ZLV_PARAM_FRACCUTS, -1);
  setint(ZLV_PARAM_LANDPCUTS, -1);
  setint(ZLV_PARAM_MIRCUTS, -1);
  setint(ZLV_PARAM_FLOWCOVERS, -1);
  setint(ZLV_PARAM_COVERS, -1);
  ASSERT_EQ(solve() / 100, 1);
  const double z = objval();
  const int nodes = ZLVgetnodecnt(handle, lp);
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    fresh();
    knapsack(22);
    setint(ZLV_PARAM_THREADS, threads);
    setint(2140, -1);
    setint(ZLV_PARAM_FRACCUTS, -1);
    setint(ZLV_PARAM_LANDPCUTS, -1);
    setint(ZLV_PARAM_MIRCUTS, -1);
    setint(ZLV_PARAM_FLOWCOVERS, -1);
    setint(ZLV_PARAM_COVERS, -1);
    setint(ZLV_PARAM_NODEFILEIND, mode);
    setdbl(ZLV_PARAM_WORKMEM, 1e-4);
    ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_WORKDIR, dir), 0);
    const int stat = solve();
    EXPECT_TRUE(stat == 101 || stat == 102) << stat << errors;
    EXPECT_DOUBLE_EQ(objval(), z);
    EXPECT_EQ(ZLVgetnodecnt(handle, lp), nodes);
    fresh();
    // Nothing is left in the work directory.
    DIR *d = opendir(dir);
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent *e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 0);
  }
  }
  rmdir(dir);
}

TEST_F(BbTest, TerminateFlagFromAnotherThread) {
  for (int threads : {1, 4}) {
  SCOPED_TRACE(threads);
  fresh();
  market_split(4, 34, 11);  // no search ends within the 30 ms
  setint(ZLV_PARAM_THREADS, threads);
  volatile int flag = 0;
  ASSERT_EQ(ZLVsetterminate(handle, &flag), 0);
  setdbl(ZLV_PARAM_TILIM, 60);
  std::atomic<bool> stored{false};
  std::thread t([&flag, &stored]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Marked first: a search stopped by the flag always finds the mark.
    stored = true;
    // A relaxed atomic store, as the library's poll is a relaxed load.
    __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
  });
  const int stat = solve();
  // A search that ended before the flag was raised has nothing to stop.
  const bool before = !stored;
  t.join();
  if (before) {
    EXPECT_EQ(stat, 101) << errors;
  } else {
    EXPECT_TRUE(stat == 113 || stat == 114) << stat << errors;
  }
  ASSERT_EQ(ZLVsetterminate(handle, nullptr), 0);
  }
}

// Progress callbacks see every node (local) and every pass of the worker
// loop (global); an abort from either stops the search. The workers call at
// once: the counters are atomic.
TEST_F(BbTest, ProgressCallbacksAndTheirAbort) {
  struct Seen {
    std::atomic<int> local{0}, global{0};
    int abort_after = -1;
  };
  auto cb = [](ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) -> int {
    auto *s = static_cast<Seen *>(h);
    if (id == 8) ++s->local;
    if (id == 16) ++s->global;
    if (s->abort_after >= 0 && s->local >= s->abort_after) ZLVcallbackabort(ctx);
    return 0;
  };
  knapsack(22);
  exact();
  Seen seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 8 | 16, cb, &seen), 0);
  ASSERT_EQ(solve(), 101) << errors;
  const int nodes = ZLVgetnodecnt(handle, lp);
  EXPECT_GE(seen.local.load(), nodes - 1);
  EXPECT_GT(seen.global.load(), 0);
  fresh();
  knapsack(22);
  // The exact count of callbacks before the stop holds at one thread (the
  // abort of a team is handled at the next synchronisation).
  setint(ZLV_PARAM_THREADS, 1);
  Seen stop;
  stop.abort_after = 5;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 8, cb, &stop), 0);
  const int stat = solve();
  EXPECT_TRUE(stat == 113 || stat == 114) << stat << errors;
  EXPECT_EQ(stop.local.load(), 5);
}

// On a team the callbacks come from the workers' own threads, at the same
// time (the callback keeps its own lock); the workers started on threads of
// their own announce their start and end; an abort from a worker's callback
// stops the whole team.
TEST_F(BbTest, TeamCallbacksComeFromTheWorkers) {
  struct Seen {
    std::mutex lock;
    int up = 0, down = 0, local = 0, abort_after = -1;
    std::set<std::thread::id> threads;
  };
  auto cb = [](ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) -> int {
    auto *s = static_cast<Seen *>(h);
    std::lock_guard<std::mutex> hold(s->lock);
    if (id == 2) ++s->up;
    if (id == 4) ++s->down;
    if (id == 8) {
      ++s->local;
      s->threads.insert(std::this_thread::get_id());
    }
    if (s->abort_after >= 0 && s->local >= s->abort_after) ZLVcallbackabort(ctx);
    return 0;
  };
  // The solve itself may announce its own thread: one worker is the base.
  Seen base;
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(22);
  exact();
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 2 | 4, cb, &base), 0);
  ASSERT_EQ(solve(), 101) << errors;
  fresh();
  knapsack(22);
  exact();
  setint(ZLV_PARAM_THREADS, 3);
  // The parallel root's workers announce their threads as well; the count
  // here is the team's.
  setint(2138, -1);
  Seen seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 2 | 4 | 8, cb, &seen), 0);
  ASSERT_EQ(solve(), 101) << errors;
  EXPECT_EQ(seen.up, base.up + 2);
  EXPECT_EQ(seen.down, base.down + 2);
  EXPECT_GE(seen.local, ZLVgetnodecnt(handle, lp) - 1);
  EXPECT_GT(seen.threads.size(), 1u);
  fresh();
  knapsack(22);
  setint(ZLV_PARAM_THREADS, 3);
  Seen stop;
  stop.abort_after = 5;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 8, cb, &stop), 0);
  const int stat = solve();
  EXPECT_TRUE(stat == 113 || stat == 114) << stat << errors;
  // Workers already inside a node finish it before they see the stop.
  EXPECT_LE(stop.local, 5 + 2);
}

TEST_F(BbTest, RepeatableDeterministicRuns) {
  struct Run {
    int stat;
    int nodes;
    double ticks;
    double z;
    std::vector<double> x;
  };
  auto run = [&](int threads) {
    fresh();
    knapsack(22);
    exact();
    setint(ZLV_PARAM_THREADS, threads);
    setint(ZLV_PARAM_PARALLELMODE, 1);
    // Cuts found at nodes reach the other threads through the pool's
    // shared common list in the order the threads merge them, so runs with
    // node cuts do not repeat yet; covers stay at the root here.
    setint(ZLV_PARAM_COVERS, 1);
    double t0 = 0, t1 = 0;
    EXPECT_EQ(ZLVgetdettime(handle, &t0), 0);
    Run r;
    r.stat = solve();
    EXPECT_EQ(ZLVgetdettime(handle, &t1), 0);
    r.ticks = t1 - t0;
    r.nodes = ZLVgetnodecnt(handle, lp);
    r.z = objval();
    r.x = x();
    EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
    return r;
  };
  double z = std::nan("");
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    const Run a = run(threads), b = run(threads);
    EXPECT_EQ(a.stat, 101);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.ticks, b.ticks);
    EXPECT_EQ(std::memcmp(&a.z, &b.z, sizeof a.z), 0);
    ASSERT_EQ(a.x.size(), b.x.size());
    EXPECT_EQ(std::memcmp(a.x.data(), b.x.data(), a.x.size() * sizeof(double)), 0);
    if (std::isnan(z)) z = a.z;
    EXPECT_DOUBLE_EQ(a.z, z);
  }
}

// Opportunistic teams need not repeat themselves but prove the same
// optimum and leave no open node behind.
TEST_F(BbTest, OpportunisticTeamsReachTheOptimum) {
  knapsack(22);
  exact();
  ASSERT_EQ(solve(), 101);
  const double z = objval();
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    fresh();
    knapsack(22);
    exact();
    setint(ZLV_PARAM_THREADS, threads);
    setint(ZLV_PARAM_PARALLELMODE, -1);
    EXPECT_EQ(solve(), 101) << errors;
    EXPECT_DOUBLE_EQ(objval(), z);
    EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
    EXPECT_DOUBLE_EQ(bestbound(), z);
  }
}

// What the workers of a team learn about branchings reaches the master's
// pseudo-cost table as it does on one thread.
TEST_F(BbTest, TeamMergesPseudoCostsIntoTheMaster) {
  search_on_problem();
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    fresh();
    knapsack(22);
    exact();
    setint(ZLV_PARAM_THREADS, threads);
    ASSERT_EQ(solve(), 101) << errors;
    const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    ASSERT_NE(s, nullptr);
    const auto *pc = static_cast<const MipPseudoCosts *>(s->pseudocosts);
    ASSERT_NE(pc, nullptr);
    EXPECT_GT(pc->work.total_down + pc->work.total_up, ZLVgetnodecnt(handle, lp) / 2);
  }
}

TEST_F(BbTest, SemiContinuousAndIndicatorModelsAreSearchedThroughTheCopy) {
  // A semi-continuous column is searched through the linearised copy, and
  // so is an indicator constraint added to it.
  knapsack(4);
  const char sc = 'S';
  const int j = 0;
  ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j, &sc), 0);
  EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  const int ind[1] = {1};
  const double val[1] = {1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 1, 0.0, 'L', ind, val, nullptr), 0) << errors;
  EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
}

// A stored node whose bound change lies outside the global bounds
// tightened since it was stored is empty: nothing of it reaches the LP.
TEST_F(BbTest, StaleNodeAgainstTightenedGlobalBounds) {
  load(3, "III", {0, 0, 0}, {10, 10, 10});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  MipSearchState *s = lp->mipdata->search;
  MipWorkerContext *w = lp->mipdata->worker;
  ZLVLP *node_lp = lp->presolved;
  ASSERT_NE(node_lp, nullptr);
  if (s->glb == nullptr) {
    s->glb = static_cast<double *>(zlvsys_calloc(env->allocator, 4, sizeof(double)));
    s->gub = static_cast<double *>(zlvsys_calloc(env->allocator, 4, sizeof(double)));
  }
  for (int k = 0; k < 3; ++k) {
    s->glb[k] = 0;
    s->gub[k] = 10;
  }
  MipPackInfo *info = nullptr;
  ASSERT_EQ(mippack_attach(env, lp, &info), 0);
  // The node: x1 >= 6, x2 <= 3.
  MipNode *node = mipnode_new(env);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 0, 'L', 'I', 6), 0);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 1, 'U', 'I', 3), 0);
  MipPackLists lists{&w->bc90, nullptr, nullptr, nullptr};
  ASSERT_EQ(mippack_packnode(env, node_lp, lp->mipdata, lp->lpdata->ctype, node, &lists, 0), 0);
  ASSERT_EQ(node->state, 'T');
  mipbdchg_clear(&w->bc90);
  // Meanwhile x1 <= 5 globally.
  s->gub[0] = 5;
  int crossed = 0;
  ASSERT_EQ(mipbb_loadnode(env, lp, s, node_lp, lp->mipdata, lp->lpdata->ctype, node, &crossed), 0);
  EXPECT_EQ(crossed, 1);
  EXPECT_EQ(w->bc90.count, 0);
  EXPECT_EQ(node_lp->lpdata->ub[1], 10);
  mipnode_free(env, &node);
  // Still inside them: the changes that tighten are applied, x2 <= 3.
  node = mipnode_new(env);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 0, 'L', 'I', 0), 0);
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 1, 'U', 'I', 3), 0);
  ASSERT_EQ(mippack_packnode(env, node_lp, lp->mipdata, lp->lpdata->ctype, node, &lists, 0), 0);
  mipbdchg_clear(&w->bc90);
  ASSERT_EQ(mipbb_loadnode(env, lp, s, node_lp, lp->mipdata, lp->lpdata->ctype, node, &crossed), 0);
  EXPECT_EQ(crossed, 0);
  EXPECT_EQ(w->bc90.count, 1);
  EXPECT_EQ(node_lp->lpdata->ub[1], 3);
  mipnode_free(env, &node);
}

}  // namespace

namespace {

// A stop caused by a polishing trigger goes on with the triggers disarmed
// and ends where the search without the trigger ends; a trigger that is
// not below its limit leaves the limit's status; display 0 silences the
// lines but not the polishing.
TEST_F(BbTest, PolishingTriggerContinuesTheSearch) {
  // Whether 30 nodes find a solution depends on the path of the search:
  // the statuses hold at one thread only.
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(18);
  exact();
  ASSERT_EQ(solve(), 101) << errors;
  const double z = objval();
  const std::string line = "\nStarting condition for polishing reached (PolishAfterNode).\nStarting solution polishing.\n\n";
  struct Case {
    const char *what;
    long long after, nodelim;
    int display;
    int status;
    bool printed;
  };
  const Case cases[] = {
      {"trigger below the node limit", 30, 9223372036800000000LL, 1, 101, true},
      {"trigger silenced", 30, 9223372036800000000LL, 0, 101, false},
      {"trigger at the node limit", 30, 30, 1, 105, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    knapsack(18);
    // The trigger needs a tree of more than 30 nodes.
    setlong(ZLV_PARAM_HEURFREQ, -1);
    setint(ZLV_PARAM_PROBE, -1);
    setlong(ZLV_PARAM_POLISHAFTERNODE, c.after);
    setlong(ZLV_PARAM_NODELIM, c.nodelim);
    setint(ZLV_PARAM_MIPDISPLAY, c.display);
    results.clear();
    const std::vector<uint64_t> before = params();
    ASSERT_EQ(solve(), c.status) << errors;
    EXPECT_EQ(params(), before) << "parameters changed by the run";
    EXPECT_EQ(results.find(line) != std::string::npos, c.printed) << results;
    if (c.status == 101) {
      EXPECT_NEAR(objval(), z, 1e-9);
      EXPECT_EQ(bestbound(), objval());
      EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
      EXPECT_GT(ZLVgetnodecnt(handle, lp), c.after);
    }
    // The triggers the polishing disarmed are the caller's again.
    ZLVLONG v = 0;
    ASSERT_EQ(ZLVgetlongparam(handle, ZLV_PARAM_POLISHAFTERNODE, &v), 0);
    EXPECT_EQ(v, c.after);
    setint(ZLV_PARAM_MIPDISPLAY, 1);
    setlong(ZLV_PARAM_POLISHAFTERNODE, 9223372036800000000LL);
  }
}

}  // namespace

namespace {

// Each call counts the incumbents it finds itself: a search stopped by the
// solution limit goes on under the same limit when called again.
TEST_F(BbTest, SolutionLimitCountsPerCall) {
  search_on_problem();
  knapsack(22);
  exact();
  setlong(ZLV_PARAM_INTSOLLIM, 1);
  // Incumbents found in the tree: the root heuristics stay off.
  setlong(ZLV_PARAM_HEURFREQ, -1);
  ASSERT_EQ(solve(), 104) << errors;
  const int nodes = ZLVgetnodecnt(handle, lp);
  const double z = objval();
  const int second = solve();
  EXPECT_TRUE(second == 104 || second == 101) << second << errors;
  EXPECT_GT(ZLVgetnodecnt(handle, lp), nodes);
  EXPECT_GT(objval(), z);  // a maximisation: a better incumbent
}

}  // namespace

namespace {

// The polishing time limits reach the tree: once an incumbent exists, the
// search stops at them and goes on polishing.
TEST_F(BbTest, PolishingAfterTheTimeTriggers) {
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(22);
  exact();
  ASSERT_EQ(solve(), 101) << errors;
  const double z = objval();
  const struct {
    int param;
    const char *why;
  } cases[] = {{ZLV_PARAM_POLISHAFTERDETTIME, "PolishAfterDetTime"}, {ZLV_PARAM_POLISHAFTERTIME, "PolishAfterTime"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    fresh();
    knapsack(22);
    exact();
    setdbl(c.param, 0.0);
    results.clear();
    EXPECT_EQ(solve(), 101) << errors;
    EXPECT_EQ(objval(), z);
    EXPECT_NE(results.find(std::string("\nStarting condition for polishing reached (") + c.why +
                           ").\nStarting solution polishing.\n\n"),
              std::string::npos)
        << results;
    setdbl(c.param, 1e75);
  }
}

// A search that reaches a PolishAfter gap larger than the MIP gap goes on
// polishing with the gap trigger disarmed.
TEST_F(BbTest, PolishingAfterTheGapTrigger) {
  // Whether the gap passes 5% before the tree is exhausted depends on the
  // path of the search: the expectation holds at one thread only.
  setint(ZLV_PARAM_THREADS, 1);
  knapsack(22);
  exact();
  ASSERT_EQ(solve(), 101) << errors;
  const double z = objval();
  fresh();
  knapsack(22);
  exact();
  setdbl(ZLV_PARAM_POLISHAFTEREPGAP, 0.05);
  results.clear();
  EXPECT_EQ(solve(), 101) << errors;
  EXPECT_EQ(objval(), z);
  EXPECT_NE(results.find("\nStarting condition for polishing reached (PolishAfterEpGap, PolishAfterEpAGap).\n"
                         "Starting solution polishing.\n\n"),
            std::string::npos)
      << results;
}

}  // namespace
