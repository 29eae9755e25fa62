// The MIPLIB 3 models with Gomory cuts at the aggressive level: every run ends at the known optimum or with
// a valid bound, deterministic runs repeat at 1, 2 and 4 threads, and the
// summary line agrees with the cut count of the problem.
#include <gtest/gtest.h>

#include <string>

#include "mip/miplib3_runs.h"
#include "zelvo.h"

namespace {

class GomoryMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(GomoryMiplib3, RightWithNodeGomoryCuts) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_FRACCUTS, 2}});
}

INSTANTIATE_TEST_SUITE_P(Models, GomoryMiplib3, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

TEST(GomoryMiplib3Runs, DeterministicRunsRepeat) {
  for (const char *name : {"stein27", "p0201", "lseu"}) {
    for (int threads : {1, 2, 4}) {
      SCOPED_TRACE(std::string(name) + " threads " + std::to_string(threads));
      auto none = [](ZLVENVptr, ZLVLPptr) {};
      const miplib3::DetRun a = miplib3::det_solve(name, threads, 5000, {{ZLV_PARAM_FRACCUTS, 2}}, none);
      const miplib3::DetRun b = miplib3::det_solve(name, threads, 5000, {{ZLV_PARAM_FRACCUTS, 2}}, none);
      miplib3::expect_same_run(a.stat, b.stat, a.nodes, b.nodes, a.ticks, b.ticks, a.obj, b.obj);
    }
  }
}

TEST(GomoryMiplib3Runs, SummaryLineMatchesCutCount) {
  for (const char *name : {"stein27", "p0201"}) {
    SCOPED_TRACE(name);
    miplib3::expect_summary_matches(name, ZLV_PARAM_FRACCUTS, 2, 4, "Gomory fractional cuts applied:");
  }
}

}  // namespace
