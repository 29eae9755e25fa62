// The primal simplex driver over the netlib set against the known optimal
// values (long: the larger models take seconds each).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/primopt.h"

namespace {

std::map<std::string, double> optimal_values() {
  std::map<std::string, double> v;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string name;
    double value;
    if (f >> name >> value) v[name] = value;
  }
  return v;
}

std::vector<std::string> names() {
  std::vector<std::string> all;
  for (auto &e : optimal_values()) all.push_back(e.first);
  return all;
}

class PrimalNetlibAll : public ::testing::TestWithParam<std::string> {};

TEST_P(PrimalNetlibAll, KnownOptimum) {
  static const std::map<std::string, double> known = optimal_values();
  const std::string name = GetParam();
  int st = -1;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string path = zelvo_test::data_path("netlib/" + name + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, getenv("PRIMAL_LOG") ? 1 : 0), 0);
  if (getenv("PRIMAL_LOG")) ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ITLIM, 200000), 0);
  double markowitz = 0.01;
  int32_t unscaled = 1;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0) << name;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(lp->solstat, 1) << name;
  const double opt = known.at(name);
  const long long iterations = (long long)lp->solution->lscalar[0];
  const double objective = lp->solution->dscalar[0];
  // Within 1e-6 also on pilot, where the last basis of the tolerance leaves
  // a column whose reduced cost is just inside it but that can move far.
  EXPECT_NEAR(objective, opt, 1e-6 * (1.0 + std::fabs(opt))) << name;
  // A tighter tolerance from that basis keeps the optimum in a few pivots
  // (no shift, perturbation or stale reduced cost is left behind).
  if (name == "pilot") {
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPOPT, 1e-9), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(primopt_run(env, lp, 0, 0, 0, nullptr, 0, &markowitz, 0, &unscaled, 0), 0);
    EXPECT_EQ(lp->solstat, 1);
    EXPECT_NEAR(lp->solution->dscalar[0], opt, 1e-6 * (1.0 + std::fabs(opt)));
    EXPECT_LE(lp->solution->lscalar[0], 20);
  }
  std::printf("%-10s iterations %8lld  %8.3f s  objective %.10g\n", name.c_str(), iterations, secs, objective);
  poptutil_free_work(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Netlib, PrimalNetlibAll, ::testing::ValuesIn(names()));

}  // namespace
