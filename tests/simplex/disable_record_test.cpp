// The disable record: rows added outside and under an activation, nested
// activation and release, rows hidden from and restored to the row-wise
// copy, row deletion under a record, model changes and failed builds under
// an activation, and allocation failures that leave the problem unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/disable_core.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/primopt.h"

namespace {

using Entry = std::tuple<int32_t, int32_t, double>;  // column, row, value

// A problem given by dense rows, with its working columns built and a
// basis in which every row with a logical has it basic (an equality row
// has a structural column basic instead).
struct Problem {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  int m, n;

  Problem(int rows, int cols, const std::vector<double> &dense, const char *sense,
          std::vector<double> rhs, const std::vector<double> *rng = nullptr)
      : m(rows), n(cols) {
    int st = -1;
    env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "d");
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, obj(size_t(n), 1.0), lb(size_t(n), 0.0), ub(size_t(n), 10.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < m; ++i)
        if (dense[size_t(i) * n + j] != 0.0) {
          ind.push_back(i);
          val.push_back(dense[size_t(i) * n + j]);
        }
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense, beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), rng ? rng->data() : nullptr),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_column_ends(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    set_basis();
  }
  // Adding rows outside an activation drops the solution: a fresh one.
  void set_basis() {
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    EXPECT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
    const LpData *d = lp->lpdata;
    int32_t *stat = solution_colstat(lp->solution);
    int32_t *head = solution_head(lp->solution);
    for (int32_t j = 0; j < d->icols_art; ++j) stat[j] = 0;
    for (int32_t j = 0; j < d->icols; ++j) lp->simplex->icol[j] = 0;
    std::vector<int32_t> logical(size_t(m), -1);
    for (int32_t j = d->cols; j < d->wcols; ++j) logical[size_t(d->matind[d->matbeg[j]])] = j;
    for (int32_t j = d->wcols; j < d->icols_art; ++j)
      logical[size_t(d->slack_rows[j - d->wcols])] = j;
    int32_t next_structural = 0;
    for (int32_t p = 0; p < m; ++p) {
      head[p] = logical[size_t(p)] >= 0 ? logical[size_t(p)] : next_structural++;
      stat[head[p]] = 1;
      solution_basicval(lp->solution)[p] = 1.0 + p;
      solution_basiccost(lp->solution)[p] = 0.0;
    }
  }
  ~Problem() {
    if (lp != nullptr) {
      disable_free(env, lp);
      ZLVfreeprob(env, &lp);
    }
    ZLVcloseZELVO(&env);
  }
  LpData *d() const { return lp->lpdata; }
  DisableList *rec() const { return lp->lpdata->disable; }

  // Entries of the model columns as the engines see them (up to the
  // working end) and in full (up to the record's full end while hidden).
  std::multiset<Entry> visible() const {
    std::multiset<Entry> s;
    for (int32_t j = 0; j < d()->cols; ++j)
      for (int64_t k = d()->matbeg[j]; k < d()->matend[j]; ++k) s.insert({j, d()->matind[k], d()->matval[k]});
    return s;
  }
  std::multiset<Entry> full() const {
    std::multiset<Entry> s;
    const int64_t *ends = nullptr, *fulls = nullptr;
    disable_get_hidden_ranges(lp, &ends, &fulls);
    for (int32_t j = 0; j < d()->cols; ++j) {
      const int64_t e = fulls != nullptr ? fulls[j] : d()->matend[j];
      EXPECT_EQ(d()->matcnt[j], d()->matend[j] - d()->matbeg[j]) << "column " << j;
      for (int64_t k = d()->matbeg[j]; k < e; ++k) s.insert({j, d()->matind[k], d()->matval[k]});
    }
    return s;
  }
  std::vector<double> rhs() const { return {d()->rhs, d()->rhs + d()->rows}; }
  std::vector<int32_t> list() const {
    int32_t c = 0;
    const int32_t *l = disable_get_list(lp, &c);
    return l != nullptr ? std::vector<int32_t>(l, l + c) : std::vector<int32_t>{};
  }
};

std::multiset<Entry> without_rows(const std::multiset<Entry> &s, std::set<int32_t> rows) {
  std::multiset<Entry> out;
  for (const Entry &e : s)
    if (!rows.count(std::get<1>(e))) out.insert(e);
  return out;
}

// r0: x0 + x1 + x2 <= 10, r1: x0 - x1 >= -2, r2: x1 + 2 x2 = 4,
// r3: x0 + 3 x2 ranged [1, 6]. Logicals: range column 3 (r3), slacks 4 (r0)
// and 5 (r1); r2 has x0 basic.
Problem *small() {
  static const std::vector<double> rng = {0, 0, 0, 5};
  return new Problem(4, 3, {1, 1, 1, 1, -1, 0, 0, 1, 2, 1, 0, 3}, "LGER", {10, -2, 4, 1}, &rng);
}

