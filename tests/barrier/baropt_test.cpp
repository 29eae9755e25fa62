// The barrier optimiser through the library's entries: small netlib models
// to their known optimum, closed forms without rows or columns, infeasible
// and unbounded models, limits, ranged rows, method choices and repeated
// runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "barfix.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barpdpc.h"
#include "zelvo/barrier/hybopt.h"
#include "zelvo/barrier/zlvbar.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using zelvo_test::BarRun;

// A small model given densely by rows: one column per entry of obj.
struct Dense {
  int objsen = 1;
  std::vector<double> obj, lb, ub, rhs, rng;
  std::vector<char> sense;
  std::vector<std::vector<double>> rows;
};

int load(BarRun &r, const Dense &d) {
  int st = 0;
  r.lp = ZLVcreateprob(r.env, &st, "dense");
  if (st != 0) return st;
  const int n = int(d.obj.size()), m = int(d.rows.size());
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(ZLVNNZ(ind.size()));
    int c = 0;
    for (int i = 0; i < m; ++i)
      if (d.rows[size_t(i)][size_t(j)] != 0.0) {
        ind.push_back(i);
        val.push_back(d.rows[size_t(i)][size_t(j)]);
        ++c;
      }
    cnt.push_back(c);
  }
  ind.push_back(0);
  val.push_back(0.0);
  beg.push_back(0);
  cnt.push_back(0);
  return ZLVcopylp(r.env, r.lp, n, m, d.objsen, d.obj.data(), m ? d.rhs.data() : nullptr,
                   m ? d.sense.data() : nullptr, beg.data(), cnt.data(), ind.data(), val.data(),
                   d.lb.data(), d.ub.data(), d.rng.empty() ? nullptr : d.rng.data());
}

// The same with presolve off: the barrier's own verdicts and closed forms.
int load_unpresolved(BarRun &r, const Dense &d) {
  const int st = ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
  return st != 0 ? st : load(r, d);
}

// The barrier model a limited run keeps: on the presolved problem when the
// run was presolved.
const BarrierModel *kept_model(const ZLVLP *lp) {
  if (lp->barrier != nullptr) return lp->barrier;
  const PresolveState *ps = lp->presolve;
  return ps != nullptr && ps->presolved != nullptr ? ps->presolved->barrier : nullptr;
}

TEST(Baropt, SmallNetlibModelsReachTheirOptimum) {
  for (const char *model : {"afiro", "sc50a", "sc50b", "adlittle", "blend", "kb2", "sc105",
                            "share2b", "stocfor1", "recipe", "boeing2", "lotfi"}) {
    SCOPED_TRACE(model);
    BarRun r;
    ASSERT_EQ(r.read(model), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double obj = NAN;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    const double want = zelvo_test::netlib_optimum(model);
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::max(1.0, std::fabs(want)));
    // The homogeneous method's convergence test measures the gap and the
    // complementarity; rows may keep a residual of a few 1e-6 relative.
    const auto chk = zelvo_test::check_solution(r.env, r.lp);
    EXPECT_LE(chk.primal, 1e-5);
    EXPECT_LE(chk.dual, 1e-6);
    EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 0);
    int method = 0, type = 0, pf = 0, df = 0;
    ASSERT_EQ(ZLVsolninfo(r.env, r.lp, &method, &type, &pf, &df), 0);
    EXPECT_EQ(method, 4);
    EXPECT_EQ(type, 2);  // values and duals, no basis
    EXPECT_EQ(pf, 1);
    EXPECT_EQ(df, 1);
  }
}

// afiro with a cost of 1e30 on column 1: the optimum keeps the column at
// zero. The barrier on the presolved problem ends in numerical difficulties
// there; the run then solves the problem as given and ends optimal with the
// simplex's objective: without crossover, with crossover and without presolve.
TEST(Baropt, HugeCostOnAColumnAtZero) {
  double want = NAN;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    const int j = 1;
    const double c = 1e30;
    ASSERT_EQ(ZLVchgobj(r.env, r.lp, 1, &j, &c), 0);
    if (k == 3) ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
    const int rc = k == 0 ? ZLVlpopt(r.env, r.lp)
                   : k == 2 ? ZLVhybbaropt(r.env, r.lp, 'p')
                            : ZLVbaropt(r.env, r.lp);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double obj = NAN, x = NAN;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    ASSERT_EQ(ZLVgetx(r.env, r.lp, &x, j, j), 0);
    EXPECT_NEAR(x, 0.0, 1e-6);
    if (k == 0) want = obj;
    EXPECT_NEAR(obj, -455.96147, 1e-4);
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::fabs(want));
    if (k != 0) {
      EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 0);
    }
  }
}

TEST(Baropt, ClosedFormsWithoutRowsOrColumns) {
  {
    BarRun r;
    Dense d;
    d.obj = {1, -1, 0};
    d.lb = {0, 0, 0};
    d.ub = {5, 5, 5};
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double x[3], dj[3], obj = 0;
    ASSERT_EQ(ZLVgetx(r.env, r.lp, x, 0, 2), 0);
    ASSERT_EQ(ZLVgetdj(r.env, r.lp, dj, 0, 2), 0);
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_DOUBLE_EQ(x[0], 0);
    EXPECT_DOUBLE_EQ(x[1], 5);
    EXPECT_DOUBLE_EQ(x[2], 0);
    EXPECT_DOUBLE_EQ(dj[0], 1);
    EXPECT_DOUBLE_EQ(dj[1], -1);
    EXPECT_DOUBLE_EQ(obj, -5);
  }
  {
    BarRun r;
    Dense d;
    d.obj = {1, -1, 0};
    d.lb = {0, 0, 1};
    d.ub = {5, 1e20, 3};
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 2);
    double x[3];
    ASSERT_EQ(ZLVgetx(r.env, r.lp, x, 0, 2), 0);
    EXPECT_EQ(x[2], 1.0);  // zero cost: the bound nearest 0
  }
  {
    // Maximising: the objective is reported in the caller's sense.
    BarRun r;
    Dense d;
    d.objsen = -1;
    d.obj = {2};
    d.lb = {0};
    d.ub = {4};
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_DOUBLE_EQ(obj, 8);
  }
  for (bool rows : {false, true}) {
    // The objective constant is part of the value of either closed form.
    BarRun r;
    Dense d;
    if (rows) {
      d.rhs = {0};
      d.sense = {'E'};
      d.rows = {{}};
    } else {
      d.obj = {2};
      d.lb = {1};
      d.ub = {4};
    }
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVchgobjoffset(r.env, r.lp, 10.0), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1) << rows;
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_DOUBLE_EQ(obj, rows ? 10.0 : 12.0);
  }
  for (auto [rhs, stat] : {std::pair{1e-7, 1}, std::pair{1.0, 3}}) {
    BarRun r;
    Dense d;
    d.rhs = {rhs};
    d.sense = {'G'};
    d.rows = {{}};
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), stat) << rhs;
  }
}

