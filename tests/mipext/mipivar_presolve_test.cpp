// The indicator pass of the mixed-integer presolve and the transfer of the
// remaining constraints into the presolved problem, run through the
// presolve of a problem that holds a reduced indicator set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct Cond {
  int32_t z, s;
  int complemented;
  char sense;
  double rhs;
};

class IndPresolve : public MipTest {
 protected:
  void TearDown() override {
    if (lp != nullptr) preadv_freepresolve(env, lp);
    MipTest::TearDown();
  }
  // Columns with the given types, bounds and costs, the rows given as
  // (columns, values, sense, rhs), and the indicator set of the conditions.
  struct RowData {
    std::vector<int> cols;
    std::vector<double> vals;
    char sense;
    double rhs;
  };
  void build(const std::string &ctype, std::vector<double> lb, std::vector<double> ub, std::vector<double> obj,
             const std::vector<RowData> &rows, const std::vector<Cond> &conds) {
    const int n = int(ctype.size());
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), ctype.c_str(), nullptr), 0) << errors;
    for (const RowData &r : rows) {
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(r.cols.size()), &r.rhs, &r.sense, &beg, r.cols.data(),
                           r.vals.data(), nullptr, nullptr),
                0);
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, int32_t(conds.size()), &set), 0);
    for (const Cond &c : conds)
      ASSERT_EQ(mipivar_add(env, set, c.z, c.s, c.complemented, c.sense, c.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
  }
  int presolve() { return preadv_mip_presolve(env, lp, nullptr, 0, nullptr, -1); }
  ZLVLP *reduced() { return lp->presolve != nullptr ? lp->presolve->presolved : nullptr; }
  int32_t col(int32_t j) { return lp->presolve->col_code[j]; }
  // Row r of q as (column, value) pairs, its sense and rhs.
  std::string row_text(ZLVLP *q, int32_t r) {
    const LpData *d = q->lpdata;
    std::string t;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
        if (d->matind[p] == r) t += std::to_string(int(d->matval[p])) + "*c" + std::to_string(j) + " ";
    return t + d->sense[r] + " " + std::to_string(int(d->rhs[r]));
  }
};

// A binary z and a continuous x in [0, 3 + m] under (z = 1) x <= 3; x is
// pushed up by its cost and held by the row x - w <= 0 with w in [0, 1e6];
// an empty column gives presolve something to remove.
TEST_F(IndPresolve, TransferByBigMDistance) {
  struct Case {
    double m;
    bool row, kept;
  };
  for (const Case c : {Case{3, true, false}, Case{50, true, true}, Case{1e5, false, true}}) {
    SCOPED_TRACE(c.m);
    TearDown();
    SetUp();
    build("BCCC", {0, 0, 0, 0}, {1, 3 + c.m, 1e6, 1}, {-5, -1, 0.5, 1}, {{{1, 2}, {1, -1}, 'L', 0.0}},
          {{0, 1, 0, 'L', 3.0}});
    ASSERT_EQ(presolve(), 0) << errors;
    ZLVLP *q = reduced();
    ASSERT_NE(q, nullptr);
    const int32_t z = col(0), x = col(1);
    ASSERT_GE(z, 0);
    ASSERT_GE(x, 0);
    const IndicatorSet *set = q->lpdata->indset;
    EXPECT_EQ(set != nullptr && set->count == 1, c.kept);
    // The big-M row x + m z <= 3 + m.
    int32_t found = -1;
    for (int32_t r = 0; r < q->lpdata->rows; ++r) {
      if (row_text(q, r).find("*c" + std::to_string(z)) != std::string::npos) found = r;
    }
    EXPECT_EQ(found >= 0, c.row) << (found >= 0 ? row_text(q, found) : "");
    if (found >= 0) {
      EXPECT_EQ(q->lpdata->rhs[found], 3 + c.m);
      EXPECT_EQ(q->lpdata->sense[found], 'L');
    }
    if (c.kept) {
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->indcol[0], z);
      EXPECT_EQ(set->lincol[0], x);
      // A kept constraint names the row added for it.
      EXPECT_EQ(set->bigmrow[0], c.row ? found : -1);
      ASSERT_NE(set->scale, nullptr);
      EXPECT_NEAR(set->scale[0], std::min(c.m, 1e6), 1e-9);
    }
  }
}