TEST(DisableRecord, AddingRowsOutsideAnActivationListsEachRowOnceAndDropsDerivedData) {
  std::unique_ptr<Problem> P(small());
  ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
  int cstat[] = {1, 1, 0}, rstat[] = {1, 0, 1, 0};
  ASSERT_EQ(ZLVcopybase(P->env, P->lp, cstat, rstat), 0);
  ASSERT_NE(P->lp->basis, nullptr);
  EXPECT_EQ(disable_is_active(P->lp), 0);
  int32_t twice[] = {1, 3, 1};
  ASSERT_EQ(disable_add_row_array(P->env, P->lp, 3, twice), 0);
  // Stored row statuses of disabled rows become basic.
  EXPECT_EQ(std::vector<int32_t>(P->lp->basis->rstat, P->lp->basis->rstat + 4),
            (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(disable_is_active(P->lp), 1);
  EXPECT_EQ(P->rec()->capacity, 16);
  EXPECT_EQ(P->rec()->position[1], 0);
  EXPECT_EQ(P->rec()->position[3], 1);
  EXPECT_EQ(P->rec()->position[0], -1);
  // The copy built before goes with the other derived data.
  EXPECT_TRUE(P->lp->rowwise == nullptr || !P->lp->rowwise->valid);
  // Nothing is hidden outside an activation.
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, -2, 4, 1}));
  int32_t again[] = {3};
  DisableRowList node{1, again};
  ASSERT_EQ(disable_add_list(P->env, P->lp, &node), 0);
  EXPECT_EQ(P->list().size(), 2u);
  // Bad rows are refused before anything changes.
  int32_t bad[] = {0, 4};
  EXPECT_EQ(disable_add_rows(P->env, P->lp, 2, bad), 1200);
  int32_t neg[] = {-1};
  EXPECT_EQ(disable_add_rows(P->env, P->lp, 1, neg), 1200);
  EXPECT_EQ(disable_add_rows(P->env, P->lp, -1, bad), 1003);
  EXPECT_EQ(disable_add_rows(P->env, P->lp, 1, nullptr), 1004);
  // An absent list disables nothing.
  EXPECT_EQ(disable_add_list(P->env, P->lp, nullptr), 0);
  EXPECT_EQ(disable_add_row_array(P->env, P->lp, 2, nullptr), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1, 3}));
}

// The row list takes 16 entries at first outside an activation, however
// few rows the problem has; an activation makes room for every row.
TEST(DisableRecord, RowListRoomOutsideAndUnderAnActivation) {
  std::unique_ptr<Problem> P(small());
  int32_t all[] = {0, 1, 2, 3};
  ASSERT_EQ(disable_add_row_array(P->env, P->lp, 4, all), 0);
  EXPECT_EQ(P->rec()->capacity, 16);
  std::unique_ptr<Problem> Q(small());
  ASSERT_EQ(disable_build(Q->env, Q->lp), 0);
  EXPECT_EQ(Q->rec()->capacity, 4);
  disable_release(Q->env, Q->lp);
}

// A working copy for a worker or a node keeps the disabled rows; a
// caller's clone does not.
TEST(DisableRecord, WorkingCopiesTakeTheDisabledRows) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {3, 1};
  ASSERT_EQ(disable_add_row_array(P->env, P->lp, 2, rows), 0);
  int st = -1;
  ZLVLP *work = load_clone_problem_for_node(P->env, P->lp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(work, nullptr);
  int32_t count = 0;
  const int32_t *list = disable_get_list(work, &count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::vector<int32_t>(list, list + count), (std::vector<int32_t>{3, 1}));
  // The copy's record is its own.
  EXPECT_NE(work->lpdata->disable, P->rec());
  load_freeprob(P->env, &work);
  ZLVLP *clone = ZLVcloneprob(P->env, P->lp, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(disable_is_active(clone), 0);
  ZLVfreeprob(P->env, &clone);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{3, 1}));
}

TEST(DisableRecord, NestedActivationHidesUntilTheLastRelease) {
  std::unique_ptr<Problem> P(small());
  const std::multiset<Entry> all = P->full();
  const int64_t *own_end = P->d()->matend;
  const int32_t *own_cnt = P->d()->matcnt;
  std::vector<int32_t> counts(own_cnt, own_cnt + P->d()->wcols);
  int32_t rows[] = {1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  EXPECT_EQ(P->rec()->refcount, 1);
  EXPECT_EQ(P->rec()->activation_count, 2);
  EXPECT_EQ(P->visible(), without_rows(all, {1, 3}));
  EXPECT_EQ(P->full(), all);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, 0, 4, 0}));
  EXPECT_EQ(P->rec()->saved_rhs[1], -2);
  EXPECT_EQ(P->rec()->saved_rhs[3], 1);
  EXPECT_EQ(P->rec()->saved_rng[3], 5);
  EXPECT_EQ(P->d()->rngval[3], 5);  // ranges stay in place
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->rec()->refcount, 1);
  EXPECT_EQ(P->visible(), without_rows(all, {1, 3}));
  EXPECT_EQ(P->rhs()[1], 0);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->rec()->refcount, 0);
  // The LpData owns its full arrays again (entries possibly reordered).
  EXPECT_EQ(P->d()->matend, own_end);
  EXPECT_EQ(P->d()->matcnt, own_cnt);
  EXPECT_EQ(std::vector<int32_t>(own_cnt, own_cnt + P->d()->wcols), counts);
  EXPECT_EQ(P->visible(), all);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, -2, 4, 1}));
  // A release too many changes nothing.
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->rec()->refcount, 0);
  // The next activation hides the rows again.
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  EXPECT_EQ(P->visible(), without_rows(all, {1, 3}));
  disable_release(P->env, P->lp);
}

