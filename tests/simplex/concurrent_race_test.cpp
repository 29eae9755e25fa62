// The concurrent race: the winner's result lands on the caller's problem
// as the winner left it, with no further solve there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/multiopt.h"

namespace {

struct Seen {
  std::vector<void *> problems;
  int logs = 0;  // iteration-log headers on the caller's results channel
};

void count_logs(void *handle, const char *line) {
  if (std::string(line).find("Iteration log") != std::string::npos) ++static_cast<Seen *>(handle)->logs;
}

int note_problem(ZLVCENVptr, void *cbdata, int, void *handle) {
  static_cast<Seen *>(handle)->problems.push_back(cbdata);
  return 0;
}

struct Solved {
  int method = 0;
  int iterations = 0, phase1 = 0;
  double objective = 0;
  std::vector<double> x;
};

Solved solve(ZLVENVptr env, const std::string &model, int lpmethod, Seen *seen) {
  Solved r;
  ZLVLPptr lp = ZLVcreateprob(env, nullptr, model.c_str());
  EXPECT_NE(lp, nullptr);
  const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, lpmethod), 0);
  ZLVCHANNELptr results = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, nullptr, nullptr, nullptr), 0);
  if (seen != nullptr) {
    seen->problems.clear();
    seen->logs = 0;
    EXPECT_EQ(ZLVsetlpcallbackfunc(env, note_problem, seen), 0);
    EXPECT_EQ(ZLVaddfuncdest(env, results, seen, count_logs), 0);
  }
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
  if (seen != nullptr) {
    EXPECT_EQ(ZLVdelfuncdest(env, results, seen, count_logs), 0);
  }
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  r.method = ZLVgetmethod(env, lp);
  r.iterations = ZLVgetitcnt(env, lp);
  r.phase1 = ZLVgetphase1cnt(env, lp);
  EXPECT_EQ(ZLVgetobjval(env, lp, &r.objective), 0);
  r.x.resize(static_cast<size_t>(ZLVgetnumcols(env, lp)));
  EXPECT_EQ(ZLVgetx(env, lp, r.x.data(), 0, int(r.x.size()) - 1), 0);
  if (seen != nullptr) {
    // Every callback came from a worker's copy, none from the caller's
    // problem, and only the first worker's solve logged: no solve ran on
    // the caller's problem.
    EXPECT_EQ(seen->logs, 1);
    EXPECT_FALSE(seen->problems.empty());
    for (void *p : seen->problems) EXPECT_NE(p, static_cast<void *>(lp));
  }
  // A warm re-solve from the moved result needs no iteration.
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, r.method), 0);
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
  ZLVfreeprob(env, &lp);
  return r;
}

TEST(ConcurrentRace, WinnerResultMovesWithoutASecondSolve) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  // Eight threads race the dual and the primal simplex.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 8), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  for (const char *model : {"afiro", "sc205", "share2b"}) {
    SCOPED_TRACE(model);
    Seen seen;
    const Solved race = solve(env, model, 6, &seen);
    ASSERT_TRUE(race.method == 1 || race.method == 2);
    // The winner's method alone: the same counts, objective and values.
    const Solved alone = solve(env, model, race.method, nullptr);
    EXPECT_EQ(race.iterations, alone.iterations);
    EXPECT_EQ(race.phase1, alone.phase1);
    EXPECT_NEAR(race.objective, alone.objective, 1e-9 * (1 + std::fabs(alone.objective)));
    for (size_t j = 0; j < race.x.size(); ++j)
      EXPECT_NEAR(race.x[j], alone.x[j], 1e-7 * (1 + std::fabs(alone.x[j]))) << j;
  }
  ZLVcloseZELVO(&env);
}

// Inside a region the race raises the generic callback's thread contexts
// for the worker on its own thread, once each; the worker on the calling
// thread raises none.
struct Contexts {
  int up = 0, down = 0, other = 0;
  static int callback(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *handle) {
    auto *c = static_cast<Contexts *>(handle);
    if (id == ZLVCB_CTX_THREAD_UP)
      __atomic_add_fetch(&c->up, 1, __ATOMIC_RELAXED);
    else if (id == ZLVCB_CTX_THREAD_DOWN)
      __atomic_add_fetch(&c->down, 1, __ATOMIC_RELAXED);
    else
      __atomic_add_fetch(&c->other, 1, __ATOMIC_RELAXED);
    return 0;
  }
};

struct RaceCall {
  ZLVLP *lp;
  int status = -1;
  static int run(ZLVENV *env, ParallelCall *call) {
    auto *r = static_cast<RaceCall *>(call->args);
    r->status = multiopt_concurrent(env, r->lp, nullptr, 0);
    return 0;
  }
};

TEST(ConcurrentRace, ThreadContextsForTheWorkerOnItsOwnThread) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ZLVLPptr lp = ZLVcreateprob(handle, nullptr, "afiro");
  ASSERT_NE(lp, nullptr);
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0);
  Contexts seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp,
                               ZLVCB_CTX_THREAD_UP | ZLVCB_CTX_THREAD_DOWN,
                               Contexts::callback, &seen),
            0);
  RaceCall race{lp};
  ParallelCall call{nullptr, 0, &race};
  ZLVENV *env = api_inner_env(handle);
  ASSERT_EQ(par_run_parallel(env, &call, RaceCall::run, 4, 1), 0);
  EXPECT_EQ(race.status, 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);
  EXPECT_EQ(seen.up, 1);
  EXPECT_EQ(seen.down, 1);
  EXPECT_EQ(seen.other, 0);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

}  // namespace
