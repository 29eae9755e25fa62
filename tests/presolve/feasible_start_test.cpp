// Feasibility start of the primal simplex: the zero-objective run on the
// presolved problem leaves a feasible basis and the problem's own
// objective; the primal simplex reaches the optimum from it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/simplex/build.h"

namespace {

// Holds one environment and one netlib problem for the length of a test. The read is checked with
// EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
// constructor.
struct Session {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Session(const std::string &model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model.c_str());
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  }
  ~Session() {
    // The problem goes first, since freeing it still takes the environment.
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

TEST(FeasibleStart, ForcedRunLeavesAFeasibleBasisAndTheObjective) {
  for (const char *model : {"afiro", "sc50a", "kb2"}) {
    SCOPED_TRACE(model);
    Session s(model);
    const int n = ZLVgetnumcols(s.env, s.lp);
    std::vector<double> obj(static_cast<size_t>(n)), after(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetobj(s.env, s.lp, obj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVsetintparam(s.env, 1097, 1), 0);
    int32_t pricing = 0, flag = 0, started = 0;
    int64_t iterations = 0;
    double markowitz = 0.01;
    ASSERT_EQ(build_feasible_start(s.env, s.lp, &pricing, &flag, &iterations, &markowitz, &started), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(s.lp->presolve, nullptr);
    int v = 0;
    // The run must leave the caller's parameter setting at 1.
    ASSERT_EQ(ZLVgetintparam(s.env, 1097, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(ZLVgetobj(s.env, s.lp, after.data(), 0, n - 1), 0);
    // Vector equality has no tolerance, so each coefficient must come back exactly, not merely
    // close.
    EXPECT_EQ(after, obj);
    ASSERT_TRUE(ouris_has_basis(s.lp));
    // From the feasible basis the primal simplex needs no phase 1.
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_ADVIND, 1), 0);
    // With presolve off, the solve works on the problem itself, so the phase 1 count below speaks
    // for the basis the run left there.
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVprimopt(s.env, s.lp), 0);
    EXPECT_EQ(ZLVgetstat(s.env, s.lp), 1);
    EXPECT_EQ(ZLVgetphase1cnt(s.env, s.lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    const double want = zelvo_test::known_optimum("netlib", model);
    // The tolerance is relative for large optima and about 1e-6 near zero: an optimum of -464.75
    // allows 1e-6 * 465.75, about 4.7e-4.
    EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  }
}

// Switched on for every primal solve, the start keeps the optimum.
TEST(FeasibleStart, PrimalSolvesThroughTheStart) {
  for (const char *model : {"afiro", "adlittle", "kb2"}) {
    SCOPED_TRACE(model);
    Session s(model);
    ASSERT_EQ(ZLVsetintparam(s.env, 1097, 1), 0);
    ASSERT_EQ(ZLVprimopt(s.env, s.lp), 0);
    EXPECT_EQ(ZLVgetstat(s.env, s.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    const double want = zelvo_test::known_optimum("netlib", model);
    EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  }
}

// Under memory emphasis the problem's own arrays are held compressed while
// the presolved problem is solved, and come back whole.
struct Watch {
  ZLVLP *outer = nullptr;
  int calls = 0, compressed = 0;
};

// Looks at the outer problem through the handle and ignores the callback's own arguments. A null
// matend counts as compressed.
int watch_outer(ZLVCENVptr, void *, int, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  ++w->calls;
  if (w->outer->lpdata->matend == nullptr) ++w->compressed;
  return 0;
}

TEST(FeasibleStart, OwnArraysHeldCompressedDuringTheRun) {
  // Each model runs with the emphasis off as well, where no call may find the arrays compressed.
  const struct {
    const char *model;
    int memory;
  } cases[] = {{"adlittle", 0}, {"adlittle", 1}, {"share2b", 0}, {"share2b", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.memory ? " memory emphasis" : ""));
    const int memory = c.memory;
    Session s(c.model);
    const int n = ZLVgetnumcols(s.env, s.lp);
    std::vector<double> obj(static_cast<size_t>(n)), after(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetobj(s.env, s.lp, obj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVsetintparam(s.env, 1097, 1), 0);
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_MEMORYEMPHASIS, memory), 0);
    Watch w;
    // Must be set before the run, because watch_outer dereferences it without a test.
    w.outer = s.lp;
    ASSERT_EQ(ZLVsetlpcallbackfunc(s.env, watch_outer, &w), 0);
    int32_t pricing = 0, flag = 0, started = 0;
    int64_t iterations = 0;
    double markowitz = 0.01;
    ASSERT_EQ(build_feasible_start(s.env, s.lp, &pricing, &flag, &iterations, &markowitz, &started), 0);
    ASSERT_EQ(ZLVsetlpcallbackfunc(s.env, nullptr, nullptr), 0);
    EXPECT_EQ(started, 1);
    // Without this, a callback that never ran would pass the next check as 0 == 0.
    ASSERT_GT(w.calls, 0);
    // Under emphasis the arrays must be compressed at every call, not just at some: 7 calls need a
    // count of 7, and without emphasis 0.
    EXPECT_EQ(w.compressed, memory == 1 ? w.calls : 0);
    EXPECT_NE(s.lp->lpdata->matend, nullptr);
    ASSERT_EQ(ZLVgetobj(s.env, s.lp, after.data(), 0, n - 1), 0);
    EXPECT_EQ(after, obj);
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVprimopt(s.env, s.lp), 0);
    EXPECT_EQ(ZLVgetstat(s.env, s.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    const double want = zelvo_test::known_optimum("netlib", c.model);
    EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  }
}

// Whatever allocation fails inside the run, the problem keeps its own
// objective and no presolve state, and nothing is left allocated.
TEST(FeasibleStart, FailedAllocationKeepsTheObjective) {
  // Declared before the environment that allocates through it, and still there for the final count
  // of live blocks.
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1097, 1), 0);
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> obj(static_cast<size_t>(n)), after(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetobj(env, lp, obj.data(), 0, n - 1), 0);
  int64_t failing = 0;
  bool done = false;
  // Pass k makes the k-th request from now fail: after 1200 requests, k = 3 aims at request 1203.
  // The same problem serves all passes, so damage from one would show in the next. The bound of
  // 5000 ends a sweep that never gets through.
  for (int64_t k = 1; k < 5000 && !done; ++k) {
    int32_t pricing = 0, flag = 0, started = 0;
    int64_t iterations = 0;
    double markowitz = 0.01;
    fa.set_fail_at(fa.requests() + k);
    const int r = build_feasible_start(env, lp, &pricing, &flag, &iterations, &markowitz, &started);
    // A pass that adds no failure ran to its end before request k, so the sweep is complete. The
    // comparison must come before failing is updated, or the first pass would already end the
    // loop.
    done = fa.failures() == failing;
    failing = fa.failures();
    // Disarmed before the checks, so that their own requests cannot hit a target the run did not
    // reach.
    fa.set_fail_at(0);
    SCOPED_TRACE(k);
    if (r != 0) {
      EXPECT_EQ(started, 0);
    }
    EXPECT_EQ(lp->presolve, nullptr);
    ASSERT_EQ(ZLVgetobj(env, lp, after.data(), 0, n - 1), 0);
    ASSERT_EQ(after, obj);
    int v = 0;
    ASSERT_EQ(ZLVgetintparam(env, 1097, &v), 0);
    EXPECT_EQ(v, 1);
  }
  EXPECT_TRUE(done);
  // Shows that the sweep really hit allocations inside the run.
  EXPECT_GT(failing, 10);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  // Read only after the problem and the environment are gone, as both hold memory until then.
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
