// One-variable shift improvement of an integer point and the fix and
// re-solve of an LP point.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

class ShiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "p");
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // max c.x over one row a.x (sense) rhs with x0, x1 of the given types.
  void load(const std::vector<double> &obj, char sense, double rhs, const std::vector<double> &ub, const char *ctype) {
    const int n = int(obj.size());
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, lb(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(j);
      cnt.push_back(1);
      ind.push_back(0);
      val.push_back(1.0);
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, 1, -1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype), 0);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
};

TEST_F(ShiftTest, ShiftsKeepTheRowsAndIntegrality) {
  struct Case {
    char sense;
    double rhs;
    const char *ctype;
    bool improved;
    std::vector<double> x;  // from all zero
    double objective;       // minimisation form
  } cases[] = {
      {'L', 3.5, "II", true, {2, 1}, -5},     // x0 to its bound, x1 by whole steps into the slack
      {'L', 3.5, "IC", true, {2, 1.5}, -5.5}, // a continuous column takes the whole slack
      {'E', 0, "II", false, {0, 0}, 0},       // an equation holds every column
  };
  for (const Case &c : cases) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    load({2, 1}, c.sense, c.rhs, {2, 5}, c.ctype);
    std::vector<double> x{0, 0};
    double obj = 0;
    int improved = -1;
    ASSERT_EQ(mipimpr_improve_solution(env, nullptr, lp, nullptr, x.data(), &obj, &improved), 0);
    EXPECT_EQ(improved != 0, c.improved) << c.ctype << c.sense;
    EXPECT_EQ(x, c.x) << c.ctype << c.sense;
    EXPECT_EQ(obj, c.objective) << c.ctype << c.sense;
  }
}

TEST_F(ShiftTest, FixAndResolveLeavesAZeroObjectiveAlone) {
  load({0, 0}, 'L', 3.5, {2, 5}, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  int s = 0;
  node = load_cloneprob(env, lp, &s);
  ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  const int64_t its = ZLVgetitcnt(handle, node);
  EXPECT_EQ(mipimpr_fixandresolve(env, lp->mipdata->search, lp, node, lp->mipdata, nullptr, nullptr), 0);
  double ub[2] = {0, 0};
  ZLVgetub(handle, node, ub, 0, 1);
  EXPECT_EQ(ub[0], 2.0);
  EXPECT_EQ(ub[1], 5.0);
  EXPECT_EQ(ZLVgetitcnt(handle, node), its);
}

}  // namespace
