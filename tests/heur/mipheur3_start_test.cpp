// Start points from stored MIP starts (code 11): a start that breaks rows
// is repaired by unit shifts and completed into a solution that holds on
// the model, with the node LP as it was; the row-shift rule on its own.
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"
#include "heur_nodelp.h"

namespace {

// Two assignment rows over binaries, a conflict row and a row that a
// general integer relaxes; every column is locked both ways.
bruteforce::Mip model() {
  bruteforce::Mip m;
  m.obj = {3, 5, 4, 2, 6, 1, 1};
  m.lb = {0, 0, 0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 1, 1, 4};
  m.ctype = "BBBBBBI";
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 1, 2}, {1, 1, 1}});
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {3, 4, 5}, {1, 1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {0, 3}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'L', 1, 0, {1, 4, 6}, {1, 1, -1}});
  return m;
}

class StartPoint : public heurfix::NodeLpTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodeLpTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "mip"));
  }
  void store(const std::vector<double> &x) {
    Allocator *a = env->allocator;
    state->delayed_starts = static_cast<double **>(zlvsys_calloc(a, 1, sizeof(double *)));
    state->delayed_starts[0] = static_cast<double *>(zlvsys_calloc(a, x.size(), sizeof(double)));
    std::copy(x.begin(), x.end(), state->delayed_starts[0]);
    state->delayed_count = 1;
  }
  int run(int32_t start, int *found, double *obj) {
    int32_t opt[1] = {start};
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, opt, 11, 1e75, 0};
    return heurmgr_code_fn(11)(&call, found, obj);
  }

  bruteforce::Mip m = model();
};

// Two columns of the first assignment row and none of the second: the
// shifts leave one in each, and the completion offers a feasible point.
TEST_F(StartPoint, RepairsAStoredStartThatBreaksRows) {
  ASSERT_NE(heurmgr_code_fn(11), nullptr);
  store({1, 1, 0, 0, 0, 0, 0});
  const LpState before = lp_state(handle, node);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(0, &found, &obj), 0);
  EXPECT_TRUE(lp_state(handle, node) == before);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  const std::vector<double> pt(x, x + m.cols());
  EXPECT_TRUE(bruteforce::feasible(m, pt));
}

// A start index outside the stored ones, or no stored start at all, falls
// back to the lower bounds; an integer column free both ways leaves
// nothing to complete.
TEST_F(StartPoint, IndexOutOfRangeAndFreeColumns) {
  int found = -1;
  double obj = 0;
  EXPECT_EQ(run(0, &found, &obj), 0);
  store({1, 0, 0, 0, 1, 0, 1});
  for (int32_t bad : {-7, 1, 1000}) EXPECT_EQ(run(bad, &found, &obj), 0) << bad;
  state->glb[6] = -1e20;
  state->gub[6] = 1e20;
  const LpState before = lp_state(handle, node);
  ASSERT_EQ(run(0, &found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(lp_state(handle, node) == before);
}

// The completion builds the variable locks once and leaves them with the
// search state, where later calls find them.
TEST_F(StartPoint, CompletionKeepsTheLocksItBuilds) {
  ASSERT_EQ(state->slots[MIPSLOT_VARLOCKS].data, nullptr);
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(0, &found, &obj), 0);
  const auto *locks = static_cast<const VarLocks *>(state->slots[MIPSLOT_VARLOCKS].data);
  ASSERT_NE(locks, nullptr);
  // Column 0: its assignment row both ways and the conflict row up;
  // column 6: one down-lock from the row it relaxes.
  EXPECT_EQ(mipvarlocks_down(locks, 0), 1);
  EXPECT_EQ(mipvarlocks_up(locks, 0), 2);
  EXPECT_EQ(mipvarlocks_down(locks, 6), 1);
  EXPECT_EQ(mipvarlocks_up(locks, 6), 0);
  ASSERT_EQ(run(0, &found, &obj), 0);
  EXPECT_EQ(state->slots[MIPSLOT_VARLOCKS].data, locks);
}

// Without the worker's scratch arrays the completion ends with 1001,
// having found nothing and with the nesting count as it was.
TEST_F(StartPoint, WithoutScratchArraysTheCompletionFails) {
  MipWorkerContext *w = md->worker;
  const int32_t depth = w->heur_depth;
  void *cache = w->scratch;
  w->scratch = nullptr;
  const std::vector<double> point = {1, 0, 0, 0, 1, 0, 0};
  int found = -1;
  double obj = 0;
  const int st = mipheur3_complete_point(env, state, lp, node, md, nullptr, record, point.data(), 0, &found, &obj, 0);
  w->scratch = cache;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  EXPECT_EQ(w->heur_depth, depth);
}

// Codes 12 and 13 start from the lower and the upper bounds: both points
// break the assignment rows, and the repair completes each into a point
// that holds, with the node LP as it was.
class BoundStart : public StartPoint, public ::testing::WithParamInterface<int> {};

TEST_P(BoundStart, RepairsTheBoundPoint) {
  const int code = GetParam();
  ASSERT_NE(heurmgr_code_fn(code), nullptr);
  const LpState before = lp_state(handle, node);
  HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, code, 1e75, 0};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_code_fn(code)(&call, &found, &obj), 0);
  EXPECT_TRUE(lp_state(handle, node) == before);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(bruteforce::feasible(m, std::vector<double>(x, x + m.cols())));
}

