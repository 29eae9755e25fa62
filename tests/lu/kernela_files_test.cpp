// Kernel A's row and column files under tight and roomy sizes: the pivots
// do not depend on where the rows and patterns lie, the L file stays at
// the top of the row file, and a file that had to grow leaves its scaled
// multiplier for the next factorisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lutestutil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"

using namespace zelvo_test;

namespace {

struct FileRun {
  int status = -1;
  std::vector<int32_t> rows, positions;
  double rfilemul = 0, cfilemul = 0;
  double residual = 1e300;
  bool l_at_top = false;
};

// Factorises b with the given multipliers (and parameter 1156) in a new
// record of the double / 32-bit variant.
FileRun factorise(const DenseMatrix &b, double rmul, double cmul, int32_t in_place, double dense_threshold) {
  FileRun out;
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  if (env == nullptr) return out;
  zlvparams_set_int(env, 1156, in_place);
  LuFactorDDim *f = nullptr;
  if (lu_record_create<double, int32_t>(env, &f, b.m, 100, 1) == 0) {
    f->dense_threshold = dense_threshold;
    ColumnStore cs(b);
    std::vector<int32_t> rd(size_t(b.m) + 1), pd(size_t(b.k) + 1);
    FactorKernelArgs args;
    args.markowitz = 0.1;
    args.rfilemul = rmul;
    args.cfilemul = cmul;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    out.status = factor_a_factorize<double, int32_t>(env, f, &cs.view, &args, nullptr);
    out.rfilemul = args.rfilemul;
    out.cfilemul = args.cfilemul;
    if (out.status == 0) {
      out.rows.assign(f->row_of_slot, f->row_of_slot + b.m);
      out.positions.assign(f->position_of_step, f->position_of_step + b.m);
      out.residual = factor_residual(f, b);
      // Every L column lies above the row end, within the capacity, and
      // the columns fill the top of the file without a gap.
      const int64_t cap = f->row_file_capacity, lend = f->row_file_end;
      int64_t total = 0;
      bool inside = true;
      for (int32_t t = 0; t < b.m; ++t) {
        total += f->l_col_end[t] - f->l_col_begin[t];
        if (f->l_col_end[t] > f->l_col_begin[t] && (f->l_col_begin[t] <= lend || f->l_col_end[t] > cap))
          inside = false;
      }
      out.l_at_top = inside && total == cap - 1 - lend && total == f->l_total;
    }
    lu_record_free(env, &f);
  }
  ZLVcloseZELVO(&env);
  return out;
}

TEST(KernelAFiles, TightFilesGrowWithoutChangingThePivots) {
  struct Case {
    const char *name;
    double rmul, cmul;
    int32_t in_place;
    double dense_threshold;
    bool row_grows, col_grows;
  };
  // A coupled basis with fill-in, and one dense enough to reach the dense
  // kernel after a few sparse pivots.
  const DenseMatrix coupled = random_sparse_basis(400, 2, 21);
  const DenseMatrix dense = random_sparse_basis(120, 30, 5);
  const Case cases[] = {
      {"roomy", 3.0, 3.0, 1, 0.5, false, false},
      {"row file at 1.1", 1.1, 3.0, 1, 0.5, true, false},
      {"row file at 2.0 (unchecked row singletons)", 2.0, 3.0, 1, 0.5, true, false},
      {"column file at 1.1", 3.0, 1.1, 1, 0.5, false, true},
      {"both at 1.1, rows always move to the end", 1.1, 1.1, 0, 0.5, true, true},
      {"no dense kernel, both at 1.1", 1.1, 1.1, 1, 10.0, true, true},
  };
  for (const DenseMatrix *b : {&coupled, &dense}) {
    const std::string which = b == &coupled ? "coupled: " : "dense: ";
    const FileRun base = factorise(*b, 3.0, 3.0, 1, 0.5);
    const FileRun sparse_base = factorise(*b, 3.0, 3.0, 1, 10.0);
    ASSERT_EQ(base.status, 0);
    ASSERT_EQ(sparse_base.status, 0);
    for (const Case &c : cases) {
      const std::string what = which + c.name;
      const FileRun r = factorise(*b, c.rmul, c.cmul, c.in_place, c.dense_threshold);
      ASSERT_EQ(r.status, 0) << what;
      EXPECT_LT(r.residual, 1e-9) << what;
      EXPECT_TRUE(r.l_at_top) << what;
      const FileRun &ref = c.dense_threshold > 1.0 ? sparse_base : base;
      EXPECT_EQ(r.rows, ref.rows) << what;
      EXPECT_EQ(r.positions, ref.positions) << what;
      if (b == &coupled) {
        // The multipliers grow with their files and only then.
        EXPECT_EQ(r.rfilemul > c.rmul, c.row_grows) << what;
        EXPECT_EQ(r.cfilemul > c.cmul, c.col_grows) << what;
      }
    }
  }
}

TEST(KernelAFiles, GrownMultiplierNeedsNoGrowthNextTime) {
  // The scaled multiplier sizes the next run of the same basis so that it
  // fits at once.
  const DenseMatrix b = random_sparse_basis(400, 2, 21);
  const FileRun first = factorise(b, 1.1, 1.1, 1, 10.0);
  ASSERT_EQ(first.status, 0);
  ASSERT_GT(first.rfilemul, 1.1);
  ASSERT_GT(first.cfilemul, 1.1);
  const FileRun second = factorise(b, first.rfilemul, first.cfilemul, 1, 10.0);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.rfilemul, first.rfilemul);
  EXPECT_EQ(second.cfilemul, first.cfilemul);
  EXPECT_EQ(second.rows, first.rows);
}

TEST(KernelAFiles, LowerTriangularBasisLeavesItsMultipliersAtTheTop) {
  // Row singletons first (a record whose order says so) take a lower
  // triangular basis whole; each step's multipliers are its column's
  // entries below the diagonal, over the pivot, negated.
  const int32_t m = 30;
  DenseMatrix b(m, m);
  for (int32_t j = 0; j < m; ++j) {
    b.at(j, j) = 2.0 + j;
    for (int32_t i = j + 1; i < m; i += 4) b.at(i, j) = 1.0 + 0.1 * i;
  }
  for (double rmul : {3.0, 1.1}) {
    LuFactorDDim *f = nullptr;
    ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
    f->growth_mode = 0;
    ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &f, b, 0.1, nullptr, nullptr, rmul)), 0);
    EXPECT_EQ(f->steps_after_row_singletons, m) << rmul;
    EXPECT_LT(factor_residual(f, b), 1e-12) << rmul;
    for (int32_t t = 0; t < m; ++t) {
      const int32_t p = f->position_of_step[t];
      int32_t below = 0;
      for (int32_t i = 0; i < m; ++i)
        if (i != f->row_of_slot[t] && b.at(i, p) != 0.0) ++below;
      ASSERT_EQ(f->l_col_end[t] - f->l_col_begin[t], below) << rmul << " step " << t;
      for (int32_t q = f->l_col_begin[t]; q < f->l_col_end[t]; ++q) {
        const int32_t i = f->l_index[q];
        EXPECT_DOUBLE_EQ(f->l_value[q], -b.at(i, p) / b.at(f->row_of_slot[t], p)) << rmul;
      }
    }
    lu_record_free(nullptr, &f);
  }
}

}  // namespace
