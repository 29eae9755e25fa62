// Directions and distances of the ratio queries, case by case, on two
// tiny LPs whose answers are worked by hand: the primal test of every
// nonbasic status of structural columns and of the logicals of an 'L' and
// a 'G' row, and the dual test of basic structural and logical columns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"

namespace {

constexpr int kNone = 2100000000;
constexpr double kBig = 1e20;

// The primal problem (zero costs, so only bounds decide):
//  r0 'L':  x0 - x1 + x2 + y0 <= 10     (logical s0, coefficient +1)
//  r1 'G':  x0 - x1 + x2 + y1 >= 2      (logical s1, coefficient -1)
//  0 <= x0 <= 12, -12 <= x1 <= 0, x2 free, y0 >= 0, y1 <= 4.
// Basis y0, y1; x0 at 0, x1 at its upper bound 0, x2 free at 0, so that
// y0 = 10 - (x0 - x1 + x2) - s0 and y1 = 2 - (x0 - x1 + x2) + s1.
constexpr int X0 = 0, X1 = 1, X2 = 2, Y0 = 3, Y1 = 4;

struct Lp {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Lp(int n, const double *obj, const double *rhs, const char *sense, const std::vector<int> &beg,
     const std::vector<int> &cnt, const std::vector<int> &ind, const std::vector<double> &val,
     const double *lb, const double *ub) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "ratios");
    EXPECT_EQ(ZLVcopylp(env, lp, n, 2, 1, obj, rhs, sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb, ub, nullptr),
              0);
  }
  ~Lp() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int32_t *stat() const { return solution_colstat(lp->solution); }
  int32_t head(int32_t r) const { return solution_head(lp->solution)[r]; }
};

Lp primal_lp() {
  const double obj[5] = {0, 0, 0, 0, 0}, rhs[2] = {10, 2};
  const double lb[5] = {0, -12, -kBig, 0, -kBig}, ub[5] = {12, 0, kBig, kBig, 4};
  return Lp(5, obj, rhs, "LG", {0, 2, 4, 6, 7}, {2, 2, 2, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1},
            {1, 1, -1, -1, 1, 1, 1, 1}, lb, ub);
}

// What a test of a tested column moving one way gives: the ratio, the
// leaving structural column (-1: the tested column itself reaches its
// bound), its leaving status and the test's status.
struct Move {
  double ratio;
  int leave;
  int leave_stat;
  int stat;
};

struct PrimalCase {
  const char *what;
  int var;        // structural j or row code -i-1
  int status;     // nonbasic status to put the column in
  bool listed;    // status 3 with a superbasic value
  double value;   // that value
  Move down, up;
};

