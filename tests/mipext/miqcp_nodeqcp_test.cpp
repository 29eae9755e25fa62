// The continuous companion "nodeqcp" of the node LP of a MIQCP whose
// quadratic rows the search relaxes by cuts: which node problems each
// MIQCP strategy builds, the companion's release and copies, the solution
// clone's companion, and the searches at every strategy to the enumerated
// optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipsocpoa.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"

namespace {

class MiqcpNodeQcp : public miqpgen::QuietEnvTest {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    miqpgen::QuietEnvTest::TearDown();
  }
  // min h + 0.1 x1 (+ x2^2 with quad) s.t. x1 + x2 >= 1.5 and the cone
  // x1^2 + x2^2 <= h^2 (or, convex = false, the non-convex x1 x2 >= 0.25
  // in its place), x1 integer in [0.4, 3.6], offset 1.5.
  void load(bool convex = true, bool quad = false) {
    miqpgen::Problem p;
    p.obj = {0.1, 0, 1};
    p.lb = {0.4, 0, 0};
    p.ub = {3.6, 5, 10};
    p.ctype = "ICC";
    p.q.assign(9, 0.0);
    if (quad) p.q[4] = 2;
    p.a = {{1, 1, 0}};
    p.sense = "G";
    p.rhs = {1.5};
    miqpgen::QRow r;
    if (convex) {
      r.qi = {0, 1, 2};
      r.qj = {0, 1, 2};
      r.qv = {1, 1, -1};
    } else {
      r.qi = {0};
      r.qj = {1};
      r.qv = {-1};
      r.rhs = -0.25;
    }
    p.qrows.push_back(r);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "m");
    ASSERT_EQ(st, 0);
    ASSERT_EQ(miqpgen::load(env, lp, p), 0);
    ASSERT_EQ(ZLVchgobjoffset(env, lp, 1.5), 0);
  }
  ZLVLP *node_problem(int strategy) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    EXPECT_EQ(mipload_probtypeswitch(api_inner_env(env), lp), 0);
    return lp->presolved;
  }
  static int qrows(const ZLVLP *p) { return p->qcdata != nullptr ? p->qcdata->count : 0; }
  static std::string name(const ZLVLP *p) { return p->lpdata->name != nullptr ? p->lpdata->name : ""; }
  // The companion as the node problem builds it: the model's rows, its
  // quadratic row, rounded integer bounds, the offset, type 12.
  static void expect_companion(const ZLVLP *c, const std::string &want_name, bool quad) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(name(c), want_name);
    EXPECT_EQ(c->probtype, 12);
    EXPECT_EQ(c->lpdata->cols, 3);
    EXPECT_EQ(c->lpdata->rows, 1);
    EXPECT_EQ(qrows(c), 1);
    EXPECT_EQ(c->lpdata->lb[0], 1.0);
    EXPECT_EQ(c->lpdata->ub[0], 3.0);
    EXPECT_EQ(c->lpdata->objoffset, 1.5);
    EXPECT_EQ(ouris_has_qpdata(c) != 0, quad);
  }
  ZLVLPptr lp = nullptr;
};

// Strategy 1 keeps the rows on the node problem (type 12); 0 and 2 give a
// node LP (type 4, 9 with a quadratic objective) beside its companion,
// whatever the rows' shape.
TEST_F(MiqcpNodeQcp, NodeProblemsPerStrategy) {
  struct Case {
    bool convex, quad;
    int strategy, node_type;
    bool companion;
  } cases[] = {
      {true, false, 0, 4, true},   {true, false, 1, 12, false}, {true, false, 2, 4, true},
      {true, true, 2, 9, true},    {true, true, 1, 12, false},  {false, false, 2, 4, true},
      {false, false, 0, 4, true},  {false, false, 1, 12, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("strategy " + std::to_string(c.strategy) + (c.convex ? " cone" : " non-convex") +
                 (c.quad ? " quadratic objective" : ""));
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    load(c.convex, c.quad);
    const ZLVLP *node = node_problem(c.strategy);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->probtype, c.node_type);
    EXPECT_EQ(qrows(node), c.companion ? 0 : 1);
    EXPECT_EQ(node->lpdata->lb[0], 1.0);
    EXPECT_EQ(ouris_has_nodeqcp_problem(node) != 0, c.companion);
    EXPECT_EQ(ouris_has_mip_attachment(node) != 0, c.companion);
    if (c.companion) expect_companion(node->nodeqcp, "nodeqcp", c.quad);
  }
}

