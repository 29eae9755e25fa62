// The primal superbasic list of a problem's solution keeps its position map
// through the model layer: a bound change that ends a column's superbasic
// status and a copy of the solution both leave every other entry findable.
#include <gtest/gtest.h>

#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/superbas.h"

namespace {

struct Superbasic : ::testing::Test {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::vector<int32_t> cols;  // nonbasic columns made superbasic

  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &st, "sb");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVprimopt(env, lp), 0);
    SolutionRecord *s = lp->solution;
    ASSERT_NE(s, nullptr);
    for (int32_t j = 0; j < lp->lpdata->cols && cols.size() < 4; ++j) {
      if (s->icol[j] == 1 || lp->lpdata->lb[j] <= -1e20) continue;
      s->icol[j] = 3;
      ASSERT_EQ(superbas_list_set(api_env(), &s->plist, j, 0.5), 0);
      cols.push_back(j);
    }
    ASSERT_EQ(cols.size(), 4u);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *api_env() { return api_inner_env(env); }
};

TEST_F(Superbasic, BoundChangeDropsOneEntryAndKeepsTheOthersFindable) {
  const int j = cols[1];
  const double ub = 100;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, "U", &ub), 0);
  const IndexValueList &l = lp->solution->plist;
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(superbas_list_find(&l, j), -1);
  for (int32_t k : {cols[0], cols[2], cols[3]}) {
    const int32_t p = superbas_list_find(&l, k);
    ASSERT_GE(p, 0) << "column " << k;
    EXPECT_EQ(l.index[p], k);
    EXPECT_EQ(l.value[p], 0.5);
  }
}

TEST_F(Superbasic, CopiedSolutionKeepsTheListUsable) {
  int st = 0;
  ZLVLPptr copy = ZLVcloneprob(env, lp, &st);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(load_copy_solution(api_env(), copy, lp), 0);
  IndexValueList &l = copy->solution->plist;
  ASSERT_EQ(l.count, 4);
  for (int32_t k : cols) EXPECT_GE(superbas_list_find(&l, k), 0) << "column " << k;
  // Setting a listed column again changes its value in place.
  ASSERT_EQ(superbas_list_set(api_env(), &l, cols[2], 0.25), 0);
  EXPECT_EQ(l.count, 4);
  EXPECT_EQ(l.value[superbas_list_find(&l, cols[2])], 0.25);
  ZLVfreeprob(env, &copy);
}

}  // namespace
