// In-place changes: argument checks of every change operation in the three
// widths, and the effect of right-hand side, sense, range, coefficient,
// objective, name and bound changes on the model, the change cache and the
// basis start values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "chgfixture.h"
#include "zelvo/model/uchange.h"

namespace {

using Call = std::function<int(int width, int cnt, bool null_arrays)>;

struct ListOp {
  const char *name;
  Call call;
  int negative;   // status for a count of -1
  int zero_null;  // status for a count of 0 with null arrays
};

class ChangeTest : public ChgTest {
 protected:
  std::vector<ListOp> list_ops() {
    static const int ind[] = {0};
    static const double val[] = {1.0};
    static const char sen[] = {'L'}, lu[] = {'L'};
    static char nm0[] = "n";
    static char *nmp[] = {nm0};
    static const char *const nmc[] = {"n"};
    auto I = [](bool n) { return n ? nullptr : ind; };
    auto V = [](bool n) { return n ? nullptr : val; };
    auto S = [](bool n) { return n ? nullptr : sen; };
    auto L = [](bool n) { return n ? nullptr : lu; };
    ZLVENVptr e = handle;
    ZLVLPptr p = lp;
    return {
        {"chgrhs",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVchgrhs : w == 1 ? ZLVSchgrhs : ZLVLchgrhs)(e, p, c, I(n), V(n));
         },
         1003, 1004},
        {"chgrngval",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVchgrngval : w == 1 ? ZLVSchgrngval : ZLVLchgrngval)(e, p, c, I(n),
                                                                                  V(n));
         },
         1003, 1004},
        {"chgsense",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVchgsense : w == 1 ? ZLVSchgsense : ZLVLchgsense)(e, p, c, I(n),
                                                                               S(n));
         },
         1003, 1004},
        {"prechgobj",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVprechgobj : w == 1 ? ZLVSprechgobj : ZLVLprechgobj)(e, p, c, I(n),
                                                                                  V(n));
         },
         1003, 1004},
        {"chgobj",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVchgobj : w == 1 ? ZLVSchgobj : ZLVLchgobj)(e, p, c, I(n), V(n));
         },
         1003, 0},
        {"chgbds",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVchgbds : w == 1 ? ZLVSchgbds : ZLVLchgbds)(e, p, c, I(n), L(n),
                                                                         V(n));
         },
         1003, 0},
        {"tightenbds",
         [=](int w, int c, bool n) {
           return (w == 0 ? ZLVtightenbds : w == 1 ? ZLVStightenbds : ZLVLtightenbds)(
               e, p, c, I(n), L(n), V(n));
         },
         1003, 0},
        {"chgcoeflist",
         [=](int w, int c, bool n) {
           if (w == 0) return ZLVchgcoeflist(e, p, c, I(n), I(n), V(n));
           if (w == 1) return ZLVSchgcoeflist(e, p, c, I(n), I(n), V(n));
           return ZLVLchgcoeflist(e, p, ZLVLNNZ(c), I(n), I(n), V(n));
         },
         1003, 0},
        {"chgcolname",
         [=](int w, int c, bool n) {
           if (w == 0) return ZLVchgcolname(e, p, c, I(n), n ? nullptr : nmp);
           return (w == 1 ? ZLVSchgcolname : ZLVLchgcolname)(e, p, c, I(n), n ? nullptr : nmc);
         },
         1003, 1004},
        {"chgrowname",
         [=](int w, int c, bool n) {
           if (w == 0) return ZLVchgrowname(e, p, c, I(n), n ? nullptr : nmp);
           return (w == 1 ? ZLVSchgrowname : ZLVLchgrowname)(e, p, c, I(n), n ? nullptr : nmc);
         },
         1003, 1004},
    };
  }
  double rowval(int i) const { return lp->basis->rowval[i]; }
};

TEST_F(ChangeTest, ListOperationChecksInAllWidths) {
  for (const ListOp &op : list_ops()) {
    for (int w = 0; w < 3; ++w) {
      SCOPED_TRACE(std::string(op.name) + " width " + std::to_string(w));
      EXPECT_EQ(op.call(w, -1, false), op.negative);
      EXPECT_EQ(op.call(w, 0, true), op.zero_null);
      EXPECT_EQ(op.call(w, 1, false), 0);
      lp->probtype = 3;  // a fixed form
      EXPECT_EQ(op.call(w, 1, false), 1023);
      lp->probtype = 0;
    }
  }
}