TEST(Baropt, InfeasibleAndUnboundedModels) {
  struct Case {
    const char *what;
    Dense d;
    int stat[3];  // algorithms 1, 2, 3
  };
  std::vector<Case> cases(2);
  // x + y <= 1 and x + y >= 3.
  cases[0].what = "infeasible";
  cases[0].d.obj = {1, 1};
  cases[0].d.lb = {0, 0};
  cases[0].d.ub = {1e20, 1e20};
  cases[0].d.rhs = {1, 3};
  cases[0].d.sense = {'L', 'G'};
  cases[0].d.rows = {{1, 1}, {1, 1}};
  cases[0].stat[0] = cases[0].stat[1] = cases[0].stat[2] = 3;
  // min -x - y with x - y <= 1.
  cases[1].what = "unbounded";
  cases[1].d.obj = {-1, -1};
  cases[1].d.lb = {0, 0};
  cases[1].d.ub = {1e20, 1e20};
  cases[1].d.rhs = {1};
  cases[1].d.sense = {'L'};
  cases[1].d.rows = {{1, -1}};
  // The standard method runs into the objective range first.
  cases[1].stat[0] = cases[1].stat[1] = 2;
  cases[1].stat[2] = 21;
  for (const Case &c : cases)
    for (int algorithm : {1, 2, 3}) {
      SCOPED_TRACE(std::string(c.what) + " algorithm " + std::to_string(algorithm));
      BarRun r;
      ASSERT_EQ(load_unpresolved(r, c.d), 0);
      ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, algorithm), 0);
      ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
      EXPECT_EQ(ZLVgetstat(r.env, r.lp), c.stat[algorithm - 1]);
      EXPECT_EQ(r.lp->barrier, nullptr);
    }
}

// A QP is solved by the barrier without crossover; a record marked as a QP
// but lacking its quadratic block has no KKT problem to cross over on
// (1004); a quadratically constrained problem goes to the cone barrier and
// its crossover is not available (1031). The problem type is forced here.
TEST(Baropt, QuadraticProblemsWithoutCrossover) {
  struct Case {
    int probtype, method, want, stat;
  } cases[] = {
      {ZLV_PROB_QP, -1, 0, 1},     {ZLV_PROB_QP, 'p', 1004, 0}, {ZLV_PROB_QP, 'n', 0, 1},
      {ZLV_PROB_QCP, -1, 0, 1},    {ZLV_PROB_QCP, 'p', 1031, 0}, {ZLV_PROB_QCP, 'n', 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.probtype) + " " + std::to_string(c.method));
    BarRun r;
    Dense d;
    d.obj = {1, 1};
    d.lb = {0, 0};
    d.ub = {10, 10};
    d.rhs = {1};
    d.sense = {'G'};
    d.rows = {{1, 1}};
    ASSERT_EQ(load(r, d), 0);
    r.lp->probtype = c.probtype;
    const int st = c.method == -1 ? ZLVbaropt(r.env, r.lp) : ZLVhybbaropt(r.env, r.lp, c.method);
    EXPECT_EQ(st, c.want);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), c.stat);
    r.lp->probtype = ZLV_PROB_LP;
  }
}

// A QP made by the type change has an empty quadratic block: the barrier
// runs and then the QP crossover, whichever kind is asked for, and ends
// at the optimum (x = (1, 0), objective 1) with a basis.
TEST(Baropt, EmptyQuadraticObjectiveCrossesOver) {
  for (int method : {int('p'), int('d'), 0}) {
    SCOPED_TRACE(method);
    BarRun r;
    Dense d;
    d.obj = {1, 2};
    d.lb = {0, 0};
    d.ub = {10, 10};
    d.rhs = {1};
    d.sense = {'G'};
    d.rows = {{1, 1}};
    ASSERT_EQ(load(r, d), 0);
    ASSERT_EQ(ZLVchgprobtype(r.env, r.lp, ZLV_PROB_QP), 0);
    ASSERT_EQ(ZLVgetprobtype(r.env, r.lp), ZLV_PROB_QP);
    if (method == 0) {
      ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Crossover, 1), 0);
    }
    ASSERT_EQ(ZLVhybbaropt(r.env, r.lp, method), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_NEAR(obj, 1.0, 1e-6);
    int cstat[2] = {-1, -1}, rstat[1] = {-1};
    EXPECT_EQ(ZLVgetbase(r.env, r.lp, cstat, rstat), 0);
    EXPECT_EQ(cstat[0], 1);
  }
}

TEST(Baropt, RangedRowsFreeColumnsAndBoundsOfEveryKind) {
  // min x0 - x1 + x2 + 0.5 x3 with a ranged row, a free column, an
  // upper-bounded column and a fixed column; optimum by hand: -9.
  BarRun r;
  Dense d;
  d.obj = {1, -1, 1, 0.5};
  d.lb = {0, -1e20, -1e20, 2};
  d.ub = {10, 1e20, 3, 2};
  d.rhs = {1, 0, 5};
  d.rng = {3, 0, 0};
  d.sense = {'R', 'E', 'L'};
  d.rows = {{1, 0, 1, 0}, {0, 1, -1, -1}, {0, 1, 0, 0}};
  ASSERT_EQ(load(r, d), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  // x1 = 5, x3 = 2, x2 = x1 - x3 = 3, x0 + x2 in [1, 4] -> x0 = 0:
  // 0 - 5 + 3 + 1 = -1.
  EXPECT_NEAR(obj, -1.0, 1e-6);
  const auto chk = zelvo_test::check_solution(r.env, r.lp);
  EXPECT_LE(chk.primal, 1e-7);
  EXPECT_LE(chk.dual, 1e-7);
  char sense[3];
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense, 0, 2), 0);
  EXPECT_EQ(sense[0], 'R');
}

// Unpresolved columns whose bounds coincide: every algorithm ends optimal
// with them at their value and their reduced costs from the row duals, in
// either objective sense, and the model's data come back unchanged.
TEST(Baropt, FixedColumnsWithoutPresolveEndOptimal) {
  struct Case {
    int algorithm, objsen;
    bool resume;  // stop at two iterations first, then resume the kept model
  };
  for (const Case c : {Case{1, 1, false}, Case{2, 1, false}, Case{3, 1, false}, Case{3, -1, false},
                       Case{1, -1, false}, Case{3, 1, true}, Case{1, -1, true}}) {
    SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " sense " << c.objsen << " resume "
                                    << c.resume);
    BarRun r;
    Dense d;
    // min x0 + 2 x1 + 3 x2: x2 fixed at 1.5, x3 fixed at 0, x0 + x1 + x2 >= 4,
    // x0 - x2 + x3 <= 1, x0 <= 2: x0 = 2, x1 = 0.5, objective 7.5.
    d.objsen = c.objsen;
    d.obj = {1.0 * c.objsen, 2.0 * c.objsen, 3.0 * c.objsen, 0.25};
    d.lb = {0, 0, 1.5, 0};
    d.ub = {2, 1e20, 1.5, 0};
    d.rhs = {4, 1};
    d.sense = {'G', 'L'};
    d.rows = {{1, 1, 1, 0}, {1, 0, -1, 1}};
    ASSERT_EQ(load_unpresolved(r, d), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, c.algorithm), 0);
    if (c.resume) {
      ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 2), 0);
      ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
      ASSERT_EQ(ZLVgetstat(r.env, r.lp), 10);
      ASSERT_NE(r.lp->barrier, nullptr);
      ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 1000), 0);
    }
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
    if (c.resume) {
      EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 2);
    }
    double obj = 0, x[4], dj[4];
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_NEAR(obj, 7.5 * c.objsen, 1e-6);
    ASSERT_EQ(ZLVgetx(r.env, r.lp, x, 0, 3), 0);
    ASSERT_EQ(ZLVgetdj(r.env, r.lp, dj, 0, 3), 0);
    EXPECT_EQ(x[2], 1.5);
    EXPECT_EQ(x[3], 0.0);
    EXPECT_NEAR(dj[2], 1.0 * c.objsen, 1e-6);
    EXPECT_NEAR(dj[3], 0.25, 1e-6);
    const auto chk = zelvo_test::check_solution(r.env, r.lp);
    EXPECT_LE(chk.primal, 1e-7);
    EXPECT_LE(chk.dual, 1e-7);
    double lb[4], ub[4], cost[4], rhs[2];
    ASSERT_EQ(ZLVgetlb(r.env, r.lp, lb, 0, 3), 0);
    ASSERT_EQ(ZLVgetub(r.env, r.lp, ub, 0, 3), 0);
    ASSERT_EQ(ZLVgetobj(r.env, r.lp, cost, 0, 3), 0);
    ASSERT_EQ(ZLVgetrhs(r.env, r.lp, rhs, 0, 1), 0);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(lb[j], d.lb[size_t(j)]);
      EXPECT_EQ(ub[j], d.ub[size_t(j)]);
      EXPECT_EQ(cost[j], d.obj[size_t(j)]);
    }
    EXPECT_EQ(rhs[0], 4.0);
    EXPECT_EQ(rhs[1], 1.0);
  }
}

