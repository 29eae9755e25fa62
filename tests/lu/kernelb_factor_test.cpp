// Kernel B's own factor of a square basis: the slack, crash and optimal
// bases of small netlib models checked entry by entry and by solves in
// every variant, singular and poorly scaled bases, allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "netlibmodel.h"
#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

namespace {

// Dense copy of the listed variables' columns of d.
DenseMatrix basis_matrix(const LpData *d, const int32_t *head) {
  DenseMatrix b(d->rows, d->rows);
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t v = head[p];
    if (v < d->wcols) {
      const int64_t e = d->matend != nullptr ? d->matend[v] : d->matbeg[v] + d->matcnt[v];
      for (int64_t q = d->matbeg[v]; q < e; ++q) b.at(d->matind[q], p) += d->matval[q];
    } else {
      b.at(d->slack_rows[v - d->wcols], p) = d->slack_coef[v - d->wcols];
    }
  }
  return b;
}

struct FactorRun {
  int st = -1;
  int32_t rank = 0;
  std::vector<int32_t> row_done, col_done;
};

template <class R, class I>
FactorRun factor_by_b(ZLVENV *env, ZLVLP *lp, const int32_t *head, double u = 0.01,
                      double growth_limit = 1e60) {
  FactorRun r;
  if (!lu_is_variant<R, I>(lp->factor) || lp->factor->m != lp->lpdata->rows) {
    if (lp->factor != nullptr) lu_free_any(env, lp);
    EXPECT_EQ((lu_create<R, I>(env, lp)), 0);
  }
  const int32_t m = lp->lpdata->rows;
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(lp->lpdata->icols_art), 1.0);
  r.row_done.assign(size_t(m), -1);
  r.col_done.assign(size_t(m), -1);
  r.st = factor_b_factor_basis<R, I>(env, lu_as<R, I>(lp->factor), lp->lpdata, head, u, 1e-9,
                                     growth_limit, w_row.data(), w_var.data(), r.row_done.data(),
                                     r.col_done.data(), &r.rank, nullptr);
  return r;
}

// L U against the permuted basis, the reference solves and the library's
// own ftran / btran against the basis.
template <class R, class I>
void check_factor(ZLVLP *lp, const DenseMatrix &b, const std::string &what) {
  auto *f = lu_as<R, I>(lp->factor);
  ASSERT_EQ(f->valid, 1) << what;
  double scale = 1.0;
  for (double v : b.a) scale = std::max(scale, std::fabs(v));
  EXPECT_LT(factor_residual(f, b), 1e-10 * scale) << what;
  const size_t m = size_t(b.m);
  std::vector<double> rhs(m), z(m), y(m);
  for (size_t i = 0; i < m; ++i) rhs[i] = std::sin(1.0 + double(i));
  EXPECT_LT(max_abs_diff(dense_mul(b, ref_ftran(f, rhs), false), rhs), 1e-8) << what;
  EXPECT_LT(max_abs_diff(dense_mul(b, ref_btran(f, rhs), true), rhs), 1e-8) << what;
  solve_ftran<R, I>(f, z.data(), rhs.data(), detmt_dummy_clock());
  solve_btran<R, I>(f, y.data(), rhs.data(), detmt_dummy_clock());
  EXPECT_LT(max_abs_diff(dense_mul(b, z, false), rhs), 1e-8) << what << " ftran";
  EXPECT_LT(max_abs_diff(dense_mul(b, y, true), rhs), 1e-8) << what << " btran";
}

template <class R, class I>
void check_model_bases(const char *name) {
  {
    NetlibModel md(name);
    md.slack_basis();
    FactorRun r = factor_by_b<R, I>(md.env, md.lp, md.head());
    ASSERT_EQ(r.st, 0) << name;
    check_factor<R, I>(md.lp, basis_matrix(md.d(), md.head()), std::string(name) + " slack");
    // A slack basis takes no fill.
    EXPECT_EQ(md.lp->factor->factor_size, md.lp->factor->entered_nnz) << name;
    md.crash_basis();
    r = factor_by_b<R, I>(md.env, md.lp, md.head());
    ASSERT_TRUE(r.st == 0 || r.st == ZLV_FACTOR_SINGULAR) << name << " " << r.st;
    if (r.st == 0) {
      check_factor<R, I>(md.lp, basis_matrix(md.d(), md.head()), std::string(name) + " crash");
    } else {
      EXPECT_LT(r.rank, md.d()->rows);
      EXPECT_EQ(md.lp->factor->valid, 0);
    }
  }
  NetlibModel opt(name, true);
  FactorRun r = factor_by_b<R, I>(opt.env, opt.lp, opt.head());
  ASSERT_EQ(r.st, 0) << name;
  check_factor<R, I>(opt.lp, basis_matrix(opt.d(), opt.head()), std::string(name) + " optimal");
}

}  // namespace