TEST(RatioDirections, PrimalTestOfEveryNonbasicStatus) {
  constexpr int U = 2;
  const PrimalCase cases[] = {
      // Structural columns move in their own directions.
      {"x0 at lower", X0, 0, false, 0, {0, -1, 0, 0}, {10, Y0, 0, 0}},
      {"x0 superbasic at 3", X0, 3, true, 3, {3, -1, 0, 0}, {7, Y0, 0, 0}},
      {"x1 at upper", X1, U, false, 0, {10, Y0, 0, 0}, {0, -1, U, 0}},
      {"x2 free", X2, 3, false, 0, {2, Y1, U, 0}, {10, Y0, 0, 0}},
      // The logical of the 'L' row rises as the row's activity falls: its
      // down is its own increase, its up its own decrease.
      {"s0 at lower", -1, 0, false, 0, {10, Y0, 0, 0}, {0, -1, 0, 0}},
      {"s0 superbasic at 4", -1, 3, true, 4, {6, Y0, 0, 0}, {4, -1, 0, 0}},
      {"s0 free", -1, 3, false, 0, {10, Y0, 0, 0}, {1e75, -1, 0, 2}},
      {"s0 at upper", -1, U, false, 0, {10, Y0, 0, 0}, {0, -1, 0, 0}},
      // The logical of the 'G' row moves with the row's activity.
      {"s1 at lower", -2, 0, false, 0, {0, -1, 0, 0}, {2, Y1, U, 0}},
      {"s1 superbasic at 1", -2, 3, true, 1, {1, -1, 0, 0}, {1, Y1, U, 0}},
      {"s1 free", -2, 3, false, 0, {1e75, -1, 0, 2}, {2, Y1, U, 0}},
      {"s1 at upper", -2, U, false, 0, {1e75, -1, 0, 2}, {2, Y1, U, 0}},
  };
  for (const PrimalCase &c : cases) {
    SCOPED_TRACE(c.what);
    Lp p = primal_lp();
    const int cstat[5] = {0, U, 3, 1, 1}, rstat[2] = {0, 0};
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    ASSERT_EQ(pivot_setup_scaled(p.env, p.lp, 1, 0), 0);
    const int32_t j = c.var >= 0 ? c.var : pivot_row_column(p.env, p.lp, -c.var - 1);
    ASSERT_GE(j, 0);
    if (c.listed) {
      const int32_t v = c.var;
      ASSERT_EQ(superbas_install_values(p.env, p.lp, 1, &v, &c.value), 0);
    } else {
      p.stat()[j] = c.status;
    }
    double down = -1, up = -1;
    int dl = -7, ul = -7, dls = -7, uls = -7, ds = -7, us = -7;
    pivot_column_ratio(p.env, p.lp, &j, 1, &down, &up, &dl, &ul, &dls, &uls, &ds, &us);
    auto check = [&](const char *side, const Move &m, double ratio, int leave, int lstat,
                     int stat) {
      SCOPED_TRACE(side);
      EXPECT_EQ(stat, m.stat);
      EXPECT_NEAR(ratio, m.ratio, 1e-9 * (1 + m.ratio));
      EXPECT_EQ(leave < 0 ? -1 : p.head(leave), m.leave);
      if (m.stat == 0) {
        EXPECT_EQ(lstat, m.leave_stat);
      }
    };
    check("down", c.down, down, dl, dls, ds);
    check("up", c.up, up, ul, uls, us);
  }
}

TEST(RatioDirections, PrimalQueryOfABasicVariableOrOutOfRangeIsNotTested) {
  Lp p = primal_lp();
  const int cstat[5] = {0, 2, 3, 1, 1}, rstat[2] = {0, 0};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
  // y0 is basic, 5 and -3 name no variable, the slack of row 1 is tested
  // (and comes back as its row code, leaving as itself or as y1).
  int vars[4] = {Y0, 5, -3, -2};
  double down[4], up[4];
  int dl[4], ul[4], dls[4], uls[4], ds[4], us[4];
  ASSERT_EQ(ZLVpratio(p.env, p.lp, vars, 4, down, up, dl, ul, dls, uls, ds, us), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ds[k], 1267) << k;
    EXPECT_EQ(us[k], 1267) << k;
    EXPECT_EQ(dl[k], kNone) << k;
    EXPECT_EQ(ul[k], kNone) << k;
  }
  EXPECT_EQ(vars[3], -2);
  EXPECT_EQ(ds[3], 0);
  EXPECT_EQ(dl[3], -2);
  EXPECT_DOUBLE_EQ(down[3], 0.0);
  EXPECT_EQ(us[3], 0);
  EXPECT_EQ(ul[3], Y1);
  EXPECT_DOUBLE_EQ(up[3], 2.0);
}

// The dual problem: min c0 x0 + c1 x1, x >= 0,
//  r0 'L':  x0 + x1 <= 4       (logical s0, +1)
//  r1 'G':  x0 - x1 >= -3      (logical s1, -1)
struct DualCase {
  const char *what;
  double c0, c1;
  int cstat[2], rstat[2];
  int var;
  // Entering variable and ratio of the down and up tests; kNone: no
  // entering column (the test fails).
  int down_enter;
  double down;
  int up_enter;
  double up;
};