// Visible entries of a row of the copy: (column, value) pairs.
std::multiset<std::pair<int32_t, double>> row_of(const RowwiseMatrix *c, int32_t r) {
  std::multiset<std::pair<int32_t, double>> s;
  for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p) s.insert({c->col[p], c->val[p]});
  return s;
}

// Both kinds of copy: the small problem gives a nonbasic copy, one long
// row gives a full copy.
class DisableCopy : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() == 0) {
      P.reset(small());
    } else {
      const int n = 1200;
      std::vector<double> dense(size_t(3) * n, 0.0);
      for (int j = 0; j < n; ++j) dense[size_t(j)] = 1.0 + (j % 3);
      dense[size_t(n) + 0] = 1;
      dense[size_t(n) + 1] = -1;
      dense[size_t(2 * n) + 1] = 1;
      dense[size_t(2 * n) + 2] = 2;
      P.reset(new Problem(3, n, dense, "LGE", {100, -2, 4}));
    }
    ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    ASSERT_EQ(price_rowcopy_kind(P->lp->rowwise), GetParam());
  }
  std::unique_ptr<Problem> P;
};

TEST_P(DisableCopy, RowsDisabledUnderAnActivationAreHiddenAndComeBack) {
  const RowwiseMatrix *c = P->lp->rowwise;
  std::vector<std::multiset<std::pair<int32_t, double>>> before;
  for (int32_t r = 0; r < P->m; ++r) before.push_back(row_of(c, r));
  const std::multiset<Entry> all = P->full();
  const std::vector<double> rhs = P->rhs();
  ASSERT_EQ(disable_build(P->env, P->lp), 0);  // nothing disabled yet
  // The equality row has no basic logical: refused, nothing changes.
  int32_t eq_pos[] = {2};
  EXPECT_EQ(disable_rows_at_positions(P->env, P->lp, 1, eq_pos), 1251);
  int32_t eq_row[] = {2};
  EXPECT_EQ(disable_add_rows(P->env, P->lp, 1, eq_row), 1251);
  EXPECT_TRUE(P->list().empty());
  int32_t out_pos[] = {3 + P->m};
  EXPECT_EQ(disable_rows_at_positions(P->env, P->lp, 1, out_pos), 1200);
  // Rows 0 (<=) and 1 (>=) by the positions of their slacks.
  int32_t pos[] = {0, 1, 0};
  ASSERT_EQ(disable_rows_at_positions(P->env, P->lp, 3, pos), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(P->visible(), without_rows(all, {0, 1}));
  EXPECT_EQ(P->rhs()[0], 0);
  EXPECT_EQ(P->rhs()[1], 0);
  EXPECT_EQ(solution_basicval(P->lp->solution)[0], 0);
  EXPECT_EQ(solution_basicval(P->lp->solution)[1], 0);
  ASSERT_EQ(P->lp->rowwise, c);
  int64_t *saved = nullptr;
  const int32_t *position = nullptr;
  disable_get_arrays(P->lp, &saved, &position);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(position, P->rec()->position);
  const int32_t slack = P->d()->wcols;  // slack of row 0, basic
  for (int32_t r = 0; r < 2; ++r) {
    if (GetParam() == 1) {
      // Only the row's slack stays visible, first in the row.
      EXPECT_EQ(c->row_end[r], c->row_start[r] + 1);
      EXPECT_EQ(c->col[c->row_start[r]], slack + r);
      EXPECT_EQ(saved[r], c->row_start[r] + int64_t(before[size_t(r)].size()));
    } else {
      // Basic slacks stay out; every model entry waits behind, plain.
      EXPECT_EQ(c->row_end[r], c->row_start[r]);
      std::multiset<std::pair<int32_t, double>> hidden, model;
      for (int64_t p = c->row_end[r]; p < saved[r]; ++p) hidden.insert({c->col[p], c->val[p]});
      for (const Entry &e : all)
        if (std::get<1>(e) == r) model.insert({std::get<0>(e), std::get<2>(e)});
      EXPECT_EQ(hidden, model);
    }
  }
  // Other rows are untouched.
  EXPECT_EQ(row_of(c, 2), before[2]);
  // Enabling by the same positions restores the rows, the right-hand sides
  // and the full columns (no row remains disabled).
  double slack_values[] = {3, 4, 0};
  ASSERT_EQ(disable_enable_rows_at_positions(P->env, P->lp, 2, pos, slack_values), 0);
  EXPECT_TRUE(P->list().empty());
  EXPECT_EQ(P->visible(), all);
  EXPECT_EQ(P->rhs(), rhs);
  EXPECT_EQ(solution_basicval(P->lp->solution)[0], 3);
  EXPECT_EQ(solution_basicval(P->lp->solution)[1], 4);
  ASSERT_TRUE(P->lp->rowwise->valid);
  for (int32_t r = 0; r < P->m; ++r) EXPECT_EQ(row_of(P->lp->rowwise, r), before[size_t(r)]) << r;
  for (int32_t j = 0; j < P->d()->cols; ++j) EXPECT_EQ(P->rec()->col_counter[j], 0);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->visible(), all);
}

