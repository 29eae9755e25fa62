#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "lutestutil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};

template <class T>
class KernelA : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<double, int64_t>, V<long double, int64_t>,
                                  V<long double, int32_t>>;
TYPED_TEST_SUITE(KernelA, Variants);

TYPED_TEST(KernelA, RandomSparseBasesSolveLikeDense) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    int32_t m = int32_t(5 + seed * 9);
    DenseMatrix b = random_sparse_basis(m, 3, seed);
    LuFactorT<R, I> *f = nullptr;
    int st = fill_factor_from_dense<R, I>(nullptr, &f, b);
    ASSERT_EQ(st, 0) << seed;
    EXPECT_EQ(f->valid, 1);
    EXPECT_LT(factor_residual(f, b), 1e-9) << seed;
    std::vector<double> rhs(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double(i % 7) - 3.0;
    EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-9);
    EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-9);
    lu_record_free(nullptr, &f);
  }
}

}  // namespace

namespace {

DenseMatrix structured(const char *kind, int32_t m) {
  DenseMatrix b(m, m);
  std::string k(kind);
  for (int32_t j = 0; j < m; ++j) {
    if (k == "unit") {
      b.at((j * 7) % m, j) = (j % 2) ? -1.0 : 1.0;
    } else if (k == "upper") {
      for (int32_t i = 0; i <= j; ++i) b.at(i, j) = (i == j) ? 2.0 + j : 0.3 * ((i + j) % 5 - 2);
    } else if (k == "lower") {
      for (int32_t i = j; i < m; ++i) b.at(i, j) = (i == j) ? 1.5 : 0.25 * ((i * j) % 3 + 1);
    } else if (k == "arrow") {
      b.at(j, j) = 4.0;
      b.at(m - 1, j) = 1.0;
      b.at(j, m - 1) = 1.0;
      b.at(m - 1, m - 1) = double(m) * 4.0;
    } else if (k == "dense") {
      for (int32_t i = 0; i < m; ++i) b.at(i, j) = (i == j ? double(m) : 0.0) + std::sin(1.0 + i * 3 + j);
    } else if (k == "kkt") {
      // Two long constraint rows 0 and 1 over m - 2 stationarity rows:
      // column j + 2 (j < m - 2) holds q_j in row j + 2 and the row
      // coefficients 1 and (-1)^j; columns 0 and 1 hold the transposed
      // rows. The elimination updates the long rows by the short U rows
      // of the two transposed columns, and the alternating signs cancel
      // the fill-in of row 0 in column 1 exactly at every other step.
      if (j >= 2) {
        const int32_t r = j;
        const double a2 = ((j - 2) % 2) ? -1.0 : 1.0;
        b.at(r, j) = 1.0 + 0.5 * ((j - 2) % 3);
        b.at(0, j) = 1.0;
        b.at(1, j) = a2;
        b.at(r, 0) = 1.0;
        b.at(r, 1) = a2;
      }
    } else if (k == "tiny_diag") {
      // Small diagonal, large off-diagonal: threshold pivoting must avoid
      // the diagonal.
      b.at(j, j) = 1e-7;
      b.at((j + 1) % m, j) = 1.0;
    }
  }
  return b;
}

TYPED_TEST(KernelA, StructuredBasesFactorExactly) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  struct Case {
    const char *kind;
    int32_t m;
  } cases[] = {{"unit", 9}, {"upper", 12}, {"lower", 12}, {"arrow", 40},
               {"dense", 30}, {"tiny_diag", 15}, {"unit", 0}, {"kkt", 302}};
  for (const Case &c : cases) {
    DenseMatrix b = structured(c.kind, c.m);
    LuFactorT<R, I> *f = nullptr;
    int st = fill_factor_from_dense<R, I>(nullptr, &f, b);
    ASSERT_EQ(st, 0) << c.kind;
    EXPECT_LT(factor_residual(f, b), 1e-10) << c.kind;
    if (std::string(c.kind) == "unit") {
      EXPECT_EQ(f->l_total, I(0));
      EXPECT_EQ(f->col_file_fill, I(0));
      for (int32_t s = 0; s < c.m; ++s) EXPECT_EQ(std::fabs(double(f->pivot_scale[s])), 1.0);
      EXPECT_EQ(f->u_unit_steps, c.m);
    }
    if (std::string(c.kind) == "tiny_diag") {
      for (int32_t s = 0; s < c.m; ++s) EXPECT_GT(std::fabs(double(1 / f->pivot_scale[s])), 0.5);
    }
    if (std::string(c.kind) == "kkt") {
      std::vector<double> rhs(size_t(c.m));
      for (int32_t i = 0; i < c.m; ++i) rhs[size_t(i)] = double(i % 5) - 2.0;
      EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-8);
      EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-8);
    }
    // The U row file and the U column file hold the same entries.
    int64_t rows = 0;
    for (int32_t s = 0; s < c.m; ++s) {
      EXPECT_EQ(int64_t(f->u_row_end[s] - f->u_row_begin[s]), int64_t(f->u_row_count[s]));
      rows += f->u_row_count[s];
    }
    EXPECT_EQ(rows, int64_t(f->col_file_fill));
    lu_record_free(nullptr, &f);
  }
}

TYPED_TEST(KernelA, LargeRandomBasis) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  DenseMatrix b = random_sparse_basis(400, 4, 77);
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<R, I>(nullptr, &f, b)), 0);
  std::vector<double> rhs(400);
  for (int32_t i = 0; i < 400; ++i) rhs[size_t(i)] = std::cos(double(i));
  EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-8);
  EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-8);
  lu_record_free(nullptr, &f);
}

