// Disjunctive cuts at their most aggressive setting on the MIPLIB 3 models:
// every model still right, deterministic runs repeat, and the cut summary
// agrees with the cut count of the problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "miplib3_check.h"

namespace {

const miplib3::Case kModels[] = {
    {"p0033", 1000},    {"flugpl", 1000},  {"enigma", 1000},  {"mod008", 500},   {"stein27", 1000},
    {"p0201", 1000},    {"bell3a", 10000}, {"bell5", 10000},  {"blend2", 10000}, {"dcmulti", 10000},
    {"egout", 10000},   {"fixnet6", 10000}, {"gesa2", 10000}, {"gt2", 10000},    {"khb05250", 10000},
    {"l152lav", 10000}, {"lseu", 10000},   {"misc03", 10000}, {"mod010", 10000}, {"p0282", 10000},
    {"p0548", 10000},   {"qnet1", 10000},  {"rgn", 10000},    {"vpm1", 10000},   {"vpm2", 10000},
};

class DisjMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(DisjMiplib3, RightWithDisjunctiveCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_DISJCUTS, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, DisjMiplib3, ::testing::ValuesIn(kModels), miplib3::case_name);

TEST(DisjMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"lseu", "p0201"}) {
    for (int threads : {1, 2}) {
      for (int setting : {2, 3}) {
        const miplib3::Outcome a = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_DISJCUTS, setting}});
        const miplib3::Outcome b = miplib3::solve_and_check(name, 5000, threads, -1, {{ZLV_PARAM_DISJCUTS, setting}});
        SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads) + " setting " + std::to_string(setting));
        EXPECT_EQ(a.stat, b.stat);
        EXPECT_EQ(a.nodes, b.nodes);
        EXPECT_EQ(a.ticks, b.ticks);
        EXPECT_EQ(a.obj, b.obj);
      }
    }
  }
}

TEST(DisjMiplib3Runs, SummaryLineMatchesCutCount) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  std::string log;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, chlog = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &chlog), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, miplib3::collect_text), 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DISJCUTS, 3), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0201");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  int cuts = -1;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, 7, &cuts), 0);
  char line[80];
  std::snprintf(line, sizeof line, "Disjunctive cuts applied:  %d\n", cuts);
  if (cuts > 0) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find("Disjunctive cuts applied:"), std::string::npos) << log;
  }
  ZLVdelfuncdest(env, results, &log, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
