// Solution quality measures, queries and report: the measure conventions
// on small models with given points (signed maxima and their indices,
// semi-continuous columns, ranged rows, scaled forms, integrality), the
// queries' availability and id checks, the condition measures of a slack
// basis, the barrier measures, and the report of a basic afiro solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/analysis/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

struct Lines {
  std::vector<std::string> lines;
  static void collect(void *h, const char *t) { static_cast<Lines *>(h)->lines.emplace_back(t); }
};

// A small model: one column per entry of lb, a dense matrix by rows.
struct TinyLp {
  std::vector<double> obj, lb, ub;
  std::string sense;
  std::vector<double> rhs, rng;
  std::vector<std::vector<double>> a;  // a[row][col]
  std::string ctype;                   // empty: continuous
  int objsen = 1;
};

class Quality : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = env_openzelvo(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    // The measures of the engines' own bases on the model as given.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVCHANNELptr r, w, e, l;
    ASSERT_EQ(ZLVgetchannels(env, &r, &w, &e, &l), 0);
    results = r;
    logc = l;
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  void load(const TinyLp &s) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, "q");
    ASSERT_NE(lp, nullptr);
    const int n = int(s.lb.size()), m = int(s.sense.size());
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < m; ++i)
        if (s.a[size_t(i)][size_t(j)] != 0.0) {
          ind.push_back(i);
          val.push_back(s.a[size_t(i)][size_t(j)]);
        }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    std::vector<double> obj = s.obj.empty() ? std::vector<double>(size_t(n), 0.0) : s.obj;
    ASSERT_EQ(ZLVcopylp(env, lp, n, m, s.objsen, obj.data(), s.rhs.data(), s.sense.data(),
                        beg.data(), cnt.data(), ind.data(), val.data(), s.lb.data(), s.ub.data(),
                        s.rng.empty() ? nullptr : s.rng.data()),
              0);
    if (!s.ctype.empty()) {
      ASSERT_EQ(ZLVcopyctype(env, lp, s.ctype.data()), 0);
    }
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  ZLVCHANNELptr results = nullptr, logc = nullptr;
};

constexpr double kInf = 1e20;

// Column violations at a given point: the reported maximum is never
// negative, its index names the column nearest to a finite bound, free
// columns never take part, and semi-continuous columns below their lower
// bound are measured against the nearer of 0 and the lower bound.
TEST_F(Quality, ColumnViolationsFollowTheSignedMaximum) {
  struct Case {
    const char *what;
    std::vector<double> lb, ub, x;
    std::string ctype;
    double total, max;
    int32_t index;
  };
  const std::vector<Case> cases = {
      {"feasible: nearest bound wins", {0, 0, 0}, {10, 10, 10}, {5, 9, 3}, "", 0, 0, 1},
      {"all free", {-kInf, -kInf}, {kInf, kInf}, {1e6, -3}, "", 0, 0, -1},
      {"upper and lower violated", {0, 2}, {1, 5}, {1.5, 0}, "", 2.5, 2, 1},
      {"lower violated, finite upper", {0}, {4}, {-1}, "", 1, 1, 0},
      {"semi-continuous between 0 and lb", {5}, {8}, {2}, "S", 2, 2, 0},
      {"semi-continuous near lb", {5}, {8}, {4}, "S", 1, 1, 0},
      {"semi-continuous below 0", {5}, {8}, {-1}, "S", 1, 1, 0},
      {"semi-continuous, infinite ub", {5}, {kInf}, {2}, "S", 0, 0, 0},
  };
  for (const Case &c : cases) {
    TinyLp s;
    s.lb = c.lb;
    s.ub = c.ub;
    s.sense = "L";
    s.rhs = {kInf / 10};
    s.a = {std::vector<double>(c.lb.size(), 1.0)};
    s.ctype = c.ctype;
    load(s);
    QualitySet q;
    ASSERT_EQ(quality_x_measures(env, lp, c.x.data(), &q), 0) << c.what;
    EXPECT_DOUBLE_EQ(q.viol.total, c.total) << c.what;
    EXPECT_DOUBLE_EQ(q.viol.max, c.max) << c.what;
    EXPECT_EQ(q.viol.index, c.index) << c.what;
    // Unscaled problem: the scaled forms equal the unscaled ones.
    EXPECT_DOUBLE_EQ(q.viol_scaled.max, q.viol.max) << c.what;
    EXPECT_DOUBLE_EQ(q.abs_scaled.total, q.abs.total) << c.what;
    ZLVfreeprob(env, &lp);
  }
}

// Row violations from the slacks of a given point (one column x with
// value 1 in every row, so the slack is rhs - 1, or 1 - rhs when ranged).
TEST_F(Quality, RowViolationsBySense) {
  struct Case {
    const char *what;
    char sense;
    double rhs, rng, total;
    double max;
  };
  const std::vector<Case> cases = {
      {"ranged, slack 4 over range 3", 'R', -3, 3, 1, 1},
      {"ranged, slack -1 against range 3", 'R', 2, 3, 1, 1},
      {"ranged, slack 2 inside range 3", 'R', -1, 3, 0, 0},
      {"equality, tiny slack counts", 'E', 1 + 1e-13, 0, 1e-13, 1e-13},
      {"G row with slack -2: feasible", 'G', -1, 0, 0, 0},
      {"L row with slack -1: violated", 'L', 0, 0, 1, 1},
  };
  for (const Case &c : cases) {
    TinyLp s;
    s.lb = {-kInf};
    s.ub = {kInf};
    s.sense = std::string(1, c.sense);
    s.rhs = {c.rhs};
    if (c.sense == 'R') s.rng = {c.rng};
    s.a = {{1.0}};
    load(s);
    const double x = 1.0;
    QualitySet q;
    ASSERT_EQ(quality_slack_measures(env, lp, &x, &q), 0) << c.what;
    EXPECT_NEAR(q.viol.total, c.total, 1e-15) << c.what;
    EXPECT_NEAR(q.viol.max, c.max, 1e-15) << c.what;
    EXPECT_EQ(q.viol.index, 0) << c.what;
    ZLVfreeprob(env, &lp);
  }
}

