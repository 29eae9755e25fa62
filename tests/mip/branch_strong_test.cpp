// Strong branching for the MIP search: set candidates give the optima of
// their re-solved children with marks counting the violated sets, the set
// branching rules on a relaxation, and with child marks the pass's
// estimates agree with full solves wherever a side counts as evaluated.
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/strongbr.h"

namespace {

using BranchStrongTest = MipTest;

double solve_with(ZLVENVptr handle, ZLVLPptr lp, const BoundChangeList *l) {
  int st = 0;
  ZLVLPptr c = ZLVcloneprob(handle, lp, &st);
  EXPECT_EQ(st, 0);
  for (int32_t k = 0; l != nullptr && k < l->count; ++k) {
    int j = l->indices[k];
    double v = l->values[k];
    const char kinds[2] = {l->kinds[k] == 'B' ? 'L' : l->kinds[k], 'U'};
    EXPECT_EQ(ZLVchgbds(handle, c, 1, &j, &kinds[0], &v), 0);
    if (l->kinds[k] == 'B') {
      EXPECT_EQ(ZLVchgbds(handle, c, 1, &j, &kinds[1], &v), 0);
    }
  }
  EXPECT_EQ(ZLVdualopt(handle, c), 0);
  double obj = 0;
  if (ZLVgetstat(handle, c) == 1) {
    ZLVgetobjval(handle, c, &obj);
  } else {
    obj = -1e75;  // infeasible child of a maximisation
  }
  ZLVfreeprob(handle, &c);
  return obj;
}

TEST_F(BranchStrongTest, SetCandidatesGiveTheChildOptima) {
  // max x1 + 2 x2 + ... + 6 x6 with the sum at most 2.5, all in [0, 1]:
  // x6 = x5 = 1, x4 = 0.5 violate the type-2 set over x4..x6, and the
  // type-1 set over x1..x3 is satisfied.
  load(6, "", {}, std::vector<double>(6, 1.0), {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, std::vector<int>{0}.data(), std::vector<double>{2.5}.data()), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  // The sets as the MIP data holds them, over the LP relaxation.
  char types[] = "12";
  int64_t begins[] = {0, 3, 6};
  int32_t members[] = {0, 1, 2, 3, 4, 5};
  double weights[] = {1, 2, 3, 1, 2, 3};
  SosData record{2, types, begins, members, weights, nullptr};
  const SosData *sos = &record;
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  std::vector<double> x(6);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 5), 0);
  double measure = 0;
  int64_t r = -1;
  ASSERT_EQ(mipbbsos_split(lp, sos, 1, x.data(), 1e-6, &measure, &r), 3);
  // Clones for the re-solves, taken before the engine runs.
  int st = 0;
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &st);
  ASSERT_EQ(st, 0);
  const int32_t sets[] = {1};
  const int64_t pos[] = {r};
  double left = 0, right = 0;
  int32_t lm = -5, rm = -5;
  ASSERT_EQ(strong_mip_sos(env, lp, sos, nullptr, "CCCCCC", sets, 1e-6, pos, 1, &left, &right, &lm, &rm, 100000, 0, 1),
           0)
      << errors;
  for (char side : {'L', 'R'}) {
    BoundChangeList *l = mipbdchg_new(env, &st);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(mipbbsos_childbounds(env, copy, sos, 1, r, side, l), 0);
    const double want = solve_with(handle, copy, l);
    EXPECT_NEAR(side == 'L' ? left : right, want, 1e-7) << side;
    mipbdchg_free(env, &l);
  }
  // Marks: the number of sets each child's point still violates.
  EXPECT_GE(lm, 0);
  EXPECT_GE(rm, 0);
  EXPECT_LE(lm, 2);
  EXPECT_LE(rm, 2);
  ZLVfreeprob(handle, &copy);
}