TEST_P(DisableCopy, LastReleaseGivesHiddenRowsBackToTheCopy) {
  std::vector<std::multiset<std::pair<int32_t, double>>> before;
  for (int32_t r = 0; r < P->m; ++r) before.push_back(row_of(P->lp->rowwise, r));
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  int32_t rows[] = {1};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
  // Enabling a row that is not disabled, or a position without a logical,
  // changes nothing.
  int32_t pos[] = {0, 2};
  ASSERT_EQ(disable_enable_rows_at_positions(P->env, P->lp, 2, pos, nullptr), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1}));
  disable_release(P->env, P->lp);
  ASSERT_NE(P->lp->rowwise, nullptr);
  ASSERT_TRUE(P->lp->rowwise->valid);
  for (int32_t r = 0; r < P->m; ++r) EXPECT_EQ(row_of(P->lp->rowwise, r), before[size_t(r)]) << r;
  EXPECT_EQ(P->rhs()[1], -2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DisableCopy, ::testing::Values(0, 1));

// A problem freed while an activation hides rows: the record hands the
// model its own column arrays back before they are freed.
TEST(DisableRecord, FreeingTheProblemUnderAnActivationLeavesNothingBehind) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  ASSERT_TRUE(P->rec()->hidden);
  ZLVfreeprob(P->env, &P->lp);
  ZLVcloseZELVO(&P->env);
  EXPECT_EQ(P->fa.live(), 0);
}

// The primal utility frees the record with its arrays and clears the slot;
// a problem without one is left alone.
TEST(DisableRecord, PrimalUtilityFreesTheRecord) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  ASSERT_NE(P->rec(), nullptr);
  const int64_t live = P->fa.live();
  poptutil_free_disable_record(P->env, P->lp);
  EXPECT_EQ(P->rec(), nullptr);
  EXPECT_LE(P->fa.live(), live - 3);  // the record and its arrays
  poptutil_free_disable_record(P->env, P->lp);
  EXPECT_EQ(P->rec(), nullptr);
  EXPECT_EQ(disable_is_active(P->lp), 0);
}

TEST(DisableRecord, EnablingSomeRowsBringsTheirEntriesBackAndKeepsTheOthersHidden) {
  std::unique_ptr<Problem> P(small());
  const std::multiset<Entry> all = P->full();
  int32_t rows[] = {0, 1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 3, rows), 0);
  P->set_basis();
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  int32_t pos[] = {1};  // slack of row 1
  ASSERT_EQ(disable_enable_rows_at_positions(P->env, P->lp, 1, pos, nullptr), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(P->visible(), without_rows(all, {0, 3}));
  EXPECT_EQ(P->full(), all);
  EXPECT_EQ(P->rhs(), (std::vector<double>{0, -2, 4, 0}));
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->visible(), all);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, -2, 4, 1}));
}

TEST(DisableRecord, RowsTheCopyWasBuiltWithoutAreBuiltBackIntoItWhenEnabled) {
  std::unique_ptr<Problem> P(small());
  ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
  std::vector<std::multiset<std::pair<int32_t, double>>> before;
  for (int32_t r = 0; r < P->m; ++r) before.push_back(row_of(P->lp->rowwise, r));
  int32_t rows[] = {1};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
  P->set_basis();
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  // The engines build their copy from the shortened columns.
  ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
  EXPECT_TRUE(row_of(P->lp->rowwise, 1).empty());
  int32_t pos[] = {1};
  ASSERT_EQ(disable_enable_rows_at_positions(P->env, P->lp, 1, pos, nullptr), 0);
  ASSERT_TRUE(P->lp->rowwise->valid);
  for (int32_t r = 0; r < P->m; ++r) EXPECT_EQ(row_of(P->lp->rowwise, r), before[size_t(r)]) << r;
  disable_release(P->env, P->lp);
}

