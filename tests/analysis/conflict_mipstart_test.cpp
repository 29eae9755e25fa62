// Conflict refinement of a MIP start: the conflict is the rows and bounds
// with which the start cannot be completed, dropping any member lets it
// complete, and the user's starts and parameters are as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "conflict_fixture.h"
#include "zelvo.h"

namespace {

using conflictfix::Env;

constexpr int kAuto = 0, kCheckFeas = 1;  // MIP-start effort levels
constexpr int kFeasible = 30, kMinimal = 31;  // refiner statuses
constexpr char kRow = 3;                      // member kind of a row
constexpr int kMember = 3;                    // group status of a member

// min x0 + x1 + x2 + x3 over binaries with
//   r0: x0 + x1 >= 1,  r1: x2 + x3 >= 1,  r2: x0 + x2 <= 1,  r3: x1 - x3 <= 0.
// Feasible (x1 = x3 = 1); the start x0 = x1 = 0 cannot be completed
// because of r0 alone.
void load(Env &e) {
  const double obj[] = {1, 1, 1, 1}, lb[] = {0, 0, 0, 0}, ub[] = {1, 1, 1, 1};
  const double rhs[] = {1, 1, 1, 0};
  const char sense[] = {'G', 'G', 'L', 'L'};
  const ZLVNNZ beg[] = {0, 2, 4, 6};
  const int cnt[] = {2, 2, 2, 2};
  const int ind[] = {0, 2, 0, 3, 1, 2, 1, 3};
  const double val[] = {1, 1, 1, 1, 1, 1, 1, -1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 4, 4, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, "BBBB"), 0);
}

// Start 0 (effort automatic, refined as a repair) sets x0 = x1 = 0; start
// 1 (feasibility check, refined as a fixed solve) is the point (0, 0, 1, 1);
// start 2 is the feasible point (0, 1, 0, 1).
void add_starts(Env &e) {
  const ZLVNNZ beg[] = {0, 2, 6};
  const int idx[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3};
  const double val[] = {0, 0, 0, 0, 1, 1, 0, 1, 0, 1};
  const int effort[] = {kAuto, kCheckFeas, kCheckFeas};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 3, 10, beg, idx, val, effort, nullptr), 0);
}

TEST(MipStartConflict, ConflictOfAStartThatCannotBeCompleted) {
  for (int start : {0, 1}) {
    Env e;
    ASSERT_NO_FATAL_FAILURE(load(e));
    ASSERT_NO_FATAL_FAILURE(add_starts(e));
    int alg = -5, adv0 = -5;
    ASSERT_EQ(ZLVgetintparam(e.env, ZLV_PARAM_CONFLICTALG, &alg), 0);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(ZLVgetintparam(e.env, ZLV_PARAM_ADVIND, &adv0), 0);
    int rows = -1, cols = -1;
    ASSERT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, start, &rows, &cols), 0) << start;
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), kMinimal) << start;
    EXPECT_EQ(rows, 1) << start;
    EXPECT_EQ(cols, 0) << start;
    const conflictfix::Conflict c = conflictfix::read_conflict(e);
    ASSERT_EQ(c.rows.size(), 1u) << start;
    EXPECT_EQ(c.rows[0], 0) << start;
    // Starts and parameters as they were.
    EXPECT_EQ(ZLVgetnummipstarts(e.env, e.lp), 3);
    int now = -7, adv = -7;
    ASSERT_EQ(ZLVgetintparam(e.env, ZLV_PARAM_CONFLICTALG, &now), 0);
    EXPECT_EQ(now, alg);
    ASSERT_EQ(ZLVgetintparam(e.env, ZLV_PARAM_ADVIND, &adv), 0);
    EXPECT_EQ(adv, adv0);
    ZLVNNZ nz = 0, b[3] = {}, space = 0;
    int ix[10] = {}, eff[3] = {};
    double v[10] = {};
    ASSERT_EQ(ZLVgetmipstarts(e.env, e.lp, &nz, b, ix, v, eff, 10, &space, 0, 2), 0);
    EXPECT_EQ(nz, 10);
    EXPECT_EQ(eff[0], kAuto);
    EXPECT_EQ(eff[1], kCheckFeas);
  }
}

// x0 + x1 <= 1 over binaries: the zero point is feasible, the start
// x0 = x1 = 1 is not. Only the start is tested: a point the solve could
// find without it (the zero point) does not hide the start's conflict.
TEST(MipStartConflict, AFeasibleTrivialPointDoesNotHideTheConflict) {
  Env e;
  const double obj[] = {-1, -1}, lb[] = {0, 0}, ub[] = {1, 1}, rhs[] = {1};
  const char sense[] = {'L'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1}, ind[] = {0, 0};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, "BB"), 0);
  const ZLVNNZ sbeg[] = {0};
  const int sidx[] = {0, 1};
  const double sval[] = {1, 1};
  const int effort[] = {kCheckFeas};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 1, 2, sbeg, sidx, sval, effort, nullptr), 0);
  int rows = -1, cols = -1;
  ASSERT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, 0, &rows, &cols), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), kMinimal);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 0);
}