// A G row with negative slack adds nothing but may hold the index; the
// residual of a point is exact for its own slacks.
TEST_F(Quality, FeasibleRowsNameTheRowNearestToViolation) {
  TinyLp s;
  s.lb = {0, 0};
  s.ub = {kInf, kInf};
  s.sense = "GLG";
  s.rhs = {1, 10, 2};
  s.a = {{1, 1}, {1, 0}, {0, 1}};
  load(s);
  const double x[2] = {1, 2.5};  // slacks -2.5, 9, -0.5
  QualitySet q;
  ASSERT_EQ(quality_slack_measures(env, lp, x, &q), 0);
  EXPECT_EQ(q.viol.total, 0.0);
  EXPECT_EQ(q.viol.max, 0.0);
  EXPECT_EQ(q.viol.index, 2);
  EXPECT_EQ(q.abs.index, 1);
  QualityStat res, sres;
  ASSERT_EQ(quality_row_residual(env, lp, x, &res, &sres), 0);
  EXPECT_EQ(res.max, 0.0);
  EXPECT_EQ(res.index, 0);
}

// In a scaled problem whose rows are all equalities the scaled maximum of
// |slack| is 0 with index -1, while the unscaled maximum and the scaled
// total show the slacks; scaled violations divide by the row factors.
TEST_F(Quality, ScaledEqualityRowsHaveNoScaledSlackMaximum) {
  TinyLp s;
  s.lb = {0, 0};
  s.ub = {kInf, kInf};
  s.sense = "EE";
  s.rhs = {3000, 0.004};
  s.a = {{1000, 2000}, {0.001, 0.003}};
  load(s);
  load_scale(env, lp, 0);
  ASSERT_TRUE(ouris_is_scaled(lp));
  const double x[2] = {1, 1};  // slacks 0 and 0
  const double y[2] = {2, 1};  // slacks -1000 and -0.001
  QualitySet q;
  ASSERT_EQ(quality_slack_measures(env, lp, x, &q), 0);
  EXPECT_NEAR(q.abs.max, 0.0, 1e-9);
  ASSERT_EQ(quality_slack_measures(env, lp, y, &q), 0);
  EXPECT_NEAR(q.abs.max, 1000, 1e-9);
  EXPECT_EQ(q.abs.index, 0);
  EXPECT_EQ(q.abs_scaled.max, 0.0);
  EXPECT_EQ(q.abs_scaled.index, -1);
  EXPECT_GT(q.abs_scaled.total, 0.0);
  const LpData *d = lp->lpdata;
  EXPECT_NEAR(q.viol_scaled.total, 1000 / d->act_rowscale[0] + 0.001 / d->act_rowscale[1], 1e-9);
  // Residuals of a point are exact in both forms.
  QualityStat res, sres;
  ASSERT_EQ(quality_row_residual(env, lp, y, &res, &sres), 0);
  EXPECT_LT(res.max, 1e-9);
  EXPECT_LT(sres.max, 1e-9);
}

// Integrality: integer and semi-integer columns count, continuous and
// semi-continuous columns do not; a continuous problem has no measure.
TEST_F(Quality, IntegralityDistances) {
  TinyLp s;
  s.lb = {0, 0, 0, 0, 0};
  s.ub = {10, 10, 10, 10, 10};
  s.sense = "L";
  s.rhs = {100};
  s.a = {{1, 1, 1, 1, 1}};
  s.ctype = "ICSNI";
  load(s);
  const double x[5] = {2.7, 3.5, 4.5, 1.25, 2.5};
  QualityStat q;
  ASSERT_EQ(quality_integrality(env, lp, x, &q), 0);
  EXPECT_NEAR(q.total, 0.3 + 0.25 + 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(q.max, 0.5);
  EXPECT_EQ(q.index, 4);
  ZLVfreeprob(env, &lp);
  s.ctype.clear();
  load(s);
  EXPECT_EQ(quality_integrality(env, lp, x, &q), 3003);
  EXPECT_EQ(q.index, -1);
}

// The double and integer queries: availability, undefined ids, the tie
// rule of the combined maxima, pool member -1 and the empty pool.
TEST_F(Quality, IndicatorViolationsByRuleAndSense) {
  // x0 the indicator, x1 + x2 the linear part.
  TinyLp sp;
  sp.lb = {0, 0, 0};
  sp.ub = {1, 10, 10};
  sp.sense = "L";
  sp.rhs = {100};
  sp.a = {{0, 1, 1}};
  sp.ctype = {'B', 'C', 'C'};
  load(sp);
  const int ind[2] = {1, 2};
  const double val[2] = {1, 1};
  struct Case {
    int type;  // 1 on rule, 2 off rule, 3 both
    int complemented;
    char sense;
    double z, lhs, rhs, want;
  };
  const double t = 1e-6;
  const Case cases[] = {
      {1, 0, 'L', 1, 3, 2, 1},          // on and violated
      {1, 0, 'L', 0, 3, 2, 0},          // off: the on rule does not apply
      {1, 1, 'L', 0, 3, 2, 1},          // complemented: on at z = 0
      {1, 0, 'G', 1, 1, 2, 1},
      {1, 0, 'E', 1, 1.5, 2, 0.5},
      {2, 0, 'L', 0, 1, 2, 1 + t},      // off: must fail by the tolerance
      {2, 0, 'G', 0, 3, 2, 1 + t},
      {2, 0, 'L', 0, 3, 2, 0},          // off and failing: fine
      {3, 0, 'E', 0.5, 2, 2, t},        // both rules: the off rule replaces
      {3, 0, 'E', 0.5, 2.5, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << c.complemented << c.sense << " z=" << c.z
                                      << " lhs=" << c.lhs);
    if (ZLVgetnumindconstrs(env, lp) > 0) {
      ASSERT_EQ(ZLVdelindconstrs(env, lp, 0, ZLVgetnumindconstrs(env, lp) - 1), 0);
    }
    const int indcol = 0;
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddindconstraints(env, lp, 1, &c.type, &indcol, &c.complemented, 2, &c.rhs,
                                   &c.sense, &beg, ind, val, nullptr),
              0);
    const double x[3] = {c.z, c.lhs, 0};
    QualityStat q;
    ASSERT_EQ(quality_indicator_measures(env, lp, x, &q), 0);
    EXPECT_NEAR(q.max, c.want, 1e-12);
    EXPECT_NEAR(q.total, c.want, 1e-12);
    EXPECT_EQ(q.index, 0);
  }
  ASSERT_EQ(ZLVdelindconstrs(env, lp, 0, 0), 0);
  QualityStat q;
  const double x[3] = {1, 1, 1};
  ASSERT_EQ(quality_indicator_measures(env, lp, x, &q), 0);
  EXPECT_EQ(q.index, -1);
  EXPECT_EQ(q.max, 0.0);
}

