// Populate: the two phases, the populate limit, resuming a second call,
// the enumeration statuses, the zero capacity, the parameters given back,
// and the pool it leaves: feasible on the model as read, no duplicates,
// the best solutions kept under the objective replacement rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "miplib3_check.h"
#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"

namespace {

// A small 0-1 model with many feasible points and several optima:
// maximise sum v_j x_j subject to sum w_j x_j <= cap over 8 binaries.
constexpr int kN = 8;
const double kW[kN] = {3, 4, 5, 3, 4, 5, 2, 6};
const double kV[kN] = {3, 4, 5, 3, 4, 5, 2, 6};  // value = weight: many ties
constexpr double kCap = 12;

struct Point {
  std::vector<int> x;
  double obj;
};

// Every feasible point by enumeration.
std::vector<Point> enumerate() {
  std::vector<Point> out;
  for (int s = 0; s < (1 << kN); ++s) {
    double w = 0, v = 0;
    std::vector<int> x(kN);
    for (int j = 0; j < kN; ++j) {
      x[size_t(j)] = (s >> j) & 1;
      w += kW[j] * x[size_t(j)];
      v += kV[j] * x[size_t(j)];
    }
    if (w <= kCap) out.push_back({x, v});
  }
  return out;
}

class PopulateTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  }
  void build(double cap = kCap) {
    std::vector<double> obj(kV, kV + kN), lb(kN, 0.0), ub(kN, 1.0), a(kW, kW + kN);
    ASSERT_EQ(ZLVnewcols(handle, lp, kN, obj.data(), lb.data(), ub.data(), std::string(kN, 'B').c_str(), nullptr),
              0);
    std::vector<int> ind(kN);
    for (int j = 0; j < kN; ++j) ind[size_t(j)] = j;
    const int beg = 0;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, kN, &cap, &sense, &beg, ind.data(), a.data(), nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  }
  // A fresh problem holding the knapsack.
  void rebuild(const char *name) {
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, name);
    ASSERT_EQ(status, 0);
    build();
  }
  std::vector<std::vector<double>> pool() {
    const int n = ZLVgetnumcols(handle, lp);
    std::vector<std::vector<double>> out;
    for (int i = 0; i < ZLVgetsolnpoolnumsolns(handle, lp); ++i) {
      std::vector<double> x(size_t(n) + 1);
      EXPECT_EQ(ZLVgetsolnpoolx(handle, lp, i, x.data(), 0, n - 1), 0);
      EXPECT_EQ(ZLVgetsolnpoolobjval(handle, lp, i, &x[size_t(n)]), 0);
      out.push_back(x);
    }
    return out;
  }
  // Every pooled solution feasible on the model (1e-6), its objective
  // right, and no two the same.
  void expect_pool_sound() {
    const auto p = pool();
    std::set<std::vector<long long>> seen;
    for (const auto &x : p) {
      std::vector<double> xs(x.begin(), x.end() - 1);
      const miplib3::Violation v = miplib3::measure(handle, lp, xs, x.back());
      EXPECT_LE(v.bound, 1e-6);
      EXPECT_LE(v.row, 1e-6);
      EXPECT_LE(v.integrality, 1e-6);
      EXPECT_LE(v.objective_error, 1e-6);
      std::vector<long long> key;
      for (double e : xs) key.push_back(std::llround(e * 1e6));
      EXPECT_TRUE(seen.insert(key).second) << "duplicate pooled solution";
    }
  }
  int populate() {
    results.clear();
    warnings.clear();
    return ZLVpopulate(handle, lp);
  }
  void read(const std::string &name) {
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0)
        << errors;
  }
  bool said(const char *text) const { return results.find(text) != std::string::npos; }
  std::vector<double> objectives() {
    std::vector<double> out;
    for (const auto &x : pool()) out.push_back(x.back());
    return out;
  }
};

constexpr const char *kPhase1 = "\nPopulate: phase I \n";
constexpr const char *kPhase2 = "\nPopulate: phase II \n";

TEST_F(PopulateTest, ZeroCapacityWarnsAndLeavesThePoolEmpty) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLCAPACITY, 0), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_NE(warnings.find("Warning: the solution pool needs a positive capacity in order to be populated.\n"),
            std::string::npos);
  EXPECT_FALSE(said(kPhase1));
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 0);
}

