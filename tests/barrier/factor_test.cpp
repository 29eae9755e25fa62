// The numeric factorisation's pivot rule and pivot results, the assembly of
// the normal-equations columns, single factor columns, the two-vector
// solves and the per-factorisation timing line.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "cholfix.h"
#include "zelvo/barrier/baradat.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

using namespace zelvo_test;

namespace {

struct Capture {
  std::string text;
  static void fn(void *h, const char *t) { static_cast<Capture *>(h)->text += t; }
};

TEST(Factor, PivotRule) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(2, {{{0, 1.0}}, {{1, 1.0}}}, false), 0);
  ASSERT_EQ(s.analyse(1), 0);
  ASSERT_EQ(s.factor(), 0);
  CholeskyEngine *e = s.f()->engine;
  const struct {
    double a, t, pivot;
    int neg, zero;
  } cases[] = {
      {5.0, 0.0, 0.0, 0, 1},         // tiny: zeroed
      {0.5, -2e-6, -2e-6, 1, 0},     // below -(|a|+1)1e-6: counted, kept
      {0.5, -1e-6, -1e-6, 0, 0},     // neither negative-counted nor tiny
      {1e6, 1e-10, 0.0, 0, 1},       // tiny against a large diagonal
      {1.0, 3.0, 3.0, 0, 0},
  };
  for (const auto &c : cases) {
    e->nneg = e->nzero = 0;
    e->minpivot = 1e75;
    e->pivots[0] = c.a;
    EXPECT_EQ(edfactor_pivot_rule(e, 0, 0, c.t), c.pivot) << c.a << " " << c.t;
    EXPECT_EQ(e->nneg, c.neg);
    EXPECT_EQ(e->nzero, c.zero);
    EXPECT_EQ(e->minpivot, c.t);
  }
}

TEST(Factor, TinyPivotBesideAnExtraDenseRow) {
  // Two rows of A; a tiny pivot in a panel that holds an extra dense-column
  // row becomes 1e-10 a + 1e-10, elsewhere it is zeroed. In mode 2 the
  // factor positions name rows through perm (perm = {0, 2, 1}).
  BarrierProblem bp;
  bp.rows = 2;
  SparseFactor fac{};
  int32_t perm[3] = {0, 2, 1};
  fac.perm = perm;
  DenseColumns dc;
  dc.kind = 1;
  BarrierModel model;
  model.dense = &dc;
  FactorRequest req;
  req.model = &model;
  req.factor = &fac;
  int32_t qmark = 0;
  struct Case {
    uint32_t mode;
    std::vector<int32_t> rows;
    bool q, dense;
    double pivot;
  };
  const Case cases[] = {
      {1, {0, 2}, false, true, 6e-10},  // position 2 is the extra row
      {1, {0, 1}, false, true, 0.0},
      {2, {0, 1}, false, true, 6e-10},  // position 1 holds extra row 2
      {2, {0, 2}, false, true, 0.0},    // position 2 holds row 1
      {1, {0, 2}, true, true, 0.0},     // Q factors never substitute
      {1, {0, 2}, false, false, 0.0},   // no extra rows in the factor
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.rows[1] << " " << c.q << c.dense);
    dc.mode = c.mode;
    req.qdata = c.q ? &qmark : nullptr;
    const int32_t *R = c.rows.data();
    int32_t count = int32_t(c.rows.size());
    double piv[1] = {5.0};
    CholeskyEngine e{};
    e.call = &req;
    e.problem = &bp;
    e.densefactor = c.dense ? 1 : 0;
    e.colrows = const_cast<int32_t **>(&R);
    e.colcount = &count;
    e.pivots = piv;
    e.minpivot = 1e75;
    EXPECT_DOUBLE_EQ(edfactor_pivot_rule(&e, 0, 0, 0.0), c.pivot);
    EXPECT_EQ(e.nzero, c.pivot == 0.0 ? 1 : 0);
  }
}