TEST_F(Quality, QueriesCheckIdsAndAvailability) {
  TinyLp s;
  s.obj = {1, 1};
  s.lb = {0, 0};
  s.ub = {4, 4};
  s.sense = "G";
  s.rhs = {2};
  s.a = {{1, 1}};
  load(s);
  double v = -1;
  int32_t k = -9;
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 1, nullptr), 1217);
  EXPECT_EQ(quality_getdblquality(env, lp, nullptr, 1, nullptr), 1004);
  // Unscaled, so that the tie below is exact.
  ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_FALSE(ouris_is_scaled(lp));
  for (int id : {0, 20, 22, 60}) EXPECT_EQ(quality_getdblquality(env, lp, &v, id, nullptr), 1003) << id;
  for (int id : {3, 10, 39, 51}) EXPECT_EQ(quality_getintquality(env, lp, &k, id, nullptr), 1003) << id;
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 9, nullptr), 3003);
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 52, nullptr), 3003);
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 19, nullptr), 1223);
  // A point violating the row by 1 and column 1's bound by 1: a tie, and
  // the integer query names the column.
  const double x[2] = {-0.5, 5.0};  // row slack 2 - 4.5: G row satisfied
  const double y[2] = {0.0, 5.0};   // column 1 over by 1, row satisfied
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 1, y), 0);
  EXPECT_DOUBLE_EQ(v, 1.0);
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 3, x), 0);
  EXPECT_DOUBLE_EQ(v, 1.5);
  const double t[2] = {-1.0, 0.0};  // column 0 under by 1, row under by 3
  ASSERT_EQ(quality_getintquality(env, lp, &k, 1, t), 0);
  EXPECT_EQ(k, -1);  // row 0 strictly larger
  const double u[2] = {-1.0, 2.0};  // column 0 under by 1, row under by 1
  ASSERT_EQ(quality_getintquality(env, lp, &k, 1, u), 0);
  EXPECT_EQ(k, 0);
  // Pool member -1 is the plain query; the pool of an LP does not exist.
  double a = 0, b = 0;
  ASSERT_EQ(quality_getdblquality(env, lp, &a, 23, nullptr), 0);
  ASSERT_EQ(quality_getsolnpooldblquality(env, lp, -1, &b, 23), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(quality_getsolnpooldblquality(env, lp, 0, &b, 23), 3003);
}

// A solution the robust optimiser stored: the double queries of the bound
// violation take the columns alone, the integer query still compares the
// rows with the columns.
TEST_F(Quality, RobustSolutionBoundViolationIgnoresRows) {
  TinyLp s;
  s.obj = {1, 1};
  s.lb = {0, 0};
  s.ub = {4, 4};
  s.sense = "G";
  s.rhs = {2};
  s.a = {{1, 1}};
  load(s);
  ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  const double t[2] = {-1.0, 0.0};  // column 0 under by 1, row under by 3
  double v = -1;
  int32_t k = 0;
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 1, t), 0);
  EXPECT_DOUBLE_EQ(v, 3.0);
  ASSERT_NE(lp->solution, nullptr);
  lp->solution->method = 15;  // as the robust optimiser stores its point
  ASSERT_TRUE(ouris_has_robust_solution(lp));
  const struct {
    int id;
    double value;
  } cases[] = {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}};
  for (const auto &c : cases) {
    ASSERT_EQ(quality_getdblquality(env, lp, &v, c.id, t), 0) << c.id;
    EXPECT_DOUBLE_EQ(v, c.value) << c.id;
  }
  ASSERT_EQ(quality_getintquality(env, lp, &k, 1, t), 0);
  EXPECT_EQ(k, -1);
}

