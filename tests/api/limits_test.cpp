// Limits and termination through the exports: iteration, time and tick
// limits stop the LP, primal and dual optimisers with their statuses, the
// solution queries answer for the stopped solve, a terminate flag set from
// another thread aborts the solve, and a solve started again without the
// limit finishes optimal from where the stopped one left off.
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "apitest.h"
#include "simplex/frame_check.h"

namespace {

using framecheck::kOptimisers;
using framecheck::Optimiser;
using framecheck::UserModel;

constexpr ZLVLONG kNoIterationLimit = 9223372036800000000LL;

// Method code of the solution a stopped solve leaves: the automatic choice
// of the LP optimiser takes the dual simplex from a slack basis.
int method_of(const Optimiser &o) { return std::string(o.name) == "ZLVprimopt" ? 1 : 2; }

// A model that takes a few thousand iterations from a slack basis.
constexpr const char *kModel = "25fv47";
std::string model_path() { return zelvo_test::data_path(std::string("netlib/") + kModel + ".mps.gz"); }

class Limits : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    // The engines' own stops are checked: presolve off.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    want = framecheck::optimum(kModel);
    ASSERT_FALSE(std::isnan(want));
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  // A fresh copy of the model, as read from the file.
  void load() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, kModel);
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, model_path().c_str(), nullptr), 0);
    model = UserModel();
    model.read(env, lp);
  }
  void no_limits() {
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, kNoIterationLimit), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 1e75), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 1e75), 0);
  }
  // Iterations of a solve from a slack basis without limits.
  long long full_count(const Optimiser &o) {
    no_limits();
    load();
    if (HasFatalFailure()) return -1;
    EXPECT_EQ(o.run(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    return ZLVgetitcnt(env, lp);
  }
  // What the queries answer about a solve stopped with `status`: the status
  // and its text, a basic solution of the optimiser's method with values,
  // duals, slacks, reduced costs and a basis. Returns the two feasibility
  // flags.
  void expect_stopped(const Optimiser &o, int status, int *pfeas, int *dfeas) {
    expect_stopped(method_of(o), status, pfeas, dfeas);
  }
  // The same for a solution of either simplex method (want_method 0).
  void expect_stopped(int want_method, int status, int *pfeas, int *dfeas) {
    EXPECT_EQ(ZLVgetstat(env, lp), status);
    char text[512] = {};
    const char *want_text = status == 10   ? "iteration limit exceeded"
                            : status == 11 ? "time limit exceeded"
                            : status == 25 ? "deterministic time limit exceeded"
                                           : "user aborted";
    EXPECT_EQ(ZLVgetstatstring(env, status, text), text);
    EXPECT_STREQ(text, want_text);
    int method = -1, type = -1;
    *pfeas = *dfeas = -1;
    EXPECT_EQ(ZLVsolninfo(env, lp, &method, &type, pfeas, dfeas), 0);
    if (want_method != 0) {
      EXPECT_EQ(method, want_method);
    } else {
      EXPECT_TRUE(method == 1 || method == 2) << method;
    }
    EXPECT_EQ(ZLVgetmethod(env, lp), method);
    EXPECT_EQ(type, 1);
    // A dual simplex solution stopped early is never primal feasible, a
    // primal one never dual feasible; the other flag tells the phase.
    if (method == 2) {
      EXPECT_EQ(*pfeas, 0);
    } else {
      EXPECT_EQ(*dfeas, 0);
    }
    EXPECT_TRUE(*pfeas == 0 || *pfeas == 1) << *pfeas;
    EXPECT_TRUE(*dfeas == 0 || *dfeas == 1) << *dfeas;

    const int m = model.m, n = model.n;
    const size_t cols = static_cast<size_t>(n), rows = static_cast<size_t>(m);
    std::vector<double> x(cols), dj(cols), pi(rows), slack(rows);
    std::vector<int> cstat(cols), rstat(rows);
    double obj = NAN;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_TRUE(std::isfinite(obj));
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
    EXPECT_EQ(ZLVgetpi(env, lp, pi.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVgetslack(env, lp, slack.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVgetdj(env, lp, dj.data(), 0, n - 1), 0);
    EXPECT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
    int lpstat = -1;
    double objall = NAN;
    EXPECT_EQ(ZLVsolution(env, lp, &lpstat, &objall, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lpstat, status);
    EXPECT_EQ(objall, obj);

    // Slacks belong to the values; a flag that claims feasibility holds on
    // the model as read.
    std::vector<double> ax(rows, 0.0), mag(rows, 0.0);
    for (int j = 0; j < n; ++j)
      for (ZLVNNZ k = model.beg[size_t(j)]; k < model.beg[size_t(j) + 1]; ++k) {
        const double v = model.val[size_t(k)] * x[size_t(j)];
        ax[size_t(model.ind[size_t(k)])] += v;
        mag[size_t(model.ind[size_t(k)])] += std::fabs(v);
      }
    int bad_slack = 0, bad_primal = 0, bad_dual = 0;
    for (int i = 0; i < m; ++i) {
      const double b = model.rhs[size_t(i)], a = ax[size_t(i)], s = slack[size_t(i)];
      const double tol = 1e-6 * (1.0 + std::fabs(b) + mag[size_t(i)]);
      const char sense = model.sense[size_t(i)];
      // The slack of a row whose logical is a slack column; a basic
      // artificial of an equality row reports 0.
      if ((sense == 'L' || sense == 'G') && std::fabs(b - a - s) > tol) ++bad_slack;
      double lo = -1e30, hi = 1e30;
      const double r = model.rng[size_t(i)];
      if (sense == 'L') hi = b;
      if (sense == 'G') lo = b;
      if (sense == 'E') lo = hi = b;
      if (sense == 'R') {
        lo = r >= 0 ? b : b + r;
        hi = r >= 0 ? b + r : b;
      }
      if (a < lo - tol || a > hi + tol) ++bad_primal;
    }
    for (int j = 0; j < n; ++j) {
      const double v = x[size_t(j)], tol = 1e-6 * (1.0 + std::fabs(v));
      if (v < model.lb[size_t(j)] - tol || v > model.ub[size_t(j)] + tol) ++bad_primal;
      // Minimising: a nonbasic column at its lower bound has a reduced cost
      // of at least 0, one at its upper bound of at most 0.
      const double d = dj[size_t(j)] * model.objsen, dtol = 1e-6 * (1.0 + std::fabs(model.obj[size_t(j)]));
      if ((cstat[size_t(j)] == 0 && d < -dtol) || (cstat[size_t(j)] == 2 && d > dtol) ||
          (cstat[size_t(j)] == 1 && std::fabs(d) > dtol))
        ++bad_dual;
    }
    // The basic values of a dual phase 1 belong to its box problem, not to
    // the model's bounds.
    if (method == 1 || *dfeas == 1) {
      EXPECT_EQ(bad_slack, 0) << "slacks that disagree with b - A x";
    }
    if (*pfeas == 1) {
      EXPECT_EQ(bad_primal, 0) << "primal infeasibilities of a primal feasible stop";
    }
    if (*dfeas == 1) {
      EXPECT_EQ(bad_dual, 0) << "reduced costs of the wrong sign in a dual feasible stop";
    }
  }
  // The solve started again without limits, from the stopped basis,
  // finishes optimal with every query consistent.
  void expect_restart_optimal(const Optimiser &o) {
    no_limits();
    EXPECT_EQ(o.run(env, lp), 0);
    framecheck::expect_optimal(env, lp, model, want);
  }

  ZLVLPptr lp = nullptr;
  UserModel model;
  double want = NAN;
};

TEST_F(Limits, IterationLimitStopsAtTheLimitInEitherPhase) {
  for (const Optimiser &o : kOptimisers) {
    SCOPED_TRACE(o.name);
    const long long full = full_count(o);
    ASSERT_GT(full, 300);
    // A limit of 0 stops before the first iteration; early limits stop in
    // the optimiser's first phase, later ones in its second. The limit is
    // tested before optimality, so the solve finishes only with a limit
    // above the full count.
    bool seen_feasible = false, seen_infeasible = false;
    for (const long long limit : {0LL, 50LL, 200LL, full / 2, full - 10, full + 1}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      load();
      ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, limit), 0);
      ASSERT_EQ(o.run(env, lp), 0);  // a limit is a status, not an error
      if (limit > full) {
        EXPECT_EQ(ZLVgetstat(env, lp), 1);
        EXPECT_EQ(ZLVgetitcnt(env, lp), full);
        continue;
      }
      EXPECT_EQ(ZLVgetitcnt(env, lp), limit);
      int pfeas = -1, dfeas = -1;
      expect_stopped(o, 10, &pfeas, &dfeas);
      const int flag = method_of(o) == 1 ? pfeas : dfeas;
      (flag == 1 ? seen_feasible : seen_infeasible) = true;
      if (limit == 50) expect_restart_optimal(o);
    }
    // Both kinds of stopped solution were met on the way.
    EXPECT_TRUE(seen_feasible);
    EXPECT_TRUE(seen_infeasible);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

TEST_F(Limits, TimeLimitStopsWithTheTimeLimitStatus) {
  for (const Optimiser &o : kOptimisers) {
    // Automatic, CPU and wall clock.
    for (const int clock : {0, 1, 2}) {
      for (const double seconds : {0.0, 1e-6}) {
        SCOPED_TRACE(std::string(o.name) + " clock " + std::to_string(clock) + " " +
                     std::to_string(seconds));
        load();
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CLOCKTYPE, clock), 0);
        ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, seconds), 0);
        ASSERT_EQ(o.run(env, lp), 0);
        int pfeas = -1, dfeas = -1;
        expect_stopped(o, 11, &pfeas, &dfeas);
        // The wall clock stops at once, in the first phase; process CPU
        // time advances in steps of a clock tick, so a CPU-clock limit
        // stops at the first step.
        if (clock != 1) {
          EXPECT_EQ(pfeas + dfeas, 0);
        }
      }
    }
    expect_restart_optimal(o);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

TEST_F(Limits, TickLimitStopsAtTheSameIterationEveryRun) {
  for (const Optimiser &o : kOptimisers) {
    SCOPED_TRACE(o.name);
    const long long full = full_count(o);
    long long previous = -1;
    for (const double ticks : {5.0, 5.0, 20.0}) {
      SCOPED_TRACE("ticks " + std::to_string(ticks));
      load();
      ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, ticks), 0);
      ASSERT_EQ(o.run(env, lp), 0);
      int pfeas = -1, dfeas = -1;
      expect_stopped(o, 25, &pfeas, &dfeas);
      const long long count = ZLVgetitcnt(env, lp);
      EXPECT_LT(count, full);
      // Deterministic: the same budget stops at the same iteration, a
      // larger one later.
      if (ticks == 5.0 && previous >= 0) {
        EXPECT_EQ(count, previous);
      }
      if (ticks == 20.0) {
        EXPECT_GT(count, previous);
      }
      previous = count;
    }
    expect_restart_optimal(o);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

// Sets the terminate flag from a thread of its own while the solve waits in
// the LP callback, so that the flag is set at a known iteration.
struct Stopper {
  volatile int flag = 0;
  int calls = 0;
  int at = 0;
  static int callback(ZLVCENVptr, void *, int, void *handle) {
    auto *s = static_cast<Stopper *>(handle);
    if (++s->calls == s->at) {
      std::thread t([s] { __atomic_store_n(&s->flag, 1, __ATOMIC_RELAXED); });
      t.join();
    }
    return 0;
  }
};

TEST_F(Limits, ConcurrentRaceStopsWithTheWinnersStatusCountAndValues) {
  // The dual and the primal simplex race; whichever stops first wins, and
  // its stop, its count and its values are what the caller's problem
  // reports. The dual runs with the caller's settings and callbacks, so a
  // dual winner's values are those of a dual solve stopped at its count.
  Stopper stop;
  stop.at = 30;
  struct Case {
    int status;
    long long iterations;
    double seconds, ticks;
    bool abort;
  };
  const Case cases[] = {{10, 50, 1e75, 1e75, false},
                        {11, kNoIterationLimit, 0.0, 1e75, false},
                        {25, kNoIterationLimit, 1e75, 5.0, false},
                        {13, kNoIterationLimit, 1e75, 1e75, true}};
  const Optimiser &lpopt = kOptimisers[0], &dualopt = kOptimisers[2];
  for (const Case &c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    load();
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 8), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, c.iterations), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, c.seconds), 0);
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, c.ticks), 0);
    stop.flag = 0;
    stop.calls = 0;
    ASSERT_EQ(ZLVsetterminate(env, &stop.flag), 0);
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, c.abort ? Stopper::callback : nullptr, &stop), 0);
    ASSERT_EQ(lpopt.run(env, lp), 0);
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
    int pfeas = -1, dfeas = -1;
    expect_stopped(0, c.status, &pfeas, &dfeas);
    const long long count = ZLVgetitcnt(env, lp);
    if (c.status == 10) {
      EXPECT_EQ(count, 50);
    }
    double obj = NAN;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    const int method = ZLVgetmethod(env, lp);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 0), 0);
    if (method == 2) {
      // The same dual solve alone, stopped at the winner's count.
      framecheck::Problem alone(env, kModel, model_path());
      ASSERT_NE(alone.lp, nullptr);
      no_limits();
      ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, count), 0);
      ASSERT_EQ(dualopt.run(env, alone.lp), 0);
      double want_obj = NAN;
      ASSERT_EQ(ZLVgetobjval(env, alone.lp, &want_obj), 0);
      EXPECT_EQ(ZLVgetitcnt(env, alone.lp), count);
      EXPECT_NEAR(obj, want_obj, 1e-9 * (1.0 + std::fabs(want_obj)));
    }
    expect_restart_optimal(lpopt);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

