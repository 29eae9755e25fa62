// The Gomory fractional separator on small LPs: candidates next to an
// integer, the rank limit of the Gomory setting, rows local to the node,
// and validity of its cuts on generated knapsacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bruteforce.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsfrac.h"

namespace {

class FracSeparator : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 256, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    mipcck_context_free(in(), &ctx);
    mipcpool_freecutlist(in(), &list);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }

  // Solves the relaxation of mip and loads a context over its rows; the
  // rows from model_rows on count as cuts with the given levels.
  void prepare(const bruteforce::Mip &mip, int32_t model_rows, const std::vector<int32_t> &levels) {
    int s = 0;
    lp = ZLVcreateprob(env, &s, "f");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(env, lp, mip), 0);
    ASSERT_EQ(ZLVchgprobtype(env, lp, 0), 0);
    ASSERT_EQ(ZLVlpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, mip.ctype.c_str()), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, mip.lb.data(), mip.ub.data()), 0);
    x.assign(size_t(mip.cols()), 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, mip.cols() - 1), 0);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = model_rows;
    for (size_t k = 0; k < levels.size(); ++k) ctx->row_level[size_t(model_rows) + k] = levels[k];
  }

  int run(int32_t *cuts, std::vector<int32_t> *handed) {
    handed->assign(size_t(ctx->ncols), -1);
    int32_t count = 0;
    int64_t nz = 0;
    const int st = mipcsfrac_separate(in(), nullptr, lp, nullptr, nullptr, ctx, 50, 100000, nullptr, 0, list, 1,
                                      cuts, &nz, handed->data(), &count);
    handed->resize(size_t(count));
    return st;
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  std::vector<double> x;
};

// max x0 + x1 over 2 x0 + x1 <= 7.5 and x0 + 2 x1 <= 7.5, integers 0..10:
// the LP optimum (2.5, 2.5) has both rows tight.
bruteforce::Mip two_rows() {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {10, 10};
  m.ctype = "II";
  m.rows.push_back({'L', 7.5, 0, {0, 1}, {2, 1}});
  m.rows.push_back({'L', 7.5, 0, {0, 1}, {1, 2}});
  return m;
}

TEST_F(FracSeparator, RankLimitFollowsTheGomorySetting) {
  // The second row is a cut of level 2: tableau rows using it have rank 3.
  struct Case {
    int setting;
    int32_t level;
    bool cuts;
  } cases[] = {{1, 2, false}, {2, 2, true}, {1, 0, true}, {2, kCckLocalLevel, false}};
  for (const Case &c : cases) {
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, c.setting), 0);
    prepare(two_rows(), 1, {c.level});
    int32_t cuts = -1;
    std::vector<int32_t> handed;
    ASSERT_EQ(run(&cuts, &handed), 0);
    EXPECT_EQ(cuts > 0, c.cuts) << c.setting << " level " << c.level;
    // A column whose row was refused is handed over.
    if (!c.cuts) {
      EXPECT_EQ(handed.size(), 2u) << c.setting << " level " << c.level;
    }
  }
}

TEST_F(FracSeparator, CandidateNextToAnIntegerIsSkippedWithoutHandOver) {
  // max x0 with 2 x0 <= 7.999: x0 = 3.9995 is within 0.001 of 4.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1};
  m.lb = {0};
  m.ub = {10};
  m.ctype = "I";
  m.rows.push_back({'L', 7.999, 0, {0}, {2}});
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 0), 0);
  prepare(m, 1, {});
  int32_t cuts = -1;
  std::vector<int32_t> handed;
  ASSERT_EQ(run(&cuts, &handed), 0);
  // The up branch is infeasible: at the root the bound is fixed to 3,
  // which counts as a cut; the tableau row itself gives none.
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(ctx->ub[0], 3.0);
  EXPECT_EQ(mipcpool_liverows(list), 0);
  EXPECT_TRUE(handed.empty());
}

TEST_F(FracSeparator, FixingsDoNotUseUpTheIterationsOfTheCutLimit) {
  // x0 = 3.9995 is fixed to 3 before the loop (its up branch is
  // infeasible); with a cut limit of 1 the one iteration still derives the
  // cut of x1 or x2 at 2.5.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1, 1};
  m.lb = {0, 0, 0};
  m.ub = {10, 10, 10};
  m.ctype = "III";
  m.rows.push_back({'L', 7.999, 0, {0}, {2}});
  m.rows.push_back({'L', 7.5, 0, {1, 2}, {2, 1}});
  m.rows.push_back({'L', 7.5, 0, {1, 2}, {1, 2}});
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 1), 0);
  prepare(m, 3, {});
  int32_t cuts = 0, count = 0;
  int64_t nz = 0;
  ASSERT_EQ(mipcsfrac_separate(in(), nullptr, lp, nullptr, nullptr, ctx, 1, 100000, nullptr, 0, list, 1, &cuts, &nz,
                               nullptr, &count),
            0);
  EXPECT_EQ(ctx->ub[0], 3.0);
  EXPECT_GT(mipcpool_liverows(list), 0);
  EXPECT_GT(cuts, 1);
}

