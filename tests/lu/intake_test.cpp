// Basis-selection factorisation: removal of emptied columns, row clean-up,
// and the intake and insertion of candidate columns.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kbmodel.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sfull.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

//   c0 = (2, 1, 0), c1 = 2 c0, c2 = (0, 1, 1), c3 = (1, 0, 0),
//   c4 = (1, 0, 1), then `extra` empty columns; slacks.
DenseMatrix three_rows(int32_t extra = 0) {
  DenseMatrix a(3, 5 + extra);
  a.at(0, 4) = 1;  a.at(2, 4) = 1;
  a.at(0, 0) = 2;  a.at(1, 0) = 1;
  a.at(0, 1) = 4;  a.at(1, 1) = 2;
  a.at(1, 2) = 1;  a.at(2, 2) = 1;
  a.at(0, 3) = 1;
  return a;
}

// The elimination after one step: column c0 (position 0) pivoted on row 0
// (reciprocal pivot 0.5), its L column the multiplier -0.5 in row 1, which
// is left empty. Row 0's stored part is empty too.
template <class R, class I>
struct StepFixture {
  static constexpr int32_t kCols = 4, kColSlots = 20, kRowSlots = 30;
  Model M;
  FactorSelectState<R, I> st{};
  Allocator *al = nullptr;
  std::vector<int32_t> col_list = std::vector<int32_t>(kCols, -1), col_piv = {1, 0, 0, 0};
  std::vector<I> cstart = std::vector<I>(kCols, I(-1)), rstart = std::vector<I>(3, I(0)),
                 eta_begin = {I(kRowSlots - 1), I(0), I(0)};
  std::vector<int32_t> clen = {2, 0, 0, 0}, pend = std::vector<int32_t>(kCols, 0),
                       rlen = std::vector<int32_t>(3, 0), row_piv = {1, 0, 0},
                       changed = std::vector<int32_t>(3, 0), parked = std::vector<int32_t>(3, 0),
                       row_of_step = {0}, pos_of_step = {0};
  std::vector<R> recip = {R(0.5)};
  double csize = 1.0, rsize = 1.0;
  IntHeap heap{};

