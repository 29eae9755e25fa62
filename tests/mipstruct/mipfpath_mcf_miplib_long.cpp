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

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const miplib3::Case kModels[] = {
    {"bell3a", 10000},  {"bell5", 10000},  {"blend2", 10000},  {"dcmulti", 10000},  {"egout", 10000},
    {"enigma", 10000},  {"fixnet6", 10000}, {"flugpl", 10000}, {"gesa2", 10000},    {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},  {"misc03", 10000},   {"mod008", 10000},
    {"mod010", 10000},  {"p0033", 10000},  {"p0201", 10000},   {"p0282", 10000},    {"p0548", 10000},
    {"qnet1", 10000},   {"rgn", 10000},    {"stein27", 10000}, {"vpm1", 10000},     {"vpm2", 10000},
};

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
  int rows = 0, rsur = 0;
  ZLVNNZ nnz = 0, nzsur = 0;
  ZLVEgrabactivecuts(env, lp, &rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, &rsur, &nzsur);
  const int R = -rsur;
  const ZLVNNZ Z = -nzsur;
  std::vector<ZLVNNZ> beg(size_t(R) + 1);
  std::vector<int> ind(size_t(Z) + 1);
  std::vector<double> val(size_t(Z) + 1), rhs(size_t(R) + 1);
  std::vector<char> sense(size_t(R) + 1);
  ASSERT_EQ(ZLVEgrabactivecuts(env, lp, &rows, &nnz, beg.data(), ind.data(), val.data(), sense.data(), rhs.data(), R,
                               Z, &rsur, &nzsur),
            0);
  beg[size_t(rows)] = nnz;
  for (int r = 0; r < rows; ++r) {
    double act = 0, scale = std::max(1.0, std::fabs(rhs[size_t(r)]));
    for (ZLVNNZ k = beg[size_t(r)]; k < beg[size_t(r) + 1]; ++k) {
      const double t = val[size_t(k)] * xs[size_t(ind[size_t(k)])];
      act += t;
      scale = std::max(scale, std::fabs(t));
    }
    if (sense[size_t(r)] == 'L') {
      EXPECT_LE(act, rhs[size_t(r)] + 1e-6 * scale) << "cut " << r;
    } else if (sense[size_t(r)] == 'G') {
      EXPECT_GE(act, rhs[size_t(r)] - 1e-6 * scale) << "cut " << r;
    }
  }
  int fp = 0, mcf = 0;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 6, &fp), 0);
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 10, &mcf), 0);
  RecordProperty("flowpaths", fp);
  RecordProperty("mcf", mcf);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfMiplib, ::testing::ValuesIn(kModels), miplib3::case_name);

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FlowPathMcfDeterminism : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(FlowPathMcfDeterminism, RepeatsAtEveryThreadCount) {
  const miplib3::Case c = GetParam();
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const miplib3::Outcome a = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    const miplib3::Outcome b = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, kAggressive);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_TRUE(same_bits(a.ticks, b.ticks)) << a.ticks << " vs " << b.ticks;
    EXPECT_TRUE(same_bits(a.obj, b.obj)) << a.obj << " vs " << b.obj;
  }
}

const miplib3::Case kDetModels[] = {{"fixnet6", 20000}, {"khb05250", 20000}, {"p0201", 20000}};

INSTANTIATE_TEST_SUITE_P(Models, FlowPathMcfDeterminism, ::testing::ValuesIn(kDetModels), miplib3::case_name);

}  // namespace