TEST_F(PopulateTest, InfeasibleProblemEndsAfterPhaseOne) {
  build();
  // One more row that no 0-1 point meets.
  const int beg = 0, ind[2] = {0, 1};
  const double val[2] = {1, 1}, rhs = 3;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  EXPECT_TRUE(said(kPhase1));
  EXPECT_FALSE(said(kPhase2));
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 0);
}

TEST_F(PopulateTest, NonMipProblemIsRefused) {
  const double obj = 1, lb = 0, ub = 1;
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
  EXPECT_EQ(populate(), 3003);
}

// The user's settings come back, those populate raises or overrides in
// phase II included.
TEST_F(PopulateTest, ParametersAreGivenBack) {
  read("p0201");
  // A limit that phase I does not reach (the represolve pass after the root adds its own), so that phase II runs.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 20), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 100000), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODESEL, 1), 0);
  struct P {
    int id;
    int64_t value;
  };
  const P ints[] = {{ZLV_PARAM_POPULATELIM, 20},   {ZLV_PARAM_MIRCUTS, 2},    {ZLV_PARAM_NODESEL, 1},
                    {ZLV_PARAM_SOLNPOOLINTENSITY, 0}, {ZLV_PARAM_CLIQUES, 0}, {ZLV_PARAM_REPEATPRESOLVE, -1}};
  const P longs[] = {{ZLV_PARAM_NODELIM, 100000}, {ZLV_PARAM_RINSHEUR, 0}, {2116, 0}, {2089, 0}};
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_TRUE(said(kPhase2));
  for (const P &p : ints) {
    int v = -99;
    ASSERT_EQ(ZLVgetintparam(handle, p.id, &v), 0);
    EXPECT_EQ(v, p.value) << "parameter " << p.id;
  }
  for (const P &p : longs) {
    ZLVLONG v = -99;
    ASSERT_EQ(ZLVgetlongparam(handle, p.id, &v), 0);
    EXPECT_EQ(v, p.value) << "parameter " << p.id;
  }
  double bt = 0;
  ASSERT_EQ(ZLVgetdblparam(handle, ZLV_PARAM_BTTOL, &bt), 0);
  EXPECT_EQ(bt, 0.9999);
}

// The populate limit, the phases and the end statuses; every pool sound.
struct LimitCase {
  const char *model;
  bool presolve;
  int limit;
  double epgap;  // relative MIP gap, < 0: the default
  int status;
  int pooled;   // -1: not checked
  bool phase2;
  int intensity = 0;
};

class PopulateLimitTest : public PopulateTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PopulateLimitTest, StatusAndPool) {
  const LimitCase &c = GetParam();
  read(c.model);
  if (!c.presolve) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, c.limit), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, c.intensity), 0);
  if (c.epgap >= 0) {
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, c.epgap), 0);
  }
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), c.status);
  if (c.pooled >= 0) {
    EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), c.pooled);
  }
  EXPECT_EQ(said(kPhase2), c.phase2);
  expect_pool_sound();
}

// p0201 finds 14 solutions in phase I: a limit of 5 stops it with 128 and
// no phase II. With room left, phase II explores the nodes phase I kept
// (and those a gap tolerance left open) for further solutions until the
// limit stops it. Intensity 1 restarts phase II from the incumbent and
// also fills the pool. Each new incumbent of phase I prunes the open nodes
// at its cutoff: on mod008 without presolve phase II then explores the
// tree that is left to its end below the limit (129). On p0282 phase I
// leaves a few nodes open (its gap tolerance stops it), from which phase
// II fills the pool; so does intensity 3 (no pruning by the incumbent).
// stein27 at intensity 4 ends phase I below 100 solutions; phase II fills
// the pool up to the limit. The runs search the presolved problem, with
// presolve off one presolved without reductions: its search stops at the
// limit (p0548 ran on for many minutes when it read neither the populate
// phase nor the limit; its whole tree now holds fewer than 10 solutions,
// so a limit of 5 stops phase I), and lseu at intensity 4, whose presolve keeps to
// primal reductions, fills the pool from the presolved search as well.
INSTANTIATE_TEST_SUITE_P(Cases, PopulateLimitTest,
                         ::testing::Values(LimitCase{"p0201", true, 5, -1, 128, 5, false},
                                           LimitCase{"p0201", false, 5, -1, 128, 5, false},
                                           LimitCase{"p0201", false, 100, -1, 128, 100, true},
                                           LimitCase{"p0201", true, 100, 0.5, 128, 100, true},
                                           LimitCase{"mod008", false, 100, -1, 129, -1, true},
                                           LimitCase{"p0282", true, 100, -1, 128, 100, true},
                                           LimitCase{"p0282", true, 100, -1, 128, 100, true, 3},
                                           LimitCase{"p0201", true, 100, -1, 128, -1, true, 1},
                                           LimitCase{"p0201", true, 100, 0.5, 128, 100, true, 1},
                                           LimitCase{"stein27", true, 100, -1, 128, -1, true, 4},
                                           LimitCase{"p0548", false, 5, -1, 128, 5, false},
                                           LimitCase{"lseu", true, 100, -1, 128, 100, true, 4}));

