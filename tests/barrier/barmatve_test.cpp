// Products with [A S] and its transpose, serial and split over the
// engine's workers: each against a product formed here from the columns,
// marked columns left out, and the split forms repeat bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cholfix.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/env/zlvparams.h"

using namespace zelvo_test;

namespace {

struct Products {
  std::vector<double> ax, axdir, aty, atyskip, dax, daty;
};

double slack(char s) { return s == 'L' ? 1.0 : s == 'G' ? -1.0 : 0.0; }

Products run(CholSystem &s, const std::vector<double> &x, const std::vector<double> &y,
             const std::vector<int32_t> &marks) {
  BarrierProblem *p = s.bp();
  const size_t n = size_t(p->ncols), m = size_t(p->rows);
  // The skipping product leaves the entries of marked columns as they were.
  Products r{std::vector<double>(m), std::vector<double>(m), std::vector<double>(n + m),
             std::vector<double>(n + m, -7.5), std::vector<double>(m), std::vector<double>(n + m)};
  barmatve_ax(s.env, s.model, r.ax.data(), x.data());
  barmatve_ax_dir(s.env, s.model, r.axdir.data(), x.data(), marks.data());
  barmatve_aty(s.env, s.model, r.aty.data(), y.data());
  barmatve_aty_skip(s.env, s.model, r.atyskip.data(), y.data(), marks.data());
  barmatve_dense_update(s.env, s.model, r.dax.data(), r.daty.data(), x.data(), y.data());
  return r;
}

void expect_near_all(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-12 * (1.0 + std::fabs(want[i]))) << what << " entry " << i;
}

TEST(BarMatve, SerialAndSplitProductsMatchTheColumns) {
  Products first;
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(workers);
    CholSystem s;
    ASSERT_EQ(s.load("share1b", false), 0);
    ASSERT_EQ(s.analyse(workers), 0);
    ASSERT_EQ(s.factor(), 0);
    BarrierProblem *p = s.bp();
    const int32_t n = p->ncols, m = p->rows;
    ASSERT_GE(p->nnz, 400);
    std::vector<double> x(static_cast<size_t>(n + m)), y(static_cast<size_t>(m));
    std::vector<int32_t> marks(static_cast<size_t>(n), 0);
    for (int32_t k = 0; k < n + m; ++k) x[size_t(k)] = std::sin(1.0 + k) * (k % 7 == 0 ? 0.0 : 3.0);
    for (int32_t i = 0; i < m; ++i) y[size_t(i)] = std::cos(0.5 * i);
    for (int32_t j = 0; j < n; j += 5) marks[size_t(j)] = 1;
    // Reference products from the columns.
    std::vector<double> ax(static_cast<size_t>(m)), axdir(static_cast<size_t>(m)),
        aty(static_cast<size_t>(n + m));
    for (int32_t i = 0; i < m; ++i) ax[size_t(i)] = axdir[size_t(i)] = slack(p->sense[i]) * x[size_t(n + i)];
    for (int32_t j = 0; j < n; ++j) {
      double t = 0.0;
      for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q) {
        const size_t i = size_t(p->rowind[q]);
        ax[i] += p->colval[q] * x[size_t(j)];
        if (marks[size_t(j)] != 1) axdir[i] += p->colval[q] * x[size_t(j)];
        t += p->colval[q] * y[i];
      }
      aty[size_t(j)] = t;
    }
    for (int32_t i = 0; i < m; ++i) aty[size_t(n + i)] = slack(p->sense[i]) * y[size_t(i)];
    const Products r = run(s, x, y, marks);
    // The column-wise forms split into per-worker partial sums.
    EXPECT_EQ(s.model->work->prodwork != nullptr, workers > 1);
    expect_near_all(r.ax, ax, "ax");
    expect_near_all(r.axdir, axdir, "ax over unmarked columns");
    expect_near_all(r.aty, aty, "aty");
    std::vector<double> atyskip = aty;
    for (int32_t j = 0; j < n; ++j)
      if (marks[size_t(j)] == 1) atyskip[size_t(j)] = -7.5;
    expect_near_all(r.atyskip, atyskip, "aty over unmarked columns");
    expect_near_all(r.dax, ax, "one-sweep ax");
    expect_near_all(r.daty, aty, "one-sweep aty");
    // Both products at once give the bits of the two products: a sweep over
    // the sorted row copy on one worker, the split products on four.
    EXPECT_EQ(p->rowcopy->colsorted, 1);
    std::vector<double> bax(static_cast<size_t>(m)), baty(static_cast<size_t>(n + m));
    barmatve_ax_aty(s.env, s.model, bax.data(), baty.data(), x.data(), y.data());
    EXPECT_EQ(bax, r.ax);
    EXPECT_EQ(baty, r.aty);
    // The split forms add their partial sums in worker order: a second run
    // gives the same bits.
    const Products again = run(s, x, y, marks);
    EXPECT_EQ(again.ax, r.ax);
    EXPECT_EQ(again.axdir, r.axdir);
    EXPECT_EQ(again.dax, r.dax);
    EXPECT_EQ(again.daty, r.daty);
    if (workers == 1) first = r;
    else {
      // every entry written by one worker
      EXPECT_EQ(r.aty, first.aty);
      EXPECT_EQ(r.atyskip, first.atyskip);
    }
  }
}