// Singular sets: the done flags name a maximal independent part.
TYPED_TEST(KernelA, SingularBasesReportDependentColumns) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 10;
  for (int kind = 0; kind < 3; ++kind) {
    DenseMatrix b = random_sparse_basis(m, 2, 5);
    int32_t bad = 6;
    if (kind == 0) {
      for (int32_t i = 0; i < m; ++i) b.at(i, bad) = b.at(i, 2);  // duplicate column
    } else if (kind == 1) {
      for (int32_t i = 0; i < m; ++i) b.at(i, bad) = 0.0;  // empty column
    } else {
      for (int32_t i = 0; i < m; ++i) b.at(i, bad) = 2 * b.at(i, 1) - b.at(i, 3);  // combination
    }
    LuFactorT<R, I> *f = nullptr;
    std::vector<int32_t> rd(m), pd(m);
    int st = fill_factor_from_dense<R, I>(nullptr, &f, b, 0.01, rd.data(), pd.data());
    EXPECT_EQ(st, ZLV_FACTOR_SINGULAR) << kind;
    EXPECT_EQ(f->valid, 0);
    int32_t rows_done = 0, pos_done = 0;
    for (int32_t i = 0; i < m; ++i) {
      rows_done += rd[size_t(i)];
      pos_done += pd[size_t(i)];
    }
    EXPECT_EQ(rows_done, m - 1) << kind;
    EXPECT_EQ(pos_done, m - 1) << kind;
    if (kind == 1) {
      EXPECT_EQ(pd[size_t(bad)], 0);
    }
    lu_record_free(nullptr, &f);
  }
}

TYPED_TEST(KernelA, ColumnModeAndRowMask) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  const int32_t m = 8;
  // 8 x 12: the first 8 columns random, then four copies of earlier ones.
  DenseMatrix base = random_sparse_basis(m, 2, 9);
  DenseMatrix b(m, 12);
  for (int32_t j = 0; j < 12; ++j)
    for (int32_t i = 0; i < m; ++i) b.at(i, j) = base.at(i, j < m ? j : j - m);
  LuFactorT<R, I> *f = nullptr;
  ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, m, 100, 1)), 0);
  ColumnStore cs(b);
  std::vector<int32_t> rd(m), pd(12);
  FactorKernelArgs args;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  // Twelve columns that span the eight rows: every row has a pivot.
  EXPECT_EQ((factor_a_factorize<R, I>(nullptr, f, &cs.view, &args, nullptr)), 0);
  EXPECT_EQ(args.rank, m);
  EXPECT_EQ(f->valid, 0);
  // Row mask: row 3 takes no part and is done from the start.
  std::vector<int32_t> mask(m, 1);
  mask[3] = 0;
  args.row_mask = mask.data();
  EXPECT_EQ((factor_a_factorize<R, I>(nullptr, f, &cs.view, &args, nullptr)), ZLV_FACTOR_SINGULAR);
  EXPECT_EQ(args.rank, m - 1);
  EXPECT_EQ(rd[3], 1);
  EXPECT_EQ(f->valid, 1);
  lu_record_free(nullptr, &f);
}

}  // namespace

#include "../support/failalloc.h"

namespace {

// Each allocation failure in record creation and factorisation gives 1001,
// or is absorbed by a fallback (the dense kernel's 9000 followed by the
// sparse retry, a skipped compaction) with a correct factor; nothing leaks.
TEST(KernelAMemory, AllocationFailuresLeakNothing) {
  DenseMatrix b = random_sparse_basis(40, 3, 21);
  DenseMatrix d(12, 12);
  for (int32_t j = 0; j < 12; ++j)
    for (int32_t i = 0; i < 12; ++i) d.at(i, j) = (i == j ? 12.0 : 0.0) + std::cos(1.0 + i + 2 * j);
  for (const DenseMatrix *m : {&b, &d}) {
    int failing_runs = 0;
    for (int64_t k = 1; k < 100000; ++k) {
      FailAllocator fa(k);
      int st = 0;
      ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
      if (env != nullptr) {
        LuFactorDDim *f = nullptr;
        st = fill_factor_from_dense<double, int32_t>(env, &f, *m);
        if (st == ZLV_FACTOR_DENSE_NOMEM) {
          f->dense_threshold = 10.0;  // as the drivers do
          st = fill_factor_from_dense<double, int32_t>(env, &f, *m);
        }
        if (st == 0) {
          EXPECT_LT(factor_residual(f, *m), 1e-10) << k;
        } else {
          EXPECT_EQ(st, 1001) << k;
        }
        lu_record_free(env, &f);
        ZLVcloseZELVO(&env);
      }
      EXPECT_EQ(fa.live(), 0) << k;
      if (fa.failures() == 0) break;
      ++failing_runs;
    }
    EXPECT_GT(failing_runs, 5);
  }
}

TEST(KernelAOrder, SingletonOrderFollowsSolveWorkGrowth) {
  // g = (m + factor_nnz - factor_size) / factor_size / previous updates:
  // below 7.5e-5 the record turns to row singletons first, above 1.5e-4
  // back to column singletons first; in between it keeps its order.
  DenseMatrix b = random_sparse_basis(30, 3, 5);
  struct Case {
    int32_t order_in;
    double growth;  // g
    int32_t order_out;
  };
  for (Case c : {Case{1, 1e-5, 0}, Case{1, 1e-4, 1}, Case{0, 1e-4, 0}, Case{0, 1e-3, 1}}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
    const double nf = double(f->factor_size);
    f->growth_mode = c.order_in;
    f->previous_updates = 10;
    f->factor_nnz = c.growth * nf * 10.0 + nf - 30.0;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
    EXPECT_EQ(f->growth_mode, c.order_out) << c.growth;
    EXPECT_LT(factor_residual(f, b), 1e-9);
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelAOrder, SingletonsTakeNoThresholdTest) {
  // Lower triangular with a small diagonal against its column: the row
  // singletons (rows first) take every pivot, the relative threshold does
  // not apply to them; a singleton below the tolerance is left to the
  // Markowitz phase.
  DenseMatrix b(3, 3);
  b.at(0, 0) = 1e-6;
  b.at(1, 0) = 1.0;
  b.at(1, 1) = 2.0;
  b.at(2, 0) = 3.0;
  b.at(2, 1) = 1.0;
  b.at(2, 2) = 1.0;
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 3, 100, 1)), 0);
  f->growth_mode = 0;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
  EXPECT_EQ(f->rank_before_loop, 3);
  EXPECT_LT(factor_residual(f, b), 1e-9);
  // With the tolerance above 1e-6 the first row is no singleton pivot.
  DenseMatrix c = b;
  c.at(0, 0) = 1e-9;
  f->growth_mode = 0;
  std::vector<int32_t> rd(3), pd(3);
  ColumnStore cs(c);
  FactorKernelArgs args;
  args.sing_tol = 1e-8;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)), ZLV_FACTOR_SINGULAR);
  EXPECT_EQ(rd[0], 0);
  lu_record_free(nullptr, &f);
}