TEST_F(ChangeTest, ScalarOperationChecks) {
  lp->probtype = 3;
  EXPECT_EQ(ZLVchgobjoffset(handle, lp, 1.0), 1023);
  EXPECT_EQ(ZLVchgobjsen(handle, lp, -1), 1023);
  EXPECT_EQ(ZLVchgcoef(handle, lp, 0, 0, 1.0), 1023);
  EXPECT_EQ(ZLVchgname(handle, lp, 'r', 0, "a"), 1023);
  EXPECT_EQ(ZLVchgprobname(handle, lp, "fixed"), 0);  // names of the problem stay changeable
  lp->probtype = 0;

  EXPECT_EQ(ZLVchgname(handle, lp, 'r', -1, "a"), 1003);
  EXPECT_EQ(ZLVchgname(handle, lp, 'x', 0, "a"), 0);  // another key names nothing
  EXPECT_EQ(ZLVchgname(handle, lp, 'c', 0, nullptr), 1004);
  EXPECT_EQ(ZLVchgname(handle, lp, 'c', 4, "a"), 1201);
  EXPECT_NE(errors.all().find("Column index 4 out of range"), std::string::npos) << errors.all();
  EXPECT_EQ(ZLVchgprobname(handle, lp, "a\nb"), 1236);
  EXPECT_STREQ(lp->lpdata->name, "fixed");
  EXPECT_EQ(ZLVchgprobname(handle, lp, nullptr), 1004);
  EXPECT_EQ(ZLVchgprobname(handle, nullptr, "x"), 1009);
  EXPECT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  EXPECT_EQ(ZLVSchgprobtype(handle, nullptr, 0), 1009);

  // Data checking: only the coefficient body checks a value itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ZLVchgcoef(handle, lp, 0, 0, nan), 0);
  datacheck(1);
  EXPECT_EQ(ZLVchgcoef(handle, lp, 0, 0, nan), 1225);
  EXPECT_EQ(ZLVchgcoef(handle, lp, 0, 0, HUGE_VAL), 1233);
  EXPECT_EQ(ZLVchgobjsen(handle, lp, 0), 1003);
  EXPECT_EQ(ZLVchgobjoffset(handle, lp, nan), 1225);
}

TEST_F(ChangeTest, IndicesAreRangeCheckedWithoutDataChecking) {
  const int bad[] = {4};
  const double v[] = {1.0};
  EXPECT_EQ(ZLVchgrhs(handle, lp, 1, bad, v), 1203);
  EXPECT_EQ(ZLVchgobj(handle, lp, 1, bad, v), 1201);
  EXPECT_EQ(ZLVchgbds(handle, lp, 1, bad, "L", v), 1201);
  EXPECT_EQ(ZLVchgcoef(handle, lp, 4, 0, 1.0), 1200);
  EXPECT_EQ(ZLVchgcoef(handle, lp, 0, -3, 1.0), 1200);
  // Duplicates are refused only under data checking.
  const int dup[] = {0, 0};
  const double dv[] = {5, 6};
  EXPECT_EQ(ZLVchgrhs(handle, lp, 2, dup, dv), 0);
  EXPECT_EQ(lp->lpdata->rhs[0], 6.0);
  datacheck(1);
  EXPECT_EQ(ZLVchgrhs(handle, lp, 2, dup, dv), 1222);
  const char bad_sense[] = {'X'};
  EXPECT_EQ(ZLVchgsense(handle, lp, 1, dup, bad_sense), 1215);
  EXPECT_EQ(ZLVchgbds(handle, lp, 1, dup, "X", v), 1229);
}

