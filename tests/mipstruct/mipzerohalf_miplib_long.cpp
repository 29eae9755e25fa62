// The MIPLIB 3 models with zero-half cuts at their most aggressive setting
// and enumerated covers switched on (knapsack sides of up to 12 items):
// every run ends at the known optimum or with a valid bound, and the root
// cuts of the two families hold at a solution found with them off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const std::vector<std::pair<int, int>> kAggressive = {{ZLV_PARAM_ZEROHALFCUTS, 2}, {2083, 12}};

class ZeroHalfMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(ZeroHalfMiplib, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, kAggressive);
}

TEST_P(ZeroHalfMiplib, RootCutsHoldAtASolution) {
  const std::string name = GetParam().name;
  const std::string path = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  std::vector<double> xs(static_cast<size_t>(n));
  if (ZLVgetx(env, lp, xs.data(), 0, n - 1) != 0) {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    GTEST_SKIP() << "no solution within the limit";
  }
  // The root alone of a fresh copy on the model's own columns, with the
  // two families and nothing else.
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  for (int p : {ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_FRACCUTS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES,
                ZLV_PARAM_IMPLBD, ZLV_PARAM_FLOWPATHS})
    ASSERT_EQ(ZLVsetintparam(env, p, -1), 0);
  for (const auto &p : kAggressive) ASSERT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  miplib3::expect_active_cuts_hold(env, lp, xs);
  int zh = 0;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 9, &zh), 0);
  RecordProperty("zerohalf", zh);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, ZeroHalfMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

}  // namespace