// The one-sweep update goes through the row copy only on a one-worker
// factor; on more workers it goes by columns, serially for a matrix too
// small to split. The two forms add a row's slack term at opposite ends,
// which this row shows: by rows 1 + 1e-16 rounds to 1 before the slack -1,
// by columns the slack comes first and 1e-16 survives.
TEST(BarMatve, OneSweepUpdateByRowsOnlyOnOneWorker) {
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(workers);
    CholSystem s;
    ASSERT_EQ(s.load_columns(2, {{{0, 1.0}}, {{0, 1.0}, {1, 2.0}}, {{1, 3.0}}}, false), 0);
    ASSERT_EQ(s.analyse(workers), 0);
    ASSERT_EQ(s.factor(), 0);
    BarrierProblem *p = s.bp();
    ASSERT_LT(p->nnz, 100 * workers);
    // The factor may have reordered the rows: r0 is the row of column 0.
    const size_t r0 = size_t(p->rowind[p->colbeg[0]]), r1 = 1 - r0;
    char sense[2];
    sense[r0] = 'L';
    sense[r1] = 'G';
    char *kept = p->sense;
    p->sense = sense;
    std::vector<double> x = {1.0, 1e-16, 0.5, 0.0, 0.0}, y(2);
    x[3 + r0] = -1.0;
    x[3 + r1] = 0.25;
    y[r0] = 2.0;
    y[r1] = -1.0;
    std::vector<double> ax(2), aty(5);
    barmatve_dense_update(s.env, s.model, ax.data(), aty.data(), x.data(), y.data());
    // Both products at once add each row's terms as barmatve_ax does, the
    // slack last.
    std::vector<double> bax(2), baty(5);
    barmatve_ax_aty(s.env, s.model, bax.data(), baty.data(), x.data(), y.data());
    p->sense = kept;
    EXPECT_EQ(bax[r0], 0.0);
    EXPECT_EQ(bax[r1], ax[r1]);
    EXPECT_EQ(baty, aty);
    EXPECT_EQ(ax[r0], workers == 1 ? 0.0 : 1e-16);
    EXPECT_EQ(ax[r1], 2.0 * 1e-16 + 1.5 - 0.25);
    const std::vector<double> want = {2.0, 0.0, -3.0};
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(aty[k], want[k]) << k;
    }
    EXPECT_EQ(aty[3 + r0], 2.0);
    EXPECT_EQ(aty[3 + r1], 1.0);
  }
}

}  // namespace