TEST_F(ChangeTest, RhsUpdatesStartSlacksBySenseGroup) {
  BasisRecord *b = basis();
  for (int i = 0; i < 4; ++i) b->rowval[i] = 10;
  const int ind[] = {0, 1, 2, 3};
  const double v[] = {5, 2, 3, 2};  // each one above the old value
  ASSERT_EQ(ZLVchgrhs(handle, lp, 4, ind, v), 0);
  const double expect[] = {11, 9, 11, 9};  // L, E grow; G, R shrink
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rowval(i), expect[i]) << i;

  // A pending row takes its value in the cache.
  ASSERT_EQ(cache_newrows(env, lp, 1, nullptr, nullptr, nullptr, nullptr), 0);
  const int pi[] = {4};
  const double pv[] = {7};
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, pi, pv), 0);
  EXPECT_EQ(lp->lpdata->cache->rhs[0], 7.0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(lp->lpdata->rhs[4], 7.0);
}

// A ranged row reports activity = rhs + slack; the start slack follows both
// a right-hand side change and a coefficient change accordingly.
TEST_F(ChangeTest, RangedRowSlackFollowsRhsAndCoefficientChanges) {
  BasisRecord *b = basis();
  b->x[0] = 2;
  b->x[3] = 1;
  auto activity = [&] { return 2 * lp->lpdata->matval[2] + 1.0; };  // x0 coef of row 3
  b->rowval[3] = activity() - lp->lpdata->rhs[3];                   // 2 + 1 - 1
  const int r[] = {3};
  const double nr[] = {2.5};
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, r, nr), 0);
  EXPECT_DOUBLE_EQ(rowval(3), activity() - 2.5);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 3, 0, 4.0), 0);
  EXPECT_DOUBLE_EQ(rowval(3), 4 * 2 + 1 - 2.5);
  // The same change on an 'L' row moves the slack the other way.
  b->rowval[0] = 4 - (1 * 2 + 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 0, 3.0), 0);
  EXPECT_DOUBLE_EQ(rowval(0), 4 - 3 * 2);
}

TEST_F(ChangeTest, SenseChanges) {
  // Without a range array, 'R' creates it with zeros: the range is [rhs, rhs].
  build(false);
  zlvsys_free(env->allocator, &lp->lpdata->rngval);
  lp->lpdata->sense[3] = 'L';
  load_drop_internal_columns(lp, 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  BasisRecord *b = basis();
  for (int i = 0; i < 4; ++i) {
    b->rowval[i] = 1.5;
    b->pi[i] = 2.5;
    b->rstat[i] = 2;
  }
  const int ind[] = {0, 1, 2};
  ASSERT_EQ(ZLVchgsense(handle, lp, 3, ind, "GER"), 0);
  EXPECT_EQ(senses(), "GERL");
  ASSERT_NE(lp->lpdata->rngval, nullptr);
  EXPECT_EQ(lp->lpdata->rngval[2], 0.0);
  // L -> G, G -> E and E -> R all cross between {E, L} and {G, R}.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b->rowval[i], -1.5) << i;
    EXPECT_EQ(b->pi[i], -2.5) << i;
    EXPECT_EQ(b->rstat[i], 0) << i;  // nonbasic rows move to their lower side
  }
  // L -> E keeps the values.
  const int r3[] = {3};
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, r3, "E"), 0);
  EXPECT_EQ(b->rowval[3], 1.5);
  EXPECT_EQ(b->pi[3], 2.5);
  // The new range column appears at the next synchronisation.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(lp->lpdata->wcols, 5);
}

TEST_F(ChangeTest, RangeValues) {
  const int ind[] = {3};
  const double v[] = {-4};
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, ind, v), 0);
  EXPECT_EQ(lp->lpdata->rngval[3], -4.0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  const LpData *d = lp->lpdata;
  ASSERT_EQ(d->wcols, 5);
  EXPECT_EQ(d->lb[4], -4.0);
  EXPECT_EQ(d->ub[4], 0.0);
}

// With a simplex solution the range columns are rebuilt at once and a
// nonbasic range column leaves a bound that became infinite.
TEST_F(ChangeTest, RangeValueChangeKeepsRangeColumnStatuses) {
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  lp->solution->available = 1;
  lp->solstat = 1;
  ASSERT_EQ(lp->lpdata->wcols, 5);
  lp->solution->icol[4] = 0;
  const int r[] = {3};
  const double v[] = {-1e30};
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, r, v), 0);
  EXPECT_EQ(lp->lpdata->wcols, 5);  // rebuilt without waiting for a synchronisation
  EXPECT_EQ(lp->lpdata->lb[4], -1e20);
  EXPECT_EQ(lp->solution->icol[4], 2);
}

