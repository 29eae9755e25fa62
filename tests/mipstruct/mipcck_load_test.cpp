// Loading a separation context as the search does: the levels of the node
// LP's cut rows from the cut pool and the worker's local rows, the
// column-wise copy without the rows it must leave out, the incumbent with
// its slack values, and the Gomory rank limit on levels loaded that way.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "sepfamily_fixture.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/mipstruct/mipcsfrac.h"
#include "zelvo/mipstruct/mipdisj.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct Row {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double rhs;
};

class CckLoad : public SepFamilyTest {
 protected:
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    SepFamilyTest::TearDown();
  }
  // max x0 + x1 over the model row 2 x0 + x1 <= 7.5, integers in [0, 10].
  // The node LP is the model with the local rows (registered in the
  // worker's local cut list) and then the pool cuts of the given levels;
  // its relaxation is solved and the point handed to the worker.
  void build(const std::vector<Row> &local, const std::vector<Row> &cuts, const std::vector<int32_t> &levels) {
    bruteforce::Mip m;
    m.objsen = -1;
    m.obj = {1, 1};
    m.lb = {0, 0};
    m.ub = {10, 10};
    m.ctype = "II";
    m.rows.push_back({'L', 7.5, 0, {0, 1}, {2, 1}});
    make(m);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    worker = lp->mipdata->worker;
    int st = 0;
    node = ZLVcloneprob(handle, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, 0), 0);
    auto *lcl = static_cast<LocalCutList *>(worker->localcuts91);
    if (lcl == nullptr && !local.empty()) {
      ASSERT_EQ(miplclst_new(env, 4, s->cutpool1, &lcl), 0);
      worker->localcuts91 = lcl;
    }
    for (const Row &r : local) {
      const int beg = 0;
      const char sense = 'L';
      ASSERT_EQ(ZLVaddrows(handle, node, 0, 1, int(r.ind.size()), &r.rhs, &sense, &beg, r.ind.data(), r.val.data(),
                           nullptr, nullptr),
                0);
      ASSERT_EQ(miplclst_add(env, lcl, -1, ZLVgetnumrows(handle, node) - 1), 0);
    }
    for (size_t k = 0; k < cuts.size(); ++k) {
      std::vector<int32_t> ind = cuts[k].ind;
      std::vector<double> val = cuts[k].val;
      int dup = 0, rej = 0;
      ASSERT_EQ(mipcpool_addpoolcut(env, s->cutpool1, 0, 4, levels[k], int32_t(ind.size()), 'L', cuts[k].rhs, 1e75,
                                    ind.data(), val.data(), &dup, nullptr, &rej),
                0);
      ASSERT_FALSE(dup || rej);
    }
    int32_t pos = 0;
    ASSERT_EQ(mipcpool_mergeslot(env, s->cutpool1, 0, 0, &pos, nullptr), 0);
    ASSERT_EQ(mipcpool_flushslot(env, node, s->cutpool1, 0), 0);
    ASSERT_EQ(ZLVgetnumrows(handle, node), int(1 + local.size() + cuts.size()));
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
    ASSERT_EQ(ZLVgetstat(handle, node), 1);
    ASSERT_EQ(ZLVgetx(handle, node, worker->x, 0, 1), 0);
    ASSERT_EQ(mipcck_context_new(env, &ctx, lp, node, s, 1, 1, 1), 0);
  }
  MipWorkerContext *worker = nullptr;
  ZLVLP *node = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
};

TEST_F(CckLoad, CutRowLevelsAndColumnCopyFollowThePool) {
  // Row 1 local; rows 2..4 pool cuts of level 3, 1 and 1, the last with a
  // coefficient range of 10001.
  build({{{0}, {1}, 9}}, {{{0, 1}, {1, 2}, 7.5}, {{0, 1}, {1, 1}, 9}, {{0, 1}, {1, 10001}, 1e5}}, {3, 1, 1});
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 1), 0);
  ASSERT_EQ(ctx->nrows, 5);
  const std::vector<int32_t> want = {0, kCckLocalLevel, 3, 1, 1};
  for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(ctx->row_level[r], want[size_t(r)]) << r;
  // The column-wise copy holds the model row and the level-1 cut of small
  // range only.
  ASSERT_NE(ctx->col_begin, nullptr);
  std::set<int32_t> rows;
  for (int32_t j = 0; j < ctx->ncols; ++j)
    for (int64_t q = ctx->col_begin[j]; q < ctx->col_end[j]; ++q) rows.insert(ctx->col_row[q]);
  EXPECT_EQ(rows, (std::set<int32_t>{0, 3}));
  EXPECT_EQ(ctx->col_entries, 4);
}