// The row of an opposite pair goes in before the big-M row of a kept
// constraint: the kept constraint names its own row, not the pair's.
TEST_F(IndPresolve, KeptConstraintNamesItsRowAfterAPairRow) {
  // Columns z1, y, w, z0, x and an empty one: (z0 = 1) x <= 4 and
  // (z0 = 0) x <= 9 make one row; (z1 = 1) y <= 3 with y in [0, 53] keeps
  // its big-M row and stays.
  build("BCCBCC", {0, 0, 0, 0, 0, 0}, {1, 53, 1e6, 1, 20, 1}, {-5, -1, 0.5, 1, -1, 1}, {{{1, 2}, {1, -1}, 'L', 0.0}},
        {{3, 4, 0, 'L', 4.0}, {3, 4, 1, 'L', 9.0}, {0, 1, 0, 'L', 3.0}});
  ASSERT_EQ(presolve(), 0) << errors;
  ZLVLP *q = reduced();
  ASSERT_NE(q, nullptr);
  const IndicatorSet *set = q->lpdata->indset;
  ASSERT_TRUE(set != nullptr && set->count == 1);
  const int32_t z1 = col(0), z0 = col(3);
  ASSERT_GE(z1, 0);
  ASSERT_GE(z0, 0);
  int32_t pair = -1, own = -1;
  for (int32_t r = 0; r < q->lpdata->rows; ++r) {
    const std::string t = row_text(q, r);
    if (t.find("*c" + std::to_string(z0) + " ") != std::string::npos) pair = r;
    if (t.find("*c" + std::to_string(z1) + " ") != std::string::npos) own = r;
  }
  ASSERT_GE(pair, 0);
  ASSERT_GE(own, 0);
  EXPECT_LT(pair, own);
  EXPECT_EQ(set->indcol[0], z1);
  EXPECT_EQ(set->bigmrow[0], own) << row_text(q, own);
}

TEST_F(IndPresolve, OppositePairBecomesOneRow) {
  // (z = 1) x <= 4 and (z = 0) x <= 9 on x in [0, 20]: x + 5 z <= 9 (an
  // empty column gives presolve something to remove).
  build("BCC", {0, 0, 0}, {1, 20, 1}, {1, -1, 1}, {}, {{0, 1, 0, 'L', 4.0}, {0, 1, 1, 'L', 9.0}});
  ASSERT_EQ(presolve(), 0) << errors;
  ZLVLP *q = reduced();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->lpdata->indset == nullptr || q->lpdata->indset->count == 0);
  ASSERT_EQ(q->lpdata->rows, 1);
  const std::string t = row_text(q, 0);
  EXPECT_NE(t.find("1*c" + std::to_string(col(1)) + " "), std::string::npos) << t;
  EXPECT_NE(t.find("5*c" + std::to_string(col(0)) + " "), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 3), "L 9") << t;
}

TEST_F(IndPresolve, FixedIndicatorsAndRoundedConditions) {
  // z0 fixed at 0 leaves (z0 = 1) x <= 1 inactive; z1 fixed at 1 forces
  // (z1 = 1) y <= 4; (z2 = 1) k <= 2.5 on an integer k in [0, 100] becomes
  // k <= 2.
  build("BBBCCI", {0, 1, 0, 0, 0, 0}, {0, 1, 1, 10, 10, 100}, {0, 0, -1, -1, -1, -1}, {},
        {{0, 3, 0, 'L', 1.0}, {1, 4, 0, 'L', 4.0}, {2, 5, 0, 'L', 2.5}});
  ASSERT_EQ(presolve(), 0) << errors;
  ZLVLP *q = reduced();
  ASSERT_NE(q, nullptr);
  // x and y leave at their bounds (10 and 4); z2 and k stay with k <= 2.
  EXPECT_LT(col(3), 0);
  EXPECT_LT(col(4), 0);
  EXPECT_EQ(lp->presolve->ub[4], 4.0);
  const IndicatorSet *set = q->lpdata->indset;
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 1);
  EXPECT_EQ(set->indcol[0], col(2));
  EXPECT_EQ(set->lincol[0], col(5));
  EXPECT_EQ(set->rhs[0], 2.0);
}

