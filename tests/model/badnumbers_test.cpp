// NaN and infinity in quadratic, quadratic-constraint, multi-objective and
// indicator data, the objective offset and feasopt preferences: refused where the linear data are (at the change under the data
// check, at the start of a solve otherwise), a refused change leaving the
// problem as it was, and infinite right-hand sides read as those of rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// Plants one bad number at a time in a small two-variable model and checks which call reports it,
// with 1225 for NaN and 1233 for infinity. Apart from the test of refused Q loads, the tests walk
// a table: they build a new problem for each row, set the data check, apply the change, solve, and
// compare both return codes. A refused solve must leave status 0; an accepted one must give the
// known optimum. Parameters belong to the environment and so outlast the problems, which is why
// the table tests that use the data check set it again for each row.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// min 0.1 x0 - 0.2 x1 + 1/2 (2 x0^2 + 2 x1^2),  x0 + x1 <= 1.5,  0 <= x <= 1;
// optimum -0.01 at (0, 0.1); the LP without Q has -0.2 at (0, 1).
struct BadNumbers : ::testing::Test {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;

  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 20), 0);
  }
  void TearDown() override {
    // The problem is released before the environment it was created in.
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Replaces the current problem with a new one. For the MIP x0 is integer and x1 continuous; the
  // optimum (0, 0.1) already has x0 whole, so -0.01 is the expected value for both variants.
  void make(bool mip) {
    ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "q");
    ASSERT_NE(lp, nullptr);
    const double c[] = {0.1, -0.2}, lb[] = {0, 0}, ub[] = {1, 1};
    const char ct[] = {'I', 'C'};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, c, lb, ub, mip ? ct : nullptr, nullptr), 0);
    const double rhs = 1.5, v[] = {1, 1};
    const char s = 'L';
    const ZLVNNZ b = 0;
    const int ind[] = {0, 1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &s, &b, ind, v, nullptr, nullptr), 0);
    // These are the diagonal entries of Q, and the objective takes half of Q, so 2 and 2 stand for
    // x0^2 + x1^2.
    const double d[] = {2, 2};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, d), 0);
  }
  int solve(bool mip) { return mip ? ZLVmipopt(env, lp) : ZLVqpopt(env, lp); }
  double objective() {
    // Starting from NaN means a getter that writes nothing cannot match an expected value.
    double obj = kNaN;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    return obj;
  }
  // Adds lin x0 + x0^2 + quad x1^2 compared with rhs, so a caller can put its bad number in the
  // linear part, the quadratic part or the right-hand side.
  int qconstr(double rhs, char sense, double lin, double quad) {
    const int li[] = {0}, qr[] = {0, 1}, qc[] = {0, 1};
    const double lv[] = {lin}, qv[] = {1, quad};
    return ZLVaddqconstr(env, lp, 1, 2, rhs, sense, li, lv, qr, qc, qv, "qc");
  }
  // Loads a diagonal Q by columns, with q00 in the first position and 2 in the second.
  int copyquad(double q00) {
    const ZLVNNZ beg[] = {0, 1};
    const int cnt[] = {1, 1}, ind[] = {0, 1};
    const double val[] = {q00, 2};
    return ZLVcopyquad(env, lp, beg, cnt, ind, val);
  }
};

// One table row: change must return change_rc under the given data check setting, and the solve
// after it must return solve_rc. Rows where the change is refused expect the solve to succeed,
// since the model must be untouched.
struct Case {
  const char *what;
  std::function<int(BadNumbers &)> change;
  int datacheck, change_rc, solve_rc;
};

