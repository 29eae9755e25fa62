// The rounding dive with proof cuts learns one cut per round on
// independent packing blocks and stops after 100 rounds; the cuts it
// learns stay in the node LP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "heur/heur_lpstate.h"
#include "heur_nodelp.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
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

// The dive's cuts go through the pool into the node LP and stay there
// after the dive: unlike the bound changes of its rounds, which the
// restore undoes, they are globally valid rows the next node LP solve
// keeps. On four blocks the node LP ends with the model's rows unchanged
// and one appended row per block, each the pool's cut of that block,
// valid at every feasible point and violated by the node LP point of the
// start.
TEST_F(ProofDiveRounds, LearnedCutsStayInTheNodeLp) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 2), 0);
  const int blocks = 4, n = 3 * blocks;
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
  std::vector<double> x0(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, node, x0.data(), 0, n - 1), 0);
  const LpState before = lp_state(handle, node);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(mipinf_heuristic(env, state, lp, node, nullptr, md, record, &found, &obj, 0), 0);
  EXPECT_EQ(found, 1);
  const LpState after = lp_state(handle, node);
  ASSERT_EQ(after.rows, before.rows + blocks);
  EXPECT_EQ(mipcpool_livecount(state->cutpool1), blocks);
  EXPECT_EQ(after.obj, before.obj);
  // The rows, the model's first.
  ZLVNNZ nz = 0, surplus = 0;
  std::vector<ZLVNNZ> beg(size_t(after.rows));
  std::vector<int> ind(size_t(n * after.rows));
  std::vector<double> val(ind.size()), rhs(size_t(after.rows));
  std::vector<char> sense(size_t(after.rows));
  ASSERT_EQ(ZLVgetrows(handle, node, &nz, beg.data(), ind.data(), val.data(), ZLVNNZ(ind.size()), &surplus, 0,
                       after.rows - 1),
            0);
  ASSERT_EQ(ZLVgetrhs(handle, node, rhs.data(), 0, after.rows - 1), 0);
  ASSERT_EQ(ZLVgetsense(handle, node, sense.data(), 0, after.rows - 1), 0);
  std::vector<int> cut_of_block(size_t(blocks), 0);
  for (int i = 0; i < after.rows; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const ZLVNNZ b = beg[size_t(i)], e = i + 1 < after.rows ? beg[size_t(i) + 1] : nz;
    std::vector<double> a(size_t(n), 0.0);
    for (ZLVNNZ p = b; p < e; ++p) a[size_t(ind[size_t(p)])] = val[size_t(p)];
    if (i < before.rows) {
      EXPECT_EQ(sense[size_t(i)], 'L');
      EXPECT_EQ(rhs[size_t(i)], 3.0);
      for (int j = 0; j < n; ++j) EXPECT_EQ(a[size_t(j)], j / 3 == i ? 2.0 : 0.0) << "column " << j;
      continue;
    }
    // A cut: over one block, as a row a x <= r (or >=), violated at x0.
    ASSERT_NE(sense[size_t(i)], 'E');
    const double sg = sense[size_t(i)] == 'G' ? -1.0 : 1.0;
    int block = -1;
    double act0 = 0;
    for (int j = 0; j < n; ++j) {
      if (a[size_t(j)] == 0.0) continue;
      if (block < 0) block = j / 3;
      EXPECT_EQ(j / 3, block) << "a cut over two blocks";
      act0 += sg * a[size_t(j)] * x0[size_t(j)];
    }
    ASSERT_GE(block, 0);
    ++cut_of_block[size_t(block)];
    EXPECT_GT(act0, sg * rhs[size_t(i)] + 1e-6) << "the start point satisfies the cut";
    // Valid at every feasible point of its block (at most one column of
    // it at one).
    for (int mask = 0; mask < 8; ++mask) {
      if (__builtin_popcount(unsigned(mask)) > 1) continue;
      double act = 0;
      for (int q = 0; q < 3; ++q) act += sg * a[size_t(3 * block + q)] * ((mask >> q) & 1);
      EXPECT_LE(act, sg * rhs[size_t(i)] + 1e-9) << "point " << mask;
    }
  }
  for (int b = 0; b < blocks; ++b) EXPECT_EQ(cut_of_block[size_t(b)], 1) << "block " << b;
}

// The dive's column arrays come from the worker's scratch: a worker that
// cannot lend them gets 1001 and the node LP as it was; lent again, the
// same dive learns its cuts.
TEST_F(ProofDiveRounds, MissingWorkArraysGiveOutOfMemory) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, 2), 0);
  bruteforce::Mip m;
  for (int b = 0; b < 2; ++b) {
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
  MipWorkerContext *w = md->worker;
  ASSERT_NE(w, nullptr);
  void *cache = w->scratch;
  w->scratch = nullptr;
  int found = -1;
  double obj = 0;
  const int st = mipinf_heuristic(env, state, lp, node, nullptr, md, record, &found, &obj, 0);
  w->scratch = cache;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(found, 0);
  const LpState after = lp_state(handle, node);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.lb, before.lb);
  EXPECT_EQ(after.ub, before.ub);
  EXPECT_EQ(mipcpool_livecount(state->cutpool1), 0);
  ASSERT_EQ(mipinf_heuristic(env, state, lp, node, nullptr, md, record, &found, &obj, 0), 0);
  EXPECT_EQ(lp_state(handle, node).rows, before.rows + 2);
}

}  // namespace
