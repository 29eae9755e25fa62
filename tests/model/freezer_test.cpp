/*
 * Checks what freezer_invalidate discards from a problem for a given change code. A trace hook
 * appends each step name to a vector in the fixture, and the tests compare that list, order
 * included, with the expected one. Other tests first fill the problem with solve results, then
 * look at which records, flags and statuses remain. The hook reaches the vector through a
 * file-wide pointer, which has to be set before any step is traced.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "loadfixture.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/ouris.h"

namespace {

// Points at the running fixture's steps. record() dereferences it without a check, so SetUp sets
// it before installing the hook.
std::vector<std::string> *g_steps = nullptr;
void record(void *, const char *step) { g_steps->emplace_back(step); }

class FreezerTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    lp = build(small_model());
    g_steps = &steps;
    freezer_set_trace(record, nullptr);
  }
  void TearDown() override {
    // The hook goes first, so freeing the problem below records nothing.
    freezer_set_trace(nullptr, nullptr);
    if (lp != nullptr) load_freeprob(env, &lp);
    LoadTest::TearDown();
  }
  // Clears the list before the call, so the returned copy holds the steps of this code alone.
  std::vector<std::string> run(int code) {
    steps.clear();
    freezer_invalidate(env, lp, code);
    return steps;
  }
  // Basis, solution record, simplex work and status, as a solve leaves them.
  void solved() {
    ASSERT_EQ(load_alloc_basis(env, lp), 0);
    ASSERT_EQ(load_set_solution(env, lp, 2), 0);
    ASSERT_EQ(load_set_simplex_data(env, lp, 4, 0.0), 0);
    // Both flags start at 1, so a test can tell a code that clears one from a code that clears
    // both.
    lp->simplex->valid = lp->simplex->valid2 = 1;
    lp->solution->available = 1;
    lp->solution->flag2 = 1;
    lp->solstat = 1;
  }
  ZLVLP *lp = nullptr;
  std::vector<std::string> steps;
};

// Golden traces: the ordered discard steps of representative codes.
TEST_F(FreezerTest, StepsOfEachCode) {
  using V = std::vector<std::string>;
  // These codes run in ascending order on one problem that solved() never filled, so a step is
  // expected in the trace even where no solve has left anything to discard.
  const std::map<int, V> golden = {
      {25, {"free fixed form", "free presolved problem"}},
      {46, {"invalidate dual norms"}},
      {65, {"clear status"}},
      {4,
       {"invalidate row copy", "free fixed form", "free presolved problem", "clear status",
        "free sifting", "clear solution flag", "invalidate dual work", "invalidate work 2",
        "free conflict arrays", "free conflict block", "free presolve", "free barrier",
        "free MIP search", "note change (1)", "release MIP shared", "clear KKT flag",
        "free Benders", "free symmetry arrays", "free multi-objective"}},
      {53,
       {"invalidate row copy", "clear solution flag", "invalidate dual work", "invalidate work",
        "invalidate work 2", "invalidate dual norms", "discard factor", "clear available",
        "free sifting"}},
      {8,
       {"free all (1)", "free fixed form", "free presolved problem", "clear status",
        "free primal work", "free dual work", "free simplex work", "free factor",
        "free solution record", "free row copy", "free conflict arrays", "free conflict block",
        "free presolve", "free barrier", "free MIP search", "release MIP shared",
        "free QP cache", "free sifting", "free Benders", "free multi-objective",
        "reset structure class", "note change (1)", "free symmetry arrays"}},
      {36,
       {"reset index list", "free fixed form", "free presolved problem", "clear status",
        "invalidate row copy and link", "free primal work", "free dual work",
        "free simplex work", "free factor", "free solution record", "free multi-objective",
        "free conflict arrays", "free conflict block", "free presolve", "free barrier",
        "free MIP search", "note change (1)", "release MIP shared", "free QP cache",
        "reset structure class", "free Benders", "free symmetry arrays"}},
  };
  for (const auto &[code, want] : golden) EXPECT_EQ(run(code), want) << "code " << code;
  // Code 5 is code 4 without its first step; 30 notes level 3, 17 level 2.
  V four = run(4);
  // Drops "invalidate row copy", the first step of code 4; the rest must match code 5 in order.
  four.erase(four.begin());
  EXPECT_EQ(run(5), four);
  // Positions count from 0, so this is the sixteenth step. A step added or removed earlier in the
  // sequence shifts it.
  EXPECT_EQ(run(30)[15], "note change (3)");
  EXPECT_EQ(run(17)[9], "note change (2)");
  // Codes that must trace no step at all, among them zero and a negative one.
  for (int code : {0, 15, 21, 22, 48, 57, 61, 70, -3}) EXPECT_TRUE(run(code).empty()) << code;
}

TEST_F(FreezerTest, WhatEachKindOfChangeKeeps) {
  solved();
  // Comparing addresses later shows that the same record was kept, not freed and built again.
  BasisRecord *basis = lp->basis;
  // A name change keeps basis, solution and status.
  run(25);
  EXPECT_EQ(lp->basis, basis);
  EXPECT_EQ(lp->solstat, 1);
  EXPECT_TRUE(ouris_has_simplex_solution(lp));
  // A bound change keeps the basis and solution record but not the status.
  run(4);
  EXPECT_EQ(lp->basis, basis);
  EXPECT_NE(lp->solution, nullptr);
  EXPECT_EQ(lp->solution->flag2, 0);
  EXPECT_EQ(lp->simplex->valid2, 0);
  // solved() set valid as well as valid2, and a bound change may clear only the second.
  EXPECT_EQ(lp->simplex->valid, 1);
  EXPECT_EQ(lp->solstat, 0);
  // Added columns free the solution record and simplex work, keep the basis.
  solved();
  // Read again because the second solved() call may have put a new basis record in place.
  basis = lp->basis;
  run(31);
  EXPECT_EQ(lp->basis, basis);
  EXPECT_EQ(lp->solution, nullptr);
  EXPECT_EQ(lp->simplex, nullptr);
  // A whole new model frees the basis and unscales.
  load_scale(env, lp, 0);
  // Without scale factors beforehand, the check that code 18 removes them would pass for nothing.
  ASSERT_TRUE(load_has_scale_factors(lp));
  load_structure_class(lp);
  run(18);
  EXPECT_EQ(lp->basis, nullptr);
  EXPECT_FALSE(load_has_scale_factors(lp));
  EXPECT_EQ(lp->lpdata->structure_class, -1);
}

TEST_F(FreezerTest, Code67ClearsTheChainOfFixedForms) {
  ZLVLP *ff = build(small_model());
  ASSERT_NE(ff, nullptr);
  // From here the test reaches ff through lp and never frees it separately.
  lp->fixed_form = ff;
  lp->probtype = ZLV_PROB_FIXEDMILP;
  ASSERT_EQ(load_alloc_basis(env, ff), 0);
  ASSERT_EQ(load_set_solution(env, ff, 1), 0);
  ff->solstat = 1;
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  run(67);
  EXPECT_EQ(lp->fixed_form, ff);  // kept
  EXPECT_EQ(lp->basis, nullptr);
  // Only lp is passed to the call, so an emptied ff shows that the link to the fixed form was
  // followed.
  EXPECT_EQ(ff->basis, nullptr);
  EXPECT_EQ(ff->solution, nullptr);
  EXPECT_EQ(ff->solstat, 0);
  // free all runs with flag 0 on both: no fixed form is freed
  for (const auto &s : steps) EXPECT_NE(s, "free fixed form");
}

}  // namespace
