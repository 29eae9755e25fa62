// SOS branching by set measures (choice, split, direction, children and
// their fixings), the cases that leave the variable branching alone, the
// branching without a usable point, and nodes without an optimal
// relaxation.
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

using E = std::tuple<int, char, double>;

std::vector<E> entries(const BoundChangeList *l) {
  std::vector<E> out;
  for (int32_t k = 0; l != nullptr && k < l->count; ++k) out.emplace_back(l->indices[k], l->kinds[k], l->values[k]);
  return out;
}

class SosBranchTest : public MipTest {
 protected:
  void TearDown() override {
    if (rec != nullptr) mipbrnch_freebranches(env, &rec, cap);
    MipTest::TearDown();
  }
  // Six continuous columns in [0, 1]: set 0 of type 1 over x1..x3, set 1
  // of type 2 over x4..x6, weights 1, 2, 3.
  void SetUp() override {
    MipTest::SetUp();
    load(6, "CCCCCC", {}, std::vector<double>(6, 1.0));
    const ZLVNNZ beg[] = {0, 3};
    const int ind[] = {0, 1, 2, 3, 4, 5};
    const double wt[] = {1, 2, 3, 1, 2, 3};
    ASSERT_EQ(ZLVaddsos(handle, lp, 2, 6, "12", beg, ind, wt, nullptr), 0) << errors;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    w = lp->mipdata->worker;
    state = lp->mipdata->search;
    sos = lp->lpdata->sos;
    ASSERT_NE(sos, nullptr);
    w->int_tol = 1e-6;
    w->node_obj = 2;
  }
  void point(std::vector<double> x) {
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
  }
  int branch(int rule, int32_t priority = 0) {
    w->var_select = rule;
    return mipbbsos_branch(env, state, lp, w, "CCCCCC", sos, nullptr, &estimate, priority, &best, &rec, &cap, &made,
                           0);
  }
  MipWorkerContext *w = nullptr;
  MipSearchState *state = nullptr;
  const SosData *sos = nullptr;
  BranchRecord *rec = nullptr;
  int32_t cap = 0, made = 0;
  double estimate = 0, best = -1e75;
};