TEST(KernelAOrder, SingletonPassesTakeTriangularBasesWhole) {
  // Whichever pass runs first takes a triangular basis whole (no Markowitz
  // step); two rows whose only entries lie in one column leave one of them
  // without a pivot (1256).
  struct Case {
    const char *name;
    bool lower;
    int32_t order;  // 1: column singletons first
  };
  const int32_t m = 12;
  for (Case c : {Case{"lower, rows first", true, 0}, Case{"lower, columns first", true, 1},
                 Case{"upper, rows first", false, 0}, Case{"upper, columns first", false, 1}}) {
    DenseMatrix b(m, m);
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (c.lower ? i >= j : i <= j) b.at(i, j) = i == j ? 2.0 + 0.1 * i : std::sin(1.0 + i * m + j);
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    f->growth_mode = c.order;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0) << c.name;
    EXPECT_EQ(f->rank_before_loop, m) << c.name;
    EXPECT_EQ(c.order == 1 ? f->steps_after_col_singletons : f->steps_after_row_singletons, m) << c.name;
    EXPECT_LT(factor_residual(f, b), 1e-12) << c.name;
    lu_record_free(nullptr, &f);
  }
  DenseMatrix d(3, 3);
  d.at(0, 0) = 1.0;
  d.at(1, 0) = 2.0;
  d.at(2, 0) = 3.0;
  d.at(0, 1) = 1.0;
  d.at(0, 2) = 5.0;
  for (int32_t order : {0, 1}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 3, 100, 1)), 0);
    f->growth_mode = order;
    std::vector<int32_t> rd(3), pd(3);
    EXPECT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, d, 0.01, rd.data(), pd.data())),
              ZLV_FACTOR_SINGULAR);
    EXPECT_EQ(rd[0] + rd[1] + rd[2], 2) << order;
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelAOrder, DenseColumnsBesideUnitColumns) {
  // Two columns with an entry in every row and the unit columns of the
  // other rows: the unit columns are singletons that remove their rows
  // from both long columns; the 2 x 2 remainder pivots in the loop.
  for (int32_t order : {0, 1}) {
    const int32_t m = 200;
    DenseMatrix b(m, m);
    for (int32_t i = 0; i < m; ++i) {
      b.at(i, 0) = 1.0;
      b.at(i, 1) = 1.0 + double(i % 3);
    }
    for (int32_t j = 2; j < m; ++j) b.at(j, j) = -1.0;
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    f->growth_mode = order;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
    EXPECT_EQ(f->rank_before_loop, m - 2);
    EXPECT_LT(factor_residual(f, b), 1e-12);
    std::vector<double> rhs(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = double(i % 5) - 2.0;
    EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-10);
    EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-10);
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelASearch, FirstPivotOfTheMarkowitzSearch) {
  // Dense hand-off off (threshold 10), so the search takes every pivot.
  // Equal magnitudes: the first entry of the first position of count 2
  // (the last position filed) wins and the search stops at once. Entries
  // of 1e-3 against row maxima of 1 fail the threshold test (u = 0.01):
  // their position is passed over. A 1 x 1 entry below tol: 1256.
  struct Case {
    const char *name;
    int32_t m;
    std::vector<double> colmajor;
    int st;
    int32_t row, pos;
  };
  const Case cases[] = {
      {"equal magnitudes", 2, {1, 1, 1, -1}, 0, 0, 1},
      {"threshold fails", 2, {1, -1, 1e-3, 1e-3}, 0, 0, 0},
      {"tiny 1 x 1", 1, {1e-12}, ZLV_FACTOR_SINGULAR, -1, -1},
  };
  for (const Case &c : cases) {
    DenseMatrix b(c.m, c.m);
    b.a = c.colmajor;
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, c.m, 100, 1)), 0);
    f->dense_threshold = 10.0;
    std::vector<int32_t> rd(static_cast<size_t>(c.m)), pd(static_cast<size_t>(c.m));
    EXPECT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.01, rd.data(), pd.data())),
              c.st)
        << c.name;
    if (c.st == 0) {
      EXPECT_EQ(f->rank_before_loop, 0) << c.name;
      EXPECT_EQ(f->row_of_slot[0], c.row) << c.name;
      EXPECT_EQ(f->position_of_step[0], c.pos) << c.name;
      EXPECT_LT(factor_residual(f, b), 1e-12) << c.name;
    }
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelASearch, PivotToleranceBoundaries) {
  // Pivot tolerance 1, dense hand-off off. The search takes an entry of
  // magnitude exactly tol: the first pivot is (row 0, position 1) in both
  // bases. A singleton left by the elimination needs more than tol: -2
  // is taken, -1 (= 1 - 1 x 2 / 1) is not, and the basis is singular.
  struct Case {
    const char *name;
    std::vector<double> colmajor;
    int st;
  };
  const Case cases[] = {
      {"search at tol", {1, 1, 1, -1}, 0},
      {"singleton at tol", {2, 1, 1, 1}, ZLV_FACTOR_SINGULAR},
  };
  for (const Case &c : cases) {
    DenseMatrix b(2, 2);
    b.a = c.colmajor;
    ColumnStore cs(b);
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 2, 100, 1)), 0);
    f->dense_threshold = 10.0;
    std::vector<int32_t> rd(2), pd(2);
    FactorKernelArgs args;
    args.sing_tol = 1.0;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)), c.st)
        << c.name;
    EXPECT_EQ(args.rank, c.st == 0 ? 2 : 1) << c.name;
    EXPECT_EQ(rd[0], 1) << c.name;
    EXPECT_EQ(pd[1], 1) << c.name;
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelAElimination, CancellationTinyFillAndGrowth) {
  // 3 x 3 bases without singletons; the dense hand-off is off. The first
  // pivot is in position 2 (the last filed of count 2): its update of the
  // other row cancels exactly (the entry leaves the row: fill -1), or
  // creates a fill-in of 1e-14 that is not stored (fill 0), or grows row 1
  // to 51, which fails a growth limit of 10 and passes with the limit 0
  // (no test).
  struct Case {
    const char *name;
    std::vector<std::vector<double>> rows;
    double growth_limit;
    int st;
    int32_t row;   // first pivot row
    int64_t fill;  // factor size - entered entries
  };
  const Case cases[] = {
      {"exact cancellation", {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, 1e60, 0, 2, -1},
      {"tiny fill-in", {{1, 1, 0}, {0, 1e-7, 1}, {1, 0, 1e-7}}, 1e60, 0, 1, 0},
      {"growth beyond the limit", {{1, 1, 0}, {1, 1, 1}, {0, -50, 1}}, 10.0, ZLV_FACTOR_POOR, 2, 0},
      {"growth test off", {{1, 1, 0}, {1, 1, 1}, {0, -50, 1}}, 0.0, 0, 2, 0},
  };
  // The extended variant drops at the same 1e-13.
  auto run = [&]<class R>(const Case &c) {
    DenseMatrix b(3, 3);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) b.at(i, j) = c.rows[size_t(i)][size_t(j)];
    LuFactorT<R, int32_t> *f = nullptr;
    ASSERT_EQ((lu_record_create<R, int32_t>(nullptr, &f, 3, 100, 1)), 0);
    f->dense_threshold = 10.0;
    ColumnStore cs(b);
    std::vector<int32_t> rd(3), pd(3);
    FactorKernelArgs args;
    args.growth_limit = c.growth_limit;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    const char *kind = sizeof(R) == sizeof(double) ? " (double)" : " (extended)";
    EXPECT_EQ((factor_a_factorize<R, int32_t>(nullptr, f, &cs.view, &args, nullptr)), c.st) << c.name << kind;
    if (c.st == 0) {
      EXPECT_EQ(f->row_of_slot[0], c.row) << c.name << kind;
      EXPECT_EQ(f->position_of_step[0], 2) << c.name << kind;
      EXPECT_EQ(f->factor_size - f->entered_nnz, c.fill) << c.name << kind;
      EXPECT_LT(factor_residual(f, b), 1e-12) << c.name << kind;
    }
    lu_record_free(nullptr, &f);
  };
  for (const Case &c : cases) {
    run.operator()<double>(c);
    run.operator()<long double>(c);
  }
}