TEST(DisableRecord, RowDeletionDropsDeletedRowsAndRenumbersTheRest) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {3, 0, 2};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 3, rows), 0);
  // Under an activation the deletion meets the full columns: the entries
  // of the kept disabled rows survive.
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  ASSERT_EQ(ZLVdelrows(P->env, P->lp, 1, 1), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(P->rec()->position[2], 0);
  EXPECT_EQ(P->rec()->position[0], 1);
  EXPECT_EQ(P->rec()->position[1], 2);
  EXPECT_EQ(P->rec()->position[3], -1);
  // The matrix of the three remaining rows with their true right-hand sides.
  std::multiset<Entry> expect = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 1, 1},
                                 {2, 1, 2}, {0, 2, 1}, {2, 2, 3}};
  EXPECT_EQ(P->visible(), expect);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, 4, 1}));
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->visible(), expect);
  // A set deletion: row 0 goes, rows 1 and 2 become 0 and 1.
  int delstat[] = {1, 0, 0};
  ASSERT_EQ(ZLVdelsetrows(P->env, P->lp, delstat), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1, 0}));
  // Appended rows get room in the maps, enabled.
  double r2[] = {0, 0};
  ASSERT_EQ(ZLVnewrows(P->env, P->lp, 2, r2, "LL", nullptr, nullptr), 0);
  ASSERT_GE(P->rec()->row_room, 4);
  EXPECT_EQ(P->rec()->position[2], -1);
  EXPECT_EQ(P->rec()->position[3], -1);
  int32_t appended[] = {3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, appended), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1, 0, 3}));
  // Deleting every disabled row empties the list.
  ASSERT_EQ(ZLVdelrows(P->env, P->lp, 0, 1), 0);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1}));
}

TEST(DisableRecord, ModelChangeUnderAnActivationMeetsTheFullModel) {
  std::unique_ptr<Problem> P(small());
  const std::multiset<Entry> all = P->full();
  int32_t rows[] = {1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  // The saved block goes only after the layout is undone; the change
  // reaches the true right-hand side.
  int idx[] = {1};
  double v[] = {-7};
  ASSERT_EQ(ZLVchgrhs(P->env, P->lp, 1, idx, v), 0);
  EXPECT_EQ(P->rec()->saved, nullptr);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, -7, 4, 1}));
  EXPECT_EQ(P->visible(), all);
  // A coefficient change of a disabled row finds its entry.
  ASSERT_EQ(ZLVchgcoef(P->env, P->lp, 3, 0, 2.5), 0);
  ASSERT_EQ(ZLVchgcoef(P->env, P->lp, 0, 0, 1.0), 0);
  // A nested activation hides again; the releases leave the changed model.
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, 0, 4, 0}));
  disable_release(P->env, P->lp);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->rec()->refcount, 0);
  EXPECT_EQ(P->rhs(), (std::vector<double>{10, -7, 4, 1}));
  std::multiset<Entry> changed;
  for (Entry e : all) {
    if (std::get<0>(e) == 0 && std::get<1>(e) == 3) std::get<2>(e) = 2.5;
    changed.insert(e);
  }
  EXPECT_EQ(P->full(), changed);
  EXPECT_EQ(P->list(), (std::vector<int32_t>{1, 3}));
}

// Snapshot of everything a failed call must leave alone.
struct State {
  std::multiset<Entry> visible, full;
  std::vector<double> rhs;
  std::vector<int32_t> list;
  int32_t refcount;
  bool operator==(const State &) const = default;
};

State state_of(const Problem &P) {
  return {P.visible(), P.full(), P.rhs(), P.list(), P.rec() ? P.rec()->refcount : -1};
}