// A mixed-integer problem without incumbent: the double query works with a
// caller's x, the integer query does not, dual measures are refused and
// the condition statistics do not exist.
TEST_F(Quality, MetricsOfAnIncumbent) {
  // max x0 + x1 with x0 + x1 <= 1: the root is integral and gives the
  // incumbent.
  TinyLp s;
  s.objsen = -1;
  s.obj = {1, 1};
  s.lb = {0, 0};
  s.ub = {1, 1};
  s.sense = "L";
  s.rhs = {1};
  s.a = {{1, 1}};
  s.ctype = "BB";
  load(s);
  // The start-of-solve points and the feasibility sub-MIP before the root
  // LP would join the pool beside the incumbent.
  ASSERT_EQ(ZLVsetintparam(env, 2148, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1), 0);
  double values[26];
  int flags[10];
  ASSERT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 0);
  EXPECT_EQ(flags[0], 4);
  EXPECT_EQ(flags[4], 0);  // no incumbent yet
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 101);
  ASSERT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 0);
  EXPECT_EQ(flags[4], 1);
  EXPECT_DOUBLE_EQ(values[1], 1.0);    // objective
  EXPECT_DOUBLE_EQ(values[3], 1.0);    // largest |x|
  EXPECT_DOUBLE_EQ(values[11], 0.0);   // integral
  EXPECT_EQ(flags[3], 0);              // no indicator constraints
  EXPECT_EQ(flags[5], 0);              // no piecewise-linear constraints
  // The pool holds the incumbent alone.
  ASSERT_EQ(ZLVgetsolnpoolnumsolns(env, lp), 1);
  ASSERT_EQ(ZLVEgetqualitymetrics(env, lp, 0, values, flags), 0);
  EXPECT_DOUBLE_EQ(values[1], 1.0);
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, 1, values, flags), 1200);
}

TEST_F(Quality, MixedIntegerQueriesWithoutIncumbent) {
  TinyLp s;
  s.lb = {0, 0};
  s.ub = {4, 4};
  s.sense = "L";
  s.rhs = {3};
  s.a = {{1, 1}};
  s.ctype = "IC";
  load(s);
  const double x[2] = {1.5, 2.0};
  double v = -1;
  int32_t k = 0;
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 1, x), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 9, x), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
  EXPECT_EQ(quality_getintquality(env, lp, &k, 1, x), 1217);
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 1, nullptr), 1217);
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 5, x), 1017);
  EXPECT_EQ(quality_getdblquality(env, lp, &v, 52, nullptr), 1269);
  EXPECT_EQ(quality_getsolnpooldblquality(env, lp, 0, &v, 1), 3024);  // no pool before a run
}

// An optimal basis made of slacks only: both condition measures are 1; a
// fixed column whose reduced cost has the "wrong" sign is no violation.
TEST_F(Quality, SlackBasisConditionAndFixedColumns) {
  TinyLp s;
  s.obj = {1, 2, -1};
  s.lb = {0, 0, 1};
  s.ub = {kInf, kInf, 1};
  s.sense = "LG";
  s.rhs = {4, -5};
  s.a = {{1, 1, 0}, {1, -1, 0}};
  load(s);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(lp->solstat, 1);
  std::vector<int> cstat(3), rstat(2);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(rstat, (std::vector<int>{1, 1}));
  double kappa = 0, exact = 0, dual = -1;
  ASSERT_EQ(quality_getdblquality(env, lp, &kappa, 39, nullptr), 0);
  ASSERT_EQ(quality_getdblquality(env, lp, &exact, 51, nullptr), 0);
  EXPECT_DOUBLE_EQ(kappa, 1.0);
  EXPECT_DOUBLE_EQ(exact, 1.0);
  // Past its cap the estimate is infinite (1e75), not the cap.
  double capped = 0;
  ASSERT_EQ(quality_kappa_capped(env, lp, &capped, 0.5), 0);
  EXPECT_EQ(capped, 1e75);
  ASSERT_EQ(quality_getdblquality(env, lp, &dual, 5, nullptr), 0);
  EXPECT_EQ(dual, 0.0);
  QualitySet rc;
  ASSERT_EQ(quality_redcost_measures(env, lp, &rc), 0);
  EXPECT_DOUBLE_EQ(rc.abs.max, 2.0);
  EXPECT_EQ(rc.abs.index, 1);
  // A user stop during the solves stops the exact condition number.
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(env, &stop), 0);
  EXPECT_EQ(quality_exact_kappa(env, lp, &exact), 1268);
  EXPECT_EQ(exact, -1.0);
  ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
  // Without a factorisation there is no condition number.
  ZLVLP *plain = ZLVcloneprob(env, lp, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(quality_get_kappa(env, plain, &kappa), 1258);
  EXPECT_EQ(kappa, -1.0);
  ZLVfreeprob(env, &plain);
}

