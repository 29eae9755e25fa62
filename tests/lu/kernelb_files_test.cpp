// Kernel B's elimination in the factor record's files: compression and
// growth of the row file under a small multiplier, header slots of empty
// rows, the size checks before allocation, what a run restricted to
// masked rows leaves in the record, and the rows a compression moves over
// a released row, and what the singleton phases leave in the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "support/failalloc.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/model/load.h"

using namespace zelvo_test;

namespace {

template <class R, class I>
LuFactorT<R, I> *fresh_record(Model &M) {
  if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
  EXPECT_EQ((lu_create<R, I>(M.env, M.lp)), 0);
  return lu_as<R, I>(M.lp->factor);
}

// Eliminates the first k columns of M (fixed work columns) in f's files.
template <class R, class I>
int eliminate_in(Model &M, LuFactorT<R, I> *f, int32_t k, int32_t *rank, FactorBElimInfo *info,
                 const int32_t *mask = nullptr) {
  const int32_t m = M.m();
  std::vector<int32_t> map(static_cast<size_t>(k));
  std::iota(map.begin(), map.end(), 0);
  std::vector<int32_t> row_done(static_cast<size_t>(m)), col_done(static_cast<size_t>(k));
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(M.lp->lpdata->icols_art), 1.0);
  int32_t ncols = k;
  return factor_b_eliminate_files<R, I>(M.env, f, M.lp->lpdata, k, &ncols, map.data(), mask,
                                        nullptr, 0.01, 1e-9, w_row.data(), w_var.data(),
                                        row_done.data(), col_done.data(), rank, nullptr, 1e60,
                                        nullptr, nullptr, nullptr, ~uint64_t{0}, 0, info);
}

}  // namespace

// With the smallest row multiplier the fill of a random basis does not fit:
// the rows are compressed, then the arrays grown, and the multiplier copy
// grows with the capacity so that the next factorisation starts larger.
// The factor finished from the files is still L U of the basis.
TEST(KernelBFiles, SmallMultiplierCompressesThenGrowsTheRowFile) {
  const int32_t m = 120;
  const DenseMatrix a = random_sparse_basis(m, 6, 11);
  Model M(a, std::string(size_t(m), 'E'));
  auto *f = fresh_record<double, int64_t>(M);
  f->row_file_factor = 1.1;
  int64_t nnz = 0;
  for (double v : a.a) nnz += v != 0.0;
  const int64_t q0 = static_cast<int64_t>(double(nnz + m) * 1.1);
  int32_t rank = 0;
  FactorBElimInfo info;
  ASSERT_EQ((eliminate_in<double, int64_t>(M, f, m, &rank, &info)), 0);
  ASSERT_EQ(rank, m);
  EXPECT_GE(info.compressions, 1);
  ASSERT_GE(info.growths, 1);
  const int64_t q = f->row_file_capacity;
  EXPECT_GT(q, q0);
  if (info.growths == 1) {
    EXPECT_DOUBLE_EQ(f->row_file_factor, 1.1 * double(q) / double(q0 + 1));
  } else {
    EXPECT_GT(f->row_file_factor, 1.1 * double(q) / double(q0 + 1) * 0.5);
  }
  // The L part sits at the top of the grown arrays.
  EXPECT_EQ(f->row_file_end + 1 + f->l_total, q);
  std::vector<int32_t> pos_of(static_cast<size_t>(m));
  std::iota(pos_of.begin(), pos_of.end(), 0);
  ASSERT_EQ((factor_b_finish_files<double, int64_t>(M.env, f, m, nnz, pos_of.data(), info.fill,
                                                    0.01, nullptr)),
            0);
  ASSERT_EQ(f->valid, 1);
  EXPECT_LT(factor_residual(f, a), 1e-9);
}