TEST_F(ChangeTest, SingleCoefficients) {
  BasisRecord *b = basis();
  b->x[1] = 3;
  b->pi[0] = 2;
  struct Case {
    int i, j;
    double v;
    int status;
  } cases[] = {
      {0, 1, 5.0, 0},    // replace
      {-1, 2, 9.0, 0},   // objective coefficient
      {-1, -1, 7.0, 0},  // objective offset
      {-1, -2, 1.0, 1211},
      {1, -1, 6.0, 0},   // right-hand side
      {3, -2, 8.0, 0},   // range value
  };
  for (const Case &c : cases) EXPECT_EQ(ZLVchgcoef(handle, lp, c.i, c.j, c.v), c.status);
  const LpData *d = lp->lpdata;
  EXPECT_EQ(matrix()[std::make_pair(0, 1)], 5.0);
  EXPECT_EQ(b->rowval[0], -3 * 3.0);  // 'L': -d x
  EXPECT_EQ(b->dj[1], -3 * 2.0);      // -sense d pi
  EXPECT_EQ(d->obj[2], 9.0);
  EXPECT_EQ(d->objoffset, 7.0);
  EXPECT_EQ(d->rhs[1], 6.0);
  EXPECT_EQ(d->rngval[3], 8.0);

  // Zero removes an existing entry; on a missing one it changes nothing.
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 1, 0.0), 0);
  EXPECT_EQ(matrix().count({0, 1}), 0u);
  EXPECT_EQ(d->matcnt[1], 1);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 3, 0.0), 0);
  EXPECT_TRUE(d->cache->stale);
  // A new entry waits in the cache.
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 3, 2.0), 0);
  EXPECT_EQ(d->cache->nzcnt, 1);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(matrix()[std::make_pair(0, 3)], 2.0);
}

TEST_F(ChangeTest, CoefficientLists) {
  const int r[] = {0, 2, 1, 3, 0};
  const int c[] = {0, 0, 2, 3, 3};
  const double v[] = {7, 8, 0, 9, 1};  // replace, new, remove, replace, new
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 5, r, c, v), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  auto m = matrix();
  EXPECT_EQ(m[std::make_pair(0, 0)], 7.0);
  EXPECT_EQ(m[std::make_pair(2, 0)], 8.0);
  EXPECT_EQ(m.count({1, 2}), 0u);
  EXPECT_EQ(m[std::make_pair(3, 3)], 9.0);
  EXPECT_EQ(m[std::make_pair(0, 3)], 1.0);

  const int dr[] = {0, 1, 0}, dc[] = {1, 1, 1};
  EXPECT_EQ(ZLVchgcoeflist(handle, lp, 3, dr, dc, v), 1222);
  EXPECT_EQ(ZLVchgcoeflist(handle, lp, 2, dr, dc + 1, v), 0);
  const int pr[] = {0, 0}, pc[] = {1, 1};
  EXPECT_EQ(ZLVchgcoeflist(handle, lp, 2, pr, pc, v), 1222);
  const int br[] = {0, 1, 9};
  EXPECT_EQ(ZLVchgcoeflist(handle, lp, 3, br, dc, v), 1203);
  EXPECT_NE(errors.all().find("Row index 9 out of range"), std::string::npos) << errors.all();
  EXPECT_EQ(ZLVLchgcoeflist(handle, lp, -1, br, dc, v), 1003);
}