TEST(KernelBFactor, NetlibSlackCrashAndOptimalBases) {
  for (const char *name : {"afiro", "sc50a", "adlittle", "blend", "share2b", "israel", "forplan", "scfxm1"})
    check_model_bases<double, int64_t>(name);
}

TEST(KernelBFactor, EveryVariant) {
  check_model_bases<double, int32_t>("adlittle");
  check_model_bases<long double, int64_t>("adlittle");
  check_model_bases<long double, int32_t>("adlittle");
}

// Singular bases are refused with the rank found and an invalid record;
// a basis whose pivots range over 1e11 is poor at u = 0.1 and accepted
// at u = 0.2, and a range of exactly 1e10 is accepted at u = 0.1; a row
// file beyond the 64-bit range is refused.
TEST(KernelBFactor, SingularAndPivotRatio) {
  {
    DenseMatrix a(3, 3);
    a.at(0, 0) = 1; a.at(1, 0) = 2;
    a.at(0, 1) = 2; a.at(1, 1) = 4;  // twice column 0
    a.at(2, 2) = 1;
    Model M(a, "EEE");
    const std::vector<int32_t> head = {0, 1, 2};
    FactorRun r = factor_by_b<double, int64_t>(M.env, M.lp, head.data());
    EXPECT_EQ(r.st, ZLV_FACTOR_SINGULAR);
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(M.lp->factor->valid, 0);
    EXPECT_EQ(r.col_done[0] + r.col_done[1], 1);
    EXPECT_EQ(r.col_done[2], 1);
  }
  struct Case {
    double lo, hi, u;
    int st;
  } cases[] = {{1e-6, 1e5, 0.1, ZLV_FACTOR_POOR},
               {1e-6, 1e5, 0.2, 0},
               {1e-5, 1e5, 0.1, 0}};
  for (const Case &c : cases) {
    DenseMatrix a(2, 2);
    a.at(0, 0) = c.lo;
    a.at(1, 1) = c.hi;
    Model M(a, "EE");
    const std::vector<int32_t> head = {0, 1};
    FactorRun r = factor_by_b<double, int64_t>(M.env, M.lp, head.data(), c.u);
    EXPECT_EQ(r.st, c.st) << c.lo << " " << c.u;
    if (c.st == 0) check_factor<double, int64_t>(M.lp, M.columns(head), "diagonal");
  }
  // A row-file multiplier whose file size leaves the 64-bit range.
  DenseMatrix a(2, 2);
  a.at(0, 0) = a.at(1, 1) = 1.0;
  Model M(a, "EE");
  const std::vector<int32_t> head = {0, 1};
  ASSERT_EQ((factor_by_b<double, int64_t>(M.env, M.lp, head.data()).st), 0);
  lu_as<double, int64_t>(M.lp->factor)->row_file_factor = 1e300;
  EXPECT_EQ((factor_by_b<double, int64_t>(M.env, M.lp, head.data()).st), ZLV_FACTOR_OVERFLOW);
  EXPECT_EQ(M.lp->factor->valid, 0);
}

// A basis whose updates cancel entries factorises correctly with no
// stored entry below the drop tolerance, and a growth limit below the
// updated magnitudes stops the factor with 9009.
TEST(KernelBFactor, CancellationAndGrowthLimit) {
  {
    // Rows (1 1 1), (1 1 2), (1 2 1): most first pivots cancel an entry.
    DenseMatrix a(3, 3);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) a.at(i, j) = (i > 0 && i + j == 3) ? 2.0 : 1.0;
    Model M(a, "EEE");
    const std::vector<int32_t> head = {0, 1, 2};
    ASSERT_EQ((factor_by_b<double, int64_t>(M.env, M.lp, head.data()).st), 0);
    check_factor<double, int64_t>(M.lp, M.columns(head), "cancelling");
    auto *f = lu_as<double, int64_t>(M.lp->factor);
    for (int32_t p = 0; p < 3; ++p)
      for (int64_t e = f->u_col_begin[p]; e < f->u_col_end[p]; ++e)
        EXPECT_GE(std::fabs(f->u_col_value[e]), 1e-13) << p;
    for (int32_t t = 0; t < 3; ++t)
      for (int64_t e = f->l_col_begin[t]; e < f->l_col_end[t]; ++e)
        EXPECT_GE(std::fabs(f->l_value[e]), 1e-13) << t;
  }
  DenseMatrix a(2, 2);
  a.at(0, 0) = 1; a.at(0, 1) = 1;
  a.at(1, 0) = 1; a.at(1, 1) = -1;  // any pivot updates the other entry to 2
  Model M(a, "EE");
  const std::vector<int32_t> head = {0, 1};
  EXPECT_EQ((factor_by_b<double, int64_t>(M.env, M.lp, head.data(), 0.01, 1.5).st), ZLV_FACTOR_POOR);
  EXPECT_EQ(M.lp->factor->valid, 0);
  EXPECT_EQ((factor_by_b<double, int64_t>(M.env, M.lp, head.data(), 0.01, 0.0).st), 0);
  check_factor<double, int64_t>(M.lp, M.columns(head), "growth limit off");
}