// Rows without entries keep -1 in their header slot and a row with entries
// names itself there: after the column singletons of rows 0 and 2 each
// keeps one U entry (its other column, scaled), while row 1 never had one.
TEST(KernelBFiles, EmptyRowHeaders) {
  DenseMatrix a(3, 3);
  a.at(0, 0) = 2.0;
  a.at(2, 0) = 1.0;
  a.at(0, 1) = 3.0;
  a.at(2, 2) = 4.0;
  Model M(a, "EEE");
  auto *f = fresh_record<double, int32_t>(M);
  int32_t rank = 0;
  FactorBElimInfo info;
  ASSERT_EQ((eliminate_in<double, int32_t>(M, f, 3, &rank, &info)), 0);
  ASSERT_EQ(rank, 2);
  const int32_t *P = f->u_row_position;
  EXPECT_EQ(f->row_of_slot[0], 0);
  EXPECT_EQ(f->position_of_step[0], 1);
  EXPECT_EQ(f->row_of_slot[1], 2);
  EXPECT_EQ(f->position_of_step[1], 0);  // first of the row's two singletons
  const int32_t u_col[3] = {0, -1, 2};
  const double u_entry[3] = {2.0 / 3.0, 0.0, 4.0};
  for (int32_t i : {0, 2}) {
    ASSERT_EQ(f->u_row_count[i], 1) << i;
    EXPECT_EQ(P[f->u_row_begin[i] - 1], i) << i;
    EXPECT_EQ(P[f->u_row_begin[i]], u_col[i]) << i;
    EXPECT_DOUBLE_EQ(f->u_row_value[f->u_row_begin[i]], u_entry[i]) << i;
  }
  EXPECT_EQ(f->u_row_count[1], 0);
  EXPECT_EQ(P[f->u_row_begin[1] - 1], -1);
}

// A multiplier that takes the row file beyond the 64-bit range, or beyond
// the count type of a 32-bit variant, is refused with 9023 before any
// storage is taken: the record's arrays stay as they were.
TEST(KernelBFiles, RowFileSizeChecks) {
  const int32_t m = 4;
  DenseMatrix a(m, m);
  for (int32_t i = 0; i < m; ++i) a.at(i, i) = 1.0 + i;
  Model M(a, "EEEE");
  struct Case {
    const char *what;
    double mul;
    bool narrow;
  } cases[] = {{"64-bit range", 1e300, false}, {"32-bit counts", 1e9, true}};
  for (const Case &c : cases) {
    int32_t rank = -1;
    FactorBElimInfo info;
    int st = 0;
    const int32_t *before = nullptr;
    int64_t cap = 0;
    if (c.narrow) {
      auto *f = fresh_record<double, int32_t>(M);
      f->row_file_factor = c.mul;
      before = f->u_row_position;
      cap = f->row_file_capacity;
      st = eliminate_in<double, int32_t>(M, f, m, &rank, &info);
      EXPECT_EQ(f->u_row_position, before) << c.what;
      EXPECT_EQ(f->row_file_capacity, cap) << c.what;
    } else {
      auto *f = fresh_record<double, int64_t>(M);
      f->row_file_factor = c.mul;
      before = f->u_row_position;
      cap = f->row_file_capacity;
      st = eliminate_in<double, int64_t>(M, f, m, &rank, &info);
      EXPECT_EQ(f->u_row_position, before) << c.what;
      EXPECT_EQ(f->row_file_capacity, cap) << c.what;
    }
    EXPECT_EQ(st, ZLV_FACTOR_OVERFLOW) << c.what;
    EXPECT_EQ(rank, 0) << c.what;
  }
}

