/*
 * Checks the kernels for two kinds of sparse vector, a dense array with a list of its nonzero
 * positions and a packed list of index/value pairs, and the column combination built on the packed
 * kind. The helper structs own the storage and hand the kernels a view into it, so a view holds
 * only while its helper stays in place. Many checks compare the exact DetClock count as well as
 * the numbers, so a changed choice between list pass and dense pass fails even when the values
 * stay right.
 */
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/sparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// A dense indexed vector of dim positions with the given nonzero list.
struct DVec {
  std::vector<int32_t> idx;
  std::vector<double> val;
  DenseIndexedVec v{};
  // The extra slot gives both arrays an element even for dim 0. The view points into this object's
  // own vectors, so a copied DVec would still refer to the original's storage.
  DVec(int32_t dim, int32_t nnz) : idx(dim + 1), val(dim + 1, 0.0) {
    v = {dim, nnz, idx.data(), val.data()};
    for (int32_t k = 0; k < nnz; ++k) {
      idx[k] = 7 * k % dim;  // distinct positions for dim 30
      val[idx[k]] = k + 1.0;
    }
  }
};

TEST(DenseIndexedVec, ClearChoosesPassAndCharges) {
  struct Case {
    int32_t dim, nnz;
    // Expected charge: one unit per position for the dense pass, two per listed entry otherwise.
    // With dim 30, ten entries already go dense (30), nine use the list (18), and a negative nnz,
    // meaning the list is unknown, forces the dense pass.
    uint64_t work;
  } cases[] = {{30, 10, 30}, {30, 9, 18}, {30, -1, 30}, {30, 0, 0}, {0, -1, 0}};
  for (const Case &c : cases) {
    DVec d(c.dim, c.nnz > 0 ? c.nnz : 0);
    // The constructor was given 0 in place of a negative count, so the real one is set here.
    d.v.nnz = c.nnz;
    if (c.nnz < 0 && c.dim > 0) d.val[c.dim - 1] = 7;  // unlisted value, zeroed by the dense pass
    DetClock clk{};
    sparse_dvec_clear(&d.v, &clk);
    EXPECT_EQ(clk.count, c.work) << c.dim << "/" << c.nnz;
    EXPECT_EQ(d.v.nnz, 0);
    for (int32_t p = 0; p < c.dim; ++p) ASSERT_EQ(d.val[p], 0.0);
  }
}

TEST(DenseIndexedVec, DensityRulesPerOperation) {
  // dim 30, nnz 21: 21/2 = 10 >= 30/3 = 10 for sums of squares and scaled
  // additions (dense), but not > for additions (list).
  DVec d(30, 21);
  std::vector<double> y(30, 0.0);
  auto run = [&](auto fn) {
    DetClock clk{};
    fn(&clk);
    return clk.count;
  };
  // Charges seen here are 2 per position for a dense addition (60) and 3 per entry for a list
  // addition (63), so each number tells which pass ran.
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_axpy_into(y.data(), &d.v, c, 2.0); }), 60u);
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_add_into(y.data(), &d.v, c); }), 63u);
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_add_abs_into(y.data(), &d.v, c); }), 63u);
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_sumsq(&d.v, c); }), 30u);
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_maxabs(&d.v, c); }), 30u);  // 21 > 15
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_dot_dense(&d.v, y.data(), c); }), 63u);
  // The copy first zeroes all 30 positions and then scatters 21 entries at 3 units each, so it
  // wipes what the additions left in y.
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_copy_to_dense(y.data(), &d.v, c); }), 30u + 63u);
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_scale(&d.v, c, 1.0); }), 42u);
  // Values agree with a plain computation: y = 2v + v + |v| then y := v.
  double ss = 0;
  for (int k = 0; k < 21; ++k) ss += (k + 1.0) * (k + 1.0);
  EXPECT_EQ(sparse_dvec_sumsq(&d.v, detmt_dummy_clock()), ss);
  EXPECT_EQ(sparse_dvec_maxabs(&d.v, detmt_dummy_clock()), 21.0);
  for (int32_t p = 0; p < 30; ++p) ASSERT_EQ(y[p], d.val[p]);
  d.v.nnz = -1;  // unknown list: dense everywhere
  EXPECT_EQ(run([&](DetClock *c) { sparse_dvec_add_into(y.data(), &d.v, c); }), 60u);
  // y held v and the dense addition made it 2v, so the product is twice the sum of squares: 2 *
  // 3311 = 6622. All terms are small integers, so exact comparison is sound.
  EXPECT_EQ(sparse_dvec_dot_dense(&d.v, y.data(), detmt_dummy_clock()), 2 * ss);
}

