// Parallel root and before-LP workers at four threads: every small MIPLIB 3
// model ends at its optimum or a consistent limit status, and with hidden
// 2138 at 8 (root-cut worker only), 2 (b&c worker only) or 4 (feasibility
// worker only) deterministic runs at 2, 3 and 4 threads repeat; the b&c
// worker on teams of its own exchanges with the root.
#include <algorithm>
#include <cmath>
#include <string>

#include "mip/miplib3_check.h"
#include "mip/miplib3_runs.h"
#include "zelvo/mip/mipparroot.h"

namespace {

class ParRootMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(ParRootMiplib3, NoneWrongAtFourThreads) { miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 4); }

INSTANTIATE_TEST_SUITE_P(Models, ParRootMiplib3, ::testing::ValuesIn(miplib3::kSmallModelsQuick), miplib3::case_name);

class ParRootKinds : public ::testing::TestWithParam<int> {};

TEST_P(ParRootKinds, RepeatsWithOneWorkerKind) {
  for (const char *name : {"p0201", "misc03", "enigma"}) {
    for (int threads : {2, 3, 4}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(threads) + " threads");
      const std::vector<std::pair<int, int>> params = {{2138, GetParam()}};
      const miplib3::DetRun a = miplib3::det_solve(name, threads, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
      const miplib3::DetRun b = miplib3::det_solve(name, threads, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
      miplib3::expect_same_run(a, b);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hidden2138, ParRootKinds, ::testing::Values(8, 2, 4));

// The feasibility worker alone (hidden 2138 at 4, no before-LP stages so
// that the root starts without an incumbent) by its flags: the default
// (0 reads as 63), local search alone with its early end (0x29), the
// zero-objective sub-solve alone (0x6), the sub-solve on the true
// objective repeated at each solution (0x4) and doubled work with both
// phases (0x1c). misc03 is pure 0-1 after presolve, so the local search
// runs; every form ends at the optimum and repeats.
TEST(ParRootFeasFlags, EveryFormEndsAtTheOptimumAndRepeats) {
  for (int flags : {0, 0x29, 0x6, 0x4, 0x1c}) {
    SCOPED_TRACE("2209 = " + std::to_string(flags));
    const std::vector<std::pair<int, int>> params = {{2138, 4}, {2149, -1}, {2209, flags}};
    const miplib3::DetRun a = miplib3::det_solve("misc03", 4, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
    const miplib3::DetRun b = miplib3::det_solve("misc03", 4, 20000, params, [](ZLVENVptr, ZLVLPptr) {});
    EXPECT_EQ(a.stat, 101);
    EXPECT_NEAR(a.obj, 3360, 1e-6);
    miplib3::expect_same_run(a, b);
  }
}

// The b&c worker alone (hidden 2138 at 2) at three and five threads,
// started with two and four threads and searching on one: each model ends
// at its optimum within the gap, two runs repeat with the worker's
// exchanges (on bell5 the worker outlives the master's last exchange), no
// event comes from a team; over the models the worker exchanges and the
// master takes points or bounds from the exchange.
TEST(ParRootBcTeamMiplib3, WorkersEndAtTheOptimumRepeatAndExchange) {
  int64_t syncs = 0, master_takes = 0;
  for (const char *name : {"p0201", "lseu", "bell5", "misc03", "vpm2", "rgn"}) {
    for (int threads : {3, 5}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(threads) + " threads");
      const std::vector<std::pair<int, int>> params = {{2138, 2}};
      MipParRootCounts c{}, d{};
      mipparroot_counts_reset();
      const miplib3::DetRun a =
          miplib3::det_solve(name, threads, 20000, params, [&](ZLVENVptr, ZLVLPptr) { mipparroot_counts(&c); });
      mipparroot_counts_reset();
      const miplib3::DetRun b =
          miplib3::det_solve(name, threads, 20000, params, [&](ZLVENVptr, ZLVLPptr) { mipparroot_counts(&d); });
      miplib3::expect_same_run(a, b);
      // The worker's exchanges that came before the master's last one
      // repeat with the run.
      EXPECT_EQ(c.bc_syncs, d.bc_syncs);
      EXPECT_EQ(c.bc_points, d.bc_points);
      EXPECT_TRUE(a.stat == 101 || a.stat == 102) << a.stat;
      const double opt = zelvo_test::known_optimum("miplib3", name);
      EXPECT_LE(std::fabs(a.obj - opt), 1e-4 * std::max(1.0, std::fabs(opt)) + 1e-6) << a.obj << " vs " << opt;
      EXPECT_EQ(c.bc_threads, threads - 1);
      syncs += c.bc_syncs;
      master_takes += c.master_points + c.master_bounds;
    }
  }
  EXPECT_GT(syncs, 0);
  EXPECT_GT(master_takes, 0);
}

}  // namespace
