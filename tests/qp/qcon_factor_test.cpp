// Factor of a quadratic constraint's Q: heads of the cone's negative part,
// the factor columns, and the caller's arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpfact.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Fixture for socpfact_factor on constraints that belong to no problem: make builds them in the
// fixture's own block, and colmap and count play the caller's arrays, one entry for each of the
// variables 0 to 5. The -7 in colmap marks entries the call did not write; count must be all zero
// again after each call.
class QconFactor : public QpEnvLpTest {
 protected:
  QconFactor() : QpEnvLpTest("qf") {}
  void TearDown() override {
    // The block is not attached to lp, so it is released here, ahead of the base class's teardown.
    // It is still null in a test that never calls make.
    socpload_freeqconstrlist(env, &block);
    QpEnvLpTest::TearDown();
  }
  // Appends a constraint with no linear part and returns the newest record. The block owns it, so
  // the caller must not free it; further calls add to the same block.
  QConstr *make(const std::vector<int> &r, const std::vector<int> &c,
                const std::vector<double> &v) {
    if (block == nullptr) block = qcon_newblock(env);
    EXPECT_EQ(qcon_create(env, block, 0, 0, int64_t(v.size()), 'L', 0, nullptr, nullptr, r.data(),
                          c.data(), v.data(), nullptr),
              0);
    return block->records[block->count - 1];
  }
  QConstrBlock *block = nullptr;
  std::vector<int32_t> colmap = std::vector<int32_t>(6, -7);
  std::vector<int64_t> count = std::vector<int64_t>(6, 0);
};

// Column p of the factor as (position, value) with the head answer.
struct Column {
  // Position of the partner column, or q->order when the column has no head.
  int64_t head;
  std::vector<int32_t> rows;
  std::vector<double> vals;
};
// Reads one column through socpfact_getcolumn, which fills buf with the values but only points
// rows at the indices; both are copied, so the result outlives q's factor.
Column column(const QConstr *q, int32_t p) {
  std::vector<double> buf(size_t(q->order) + 1);
  int32_t n = 0;
  const int32_t *rows = nullptr;
  Column c;
  c.head = socpfact_getcolumn(q, p, &n, &rows, buf.data(), nullptr);
  c.rows.assign(rows, rows + n);
  c.vals.assign(buf.begin(), buf.begin() + n);
  return c;
}

// Maps a variable to its position in the factor by linear search, or -1 if the constraint does not
// hold it. Tests use it so as not to assume a column order.
int32_t position_of(const QConstr *q, int32_t col) {
  for (int32_t p = 0; p < q->order; ++p)
    if (q->factorcols[p] == col) return p;
  return -1;
}

TEST_F(QconFactor, DiagonalConeHasNoHeads) {
  // x1^2 + x2^2 - x3^2: factored as stored, every column ordinary.
  QConstr *q = make({1, 2, 3}, {1, 2, 3}, {1, 1, -1});
  ASSERT_EQ(socpfact_factor(env, q, 5, colmap.data(), count.data(), 1.0), 0);
  EXPECT_EQ(q->order, 3);
  EXPECT_EQ(q->headmap, nullptr);
  for (int32_t p = 0; p < 3; ++p) {
    const Column c = column(q, p);
    EXPECT_EQ(c.head, 3);
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(std::fabs(c.vals[0]), 1.0);
  }
  EXPECT_EQ(colmap[1], 0);
  EXPECT_EQ(colmap[2], 1);
  EXPECT_EQ(colmap[3], 2);
  EXPECT_EQ(colmap[0], -7);  // untouched
  for (int64_t v : count) EXPECT_EQ(v, 0);
  // A second call does nothing, tag and scale included.
  EXPECT_EQ(socpfact_factor(env, q, 9, colmap.data(), count.data(), 2.0), 0);
  EXPECT_EQ(q->tag, 5);
  EXPECT_EQ(q->scale, 1.0);
}

TEST_F(QconFactor, LoneProductBecomesTwoHeads) {
  // x1^2 + x2^2 - 2 x3 x4: x3 and x4 head each other, diagonals 1.
  QConstr *q = make({1, 2, 4}, {1, 2, 3}, {1, 1, -2});
  // The coefficient -2 stands for two symmetric entries of -1 each, which is why both head columns
  // read -1 below.
  ASSERT_EQ(socpfact_factor(env, q, 0, colmap.data(), count.data(), 1.0), 0);
  ASSERT_EQ(q->order, 4);
  ASSERT_NE(q->headmap, nullptr);
  const int32_t p3 = position_of(q, 3), p4 = position_of(q, 4);
  ASSERT_GE(p3, 0);
  ASSERT_GE(p4, 0);
  const Column c3 = column(q, p3), c4 = column(q, p4);
  EXPECT_EQ(c3.head, p4);
  EXPECT_EQ(c4.head, p3);
  EXPECT_DOUBLE_EQ(c3.vals[0], -1.0);
  EXPECT_DOUBLE_EQ(c4.vals[0], -1.0);
  EXPECT_EQ(column(q, position_of(q, 1)).head, 4);
  for (int64_t v : count) EXPECT_EQ(v, 0);
  EXPECT_EQ(q->fullrow, nullptr);  // work data released
}

