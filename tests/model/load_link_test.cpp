// The problem's links to the simplex records: the state queries answer from
// the primal and dual work records, and the invalidation steps reach the
// dual's dynamic rows and the disable record.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/siftprice.h"

namespace {

struct LoadLink : ::testing::Test {
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    lp = ZLVcreateprob(env, &st, "link");
    ASSERT_NE(lp, nullptr);
  }
  void read(const char *model) {
    const std::string path = zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    if (env != nullptr) ZLVcloseZELVO(&env);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// During a dual run with dynamic rows: what the dual list query saw.
struct Watch {
  ZLVLP *lp = nullptr;
  int calls = 0, list_seen = 0, mismatch = 0;
};

int watch_cb(ZLVCENVptr, void *, int, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  ++w->calls;
  const int answer = ouris_dual_work_list_nonempty(w->lp);
  if (answer != (siftprice_rows_out(w->lp) != 0 ? 1 : 0)) ++w->mismatch;
  w->list_seen += answer;
  return 0;
}

TEST_F(LoadLink, WorkActiveFollowsTheRejectedCountsOfBothRecords) {
  read("afiro");
  // After each clean run its record is there and counts nothing; a count
  // in either record makes the work active.
  for (int dual : {0, 1}) {
    SCOPED_TRACE(dual ? "dual" : "primal");
    ASSERT_EQ(dual ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp), 0);
    int32_t *count = nullptr;
    if (dual) {
      ASSERT_NE(lp->dual, nullptr);
      count = &lp->dual->rejected_count;
    } else {
      ASSERT_NE(lp->primal, nullptr);
      count = &lp->primal->rejected_count;
    }
    EXPECT_EQ(ouris_simplex_work_active(lp), 0);
    for (const int32_t c : {1, 7, 0}) {
      *count = c;
      EXPECT_EQ(ouris_simplex_work_active(lp), c != 0 ? 1 : 0) << c;
    }
    // The count goes with its record.
    *count = 1;
    freezer_invalidate(env, lp, 19);
    EXPECT_EQ(dual ? static_cast<void *>(lp->dual) : static_cast<void *>(lp->primal), nullptr);
    EXPECT_EQ(ouris_simplex_work_active(lp), 0);
  }
  EXPECT_EQ(ouris_simplex_work_active(nullptr), 0);
  // The QP simplex state's count of refused candidates counts too.
  qp_register_slot();
  QpSimplexState qs{};
  lp->qpsimplex = &qs;
  EXPECT_EQ(ouris_simplex_work_active(lp), 0);
  qs.refused = 2;
  EXPECT_EQ(ouris_simplex_work_active(lp), 1);
  lp->qpsimplex = nullptr;
}

TEST_F(LoadLink, DualListAnswersFromTheDynamicRowsDuringARun) {
  // sc205 with the dynamic rows forced on: rows leave and come back.
  read("sc205");
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, 1), 0);
  Watch w;
  w.lp = lp;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, watch_cb, &w), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_GT(w.calls, 0);
  EXPECT_EQ(w.mismatch, 0);
  EXPECT_GT(w.list_seen, 0) << "rows kept out during the run";
  // Every row is back at the end.
  EXPECT_EQ(ouris_dual_work_list_nonempty(lp), 0);
}

// Rows added free the dual's dynamic-rows record through its own release,
// the rest of the dual record stays for that step.
TEST_F(LoadLink, DualSubRecordIsFreedByItsOwnRelease) {
  read("sc205");
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_NE(lp->dual, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(siftprice_setup(env, lp), 0);
  ASSERT_EQ(siftprice_mode(lp), 1);
  load_link_dual_sub_free(env, lp);
  EXPECT_EQ(siftprice_mode(lp), 0);
  EXPECT_NE(lp->dual, nullptr);
  EXPECT_EQ(ouris_dual_work_list_nonempty(lp), 0);
  // Again without a record: nothing to do.
  load_link_dual_sub_free(env, lp);
  freezer_invalidate(env, lp, 19);
  EXPECT_EQ(lp->dual, nullptr);
}

// A change that resets the index list drops the disable record's saved
// layout and row-copy cache built by a run; the disabled rows stay.
TEST_F(LoadLink, IndexListResetDropsTheSavedLayoutOfTheDisableRecord) {
  read("afiro");
  const int32_t rows[] = {3};
  ASSERT_EQ(disable_add_rows(env, lp, 1, rows), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  DisableList *rec = lp->lpdata->disable;
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->saved, nullptr) << "the run leaves its layout";
  load_link_index_list_reset(env, lp);
  EXPECT_EQ(rec->saved, nullptr);
  EXPECT_EQ(rec->row_ends, nullptr);
  EXPECT_EQ(rec->count, 1);
  // Through the invalidation of a right-hand side change, after a new run.
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_NE(rec->saved, nullptr);
  freezer_invalidate(env, lp, 9);
  EXPECT_EQ(rec->saved, nullptr);
  EXPECT_EQ(rec->count, 1);
}

}  // namespace
