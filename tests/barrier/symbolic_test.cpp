// Symbolic analysis against elimination on sets: every fill entry is in the
// row lists, the supernode and count conventions hold, and the statistics
// and histogram lines read as they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cholfix.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"

using namespace zelvo_test;

namespace {

using Cols = std::vector<std::vector<std::pair<int32_t, double>>>;

// Builds n sparse columns from a fixed seed, so a failing case can be rerun with the same pattern.
// The draw loop stops once k distinct rows are found, which needs per <= m; with a larger per, k
// could exceed the m rows there are and the loop would not end.
Cols random_cols(int32_t m, int32_t n, int32_t per, uint32_t seed) {
  std::mt19937 rng(seed);
  Cols cols(static_cast<size_t>(n));
  for (auto &c : cols) {
    // The set drops repeated draws and hands the rows back in ascending order, so a column has no
    // duplicate entry.
    std::set<int32_t> rows;
    const int32_t k = 1 + int32_t(rng() % uint32_t(per));
    while (int32_t(rows.size()) < k) rows.insert(int32_t(rng() % uint32_t(m)));
    for (int32_t r : rows) c.push_back({r, 1.0 + double(rng() % 7)});
  }
  return cols;
}

// Row sets below the diagonal of each column of L for the matrix with the
// problem's (already permuted) pattern.
std::vector<std::set<int32_t>> true_fill(const BarrierProblem *bp) {
  // The first pass takes the pattern of A*A': two rows that meet in a column of A are coupled, and
  // the larger goes into the set of the smaller. A column over rows 0, 2 and 3 gives s[0] = {2, 3}
  // and s[2] = {3}.
  const size_t m = size_t(bp->rows);
  std::vector<std::set<int32_t>> s(m);
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p)
      for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q)
        if (bp->rowind[q] > bp->rowind[p]) s[size_t(bp->rowind[p])].insert(bp->rowind[q]);
  // Eliminating k couples all rows below it with each other. Ascending k matters: s[k] gains
  // entries from smaller columns only, so it is final when its turn comes. The inserts go to s[a]
  // with a > k, never into the set being walked.
  for (size_t k = 0; k < m; ++k)
    for (int32_t a : s[k])
      for (int32_t b : s[k])
        if (b > a) s[size_t(a)].insert(b);
  return s;
}

// Checks a finished analysis in the factor's own order: the permutation, the counts, the
// supernodes, then the fill. A failing ASSERT leaves this function alone, so the calling test
// still goes on to its later steps.
void check_structure(const CholSystem &s) {
  const SparseFactor *f = s.f();
  const int32_t N = f->order;
  std::vector<int32_t> seen(size_t(N), 0);
  for (int32_t k = 0; k < N; ++k) {
    // The range is asserted before perm[k] is used as an index into seen and iperm; with the count
    // of one per value below, perm is a true permutation.
    ASSERT_GE(f->perm[k], 0);
    ASSERT_LT(f->perm[k], N);
    ++seen[size_t(f->perm[k])];
    EXPECT_EQ(f->iperm[f->perm[k]], k);
  }
  for (int32_t v : seen) EXPECT_EQ(v, 1);
  int64_t lnz = 0;
  double flops = 0;
  for (int32_t k = 0; k < N; ++k) {
    EXPECT_EQ(f->colstart[k + 1] - f->colstart[k], f->colcount[k]);
    lnz += f->colcount[k];
    // A column with c entries, diagonal included, adds c * c operations. The terms are whole
    // numbers, so the sum compares exactly with f->flops as long as it stays below 2^53.
    flops += double(f->colcount[k]) * f->colcount[k];
    const int32_t *R = f->colrows[k];
    ASSERT_NE(R, nullptr);
    // The row list starts with the diagonal and then ascends strictly. The fill check below relies
    // on this when it skips the first entry.
    EXPECT_EQ(R[0], k);
    for (int32_t p = 1; p < f->colcount[k]; ++p) EXPECT_LT(R[p - 1], R[p]);
    // supermap has two meanings. At the first column of a supernode it holds the last column (>=
    // k), at the others the first column (< k). Columns 3 to 5 as one supernode read 5, 3, 3; a
    // supernode of one column holds itself.
    if (f->supermap[k] >= k) {
      const int32_t l = f->supermap[k];
      for (int32_t c = k + 1; c <= l; ++c) {
        EXPECT_EQ(f->supermap[c], k);
        // Columns of a supernode share one row list: the next column starts one entry later in the
        // same storage and so is one shorter. The pointers are compared, not just the contents.
        EXPECT_EQ(f->colcount[c], f->colcount[c - 1] - 1);
        EXPECT_EQ(f->colrows[c], f->colrows[c - 1] + 1);
      }
    } else {
      EXPECT_GE(f->supermap[f->supermap[k]], k);
    }
  }
  EXPECT_EQ(f->lnz, lnz);
  EXPECT_EQ(f->flops, flops);
  // Every fill entry of the true factor is in the structure (amalgamation
  // may add explicit zeros).
  const auto fill = true_fill(s.bp());
  for (int32_t k = 0; k < N; ++k) {
    // The diagonal is left out because true_fill lists the rows below it. The test is one of
    // inclusion, so extra rows in the structure pass and a missing one fails.
    const std::set<int32_t> have(f->colrows[k] + 1, f->colrows[k] + f->colcount[k]);
    for (int32_t r : fill[size_t(k)]) EXPECT_TRUE(have.count(r)) << "column " << k << " row " << r;
  }
}