// A column the run holds at its value stays out of the kept model's
// free-column list; the caller's own empty costless free column is listed.
// The run resumed from the kept model reaches the optimum.
TEST(Baropt, HeldColumnsStayOutOfTheFreeListAndACallersEmptyFreeColumnIsIn) {
  BarRun r;
  Dense d;
  // min x0 + 2 x1 + 3 x2: x2 fixed at 1.5, x3 free, empty and costless,
  // x0 + x1 + x2 >= 4, x0 - x2 <= 1, x0 <= 2: objective 7.5.
  d.obj = {1.0, 2.0, 3.0, 0.0};
  d.lb = {0, 0, 1.5, -1e20};
  d.ub = {2, 1e20, 1.5, 1e20};
  d.rhs = {4, 1};
  d.sense = {'G', 'L'};
  d.rows = {{1, 1, 1, 0}, {1, 0, -1, 0}};
  ASSERT_EQ(load_unpresolved(r, d), 0);
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 1), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ASSERT_EQ(ZLVgetstat(r.env, r.lp), 10);
  const BarrierModel *model = kept_model(r.lp);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->problem->nfree, 1);
  EXPECT_EQ(model->problem->freecols[0], 3);
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 1000), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  EXPECT_NEAR(obj, 7.5, 1e-6);
}

// An iteration limit keeps the model (on the kept presolved problem); the
// next run resumes from its best iterate and counts on. Each algorithm; range rows read 'R' after each call.
TEST(Baropt, IterationLimitThenResume) {
  for (int algorithm : {1, 2, 3}) {
    SCOPED_TRACE(algorithm);
    BarRun r;
    ASSERT_EQ(r.read("share2b"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, algorithm), 0);
    ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 10), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 10);
    EXPECT_EQ(ZLVgetbaritcnt(r.env, r.lp), 10);
    EXPECT_NE(kept_model(r.lp), nullptr);
    ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 1000), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 10);
    EXPECT_EQ(kept_model(r.lp), nullptr);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    const double want = zelvo_test::netlib_optimum("share2b");
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::fabs(want));
  }
}

// Ranged rows through a kept model: 'R' after the limited run and after the
// resumed one.
TEST(Baropt, RangeRowsReadRAfterEveryCall) {
  BarRun r;
  Dense d;
  d.obj = {-1, -2};
  d.lb = {0, 0};
  d.ub = {1e20, 1e20};
  d.rhs = {1, 2};
  d.rng = {2, 0};
  d.sense = {'R', 'L'};
  d.rows = {{1, 1}, {1, 3}};
  ASSERT_EQ(load(r, d), 0);
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 2), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 10);
  char sense[2] = {0, 0};
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense, 0, 1), 0);
  EXPECT_EQ(sense[0], 'R');
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 1000), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense, 0, 1), 0);
  EXPECT_EQ(sense[0], 'R');
  EXPECT_EQ(sense[1], 'L');
  // x0 + x1 in [1, 3], x0 + 3 x1 <= 2: the vertices (2, 0) and (0, 2/3)
  // give -2 and -4/3, so the optimum is -2.
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  EXPECT_NEAR(obj, -2.0, 1e-6);
}

TEST(Baropt, TimeLimitBeforeTheFirstIteration) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ASSERT_EQ(ZLVsetdblparam(r.env, ZLVPARAM_TimeLimit, 0.0), 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 11);
  EXPECT_EQ(ZLVgetbaritcnt(r.env, r.lp), 0);
}

TEST(Baropt, MethodChoicesAndCrossover) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  int before = -5;
  ASSERT_EQ(ZLVgetintparam(r.env, ZLVPARAM_SolutionType, &before), 0);
  EXPECT_EQ(ZLVhybbaropt(r.env, r.lp, 'x'), 1292);
  // Under the non-basic solution type the driver asks for no crossover
  // before it checks the choice.
  ZLVENV *inner = r.env->inner != nullptr ? r.env->inner : r.env;
  // The refusal is a way out like the others: the presolve state goes.
  ASSERT_EQ(ZLVpresolve(r.env, r.lp, 0), 0);
  ASSERT_NE(r.lp->presolve, nullptr);
  EXPECT_EQ(hybopt_baropt(inner, r.lp, nullptr, 'x'), 1292);
  EXPECT_EQ(r.lp->presolve, nullptr);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_SolutionType, 2), 0);
  EXPECT_EQ(hybopt_baropt(inner, r.lp, nullptr, 'x'), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_SolutionType, before), 0);
  // No crossover: the barrier solution, parameters as they were.
  EXPECT_EQ(ZLVhybbaropt(r.env, r.lp, 'n'), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
  int after = -7;
  ASSERT_EQ(ZLVgetintparam(r.env, ZLVPARAM_SolutionType, &after), 0);
  EXPECT_EQ(after, before);
  // The dual crossover ends with an optimal basis.
  EXPECT_EQ(ZLVhybbaropt(r.env, r.lp, 'd'), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
  EXPECT_EQ(ZLVgetmethod(r.env, r.lp), 2);
  double obj = 0;
  EXPECT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  EXPECT_NEAR(obj, -464.75314286, 1e-4);
}

// The barrier run and the barrier driver refuse the fixed form of a
// mixed-integer problem (1023) and leave its solution as it was.
TEST(Baropt, RunRefusesAFixedForm) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  const char b = 'I';
  const int col = 0;
  ASSERT_EQ(ZLVchgctype(r.env, r.lp, 1, &col, &b), 0);
  ASSERT_EQ(ZLVmipopt(r.env, r.lp), 0);
  ASSERT_EQ(ZLVchgprobtype(r.env, r.lp, ZLV_PROBTYPE_FIXEDMILP), 0);
  const bool had = r.lp->solution != nullptr;
  ZLVENV *inner = r.env->inner != nullptr ? r.env->inner : r.env;
  int32_t nearfeasible = 0;
  EXPECT_EQ(hybopt_barrier_run(inner, r.lp, 0, &nearfeasible, nullptr), 1023);
  EXPECT_EQ(r.lp->solution != nullptr, had);
  // The barrier driver refuses it before it touches the problem.
  EXPECT_EQ(hybopt_baropt(inner, r.lp, nullptr, 0), 1023);
  EXPECT_EQ(r.lp->solution != nullptr, had);
}

