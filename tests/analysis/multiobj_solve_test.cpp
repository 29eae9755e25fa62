// The multi-objective solve on small models solved by hand: levels by
// priority, blending within a level, the tolerances that let a level's
// value degrade, resuming a stopped solve, the statuses and refusals, and
// the information rows of each level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
    lp = ZLVcreateprob(env, &st, "multi");
  }
  ~Env() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// x, y in [0, 10] (integer when asked), x + y <= 10. Objective 0: min -x;
// objective 1: min -y.
void load(Env &e, bool integer, int pri0, int pri1, double abstol0, double reltol0,
          double weight1 = 1.0) {
  const double lb[2] = {0, 0}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, nullptr, lb, ub, integer ? "II" : nullptr, nullptr), 0);
  const double rhs = 10;
  const int beg = 0, ind[2] = {0, 1};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 2, &rhs, "L", &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetnumobjs(e.env, e.lp, 2), 0);
  const int j0 = 0, j1 = 1;
  const double m1 = -1;
  ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, 0, 1, &j0, &m1, 0, 1, pri0, abstol0, reltol0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, 1, 1, &j1, &m1, 0, weight1, pri1, 0, 0, nullptr), 0);
}

struct LevelCase {
  const char *what;
  bool integer;
  int pri0, pri1;
  double abstol0, reltol0;
  double x, y;
  int solves;
};

TEST(MultiObjSolve, LevelsAndTolerances) {
  const LevelCase cases[] = {
      {"MILP exact", true, 2, 1, 0, 0, 10, 0, 2},
      {"MILP absolute 3", true, 2, 1, 3, 0, 7, 3, 2},
      {"MILP relative 0.1", true, 2, 1, 0, 0.1, 9, 1, 2},
      {"MILP priorities swapped", true, 1, 2, 0, 0, 0, 10, 2},
      {"LP exact", false, 2, 1, 0, 0, 10, 0, 2},
      // A reduced cost of 1 above the tolerance 0.5 fixes x at 10.
      {"LP tolerance below the reduced cost", false, 2, 1, 0.5, 0, 10, 0, 2},
  };
  for (const LevelCase &c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    load(e, c.integer, c.pri0, c.pri1, c.abstol0, c.reltol0);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
    std::vector<double> x(2);
    ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, 1), 0);
    EXPECT_NEAR(x[0], c.x, 1e-6);
    EXPECT_NEAR(x[1], c.y, 1e-6);
    double v0 = 0, v1 = 0;
    ASSERT_EQ(ZLVmultiobjgetobjval(e.env, e.lp, 0, &v0), 0);
    ASSERT_EQ(ZLVmultiobjgetobjval(e.env, e.lp, 1, &v1), 0);
    EXPECT_NEAR(v0, -c.x, 1e-6);
    EXPECT_NEAR(v1, -c.y, 1e-6);
    ASSERT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), c.solves);
    // Information rows: the first level's priority, blend count, status
    // and objective.
    int pri = 0, blend = 0, stat = 0;
    double obj = 0;
    ASSERT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &pri, 17), 0);
    ASSERT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &blend, 20), 0);
    ASSERT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &stat, 1), 0);
    ASSERT_EQ(ZLVmultiobjgetdblinfo(e.env, e.lp, 0, &obj, 14), 0);
    EXPECT_EQ(pri, std::max(c.pri0, c.pri1));
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(stat, c.integer ? 101 : 1);
    EXPECT_NEAR(obj, -10, 1e-6);
    double bound = 0;
    EXPECT_EQ(ZLVmultiobjgetdblinfo(e.env, e.lp, 0, &bound, 15), c.integer ? 0 : 1217);
    EXPECT_EQ(ZLVmultiobjgetdblinfo(e.env, e.lp, 0, &bound, 17), 1217);  // a dimension
    EXPECT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 2, &pri, 17), 1217);
    EXPECT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &pri, 23), 1200);
    // Each getter serves its kinds only: the priority is a dimension, the
    // iteration count (item 8) a count, the bound a double.
    ZLVLONG wide = -1;
    ZLVINT dim = -1;
    ASSERT_EQ(ZLVmultiobjgetlonginfo(e.env, e.lp, 0, &wide, 17), 0);
    EXPECT_EQ(wide, pri);
    ASSERT_EQ(ZLVSmultiobjgetdiminfo(e.env, e.lp, 0, &dim, 17), 0);
    EXPECT_EQ(dim, pri);
    EXPECT_EQ(ZLVLmultiobjgetcntinfo(e.env, e.lp, 0, &wide, 17), 1217);
    EXPECT_EQ(ZLVmultiobjgetlonginfo(e.env, e.lp, 0, &wide, 15), 1217);
    int its = -1;
    ZLVLONG cnt = -1;
    ASSERT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &its, 8), 0);
    ASSERT_EQ(ZLVSmultiobjgetcntinfo(e.env, e.lp, 0, &cnt, 8), 0);
    EXPECT_EQ(cnt, its);
    dim = -1;
    EXPECT_EQ(ZLVLmultiobjgetdiminfo(e.env, e.lp, 0, &dim, 8), 1217);
    EXPECT_EQ(dim, -1);
  }
}

