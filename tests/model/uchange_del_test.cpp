// Deleting rows and columns by range and by delete set: renumbering of the
// matrix, names, basis entries and pricing norms, the slack section and the
// public range and argument checks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chgfixture.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/nameset32.h"

namespace {

using Matrix = std::map<std::pair<int, int>, double>;

class DelTest : public ChgTest {
 protected:
  // Model without the ranged row, so that the slack section is rebuilt in
  // place by a row-range deletion.
  void drop_range_row() {
    ASSERT_EQ(ZLVdelrows(handle, lp, 3, 3), 0);
    load_discard_range_array();
  }
  void load_discard_range_array() {
    zlvsys_free(env->allocator, &lp->lpdata->rngval);
    load_drop_internal_columns(lp, 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // Row statuses, start slacks, duals and row norms tagged by the old row.
  void tag_rows(BasisRecord *b) {
    b->prnorm = static_cast<double *>(zlvsys_calloc(env->allocator, 8, sizeof(double)));
    b->pcnorm = static_cast<double *>(zlvsys_calloc(env->allocator, 8, sizeof(double)));
    for (int i = 0; i < lp->lpdata->rows; ++i) {
      b->rstat[i] = 10 + i;
      b->rowval[i] = 100 + i;
      b->pi[i] = 200 + i;
      b->prnorm[i] = 300 + i;
    }
  }
  void dual_norms(BasisRecord *b, std::vector<int32_t> idx) {
    b->rowint = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 16, sizeof(int32_t)));
    b->dnorm = static_cast<double *>(zlvsys_calloc(env->allocator, 16, sizeof(double)));
    for (size_t k = 0; k < idx.size(); ++k) {
      b->rowint[k] = idx[k];
      b->dnorm[k] = double(k);
    }
    b->last_word = int32_t(idx.size());
  }
  std::vector<std::pair<int32_t, double>> dual_list(const BasisRecord *b) {
    std::vector<std::pair<int32_t, double>> v;
    for (int k = 0; k < b->last_word; ++k) v.emplace_back(b->rowint[k], b->dnorm[k]);
    return v;
  }
};

TEST_F(DelTest, RowRangeRenumbersMatrixNamesAndBasis) {
  BasisRecord *b = basis();
  tag_rows(b);
  dual_norms(b, {-1, 0, -2, -3, 2, -4});  // rows 0, 1, 2, 3 and columns 0, 2
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 2), 0);
  const LpData *d = lp->lpdata;
  EXPECT_EQ(d->rows, 2);
  EXPECT_EQ(senses(), "LR");
  EXPECT_EQ(d->rhs[1], 1.0);
  EXPECT_EQ(d->rngval[1], 2.0);
  EXPECT_EQ((Matrix{{{0, 0}, 1}, {{1, 0}, 1}, {{0, 1}, 2}, {{1, 3}, 1}}), matrix());
  EXPECT_EQ(names(true), (std::vector<std::string>{"r0", "r3"}));
  EXPECT_EQ(b->rstat[1], 13);
  EXPECT_EQ(b->rowval[1], 103);
  EXPECT_EQ(b->pi[1], 203);
  EXPECT_EQ(b->prnorm[1], 303);
  // Rows 1 and 2 dropped, row 3 becomes row 1 (-2); columns untouched.
  EXPECT_EQ(dual_list(b), (std::vector<std::pair<int32_t, double>>{
                              {-1, 0.0}, {0, 1.0}, {2, 4.0}, {-2, 5.0}}));
}

TEST_F(DelTest, RowRangeKeepsSlackSectionInRowOrder) {
  drop_range_row();
  ASSERT_EQ(ZLVnewrows(handle, lp, 2, nullptr, "GL", nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);  // rows: L G E G L
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 1), 0);
  const LpData *d = lp->lpdata;
  ASSERT_EQ(senses(), "LEGL");
  ASSERT_EQ(d->icols - d->wcols, 3);
  const int32_t rows[] = {0, 2, 3};
  const double coef[] = {1.0, -1.0, 1.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d->slack_rows[k], rows[k]);
    EXPECT_EQ(d->slack_coef[k], coef[k]);
  }
  EXPECT_EQ(d->icols_art, d->icols);
}

