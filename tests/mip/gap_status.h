// Whole solves of models whose trees end with nodes pruned by the gap
// tolerances, shared by the quick cases and the long one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "support/support.h"
#include "zelvo.h"

namespace gap_status {

// 101 is earned only by a bound at the incumbent and an
// incumbent at the optimum; the best bound never passes the optimum.
struct Solve {
  const char *model;
  int threads;
  double gap;  // both relative and absolute gap tolerance; < 0 the defaults
  double polish_gap = 0;  // relative gap that starts polishing
};

inline void PrintTo(const Solve &r, std::ostream *os) {
  *os << r.model << " at " << r.threads << " threads, gap " << r.gap << ", polish gap " << r.polish_gap;
}

class GapStatus : public ::testing::TestWithParam<Solve> {};

TEST_P(GapStatus, StatusAndBoundAreHonest) {
  const Solve &r = GetParam();
  const double optimum = zelvo_test::known_optimum("miplib3", r.model);
  ASSERT_FALSE(std::isnan(optimum));
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, r.threads), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 200000), 0);
  if (r.gap >= 0) {
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPGAP, r.gap), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, r.gap), 0);
  }
  if (r.polish_gap > 0) {
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_POLISHAFTEREPGAP, r.polish_gap), 0);
    // Polishing runs sub-MIPs at every node; with the conflicts of
    // infeasible node LPs steering branching, bell5's polished tree at two
    // threads grows several times larger than this test can wait for.
    ASSERT_EQ(ZLVsetintparam(env, 2140, -1), 0);
  }
  double epgap = 0, epagap = 0;
  ZLVgetdblparam(env, ZLV_PARAM_EPGAP, &epgap);
  ZLVgetdblparam(env, ZLV_PARAM_EPAGAP, &epagap);
  ZLVLPptr lp = ZLVcreateprob(env, &st, r.model);
  const std::string src = zelvo_test::data_path(std::string("miplib3/") + r.model + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, src.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const int stat = ZLVgetstat(env, lp);
  double obj = 0, bound = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  ASSERT_EQ(ZLVgetbestobjval(env, lp, &bound), 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  SCOPED_TRACE("status " + std::to_string(stat) + ", objective " + std::to_string(obj) + ", bound " +
               std::to_string(bound));
  ASSERT_TRUE(stat == 101 || stat == 102);
  // optimal.tsv gives the optimum to a few decimals.
  const double digits = 1e-8 * std::max(1.0, std::fabs(optimum));
  EXPECT_LE(bound, optimum + 1e-6 * std::fabs(optimum)) << "best bound past the optimum";
  EXPECT_LE(bound, obj + digits);
  EXPECT_GE(obj, optimum - digits);
  // A polish started by its gap goes on without the nodes that gap pruned.
  const double tol = std::max(epagap, std::max(epgap, r.polish_gap) * std::fabs(obj));
  EXPECT_LE(obj - bound, tol * (1 + 1e-9)) << "gap left open";
  EXPECT_LE(obj - optimum, tol + digits);
  if (stat == 101) {
    // The cutoff sits up to 1e-10 relative below the incumbent.
    EXPECT_LE(obj - bound, epagap + 1e-9 * std::fabs(obj)) << "101 with the bound short of the incumbent";
    EXPECT_LE(obj - optimum, epagap + digits) << "101 with an incumbent short of the optimum";
  }
}

inline std::string case_name(const ::testing::TestParamInfo<Solve> &info) {
  std::string n = std::string(info.param.model) + "_t" + std::to_string(info.param.threads);
  if (info.param.gap >= 0) n += "_gap" + std::to_string(int(info.param.gap * 100));
  if (info.param.polish_gap > 0) n += "_polish" + std::to_string(int(info.param.polish_gap * 100));
  return zelvo_test::test_name(n);
}

}  // namespace gap_status
