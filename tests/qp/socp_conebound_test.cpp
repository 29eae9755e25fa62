// Cones the bound presolve resolves into column bounds (a cone down to one
// column, a cone without slack): the postsolved solution keeps its duals,
// and the constraint's dual vector makes the original problem's optimality
// conditions hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "socp_gen.h"
#include "zelvo.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"

namespace {

using socp_test::Builder;
using socp_test::kInf;
using socp_test::Problem;

class SocpConeBound : public QpEnvLpTest {
 protected:
  SocpConeBound() : QpEnvLpTest("socpconebound") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
  void TearDown() override {
    ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, 1);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
    QpEnvLpTest::TearDown();
  }
  // The records, the no-duals mark and the column codes of the presolve
  // the barrier driver runs (the solve frees its state).
  int count(int kind) const { return int(std::count(kinds.begin(), kinds.end(), kind)); }
  void baropt() {
    kinds.clear();
    codes.clear();
    no_duals = -1;
    ASSERT_EQ(presolve_lp(env, lp, -1), 0);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) kinds.push_back(r->kind);
    codes.assign(ps->col_code, ps->col_code + ps->ncols);
    no_duals = ps->no_qcp_duals;
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
  }
  void solve(const Problem &p, int preind, int duals) {
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, nullptr, "conebound");
    socp_test::load(env, lp, p);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CALCQCPDUALS, duals), 0);
    baropt();
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
  }
  std::vector<int> kinds;
  std::vector<int32_t> codes;
  int no_duals = -1;
};

// Shapes: 0 x alone in x^2 <= 9 at its upper end (its own bounds [-1, 5]
// wider), 4 the same as 4 x^2 <= 36, 1 the same at the lower end with the column free, 2 a cone h >=
// ||(x, y)|| whose box meets it at one corner, 3 shape 1 without the row,
// so that presolve leaves a reduced problem without rows.
Problem make(int shape, bool maximise) {
  Builder b(5);
  switch (shape) {
    case 0:
    case 4: {
      const int x = b.add_col(3.0, -1.0, 5.0);
      const int y = b.add_col(0.5, 0.0, 2.0);
      b.add_ellipsoid({x}, {0.0}, {shape == 4 ? 4.0 : 1.0}, 0, 0.25);
      b.add_row({x, y}, {1, 1}, 'L', -0.3);
      break;
    }
    case 1:
    case 3: {
      const int x = b.add_col(-3.0);
      b.add_ellipsoid({x}, {0.0}, {1.0}, 0, 0.5);
      const int y = b.add_col(0.5, 0.0, 2.0);
      if (shape == 1) b.add_row({x, y}, {1, 2}, 'G', 0.2);
      else b.add_row({y}, {1}, 'L', -0.2);
      break;
    }
    case 2: {
      const int h = b.add_col(0.0, 0.0, 1.0);
      const int x = b.add_col(0.6, 0.6, 2.0), y = b.add_col(0.8, 0.8, 2.0);
      b.add_cone(h, {x, y}, 0.4);
      const int w = b.add_col(0.5, 0.0, 4.0);
      b.add_row({x, w}, {1, 1}, 'L', -0.3);
      break;
    }
  }
  return b.finish(maximise);
}

// A constraint of one column becomes that column's bounds and is dropped;
// the reduced cost at the new bound is the constraint's dual. Against the
// unpresolved solve: the same optimum, and the test's own check of bounds,
// rows, the constraint, stationarity with the constraint's dual vector and
// complementarity holds at 1e-6.
TEST_F(SocpConeBound, ConeOfOneColumnKeepsItsDual) {
  struct Case {
    const char *name;
    int shape;
    bool maximise;
    int bound_kind;  // the record of the bound that binds
  };
  const Case cases[] = {{"upper end", 0, false, 33},
                        {"upper end, maximised", 0, true, 33},
                        {"lower end, free column", 1, false, 32},
                        {"lower end, maximised", 1, true, 32},
                        {"scaled square", 4, false, 33}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    const Problem p = make(t.shape, t.maximise);
    for (int duals : {1, 2}) {
      SCOPED_TRACE(duals);
      solve(p, 0, duals);
      socp_test::check_solution(env, lp, p);
      solve(p, 1, duals);
      EXPECT_EQ(count(t.bound_kind), 1);
      EXPECT_EQ(no_duals, 0);
      socp_test::check_solution(env, lp, p);
      // The dual vector is there and not 0: the bound's reduced cost moved.
      int cnt = 0, surplus = 0, ind[2] = {0, 0};
      double val[2] = {0, 0};
      ASSERT_EQ(ZLVgetqconstrdslack(env, lp, 0, &cnt, ind, val, 2, &surplus), 0);
      ASSERT_EQ(cnt, 1);
      EXPECT_EQ(ind[0], 0);
      EXPECT_GT(std::fabs(val[0]), 0.1);
    }
  }
}

