// Basis-selection factorisation: file growth and the row-wise L copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kbmodel.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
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
  int32_t *eta_idx = idx;
  R *eta_val = val;
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, &eta_idx, &eta_val, begin, 4,
                            &sizing);
  ASSERT_EQ(cap, I(4 + 13));
  EXPECT_EQ(eta_idx, idx);  // the aliased eta pointers follow the arrays
  EXPECT_EQ(eta_val, val);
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
  factor_rowfile_grow<R, I>(nullptr, &cap, &top, 2, &idx, &val, nullptr, nullptr, begin, 0,
                            &sizing);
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

// queue_max: the largest count the row queue was made with.
template <class R, class I>
void drop_columns_cleans_changed_rows(int32_t queue_max) {
  Model M(rank_three(), "LLLLL");
  M.lp->lpdata->lb[2] = 0.0;
  M.lp->lpdata->ub[2] = 2.0;
  // Active positions 0..4 mapped to LP columns 0, 2, 5, 1 and a slack;
  // positions 1 and 4 have left the active set, 3 is pivoted.
  const std::vector<int32_t> col_list = {0, 2, 5, 1, M.lp->lpdata->wcols + 1};
  const std::vector<int32_t> col_len = {2, 0, 1, 0, 0}, col_piv = {0, 0, 0, 1, 0};
  // Row file: owner word, then entries (largest first).
  std::vector<int32_t> idx = {0, 1, 0, 3, 2, 1, 1, 2, 1, 3, 0, 4, 4, 0, 1, -1};
  std::vector<R> val = {0, -4, 1, 2, 3, 0, 1e-11, 0, 7, 0, 1, 0, 9, 2, 0.5, 0};
  std::vector<I> start = {1, 6, 8, 10, 12};
  std::vector<int32_t> len = {4, 1, 1, 1, 3};
  std::vector<int32_t> row_piv = {0, 0, 0, 1, 0}, changed = {1, 1, 0, 1, 1},
                       parked = {0, 0, 0, 0, 1};
  std::vector<R> range = {0, 0, 0, 0, 0.5};
  CountQueue *q = nullptr;
  ASSERT_EQ(faclink_queue_create(M.env, 5, queue_max, 'r', &q), 0);
  factor_rowfile_drop_columns<R, I>(M.lp, range.data(), col_list.data(), 5, 1, start.data(),
                                    len.data(), idx.data(), val.data(), col_len.data(),
                                    row_piv.data(), col_piv.data(), parked.data(), q,
                                    changed.data(), nullptr);
  EXPECT_EQ(changed, std::vector<int32_t>(5, 0));
  // Row 0 keeps positions 0, 3 and 2; the largest is swapped to the front
  // as the entries are packed, so 0 ends behind it.
  EXPECT_EQ(len[0], 3);
  EXPECT_EQ((std::vector<int32_t>(idx.begin() + 1, idx.begin() + 5)),
            (std::vector<int32_t>{2, 0, 3, -1}));
  EXPECT_EQ(double(val[1]), 3.0);
  EXPECT_EQ(double(val[2]), 1.0);
  EXPECT_EQ(double(val[3]), 2.0);
  EXPECT_EQ(double(range[0]), 8.0);  // |(2 - 0) x -4|
  // Row 1 is left empty: its owner word is freed; its dropped entry is too
  // small to count.
  EXPECT_EQ(len[1], 0);
  EXPECT_EQ(idx[5], -1);
  EXPECT_EQ(idx[6], -1);
  EXPECT_EQ(double(range[1]), 0.0);
  // Row 2 was not flagged and row 3 is pivoted: untouched.
  EXPECT_EQ(len[2], 1);
  EXPECT_EQ(idx[8], 1);
  EXPECT_EQ(len[3], 1);
  // Row 4: the slack's entry does not raise the measure, column 2's does.
  EXPECT_EQ(len[4], 1);
  EXPECT_EQ(idx[12], 0);
  EXPECT_EQ(double(val[12]), 2.0);
  EXPECT_EQ(idx[13], -1);
  EXPECT_EQ(double(range[4]), 1.0);
  // The row queue: largest count 5 - 1, pivoted row 3 left out, row 4 parked.
  // A queue made narrower keeps its own largest count: its lists cannot
  // take a count above it.
  EXPECT_EQ(q->maxcount, std::min(queue_max, 4));
  std::vector<int32_t> count_of(5, -2);
  for (int32_t c = 0; c <= q->maxcount + 1; ++c)
    for (CountNode *n = q->heads[c]; n != nullptr; n = n->next)
      count_of[size_t(n->index < 0 ? ~n->index : n->index)] = c;
  // The parked list sits one past the largest count.
  EXPECT_EQ(count_of, (std::vector<int32_t>{3, 0, 1, -2, q->maxcount + 1}));
  faclink_queue_free(M.env, &q);
}

