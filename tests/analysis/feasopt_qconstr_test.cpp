// Feasibility relaxation of quadratic constraints: the disc x^2 + y^2 <= 1
// against the hard row x + y >= 3. The least relaxation of the disc is
// 3.5 (x = y = 1.5, x^2 + y^2 = 4.5); the constraint is given back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "analysis/quiet_env.h"

namespace {

struct Env : analysis_test::QuietEnv {
  Env() : QuietEnv("qrelax") {}
};

// min c x   r0: x + y >= 3   q0: x^2 + y^2 <= 1 (or -x^2 - y^2 >= -1);
// x, y in [0, 10], integer when asked.
void load_disc(Env &e, double cx, bool integer, char qsense) {
  const double obj[2] = {cx, 0}, lb[2] = {0, 0}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, integer ? "II" : nullptr, nullptr), 0);
  const double rhs = 3;
  const char sense = 'G';
  const int beg = 0, ind[2] = {0, 1};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  const int qr[2] = {0, 1}, qc[2] = {0, 1};
  const double s = qsense == 'G' ? -1.0 : 1.0;
  const double qv[2] = {s, s};
  ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 0, 2, s, qsense, nullptr, nullptr, qr, qc, qv, "disc"), 0);
}

struct QShape {
  int cols, rows, type, nq, lincnt;
  ZLVNNZ quadcnt;
  double rhs;
  char sense;
  std::vector<int> qrow, qcol;
  std::vector<double> qval;
};

QShape qshape(Env &e) {
  QShape s{};
  s.cols = ZLVgetnumcols(e.env, e.lp);
  s.rows = ZLVgetnumrows(e.env, e.lp);
  s.type = ZLVgetprobtype(e.env, e.lp);
  s.nq = ZLVgetnumqconstrs(e.env, e.lp);
  s.qrow.resize(8);
  s.qcol.resize(8);
  s.qval.resize(8);
  int lind[8], lsur = 0;
  double lval[8];
  ZLVNNZ qsur = 0;
  EXPECT_EQ(ZLVgetqconstr(e.env, e.lp, &s.lincnt, &s.quadcnt, &s.rhs, &s.sense, lind, lval, 8, &lsur,
                          s.qrow.data(), s.qcol.data(), s.qval.data(), 8, &qsur, 0),
            0);
  s.qrow.resize(size_t(s.quadcnt));
  s.qcol.resize(size_t(s.quadcnt));
  s.qval.resize(size_t(s.quadcnt));
  return s;
}

void expect_same(const QShape &a, const QShape &b) {
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.nq, b.nq);
  EXPECT_EQ(a.lincnt, b.lincnt);
  EXPECT_EQ(a.quadcnt, b.quadcnt);
  EXPECT_EQ(a.rhs, b.rhs);
  EXPECT_EQ(a.sense, b.sense);
  EXPECT_EQ(a.qrow, b.qrow);
  EXPECT_EQ(a.qcol, b.qcol);
  EXPECT_EQ(a.qval, b.qval);
}

struct QCase {
  int mode;
  bool integer;
  char qsense;
  double qpref;
  double rowpref;
  double cx;         // objective coefficient of x
  int status;
  double objective;  // the phase-I measure, or the given objective after phase II
  double x0, x1;     // the relaxed point
  double tol;
};

