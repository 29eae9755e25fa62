// Basis-selection factorisation: file growth and the row-wise L copy.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kbmodel.h"
#include "zelvo/lu/factor.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

TEST(SelectFiles, ColumnFileGrowth) {
  struct Case {
    int64_t old, needed, want;
  };
  // max(old + needed, 1.3 old)
  for (const Case &c : std::vector<Case>{{0, 5, 5}, {100, 5, 130}, {100, 50, 150}}) {
    int32_t *idx = static_cast<int32_t *>(
        zlvsys_malloc(zlvallocator_default, size_t(c.old + 1) * sizeof(int32_t)));
    for (int64_t s = 0; s <= c.old; ++s) idx[s] = int32_t(s);
    int64_t cap = c.old;
    double sizing = 2.0;
    factor_colfile_grow<int64_t>(nullptr, &cap, &idx, c.needed, &sizing);
    EXPECT_EQ(cap, c.want);
    EXPECT_DOUBLE_EQ(sizing, 2.0 * double(c.want) / double(c.old + 1));
    for (int64_t s = 0; s <= c.old; ++s) EXPECT_EQ(idx[s], int32_t(s));
    zlvsys_free(zlvallocator_default, &idx);
  }
  // A 32-bit file that would pass the 32-bit range stays as it is.
  int32_t cap32 = 2000000000;
  int32_t *none = nullptr;
  double sizing = 1.0;
  factor_colfile_grow<int32_t>(nullptr, &cap32, &none, 5, &sizing);
  EXPECT_EQ(cap32, 2000000000);
  EXPECT_EQ(none, nullptr);
}

template <class R, class I>
void row_file_growth_moves_etas() {
  // Capacity 10: rows in [0, 4), eta blocks of step 0 at [8, 10) and step 1
  // at [6, 8); eta top 6.
  Allocator *a = zlvallocator_default;
  I cap = 10, top = 6;
  auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, 11 * sizeof(int32_t)));
  auto *val = static_cast<R *>(zlvsys_malloc(a, 10 * sizeof(R)));
  for (int s = 0; s < 10; ++s) {
    idx[s] = s < 4 || s >= 6 ? 100 + s : -1;
    val[s] = R(s);
  }
  I begin[3] = {8, 6, 0};
  double sizing = 1.0;
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, begin, 4, &sizing);
  ASSERT_EQ(cap, I(4 + 13));
  const int delta = 7;
  EXPECT_EQ(top, I(6 + delta));
  EXPECT_EQ(begin[0], I(8 + delta));
  EXPECT_EQ(begin[1], I(6 + delta));
  EXPECT_EQ(begin[2], I(0));  // a step without a block stays 0
  for (int s = 6; s < 10; ++s) {
    EXPECT_EQ(idx[s + delta], 100 + s);
    EXPECT_EQ(double(val[s + delta]), double(s));
  }
  for (int s = 0; s < 4; ++s) EXPECT_EQ(idx[s], 100 + s);
  // needed < 1: nothing changes.
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, begin, 0, &sizing);
  EXPECT_EQ(cap, I(17));
  zlvsys_free(a, &idx);
  zlvsys_free(a, &val);
}

TEST(SelectFiles, RowFileGrowthMovesEtaArea) {
  row_file_growth_moves_etas<double, int64_t>();
  row_file_growth_moves_etas<double, int32_t>();
  row_file_growth_moves_etas<long double, int64_t>();
  row_file_growth_moves_etas<long double, int32_t>();
}

template <class R, class I>
void lrow_copy_lists_steps_in_order() {
  // Four rows; steps' L columns (rows): step 0 {1, 2}, step 1 {} (single
  // entry column), step 2 {2, 3}, step 3 {1, 2, 3}.
  const int32_t m = 4;
  std::vector<int32_t> pivot_col = {0, 1, 2, 3}, col_len = {3, 1, 3, 4};
  std::vector<I> begin = {0, 2, 2, 4};
  std::vector<int32_t> rows = {1, 2, 2, 3, 1, 2, 3};
  std::vector<R> vals = {0.5, -1, 2, 3, 4, 5, 6};
  LRowCopyT<R> *c = nullptr;
  ASSERT_EQ(factor_lrows_create<R>(nullptr, m, &c), 0);
  // First append: from an empty copy, 1.3 x (2 m + c) slots.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 2, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->capacity, int64_t(1.3 * (2 * m + 2)));
  EXPECT_EQ(c->row_cap[1], 3);
  EXPECT_EQ(c->total, 2);
  // Second append grows rows in place or by moving them.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 4, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->total, 7);
  EXPECT_EQ(c->steps, 4);
  const std::vector<std::vector<std::pair<int32_t, double>>> want = {
      {}, {{0, 0.5}, {3, 4}}, {{0, -1}, {2, 2}, {3, 5}}, {{2, 3}, {3, 6}}};
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_EQ(c->row_len[i], int32_t(want[size_t(i)].size())) << i;
    for (int32_t t = 0; t < c->row_len[i]; ++t) {
      EXPECT_EQ(c->step_index[c->row_start[i] + t], want[size_t(i)][size_t(t)].first);
      EXPECT_EQ(double(c->mult[c->row_start[i] + t]), want[size_t(i)][size_t(t)].second);
    }
  }
  // No new steps: nothing but the count changes.
  ASSERT_EQ((factor_lrows_append<R, I>(nullptr, c, 3, pivot_col.data(), col_len.data(),
                                       begin.data(), rows.data(), vals.data())),
            0);
  EXPECT_EQ(c->steps, 3);
  EXPECT_EQ(c->total, 7);
  factor_lrows_free<R>(nullptr, &c);
  EXPECT_EQ(c, nullptr);
}