TEST_F(FracSeparator, RootFixingsTakeTheCutoffGapInEitherSenseAndStayInTheSearchState) {
  // 3 x0 + y over 2 x0 + y <= 7.5 (x0 integer, y continuous): the LP puts
  // x0 at 3.75 (objective 11.25). Its up branch is infeasible; its down
  // branch costs 0.75, more than the gap 0.65 to an incumbent of 10.6, so
  // at the root both bounds are fixed, whichever sense the LP is stated in,
  // and the fixings reach the search state's global bounds.
  for (int objsen : {-1, 1}) {
    SCOPED_TRACE(objsen);
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    bruteforce::Mip m;
    m.objsen = objsen;
    m.obj = {-3.0 * objsen, -1.0 * objsen};
    m.lb = {0, 0};
    m.ub = {10, 10};
    m.ctype = "IC";
    m.rows.push_back({'L', 7.5, 0, {0, 1}, {2, 1}});
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 0), 0);
    prepare(m, 1, {});
    MipIncumbentStore *store = nullptr;
    ASSERT_EQ(mipincum_store_setup(&store, in(), lp), 0);
    mipincum_set_initial_cutoff(in(), store, -10.6);  // minimisation form
    auto *state = static_cast<MipSearchState *>(std::calloc(1, sizeof(MipSearchState)));
    ASSERT_NE(state, nullptr);
    std::vector<double> glb = {0, 0, 0}, gub = {10, 10, 1e20};
    state->glb = glb.data();
    state->gub = gub.data();
    state->incumbent = store;
    int32_t cuts = 0, count = 0;
    int64_t nz = 0;
    EXPECT_EQ(mipcsfrac_separate(in(), nullptr, lp, nullptr, state, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                                 nullptr, &count),
              0);
    EXPECT_EQ(cuts, 2);
    EXPECT_EQ(ctx->lb[0], 4.0);
    EXPECT_EQ(ctx->ub[0], 3.0);
    EXPECT_EQ(glb[0], 4.0);
    EXPECT_EQ(gub[0], 3.0);
    std::free(state);
    mipincum_store_free(in(), &store);
  }
}

TEST_F(FracSeparator, QuadraticNodeLpGivesCutsFromItsInnerTableau) {
  // min (x0 - 3)^2 + (x1 - 3)^2 over the rows of two_rows(), integers: the
  // QP optimum is the vertex (2.5, 2.5), where both columns rest on the
  // linear rows alone, so their tableau rows of the QP simplex's inner
  // problem use no stationarity row and give cuts that hold at every
  // feasible integer point.
  bruteforce::Mip m = two_rows();
  m.objsen = 1;
  m.obj = {-6, -6};
  for (int method : {1, 2}) {  // primal and dual QP simplex
    SCOPED_TRACE(method);
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "q");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(env, lp, m), 0);
    ASSERT_EQ(zelvo_test::copy_dense_q(env, lp, {{2, 0}, {0, 2}}), 0);
    ASSERT_EQ(ZLVchgprobtype(env, lp, 5), 0);  // QP relaxation
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method), 0);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, m.ctype.c_str()), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, m.lb.data(), m.ub.data()), 0);
    x.assign(2, 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 1), 0);
    ASSERT_NEAR(x[0], 2.5, 1e-6);
    ASSERT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = 2;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 2), 0);
    int32_t cuts = 0;
    std::vector<int32_t> handed;
    ASSERT_EQ(run(&cuts, &handed), 0);
    EXPECT_GT(mipcpool_liverows(list), 0);
    std::vector<double> p(2);
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(list, pos, &c) != 0 || c == nullptr) continue;
      double at_lp = 0;
      for (int32_t k = 0; k < c->nnz; ++k) at_lp += c->values[k] * x[size_t(c->indices[k])];
      EXPECT_GT(at_lp, c->rhs + 1e-6) << "cut " << pos << " cuts off the QP point";
      for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
          p = {double(a), double(b)};
          if (!bruteforce::feasible(m, p)) continue;
          double act = 0;
          for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * p[size_t(c->indices[k])];
          EXPECT_LE(act, c->rhs + 1e-6) << "cut " << pos << " point " << a << "," << b;
        }
    }
  }
}

TEST_F(FracSeparator, StopRequestEndsTheCallWithTheMipStatus) {
  // The caller's stop flag is seen as the LP layer's abort; the separator
  // answers the search's own stop status, never the raw LP one.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 2), 0);
  prepare(two_rows(), 2, {});
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(env, &stop), 0);
  int32_t cuts = -1;
  std::vector<int32_t> handed;
  EXPECT_EQ(run(&cuts, &handed), 114);
  EXPECT_EQ(cuts, 0);
  ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
}

TEST_F(FracSeparator, CutsOfTheSeparatorHold) {
  // A knapsack with a general-integer column and a second, "G" row.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {5, 4, 3, 6, 2};
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 3, 2};
  m.ctype = "BBBII";
  m.rows.push_back({'L', 10, 0, {0, 1, 2, 3, 4}, {3, 4, 2, 3, 2}});
  m.rows.push_back({'G', 1, 0, {0, 1, 3}, {1, 1, -1}});
  for (int setting : {0, 2}) {
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, setting), 0);
    prepare(m, 2, {});
    int32_t cuts = 0;
    std::vector<int32_t> handed;
    ASSERT_EQ(run(&cuts, &handed), 0);
    EXPECT_GT(cuts, 0);
    std::vector<double> p(5, 0.0);
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(list, pos, &c) != 0 || c == nullptr) continue;
      // Every integer point of the box that satisfies the rows.
      for (int a = 0; a < 2 * 2 * 2 * 4 * 3; ++a) {
        int r = a;
        p[0] = r % 2, r /= 2;
        p[1] = r % 2, r /= 2;
        p[2] = r % 2, r /= 2;
        p[3] = r % 4, r /= 4;
        p[4] = r;
        if (!bruteforce::feasible(m, p)) continue;
        double act = 0;
        for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * p[size_t(c->indices[k])];
        EXPECT_LE(act, c->rhs + 1e-6) << "cut " << pos << " point " << a;
      }
    }
  }
}

}  // namespace