// Set branching under the strong-branching, pseudo-cost and row-price
// rules on the same relaxation: the violated set is chosen, strong
// branching's children give the estimates, and unknown set pseudo-costs
// are learned from them.
TEST_F(BranchStrongTest, SetBranchingRulesOnAnLp) {
  load(6, "", {}, std::vector<double>(6, 1.0), {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, std::vector<int>{0}.data(), std::vector<double>{2.5}.data()), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  char types[] = "12";
  int64_t begins[] = {0, 3, 6};
  int32_t members[] = {0, 1, 2, 3, 4, 5};
  double weights[] = {1, 2, 3, 1, 2, 3};
  SosData record{2, types, begins, members, weights, nullptr};
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(ZLVgetx(handle, lp, w->x, 0, 5), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  w->node_obj = -obj;  // minimisation form
  w->int_tol = 1e-6;
  w->strong_itlim = 100000;
  w->strong_candlim = 10;
  int st = 0;
  MipBranchState *bs = mipbbvar_branchstate(env, state, &st);
  ASSERT_NE(bs, nullptr);
  bs->sospc = mipbbsos_pcost_create(env, lp, &st);  // no sets on the LP itself: none
  EXPECT_EQ(bs->sospc, nullptr);
  BranchRecord *rec = nullptr;
  int32_t cap = 0;
  for (int rule : {3, 2, 4, -1}) {
    SCOPED_TRACE(rule);
    w->var_select = rule;
    int32_t made = 0;
    double estimate = 0, best = -1e75;
    ASSERT_EQ(mipbbsos_branch(env, state, lp, w, "CCCCCC", &record, nullptr, &estimate, 0, &best, &rec, &cap, &made,
                              0),
              0)
        << errors;
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].set_index, 1);
    EXPECT_EQ(rec[1].set_index, 1);
    EXPECT_NE(rec[0].kind, rec[1].kind);
    for (int i = 0; i < 2; ++i) EXPECT_GE(rec[i].child_bound, w->node_obj - 1e-9);
    if (rule == 3) {
      // The child bounds are the solved children's objectives.
      ZLVLPptr copy = ZLVcloneprob(handle, lp, &st);
      for (int i = 0; i < 2; ++i) {
        const double want = -solve_with(handle, copy, rec[i].bounds);
        EXPECT_NEAR(rec[i].child_bound, std::max(want, w->node_obj), 1e-7) << rec[i].kind;
      }
      ZLVfreeprob(handle, &copy);
    }
  }
  // A cutoff below the worse child's objective: strong branching proves
  // that child's side away, the node's objective rises to the other
  // child's, and the kept child's bound starts from it.
  w->var_select = 3;
  int32_t made = 0;
  double estimate = 0, best = -1e75;
  ASSERT_EQ(mipbbsos_branch(env, state, lp, w, "CCCCCC", &record, nullptr, &estimate, 0, &best, &rec, &cap, &made, 0),
            0);
  const double lo = std::min(rec[0].child_bound, rec[1].child_bound);
  const double hi = std::max(rec[0].child_bound, rec[1].child_bound);
  const double z0 = w->node_obj;
  ASSERT_GT(lo, z0 + 1e-6);
  ASSERT_GT(hi, lo + 1e-6);
  ASSERT_NE(state->incumbent, nullptr);
  ASSERT_NE(state->incumbent->record, nullptr);
  state->incumbent->record->cutoff = state->incumbent->record->initial_cutoff = 0.5 * (lo + hi);
  made = 0;
  best = -1e75;
  ASSERT_EQ(mipbbsos_branch(env, state, lp, w, "CCCCCC", &record, nullptr, &estimate, 0, &best, &rec, &cap, &made, 0),
            0);
  ASSERT_EQ(made, 2);
  EXPECT_NEAR(w->node_obj, lo, 1e-7);
  EXPECT_NEAR(rec[0].child_bound, lo, 1e-7);
  EXPECT_GE(rec[1].child_bound, 1e74);
  EXPECT_EQ(best, 0.0);
  mipbrnch_freebranches(env, &rec, cap);
}

TEST_F(BranchStrongTest, MarksAndLookahead) {
  const std::string src = zelvo_test::data_path("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
  const std::string ctype = ctypes();
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  std::vector<int32_t> cand;
  for (int j = 0; j < n; ++j)
    if (std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-6) cand.push_back(j);
  ASSERT_GE(cand.size(), 4u);
  const int32_t k = int32_t(cand.size());
  // Plain pass: both children of every candidate solved.
  std::vector<double> d(static_cast<size_t>(k)), u(static_cast<size_t>(k));
  ASSERT_EQ(strong_mip_variables(env, lp, nullptr, nullptr, ctype.c_str(), cand.data(), 1e-6, k, d.data(), u.data(),
                                 nullptr, nullptr, nullptr, 100000, 0, 0, kStrongNoLookahead, 0, 1, nullptr),
            0);
  auto psc = [&](double a, double b) { return (std::max(a - z, 0.0) + 1e-6) * (std::max(b - z, 0.0) + 1e-6); };
  int32_t best = 0;
  for (int32_t i = 1; i < k; ++i)
    if (psc(d[size_t(i)], u[size_t(i)]) > psc(d[size_t(best)], u[size_t(best)])) best = i;
  // With marks, without and with a look-ahead of 1: a side with a mark
  // has the plain pass's estimate (solved, or known from another trial's
  // point without degradation), an unevaluated side the relaxation's
  // value; candidates the scores show to be weaker may be passed over.
  int32_t evaluated[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<double> d2(static_cast<size_t>(k)), u2(static_cast<size_t>(k));
    std::vector<int32_t> dm(static_cast<size_t>(k), -5), um(static_cast<size_t>(k), -5);
    ASSERT_EQ(strong_mip_variables(env, lp, nullptr, nullptr, ctype.c_str(), cand.data(), 1e-6, k, d2.data(),
                                   u2.data(), dm.data(), um.data(), nullptr, 100000, 0, 0,
                                   pass == 0 ? kStrongNoLookahead : 1, 0, 1, nullptr),
              0);
    for (int32_t i = 0; i < k; ++i) {
      for (int s = 0; s < 2; ++s) {
        const int32_t mark = (s == 0 ? dm : um)[size_t(i)];
        const double got = (s == 0 ? d2 : u2)[size_t(i)], want = (s == 0 ? d : u)[size_t(i)];
        if (mark == -1) {
          EXPECT_EQ(got, z);
        } else {
          EXPECT_NEAR(got, want, 1e-7 * (1 + std::fabs(z)));
          // The children of a MIPLIB root have fractional columns left.
          EXPECT_GE(mark, 0);
        }
      }
      evaluated[pass] += dm[size_t(i)] != -1 && um[size_t(i)] != -1;
    }
    if (pass == 0) {
      EXPECT_NE(dm[size_t(best)], -1);
      EXPECT_NE(um[size_t(best)], -1);
    }
  }
  EXPECT_GE(evaluated[0], evaluated[1]);
  EXPECT_GE(evaluated[1], 1);
}

}  // namespace