// The filters are written over the model's columns; the solutions of the
// search on the presolved problem meet them as they are offered: an
// objective range keeps every pooled solution inside it, with presolve on
// and off, and the solutions it refuses do not count toward the limit, so
// a call the limit stops pools the limit. On stein27 the start heuristics'
// point (objective 27) is the presolved search's first incumbent; the
// range leaves only the optimum 18.
TEST_F(PopulateTest, FiltersHoldForSolutionsOfThePresolvedSearch) {
  struct Case {
    const char *model;
    double top;
    size_t least;
  } cases[] = {{"p0201", 9000, 2}, {"stein27", 18.5, 1}};  // p0201's optimum is 7615
  for (const Case &c : cases) {
    for (int preind : {1, 0}) {
      SCOPED_TRACE(std::string(c.model) + " presolve " + std::to_string(preind));
      ZLVfreeprob(handle, &lp);
      int status = 0;
      lp = ZLVcreateprob(handle, &status, c.model);
      ASSERT_EQ(status, 0);
      read(c.model);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 20), 0);
      // No coefficients: the filter bounds the objective value.
      const int none_ind[1] = {0};
      const double none_val[1] = {0};
      ASSERT_EQ(ZLVaddsolnpoolrngfilter(handle, lp, -1e20, c.top, 0, none_ind, none_val, nullptr), 0);
      ASSERT_EQ(populate(), 0) << errors;
      ASSERT_NE(lp->presolve, nullptr);
      const std::vector<double> v = objectives();
      EXPECT_GE(v.size(), c.least);
      if (ZLVgetstat(handle, lp) == 128) {
        EXPECT_EQ(v.size(), 20u);
      }
      for (double z : v) EXPECT_LE(z, c.top);
      expect_pool_sound();
      // The search's pool holds the model's columns, filtered as offered.
      const ZLVLP *P = lp->presolve->presolved;
      ASSERT_NE(P, nullptr);
      const SolutionPool *R = static_cast<const SolutionPool *>(P->mipdata->search->pool);
      ASSERT_NE(R, nullptr);
      EXPECT_EQ(R->ncols, ZLVgetnumcols(handle, lp));
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

// Without a gap tolerance phase I ends at the optimum, and its solutions
// count towards the limit of phase II and come back at its end: the pool
// holds exactly the limit, the optimum among them, once.
struct FullCase {
  const char *model;
  double optimum;
};
class PopulateKeepsPhaseOneTest : public PopulateTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(PopulateKeepsPhaseOneTest, LimitCountsPhaseOneSolutions) {
  const FullCase &c = GetParam();
  read(c.model);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 100), 0);
  ASSERT_EQ(populate(), 0) << errors;
  ASSERT_TRUE(said(kPhase2));
  // Either the limit stops phase II with exactly the limit pooled, or the
  // tree phase I left holds fewer solutions and phase II enumerates them.
  const int stat = ZLVgetstat(handle, lp);
  const int pooled = ZLVgetsolnpoolnumsolns(handle, lp);
  if (stat == 128) {
    EXPECT_EQ(pooled, 100);
  } else {
    EXPECT_EQ(stat, 129);
    EXPECT_LT(pooled, 100);
  }
  int optima = 0;
  for (double v : objectives()) optima += std::fabs(v - c.optimum) <= 1e-6 * std::fabs(c.optimum);
  EXPECT_GE(optima, 1);
  expect_pool_sound();
}

