// Stop test of the search: each status it gives, the order of its tests,
// and the polish-after limits.
#include <functional>

#include "miptest.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zeit.h"

namespace {

// Checks which status the search's stop test returns for a given search state. The fixture builds
// a prepared search and a worker context on a three-column model, without running any search. A
// test then changes limits, parameters, the bound or the incumbent directly and calls the stop
// test once per expectation. An answer of 0 means go on.
class StopTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "IIC");
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    // The search exists only after the set-up call above, and the worker only after its own call
    // below, so both pointers are fetched again on each SetUp.
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    w = lp->mipdata->worker;
    ASSERT_NE(st->tracker, nullptr);
    ASSERT_NE(st->incumbent, nullptr);
  }
  int stop(double extra = 0) { return mipbb_check_stop(env, lp, st, nullptr, -1, extra); }
  void incumbent(double obj) {
    mipincum_offer_objective(env, lp, st, obj);
    ASSERT_TRUE(mipincum_has_solution(st->incumbent));
  }
  MipSearchState *st = nullptr;
  MipWorkerContext *w = nullptr;
};

TEST_F(StopTest, EachStatusAndTheOrderOfTheTests) {
  struct Case {
    const char *what;
    std::function<void()> set;
    int expect;
  };
  // The setters capture this, not the pointers, so they read the st and w of the newest SetUp when
  // they run.
  const std::vector<Case> cases = {
      {"nothing to stop", [] {}, 0},
      {"node limit without incumbent", [this] { w->node_limit = 0; }, 106},
      {"node limit with incumbent", [this] { w->node_limit = 0; incumbent(50); }, 105},
      {"iteration limit", [this] { w->hidden2133 = 0; }, 204},
      {"iteration limit before node limit", [this] { w->hidden2133 = 0; w->node_limit = 0; }, 204},
      {"solution limit", [this] { incumbent(50); w->solution_limit = 1; }, 104},
      {"closed bound without incumbent", [this] { mipzbest_set_own(st->tracker, 1e75); }, 103},
      {"gap before node limit",
       [this] {
         mipzbest_set_own(st->tracker, 1e75);
         // The node limit alone would give 106 here, so 103 shows that the gap is tested first.
         w->node_limit = 0;
       },
       103},
      {"bound closes only without the cap",
       [this] {
         mipzbest_set_own(st->tracker, 1e75);
         // The same own bound gives 103 without a cap; with the cap at 5 the answer is negative
         // instead of a status.
         mipzbest_set_cap(st->tracker, 5);
       },
       -5},
      {"bound at the incumbent", [this] { incumbent(7); mipzbest_set_own(st->tracker, 7); }, 101},
      {"objective stop", [this] { incumbent(10); ZLVsetdblparam(handle, ZLV_PARAM_LOWEROBJSTOP, 10); }, 113},
      {"objective stop not reached",
       [this] { incumbent(10.5); ZLVsetdblparam(handle, ZLV_PARAM_LOWEROBJSTOP, 10); }, 0},
      {"polish after nodes needs an incumbent",
       [this] { ZLVsetlongparam(handle, ZLV_PARAM_POLISHAFTERNODE, 0); }, 0},
      {"polish after nodes", [this] { ZLVsetlongparam(handle, ZLV_PARAM_POLISHAFTERNODE, 0); incumbent(50); }, 105},
      {"polish after solutions",
       [this] { ZLVsetintparam(handle, ZLV_PARAM_POLISHAFTERINTSOL, 1); incumbent(50); }, 104},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new search, so no limit, parameter or incumbent leaks into the next.
    // The framework's own final TearDown matches the last SetUp.
    TearDown();
    SetUp();
    c.set();
    EXPECT_EQ(stop(), c.expect);
  }
}

TEST_F(StopTest, TreeMemoryLimitHidesTheObjectiveStop) {
  if (st->nodestore == nullptr) {
    ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 16, 1, 0, 0, 1e75, 1e75, "."), 0);
  }
  incumbent(10);
  ZLVsetdblparam(handle, ZLV_PARAM_LOWEROBJSTOP, 10);
  // Incumbent 10 with stop value 10 gives 113 in the table above. With a tree limit of 100 set, an
  // extra 50 gives 0, and 101 passes the limit and gives 111.
  st->nodestore->tree_limit = 100;
  EXPECT_EQ(stop(50), 0);
  EXPECT_EQ(stop(101), 111);
}

TEST_F(StopTest, TerminationMapsToMipStatuses) {
  volatile int flag = 1;
  ASSERT_EQ(callback_setterminate(env, &flag), 0);
  EXPECT_EQ(stop(), 114);
  flag = 0;
  EXPECT_EQ(stop(), 0);
  // The flag is a local variable, so its address is withdrawn before the test returns and TearDown
  // runs.
  callback_setterminate(env, nullptr);
}

TEST_F(StopTest, PolishLimitsApplyOnlyWithAnIncumbent) {
  ZLVsetdblparam(handle, ZLV_PARAM_POLISHAFTERTIME, 0.0);
  LimitFrame frame;
  callback_limits_push(env, &frame, 1e75, 1e75);
  mipbb_push_polish_limits(env, st);
  EXPECT_EQ(stop(), 0);
  incumbent(50);
  // The stop test itself switches to the polish-after time once a
  // solution exists: the limit of 0 seconds has passed once the clock
  // (microsecond steps) has moved on from the frame's start.
  while (zeit_now_by_clock(env) <= frame.start_time) {
  }
  EXPECT_EQ(stop(), 108);
  // The incumbent stays, so the parameter must be reset as well: otherwise the next stop test
  // could switch to the 0-second limit again.
  mipbb_restore_time_limits(env);
  ZLVsetdblparam(handle, ZLV_PARAM_POLISHAFTERTIME, 1e75);
  EXPECT_EQ(stop(), 0);
  // The frame lives on this function's stack and has to be popped before the return.
  callback_limits_pop(env);
}

}  // namespace