// A cone h >= ||(x, y)|| active at a chosen point where presolve removes
// all columns but one (singleton equality rows, or bounds under forced
// duals): the removed columns' squares are in the cone's constant, so the
// cone is down to that column, which it bounds (records 34, 35 or 36, as
// the column's own bounds leave them to move). The column's reduced cost
// at the cone's bound is the cone's dual, and the removed columns take
// their parts of it: against the unpresolved solve, the same optimum, the
// test's own check of the solution, and a dual vector mu * gradient over
// every column.
TEST_F(SocpConeBound, ConeDownToOneLiveColumnKeepsItsDual) {
  struct Case {
    const char *name;
    bool head;        // the head is the live column (else member x)
    double xstar;     // x's value (its norm with y's is the head's)
    double lb, ub;    // x's own bounds
    bool by_bounds;   // the removed columns fixed by their bounds
    int kind;         // the record of the live column's bound
  };
  const Case cases[] = {
      {"member, both bounds", false, -0.8, -kInf, kInf, false, 36},
      {"member, upper bound", false, 0.8, -0.5, 5.0, false, 35},
      {"member, lower bound", false, -0.8, -5.0, 0.5, false, 34},
      {"head", true, 0.8, -kInf, kInf, false, 34},
      {"member, fixed by bounds", false, 0.8, -kInf, kInf, true, 36},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    for (bool maximise : {false, true}) {
      SCOPED_TRACE(maximise);
      Builder b(21);
      // x* = +-0.8 and y* = 0.6 put the head at 1.
      const int h = t.by_bounds ? b.add_col(1.0, 1.0, 1.0) : b.add_col(0.0, 0.0, 10.0);
      const int x = b.add_col(t.xstar, t.lb, t.ub);
      const int y = t.by_bounds ? b.add_col(0.6, 0.6, 0.6) : b.add_col(0.6);
      b.add_cone(h, {x, y}, 0.7);
      if (!t.by_bounds) {
        b.add_row({y}, {1}, 'E', 0.3);
        if (t.head) b.add_row({x}, {1}, 'E', -0.2);
        else b.add_row({h}, {1}, 'E', -0.2);
      }
      const int w = b.add_col(1.0, 0.0, 4.0);
      b.add_row({x, h, w}, {0.5, 1, 1}, 'L', -0.4);
      const Problem p = b.finish(maximise);
      const int duals = t.by_bounds ? 2 : 1;
      solve(p, 0, duals);
      socp_test::check_solution(env, lp, p);
      solve(p, 1, duals);
      EXPECT_EQ(count(t.kind), 1);
      EXPECT_EQ(count(34) + count(35) + count(36), 1);
      EXPECT_EQ(count(30), 2);
      EXPECT_EQ(no_duals, 0);
      socp_test::check_solution(env, lp, p);
      socp_test::expect_gradient_multiple(env, lp, p, 0, 1e-5);
    }
  }
}

// Presolve resolves every cone and leaves a reduced problem without rows
// or cones, which is solved through a presolve of its own: its primal
// values make the solution (they were once read as zeros), and its duals
// come back too, so the solution passes the full check.
TEST_F(SocpConeBound, RowlessReducedProblemKeepsItsSolution) {
  for (bool maximise : {false, true}) {
    SCOPED_TRACE(maximise);
    const Problem p = make(3, maximise);
    solve(p, 1, 1);
    double obj = 0, x = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
    ASSERT_EQ(ZLVgetx(env, lp, &x, 0, 0), 0);
    EXPECT_NEAR(x, -3.0, 1e-6);
    EXPECT_EQ(no_duals, 0);
    socp_test::check_solution(env, lp, p);
  }
}

// Once the cone bounds ran, a head with lower bound 0 is protected only
// against falling: min x + y - z over x^2 + y^2 <= z^2, x + y >= 2,
// x + y - z <= 5, z in [0, 10], where nothing keeps z from rising: in the
// pass after the cone bounds (the copy 2x + 2y - 2z <= 10 of the second
// row, dropped as a duplicate, makes one more pass run) its cost fixes it at 10
// and removes it, and the optimum -8 at (1, 1, 10) stays.
TEST_F(SocpConeBound, HeadMayRiseToItsUpperBound) {
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, nullptr, "head");
  const double obj[3] = {1, 1, -1}, lb[3] = {1, 1, 0}, ub[3] = {5, 5, 10};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int q[3] = {0, 1, 2};
  const double v[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, q, q, v, nullptr), 0);
  const double rhs[3] = {2, 5, 10};
  const char sense[3] = {'G', 'L', 'L'};
  const ZLVNNZ beg[3] = {0, 2, 5};
  const int ind[8] = {0, 1, 0, 1, 2, 0, 1, 2};
  const double val[8] = {1, 1, 1, 1, -1, 2, 2, -2};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 3, 8, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  baropt();
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_LT(codes[2], 0);
  double z = 0, x[3] = {0, 0, 0};
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -8.0, 1e-6);
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-6);
  EXPECT_NEAR(x[1], 1.0, 1e-6);
  EXPECT_NEAR(x[2], 10.0, 1e-6);
}