INSTANTIATE_TEST_SUITE_P(Models, PopulateKeepsPhaseOneTest,
                         ::testing::Values(FullCase{"p0201", 7615}, FullCase{"lseu", 1120},
                                           FullCase{"p0548", 8691}),
                         [](const auto &i) { return zelvo_test::test_name(i.param.model); });

// A second call without model changes resumes in phase II; a filter
// deletion sends the next call back to phase I.
TEST_F(PopulateTest, SecondCallResumesPhaseTwoUnlessFiltersWereDeleted) {
  read("p0201");
  // A gap tolerance ends phase I with open nodes, which phase II explores.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.5), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 100), 0);
  ASSERT_EQ(populate(), 0) << errors;
  ASSERT_TRUE(said(kPhase2));
  EXPECT_EQ(ZLVgetstat(handle, lp), 128);
  ASSERT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 100);
  // The limit counts the solutions of each call: the resumed tree adds
  // another 100.
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_FALSE(said(kPhase1));
  EXPECT_TRUE(said(kPhase2));
  EXPECT_EQ(ZLVgetstat(handle, lp), 128);
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 200);
  expect_pool_sound();

  const int ind = 0;
  const double refval = 0, weight = 1;
  ASSERT_EQ(ZLVaddsolnpooldivfilter(handle, lp, 0, 1e9, 1, &ind, &weight, &refval, nullptr), 0);
  ASSERT_EQ(ZLVdelsolnpoolfilters(handle, lp, 0, 0), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_TRUE(said(kPhase1));
  expect_pool_sound();
}

// Enumerating every feasible point on a team: what the workers' pools
// gathered reaches the run's pool at every merge, so the pool after the
// team run holds each feasible point once, as on one thread.
TEST_F(PopulateTest, TeamPoolsMergeEveryPoint) {
  const size_t all = enumerate().size();
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    ASSERT_NO_FATAL_FAILURE(rebuild("team"));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2138, -1), 0);  // the master's own team, no root workers
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 1000), 0);
    ASSERT_EQ(populate(), 0) << errors;
    // A team ran: its clone-log line is there.
    EXPECT_EQ(warnings.find("appears only in clone logs") != std::string::npos, threads > 1) << warnings;
    EXPECT_EQ(size_t(ZLVgetsolnpoolnumsolns(handle, lp)), all);
    expect_pool_sound();
  }
}

// The limit holds on a team as on one thread: a worker's stop test counts
// the run's pool only as of its last merge, so the workers bring solutions
// past the limit to the merges at the stop; the main pool takes the limit
// and the rest wait in the run's pool for the next call (the team used to
// pool up to threads x limit).
TEST_F(PopulateTest, TeamStopsAtTheLimit) {
  const int all = int(enumerate().size());
  for (int threads : {1, 2, 4}) {
    for (int limit : {5, 20, 40}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, limit " << limit);
      ASSERT_LT(limit, all);
      ASSERT_NO_FATAL_FAILURE(rebuild("teamlimit"));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetintparam(handle, 2138, -1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, limit), 0);
      ASSERT_EQ(populate(), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 128);
      EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), limit);
      expect_pool_sound();
    }
  }
}

// Enumerating in calls of a limit each: every call the limit stops adds
// the limit (on one thread exactly), and once the tree is explored (129) the pool holds
// every feasible point. What reached the run's pool past the limit waits
// there for the next call instead of going into the pool at once (a team
// used to add up to threads x limit per call) or being lost. A call the
// limit stops as its tree runs out leaves no tree for the next one, which
// pools what waits without a run and ends 129 once nothing does (every
// later call used to end 128 with nothing added).
TEST_F(PopulateTest, CallsOfALimitEnumerateEveryPoint) {
  const int all = int(enumerate().size());
  for (int threads : {1, 2, 4}) {
    for (int limit : {7, 20}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, limit " << limit);
      ASSERT_NO_FATAL_FAILURE(rebuild("calls"));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetintparam(handle, 2138, -1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, limit), 0);
      int pooled = 0;
      for (int call = 0; call < all; ++call) {
        ASSERT_EQ(populate(), 0) << errors;
        const int stat = ZLVgetstat(handle, lp);
        const int now = ZLVgetsolnpoolnumsolns(handle, lp);
        if (stat != 128) {
          EXPECT_EQ(stat, 129);
          EXPECT_LE(now - pooled, limit);
          pooled = now;
          break;
        }
        // A worker whose find duplicates one merged meanwhile counts it
        // twice: a team's call may stop one short.
        EXPECT_LE(now - pooled, limit) << "call " << call;
        EXPECT_GE(now - pooled, threads == 1 ? limit : limit - threads) << "call " << call;
        pooled = now;
      }
      EXPECT_EQ(pooled, all);
      expect_pool_sound();
    }
  }
}