// Barrier with presolve, then the crossover: on the presolved problem and
// after postsolve on the problem, both kinds, presolved and not; the basis
// answers and the barrier count survives the crossover.
TEST(Baropt, CrossoverThroughThePresolvedProblem) {
  for (int presolve : {1, 0})
    for (char kind : {'p', 'd'}) {
      SCOPED_TRACE(std::string(1, kind) + " presolve " + std::to_string(presolve));
      BarRun r;
      ASSERT_EQ(r.read("sc50a"), 0);
      ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, presolve), 0);
      ASSERT_EQ(ZLVhybbaropt(r.env, r.lp, kind), 0);
      EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
      const double want = zelvo_test::netlib_optimum("sc50a");
      EXPECT_LE(std::fabs(obj - want), 1e-6 * std::fabs(want));
      const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
      std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
      EXPECT_EQ(ZLVgetbase(r.env, r.lp, cstat.data(), rstat.data()), 0);
      EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 0);
      EXPECT_EQ(r.lp->presolve, nullptr);
      const auto chk = zelvo_test::check_solution(r.env, r.lp);
      EXPECT_LE(chk.primal, 1e-9);
      EXPECT_LE(chk.dual, 1e-9);
    }
}

// LP method 4: the barrier and the automatic crossover, on one thread the
// primal simplex, on several the concurrent race; an optimal basis either way.
TEST(Baropt, LpMethodFourCrossesOverOnEveryThreadCount) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    BarRun r;
    ASSERT_EQ(r.read("sc50a"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_LPMethod, 4), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Threads, threads), 0);
    ASSERT_EQ(ZLVlpopt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    const double want = zelvo_test::netlib_optimum("sc50a");
    EXPECT_LE(std::fabs(obj - want), 1e-6 * std::fabs(want));
    const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
    std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
    EXPECT_EQ(ZLVgetbase(r.env, r.lp, cstat.data(), rstat.data()), 0);
    EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 0);
  }
}

// A model presolve solves whole: optimal without a barrier iteration, the
// postsolved values, and with a crossover a basis.
TEST(Baropt, PresolveSolvesTheWholeModel) {
  for (int method : {-1, int('p')}) {
    SCOPED_TRACE(method);
    BarRun r;
    Dense d;
    d.obj = {-1, -1};
    d.lb = {0, 0};
    d.ub = {10, 10};
    d.rhs = {4};
    d.sense = {'L'};
    d.rows = {{1, 1}};
    ASSERT_EQ(load(r, d), 0);
    ASSERT_EQ(method == -1 ? ZLVbaropt(r.env, r.lp) : ZLVhybbaropt(r.env, r.lp, method), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    EXPECT_EQ(ZLVgetbaritcnt(r.env, r.lp), 0);
    double obj = 0, x[2] = {0, 0};
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_NEAR(obj, -4.0, 1e-9);
    ASSERT_EQ(ZLVgetx(r.env, r.lp, x, 0, 1), 0);
    EXPECT_NEAR(x[0] + x[1], 4.0, 1e-9);
    int cstat[2], rstat[1];
    EXPECT_EQ(ZLVgetbase(r.env, r.lp, cstat, rstat) == 0, method != -1);
  }
}

TEST(Baropt, RepeatedRunsRepeatAndThreadCountsAgree) {
  std::vector<double> first;
  long long firstit = -1;
  double firstobj = 0;
  for (int threads : {1, 1, 4, 4}) {
    SCOPED_TRACE(threads);
    BarRun r;
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Threads, threads), 0);
    ASSERT_EQ(r.read("share2b"), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
    const int n = ZLVgetnumcols(r.env, r.lp);
    std::vector<double> x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(r.env, r.lp, x.data(), 0, n - 1), 0);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    const long long it = ZLVgetbaritcnt(r.env, r.lp);
    if (first.empty()) {
      first = x;
      firstit = it;
      firstobj = obj;
    } else if (threads == 1) {
      EXPECT_EQ(it, firstit);
      EXPECT_EQ(std::memcmp(x.data(), first.data(), x.size() * sizeof(double)), 0);
    } else {
      EXPECT_NEAR(obj, firstobj, 1e-6 * std::fabs(firstobj));
    }
  }
}

}  // namespace

namespace {

// Every allocation of the barrier run failing in turn: 1001, nothing left
// behind, the problem without a model and with its rows in their order;
// the run without failures optimal.
TEST(Baropt, AllocationFailuresOfTheRunLeakNothing) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  // The run's scaling keeps its factors on the problem and falls back to no
  // scaling when they cannot be had; the sweep covers the barrier itself.
  ZLVsetintparam(r.env, ZLVPARAM_Read_Scale, -1);
  const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
  const size_t N = static_cast<size_t>(n), M = static_cast<size_t>(m);
  std::vector<double> x(N), dj(N), slack(M), pi(M);
  std::vector<double> rhs0(M), rhs(M);
  std::vector<char> sense0(M), sense(M);
  ASSERT_EQ(ZLVgetrhs(r.env, r.lp, rhs0.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense0.data(), 0, m - 1), 0);
  Allocator *saved = r.env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    r.env->allocator = a;
    BarrierOutput out;
    out.x = x.data();
    out.dj = dj.data();
    out.slack = slack.data();
    out.pi = pi.data();
    int64_t it = 0;
    int32_t nf = 0, valid = 0;
    int st = barpdpc_driver(r.env, r.lp, r.lp->barrier, out.x, out.slack, out.dj, out.pi, &out.objval,
                            &out.pfeas, &out.dfeas, &out.solstat, &it, &nf, &valid, nullptr, nullptr,
                            nullptr);
    r.env->allocator = saved;
    EXPECT_EQ(r.lp->barrier, nullptr);
    EXPECT_EQ(ZLVgetrhs(r.env, r.lp, rhs.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVgetsense(r.env, r.lp, sense.data(), 0, m - 1), 0);
    EXPECT_EQ(rhs, rhs0) << st;
    EXPECT_EQ(sense, sense0) << st;
    return st == 1 ? 0 : st;
  });
  EXPECT_GT(runs, 30);
}

// The same for a run stopped by its iteration limit: a failing run ends
// with 1001 and keeps no model; the run without failures keeps it.
TEST(Baropt, AllocationFailuresOfALimitedRunKeepNoModel) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ZLVsetintparam(r.env, ZLVPARAM_Read_Scale, -1);
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 3), 0);
  const size_t n = size_t(ZLVgetnumcols(r.env, r.lp)), m = size_t(ZLVgetnumrows(r.env, r.lp));
  std::vector<double> x(n), dj(n), slack(m), pi(m);
  Allocator *saved = r.env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    r.env->allocator = a;
    double obj = 0.0;
    int32_t pf = 0, df = 0, solstat = 0, quality = 0, valid = 0;
    int64_t it = 0;
    const int st = barpdpc_driver(r.env, r.lp, r.lp->barrier, x.data(), slack.data(), dj.data(),
                                  pi.data(), &obj, &pf, &df, &solstat, &it, &quality, &valid,
                                  nullptr, nullptr, nullptr);
    const bool kept = r.lp->barrier != nullptr;
    EXPECT_EQ(kept, st == 10) << st;
    if (kept) {
      barinit_model_free(r.env, &r.lp->barrier);
    }
    r.env->allocator = saved;
    return st == 10 ? 0 : st;
  });
  EXPECT_GT(runs, 30);
}

