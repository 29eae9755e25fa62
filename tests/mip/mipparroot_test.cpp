// The end of the root processing sequence, seen through a whole solve: the
// global cut list of the search state drops its duplicate table when MIR
// cuts are off and covers are off or at the root only.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"

namespace {

TEST(MipRootEnd, CoverMirCouplingSwitchesDuplicateDetectionOff) {
  struct Case {
    int mircuts, covers;
    int32_t mode;  // duplicate mode of the global cut list after the solve
  } cases[] = {
      {-1, 1, kCutDupNone},
      {-1, -1, kCutDupNone},
      {-1, 2, kCutDupParallel},
      {-1, 0, kCutDupParallel},
      {0, 1, kCutDupParallel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mircuts " << c.mircuts << " covers " << c.covers);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    // The search runs on the model itself, so its state stays readable.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, c.mircuts);
    ZLVsetintparam(env, ZLV_PARAM_COVERS, c.covers);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
    ASSERT_NE(lp->mipdata, nullptr);
    const MipSearchState *s = lp->mipdata->search;
    ASSERT_NE(s, nullptr);
    const CutList *global = s->cutlists[0];
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->mode, c.mode);
    EXPECT_EQ(global->dup == nullptr, c.mode == kCutDupNone);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
