// Solution values computed from a solution record: primal values from the
// basis, reported slacks and activities by row sense, duals and reduced
// costs with the objective sense, infeasibilities of given points, and the
// status codes of absent solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chgfixture.h"
#include "support/support.h"
#include "zelvo/lu/lu.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"

namespace {

using Vec = std::vector<double>;

class SolutionTest : public ChgTest {
 protected:
  // A basis of the fixture model with rhs(r0) = 6:
  //   x = (1, 2, 0, 0); basic x0, x1 and the slacks of r0 (1) and r1 (2);
  //   x2, x3 and the range column of r3 at their lower bounds.
  void solve(int method = 1, int pfeas = 1) {
    const int r0[] = {0};
    const double six[] = {6};
    ASSERT_EQ(ZLVchgrhs(handle, lp, 1, r0, six), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    const LpData *d = lp->lpdata;
    ASSERT_EQ(d->wcols, 5);
    ASSERT_EQ(d->icols, 7);
    ASSERT_EQ(load_set_solution(env, lp, method), 0);
    SolutionRecord *s = lp->solution;
    s->available = 1;
    s->pfeas = pfeas;
    s->dfeas = 1;
    s->dscalar[0] = 42.0;
    lp->solstat = 1;
    const int32_t stat[] = {1, 1, 0, 0, 0, 1, 1};
    std::memcpy(solution_colstat(s), stat, sizeof stat);
    const int32_t head[] = {0, 1, 5, 6};
    std::memcpy(solution_head(s), head, sizeof head);
    const double bval[] = {1, 2, 1, 2};
    std::memcpy(solution_basicval(s), bval, sizeof bval);
    const double duals[] = {0.5, -1, 2, 0};
    std::memcpy(solution_duals(s), duals, sizeof duals);
    const double rc[] = {0, 0, 3, 4};
    std::memcpy(solution_redcost(s), rc, sizeof rc);
  }
  Vec range(int n) { return Vec(size_t(n), -99.0); }
};

TEST_F(SolutionTest, ValuesFromTheBasis) {
  solve();
  Vec x = range(4), slack = range(4), ax = range(4);
  ASSERT_EQ(solution_getx(env, lp, x.data(), 0, 3), 0);
  EXPECT_EQ(x, (Vec{1, 2, 0, 0}));
  ASSERT_EQ(solution_getslack(env, lp, slack.data(), 0, 3), 0);
  // slack = rhs - activity for L, G, E; the ranged row's slack is its
  // range column's value.
  EXPECT_EQ(slack, (Vec{1, -2, 0, 0}));
  ASSERT_EQ(solution_getax(env, lp, ax.data(), 0, 3), 0);
  EXPECT_EQ(ax, (Vec{5, 3, 2, 1}));
  // Sub-ranges start at element 0.
  Vec two = range(2);
  ASSERT_EQ(solution_getax(env, lp, two.data(), 1, 2), 0);
  EXPECT_EQ(two, (Vec{3, 2}));
  double obj = 0;
  ASSERT_EQ(solution_getobjval(env, lp, &obj), 0);
  EXPECT_EQ(obj, 42.0);
  int stat = -1;
  Vec all_x = range(4);
  ASSERT_EQ(solution_solution(env, lp, &stat, &obj, all_x.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(all_x, x);
}

// "Has primal values" answers as the queries do: a simplex solution keeps
// no full vectors, yet its statuses, head and basic values give x and the
// slacks; the full vectors alone count for other methods; nothing counts
// once the record is marked unavailable.
TEST_F(SolutionTest, PrimalValuesPredicateFollowsTheQueries) {
  Vec x = range(4), slack = range(4);
  // A real simplex solve of the fixture model.
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  ASSERT_EQ(ouris_has_simplex_solution(lp), 1);
  EXPECT_EQ(solution_fullx(lp->solution), nullptr);
  EXPECT_EQ(ouris_has_primal_solution(lp), 1);
  EXPECT_EQ(solution_getx(env, lp, x.data(), 0, 3), 0);
  EXPECT_EQ(solution_getslack(env, lp, slack.data(), 0, 3), 0);

  solve();
  EXPECT_EQ(ouris_has_primal_solution(lp), 1);
  int32_t *head = lp->solution->irow;
  lp->solution->irow = nullptr;  // no head: the queries answer 1004
  EXPECT_EQ(solution_getx(env, lp, x.data(), 0, 3), 1004);
  EXPECT_EQ(ouris_has_primal_solution(lp), 0);
  lp->solution->irow = head;
  lp->solution->available = 0;
  EXPECT_EQ(ouris_has_primal_solution(lp), 0);

  // A feasibility-relaxation record: only its full vectors give values.
  ASSERT_EQ(load_set_solution(env, lp, 11), 0);
  SolutionRecord *s = lp->solution;
  s->available = 1;
  EXPECT_EQ(ouris_has_primal_solution(lp), 0);
  s->x = s->colarr;
  s->slack = s->rowarr;
  EXPECT_EQ(ouris_has_primal_solution(lp), 1);
  s->x = s->slack = nullptr;
  EXPECT_EQ(ouris_has_primal_solution(nullptr), 0);
}

TEST_F(SolutionTest, RangedRowAtItsUpperSide) {
  solve();
  // The range column (working column 4, bounds [0, 2]) at its upper bound:
  // activity = rhs + slack = 1 + 2.
  solution_colstat(lp->solution)[4] = 2;
  Vec slack = range(1), ax = range(1);
  ASSERT_EQ(solution_getslack(env, lp, slack.data(), 3, 3), 0);
  EXPECT_EQ(slack[0], 2.0);
  ASSERT_EQ(solution_getax(env, lp, ax.data(), 3, 3), 0);
  EXPECT_EQ(ax[0], 3.0);
}

TEST_F(SolutionTest, DualsAndReducedCostsWithTheObjectiveSense) {
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  struct Case {
    int pfeas;  // primal simplex: 0 is a phase-1 solution, reported unsigned
    double sign;
  } cases[] = {{1, -1.0}, {0, 1.0}};
  for (const Case &c : cases) {
    solve(1, c.pfeas);
    solution_colstat(lp->solution)[3] = 2;  // x3 at its upper bound
    Vec pi = range(4), dj = range(4);
    ASSERT_EQ(solution_getpi(env, lp, pi.data(), 0, 3), 0);
    EXPECT_EQ(pi, (Vec{0.5 * c.sign, -1 * c.sign, 2 * c.sign, 0}));
    ASSERT_EQ(solution_getdj(env, lp, dj.data(), 0, 3), 0);
    // Basic columns report exactly 0, a column at its upper bound the
    // negated stored value.
    EXPECT_EQ(dj, (Vec{0, 0, 3 * c.sign, -4 * c.sign}));
    int method = 0, type = 0, pf = -1, df = -1;
    ASSERT_EQ(solution_solninfo(env, lp, &method, &type, &pf, &df), 0);
    EXPECT_EQ(method, 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(pf, c.pfeas);
  }
}

// Full vectors as an interior-point solution leaves them: the 'G' row's
// stored slack is reported negated, the ranged row's slack is its range
// column's value, which needs the full x.
TEST_F(SolutionTest, SlacksFromFullVectors) {
  solve();
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  auto *block = static_cast<double *>(
      zlvsys_calloc(env->allocator, size_t(d->wcols + d->rows), sizeof(double)));
  ASSERT_NE(block, nullptr);
  s->owned = block;
  s->x = block;
  s->slack = block + d->wcols;
  const double x[] = {1, 2, 0, 0, 1.5}, internal[] = {1, 2, 0, 0};
  std::memcpy(s->x, x, sizeof x);
  std::memcpy(s->slack, internal, sizeof internal);
  Vec slack = range(4), ax = range(4);
  ASSERT_EQ(solution_getslack(env, lp, slack.data(), 0, 3), 0);
  EXPECT_EQ(slack, (Vec{1, -2, 0, 1.5}));
  ASSERT_EQ(solution_getax(env, lp, ax.data(), 0, 3), 0);
  EXPECT_EQ(ax, (Vec{5, 3, 2, 2.5}));
  s->x = nullptr;
  EXPECT_EQ(solution_getslack(env, lp, slack.data(), 3, 3), 1004);
  Vec three = range(3);
  ASSERT_EQ(solution_getslack(env, lp, three.data(), 0, 2), 0);
  EXPECT_EQ(three, (Vec{1, -2, 0}));
}

// Dual slacks of quadratic constraints: as many entries as the space takes,
// with the objective sense applied; too little space is 1207 with the
// shortfall as a negative surplus.
TEST_F(SolutionTest, QuadraticConstraintDualSlacks) {
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  solve();
  SolutionRecord *s = lp->solution;
  int32_t nz0 = 0, surplus0 = 0;
  EXPECT_EQ(solution_getqconstrdslack(env, lp, 0, &nz0, nullptr, nullptr, 0, &surplus0), 1232);
  Allocator *a = env->allocator;
  s->qcvec = static_cast<SparseVec *>(zlvsys_calloc(a, 1, sizeof(SparseVec)));
  ASSERT_NE(s->qcvec, nullptr);
  s->qcvec_count = 1;
  SparseVec &v = s->qcvec[0];
  v.indices = static_cast<int32_t *>(zlvsys_malloc(a, 2 * sizeof(int32_t)));
  v.values = static_cast<double *>(zlvsys_malloc(a, 2 * sizeof(double)));
  ASSERT_TRUE(v.indices != nullptr && v.values != nullptr);
  v.count = 2;
  v.indices[0] = 3, v.indices[1] = 1;
  v.values[0] = 0.5, v.values[1] = -2;
  struct Case {
    int32_t space;
    int status, nz, surplus;
  } cases[] = {{0, 1207, 0, -2}, {1, 1207, 1, -1}, {2, 0, 2, 0}, {3, 0, 2, 0}, {-1, 1207, 0, -3}};
  for (const Case &c : cases) {
    int32_t ind[3] = {-9, -9, -9}, nz = -1, surplus = 99;
    double val[3] = {-99, -99, -99};
    EXPECT_EQ(solution_getqconstrdslack(env, lp, 0, &nz, ind, val, c.space, &surplus), c.status)
        << c.space;
    EXPECT_EQ(nz, c.nz) << c.space;
    EXPECT_EQ(surplus, c.surplus) << c.space;
    const int32_t wi[2] = {3, 1};
    const double wv[2] = {-0.5, 2};  // maximisation
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ind[k], k < c.nz ? wi[k] : -9) << c.space << " " << k;
      EXPECT_EQ(val[k], k < c.nz ? wv[k] : -99) << c.space << " " << k;
    }
  }
  int32_t ind[2], nz = 0, surplus = 0;
  double val[2];
  EXPECT_EQ(solution_getqconstrdslack(env, lp, 1, &nz, ind, val, 2, &surplus), 1200);
  EXPECT_EQ(solution_getqconstrdslack(env, lp, -1, &nz, ind, val, 2, &surplus), 1200);
  EXPECT_EQ(solution_getqconstrdslack(env, lp, 0, &nz, nullptr, val, 2, &surplus), 1004);
  lp->probtype = 1;
  EXPECT_EQ(solution_getqconstrdslack(env, lp, 0, &nz, ind, val, 2, &surplus), 1017);
  lp->probtype = 0;
}

TEST_F(SolutionTest, RowInfeasibilitiesOfGivenPoints) {
  solve();
  struct Case {
    Vec x, infeas;
  } cases[] = {
      {{1, 2, 0, 0}, {0, 0, 0, 0}},
      {{4, 2, 0, 0}, {2, 0, 0, 1}},     // above r0 and above the range of r3
      {{0, 0, 0, 0}, {0, -1, -2, -1}},  // below r1, r2 and r3
  };
  for (const Case &c : cases) {
    Vec out = range(4);
    ASSERT_EQ(solution_getrowinfeas(env, lp, c.x.data(), out.data(), 0, 3), 0);
    EXPECT_EQ(out, c.infeas);
  }
  Vec out = range(4);
  ASSERT_EQ(solution_getrowinfeas(env, lp, nullptr, out.data(), 0, 3), 0);
  EXPECT_EQ(out, (Vec{0, 0, 0, 0}));
}

TEST_F(SolutionTest, ColumnInfeasibilitiesWithSemiContinuousColumns) {
  const int j[] = {0};
  const double two[] = {2};
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, j, "L", two), 0);
  char *ctype = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(lp->lpdata->colcap)));
  std::memset(ctype, 'C', size_t(lp->lpdata->colcap));
  ctype[0] = 'S';
  mip_setctype(env, lp, &ctype);
  struct Case {
    double v0, v1;
    double i0, i1;
  } cases[] = {
      {0, 0, 0, 0},      // a semi-continuous column is feasible at 0
      {5, 10, 0, 0},
      {1, -1, -1, -1},   // between 0 and its lower bound; below a plain bound
      {11, 12, 1, 2},
      {-5, 0, -7, 0},    // a negative value is as infeasible as for other columns
  };
  for (const Case &c : cases) {
    Vec x{c.v0, c.v1, 0, 0}, out = range(2);
    ASSERT_EQ(solution_getcolinfeas(env, lp, x.data(), out.data(), 0, 1), 0);
    EXPECT_EQ(out, (Vec{c.i0, c.i1})) << c.v0 << " " << c.v1;
  }
  Vec out = range(1), x{0, 0, 0, 0};
  EXPECT_EQ(solution_getcolinfeas(env, lp, x.data(), out.data(), 2, 1), 0);  // reversed
  EXPECT_EQ(out[0], -99.0);
}