// A kept model of a homogeneous run is held unscaled between runs; a stop
// in the set-up of the next run (before any iteration) frees the model and
// reports the kept point as it was, not the form the loop scales it into.
TEST(Baropt, StopBeforeTheResumedLoopReportsTheKeptPoint) {
  for (int algorithm : {1, 2}) {
    SCOPED_TRACE(algorithm);
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, algorithm), 0);
    ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 5), 0);
    const size_t n = size_t(ZLVgetnumcols(r.env, r.lp)), m = size_t(ZLVgetnumrows(r.env, r.lp));
    std::vector<double> x[2], dj[2], slack[2], pi[2];
    int st[2] = {0, 0};
    int64_t it[2] = {0, 0};
    int32_t solstat[2] = {0, 0};
    volatile int stop = 1;
    for (int run = 0; run < 2; ++run) {
      x[run].assign(n, -7.0);
      dj[run].assign(n, -7.0);
      slack[run].assign(m, -7.0);
      pi[run].assign(m, -7.0);
      if (run == 1) {
        ASSERT_NE(r.lp->barrier, nullptr);
        ASSERT_EQ(ZLVsetterminate(r.env, &stop), 0);
      }
      double obj = 0.0;
      int32_t pf = 0, df = 0, quality = 0, valid = 0;
      st[run] = barpdpc_driver(r.env, r.lp, r.lp->barrier, x[run].data(), slack[run].data(),
                               dj[run].data(), pi[run].data(), &obj, &pf, &df, &solstat[run],
                               &it[run], &quality, &valid, nullptr, nullptr, nullptr);
    }
    ZLVsetterminate(r.env, nullptr);
    EXPECT_EQ(st[0], 10);
    EXPECT_EQ(it[0], 5);
    EXPECT_EQ(st[1], 13);
    EXPECT_EQ(it[1], 0);
    EXPECT_EQ(solstat[1], 1);
    EXPECT_EQ(r.lp->barrier, nullptr);
    for (size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(x[1][j], x[0][j], 1e-12 * (1 + std::fabs(x[0][j]))) << j;
      EXPECT_NEAR(dj[1][j], dj[0][j], 1e-12 * (1 + std::fabs(dj[0][j]))) << j;
    }
    for (size_t i = 0; i < m; ++i) {
      EXPECT_NEAR(slack[1][i], slack[0][i], 1e-12 * (1 + std::fabs(slack[0][i]))) << i;
      EXPECT_NEAR(pi[1][i], pi[0][i], 1e-12 * (1 + std::fabs(pi[0][i]))) << i;
    }
  }
}

}  // namespace

namespace {

struct Lines {
  std::string text;
  static void collect(void *h, const char *t) { static_cast<Lines *>(h)->text += t; }
};

// Activity indicators of the standard method: with every array given they
// come out in the problem's row order; a missing array writes none.
struct Indicators {
  std::vector<double> col, upper, row, x, dj, slack, pi;
  int32_t valid = -1, solstat = -1;
  int st = 0;
  int64_t it = 0;
};

Indicators run_with_indicators(BarRun &r, bool arrays) {
  const size_t n = size_t(ZLVgetnumcols(r.env, r.lp)), m = size_t(ZLVgetnumrows(r.env, r.lp));
  Indicators out;
  out.slack.assign(m, -7.0);
  out.pi.assign(m, -7.0);
  out.col.assign(n, -7.0);
  out.upper.assign(n, -7.0);
  out.row.assign(m, -7.0);
  double obj = 0.0;
  int32_t pf = 0, df = 0, quality = 0;
  out.x.assign(n, -7.0);
  out.dj.assign(n, -7.0);
  out.st = barpdpc_driver(r.env, r.lp, r.lp->barrier, out.x.data(), out.slack.data(),
                          out.dj.data(), out.pi.data(), &obj, &pf, &df, &out.solstat, &out.it,
                          &quality, &out.valid, out.col.data(),
                          arrays ? out.upper.data() : nullptr, out.row.data());
  return out;
}

TEST(Baropt, IndicatorsOfTheLastStep) {
  {
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 3), 0);
    const Indicators none = run_with_indicators(r, false);
    EXPECT_EQ(none.st, 1);
    EXPECT_EQ(none.valid, 0);
    for (double v : none.col) {
      EXPECT_EQ(v, -7.0);
    }
    for (double v : none.row) {
      EXPECT_EQ(v, -7.0);
    }
  }
  // A kept model holds its last direction in the factor's row order; a
  // later call stopped before its loop reports the indicators of that
  // step again, in the problem's row order.
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 3), 0);
  ASSERT_EQ(ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 6), 0);
  const Indicators first = run_with_indicators(r, true);
  ASSERT_EQ(first.st, 10);
  ASSERT_EQ(first.valid, 1);
  ASSERT_NE(r.lp->barrier, nullptr);
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(r.env, &stop), 0);
  const Indicators again = run_with_indicators(r, true);
  ZLVsetterminate(r.env, nullptr);
  EXPECT_EQ(again.st, 13);
  EXPECT_EQ(again.valid, 1);
  EXPECT_EQ(r.lp->barrier, nullptr);
  char sense[64];
  const int m = ZLVgetnumrows(r.env, r.lp);
  ASSERT_LE(m, 64);
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense, 0, m - 1), 0);
  int rows_checked = 0;
  for (size_t i = 0; i < first.row.size(); ++i) {
    EXPECT_EQ(again.row[i], first.row[i]) << i;
    if (sense[i] == 'E') {
      EXPECT_EQ(first.row[i], -1.0) << i;
    } else {
      ++rows_checked;
    }
  }
  EXPECT_GT(rows_checked, 0);
  for (size_t j = 0; j < first.col.size(); ++j) {
    EXPECT_EQ(again.col[j], first.col[j]) << j;
    EXPECT_EQ(again.upper[j], first.upper[j]) << j;
  }
  // Runs to the optimum, with the rows in the factor's order and with dense
  // columns that keep them in the problem's order: a column or row slack
  // away from its bound reads near 1, one held at its bound by its reduced
  // cost or dual near 0, in the problem's order either way.
  for (int dense_mode : {0, 2}) {
    SCOPED_TRACE(dense_mode);
    BarRun s;
    ASSERT_EQ(s.read("afiro"), 0);
    ASSERT_EQ(ZLVsetintparam(s.env, ZLVPARAM_Barrier_Algorithm, 3), 0);
    if (dense_mode != 0) {
      ZLVsetintparam(s.env, ZLVPARAM_Barrier_ColNonzeros, 3);
      ZLVsetintparam(s.env, 3015, dense_mode);
    }
    const Indicators opt = run_with_indicators(s, true);
    ASSERT_EQ(opt.st, 1);
    ASSERT_EQ(opt.valid, 1);
    int away[2] = {0, 0}, held[2] = {0, 0};
    auto classify = [&](int kind, size_t at, double value, double dual, double indicator) {
      if (value > 1e-2 && std::fabs(dual) < 1e-8) {
        EXPECT_GT(indicator, 0.9) << kind << " " << at;
        ++away[kind];
      } else if (value < 1e-6 && std::fabs(dual) > 1e-2) {
        EXPECT_LT(indicator, 0.1) << kind << " " << at;
        ++held[kind];
      }
    };
    for (size_t j = 0; j < opt.x.size(); ++j) classify(0, j, opt.x[j], opt.dj[j], opt.col[j]);
    for (size_t i = 0; i < opt.slack.size(); ++i) {
      if (sense[i] != 'E') {
        classify(1, i, opt.slack[i], opt.pi[i], opt.row[i]);
      }
    }
    for (int kind = 0; kind < 2; ++kind) {
      EXPECT_GT(away[kind], 0) << kind;
      EXPECT_GT(held[kind], 0) << kind;
    }
  }
}

