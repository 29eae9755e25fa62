// Local branching (code 29): the K rule and the sub-MIP cutoff as tables,
// and a run around a poor incumbent that finds a better point, leaves the
// node LP as it was, and refuses to run without an incumbent.
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "heur_nodelp.h"

namespace {

TEST(LocalBranchRule, KHalvingAndReset) {
  const struct {
    int substat;
    int32_t k;
    int found;
    int32_t next;
  } table[] = {
      {106, 10, 0, 5},   // node limit without a solution halves K
      {204, 11, 0, 5},   // so does the iteration limit (integer division)
      {106, 6, 1, 3},    // halving wins over a found solution
      {106, 5, 0, 0},    // at 5 or less a limit ends the heuristic
      {204, 5, 1, 10},   // ... unless the round found one: reset
      {101, 3, 1, 10},   // a round that found a solution resets K
      {101, 10, 0, 0},   // nothing found, no limit: stop
      {103, 40, 0, 0},   // any other status: stop
  };
  for (const auto &t : table)
    EXPECT_EQ(mipheur3_lb_next_k(t.substat, t.k, t.found, 10), t.next) << t.substat << " " << t.k << " " << t.found;
}

TEST(LocalBranchRule, ChildCutoff) {
  const struct {
    double cutoff;
    int has;
    double z, absgap, expect;
  } table[] = {
      {1e75, 0, 0, 1e-6, 1e75},                  // no incumbent: no cutoff
      {1e75, 1, 5, 1e-6, 1e75},                  // an infinite store cutoff stays
      {10, 1, 10, 1e-6, 10 - 1e-6},              // the absolute gap
      {10, 1, 10, 0, 10 - (1e-9 + 2e-9)},        // at least 1e-9 + 2e-10 |z|
      {-1e6, 1, -1e6, 0, -1e6 - (1e-9 + 2e-4)},  // the relative term for large |z|
      {3, 1, 10, 1e-6, 3},                       // a store cutoff already below
  };
  for (const auto &t : table)
    EXPECT_DOUBLE_EQ(mipheur3_lb_cutoff(t.cutoff, t.has, t.z, t.absgap), t.expect) << t.cutoff << " " << t.z;
}

// A knapsack cover: minimise cost while covering demand 7.
bruteforce::Mip cover() {
  bruteforce::Mip m;
  m.obj = {5, 4, 3, 7, 6, 2};
  m.lb.assign(6, 0);
  m.ub.assign(6, 1);
  m.ctype = "BBBBBB";
  m.rows.push_back(bruteforce::Row{'G', 7, 0, {0, 1, 2, 3, 4, 5}, {3, 2, 2, 4, 3, 1}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {3, 4}, {1, 1}});
  return m;
}

class LocalBranch : public heurfix::NodeLpTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodeLpTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "lb"));
  }
  int run(int *found, double *obj) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 29, 1e75, 0};
    return heurmgr_code_fn(29)(&call, found, obj);
  }

  bruteforce::Mip m = cover();
};

class LocalBranchSense : public LocalBranch, public ::testing::WithParamInterface<int> {
 protected:
  LocalBranchSense() {
    if (GetParam() > 0) return;
    m.objsen = -1;
    for (double &c : m.obj) c = -c;
  }
};

// The same problem minimised and, with negated costs, maximised: the
// maximisation hands its cutoff to the sub-MIP as a lower cutoff.
TEST_P(LocalBranchSense, ImprovesAPoorIncumbentAndRestoresTheNodeLp) {
  ASSERT_NE(heurmgr_code_fn(29), nullptr);
  int found = -1;
  double obj = 0;
  EXPECT_EQ(run(&found, &obj), 3023);
  EXPECT_EQ(found, 0);
  // Everything but x4: cost 21.
  const std::vector<double> poor = {1, 1, 1, 1, 0, 1};
  ASSERT_TRUE(bruteforce::feasible(m, poor));
  int acc = 0;
  double z = 0;
  ASSERT_EQ(heurmgr_submitsol(env, state, nullptr, lp, md->worker, 1, 0, 0, 1, poor.data(), 4, &acc, &z), 0);
  ASSERT_EQ(acc, 1);
  const LpState before = lp_state(handle, node);
  ASSERT_EQ(run(&found, &obj), 0);
  EXPECT_TRUE(lp_state(handle, node) == before);
  ASSERT_EQ(found, 1);
  // The internal objective is minimised in both senses.
  EXPECT_LT(obj, 21.0);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  const std::vector<double> pt(x, x + m.cols());
  EXPECT_TRUE(bruteforce::feasible(m, pt));
  EXPECT_EQ(state->incumbent->record->solution.origin, 18);
}

INSTANTIATE_TEST_SUITE_P(Senses, LocalBranchSense, ::testing::Values(1, -1));

TEST_F(LocalBranch, NoBinaryColumnRunsNothing) {
  for (int j = 0; j < m.cols(); ++j) lp->lpdata->ctype[j] = 'I';
  int found = -1;
  double obj = 0;
  EXPECT_EQ(run(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
}

}  // namespace