TEST(SelectFiles, LRowCopy) {
  lrow_copy_lists_steps_in_order<double, int64_t>();
  lrow_copy_lists_steps_in_order<double, int32_t>();
  lrow_copy_lists_steps_in_order<long double, int64_t>();
  lrow_copy_lists_steps_in_order<long double, int32_t>();
}

TEST(SelectFiles, ColumnFileCompressionSpreadsGaps) {
  struct Case {
    int64_t reserve;
    int64_t gap;
  };
  for (const Case &c : std::vector<Case>{{2, 5}, {12, 0}}) {
    // Column 0: rows {1, 5}, row 5 pivoted and pending; column 1: {2};
    // column 2: {3, 4}; a free slot between columns 0 and 1.
    std::vector<int32_t> idx(31, -1);
    const std::vector<int32_t> init = {0, 1, 5, -1, 1, 2, 2, 3, 4};
    std::copy(init.begin(), init.end(), idx.begin());
    std::vector<int64_t> start = {1, 5, 7};
    std::vector<int32_t> len = {1, 1, 2}, pending = {1, 0, 0}, piv(6, 0);
    piv[5] = 1;
    int64_t used = 9;
    factor_colfile_compress<int64_t>(start.data(), len.data(), pending.data(), piv.data(),
                                     idx.data(), &used, 30, c.reserve);
    // Compacted length 7; half the free space (mid 18) spread when it
    // exceeds the reserve: gap (18 - 7) / 2.
    EXPECT_EQ(used, 7 + 2 * c.gap);
    EXPECT_EQ(pending[0], 0);
    const std::vector<std::vector<int32_t>> want = {{1}, {2}, {3, 4}};
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(idx[size_t(start[size_t(j)] - 1)], j);
      for (size_t t = 0; t < want[size_t(j)].size(); ++t)
        EXPECT_EQ(idx[size_t(start[size_t(j)]) + t], want[size_t(j)][t]);
    }
    EXPECT_EQ(start[1] - 1 - (start[0] + 1), c.gap);
    for (int64_t s = start[0] + 1; s < start[1] - 1; ++s) EXPECT_EQ(idx[size_t(s)], -1);
  }
}

TEST(SelectFiles, RowFileCompressionAndColumnPurge) {
  // Rows 0 and 1 with free slots around them.
  std::vector<int32_t> idx = {-1, 0, 7, 8, -1, -1, 1, 9, -1, 42};
  std::vector<double> val = {0, 0, 1.5, 2.5, 0, 0, 0, 3.5, 0, 0};
  std::vector<int64_t> start = {2, 7};
  std::vector<int32_t> len = {2, 1};
  int64_t used = 9;
  factor_rowfile_compress<double, int64_t>(start.data(), len.data(), idx.data(), &used,
                                           val.data());
  EXPECT_EQ(used, 5);
  EXPECT_EQ(start[0], 1);
  EXPECT_EQ(start[1], 4);
  EXPECT_EQ((std::vector<int32_t>(idx.begin(), idx.begin() + 5)),
            (std::vector<int32_t>{0, 7, 8, 1, 9}));
  EXPECT_EQ(val[1], 1.5);
  EXPECT_EQ(val[4], 3.5);
  EXPECT_EQ(idx[9], 42);  // the word at the used end is restored
  // Column purges: pending rows of pivoted rows, an extra row, release.
  for (int32_t release = 0; release < 2; ++release) {
    std::vector<int32_t> cidx = {0, 3, 4, -1, 1, 5, 6};
    std::vector<int64_t> cs = {1, 5};
    std::vector<int32_t> clen = {0, 2}, pend = {2, 0}, piv = {0, 0, 0, 1, 1, 0, 0};
    factor_colfile_purge_column<int64_t>(0, -1, clen.data(), pend.data(), cs.data(), cidx.data(),
                                         piv.data(), release);
    EXPECT_EQ(pend[0], 0);
    EXPECT_EQ(cidx[1], -1);
    EXPECT_EQ(cidx[2], -1);
    EXPECT_EQ(cs[0], release ? -1 : 1);
    EXPECT_EQ(cidx[0], release ? -1 : 0);
    // Extra row 5 out of column 1 (the caller lowers its length).
    factor_colfile_purge_column<int64_t>(1, 5, clen.data(), pend.data(), cs.data(), cidx.data(),
                                         piv.data(), release);
    EXPECT_EQ(cidx[5], 6);
    EXPECT_EQ(cidx[6], -1);
  }
}