// The knapsack's optimum closes its root (the root LP bound is the value of
// a solution the root heuristics find): the cut-off root and the nodes the
// incumbent cuts off stay in the tree for phase II, which fills the pool to
// the limit at every thread count (it used to end with 129 and 5 solutions,
// the root pruned after phase I).
TEST_F(PopulateTest, ClosedRootStillFillsThePool) {
  constexpr int kLimit = 20;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    ASSERT_NO_FATAL_FAILURE(rebuild("knapsack"));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, kLimit), 0);
    ASSERT_EQ(populate(), 0) << errors;
    EXPECT_TRUE(said(kPhase2));
    EXPECT_EQ(ZLVgetstat(handle, lp), 128);
    const int pooled = ZLVgetsolnpoolnumsolns(handle, lp);
    EXPECT_GE(pooled, kLimit);
    EXPECT_LE(pooled, threads * kLimit);
    if (threads == 1) {
      EXPECT_EQ(pooled, kLimit);
    }
    expect_pool_sound();
  }
}

// A zero absolute pool gap keeps every optimal point and only those, each
// once; the explored tree ends with 130 (enumerated within a pool gap).
TEST_F(PopulateTest, ZeroPoolGapKeepsOnlyOptima) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_SOLNPOOLAGAP, 0.0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 1000), 0);
  ASSERT_EQ(populate(), 0) << errors;
  double best = 0;
  for (const Point &p : enumerate()) best = std::max(best, p.obj);
  expect_pool_sound();
  size_t optima = 0;
  for (const Point &p : enumerate()) optima += p.obj == best;
  EXPECT_EQ(size_t(ZLVgetsolnpoolnumsolns(handle, lp)), optima);
  for (double v : objectives()) EXPECT_EQ(v, best);
  EXPECT_EQ(ZLVgetstat(handle, lp), 130);
}

// Objective replacement with a small capacity: the pool ends full, with
// the optimum the larger pool found first, and solutions were replaced.
TEST_F(PopulateTest, ObjectiveReplacementKeepsTheBest) {
  read("p0282");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 100), 0);
  ASSERT_EQ(populate(), 0) << errors;
  std::vector<double> all = objectives();
  ASSERT_GE(all.size(), 4u);
  std::sort(all.begin(), all.end());  // minimisation
  ZLVfreeprob(handle, &lp);
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "again");
  ASSERT_EQ(status, 0);
  read("p0282");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLCAPACITY, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLREPLACE, 1), 0);
  ASSERT_EQ(populate(), 0) << errors;
  std::vector<double> kept = objectives();
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 3u);
  // The search follows what the pool holds, so this run need not meet the
  // points of the first; it keeps the optimum, and worse solutions made
  // room for better ones.
  EXPECT_NEAR(kept[0], all[0], 1e-6);
  EXPECT_GT(ZLVgetsolnpoolnumreplaced(handle, lp), 0);
  expect_pool_sound();
}

}  // namespace


namespace {

// The tie knapsack has many optima (every subset of weight exactly the
// capacity); populate at the highest intensity with room to spare pools
// each of them, and phase II adds to what phase I found.
TEST_F(PopulateTest, TieKnapsackPoolsEveryOptimum) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 10000), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_TRUE(said(kPhase2));
  expect_pool_sound();
  double best = 0;
  for (const Point &p : enumerate()) best = std::max(best, p.obj);
  std::set<std::vector<int>> optima, pooled;
  for (const Point &p : enumerate())
    if (p.obj == best) optima.insert(p.x);
  for (const auto &x : pool()) {
    std::vector<int> v;
    for (int j = 0; j < kN; ++j) v.push_back(int(std::lround(x[size_t(j)])));
    pooled.insert(v);
  }
  for (const auto &o : optima)
    EXPECT_TRUE(pooled.count(o) > 0) << "an optimum is missing: pooled " << pooled.size() << " of " << optima.size()
                                     << " optima, status " << ZLVgetstat(handle, lp);
  ASSERT_GT(optima.size(), 1u);
}

}  // namespace