// A stop in the set-up of a first run: no iterate exists yet, so the run
// reports zeros, and the model goes with the call.
TEST(Baropt, StopBeforeTheFirstLoopReportsZeros) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(r.env, &stop), 0);
  const Indicators out = run_with_indicators(r, true);
  ZLVsetterminate(r.env, nullptr);
  EXPECT_EQ(out.st, 13);
  EXPECT_EQ(out.it, 0);
  EXPECT_EQ(out.solstat, 1);
  EXPECT_EQ(out.valid, 0);
  EXPECT_EQ(r.lp->barrier, nullptr);
  for (size_t j = 0; j < out.x.size(); ++j) {
    EXPECT_EQ(out.x[j], 0.0) << j;
    EXPECT_EQ(out.dj[j], 0.0) << j;
  }
}

// The log on afiro: header and rows of the iteration log, the limit
// message and the barrier time line.
TEST(Baropt, LogTextsOnAfiro) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
  Lines lines;
  ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Lines::collect), 0);
  ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 1);
  ZLVsetintparam(r.env, ZLVPARAM_Simplex_Display, 1);
  ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 2);
  // The standard method: its header ends in a blank title.
  ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 3);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ZLVdelfuncdest(r.env, results, &lines, Lines::collect);
  const std::string &t = lines.text;
  EXPECT_NE(t.find(" Itn      Primal Obj        Dual Obj  Prim Inf Upper Inf  Dual Inf          \n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("\n   0 "), std::string::npos);
  EXPECT_NE(t.find("\n   2 "), std::string::npos);
  EXPECT_EQ(t.find("\n   3 "), std::string::npos);
  EXPECT_NE(t.find(" Barrier iteration limit exceeded.\n"), std::string::npos);
  EXPECT_NE(t.find("Barrier time = "), std::string::npos);
  EXPECT_NE(t.find(" sec. ("), std::string::npos);
}

}  // namespace

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

// A narrow objective range on afiro: the standard method meets the primal
// limit at a primal-feasible iterate, with its texts, and nothing printed at
// display 0. The homogeneous method's first iterates have dual objectives
// above the range while far from dual feasible: that is no dual limit (afiro
// is feasible); it meets the primal limit only next to the optimum, where
// the near-feasible point makes it non-optimal (6) without the texts.
TEST(Baropt, ObjectiveRangeStopsWithTheirTexts) {
  struct Case {
    int algorithm, display, stat;
    const char *text;
  } cases[] = {
      {1, 1, 6, nullptr},
      {3, 1, 21, " Barrier limit on primal objective exceeded.\n Unbounded barrier solution (dependent on objective limit).\n"},
      {3, 0, 21, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + " display " + std::to_string(c.display));
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
    Collected lines;
    ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Collected::add), 0);
    ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, c.display);
    ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, c.algorithm);
    ZLVsetdblparam(r.env, ZLVPARAM_Barrier_Limits_ObjRange, 100.0);
    ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    ZLVdelfuncdest(r.env, results, &lines, Collected::add);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), c.stat);
    if (c.text != nullptr) EXPECT_NE(lines.text.find(c.text), std::string::npos) << lines.text;
    else EXPECT_EQ(lines.text.find("Barrier limit"), std::string::npos) << lines.text;
    EXPECT_EQ(r.lp->barrier, nullptr);
  }
}

// pilot's presolved factorisation costs between 50 and 140 solves by the
// measure of the correction count: one thread allows three central
// corrections per iteration, four threads and more allow none, and that
// alone makes their
// iteration counts differ. With the count fixed every thread count takes
// the path of one thread: a factorisation or vector step on the workers
// that lost accuracy would show here as more iterations.
TEST(Baropt, ThreadCountsDifferOnlyByTheCorrectionCount) {
  long long base = -1;
  double baseobj = 0;
  for (int threads : {1, 4, 8}) {
    for (int fixed : {-1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, corrections " + std::to_string(fixed));
      BarRun r;
      ASSERT_EQ(r.read("pilot"), 0);
      ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
      ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
      Collected lines;
      ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Collected::add), 0);
      ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 2);
      ZLVsetintparam(r.env, ZLVPARAM_Threads, threads);
      if (fixed >= 0) ZLVsetintparam(r.env, ZLVPARAM_Barrier_Limits_Corrections, fixed);
      ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
      ZLVdelfuncdest(r.env, results, &lines, Collected::add);
      ASSERT_EQ(ZLVgetstat(r.env, r.lp), 1);
      const std::string want = std::string("Max number of central corrections is ") +
                               (fixed >= 0 || threads == 1 ? "3" : "0") + "\n";
      EXPECT_NE(lines.text.find(want), std::string::npos);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
      const long long it = ZLVgetbaritcnt(r.env, r.lp);
      if (base < 0) {
        base = it;
        baseobj = obj;
      } else if (fixed >= 0) {
        // Sums split over the workers round differently: a step may differ
        // in its last bits, not the path.
        EXPECT_LE(std::llabs(it - base), 1);
        EXPECT_NEAR(obj, baseobj, 1e-8 * std::fabs(baseobj));
      } else {
        EXPECT_GT(it, base);
      }
    }
  }
}

// The correction log at display level 2: a limit of 0 leaves only the
// corrector, so no iteration reports corrections; a limit of 4 reports at
// most four per iteration.
TEST(Baropt, CorrectionLogFollowsTheLimit) {
  for (int fixed : {0, 4}) {
    SCOPED_TRACE(fixed);
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
    Collected lines;
    ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Collected::add), 0);
    ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 2);
    ZLVsetintparam(r.env, ZLVPARAM_Barrier_Limits_Corrections, fixed);
    ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    ZLVdelfuncdest(r.env, results, &lines, Collected::add);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    EXPECT_NE(lines.text.find("Max number of central corrections is " + std::to_string(fixed) + "\n"),
              std::string::npos);
    int reported = 0;
    std::istringstream in(lines.text);
    for (std::string line; std::getline(in, line);) {
      long long itn = 0, did = -1, vars = -1;
      char tail[8] = {0};
      if (std::sscanf(line.c_str(), "Iteration %lld did %lld central corrections %lld %7s", &itn, &did,
                      &vars, tail) != 4) {
        continue;
      }
      ++reported;
      EXPECT_STREQ(tail, "vars");
      EXPECT_LE(did, fixed);
      EXPECT_GE(did, 0);
    }
    if (fixed == 0) {
      EXPECT_EQ(reported, 0);
    } else {
      EXPECT_GT(reported, 0);
    }
  }
}