// Collects message text for comparison. fn is static so that it fits a plain function pointer, and
// gets its object back through the handle. The object must outlive its registration, so the tests
// remove it before it goes out of scope.
struct Capture {
  std::string text;
  static void fn(void *h, const char *t) { static_cast<Capture *>(h)->text += t; }
};

TEST(Symbolic, StructureContainsTheFill) {
  for (int ordering : {1, 2, 3})
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "ordering " << ordering << " seed " << seed);
      CholSystem s;
      ASSERT_EQ(s.load_columns(150, random_cols(150, 200, 4, seed), true), 0);
      // The ordering has to be set before analyse, which does the symbolic work that
      // check_structure then reads.
      zlvparams_set_int(s.env, ZLV_PARAM_BARORDER, ordering);
      ASSERT_EQ(s.analyse(1), 0);
      check_structure(s);
      ASSERT_EQ(s.factor(), 0);
      // Starts at a value that fails the bound, so a residual that was never written cannot pass.
      double res = 1;
      ASSERT_EQ(s.solve_check(&res), 0);
      EXPECT_LT(res, 1e-12);
    }
}

TEST(Symbolic, DenseAndDiagonalMatrices) {
  {
    CholSystem s;  // one column over all rows: the whole factor is dense
    Cols c(1);
    for (int32_t r = 0; r < 12; ++r) c[0].push_back({r, 1.0 + r});
    ASSERT_EQ(s.load_columns(12, c, false, 1.0), 0);
    ASSERT_EQ(s.analyse(1), 0);
    // One supernode covers columns 0 to 11, so its first column names column 11 as the last.
    EXPECT_EQ(s.f()->supermap[0], 11);
    // The full lower triangle with its diagonal: 12 * 13 / 2 = 78.
    EXPECT_EQ(s.f()->lnz, 78);
  }
  {
    CholSystem s;  // diagonal: every column its own supernode
    Cols c;
    for (int32_t r = 0; r < 9; ++r) c.push_back({{r, 2.0}});
    ASSERT_EQ(s.load_columns(9, c, false), 0);
    ASSERT_EQ(s.analyse(1), 0);
    for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(s.f()->supermap[k], k);
    EXPECT_EQ(s.f()->lnz, 9);
    ASSERT_EQ(s.factor(), 0);
    EXPECT_EQ(s.f()->pivratio, 1.0);  // all pivots 4.0
  }
}

TEST(Symbolic, StatisticsAndHistogramTexts) {
  struct Case {
    int display, print;
    const char *expect;
  };
  // Text needs both a display level above 0 and the print argument; either one at 0 gives silence.
  // Level 2 adds the histogram to the summary of level 1.
  const Case cases[] = {
      {0, 1, ""},
      {1, 0, ""},
      {1, 1,
       "Summary statistics for Cholesky factor:\n"
       "  Rows in Factor            = 1\n"
       "  Integer space required    = 1\n"
       "  Total non-zeros in factor = 1\n"
       "  Total FP ops to factor    = 1\n"},
      {2, 1,
       "Summary statistics for Cholesky factor:\n"
       "  Rows in Factor            = 1\n"
       "  Integer space required    = 1\n"
       "  Total non-zeros in factor = 1\n"
       "  Total FP ops to factor    = 1\n"
       "L has 1 super-nodes.\n"
       "Histogram of super-node widths:\n"
       "SupWidth:      1\n"
       "  Number:      1\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << " " << c.print);
    CholSystem s;
    ASSERT_EQ(s.load_columns(1, {{{0, 3.0}}}, false), 0);
    Capture cap;
    ASSERT_EQ(message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn), 0);
    // Display stays at 0 while the factor is set up and is raised just before barsymbo_stats, so
    // the exact comparison sees the text of that one call.
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 0);
    BarrierProblem *p = s.bp();
    ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, 1, 1, 0, 1), 0);
    p->threads = 1;
    // No ordering runs here, so the order of the single row is filled in by hand.
    s.f()->perm[0] = 0;
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, c.display);
    ASSERT_EQ(barsymbo_stats(s.env, s.model, c.print), 0);
    EXPECT_EQ(cap.text, c.expect);
    // cap is declared after s and therefore destroyed first; it must be off the channel while both
    // still exist.
    message_delfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
  }
  // Several widths: blocks of up to nine widths, with the thread line.
  CholSystem s;
  Cols cols;
  for (int32_t r = 0; r < 30; ++r) cols.push_back({{r, 1.0}});
  ASSERT_EQ(s.load_columns(30, cols, false), 0);
  Capture cap;
  ASSERT_EQ(message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn), 0);
  zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 2);
  // The 3 comes back as the thread count in the summary. The text is searched piecewise from here
  // on, since the ordering time differs from run to run.
  ASSERT_EQ(s.analyse(3, 1), 0);
  EXPECT_NE(cap.text.find("  Threads                   = 3\n  Rows in Factor            = 30\n"), std::string::npos);
  EXPECT_NE(cap.text.find("L has 30 super-nodes.\nHistogram of super-node widths:\nSupWidth:      1\n  Number:     30\n\n"),
            std::string::npos);
  // A diagonal A gives a diagonal A*A', and the count leaves the diagonal out: 30 rows, yet 0.
  EXPECT_NE(cap.text.find("Number of nonzeros in lower triangle of A*A' = 0\n"), std::string::npos);
  EXPECT_NE(cap.text.find("Using Approximate Minimum Degree ordering\n"), std::string::npos);
  EXPECT_NE(cap.text.find("Total time for automatic ordering = "), std::string::npos);
  message_delfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
}

}  // namespace

