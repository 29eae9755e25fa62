// Root cuts of the flow cover and rounding families on the small MIPLIB 3
// models hold at a feasible solution found with these families off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

class FlowMirMiplib : public ::testing::TestWithParam<const char *> {};

TEST_P(FlowMirMiplib, RootCutsHoldAtASolution) {
  const std::string name = GetParam();
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
  // A solution with the families off.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWCOVERS, -1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  std::vector<double> xs(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(env, lp, xs.data(), 0, n - 1), 0) << "no solution";
  // The root alone of a fresh copy, on the model's own columns, with only
  // these families.
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWCOVERS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  // No heuristics: an incumbent found at the root would let bounds be
  // fixed by its cutoff, and cuts over those bounds may cut off solutions
  // as good as it (such as the one above).
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const int cuts = miplib3::expect_active_cuts_hold(env, lp, xs);
  RecordProperty("cuts", cuts);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, FlowMirMiplib,
                         ::testing::Values("egout", "fixnet6", "flugpl", "gt2", "khb05250", "lseu", "mod008", "p0033",
                                           "p0201", "p0282", "p0548", "vpm1", "vpm2", "bell3a", "bell5", "misc03",
                                           "dcmulti", "rgn", "qnet1", "gesa2", "blend2", "stein27", "enigma"));

}  // namespace
