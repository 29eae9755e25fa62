// Values, duals and reduced costs of QPs carried back through the presolve
// for methods without a basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"

namespace {

struct Model {
  int n = 0, m = 0, sense = 1;
  std::vector<double> obj;
  std::vector<ZLVNNZ> beg, qbeg;
  std::vector<int> ind, qind;
  std::vector<double> val, qval;
  Model(ZLVENV *env, ZLVLP *lp) {
    n = ZLVgetnumcols(env, lp);
    m = ZLVgetnumrows(env, lp);
    sense = ZLVgetobjsen(env, lp);
    obj.resize(size_t(n));
    ZLVgetobj(env, lp, obj.data(), 0, n - 1);
    ZLVNNZ nz = 0, sur = 0;
    beg.resize(size_t(n) + 1);
    ZLVgetcols(env, lp, &nz, beg.data(), nullptr, nullptr, 0, &sur, 0, n - 1);
    ind.resize(size_t(-sur));
    val.resize(size_t(-sur));
    ZLVgetcols(env, lp, &nz, beg.data(), ind.data(), val.data(), -sur, &sur, 0, n - 1);
    beg[size_t(n)] = nz;
    qbeg.resize(size_t(n) + 1);
    ZLVgetquad(env, lp, &nz, qbeg.data(), nullptr, nullptr, 0, &sur, 0, n - 1);
    qind.resize(size_t(-sur));
    qval.resize(size_t(-sur));
    ZLVgetquad(env, lp, &nz, qbeg.data(), qind.data(), qval.data(), -sur, &sur, 0, n - 1);
    qbeg[size_t(n)] = nz;
  }
  // Largest |d_j - (c + Qx - A'pi)_j| over the columns.
  double reduced_cost_error(const std::vector<double> &x, const std::vector<double> &pi,
                            const std::vector<double> &dj) const {
    double worst = 0;
    for (int j = 0; j < n; ++j) {
      double d = obj[size_t(j)];
      for (ZLVNNZ k = qbeg[size_t(j)]; k < qbeg[size_t(j) + 1]; ++k) d += qval[size_t(k)] * x[size_t(qind[size_t(k)])];
      for (ZLVNNZ k = beg[size_t(j)]; k < beg[size_t(j) + 1]; ++k) d -= val[size_t(k)] * pi[size_t(ind[size_t(k)])];
      worst = std::max(worst, std::fabs(d - dj[size_t(j)]) / (1 + std::fabs(d)));
    }
    return worst;
  }
};

struct Solved {
  double z = 0, err = 0;
  int stat = 0, pf = -1, df = -1;
  std::vector<double> x, pi, dj;
  std::string kinds;  // record kinds the presolve pushed
};

// Barrier (presolve on) and the reduced-cost residual of its solution.
Solved solve(ZLVENV *env, ZLVLP *lp) {
  Solved R;
  const Model M(env, lp);
  EXPECT_EQ(ZLVbaropt(env, lp), 0);
  R.x.resize(size_t(M.n));
  R.pi.resize(size_t(std::max(M.m, 1)));
  R.dj.resize(size_t(M.n));
  EXPECT_EQ(ZLVsolution(env, lp, &R.stat, &R.z, R.x.data(), R.pi.data(), nullptr, R.dj.data()), 0);
  EXPECT_EQ(ZLVsolninfo(env, lp, nullptr, nullptr, &R.pf, &R.df), 0);
  EXPECT_NE(lp->presolve, nullptr);
  if (lp->presolve != nullptr) {
    EXPECT_EQ(lp->presolve->mode, 4);
    for (const ReductionRecord *r = lp->presolve->reduction_top; r != nullptr; r = r->prev)
      R.kinds += " " + std::to_string(r->kind);
  }
  R.err = M.reduced_cost_error(R.x, R.pi, R.dj);
  return R;
}

struct Session {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Session() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, 1043, 0);
    ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
    lp = ZLVcreateprob(env, &st, "p");
  }
  ~Session() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// Models whose presolve leaves records of many kinds (bound rows, doubleton