TEST_F(QconFactor, SharedNegativeSquareIsNoHead) {
  // -x3^2 + x1 x3 + 2 x1^2: x3's square shares its column with a product.
  QConstr *q = make({3, 3, 1}, {3, 1, 1}, {-1, 1, 2});
  ASSERT_EQ(socpfact_factor(env, q, 0, colmap.data(), count.data(), 1.0), 0);
  ASSERT_NE(q->headmap, nullptr);
  // Here headmap exists, unlike in the purely diagonal case, yet each column answers q->order,
  // meaning no head.
  for (int32_t p = 0; p < q->order; ++p) EXPECT_EQ(column(q, p).head, q->order);
}

TEST_F(QconFactor, FactorOfSeveralWorkersKeepsItsColumnsAndDropsItsWorkAreas) {
  // 2 x1^2 + x1 x2 + 3 x2^2 + x5^2 - 2 x3 x4, factored for 1 and 4 workers.
  const std::vector<int> r{1, 2, 2, 5, 4}, c{1, 1, 2, 5, 3};
  const std::vector<double> v{2, 1, 3, 1, -2};
  std::vector<std::vector<Column>> cols;
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    QConstr *q = make(r, c, v);
    ASSERT_EQ(socpfact_factor(env, q, 0, colmap.data(), count.data(), 1.0), 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
    const SparseFactor *f = q->factor;
    EXPECT_EQ(f->nthreads, threads);
    EXPECT_EQ(f->workspace, nullptr);
    EXPECT_EQ(f->posspace, nullptr);
    EXPECT_EQ(f->pivots, nullptr);
    ASSERT_NE(f->perm, nullptr);
    ASSERT_NE(f->iperm, nullptr);
    std::vector<Column> byvar(6);
    // Filed by variable, so the comparison does not depend on the positions a run chose. Variable
    // 0 is in no term; its entry stays empty with head 0 in both runs.
    for (int32_t p = 0; p < q->order; ++p) byvar[size_t(q->factorcols[p])] = column(q, p);
    cols.push_back(byvar);
  }
  for (size_t j = 0; j < 6; ++j) {
    EXPECT_EQ(cols[0][j].vals, cols[1][j].vals) << j;
    // The order is 5 (variables 1 to 5), so head 5 means none. Only having a head or not is
    // compared, because a head is a position and may differ between runs.
    EXPECT_EQ(cols[0][j].head == 5, cols[1][j].head == 5) << j;
  }
}

// Every failed allocation answers 1001, leaks nothing once the record's
// factor data are released, clears the count array again and puts the
// memory emphasis back.
TEST_F(QconFactor, FailedAllocationsLeaveTheCallersArraysAndSettings) {
  QConstr *q = make({1, 2, 2, 5, 4}, {1, 1, 2, 5, 3}, {2, 1, 3, 1, -2});
  ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, 1);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 2);
  Allocator *saved = env->allocator;
  // The record is built beforehand with the normal allocator, so the sweep fails only allocations
  // made by the factorization.
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    const int st = socpfact_factor(env, q, 0, colmap.data(), count.data(), 1.0);
    if (st == 0) {
      EXPECT_NE(column(q, 0).rows.size(), 0u);
    }
    // Work data and factor are released while env still uses the sweep's allocator, which supplied
    // them. This also returns q to an unfactored state; otherwise the next call would find a
    // factor and do nothing.
    socpfact_freework(env, q);
    socpfact_freefactor(env, q);
    env->allocator = saved;
    int emphasis = 0;
    ZLVgetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, &emphasis);
    EXPECT_EQ(emphasis, 1);
    for (int64_t v : count) EXPECT_EQ(v, 0);
    return st;
  });
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 0);
  ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, 0);
  EXPECT_GT(runs, 10);
}

// The constraint is added to lp itself, since ZLVdelcols reaches only constraints of the problem,
// not the fixture's block.
TEST_F(QconFactor, ColumnDeletionDropsTheFactor) {
  ZLVLP *p = lp;
  const double lb[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(ZLVnewcols(env, lp, 6, nullptr, lb, nullptr, nullptr, nullptr), 0);
  const int r[2] = {1, 2}, c[2] = {1, 2};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 1, 'L', nullptr, nullptr, r, c, v, nullptr), 0);
  QConstr *q = p->qcdata->records[0];
  ASSERT_EQ(socpfact_factor(env, q, 3, colmap.data(), count.data(), 1.0), 0);
  ASSERT_NE(q->factor, nullptr);
  // Column 0 is in no term, but deleting it shifts the others down: quadrow[0] goes from 1 to 0.
  // The factor refers to the old numbering, so it is dropped, and order and tag return to -1.
  ASSERT_EQ(ZLVdelcols(env, lp, 0, 0), 0);
  EXPECT_EQ(q->factor, nullptr);
  EXPECT_EQ(q->order, -1);
  EXPECT_EQ(q->tag, -1);
  EXPECT_EQ(q->quadrow[0], 0);
}

}  // namespace