// Reduced costs are read only when the node LP holds primal values: a
// simplex solution without them gives a context without reduced costs.
TEST_F(CckLoad, ReducedCostsOnlyWithPrimalValues) {
  build({}, {}, {});
  ASSERT_EQ(mipcck_load_rows_bounds(env, ctx, lp, node, s, worker), 0);
  ASSERT_EQ(mipcck_load_redcosts(env, ctx, node), 0);
  EXPECT_NE(ctx->redcost, nullptr);
  zlvsys_free(env->allocator, &ctx->redcost);
  SolutionRecord *sr = node->solution;
  ASSERT_NE(sr, nullptr);
  double *kept[3] = {sr->x, sr->slack, sr->drow[1]};
  sr->x = sr->slack = sr->drow[1] = nullptr;
  ASSERT_TRUE(ouris_has_simplex_solution(node));
  ASSERT_FALSE(ouris_has_primal_solution(node));
  EXPECT_EQ(mipcck_load_redcosts(env, ctx, node), 0);
  EXPECT_EQ(ctx->redcost, nullptr);
  sr->x = kept[0];
  sr->slack = kept[1];
  sr->drow[1] = kept[2];
}

TEST_F(CckLoad, DisjunctiveCutLevelIsOneAboveTheHighestPoolLevel) {
  struct Case {
    int local;
    std::vector<int32_t> levels;
    int32_t want;
  } cases[] = {{0, {}, 1}, {1, {}, 1}, {1, {3, 1}, 4}, {0, {0}, 1}, {0, {1, 2}, 3}};
  const std::vector<Row> pool = {{{0, 1}, {1, 2}, 7.5}, {{0, 1}, {1, 1}, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    mipcck_context_free(env, &ctx);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    std::vector<Row> local, cuts;
    if (c.local) local.push_back({{0}, {1}, 9});
    cuts.assign(pool.begin(), pool.begin() + long(c.levels.size()));
    build(local, cuts, c.levels);
    EXPECT_EQ(mipdisj_cut_level(env, s, lp->mipdata, 1, ZLVgetnumrows(handle, node)), c.want);
  }
}

TEST_F(CckLoad, NodeContextBorrowsTheSearchStateRowsAndGrowsACopy) {
  build({}, {{{0, 1}, {1, 2}, 7.5}}, {1});
  mipcck_context_free(env, &ctx);
  ASSERT_EQ(mipcck_context_new(env, &ctx, lp, node, s, 0, 0, 1), 0);
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
  // The model row only, in equality form: 2 x0 + x1 + s = 7.5.
  ASSERT_EQ(ctx->nrows, 1);
  const auto *rows = static_cast<const int32_t *>(s->slots[MIPSLOT_PROP_ROWIND].data);
  EXPECT_EQ(ctx->row_col, rows);
  ASSERT_EQ(ctx->row_end[0] - ctx->row_begin[0], 3);
  EXPECT_EQ(ctx->row_col[ctx->row_end[0] - 1], 2);
  EXPECT_EQ(ctx->row_val[ctx->row_end[0] - 1], 1.0);
  EXPECT_EQ(ctx->row_level[0], 0);
  EXPECT_DOUBLE_EQ(ctx->x[2], 0.0);  // the LP point (2.5, 2.5) makes the row tight
  // Growing the rows takes a copy; the search state's arrays stay as they
  // were when the context is freed.
  const int32_t ind[2] = {0, 1};
  const double val[2] = {1, 1};
  ASSERT_EQ(mipcck_reserve_rows(env, ctx, 1, 3), 0);
  EXPECT_NE(ctx->row_col, rows);
  mipcck_append_row(ctx, 2, ind, val, 'L', 0, 9);
  EXPECT_EQ(ctx->nrows, 2);
  mipcck_context_free(env, &ctx);
  EXPECT_EQ(s->slots[MIPSLOT_PROP_ROWIND].data, rows);
  EXPECT_EQ(rows[2], 2);
}

TEST_F(CckLoad, IncumbentIsCopiedWithItsSlackValues) {
  build({}, {}, {});
  {
    ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
    EXPECT_EQ(ctx->x_incumbent, nullptr);
    mipcck_context_free(env, &ctx);
    ASSERT_EQ(mipcck_context_new(env, &ctx, lp, node, s, 1, 1, 1), 0);
  }
  if (s->incumbent == nullptr) {
    ASSERT_EQ(mipincum_store_setup(&s->incumbent, env, lp), 0);
  }
  MipSolution cand;
  ASSERT_EQ(mipincum_solution_init(env, &cand, 2, 2), 0);
  cand.x = static_cast<double *>(zlvsys_calloc(env->allocator, 2, sizeof(double)));
  ASSERT_NE(cand.x, nullptr);
  cand.x[0] = 2;
  cand.x[1] = 3;
  cand.x_len = 2;
  cand.filled = 1;
  cand.objective = -5;
  mipincum_solution_setinfo(&cand, 0, 0, 0, 0, 0);
  int accepted = 0;
  ASSERT_EQ(mipincum_offer_solution(s->incumbent, env, nullptr, nullptr, &cand, 0, 0, &accepted), 0);
  mipincum_solution_clear(env, &cand);
  ASSERT_EQ(accepted, 1);
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
  ASSERT_NE(ctx->x_incumbent, nullptr);
  EXPECT_EQ(ctx->x_incumbent[0], 2.0);
  EXPECT_EQ(ctx->x_incumbent[1], 3.0);
  EXPECT_DOUBLE_EQ(ctx->x_incumbent[2], 0.5);  // 7.5 - (4 + 3)
}

TEST_F(CckLoad, GomoryRankLimitOnLoadedLevels) {
  // The second row x0 + 2 x1 <= 7.5 is a pool cut of the given level or a
  // row local to the node; the LP optimum (2.5, 2.5) has both rows tight,
  // so every tableau row uses it.
  struct Case {
    int setting;
    int32_t level;  // kCckLocalLevel: a local row
    bool cuts;
  } cases[] = {{1, 2, false}, {2, 2, true}, {1, 0, true}, {2, kCckLocalLevel, false}};
  const Row second{{0, 1}, {1, 2}, 7.5};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    SCOPED_TRACE(c.level);
    mipcck_context_free(env, &ctx);
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (c.level == kCckLocalLevel)
      build({second}, {}, {});
    else
      build({}, {second}, {c.level});
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &list), 0);
    s->cuts.fraccuts = c.setting;
    ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
    std::vector<int32_t> handed(2, -1);
    int32_t cuts = -1, count = 0;
    int64_t nz = 0;
    ASSERT_EQ(mipcsfrac_separate(env, lp, node, nullptr, s, ctx, 50, 100000, nullptr, 0, list, 1, &cuts, &nz,
                                 handed.data(), &count),
              0);
    EXPECT_EQ(cuts > 0, c.cuts);
  }
}