TEST(SelectFiles, DropColumnsCleansChangedRows) {
  for (int32_t queue_max : {10, 3}) {
    drop_columns_cleans_changed_rows<double, int64_t>(queue_max);
    drop_columns_cleans_changed_rows<double, int32_t>(queue_max);
    drop_columns_cleans_changed_rows<long double, int64_t>(queue_max);
    drop_columns_cleans_changed_rows<long double, int32_t>(queue_max);
  }
}

// Pivot (row 0, column 0) of
//   row 0: c0 2, c1 1, c2 1     (the pivot row, already taken out and scaled)
//   row 1: c3 5, c0 4, c1 2     (c1 cancels, c2 fills into its own block)
//   row 2: c3 3, c0 1           (two fills, no free neighbours: moves)
//   row 3: c3 1
// Row 0 is pivoted; columns 1 and 2 still hold it as a pending entry.
template <class R, class I>
struct PivotFixture {
  std::vector<I> cstart = {1, 5, 8, 10};
  std::vector<int32_t> clen = {3, 1, 0, 3}, pend = {0, 1, 1, 0};
  std::vector<int32_t> cidx = std::vector<int32_t>(21, -1);
  std::vector<I> rstart = {1, 4, 8, 11, 0};
  std::vector<int32_t> rlen = {2, 3, 2, 1, 0};
  int32_t *ridx = nullptr;
  R *rval = nullptr;
  I rused = 12, rcap = 40, top = 40;
  std::vector<I> eta_begin = {38};
  std::vector<int32_t> marks = {0, 1, 1, 0}, row_piv = {1, 0, 0, 0}, changed = {0, 0, 0, 0},
                       work = std::vector<int32_t>(4, -1), col_list = {7, 8, 9, 10};
  std::vector<R> piv_val = {0, 1, 1, 0};
  std::vector<double> growth = std::vector<double>(12, 0.0);
  FactorColumnFile<I> cf{};
  double csize = 1.0, rsize = 1.0, len_acc = 0.0;
  int64_t nz1 = 0, nz2 = 0;
  I pf = 1, pe = 3;
  // spaced: two free slots between rows 2 and 3.
  explicit PivotFixture(bool spaced = false) {
    const std::vector<int32_t> c0 = {0, 0, 1, 2, 1, 0, 1, 2, 0, 3, 1, 2, 3};
    std::copy(c0.begin(), c0.end(), cidx.begin());
    cf = FactorColumnFile<I>{cstart.data(), clen.data(), pend.data(), cidx.data(), 13, 20, &csize};
    ridx = static_cast<int32_t *>(zlvsys_malloc(zlvallocator_default, 41 * sizeof(int32_t)));
    rval = static_cast<R *>(zlvsys_malloc(zlvallocator_default, 40 * sizeof(R)));
    for (int s = 0; s <= 40; ++s) ridx[s] = -1;
    const std::vector<int32_t> p0 = {0, 1, 2, 1, 3, 0, 1, 2, 3, 0, 3, 3};
    const std::vector<double> v0 = {0, 0.5, 0.5, 0, 5, 4, 2, 0, 3, 1, 0, 1};
    for (size_t s = 0; s < p0.size(); ++s) {
      const size_t at = spaced && s >= 10 ? s + 2 : s;
      ridx[at] = p0[s];
      rval[at] = R(v0[s]);
    }
    if (spaced) {
      rstart[3] = 13;
      rused = 14;
    }
  }
  ~PivotFixture() {
    zlvsys_free(zlvallocator_default, &ridx);
    zlvsys_free(zlvallocator_default, &rval);
  }
  int run(ZLVLP *lp, double limit) {
    int32_t *eidx = ridx;
    R *eval = rval;
    const int st = factor_eliminate_pivot<R, I>(
        nullptr, lp, 0, 0, col_list.data(), &cf, R(0.5), limit, 1e-8, rstart.data(), rlen.data(),
        &ridx, &rval, &rused, eta_begin.data(), 0, &eidx, &eval, &top, &rcap, marks.data(),
        piv_val.data(), &nz1, &nz2, &len_acc, 2, &pf, &pe, work.data(), &rsize, changed.data(),
        growth.data(), row_piv.data());
    return st;
  }
  std::vector<std::pair<int32_t, double>> row(int32_t i) const {
    std::vector<std::pair<int32_t, double>> out;
    for (int32_t t = 0; t < rlen[size_t(i)]; ++t)
      out.emplace_back(ridx[rstart[size_t(i)] + t], double(rval[rstart[size_t(i)] + t]));
    return out;
  }
  std::vector<int32_t> col(int32_t j) const {
    std::vector<int32_t> out;
    for (int32_t t = 0; t < clen[size_t(j)] + pend[size_t(j)]; ++t)
      out.push_back(cidx[size_t(cstart[size_t(j)] + t)]);
    return out;
  }
};