TEST(DenseIndexedVec, ListRangeAndPartition) {
  std::vector<int32_t> idx(10);
  std::vector<double> val(10, 0.0);
  DenseIndexedVec v{10, 0, idx.data(), val.data()};
  // Negative zero compares equal to zero and must not be listed.
  val[6] = -0.0;
  val[7] = 3;
  DetClock clk{};
  sparse_dvec_list_range(&v, 5, 8, &clk);
  EXPECT_EQ(v.nnz, 1);
  EXPECT_EQ(idx[0], 7);
  EXPECT_EQ(clk.count, 8u + 1u);
  val[8] = NAN;  // NaN counts as nonzero
  // The second call appends to the list left by the first: position 7 is kept and 8 is added.
  sparse_dvec_list_range(&v, 8, 9, &clk);
  EXPECT_EQ(v.nnz, 2);

  int32_t list[] = {0, 1, 2, 3, 4, 5};
  int32_t flag[] = {1, 0, 1, 0, 0, 1};
  DenseIndexedVec w{6, 6, list, val.data()};
  DetClock c2{};
  // The flag array is indexed by position, not by list slot. Positions 0, 2 and 5 are flagged, so
  // the result is 3 and they fill the front of the list; the order inside each group is not
  // checked.
  EXPECT_EQ(sparse_dvec_partition_by_flag(&w, flag, &c2), 3);
  for (int k = 0; k < 3; ++k) EXPECT_NE(flag[list[k]], 0) << k;
  for (int k = 3; k < 6; ++k) EXPECT_EQ(flag[list[k]], 0) << k;
  DenseIndexedVec e{6, 0, list, val.data()};
  DetClock c3{};
  EXPECT_EQ(sparse_dvec_partition_by_flag(&e, flag, &c3), 0);
  EXPECT_EQ(c3.count, 0u);
}

TEST(DenseIndexedVec, AllocAttachAndFailures) {
  DenseIndexedVec v{};
  ASSERT_EQ(sparse_dvec_alloc(nullptr, &v, 0), 0);
  EXPECT_EQ(v.dim, 0);
  EXPECT_EQ(v.nnz, 0);
  // Even a vector of dimension 0 has a readable first value, equal to zero.
  EXPECT_EQ(v.values[0], 0.0);
  sparse_dvec_free(nullptr, &v);
  EXPECT_EQ(v.values, nullptr);
  EXPECT_EQ(sparse_dvec_alloc(nullptr, &v, -1), 1001);
  EXPECT_EQ(v.dim, 0);
  EXPECT_EQ(v.indices, nullptr);

  // For five positions the index area takes 32 bytes and the value area 48; the values therefore
  // start at byte 32 of an attached block.
  EXPECT_EQ(sparse_dvec_bytes(5), 32 + 48);
  std::vector<double> block(16, 9.0);
  sparse_dvec_attach(&v, block.data(), 5);
  // Attaching leaves the old contents (9.0 here) in place, so the list is marked unknown. The
  // first clear must then sweep all 5 positions; the second finds an empty list and adds no
  // charge.
  EXPECT_EQ(v.nnz, -1);
  EXPECT_EQ(reinterpret_cast<char *>(v.values) - reinterpret_cast<char *>(block.data()), 32);
  DetClock clk{};
  sparse_dvec_clear(&v, &clk);
  EXPECT_EQ(clk.count, 5u);
  sparse_dvec_clear(&v, &clk);
  EXPECT_EQ(clk.count, 5u);
  sparse_dvec_set(&v, 3, 2.5);
  EXPECT_EQ(v.nnz, 1);

  // The callback returns 0 when both allocations work, the status when a failed one left its
  // record empty, and -1 when a failed one left pointers or a dimension behind.
  zelvo_test::failalloc_sweep([](Allocator *a) {
    ZLVENV env{};
    env.allocator = a;
    DenseIndexedVec d{};
    int st = sparse_dvec_alloc(&env, &d, 100);
    if (st != 0) return (d.indices == nullptr && d.values == nullptr && d.dim == 0) ? st : -1;
    SparseVec s{};
    st = sparse_vec_alloc(&env, &s, 50);
    // Freed before the second status is looked at, so that d is released on both paths.
    sparse_dvec_free(&env, &d);
    if (st != 0) return (s.indices == nullptr && s.values == nullptr) ? st : -1;
    sparse_vec_free(&env, &s);
    return 0;
  });
}

struct SVec {
  std::vector<int32_t> idx;
  std::vector<double> val;
  SparseVec v{};
  SVec(std::vector<int32_t> i, std::vector<double> x) : idx(i), val(x) {
    // The spare slots leave room to grow. Resizing can move the storage, so the view is built only
    // afterwards, with the count taken from the arguments rather than from the enlarged vectors.
    idx.resize(idx.size() + 4);
    val.resize(val.size() + 4);
    v = {int32_t(i.size()), idx.data(), val.data()};
  }
  std::vector<int32_t> indices() const { return {idx.begin(), idx.begin() + v.count}; }
  std::vector<double> values() const { return {val.begin(), val.begin() + v.count}; }
};