TEST(DisableRecord, AllocationFailuresLeaveTheProblemAsItWas) {
  // Disabling under an activation, with the copy and the position map to
  // allocate: each allocation made to fail in turn.
  int failing = 0;
  for (int64_t k = 1;; ++k) {
    std::unique_ptr<Problem> P(small());
    ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    ASSERT_EQ(disable_build(P->env, P->lp), 0);
    const State before = state_of(*P);
    P->fa.set_fail_at(P->fa.requests() + k);
    int32_t pos[] = {0, 3};
    const int st = disable_rows_at_positions(P->env, P->lp, 2, pos);
    P->fa.set_fail_at(0);
    if (st == 0) {
      EXPECT_EQ(P->list(), (std::vector<int32_t>{0, 3}));
      break;
    }
    EXPECT_EQ(st, 1001);
    EXPECT_TRUE(state_of(*P) == before) << "allocation " << k;
    ++failing;
    ASSERT_LT(k, 50);
  }
  EXPECT_GE(failing, 3);  // the row list, the row-copy cache, the rows array
  // A first activation that fails frees the record; a nested one that
  // fails leaves the activation in place.
  for (int64_t k = 1;; ++k) {
    std::unique_ptr<Problem> P(small());
    int32_t rows[] = {1};
    ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
    P->fa.set_fail_at(P->fa.requests() + k);
    const int st = disable_build(P->env, P->lp);
    P->fa.set_fail_at(0);
    if (st == 0) break;
    EXPECT_EQ(st, 1001);
    EXPECT_EQ(P->rec(), nullptr);
    EXPECT_EQ(P->rhs()[1], -2);
    ASSERT_LT(k, 20);
  }
  // Rows appended under an activation: whichever allocation fails, the
  // record and its activation stay, and the release restores the model.
  const std::vector<double> r20(20, 0.0);
  const std::string l20(20, 'L');
  for (int64_t k = 1;; ++k) {
    std::unique_ptr<Problem> P(small());
    int32_t rows[] = {1};
    ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
    ASSERT_EQ(disable_build(P->env, P->lp), 0);
    const std::multiset<Entry> all = P->full();
    P->fa.set_fail_at(P->fa.requests() + k);
    const int st = ZLVnewrows(P->env, P->lp, 20, r20.data(), l20.c_str(), nullptr, nullptr);
    P->fa.set_fail_at(0);
    ASSERT_NE(P->rec(), nullptr) << "allocation " << k;
    EXPECT_EQ(P->rec()->refcount, 1);
    EXPECT_EQ(P->list(), (std::vector<int32_t>{1}));
    disable_release(P->env, P->lp);
    EXPECT_EQ(P->rhs()[1], -2);
    EXPECT_EQ(P->visible(), all);
    if (st == 0) break;
    ASSERT_LT(k, 40);
  }
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {1};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  // Rows appended under the activation need larger maps and a larger block.
  ASSERT_EQ(ZLVnewrows(P->env, P->lp, 20, r20.data(), l20.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(P->d()->rows, 24);
  const State before = state_of(*P);
  P->fa.set_fail_at(P->fa.requests() + 1, true);
  EXPECT_EQ(disable_build(P->env, P->lp), 1001);
  P->fa.set_fail_at(0);
  ASSERT_NE(P->rec(), nullptr);
  EXPECT_TRUE(state_of(*P) == before);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->rhs()[1], -2);
  EXPECT_EQ(P->rec()->refcount, 0);
}

TEST(DisableRecord, ActivitiesAndSlackValuesOfDisabledRowsComeFromTheirHiddenEntries) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {0, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  P->set_basis();
  ASSERT_EQ(lu_ensure_factor(P->env, P->lp), 0);
  // x0 basic at 2 (position 2), x1 at its lower bound 0, x2 at its upper 10.
  int32_t *stat = solution_colstat(P->lp->solution);
  stat[2] = 2;
  solution_basicval(P->lp->solution)[2] = 2.0;
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  std::vector<double> out(4, -99.0);
  disable_row_activities(P->env, P->lp, out.data());
  // Row 0: slack 10 - (2 + 0 + 10); row 3: range column 2 + 30 - 1.
  EXPECT_DOUBLE_EQ(out[0], -2.0);
  EXPECT_DOUBLE_EQ(out[3], 31.0);
  EXPECT_DOUBLE_EQ(out[1], 2.0);   // enabled row: its basic logical's value
  EXPECT_DOUBLE_EQ(out[2], -99.0);  // no basic logical
  const double x[] = {2, 0, 10};
  double mx = -1;
  const int32_t slack0 = P->d()->wcols, range3 = P->d()->cols;
  EXPECT_DOUBLE_EQ(disable_row_slack_value(P->env, P->lp, slack0, x, &mx), -2.0);
  EXPECT_DOUBLE_EQ(mx, 1.0);
  EXPECT_DOUBLE_EQ(disable_row_slack_value(P->env, P->lp, range3, x, &mx), 31.0);
  EXPECT_DOUBLE_EQ(mx, 3.0);
  // Indices that are not logicals answer 0.
  EXPECT_EQ(disable_row_slack_value(P->env, P->lp, 0, x, &mx), 0.0);
  EXPECT_EQ(disable_row_slack_value(P->env, P->lp, P->d()->icols_art, x, &mx), 0.0);
  EXPECT_EQ(mx, 0.0);
  disable_release(P->env, P->lp);
}

TEST(DisableRecord, HiddenEntriesAndSavedValuesFollowTheScaling) {
  std::unique_ptr<Problem> P(small());
  int32_t rows[] = {1, 3};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 2, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  const std::multiset<Entry> plain = P->full();
  std::vector<double> rs = {2, 4, 8, 16}, cs = {1, 2, 4, 1};
  P->d()->act_rowscale = rs.data();
  P->d()->act_colscale = cs.data();
  disable_scale_hidden(P->lp, nullptr);
  std::multiset<Entry> expect;
  for (Entry e : plain) {
    if (std::get<1>(e) == 1 || std::get<1>(e) == 3)
      std::get<2>(e) /= rs[size_t(std::get<1>(e))] * cs[size_t(std::get<0>(e))];
    expect.insert(e);
  }
  EXPECT_EQ(P->full(), expect);  // the visible entries are the LpData's to scale
  EXPECT_EQ(P->rec()->saved_rhs[1], -0.5);
  EXPECT_EQ(P->rec()->saved_rhs[3], 1.0 / 16);
  EXPECT_EQ(P->rec()->saved_rng[3], 5.0 / 16);
  disable_unscale_hidden(P->lp, nullptr);
  EXPECT_EQ(P->full(), plain);
  EXPECT_EQ(P->rec()->saved_rhs[1], -2);
  P->d()->act_rowscale = P->d()->act_colscale = nullptr;
  disable_release(P->env, P->lp);
}

// Scaling the whole problem under a hidden layout scales the hidden
// entries with the rest, and unscaling gives every entry back.
TEST(DisableRecord, ProblemScalingUnderAHiddenLayoutCoversTheHiddenEntries) {
  std::unique_ptr<Problem> P(new Problem(3, 3, {1, 1000, 0, 0.001, 1, 64, 3, 0, 0.01}, "LLE", {4, 8, 2}));
  int32_t rows[] = {1};
  ASSERT_EQ(disable_add_rows(P->env, P->lp, 1, rows), 0);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  const std::multiset<Entry> plain = P->full();
  const std::multiset<Entry> shown = P->visible();
  load_scale(P->env, P->lp, 1);
  ASSERT_TRUE(ouris_is_scaled(P->lp));
  const double *rs = P->d()->act_rowscale, *cs = P->d()->act_colscale;
  std::multiset<Entry> expect;
  for (Entry e : plain) {
    std::get<2>(e) /= rs[size_t(std::get<1>(e))] * cs[size_t(std::get<0>(e))];
    expect.insert(e);
  }
  EXPECT_EQ(P->full(), expect);
  EXPECT_EQ(P->visible().size(), shown.size());
  load_discard_scaling(P->env, P->lp);
  EXPECT_EQ(P->full(), plain);
  disable_release(P->env, P->lp);
}

// The same fold through the row-wise copy that hides the row and, without
// a copy, through the hidden parts of the columns.
TEST(DisableRecord, DroppingABasicLogicalMovesItsCostOntoTheRowsColumns) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    std::unique_ptr<Problem> P(small());
    ASSERT_EQ(dualopt_init_work(P->env, P->lp), 0);
    SolutionRecord *s = P->lp->solution;
    int32_t *stat = solution_colstat(s);
    stat[2] = 2;  // x2 at its upper bound, x1 at its lower bound, x0 basic at position 2
    double *dj = solution_redcost(s);
    for (int32_t j = 0; j < P->d()->icols_art; ++j) dj[j] = 0.0;
    ASSERT_EQ(disable_build(P->env, P->lp), 0);
    if (copy) {
      ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    }
    solution_basiccost(s)[0] = 2.0;  // the slack of row 0 carries a cost
    int32_t pos[] = {0};
    ASSERT_EQ(disable_rows_at_positions(P->env, P->lp, 1, pos), 0);
    EXPECT_EQ(disablecore::row_hidden_in_copy(P->lp, 0), copy);
    const double *cost = P->lp->dual->cost;
    EXPECT_EQ(solution_basicval(s)[0], 0.0);
    EXPECT_EQ(solution_basiccost(s)[0], 0.0);
    EXPECT_EQ(cost[P->d()->wcols], 0.0);
    // Row 0 is x0 + x1 + x2: each cost loses 2.
    EXPECT_EQ(cost[0], -1.0);
    EXPECT_EQ(solution_basiccost(s)[2], -1.0);  // x0 basic at position 2
    EXPECT_EQ(dj[1], -2.0);
    EXPECT_EQ(dj[2], 2.0);
    disable_release(P->env, P->lp);
  }
}

