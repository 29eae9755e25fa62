// Eta-column rescaling: the power-of-two requests, the column change in
// an LP and the loop that repairs cuts with tiny eta coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/mipext/zlvbendersetascaling.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

class EtaScalingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(EtaScalingTest, RequestRoundsUpToAPowerOfTwoPerSubproblem) {
  BendersEtaScaling rec;
  zlvbenders_etascaling_init(&rec);
  struct {
    int32_t k;
    double c, expected;
  } cases[] = {{0, 3e-9, std::ldexp(1.0, -28)}, {2, 1e-9, std::ldexp(1.0, -29)}, {1, 64, 64}, {1, 65, 128}};
  for (const auto &t : cases) {
    double c = t.c;
    ASSERT_EQ(zlvbenders_eta_scale_request(env, &rec.pending_scale, &c, t.k, 3), 0);
    EXPECT_EQ(c, t.expected) << t.c;
    EXPECT_EQ(rec.pending_scale[t.k], t.expected);
  }
  zlvbenders_eta_scale_clear(&rec.pending_scale, 2);
  EXPECT_EQ(rec.pending_scale[2], -1);
  EXPECT_EQ(rec.pending_scale[1], 128);
  // Out-of-range subproblem and non-positive values are refused.
  double c = 1;
  EXPECT_NE(zlvbenders_eta_scale_request(env, &rec.pending_scale, &c, 3, 3), 0);
  c = 0;
  EXPECT_NE(zlvbenders_eta_scale_request(env, &rec.pending_scale, &c, 0, 3), 0);
  zlvbenders_eta_scale_clear(nullptr, 0);
  EXPECT_EQ(zlvbenders_etascaling_free(env, &rec), 0);
  EXPECT_EQ(rec.pending_scale, nullptr);
}

TEST_F(EtaScalingTest, RescaleChangesObjectiveAndFiniteBoundsAndRecordsTheScale) {
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "eta");
  ASSERT_EQ(status, 0);
  // Columns: an eta column [0, inf) and one [-10, 6]; one row over the
  // second so it has an entry and the first has none.
  const double obj[] = {1, 1}, lb[] = {0, -10}, ub[] = {ZLV_INFBOUND, 6};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const ZLVNNZ beg[] = {0};
  const int ind[] = {1};
  const double val[] = {1}, rhs[] = {5};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, rhs, "L", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(zlvbenders_col_has_entries(lp, 0), 0);
  EXPECT_EQ(zlvbenders_col_has_entries(lp, 1), 1);
  EXPECT_EQ(zlvbenders_col_has_entries(lp, 7), 0);

  BendersSubproblemList *list = nullptr;
  ASSERT_EQ(zlvbenders_new_subproblem_list(env, 2, &list), 0);
  list->items[0]->eta_column = 0;
  list->items[1]->eta_column = 1;
  // Scale 1 to 0.25 on the column alone: bounds times 4, infinity kept.
  ASSERT_EQ(zlvbenders_rescale_eta_column(env, lp, list, nullptr, 0, 0, 0.25, 1.0), 0);
  ASSERT_EQ(zlvbenders_rescale_eta_column(env, lp, list, nullptr, 1, 0, 0.25, 1.0), 0);
  double o[2], l[2], u[2];
  ASSERT_EQ(ZLVgetobj(handle, lp, o, 0, 1), 0);
  ASSERT_EQ(ZLVgetlb(handle, lp, l, 0, 1), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, u, 0, 1), 0);
  EXPECT_EQ(o[0], 0.25);
  EXPECT_EQ(l[0], 0);
  EXPECT_GE(u[0], ZLV_INFBOUND);
  EXPECT_EQ(l[1], -40);
  EXPECT_EQ(u[1], 24);
  EXPECT_EQ(list->items[1]->obj_scale, 1.0);  // nothing recorded

  // A pending scale applied to the master is recorded in the list.
  list->num_master_columns = 2;
  double mobj[2] = {0.25, 0.25}, best[2] = {3, 8};
  list->master_obj = mobj;
  list->best_point = best;
  list->items[1]->obj_scale = 0.25;
  BendersEtaScaling rec;
  zlvbenders_etascaling_init(&rec);
  double c = 2;
  ASSERT_EQ(zlvbenders_eta_scale_request(env, &rec.pending_scale, &c, 1, 2), 0);
  ASSERT_EQ(zlvbenders_rescale_eta(env, lp, list, &rec.pending_scale, 1, 1), 0);
  EXPECT_EQ(list->items[1]->obj_scale, 2.0);
  EXPECT_EQ(mobj[1], 2.0);
  EXPECT_EQ(best[1], 1.0);
  EXPECT_EQ(best[0], 3.0);
  ASSERT_EQ(ZLVgetlb(handle, lp, l, 1, 1), 0);
  EXPECT_EQ(l[0], -5);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);  // the re-solve ran
  // No pending scale for subproblem 0: nothing changes.
  ASSERT_EQ(zlvbenders_rescale_eta(env, lp, list, &rec.pending_scale, 0, 0), 0);
  EXPECT_EQ(list->items[0]->obj_scale, 1.0);
  list->master_obj = nullptr;
  list->best_point = nullptr;
  zlvbenders_etascaling_free(env, &rec);
  zlvbenders_free_subproblems(env, &list);
}

}  // namespace
