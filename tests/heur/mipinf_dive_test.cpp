// The rounding dive with proof cuts learns one cut per round on
// independent packing blocks and stops after 100 rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipinf.h"

namespace {

class ProofDiveRounds : public heurfix::NodeLpTest {};

// B blocks of three binaries with 2a + 2b + 2c <= 3 and profits 1.2, 1.1,
// 1.0: the LP takes a = 1, b = 0.5 in every block, rounding b up fails,
// and the proof row of one block gives its cover cut a + b + c <= 1, so
// each round learns exactly one cut. With B < 100 round B + 1 sees the
// integral point (a = 1 everywhere, objective -1.2 B), offers it and its
// fixed LP is feasible; from B = 100 on the 100 rounds are spent on
// learning and the dive stops with 100 cuts and no solution.
TEST_F(ProofDiveRounds, StopsAfterAHundredLearningRounds) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 2), 0);
  for (int blocks : {10, 99, 100, 101, 120}) {
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    bruteforce::Mip m;
    for (int b = 0; b < blocks; ++b) {
      for (int q = 0; q < 3; ++q) {
        m.obj.push_back(-1.2 + 0.1 * q);
        m.lb.push_back(0);
        m.ub.push_back(1);
        m.ctype += 'B';
      }
      m.rows.push_back({'L', 3, 0, {3 * b, 3 * b + 1, 3 * b + 2}, {2, 2, 2}});
    }
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "blocks"));
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &state->cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, state->cutpool1, 1), 0);
    const LpState before = lp_state(handle, node);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(mipinf_heuristic(env, state, lp, node, nullptr, md, record, &found, &obj, 0), 0);
    const LpState after = lp_state(handle, node);
    const int learned = std::min(blocks, 100);
    EXPECT_EQ(after.rows - before.rows, learned);
    EXPECT_EQ(mipcpool_livecount(state->cutpool1), learned);
    // The node LP keeps its bounds within the global ones (the found
    // solution closes the gap and fixes the columns globally).
    for (int j = 0; j < m.cols(); ++j) {
      EXPECT_EQ(after.lb[size_t(j)], std::max(before.lb[size_t(j)], state->glb[j])) << "column " << j;
      EXPECT_EQ(after.ub[size_t(j)], std::min(before.ub[size_t(j)], state->gub[j])) << "column " << j;
    }
    EXPECT_EQ(after.obj, before.obj);
    if (blocks < 100) {
      EXPECT_EQ(found, 1);
      EXPECT_NEAR(obj, -1.2 * blocks, 1e-6);
    } else {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(obj, 1e75);
    }
  }
}

}  // namespace