TEST(RatioDirections, DualTestOfBasicStructuralsAndLogicals) {
  const DualCase cases[] = {
      // Slack basis: s0 = 4 - x0 - x1, s1 = 3 + x0 - x1, reduced costs 1
      // and 2. The row activity of r0 can only rise (s0 falls as x0 or x1
      // enters); that of r1 falls as x1 enters and rises as x0 does.
      {"slack of the 'L' row", 1, 2, {0, 0}, {1, 1}, -1, kNone, 0, 0, 1.0},
      {"slack of the 'G' row", 1, 2, {0, 0}, {1, 1}, -2, 1, 2.0, 0, 1.0},
      // x0 = 4 - x1 - s0 and s1 = 7 - 2 x1 - s0 basic, reduced costs 5
      // (x1) and 3 (s0): each can only fall, as x1 or s0 enters.
      {"basic structural", -3, 2, {1, 0}, {0, 1}, 0, -1, 3.0, kNone, 0},
      {"slack of the 'G' row beside x0", -3, 2, {1, 0}, {0, 1}, -2, 1, 2.5, kNone, 0},
  };
  for (const DualCase &c : cases) {
    SCOPED_TRACE(c.what);
    const double obj[2] = {c.c0, c.c1}, rhs[2] = {4, -3};
    const double lb[2] = {0, 0}, ub[2] = {kBig, kBig};
    Lp p(2, obj, rhs, "LG", {0, 2}, {2, 2}, {0, 1, 0, 1}, {1, 1, 1, -1}, lb, ub);
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, c.cstat, c.rstat), 0);
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    int var = c.var, de = -7, ue = -7, ds = -7, us = -7;
    double down = -1, up = -1;
    ASSERT_EQ(ZLVdratio(p.env, p.lp, &var, 1, &down, &up, &de, &ue, &ds, &us), 0);
    EXPECT_EQ(var, c.var);
    EXPECT_EQ(de, c.down_enter);
    EXPECT_EQ(ue, c.up_enter);
    if (c.down_enter != kNone) {
      EXPECT_EQ(ds, 0);
      EXPECT_NEAR(down, c.down, 1e-9);
    } else {
      EXPECT_NE(ds, 0);
    }
    if (c.up_enter != kNone) {
      EXPECT_EQ(us, 0);
      EXPECT_NEAR(up, c.up, 1e-9);
    } else {
      EXPECT_NE(us, 0);
    }
  }
}

}  // namespace

namespace {

TEST(RatioDirections, PrimalTestAtAnOptimumReportsMovesThatRaiseTheObjective) {
  // min x0 + 2 x1 on the dual problem's rows: the slack basis is optimal,
  // so every move raises the objective, and the query still answers it.
  const double obj[2] = {1, 2}, rhs[2] = {4, -3};
  const double lb[2] = {0, 0}, ub[2] = {kBig, kBig};
  Lp p(2, obj, rhs, "LG", {0, 2}, {2, 2}, {0, 1, 0, 1}, {1, 1, 1, -1}, lb, ub);
  const int cstat[2] = {0, 0}, rstat[2] = {1, 1};
  ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
  int optimal = 0;
  ASSERT_EQ(ZLVchecksoln(p.env, p.lp, &optimal), 0);
  ASSERT_EQ(optimal, 1);
  // x0 up: s0 = 4 - x0 - x1 reaches 0 at 4; x1 up: s1 = 3 + x0 - x1 at 3.
  int vars[2] = {0, 1};
  double down[2], up[2];
  int dl[2], ul[2], dls[2], uls[2], ds[2], us[2];
  ASSERT_EQ(ZLVpratio(p.env, p.lp, vars, 2, down, up, dl, ul, dls, uls, ds, us), 0);
  EXPECT_EQ(us[0], 0);
  EXPECT_DOUBLE_EQ(up[0], 4.0);
  EXPECT_EQ(ul[0], -1);
  EXPECT_EQ(us[1], 0);
  EXPECT_DOUBLE_EQ(up[1], 3.0);
  EXPECT_EQ(ul[1], -2);
}

}  // namespace

