// The concurrent race: the winner's result lands on the caller's problem
// as the winner left it, with no further solve there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/multiopt.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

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

// With memory emphasis the race presolves the caller's problem once, the
// workers copy the presolved problem, and the result is carried back by a
// solve on the caller's problem that starts from the winner's basis.
struct Lines {
  int presolve = 0, starting = 0, solved = 0, logs = 0;
  static void count(void *handle, const char *line) {
    auto *l = static_cast<Lines *>(handle);
    const std::string s(line);
    if (s.find("Presolve time") != std::string::npos) ++l->presolve;
    if (s.find(" * Starting ") != std::string::npos) ++l->starting;
    if (s.find(" solved model.") != std::string::npos) ++l->solved;
    // Iteration logs on the caller's channel after the workers started.
    if (l->starting > 0 && s.find("Iteration log") != std::string::npos) ++l->logs;
  }
};

TEST(ConcurrentRace, MemoryEmphasisPresolvesOnceAndFinishesOnTheCallersProblem) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
  ZLVCHANNELptr results = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, nullptr, nullptr, nullptr), 0);
  for (const char *model : {"afiro", "sc205", "share2b", "scagr7"}) {
    SCOPED_TRACE(model);
    ZLVLPptr lp = ZLVcreateprob(env, nullptr, model);
    ASSERT_NE(lp, nullptr);
    const std::string path = zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    Lines lines;
    ASSERT_EQ(ZLVaddfuncdest(env, results, &lines, Lines::count), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVdelfuncdest(env, results, &lines, Lines::count), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    const double known = zelvo_test::known_optimum("netlib", model);
    EXPECT_NEAR(z, known, 1e-6 * (1 + std::fabs(known)));
    // One presolve, by the race; the workers and the finishing solve
    // presolve nothing more. Two workers start, one winner line.
    EXPECT_EQ(lines.presolve, 1);
    EXPECT_EQ(lines.starting, 2);
    EXPECT_EQ(lines.solved, 1);
    // The finishing solve logs twice, on the presolved problem from the
    // winner's basis and on the caller's problem after postsolve; the
    // winner's own log shows only when the first worker won.
    EXPECT_GE(lines.logs, 2);
    // The presolve state is gone and the basis on the problem is optimal.
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
    EXPECT_EQ(red, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 2), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

// A barrier result without a basis is carried on by the simplex on the
// same copy: the primal for an infeasible LP, the dual for an unbounded
// one; a basic result or another method is left alone.
TEST(ConcurrentRace, BarrierWithoutBasisHandsOverToTheSimplex) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BARDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, 2), 0);
  // As on a presolved target, the copy is not presolved again.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ZLVENV *env = api_inner_env(handle);
  struct Case {
    const char *name;
    double rhs1;       // x + y <= rhs1 with x + y >= 2
    double ub;         // upper bound of both columns
    int objsen;
    int want_status;   // after the hand-over
  };
  const Case cases[] = {
      {"infeasible", 1.0, 1e20, 1, 3},
      {"unbounded", 1e20, 1e20, -1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVLPptr lp = ZLVcreateprob(handle, nullptr, c.name);
    ASSERT_NE(lp, nullptr);
    const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {c.ub, c.ub};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
    const ZLVNNZ rbeg[2] = {0, 2};
    const int rind[4] = {0, 1, 0, 1};
    const double rval[4] = {1, 1, 1, 1};
    const double rhs[2] = {2, c.rhs1};
    const char sense[2] = {'G', 'L'};
    const int rows = c.rhs1 < 1e20 ? 2 : 1;
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, rows, 2 * rows, rhs, sense, rbeg, rind, rval, nullptr,
                         nullptr),
              0);
    ZLVchgobjsen(handle, lp, c.objsen);
    ASSERT_EQ(ZLVbaropt(handle, lp), 0);
    int soltype = -1;
    ASSERT_EQ(solution_solninfo(env, lp, nullptr, &soltype, nullptr, nullptr), 0);
    ASSERT_NE(soltype, 1) << "status " << ZLVgetstat(handle, lp);
    int32_t final_status = ZLVgetstat(handle, lp);
    // Another method, or a worker without the barrier, is left alone.
    int other = soltype;
    int32_t other_status = final_status;
    EXPECT_EQ(multiopt_barrier_followup(env, lp, 2, &other_status, &other), 0);
    EXPECT_EQ(other, soltype);
    EXPECT_EQ(multiopt_barrier_followup(env, lp, 4, &final_status, &soltype), 0);
    EXPECT_EQ(soltype, 1);
    EXPECT_EQ(final_status, c.want_status);
    EXPECT_EQ(ZLVgetstat(handle, lp), c.want_status);
    EXPECT_EQ(ZLVgetmethod(handle, lp), c.want_status == 3 ? 1 : 2);
    ZLVfreeprob(handle, &lp);
  }
  ZLVcloseZELVO(&handle);
}

// A QP raced by the QP simplex and the barrier: the QP simplex's result
// counts as a basic solution and wins, so the caller's problem holds the
// solution its status claims. On a nonconvex QP only the barrier solves
// (without crossover, not a basic solution): no worker wins, and the
// caller's problem is then solved by the single algorithm of a run
// without a team instead of being left with a status and no values; that
// run keeps the barrier's first-order point (status 24), since the QP
// simplex a crossover would hand it to presumes a convex objective.
TEST(ConcurrentRace, QpResultReachesTheCallersProblem) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 6), 0);
  for (const char *model : {"qafiro", "hs35", "values"}) {
    SCOPED_TRACE(model);
    ZLVLPptr lp = ZLVcreateprob(env, nullptr, model);
    ASSERT_NE(lp, nullptr);
    const std::string path = zelvo_test::data_path(std::string("qp/") + model + ".qps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    const bool nonconvex = std::string(model) == "values";
    EXPECT_EQ(ZLVqpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), nonconvex ? 24 : 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    const double known = zelvo_test::known_optimum("qp", model);
    EXPECT_NEAR(z, known, 1e-6 * (1 + std::fabs(known)));
    int soltype = -1;
    EXPECT_EQ(ZLVsolninfo(env, lp, nullptr, &soltype, nullptr, nullptr), 0);
    EXPECT_EQ(soltype, nonconvex ? 2 : 1);
    // A QP simplex winner brings its KKT problem's solution along.
    if (!nonconvex) {
      ASSERT_NE(lp->qpdata, nullptr);
      ASSERT_NE(lp->qpdata->kkt, nullptr);
      EXPECT_NE(lp->qpdata->kkt->solution, nullptr);
    }
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

}  // namespace

// A race in which allocations fail from some request on: whatever the race
// answers, a success leaves the problem with a solution status, never a
// success without one (a worker never started must not merge as a 0).
TEST(ConcurrentRace, FailedAllocationsNeverEndInASuccessWithoutASolution) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
  int failing_runs = 0;
  for (int64_t k = 1; k < 4000; k += 7) {
    ZLVLPptr lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
    const int64_t failures = fa.failures();
    fa.set_fail_at(fa.requests() + k, true);
    const int rc = ZLVlpopt(env, lp);
    const int stat = ZLVgetstat(env, lp);
    const bool failed = fa.failures() > failures;
    fa.set_fail_at(0);
    if (rc == 0) {
      EXPECT_NE(stat, 0) << "success without a solution status at request " << k;
    }
    ZLVfreeprob(env, &lp);
    if (!failed) break;
    ++failing_runs;
  }
  EXPECT_GT(failing_runs, 0);
  ZLVcloseZELVO(&env);
}