// The search state's slack bounds of a model row meet the node LP's row
// only while the LP holds that row. A row moved out of the LP and left as
// an empty row 0 <= 0 in its place has slack 0 whatever the state keeps
// for the model row, and the state keeps the model row's bounds.
TEST_F(CckLoad, EmptiedModelRowKeepsItsOwnSlackBounds) {
  struct Case {
    bool emptied;
    double lb, ub;  // the context's slack bounds
  } cases[] = {{false, 1.0, 6.0}, {true, 0.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.emptied);
    mipcck_context_free(env, &ctx);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    build({}, {}, {});
    const int32_t p = s->slack_offset;
    ASSERT_EQ(p, 2);
    // Slack bounds of 2 x0 + x1 <= 7.5 as the search state may hold them.
    s->glb[p] = 1.0;
    s->gub[p] = 6.0;
    if (c.emptied) {
      const int rows[2] = {0, 0}, cols[2] = {0, 1};
      const double zero[2] = {0, 0}, rhs = 0;
      const int row = 0;
      const char sense = 'L';
      ASSERT_EQ(ZLVchgcoeflist(handle, node, 2, rows, cols, zero), 0);
      ASSERT_EQ(ZLVchgsense(handle, node, 1, &row, &sense), 0);
      ASSERT_EQ(ZLVchgrhs(handle, node, 1, &row, &rhs), 0);
    }
    ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
    EXPECT_EQ(ctx->lb[p], c.lb);
    EXPECT_EQ(ctx->ub[p], c.ub);
    EXPECT_EQ(s->glb[p], 1.0);
    EXPECT_EQ(s->gub[p], 6.0);
  }
}