namespace {

// max x0 + x1 on rows whose coefficients differ by six orders, which the
// set-up scales:
//  1000 x0 + 2000 x1 <= 4000,  0.003 x0 + 0.001 x1 <= 0.005,  0 <= x <= 10.
Lp badly_scaled() {
  const double obj[2] = {1, 1}, rhs[2] = {4000, 0.005};
  const double lb[2] = {0, 0}, ub[2] = {10, 10};
  Lp p(2, obj, rhs, "LL", {0, 2}, {2, 2}, {0, 1, 0, 1}, {1000, 0.003, 2000, 0.001}, lb, ub);
  ZLVchgobjsen(p.env, p.lp, -1);
  return p;
}

TEST(RatioDirections, RatiosAreInTheModelsUnitsOnScaledData) {
  // Slack basis: x0 stops at 5/3 (row 1), x1 at 2 (row 0).
  {
    Lp p = badly_scaled();
    const int cstat[2] = {0, 0}, rstat[2] = {1, 1};
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    ASSERT_TRUE(ouris_is_scaled(p.lp));
    int vars[2] = {0, 1};
    double down[2], up[2];
    int dl[2], ul[2], dls[2], uls[2], ds[2], us[2];
    ASSERT_EQ(ZLVpratio(p.env, p.lp, vars, 2, down, up, dl, ul, dls, uls, ds, us), 0);
    EXPECT_NEAR(up[0], 5.0 / 3.0, 1e-9);
    EXPECT_EQ(ul[0], -2);
    EXPECT_NEAR(up[1], 2.0, 1e-9);
    EXPECT_EQ(ul[1], -1);
  }
  // Columns of very different sizes: 1000 x0 + 0.001 x1 <= 1 and
  // 2000 x0 + 0.003 x1 <= 5 stop x0 at 0.001 and x1 at 1000 (row 0).
  {
    const double obj[2] = {1, 1}, rhs[2] = {1, 5};
    const double lb[2] = {0, 0}, ub[2] = {1e4, 1e4};
    Lp p(2, obj, rhs, "LL", {0, 2}, {2, 2}, {0, 1, 0, 1}, {1000, 2000, 0.001, 0.003}, lb, ub);
    const int cstat[2] = {0, 0}, rstat[2] = {1, 1};
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    ASSERT_TRUE(ouris_is_scaled(p.lp));
    int vars[2] = {0, 1};
    double down[2], up[2];
    int dl[2], ul[2], dls[2], uls[2], ds[2], us[2];
    ASSERT_EQ(ZLVpratio(p.env, p.lp, vars, 2, down, up, dl, ul, dls, uls, ds, us), 0);
    EXPECT_NEAR(up[0], 0.001, 1e-12);
    EXPECT_NEAR(up[1], 1000.0, 1e-6);
    EXPECT_EQ(ul[0], -1);
    EXPECT_EQ(ul[1], -1);
  }
  // At the optimum (x0 = 1.2, x1 = 1.4) the slacks' ratios agree with
  // those of the unscaled data.
  double ratio[2][2][2];
  for (int scaled = 0; scaled < 2; ++scaled) {
    Lp p = badly_scaled();
    ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_SCAIND, scaled ? 0 : -1), 0);
    const int cstat[2] = {1, 1}, rstat[2] = {0, 0};
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    ASSERT_EQ(bool(ouris_is_scaled(p.lp)), scaled == 1);
    int vars[2] = {-1, -2};
    int dl[2], ul[2], dls[2], uls[2], ds[2], us[2];
    ASSERT_EQ(ZLVpratio(p.env, p.lp, vars, 2, ratio[scaled][0], ratio[scaled][1], dl, ul, dls,
                        uls, ds, us),
              0);
  }
  for (int k = 0; k < 2; ++k)
    for (int side = 0; side < 2; ++side)
      EXPECT_NEAR(ratio[1][side][k], ratio[0][side][k], 1e-9 * (1 + std::fabs(ratio[0][side][k])))
          << k << " " << side;
  // So do the dual ratios of the basic columns.
  double dr[2][2][2];
  for (int scaled = 0; scaled < 2; ++scaled) {
    Lp p = badly_scaled();
    ASSERT_EQ(ZLVsetintparam(p.env, ZLV_PARAM_SCAIND, scaled ? 0 : -1), 0);
    const int cstat[2] = {1, 1}, rstat[2] = {0, 0};
    ASSERT_EQ(ZLVcopybase(p.env, p.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVsetphase2(p.env, p.lp), 0);
    int vars[2] = {0, 1};
    int de[2], ue[2], ds[2], us[2];
    ASSERT_EQ(ZLVdratio(p.env, p.lp, vars, 2, dr[scaled][0], dr[scaled][1], de, ue, ds, us), 0);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(ds[k], 0) << k;
      EXPECT_EQ(us[k], 0) << k;
    }
  }
  for (int k = 0; k < 2; ++k)
    for (int side = 0; side < 2; ++side)
      EXPECT_NEAR(dr[1][side][k], dr[0][side][k], 1e-9 * (1 + std::fabs(dr[0][side][k])))
          << k << " " << side;
}

}  // namespace
