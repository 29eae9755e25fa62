// The LP simplex entry: refusals by problem type, parameters restored on
// every exit, the method selector's handle checks, and the dual engine's
// verdicts on an infeasible and an unbounded model.
#include <gtest/gtest.h>

#include "sxfixture.h"
#include <string>

#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/lpsolve.h"

using namespace sxtest;

TEST(LpSolve, RefusalsAndRestoredParameters) {
  Lp t(1, 2, {1, 1}, "L", {1});
  ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(zlvparams_set_int(t.env, ZLV_PARAM_FOLDING, -1), 0);
  struct Case {
    int32_t type;
    int status;
  } cases[] = {{ZLV_PROB_MILP, 1017}, {ZLV_PROB_MIQP, 1017}, {ZLV_PROB_QP, 1018},
               {ZLV_PROB_QCP, 1031},  {ZLV_PROB_FIXEDMILP, 1009}};
  for (const Case &c : cases) {
    t.lp->probtype = c.type;
    EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), c.status) << c.type;
    int32_t folding = 0;
    zlvparams_get_int(t.env, ZLV_PARAM_FOLDING, &folding);
    EXPECT_EQ(folding, -1);
  }
  t.lp->probtype = ZLV_PROB_LP;
  // max-free LP x0 + x1 <= 1, min x0 + x1 at 0: optimal at once.
  EXPECT_EQ(lpsolve_dual(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  // The primal driver reaches the same optimum.
  EXPECT_EQ(lpsolve_primal(t.env, t.lp, nullptr), 0);
  EXPECT_EQ(t.lp->solstat, 1);
  EXPECT_EQ(lpsolve_simplex(t.env, t.lp, 7, nullptr), 0);
  EXPECT_EQ(lpsolve_simplex(nullptr, t.lp, 2, nullptr), 1002);
  EXPECT_EQ(lpsolve_simplex(t.env, nullptr, 2, nullptr), 1009);
}

TEST(LpSolve, InfeasibleAndUnboundedFixtures) {
  // x0 + x1 <= 1 and x0 + x1 >= 2: infeasible.
  Lp inf(2, 2, {1, 1, 1, 1}, "LG", {1, 2}, {1, 1}, {0, 0}, {1e20, 1e20});
  // The engines' verdicts: presolve off (it would find these first).
  zlvparams_set_int(inf.env, ZLV_PARAM_PREIND, 0);
  EXPECT_EQ(lpsolve_dual(inf.env, inf.lp, nullptr), 0);
  EXPECT_EQ(inf.lp->solstat, 3);
  // min -x0 with x0 - x1 <= 1 and both unbounded above: unbounded.
  Lp unb(1, 2, {1, -1}, "L", {1}, {-1, 0}, {0, 0}, {1e20, 1e20});
  zlvparams_set_int(unb.env, ZLV_PARAM_PREIND, 0);
  EXPECT_EQ(lpsolve_dual(unb.env, unb.lp, nullptr), 0);
  EXPECT_EQ(unb.lp->solstat, 2);
}

// The engines count time from the caller's timer: a caller that has
// already run past the report interval makes the loop report at once.
TEST(LpSolve, EnginesTimeFromTheCallersStart) {
  auto collect = [](void *h, const char *text) { *static_cast<std::string *>(h) += text; };
  for (const bool given : {false, true}) {
    // min -x0 - 2 x1 with x0 + x1 <= 1: one iteration or more.
    Lp t(1, 2, {1, 1}, "L", {1}, {-1, -2}, {0, 0}, {1e20, 1e20});
    zlvparams_set_int(t.env, ZLV_PARAM_PREIND, 0);
    std::string log;
    ASSERT_EQ(message_addfuncdest(t.env, env_results_channel(t.env), &log, collect), 0);
    TimerRecord caller;
    zeit_timer_zero(&caller);
    caller.ticks = 20000.0;
    caller.magic = ZEIT_TIMER_MAGIC;
    EXPECT_EQ(lpsolve_primal(t.env, t.lp, given ? &caller : nullptr), 0);
    EXPECT_EQ(t.lp->solstat, 1);
    EXPECT_EQ(log.find("Elapsed time = ") != std::string::npos, given) << log;
    message_delfuncdest(t.env, env_results_channel(t.env), &log, collect);
  }
}