// Released alone and with its node problem; rebuilt by the next switch;
// copied with the node problem into a companion of its own.
TEST_F(MiqcpNodeQcp, ReleaseAndCopy) {
  load(true, true);
  ZLVLP *node = node_problem(2);
  ASSERT_NE(node, nullptr);
  ZLVENV *ie = api_inner_env(env);
  load_free_nodeqcp(ie, node);
  EXPECT_EQ(node->nodeqcp, nullptr);
  EXPECT_FALSE(ouris_has_mip_attachment(node));
  node = node_problem(2);
  ASSERT_NE(node->nodeqcp, nullptr);
  int st = 0;
  ZLVLP *copy = load_clone_problem_for_node(ie, node, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->nodeqcp, node->nodeqcp);
  expect_companion(copy->nodeqcp, "nodeqcp", true);
  // The copy's companion is its own: changing it leaves the source's.
  ASSERT_EQ(socpload_delqconstrs(ie, copy->nodeqcp, 0, 0), 0);
  EXPECT_EQ(qrows(node->nodeqcp), 1);
  ZLVfreeprob(env, &copy);
  expect_companion(node->nodeqcp, "nodeqcp", true);
}

// The solution clone of a node LP with a companion carries a companion
// clone "nodeqcpclone"; the clone is the LP relaxation, solved.
TEST_F(MiqcpNodeQcp, SolutionCloneCarriesTheCompanion) {
  load();
  ZLVLP *node = node_problem(2);
  ASSERT_NE(node, nullptr);
  ZLVENV *ie = api_inner_env(env);
  ZLVLP *sol = nullptr;
  ASSERT_EQ(mipclone_solclone(ie, node, &sol), 0);
  ASSERT_NE(sol, nullptr);
  EXPECT_EQ(name(sol), "solclone");
  EXPECT_EQ(qrows(sol), 0);
  expect_companion(sol->nodeqcp, "nodeqcpclone", false);
  // min h + 0.1 x1 + 1.5 over the LP: x1 = 1, x2 = 0.5, h = 0.
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, sol, &obj), 0);
  EXPECT_NEAR(obj, 1.6, 1e-9);
  // Refreshed in place, the companion clone kept; a source without a
  // companion takes the clone's away.
  ZLVLP *kept = sol->nodeqcp;
  ASSERT_EQ(mipclone_solclone(ie, node, &sol), 0);
  EXPECT_EQ(sol->nodeqcp, kept);
  expect_companion(sol->nodeqcp, "nodeqcpclone", false);
  node = node_problem(1);
  ASSERT_EQ(mipclone_solclone(ie, node, &sol), 0);
  EXPECT_EQ(sol->nodeqcp, nullptr);
  EXPECT_EQ(qrows(sol), 1);
  ZLVfreeprob(env, &sol);
}

