// Completion of a MIP after presolve: a problem presolve removes entirely
// is rebuilt from its records, checked against its lazy constraints and
// the cutoff, shown to the candidate callback, installed and closed with
// the end callback; a presolved problem's search result comes back the
// same way, with the end callback once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"

namespace {

// What the generic callback saw, in order.
struct Seen {
  std::vector<ZLVLONG> ids;
  std::vector<const ZLVLP *> problems;  // the problem each call searched
  std::vector<double> candidate;
  double candidate_obj = 0;
  std::vector<double> end_incumbent;  // the incumbent read in the last end call
  double end_obj = 0;
  int end_incumbent_status = -1;
  bool reject = false;
  int faults = 0;
};

int record(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<Seen *>(h);
  s->ids.push_back(id);
  s->problems.push_back(reinterpret_cast<CallbackContext *>(ctx)->search_problem);
  if (id == ZLV_CALLBACK_CONTEXT_CANDIDATE) {
    s->candidate.assign(3, -1.0);
    if (ZLVcallbackgetcandidatepoint(ctx, s->candidate.data(), 0, 2, &s->candidate_obj) != 0) ++s->faults;
    if (s->reject && ZLVcallbackrejectcandidate(ctx, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
      ++s->faults;
  } else if (id == ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS) {
    s->end_incumbent.assign(3, -1.0);
    s->end_incumbent_status = ZLVcallbackgetincumbent(ctx, s->end_incumbent.data(), 0, 2, &s->end_obj);
  }
  return 0;
}

// Calls of context id after the first call of context after (all calls
// when after is 0).
int calls_after(const Seen &s, ZLVLONG id, ZLVLONG after) {
  bool past = after == 0;
  int n = 0;
  for (ZLVLONG c : s.ids) {
    if (past && c == id) ++n;
    if (c == after) past = true;
  }
  return n;
}

class MipPresoFinish : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_results_channel(env), &results, capture);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_results_channel(env), &results, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  void load(int objsen, const std::vector<double> &obj, const std::vector<double> &lb, const std::vector<double> &ub,
            const char *ctype, const std::vector<std::vector<double>> &rows, const std::string &sense,
            const std::vector<double> &rhs) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    results.clear();
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "finish");
    ASSERT_EQ(st, 0);
    const int n = int(obj.size()), m = int(rows.size());
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < m; ++i)
        if (rows[size_t(i)][size_t(j)] != 0) ind.push_back(i), val.push_back(rows[size_t(i)][size_t(j)]);
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, objsen, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype), 0);
  }
  // max x0 + 2 x1 + 3 x2 over binaries with x0 + x1 + x2 >= 3: the forcing
  // row fixes every column without dual reductions (which a
  // candidate callback switches off), so presolve removes everything and
  // completes the only point (1, 1, 1) of 6.
  void removed() { load(-1, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, "BBB", {{1, 1, 1}}, "G", {3}); }
  // Two binaries fixed at 1 by their bounds under x0 + x1 <= 2, with the
  // lazy constraint x0 + x1 <= 1 that the rebuilt point (1, 1) violates by 1.
  void lazy_pair() {
    load(1, {1, 1}, {1, 1}, {1, 1}, "BB", {{1, 1}}, "L", {2});
    const double rhs = 1, v[2] = {1, 1};
    const ZLVNNZ beg = 0;
    const int ind[2] = {0, 1};
    ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &rhs, "L", &beg, ind, v, nullptr), 0);
  }
  // A knapsack pair that presolve keeps: max 5 x0 + 4 x1 + 3 x2.
  void kept() {
    load(-1, {5, 4, 3}, {0, 0, 0}, {5, 5, 5}, "III", {{2, 3, 1}, {4, 1, 2}, {1, 1, 1}}, "LLL", {5, 11, 100});
  }
  double objval() {
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string results;
};