// Lists that also name pending columns: one row in two pending columns is
// no duplicate, one position named twice in a pending column is, and the
// list then changes nothing.
TEST_F(ChangeTest, CoefficientListsWithPendingColumns) {
  ASSERT_EQ(cache_newcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const int dr[] = {0, 1, 0, 1}, dc[] = {0, 5, 5, 5};
  const double dv[] = {7, 1, 2, 3};
  EXPECT_EQ(ZLVchgcoeflist(handle, lp, 4, dr, dc, dv), 1222);
  EXPECT_EQ(lp->lpdata->matval[0], 1.0);

  const int r[] = {0, 0, 2, 1, 3};
  const int c[] = {5, 4, 0, 4, 5};
  const double v[] = {1, 2, 5, 3, 4};  // pending, pending, existing, pending, pending
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 5, r, c, v), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  auto m = matrix();
  EXPECT_EQ(m[std::make_pair(1, 0)], 3.0);  // untouched
  EXPECT_EQ(m[std::make_pair(2, 0)], 5.0);
  EXPECT_EQ(m[std::make_pair(0, 4)], 2.0);
  EXPECT_EQ(m[std::make_pair(1, 4)], 3.0);
  EXPECT_EQ(m[std::make_pair(0, 5)], 1.0);
  EXPECT_EQ(m[std::make_pair(3, 5)], 4.0);
  EXPECT_EQ(lp->lpdata->matcnt[4], 2);
  EXPECT_EQ(lp->lpdata->matcnt[5], 2);
}

TEST_F(ChangeTest, ObjectiveSenseOffsetAndCoefficients) {
  struct {
    int in, stored;
  } senses[] = {{-5, -1}, {0, 1}, {1, 1}, {-1, -1}};
  for (auto s : senses) {
    ASSERT_EQ(ZLVchgobjsen(handle, lp, s.in), 0);
    EXPECT_EQ(lp->lpdata->objsen, s.stored) << s.in;
  }
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 3.5), 0);
  EXPECT_EQ(lp->lpdata->objoffset, 3.5);
  BasisRecord *b = basis();
  ASSERT_EQ(ZLVEsetobjoffset(handle, lp, -1.0), 0);
  EXPECT_EQ(lp->lpdata->objoffset, -1.0);
  EXPECT_EQ(lp->basis, b);  // the basis survives

  // Objective with maximisation: the start reduced cost moves by -1 x change.
  const int j[] = {1, 4};
  const double v[] = {5, 6};
  ASSERT_EQ(cache_newcols(env, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobj(handle, lp, 2, j, v), 0);
  EXPECT_EQ(lp->lpdata->obj[1], 5.0);
  EXPECT_EQ(b->dj[1], -3.0);
  EXPECT_EQ(lp->lpdata->cache->obj[0], 6.0);

  ASSERT_EQ(ZLVprechgobj(handle, lp, 1, j, v + 1), 0);
  EXPECT_NE(warnings.all().find("Changing the objective of the presolved model fails"),
            std::string::npos);
  EXPECT_EQ(lp->lpdata->obj[1], 6.0);
}

