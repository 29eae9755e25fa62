// The heuristic dispatcher with stub heuristics (disable mask, effort,
// budgets, statistics, deterministic-time statuses, errors), the stop test
// after a new solution, and the rejection of a heuristic vector that is
// infeasible on the original model.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// What the stub heuristics do and saw.
struct Stub {
  int calls[49] = {};
  int status = 0;
  int found = 0;
  uint64_t work = 1000;
  double budget = 0;
};
Stub stub;

int stub_run(const HeurCall *c, int *found, double *objective) {
  ++stub.calls[c->code];
  stub.budget = c->budget;
  detmt_charge(c->env, stub.work);
  if (stub.found) {
    *found = 1;
    *objective = 42.0;
  }
  return stub.status;
}

class DispatchTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    stub = Stub{};
    for (int c : {2, 3, 7, 48}) saved[c] = heurmgr_set_code_fn(c, stub_run);
    load(3, "BBB");
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    s = lp->mipdata->search;
    w = lp->mipdata->worker;
  }
  void TearDown() override {
    for (int c : {2, 3, 7, 48}) heurmgr_set_code_fn(c, saved[c]);
    MipTest::TearDown();
  }
  int dispatch(int code, int *found = nullptr, double *obj = nullptr) {
    int f = -1;
    double o = 0;
    const int st = heurmgr_dispatch(env, s->heur, code, s, lp, nullptr, lp, lp->mipdata, nullptr, nullptr, nullptr, 0,
                                    0, 0, &f, &o, nullptr);
    if (found != nullptr) *found = f;
    if (obj != nullptr) *obj = o;
    return st;
  }
  HeurRunFn saved[49] = {};
  MipSearchState *s = nullptr;
  MipWorkerContext *w = nullptr;
};

TEST_F(DispatchTest, DisableMaskEffortAndUnbuiltCodes) {
  struct Case {
    const char *name;
    int64_t mask;
    double effort;
    int code;
    bool runs;
    int solstat = 0;  // of the node LP handed in
  };
  const Case cases[] = {
      {"default", 0, 1.0, 7, true},      {"all off", -1, 1.0, 7, false}, {"all off", -1, 1.0, 3, false},
      {"bit 7", 128, 1.0, 7, false},     {"bit 7", 128, 1.0, 3, true},   {"effort 0", 0, 0.0, 7, false},
      {"code 48 at 2235 -1", 0, 1.0, 48, false},
      {"node LP at its objective limit", 0, 1.0, 7, true, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(zlvparams_set_long(env, 2229, c.mask), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_HEUREFFORT, c.effort), 0);
    const HeurStatEntry before = s->heur->entry[c.code];
    const int calls = stub.calls[c.code];
    int found = -1;
    double obj = 0;
    const int solstat = lp->solstat;
    lp->solstat = c.solstat != 0 ? c.solstat : solstat;
    EXPECT_EQ(dispatch(c.code, &found, &obj), 0);
    lp->solstat = solstat;
    EXPECT_EQ(stub.calls[c.code] - calls, c.runs ? 1 : 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(obj, 1e75);
    EXPECT_EQ(s->heur->entry[c.code].failed - before.failed, c.runs ? 1 : 0);
    EXPECT_EQ(w->heur_depth, 0);
  }
  // Codes 25 and 28 run nothing: with a positive budget the record step
  // finds no ticks used and leaves the counters as they were.
  ASSERT_EQ(zlvparams_set_long(env, 2229, 0), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_HEUREFFORT, 1.0), 0);
  for (int code : {25, 28, 40}) {
    EXPECT_EQ(dispatch(code), 0);
    EXPECT_EQ(s->heur->entry[code].failed + s->heur->entry[code].ticks, 0);
  }
}

