// The MIP data block of a problem: reset, release with kept parts, and the
// reference count of a borrowed shared slot.
#include "mip/miptest.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

namespace {

using MipDataTest = MipTest;

TEST_F(MipDataTest, ResetAndKeepRules) {
  load(2, "II");
  mip_freemipdata(env, lp);  // nothing to free
  EXPECT_EQ(mip_resetmipdata(env, nullptr), 1004);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  MipData *b = lp->mipdata;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->symmetry.mutex_in_use, &b->symmetry.mutex);
  EXPECT_EQ(b->team_level, 1);
  const int idx[] = {1};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 1, idx, nullptr, nullptr), 0);
  mip_freemipdata_keep(env, lp, 3);
  ASSERT_EQ(lp->mipdata, b);
  EXPECT_NE(b->order, nullptr);
  mip_freemipdata_keep(env, lp, 2);
  ASSERT_EQ(lp->mipdata, b);
  EXPECT_EQ(b->order, nullptr);
  mip_freemipdata(env, lp);
  EXPECT_EQ(lp->mipdata, nullptr);
}

TEST_F(MipDataTest, BorrowedSlotReleasesItsReference) {
  load(2, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  MipData *parent = lp->mipdata;
  int status = 0;
  ZLVLP *clone = load_createprob(env, &status, "clone");
  ASSERT_NE(clone, nullptr);
  MipData *b = nullptr;
  ASSERT_EQ(mip_newmipdata(env, &b, 3), 0);
  EXPECT_EQ(b->team_level, 3);
  clone->mipdata = b;
  // The clone borrows the parent's slot.
  parent->symmetry.refcount = 1;
  b->symmetry.shared_from = &parent->symmetry;
  load_freeprob(env, &clone);
  EXPECT_EQ(parent->symmetry.refcount, 0);
  EXPECT_EQ(lp->mipdata, parent);
}

}  // namespace