TEST_F(ChangeTest, ObjectiveClearingAndBoundCopy) {
  BasisRecord *b = basis();
  ASSERT_EQ(cache_newcols(env, lp, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const int j[] = {4};
  const double v[] = {5};
  ASSERT_EQ(uchange_chgobj(env, lp, 1, j, v), 0);
  lp->lpdata->objoffset = 2;
  ASSERT_EQ(uchange_replace_objective(env, lp), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(lp->lpdata->obj[k], 0.0);
    EXPECT_EQ(b->dj[k], -(k + 1.0));  // sense x (new - old)
  }
  EXPECT_EQ(lp->lpdata->cache->obj[0], 0.0);
  EXPECT_EQ(lp->lpdata->objoffset, 0.0);

  const double lb[] = {-1, -2}, ub[] = {1, 2};
  uchange_copybounds(lp, 2, lb, nullptr, nullptr);
  uchange_copybounds(lp, 1, nullptr, ub, nullptr);
  EXPECT_EQ(lp->lpdata->lb[1], -2.0);
  EXPECT_EQ(lp->lpdata->ub[0], 1.0);
  EXPECT_EQ(lp->lpdata->ub[1], 10.0);
}

TEST_F(ChangeTest, NamesOfModelAndPendingRows) {
  ASSERT_EQ(cache_newrows(env, lp, 2, nullptr, nullptr, nullptr, nullptr), 0);
  const int ind[] = {5, 1};
  const char *nm[] = {"p1", "m1"};
  ASSERT_EQ(ZLVSchgrowname(handle, lp, 2, ind, nm), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  EXPECT_EQ(names(true), (std::vector<std::string>{"r0", "m1", "r2", "r3", "c5", "p1"}));
  ASSERT_EQ(ZLVchgname(handle, lp, 'c', 2, "y"), 0);
  EXPECT_EQ(names(false)[2], "y");

  // A problem without names gets default names for the others.
  build(false);
  const int one[] = {1};
  const char *nn[] = {"b"};
  ASSERT_EQ(ZLVLchgcolname(handle, lp, 1, one, nn), 0);
  EXPECT_EQ(names(false), (std::vector<std::string>{"x1", "b", "x3", "x4"}));

  ASSERT_EQ(ZLVdelnames(handle, lp), 0);
  EXPECT_EQ(lp->lpdata->rownames, nullptr);
  EXPECT_EQ(lp->lpdata->colnames, nullptr);
}

TEST_F(ChangeTest, Bounds) {
  const LpData *d = lp->lpdata;
  struct Case {
    char lu;
    double v;
    double lo, up;
    const char *warning;
  } cases[] = {
      {'B', 5, 5, 5, nullptr},
      {'L', 1e20, 5, 5, "Infinity lower bound ignored"},
      {'U', -1e30, 5, 5, "-Infinity upper bound ignored"},
      {'U', 1e30, 5, 1e20, nullptr},
      {'L', 1e-11, 0, 1e20, nullptr},
      {'L', -1e25, -1e20, 1e20, nullptr},
  };
  const int j[] = {0};
  for (const Case &c : cases) {
    warnings.lines.clear();
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, j, &c.lu, &c.v), 0);
    EXPECT_EQ(d->lb[0], c.lo) << c.lu << c.v;
    EXPECT_EQ(d->ub[0], c.up) << c.lu << c.v;
    if (c.warning != nullptr)
      EXPECT_NE(warnings.all().find(c.warning), std::string::npos) << warnings.all();
    else
      EXPECT_TRUE(warnings.lines.empty()) << warnings.all();
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  datacheck(1);
  EXPECT_EQ(ZLVchgbds(handle, lp, 1, j, "L", &nan), 1225);
  EXPECT_EQ(ZLVtightenbds(handle, lp, 1, j, "U", &nan), 1225);
}

TEST_F(ChangeTest, BoundChangesMoveBasisStatuses) {
  BasisRecord *b = basis();
  struct Case {
    int status;  // before
    double lo, up;
    char lu;
    double v;
    int after;
  } cases[] = {
      {0, 0, 10, 'L', -1e20, 2},      // lower bound gone
      {0, 0, 1e20, 'L', -1e20, 3},    // both gone: free
      {2, 0, 10, 'U', 1e20, 0},       // upper bound gone
      {3, -1e20, 1e20, 'L', 1, 0},    // free column gets a lower bound
      {3, -1e20, 1e20, 'U', 1, 2},    // or an upper bound
      {1, 0, 10, 'L', -1e20, 1},      // basic columns keep their status
  };
  const int j[] = {0};
  for (const Case &c : cases) {
    lp->lpdata->lb[0] = c.lo;
    lp->lpdata->ub[0] = c.up;
    b->cstat[0] = c.status;
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, j, &c.lu, &c.v), 0);
    EXPECT_EQ(b->cstat[0], c.after) << c.status << c.lu << c.v;
  }
}

}  // namespace

// A ranged row loaded without range values has range 0 and no range column;
// giving it a range later must reach the optimiser (it was solved as an
// equality: -14 instead of -23).
TEST(RangeValuesLater, ReachTheOptimiser) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "r");
  const double obj[3] = {1, -3, 1}, rhs[3] = {4, 2, -5}, lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
  const ZLVNNZ beg[3] = {0, 2, 4};
  const int cnt[3] = {2, 2, 2}, ind[6] = {0, 1, 1, 2, 0, 2};
  const double val[6] = {1, -1, 1, -1, 1, -1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 3, 1, obj, rhs, "ERL", beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int row = 1;
  const double range = 3;
  ASSERT_EQ(ZLVchgrngval(env, lp, 1, &row, &range), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_DOUBLE_EQ(z, -23);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