TEST_F(BadNumbers, QuadraticDataIsRefusedAtTheChangeOrAtTheSolve) {
  // The numbers that end a row are datacheck, change_rc and solve_rc. In the unchecked NaN load
  // through copyquad the result is 5012, the code another test gets for an entry without its
  // mirror: NaN does not even equal itself, so a diagonal NaN cannot match its own mirror. The
  // infinite entry does equal itself and gets through to the solve.
  const Case cases[] = {
      {"chgqpcoef NaN", [](BadNumbers &t) { return ZLVchgqpcoef(t.env, t.lp, 0, 1, kNaN); }, 0, 0, 1225},
      {"chgqpcoef inf", [](BadNumbers &t) { return ZLVchgqpcoef(t.env, t.lp, 1, 1, kInf); }, 0, 0, 1233},
      {"copyqpsep NaN", [](BadNumbers &t) { double d[] = {kNaN, 1}; return ZLVcopyqpsep(t.env, t.lp, d); }, 0, 0, 1225},
      {"copyqpsep inf", [](BadNumbers &t) { double d[] = {kInf, 1}; return ZLVcopyqpsep(t.env, t.lp, d); }, 0, 0, 1233},
      {"copyquad -inf", [](BadNumbers &t) { return t.copyquad(-kInf); }, 0, 0, 1233},
      {"qconstr quad NaN", [](BadNumbers &t) { return t.qconstr(1, 'L', 1, kNaN); }, 0, 0, 1225},
      {"qconstr lin NaN", [](BadNumbers &t) { return t.qconstr(1, 'L', kNaN, 1); }, 0, 0, 1225},
      {"qconstr lin inf", [](BadNumbers &t) { return t.qconstr(1, 'L', kInf, 1); }, 0, 0, 1233},
      {"qconstr rhs NaN", [](BadNumbers &t) { return t.qconstr(kNaN, 'L', 1, 1); }, 0, 0, 1225},
      {"chgqpcoef NaN checked", [](BadNumbers &t) { return ZLVchgqpcoef(t.env, t.lp, 0, 1, kNaN); }, 1, 1225, 0},
      {"copyqpsep NaN checked", [](BadNumbers &t) { double d[] = {kNaN, 1}; return ZLVcopyqpsep(t.env, t.lp, d); }, 1, 1225, 0},
      {"copyqpsep inf checked", [](BadNumbers &t) { double d[] = {1, kInf}; return ZLVcopyqpsep(t.env, t.lp, d); }, 1, 1233, 0},
      {"copyquad NaN checked", [](BadNumbers &t) { return t.copyquad(kNaN); }, 1, 1225, 0},
      {"copyquad NaN unchecked", [](BadNumbers &t) { return t.copyquad(kNaN); }, 0, 5012, 0},
      {"qconstr rhs NaN checked", [](BadNumbers &t) { return t.qconstr(kNaN, 'L', 1, 1); }, 1, 1225, 0},
      {"qconstr rhs inf checked", [](BadNumbers &t) { return t.qconstr(kInf, 'L', 1, 1); }, 1, 1233, 0},
      {"qconstr quad inf checked", [](BadNumbers &t) { return t.qconstr(1, 'L', 1, -kInf); }, 1, 1233, 0},
  };
  for (bool mip : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mip ? " mip" : " qp"));
      make(mip);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, c.datacheck), 0);
      EXPECT_EQ(c.change(*this), c.change_rc);
      // The solve runs after a refused change too, to show that the change left nothing behind.
      EXPECT_EQ(solve(mip), c.solve_rc);
      if (c.solve_rc != 0) {
        // No solution exists to compare after a refused solve, so the status is the last thing
        // checked in such a row.
        EXPECT_EQ(ZLVgetstat(env, lp), 0);
        continue;
      }
      // A refused change left the model whole: Q is still there, no
      // quadratic constraint was added, and the optimum is the QP's.
      EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
      EXPECT_NEAR(objective(), -0.01, 1e-6);
    }
  }
}

TEST_F(BadNumbers, AnInfiniteRightHandSideLeavesTheConstraintVacuous) {
  // At most +infinity and at least -infinity hold at each point, and 1e20 counts as infinite too.
  // The 'G' row would be on the nonconvex side of x0^2 + x1^2 if it were enforced, yet the solve
  // must succeed.
  const struct {
    double rhs;
    char sense;
  } cases[] = {{kInf, 'L'}, {1e20, 'L'}, {-kInf, 'G'}};
  for (bool mip : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::to_string(c.rhs) + c.sense + (mip ? " mip" : " qp"));
      make(mip);
      ASSERT_EQ(qconstr(c.rhs, c.sense, 1, 1), 0);
      ASSERT_EQ(solve(mip), 0);
      // An optimal MIP reports 101, an optimal continuous solve 1.
      EXPECT_EQ(ZLVgetstat(env, lp), mip ? 101 : 1);
      EXPECT_NEAR(objective(), -0.01, 1e-6);
      // The constraint is as it was given after the solve.
      int lin = 0, quad = 0, ls = 0, qs = 0;
      double rhs = 0;
      char sense = 0;
      int li[4], qr[4], qc[4];
      double lv[4], qv[4];
      ASSERT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, &rhs, &sense, li, lv, 4, &ls, qr, qc, qv, 4,
                              &qs, 0),
                0);
      EXPECT_EQ(lin, 1);
      EXPECT_EQ(quad, 2);
      // An exact comparison: infinity must come back as infinity and 1e20 as 1e20, with neither
      // turned into the other.
      EXPECT_EQ(rhs, c.rhs);
      EXPECT_EQ(sense, c.sense);
    }
  }
  // A finite right-hand side still binds: x0^2 + x1^2 <= 0.0025 holds x1 at 0.05.
  make(false);
  const int qr[] = {0, 1}, qc[] = {0, 1};
  const double qv[] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 0.0025, 'L', nullptr, nullptr, qr, qc, qv, nullptr), 0);
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  // With x0 = 0 and x1 = 0.05 the objective is -0.2 * 0.05 + 0.05^2 = -0.01 + 0.0025 = -0.0075.
  EXPECT_NEAR(objective(), -0.0075, 1e-5);
}