TEST_F(SolutionTest, AbsentSolutionsAndBadArguments) {
  Vec v = range(4);
  int st = 0;
  EXPECT_EQ(solution_getmethod(env, lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(solution_getx(env, lp, v.data(), 0, 3), 1217);
  EXPECT_EQ(solution_getax(env, lp, v.data(), 0, 3), 1217);
  EXPECT_EQ(solution_getcolinfeas(env, lp, nullptr, v.data(), 0, 3), 1217);
  int method = 0, type = -1;
  EXPECT_EQ(solution_solninfo(env, lp, &method, &type, nullptr, nullptr), 0);
  EXPECT_EQ(method, -1);
  EXPECT_EQ(type, 0);

  solve();
  EXPECT_EQ(solution_getmethod(env, lp, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(solution_getx(env, lp, nullptr, 0, 3), 1004);
  EXPECT_EQ(solution_getx(env, lp, v.data(), -1, 4), 1200);
  EXPECT_NE(errors.all().find("ZLVgetx"), std::string::npos) << errors.all();
  EXPECT_EQ(solution_getpi(env, lp, v.data(), 0, 4), 1200);
  EXPECT_EQ(solution_getx(env, nullptr, v.data(), 0, 3), 1009);

  // Without duals: 1232 for duals and reduced costs only.
  solution_duals(lp->solution)[0] = 0;
  lp->solution->drow[0] = nullptr;
  EXPECT_EQ(solution_getpi(env, lp, v.data(), 0, 3), 1232);
  EXPECT_EQ(solution_solution(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, v.data()),
            1232);
  EXPECT_EQ(solution_getx(env, lp, v.data(), 0, 3), 0);

  lp->probtype = 1;  // a mixed-integer problem has no duals, and no incumbent here
  EXPECT_EQ(solution_getpi(env, lp, v.data(), 0, 3), 1017);
  EXPECT_EQ(solution_getx(env, lp, v.data(), 0, 3), 1217);
  lp->probtype = 0;
}

}  // namespace

namespace {

// A mixed-integer problem's infeasibilities without a given point are those
// of its incumbent, as its slacks and values are.
TEST(SolutionMip, InfeasibilitiesOfTheIncumbent) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVLP *lp = ZLVcreateprob(env, &st, "p");
  const double obj[2] = {1, 1};
  const char types[2] = {'B', 'B'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, nullptr, nullptr, types, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  const int beg = 0, ind[2] = {0, 1};
  const double val[2] = {1, 1}, rhs = 1.5;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  double slack = 0, rowinf = -1, colinf[2] = {-1, -1};
  ASSERT_EQ(ZLVgetslack(env, lp, &slack, 0, 0), 0);
  EXPECT_DOUBLE_EQ(slack, 0.5);
  EXPECT_EQ(ZLVgetrowinfeas(env, lp, nullptr, &rowinf, 0, 0), 0);
  EXPECT_EQ(rowinf, 0.0);
  EXPECT_EQ(ZLVgetcolinfeas(env, lp, nullptr, colinf, 0, 1), 0);
  EXPECT_EQ(colinf[0], 0.0);
  EXPECT_EQ(colinf[1], 0.0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// Duals kept while the factor was updated: internal parameter 1017 at 3
// (or at 2 unless the objective limit ended the run) has them recomputed
// from the basic costs when read; otherwise they are read as stored.
TEST(SolutionDuals, RecomputedFromAnUpdatedFactorUnder1017) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "duals");
  // max x + y: x + 2y <= 4, 3x + y <= 6, x - y <= 1; optimum x = 1.6, y = 1.2.
  const double obj[] = {1, 1}, rhs[] = {4, 6, 1}, val[] = {1, 3, 1, 2, 1, -1}, lb[] = {0, 0}, ub[] = {1e20, 1e20};
  const int beg[] = {0, 3}, cnt[] = {3, 3}, ind[] = {0, 1, 2, 0, 1, 2};
  const char sense[] = {'L', 'L', 'L'};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 3, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1017, 3), 0);
  ASSERT_EQ(ZLVprimopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  Vec want(3);
  ASSERT_EQ(ZLVgetpi(handle, lp, want.data(), 0, 2), 0);
  EXPECT_NEAR(want[0], 0.4, 1e-9);
  EXPECT_NEAR(want[1], 0.2, 1e-9);
  EXPECT_NEAR(want[2], 0.0, 1e-9);
  ASSERT_NE(lp->factor, nullptr);
  ASSERT_GT(lp->factor->updates, 0);
  ASSERT_NE(lp->factor->valid, 0);
  const struct Case {
    int mode, status;
    bool recomputed;
  } cases[] = {{3, 1, true}, {3, 12, true}, {2, 1, true}, {2, 12, false}, {1, 1, false}, {0, 1, false}};
  const int keep = lp->solstat;
  for (const Case &c : cases) {
    double *stored = solution_duals(lp->solution);
    for (int i = 0; i < 3; ++i) stored[i] = 7.0;
    ASSERT_EQ(zlvparams_set_int(env, 1017, c.mode), 0);
    lp->solstat = c.status;
    Vec pi(3);
    ASSERT_EQ(solution_getpi(env, lp, pi.data(), 0, 2), 0) << c.mode;
    for (int i = 0; i < 3; ++i) {
      if (c.recomputed) {
        EXPECT_NEAR(pi[size_t(i)], want[size_t(i)], 1e-9) << c.mode << " " << c.status;
      } else {
        EXPECT_EQ(std::fabs(pi[size_t(i)]), 7.0) << c.mode << " " << c.status;
      }
    }
  }
  lp->solstat = keep;
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

}  // namespace
