// Big-M rows of indicator constraints and the conflict cuts that mixed rows
// and indicator implications give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_cuts.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

using IndCuts = MipTest;

std::string row_of(const ZLVLP *lp, int32_t r) {
  const LpData *d = lp->lpdata;
  std::string t;
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (d->matind[p] == r) t += std::to_string(int(d->matval[p])) + "*x" + std::to_string(j) + " ";
  return t + d->sense[r] + " " + std::to_string(int(d->rhs[r]));
}

TEST_F(IndCuts, BigMRowsCappedPerDirection) {
  // x0 in [0, 100], x1 in [0, 1e6], z = x2, z3 binary.
  load(4, "CCBB", {0, 0, 0, 0}, {100, 1e6, 1, 1});
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 5, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 2, 0, 0, 'L', 5.0, -1, nullptr), 0);   // z = 1 -> x0 <= 5
  ASSERT_EQ(mipivar_add(env, set, 2, 1, 0, 'L', 5.0, -1, nullptr), 0);   // z = 1 -> x1 <= 5
  ASSERT_EQ(mipivar_add(env, set, 3, 0, 1, 'E', 40.0, -1, nullptr), 0);  // z3 = 0 -> x0 = 40
  ASSERT_EQ(mipivar_add(env, set, 3, 0, 0, 'G', 1.0, 0, nullptr), 0);    // has a row of its own
  ASSERT_EQ(mipivar_add(env, set, 3, 1, 0, 'G', 1.0, -1, nullptr), 0);
  set->state[4] = MIPIVAR_FORCED;
  const int32_t m0 = lp->lpdata->rows;
  ASSERT_EQ(mipivar_add_bigm_rows(env, set, lp, 1e4), 0) << errors;
  ASSERT_EQ(lp->lpdata->rows, m0 + 4);
  EXPECT_EQ(row_of(lp, m0), "1*x0 95*x2 L 100");
  EXPECT_EQ(row_of(lp, m0 + 1), "1*x1 10000*x2 L 10005");
  // The equation: x0 - 60 z3 <= 40 and x0 + 40 z3 >= 40.
  EXPECT_EQ(row_of(lp, m0 + 2), "1*x0 -60*x3 L 40");
  EXPECT_EQ(row_of(lp, m0 + 3), "1*x0 40*x3 G 40");
  // The constraints keep their big-M rows as they were.
  EXPECT_EQ(set->bigmrow[0], -1);
  mipivar_free(env, &set);
}

// 10 y + x + w >= 12 with y = x0 binary, x = x1 in [0, 20], w = x2 in
// [0, 1], z = x3 binary, and the implication z = 1 -> x <= 1.
class IndConflict : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    const double obj[4] = {0, 0, 0, 0}, lb[4] = {0, 0, 0, 0}, ub[4] = {1, 20, 1, 1};
    ASSERT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, "BCCB", nullptr), 0);
    const double rhs = 12, val[3] = {10, 1, 1};
    const int ind[3] = {0, 1, 2}, beg = 0;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 1, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 3, 1, 0, 'L', 1.0, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, 1, 4), 0);
    mipsoln_replace_impltable(env, st, t);
    ASSERT_EQ(mipimpl_add(env, t, st->glb, st->gub, 3, 1, 1.0, 'C', 'U', 1, 1), 0);
    if (st->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, 0, &st->cutpool1), 0);
    }
    ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
  }
  // The cuts separated at x as text.
  std::vector<std::string> separate(std::vector<double> x) {
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipivar_conflict_cuts(env, lp, x.data(), st, 10, 1000, st->cutpool1, 0, &cuts, &nz), 0);
    std::vector<std::string> out;
    CutList *l = mipcpool_cutlist(st->cutpool1, 0);
    for (int32_t i = 0; l != nullptr && i < l->count; ++i) {
      const CutRecord *r = l->rows[i];
      if (r == nullptr || r->level < 0) continue;
      std::string t;
      for (int32_t k = 0; k < r->nnz; ++k)
        t += std::to_string(int(r->values[k])) + "*x" + std::to_string(r->indices[k]) + " ";
      out.push_back(t + r->sense + " " + std::to_string(int(r->rhs)));
    }
    EXPECT_EQ(int32_t(out.size()), cuts);
    mipcpool_clearslot(env, st->cutpool1, 0);
    return out;
  }
  MipSearchState *st = nullptr;
};

