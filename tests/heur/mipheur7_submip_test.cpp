// Sub-MIP construction under fixings: substituted columns and right-hand
// sides, row selection with its infeasibility checks, the early ends, sets
// kept whole or dropped, indicator constraints turned into bounds, and the
// extra rows of a node LP.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"

namespace {

class SubmipTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    ASSERT_EQ(mip_childenv_open(env, 0, &child), 0);
  }
  void TearDown() override {
    if (sub != nullptr) load_freeprob(child, &sub);
    mip_childenv_close(env, &child);
    MipTest::TearDown();
  }
  // Rows given densely over n columns.
  void build(int n, const std::vector<std::vector<double>> &a, const std::string &sense, const std::vector<double> &rhs,
             const std::string &ctype, std::vector<double> lb, std::vector<double> ub) {
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      obj[size_t(j)] = j + 1;
      beg.push_back(int(ind.size()));
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i][size_t(j)] != 0) {
          ind.push_back(int(i));
          val.push_back(a[i][size_t(j)]);
        }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, int(a.size()), 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0) << errors;
    ctypes_ = ctype;
  }
  int make(const std::vector<double> &lb, const std::vector<double> &ub, int keep_extra = 0, int continuous = 0,
           int check_empty = 0, ZLVLP *source = nullptr, const SosData *sos = nullptr,
           const IndicatorSet *is = nullptr) {
    if (sub != nullptr) load_freeprob(child, &sub);
    const int n = lp->lpdata->cols;
    map.assign(size_t(n), -9);
    back.assign(size_t(n), -9);
    nfree = -1;
    infeasible = -1;
    return mipheur7_build_submip(env, child, source != nullptr ? source : lp, lp, &sub, sos, 1e-5, is,
                                 ctypes_.c_str(), lp->lpdata->obj, lb.data(), ub.data(), nullptr, nullptr, 0,
                                 keep_extra, continuous, check_empty, map.data(), &nfree, back.data(), &infeasible);
  }
  ZLVENV *child = nullptr;
  ZLVLP *sub = nullptr;
  std::string ctypes_;
  std::vector<int32_t> map, back;
  int32_t nfree = -1;
  int infeasible = -1;
};

TEST_F(SubmipTest, SubstitutionAndRowSelection) {
  // r0: 2x0 + x1 <= 10 (kept), r1: x1 + x2 >= 0 (redundant), r2: x0 + x2 = 3
  // (both free columns... x2 free), r3: x0 >= 4 (no free column, violated).
  build(3, {{2, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}}, "LGEG", {10, 0, 3, 4}, "IIB", {0, 0, 0}, {5, 5, 1});
  ASSERT_EQ(make({3, 0, 0}, {3, 5, 1}), 0) << errors;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(nfree, 2);
  EXPECT_EQ(infeasible, 1);  // r3: 3 >= 4 fails
  EXPECT_EQ(map, (std::vector<int32_t>{-1, 0, 1}));
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 2);
  const LpData *d = sub->lpdata;
  ASSERT_EQ(d->rows, 2);  // r0 and r2
  EXPECT_EQ(d->rhs[0], 4.0);  // 10 - 2 * 3
  EXPECT_EQ(d->sense[0], 'L');
  EXPECT_EQ(d->rhs[1], 0.0);  // 3 - 3
  EXPECT_EQ(d->sense[1], 'E');
  EXPECT_EQ(d->objoffset, 3.0);  // cost 1 times 3
  EXPECT_EQ(d->obj[0], 2.0);
  EXPECT_EQ(std::string(d->ctype, 2), "IB");
  // A G row with free columns whose maximum is below its rhs is kept (the
  // sub-MIP is infeasible) without the flag.
  build(2, {{1, 1}}, "G", {5}, "BB", {0, 0}, {1, 1});
  ASSERT_EQ(make({0, 0}, {1, 1}), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->lpdata->rows, 1);
  EXPECT_EQ(infeasible, 0);
}