// Barrier solution without crossover: objectives, gap and complementarity
// describe the interior solution; there is no condition number.
TEST_F(Quality, BarrierMeasuresOnAfiro) {
  int st = 0;
  lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, -1);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  const double z = zelvo_test::known_optimum("netlib", "afiro");
  double p = 0, d = 0, gap = 1, comp = -1;
  ASSERT_EQ(quality_getdblquality(env, lp, &p, 42, nullptr), 0);
  ASSERT_EQ(quality_getdblquality(env, lp, &d, 41, nullptr), 0);
  ASSERT_EQ(quality_getdblquality(env, lp, &gap, 40, nullptr), 0);
  ASSERT_EQ(quality_getdblquality(env, lp, &comp, 21, nullptr), 0);
  EXPECT_NEAR(p, z, 1e-5 * std::fabs(z));
  EXPECT_NEAR(d, z, 1e-5 * std::fabs(z));
  EXPECT_NEAR(gap, p - d, 1e-9 * std::fabs(z));
  EXPECT_GE(comp, 0.0);
  EXPECT_LT(comp, 1e-4);
  double perr = -1;
  ASSERT_EQ(quality_normalized_errors(env, lp, &perr, nullptr), 0);
  EXPECT_LT(perr, 1e-6);
  Lines out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVEshowquality(env, lp, -1), 0);
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  ASSERT_EQ(out.lines.size(), 16u);
  EXPECT_EQ(out.lines[0].substr(0, 40), "Primal objective                        ");
  EXPECT_EQ(out.lines[15].substr(0, 40), "Dual normalized error (A'pi+rc=c) (Max) ");
}

// The dual measures of a quadratic program's interior-point solution take
// the quadratic objective into account: min x0^2 + x1^2 over x0 + x1 >= 2
// has x = (1, 1), pi = 2 and zero reduced costs, a dual residual
// c - d - A'pi + Qx = 0, a dual normalised error of 0, and primal and
// dual objectives 2 (the dual value 2 * 2 less half of x'Qx = 4).
TEST_F(Quality, DualMeasuresOfAQuadraticBarrierSolution) {
  TinyLp s;
  s.obj = {0, 0};
  s.lb = {0, 0};
  s.ub = {10, 10};
  s.sense = "G";
  s.rhs = {2};
  s.a = {{1, 1}};
  load(s);
  const double q[2] = {2, 2};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 4);
  ZLVsetintparam(env, ZLV_PARAM_BARCROSSALG, -1);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  QualityStat res{}, scaled{};
  ASSERT_EQ(quality_dual_residual(env, lp, &res, &scaled), 0);
  EXPECT_LT(res.max, 1e-6);
  EXPECT_LT(scaled.max, 1e-6);
  double perr = -1, derr = -1, gap = -1, p = 0, d = 0;
  ASSERT_EQ(quality_normalized_errors(env, lp, &perr, &derr), 0);
  EXPECT_LT(perr, 1e-6);
  EXPECT_LT(derr, 1e-6);
  ASSERT_EQ(quality_objective_gap(env, lp, &gap, &p, &d), 0);
  EXPECT_NEAR(p, 2, 1e-6);
  EXPECT_NEAR(d, 2, 1e-6);
  EXPECT_NEAR(gap, 0, 1e-6);
}

// A QP solved by the primal quadratic simplex: the condition of its basis
// is that of the factored basis of its KKT working problem.
TEST_F(Quality, ConditionOfAQuadraticSimplexBasis) {
  TinyLp s;
  s.obj = {-1, -1};
  s.lb = {0, 0};
  s.ub = {10, 10};
  s.sense = "L";
  s.rhs = {3};
  s.a = {{1, 2}};
  load(s);
  const double q[2] = {2, 4};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 1);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double est = -1, exact = -1;
  ASSERT_EQ(ZLVgetdblquality(env, lp, &est, ZLV_QUAL_KAPPA_ESTIMATE), 0);
  EXPECT_GE(est, 1.0);
  EXPECT_LT(est, 1e75);
  ASSERT_EQ(ZLVgetdblquality(env, lp, &exact, ZLV_QUAL_KAPPA_EXACT), 0);
  EXPECT_GE(exact, 1.0);
}

// The report of a basic afiro solution, line by line: no infeasibilities,
// then the residuals, the largest values and the condition number; the
// listings stay silent.
TEST_F(Quality, ReportOfABasicAfiroSolution) {
  int st = 0;
  lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  Lines out, log;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, logc, &log, Lines::collect), 0);
  ASSERT_EQ(ZLVEshowquality(env, lp, -1), 0);
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  ZLVdelfuncdest(env, logc, &log, Lines::collect);
  EXPECT_TRUE(log.lines.empty());
  const bool scaled = ouris_is_scaled(lp) != 0;
  const std::string u = scaled ? "Max. unscaled (scaled) " : "Maximum ";
  std::vector<std::string> labels = {
      "There are no bound infeasibilities.\n",
      "There are no reduced-cost infeasibilities.\n",
      scaled ? "Max. unscaled (scaled) Ax-b resid.          = " : "Maximum Ax-b residual              = ",
      scaled ? "Max. unscaled (scaled) c-B'pi resid.        = " : "Maximum c-B'pi residual            = ",
      scaled ? "Max. unscaled (scaled) |x|                  = 500 (" : "Maximum |x|                        = 500\n",
      scaled ? "Max. unscaled (scaled) |slack|              = 500 (" : "Maximum |slack|                    = 500\n",
      scaled ? "Max. unscaled (scaled) |pi|                 = 0.942857 (" : "Maximum |pi|                       = 0.942857\n",
      scaled ? "Max. unscaled (scaled) |red-cost|           = 10 (" : "Maximum |red-cost|                 = 10\n",
      scaled ? "Condition number of scaled basis            = " : "Condition number of unscaled basis = ",
  };
  ASSERT_EQ(out.lines.size(), labels.size());
  for (size_t k = 0; k < labels.size(); ++k)
    EXPECT_EQ(out.lines[k].substr(0, labels[k].size()), labels[k]) << k;
  // The residual lines report tiny values; the condition line one decimal.
  EXPECT_LT(std::stod(out.lines[2].substr(labels[2].size())), 1e-9);
  EXPECT_LT(std::stod(out.lines[3].substr(labels[3].size())), 1e-9);
  double kappa = 0;
  ASSERT_EQ(quality_get_kappa(env, lp, &kappa), 0);
  char want[64];
  std::snprintf(want, sizeof want, "%.1e\n", kappa);
  EXPECT_EQ(out.lines[8].substr(labels[8].size()), want);
}

