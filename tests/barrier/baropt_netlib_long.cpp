// Every netlib model by the barrier alone: status optimal, the objective of
// optimal.tsv within 1e-6 relative, x and duals near feasible on the
// unscaled model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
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

class BarNetlib : public ::testing::TestWithParam<std::string> {};

TEST_P(BarNetlib, ReachesKnownOptimum) {
  const std::string model = GetParam();
  zelvo_test::BarRun r;
  ASSERT_EQ(r.read(model), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  const double want = zelvo_test::netlib_optimum(model);
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1) << model;
  EXPECT_LE(std::fabs(obj - want) / std::max(1.0, std::fabs(want)), 1e-6) << model << " " << obj;
  const auto chk = zelvo_test::check_solution(r.env, r.lp);
  EXPECT_LE(chk.primal, 1e-6) << model;
  EXPECT_LE(chk.dual, 1e-6) << model;
  std::printf("%-10s itn %lld obj %.10e\n", model.c_str(),
              static_cast<long long>(ZLVgetbaritcnt(r.env, r.lp)), obj);
}

INSTANTIATE_TEST_SUITE_P(All, BarNetlib, ::testing::ValuesIn(names()),
                         [](const auto &info) { return info.param; });

}  // namespace