TEST(Factor, ZeroDiagonalTakesTheStandInUnderExtraDenseRows) {
  // Row 1 has no entries, so its assembled diagonal is exactly 0: zeroed
  // without a dense-column record, 1e-8 under one that keeps dense columns
  // as extra rows (kind 1), zeroed again under product-form ones (kind 2).
  for (const uint32_t kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    CholSystem s;
    ASSERT_EQ(s.load_columns(2, {{{0, 2.0}}}, false), 0);
    ASSERT_EQ(s.analyse(1), 0);
    DenseColumns dc;
    dc.kind = kind;
    dc.mode = kind == 2 ? 3 : 1;
    if (kind != 0) s.model->dense = &dc;
    ASSERT_EQ(s.factor(), 0);
    s.model->dense = nullptr;
    const int32_t p = s.f()->iperm[1];
    EXPECT_EQ(s.f()->pivots[p], kind == 1 ? 1e-8 : 0.0);
    EXPECT_EQ(s.f()->npivzero, kind == 1 ? 0 : 1);
  }
}

TEST(Factor, GuardedPanelReinstatesOrDropsColumns) {
  FactorRequest req;
  CholeskyEngine e{};
  e.call = &req;
  e.minpivot = 1e75;
  struct Case {
    double a, t;
    std::vector<double> below;  // entries of the column under the diagonal
    double pivot;
    std::vector<double> after;
    int nzero, nunres;
  };
  const Case cases[] = {
      // A large diagonal: 1e-5 is tiny and dropped; 1e7 is too large to
      // drop, so the pivot 1e-5 comes back and later rows divide by it.
      {1e12, 1e-5, {1e-11, 1e7, 2.0}, 1e-5, {0.0, 1e12, 2e5}, 1, 0},
      // a = 1: a tiny t cannot come back; 1e-3 leaves the column unresolved
      // once, 2e-6 and below are dropped.
      {1.0, 1e-16, {1e-3, 2e-6, 5e-4}, 0.0, {0.0, 0.0, 0.0}, 1, 1},
      {4.0, 2.0, {1.0, -3.0}, 2.0, {0.5, -1.5}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    e.nzero = e.nunres = 0;
    const int32_t rows = 1 + int32_t(c.below.size());
    std::vector<double> B = {c.t};
    B.insert(B.end(), c.below.begin(), c.below.end());
    std::vector<double> piv = {c.a}, ip(1), u(2);
    e.pivots = piv.data();
    edfactor_panel_guarded(0, rows, 1, B.data(), piv.data(), ip.data(), u.data(), &e, nullptr);
    EXPECT_EQ(piv[0], c.pivot);
    EXPECT_EQ(B[0], c.pivot);
    for (size_t k = 0; k < c.after.size(); ++k) EXPECT_DOUBLE_EQ(B[k + 1], c.after[k]) << k;
    EXPECT_EQ(e.nzero, c.nzero);
    EXPECT_EQ(e.nunres, c.nunres);
  }
}

TEST(Factor, RankDeficientAndRatio) {
  // Rows 0 and 1 are the same: one pivot is zeroed, the solve still meets
  // a consistent right-hand side.
  CholSystem s;
  ASSERT_EQ(s.load_columns(3, {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}, {1, 2.0}, {2, 1.0}}, {{2, 3.0}}}, false), 0);
  ASSERT_EQ(s.analyse(1), 0);
  ASSERT_EQ(s.factor(), 0);
  EXPECT_EQ(s.f()->npivzero, 1);
  double res = 1;
  ASSERT_EQ(s.solve_check(&res), 0);
  EXPECT_LT(res, 1e-12);
  double mx = 0, mn = 1e75;
  for (int32_t k = 0; k < 3; ++k)
    if (s.f()->pivots[k] != 0) {
      mx = std::max(mx, std::fabs(s.f()->pivots[k]));
      mn = std::min(mn, std::fabs(s.f()->pivots[k]));
    }
  EXPECT_DOUBLE_EQ(s.f()->pivratio, mx / mn);
  // A single pivot gives the ratio 1.
  CholSystem one;
  ASSERT_EQ(one.load_columns(1, {{{0, 3.0}}}, false), 0);
  ASSERT_EQ(one.analyse(1), 0);
  ASSERT_EQ(one.factor(), 0);
  EXPECT_EQ(one.f()->pivratio, 1.0);
  EXPECT_EQ(one.f()->pivots[0], 9.0);
  // Pivots 1, 4, 9 in elimination order: the smallest is also the first to
  // raise the maximum and still counts as the minimum.
  CholSystem grow;
  ASSERT_EQ(grow.load_columns(3, {{{0, 3.0}}, {{1, 2.0}}, {{2, 1.0}}}, false), 0);
  ASSERT_EQ(grow.analyse(1), 0);
  ASSERT_EQ(grow.factor(), 0);
  ASSERT_EQ(grow.f()->pivots[0], 1.0);
  EXPECT_EQ(grow.f()->pivratio, 9.0);
}