// Report kinds and failures: an all-equality problem prints no |slack|
// line; a problem without solution gives 1217; a MIP without incumbent
// says so and succeeds; a bad handle gives 1002.
TEST_F(Quality, ReportVariants) {
  TinyLp s;
  s.obj = {1, 1};
  s.lb = {0, 0};
  s.ub = {kInf, kInf};
  s.sense = "E";
  s.rhs = {2};
  s.a = {{1, 2}};
  load(s);
  EXPECT_EQ(quality_show(env, lp, -1), 1217);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  Lines out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(quality_show(env, lp, -1), 0);
  for (const std::string &l : out.lines) EXPECT_EQ(l.find("|slack|"), std::string::npos) << l;
  EXPECT_EQ(out.lines.size(), 8u);
  out.lines.clear();
  ASSERT_EQ(ZLVchgctype(env, lp, 1, std::vector<int>{0}.data(), "I"), 0);
  ASSERT_EQ(quality_show(env, lp, -1), 0);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], "No incumbent solution exists.\n");
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  EXPECT_EQ(ZLVEshowquality(nullptr, lp, -1), 1002);
  EXPECT_EQ(ZLVEshowquality(env, nullptr, -1), 1009);
}

// The listing of an infeasible basic solution (a start basis kept by an
// iteration limit of 0): basic columns under their default or own names,
// a name of 22 characters or more followed by one blank, rows with their
// label; the report then gives the largest infeasibility.
TEST_F(Quality, ListingOfAnInfeasibleBasis) {
  TinyLp s;
  s.obj = std::vector<double>(25, 1.0);
  s.lb = std::vector<double>(25, 0.0);
  s.ub = std::vector<double>(25, 10.0);
  s.sense = "EEG";
  s.rhs = {-1, -2, 3};
  s.a.assign(3, std::vector<double>(25, 0.0));
  s.a[0][24] = 1;  // x25 = -1
  s.a[1][0] = 1;   // x1 = -2
  s.a[2][1] = 1;   // x2 >= 3, x2 at its lower bound 0
  load(s);
  ASSERT_EQ(ZLVchgname(env, lp, 'c', 0, "column_name_over_22_chars"), 0);
  std::vector<int> cstat(25, 0), rstat = {0, 0, 1};
  cstat[0] = cstat[24] = 1;
  ASSERT_EQ(ZLVcopybase(env, lp, cstat.data(), rstat.data()), 0);
  ZLVsetintparam(env, ZLV_PARAM_ITLIM, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  Lines out, log;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, logc, &log, Lines::collect), 0);
  ASSERT_EQ(ZLVEshowquality(env, lp, -1), 0);
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  ZLVdelfuncdest(env, logc, &log, Lines::collect);
  ASSERT_GE(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "Bound infeasibilities:\n");
  EXPECT_EQ(log.lines[1], "column_name_over_22_chars = 2.00000e+00\n");
  EXPECT_EQ(log.lines[2], "x25" + std::string(19, ' ') + "= 1.00000e+00\n");
  EXPECT_EQ(log.lines[3], "slack c3" + std::string(20, ' ') + "= 3.00000e+00\n");
  ASSERT_GE(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].find("There are no bound infeasibilities."), std::string::npos);
  bool found = false;
  for (const std::string &l : out.lines) found |= l == "Maximum bound infeasibility        = 3\n";
  EXPECT_TRUE(found);
  double v = 0;
  int32_t k = 0;
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 1, nullptr), 0);
  EXPECT_DOUBLE_EQ(v, 3.0);
  ASSERT_EQ(quality_getintquality(env, lp, &k, 1, nullptr), 0);
  EXPECT_EQ(k, -3);

  // The metrics print the same listing, on the results channel.
  Lines mout, mlog;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &mout, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, logc, &mlog, Lines::collect), 0);
  double values[26];
  int flags[10];
  ASSERT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 0);
  ZLVdelfuncdest(env, results, &mout, Lines::collect);
  ZLVdelfuncdest(env, logc, &mlog, Lines::collect);
  EXPECT_EQ(flags[0], 1);
  EXPECT_TRUE(mlog.lines.empty());
  ASSERT_GE(mout.lines.size(), 4u);
  EXPECT_EQ(mout.lines[0], "Bound infeasibilities:\n");
  EXPECT_EQ(mout.lines[3], "slack c3" + std::string(20, ' ') + "= 3.00000e+00\n");
}

// The quality metrics of a basic afiro solution: the basis report's flags
// and values agree with the single queries.
TEST_F(Quality, MetricsOfABasicSolution) {
  int st = 0;
  lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  double values[26];
  int flags[10];
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 1217);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 0);
  const bool scaled = ouris_is_scaled(lp) != 0;
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], scaled ? 1 : 0);
  EXPECT_EQ(flags[2], 0);  // no primal infeasibility
  EXPECT_EQ(flags[4], 1);
  EXPECT_EQ(flags[6], 1);  // Ax-b residual measured
  EXPECT_EQ(flags[7], 1);  // c-B'pi residual measured
  EXPECT_EQ(flags[9], 1);
  double v = 0;
  for (auto [at, id] : {std::pair{4, 11}, {6, 15}, {8, 23}, {10, 27}, {12, 25}, {14, 29}, {16, 39}}) {
    ASSERT_EQ(quality_getdblquality(env, lp, &v, id, nullptr), 0);
    EXPECT_EQ(values[at], v) << id;
  }
  // A scaled value of a problem not held scaled reads -1.
  if (!scaled) {
    EXPECT_EQ(values[9], -1.0);
  }
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, -1, nullptr, flags), 1004);
}

