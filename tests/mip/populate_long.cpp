// Populate on deterministic threads: the same call twice on 1, 2 and 4
// threads gives the same status and the same pool, solution by solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Pooled {
  int rc = -1, stat = 0;
  std::vector<std::vector<double>> x;
};

Pooled populate_once(const std::string &model, int threads, int limit, int intensity = 0) {
  Pooled out;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  EXPECT_EQ(status, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "p");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + model + ".mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_POPULATELIM, limit), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_SOLNPOOLINTENSITY, intensity), 0);
  out.rc = ZLVpopulate(env, lp);
  out.stat = ZLVgetstat(env, lp);
  const int n = ZLVgetnumcols(env, lp);
  for (int i = 0; i < ZLVgetsolnpoolnumsolns(env, lp); ++i) {
    std::vector<double> x(size_t(n) + 1);
    EXPECT_EQ(ZLVgetsolnpoolx(env, lp, i, x.data(), 0, n - 1), 0);
    EXPECT_EQ(ZLVgetsolnpoolobjval(env, lp, i, &x[size_t(n)]), 0);
    out.x.push_back(x);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

struct Case {
  const char *model;
  int limit;
};

class PopulateDeterminism : public ::testing::TestWithParam<Case> {};

TEST_P(PopulateDeterminism, RepeatsThePoolOnEachThreadCount) {
  const Case c = GetParam();
  for (int threads : {1, 2, 4}) {
    const Pooled a = populate_once(c.model, threads, c.limit);
    const Pooled b = populate_once(c.model, threads, c.limit);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.stat, b.stat) << threads << " threads";
    EXPECT_GE(a.x.size(), 1u);
    EXPECT_EQ(a.x, b.x) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PopulateDeterminism,
                         ::testing::Values(Case{"p0201", 5}, Case{"p0201", 100}, Case{"lseu", 100},
                                           Case{"stein27", 20}));

}  // namespace

namespace {

// Populate under a limit on 1, 2 and 4 deterministic threads pools the
// limit: a worker counts its own pool and the run pool's total at its last
// merge and searches on between merges, but the main pool takes only the
// limit of what the run's pool gathered (a team used to end with up to
// threads x limit). Phase I's nodes within the gap tolerances stay
// in the tree for phase II on every thread count (a team used to prune
// them while gathering its batches and end phase II at once with 129 and
// 9 to 11 solutions). A tree explored before the limit ends 129 with fewer
// solutions. The optimum is in the pool (a limit of 5 stops phase I
// before it) and a second run repeats the first.
struct TeamCase {
  const char *model;
  int limit;
  double optimum;           // 0: a limit that stops phase I before the optimum
  std::vector<int> status;  // per thread count 1, 2, 4
  int intensity = 0;
};

void PrintTo(const TeamCase &c, std::ostream *os) { *os << c.model << " limit " << c.limit; }

class PopulateTeamLimit : public ::testing::TestWithParam<TeamCase> {};

TEST_P(PopulateTeamLimit, PoolsTheLimitWithTheOptimum) {
  const TeamCase c = GetParam();
  const int threads[3] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(threads[k]);
    const Pooled a = populate_once(c.model, threads[k], c.limit, c.intensity);
    const Pooled b = populate_once(c.model, threads[k], c.limit, c.intensity);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.stat, c.status[size_t(k)]);
    if (a.stat == 128) {
      EXPECT_EQ(a.x.size(), size_t(c.limit));
    } else {
      EXPECT_LT(a.x.size(), size_t(c.limit));
    }
    bool optimum = false;
    for (const auto &x : a.x) optimum = optimum || std::fabs(x.back() - c.optimum) <= 1e-6 * c.optimum;
    EXPECT_EQ(optimum, c.optimum != 0);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.x, b.x);
  }
}

// Every case but one fills the pool to its limit (128) on every thread
// count: the search keeps the nodes phase II needs, so no team ends with its
// tree explored (129) short of the limit. At one thread lseu's phase I
// proves the optimum with fewer than 5 solutions and no open node, so phase
// II has no work and the call ends 129. The runs search the presolved
// problem: p0548 and lseu at limit 100 run at intensity 4, whose presolve
// keeps to primal reductions (the dual ones leave a presolved tree with
// fewer than 100 solutions).
INSTANTIATE_TEST_SUITE_P(
    Models, PopulateTeamLimit,
    ::testing::Values(TeamCase{"p0201", 100, 7615, {128, 128, 128}}, TeamCase{"p0548", 100, 8691, {128, 128, 128}, 4},
                      TeamCase{"lseu", 100, 1120, {128, 128, 128}, 4}, TeamCase{"p0201", 5, 0, {128, 128, 128}},
                      TeamCase{"p0548", 5, 0, {128, 128, 128}}, TeamCase{"lseu", 5, 0, {129, 128, 128}}));

}  // namespace

namespace {

// Phase I's solutions, moved out of the main pool when phase II begins,
// must reach the phase II search's pool, where the limit counts them. They
// used to wait in the discarded search's pool and were lost: phase II
// counted only its own finds and the run ended beyond the limit, without
// phase I's. One thread, limits n and n + 1: the pool of n + 1 holds the
// limit or, when phase II finds nothing, ends 129 with what phase I found;
// either way every solution of the pool of n is in it.
// bell5 finds 13 solutions in phase I, across a repeated presolve, and
// phase II one more. p0548 finds 5: its represolved search closes at the
// root (the root LP's reduced-cost fixing under the incumbent), so phase
// II has no node left and both calls end 129 with those five.
TEST(PopulatePhaseOne, SolutionsReachTheFreshPresolvedSearch) {
  struct Case {
    const char *model;
    int limit;  // n
    int status;
    size_t pooled;  // in the call with limit n + 1
  };
  for (const Case &c : {Case{"bell5", 13, 128, 14}, Case{"p0548", 7, 129, 5}}) {
    SCOPED_TRACE(c.model);
    const Pooled first = populate_once(c.model, 1, c.limit);
    const Pooled second = populate_once(c.model, 1, c.limit + 1);
    ASSERT_EQ(first.rc, 0);
    ASSERT_EQ(second.rc, 0);
    EXPECT_EQ(second.stat, c.status);
    EXPECT_EQ(second.x.size(), c.pooled);
    EXPECT_LE(first.x.size(), size_t(c.limit));
    for (const auto &x : first.x) {
      EXPECT_TRUE(std::find(second.x.begin(), second.x.end(), x) != second.x.end()) << "lost, objective " << x.back();
    }
  }
}

}  // namespace