TEST(KernelAOrder, RepeatedRowsOfAColumnAreSummed) {
  // Every column gives its first entry as two halves, the second half at
  // the column's end: the kernel factorises the summed matrix, with
  // either singleton pass first (both read the merged columns).
  const DenseMatrix b = random_sparse_basis(40, 3, 21);
  ColumnStore cs(b);
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  for (int32_t j = 0; j < b.k; ++j) {
    begin.push_back(int64_t(row.size()));
    for (int64_t q = cs.begin[size_t(j)]; q < cs.end[size_t(j)]; ++q) {
      row.push_back(cs.row[size_t(q)]);
      value.push_back(q == cs.begin[size_t(j)] ? 0.5 * cs.value[size_t(q)] : cs.value[size_t(q)]);
    }
    row.push_back(cs.row[size_t(cs.begin[size_t(j)])]);
    value.push_back(0.5 * cs.value[size_t(cs.begin[size_t(j)])]);
    end.push_back(int64_t(row.size()));
  }
  const FactorColumns view{b.m, b.k, begin.data(), end.data(), row.data(), value.data()};
  for (int32_t order : {1, 0}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, b.m, 100, 1)), 0);
    f->growth_mode = order;
    std::vector<int32_t> rd(size_t(b.m)), pd(size_t(b.k));
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    ASSERT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &view, &args, nullptr)), 0) << order;
    EXPECT_LT(factor_residual(f, b), 1e-12) << order;
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelASearch, UpdatedRowMaximumDrivesTheThresholdTest) {
  // The first pivot (row 2, position 2, value 6) takes row 1's largest
  // entry (5) and turns the row into {0.29 at position 0, 83.5 at position
  // 1}: the entry that moved into its first slot is no longer its largest.
  // At the second search 0.29 fails the threshold test against 83.5 (u =
  // 0.01), so row 0's 0.1 is taken in position 0; a row left with a stale
  // first entry would have let 0.29 win.
  DenseMatrix b(3, 3);
  const double rows[3][3] = {{0.1, 1, 0}, {0.5, 1, 5}, {0.25, -99, 6}};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) b.at(i, j) = rows[i][j];
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 3, 100, 1)), 0);
  f->dense_threshold = 10.0;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.01)), 0);
  EXPECT_EQ(std::vector<int32_t>(f->row_of_slot, f->row_of_slot + 3), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(f->position_of_step, f->position_of_step + 3),
            (std::vector<int32_t>{2, 0, 1}));
  EXPECT_LT(factor_residual(f, b), 1e-12);
  lu_record_free(nullptr, &f);
}

