// The MIPLIB 3 models with lift-and-project cuts at their most aggressive
// setting: every run ends at the known optimum or with a valid bound,
// deterministic runs repeat with lift-and-project and sub-MIP covers on,
// and the cut summary agrees with the cut count of the problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

const miplib3::Case kModels[] = {
    {"bell3a", 10000},   {"bell5", 10000},   {"blend2", 10000},  {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000},   {"fixnet6", 10000}, {"flugpl", 10000},  {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},    {"misc03", 10000},  {"mod008", 10000},
    {"mod010", 10000},   {"p0033", 10000},   {"p0201", 10000},   {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},    {"rgn", 10000},     {"stein27", 10000}, {"vpm1", 10000},    {"vpm2", 10000},
};

class LandpMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(LandpMiplib3, RightWithLiftAndProjectCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_LANDPCUTS, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, LandpMiplib3, ::testing::ValuesIn(kModels), miplib3::case_name);

TEST(LandpMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"p0201", "lseu"}) {
    for (int threads : {1, 2, 4}) {
      // Aggressive covers also run the sub-MIP covers in their aggressive
      // mode.
      const std::vector<std::pair<int, int>> on = {{ZLV_PARAM_LANDPCUTS, 2}, {ZLV_PARAM_COVERS, 2}};
      const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, on);
      const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, on);
      SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads));
      EXPECT_EQ(a.stat, b.stat);
      EXPECT_EQ(a.nodes, b.nodes);
      EXPECT_EQ(a.ticks, b.ticks);
      EXPECT_EQ(a.obj, b.obj);
    }
  }
}

TEST(LandpMiplib3Runs, SummaryLineMatchesCutCount) {
  for (const char *name : {"p0201", "lseu"}) {
    SCOPED_TRACE(name);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    std::string log;
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, chlog = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &chlog), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, miplib3::collect_text), 0);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, 3), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, name);
    ASSERT_EQ(
        ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(), nullptr),
        0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    int cuts = -1;
    ASSERT_EQ(ZLVgetnumcuts(env, lp, 14, &cuts), 0);
    char line[80];
    std::snprintf(line, sizeof line, "Lift and project cuts applied:  %d\n", cuts);
    if (cuts > 0) {
      EXPECT_NE(log.find(line), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("Lift and project cuts applied:"), std::string::npos) << log;
    }
    ZLVdelfuncdest(env, results, &log, miplib3::collect_text);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
