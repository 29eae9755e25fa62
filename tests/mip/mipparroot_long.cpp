// Parallel root and before-LP workers at four threads: every small MIPLIB 3
// model ends at its optimum or a consistent limit status, and with hidden
// 2138 at 8 (root-cut worker only), 2 (b&c worker only) or 4 (feasibility
// worker only) deterministic runs repeat.
#include <string>

#include "mip/miplib3_check.h"
#include "mip/miplib3_runs.h"

namespace {

class ParRootMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(ParRootMiplib3, NoneWrongAtFourThreads) { miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 4); }

INSTANTIATE_TEST_SUITE_P(Models, ParRootMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick), miplib3::case_name);

class ParRootKinds : public ::testing::TestWithParam<int> {};

TEST_P(ParRootKinds, RepeatsWithOneWorkerKind) {
  for (const char *name : {"p0201", "misc03", "enigma"}) {
    for (int threads : {2, 4}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(threads) + " threads");
      const std::vector<std::pair<int, int>> params = {{2138, GetParam()}};
      const miplib3::DetRun a = miplib3::det_solve(name, threads, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
      const miplib3::DetRun b = miplib3::det_solve(name, threads, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
      miplib3::expect_same_run(a, b);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hidden2138, ParRootKinds, ::testing::Values(8, 2, 4));

}  // namespace