TEST_F(BadNumbers, RefusedQLoadsKeepTheQAndItsPendingChanges) {
  make(false);
  // A pending change to the Q held, then loads that are refused.
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 4), 0);
  // The check goes on after the coefficient change, so the change is already held when the loads
  // below are refused.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1), 0);
  double bad[] = {kNaN, 1};
  EXPECT_EQ(ZLVcopyqpsep(env, lp, bad), 1225);
  EXPECT_EQ(copyquad(kInf), 1233);
  // An entry without its mirror.
  const ZLVNNZ beg[] = {0, 1};
  // Column 0 holds an entry in row 1 and column 1 only its diagonal, so (1, 0) has no partner at
  // (0, 1).
  const int cnt[] = {1, 1}, ind[] = {1, 1};
  const double val[] = {1, 2};
  EXPECT_EQ(ZLVcopyquad(env, lp, beg, cnt, ind, val), 5012);
  double q11 = 0, q00 = 0;
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 1, 1, &q11), 0);
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 0, 0, &q00), 0);
  // 2 is what make loaded and 4 is the pending change. A refused load that cleared Q or dropped
  // the change would alter one of them.
  EXPECT_EQ(q00, 2);
  EXPECT_EQ(q11, 4);
  EXPECT_EQ(ZLVgetprobtype(env, lp), 5);  // QP
  // A sound load still replaces it.
  EXPECT_EQ(copyquad(6), 0);
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 0, 0, &q00), 0);
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 1, 1, &q11), 0);
  EXPECT_EQ(q00, 6);
  EXPECT_EQ(q11, 2);
}

// min x0 + x1, x0 + x1 >= 1, 0 <= x <= 1, and a second objective.
TEST_F(BadNumbers, MultiObjectiveNumbersAreRefused) {
  // A NaN offset or weight counts as not given and is accepted, while an infinite one is an error.
  // A NaN coefficient is refused even when its objective has weight 0, so the weight does not hide
  // bad data.
  const struct {
    const char *what;
    double off, w, coef;
    int datacheck, set_rc, opt_rc;
  } cases[] = {
      {"sound", 0, 1, 1, 0, 0, 0},
      {"NaN offset is not given", kNaN, 1, 1, 0, 0, 0},
      {"NaN weight is not given", 0, kNaN, 1, 0, 0, 0},
      {"NaN coefficient", 0, 1, kNaN, 0, 0, 1225},
      {"NaN coefficient weight 0", 1, 0, kNaN, 0, 0, 1225},
      {"infinite coefficient", 0, 1, kInf, 0, 0, 1233},
      {"infinite offset", kInf, 1, 1, 0, 0, 1233},
      {"infinite weight", 0, -kInf, 1, 0, 0, 1233},
      {"NaN coefficient checked", 0, 1, kNaN, 1, 1225, 0},
      {"infinite coefficient checked", 0, 1, -kInf, 1, 1233, 0},
      {"infinite offset checked", kInf, 1, 1, 1, 1233, 0},
      {"infinite weight checked", 0, kInf, 1, 1, 1233, 0},
  };
  for (const auto &c : cases) {
    for (int priority : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + " priority " + std::to_string(priority));
      ZLVfreeprob(env, &lp);
      int st = 0;
      lp = ZLVcreateprob(env, &st, "m");
      ASSERT_NE(lp, nullptr);
      const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1, 1}, v[] = {1, 1}, rhs = 1;
      const char s = 'G';
      const ZLVNNZ b = 0;
      const int ind[] = {0, 1}, j0 = 0;
      ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
      ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &s, &b, ind, v, nullptr, nullptr), 0);
      ASSERT_EQ(ZLVsetnumobjs(env, lp, 2), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, c.datacheck), 0);
      // Objective 1 gets the single coefficient coef on x0; the loop repeats each case with
      // priority 0 and 1 and expects the same codes.
      EXPECT_EQ(ZLVmultiobjsetobj(env, lp, 1, 1, &j0, &c.coef, c.off, c.w, priority, 0, 0, "two"),
                c.set_rc);
      if (c.set_rc != 0) {
        // This call takes no coefficients, so in the rows with a bad coefficient it succeeds. An
        // infinite offset or weight is refused again with the same code as before.
        EXPECT_EQ(ZLVmultiobjchgattribs(env, lp, 1, c.off, c.w, priority, kNaN, kNaN, nullptr),
                  std::isinf(c.off) || std::isinf(c.w) ? c.set_rc : 0);
      }
      EXPECT_EQ(ZLVmultiobjopt(env, lp, nullptr), c.opt_rc);
      if (c.opt_rc != 0) {
        EXPECT_EQ(ZLVgetstat(env, lp), 0);
        continue;
      }
      EXPECT_EQ(ZLVgetstat(env, lp), 301);
      double x[2] = {-1, -1};
      ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
      // Only the sum is compared. The first objective pushes x0 + x1 down to the row's limit of 1,
      // and how the 1 is split is left open.
      EXPECT_NEAR(x[0] + x[1], 1, 1e-9);
    }
  }
}