// The report of a feasibility-relaxation result, over an optimal solution
// marked as the relaxation's: the residual is measured and reported.
TEST_F(Quality, MetricsOfAFeasibilityRelaxationResult) {
  TinyLp s;
  s.obj = {1, 1};
  s.lb = {0, 0};
  s.ub = {4, 4};
  s.sense = "G";
  s.rhs = {5};
  s.a = {{1, 2}};
  load(s);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  const int32_t method = lp->solution->method;
  lp->solution->method = 11;
  ASSERT_TRUE(ouris_has_feasopt_result(lp));
  double values[26];
  int flags[10];
  const int st = ZLVEgetqualitymetrics(env, lp, -1, values, flags);
  double res = 0, xmax = 0;
  EXPECT_EQ(quality_getdblquality(env, lp, &res, 11, nullptr), 0);
  EXPECT_EQ(quality_getdblquality(env, lp, &xmax, 23, nullptr), 0);
  lp->solution->method = method;
  ASSERT_EQ(st, 0);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[2], 0);  // no bound infeasibility
  EXPECT_EQ(flags[3], 1);  // Ax-b residual measured
  EXPECT_EQ(values[2], res);
  EXPECT_EQ(values[4], xmax);
  EXPECT_EQ(values[4], 2.5);
}

// A primal feasible slack basis that is not optimal (iteration limit 0):
// the reduced costs of the columns at their lower bounds have the wrong
// sign, which the dual queries, the listing and the report show.
TEST_F(Quality, DualInfeasibleBasis) {
  TinyLp s;
  s.obj = {-1, -2};
  s.lb = {0, 0};
  s.ub = {10, 10};
  s.sense = "L";
  s.rhs = {4};
  s.a = {{1, 1}};
  load(s);
  ZLVsetintparam(env, ZLV_PARAM_ITLIM, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  double v = 0;
  int32_t k = 0;
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 5, nullptr), 0);
  EXPECT_DOUBLE_EQ(v, 2.0);
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 7, nullptr), 0);
  EXPECT_DOUBLE_EQ(v, 3.0);
  ASSERT_EQ(quality_getintquality(env, lp, &k, 5, nullptr), 0);
  EXPECT_EQ(k, 1);
  ASSERT_EQ(quality_getdblquality(env, lp, &v, 1, nullptr), 0);
  EXPECT_EQ(v, 0.0);
  Lines out, log;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, logc, &log, Lines::collect), 0);
  ASSERT_EQ(ZLVEshowquality(env, lp, -1), 0);
  ZLVdelfuncdest(env, results, &out, Lines::collect);
  ZLVdelfuncdest(env, logc, &log, Lines::collect);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Reduced-cost infeasibilities:\n");
  EXPECT_EQ(log.lines[1], "x1" + std::string(20, ' ') + "= 1.00000e+00\n");
  EXPECT_EQ(log.lines[2], "x2" + std::string(20, ' ') + "= 2.00000e+00\n");
  ASSERT_GE(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0], "There are no bound infeasibilities.\n");
  EXPECT_EQ(out.lines[1], "Maximum reduced-cost infeasibility = 2\n");
}

}  // namespace

// The dual sign violations of a QP solved by the quadratic simplex, at
// points along its path (stopped by the iteration limit) and at the
// optimum: a boxed column is judged by where x lies and the ranged row
// -1 <= x0 + x1 + x2 <= 3 by where its slack lies in [0, 4], not by basis
// statuses. After two iterations x1 is basic but reports d1 = -2 between
// its bounds; at the optimum the slack is at its upper end with pi = -1,
// which is no violation.
TEST_F(Quality, DualViolationsOfAQuadraticSimplexPoint) {
  struct Case {
    int itlim;
    double x1, dj1, slack, pi;      // the point reached
    double rc_max, pi_max;          // its sign violations
    int rc_index, pi_index;
  };
  const Case cases[] = {
      {0, 0, 2, 0, -6, 0, 6, -1, 0},    // slack at its lower end, pi < 0
      {1, 0, -4, 3, 0, 4, 0, 1, -1},    // x1 at its lower bound, d1 < 0
      {2, 1, -2, 4, 0, 2, 0, 1, -1},    // x1 between its bounds, basic
      {100, 1.5, 0, 4, -1, 0, 0, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.itlim);
    TinyLp s;
    s.obj = {-4, -4, 1};
    s.lb = {0, 0, 0};
    s.ub = {10, 10, 5};
    s.sense = "R";
    s.rhs = {-1};
    s.rng = {4};
    s.a = {{1, 1, 1}};
    load(s);
    const double q[3] = {2, 2, 2};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 1);
    ZLVsetintparam(env, ZLV_PARAM_ITLIM, c.itlim);
    ASSERT_EQ(ZLVqpopt(env, lp), 0);
    ASSERT_TRUE(ouris_has_qp_simplex_solution(lp));
    double x[3], pi[1], sl[1], dj[3];
    ASSERT_EQ(ZLVsolution(env, lp, nullptr, nullptr, x, pi, sl, dj), 0);
    ASSERT_NEAR(x[1], c.x1, 1e-9);
    ASSERT_NEAR(dj[1], c.dj1, 1e-9);
    ASSERT_NEAR(sl[0], c.slack, 1e-9);
    ASSERT_NEAR(pi[0], c.pi, 1e-9);
    QualitySet rc{}, pq{};
    ASSERT_EQ(quality_redcost_measures(env, lp, &rc), 0);
    ASSERT_EQ(quality_pi_measures(env, lp, &pq), 0);
    EXPECT_NEAR(rc.viol.max, c.rc_max, 1e-9);
    EXPECT_EQ(rc.viol.index, c.rc_index);
    EXPECT_NEAR(pq.viol.max, c.pi_max, 1e-9);
    EXPECT_EQ(pq.viol.index, c.pi_index);
    ZLVfreeprob(env, &lp);
  }
}