template <class R, class I>
void eliminate_pivot_updates_fills_and_moves() {
  Model M(rank_three(), "LLLLL");
  using Row = std::vector<std::pair<int32_t, double>>;
  {
    PivotFixture<R, I> F;
    ASSERT_EQ(F.run(M.lp, 0.0), 0);
    // Multipliers -0.5 x a_i0, written downward from the top.
    EXPECT_EQ(F.top, I(38));
    EXPECT_EQ(F.ridx[39], 1);
    EXPECT_EQ(double(F.rval[39]), -2.0);
    EXPECT_EQ(F.ridx[38], 2);
    EXPECT_EQ(double(F.rval[38]), -0.5);
    // Row 1: c1 cancelled, c2 filled into the slot it left.
    EXPECT_EQ(F.row(1), (Row{{3, 5.0}, {2, -2.0}}));
    EXPECT_EQ(F.rstart[1], I(4));
    // Row 2: no room next to it, moved behind a new owner word at the end.
    EXPECT_EQ(F.row(2), (Row{{3, 3.0}, {1, -0.5}, {2, -0.5}}));
    EXPECT_EQ(F.rstart[2], I(13));
    EXPECT_EQ(F.ridx[12], 2);
    EXPECT_EQ(F.ridx[7], -1);
    EXPECT_EQ(F.ridx[8], -1);
    EXPECT_EQ(F.rused, I(16));
    EXPECT_EQ(F.row(3), (Row{{3, 1.0}}));
    // Column 0 is released; column 1 lost row 1 (and its pending row 0) and
    // took row 2 in its free slot; column 2 first shifted down for row 1,
    // then moved to the end with one spare slot for row 2.
    EXPECT_EQ(F.cstart[0], I(-1));
    EXPECT_EQ(F.cidx[0], -1);
    EXPECT_EQ(F.col(1), (std::vector<int32_t>{2}));
    EXPECT_EQ(F.cstart[2], I(14));
    EXPECT_EQ(F.cidx[13], 2);
    EXPECT_EQ(F.col(2), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(F.cidx[16], -1);
    EXPECT_EQ(F.cf.used_end, I(17));
    EXPECT_EQ(F.pend, (std::vector<int32_t>{0, 0, 0, 0}));
    // Net entries: row 1 one fill less one cancel, row 2 two fills.
    EXPECT_EQ(F.nz1, 2);
    EXPECT_EQ(F.nz2, 2);
    EXPECT_EQ(F.len_acc, 2.0);
    EXPECT_EQ(F.marks, (std::vector<int32_t>{0, 1, 1, 0}));
    EXPECT_EQ(F.growth[7], 2.0);  // max(1/r, r) at the pivot's LP column
  }
  {
    // Two free slots after row 2's block: its two fills go in place.
    PivotFixture<R, I> F(true);
    ASSERT_EQ(F.run(M.lp, 0.0), 0);
    EXPECT_EQ(F.rstart[2], I(8));
    EXPECT_EQ(F.row(2), (Row{{3, 3.0}, {1, -0.5}, {2, -0.5}}));
    EXPECT_EQ(F.ridx[11], -1);
    EXPECT_EQ(F.rused, I(14));
    EXPECT_EQ(F.row(3), (Row{{3, 1.0}}));
  }
  {
    // An element limit below row 1's largest entry stops at the first row.
    PivotFixture<R, I> F;
    EXPECT_EQ(F.run(M.lp, 4.5), 9009);
    EXPECT_EQ(F.top, I(39));
    EXPECT_EQ(F.row(2), (Row{{3, 3.0}, {0, 1.0}}));
  }
}

template <class R, class I>
void eliminate_pivot_with_an_empty_pivot_row() {
  // Pivot (0, 0) whose row has no other entry: row 1 held only column 0
  // and is released; row 2 keeps its column-1 entry.
  Model M(rank_three(), "LLLLL");
  std::vector<I> cstart = {1, 5};
  std::vector<int32_t> clen = {3, 1}, cidx = {0, 0, 1, 2, 1, 2, -1, -1, -1, -1, -1};
  FactorColumnFile<I> cf{cstart.data(), clen.data(), nullptr, cidx.data(), 6, 10, nullptr};
  std::vector<int32_t> ridx = {0, 1, 0, 2, 1, 0, -1, -1, -1, -1, -1};
  std::vector<R> rval = {0, 0, 3, 0, 2, 1, 0, 0, 0, 0};
  std::vector<I> rstart = {1, 2, 4, 0, 0}, eta_begin = {8};
  std::vector<int32_t> rlen = {0, 1, 2, 0, 0}, marks = {0, 0}, work(5, -1), piv = {1, 0, 0, 0, 0};
  std::vector<R> pv = {0, 0};
  std::vector<double> growth(4, 0.0);
  int32_t *P = ridx.data(), *E = ridx.data();
  R *V = rval.data(), *EV = rval.data();
  I used = 6, cap = 10, top = 10, pf = 1, pe = 1;
  int64_t nz1 = 0, nz2 = 0;
  double acc = 0.0, rsize = 1.0;
  const std::vector<int32_t> col_list = {3, 1};
  ASSERT_EQ((factor_eliminate_pivot<R, I>(nullptr, M.lp, 0, 0, col_list.data(), &cf, R(0.5), 0.0,
                                          1e-8, rstart.data(), rlen.data(), &P, &V, &used,
                                          eta_begin.data(), 0, &E, &EV, &top, &cap, marks.data(),
                                          pv.data(), &nz1, &nz2, &acc, 0, &pf, &pe, work.data(),
                                          &rsize, nullptr, growth.data(), piv.data())),
            0);
  EXPECT_EQ(rlen[1], 0);
  EXPECT_EQ(ridx[1], -1);  // owner word freed
  EXPECT_EQ(ridx[2], -1);
  EXPECT_EQ(rlen[2], 1);
  EXPECT_EQ(ridx[4], 1);
  EXPECT_EQ(double(rval[4]), 2.0);
  EXPECT_EQ(top, I(8));
  EXPECT_EQ(double(rval[9]), -1.5);
  EXPECT_EQ(double(rval[8]), -0.5);
  EXPECT_EQ(nz1, 0);
  EXPECT_EQ(growth[3], 2.0);
}

TEST(SelectFiles, EliminatePivotUpdatesFillsAndMoves) {
  eliminate_pivot_with_an_empty_pivot_row<double, int64_t>();
  eliminate_pivot_with_an_empty_pivot_row<long double, int32_t>();
  eliminate_pivot_updates_fills_and_moves<double, int64_t>();
  eliminate_pivot_updates_fills_and_moves<double, int32_t>();
  eliminate_pivot_updates_fills_and_moves<long double, int64_t>();
  eliminate_pivot_updates_fills_and_moves<long double, int32_t>();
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

TEST(SelectPasses, RowMarkedPreselectionFillsByScore) {
  // Rows 0 and 1 to cover: target min(2.5 m, 2 x 2) = 4 starting columns;
  // after the chosen core, the best-scored candidates are taken and the
  // candidates left stay in increasing score order.
  Model M(rank_three(), "LLLLL");
  const int32_t nvar = M.lp->lpdata->icols_art;
  std::vector<int32_t> all;
  for (int32_t j = 0; j < nvar; ++j) all.push_back(j);
  CandidateRowFile *F = nullptr;
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, all.data(), nvar, nullptr, 0, 1e-9, nullptr,
                                       0, nullptr, &F, nullptr),
            0);
  std::vector<double> w_row(5, 1.0), w_var(static_cast<size_t>(nvar), 0.0);
  for (int32_t j = 0; j < nvar; ++j) w_var[size_t(j)] = double((7 * j) % nvar + 1);
  std::vector<int32_t> to_cover = {1, 1, 0, 0, 0};
  std::vector<int32_t> start(size_t(nvar) + 8, -1), cand(size_t(2 * nvar) + 8, -1);
  int32_t ns = 0, nc = nvar;
  std::copy(all.begin(), all.end(), cand.begin());
  ASSERT_EQ(factor_preselect_candidates(M.env, M.lp, &ns, start.data(), &nc, cand.data(), 0.5,
                                        1e-9, w_row.data(), w_var.data(), to_cover.data(),
                                        nullptr, 1, F, ~uint64_t{0}),
            0);
  start.resize(size_t(ns));
  cand.resize(size_t(nc));
  EXPECT_EQ(to_cover, (std::vector<int32_t>{1, 1, 0, 0, 0}));
  // The core {1, 3} covers rows 0 and 1; then 6 (score 10) and 9 (score 9).
  EXPECT_EQ(start, (std::vector<int32_t>{1, 3, 6, 9}));
  EXPECT_EQ(cand, (std::vector<int32_t>{0, 8, 5, 2, 10, 7, 4}));
  factor_b_candidates_free(M.env, &F);
}

}  // namespace