// Through the copy the fold reads the row's own entries: its work does not
// grow with the entries of other hidden rows.
TEST(DisableRecord, FoldThroughTheCopyReadsOnlyTheRowsEntries) {
  uint64_t ticks[2] = {0, 0};
  for (int other : {0, 1}) {
    std::unique_ptr<Problem> P(small());
    ASSERT_EQ(dualopt_init_work(P->env, P->lp), 0);
    ASSERT_EQ(disable_build(P->env, P->lp), 0);
    ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    std::vector<int32_t> pos = {0};
    if (other != 0) pos.push_back(1);
    ASSERT_EQ(disable_rows_at_positions(P->env, P->lp, int32_t(pos.size()), pos.data()), 0);
    ASSERT_TRUE(disablecore::row_hidden_in_copy(P->lp, 0));
    solution_basiccost(P->lp->solution)[0] = 2.0;
    DetClock *clock = detmt_env_clock(P->env);
    const uint64_t before = clock->count;
    const int32_t row = 0;
    disable_drop_basic_rows(P->env, P->lp, 1, &row);
    ticks[other] = clock->count - before;
    EXPECT_EQ(P->lp->dual->cost[0], -1.0) << other;
    disable_release(P->env, P->lp);
  }
  EXPECT_GT(ticks[0], 0u);
  EXPECT_EQ(ticks[0], ticks[1]);
}

