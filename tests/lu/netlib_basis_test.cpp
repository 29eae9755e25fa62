// Bases of real models: the slack basis and a greedy triangular crash basis
// of a few small netlib models are factorised through the driver (with
// repair when the crash basis is singular) and checked against the basis
// matrix entry by entry and by solves against a dense reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lutestutil.h"
#include "netlibmodel.h"
#include "support/support.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

using namespace zelvo_test;

namespace {

// Builds the dense basis matrix from the header of a loaded model and measures the factor record
// against it. The header is the shared state: the crash and slack builders fill it, factorisation
// may repair it, and the update loop swaps one column at a time, so the dense matrix has to be
// rebuilt after such a change. Static factors are checked through the reference solves of the test
// helpers, updated ones through the library's own ftran and btran.
struct Model : NetlibModel {
  using NetlibModel::NetlibModel;
  DenseMatrix basis() const {
    DenseMatrix b(d()->rows, d()->rows);
    for (int32_t p = 0; p < d()->rows; ++p) {
      int32_t v = head()[p];
      // Indices from wcols on address the slack list, so v = wcols + 2 reads slack_rows[2] and
      // slack_coef[2]; the other columns come from the compressed matrix.
      if (v < d()->wcols) {
        for (int64_t q = d()->matbeg[v]; q < d()->matbeg[v] + d()->matcnt[v]; ++q)
          b.at(d()->matind[q], p) += d()->matval[q];
      } else {
        b.at(d()->slack_rows[v - d()->wcols], p) = d()->slack_coef[v - d()->wcols];
      }
    }
    return b;
  }
};

template <class R, class I>
void check_factor(LuFactor *head, const DenseMatrix &b, const std::string &what) {
  auto *f = lu_as<R, I>(head);
  // The residual bound grows with the largest basis entry but never drops below 1e-10; a largest
  // entry of 200 gives 2e-8.
  double scale = 1.0;
  for (double v : b.a) scale = std::max(scale, std::fabs(v));
  EXPECT_LT(factor_residual(f, b), 1e-10 * scale) << what;
  std::vector<double> rhs(size_t(b.m));
  for (int32_t i = 0; i < b.m; ++i) rhs[size_t(i)] = std::sin(1.0 + i);
  std::vector<double> z = ref_ftran(f, rhs);
  // z is indexed by basis position and the product by row, so the comparison with rhs is made in
  // row space; the btran check below is the reverse.
  EXPECT_LT(max_abs_diff(dense_mul(b, z, false), rhs), 1e-8) << what << " ftran";
  std::vector<double> y = ref_btran(f, rhs);
  EXPECT_LT(max_abs_diff(dense_mul(b, y, true), rhs), 1e-8) << what << " btran";
}

void check(Model &md, const std::string &what) {
  LuFactor *f = md.lp->factor;
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->valid, 1) << what;
  // Taken from the header after factorisation, because a repair may have exchanged columns and the
  // factor then belongs to the repaired basis.
  DenseMatrix b = md.basis();
  lu_visit(f, [&]<class R, class I>() { check_factor<R, I>(f, b, what); });
}

TEST(NetlibBases, SlackAndCrashBasesFactorise) {
  for (const char *name : {"afiro", "sc50a", "adlittle", "blend", "share2b"}) {
    Model md(name);
    ASSERT_NE(md.lp, nullptr);
    ASSERT_GT(md.d()->rows, 0) << name;
    md.slack_basis();
    double u = 0.01;
    ASSERT_EQ(factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8), 0) << name;
    check(md, std::string(name) + " slack");
    // Every pivot of a slack basis is a unit column: no L, no U, no fill.
    EXPECT_EQ(md.lp->factor->factor_size, md.lp->factor->entered_nnz) << name;

    int32_t taken = md.crash_basis();
    // Guards against a crash basis that is nearly all unit columns, which would exercise little
    // more than the slack case.
    EXPECT_GT(taken, md.d()->rows / 4) << name;
    int st = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << name << " status " << st;
    check(md, std::string(name) + " crash");
  }
}

TEST(NetlibBases, CrashBasisInEveryVariant) {
  // The same crash basis of one model in the extended and 64-bit variants.
  for (int ext : {0, 1})
    for (int wide : {0, 1}) {
      Model md("adlittle");
      // Both settings must precede the factorisation, since the record it leaves is what the
      // expectations below read; narrow is the inverse of wide.
      ASSERT_EQ(zlvparams_set_int(md.env, 1093, ext), 0);
      ASSERT_EQ(zlvparams_set_int(md.env, 1133, wide), 0);
      md.crash_basis();
      double u = 0.01;
      int st = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
      ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << st;
      EXPECT_EQ(md.lp->factor->extended, ext);
      EXPECT_EQ(md.lp->factor->narrow, 1 - wide);
      check(md, "adlittle crash variant");
    }
}