TEST_F(SubmipTest, EarlyEndsAndEmptyRows) {
  build(2, {{1, 1}, {0, 0}}, "LG", {1, 2}, "CB", {0, 0}, {4, 1});
  // Everything fixed: no problem; the fixed row is checked.
  ASSERT_EQ(make({2, 0}, {2, 0}), 0);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(nfree, 0);
  EXPECT_EQ(infeasible, 1);  // 2 <= 1 fails
  EXPECT_EQ(map[0], -9);     // untouched without a problem
  // Only a continuous column free: built only on request.
  ASSERT_EQ(make({0, 0}, {4, 0}), 0);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(nfree, 1);
  ASSERT_EQ(make({0, 0}, {4, 0}, 0, 1), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(infeasible, 0);
  // The empty row 0 >= 2 counts only when asked for.
  ASSERT_EQ(make({0, 0}, {4, 1}, 0, 0, 1), 0);
  EXPECT_EQ(infeasible, 1);
}

// A ranged row holds anywhere in its range: r0 is 2 <= x0 + x1 <= 5 and
// r1, with no coefficients, -1 <= 0 <= 1.
TEST_F(SubmipTest, RangedRowsUnderFixings) {
  build(2, {{1, 1}, {0, 0}}, "RR", {2, -1}, "II", {0, 0}, {5, 5});
  const int rows[2] = {0, 1};
  const double ranges[2] = {3, 2};
  ASSERT_EQ(ZLVchgrngval(handle, lp, 2, rows, ranges), 0) << errors;
  struct Case {
    std::vector<double> lb, ub;
    int infeasible;
    int32_t rows;  // kept rows, -1 for no sub-MIP
  } cases[] = {
      {{3, 1}, {3, 1}, 0, -1},  // 4 inside the range
      {{3, 3}, {3, 3}, 1, -1},  // 6 above it
      {{3, 0}, {3, 5}, 0, 1},   // 3 to 8: kept
      {{3, 0}, {3, 1}, 0, 0},   // 3 to 4: redundant
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lb[1] + 10 * c.ub[1]);
    ASSERT_EQ(make(c.lb, c.ub, 0, 0, 1), 0) << errors;
    EXPECT_EQ(infeasible, c.infeasible);
    if (c.rows < 0) {
      EXPECT_EQ(sub, nullptr);
    } else {
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(sub->lpdata->rows, c.rows);
    }
  }
}

TEST_F(SubmipTest, ExtraRowsOfTheNodeLp) {
  // The source problem has one row; the LP carries a second (a cut).
  build(2, {{1, 1}, {1, -1}}, "LL", {1, 0}, "BB", {0, 0}, {1, 1});
  int s = 0;
  ZLVLPptr src = ZLVcreateprob(handle, &s, "src");
  const double obj[] = {1, 2}, rhs[] = {1}, lbv[] = {0, 0}, ubv[] = {1, 1}, val[] = {1, 1};
  const int beg[] = {0, 1}, cnt[] = {1, 1}, ind[] = {0, 0};
  ASSERT_EQ(ZLVcopylp(handle, src, 2, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lbv, ubv, nullptr), 0);
  ASSERT_EQ(make({0, 0}, {1, 1}, 0, 0, 0, src), 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->lpdata->rows, 1);
  ASSERT_EQ(make({0, 0}, {1, 1}, 1, 0, 0, src), 0);
  EXPECT_EQ(sub->lpdata->rows, 2);
  ZLVfreeprob(handle, &src);
}

TEST_F(SubmipTest, SetsKeptWholeOrDropped) {
  build(5, {{1, 1, 1, 1, 1}}, "L", {3}, "CCCCB", {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1});
  struct Case {
    const char *what;
    char type;
    std::vector<double> ub;
    int32_t sets;          // sets in the sub-problem
    std::vector<int32_t> map;
  };
  const std::vector<Case> cases = {
      {"SOS2 first and third open: all four", '2', {1, 0, 1, 0, 1}, 1, {0, 1, 2, 3, 4}},
      {"SOS2 neighbours open: not whole", '2', {1, 1, 0, 0, 1}, 1, {0, 1, -1, -1, 2}},
      {"one member left: dropped", '1', {0, 1, 0, 0, 1}, 0, {-1, 0, -1, -1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t begins[] = {0, 4};
    int32_t members[] = {0, 1, 2, 3};
    double weights[] = {1, 2, 3, 4};
    char types[] = {c.type, 0};
    SosData rec{1, types, const_cast<int64_t *>(begins), members, weights, nullptr};
    ASSERT_EQ(make({0, 0, 0, 0, 0}, c.ub, 0, 0, 0, nullptr, &rec), 0) << errors;
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(map, c.map);
    const int32_t got = sub->lpdata->sos != nullptr ? sub->lpdata->sos->count : 0;
    EXPECT_EQ(got, c.sets);
  }
}

TEST_F(SubmipTest, IndicatorsBecomeBounds) {
  // y (x0) binary, x (x1) in [0, 9]: y = 1 -> x <= 5.
  build(3, {{0, 1, 1}}, "L", {20}, "BIB", {0, 0, 0}, {1, 9, 1});
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 5, -1, nullptr), 0);
  ASSERT_EQ(set->state[0], 1);
  // Indicator fixed at 1: an upper bound of 5 on x.
  ASSERT_EQ(make({1, 0, 0}, {1, 9, 1}, 0, 0, 0, nullptr, nullptr, set), 0) << errors;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->lpdata->ub[map[1]], 5.0);
  // Indicator free, x in [6, 9]: the constraint can never hold, y <= 0.
  ASSERT_EQ(make({0, 6, 0}, {1, 9, 1}, 0, 0, 0, nullptr, nullptr, set), 0);
  EXPECT_EQ(sub->lpdata->ub[map[0]], 0.0);
  EXPECT_EQ(infeasible, 0);
  // Indicator fixed at 1 with x in [6, 9]: contradiction.
  ASSERT_EQ(make({1, 6, 0}, {1, 9, 1}, 0, 0, 0, nullptr, nullptr, set), 0);
  EXPECT_EQ(infeasible, 1);
  // Both free with room: an indicator constraint of the sub-problem.
  ASSERT_EQ(make({0, 0, 0}, {1, 9, 1}, 0, 0, 0, nullptr, nullptr, set), 0);
  IndConstrView v{};
  ASSERT_NE(constraints_ind_view(sub, 0, &v), 0);
  EXPECT_EQ(v.indcol, map[0]);
  EXPECT_EQ(v.complemented, 0);
  EXPECT_EQ(v.sense, 'L');
  EXPECT_EQ(v.rhs, 5.0);
  ASSERT_EQ(v.nz, 1);
  EXPECT_EQ(v.ind[0], map[1]);
}

}  // namespace