TEST(KernelAFiles, TightRowFileGrowsAndRemembers) {
  // The row pool starts at (entries + rows) x the multiplier. At 1.1 the
  // fill-in of a coupled basis makes it grow: the factor stays right and
  // the record's multiplier is scaled up for the next run. At 3.0 a
  // triangular basis needs no growth and the multiplier stays.
  struct Case {
    const char *name;
    double rfilemul;
    bool grows;
  };
  DenseMatrix coupled = random_sparse_basis(300, 6, 8);
  DenseMatrix tri(40, 40);
  for (int32_t j = 0; j < 40; ++j)
    for (int32_t i = j; i < 40; i += 3) tri.at(i, j) = i == j ? 2.0 : 0.5;
  for (Case c : {Case{"coupled at 1.1", 1.1, true}, Case{"triangular at 3.0", 3.0, false}}) {
    const DenseMatrix &b = c.grows ? coupled : tri;
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, b.m, 100, 1)), 0);
    f->row_file_factor = c.rfilemul;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.1, nullptr, nullptr,
                                                       c.rfilemul)),
              0)
        << c.name;
    EXPECT_LT(factor_residual(f, b), 1e-9) << c.name;
    if (c.grows) {
      EXPECT_GT(f->row_file_factor, c.rfilemul) << c.name;
    } else {
      EXPECT_EQ(f->row_file_factor, c.rfilemul) << c.name;
    }
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelAFiles, RowsMoveToThePoolEndWithoutInPlaceGrowth) {
  // Hidden parameter 1156 at 0: a row taking two or more fill-ins always
  // moves to the end of the row pool. In a tight pool (multiplier 1.1,
  // which then grows) the pivots and the factor are the same either way.
  DenseMatrix b = random_sparse_basis(300, 6, 8);
  std::vector<int32_t> rows[2];
  for (int32_t in_place : {0, 1}) {
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(zlvparams_set_int(env, 1156, in_place), 0);
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(env, &f, b.m, 100, 1)), 0);
    f->row_file_factor = 1.1;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(env, &f, b, 0.1, nullptr, nullptr, 1.1)), 0);
    EXPECT_LT(factor_residual(f, b), 1e-9);
    EXPECT_GT(f->row_file_factor, 1.1);
    rows[in_place].assign(f->row_of_slot, f->row_of_slot + b.m);
    lu_record_free(env, &f);
    ZLVcloseZELVO(&env);
  }
  EXPECT_EQ(rows[0], rows[1]);
}

int g_polls = 0;
int stop_at_twentieth_poll(ZLVENV *, void *) { return ++g_polls >= 20 ? 1 : 0; }

TEST(KernelAPoll, LimitsSeenAtThePivotWhereTheyStrike) {
  // Hidden parameter 1137 at 1: the kernel polls once per pivot of its
  // loop and ends with the poll's status, the steps taken written back.
  // A terminate function that answers at its 20th call stops it there; a
  // time limit already past gives 11 at the first poll.
  const int32_t m = 400;
  DenseMatrix b = random_sparse_basis(m, 4, 3);
  ColumnStore cs(b);
  for (int which : {0, 1}) {
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(zlvparams_set_int(env, 1137, 1), 0);
    LimitFrame frame{};
    if (which == 0) {
      g_polls = 0;
      env->terminate_func = stop_at_twentieth_poll;
    } else {
      callback_limits_push(env, &frame, 1e-9, 1e75);
      usleep(1000);
    }
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(env, &f, m, 100, 1)), 0);
    std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    EXPECT_EQ((factor_a_factorize<double, int32_t>(env, f, &cs.view, &args, detmt_env_clock(env))),
              which == 0 ? 13 : 11);
    EXPECT_LT(args.rank, m);
    EXPECT_EQ(f->valid, 0);
    if (which == 0) {
      EXPECT_EQ(g_polls, 20);
      env->terminate_func = nullptr;
    } else {
      callback_limits_pop(env);
    }
    lu_record_free(env, &f);
    ZLVcloseZELVO(&env);
  }
}