// User and lazy rows flushed into the node LP go to its companion too;
// other cuts do not.
TEST_F(MiqcpNodeQcp, UserAndLazyRowsReachTheCompanion) {
  load();
  ZLVLP *node = node_problem(2);
  ASSERT_NE(node, nullptr);
  ZLVENV *ie = api_inner_env(env);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(ie, 4, 8, kCutDupNone, 0, nullptr, &list), 0);
  for (int type : {9, 15, 16}) {
    int32_t ind[] = {0, 2};
    double val[] = {1.0, double(type)};
    ASSERT_EQ(mipcpool_addcut(ie, list, type, 0, 2, 'L', 50.0, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  }
  ASSERT_EQ(mipcpool_flushlist(ie, node, list, nullptr, 0), 0);
  mipcpool_freecutlist(ie, &list);
  EXPECT_EQ(node->lpdata->rows, 4);
  ASSERT_EQ(node->nodeqcp->lpdata->rows, 3);
  // The companion's added rows are the user and the lazy row, told apart
  // by the ratio of their two coefficients.
  for (int32_t i = 1; i < 3; ++i) {
    int64_t nnz = 0, rb = 0, surplus = 0;
    int32_t ind[3];
    double val[3];
    ASSERT_EQ(query_getrows(ie, node->nodeqcp, &nnz, &rb, ind, val, 3, &surplus, i, i), 0);
    ASSERT_EQ(nnz, 2);
    const double a0 = ind[0] == 0 ? val[0] : val[1], a2 = ind[0] == 0 ? val[1] : val[0];
    EXPECT_NEAR(a2 / a0, i == 1 ? 15.0 : 16.0, 1e-12);
  }
}

// The continuous relaxation is solved on the companion under the node's
// bounds; each solve starts from the companion's own rows again.
TEST_F(MiqcpNodeQcp, RelaxationSolvesRunOnTheCompanion) {
  load();
  ZLVLP *node = node_problem(2);
  ASSERT_NE(node, nullptr);
  ZLVENV *ie = api_inner_env(env);
  ZLVLP *c = node->nodeqcp;
  // A row a flush left in the companion.
  int64_t beg = 0;
  int32_t ind[] = {0};
  double val[] = {1.0}, rhs = 100;
  char sense = 'L';
  ASSERT_EQ(uchange_addrows(ie, c, 0, 1, 1, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  double x[3] = {0, 0, 0}, obj = 0;
  int32_t stat = 0;
  // x1 >= 1 (rounded): x = (1, 0.5, sqrt(1.25)).
  ASSERT_EQ(mipsocpoa_solve_qcp_copy(ie, nullptr, nullptr, lp, node, x, &obj, &stat), 0);
  EXPECT_EQ(stat, 1);
  EXPECT_NEAR(obj, std::sqrt(1.25) + 0.1 + 1.5, 1e-5);
  EXPECT_NEAR(x[0], 1.0, 1e-5);
  EXPECT_EQ(c->lpdata->rows, 1);
  EXPECT_EQ(node->nodeqcp, c);
  // x1 fixed at 2 at the node: h = 2.
  const int32_t j[] = {0, 0};
  const char lu[] = {'L', 'U'};
  const double bd[] = {2, 2};
  ASSERT_EQ(uchange_chgbds(ie, node, 2, j, lu, bd), 0);
  ASSERT_EQ(mipsocpoa_solve_qcp_copy(ie, nullptr, nullptr, lp, node, x, &obj, &stat), 0);
  EXPECT_EQ(stat, 1);
  EXPECT_NEAR(obj, 2 + 0.2 + 1.5, 1e-5);
  EXPECT_EQ(x[0], 2.0);
  EXPECT_EQ(c->presolve, nullptr);
}

// The node's implied-bound rows reach the continuous solve only while an
// integer column is free at the node: with every one fixed the solve
// takes no rows but the user and table cuts.
TEST_F(MiqcpNodeQcp, ImpliedRowsOnlyWhileAnIntegerIsFree) {
  load();
  ZLVLP *node = node_problem(2);
  ASSERT_NE(node, nullptr);
  ZLVENV *ie = api_inner_env(env);
  // The implied row x2 >= 1 on the node LP.
  int64_t beg = 0;
  int32_t ind[] = {1};
  double val[] = {1.0}, rhs = 1;
  char sense = 'G';
  ASSERT_EQ(uchange_addrows(ie, node, 0, 1, 1, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  int32_t rows[] = {ZLVgetnumrows(env, node) - 1};
  int64_t positions[] = {0};
  double values[] = {0};
  LocalImplicationList impl{1, 1, positions, values, rows};
  MipWorkerContext w{};
  w.localimpl92 = &impl;
  double x[3] = {0, 0, 0}, obj = 0;
  int32_t stat = 0;
  // x1 free in [1, 3]: with x2 >= 1, x1 = 1 and h = sqrt(2).
  ASSERT_EQ(mipsocpoa_solve_qcp_copy(ie, nullptr, &w, lp, node, x, &obj, &stat), 0);
  EXPECT_EQ(stat, 1);
  EXPECT_NEAR(x[1], 1.0, 1e-5);
  EXPECT_NEAR(obj, std::sqrt(2.0) + 0.1 + 1.5, 1e-5);
  // x1 fixed at 2: the row stays out, x2 = 0 and h = 2.
  const int32_t j[] = {0, 0};
  const char lu[] = {'L', 'U'};
  const double bd[] = {2, 2};
  ASSERT_EQ(uchange_chgbds(ie, node, 2, j, lu, bd), 0);
  ASSERT_EQ(mipsocpoa_solve_qcp_copy(ie, nullptr, &w, lp, node, x, &obj, &stat), 0);
  EXPECT_EQ(stat, 1);
  EXPECT_NEAR(x[1], 0.0, 1e-5);
  EXPECT_NEAR(obj, 2 + 0.2 + 1.5, 1e-5);
}

// The searches over the companion (strategies 0 and 2) and over QCP node
// relaxations (1) reach the enumerated optimum; the wider table of
// families and thread counts is in the long suite.
TEST_F(MiqcpNodeQcp, SearchesReachTheEnumeratedOptimum) {
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  const miqpgen::Problem p = miqpgen::generate(35, {4, 1, true, true, 2, 1});
  const miqpgen::Result want = miqpgen::enumerate(env, p);
  ASSERT_TRUE(want.feasible);
  for (int strategy : {0, 1, 2}) {
    SCOPED_TRACE("strategy " + std::to_string(strategy));
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    miqpgen::expect_mipopt_optimum(env, p, want.objective);
  }
}

}  // namespace