  explicit StepFixture(int32_t extra = 0) : M(three_rows(extra), "LLL") {
    al = M.env->allocator != nullptr ? M.env->allocator : zlvallocator_default;
    col_list[0] = 0;
    st.col_capacity = kCols;
    st.ncols = 1;
    st.col_list = col_list.data();
    st.col_pivoted = col_piv.data();
    auto *ci = static_cast<int32_t *>(zlvsys_malloc(al, (kColSlots + 1) * sizeof(int32_t)));
    for (int s = 0; s <= kColSlots; ++s) ci[s] = -1;
    st.cf = FactorColumnFile<I>{cstart.data(), clen.data(), pend.data(), ci, I(0), I(kColSlots),
                                &csize};
    st.row_index = static_cast<int32_t *>(zlvsys_malloc(al, (kRowSlots + 1) * sizeof(int32_t)));
    st.row_value = static_cast<R *>(zlvsys_malloc(al, kRowSlots * sizeof(R)));
    for (int s = 0; s <= kRowSlots; ++s) st.row_index[s] = -1;
    st.row_index[kRowSlots - 1] = 1;
    st.row_value[kRowSlots - 1] = R(-0.5);
    st.row_start = rstart.data();
    st.row_len = rlen.data();
    st.row_used = I(0);
    st.row_capacity = I(kRowSlots);
    st.row_sizing = &rsize;
    st.row_pivoted = row_piv.data();
    st.row_changed = changed.data();
    st.parked = parked.data();
    st.k = 1;
    st.row_of_step = row_of_step.data();
    st.pos_of_step = pos_of_step.data();
    st.recip = recip.data();
    st.eta_begin = eta_begin.data();
    st.eta_top = I(kRowSlots - 1);
    EXPECT_EQ(sfull_alloc(M.env, &heap, 3), 0);
    st.heap = &heap;
    st.kept = 2;
    EXPECT_EQ(faclink_queue_create(M.env, kCols, 3, 'c', &st.col_queue), 0);
    EXPECT_EQ(faclink_queue_create(M.env, 3, kCols, 'r', &st.row_queue), 0);
  }
  ~StepFixture() {
    zlvsys_free(al, &st.cf.index);
    zlvsys_free(al, &st.row_index);
    zlvsys_free(al, &st.row_value);
    sfull_free(M.env, &heap);
    faclink_queue_free(M.env, &st.col_queue);
    faclink_queue_free(M.env, &st.row_queue);
  }
  int32_t slack(int32_t row) const { return M.slack_of(row); }
  std::vector<std::pair<int32_t, double>> row(int32_t i) const {
    std::vector<std::pair<int32_t, double>> out;
    for (int32_t t = 0; t < st.row_len[i]; ++t)
      out.emplace_back(st.row_index[st.row_start[i] + t], double(st.row_value[st.row_start[i] + t]));
    return out;
  }
  std::set<int32_t> col(int32_t j) const {
    std::set<int32_t> out;
    for (int32_t t = 0; t < st.cf.len[j]; ++t) out.insert(st.cf.index[st.cf.start[j] + t]);
    return out;
  }
  // Every stored entry of an unpivoted row stands in its column's pattern
  // and the other way round; owner words head their blocks.
  void expect_files_agree() const {
    for (int32_t i = 0; i < 3; ++i) {
      if (st.row_len[i] > 0) {
        EXPECT_EQ(st.row_index[st.row_start[i] - 1], i);
      }
      for (int32_t t = 0; t < st.row_len[i]; ++t) {
        const int32_t c = st.row_index[st.row_start[i] + t];
        if (row_piv[size_t(i)] == 0) {
          EXPECT_EQ(col(c).count(i), 1u) << "row " << i;
        }
        if (t > 0) {
          EXPECT_GE(std::fabs(double(st.row_value[st.row_start[i]])),
                    std::fabs(double(st.row_value[st.row_start[i] + t])));
        }
      }
    }
    for (int32_t c = 1; c < st.ncols; ++c) {
      EXPECT_EQ(st.cf.index[st.cf.start[c] - 1], c);
      for (int32_t i : col(c)) {
        bool found = false;
        for (int32_t t = 0; t < st.row_len[i]; ++t)
          found |= st.row_index[st.row_start[i] + t] == c;
        EXPECT_TRUE(found) << "column " << c << " row " << i;
      }
    }
  }
};

