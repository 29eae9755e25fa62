#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"

namespace {

std::vector<uint64_t> all_params(ZLVENV *env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<uint64_t> v;
  for (int i = 0; i < n; ++i) {
    if (param_type(&t[i]) == PARAMTYPE_STR) continue;
    uint64_t bits = 0;
    std::memcpy(&bits, zlvparams_value_ptr(env, t[i].id), param_type(&t[i]) == PARAMTYPE_INT ? 4 : 8);
    v.push_back(bits);
  }
  return v;
}

// The LP optimum of a copy of src; its status goes to *stat when given,
// else it must be optimal.
double lp_optimum(ZLVENVptr h, ZLVENV *env, ZLVLP *src, int *stat = nullptr) {
  int st = 0;
  ZLVLP *copy = load_cloneprob(env, src, &st);
  EXPECT_EQ(ZLVchgprobtype(h, copy, 0), 0);
  EXPECT_EQ(ZLVlpopt(h, copy), 0);
  if (stat != nullptr) {
    *stat = ZLVgetstat(h, copy);
  } else {
    EXPECT_EQ(ZLVgetstat(h, copy), 1);
  }
  double z = 0;
  ZLVgetobjval(h, copy, &z);
  ZLVfreeprob(h, &copy);
  return z;
}

class MiplibRoot : public MipTest,
                   public ::testing::WithParamInterface<std::pair<std::string, double>> {
 protected:
  MiplibRoot() { search_on_problem = true; }  // reads the node LP of the search with presolve off
};

// Every model: the banner, the root LP time and a root line whose
// objective is the root LP before cuts; the node LP after them between
// the relaxation and the optimum (or without a point when the root closed
// the search); every parameter as before.
TEST_P(MiplibRoot, BannerAndRootLp) {
  {
    const auto &[name, optimum] = GetParam();
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, name.c_str());
    const std::string src = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    results.clear();
    // The search stops after the root.
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    const std::vector<uint64_t> before = all_params(env);
    const int st = ZLVmipopt(handle, lp);
    EXPECT_EQ(all_params(env), before);
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(stat == 101 || stat == 102 || stat == 105 || stat == 106) << st << " " << stat;
    EXPECT_NE(results.find("MIP emphasis: balance optimality and feasibility.\n"
                           "MIP search method: dynamic search.\n"
                           "Parallel mode: "),
              std::string::npos);
    EXPECT_NE(results.find("Root relaxation solution time = "), std::string::npos);
    ZLVLP *node = searched_problem(lp)->presolved;
    ASSERT_NE(node, nullptr);
    int zstat = 0;
    double z = lp_optimum(handle, env, node, &zstat);
    const double plain = lp_optimum(handle, env, lp);
    if (zstat == 3) {
      // A root that cuts its node off with the optimum as incumbent fixes
      // columns by reduced cost against the cutoff, which may leave the
      // search problem's LP without a point: the search must be closed.
      EXPECT_EQ(stat, 101);
      EXPECT_NE(results.find("cutoff"), std::string::npos);
      double best = 0;
      EXPECT_EQ(ZLVgetobjval(handle, lp, &best), 0);
      EXPECT_NEAR(best, optimum, 1e-4 * (1 + std::fabs(optimum)));
      z = best;
    } else {
      EXPECT_EQ(zstat, 1);
    }
    EXPECT_GE(z, plain - 1e-6 * (1 + std::fabs(plain)));
    // The known optima carry the digits the catalogue prints: the bound
    // may pass them by the default relative gap.
    if (stat == 101 && z > optimum + 1e-4 * (1 + std::fabs(optimum))) {
      // A root that closes the search with the optimum as incumbent fixes
      // columns by reduced cost against that cutoff, which may lift the
      // search problem's LP above the optimum (nw04).
      double best = 0;
      EXPECT_EQ(ZLVgetobjval(handle, lp, &best), 0);
      EXPECT_NEAR(best, optimum, 1e-4 * (1 + std::fabs(optimum)));
    } else {
      EXPECT_LE(z, optimum + 1e-4 * (1 + std::fabs(optimum)));
    }
    // The root line shows the root LP before its cuts: between the
    // relaxation and the node LP that the cuts tightened.
    const size_t line = results.find("\n      0 ");
    ASSERT_NE(line, std::string::npos) << results;
    long long nodes = -1, left = -1;
    double shown = 0;
    ASSERT_EQ(std::sscanf(results.c_str() + line + 1, "%lld %lld %lf", &nodes, &left, &shown), 3)
        << results.substr(line, 80);
    const double tol = 1e-5 * (1 + std::fabs(z));
    EXPECT_GE(shown, plain - tol) << results.substr(line, 80);
    EXPECT_LE(shown, z + tol) << results.substr(line, 80);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, MiplibRoot, ::testing::ValuesIn(zelvo_test::known_optima("miplib3")),
                         [](const auto &info) { return zelvo_test::test_name(info.param.first); });

}  // namespace
