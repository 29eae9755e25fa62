// Tolerance record of the simplex engines: recording the working values,
// the first-pass mark, and the post-run adjustment on the dual side.
#include <gtest/gtest.h>

#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/simtol.h"

using namespace sxtest;

TEST(SimplexTol, RecordFollowsTheParametersAndTheMarkKeepsTheFirstCount) {
  Lp t(1, 2, {1, 1}, "L", {4});
  LpData *d = t.lp->lpdata;
  int64_t mark = 7;
  // A working value lowered by an earlier run stays while its parameter does.
  d->tol[0] = 1e-8;
  d->tol[1] = 1e-9;
  simplex_tol_record(&mark, t.env, t.lp);
  EXPECT_EQ(mark, -1);
  EXPECT_EQ(d->tol[0], 1e-8);
  EXPECT_EQ(d->tol[1], 1e-9);
  // A changed parameter resets its working value and its record only.
  ASSERT_EQ(zlvparams_set_dbl(t.env, 1049, 1e-5), 0);
  simplex_tol_record(&mark, t.env, t.lp);
  EXPECT_EQ(d->tol[1], 1e-5);
  EXPECT_EQ(d->tol[3], 1e-5);
  EXPECT_EQ(d->tol[0], 1e-8);
  simplex_first_pass_mark(&mark, 150);
  simplex_first_pass_mark(&mark, 300);
  EXPECT_EQ(mark, 150);
}

TEST(SimplexTol, DualRunLowersTheDualWorkingValue) {
  struct Case {
    int64_t mark, iterations;
    double dual;
  } cases[] = {
      {150, 10000, 1e-9},   // c about 66: / 1000
      {150, 1600, 1e-8},    // c about 10.6: / 100
      {2000, 10000, 1e-7},  // c about 5: / 10
      {99, 10000, 1e-6},    // first finish too early
      {150, 199, 1e-6},     // too few iterations
      {1000, 1500, 1e-6},   // c below 2
  };
  for (const Case &c : cases) {
    Lp t(1, 2, {1, 1}, "L", {4});
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    LpData *d = t.lp->lpdata;
    t.lp->solution->lscalar[0] = c.iterations;
    simplex_tol_adjust(c.mark, t.env, t.lp);
    EXPECT_DOUBLE_EQ(d->tol[1], c.dual) << c.mark << " " << c.iterations;
    EXPECT_EQ(d->tol[0], 1e-6);
  }
}

TEST(SimplexTol, SingularFactorisationsSwitchTheAdjustmentOff) {
  Lp t(1, 2, {1, 1}, "L", {4});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  LpData *d = t.lp->lpdata;
  d->tol[0] = d->tol[1] = 1e-8;
  t.lp->solution->lscalar[0] = 10000;
  t.lp->simplex->repair_count = 1;
  simplex_tol_adjust(150, t.env, t.lp);
  EXPECT_EQ(d->one_c, 0);
  EXPECT_EQ(d->tol[0], 1e-6);
  EXPECT_EQ(d->tol[1], 1e-6);
  // Switched off, a later long run changes nothing.
  t.lp->simplex->repair_count = 0;
  simplex_tol_adjust(150, t.env, t.lp);
  EXPECT_EQ(d->tol[1], 1e-6);
}

TEST(SimplexTol, NothingWithoutAMethodRecordOrSolution) {
  Lp t(1, 2, {1, 1}, "L", {4});
  LpData *d = t.lp->lpdata;
  t.lp->solution->lscalar[0] = 10000;
  // No primal, dual or QP simplex record.
  simplex_tol_adjust(150, t.env, t.lp);
  EXPECT_EQ(d->tol[0], 1e-6);
  EXPECT_EQ(d->tol[1], 1e-6);
  // No solution record: not even the singular reset.
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  d->tol[1] = 1e-8;
  t.lp->simplex->repair_count = 1;
  SolutionRecord *sol = t.lp->solution;
  t.lp->solution = nullptr;
  simplex_tol_adjust(150, t.env, t.lp);
  t.lp->solution = sol;
  EXPECT_EQ(d->one_c, 1);
  EXPECT_EQ(d->tol[1], 1e-8);
}