namespace {

TEST(Symbolic, QuadraticObjectiveFactor) {
  // Q with the pattern of a path 0-1-2-3-4 plus the corner (0, 4); the
  // factor's worker count leaves the summary without a thread line.
  for (int32_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    int st = 0;
    ZLVENV *env = env_openzelvo(&st);
    ASSERT_EQ(st, 0);
    const int32_t n = 5;
    // Both halves of the symmetric pattern are stored, with the diagonal: 15 entries, of which 10
    // are off the diagonal and make 5 pairs. That is the 5 expected in the message below.
    std::vector<std::vector<int32_t>> cols = {{0, 1, 4}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {0, 3, 4}};
    std::vector<int64_t> beg;
    std::vector<int32_t> cnt, ind, ident = {0, 1, 2, 3, 4};
    // Packs the columns one after another: beg becomes 0, 3, 6, 9, 12 and each cnt is 3.
    for (auto &c : cols) {
      beg.push_back(int64_t(ind.size()));
      cnt.push_back(int32_t(c.size()));
      ind.insert(ind.end(), c.begin(), c.end());
    }
    SparseFactor *f = nullptr;
    ASSERT_EQ(barinit_factor_new(env, &f, n, n, 0, workers), 0);
    zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 1);
    Capture cap;
    ASSERT_EQ(message_addfuncdest(env, env->chnl_results, &cap, Capture::fn), 0);
    // Ordering comes first, as barsymbo_report_q is handed the same perm. ident is passed for both
    // index maps, so column and row numbers of Q stand for themselves.
    ASSERT_EQ(barorder_order_q(env, n, ident.data(), beg.data(), cnt.data(), ind.data(), ident.data(), f->perm), 0);
    EXPECT_NE(cap.text.find("Number of nonzeros in lower triangle of Q = 5\n"), std::string::npos) << cap.text;
    const QSymbolic q{ident.data(), beg.data(), cnt.data(), ind.data(), ident.data()};
    ASSERT_EQ(barsymbo_report_q(env, f, n, &q, f->perm, f->iperm), 0);
    EXPECT_NE(cap.text.find("Summary statistics for factor of Q:\n  Rows in Factor            = 5\n"), std::string::npos);
    EXPECT_EQ(cap.text.find("Threads"), std::string::npos);
    // The structure holds the fill of the order.
    std::vector<std::set<int32_t>> fill(5);
    // iperm turns original indices into positions of the order. Each pair is stored twice, and the
    // comparison keeps the copy that lies below the diagonal.
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r : cols[size_t(c)])
        if (f->iperm[r] > f->iperm[c]) fill[size_t(f->iperm[c])].insert(f->iperm[r]);
    // The same elimination as in true_fill. The pattern is a cycle of five, so whatever the order,
    // joining the neighbours of the eliminated vertex adds two entries to the original five.
    for (int32_t k = 0; k < n; ++k)
      for (int32_t a : fill[size_t(k)])
        for (int32_t b : fill[size_t(k)])
          if (b > a) fill[size_t(a)].insert(b);
    for (int32_t k = 0; k < n; ++k) {
      const std::set<int32_t> have(f->colrows[k] + 1, f->colrows[k] + f->colcount[k]);
      for (int32_t r : fill[size_t(k)]) EXPECT_TRUE(have.count(r));
    }
    // The destination goes first, then the factor, which is freed through env, and env last.
    message_delfuncdest(env, env->chnl_results, &cap, Capture::fn);
    barinit_factor_free(env, &f);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