// A cone without slack fixes its columns at a corner, where the cone's
// multiplier is not determined by the reduced solution: the optimum stays
// and the solution reports no duals rather than wrong ones.
TEST_F(SocpConeBound, TightConeLeavesNoDuals) {
  const Problem p = make(2, false);
  solve(p, 1, 1);
  EXPECT_EQ(no_duals, 1);
  double obj = 0, pi = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, p.optimum, 1e-6 * (1 + std::fabs(p.optimum)));
  EXPECT_NE(ZLVgetpi(env, lp, &pi, 0, 0), 0);
}

// A member alone in x^2 <= 9 with bounds [lo, hi]: the cone sets [-3, 3];
// a bound that moves by 1e-10 or less moves only beside a larger move.
TEST_F(SocpConeBound, BoundsOfAConeOfOneColumn) {
  struct Case {
    const char *what;
    double lo, hi, newlo, newhi;
    int changed;
  };
  const Case cases[] = {
      {"both move", -10.0, 10.0, -3.0, 3.0, 2},
      {"a tiny lower move beside the upper one", -3.0 - 5e-11, 10.0, -3.0, 3.0, 2},
      {"tiny moves alone", -3.0 - 5e-11, 3.0 + 5e-11, -3.0 - 5e-11, 3.0 + 5e-11, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t colbeg[2] = {0, 1};
    int32_t colcnt[1] = {1}, conelist[1] = {0}, entrymap[1] = {0}, coneentry[1] = {0}, resolved[1] = {0};
    double constant[1] = {-9.0}, lb[1] = {c.lo}, ub[1] = {c.hi};
    PresolveCones pc{};
    pc.nentries = 1;
    pc.ncols = 1;
    pc.colbeg = colbeg;
    pc.colcnt = colcnt;
    pc.conelist = conelist;
    pc.constant = constant;
    pc.entrymap = entrymap;
    pc.coneentry = coneentry;
    pc.nconeentry = 1;
    pc.objentry = -1;
    int32_t changed = -1;
    ASSERT_EQ(socppre_conebounds(env, &pc, nullptr, nullptr, lb, ub, &changed, resolved), 0);
    EXPECT_EQ(lb[0], c.newlo);
    EXPECT_EQ(ub[0], c.newhi);
    EXPECT_EQ(changed, c.changed);
  }
}

// The row activities that follow a cone's bound changes: a column with the
// entries 2 (row 0), -3 (row 1) and 5 (row 2, no longer counted). A bound
// from infinity takes its infinite contribution out; every quantity added
// lies a few units in the last place on the safe side.
TEST(SocpConeBoundActivity, BoundsMovedByTheConesKeepTheActivitiesSafe) {
  int32_t rowidx[3] = {0, 1, 2}, row_count[3] = {2, 2, 0};
  double value[3] = {2.0, -3.0, 5.0};
  int64_t start[1] = {0}, end[1] = {3};
  struct Case {
    const char *what;
    bool raise;
    double from, to;
    double min0, max0, min1, max1;  // exact activities of rows 0 and 1 after
    int inf0, inf1;                 // infinite counts left (min of row 0 for a raise ...)
  };
  const Case cases[] = {
      {"lower bound raised from 1 to 4", true, 1.0, 4.0, 6.0, 0.0, 0.0, -9.0, 1, 1},
      {"lower bound raised from -inf to 3", true, -kInf, 3.0, 6.0, 0.0, 0.0, -9.0, 0, 0},
      {"upper bound lowered from 5 to 2", false, 5.0, 2.0, 0.0, -6.0, 9.0, 0.0, 1, 1},
      {"upper bound lowered from inf to -2", false, kInf, -2.0, 0.0, -4.0, 6.0, 0.0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RowActivity act[3] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {7, 7, 1, 1}};
    PresolveState ps{};
    ps.col_start = start;
    ps.col_end = end;
    ps.col_rowidx = rowidx;
    ps.col_value = value;
    ps.row_count = row_count;
    ps.activity = act;
    if (c.raise)
      socppre_activity_raiselb(&ps, 0, detmt_dummy_clock(), c.from, c.to);
    else
      socppre_activity_lowerub(&ps, 0, detmt_dummy_clock(), c.from, c.to);
    // Row 0 (entry 2) moves its min for a raise, its max for a lowering;
    // row 1 (entry -3) the other side.
    EXPECT_NEAR(act[0].min, c.min0, 1e-12);
    EXPECT_NEAR(act[0].max, c.max0, 1e-12);
    EXPECT_NEAR(act[1].min, c.min1, 1e-12);
    EXPECT_NEAR(act[1].max, c.max1, 1e-12);
    EXPECT_LE(act[0].min, c.min0);
    EXPECT_GE(act[0].max, c.max0);
    EXPECT_LE(act[1].min, c.min1);
    EXPECT_GE(act[1].max, c.max1);
    EXPECT_EQ(c.raise ? act[0].min_inf : act[0].max_inf, c.inf0);
    EXPECT_EQ(c.raise ? act[1].max_inf : act[1].min_inf, c.inf1);
    EXPECT_EQ(act[2].min, 7.0);  // a row no longer counted is left alone
    EXPECT_EQ(act[2].max, 7.0);
  }
}

}  // namespace
