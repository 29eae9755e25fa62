// The MIP data block of a problem: reset, release with kept parts, and the
// reference count of a borrowed shared slot.
#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipsoln.h"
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
  const ZLVNNZ beg[] = {0};
  const double one[] = {1};
  const int effort[] = {0};
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, 1, beg, idx, one, effort, nullptr), 0);
  ASSERT_NE(b->starts, nullptr);
  // Flag 1 keeps the order, flag 2 the MIP starts.
  mip_freemipdata_keep(env, lp, 3);
  ASSERT_EQ(lp->mipdata, b);
  EXPECT_NE(b->order, nullptr);
  EXPECT_NE(b->starts, nullptr);
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 1);
  mip_freemipdata_keep(env, lp, 1);
  ASSERT_EQ(lp->mipdata, b);
  EXPECT_NE(b->order, nullptr);
  EXPECT_EQ(b->starts, nullptr);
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

// The heuristics' row store: 1004 without a block, made with 12 rows and
// one entry per column, freed with the block; a worker clone gets its own
// copy with a fresh list; a solve leaves none behind.
TEST_F(MipDataTest, RowStoreLifeCycle) {
  load(3, "IBC");
  EXPECT_EQ(mip_newrowstore(env, lp), 1004);
  EXPECT_EQ(mip_newrowstore(env, nullptr), 1004);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newrowstore(env, lp), 0);
  MipRowStore *r = lp->mipdata->rowstore;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->capacity, 12);
  EXPECT_EQ(r->cols, 3);
  ASSERT_NE(r->rowbeg, nullptr);
  ASSERT_NE(r->changes, nullptr);
  EXPECT_EQ(mipbdchg_count(r->changes), 0);
  r->col_a[2] = 7;
  r->rowbeg[12] = 5;
  r->used = 4;
  r->counters[5] = 9;
  ASSERT_EQ(mipbdchg_set(env, r->changes, 1, 'U', 'B', 0), 0);
  MipData *d = nullptr;
  ASSERT_EQ(mip_newmipdata(env, &d, 1), 0);
  ASSERT_EQ(mipclone_copyrowstore(env, d, r), 0);
  ASSERT_NE(d->rowstore, nullptr);
  EXPECT_NE(d->rowstore->col_a, r->col_a);
  EXPECT_EQ(d->rowstore->col_a[2], 7);
  EXPECT_EQ(d->rowstore->rowbeg[12], 5);
  EXPECT_EQ(d->rowstore->counters[5], 9);
  EXPECT_EQ(d->rowstore->used, 0);
  EXPECT_EQ(mipbdchg_count(d->rowstore->changes), 0);
  mipclone_freeworker(env, &d, 3);
  EXPECT_EQ(d, nullptr);
  ASSERT_EQ(mip_newrowstore(env, lp), 0);  // replaces the store
  mip_freemipdata_keep(env, lp, 3);
  EXPECT_EQ(lp->mipdata->rowstore, nullptr);
  // A solve makes one for its pass and frees it when the search ends.
  const int ind[] = {0, 1, 2};
  const double val[] = {1, 1, 1}, rhs = 1.5;
  const int beg = 0;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(lp->mipdata->rowstore, nullptr);
}

}  // namespace