// Every allocation failure gives 1001 and an invalid record, and leaves
// nothing allocated once the record is freed.
TEST(KernelBFactor, AllocationFailures) {
  NetlibModel md("afiro");
  md.crash_basis();
  const DenseMatrix b = basis_matrix(md.d(), md.head());
  Allocator *own = md.env->allocator;
  bool reached = false;
  for (int64_t k = 1; k < 400 && !reached; ++k) {
    if (md.lp->factor != nullptr) lu_free_any(md.env, md.lp);
    FailAllocator fa(k);
    md.env->allocator = fa.get();
    int st = lu_create<double, int64_t>(md.env, md.lp);
    if (st == 0) {
      st = factor_by_b<double, int64_t>(md.env, md.lp, md.head()).st;
      if (fa.failures() == 0) {
        ASSERT_EQ(st, 0);
        reached = true;
        check_factor<double, int64_t>(md.lp, b, "afiro crash");
      } else {
        EXPECT_EQ(st, 1001) << k;
        EXPECT_EQ(md.lp->factor->valid, 0) << k;
      }
    }
    lu_free_any(md.env, md.lp);
    md.env->allocator = own;
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
}

// A dense basis goes to the dense kernel at the record's density threshold
// and through the sparse loop alone at a large one: both factors check out,
// a dependent column gives the singular status with the right rank either
// way, and a dense block that cannot be allocated gives 9000, not 1001.
TEST(KernelBFactor, DenseRemainder) {
  const int32_t m = 130;
  DenseMatrix a(m, m);
  uint64_t x = 0x9e3779b97f4a7c15ULL;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      if (x % 10 < 7) a.at(i, j) = double(int64_t(x % 2001) - 1000) / 250.0;
    }
  DenseMatrix dep = a;
  for (int32_t i = 0; i < m; ++i) dep.at(i, 7) = a.at(i, 3) - 2.0 * a.at(i, 90);
  std::vector<int32_t> head;
  for (int32_t j = 0; j < m; ++j) head.push_back(j);
  for (double threshold : {0.5, 1e30}) {
    const std::string what = "density threshold " + std::to_string(threshold);
    {
      Model M(a, std::string(size_t(m), 'E'));
      ASSERT_EQ((lu_create<double, int64_t>(M.env, M.lp)), 0);
      M.lp->factor->dense_threshold = threshold;
      FactorRun r = factor_by_b<double, int64_t>(M.env, M.lp, head.data());
      ASSERT_EQ(r.st, 0) << what;
      check_factor<double, int64_t>(M.lp, a, what);
    }
    {
      Model M(dep, std::string(size_t(m), 'E'));
      ASSERT_EQ((lu_create<double, int64_t>(M.env, M.lp)), 0);
      M.lp->factor->dense_threshold = threshold;
      FactorRun r = factor_by_b<double, int64_t>(M.env, M.lp, head.data());
      EXPECT_EQ(r.st, ZLV_FACTOR_SINGULAR) << what;
      EXPECT_EQ(r.rank, m - 1) << what;
      EXPECT_EQ(r.col_done[3] + r.col_done[7] + r.col_done[90], 2) << what;
    }
  }
  Model M(a, std::string(size_t(m), 'E'));
  Allocator *own = M.env->allocator;
  bool reached = false, dense_nomem = false;
  for (int64_t k = 1; k < 400 && !reached; ++k) {
    if (M.lp->factor != nullptr) lu_free_any(M.env, M.lp);
    FailAllocator fa(k);
    M.env->allocator = fa.get();
    if (lu_create<double, int64_t>(M.env, M.lp) == 0) {
      const int st = factor_by_b<double, int64_t>(M.env, M.lp, head.data()).st;
      if (fa.failures() == 0) {
        EXPECT_EQ(st, 0);
        reached = true;
      } else {
        EXPECT_TRUE(st == 1001 || st == ZLV_FACTOR_DENSE_NOMEM) << k << " " << st;
        dense_nomem = dense_nomem || st == ZLV_FACTOR_DENSE_NOMEM;
      }
    }
    lu_free_any(M.env, M.lp);
    M.env->allocator = own;
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_TRUE(reached);
  EXPECT_TRUE(dense_nomem);
}