TEST_F(DispatchTest, BudgetsFromHistoryAndGrowth) {
  // No history, no LP work, no nodes: base 2000 ticks, doubled while the
  // tree growth is unknown; code 2 doubles once more.
  EXPECT_DOUBLE_EQ(heurmgr_budget(env, s->heur, 7, s, lp, 1.0), 4000.0);
  EXPECT_DOUBLE_EQ(heurmgr_budget(env, s->heur, 2, s, lp, 1.0), 8000.0);
  EXPECT_EQ(heurmgr_budget(env, s->heur, 36, s, lp, 1.0), 1e75);
  EXPECT_EQ(heurmgr_budget(env, s->heur, 7, s, lp, 1e75), 1e75);
  // Spent ticks come off; a code whose two average runs exceed what is
  // left gets nothing.
  s->heur->entry[7] = HeurStatEntry{0, 1, int64_t(1000.0 * 1048576.0), 0};
  // base = 2000 * (1 + 0) ... times 2 = 4000, less 1000 spent; H = 2000.
  EXPECT_DOUBLE_EQ(heurmgr_budget(env, s->heur, 7, s, lp, 1.0), 3000.0);
  s->heur->entry[7] = HeurStatEntry{0, 1, int64_t(1500.0 * 1048576.0), 0};
  EXPECT_EQ(heurmgr_budget(env, s->heur, 7, s, lp, 1.0), 0.0);
  // The dispatched budget is the rounded raw one; the flags bit doubles it.
  s->heur->entry[7] = HeurStatEntry{};
  ASSERT_EQ(dispatch(7), 0);
  EXPECT_GE(stub.budget, 4000.0);
  EXPECT_LT(stub.budget, 4000.01);
  w->heur_mask = 0x40;
  ASSERT_EQ(dispatch(3), 0);
  EXPECT_GE(stub.budget, 8000.0);
  EXPECT_LT(stub.budget, 8000.02);
}

TEST_F(DispatchTest, StatusesAndRecording) {
  struct Case {
    const char *name;
    int status;
    int found;
    int want;
    bool recorded;
  };
  const Case cases[] = {
      {"nothing", 0, 0, 0, true},          {"found", 0, 1, 0, true},
      {"budget out", 132, 0, 0, true},     {"budget out with a solution", 25, 1, 0, true},
      {"tick status 1715", 1715, 0, 0, true}, {"error", 1001, 0, 1001, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    stub.status = c.status;
    stub.found = c.found;
    const HeurStatEntry e7 = s->heur->entry[7], e0 = s->heur->entry[0];
    int found = -1;
    double obj = 0;
    EXPECT_EQ(dispatch(7, &found, &obj), c.want);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(obj, c.found ? 42.0 : 1e75);
    const HeurStatEntry &n7 = s->heur->entry[7], &n0 = s->heur->entry[0];
    const int64_t used = int64_t(stub.work);
    EXPECT_EQ(n7.found - e7.found, c.recorded && c.found ? 1 : 0);
    EXPECT_EQ(n7.failed - e7.failed, c.recorded && !c.found ? 1 : 0);
    EXPECT_EQ(n7.ticks - e7.ticks, c.recorded ? used : 0);
    EXPECT_EQ(n7.ticks_failed - e7.ticks_failed, c.recorded && !c.found ? used : 0);
    EXPECT_EQ(n0.found - e0.found, n7.found - e7.found);
    EXPECT_EQ(n0.ticks - e0.ticks, n7.ticks - e7.ticks);
    EXPECT_EQ(w->heur_depth, 0);
  }
}

class StopTest : public DispatchTest {};

TEST_F(StopTest, StatusTable) {
  const int64_t unlimited = 9223372036800000000LL;
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 0);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, 0), 104);
  const double x[3] = {1, 1, 1};
  ASSERT_EQ(mipincum_offer_point(s->incumbent, env, lp, x, 3, 3.0, 0), 0);
  ASSERT_EQ(mipincum_get_update_count(s->incumbent), 1);
  // One update against a solution limit of 1.
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, 1), 104);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, 2), 0);
  // The bound meets the cutoff: 101 when the cutoff reaches the bound,
  // 102 when the gap tolerance closed it with the cutoff above.
  mipzbest_set_own(s->tracker, 3.0);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 101);
  mipzbest_set_own(s->tracker, 2.99999);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 102);
  mipzbest_set_own(s->tracker, 1.0);
  // Termination requests come back in their MIP form.
  {
    LimitFrame f{};
    callback_limits_push(env, &f, 1e75, 0.0);
    detmt_charge(env, 10);
    EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 132);
    callback_limits_pop(env);
  }
  {
    LimitFrame f{};
    callback_limits_push(env, &f, 0.0, 1e75);
    // The poll reads the clock once enough work has passed.
    int got = 0;
    for (int k = 0; k < 100 && got == 0; ++k) {
      detmt_charge(env, uint64_t(1) << 30);
      got = heurmgr_check_stop(env, lp, s, unlimited);
    }
    EXPECT_EQ(got, 108);
    callback_limits_pop(env);
  }
  volatile int flag = 1;
  ASSERT_EQ(callback_setterminate(env, &flag), 0);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 114);
  ASSERT_EQ(callback_setterminate(env, nullptr), 0);
  EXPECT_EQ(heurmgr_check_stop(env, lp, s, unlimited), 0);
}

