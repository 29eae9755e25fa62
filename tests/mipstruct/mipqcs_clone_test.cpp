// The boolean-quadric record in search-state clones: shared by a sharing
// clone, deep-copied (its auxiliary problem too) by a copying one, and a
// copy that runs out of memory fails the clone without leaving anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mip/clone_sweep.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipqcsbqp.h"
#include "zelvo/model/load.h"

namespace {

TEST(BqpRecordClone, CopyingCloneOwnsItsCopyAndFailuresLeaveNothing) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "BBC", nullptr), 0);
  ASSERT_EQ(ZLVnewrows(e, p, 1, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
  MipSearchState *m = p->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(inner, p, m), 0);
  const int64_t live = fa.live();

  // y = x0 x1 over binaries as two rows: y - x0 <= 0, y - x1 <= 0.
  BqpAuxRecord *rec = nullptr;
  ASSERT_EQ(mipqcsbqp_data_new(inner, &rec, 3, 2, 6), 0);
  rec->nrows = 2;
  const int64_t beg[3] = {0, 2, 4};
  const int32_t ind[4] = {2, 0, 2, 1};
  const double val[4] = {1, -1, 1, -1};
  std::copy(beg, beg + 3, rec->rowbeg);
  std::copy(ind, ind + 4, rec->rowind);
  std::copy(val, val + 4, rec->rowval);
  rec->rhs[0] = rec->rhs[1] = 0;
  rec->sense[0] = rec->sense[1] = 'L';
  rec->aux = load_createprob(inner, &st, "bqplp");  // the clone builds its own from the rows
  ASSERT_NE(rec->aux, nullptr);
  mipsoln_replace_bqpdata(inner, m, rec);
  ASSERT_EQ(mipqcsbqp_data(m), rec);

  // Sharing: the master's record, which outlives the clone.
  MipSearchState *c = mipsoln_clonesearchstate(inner, inner, p, m, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(mipqcsbqp_data(c), rec);
  mipsoln_freesearchstate(inner, &c);
  EXPECT_EQ(mipqcsbqp_data(m), rec);

  // Copying: an equal record of its own with its own auxiliary problem,
  // freed with the clone.
  c = mipsoln_clonesearchstate(inner, inner, p, m, 15, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(c, nullptr);
  const BqpAuxRecord *copy = mipqcsbqp_data(c);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, rec);
  EXPECT_EQ(c->slots[MIPSLOT_BQPRLT].shared_from, nullptr);
  EXPECT_EQ(copy->nrows, 2);
  EXPECT_EQ(std::vector<int32_t>(copy->rowind, copy->rowind + 4), std::vector<int32_t>(ind, ind + 4));
  EXPECT_EQ(std::vector<double>(copy->rowval, copy->rowval + 4), std::vector<double>(val, val + 4));
  ASSERT_NE(copy->aux, nullptr);
  EXPECT_NE(copy->aux, rec->aux);
  EXPECT_EQ(ZLVgetnumrows(e, copy->aux), 2);
  EXPECT_EQ(ZLVgetnumcols(e, copy->aux), 3);
  mipsoln_freesearchstate(inner, &c);
  EXPECT_EQ(mipqcsbqp_data(m), rec);

  // Every allocation of a copying clone fails once in turn.
  const int failures = zelvo_test::clone_failure_sweep(
      fa, inner, p, m, 15, [](MipSearchState *made, int64_t k) { EXPECT_NE(mipqcsbqp_data(made), nullptr) << k; });
  EXPECT_GE(failures, 10);
  EXPECT_EQ(mipqcsbqp_data(m), rec);
  mipsoln_replace_bqpdata(inner, m, nullptr);
  EXPECT_EQ(fa.live(), live);  // the record's blocks go with its slot
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