// With a block slot the kernel supplies the done flags: the record's own
// arrays for k <= m (the slot stays null), one new block of m + k (rows
// first) for k > m, which the next call frees before it leaves its own.
TEST(KernelAFlags, DoneFlagsFromTheKernel) {
  const int32_t m = 8;
  DenseMatrix base = random_sparse_basis(m, 2, 9);
  DenseMatrix wide(m, 11);
  for (int32_t j = 0; j < 11; ++j)
    for (int32_t i = 0; i < m; ++i) wide.at(i, j) = base.at(i, j < m ? j : j - m);
  DenseMatrix dep = base;  // column 5 repeats column 2
  for (int32_t i = 0; i < m; ++i) dep.at(i, 5) = 2.0 * base.at(i, 2);
  FailAllocator fa(int64_t{1} << 40);
  int st = 0;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_NE(env, nullptr);
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(env, &f, m, 100, 1)), 0);
  void *block = nullptr;
  {
    ColumnStore cs(dep);
    FactorKernelArgs args;
    args.done_block = &block;
    EXPECT_EQ((factor_a_factorize<double, int32_t>(env, f, &cs.view, &args, nullptr)), ZLV_FACTOR_SINGULAR);
    EXPECT_EQ(block, nullptr);
    ASSERT_NE(args.row_done, nullptr);
    ASSERT_NE(args.pos_done, nullptr);
    EXPECT_EQ(args.pos_done[2] + args.pos_done[5], 1);
    int32_t rows = 0, cols = 0;
    for (int32_t i = 0; i < m; ++i) rows += args.row_done[i];
    for (int32_t j = 0; j < m; ++j) cols += args.pos_done[j];
    EXPECT_EQ(rows, m - 1);
    EXPECT_EQ(cols, m - 1);
  }
  ColumnStore cs(wide);
  int64_t live_after_first = 0;
  for (int run = 0; run < 2; ++run) {
    FactorKernelArgs args;
    args.done_block = &block;
    EXPECT_EQ((factor_a_factorize<double, int32_t>(env, f, &cs.view, &args, nullptr)), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(args.row_done, static_cast<int32_t *>(block));
    EXPECT_EQ(args.pos_done, static_cast<int32_t *>(block) + m);
    int32_t rows = 0, cols = 0;
    for (int32_t i = 0; i < m; ++i) rows += args.row_done[i];
    for (int32_t j = 0; j < 11; ++j) cols += args.pos_done[j];
    EXPECT_EQ(rows, m);
    EXPECT_EQ(cols, m);
    if (run == 0) live_after_first = fa.live();
  }
  EXPECT_EQ(fa.live(), live_after_first);  // the first block went
  zlvsys_free(env->allocator, &block);
  lu_record_free(env, &f);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

// The solve-work figure that the updates increase starts at the size
// figure (entered entries + fill-in) minus m, also with a dense remainder.
TEST(KernelAFinish, SolveWorkFigureStartsAtTheSizeFigure) {
  DenseMatrix dense(14, 14);
  for (int32_t j = 0; j < 14; ++j)
    for (int32_t i = 0; i < 14; ++i) dense.at(i, j) = (i == j ? 3.0 : 0.0) + std::sin(1.0 + i * 3 + j);
  for (const DenseMatrix &b : {random_sparse_basis(60, 3, 4), dense}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
    EXPECT_EQ(f->factor_nnz, double(f->factor_size - b.m));
    EXPECT_EQ(f->factor_size_real, double(f->factor_size));
    EXPECT_LT(factor_residual(f, b), 1e-9);
    lu_record_free(nullptr, &f);
  }
}

// A singular basis leaves the size figures of the last factor in place,
// also when the singularity shows in the dense remainder.
TEST(KernelAFinish, FailedEliminationKeepsTheSizeFigures) {
  const int32_t m = 20;
  DenseMatrix b = random_sparse_basis(m, 3, 7);
  DenseMatrix singular = b;
  for (int32_t i = 0; i < m; ++i) singular.at(i, 4) = 0.0;  // an empty column
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0);
  const int64_t size = f->factor_size;
  const double work = f->factor_nnz, size_real = f->factor_size_real;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, singular)), ZLV_FACTOR_SINGULAR);
  EXPECT_LT(f->entered_nnz, size);  // the singular basis has fewer entries
  EXPECT_EQ(f->factor_size, size);
  EXPECT_EQ(f->factor_nnz, work);
  EXPECT_EQ(f->factor_size_real, size_real);
  lu_record_free(nullptr, &f);
}

// Columns given with explicit zero entries: the zeros are no entries, also
// for the L entries of a row singleton (rows first) and the column counts
// that give the L lengths.
TEST(KernelAOrder, ExplicitZerosInTheColumnsAreNoEntries) {
  // Lower triangular 3 x 3; column 0 names row 1 with 0.0, column 1 names
  // row 2 with 0.0.
  const std::vector<int64_t> begin = {0, 3, 5}, end = {3, 5, 6};
  const std::vector<int32_t> row = {0, 1, 2, 1, 2, 2};
  const std::vector<double> value = {2.0, 0.0, 1.0, 4.0, 0.0, 5.0};
  DenseMatrix b(3, 3);
  for (int32_t j = 0; j < 3; ++j)
    for (int64_t q = begin[size_t(j)]; q < end[size_t(j)]; ++q) b.at(row[size_t(q)], j) += value[size_t(q)];
  for (int32_t order : {0, 1}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 3, 100, 1)), 0);
    f->growth_mode = order;
    FactorColumns view{3, 3, begin.data(), end.data(), row.data(), value.data()};
    std::vector<int32_t> rd(3), pd(3);
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &view, &args, nullptr)), 0) << order;
    EXPECT_EQ(f->entered_nnz, 4) << order;
    EXPECT_EQ(f->l_total, order == 0 ? 1 : 0) << order;
    EXPECT_LT(factor_residual(f, b), 1e-12) << order;
    lu_record_free(nullptr, &f);
  }
}