// A presolved problem that keeps its columns: a vector outside a bound of
// the original is refused with the rejection pair under hidden 2087 or
// numerical emphasis.
class SubmitTest : public MipTest {};

TEST_F(SubmitTest, RejectionOnTheOriginalModel) {
  // max x1 + x2 + x3 s.t. x1 + x2 <= 1.5, x2 + x3 <= 1.5, x1 + x3 <= 1.5,
  // binaries: presolve keeps the three columns.
  const int n = 3;
  double obj[3] = {1, 1, 1}, rhs[3] = {1.5, 1.5, 1.5}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  char sense[3] = {'L', 'L', 'L'};
  int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2}, ind[6] = {0, 2, 0, 1, 1, 2};
  double val[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, n, 3, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBB"), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, nullptr, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *p = lp->presolve->presolved;
  ASSERT_NE(p, nullptr);
  if (p->lpdata->cols != n) GTEST_SKIP() << "presolve changed the columns";
  ASSERT_EQ(mipincum_root_original(p), lp);
  ASSERT_EQ(mip_resetmipdata(env, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, p, 0, 0, nullptr), 0);
  MipSearchState *s = p->mipdata->search;
  const double bad[3] = {2, 0, 0};  // outside x1's bound
  struct Case {
    int h2087;
    int emphasis;
    int check;
    int accepted;
    bool message;
  };
  for (const Case &c : {Case{1, 0, 0, 0, true}, Case{0, 1, 0, 0, true}, Case{0, 0, 1, 0, false},
                        Case{1, 0, 1, 0, false}}) {
    results.clear();
    ASSERT_EQ(zlvparams_set_int(env, 2087, c.h2087), 0);
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_NUMERICALEMPHASIS, c.emphasis), 0);
    int acc = -1;
    double o = 0;
    EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, p, nullptr, c.check, 0, 0, 0, bad, 90, &acc, &o), 0);
    EXPECT_EQ(acc, c.accepted);
    EXPECT_EQ(o, 1e75);
    EXPECT_EQ(results.find("Integer feasible solution rejected --- infeasible on original model\n") !=
                  std::string::npos,
              c.message)
        << results;
  }
  // A feasible vector goes through; the objective is in minimisation form.
  const double good[3] = {1, 0, 0};
  int acc = 0;
  double o = 0;
  EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, p, nullptr, 1, 0, 0, 0, good, 90, &acc, &o), 0);
  EXPECT_EQ(acc, 1);
  EXPECT_DOUBLE_EQ(o, -1.0);
  // A fractional binary with the check: refused, nothing printed.
  results.clear();
  const double frac[3] = {0.5, 0.5, 0};
  EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, p, nullptr, 1, 0, 0, 0, frac, 90, &acc, &o), 0);
  EXPECT_EQ(acc, 0);
  EXPECT_EQ(o, 1e75);
  // Failing the check with the mark-on-failure flag on a presolved
  // problem: offered, and marked (not snapped, not pooled).
  ASSERT_EQ(zlvparams_set_int(env, 2087, 0), 0);
  EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, p, nullptr, 1, 0, 1, 0, bad, 90, &acc, &o), 0);
  EXPECT_EQ(acc, 1);
  EXPECT_DOUBLE_EQ(o, -2.0);
  ASSERT_NE(s->incumbent->record, nullptr);
  EXPECT_EQ(mipincum_solution_get_mark(&s->incumbent->record->solution), 1);
  EXPECT_EQ(mipincum_solution_get_stale(&s->incumbent->record->solution), 1);
  mipsoln_freeproblemsearch(env, p);
}