TEST(SparseVec, DropSmallKeepsOrderAndCharges) {
  SVec s({0, 1, 2, 3, 4}, {1, 0.5, -2, 0.1, 3});
  double mn = 0;
  DetClock clk{};
  // An entry survives only if its absolute value exceeds the threshold: 0.5 itself goes, as does
  // 0.1. The result is the largest absolute value kept (3) and mn receives the smallest (1).
  EXPECT_EQ(sparse_vec_drop_small(&s.v, &mn, &clk, 0.5), 3.0);
  EXPECT_EQ(mn, 1.0);
  EXPECT_EQ(s.values(), (std::vector<double>{1, -2, 3}));
  EXPECT_EQ(s.indices(), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(clk.count, 5u + 1u + 12u);
  DetClock c2{};
  EXPECT_EQ(sparse_vec_drop_small(&s.v, nullptr, &c2, 0.5), 3.0);  // nothing removed
  EXPECT_EQ(c2.count, 15u);
  SVec e({}, {});
  EXPECT_EQ(sparse_vec_drop_small(&e.v, &mn, &c2, 0.5), 0.0);
  // With no entries the minimum is still written: 1e75 replaces the 1.0 from the first call.
  EXPECT_EQ(mn, 1e75);
}

TEST(SparseVec, DeleteRangeRemapAndQueries) {
  SVec s({1, 4, 6, 3, 9}, {10, 40, 60, 30, 90});
  DetClock clk{};
  // Both ends of the range are deleted, so 3..5 removes indices 4 and 3, and higher indices move
  // down by three: 6 becomes 3 and 9 becomes 6. The entries need not be sorted.
  sparse_vec_delete_range(&s.v, 3, 5, &clk);
  EXPECT_EQ(s.indices(), (std::vector<int32_t>{1, 3, 6}));
  EXPECT_EQ(s.values(), (std::vector<double>{10, 60, 90}));
  EXPECT_EQ(clk.count, 5u + 12u);

  int32_t map1[] = {0, 0, 0, -1, 0, 0, 0};
  int32_t map2[] = {0, 11, 0, 0, 0, 0, 16};
  // A -1 in the first map drops the entry, here index 3. The others take their new index from the
  // second map: 1 becomes 11 and 6 becomes 16.
  sparse_vec_remap(&s.v, map1, map2, &clk);
  EXPECT_EQ(s.indices(), (std::vector<int32_t>{11, 16}));
  EXPECT_EQ(s.values(), (std::vector<double>{10, 90}));

  DetClock q{};
  EXPECT_EQ(sparse_vec_max_index(&s.v, &q), 16);
  EXPECT_EQ(sparse_vec_maxabs(&s.v, &q), 90.0);
  EXPECT_EQ(sparse_vec_sumsq(&s.v, &q), 100.0 + 8100.0);
  std::vector<double> y(20, 1.0);
  EXPECT_EQ(sparse_vec_dot_dense(&s.v, y.data(), &q), 100.0);
  sparse_vec_axpy_into(y.data(), &s.v, &q, 2.0);
  EXPECT_EQ(y[11], 21.0);
  sparse_vec_add_into(y.data(), &s.v, &q);
  sparse_vec_scatter(y.data(), &s.v, &q);
  // Before the scatter y[16] is 1 + 2 * 90 + 90 = 271, so 90 shows that scatter overwrites instead
  // of adding.
  EXPECT_EQ(y[16], 90.0);
  EXPECT_EQ(q.count, 3u * 2 + 4u * 3 * 2);  // three queries of count, four of 3 count
}

TEST(SparseVec, StorageAndSmallOps) {
  EXPECT_EQ(sparse_vec_bytes(3), 16 + 32);
  EXPECT_EQ(sparse_vec_bytes_ext(3), 16 + 48);
  SparseVec v{};
  ASSERT_EQ(sparse_vec_alloc(nullptr, &v, 4), 0);
  sparse_vec_set_unit(&v, 7);
  sparse_vec_append(&v, 2, -3.0);
  sparse_vec_append(&v, 5, 4.0);
  // Removal fills the hole with the last entry, so (5, 4.0) moves to slot 0 and the order is not
  // kept.
  sparse_vec_remove_at(&v, 0);
  EXPECT_EQ(v.count, 2);
  EXPECT_EQ(v.indices[0], 5);
  EXPECT_EQ(v.values[0], 4.0);
  SparseVec w{};
  ASSERT_EQ(sparse_vec_alloc(nullptr, &w, 4), 0);
  DetClock clk{};
  sparse_vec_copy(&w, &v, &clk);
  EXPECT_EQ(w.count, 2);
  EXPECT_EQ(clk.count, 6u);
  sparse_vec_scale(&w, &clk, 0.5);
  EXPECT_EQ(w.values[1], -1.5);
  sparse_vec_free(nullptr, &v);
  sparse_vec_free(nullptr, &w);
  sparse_vec_free(nullptr, nullptr);
  EXPECT_EQ(sparse_vec_alloc(nullptr, &v, -2), 1001);

  // Extended variant: 80-bit values in 16-byte slots.
  alignas(16) unsigned char block[64];
  sparse_vec_attach_ext(&v, block, 2);
  // The view's value pointer is typed for double, so extended values must be reached through a
  // cast; plain indexing would use the wrong stride.
  long double *ev = reinterpret_cast<long double *>(v.values);
  v.indices[0] = 0;
  ev[0] = -2.5L;
  v.count = 1;
  EXPECT_EQ(sparse_vec_maxabs_ext(&v, &clk), 2.5);
  SparseVec d{};
  int32_t di[] = {1};
  double dv[] = {3.0};
  d = {1, di, dv};
  long double y[2] = {0.0L, 1.0L};
  sparse_vec_axpy_into_ext(y, &d, &clk, 1.0 / 3.0);
  // The factor is rounded to double before the call, so the expected value widens that rounded
  // factor and does not compute 1/3 in long double.
  EXPECT_EQ(y[1], static_cast<long double>(1.0 / 3.0) * 3.0L + 1.0L);
}

// Two structural columns over three rows, and slack columns for rows 0
// (<=, +1) and 2 (>=, -1).
struct Matrix {
  int64_t beg[2] = {0, 3};
  int64_t end[2] = {2, 5};  // a gap after column 0
  // The -7 lies in the gap between the columns. Code that took the start of column 1 as the end of
  // column 0 would pick up this invalid row.
  int32_t ind[5] = {0, 2, -7, 1, 2};
  double val[5] = {1.5, 2.0, 0.0, -1.0, 4.0};
  // Slack columns are numbered after the structural ones: column 2 + k is the slack with row
  // srow[k] and coefficient scoef[k].
  int32_t srow[2] = {0, 2};
  double scoef[2] = {1.0, -1.0};
  LpData d{};
  ZLVLP lp{};
  Matrix() {
    d.wcols = 2;
    d.matbeg = beg;
    d.matend = end;
    d.matind = ind;
    d.matval = val;
    d.slack_rows = srow;
    d.slack_coef = scoef;
    lp.lpdata = &d;
  }
};

TEST(SparseVec, ColumnViewsOfTheWorkingMatrix) {
  Matrix m;
  SparseVec c{};
  sparse_get_column(&m.lp, 1, &c);
  EXPECT_EQ(c.count, 2);
  // The view points straight into the matrix arrays, so writing through it would change the
  // matrix.
  EXPECT_EQ(c.indices, m.ind + 3);
  sparse_get_column(&m.lp, 2, &c);  // the structural count: first slack column
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.indices[0], 0);
  EXPECT_EQ(c.values[0], 1.0);
  sparse_get_column(&m.lp, 3, &c);
  EXPECT_EQ(c.indices[0], 2);
  EXPECT_EQ(c.values[0], -1.0);

  // -(2 col0 + 1 col1 + 3 slack(row 2)): row 2 is shared by all three.
  SVec in({0, 1, 3}, {2.0, 1.0, 3.0});
  SVec out({}, {});
  // One slot per row is enough, since a row touched by several columns appears once in the result.
  out.idx.resize(3);
  out.val.resize(3);
  out.v.indices = out.idx.data();
  out.v.values = out.val.data();
  int32_t marker[3] = {0, 0, 0};
  DetClock clk{};
  // Rows come out in the order they are first met: 0 and 2 from column 0, then 1 from column 1.
  // Row 2 sums to 2*2 + 1*4 - 3*1 = 5 before the sign change. The marker array must be all zero on
  // entry and is all zero again afterwards, so it can be reused without clearing.
  sparse_columns_combine(&m.lp, &out.v, &in.v, marker, &clk);
  EXPECT_EQ(out.indices(), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(out.values(), (std::vector<double>{-3.0, -(4.0 + 4.0 - 3.0), 1.0}));
  EXPECT_EQ(std::vector<int32_t>(marker, marker + 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(clk.count, 4u * 4 + 2u * 3 + 4u * 3);  // slack entries are not counted as visited
  SVec none({}, {});
  sparse_columns_combine(&m.lp, &out.v, &none.v, marker, &clk);
  EXPECT_EQ(out.v.count, 0);
  EXPECT_EQ(clk.count, 34u);
}

}  // namespace