TEST_F(DelTest, RowSetRewritesTheCallersArray) {
  BasisRecord *b = basis();
  tag_rows(b);
  dual_norms(b, {-4, -1, 1, -2});
  int del[] = {1, 0, 7, 1};  // any value other than 1 keeps the row
  ASSERT_EQ(ZLVdelsetrows(handle, lp, del), 0);
  EXPECT_EQ((std::vector<int>(del, del + 4)), (std::vector<int>{-1, 0, 1, -1}));
  EXPECT_EQ(senses(), "GE");
  EXPECT_EQ(names(true), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ((Matrix{{{0, 0}, 3}, {{1, 1}, 1}, {{0, 2}, -1}, {{1, 2}, 1}, {{1, 3}, 1}}),
            matrix());
  EXPECT_EQ(b->rstat[0], 11);
  EXPECT_EQ(b->prnorm[1], 302);
  EXPECT_EQ(dual_list(b), (std::vector<std::pair<int32_t, double>>{{1, 2.0}, {-1, 3.0}}));
}

TEST_F(DelTest, ColumnRangeAndSetRenumberColumnData) {
  BasisRecord *b = basis();
  tag_rows(b);
  for (int j = 0; j < 4; ++j) {
    b->cstat[j] = j;
    b->x[j] = 10 + j;
    b->pcnorm[j] = 20 + j;
  }
  b->norm_word = 4;
  dual_norms(b, {0, -1, 1, 2, 3});
  ASSERT_EQ(ZLVdelcols(handle, lp, 1, 2), 0);
  const LpData *d = lp->lpdata;
  ASSERT_EQ(d->cols, 2);
  EXPECT_EQ(d->obj[1], 4.0);
  EXPECT_EQ(names(false), (std::vector<std::string>{"x0", "x3"}));
  EXPECT_EQ((Matrix{{{0, 0}, 1}, {{1, 0}, 3}, {{3, 0}, 1}, {{2, 1}, 1}, {{3, 1}, 1}}),
            matrix());
  EXPECT_EQ(b->cstat[1], 3);
  EXPECT_EQ(b->x[1], 13);
  EXPECT_EQ(b->pcnorm[1], 23);
  EXPECT_EQ(b->norm_word, 2);
  EXPECT_EQ(dual_list(b),
            (std::vector<std::pair<int32_t, double>>{{0, 0.0}, {-1, 1.0}, {1, 4.0}}));
  // The ranged row's range column is rebuilt behind the remaining columns.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(d->wcols, 3);

  int del[] = {1, 0};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0);
  EXPECT_EQ(del[0], -1);
  EXPECT_EQ(del[1], 0);
  EXPECT_EQ(names(false), (std::vector<std::string>{"x3"}));
  EXPECT_EQ(d->obj[0], 4.0);
  EXPECT_EQ(b->x[0], 13);
  EXPECT_EQ(dual_list(b), (std::vector<std::pair<int32_t, double>>{{-1, 1.0}, {0, 4.0}}));
  EXPECT_EQ((Matrix{{{2, 0}, 1}, {{3, 0}, 1}}), matrix());
}