// A candidate found for the original problem whose objective in the
// presolved space is better than it claims goes through the heuristic
// manager (source 8); with the improved flag asked for, it is only said.
TEST_F(SubmitTest, BetterThanClaimedCandidateGoesThroughTheManager) {
  const int n = 3;
  double obj[3] = {1, 1, 1}, rhs[3] = {1.5, 1.5, 1.5}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  char sense[3] = {'L', 'L', 'L'};
  int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2}, ind[6] = {0, 2, 0, 1, 1, 2};
  double val[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, n, 3, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBB"), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, nullptr, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *p = lp->presolve->presolved;
  ASSERT_NE(p, nullptr);
  if (p->lpdata->cols != n) GTEST_SKIP() << "presolve changed the columns";
  ASSERT_EQ(mip_resetmipdata(env, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, p, 0, 0, nullptr), 0);
  MipSearchState *s = p->mipdata->search;
  const double x[3] = {1, 0, 0};  // internal objective -1
  for (const bool ask : {true, false}) {
    SCOPED_TRACE(ask);
    MipSolution *cand = nullptr;
    ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, n, 5.0, x, nullptr, nullptr, 0, &cand), 0);
    int improved = 0;
    const int st = mipincum_submit_candidate(env, lp, p, cand, 0, ask ? &improved : nullptr);
    mipincum_solution_free(env, &cand);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(improved, ask ? 1 : 0);
    EXPECT_EQ(mipincum_has_solution(s->incumbent) != 0, !ask);
  }
  EXPECT_DOUBLE_EQ(s->incumbent->record->solution.objective, -1.0);
  EXPECT_EQ(s->incumbent->record->solution.origin, 8);
  EXPECT_EQ(s->incumbent->record->solution.unchecked, 0);
  mipsoln_freeproblemsearch(env, p);
}

// What a candidate callback reads of the point it is shown.
struct Shown {
  int calls = 0;
  int status = 0;
  int width = 0;  // columns the callback asks for
  std::vector<double> x;
};

int read_candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *s = static_cast<Shown *>(h);
  ++s->calls;
  s->x.assign(size_t(s->width), -1.0);
  s->status = ZLVcallbackgetcandidatepoint(ctx, s->x.data(), 0, s->width - 1, nullptr);
  return 0;
}

// A heuristic's point on a presolved problem whose fixed column presolve
// removed: both doors show the candidate callback the point in the columns
// of the context's user problem. A context that names none reads in the
// model's columns (the fixed column at its value); one that names the
// searched problem itself reads the searched point.
TEST_F(SubmitTest, CandidateCallbackReadsTheContextsColumns) {
  // Three knapsack rows over a binary fixed at 1 and eight free ones,
  // maximising the items' values.
  const int n = 9, m = 3;
  std::vector<double> obj, lb(n, 0.0), ub(n, 1.0), rhs(m, 0.0), val;
  std::vector<int> beg, cnt(n, m), ind;
  for (int j = 0; j < n; ++j) {
    obj.push_back(10 + (13 * j) % 17);
    beg.push_back(j * m);
    for (int i = 0; i < m; ++i) {
      const double w = 10 + (37 * j + 17 * i * j + 11 * i) % 50;
      ind.push_back(i);
      val.push_back(w);
      rhs[size_t(i)] += 0.4 * w;
    }
  }
  lb[0] = 1;
  ASSERT_EQ(ZLVcopylp(handle, lp, n, m, -1, obj.data(), rhs.data(), "LLL", beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(n, 'B').c_str()), 0);
  Shown shown;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, read_candidate, &shown), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, nullptr, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *p = lp->presolve->presolved;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->lpdata->cols, n - 1) << "presolve keeps the free columns and drops the fixed one";
  ASSERT_EQ(mipincum_root_original(p), lp);
  p->active_callback = callback_problem_generic(lp);
  ASSERT_EQ(mip_resetmipdata(env, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, p, 0, 0, nullptr), 0);
  MipSearchState *s = p->mipdata->search;
  std::vector<double> point(n - 1, 0.0), model(n, 0.0);  // the first free column at 1
  point[0] = model[0] = model[1] = 1;
  ZLVLP *const saved = env->cb_context.problem;
  for (bool named : {false, true}) {
    for (bool offer : {false, true}) {
      SCOPED_TRACE(named ? "context names the searched problem" : "no user problem");
      SCOPED_TRACE(offer ? "held record" : "vector");
      env->cb_context.problem = named ? p : nullptr;
      shown = Shown{};
      shown.width = named ? n - 1 : n;
      int acc = -1;
      if (offer) {
        MipSolution *rec = nullptr;
        ASSERT_EQ(mipincum_solution_new(env, p, 0, 0, 0, n - 1, -obj[0] - obj[1], point.data(), nullptr, nullptr, -1, &rec), 0);
        ASSERT_EQ(rec->x_original_len, n);
        double o = 0;
        EXPECT_EQ(mipheur_offer_solution(env, s, nullptr, p, nullptr, lp, rec, 1, 1, 0, &acc, &o), 0) << errors;
        mipincum_solution_free(env, &rec);
      } else {
        double o = 0;
        EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, p, nullptr, 1, 1, 0, 0, point.data(), 90, &acc, &o), 0)
            << errors;
      }
      ASSERT_EQ(shown.calls, 1);
      EXPECT_EQ(shown.status, 0);
      EXPECT_EQ(shown.x, named ? point : model);
      // The context's user problem is put back after the call.
      EXPECT_EQ(env->cb_context.problem, named ? p : nullptr);
    }
  }
  env->cb_context.problem = saved;
  mipsoln_freeproblemsearch(env, p);
}