template <class R, class I>
void insertion_cases() {
  using Row = std::vector<std::pair<int32_t, double>>;
  {
    // c1 lies in the span of c0 and is rejected; c2 and the slack of row 2
    // are taken (limit 2); c3 is not examined and stays.
    StepFixture<R, I> F;
    const int32_t s2 = F.slack(2);
    std::vector<int32_t> cand = {1, 2, s2, 3};
    int32_t nc = 4, got = -1;
    std::vector<double> w_row(3, 1.0);
    ASSERT_EQ((factor_insert_candidates<R, I>(F.M.env, F.M.lp, &F.st, cand.data(), &nc, 0.0,
                                              1e-9, 1e-3, w_row.data(), nullptr, 0, &got, 2, 0)),
              0);
    EXPECT_EQ(got, 2);
    cand.resize(size_t(nc));
    EXPECT_EQ(cand, (std::vector<int32_t>{3}));
    EXPECT_EQ(F.st.ncols, 3);
    EXPECT_EQ(F.col_list[1], 2);
    EXPECT_EQ(F.col_list[2], s2);
    const double sc = F.M.lp->lpdata->slack_coef[s2 - F.M.lp->lpdata->wcols];
    EXPECT_EQ(F.row(0), Row{});
    EXPECT_EQ(F.row(1), (Row{{1, 1.0}}));
    EXPECT_EQ(F.row(2), (Row{{1, 1.0}, {2, sc}}));  // a unit slack does not pass 1
    EXPECT_EQ(F.col(1), (std::set<int32_t>{1, 2}));
    EXPECT_EQ(F.col(2), (std::set<int32_t>{2}));
    EXPECT_EQ(F.st.kept, 2 + 2 + 1);
    EXPECT_EQ(F.st.fill, 0);
    EXPECT_EQ(F.eta_begin[1], I(29));  // the next step's boundary
    EXPECT_EQ(F.st.row_index[29], 1);  // the eta area is kept
    F.expect_files_agree();
  }
  // c3 transforms to (0.5, -0.5, 0): its entry in pivoted row 0 is weak
  // against w / 2 = 2 (10 x 1 > min(100, 2 - 1)) unless relaxed; then its
  // U entry extends row 0's stored part.
  for (int32_t relaxed : {0, 1}) {
    StepFixture<R, I> F;
    std::vector<int32_t> cand = {3};
    int32_t nc = 1, got = -1;
    std::vector<double> w_row(3, 1.0);
    ASSERT_EQ((factor_insert_candidates<R, I>(F.M.env, F.M.lp, &F.st, cand.data(), &nc, 0.0,
                                              1e-9, 4.0, w_row.data(), nullptr, 0, &got, 4,
                                              relaxed)),
              0);
    EXPECT_EQ(nc, 0);
    EXPECT_EQ(got, relaxed);
    if (relaxed != 0) {
      EXPECT_EQ(F.row(0), (Row{{1, 0.5}}));
      EXPECT_EQ(F.row(1), (Row{{1, -0.5}}));
      EXPECT_EQ(F.col(1), (std::set<int32_t>{1}));
      EXPECT_EQ(F.st.fill, 1);  // two entries for an LP length of 1
      F.expect_files_agree();
    }
  }
  {
    // Asked for a low-scored row: c2 has entries only in rows scored 1.
    StepFixture<R, I> F;
    std::vector<int32_t> cand = {2};
    int32_t nc = 1, got = -1;
    std::vector<double> w_row = {0.0, 1.0, 1.0};
    ASSERT_EQ((factor_insert_candidates<R, I>(F.M.env, F.M.lp, &F.st, cand.data(), &nc, 0.5,
                                              1e-9, 1e-3, w_row.data(), nullptr, 1, &got, 4, 0)),
              0);
    EXPECT_EQ(got, 0);
  }
}

TEST(SelectIntake, InsertionTransformsJudgesAndAppends) {
  insertion_cases<double, int64_t>();
  insertion_cases<long double, int32_t>();
}