TEST_F(SosBranchTest, MeasureRulesChooseSplitAndDirection) {
  // Set 0: x1 = x2 = 0.5 (measure 0.5, split at x2); set 1: three equal
  // nonzero members (measure 2/3, split at x5 moved right to x6).
  struct Case {
    int rule;
    int32_t set;
    char first;
    int32_t variable;
    std::vector<E> left, right;
  } cases[] = {
      {-1, 0, 'R', 0, {{0, 'U', 0.0}}, {{1, 'U', 0.0}, {2, 'U', 0.0}}},
      {1, 1, 'R', 4, {{3, 'U', 0.0}}, {{5, 'U', 0.0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    point({0.5, 0.5, 0, 0.2, 0.2, 0.2});
    made = 0;
    best = -1e75;
    ASSERT_EQ(branch(c.rule), 0) << errors;
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].kind, c.first);
    const BranchRecord &L = rec[0].kind == 'L' ? rec[0] : rec[1];
    const BranchRecord &R = rec[0].kind == 'R' ? rec[0] : rec[1];
    EXPECT_EQ(L.set_index, c.set);
    EXPECT_EQ(R.set_index, c.set);
    EXPECT_EQ(L.variable, c.variable);
    EXPECT_EQ(R.variable, c.variable);
    EXPECT_EQ(entries(L.bounds), c.left);
    EXPECT_EQ(entries(R.bounds), c.right);
    EXPECT_LT(L.seq, R.seq);
    EXPECT_NEAR(L.value + R.value, 1.0, 1e-12);
    EXPECT_EQ(L.child_bound, 2.0);  // no basis: estimates from the bounds only
  }
}

// Row-price rule: the set's row-price estimates pick the preferred child.
// Set 0 at (0.4, 0.2, 0.4) splits before x3; with costs (1, 0, 0) and no
// duals the 'R' child's price is 0.4 and the 'L' child's 0, so 'L' goes
// first, although the child estimates (no basis, free members) are both 0.
TEST_F(SosBranchTest, RowPricesPickThePreferredChild) {
  const int idx[] = {0, 1, 2, 3, 4, 5};
  const double c[] = {1, 0, 0, 0, 0, 0};
  ASSERT_EQ(ZLVchgobj(handle, lp, 6, idx, c), 0) << errors;
  point({0.4, 0.2, 0.4, 0, 0, 0});
  ASSERT_EQ(branch(4), 0) << errors;
  ASSERT_EQ(made, 2);
  EXPECT_EQ(rec[0].set_index, 0);
  EXPECT_EQ(rec[0].kind, 'L');
  EXPECT_EQ(rec[0].variable, 1);
  EXPECT_EQ(rec[0].child_bound, 2.0);
  EXPECT_EQ(rec[1].child_bound, 2.0);
  EXPECT_NEAR(best, (0.4 + 1e-6) * 1e-6, 1e-15);
}

// Pseudo-cost rule with every set's pseudo-costs known: the near-tie list
// follows its best down (each joining score becomes the best), so set 2,
// within 1e-4 of set 1 but not of set 0, joins; the row prices (all zero
// here) leave the choice to the largest measure, set 2's.
TEST(SosBranchNearTie, JoiningScoreBecomesTheBest) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "sos");
  const int n = 9;
  std::vector<double> obj(n, 0.0), lb(n, 0.0), ub(n, 1.0), val(n, 1.0);
  std::vector<int> beg(n), cnt(n, 1), ind(n, 0);
  for (int j = 0; j < n; ++j) beg[size_t(j)] = j;
  double rhs = 100;
  char sense = 'L';
  ASSERT_EQ(ZLVcopylp(env, lp, n, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
                      lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CCCCCCCCC"), 0);
  const ZLVNNZ sb[] = {0, 3, 6};
  const int members[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const double wt[] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  ASSERT_EQ(ZLVaddsos(env, lp, 3, 9, "111", sb, members, wt, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  MipSearchState *state = lp->mipdata->search;
  w->int_tol = 1e-6;
  w->node_obj = 0;
  // Sets 0 and 1 at (0.5, 0.5, 0): measure 0.5, side fractions 0.5 and
  // 0.5; set 2 at (1/3, 1/3, 1/3): measure 2/3, fractions 0.8 and 0.2.
  const double x[] = {0.5, 0.5, 0, 0.5, 0.5, 0, 1.0 / 3, 1.0 / 3, 1.0 / 3};
  for (int j = 0; j < n; ++j) w->x[j] = x[j];
  ASSERT_EQ(mipbbsos_pcost_prepare(env, state, lp), 0);
  MipBranchState *bs = mipbbvar_branchstate(env, state, &st);
  ASSERT_NE(bs, nullptr);
  ASSERT_NE(bs->sospc, nullptr);
  // Scores (fL p + 1e-6)(fR p + 1e-6): 1, 0.99993 and 0.99985.
  auto even = [](double score) { return 2 * (std::sqrt(score) - 1e-6); };
  bs->sospc->left[0] = bs->sospc->right[0] = even(1.0);
  bs->sospc->left[1] = bs->sospc->right[1] = even(0.99993);
  // 0.16 p^2 + 1e-6 p + 1e-12 = 0.99985 for fL 0.8, fR 0.2.
  const double p2 = (-1e-6 + std::sqrt(1e-12 - 4 * 0.16 * (1e-12 - 0.99985))) / (2 * 0.16);
  bs->sospc->left[2] = bs->sospc->right[2] = p2;
  BranchRecord *rec = nullptr;
  int32_t cap = 0, made = 0;
  double estimate = 0, best = -1e75;
  w->var_select = 2;
  ASSERT_EQ(mipbbsos_branch(env, state, lp, w, "CCCCCCCCC", lp->lpdata->sos, nullptr, &estimate, 0, &best, &rec,
                            &cap, &made, 0),
            0);
  ASSERT_EQ(made, 2);
  EXPECT_EQ(rec[0].set_index, 2);
  mipbrnch_freebranches(env, &rec, cap);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST_F(SosBranchTest, VariableBranchingLeftAlone) {
  point({0.5, 0.5, 0, 0.2, 0.2, 0.2});
  // Children of a higher variable priority stay.
  ASSERT_EQ(mipbrnch_growbranches(env, &rec, &cap, 2), 0);
  mipbrnch_setbranch(env, &rec[0], 'U', 5, -1, 7, 0.5, 1, 0);
  mipbrnch_setbranch(env, &rec[1], 'D', 5, -1, 8, 0.5, 1, 0);
  made = 2;
  ASSERT_EQ(branch(1, 3), 0);
  EXPECT_EQ(rec[0].kind, 'U');
  // Without sets nothing is made, and at the root the worker's fixings
  // become global.
  made = 0;
  ASSERT_EQ(mipbdchg_set(env, &w->bc90, 2, 'U', 'C', 0.0), 0);
  w->var_select = 1;
  ASSERT_EQ(mipbbsos_branch(env, state, lp, w, "CCCCCC", nullptr, nullptr, &estimate, 0, &best, &rec, &cap, &made, 0),
            0);
  EXPECT_EQ(made, 0);
  if (state->gub != nullptr) {
    EXPECT_EQ(state->gub[2], 0.0);
  }
  // A satisfied point makes nothing either.
  point({0, 1, 0, 0, 0.5, 0.5});
  ASSERT_EQ(branch(1), 0);
  EXPECT_EQ(made, 0);
}

TEST_F(SosBranchTest, WithoutUsablePointTheUpperBoundsDecide) {
  point({0, 0, 0, 0, 0, 0});
  ASSERT_EQ(mipbbsos_branch_unbounded(env, state, lp, w, "CCCCCC", sos, nullptr, 1, &rec, &cap, &made), 0);
  ASSERT_EQ(made, 2);  // the point satisfies every set: the bounds (all 1) violate set 0
  EXPECT_EQ(rec[0].kind, 'L');
  EXPECT_EQ(rec[1].kind, 'R');
  EXPECT_EQ(rec[0].set_index, 0);
  EXPECT_EQ(rec[0].value, 0.0);
  EXPECT_EQ(rec[1].value, 0.0);
  EXPECT_FALSE(entries(rec[0].bounds).empty());
  EXPECT_FALSE(entries(rec[1].bounds).empty());
  EXPECT_EQ(w->x[0], 1.0);
}

class UnboundedNodeTest : public MipTest {
 protected:
  void TearDown() override {
    if (rec != nullptr) mipbrnch_freebranches(env, &rec, cap);
    MipTest::TearDown();
  }
  // min -x1 - x2 with x1 - x2 <= r and x1 integer: unbounded from the
  // vertex x1 = r.
  // With a = 2 and sense 'E' the row 2 x1 - 2 x2 = r has no integer point
  // for odd r when both columns are integer.
  // after_solve runs between the solve and the MIP set-up (a model change
  // later would drop the search).
  void unbounded(const std::string &types, double r, double a = 1, const char *sense = "L",
                 const std::function<void()> &after_solve = nullptr) {
    const double obj[] = {-1, -1}, rhs[] = {r}, lb[] = {0, 0}, ub[] = {1e20, 1e20};
    const int beg[] = {0, 1}, cnt[] = {1, 1}, ind[] = {0, 0};
    const double val[] = {a, -a};
    ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
    ctype = types;
    ASSERT_EQ(intparam(ZLV_PARAM_PREIND, 0), 0);
    ZLVprimopt(handle, lp);
    if (after_solve) after_solve();
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    w = lp->mipdata->worker;
    state = lp->mipdata->search;
    w->int_tol = 1e-6;
  }
  int run() {
    outcome = 0;
    made = 0;
    return mipbbspc_unbounded_node(env, state, lp, lp->mipdata, nullptr, w, ctype.c_str(), nullptr, nullptr, nullptr,
                                   nullptr, &outcome, &rec, &cap, &made);
  }
  MipWorkerContext *w = nullptr;
  MipSearchState *state = nullptr;
  std::string ctype;
  BranchRecord *rec = nullptr;
  int32_t cap = 0, made = 0, outcome = 0;
};

TEST_F(UnboundedNodeTest, Outcomes) {
  // Unbounded at the root and at the node: an integral point proves the
  // problem integer unbounded; for a fractional one the feasibility
  // sub-MIP finds an integer point.
  for (const auto &[r, want] : {std::pair<double, int>{1.0, 118}, {0.5, 118}}) {
    SCOPED_TRACE(r);
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "unb");
    unbounded("IC", r);
    ASSERT_EQ(ZLVgetstat(handle, lp), 2);
    state->root_obj = -1e75;
    w->node_obj = -1e75;
    EXPECT_EQ(run(), want);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(w->x[0], r);
  }
  {
    // No integer point at all: the node is discarded.
    ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "unb");
    unbounded("II", 1.0, 2.0, "E");
    ASSERT_EQ(ZLVgetstat(handle, lp), 2);
    state->root_obj = -1e75;
    w->node_obj = -1e75;
    EXPECT_EQ(run(), 0) << errors;
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(made, 0);
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &status, "unb");
    unbounded("IC", 0.5);
  }
  // With a finite root objective the node is divided on a variable.
  state->root_obj = 0;
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(rec[0].variable, 0);
  EXPECT_EQ(w->node_ninf, 1);
  // Crossed bounds discard the node first.
  lp->lpdata->lb[1] = 5;
  lp->lpdata->ub[1] = 4;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(outcome, 1);
  EXPECT_EQ(made, 0);
}

// The re-solve of an unbounded node LP decides: an LP that is now
// infeasible (x1 >= 5, x2 = 0 against x1 - x2 <= 1) holds no point and
// the node is discarded instead of divided; a re-solve cut short by the
// iteration limit decides nothing.
TEST_F(UnboundedNodeTest, ResolvedInfeasibleIsDiscarded) {
  unbounded("IC", 1.0, 1, "L", [&] {
    ASSERT_EQ(ZLVgetstat(handle, lp), 2);
    const int cols[] = {0, 1};
    const char lu[] = {'L', 'U'};
    const double bd[] = {5, 0};
    ASSERT_EQ(ZLVchgbds(handle, lp, 2, cols, lu, bd), 0) << errors;
  });
  ASSERT_TRUE(ouris_has_basis(lp));
  lp->solstat = 2;  // the node LP's outcome before the re-solve
  state->root_obj = 0;
  ASSERT_EQ(intparam(ZLV_PARAM_ITLIM, 0), 0);
  // Stopped by the iteration limit, the re-solve proves nothing: the
  // node is left untouched.
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(made, 0);
  ASSERT_EQ(intparam(ZLV_PARAM_ITLIM, 1000000), 0);
  lp->solstat = 2;
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(outcome, 1);
  EXPECT_EQ(made, 0);
}

}  // namespace