// What a legacy lazy-constraint callback saw: the points and objectives
// it was shown; it gives the row x1 + x2 <= 1 at a point breaking it.
struct LazySeen {
  std::vector<std::vector<double>> x;
  std::vector<double> obj;
  int status = 0;
};

int lazy_pair(ZLVCENVptr env, void *cbdata, int where, void *handle, int *action) {
  auto *s = static_cast<LazySeen *>(handle);
  *action = 0;
  std::vector<double> x(3, -1.0);
  double o = 0;
  s->status = ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, 2);
  if (s->status == 0) s->status = ZLVgetcallbacknodeobjval(env, cbdata, where, &o);
  s->x.push_back(x);
  s->obj.push_back(o);
  if (x[0] + x[1] > 1.5) {
    const int ind[2] = {0, 1};
    const double val[2] = {1, 1};
    if (ZLVcutcallbackadd(env, cbdata, where, 2, 1.0, 'L', ind, val, 0) != 0) return 1;
    *action = 2;
  }
  return 0;
}

// A heuristic's vector under a legacy lazy-constraint callback: shown to
// the callback as the candidate (point and objective); a vector it cuts
// off is not taken and its row waits in the pool slot, a vector it keeps
// is taken. Both doors (a vector, a held record) judge alike. Without a
// worker context the callback cannot be asked: not taken.
TEST_F(SubmitTest, LegacyLazyCallbackJudgesHeuristicVectors) {
  LazySeen seen;
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(handle, lazy_pair, &seen), 0);
  load(3, "BBB", {0, 0, 0}, {1, 1, 1}, {-1, -1, -1});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipSearchState *s = lp->mipdata->search;
  MipWorkerContext *w = lp->mipdata->worker;
  if (s->cutpool1 == nullptr) {
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &s->cutpool1), 0);
  }
  CutList *slot = mipcpool_cutlist(s->cutpool1, 0);
  ASSERT_NE(slot, nullptr);
  struct Case {
    std::vector<double> x;
    bool record;
    bool worker;
    int accepted;
    int rows;  // in the slot afterwards
    size_t shown;
  };
  const Case cases[] = {
      {{1, 1, 0}, false, true, 0, 1, 1},   // cut off: the row waits in the slot
      {{1, 1, 1}, true, true, 0, 1, 1},    // the same row again: a duplicate, still cut off
      {{1, 1, 1}, false, false, 0, 1, 0},  // no worker: not asked, not taken
      {{1, 0, 1}, false, true, 1, 1, 1},   // kept
      {{0, 1, 1}, true, true, 0, 1, 1},    // kept by the callback, no better than the incumbent
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.x) + (c.record ? " record" : " vector"));
    seen = LazySeen{};
    int acc = -1;
    double o = 0;
    const double internal = -(c.x[0] + c.x[1] + c.x[2]);
    if (c.record) {
      MipSolution *rec = nullptr;
      ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, internal, c.x.data(), nullptr, nullptr, -1, &rec), 0);
      EXPECT_EQ(mipheur_offer_solution(env, s, nullptr, lp, c.worker ? w : nullptr, lp, rec, 1, 1, 0, &acc, &o), 0)
          << errors;
      mipincum_solution_free(env, &rec);
    } else {
      EXPECT_EQ(heurmgr_submitsol(env, s, nullptr, lp, c.worker ? w : nullptr, 1, 1, 0, 0, c.x.data(), 90, &acc, &o),
                0)
          << errors;
      EXPECT_EQ(o, c.accepted ? internal : 1e75);
    }
    EXPECT_EQ(acc, c.accepted);
    ASSERT_EQ(seen.x.size(), c.shown);
    if (c.shown > 0) {
      EXPECT_EQ(seen.status, 0);
      EXPECT_EQ(seen.x[0], c.x);
      EXPECT_DOUBLE_EQ(seen.obj[0], internal);  // a minimisation: the user objective
    }
    EXPECT_EQ(mipcpool_cutcount(slot), c.rows);
  }
  ZLVsetlazyconstraintcallbackfunc(handle, nullptr, nullptr);
  mipsoln_freeproblemsearch(env, lp);
}

}  // namespace
