// A legacy node callback that picks a stored node in a parallel search:
// the held children it sends to the store leave the worker's holder, so
// the workers run out of work when the tree is done instead of looping on
// nodes they no longer hold.
#include <gtest/gtest.h>

#include <cmath>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"

namespace {

// Picks the last stored node (the held ones are numbered first).
int pick_last(ZLVCENVptr, void *cbdata, int, void *, int *index, int *action) {
  *action = 0;
  auto *ctx = static_cast<MipRunContext *>(cbdata);
  const MipNodeList *list = ctx->state->nodestore->list;
  const int held = static_cast<MipData *>(ctx->problem_data)->worker->held_flag;
  int64_t last = -1;
  for (int64_t k = 0; k < list->high_water; ++k)
    if (list->slots[k].node != nullptr) last = k;
  if (last >= 0) {
    *index = int(held + last);
    *action = 2;
  }
  return 0;
}

TEST(NodeCallbackTeam, PickingStoredNodesEndsAtTheOptimum) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
  // A bound on the work instead of a hang when the workers never finish.
  ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 30);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetnodecallbackfunc(env, pick_last, nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  ZLVsetnodecallbackfunc(env, nullptr, nullptr);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