// Columns assembled one position at a time give the lower triangle of
// A*Theta*A' plus the row terms, with a dense column either left in the
// product (no record) or bordered as an extra row, its rows in factor order
// or placed among them by a position map. Column 1 holds only 1.0 values
// and takes the unit-column path; the reference multiplies out.
TEST(Factor, NormalEquationsColumnsMatchTheProduct) {
  const std::vector<std::vector<std::pair<int32_t, double>>> cols = {
      {{0, 2.0}, {1, -1.0}, {3, 0.5}},
      {{1, 1.0}, {2, 1.0}, {3, 1.0}},
      {{0, 1.0}, {2, 3.0}},
      {{0, 1.5}, {1, 2.0}, {2, -1.0}, {3, 4.0}}};
  const int32_t m = 4, dense = 3;
  const double th[] = {0.5, 2.0, 3.0, 4.0};
  struct Case {
    const char *name;
    int mode;                   // 0: no dense record
    std::vector<int32_t> perm;  // position -> row (extra row m)
  };
  const Case cases[] = {
      {"no dense record", 0, {0, 1, 2, 3}},
      {"extra row last", 1, {0, 1, 2, 3, 4}},
      {"extra row by position map", 2, {2, 4, 0, 3, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CholSystem s;
    ASSERT_EQ(s.load_columns(m, cols, false), 0);
    BarrierProblem *bp = s.bp();
    ASSERT_EQ(bp->ncols, 4);
    EXPECT_EQ(bp->unitcol[1], 1);
    EXPECT_EQ(bp->unitcol[0], 0);
    double *theta = barwork_theta(s.model->work);
    for (int32_t j = 0; j < 4; ++j) theta[j] = th[j];
    for (int32_t i = 0; i < m; ++i) theta[4 + i] = 0.1 * (i + 1);
    const int32_t N = int32_t(c.perm.size());
    std::vector<int32_t> iperm(static_cast<size_t>(N));
    for (int32_t k = 0; k < N; ++k) iperm[size_t(c.perm[size_t(k)])] = k;
    if (c.mode == 0) {
      barinit_densecols_free(s.env, &s.model->dense);
    } else {
      ASSERT_EQ(barinit_densecols_new(s.env, s.model, c.mode, 1, 0, 4), 0);
      s.model->dense->extracols[0] = dense;
      s.model->dense->colmark[dense] = 1;
      barsymbo_dense_pattern(s.env, bp, s.model->dense, iperm.data());
    }
    ASSERT_EQ(barinit_factor_new(s.env, &s.model->factor, m, N, 0, 1), 0);
    for (int32_t k = 0; k < N; ++k) {
      s.f()->perm[k] = c.perm[size_t(k)];
      s.f()->iperm[k] = iperm[size_t(k)];
    }
    // Reference by rows (extra row m), from the model's own column data.
    std::vector<std::vector<double>> M(size_t(N), std::vector<double>(size_t(N), 0.0));
    for (int32_t i = 0; i < m; ++i) M[size_t(i)][size_t(i)] = theta[4 + i];
    for (int32_t j = 0; j < 4; ++j) {
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
        const int32_t r = bp->rowind[p];
        if (c.mode != 0 && j == dense) {
          M[size_t(m)][size_t(r)] = M[size_t(r)][size_t(m)] = bp->colval[p];
          continue;
        }
        for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q)
          M[size_t(r)][size_t(bp->rowind[q])] += theta[j] * bp->colval[p] * bp->colval[q];
      }
    }
    if (c.mode != 0) M[size_t(m)][size_t(m)] = -1.0 / th[dense];
    FactorRequest req;
    req.model = s.model;
    req.factor = s.f();
    for (int32_t k = 0; k < N; ++k) {
      std::vector<double> v(size_t(N), 0.0);
      baradat_column(&req, k, v.data(), detmt_dummy_clock());
      for (int32_t p = 0; p < N; ++p) {
        const double want = p < k ? 0.0 : M[size_t(c.perm[size_t(p)])][size_t(c.perm[size_t(k)])];
        EXPECT_NEAR(v[size_t(p)], want, 1e-13) << "column " << k << " position " << p;
      }
    }
  }
}