// Without a node nothing is restored: the node LP keeps the fixings of the
// offered point rather than taking the search's bounds and a second solve.
TEST_P(BoundStart, WithoutANodeTheNodeLpKeepsTheOfferedFixings) {
  const int code = GetParam();
  HeurCall call{env, state, lp, nullptr, node, md, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, code, 1e75, 0};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_code_fn(code)(&call, &found, &obj), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  EXPECT_TRUE(fixed_at(handle, node, std::vector<double>(x, x + m.cols())));
}

INSTANTIATE_TEST_SUITE_P(Codes, BoundStart, ::testing::Values(12, 13));

// A special ordered set is no side condition: a lock-free column keeps its
// bounds in the start point and the completion fixes it from the node LP
// (at 0 here), where as a candidate it kept the start's 1.
class SosStart : public heurfix::NodeLpTest {};

TEST_F(SosStart, LockFreeSetMemberIsLeftToTheCompletion) {
  bruteforce::Mip m;
  m.obj = {0, -1};
  m.lb = {0, 0};
  m.ub = {1, 5};
  m.ctype = "BC";
  m.rows.push_back(bruteforce::Row{'L', 5, 0, {1}, {1}});
  ASSERT_NO_FATAL_FAILURE(create_problem("sos"));
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const char type = '1';
  const int64_t beg[2] = {0, 2};
  const int32_t members[2] = {0, 1};
  const double weights[2] = {1, 2};
  ASSERT_EQ(mipload_copysos(env, lp, 1, 2, &type, beg, members, weights, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(start_search());
  ASSERT_NO_FATAL_FAILURE(finish_node());
  Allocator *a = env->allocator;
  state->delayed_starts = static_cast<double **>(zlvsys_calloc(a, 1, sizeof(double *)));
  state->delayed_starts[0] = static_cast<double *>(zlvsys_calloc(a, 2, sizeof(double)));
  state->delayed_starts[0][0] = 1.0;
  state->delayed_count = 1;
  int32_t opt[1] = {0};
  HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, opt, 11, 1e75, 0};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_code_fn(11)(&call, &found, &obj), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x[0], 0.0);
}

// A maximisation with an objective offset: the objective row of the
// repair holds the minimised objective, offset included, against the
// incumbent's cutoff. From the lower bounds the shift of x0 meets the
// assignment row and beats the incumbent x1 = 1 (101), and the completion
// offers 102.
class MaxStart : public heurfix::NodeLpTest {};

TEST_F(MaxStart, OffsetCountsInTheMinimisedObjective) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.offset = 100;
  m.obj = {2, 1};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 1}, {1, 1}});
  ASSERT_NO_FATAL_FAILURE(load_problem(m, "max"));
  const std::vector<double> poor = {0, 1};
  int acc = 0;
  double z = 0;
  ASSERT_EQ(heurmgr_submitsol(env, state, nullptr, lp, md->worker, 1, 0, 0, 1, poor.data(), 4, &acc, &z), 0);
  ASSERT_EQ(acc, 1);
  HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 12, 1e75, 0};
  int found = -1;
  double obj = 0;
  ASSERT_EQ(heurmgr_code_fn(12)(&call, &found, &obj), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 0.0);
}

TEST(RowShift, CountsViolationChangesAndSteps) {
  const struct {
    char sense;
    double rhs, minact, maxact, change;
    int dn;
    double step;
  } table[] = {
      {'L', 5, 6, 9, -1, -1, 1},  // becomes satisfied
      {'L', 5, 3, 9, 1, 0, 2},    // two units of room left
      {'L', 5, 3, 9, 3, 1, 1},    // becomes violated
      {'G', 2, 0, 1, 1, -1, 1},   // upper side reaches the rhs
      {'E', 4, 4, 4, 0.5, 1, 1},  // leaves an equality
      {'L', 5, 8, 9, -1, 0, 3},   // still violated, three units to go
  };
  for (const auto &e : table) {
    int dn = 0;
    double step = 1e75, dv = 0;
    mipheur3_row_shift_effect(e.sense, &dn, &dv, &step, 1e-6, e.rhs, e.minact, e.maxact, e.change);
    EXPECT_EQ(dn, e.dn) << e.sense << " " << e.minact << " " << e.change;
    EXPECT_DOUBLE_EQ(step, e.step) << e.sense << " " << e.minact << " " << e.change;
  }
}

}  // namespace