// The growth limit is a test of the sparse elimination: a dense remainder
// whose entries lie far above it is factorised (the pivot-ratio test is
// skipped by asking for the ratio).
TEST(KernelAElimination, DenseRemainderHasNoGrowthTest) {
  DenseMatrix b(12, 12);
  for (int32_t j = 0; j < 12; ++j)
    for (int32_t i = 0; i < 12; ++i) b.at(i, j) = 1e61 * ((i == j ? 12.0 : 0.0) + std::cos(1.0 + i + 2 * j));
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 12, 100, 1)), 0);
  ColumnStore cs(b);
  std::vector<int32_t> rd(12), pd(12);
  double ratio = 0;
  FactorKernelArgs args;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  args.pivot_ratio = &ratio;
  ASSERT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)), 0);
  EXPECT_EQ(f->rank_before_loop, 0);
  EXPECT_GT(ratio, 1e60);
  EXPECT_LT(factor_residual(f, b), 1e-9);
  lu_record_free(nullptr, &f);
}

}  // namespace

TEST(KernelAMode, ColumnModeWithSquareSetLeavesPivotsOnly) {
  // Diagonal with pivots 1e12 and 1: the ratio fails the test at u = 0.01.
  const int32_t m = 4;
  DenseMatrix b(m, m);
  for (int32_t i = 0; i < m; ++i) b.at(i, i) = i == 0 ? 1e12 : 1.0;
  ColumnStore cs(b);
  for (int32_t mode : {0, 1}) {
    LuFactorT<double, int32_t> *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    std::vector<int32_t> rd(m), pd(m);
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    args.column_mode = mode;
    EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)),
              mode == 0 ? ZLV_FACTOR_POOR : 0)
        << mode;
    EXPECT_EQ(args.rank, m) << mode;
    EXPECT_EQ(f->valid, 0) << mode;
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(rd[i] + pd[i], 2) << mode;
    lu_record_free(nullptr, &f);
  }
}

// The pivot-ratio test of a basis: each threshold band refuses a ratio
// above its bound only while u is below the band's limit.
TEST(KernelAMode, PivotRatioBandsOfTheThreshold) {
  struct Case {
    double ratio, u;
    int st;
  } cases[] = {
      {1e9, 0.01, 0},  {2e9, 0.05, ZLV_FACTOR_POOR},  {2e9, 0.1, 0},
      {2e12, 0.4, ZLV_FACTOR_POOR}, {2e12, 0.5, 0},  {1e14, 0.99, ZLV_FACTOR_POOR},
      {1e14, 0.9999899999, 0},
  };
  for (const Case &c : cases) {
    // Diagonal 3 x 3 with pivots ratio, 1 and 1: the ratio is exact.
    DenseMatrix b(3, 3);
    b.at(0, 0) = c.ratio;
    b.at(1, 1) = 1.0;
    b.at(2, 2) = 1.0;
    LuFactorDDim *f = nullptr;
    EXPECT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, c.u)), c.st) << c.ratio << " " << c.u;
    EXPECT_EQ(f->valid, c.st == 0 ? 1 : 0) << c.ratio << " " << c.u;
    lu_record_free(nullptr, &f);
  }
}

// A row file too large for the 32-bit counts ends the call with 9023
// before anything is loaded; the ratio output still receives the ratio of
// no pivots.
TEST(KernelAMode, OverflowBeforeTheLoadReportsTheRatio) {
  DenseMatrix b = random_sparse_basis(5, 2, 1);
  ColumnStore cs(b);
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 5, 100, 1)), 0);
  std::vector<int32_t> rd(5), pd(5);
  double ratio = -1.0;
  FactorKernelArgs args;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  args.pivot_ratio = &ratio;
  args.rfilemul = 1e9;
  EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)), ZLV_FACTOR_OVERFLOW);
  EXPECT_EQ(ratio, 1.0);
  EXPECT_EQ(f->valid, 0);
  lu_record_free(nullptr, &f);
}

// A column set succeeds only when every row obtains a pivot: fewer
// columns than rows, or a row mask that leaves a row out, end singular
// (with the record kept under the mask); more columns than rows that span
// the rows succeed.
TEST(KernelAMode, ColumnSetSucceedsWhenEveryRowHasAPivot) {
  const int32_t m = 6;
  DenseMatrix base = random_sparse_basis(m, 2, 3);
  auto columns = [&](int32_t k) {
    DenseMatrix b(m, k);
    for (int32_t j = 0; j < k; ++j)
      for (int32_t i = 0; i < m; ++i) b.at(i, j) = base.at(i, j % m);
    return b;
  };
  std::vector<int32_t> mask(m, 1);
  mask[2] = 0;
  struct Case {
    const char *what;
    int32_t k;
    bool masked;
    int st;
    int32_t rank;
    int32_t valid;
  } cases[] = {
      {"fewer independent columns than rows", 4, false, ZLV_FACTOR_SINGULAR, 4, 0},
      {"as many as rows", 6, false, 0, 6, 0},
      {"more columns spanning the rows", 9, false, 0, 6, 0},
      {"a row left out by the mask", 9, true, ZLV_FACTOR_SINGULAR, 5, 1},
  };
  for (const Case &c : cases) {
    DenseMatrix b = columns(c.k);
    ColumnStore cs(b);
    LuFactorT<double, int32_t> *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    std::vector<int32_t> rd(m), pd(size_t(c.k));
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    args.column_mode = 1;
    args.row_mask = c.masked ? mask.data() : nullptr;
    EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, nullptr)), c.st) << c.what;
    EXPECT_EQ(args.rank, c.rank) << c.what;
    EXPECT_EQ(f->valid, c.valid) << c.what;
    int32_t pivoted = 0;
    for (int32_t j = 0; j < c.k; ++j) pivoted += pd[size_t(j)];
    EXPECT_EQ(pivoted, c.rank) << c.what;
    lu_record_free(nullptr, &f);
  }
}