// Loading twice builds the rows and copies the point once, and the second
// call still pays for the bound refresh it makes: the copy of the global
// bounds, the slack bounds over every entry and the merge.
TEST_F(CckLoad, SecondLoadRefreshesAndChargesTheBounds) {
  build({}, {{{0, 1}, {1, 2}, 7.5}}, {1});
  DetClock *clock = detmt_env_clock(env);
  ASSERT_NE(clock, nullptr);
  const uint64_t t0 = clock->count;
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
  const uint64_t t1 = clock->count;
  EXPECT_GE(t1 - t0, uint64_t(ctx->entries + ctx->ncols));
  const int64_t *rows = ctx->row_begin;
  const double *x = ctx->x;
  s->gub[0] = 3.0;
  ASSERT_EQ(mipcck_load_context(env, ctx, lp, node, s, worker, 0), 0);
  EXPECT_EQ(ctx->row_begin, rows);
  EXPECT_EQ(ctx->x, x);
  EXPECT_EQ(ctx->ub[0], 3.0);
  EXPECT_GE(clock->count - t1, uint64_t(ctx->entries + ctx->ncols));
}

// A refused block while the rows are built leaves no row array behind, so
// rows are attached whole or not at all: the context neither passes for
// loaded on a later call nor keeps a block its release would miss, with own rows and with rows read into a
// borrowing context when the search state holds no row copy of them.
TEST_F(CckLoad, RowsBuiltWholeOrNotAtAll) {
  build({}, {{{0, 1}, {1, 2}, 7.5}}, {1});
  mipcck_context_free(env, &ctx);
  const int32_t prop_rows = s->prop_rows;
  for (int own : {1, 0}) {
    SCOPED_TRACE(own);
    if (!own) s->prop_rows = -1;  // no usable row copy in the search state
    int failing = 0;
    for (int64_t fail_at = 1; fail_at < 1000; ++fail_at) {
      zelvo_test::FailAllocator fa(fail_at);
      Allocator *saved = env->allocator;
      env->allocator = fa.get();
      SeparationContext *c = nullptr;
      int st = mipcck_context_new(env, &c, lp, node, s, own, own, 1);
      if (st == 0) {
        st = mipcck_load_rows_bounds(env, c, lp, node, s, worker);
        if (c->row_begin != nullptr) {
          const bool whole = c->row_end != nullptr && c->row_col != nullptr && c->row_val != nullptr &&
                             c->row_rhs != nullptr && c->row_sense != nullptr && c->ctype != nullptr &&
                             c->row_level != nullptr;
          EXPECT_TRUE(whole) << fail_at;
        }
      }
      mipcck_context_free(env, &c);
      env->allocator = saved;
      EXPECT_TRUE(st == 0 || st == 1001) << fail_at << " status " << st;
      EXPECT_EQ(fa.live(), 0) << fail_at;
      if (fa.failures() == 0) break;
      ++failing;
    }
    EXPECT_GT(failing, 2);
  }
  s->prop_rows = prop_rows;
}

}  // namespace
