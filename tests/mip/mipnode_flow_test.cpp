// Node processing as the search runs it: the node state read from the node
// LP's status, the summary of a held node, the node LP the node heuristics
// are handed after branching, and the incumbent's row entries that the
// search's completion drops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

TEST(NodeFlow, LpStatusState) {
  struct Case {
    int solstat;
    int32_t before, after;
  };
  const Case cases[] = {{3, 4, 1}, {12, 4, 2}, {1, 4, 4}, {1, 0, 0}, {0, -1, -1}, {12, 0, 2}};
  ZLVLP lp{};
  for (const Case &c : cases) {
    lp.solstat = c.solstat;
    int32_t state = c.before;
    mipbb_lpstatus_state(&lp, &state);
    EXPECT_EQ(state, c.after) << c.solstat << " " << c.before;
  }
  int32_t state = 4;
  mipbb_lpstatus_state(nullptr, &state);
  EXPECT_EQ(state, 4);
}

TEST(NodeFlow, NodeSummary) {
  double out[4] = {9, 9, 9, 9};
  mipbb_node_summary(nullptr, out);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  MipNode n{};
  n.depth = 7;
  n.estimate_base = -3;
  n.bound = 12.5;
  n.lpobj = 12;
  n.estimate = 1.5;
  mipbb_node_summary(&n, out);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 0);  // a negative base counts as 0
  EXPECT_EQ(out[2], 12.5);
  EXPECT_EQ(out[3], 13.5);
  n.estimate_base = 4;
  mipbb_node_summary(&n, out);
  EXPECT_EQ(out[1], 4);
}

// The node heuristics run after branching. On mod008 strong branching
// fixes columns of many nodes' LPs (children that reach the cutoff); every
// heuristic below the root must still be handed a solved node LP (optimal,
// or stopped at its objective limit), not one whose bounds the fixings
// moved since its solve.
TEST(NodeFlow, HeuristicsBelowTheRootGetASolvedNodeLp) {
  struct Seen {
    int calls = 0, unsolved = 0, first_code = -1;
  } seen;
  auto before = [](void *h, const HeurCall *c) {
    auto *s = static_cast<Seen *>(h);
    if (c->node == nullptr || c->node->depth == 0 || c->nodelp == nullptr || c->env->submip_depth > 0) return;
    ++s->calls;
    if (c->nodelp->solstat != 1 && c->nodelp->solstat != 12) {
      if (s->unsolved++ == 0) s->first_code = c->code;
    }
  };
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  // Without a restart the root hands mod008 a tree of some hundred nodes
  // (with one it closes in a handful).
  ZLVsetintparam(env, ZLV_PARAM_REPEATPRESOLVE, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "mod008");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/mod008.mps.gz").c_str(), nullptr), 0);
  const HeurTestHooks hooks{&seen, nullptr, before, nullptr};
  heurmgr_set_test_hooks(&hooks);
  const int rc = ZLVmipopt(env, lp);
  heurmgr_set_test_hooks(nullptr);
  ASSERT_EQ(rc, 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "mod008"), 1e-6 * std::max(1.0, std::fabs(z)));
  EXPECT_GT(seen.calls, 0);
  EXPECT_EQ(seen.unsolved, 0) << "first by code " << seen.first_code;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

class NodeFlowTrim : public MipTest {
 protected:
  void TearDown() override {
    mipincum_store_free(env, &store);
    MipTest::TearDown();
  }
  MipIncumbentStore *store = nullptr;
};

// The completion's trim: the incumbent's entries of the rows from the
// model's row count on (cut rows) go, statuses and row norms alike; the
// column entries and the model rows stay; an empty range changes nothing.
TEST_F(NodeFlowTrim, DropsCutRowEntries) {
  load(3, "III");
  ASSERT_EQ(mipincum_store_setup(&store, env, lp), 0);
  const double x[3] = {1, 2, 3};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 6.0, x, nullptr, nullptr, 6, &c), 0);
  c->seq = 1;
  int acc = -1;
  ASSERT_EQ(mipincum_offer_solution(store, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(acc, 1);
  const int32_t cs[3] = {1, 0, 2}, rs[4] = {1, 0, 1, 1};
  MipNormsRecord *warm = nullptr;
  const double dn[4] = {1, 2, 3, 4};
  const int32_t heads[4] = {0, -2, -3, -4};  // column 0, slacks of rows 1..3
  ASSERT_EQ(mipnorms_set_dual(env, &warm, 4, dn, heads), 0);
  MipSolution &sol = store->record->solution;
  ASSERT_EQ(mipincum_solution_set_basis(env, &sol, 3, cs, 4, rs, warm), 0);
  mipincum_trim_rows(env, store, 5, 3, -1, -1);  // empty range
  EXPECT_EQ(sol.row_status_len, 4);
  mipincum_trim_rows(env, store, 2, INT32_MAX - 1, -1, -1);
  ASSERT_EQ(sol.row_status_len, 2);
  EXPECT_EQ(sol.row_status[0], 1);
  EXPECT_EQ(sol.row_status[1], 0);
  ASSERT_EQ(sol.col_status_len, 3);
  EXPECT_EQ(sol.col_status[2], 2);
  ASSERT_NE(sol.warm_start, nullptr);
  ASSERT_EQ(sol.warm_start->ndual, 2);
  EXPECT_EQ(sol.warm_start->dual_heads[0], 0);
  EXPECT_EQ(sol.warm_start->dual_heads[1], -2);
}

}  // namespace