namespace {

// A block without singletons and denser than the hand-off threshold goes
// to the dense kernel at once: m x m with about 60% of the entries.
DenseMatrix dense_block(int32_t m, uint64_t seed) {
  DenseMatrix b(m, m);
  uint64_t s = seed;
  auto next = [&s]() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return double((s >> 11) & 0xFFFFF) / double(0x100000);
  };
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i)
      if (i == j || next() < 0.6) b.at(i, j) = (i == j ? 4.0 : 0.0) + next() - 0.5;
  return b;
}

}  // namespace

TEST(KernelADense, ShortRowFileGrowsByTheShortfall) {
  // The whole block leaves the row file; the file, 10% above the loaded
  // entries and rows, is short of the a^2 slots of the dense factor and
  // grows to exactly a^2. The multiplier follows the growth, unless the
  // files were compressed to their minimum: then it stays at 1.1.
  const int32_t m = 40;
  const DenseMatrix b = dense_block(m, 5);
  for (int32_t compressed : {0, 1}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    f->files_compressed = compressed;
    f->row_file_factor = 1.1;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.01, nullptr, nullptr, 1.1)), 0);
    EXPECT_EQ(f->rank_before_loop, 0);
    EXPECT_LT(factor_residual(f, b), 1e-10) << compressed;
    const int64_t loaded = int64_t(std::floor(double(f->entered_nnz + m) * 1.1));
    EXPECT_EQ(int64_t(f->row_file_capacity), int64_t(m) * m) << compressed;
    if (compressed) {
      EXPECT_EQ(f->row_file_factor, 1.1);
    } else {
      EXPECT_DOUBLE_EQ(f->row_file_factor, 1.1 * double(m * m) / double(loaded));
    }
    lu_record_free(nullptr, &f);
  }
}

TEST(KernelADense, FillCountsTheStoredEntries) {
  // entered entries + fill = entries of L and U plus the pivots, also when
  // the dense factor has exact zeros: a 4 x 4 block whose L and U keep
  // two zeros each (12 entries stored for 14 loaded), and a random block.
  DenseMatrix zeros(4, 4);
  const double rows[4][4] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 3, 2}, {1, 1, 2, 3}};
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j) zeros.at(i, j) = rows[i][j];
  const DenseMatrix blocks[] = {zeros, dense_block(30, 9)};
  for (const DenseMatrix &b : blocks) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, b.m, 100, 1)), 0);
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.01)), 0) << b.m;
    EXPECT_EQ(f->rank_before_loop, 0) << b.m;
    int64_t u = 0;
    for (int32_t t = 0; t < b.m; ++t) u += f->u_row_count[t];
    EXPECT_EQ(f->factor_size, int64_t(f->l_total) + u + b.m) << b.m;
    EXPECT_EQ(f->large_fill, f->factor_size - f->entered_nnz >= 0.3 * double(f->entered_nnz) ? 1 : 0);
    EXPECT_LT(factor_residual(f, b), 1e-10) << b.m;
    lu_record_free(nullptr, &f);
  }
  // The first case loses entries to the cancellations: fill below zero.
  LuFactorDDim *f = nullptr;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, zeros, 0.01)), 0);
  EXPECT_EQ(f->entered_nnz, 14);
  EXPECT_EQ(f->factor_size, 12);
  lu_record_free(nullptr, &f);
}

// The dense hand-off of kernel A works in the record's dense block when
// that is large enough (a block of NaNs is cleared and written, and the
// factor is the one of a block of the call's own); otherwise it allocates a
// block for the call and frees it, leaving the record's block as it was.
TEST(KernelADense, HandOffKeepsNoBlockOfItsOwn) {
  DenseMatrix b = structured("dense", 30);
  Allocator *al = zlvallocator_default;
  struct Case {
    const char *what;
    uint64_t bytes;  // record's block before the call; 0 none
  } cases[] = {{"none", 0}, {"too small", 64}, {"large enough", uint64_t(1) << 16}};
  std::vector<int32_t> first;
  for (const Case &c : cases) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 30, 100, 1)), 0);
    void *buf = nullptr;
    if (c.bytes > 0) {
      buf = zlvsys_malloc(al, c.bytes);
      ASSERT_NE(buf, nullptr);
      double *d = static_cast<double *>(buf);
      for (uint64_t e = 0; e < c.bytes / sizeof(double); ++e) d[e] = std::nan("");
      f->dense_buffer = buf;
      f->dense_capacity = c.bytes;
    }
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b)), 0) << c.what;
    EXPECT_LT(f->rank_before_loop, 30) << c.what;  // the dense kernel ran
    EXPECT_EQ(f->dense_buffer, buf) << c.what;
    EXPECT_EQ(f->dense_capacity, c.bytes) << c.what;
    EXPECT_LT(factor_residual(f, b), 1e-10) << c.what;
    std::vector<int32_t> rows(f->row_of_slot, f->row_of_slot + 30);
    if (first.empty()) {
      first = rows;
    } else {
      EXPECT_EQ(rows, first) << c.what;
    }
    lu_record_free(nullptr, &f);
  }
}