// A QP simplex optimum whose KKT working problem stays scaled: the scaled
// outputs come from the working problem, their indices name the QP's own
// columns and rows, and ranges outside the working problem are refused.
TEST_F(Quality, ScaledOutputsOfAQuadraticSimplexPointComeFromItsKktProblem) {
  TinyLp s;
  s.obj = {-400, -3, 1};
  s.lb = {0, 0, 0};
  s.ub = {10, kInf, 5};
  s.sense = "LG";
  s.rhs = {2000, 0.001};
  s.a = {{1000, 1, 0}, {0.001, 0, 0.002}};
  load(s);
  const double q[3] = {200, 2, 0.02};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 1);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ASSERT_TRUE(ouris_has_qp_simplex_solution(lp));
  ZLVLP *kkt = lp->qpdata->kkt;
  ASSERT_NE(kkt, nullptr);
  ASSERT_TRUE(ouris_is_scaled(kkt));
  const double *kc = kkt->lpdata->act_colscale;
  const int n = 3, m = 2;
  double x[3], pi[2], sl[2], dj[3];
  ASSERT_EQ(ZLVsolution(env, lp, nullptr, nullptr, x, pi, sl, dj), 0);
  // The working problem's scaled values, from the QP's point.
  auto max_of = [](const double *v, const double *c, int k, int *at) {
    double best = -1;
    for (int j = 0; j < k; ++j)
      if (std::fabs(v[j] * c[j]) > best) best = std::fabs(v[j] * c[j]), *at = j;
    return best;
  };
  int xa = -1, sa = -1, da = -1;
  const double xmax = max_of(x, kc, n, &xa), smax = max_of(sl, kc + n, m, &sa);
  const double dmax = max_of(dj, kc + n + 2 * m, n, &da);
  ASSERT_GT(std::fabs(kc[0] - 1.0), 1e-3);  // the working problem's scaling is not the identity
  QualitySet xs{}, ss{}, rc{}, pq{};
  ASSERT_EQ(quality_x_measures(env, lp, nullptr, &xs), 0);
  ASSERT_EQ(quality_slack_measures(env, lp, nullptr, &ss), 0);
  ASSERT_EQ(quality_redcost_measures(env, lp, &rc), 0);
  ASSERT_EQ(quality_pi_measures(env, lp, &pq), 0);
  EXPECT_NEAR(xs.abs_scaled.max, xmax, 1e-9 * (1 + xmax));
  EXPECT_EQ(xs.abs_scaled.index, xa);
  EXPECT_NEAR(ss.abs_scaled.max, smax, 1e-9 * (1 + smax));
  EXPECT_EQ(ss.abs_scaled.index, sa);
  EXPECT_NEAR(rc.abs_scaled.max, dmax, 1e-9 * (1 + dmax));
  EXPECT_EQ(rc.abs_scaled.index, da);
  EXPECT_GE(pq.abs_scaled.index, 0);
  EXPECT_LT(pq.abs_scaled.index, m);
  EXPECT_LE(xs.viol_scaled.max, 1e-9);
  EXPECT_LE(ss.viol_scaled.max, 1e-9);
  EXPECT_LE(rc.viol_scaled.max, 1e-9);
  EXPECT_LE(pq.viol_scaled.max, 1e-9);
  QualityStat pr{}, prs{}, dr{}, drs{};
  ASSERT_EQ(quality_row_residual(env, lp, nullptr, &pr, &prs), 0);
  ASSERT_EQ(quality_dual_residual(env, lp, &dr, &drs), 0);
  EXPECT_LE(prs.max, 1e-9);
  EXPECT_GE(prs.index, 0);
  EXPECT_LT(prs.index, m);
  EXPECT_LE(drs.max, 1e-9);
  EXPECT_GE(drs.index, -m);
  EXPECT_LT(drs.index, n);
  // A caller's x is measured on the QP itself.
  QualitySet given{};
  ASSERT_EQ(quality_x_measures(env, lp, x, &given), 0);
  const double ones[3] = {1, 1, 1};
  const double *qc = ouris_is_scaled(lp) ? lp->lpdata->act_colscale : ones;
  EXPECT_NEAR(given.abs_scaled.max, max_of(x, qc, n, &xa), 1e-9 * (1 + xmax));
  const int W = kkt->lpdata->cols;
  QualityStat a{}, v{};
  EXPECT_EQ(quality_work_bound_measures(env, kkt, 0, W, &a, &v), 1200);
  EXPECT_EQ(quality_work_residual(env, kkt, -1, 0, 0, W - 1, &a), 1200);
  EXPECT_EQ(quality_work_dual_measures(env, kkt, 0, W - 1, 1, &a, &v), 1200);
  ZLVfreeprob(env, &lp);
}