// Many basis changes through the update driver (with the refactorisations
// it decides on) keep B z = b and B^T y = c solved to the basis of the
// moment.
template <class R, class I>
void update_run(Model &md, int32_t changes) {
  LpData *d = md.d();
  const int32_t m = d->rows;
  int32_t *head = md.head();
  DetClock *clock = detmt_dummy_clock();
  const size_t ms = static_cast<size_t>(m);
  // pos_of maps a column to its basis position, with -1 for nonbasic columns.
  std::vector<int32_t> idx(ms), pos_of(static_cast<size_t>(d->icols_art), -1);
  std::vector<double> val(ms), col(ms), alpha(ms), rhs(ms), z(ms), y(ms);
  for (int32_t p = 0; p < m; ++p) pos_of[size_t(head[p])] = p;
  std::mt19937_64 gen(23);
  int32_t done = 0;
  // Rejected candidates use up steps too, so the cap ends the loop when few columns qualify: 150
  // changes allow 6000 tries.
  for (int32_t step = 0; step < 40 * changes && done < changes; ++step) {
    // Fetched anew on each pass, as the previous update may have refactorised.
    auto *f = lu_as<R, I>(md.lp->factor);
    const int32_t j = int32_t(gen() % uint64_t(d->cols));
    if (pos_of[size_t(j)] >= 0 || d->matcnt[j] == 0) continue;
    // The entering column is kept twice: sparse in ent for the pivot check and the update, dense
    // in col for the ftran.
    SparseVec ent{0, idx.data(), val.data()};
    std::fill(col.begin(), col.end(), 0.0);
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
      idx[size_t(ent.count)] = d->matind[q];
      val[size_t(ent.count)] = d->matval[q];
      col[size_t(d->matind[q])] += d->matval[q];
      ++ent.count;
    }
    solve_ftran<R, I>(f, alpha.data(), col.data(), clock);
    // Exchanging position r multiplies the determinant of the basis by alpha[r], so the largest
    // magnitude above 0.5 keeps the new basis nonsingular. On equal magnitudes the first position
    // stays.
    int32_t r = -1;
    for (int32_t p = 0; p < m; ++p)
      if (std::fabs(alpha[size_t(p)]) > 0.5 &&
          (r < 0 || std::fabs(alpha[size_t(p)]) > std::fabs(alpha[size_t(r)])))
        r = p;
    if (r < 0) continue;
    int32_t status = 0;
    // A refused pivot is skipped while the header is still unchanged, so header and pos_of stay in
    // step.
    if (ftsolve_check_pivot<R, I>(f, r, &ent, 0, &status, clock, alpha[size_t(r)], nullptr) != 0)
      continue;
    // Saved before the overwrite, because the update needs both the new header and the column that
    // left.
    const int32_t leaving = head[r];
    head[r] = j;
    int st = ftsolve_update<R, I>(md.env, md.lp, r, leaving, &ent, alpha[size_t(r)], nullptr, nullptr);
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << st;
    // Rebuilt in full, since a repair during refactorisation can change more positions than r.
    for (auto &p : pos_of) p = -1;
    for (int32_t p = 0; p < m; ++p) pos_of[size_t(head[p])] = p;
    ++done;
    // The dense comparison runs on every 25th change, six times for 150.
    if (done % 25 != 0) continue;
    f = lu_as<R, I>(md.lp->factor);
    DenseMatrix b = md.basis();
    for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::cos(0.5 + i + done);
    solve_ftran<R, I>(f, z.data(), rhs.data(), clock);
    solve_btran<R, I>(f, y.data(), rhs.data(), clock);
    EXPECT_LT(max_abs_diff(dense_mul(b, z, false), rhs), 1e-8) << done;
    EXPECT_LT(max_abs_diff(dense_mul(b, y, true), rhs), 1e-8) << done;
  }
  // Fails a run in which too few exchanges were accepted to mean anything; 150 requested changes
  // need at least 75.
  EXPECT_GE(done, changes / 2);
}

TEST(NetlibBases, UpdatesFollowTheBasis) {
  for (const char *name : {"blend", "sc50a", "share2b"}) {
    Model md(name);
    md.crash_basis();
    double u = 0.01;
    int st = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << name;
    lu_visit(md.lp->factor, [&]<class R, class I>() { update_run<R, I>(md, 150); });
  }
}

// The same from kernel B's own factor of the repaired crash basis.
TEST(NetlibBases, UpdatesFollowKernelBFactor) {
  for (const char *name : {"blend", "sc50a", "share2b"}) {
    Model md(name);
    md.crash_basis();
    double u = 0.01;
    // This first factorisation repairs the header and leaves the record that kernel B then
    // refills.
    int st = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << name;
    const LpData *d = md.d();
    const int32_t m = d->rows;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(d->icols_art) + size_t(m), 1.0);
    std::vector<int32_t> rd(static_cast<size_t>(m)), cd(static_cast<size_t>(m));
    int32_t rank = 0;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    ASSERT_EQ((factor_b_factor_basis<double, int32_t>(md.env, lu_as<double, int32_t>(md.lp->factor),
                                                       d, md.head(), u, 1e-8, 1e60, w_row.data(),
                                                       w_var.data(), rd.data(), cd.data(), &rank,
                                                       detmt_dummy_clock())),
              0)
        << name;
    update_run<double, int32_t>(md, 150);
  }
}

}  // namespace