// The largest correction limit ends every iteration: a correction that
// changes nothing ends the passes, the later ones would repeat it.
TEST(Baropt, LargestCorrectionLimitFinishes) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Corrections, 9223372036800000000LL);
  ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
}

// Near the optimum of afiro the corrections settle where every pass gives
// the kept direction's score again. Those passes end at once, so two large
// finite limits (stall bounds 200 and 400) run the same iterations with
// the same work; only then is the largest limit tried, which must match.
TEST(Baropt, PassesThatTieTheBestEndTheCorrections) {
  struct Outcome {
    int stat = -1;
    long long iters = -1;
    double ticks = -1.0, obj = 0.0;
  };
  auto solve = [](long long limit) {
    Outcome o;
    BarRun r;
    EXPECT_EQ(r.read("afiro"), 0);
    ZLVsetintparam(r.env, ZLVPARAM_Threads, 4);
    ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Corrections, limit);
    ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
    double t0 = 0.0, t1 = 0.0;
    ZLVgetdettime(r.env, &t0);
    EXPECT_EQ(ZLVbaropt(r.env, r.lp), 0);
    ZLVgetdettime(r.env, &t1);
    o.ticks = t1 - t0;
    o.stat = ZLVgetstat(r.env, r.lp);
    o.iters = static_cast<long long>(ZLVgetbaritcnt(r.env, r.lp));
    EXPECT_EQ(ZLVgetobjval(r.env, r.lp, &o.obj), 0);
    return o;
  };
  const Outcome a = solve(1000), b = solve(2000);
  EXPECT_EQ(a.stat, 1);
  EXPECT_NEAR(a.obj, -464.7531, 1e-3);
  EXPECT_EQ(b.iters, a.iters);
  ASSERT_EQ(b.ticks, a.ticks) << "passes that repeat the best went on to the stall bound";
  const Outcome c = solve(9223372036800000000LL);
  EXPECT_EQ(c.stat, 1);
  EXPECT_EQ(c.iters, a.iters);
  EXPECT_EQ(c.ticks, a.ticks);
}

// The iteration log of the homogeneous method: the ratio title and column;
// an iteration limit stops with its text and no restored "*" row.
TEST(Baropt, HomogeneousLogAndIterationLimitText) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
  Collected lines;
  ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Collected::add), 0);
  ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 1);
  ZLVsetlongparam(r.env, ZLVPARAM_Barrier_Limits_Iteration, 4);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ZLVdelfuncdest(r.env, results, &lines, Collected::add);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 10);
  const std::string &t = lines.text;
  EXPECT_NE(t.find(" Itn      Primal Obj        Dual Obj  Prim Inf Upper Inf  Dual Inf Inf Ratio\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(" Barrier iteration limit exceeded.\n"), std::string::npos);
  EXPECT_EQ(t.find("  *  "), std::string::npos);
  // Rows carry seven numbers: the iteration and six values.
  const size_t row = t.find("\n   4 ");
  ASSERT_NE(row, std::string::npos);
  const std::string line = t.substr(row + 1, t.find('\n', row + 1) - row - 1);
  int fields = 0;
  for (size_t p = 0; p < line.size();) {
    while (p < line.size() && line[p] == ' ') ++p;
    if (p < line.size()) ++fields;
    while (p < line.size() && line[p] != ' ') ++p;
  }
  EXPECT_EQ(fields, 7) << line;
}

}  // namespace

namespace {

struct Gathered {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Gathered *>(h)->text += t; }
};

// Dense columns forced on afiro: each mode and algorithm reaches the
// optimum; the search line names the longest length left sparse.
TEST(Baropt, ForcedDenseColumnsInEveryMode) {
  for (int mode : {1, 2, 3})
    for (int algorithm : {1, 2, 3}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " algorithm " + std::to_string(algorithm));
      BarRun r;
      ASSERT_EQ(r.read("afiro"), 0);
      ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
      ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
      Gathered lines;
      ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Gathered::add), 0);
      ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 2);
      ZLVsetintparam(r.env, ZLVPARAM_Barrier_ColNonzeros, 3);
      ZLVsetintparam(r.env, 3015, mode);
      ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0);
      ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, algorithm);
      ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
      ZLVdelfuncdest(r.env, results, &lines, Gathered::add);
      EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
      const double want = zelvo_test::netlib_optimum("afiro");
      EXPECT_LE(std::fabs(obj - want), 1e-6 * std::fabs(want));
      EXPECT_NE(lines.text.find("Looking for dense columns with more than 2 nonzeros.\n"), std::string::npos);
      EXPECT_NE(lines.text.find("\n***NOTE: Found 10 dense columns.\n\n"), std::string::npos);
      const auto chk = zelvo_test::check_solution(r.env, r.lp);
      EXPECT_LE(chk.primal, 1e-5);
      EXPECT_LE(chk.dual, 1e-5);
    }
  // A threshold above the row count finds none and prints no search line.
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
  Gathered lines;
  ASSERT_EQ(ZLVaddfuncdest(r.env, results, &lines, Gathered::add), 0);
  ZLVsetintparam(r.env, ZLVPARAM_Barrier_Display, 2);
  ZLVsetintparam(r.env, ZLVPARAM_Barrier_ColNonzeros, 1000);
  ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
  ZLVdelfuncdest(r.env, results, &lines, Gathered::add);
  EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
  EXPECT_EQ(lines.text.find("Looking for dense"), std::string::npos);
  EXPECT_EQ(lines.text.find("dense columns"), std::string::npos);
}

}  // namespace

namespace {

// Presolve settings short of the full ones run the whole driver on the
// presolved problem; when that problem's own presolve ends it without a
// point (here: y is unbounded, seen only by dual reductions), its verdict
// is the problem's status. Before, the run returned 0 and left status 0.
TEST(Baropt, PresolvedVerdictWithoutAPointReachesTheProblem) {
  for (int reduce : {3, 1}) {
    SCOPED_TRACE("reduce " + std::to_string(reduce));
    BarRun r;
    Dense d;
    d.obj = {0, -1, 0};
    d.lb = {0, 0, 0};
    d.ub = {1e20, 1e20, 1e20};
    d.rhs = {2, 3, 1};
    d.sense = {'E', 'L', 'G'};
    d.rows = {{0, 0, 1}, {1, -1, 1}, {1, 1, 0}};
    ASSERT_EQ(load(r, d), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Reduce, reduce), 0);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_SolutionType, 2), 0);
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 4);
    double x[3];
    EXPECT_NE(ZLVgetx(r.env, r.lp, x, 0, 2), 0);
  }
}

}  // namespace