TEST(SelectPasses, CoverRowsAndRestoreMarks) {
  Model M(rank_three(), "LLLLL");
  CandidateRowFile *F = nullptr;
  std::vector<int32_t> cand = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, cand.data(), 6, nullptr, 0, 1e-9, nullptr, 0,
                                       nullptr, &F, nullptr),
            0);
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  std::vector<int32_t> covered(5, 0), out(8, -1);
  int32_t nout = 0, nc = 6;
  int64_t work = -1;
  ASSERT_EQ(factor_independent_passes(M.env, M.lp, out.data(), &nout, &work, cand.data(), 1e75,
                                      1e-9, &nc, nullptr, 0, w_row.data(), w_var.data(),
                                      covered.data(), nullptr, nullptr, 0, 5, F, ~uint64_t{0}),
            0);
  out.resize(size_t(nout));
  EXPECT_GE(nout, 3);
  EXPECT_EQ(nout + nc, 6);
  EXPECT_EQ(covered, std::vector<int32_t>(5, 0));  // marks restored
  EXPECT_GT(work, 0);
  // The chosen columns span the structural columns (rank 4); the second
  // pass does not see the first pass's columns, so it may add a dependent
  // one that the elimination drops later.
  EXPECT_EQ(dense_rank(M.columns(out)), 4);
  EXPECT_EQ(std::set<int32_t>(out.begin(), out.end()).size(), out.size());
  // A maximum already reached chooses nothing.
  int32_t nout2 = 5;
  std::vector<int32_t> out2(8, -1);
  ASSERT_EQ(factor_independent_passes(M.env, M.lp, out2.data(), &nout2, nullptr, cand.data(),
                                      1e75, 1e-9, &nc, nullptr, 0, w_row.data(), w_var.data(),
                                      nullptr, nullptr, nullptr, 0, 5, F, ~uint64_t{0}),
            0);
  EXPECT_EQ(nout2, 5);
  factor_b_candidates_free(M.env, &F);
}

TEST(SelectPasses, PreselectionKeepsEveryColumn) {
  Model M(rank_three(), "LLLLL");
  std::vector<double> w_row(5, 1.0), w_var(20, 1.0);
  struct Case {
    std::vector<int32_t> start;
    bool unchanged;
  };
  for (const Case &c : std::vector<Case>{{{0, 1, 3}, true}, {{0, 1, 2, 3, 4, 5}, false}}) {
    CandidateRowFile *F = nullptr;
    ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, c.start.data(), int32_t(c.start.size()),
                                         nullptr, 0, 1e-9, nullptr, 0, nullptr, &F, nullptr),
              0);
    std::vector<int32_t> start(c.start), cand;
    start.resize(32, -1);
    cand.resize(32, -1);
    int32_t ns = int32_t(c.start.size()), nc = 0;
    ASSERT_EQ(factor_preselect_candidates(M.env, M.lp, &ns, start.data(), &nc, cand.data(), 0.5,
                                          1e-9, w_row.data(), w_var.data(), nullptr, nullptr, 0,
                                          F, ~uint64_t{0}),
              0);
    start.resize(size_t(ns));
    cand.resize(size_t(nc));
    if (c.unchanged) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(nc, 0);
    } else {
      EXPECT_LE(ns, 7);  // at most 1.5 m
      EXPECT_GE(ns, 4);  // the core of rank 4 and more
      std::multiset<int32_t> all(start.begin(), start.end());
      all.insert(cand.begin(), cand.end());
      EXPECT_EQ(all, std::multiset<int32_t>(c.start.begin(), c.start.end()));
    }
    factor_b_candidates_free(M.env, &F);
  }
}

}  // namespace