// The assembly work of a column of k entries is k(k+1) in total, 2(k-e) on
// the row of its e-th entry; marked columns cost nothing.
TEST(Factor, NormalEquationsAssemblyWork) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(4, {{{0, 2.0}, {1, -1.0}, {3, 0.5}}, {{0, 1.0}, {2, 3.0}}, {{1, 1.0}, {2, 1.0}}},
                           false),
            0);
  const int32_t marks[] = {0, 0, 1};
  for (const int32_t *mk : {static_cast<const int32_t *>(nullptr), marks}) {
    SCOPED_TRACE(mk == nullptr ? "no marks" : "column 2 marked");
    std::vector<double> w(4, 0.0);
    baradat_row_work(s.bp(), w.data(), mk, detmt_dummy_clock());
    const std::vector<double> want = mk == nullptr ? std::vector<double>{10, 8, 4, 2}
                                                   : std::vector<double>{10, 4, 2, 2};
    EXPECT_EQ(w, want);
    EXPECT_EQ(baradat_total_work(s.bp(), mk, detmt_dummy_clock()), mk == nullptr ? 24.0 : 18.0);
  }
}

TEST(Factor, ColumnsAndTwoVectorSolves) {
  CholSystem s;
  ASSERT_EQ(s.load("sc105", true, 0.0), 0);
  ASSERT_EQ(s.analyse(1), 0);
  ASSERT_EQ(s.factor(), 0);
  const SparseFactor *f = s.f();
  // A column inside a panel: its pivot first, then L's entries below.
  int32_t j = -1;
  for (int32_t c = 1; c < f->order && j < 0; ++c)
    if (f->panelmap[c] < c) j = c;
  ASSERT_GE(j, 0);
  int32_t count = 0;
  const int32_t *rows = nullptr;
  std::vector<double> vals(size_t(f->colcount[j]));
  edfactor_column(f->engine, j, &count, &rows, vals.data());
  EXPECT_EQ(count, f->colcount[j]);
  EXPECT_EQ(rows[0], j);
  EXPECT_EQ(vals[0], f->pivots[j]);
  std::vector<double> one, two;
  double r1 = 1, r2 = 1;
  ASSERT_EQ(s.solve_check(&r1, &one), 0);
  ASSERT_EQ(s.solve_check(&r2, &two, true), 0);
  EXPECT_EQ(one, two);
  EXPECT_LT(r2, 1e-9);
}

TEST(Factor, TimingLine) {
  CholSystem s;
  ASSERT_EQ(s.load("afiro", false), 0);
  ASSERT_EQ(s.analyse(1), 0);
  Capture cap;
  ASSERT_EQ(message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn), 0);
  zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 1);
  ASSERT_EQ(s.factor(), 0);
  EXPECT_EQ(cap.text, "");
  zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 2);
  ASSERT_EQ(s.factor(), 0);
  ASSERT_EQ(s.factor(), 0);
  const std::regex line(
      R"(       [0-9]+\.[0-9]{2}s \([0-9]+\.[0-9]{2} ticks\) for iteration \([0-9]+\.[0-9]{2}s, [0-9]+ Mflops for lin\. solve\)\n)");
  const std::string t = cap.text;
  const size_t cut = t.find('\n') + 1;
  EXPECT_TRUE(std::regex_match(t.substr(0, cut), line)) << t;
  EXPECT_TRUE(std::regex_match(t.substr(cut), line)) << t;
  // The factorisation time is floored at 0.01 s.
  EXPECT_NE(t.find("(0.01s, "), std::string::npos);
  message_delfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
}

}  // namespace