namespace {

// Quadratic rows under fixings: fixed-by-free products become linear
// terms, fixed parts move to the right-hand side, a row left without
// quadratic terms becomes linear, one left without free columns is checked.
TEST_F(SubmipTest, QuadraticRowsUnderFixings) {
  build(3, {{1, 1, 1}}, "L", {8}, "IIC", {0, 0, 0}, {4, 4, 4});
  // q0: x0^2 + 2 x0 x2 + x2^2 + x1 <= 9; q1: x0 x1 + x0 >= 5.
  const int r0[3] = {0, 0, 2}, c0[3] = {0, 2, 2}, l0[1] = {1};
  const double v0[3] = {1, 2, 1}, lv0[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 3, 9.0, 'L', l0, lv0, r0, c0, v0, "q0"), 0) << errors;
  const int r1[1] = {0}, c1[1] = {1}, l1[1] = {0};
  const double v1[1] = {1}, lv1[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 1, 5.0, 'G', l1, lv1, r1, c1, v1, "q1"), 0) << errors;
  // x0 fixed at 2: q0 -> x2^2 + 4 x2 + x1 <= 5, q1 -> 2 x1 >= 3 (linear).
  ASSERT_EQ(make({2, 0, 0}, {2, 4, 4}), 0) << errors;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(infeasible, 0);
  ASSERT_EQ(sub->lpdata->rows, 2);  // the linear row and q1 turned linear
  EXPECT_EQ(sub->lpdata->rhs[1], 3.0);
  EXPECT_EQ(sub->lpdata->sense[1], 'G');
  ASSERT_NE(sub->qcdata, nullptr);
  ASSERT_EQ(sub->qcdata->count, 1);
  const QConstr *q = sub->qcdata->records[0];
  EXPECT_EQ(q->rhs, 5.0);  // 9 - 4
  EXPECT_EQ(q->sense, 'L');
  double lin_x1 = 0, lin_x2 = 0, quad = 0;
  for (int32_t k = 0; k < q->lincnt; ++k) (q->linind[k] == 0 ? lin_x1 : lin_x2) += q->linval[k];
  for (int64_t k = 0; k < q->quadcnt; ++k) {
    EXPECT_EQ(q->quadrow[k], 1);
    EXPECT_EQ(q->quadcol[k], 1);
    quad += q->quadval[k];
  }
  EXPECT_EQ(lin_x1, 1.0);
  EXPECT_EQ(lin_x2, 4.0);
  EXPECT_EQ(quad, 1.0);
  // Every column fixed: q1 at x0 = 1, x1 = 2 is 1*2 + 1 = 3 < 5; at
  // x0 = 1, x1 = 4 it holds and q0 is 1 + 2*1 + 1 + 4 = 8 <= 9.
  ASSERT_EQ(make({1, 2, 1}, {1, 2, 1}), 0) << errors;
  EXPECT_EQ(infeasible, 1);
  ASSERT_EQ(make({1, 4, 1}, {1, 4, 1}), 0) << errors;
  EXPECT_EQ(infeasible, 0);
}

// Quadratic rows are checked at the child environment's tolerance, with a
// column left free (the row goes through the sub-problem) and without one:
// x0 x2 <= 3 at x0 = 1, x2 = 3.0005 breaks 1e-4 but not 1e-3.
TEST_F(SubmipTest, QuadraticRowsAtTheChildTolerance) {
  build(3, {{1, 1, 1}}, "L", {8}, "IIC", {0, 0, 0}, {4, 4, 4});
  const int r[1] = {0}, c[1] = {2}, l[1] = {0};
  const double v[1] = {1}, lv[1] = {0};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 3.0, 'L', l, lv, r, c, v, "q"), 0) << errors;
  struct Case {
    double parent, sub;
    bool x1_free;
    int infeasible;
  };
  const Case cases[] = {{1e-3, 1e-4, true, 1}, {1e-4, 1e-3, true, 0}, {1e-3, 1e-4, false, 1}, {1e-4, 1e-3, false, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.parent << " " << k.sub << " " << k.x1_free);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, k.parent), 0);
    ASSERT_EQ(zlvparams_set_dbl(child, ZLV_PARAM_EPRHS, k.sub), 0);
    ASSERT_EQ(make({1, 0, 3.0005}, {1, k.x1_free ? 4.0 : 0.0, 3.0005}), 0) << errors;
    EXPECT_EQ(infeasible, k.infeasible);
  }
}

}  // namespace