// min -x0 - x1, x0 + x1 <= 1.5, x0 - x1 >= -1, 0 <= x <= 1 (x integer for
// the MIP); optimum -1.5 (-1 for the MIP). Indicator coefficients, the
// objective offset and feasopt preferences: a bad number is refused at the
// call under the data check, at the solve otherwise, and a refused solve
// claims no status.
TEST_F(BadNumbers, IndicatorOffsetAndPreferenceNumbersAreRefused) {
  // Builds the linear model. Its row x0 + x1 <= 1.5 gives -1.5 for the LP, and since it cuts off
  // (1, 1), the best integer points give -1.
  auto base = [](BadNumbers &t, bool mip) {
    ZLVfreeprob(t.env, &t.lp);
    int st = 0;
    t.lp = ZLVcreateprob(t.env, &st, "b");
    const double obj[] = {-1, -1}, lb[] = {0, 0}, ub[] = {1, 1}, rhs[] = {1.5, -1};
    const ZLVNNZ beg[] = {0, 2};
    const int ind[] = {0, 1, 0, 1};
    const double val[] = {1, 1, 1, -1};
    ZLVnewcols(t.env, t.lp, 2, obj, lb, ub, mip ? "II" : nullptr, nullptr);
    return ZLVaddrows(t.env, t.lp, 0, 2, 4, rhs, "LG", beg, ind, val, nullptr, nullptr);
  };
  // The constraint carried is coef x1 <= rhs. With 1 and 0.5 the point (1, 0) still satisfies it,
  // so the sound case keeps the MIP optimum of -1.
  auto indicator = [](BadNumbers &t, double coef, double rhs) {
    const int j = 1;
    return ZLVaddindconstr(t.env, t.lp, 0, 0, 1, rhs, 'L', &j, &coef, "ic");
  };
  // x0 + x1 >= 5 makes the model infeasible; with every preference 1 the
  // cheapest relaxation costs 3.5.
  auto feasopt = [](BadNumbers &t, int k, double p) {
    const double r = 5, vv[] = {1, 1};
    const int ii[] = {0, 1};
    const ZLVNNZ b0 = 0;
    // The sum cannot be both at most 1.5 and at least 5; closing the gap costs 5 - 1.5 = 3.5 at
    // preference 1.
    ZLVaddrows(t.env, t.lp, 0, 1, 2, &r, "G", &b0, ii, vv, nullptr, nullptr);
    double rhs[] = {1, 1, 1}, rng[] = {1, 1, 1}, lb[] = {1, 1}, ub[] = {1, 1};
    double *target[] = {rhs + 2, rng, lb, ub + 1};
    *target[k] = p;
    return ZLVfeasopt(t.env, t.lp, rhs, rng, lb, ub);
  };
  using Fn = std::function<int(BadNumbers &)>;
  auto mipopt = [](BadNumbers &t) { return ZLVmipopt(t.env, t.lp); };
  auto lpopt = [](BadNumbers &t) { return ZLVlpopt(t.env, t.lp); };
  auto none = [](BadNumbers &) { return 0; };
  // The change and the solve are separate functions because feasopt takes its preferences in the
  // solving call itself, which leaves none as its change. For the same reason its NaN under the
  // data check still shows in solve_rc. stat and obj default to 0 so that rows with a refused
  // solve can omit them.
  const struct {
    const char *what;
    bool mip;
    Fn change, solve;
    int datacheck, change_rc, solve_rc, stat = 0;
    double obj = 0;
  } cases[] = {
      {"indicator NaN coefficient", true, [&](BadNumbers &t) { return indicator(t, kNaN, 0.5); }, mipopt, 0, 0, 1225},
      {"indicator infinite coefficient", true, [&](BadNumbers &t) { return indicator(t, -kInf, 0.5); }, mipopt, 0, 0, 1233},
      {"indicator NaN rhs", true, [&](BadNumbers &t) { return indicator(t, 1, kNaN); }, mipopt, 0, 0, 1225},
      {"indicator sound", true, [&](BadNumbers &t) { return indicator(t, 1, 0.5); }, mipopt, 0, 0, 0, 101, -1},
      {"indicator NaN checked", true, [&](BadNumbers &t) { return indicator(t, kNaN, 0.5); }, mipopt, 1, 1225, 0, 101, -1},
      {"offset -inf", false, [](BadNumbers &t) { return ZLVchgobjoffset(t.env, t.lp, -kInf); }, lpopt, 0, 0, 1233},
      {"offset +inf", false, [](BadNumbers &t) { return ZLVchgobjoffset(t.env, t.lp, kInf); }, lpopt, 0, 0, 1233},
      {"offset +inf mip", true, [](BadNumbers &t) { return ZLVchgobjoffset(t.env, t.lp, kInf); }, mipopt, 0, 0, 1233},
      {"offset -inf checked", false, [](BadNumbers &t) { return ZLVchgobjoffset(t.env, t.lp, -kInf); }, lpopt, 1, 1233, 0, 1, -1.5},
      {"objective 0 offset inf", false,
       [](BadNumbers &t) {
         // The coefficients repeat those of base, which leaves the infinite offset as the one bad
         // number in the call.
         const int j[] = {0, 1};
         const double c[] = {-1, -1};
         return ZLVmultiobjsetobj(t.env, t.lp, 0, 2, j, c, kInf, kNaN, -1, kNaN, kNaN, nullptr);
       },
       lpopt, 0, 0, 1233},
      {"feasopt sound", false, none, [&](BadNumbers &t) { return feasopt(t, 0, 1); }, 0, 0, 0, 14, 3.5},
      {"feasopt NaN rhs preference", false, none, [&](BadNumbers &t) { return feasopt(t, 0, kNaN); }, 0, 0, 1225},
      {"feasopt NaN lower-bound preference", false, none, [&](BadNumbers &t) { return feasopt(t, 2, kNaN); }, 0, 0, 1225},
      {"feasopt NaN upper-bound preference", false, none, [&](BadNumbers &t) { return feasopt(t, 3, kNaN); }, 0, 0, 1225},
      {"feasopt NaN range of a row not ranged", false, none, [&](BadNumbers &t) { return feasopt(t, 1, kNaN); }, 0, 0, 0, 14, 3.5},
      {"feasopt NaN rhs preference checked", false, none, [&](BadNumbers &t) { return feasopt(t, 0, kNaN); }, 1, 0, 1225},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(base(*this, c.mip), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, c.datacheck), 0);
    EXPECT_EQ(c.change(*this), c.change_rc);
    EXPECT_EQ(c.solve(*this), c.solve_rc);
    double obj = kNaN;
    if (c.solve_rc != 0) {
      EXPECT_EQ(ZLVgetstat(env, lp), 0);
      // A refused solve must leave no objective value to read either, hence the error from the
      // getter.
      EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 1217);
      continue;
    }
    EXPECT_EQ(ZLVgetstat(env, lp), c.stat);
    // For the feasopt rows this value is the cost of the relaxation, 3.5, not the model's own
    // objective.
    EXPECT_NEAR(objective(), c.obj, 1e-6);
  }
}

}  // namespace