// A run restricted to masked rows leaves the pivots found in the record,
// marked valid: the step's pivot row, its column in the returned list and
// its L column in the L part. The masked row left without a pivot (its
// only entry is below the tolerance) loses that entry with its column,
// which leaves as dependent; the row stays in the file, empty.
TEST(KernelBFiles, MaskedRunKeepsItsPivotsAndTheRowsLeft) {
  DenseMatrix a(3, 2);
  a.at(0, 0) = 2.0;
  a.at(1, 0) = 1e-11;
  a.at(1, 1) = 3e-11;
  a.at(2, 1) = 5.0;
  Model M(a, "EEE");
  auto *f = fresh_record<double, int32_t>(M);
  std::vector<int32_t> basis = {0, 1, 0}, mask = {1, 1, 0};
  int32_t nb = 2, nc = 0, rank = -1;
  std::vector<double> w_row(3, 1.0), w_var(size_t(M.lp->lpdata->icols_art) + 3, 1.0);
  double u = 0.01;
  ASSERT_EQ((factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                                 1.5, 1e-9, nullptr, mask.data(), &rank, nullptr,
                                                 w_row.data(), w_var.data(), &u, 0, 0,
                                                 ~uint64_t{0})),
            0);
  f = lu_as<double, int32_t>(M.lp->factor);
  ASSERT_EQ(rank, 1);
  ASSERT_EQ(nb, 1);
  EXPECT_EQ(basis[0], 0);
  EXPECT_EQ(f->valid, 1);
  EXPECT_EQ(f->row_of_slot[0], 0);
  EXPECT_EQ(f->position_of_step[0], 0);
  EXPECT_DOUBLE_EQ(f->pivot_scale[0], 0.5);
  ASSERT_EQ(f->l_col_end[0] - f->l_col_begin[0], 1);
  EXPECT_EQ(f->l_index[f->l_col_begin[0]], 1);
  EXPECT_DOUBLE_EQ(f->l_value[f->l_col_begin[0]], -0.5e-11);
  EXPECT_EQ(f->u_row_count[1], 0);
  EXPECT_EQ(f->u_row_position[f->u_row_begin[1] - 1], -1);
  EXPECT_EQ(f->u_row_count[2], 0);
}

// The row-singleton phase with room for every L column (multiplier 2 or
// more) passes over a row whose one entry is below the tolerance; with a
// smaller multiplier that row's column is taken up at once and the
// threshold rule picks the column's good singleton row.
TEST(KernelBFiles, TinyRowSingletonDependsOnTheMultiplierTable) {
  DenseMatrix a(3, 2);
  a.at(0, 0) = 1e-15;  // row 0: a tiny singleton of column 0
  a.at(2, 0) = 2.0;    // row 2: column 0's good singleton row
  a.at(1, 1) = 1.0;    // row 1: column 1
  struct Case {
    double mul;
    int32_t first_row;  // pivot row of the first step
  };
  for (const Case &c : {Case{3.0, 1}, Case{2.0, 1}, Case{1.5, 2}, Case{1.1, 2}}) {
    Model M(a, "EEE");
    auto *f = fresh_record<double, int64_t>(M);
    f->row_file_factor = c.mul;
    int32_t rank = 0;
    FactorBElimInfo info;
    ASSERT_EQ((eliminate_in<double, int64_t>(M, f, 2, &rank, &info)), 0) << c.mul;
    ASSERT_EQ(rank, 2) << c.mul;
    EXPECT_EQ(f->row_of_slot[0], c.first_row) << c.mul;
    EXPECT_EQ(f->steps_after_row_singletons, 2) << c.mul;
  }
}