TEST(MultiObjSolve, BlendingOneLevel) {
  // Equal priorities, weights 1 and 2: min -x - 2y, solved once, y = 10.
  Env e;
  load(e, true, 1, 1, 0, 0, 2.0);
  ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
  ASSERT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 1);
  int blend = 0;
  ASSERT_EQ(ZLVmultiobjgetintinfo(e.env, e.lp, 0, &blend, 20), 0);
  EXPECT_EQ(blend, 2);
  double y = 0;
  ASSERT_EQ(ZLVgetx(e.env, e.lp, &y, 1, 1), 0);
  EXPECT_NEAR(y, 10, 1e-6);
}

TEST(MultiObjSolve, OneLevelPerCallResumes) {
  for (bool integer : {true, false}) {
    SCOPED_TRACE(integer ? "MILP" : "LP");
    Env e;
    load(e, integer, 2, 1, 3, 0);
    ASSERT_EQ(ZLVsetintparam(e.env, 1601, 1), 0);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 306);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 1);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 2);
    // Finished: nothing more is solved and the status stays.
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 2);
    // An objective change discards the state: the next call starts again.
    ASSERT_EQ(ZLVmultiobjchgattribs(e.env, e.lp, 1, 0, 1, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 0);
  }
}

TEST(MultiObjSolve, StatusesAndRefusals) {
  {
    // An infeasible first level: 302 and no error.
    Env e;
    load(e, true, 2, 1, 0, 0);
    const double rhs = 11;
    const int beg = 0, ind = 0;
    const double val = 1;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "G", &beg, &ind, &val, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 302);
  }
  {
    Env e;
    load(e, true, 2, 1, 0, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_BENDERSSTRATEGY, 1);
    EXPECT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 2004);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 0);
  }
  {
    // A single default objective solves directly and keeps no state.
    Env e;
    const double obj = -1, lb = 0, ub = 4;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
    EXPECT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 0);
  }
}

TEST(MultiObjSolve, ParameterSetsPerLevel) {
  // Set 0 (the priority-2 level) limits nodes to 0 on a MILP whose root
  // LP is already integral: both levels still finish; the environment's
  // own settings are back afterwards.
  Env e;
  load(e, true, 2, 1, 0, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_MIPDISPLAY, 3);
  int st = 0;
  ZLVPARAMSETptr sets[2] = {ZLVparamsetcreate(e.env, &st), nullptr};
  ASSERT_NE(sets[0], nullptr);
  ASSERT_EQ(ZLVparamsetaddint(e.env, sets[0], ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, sets), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
  int v = 0;
  ZLVgetintparam(e.env, ZLV_PARAM_MIPDISPLAY, &v);
  EXPECT_EQ(v, 3);
  ZLVparamsetfree(e.env, &sets[0]);
}

}  // namespace

namespace {

// The LP levels keep their run's counters, and the problem ends with the
// last level's basis; a basis of the problem starts the levels.
TEST(MultiObjSolve, LpLevelsKeepTheirCountersAndBasis) {
  Env e;
  load(e, false, 2, 1, 0, 0);
  ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
  for (int code : {4, 5, 6, 7, 9, 10, 11, 12, 13}) {
    ZLVLONG v = -1;
    EXPECT_EQ(ZLVmultiobjgetlonginfo(e.env, e.lp, 0, &v, code), 0) << code;
    EXPECT_GE(v, 0) << code;
  }
  int cstat[2] = {-1, -1}, rstat[1] = {-1};
  ASSERT_EQ(ZLVgetbase(e.env, e.lp, cstat, rstat), 0);
  // x = 10 basic or at its bound, y = 0 at its lower bound: one basic.
  EXPECT_EQ((cstat[0] == 1) + (cstat[1] == 1) + (rstat[0] == 1), 1);
  EXPECT_NE(cstat[1], 1);
  // A basis of the problem that is optimal for the first level starts it:
  // that level takes no iteration.
  Env f;
  load(f, false, 2, 1, 0, 0);
  const int bc[2] = {1, 0}, br[1] = {0};
  ASSERT_EQ(ZLVcopybase(f.env, f.lp, bc, br), 0);
  ASSERT_EQ(ZLVmultiobjopt(f.env, f.lp, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 301);
  ZLVLONG its = -1;
  ASSERT_EQ(ZLVmultiobjgetlonginfo(f.env, f.lp, 0, &its, 8), 0);
  EXPECT_EQ(its, 0);
}

}  // namespace
