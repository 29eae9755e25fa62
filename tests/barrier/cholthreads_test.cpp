// The factorisation and solves on worker threads: repeatable bit for bit and
// in ticks, the same factor under both schedules, the same result when the
// team cannot take the jobs, and a stop that abandons the remaining panels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cholfix.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"

using namespace zelvo_test;

namespace {

struct Outcome {
  int status = -1;
  std::vector<double> lval, pivots, solution;
  uint64_t factor_ticks = 0, solve_ticks = 0;
  int32_t ntasks = 0;
  double residual = 1.0;
};

// Factor and solve inside a parallel region of `team` threads (1: no team);
// solves of at least `teammin` work go to the team (0: every solve).
Outcome run(const char *model, int32_t workers, int32_t team, int schedule, int64_t teammin = 0) {
  Outcome out;
  CholSystem s;
  if (s.load(model, true) != 0) return out;
  zlvparams_set_int(s.env, 3036, schedule);
  if (s.analyse(workers) != 0) return out;
  s.f()->engine[0].teammin = teammin;
  struct Ctx {
    CholSystem *s;
    Outcome *out;
  } ctx{&s, &out};
  auto body = [](ZLVENV *env, ParallelCall *call) -> int {
    auto *c = static_cast<Ctx *>(call->args);
    DetClock *clk = detmt_env_clock(env);
    const uint64_t t0 = clk->count;
    const int st = c->s->factor();
    c->out->factor_ticks = clk->count - t0;
    if (st != 0) return st;
    const uint64_t t1 = clk->count;
    const int rs = c->s->solve_check(&c->out->residual, &c->out->solution);
    c->out->solve_ticks = clk->count - t1;
    return rs;
  };
  ParallelCall call{nullptr, 0, &ctx};
  if (team > 1) {
    zlvparams_set_int(s.env, ZLV_PARAM_THREADS, team);
    out.status = par_run_parallel(s.env, &call, body, team, 1);
  } else {
    out.status = body(s.env, &call);
  }
  SparseFactor *f = s.f();
  out.lval.assign(f->lval, f->lval + f->lnz);
  out.pivots.assign(f->pivots, f->pivots + f->order);
  out.ntasks = f->engine->ntasks;
  return out;
}

TEST(CholThreads, RepeatableAtEachWorkerCount) {
  for (int32_t w : {1, 2, 4}) {
    SCOPED_TRACE(w);
    const Outcome a = run("pilot", w, w, 0), b = run("pilot", w, w, 0);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    if (w > 1) {
      EXPECT_GT(a.ntasks, 1);
    }
    EXPECT_LT(a.residual, 1e-9);
    EXPECT_EQ(a.lval, b.lval);
    EXPECT_EQ(a.pivots, b.pivots);
    EXPECT_EQ(a.solution, b.solution);
    EXPECT_EQ(a.factor_ticks, b.factor_ticks);
    EXPECT_EQ(a.solve_ticks, b.solve_ticks);
  }
}

TEST(CholThreads, SchedulesAndTeamlessRunAgree) {
  const Outcome dyn = run("pilot", 4, 4, 2), ord = run("pilot", 4, 4, 1), alone = run("pilot", 4, 1, 0);
  ASSERT_EQ(dyn.status, 0);
  ASSERT_EQ(ord.status, 0);
  ASSERT_EQ(alone.status, 0);
  EXPECT_EQ(dyn.lval, ord.lval);
  EXPECT_EQ(dyn.pivots, ord.pivots);
  // Without a team the same jobs run one after another: same result, and
  // the same ticks but for the team's own lock steps.
  EXPECT_EQ(alone.lval, dyn.lval);
  EXPECT_EQ(alone.solution, dyn.solution);
  EXPECT_NEAR(double(alone.factor_ticks), double(dyn.factor_ticks), 64.0);
}

// A solve below the team's least work runs its tasks in turn on the calling
// thread: the same solution bits as on the team, and the same ticks but for
// the team's own lock steps.
TEST(CholThreads, SmallSolveInTurnMatchesTheTeam) {
  const Outcome team = run("pilot", 4, 4, 0), turn = run("pilot", 4, 4, 0, INT64_MAX);
  ASSERT_EQ(team.status, 0);
  ASSERT_EQ(turn.status, 0);
  EXPECT_EQ(turn.solution, team.solution);
  EXPECT_NEAR(double(turn.solve_ticks), double(team.solve_ticks), 64.0);
}

// A factor too small to split is one task: with several workers it still
// goes through the schedule (ordered or dynamic), its ticks charged as a
// team's, divided among the workers; the factor is the single worker's.
TEST(CholThreads, OneTaskFactorIsChargedAsTheTeams) {
  const Outcome one = run("afiro", 1, 1, 0);
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(one.ntasks, 1);
  for (int schedule : {0, 1, 2}) {
    for (int32_t w : {2, 4}) {
      SCOPED_TRACE(testing::Message() << "schedule " << schedule << ", workers " << w);
      const Outcome many = run("afiro", w, w, schedule);
      ASSERT_EQ(many.status, 0);
      EXPECT_EQ(many.ntasks, 1);
      EXPECT_EQ(many.lval, one.lval);
      EXPECT_EQ(many.pivots, one.pivots);
      EXPECT_NEAR(double(many.factor_ticks) * w, double(one.factor_ticks), 16.0 * w);
      // The solves too: the same vector, the task ticks shared out.
      EXPECT_EQ(many.solution, one.solution);
      EXPECT_NEAR(double(many.solve_ticks) * w, double(one.solve_ticks), 16.0 * w);
    }
  }
}

TEST(CholThreads, StopAbandonsRemainingPanels) {
  for (int32_t w : {1, 3}) {
    SCOPED_TRACE(w);
    CholSystem s;
    ASSERT_EQ(s.load("pilot", false), 0);
    ASSERT_EQ(s.analyse(w), 0);
    volatile int flag = 1;
    ASSERT_EQ(ZLVsetterminate(s.env, &flag), 0);
    EXPECT_EQ(s.factor(), 13);
    if (w > 1) {
      const SparseFactor *f = s.f();
      for (int32_t j = 0; j < f->order; j = (f->panelmap[j] >= j ? f->panelmap[j] : j) + 1)
        EXPECT_EQ(f->done[j], -1) << j;
    }
    ZLVsetterminate(s.env, nullptr);
    EXPECT_EQ(s.factor(), 0);
  }
}

}  // namespace