TEST_F(Limits, TerminateFlagFromAnotherThreadAborts) {
  for (const Optimiser &o : kOptimisers) {
    SCOPED_TRACE(o.name);
    load();
    Stopper stop;
    stop.at = 30;
    ASSERT_EQ(ZLVsetterminate(env, &stop.flag), 0);
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, Stopper::callback, &stop), 0);
    ASSERT_EQ(o.run(env, lp), 0);
    int pfeas = -1, dfeas = -1;
    expect_stopped(o, 13, &pfeas, &dfeas);
    const long long count = ZLVgetitcnt(env, lp);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, stop.calls + 1);
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);

    // A flag still set stops the next solve at once.
    ASSERT_EQ(o.run(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 13);
    EXPECT_EQ(ZLVgetitcnt(env, lp), 0);

    // Cleared, the solve goes on from the stopped basis to the optimum.
    stop.flag = 0;
    expect_restart_optimal(o);
    EXPECT_LT(ZLVgetitcnt(env, lp), 100000);
    ASSERT_EQ(ZLVsetterminate(env, nullptr), 0);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

// A terminate or pause function that asks to stop from its n-th poll on.
struct Poller {
  int calls = 0;
  int at = 0;
  ZLVLPptr seen = nullptr;
  static int terminate(ZLVENVptr, void *h) {
    auto *p = static_cast<Poller *>(h);
    return ++p->calls >= p->at ? 1 : 0;
  }
  static int pause(ZLVENVptr, ZLVLPptr *problem, uint64_t, void *h) {
    auto *p = static_cast<Poller *>(h);
    p->seen = *problem;
    return ++p->calls >= p->at ? 1 : 0;
  }
};

TEST_F(Limits, TerminateAndPauseFunctionsAbort) {
  for (const Optimiser &o : kOptimisers) {
    for (const bool pause : {false, true}) {
      SCOPED_TRACE(std::string(o.name) + (pause ? " pause" : " terminate"));
      load();
      Poller poll;
      poll.at = 200;
      if (pause)
        ZLVEsetpausecallbackfunc(env, Poller::pause, &poll);
      else
        ZLVEsetterminatefunc(env, Poller::terminate, &poll);
      ASSERT_EQ(o.run(env, lp), 0);
      ZLVEsetpausecallbackfunc(env, nullptr, nullptr);
      ZLVEsetterminatefunc(env, nullptr, nullptr);
      EXPECT_GE(poll.calls, poll.at);
      int pfeas = -1, dfeas = -1;
      expect_stopped(o, 13, &pfeas, &dfeas);
      EXPECT_GT(ZLVgetitcnt(env, lp), 0);
      // The pause function sees the problem being solved.
      if (pause) {
        EXPECT_EQ(poll.seen, lp);
      }
    }
  }
  // The flag setter refuses a missing environment.
  volatile int flag = 0;
  EXPECT_EQ(ZLVsetterminate(nullptr, &flag), 1002);
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

// A solve stopped in its first phase counts every iteration it made as a
// phase-1 iteration. From a slack basis this model needs more than a dozen
// phase-1 iterations in either method, so a solve stopped at 12 iterations
// (still infeasible for its method) made 12 of them.
TEST_F(Limits, PhaseOneCountOfASolveStoppedInItsFirstPhase) {
  for (const Optimiser &o : {kOptimisers[1], kOptimisers[2]}) {
    SCOPED_TRACE(o.name);
    load();
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 12), 0);
    ASSERT_EQ(o.run(env, lp), 0);
    int pfeas = -1, dfeas = -1;
    expect_stopped(o, 10, &pfeas, &dfeas);
    ASSERT_EQ(method_of(o) == 1 ? pfeas : dfeas, 0);
    EXPECT_EQ(ZLVgetitcnt(env, lp), 12);
    EXPECT_EQ(ZLVgetphase1cnt(env, lp), 12);
  }
}

}  // namespace