namespace {

TEST(SelectPasses, PreselectionChecksListsAndStopsAtTheLimitAfterTheScan) {
  Model M(rank_three(), "LLLLL");
  const int32_t nvar = M.lp->lpdata->icols_art;
  std::vector<double> w_row(5, 1.0), w_var(static_cast<size_t>(nvar), 1.0);
  std::vector<int32_t> all;
  for (int32_t j = 0; j < nvar; ++j) all.push_back(j);
  CandidateRowFile *F = nullptr;
  ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, all.data(), nvar, nullptr, 0, 1e-9, nullptr,
                                       0, nullptr, &F, nullptr),
            0);
  std::vector<int32_t> to_cover(5, 1);
  // Negative counts or missing lists are refused, in both modes.
  struct Bad {
    int32_t ns, nc;
    bool null_start;
    int32_t row_marked;
  };
  for (const Bad &b : std::vector<Bad>{{2, -1, false, 1}, {-3, 0, false, 0}, {2, 0, true, 0}}) {
    std::vector<int32_t> start = {0, 1}, cand(8, 0);
    int32_t ns = b.ns, nc = b.nc;
    EXPECT_EQ(factor_preselect_candidates(M.env, M.lp, &ns, b.null_start ? nullptr : start.data(),
                                          &nc, cand.data(), 0.5, 1e-9, w_row.data(),
                                          w_var.data(), to_cover.data(), nullptr, b.row_marked,
                                          F, ~uint64_t{0}),
              1003);
    EXPECT_EQ(nc, b.nc);
  }
  // Eleven starting columns, six of them scored below the threshold: the
  // trim leaves exactly m, so no sort runs and only the scan's work can pass
  // a limit that was not yet reached on entry.
  std::vector<double> split(static_cast<size_t>(nvar), 0.1);
  for (int32_t j = 0; j < 5; ++j) split[size_t(j)] = 1.0;
  std::vector<int32_t> start(all), cand(size_t(2 * nvar), -1);
  int32_t ns = nvar, nc = 0;
  const uint64_t now = detmt_state_clock(M.env->det)->count;
  EXPECT_EQ(factor_preselect_candidates(M.env, M.lp, &ns, start.data(), &nc, cand.data(), 0.5,
                                        1e-9, w_row.data(), split.data(), nullptr, nullptr, 0, F,
                                        now),
            25);
  EXPECT_EQ(ns, 5);
  EXPECT_EQ(nc, nvar - 5);
  factor_b_candidates_free(M.env, &F);
}

}  // namespace