// The point presolve completes goes to the candidate callback, and the end
// callback closes the solve after it; a rejected point leaves the problem
// infeasible without the end call.
TEST_F(MipPresoFinish, RemovedProblemShowsCandidateThenEnd) {
  for (bool reject : {true, false}) {
    SCOPED_TRACE(reject ? "rejected" : "accepted");
    removed();
    Seen s;
    s.reject = reject;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_CANDIDATE | ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS,
                                 record, &s),
              0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
    EXPECT_EQ(s.faults, 0);
    ASSERT_EQ(calls_after(s, ZLV_CALLBACK_CONTEXT_CANDIDATE, 0), 1);
    EXPECT_EQ(s.candidate, (std::vector<double>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(s.candidate_obj, 6);
    if (reject) {
      EXPECT_EQ(ZLVgetstat(handle, lp), 103);
      EXPECT_EQ(calls_after(s, ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS, ZLV_CALLBACK_CONTEXT_CANDIDATE), 0);
      double z = 0;
      EXPECT_NE(ZLVgetobjval(handle, lp, &z), 0);
      continue;
    }
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_DOUBLE_EQ(objval(), 6);
    ASSERT_EQ(calls_after(s, ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS, ZLV_CALLBACK_CONTEXT_CANDIDATE), 1);
    // The end call sees the installed incumbent.
    EXPECT_EQ(s.ids.back(), ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS);
    EXPECT_EQ(s.end_incumbent_status, 0);
    EXPECT_EQ(s.end_incumbent, (std::vector<double>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(s.end_obj, 6);
  }
}

// A rebuilt point at or beyond the cutoff is no solution: the problem is
// infeasible under it.
TEST_F(MipPresoFinish, RemovedProblemRefusedByTheCutoff) {
  removed();
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTLO, 7), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  double z = 0;
  EXPECT_NE(ZLVgetobjval(handle, lp, &z), 0);
}

// The rebuilt point breaks a lazy constraint presolve did not see: the
// solve ends infeasible with the message of the constraint, never optimal
// without a solution.
TEST_F(MipPresoFinish, RemovedProblemViolatingALazyConstraintIsInfeasible) {
  lazy_pair();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  double z = 0;
  EXPECT_NE(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NE(results.find("Infeasible due to lazy constraint 0: 1 <= 0.\n"), std::string::npos) << results;
}

// The lazy check itself: the message follows the presolve display, and a
// problem that holds a MIP solution of its own keeps it (0, silent).
TEST_F(MipPresoFinish, LazyCheckOfTheRebuiltPoint) {
  struct Case {
    const char *name;
    int display;
    bool own_solution;
    int want;
    bool message;
  };
  const Case cases[] = {
      {"display on", 1, false, 1117, true},
      {"display off", 0, false, 1117, false},
      {"own solution", 1, true, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lazy_pair();
    ASSERT_EQ(zlvparams_set_int(env, 1043, c.display), 0);
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ASSERT_EQ(lp->presolve->presolved, nullptr);
    if (c.own_solution) {
      ASSERT_EQ(mip_resetmipdata(env, lp), 0);
      ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
      const double x[2] = {1, 0};
      ASSERT_EQ(mipincum_offer_point(lp->mipdata->search->incumbent, env, lp, x, 2, 1.0, 0), 0);
      ASSERT_TRUE(mipincum_has_mip_data(lp));
    }
    results.clear();
    EXPECT_EQ(mippreso_finish_presolved_mip(env, lp), c.want);
    const bool printed = results.find("Infeasible due to lazy constraint 0: 1 <= 0.\n") != std::string::npos;
    EXPECT_EQ(printed, c.message) << results;
    if (c.own_solution) {
      EXPECT_DOUBLE_EQ(mipincum_get_sol_objective(lp->mipdata->search->incumbent), 1.0);
    }
  }
}

// A presolved problem's search: the optimum comes back to the model and the
// end callback runs once after the search, on the presolved problem, with
// the incumbent in the model's columns.
TEST_F(MipPresoFinish, PresolvedSearchEndsWithOneEndCall) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    kept();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    Seen s;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS, record, &s), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_DOUBLE_EQ(objval(), 15);
    ASSERT_FALSE(s.ids.empty());
    // Calls before the end search the model; only the end call names the
    // presolved problem.
    int presolved_calls = 0;
    for (const ZLVLP *p : s.problems) presolved_calls += p != nullptr && p != lp ? 1 : 0;
    EXPECT_EQ(presolved_calls, 1);
    EXPECT_NE(s.problems.back(), lp);
    EXPECT_EQ(s.end_incumbent_status, 0);
    EXPECT_DOUBLE_EQ(s.end_obj, 15);
  }
}

}  // namespace
