// Every netlib model by the barrier alone under each algorithm: status
// optimal, the objective of optimal.tsv within 1e-6 relative, x and duals
// near feasible on the unscaled model (rows within 1e-4 relative; greenbea
// stops near 9e-5). The homogeneous methods stop on the
// gap and the complementarity, so their row residuals are held to 1e-2
// relative only (czprob stops at a few 1e-3).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "barfix.h"
#include "support/support.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line, name;
  double z = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (ls >> name >> z) v.push_back(name);
  }
  return v;
}

class BarNetlib : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(BarNetlib, ReachesKnownOptimum) {
  const auto &[model, algorithm] = GetParam();
  zelvo_test::BarRun r;
  ASSERT_EQ(r.read(model), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, algorithm), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  const double want = zelvo_test::netlib_optimum(model);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1) << model;
  EXPECT_LE(std::fabs(obj - want) / std::max(1.0, std::fabs(want)), 1e-6) << model << " " << obj;
  const double tol = algorithm == 3 ? 1e-4 : 1e-2;
  const auto chk = zelvo_test::check_solution(r.env, r.lp);
  EXPECT_LE(chk.primal, tol) << model;
  EXPECT_LE(chk.dual, tol) << model;
  std::printf("%-10s alg %d itn %lld obj %.10e\n", model.c_str(), algorithm,
              static_cast<long long>(ZLVgetbaritcnt(r.env, r.lp)), obj);
}

INSTANTIATE_TEST_SUITE_P(All, BarNetlib, ::testing::Combine(::testing::ValuesIn(names()), ::testing::Values(1, 2, 3)),
                         [](const auto &info) {
                           return std::get<0>(info.param) + "_alg" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
