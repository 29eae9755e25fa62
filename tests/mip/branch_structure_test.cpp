// Branching reads the search state's clique table and learned conflicts: the
// direction of a column whose pseudo-costs tie follows its clique counts,
// then its conflict scores, then its fraction; the conflict boost raises
// the scores of candidates in recorded conflicts.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/model/load.h"

namespace {

class BranchStructureTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(4, "BBBB", {}, {1, 1, 1, 1});
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    w = lp->mipdata->worker;
    state = lp->mipdata->search;
    w->node_obj = 0;
    w->int_tol = 1e-5;
  }
  void TearDown() override {
    if (w != nullptr) w->cands = saved_cands;
    MipTest::TearDown();
  }
  // Cliques {x0, x1}, {x0, ~x1}, {x0, x2}: x0 twice more at one than at
  // zero, x1 once at one and once at zero, x2 once at one.
  void cliques() {
    auto *t = static_cast<CliqueTable *>(state->cliques);
    ASSERT_EQ(mipcliq_table_create(env, &t, 4, 1, nullptr), 0);
    state->cliques = t;
    const int32_t a[] = {1, 2}, b[] = {1, -2}, c[] = {-3, 1};
    for (const int32_t *q : {a, b, c}) ASSERT_EQ(mipcliq_add_clique(env, t, 2, q, 0, nullptr, nullptr), 0);
  }
  // Learned conflicts: x3 fixed '0' in two of them, '1' in one. The
  // propagation slot holds a private pool of row clauses fixing x3 at '1',
  // which branching does not read.
  ConflictPool *conflicts() {
    ConflictPool *rows = nullptr;
    EXPECT_EQ(mipconflict_pool_create_default(env, &rows, 4), 0);
    const int32_t c3[] = {3, 2};
    const char s3[] = {'1', '1'};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mipconflict_pool_add(env, rows, 2, c3, nullptr, s3, nullptr), 0);
    mipconflict_pool_set_private(rows);
    mipsoln_set_row_clause_pool(env, state, rows);
    ConflictPool *pool = mipconflict_search_pool(env, state, 4);
    EXPECT_NE(pool, nullptr);
    const int32_t cols[] = {3, 1};
    const char down[] = {'0', '1'}, up[] = {'1', '0'};
    EXPECT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, down, nullptr), 0);
    EXPECT_EQ(mipconflict_pool_add(env, pool, 1, cols, nullptr, down, nullptr), 0);
    EXPECT_EQ(mipconflict_pool_add(env, pool, 2, cols, nullptr, up, nullptr), 0);
    return pool;
  }
  MipWorkerContext *w = nullptr;
  MipSearchState *state = nullptr;
  MipBranchCands *saved_cands = nullptr;
};

TEST_F(BranchStructureTest, DirectionTiesFollowCliquesThenConflictsThenFraction) {
  // Without pseudo-costs both estimates are 0: a tie.
  EXPECT_EQ(mipbbvar_direction(env, state, w, 0, 0, 0.3), 'D');
  cliques();
  conflicts();
  struct Case {
    int32_t column;
    double x;
    char want;
  };
  const Case cases[] = {
      {0, 0.3, 'U'},  // two more cliques at one
      {2, 0.7, 'D'},  // one clique at zero only
      {3, 0.3, 'U'},  // no cliques; conflicts fix it at 0 more often
      {1, 0.3, 'D'},  // cliques and conflict scores (1/2 each) tie: the fraction
  };
  for (const Case &c : cases) EXPECT_EQ(mipbbvar_direction(env, state, w, c.column, 0, c.x), c.want) << c.column;
  // With a forced direction the (tied) estimates decide as they stand.
  EXPECT_EQ(mipbbvar_direction(env, state, w, 0, 1, 0.3), 'D');
  // Just below one (f = -1e-7): moving down is the short move up, priced
  // 1e-7 * up, against the whole unit up; no tie, so the cliques of x0
  // do not decide.
  MipPseudoCosts *pc = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
  pc->work.default_down = pc->work.default_up = 1;
  void *kept = state->pseudocosts;
  state->pseudocosts = pc;
  EXPECT_EQ(mipbbvar_direction(env, state, w, 0, 0, 1 - 1e-7), 'D');
  state->pseudocosts = kept;
  mipbbvar_pcost_free(env, &pc);
}

TEST_F(BranchStructureTest, ConflictBoostRaisesScoresOfRecordedColumns) {
  int32_t entry[] = {0, 1, 3};
  double value[] = {0.5, 0.5, 0.5}, down[] = {2, 3, 1e-5}, up[] = {2, 1, 4};
  MipBranchCands cands{};
  cands.capacity = cands.nint = 3;
  cands.entry = entry;
  cands.value = value;
  cands.down = down;
  cands.up = up;
  saved_cands = w->cands;
  w->cands = &cands;
  // No pool: nothing changes.
  mipbbvar_conflictboost(env, state, lp, w, down, up);
  EXPECT_EQ(down[0], 2);
  conflicts();
  mipbbvar_conflictboost(env, state, lp, w, down, up);
  // Largest score 4, largest conflict weight 1.5: weight (4 + 1) * 0.1 / 2.
  const double wt = 0.25;
  EXPECT_DOUBLE_EQ(down[0], 2);  // x0 is in no conflict
  EXPECT_DOUBLE_EQ(up[0], 2);
  EXPECT_DOUBLE_EQ(down[1], 3 + 0.5 * wt);  // x1: s1 = 1/2 raises down, s0 = 1/2 up
  EXPECT_DOUBLE_EQ(up[1], 1 + 0.5 * wt);
  EXPECT_EQ(down[2], 1e-5);  // a score below 1e-4 leaves x3 alone
  EXPECT_EQ(up[2], 4);
}

}  // namespace