// A masked wide run takes each pivot row out of the row file after its
// step. A row-singleton pivot empties its row at once, which frees the
// row's header; when the same step's L column then needs a compression,
// the rows behind move over the freed slots, and taking the row out must
// not write through its old start. Here rows 0 and 1 share columns 0 and
// 1, so the first step (on row 1) leaves row 0 a singleton; its L column
// (rows 3-5) does not fit the tight file, and the compression moves row 2
// (three entries too small to pivot, so it stays to the end) over row 0's
// old header. Row 2 must keep its three columns, and the pivots the run
// found must still form a nonsingular block of the matrix.
TEST(KernelBFiles, ReleasedRowSingletonLeavesTheRowsMovedOverIt) {
  DenseMatrix a(6, 7);
  const double rows[6][7] = {{1, 1, 0, 0, 0, 0, 0},
                             {1, 2, 0, 0, 0, 0, 0},
                             {0, 0, 1e-12, 1e-12, 1e-12, 0, 0},
                             {1, 3, 0, 0, 0, 1, 2},
                             {2, 1, 0, 0, 0, 3, 1},
                             {1, 1, 0, 0, 0, 1, 1}};
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t j = 0; j < 7; ++j) a.at(i, j) = rows[i][j];
  Model M(a, "EEEEEE");
  auto *f = fresh_record<double, int64_t>(M);
  f->row_file_factor = 1.21;  // 25 slots of rows, 30 in the file
  std::vector<int32_t> mask(6, 1), map(7), row_done(6, 0), col_done(7, 0);
  std::iota(map.begin(), map.end(), 0);
  std::vector<double> w_row(6, 1.0), w_var(size_t(M.lp->lpdata->icols_art), 1.0);
  int32_t ncols = 7, rank = -1;
  FactorBElimInfo info;
  ASSERT_EQ((factor_b_eliminate_files<double, int64_t>(
                M.env, f, M.lp->lpdata, 7, &ncols, map.data(), mask.data(), nullptr, 0.01, 1e-9,
                w_row.data(), w_var.data(), row_done.data(), col_done.data(), &rank, nullptr,
                1e60, nullptr, nullptr, nullptr, ~uint64_t{0}, 1, &info)),
            0);
  EXPECT_GE(info.compressions, 1);
  ASSERT_EQ(rank, 4);
  EXPECT_EQ(row_done[2], 0);
  DenseMatrix piv(rank, rank);
  for (int32_t t = 0; t < rank; ++t)
    for (int32_t q = 0; q < rank; ++q)
      piv.at(q, t) = a.at(f->row_of_slot[q], f->position_of_step[t]);
  EXPECT_EQ(dense_rank(piv), rank);
  const int32_t *P = f->u_row_position;
  ASSERT_EQ(f->u_row_count[2], 3);
  const int64_t b = f->u_row_begin[2];
  ASSERT_GE(b, 1);
  EXPECT_EQ(P[b - 1], 2);
  std::vector<int32_t> cols(P + b, P + b + 3);
  std::sort(cols.begin(), cols.end());
  EXPECT_EQ(cols, (std::vector<int32_t>{2, 3, 4}));
}

// A column-singleton pivot of a structural column scales the rest of its
// row by the step's reciprocal pivot: 5 x (1/3), which differs from 5 / 3
// in the last bit.
TEST(KernelBFiles, ColumnSingletonRowIsScaledByTheReciprocal) {
  DenseMatrix a(2, 2);
  a.at(0, 0) = 3.0;
  a.at(0, 1) = 5.0;
  a.at(1, 1) = 1.0;
  ASSERT_NE(5.0 * (1.0 / 3.0), 5.0 / 3.0);
  Model M(a, "EE");
  auto *f = fresh_record<double, int64_t>(M);
  int32_t rank = 0;
  FactorBElimInfo info;
  ASSERT_EQ((eliminate_in<double, int64_t>(M, f, 2, &rank, &info)), 0);
  ASSERT_EQ(rank, 2);
  ASSERT_EQ(f->row_of_slot[0], 0);
  ASSERT_EQ(f->u_row_count[0], 1);
  EXPECT_EQ(f->u_row_position[f->u_row_begin[0]], 1);
  EXPECT_EQ(f->u_row_value[f->u_row_begin[0]], 5.0 * (1.0 / 3.0));
}