TEST_F(IndConflict, MixedRowWithAnImpliedBound) {
  // y = 0.2, z = 0.7: F = 0.5, A = 2, not both y at 0 and z at 1.
  const std::vector<std::string> cuts = separate({0.2, 1, 1, 0.7});
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0], "-1*x0 1*x3 L 0");
  // z = 0.1 is too far from 1 for the implication: no cut.
  EXPECT_TRUE(separate({0.2, 1, 1, 0.1}).empty());
  // y far from 0: the literals are far from all holding.
  EXPECT_TRUE(separate({0.995, 1, 1, 0.7}).empty());
}

// w fixed at 11: y = 0, z = 1, x = 1, w = 11 meets the row, so the fixed
// column's share keeps the literals from being a conflict.
TEST_F(IndConflict, FixedColumnsCountInTheReachableActivity) {
  st->glb[2] = st->gub[2] = 11;
  EXPECT_TRUE(separate({0.2, 1, 11, 0.7}).empty());
  st->glb[2] = st->gub[2] = 10;
  EXPECT_EQ(separate({0.2, 1, 10, 0.7}), (std::vector<std::string>{"-1*x0 1*x3 L 0"}));
}

// x + 10 y + w >= 12 with the continuous x = x0 in [0, 20] ahead of the
// binary y = x1, w = x2 in [0, 1], and two implications on x: z1 = x3 at 1
// gives x <= 0, z2 = x4 at 1 gives x <= 1. The binaries of the row are
// listed first: with y = 0.5 the literal z1 at 1 (x_z1 = 0.4) no longer
// fits, z2 at 1 (x_z2 = 0.9) does, and not both y at 0 and z2 at 1 holds.
// Walked in column order z1 would be taken first and y would then push the
// falseness past 1, leaving no cut.
TEST_F(IndCuts, BinaryLiteralsComeFirstInTheRow) {
  const double obj[5] = {0, 0, 0, 0, 0}, lb[5] = {0, 0, 0, 0, 0}, ub[5] = {20, 1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 5, obj, lb, ub, "CBCBB", nullptr), 0);
  const double rhs = 12, val[3] = {1, 10, 1};
  const int ind[3] = {0, 1, 2}, beg = 0;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 3, 0, 0, 'L', 0.0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 4, 0, 0, 'L', 1.0, -1, nullptr), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, 5), 0);
  mipsoln_replace_impltable(env, st, t);
  ASSERT_EQ(mipimpl_add(env, t, st->glb, st->gub, 3, 0, 0.0, 'C', 'U', 1, 1), 0);
  ASSERT_EQ(mipimpl_add(env, t, st->glb, st->gub, 4, 0, 1.0, 'C', 'U', 1, 1), 0);
  if (st->cutpool1 == nullptr) {
    ASSERT_EQ(mipcpool_newpool(env, 0, 0, &st->cutpool1), 0);
  }
  ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
  const double x[5] = {1, 0.5, 1, 0.4, 0.9};
  // On the search state's row copy, and on the copy made when the state
  // holds none.
  for (bool own_copy : {false, true}) {
    SCOPED_TRACE(own_copy ? "own row copy" : "search state's row copy");
    if (own_copy) mipdom_release(env, st);
    int32_t cuts = -1;
    int64_t nz = -1;
    EXPECT_EQ(mipivar_conflict_cuts(env, lp, x, st, 10, 1000, st->cutpool1, 0, &cuts, &nz), 0);
    ASSERT_EQ(cuts, 1);
    EXPECT_EQ(nz, 2);
    CutList *l = mipcpool_cutlist(st->cutpool1, 0);
    ASSERT_NE(l, nullptr);
    std::string text;
    for (int32_t i = 0; i < l->count; ++i) {
      const CutRecord *r = l->rows[i];
      if (r == nullptr || r->level < 0) continue;
      for (int32_t k = 0; k < r->nnz; ++k)
        text += std::to_string(int(r->values[k])) + "*x" + std::to_string(r->indices[k]) + " ";
      text += std::string(1, r->sense) + " " + std::to_string(int(r->rhs));
    }
    EXPECT_EQ(text, "-1*x1 1*x4 L 0");
    mipcpool_clearslot(env, st->cutpool1, 0);
  }
}

}  // namespace