TEST_F(IndPresolve, ConditionsThatCannotHold) {
  // Not forced: (z = 1) x <= 1 with x >= 3 fixes z at 0. Forced (z fixed
  // at 1): infeasible, with the message. (z = 1) z <= 0.5 fixes z at 0.
  build("BC", {0, 3}, {1, 10}, {-1, 1}, {}, {{0, 1, 0, 'L', 1.0}});
  ASSERT_EQ(presolve(), 0) << errors;
  EXPECT_EQ(lp->presolve->ub[0], 0.0);
  TearDown();
  SetUp();
  build("BC", {1, 3}, {1, 10}, {-1, 1}, {}, {{0, 1, 0, 'L', 1.0}});
  const int st = presolve();
  EXPECT_EQ(st < 0 ? -st : st, 1117);
  EXPECT_NE(results.find("Infeasible indicator constraint\n"), std::string::npos) << results;
  TearDown();
  SetUp();
  build("BC", {0, 0}, {1, 10}, {-1, 1}, {{{0, 1}, {1, 1}, 'L', 5.0}}, {{0, 0, 0, 'L', 0.5}});
  ASSERT_EQ(presolve(), 0) << errors;
  EXPECT_EQ(lp->presolve->ub[0], 0.0);
}

}  // namespace

namespace {

TEST_F(IndPresolve, BigMRowsBecomeIndicatorConstraints) {
  // With internal parameter 2096 at 1e6, x - 1e7 z <= 10 (x in [0, 1e6])
  // becomes x + s <= 10 with s in [-1e7, 0] and (z = 0) s >= 0; the row
  // y + 1e7 w <= 10 with y in [0, 100] is left alone (w at 0 does not make
  // it redundant).
  // Coefficient reduction would shrink the big-M coefficient first.
  ASSERT_EQ(zlvparams_set_dbl(env, 2096, 1e6), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COEREDIND, 0), 0);
  build("BCBC", {0, 0, 0, 0}, {1, 1e6, 1, 100}, {1, -1, -1, -1},
        {{{1, 0}, {1, -1e7}, 'L', 10.0}, {{3, 2}, {1, 1e7}, 'L', 10.0}}, {});
  ASSERT_EQ(presolve(), 0) << errors;
  ZLVLP *q = reduced();
  ASSERT_NE(q, nullptr);
  const IndicatorSet *set = q->lpdata->indset;
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 1);
  EXPECT_EQ(set->indcol[0], col(0));
  EXPECT_EQ(set->state[0], MIPIVAR_ACTIVE0);
  EXPECT_EQ(set->sense[0], 'G');
  EXPECT_EQ(set->rhs[0], 0.0);
  const int32_t s = set->lincol[0];
  ASSERT_GE(s, 0);
  EXPECT_EQ(q->lpdata->lb[s], -1e7);
  EXPECT_EQ(q->lpdata->ub[s], 0.0);
  // z is out of the row x + s <= 10; w stays in its row.
  bool z_in_rows = false, w_in_rows = false;
  const LpData *d = q->lpdata;
  if (col(0) >= 0) z_in_rows = d->matcnt[col(0)] > 0;
  if (col(2) >= 0) w_in_rows = d->matcnt[col(2)] > 0;
  EXPECT_FALSE(z_in_rows);
  EXPECT_TRUE(col(2) < 0 || w_in_rows);
  // A point crushes onto the new column as the row's remainder: z = 1,
  // x = 500 gives s = 10 - 500 in the reduced problem.
  const double x[] = {1, 500, 0, 0};
  std::vector<double> prex(size_t(d->cols), 7.0);
  ASSERT_EQ(preadv_crushx(env, lp, x, prex.data()), 0) << errors;
  EXPECT_DOUBLE_EQ(prex[size_t(s)], -490.0);
}

}  // namespace