namespace {

// A convexity test of a QP that runs out of memory ends the dispatcher
// like any other memory failure of the barrier: the error text once on the
// error channel and the code negated. Before, -1001 came back unprinted.
TEST(Baropt, ConvexityTestOutOfMemoryIsPrinted) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "qp");
  double obj[2] = {1, 1}, rhs[1] = {1}, lb[2] = {0, 0}, ub[2] = {1e20, 1e20}, val[2] = {1, 1};
  ZLVNNZ beg[2] = {0, 1};
  int cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense[1] = {'G'};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ZLVNNZ qbeg[2] = {0, 2};
  int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  double qval[4] = {2, 1, 1, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval), 0);
  std::string log;
  struct Cap {
    static void fn(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }
  };
  message_addfuncdest(env, env->chnl_error, &log, Cap::fn);
  double x[2], dj[2], slack[1], pi[1];
  BarrierOutput out;
  out.x = x;
  out.dj = dj;
  out.slack = slack;
  out.pi = pi;
  fa.set_fail_at(fa.requests() + 1, true);
  const int code = zlvbar_solve(env, lp, &out);
  fa.set_fail_at(0);
  EXPECT_EQ(code, -1001);
  EXPECT_EQ(log, std::string(error_format(env, 1001)));
  message_delfuncdest(env, env->chnl_error, &log, Cap::fn);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// The dispatcher hands the crossover's indicator arrays to the
// normal-equations barrier. The standard variant fills them (the
// homogeneous ones report none): on afiro every equality row reads -1,
// every infinite upper bound -1, and each column's lower-bound indicator
// tells a column at its bound (near 0) from one away from it (near 1).
TEST(Baropt, DispatcherReturnsTheActivityIndicators) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
  const size_t N = size_t(n), M = size_t(m);
  std::vector<double> x(N), dj(N), slack(M), pi(M), ic(N, 7.0), iu(N, 7.0), ir(M, 7.0);
  std::vector<char> sense(M);
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense.data(), 0, m - 1), 0);
  BarrierOutput out;
  out.x = x.data();
  out.dj = dj.data();
  out.slack = slack.data();
  out.pi = pi.data();
  out.ind_col = ic.data();
  out.ind_upper = iu.data();
  out.ind_row = ir.data();
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 1), 0);
  ASSERT_EQ(zlvbar_solve(r.env, r.lp, &out), 1);
  EXPECT_EQ(out.indvalid, 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, 3), 0);
  ASSERT_EQ(zlvbar_solve(r.env, r.lp, &out), 1);
  EXPECT_EQ(out.indvalid, 1);
  for (size_t i = 0; i < M; ++i) {
    if (sense[i] == 'E') {
      EXPECT_EQ(ir[i], -1.0) << i;
    } else {
      EXPECT_GE(ir[i], 0.0) << i;
    }
  }
  int at_bound = 0, away = 0;
  for (size_t j = 0; j < N; ++j) {
    EXPECT_EQ(iu[j], -1.0) << j;
    ASSERT_GE(ic[j], 0.0) << j;
    if (x[j] < 1e-6) {
      EXPECT_LT(ic[j], 0.25) << j;
      ++at_bound;
    } else if (x[j] > 1e-2) {
      EXPECT_GT(ic[j], 0.75) << j;
      ++away;
    }
  }
  EXPECT_GT(at_bound, 0);
  EXPECT_GT(away, 0);
}

}  // namespace

namespace {

// A problem carrying orbit maps is solved folded first; when the fold
// fails, the barrier run ends with its status negated (already reported)
// whichever allocation failed. Two equal columns in one row fold to one.
TEST(Baropt, FailedFoldEndsTheRunNegated) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "fold");
  double obj[2] = {1, 1}, rhs[1] = {2}, lb[2] = {0, 0}, ub[2] = {10, 10}, val[2] = {1, 1};
  ZLVNNZ beg[2] = {0, 1};
  int cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense[1] = {'G'};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0), 0);
  LpData *d = lp->lpdata;
  d->colsym = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 2, sizeof(int32_t)));
  d->rowsym = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 1, sizeof(int32_t)));
  ASSERT_NE(d->colsym, nullptr);
  ASSERT_NE(d->rowsym, nullptr);
  std::vector<int> codes;
  for (int64_t k = 1; k < 400; ++k) {
    lp->solstat = 0;
    int32_t nearfeasible = 0;
    fa.set_fail_at(fa.requests() + k);
    const int64_t failed = fa.failures();
    const int code = hybopt_barrier_run(env, lp, 0, &nearfeasible, nullptr);
    fa.set_fail_at(0);
    if (fa.failures() == failed) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(lp->solstat, 1);
      break;
    }
    codes.push_back(code);
  }
  // The set-up's own failures come first and are not yet reported; from
  // the fold's first allocation on every failure travels negated.
  size_t k = 0;
  while (k < codes.size() && codes[k] == 1001) ++k;
  EXPECT_LE(k, 4u);
  ASSERT_LT(k, codes.size());
  for (; k < codes.size(); ++k) {
    EXPECT_EQ(codes[k], -1001) << k;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// A barrier run leaves the crossover's indicators in the solution record
// with their filled flag: set after the standard variant, clear after a
// homogeneous one (which computes none).
TEST(Baropt, SolutionRecordCarriesTheIndicators) {
  BarRun r;
  ASSERT_EQ(r.read("afiro"), 0);
  ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
  std::vector<char> sense(static_cast<size_t>(m));
  ASSERT_EQ(ZLVgetsense(r.env, r.lp, sense.data(), 0, m - 1), 0);
  for (int alg : {3, 1}) {
    SCOPED_TRACE(alg);
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Barrier_Algorithm, alg), 0);
    int32_t nearfeasible = 0;
    ASSERT_EQ(hybopt_barrier_run(r.env, r.lp, 0, &nearfeasible, nullptr), 0);
    EXPECT_EQ(r.lp->solstat, 1);
    const SolutionRecord *s = r.lp->solution;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->barind_filled, alg == 3 ? 1 : 0);
    if (alg != 3) continue;
    ASSERT_NE(s->barind_row, nullptr);
    for (int i = 0; i < m; ++i) {
      if (sense[size_t(i)] == 'E') {
        EXPECT_EQ(s->barind_row[i], -1.0) << i;
      }
    }
    for (int j = 0; j < n; ++j) {
      EXPECT_GE(s->barind_col[j], 0.0) << j;
      EXPECT_EQ(s->barind_upper[j], -1.0) << j;
    }
  }
}

}  // namespace

namespace {

// A presolved LP whose barrier stops at its iteration limit is not crossed
// over: its point is postsolved and its basis stored. Every allocation of
// the call failing in turn: a call that reports success leaves a status on
// the problem (a failed basis store is returned, not passed over).
TEST(Baropt, FailedStoreOfAPostsolvedPointIsReturned) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLVPARAM_Barrier_Limits_Iteration, 3), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
  const int64_t first = fa.requests();
  ASSERT_EQ(ZLVhybbaropt(env, lp, 'p'), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 10);
  const int64_t count = fa.requests() - first;
  int failed = 0;
  for (int64_t k = 1; k <= count; ++k) {
    SCOPED_TRACE(k);
    fa.set_fail_at(fa.requests() + k);
    const int rc = ZLVhybbaropt(env, lp, 'p');
    const bool fired = fa.failures() > failed;
    fa.set_fail_at(0);
    if (!fired) continue;
    failed = int(fa.failures());
    if (rc == 0) {
      EXPECT_NE(ZLVgetstat(env, lp), 0);
    }
  }
  EXPECT_GT(failed, 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