TEST(SelectIntake, EmptyColumnsLeaveAndTheRestAreRenumbered) {
  // Positions: 0 = c1 (emptied by the step, its pending entry in pivoted
  // row 0 and its stored U entry there), 1 = c0 (pivoted), 2 = c2.
  StepFixture<double, int64_t> F;
  auto &st = F.st;
  F.col_list = {1, 0, 2, -1};
  F.col_piv = {0, 1, 0, 0};
  F.clen = {0, 2, 2, 0};
  F.pend = {1, 0, 0, 0};
  F.pos_of_step = {1};
  st.ncols = 3;
  // Column file: c1's block [owner 0, row 0], c2's [owner 2, rows 1, 2].
  const std::vector<int32_t> ci = {0, 0, 2, 1, 2};
  std::copy(ci.begin(), ci.end(), st.cf.index);
  F.cstart = {1, -1, 3, -1};
  st.cf.used_end = 5;
  // Row file: row 0 holds (position 0, 2); rows 1 and 2 hold position 2.
  const std::vector<int32_t> ri = {0, 0, 1, 2, 2, 2};
  const std::vector<double> rv = {0, 2, 0, 1, 0, 1};
  for (size_t s = 0; s < ri.size(); ++s) {
    st.row_index[s] = ri[s];
    st.row_value[s] = rv[s];
  }
  F.rstart = {1, 3, 5};
  F.rlen = {1, 1, 1};
  st.row_used = 6;
  st.kept = 6;
  int64_t nnz = -1, nnz_ref = -1;
  st.basis_nnz = &nnz;
  st.basis_nnz_at_refactor = &nnz_ref;
  ASSERT_EQ((factor_drop_empty_columns<double, int64_t>(F.M.env, F.M.lp, &st)), 0);
  EXPECT_EQ(st.ncols, 2);
  EXPECT_EQ((std::vector<int32_t>(F.col_list.begin(), F.col_list.begin() + 2)),
            (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(F.col_piv[0], 1);
  EXPECT_EQ(F.pos_of_step[0], 0);
  EXPECT_EQ(F.clen[1], 2);
  EXPECT_EQ(F.cstart[1], 3);
  EXPECT_EQ(st.cf.index[0], -1);
  EXPECT_EQ(st.cf.index[1], -1);
  EXPECT_EQ(st.cf.index[2], 1);  // owner word renumbered
  EXPECT_EQ(F.rlen[0], 0);       // the removed column's U entry left
  EXPECT_EQ(st.row_index[0], -1);
  EXPECT_EQ(st.row_index[3], 1);
  EXPECT_EQ(st.row_index[5], 1);
  // Kept: 6 - 2 (c1's LP length); fill: 2 - 1 entry removed.
  EXPECT_EQ(st.kept, 4);
  EXPECT_EQ(st.fill, 1);
  EXPECT_EQ(nnz, 4);
  EXPECT_EQ(nnz_ref, 4);
  // The column queue: the pivoted column is left out, column 1 at count 2.
  EXPECT_EQ(st.col_queue->heads[2], &st.col_queue->nodes[1]);
  EXPECT_EQ(st.col_queue->heads[2]->next, nullptr);
}

TEST(SelectIntake, PurgeRowKeepsTheNamedColumn) {
  // Row 0: positions 0 (dead), 1 (live), 2 (dead but kept), largest 0 first.
  std::vector<int32_t> idx = {0, 0, 1, 2, 1, 3, -1}, len = {3, 1}, clen = {0, 4, 0, 0},
                       changed = {1, 0};
  std::vector<double> val = {0, -9, 1, 3, 0, 5};
  std::vector<int64_t> start = {1, 5};
  CountQueue *q = nullptr;
  ASSERT_EQ(faclink_queue_create(nullptr, 2, 4, 'r', &q), 0);
  faclink_queue_build(q, 2, len.data(), nullptr, nullptr, detmt_dummy_clock());
  int32_t pos = -2;
  factor_purge_row<double, int64_t>(0, 2, &pos, start.data(), len.data(), idx.data(), val.data(),
                                    clen.data(), q, changed.data(), nullptr);
  EXPECT_EQ(len[0], 2);
  EXPECT_EQ((std::vector<int32_t>(idx.begin() + 1, idx.begin() + 4)),
            (std::vector<int32_t>{2, 1, -1}));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(changed[0], 0);
  EXPECT_EQ(q->heads[2], &q->nodes[0]);
  // Unflagged: untouched. Flagged with every column dead: owner word freed.
  factor_purge_row<double, int64_t>(1, -1, &pos, start.data(), len.data(), idx.data(),
                                    val.data(), clen.data(), q, changed.data(), nullptr);
  EXPECT_EQ(len[1], 1);
  changed[1] = 1;
  factor_purge_row<double, int64_t>(1, -1, &pos, start.data(), len.data(), idx.data(),
                                    val.data(), clen.data(), q, changed.data(), nullptr);
  EXPECT_EQ(len[1], 0);
  EXPECT_EQ(idx[4], -1);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(q->heads[0], &q->nodes[1]);
  faclink_queue_free(nullptr, &q);
}

// Intake after the step: row 2 is parked, so the active column c0 and the
// pivoted row leave the search nothing to cover; the row-directed stage
// computes row 1 of L^-1 = (-0.5, 1, 0) times the candidates.
template <class R, class I>
void intake_row_directed_cases() {
  struct Case {
    std::vector<int32_t> cand;
    int32_t allowance;
    std::vector<int32_t> inserted;  // LP columns appended, in order
    std::vector<int32_t> left;      // candidates left
    bool row_stage;                 // the row-directed stage runs
  };
  const std::vector<Case> cases = {
      // The search takes c2 for row 1; the row then gives c1 0 (it lies in
      // the span of c0), so nothing is picked and the last stage rejects c1.
      {{1, 2}, 2, {2}, {}, true},
      // Only c1: the search's pick is rejected and no candidate is left.
      {{1}, 2, {}, {}, false},
      // Nothing for the search (neither covers row 1); the row gives both
      // -0.5 and, with no pick a row (1 / 2 eligible rows), the shorter c3
      // is picked; it uses the allowance, so c4 stays.
      {{4, 3}, 1, {3}, {4}, true},
  };
  for (const Case &c : cases) {
    StepFixture<R, I> F;
    F.parked[2] = 1;
    std::vector<int32_t> all = {0, 1, 2, 3, 4};
    CandidateRowFile *file = nullptr;
    ASSERT_EQ(factor_b_candidates_create(F.M.env, F.M.lp, all.data(), 5, nullptr, 0, 1e-9,
                                         nullptr, 0, nullptr, &file, nullptr),
              0);
    LRowCopyT<R> *lr = nullptr;
    ASSERT_EQ(factor_lrows_create<R>(F.M.env, 3, &lr), 0);
    std::vector<int32_t> cand = c.cand;
    int32_t nc = int32_t(cand.size()), got = -1, restart = -1;
    std::vector<double> w_row(3, 1.0), w_var(size_t(file->nvars), 1.0);
    ASSERT_EQ((factor_intake_candidates<R, I>(F.M.env, F.M.lp, &F.st, &nc, cand.data(), 1e75,
                                              0.1, 1e-3, w_row.data(), w_var.data(), nullptr, 0,
                                              1, lr, &got, c.allowance, &restart, 0,
                                              file)),
              0);
    EXPECT_EQ(restart, 0);
    EXPECT_EQ(got, int32_t(c.inserted.size()));
    EXPECT_EQ((std::vector<int32_t>(F.col_list.begin() + 1, F.col_list.begin() + F.st.ncols)),
              c.inserted);
    cand.resize(size_t(nc));
    EXPECT_EQ(cand, c.left);
    EXPECT_EQ(lr->steps, c.row_stage ? 1 : 0);
    F.expect_files_agree();
    factor_lrows_free<R>(F.M.env, &lr);
    factor_b_candidates_free(F.M.env, &file);
  }
}

TEST(SelectIntake, RowDirectedStagePicksFromRowsOfTheInverse) {
  intake_row_directed_cases<double, int64_t>();
  intake_row_directed_cases<long double, int32_t>();
}

// Counts the requests of at least `limit` bytes and passes every operation
// on to the allocator it stands in for.
struct LargeRequests {
  Allocator head{};
  Allocator *parent = nullptr;
  size_t limit = 0;
  int64_t seen = 0;
  LargeRequests(Allocator *p, size_t lim) : parent(p), limit(lim) {
    head.self = &head;
    head.malloc = [](Allocator *a, size_t n) { return of(a)->note(n)->parent->malloc(of(a)->parent, n); };
    head.calloc = [](Allocator *a, size_t c, size_t n) {
      return of(a)->note(c * n)->parent->calloc(of(a)->parent, c, n);
    };
    head.memalign = [](Allocator *a, size_t al, size_t n) {
      return of(a)->note(n)->parent->memalign(of(a)->parent, al, n);
    };
    head.realloc = [](Allocator *a, void *q, size_t n) {
      return of(a)->note(n)->parent->realloc(of(a)->parent, q, n);
    };
    head.free = [](Allocator *a, void *q) { of(a)->parent->free(of(a)->parent, q); };
  }
  static LargeRequests *of(Allocator *a) { return reinterpret_cast<LargeRequests *>(a); }
  LargeRequests *note(size_t n) {
    if (n >= limit) ++seen;
    return this;
  }
};

// The row-directed stage forms each row's product over the candidates in
// slots of its own: with many variables that are no candidates, it adds no
// request as large as the variables to those the call makes without it
// (the independent-column search of the first stage makes its own), and it
// picks as it does without them.
TEST(SelectIntake, RowDirectedStageAllocatesNothingPerVariable) {
  const int32_t extra = 20000;
  int64_t large[2] = {-1, -1};
  for (int32_t row_directed : {0, 1}) {
    StepFixture<double, int64_t> F(extra);
    F.parked[2] = 1;
    std::vector<int32_t> all = {0, 1, 2, 3, 4};
    CandidateRowFile *file = nullptr;
    ASSERT_EQ(factor_b_candidates_create(F.M.env, F.M.lp, all.data(), 5, nullptr, 0, 1e-9, nullptr,
                                         0, nullptr, &file, nullptr),
              0);
    ASSERT_GE(file->nvars, extra);
    LRowCopyT<double> *lr = nullptr;
    ASSERT_EQ(factor_lrows_create<double>(F.M.env, 3, &lr), 0);
    std::vector<int32_t> cand = {4, 3};
    int32_t nc = 2, got = -1, restart = -1;
    // The file's marks, made by its first update.
    ASSERT_EQ(factor_b_candidates_update(F.M.env, F.M.lp, nc, cand.data(), nullptr, nullptr, file,
                                         nullptr),
              0);
    std::vector<double> w_row(3, 1.0), w_var(size_t(file->nvars), 1.0);
    Allocator *saved = F.M.env->allocator;
    LargeRequests big(saved != nullptr ? saved : zlvallocator_default,
                      sizeof(int32_t) * size_t(file->nvars));
    F.M.env->allocator = &big.head;
    const int st = factor_intake_candidates<double, int64_t>(
        F.M.env, F.M.lp, &F.st, &nc, cand.data(), 1e75, 0.1, 1e-3, w_row.data(), w_var.data(),
        nullptr, 0, row_directed, lr, &got, 1, &restart, 0, file);
    F.M.env->allocator = saved;
    ASSERT_EQ(st, 0);
    large[row_directed] = big.seen;
    if (row_directed != 0) {
      EXPECT_EQ(lr->steps, 1);  // the row-directed stage ran
      EXPECT_EQ(got, 1);
      EXPECT_EQ(F.col_list[1], 3);
      cand.resize(size_t(nc));
      EXPECT_EQ(cand, std::vector<int32_t>{4});
    }
    factor_lrows_free<double>(F.M.env, &lr);
    factor_b_candidates_free(F.M.env, &file);
  }
  EXPECT_EQ(large[1], large[0]);
}

// A chain after eight steps: column j = 2 e_j + e_{j+1} pivoted on row j
// (reciprocal 0.5), each L column the multiplier -0.5 in row j + 1; rows 8
// and 9 are left, both empty. The slack of row 0 transforms to
// coef x (-0.5)^j x 0.5 in pivot row j and coef / 256 in row 8; row 8 of
// L^-1 times it is coef / 256 as well. The heap forms (which switch to the
// sweep after the first step) must agree with the sweeps.
template <class R, class I>
void chain_cases() {
  const int32_t m = 10, k = 8, cap = 15, slots = 60;
  DenseMatrix a(m, k);
  for (int32_t j = 0; j < k; ++j) {
    a.at(j, j) = 2;
    a.at(j + 1, j) = 1;
  }
  for (int32_t directed : {0, 1}) {
    for (bool use_heap : {false, true}) {
      Model M(a, std::string(size_t(m), 'L'));
      Allocator *al = M.env->allocator != nullptr ? M.env->allocator : zlvallocator_default;
      std::vector<int32_t> col_list(cap, -1), col_piv(cap, 0), clen(cap, 0), pend(cap, 0),
          rlen(m, 0), row_piv(m, 0), changed(m, 0), row_of_step(k), pos_of_step(k);
      std::vector<I> cstart(cap, I(-1)), rstart(m, I(0)), eta_begin(m, I(0));
      std::vector<R> recip(k, R(0.5));
      double cs = 1.0, rs = 1.0;
      FactorSelectState<R, I> st{};
      st.col_capacity = cap;
      st.ncols = k;
      st.col_list = col_list.data();
      st.col_pivoted = col_piv.data();
      auto *ci = static_cast<int32_t *>(zlvsys_malloc(al, (slots + 1) * sizeof(int32_t)));
      for (int s = 0; s <= slots; ++s) ci[s] = -1;
      st.cf = FactorColumnFile<I>{cstart.data(), clen.data(), pend.data(), ci, I(0), I(slots), &cs};
      st.row_index = static_cast<int32_t *>(zlvsys_malloc(al, (slots + 1) * sizeof(int32_t)));
      st.row_value = static_cast<R *>(zlvsys_malloc(al, slots * sizeof(R)));
      for (int s = 0; s <= slots; ++s) st.row_index[s] = -1;
      for (int32_t j = 0; j < k; ++j) {
        col_list[size_t(j)] = j;
        col_piv[size_t(j)] = 1;
        clen[size_t(j)] = 2;
        row_piv[size_t(j)] = 1;
        row_of_step[size_t(j)] = j;
        pos_of_step[size_t(j)] = j;
        eta_begin[size_t(j)] = I(slots - 1 - j);
        st.row_index[slots - 1 - j] = j + 1;
        st.row_value[slots - 1 - j] = R(-0.5);
      }
      st.row_start = rstart.data();
      st.row_len = rlen.data();
      st.row_capacity = I(slots);
      st.row_sizing = &rs;
      st.row_pivoted = row_piv.data();
      st.row_changed = changed.data();
      st.k = k;
      st.row_of_step = row_of_step.data();
      st.pos_of_step = pos_of_step.data();
      st.recip = recip.data();
      st.eta_begin = eta_begin.data();
      st.eta_top = I(slots - k);
      st.kept = 2 * k;
      IntHeap heap{};
      ASSERT_EQ(sfull_alloc(M.env, &heap, m), 0);
      if (use_heap) st.heap = &heap;
      const int32_t s0 = M.slack_of(0);
      const double coef = M.lp->lpdata->slack_coef[s0 - M.lp->lpdata->wcols];
      std::vector<int32_t> cand = {s0};
      int32_t nc = 1, got = -1;
      std::vector<double> w_row(size_t(m), 1.0);
      CandidateRowFile *file = nullptr;
      LRowCopyT<R> *lr = nullptr;
      if (directed != 0) {
        ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, cand.data(), 1, nullptr, 0, 1e-9,
                                             nullptr, 0, nullptr, &file, nullptr),
                  0);
        ASSERT_EQ(factor_lrows_create<R>(M.env, m, &lr), 0);
        std::vector<double> w_var(size_t(file->nvars), 1.0);
        ASSERT_EQ((factor_intake_candidates<R, I>(M.env, M.lp, &st, &nc, cand.data(), 1e75,
                                                  1e-9, 1e-3, w_row.data(), w_var.data(),
                                                  nullptr, 0, 1, lr, &got, 1, nullptr, 0, file)),
                  0);
        EXPECT_EQ(lr->steps, k);
        EXPECT_EQ(file->col_active[s0], 0);  // picked by the row-directed stage
      } else {
        ASSERT_EQ((factor_insert_candidates<R, I>(M.env, M.lp, &st, cand.data(), &nc, 0.0, 1e-9,
                                                  1e-3, w_row.data(), nullptr, 0, &got, 1, 0)),
                  0);
      }
      EXPECT_EQ(got, 1) << directed << use_heap;
      EXPECT_EQ(st.ncols, k + 1);
      EXPECT_EQ(col_list[size_t(k)], s0);
      double u = coef * 0.5;
      for (int32_t j = 0; j < k; ++j, u *= -0.5) {
        ASSERT_EQ(rlen[size_t(j)], 1);
        EXPECT_EQ(double(st.row_value[rstart[size_t(j)]]), u) << j;
      }
      ASSERT_EQ(rlen[8], 1);
      EXPECT_EQ(double(st.row_value[rstart[8]]), coef / 256);
      EXPECT_EQ(rlen[9], 0);
      EXPECT_EQ(st.fill, k);  // nine entries for an LP length of 1
      factor_lrows_free<R>(M.env, &lr);
      factor_b_candidates_free(M.env, &file);
      sfull_free(M.env, &heap);
      zlvsys_free(al, &st.cf.index);
      zlvsys_free(al, &st.row_index);
      zlvsys_free(al, &st.row_value);
    }
  }
}