// A start that completes has no conflict; the group form takes the
// caller's groups.
TEST(MipStartConflict, FeasibleStartAndGroups) {
  Env e;
  ASSERT_NO_FATAL_FAILURE(load(e));
  ASSERT_NO_FATAL_FAILURE(add_starts(e));
  int rows = -1, cols = -1;
  EXPECT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, 2, &rows, &cols), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), kFeasible);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);

  // Rows r0 and r3 as two groups: only r0 is in the conflict.
  const double pref[] = {1, 1};
  const ZLVNNZ gbeg[] = {0, 1};
  const int gind[] = {0, 3};
  const char gtype[] = {kRow, kRow};
  ASSERT_EQ(ZLVrefinemipstartconflictext(e.env, e.lp, 1, 2, 2, pref, gbeg, gind, gtype), 0);
  int gstat[2] = {-9, -9};
  ASSERT_EQ(ZLVgetconflictext(e.env, e.lp, gstat, 0, 1), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), kMinimal);
  EXPECT_EQ(gstat[0], kMember);
  EXPECT_NE(gstat[1], kMember);
  EXPECT_EQ(ZLVgetnummipstarts(e.env, e.lp), 3);
}

// After the problem has been optimised (status optimal) the start is still
// what is tested: a start that cannot be completed has its conflict, a start
// that completes has none; a result for one start is no answer for another.
TEST(MipStartConflict, OptimisedProblemTestsTheStart) {
  Env e;
  ASSERT_NO_FATAL_FAILURE(load(e));
  ASSERT_EQ(ZLVmipopt(e.env, e.lp), 0);
  // The solve left its solutions as starts: the test starts replace them.
  ASSERT_EQ(ZLVdelmipstarts(e.env, e.lp, 0, ZLVgetnummipstarts(e.env, e.lp) - 1), 0);
  ASSERT_NO_FATAL_FAILURE(add_starts(e));
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), ZLV_STAT_MIP_OPTIMAL);
  for (int start : {0, 1}) {
    int rows = -1, cols = -1;
    ASSERT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, start, &rows, &cols), 0) << start;
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), kMinimal) << start;
    EXPECT_EQ(rows, 1) << start;
    EXPECT_EQ(cols, 0) << start;
  }
  const double pref[] = {1, 1};
  const ZLVNNZ gbeg[] = {0, 1};
  const int gind[] = {0, 3};
  const char gtype[] = {kRow, kRow};
  ASSERT_EQ(ZLVrefinemipstartconflictext(e.env, e.lp, 1, 2, 2, pref, gbeg, gind, gtype), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), kMinimal);
  // The same groups for the start that completes: no conflict.
  ASSERT_EQ(ZLVrefinemipstartconflictext(e.env, e.lp, 2, 2, 2, pref, gbeg, gind, gtype), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), kFeasible);
  EXPECT_EQ(ZLVgetnummipstarts(e.env, e.lp), 3);
}

// Argument errors: an index outside the starts (also on a problem without
// any), a problem that is not a MIP, a problem of another environment.
TEST(MipStartConflict, Errors) {
  Env e;
  ASSERT_NO_FATAL_FAILURE(load(e));
  int r = 0, c = 0;
  EXPECT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, 0, &r, &c), ZLVERR_INDEX_RANGE);
  ASSERT_NO_FATAL_FAILURE(add_starts(e));
  for (int bad : {-1, 3, 1000}) EXPECT_EQ(ZLVrefinemipstartconflict(e.env, e.lp, bad, &r, &c), ZLVERR_INDEX_RANGE);
  EXPECT_EQ(ZLVgetnummipstarts(e.env, e.lp), 3);

  Env other;
  EXPECT_EQ(ZLVrefinemipstartconflict(other.env, e.lp, 0, &r, &c), ZLVERR_PROBLEM_NOT_IN_ENV);

  Env lp;
  const double obj[] = {1}, lb[] = {0}, ub[] = {1}, rhs[] = {1};
  const char sense[] = {'G'};
  const ZLVNNZ beg[] = {0};
  const int cnt[] = {1}, ind[] = {0};
  const double val[] = {1};
  ASSERT_EQ(ZLVcopylp(lp.env, lp.lp, 1, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  EXPECT_EQ(ZLVrefinemipstartconflict(lp.env, lp.lp, 0, &r, &c), ZLVERR_NOT_MIP);
}

}  // namespace
