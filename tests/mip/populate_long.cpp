// Populate on deterministic threads: the same call twice on 1, 2 and 4
// threads gives the same status and the same pool, solution by solution.
#include <gtest/gtest.h>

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

Pooled populate_once(const std::string &model, int threads, int limit) {
  Pooled out;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  EXPECT_EQ(status, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "p");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + model + ".mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_POPULATELIM, limit), 0);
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

// A team under the populate limit. A worker counts its own pool and the
// run pool's total at its last merge, and the workers search on between
// merges, so a team may end past the limit: each worker adds at most the
// limit less what it carried, so never more than threads x limit, never
// fewer than the limit. The optimum is in the pool (a limit of 5 stops
// phase I before it) and a second run repeats the first.
struct TeamCase {
  const char *model;
  int limit;
  double optimum;  // 0: a limit that stops phase I before the optimum
  std::vector<int> threads;
};

class PopulateTeamLimit : public ::testing::TestWithParam<TeamCase> {};

TEST_P(PopulateTeamLimit, PoolsTheLimitWithTheOptimum) {
  const TeamCase c = GetParam();
  for (int threads : c.threads) {
    SCOPED_TRACE(threads);
    const Pooled a = populate_once(c.model, threads, c.limit);
    const Pooled b = populate_once(c.model, threads, c.limit);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.stat, 128);
    EXPECT_GE(a.x.size(), size_t(c.limit));
    EXPECT_LE(a.x.size(), size_t(threads) * size_t(c.limit));
    bool optimum = false;
    for (const auto &x : a.x) optimum = optimum || std::fabs(x.back() - c.optimum) <= 1e-6 * c.optimum;
    EXPECT_EQ(optimum, c.optimum != 0);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.x, b.x);
  }
}

// At 2 threads a limit of 100 is not reached: the team's phase I prunes
// the nodes within the gap tolerances that one thread leaves open, and
// phase II finds no tree left (129 with 9 to 11 solutions).
INSTANTIATE_TEST_SUITE_P(Models, PopulateTeamLimit,
                         ::testing::Values(TeamCase{"p0201", 100, 7615, {4}}, TeamCase{"p0548", 100, 8691, {4}},
                                           TeamCase{"p0201", 5, 0, {2, 4}}, TeamCase{"p0548", 5, 0, {2, 4}}));

}  // namespace