TEST(SelectIntake, HeapTraversalsAgreeWithTheSweeps) {
  chain_cases<double, int64_t>();
  chain_cases<long double, int32_t>();
}

// 120 rows and 120 unit columns: the search chooses all 120 (more than 100
// and 10 % of none): with a restart flag they go straight to the column
// list, without it they are inserted. At the cap nothing is chosen.
TEST(SelectIntake, LargeChoiceRestartsOrInserts) {
  const int32_t m = 120;
  DenseMatrix a(m, m);
  for (int32_t j = 0; j < m; ++j) a.at(j, j) = 1.0 + j % 3;
  struct Case {
    bool flag;
    int32_t ncols_before;
    int32_t inserted, ncols_after, restart;
  };
  for (const Case &c : std::vector<Case>{{true, 0, 0, 120, 1}, {false, 0, 120, 120, 0},
                                         {true, 180, 0, 180, 0}}) {
    Model M(a, std::string(size_t(m), 'E'));
    Allocator *al = M.env->allocator != nullptr ? M.env->allocator : zlvallocator_default;
    const int32_t cap = 180, cslots = 400, rslots = 400;
    std::vector<int32_t> col_list(cap, 0), col_piv(cap, 0), clen(cap, 0), pend(cap, 0),
        rlen(m, 0), row_piv(m, 0), changed(m, 0);
    std::vector<int64_t> cstart(cap, -1), rstart(m, 0), eta_begin(m, 0);
    double cs = 1.0, rs = 1.0;
    FactorSelectState<double, int64_t> st{};
    st.col_capacity = cap;
    st.ncols = c.ncols_before;
    st.col_list = col_list.data();
    st.col_pivoted = col_piv.data();
    // Columns at the cap are pivoted placeholders (kept by the removal).
    for (int32_t p = 0; p < c.ncols_before; ++p) col_piv[size_t(p)] = 1;
    auto *ci = static_cast<int32_t *>(zlvsys_malloc(al, (cslots + 1) * sizeof(int32_t)));
    for (int s = 0; s <= cslots; ++s) ci[s] = -1;
    st.cf = FactorColumnFile<int64_t>{cstart.data(), clen.data(), pend.data(), ci, 0, cslots, &cs};
    st.row_index = static_cast<int32_t *>(zlvsys_malloc(al, (rslots + 1) * sizeof(int32_t)));
    st.row_value = static_cast<double *>(zlvsys_malloc(al, rslots * sizeof(double)));
    for (int s = 0; s <= rslots; ++s) st.row_index[s] = -1;
    st.row_start = rstart.data();
    st.row_len = rlen.data();
    st.row_capacity = rslots;
    st.row_sizing = &rs;
    st.row_pivoted = row_piv.data();
    st.row_changed = changed.data();
    st.eta_begin = eta_begin.data();
    st.eta_top = rslots;
    std::vector<int32_t> cand(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) cand[size_t(j)] = j;
    CandidateRowFile *file = nullptr;
    ASSERT_EQ(factor_b_candidates_create(M.env, M.lp, cand.data(), m, nullptr, 0, 1e-9, nullptr,
                                         0, nullptr, &file, nullptr),
              0);
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(file->nvars), 1.0);
    int32_t nc = m, got = -1, restart = -1;
    ASSERT_EQ((factor_intake_candidates<double, int64_t>(
                  M.env, M.lp, &st, &nc, cand.data(), 1e75, 1e-9, 1e-3, w_row.data(),
                  w_var.data(), nullptr, 0, 0, nullptr, &got, cap, c.flag ? &restart : nullptr,
                  0, file)),
              0);
    EXPECT_EQ(got, c.inserted);
    EXPECT_EQ(st.ncols, c.ncols_after);
    if (c.flag) {
      EXPECT_EQ(restart, c.restart);
    }
    EXPECT_EQ(nc, m - (c.ncols_after - c.ncols_before));
    if (c.inserted > 0) {
      // Each inserted unit column is its row's single entry.
      std::set<int32_t> cols(col_list.begin(), col_list.begin() + m);
      EXPECT_EQ(int32_t(cols.size()), m);
      for (int32_t i = 0; i < m; ++i) {
        ASSERT_EQ(rlen[size_t(i)], 1);
        EXPECT_EQ(col_list[size_t(st.row_index[rstart[size_t(i)]])], i);
        EXPECT_EQ(st.row_value[rstart[size_t(i)]], 1.0 + i % 3);
      }
      EXPECT_EQ(st.kept, m);
    }
    factor_b_candidates_free(M.env, &file);
    zlvsys_free(al, &st.cf.index);
    zlvsys_free(al, &st.row_index);
    zlvsys_free(al, &st.row_value);
  }
}

}  // namespace
