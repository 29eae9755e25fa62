// The MIPLIB 3 models with flow path and multi-commodity-flow cuts at their
// most aggressive setting: every run ends at the known optimum or with a
// valid bound; the root cuts of the two families alone hold at a solution
// found with them off; and deterministic runs at 1, 2 and 4 threads repeat
// themselves with the families on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const std::vector<std::pair<int, int>> kAggressive = {{ZLV_PARAM_FLOWPATHS, 2}, {ZLV_PARAM_MCFCUTS, 2}};

class FlowPathMcfMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(FlowPathMcfMiplib, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, kAggressive);
}

TEST_P(FlowPathMcfMiplib, RootCutsHoldAtASolution) {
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
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWPATHS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MCFCUTS, -1), 0);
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
                ZLV_PARAM_IMPLBD, ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_COVERS, ZLV_PARAM_DISJCUTS})
    ASSERT_EQ(ZLVsetintparam(env, p, -1), 0);
  for (const auto &p : kAggressive) ASSERT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  miplib3::expect_active_cuts_hold(env, lp, xs);
  int fp = 0, mcf = 0;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 6, &fp), 0);
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 10, &mcf), 0);
  RecordProperty("flowpaths", fp);
  RecordProperty("mcf", mcf);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

class FlowPathMcfDeterminism : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(FlowPathMcfDeterminism, RepeatsAtEveryThreadCount) {
  const miplib3::Case c = GetParam();
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    miplib3::expect_same_run(a, b);
  }
}

const miplib3::Case kDetModels[] = {{"fixnet6", 20000}, {"khb05250", 20000}, {"p0201", 20000}};

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfDeterminism, ::testing::ValuesIn(kDetModels), miplib3::case_name);

}  // namespace