TEST(FeasoptQconstr, PreferenceRelaxesTheConstraint) {
  const QCase cases[] = {
      // 3.5 priced 1/q.
      {0, false, 'L', 1.0, 0, 0.0, 14, 3.5, 1.5, 1.5, 1e-5},
      {0, false, 'L', 2.0, 0, 0.0, 14, 1.75, 1.5, 1.5, 1e-5},
      // A costly row relaxation (weight 1e7) puts 3.5 within the window in
      // which the point is checked against the given problem: the violated
      // disc keeps it from passing as feasible.
      {0, false, 'L', 1.0, 1e-7, 0.0, 14, 3.5, 1.5, 1.5, 1e-5},
      // Sense 'G': the column enters with +1.
      {0, false, 'G', 1.0, 0, 0.0, 14, 3.5, 1.5, 1.5, 1e-5},
      // Squares: 1/2 * 3.5^2.
      {4, false, 'L', 1.0, 0, 0.0, 18, 6.125, 1.5, 1.5, 1e-4},
      // Phase II keeps the disc at radius^2 4.5 (plus twice the
      // tolerance): x + y = 3 leaves only x = y = 1.5 within 1e-3.
      {1, false, 'L', 1.0, 0, 1.0, 15, 1.5, 1.5, 1.5, 2e-3},
      // Integer points: x + y >= 3 reaches the disc at least at (1, 2) or
      // (2, 1), 5 - 1 = 4.
      {0, true, 'L', 1.0, 0, 0.0, 120, 4.0, -1, -1, 1e-5},
      // Phase II among those two: min x at (1, 2).
      {1, true, 'L', 1.0, 0, 1.0, 121, 1.0, 1, 2, 1e-5},
      // One violated item.
      {2, false, 'L', 1.0, 0, 0.0, 16, 1.0, -1, -1, 1e-6},
  };
  for (const QCase &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " sense " + c.qsense + " q " +
                 std::to_string(c.qpref) + (c.integer ? " MIQCP" : " QCP"));
    Env e;
    load_disc(e, c.cx, c.integer, c.qsense);
    const QShape before = qshape(e);
    ASSERT_EQ(before.type, c.integer ? 11 : 10);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_FEASOPTMODE, c.mode), 0);
    const double rhspref = c.rowpref, qpref = c.qpref;
    ASSERT_EQ(ZLVEfeasopt(e.env, e.lp, &rhspref, nullptr, nullptr, nullptr, &qpref), 0);
    const int stat = ZLVgetstat(e.env, e.lp);
    // Phase II works in a sliver of width about 1e-6 around the point; a
    // barrier that stops there with a feasible point (status 6) gives the
    // feasible entry instead.
    if (c.mode == 1 && !c.integer) EXPECT_TRUE(stat == 15 || stat == 14) << stat;
    else EXPECT_EQ(stat, c.status);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    EXPECT_NEAR(z, c.objective, c.tol);
    double x[2] = {0, 0};
    ASSERT_EQ(ZLVgetx(e.env, e.lp, x, 0, 1), 0);
    EXPECT_GE(x[0] + x[1], 3 - 1e-6);
    if (c.x0 >= 0) {
      EXPECT_NEAR(x[0], c.x0, c.tol);
      EXPECT_NEAR(x[1], c.x1, c.tol);
    } else if (c.integer) {
      EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], 5.0, 1e-5);
    }
    // A relaxed barrier point has no statuses: its values are the start.
    if (!c.integer && (stat == 14 || stat == 16 || stat == 18)) {
      const BasisRecord *b = e.lp->basis;
      ASSERT_TRUE(b != nullptr && b->x != nullptr);
      EXPECT_EQ(b->cstat, nullptr);
      if (e.lp->lpdata->act_colscale == nullptr) {
        EXPECT_DOUBLE_EQ(b->x[0], x[0]);
        EXPECT_DOUBLE_EQ(b->x[1], x[1]);
      }
    }
    expect_same(before, qshape(e));
  }
}

TEST(FeasoptQconstr, NonPositivePreferenceKeepsItHard) {
  // The only relaxable item is the row; the disc stays hard, so x + y
  // reaches at most sqrt 2 and the row is short by 3 - sqrt 2.
  for (double q : {0.0, -1.0}) {
    SCOPED_TRACE(q);
    Env e;
    load_disc(e, 0.0, false, 'L');
    const QShape before = qshape(e);
    const double rhspref = 1;
    ASSERT_EQ(ZLVEfeasopt(e.env, e.lp, &rhspref, nullptr, nullptr, nullptr, &q), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 14);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    EXPECT_NEAR(z, 3 - std::sqrt(2.0), 1e-5);
    expect_same(before, qshape(e));
  }
}

TEST(FeasoptQconstr, GroupMembers) {
  struct GroupCase {
    const char *name;
    int members;
    int ind[2];
    char kind[2];
    double pref;
    double objective;
  };
  const GroupCase cases[] = {
      // The disc alone: 3.5 priced 1 / 0.5.
      {"disc", 1, {0, 0}, {4, 0}, 0.5, 7.0},
      // Row and disc together: at x + y = s the cost is 3 - s for the row
      // and s^2 / 2 - 1 for the disc, least at s = sqrt 2.
      {"row and disc", 2, {0, 0}, {3, 4}, 1.0, 3 - std::sqrt(2.0)},
  };
  for (const GroupCase &c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    load_disc(e, 0.0, false, 'L');
    const QShape before = qshape(e);
    const int gbeg = 0;
    ASSERT_EQ(ZLVfeasoptext(e.env, e.lp, 1, c.members, &c.pref, &gbeg, c.ind, c.kind), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 14);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    EXPECT_NEAR(z, c.objective, 1e-5);
    expect_same(before, qshape(e));
  }
}

TEST(FeasoptQconstr, BadPreferencesAndMembersRefused) {
  Env e;
  load_disc(e, 0.0, false, 'L');
  const QShape before = qshape(e);
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_DATACHECK, 1), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[2] = {nan, HUGE_VAL};
  const int codes[2] = {1225, 1233};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(bad[k]);
    EXPECT_EQ(ZLVEfeasopt(e.env, e.lp, nullptr, nullptr, nullptr, nullptr, &bad[k]), codes[k]);
    expect_same(before, qshape(e));
  }
  // Kind-4 members name quadratic constraints: index 1 does not exist, and
  // no constraint may be named twice.
  const double pref = 1;
  const int gbeg = 0;
  const char kinds[2] = {4, 4};
  const int far[1] = {1}, twice[2] = {0, 0}, negative[1] = {-1};
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 1, &pref, &gbeg, far, kinds), 1200);
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 1, &pref, &gbeg, negative, kinds), 1200);
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, &pref, &gbeg, twice, kinds), 1222);
  expect_same(before, qshape(e));
}

}  // namespace