// Rows of the copy the current layout and statuses call for: a nonbasic
// copy holds the nonbasic entries (negated at the upper bound), a full copy
// every entry; a disabled row shows its nonbasic logicals (nonbasic copy)
// or its logical (full copy).
std::multiset<std::pair<int32_t, double>> expected_row(const Problem &P, int kind, int32_t r) {
  const LpData *d = P.d();
  const int32_t *stat = solution_colstat(P.lp->solution);
  const bool off = P.rec() != nullptr && P.rec()->hidden && P.rec()->position[r] >= 0;
  std::multiset<std::pair<int32_t, double>> s;
  for (int32_t j = 0; j < d->icols_art; ++j) {
    if (kind == 0 && stat[j] == 1) continue;
    SparseVec v;
    sparse_get_column(P.lp, j, &v);
    const bool logical = j >= d->cols;
    if (off && !logical) continue;
    for (int32_t k = 0; k < v.count; ++k)
      if (v.indices[k] == r) s.insert({j, kind == 0 && j < d->wcols && stat[j] == 2 ? -v.values[k] : v.values[k]});
  }
  return s;
}

// Disabling and enabling random sets of rows, with nested activations on
// the way: after every step the columns show exactly the enabled rows and
// the copy's rows are those the layout calls for.
// Twelve rows of every sense over ten columns; the full copy gets one
// long row over 1,200 columns.
class DisableSequence : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const int m = 12, n = GetParam() == 0 ? 10 : 1200;
    std::vector<double> dense(size_t(m) * n, 0.0);
    uint32_t g = 7;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        g = g * 1664525u + 1013904223u;
        if (((g >> 24) % 3 == 0 && (GetParam() == 0 || j < 10)) || (GetParam() == 1 && i == 0)) dense[size_t(i) * n + j] = double(int((g >> 8) % 7) - 3) + 0.5;
      }
    static const std::vector<double> rng = {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, -3};
    P.reset(new Problem(m, n, dense, "LGERLGERLGLR", std::vector<double>(size_t(m), 1.0), &rng));
    ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    ASSERT_EQ(price_rowcopy_kind(P->lp->rowwise), GetParam());
  }
  std::unique_ptr<Problem> P;
};

TEST_P(DisableSequence, RandomSequencesKeepColumnsAndCopyConsistent) {
  const std::multiset<Entry> all = P->full();
  const int32_t m = P->m;
  std::vector<int32_t> logical_positions;
  for (int32_t p = 0; p < m; ++p)
    if (solution_head(P->lp->solution)[p] >= P->d()->cols) logical_positions.push_back(p);
  ASSERT_EQ(disable_build(P->env, P->lp), 0);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int nested = 0;
  for (int step = 0; step < 60; ++step) {
    std::vector<int32_t> pick;
    for (int32_t p : logical_positions)
      if (next(3) == 0) pick.push_back(p);
    if (pick.empty()) continue;
    const uint32_t what = next(5);
    if (what == 4) {
      // Every activation released, then a new one as an optimiser starts it.
      for (; nested >= 0; --nested) disable_release(P->env, P->lp);
      nested = 0;
      EXPECT_EQ(P->visible(), all) << "step " << step;
      ASSERT_EQ(disable_build(P->env, P->lp), 0);
      ASSERT_EQ(price_rowcopy_build(P->env, P->lp), 0);
    } else if (what == 0 && nested < 2) {
      ASSERT_EQ(disable_build(P->env, P->lp), 0);
      ++nested;
    } else if (what == 1 && nested > 0) {
      disable_release(P->env, P->lp);
      --nested;
    } else if (what == 2) {
      ASSERT_EQ(disable_enable_rows_at_positions(P->env, P->lp, int32_t(pick.size()), pick.data(), nullptr), 0);
    } else {
      ASSERT_EQ(disable_rows_at_positions(P->env, P->lp, int32_t(pick.size()), pick.data()), 0);
    }
    const std::vector<int32_t> listed = P->list();
    const std::set<int32_t> off(listed.begin(), listed.end());
    ASSERT_EQ(P->visible(), without_rows(all, off)) << "step " << step;
    ASSERT_EQ(P->full(), all) << "step " << step;
    ASSERT_TRUE(P->lp->rowwise != nullptr && P->lp->rowwise->valid) << "step " << step;
    // A copy rebuilt on the way may be of the other kind.
    const int now = price_rowcopy_kind(P->lp->rowwise);
    for (int32_t r = 0; r < m; ++r)
      ASSERT_EQ(row_of(P->lp->rowwise, r), expected_row(*P, now, r)) << "step " << step << " row " << r;
  }
  while (nested-- > 0) disable_release(P->env, P->lp);
  disable_release(P->env, P->lp);
  EXPECT_EQ(P->visible(), all);
  // A copy built without the disabled rows goes at the release; one that
  // hid them has them back.
  const RowwiseMatrix *c = P->lp->rowwise;
  if (c != nullptr && c->valid) {
    for (int32_t r = 0; r < m; ++r) EXPECT_EQ(row_of(c, r), expected_row(*P, c->kind, r)) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DisableSequence, ::testing::Values(0, 1));

}  // namespace