// A barrier run's crossover indicators (two per column, one per row) stay
// with their columns and rows through deletions by range and by set, and
// added rows and columns start without one.
TEST_F(DelTest, CrossoverIndicatorsFollowDeletionsAndAdditions) {
  BasisRecord *b = basis();
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  auto dv = [&](int n) { return static_cast<double *>(zlvsys_calloc(a, size_t(n), sizeof(double))); };
  double *lo = dv(d->colcap), *up = dv(d->colcap), *row = dv(d->rowcap);
  b->aux[0] = lo;
  b->aux[1] = up;
  b->aux[2] = row;
  for (int j = 0; j < d->cols; ++j) {
    lo[j] = 10 + j;
    up[j] = 20 + j;
  }
  for (int i = 0; i < d->rows; ++i) row[i] = 30 + i;
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 1), 0);  // rows 0 2 3
  EXPECT_EQ(row[1], 32);
  EXPECT_EQ(row[2], 33);
  int rdel[] = {1, 0, 0};  // rows 2 3
  ASSERT_EQ(ZLVdelsetrows(handle, lp, rdel), 0);
  EXPECT_EQ(row[0], 32);
  EXPECT_EQ(row[1], 33);
  ASSERT_EQ(ZLVdelcols(handle, lp, 0, 1), 0);  // columns 2 3
  EXPECT_EQ(lo[0], 12);
  EXPECT_EQ(up[1], 23);
  int cdel[] = {1, 0};  // column 3
  ASSERT_EQ(ZLVdelsetcols(handle, lp, cdel), 0);
  EXPECT_EQ(lo[0], 13);
  EXPECT_EQ(up[0], 23);
  // Added rows and columns have none.
  ASSERT_EQ(ZLVnewrows(handle, lp, 1, nullptr, "L", nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewcols(handle, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(d->rows, 3);
  ASSERT_EQ(d->cols, 2);
  EXPECT_EQ(static_cast<double *>(b->aux[2])[2], 0.0);
  EXPECT_EQ(static_cast<double *>(b->aux[0])[1], 0.0);
  EXPECT_EQ(static_cast<double *>(b->aux[1])[1], 0.0);
  EXPECT_EQ(static_cast<double *>(b->aux[0])[0], 13);
}

TEST_F(DelTest, DeletingEverythingFreesTheNameSets) {
  ASSERT_EQ(ZLVdelrows(handle, lp, 0, 3), 0);
  EXPECT_EQ(lp->lpdata->rows, 0);
  EXPECT_EQ(lp->lpdata->rownames, nullptr);
  int del[] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0);
  EXPECT_EQ(lp->lpdata->cols, 0);
  EXPECT_EQ(lp->lpdata->colnames, nullptr);
}

// Emptying one kind leaves the other kind's (empty) name set in place: a
// model loaded with names but no rows keeps its row names when its columns go.
TEST_F(DelTest, EmptyingOneKindKeepsTheOtherKindsNames) {
  const double zero[] = {0, 0};
  const char sense[] = {'L', 'L'};
  const int64_t beg[] = {0, 0};
  const int32_t cnt[] = {0, 0};
  const char *cn[] = {"a", "b"};
  const char *rn[] = {"p", "q"};
  for (bool rows : {false, true}) {
    const int ncols = rows ? 0 : 2, nrows = rows ? 2 : 0;
    ASSERT_EQ(uchange_copylp(env, lp, ncols, nrows, 1, zero, zero, sense, beg, cnt, nullptr,
                             nullptr, zero, zero, nullptr, cn, rn),
              0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_NE(lp->lpdata->rownames, nullptr);
    ASSERT_NE(lp->lpdata->colnames, nullptr);
    ASSERT_EQ(rows ? ZLVdelrows(handle, lp, 0, 1) : ZLVdelcols(handle, lp, 0, 1), 0);
    EXPECT_EQ(rows ? lp->lpdata->rownames : lp->lpdata->colnames, nullptr) << rows;
    EXPECT_NE(rows ? lp->lpdata->colnames : lp->lpdata->rownames, nullptr) << rows;
  }
}

TEST_F(DelTest, PendingRowsAreFlushedBeforeDeletion) {
  ASSERT_EQ(cache_newrows(env, lp, 2, nullptr, "LG", nullptr, nullptr), 0);
  ASSERT_EQ(ZLVdelrows(handle, lp, 4, 4), 0);  // the first pending row
  EXPECT_EQ(senses(), "LGERG");
}

TEST_F(DelTest, RangeAndArgumentChecks) {
  EXPECT_EQ(ZLVdelrows(handle, lp, 7, 2), 0);  // empty range, even out of bounds
  EXPECT_EQ(lp->lpdata->rows, 4);
  EXPECT_TRUE(errors.lines.empty());

  EXPECT_EQ(ZLVdelcols(handle, lp, -1, 4), 1200);
  std::string text = errors.all();
  EXPECT_NE(text.find("'begin' value -1 is less than 0"), std::string::npos) << text;
  EXPECT_NE(text.find("'end' value 4 is greater than 3"), std::string::npos) << text;
  EXPECT_EQ(lp->lpdata->cols, 4);

  EXPECT_EQ(ZLVdelsetcols(handle, lp, nullptr), 1004);
  EXPECT_EQ(ZLVSdelsetrows(handle, lp, nullptr), 1004);
  EXPECT_EQ(ZLVLdelrows(handle, nullptr, 0, 0), 1009);
  lp->probtype = 3;  // a fixed form
  int del[] = {0, 0, 0, 0};
  EXPECT_EQ(ZLVdelsetcols(handle, lp, del), 1023);
  lp->probtype = 0;
}

// The rows and columns of a presolved problem's indicator set follow the
// deletions: big-M rows are renumbered or become -1; a constraint whose
// indicator or bounded column goes is dropped with its name, the others are
// renumbered and the index by bounded column is filled again.
TEST_F(DelTest, IndicatorSetFollowsDeletedRowsAndColumns) {
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 3, &set), 0);
  lp->lpdata->indset = set;
  const int32_t ind[] = {0, 2, 3}, lin[] = {1, 3, 1}, rows[] = {0, 2, 3};
  const char *names[] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(mipivar_add(env, set, ind[k], lin[k], 0, 'L', k, rows[k], names[k]), 0);
  ASSERT_EQ(ZLVdelrows(handle, lp, 1, 2), 0);  // rows 0 1 2 3 -> 0 - - 1
  EXPECT_EQ(std::vector<int32_t>(set->bigmrow, set->bigmrow + 3), (std::vector<int32_t>{0, -1, 1}));
  int del[] = {1, 0};
  ASSERT_EQ(ZLVdelsetrows(handle, lp, del), 0);
  EXPECT_EQ(std::vector<int32_t>(set->bigmrow, set->bigmrow + 3),
            (std::vector<int32_t>{-1, -1, 0}));
  ASSERT_EQ(mipivar_bucketindex(env, set, 4, 1), 0);
  using V = std::vector<int32_t>;
  auto names_of = [&] {
    std::vector<std::string> v;
    for (int32_t i = 0; i < set->count; ++i) v.push_back(nameset_getname(set->names, i));
    return v;
  };
  // Columns 0 1 2 3 -> - 0 1 2: the first constraint goes.
  ASSERT_EQ(ZLVdelcols(handle, lp, 0, 0), 0);
  ASSERT_EQ(set->count, 2);
  EXPECT_EQ(V(set->indcol, set->indcol + 2), (V{1, 2}));
  EXPECT_EQ(V(set->lincol, set->lincol + 2), (V{2, 0}));
  EXPECT_EQ(V(set->bigmrow, set->bigmrow + 2), (V{-1, 0}));
  EXPECT_EQ(set->rhs[0], 1.0);
  EXPECT_EQ(names_of(), (std::vector<std::string>{"b", "c"}));
  // Column 1 goes by the set form: the constraint it indicates goes.
  int cdel[] = {0, 1, 0};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, cdel), 0);
  ASSERT_EQ(set->count, 1);
  EXPECT_EQ(set->indcol[0], 1);
  EXPECT_EQ(set->lincol[0], 0);
  EXPECT_EQ(set->rhs[0], 2.0);
  EXPECT_EQ(names_of(), (std::vector<std::string>{"c"}));
  // The index by bounded column holds the one constraint under column 0.
  EXPECT_EQ(set->bylin_beg[1] - set->bylin_beg[0], 1);
  EXPECT_EQ(set->bylin_pos[set->bylin_beg[0]], 0);
  EXPECT_EQ(set->bylin_beg[2], set->bylin_beg[1]);
}

}  // namespace
