// Indicator constraints at the root of the search: the implications they
// give the implication table and the rounding of their conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_impl.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// z = x0 binary, x = x1 continuous in [0, 10], y = x2 integer in [0, 10],
// the row x + y <= 10.5, and the conditions given on z = 1.
class IndImpl : public MipTest {
 protected:
  struct Cond {
    int32_t col;
    char sense;
    double rhs;
  };
  void make(const std::vector<Cond> &conds) {
    const double obj[3] = {0, 0, 0}, lb[3] = {0, 0, 0}, ub[3] = {1, 10, 10};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "BCI", nullptr), 0);
    const double rhs = 10.5, val[2] = {1, 1};
    const int ind[2] = {1, 2}, beg = 0;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, int32_t(conds.size()), &set), 0);
    for (const Cond &c : conds) ASSERT_EQ(mipivar_add(env, set, 0, c.col, 0, c.sense, c.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, 1, 3), 0);
    mipsoln_replace_impltable(env, st, t);
    table = t;
  }
  // The table's entries as "trigger=value -> target sense bound".
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int64_t e = 0; e < table->count; ++e) {
      int32_t trig = -1, tv = 0, tgt = -1, src = 0;
      char sn = 0;
      double bd = 0;
      mipimpl_get_entry(table, e, &trig, &tv, &tgt, &sn, &bd, &src);
      if (trig < 0 || tgt < 0) continue;
      out.push_back(std::to_string(trig) + "=" + std::to_string(tv) + " -> " + std::to_string(tgt) + " " + sn +
                    " " + std::to_string(bd));
    }
    return out;
  }
  MipSearchState *st = nullptr;
  ImplicationTable *table = nullptr;
};

bool has(const std::vector<std::string> &v, const std::string &s) {
  for (const std::string &t : v)
    if (t == s) return true;
  return false;
}

TEST_F(IndImpl, DirectAndDerivedImplications) {
  // (z = 1) x >= 4: directly x >= 4, through the row y <= floor(6.5) = 6.
  make({{1, 'G', 4.0}});
  ASSERT_EQ(mipivar_implications(env, lp, st, lp->lpdata->indset), 0);
  const std::vector<std::string> e = entries();
  EXPECT_TRUE(has(e, "0=1 -> 1 L 4.000000")) << ::testing::PrintToString(e);
  EXPECT_TRUE(has(e, "0=1 -> 2 U 6.000000")) << ::testing::PrintToString(e);
}

TEST_F(IndImpl, EveryConditionFeedsDerivedImplications) {
  // z = x0; x1..xK continuous in [0, 10] in the long row sum x <= 10.5,
  // each with the condition (z = 1) xk >= 4; then y, w in [0, 10] with
  // y + w <= 10 and the last condition (z = 1) y >= 3, which derives w <= 7
  // however much the long row cost before it.
  constexpr int K = 1500;
  const int y = K + 1, w = K + 2, n = K + 3;
  std::vector<double> obj(n, 0.0), lb(n, 0.0), ub(n, 10.0);
  std::string ct(size_t(n), 'C');
  ub[0] = 1;
  ct[0] = 'B';
  ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), ct.c_str(), nullptr), 0);
  std::vector<int> ind;
  for (int k = 1; k <= K; ++k) ind.push_back(k);
  ind.push_back(y);
  ind.push_back(w);
  const std::vector<double> val(ind.size(), 1.0);
  const double rhs[2] = {10.5, 10};
  const char sense[2] = {'L', 'L'};
  const ZLVNNZ beg[2] = {0, K};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, int(ind.size()), rhs, sense, beg, ind.data(), val.data(), nullptr,
                       nullptr),
            0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, K + 1, &set), 0);
  for (int k = 1; k <= K; ++k) ASSERT_EQ(mipivar_add(env, set, 0, k, 0, 'G', 4.0, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, y, 0, 'G', 3.0, -1, nullptr), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, 1, n), 0);
  mipsoln_replace_impltable(env, st, t);
  table = t;
  ASSERT_EQ(mipivar_implications(env, lp, st, set), 0);
  EXPECT_TRUE(has(entries(), "0=1 -> " + std::to_string(w) + " U 7.000000"));
}

TEST_F(IndImpl, ConditionsOnIntegerColumnsRoundAtTheRoot) {
  // On the integer y: (z = 1) y <= 2.5 becomes y <= 2; (z = 1) y = 1.5 can
  // never hold, so z is fixed at 0 globally.
  make({{2, 'L', 2.5}, {2, 'E', 1.5}});
  const IndicatorSet *set = lp->lpdata->indset;
  ASSERT_EQ(mipivar_search_setup(env, lp, st), 0);
  EXPECT_EQ(set->rhs[0], 2.0);
  EXPECT_EQ(st->gub[0], 0.0);
  EXPECT_EQ(st->glb[0], 0.0);
}

}  // namespace