// substitutions, forcing rows, fixed columns with off-diagonal Q terms,
// interior fixings): every reduced cost carried back is c + Qx - A'pi of
// the full problem, and the objective is the model's optimum.
TEST(QpPostsolve, SharedModelsGiveConsistentReducedCosts) {
  const struct {
    const char *name;
    double optimum;
  } cases[] = {{"hs51", 0.0},         {"genhs28", 0.92717369}, {"qafiro", -1.5907818},
               {"primal1", -0.035012965}, {"cvxqp1_s", 11590.718}, {"qadlittl", 480318.86},
               {"qbeaconf", 164712.06}, {"ksip", 0.57579794}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ASSERT_EQ(ZLVreadcopyprob(s.env, s.lp,
                              zelvo_test::data_path(std::string("qp/") + c.name + ".qps.gz").c_str(), nullptr),
              0);
    const Solved R = solve(s.env, s.lp);
    EXPECT_EQ(R.stat, 1);
    EXPECT_NEAR(R.z, c.optimum, 1e-6 * (1 + std::fabs(c.optimum)));
    EXPECT_LE(R.err, 1e-8) << R.kinds;
    EXPECT_EQ(R.pf, 1);
    EXPECT_EQ(R.df, 1);
  }
}

// x1 is fixed by its bound 2 and the singleton row x1 <= 2 while it still
// shares an off-diagonal Q term with x0: the row's dual must count that
// term, or the reduced cost of x1 recomputed with Q is off by Q01 x0.
// Maximising the negated objective gives the same point and duals.
TEST(QpPostsolve, FixedQuadraticColumnGivesItsBoundRowTheWholeGradient) {
  for (const int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    Session s;
    // min x0^2 + x0 x1 + x1^2 - 6 x0 - 10 x1 + x2
    // s.t. x0 + x1 + x2 >= 3, x1 <= 2, x0 - x2 <= 5, 0 <= x0, x2 <= 10, 2 <= x1 <= 10.
    const double obj[3] = {-6.0 * sense, -10.0 * sense, 1.0 * sense};
    const double rhs[3] = {3, 2, 5};
    const char rs[3] = {'G', 'L', 'L'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2};
    const int ind[6] = {0, 2, 0, 1, 0, 2};
    const double val[6] = {1, 1, 1, 1, 1, -1};
    const double lb[3] = {0, 2, 0}, ub[3] = {10, 10, 10};
    ASSERT_EQ(ZLVcopylp(s.env, s.lp, 3, 3, sense, obj, rhs, rs, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qb[3] = {0, 2, 4};
    const int qc[3] = {2, 2, 0}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2.0 * sense, 1.0 * sense, 1.0 * sense, 2.0 * sense};
    ASSERT_EQ(ZLVcopyquad(s.env, s.lp, qb, qc, qi, qv), 0);
    const Solved R = solve(s.env, s.lp);
    EXPECT_EQ(R.stat, 1);
    EXPECT_LE(R.err, 1e-8) << R.kinds;
  }
}

// x0 <= 5 and x1 >= 0 are duplicate columns with opposed bounds, merged
// into one free column y = (x0 - 5) + x1. At the optimum x0 + x1 = 8.5,
// so y = 3.5 >= 0 must go to x1: putting it on x0 would take x0 above its
// upper bound.
TEST(QpPostsolve, MergedOpposedColumnsStayInTheirBounds) {
  Session s;
  // min -x0 - x1 + x2^2  s.t.  x0 + x1 + x2 <= 10,  x0 + x1 - x2 <= 8.
  const double obj[3] = {-1, -1, 0}, rhs[2] = {10, 8};
  const char rs[2] = {'L', 'L'};
  const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2};
  const int ind[6] = {0, 1, 0, 1, 0, 1};
  const double val[6] = {1, 1, 1, 1, 1, -1};
  const double lb[3] = {-1e20, 0, -1e20}, ub[3] = {5, 1e20, 1e20};
  ASSERT_EQ(ZLVcopylp(s.env, s.lp, 3, 2, 1, obj, rhs, rs, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double q[3] = {0, 0, 2};
  ASSERT_EQ(ZLVcopyqpsep(s.env, s.lp, q), 0);
  const Solved R = solve(s.env, s.lp);
  EXPECT_NEAR(R.z, -8.25, 1e-6);
  EXPECT_LE(R.x[0], 5 + 1e-9);
  EXPECT_GE(R.x[1], -1e-9);
  EXPECT_NEAR(R.x[0] + R.x[1], 8.5, 1e-6);
  EXPECT_LE(R.err, 1e-8) << R.kinds;
}
// Presolve removes everything: each column of (x_j - t_j)^2 is fixed at its
// interior minimiser t_j with reduced cost 0, the other at the bound its
// minimiser lies beyond, and with no reduced problem the solution is
// primal and dual feasible.
TEST(QpPostsolve, EverythingPresolvedAwayComesFromTheRecords) {
  Session s;
  // min (x0 - 1)^2 + (x1 - 4)^2 - 17, 0 <= x <= 3, and x0 + x1 <= 100.
  const double obj[2] = {-2, -8}, lb[2] = {0, 0}, ub[2] = {3, 3}, rhs[1] = {100};
  const char rs[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(s.env, s.lp, 2, 1, 1, obj, rhs, rs, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double q[2] = {2, 2};
  ASSERT_EQ(ZLVcopyqpsep(s.env, s.lp, q), 0);
  const Model M(s.env, s.lp);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 4), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  ASSERT_EQ(s.lp->presolve->mode, 4);
  EXPECT_EQ(s.lp->presolve->presolved, nullptr);
  ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_SOLUTION), 0);
  s.lp->solstat = 1;
  Solved R;
  R.x.resize(2);
  R.pi.resize(1);
  R.dj.resize(2);
  ASSERT_EQ(ZLVsolution(s.env, s.lp, &R.stat, &R.z, R.x.data(), R.pi.data(), nullptr, R.dj.data()), 0);
  ASSERT_EQ(ZLVsolninfo(s.env, s.lp, nullptr, nullptr, &R.pf, &R.df), 0);
  EXPECT_LE(M.reduced_cost_error(R.x, R.pi, R.dj), 1e-12);
  EXPECT_EQ(R.x, (std::vector<double>{1, 3}));
  EXPECT_EQ(R.dj[0], 0.0);
  EXPECT_NEAR(R.dj[1], -2.0, 1e-12);
  EXPECT_NEAR(R.z, -1 - 15, 1e-12);
  EXPECT_EQ(R.pf, 1);
  EXPECT_EQ(R.df, 1);
}

// The stored record carries the reduced costs of the range columns too:
// each is its cost 0 minus its one entry times its row's dual (the record's
// minimisation form), on a shared model with ranged rows and a small one
// whose ranged row is active at its upper end.
TEST(QpPostsolve, RangeColumnsKeepTheirReducedCosts) {
  auto check = [](ZLVENV *env, ZLVLP *lp) {
    const Solved R = solve(env, lp);
    EXPECT_EQ(R.stat, 1);
    const LpData *d = lp->lpdata;
    const SolutionRecord *sol = lp->solution;
    ASSERT_NE(sol, nullptr);
    ASSERT_NE(sol->dcol, nullptr);
    ASSERT_GT(d->wcols, d->cols);
    double largest = 0;
    for (int32_t j = d->cols; j < d->wcols; ++j) {
      ASSERT_EQ(d->matcnt[j], 1);
      const int64_t k = d->matbeg[j];
      const double want = -d->matval[k] * sol->drow[0][d->matind[k]];
      EXPECT_NEAR(sol->dcol[j], want, 1e-7 * (1 + std::fabs(want))) << j;
      largest = std::max(largest, std::fabs(want));
    }
    EXPECT_GT(largest, 1e-6);  // some ranged row is active
  };
  {
    SCOPED_TRACE("qpcboei2");
    Session s;
    ASSERT_EQ(ZLVreadcopyprob(s.env, s.lp, zelvo_test::data_path("qp/qpcboei2.qps.gz").c_str(), nullptr), 0);
    check(s.env, s.lp);
  }
  {
    SCOPED_TRACE("small");
    Session s;
    // min (x0 - 1)^2 + (x1 - 2)^2 + x0 x2 + x2^2 - x2
    // s.t. 1 <= x0 + x1 + x2 <= 2 (ranged), x0 - x1 + x2 >= -5, 0 <= x <= 10.
    const double obj[3] = {-2, -4, -1}, rhs[2] = {1, -5}, rng[2] = {1, 0};
    const char rs[2] = {'R', 'G'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2};
    const int ind[6] = {0, 1, 0, 1, 0, 1};
    const double val[6] = {1, 1, 1, -1, 1, 1};
    const double lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
    ASSERT_EQ(ZLVcopylp(s.env, s.lp, 3, 2, 1, obj, rhs, rs, beg, cnt, ind, val, lb, ub, rng), 0);
    const ZLVNNZ qb[3] = {0, 2, 3};
    const int qc[3] = {2, 1, 2}, qi[5] = {0, 2, 1, 0, 2};
    const double qv[5] = {2, 1, 2, 1, 2};
    ASSERT_EQ(ZLVcopyquad(s.env, s.lp, qb, qc, qi, qv), 0);
    check(s.env, s.lp);
  }
}

}  // namespace