// A row that lost one entry in the row-singleton phase takes its last
// entry into the freed slot; the largest entry then moves to the front.
// Row 1 (columns 0 to 3) loses column 0 to row 0's pivot; its other
// entries are too small to pivot, so the order stays to the end:
// (3, 1, 2) after the purge, (1, 3, 2) with the largest first.
TEST(KernelBFiles, RowLosingOneEntryTakesItsLastEntryIntoTheSlot) {
  DenseMatrix a(2, 4);
  a.at(0, 0) = 1.0;
  a.at(1, 0) = 1.0;
  a.at(1, 1) = 5e-12;
  a.at(1, 2) = 1e-12;
  a.at(1, 3) = 2e-12;
  Model M(a, "EE");
  auto *f = fresh_record<double, int64_t>(M);
  int32_t rank = 0;
  FactorBElimInfo info;
  ASSERT_EQ((eliminate_in<double, int64_t>(M, f, 4, &rank, &info)), 0);
  ASSERT_EQ(rank, 1);
  ASSERT_EQ(f->u_row_count[1], 3);
  const int32_t *P = f->u_row_position + f->u_row_begin[1];
  EXPECT_EQ(std::vector<int32_t>(P, P + 3), (std::vector<int32_t>{1, 3, 2}));
}

// The row-singleton phase under a multiplier of 1.1 makes room for a long
// L column by purging the rows of the entries of columns pivoted before
// (here 40 rows lose column A), compressing them and growing the file only
// when less than a fifth of it is then free. Rows: 0 holds only A, 1-40 A
// and B, then `tail` rows only B, then `empty` empty rows; A pivots on
// row 0 (its L column fits), then B's does not. With 175 empty rows the
// purge and compression leave enough room; with 100 and a longer B the
// file still grows. Without empty rows A's L column needs a growth, and
// B's gets another for the fifth left free: a failed allocation gives 1001
// unless it was that second growth, which the run does without, and leaks
// nothing.
TEST(KernelBFiles, TightRowSingletonsPurgeCompressThenGrow) {
  auto build = [](int32_t tail, int32_t empty) {
    DenseMatrix a(41 + tail + empty, 2);
    a.at(0, 0) = 1.0;
    for (int32_t i = 1; i <= 40; ++i) a.at(i, 0) = a.at(i, 1) = 1.0;
    for (int32_t i = 41; i < 41 + tail; ++i) a.at(i, 1) = 1.0;
    return a;
  };
  struct Case {
    int32_t tail, empty, growths;
  };
  for (const Case &c : {Case{60, 175, 0}, Case{100, 100, 1}}) {
    const DenseMatrix a = build(c.tail, c.empty);
    Model M(a, std::string(size_t(a.m), 'E'));
    auto *f = fresh_record<double, int64_t>(M);
    f->row_file_factor = 1.1;
    int32_t rank = 0;
    FactorBElimInfo info;
    ASSERT_EQ((eliminate_in<double, int64_t>(M, f, 2, &rank, &info)), 0) << c.empty;
    ASSERT_EQ(rank, 2) << c.empty;
    EXPECT_EQ(info.singleton_order, 0) << c.empty;
    EXPECT_EQ(info.compressions, 1) << c.empty;
    EXPECT_EQ(info.growths, c.growths) << c.empty;
    ASSERT_EQ(f->l_col_end[1] - f->l_col_begin[1], 39 + c.tail) << c.empty;
    EXPECT_EQ(f->l_total, 79 + c.tail) << c.empty;
  }
  const DenseMatrix a = build(100, 0);
  Model M(a, std::string(size_t(a.m), 'E'));
  lu_free_any(M.env, M.lp);
  Allocator *own = M.env->allocator;
  bool reached = false;
  for (int64_t k = 1; k < 200 && !reached; ++k) {
    FailAllocator fa;
    M.env->allocator = fa.get();
    ASSERT_EQ((lu_create<double, int64_t>(M.env, M.lp)), 0);
    auto *f = lu_as<double, int64_t>(M.lp->factor);
    f->row_file_factor = 1.1;
    fa.set_fail_at(fa.requests() + k);
    int32_t rank = 0;
    FactorBElimInfo info;
    const int st = eliminate_in<double, int64_t>(M, f, 2, &rank, &info);
    if (fa.failures() == 0) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(info.growths, 2);
      reached = true;
    } else if (st == 0) {
      EXPECT_EQ(info.growths, 1) << k;
    } else {
      EXPECT_EQ(st, 1001) << k;
    }
    lu_free_any(M.env, M.lp);
    M.env->allocator = own;
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
}