namespace {

// Phase II adds to what an ordinary solve (phase I) pools: populate ends
// with more solutions than a plain MIP run on the same model, each sound.
// stein27's presolve at lower intensities keeps dual reductions, whose
// tree holds no solution beyond phase I's; intensity 4 keeps to primal
// ones.
struct GrowCase {
  const char *model;  // null: the tie knapsack
  int limit;
  int intensity = 0;
};

class PopulateGrowTest : public PopulateTest, public ::testing::WithParamInterface<GrowCase> {
 protected:
  void load(const GrowCase &c) {
    if (c.model == nullptr) build();
    else read(c.model);
  }
};

TEST_P(PopulateGrowTest, PhaseTwoAddsSolutions) {
  const GrowCase &c = GetParam();
  load(c);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int ordinary = ZLVgetsolnpoolnumsolns(handle, lp);
  ZLVfreeprob(handle, &lp);
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "again");
  ASSERT_EQ(status, 0);
  load(c);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, c.limit), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, c.intensity), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_TRUE(said(kPhase2));
  EXPECT_GT(ZLVgetsolnpoolnumsolns(handle, lp), ordinary);
  expect_pool_sound();
}

INSTANTIATE_TEST_SUITE_P(Models, PopulateGrowTest,
                         ::testing::Values(GrowCase{nullptr, 1000}, GrowCase{"p0201", 100},
                                           GrowCase{"stein27", 100, 4}));

}  // namespace

namespace {

// A knapsack of 14 binaries with value = weight = 2 + j mod 5 and
// capacity 17 has 375 optima. With a zero absolute pool gap, populate at
// the highest intensity pools every one of them on 1, 2 and 4
// deterministic threads and ends with the tree explored (130). Node LPs of
// a team give some optima with an entry of 1.0000000000000009, whose
// objective comes out a few units of rounding above 17: it must not purge
// or refuse the optima at exactly 17 (2 threads pooled 3 of them and
// still said 130).
TEST_F(PopulateTest, ZeroGapPoolsEveryTieOnEachThreadCount) {
  constexpr int n = 14;
  const double cap = 17;
  std::vector<double> w(n);
  for (int j = 0; j < n; ++j) w[size_t(j)] = 2 + j % 5;
  int optima = 0;
  for (int s = 0; s < (1 << n); ++s) {
    double t = 0;
    for (int j = 0; j < n; ++j) t += ((s >> j) & 1) * w[size_t(j)];
    optima += t == cap;
  }
  ASSERT_EQ(optima, 375);
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "ties");
    ASSERT_EQ(status, 0);
    std::vector<double> lb(n, 0.0), ub(n, 1.0);
    std::vector<int> ind(n);
    for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
    const int beg = 0;
    const char sense = 'L';
    ASSERT_EQ(ZLVnewcols(handle, lp, n, w.data(), lb.data(), ub.data(), std::string(n, 'B').c_str(), nullptr), 0);
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, &cap, &sense, &beg, ind.data(), w.data(), nullptr, nullptr), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_SOLNPOOLAGAP, 0), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 5000), 0);
    ASSERT_EQ(populate(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 130);
    std::set<std::vector<int>> pooled;
    for (const auto &x : pool()) {
      EXPECT_NEAR(x.back(), cap, 1e-9);
      std::vector<int> v;
      for (int j = 0; j < n; ++j) v.push_back(int(std::lround(x[size_t(j)])));
      pooled.insert(v);
    }
    EXPECT_EQ(pooled.size(), size_t(optima));
    expect_pool_sound();
  }
}

}  // namespace

// An integral root LP closes the root only when the store is not asked to
// search beyond its incumbent: under the highest pool intensity the tree
// goes on and pools every point of the two binaries (it used to stop at
// the root with 2 of the 4).
TEST_F(PopulateTest, IntegralRootLpStaysOpenForThePool) {
  const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BB", nullptr), 0);
  const int beg = 0, ind[] = {0, 1};
  const double val[] = {1, 1}, rhs = 2;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
  ASSERT_EQ(populate(), 0) << errors;
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(handle, lp), 4) << results;
  expect_pool_sound();
}
