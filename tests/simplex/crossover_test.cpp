// The primal and dual crossover from stored primal and dual values: their
// log texts and counters, the LP callback of origins 4 and 5 with its
// information codes, stops by the callback and by a termination request,
// and the shared ratio-test and singleton-row utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "factor_count.h"
#include "support/support.h"
#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dmegiddo.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/megutil.h"
#include "zelvo/simplex/pmegiddo.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/superbas.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// A model, its optimum and a start made of the optimal values with every
// column moved off its bounds (moved = false keeps the vertex).
struct Start {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string log;
  double z = 0;
  bool maximise = false;  // the model's costs negated and maximised
  Start(const std::string &model, bool moved, bool max_sense = false) : maximise(max_sense) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    // The engines on the model as given.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    lp = read(model);
    EXPECT_EQ(ZLVdualopt(env, lp), 0);
    ZLVgetobjval(env, lp, &z);
    const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
    std::vector<double> x(static_cast<size_t>(n)), dj(static_cast<size_t>(n)), pi(static_cast<size_t>(m)),
        lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    ZLVgetx(env, lp, x.data(), 0, n - 1);
    ZLVgetdj(env, lp, dj.data(), 0, n - 1);
    ZLVgetpi(env, lp, pi.data(), 0, m - 1);
    ZLVgetlb(env, lp, lb.data(), 0, n - 1);
    ZLVgetub(env, lp, ub.data(), 0, n - 1);
    for (size_t j = 0; moved && j < x.size(); ++j) {
      if (lb[j] > -1e20 && ub[j] < 1e20)
        x[j] += 0.01 * ((lb[j] + ub[j]) / 2 - x[j]);
      else if (lb[j] > -1e20)
        x[j] += 1e-3 * std::fmax(1.0, std::fabs(x[j]));
      else if (ub[j] < 1e20)
        x[j] -= 1e-3 * std::fmax(1.0, std::fabs(x[j]));
    }
    ZLVfreeprob(env, &lp);
    lp = read(model);
    EXPECT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, x.data(), nullptr, dj.data(), pi.data()), 0);
    EXPECT_EQ(message_addfuncdest(env, env_results_channel(env), &log, collect), 0);
  }
  ~Start() {
    message_delfuncdest(env, env_results_channel(env), &log, collect);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVLPptr read(const std::string &model) {
    int st = 0;
    ZLVLPptr p = ZLVcreateprob(env, &st, model.c_str());
    EXPECT_EQ(ZLVreadcopyprob(env, p, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
    if (maximise) {
      const int n = ZLVgetnumcols(env, p);
      std::vector<double> c(static_cast<size_t>(n));
      std::vector<int> ix(static_cast<size_t>(n));
      ZLVgetobj(env, p, c.data(), 0, n - 1);
      for (int j = 0; j < n; ++j) c[size_t(j)] = -c[size_t(j)], ix[size_t(j)] = j;
      EXPECT_EQ(ZLVchgobj(env, p, n, ix.data(), c.data()), 0);
      EXPECT_EQ(ZLVchgobjsen(env, p, -1), 0);
    }
    return p;
  }
  int solve(bool dual) { return dual ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp); }
  bool optimal() {
    double obj = 0;
    ZLVgetobjval(env, lp, &obj);
    return ZLVgetstat(env, lp) == 1 && std::fabs(obj - z) <= 1e-6 * std::fmax(1.0, std::fabs(z));
  }
};

std::string summary(const char *side, long long pushed, long long exchanged) {
  if (pushed == 0 && exchanged == 0) return std::string("  ") + side + ":  Fixed no variables.\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "  %s:  Pushed %lld, exchanged %lld.\n", side, pushed, exchanged);
  return buf;
}

// Entries announced by the "Fixing" line of a pass (0 without one).
long long announced(const std::string &log, const char *side) {
  const std::regex one(std::string("  ") + side + ":  Fixing 1 variable\\.\n");
  const std::regex many(std::string("  ") + side + ":  Fixing ([0-9]+) variables\\.\n");
  std::smatch m;
  if (std::regex_search(log, m, many)) return std::stoll(m[1]);
  return std::regex_search(log, one) ? 1 : 0;
}

}  // namespace

TEST(Crossover, LogTextsAndCountersOnAfiro) {
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual);
    Start s("afiro", true);
    ASSERT_EQ(s.solve(dual), 0);
    EXPECT_TRUE(s.optimal());
    const long long pp = ZLVgetcrossppushcnt(s.env, s.lp), pe = ZLVgetcrosspexchcnt(s.env, s.lp);
    const long long dp = ZLVgetcrossdpushcnt(s.env, s.lp), de = ZLVgetcrossdexchcnt(s.env, s.lp);
    EXPECT_GT(pp + pe, 0);
    EXPECT_EQ(pp + pe, announced(s.log, "Primal"));
    EXPECT_NE(s.log.find(dual ? "\nDual crossover.\n" : "\nPrimal crossover.\n"), std::string::npos);
    EXPECT_NE(s.log.find(summary("Primal", pp, pe)), std::string::npos) << s.log;
    if (dual) {
      EXPECT_NE(s.log.find(summary("Dual", dp, de)), std::string::npos) << s.log;
    }
    // The first and the last entry of the pass each have their line.
    const std::regex line("   +[0-9]+ PMoves:  Infeasibility [ -][0-9]\\.[0-9]{8}e[-+][0-9]{2}  Objective [ -][0-9]\\.[0-9]{8}e[-+][0-9]{2}\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(s.log.begin(), s.log.end(), line), std::sregex_iterator()), 2);
    EXPECT_NE(s.log.find("        0 PMoves:  "), std::string::npos);
  }
}

TEST(Crossover, DualPushLinesAndCountersOnShip04s) {
  // On ship04s the bases that both crossovers' factorisations choose leave
  // no dual superbasic position: the dual push fixes nothing, says so and
  // counts nothing (the lines of a dual push with entries are checked on
  // pilot4 below).
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual);
    Start s("ship04s", true);
    ASSERT_EQ(s.solve(dual), 0);
    EXPECT_TRUE(s.optimal());
    const long long dp = ZLVgetcrossdpushcnt(s.env, s.lp), de = ZLVgetcrossdexchcnt(s.env, s.lp);
    EXPECT_EQ(announced(s.log, "Dual"), 0) << s.log;
    EXPECT_EQ(dp + de, 0);
    EXPECT_NE(s.log.find(summary("Dual", 0, 0)), std::string::npos) << s.log;
    EXPECT_EQ(s.log.find(" DMoves:  "), std::string::npos) << s.log;
    EXPECT_EQ(s.log.find("Dual singularity.\n"), std::string::npos);
  }
}

TEST(Crossover, MaximisationThroughBothCrossovers) {
  // Duals and reduced costs of a maximisation keep the caller's signs.
  for (bool dual : {false, true}) {
    SCOPED_TRACE(dual);
    Start s("adlittle", true, true);
    ASSERT_EQ(s.solve(dual), 0);
    EXPECT_TRUE(s.optimal());
    EXPECT_NEAR(s.z, -2.2549496316e+05, 1e-6 * 2.2549496316e+05);
    EXPECT_GT(ZLVgetcrossppushcnt(s.env, s.lp) + ZLVgetcrosspexchcnt(s.env, s.lp), 0);
  }
}

// Interior starts whose primal crossover leaves a slack superbasic off its
// bound: the primal simplex that follows reaches the optimum itself.
TEST(Crossover, PrimalCrossoverWithSuperbasicSlacksReachesTheOptimum) {
  for (const char *model : {"brandy", "fit1d"}) {
    SCOPED_TRACE(model);
    Start s(model, true);
    ASSERT_EQ(s.solve(false), 0);
    EXPECT_TRUE(s.optimal());
  }
}

TEST(Crossover, SwitchOverKeepsThePrimalRunsLimits) {
  // The dual records of the switch-over bring the dual's limits; the
  // simplex record the primal run goes on with keeps its own (seen from
  // the dual push's callback and after the run).
  Start s("pilot4", true);
  ASSERT_EQ(ZLVsetdblparam(s.env, ZLV_PARAM_OBJULIM, 1e10), 0);
  struct Seen {
    int calls = 0;
    double limit = 0;
  } seen;
  auto cb = [](ZLVCENVptr, void *cbdata, int wherefrom, void *handle) -> int {
    auto *v = static_cast<Seen *>(handle);
    if (wherefrom == 5 && v->calls++ == 0) v->limit = static_cast<ZLVLP *>(cbdata)->simplex->obj_limit;
    return 0;
  };
  ASSERT_EQ(ZLVsetlpcallbackfunc(s.env, cb, &seen), 0);
  ASSERT_EQ(s.solve(false), 0);
  EXPECT_TRUE(s.optimal());
  ASSERT_GT(seen.calls, 0);
  EXPECT_NE(seen.limit, 1e10);
}

TEST(Crossover, VertexStartFixesNoVariables) {
  // The optimal vertex itself: no superbasic column, the switch-over and
  // the simplex still run.
  Start s("afiro", false);
  ASSERT_EQ(s.solve(false), 0);
  EXPECT_TRUE(s.optimal());
  EXPECT_NE(s.log.find("\nPrimal crossover.\n  Primal:  Fixed no variables.\n"), std::string::npos) << s.log;
  EXPECT_EQ(s.log.find("Fixing"), std::string::npos);
}

namespace {

struct Calls {
  int origin = 0;       // origin watched
  int calls = 0;
  int stop_at = 0;      // answer nonzero at this call (0 never)
  volatile int *terminate = nullptr;  // set at call stop_at instead
  int status = 0;       // first failing status of an answered code
  int bad = 0;          // status of a code the origin does not answer
  long long moves = -1;
  int left = -1;
  void *problem = nullptr;
};

int count_cb(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *c = static_cast<Calls *>(handle);
  if (wherefrom != c->origin) return 0;
  ++c->calls;
  auto note = [c](int rc) {
    if (rc != 0 && c->status == 0) c->status = rc;
  };
  int i8 = 0;
  long long l[4] = {0, 0, 0, 0};
  for (int code = 8; code <= 11; ++code) note(ZLVgetcallbackinfo(env, cbdata, wherefrom, code, &i8));
  for (int code = 21; code <= 24; ++code) note(ZLVgetcallbackinfo(env, cbdata, wherefrom, code, &l[code - 21]));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 12, &c->left));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 17, &c->problem));
  double t = 0;
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 19, &t));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 29, &t));
  c->moves = l[0] + l[1] + l[2] + l[3];
  c->bad = ZLVgetcallbackinfo(env, cbdata, wherefrom, 1, &t);
  if (c->stop_at != 0 && c->calls == c->stop_at) {
    if (c->terminate != nullptr) {
      *c->terminate = 1;
      return 0;
    }
    return 1;
  }
  return 0;
}

}  // namespace

TEST(Crossover, LpCallbackEveryHundredEntriesWithItsOrigin) {
  // More than a hundred entries in the dual push of the dual crossover
  // (pilot4); the primal push of the primal crossover (25fv47) has fewer
  // on the basis its factorisation chooses, so it is called once.
  for (int origin : {4, 5}) {
    SCOPED_TRACE(origin);
    Start s(origin == 4 ? "25fv47" : "pilot4", true);
    Calls c;
    c.origin = origin;
    ASSERT_EQ(ZLVsetlpcallbackfunc(s.env, count_cb, &c), 0);
    ASSERT_EQ(s.solve(origin == 5), 0);
    EXPECT_TRUE(s.optimal());
    const long long entries = announced(s.log, origin == 4 ? "Primal" : "Dual");
    ASSERT_GT(entries, origin == 4 ? 0 : 100);
    // After the 1st, 101st, 201st ... tried entry.
    EXPECT_EQ(c.calls, (entries - 1) / 100 + 1);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.bad, 1003);
    EXPECT_EQ(c.problem, static_cast<void *>(s.lp));
    EXPECT_GE(c.left, 0);
    EXPECT_GT(c.moves, 0);
    if (origin == 5) {
      const std::regex line("   +[0-9]+ DMoves:  Infeasibility [ -][0-9]\\.[0-9]{8}e[-+][0-9]{2}  Objective [ -][0-9]\\.[0-9]{8}e[-+][0-9]{2}\n");
      EXPECT_GE(std::distance(std::sregex_iterator(s.log.begin(), s.log.end(), line), std::sregex_iterator()), 2);
      EXPECT_NE(s.log.find("\nDual crossover.\n  Dual:  Fixing "), std::string::npos);
      EXPECT_NE(s.log.find("        0 DMoves:  "), std::string::npos) << s.log;
      const long long dp = ZLVgetcrossdpushcnt(s.env, s.lp), de = ZLVgetcrossdexchcnt(s.env, s.lp);
      EXPECT_GT(dp + de, 0);
      EXPECT_NE(s.log.find(summary("Dual", dp, de)), std::string::npos) << s.log;
    }
  }
}

TEST(Crossover, CallbackAnswerAndTerminationStopThePushAborted) {
  for (bool by_terminate : {false, true}) {
    for (int origin : {4, 5}) {
      SCOPED_TRACE(std::to_string(origin) + (by_terminate ? " terminate" : " callback"));
      Start s(origin == 4 ? "25fv47" : "pilot4", true);
      volatile int flag = 0;
      Calls c;
      c.origin = origin;
      // The primal push of 25fv47 has fewer than a hundred entries: one call.
      c.stop_at = origin == 4 ? 1 : 2;
      if (by_terminate) {
        c.terminate = &flag;
        ASSERT_EQ(ZLVsetterminate(s.env, &flag), 0);
      }
      ASSERT_EQ(ZLVsetlpcallbackfunc(s.env, count_cb, &c), 0);
      EXPECT_EQ(s.solve(origin == 5), 0);
      EXPECT_EQ(ZLVgetstat(s.env, s.lp), 13);
      EXPECT_EQ(c.calls, c.stop_at);
      EXPECT_EQ(ZLVgetitcnt(s.env, s.lp), 0);
      // The point reached so far is the problem's solution.
      const int n = ZLVgetnumcols(s.env, s.lp);
      std::vector<double> x(static_cast<size_t>(n));
      EXPECT_EQ(ZLVgetx(s.env, s.lp, x.data(), 0, n - 1), 0);
      ZLVsetterminate(s.env, nullptr);
    }
  }
}

TEST(CrossoverUtil, DualRatioCandidates) {
  // Pivot-row entries by column; marks A (lower box) and B (upper box).
  struct Case {
    std::vector<double> alpha;
    int dir;
    int want_count;
    double want_bound;
  } cases[] = {
      // 1e-13 is dropped (and zeroed), 1.1e-13 stays a candidate beside a
      // large one, which alone sets the Harris bound.
      {{1e-13, 1.1e-13, -1.0}, 'I', 2, -1.0 + 1e-6},
      // Every candidate below 1e-10 (1 + largest entry): none, bound 1e75.
      {{1e-11, 0.0, 1.0}, 'I', 0, 1e75},
      // 'D' takes a > 0 with B set and a < 0 with A set.
      {{-2.0, 4.0, 0.0}, 'D', 2, -0.25 + 1e-6 / 4.0},
      {{1.0, 1.0, 1.0}, 'X', 0, 1e75},
  };
  const double d[3] = {1.0, 1.0, 1.0};
  const int32_t A[3] = {1, 1, 0}, B[3] = {1, 1, 1};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want_count);
    std::vector<int32_t> idx;
    std::vector<double> dense(3, 0.0);
    for (int32_t j = 0; j < int32_t(c.alpha.size()); ++j) {
      dense[size_t(j)] = c.alpha[size_t(j)];
      if (c.alpha[size_t(j)] != 0.0) idx.push_back(j);
    }
    DenseIndexedVec v{3, int32_t(idx.size()), idx.data(), dense.data()};
    int32_t count = -1, cols[3];
    double ratios[3], mags[3];
    const double bound = megutil_dual_ratio_candidates(&v, d, A, B, c.dir, &count, 1e-6, cols, ratios, mags, nullptr);
    EXPECT_EQ(count, c.want_count);
    EXPECT_NEAR(bound, c.want_bound, 1e-9 * std::fabs(c.want_bound));
    if (c.alpha[0] == 1e-13) {
      EXPECT_EQ(dense[0], 0.0);
    }
  }
}

TEST(CrossoverUtil, DualPushStepPushesOrPicksTheEnteringColumn) {
  // Trial steps of one dual superbasic position: the reduced cost delta
  // reaches zero within the ratio test's bound (a push of |delta|), or the
  // candidate with the largest pivot among those within the bound enters;
  // no candidate, or a pivot that is tiny against the pivot row, is no move.
  struct Case {
    double delta;
    int dir;
    double bound;
    std::vector<double> ratios, mags;
    int want;
    double want_step;
    int32_t want_enter;
  } cases[] = {
      {0.5, 'D', 0.7, {0.7}, {1.0}, 0, 0.5, -1},
      {-0.5, 'I', 0.5, {0.5}, {1.0}, 0, 0.5, -1},
      {0.5, 'D', 0.3, {0.3, 0.2, 0.4}, {0.5, 2.0, 9.0}, 0, 0.2, 1},
      {0.5, 'I', 1e75, {}, {}, 9003, 0.0, -1},
      {0.5, 'D', 0.3, {0.3}, {1e-9}, 9003, 0.3, 0},
  };
  sxtest::Lp t(2, 3, {1, 0, 2, 2, 3, 0}, "LL", {5, 6}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  // The pivot row's largest entry, against which a small pivot is judged.
  DenseIndexedVec &row = t.lp->dual->pivot_row;
  row.values[2] = 1.0;
  row.indices[0] = 2;
  row.nnz = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want_step);
    DualMove mv;
    std::vector<int32_t> cols(c.ratios.size() + 1), ties(c.ratios.size() + 1);
    for (size_t k = 0; k < c.ratios.size(); ++k) cols[k] = int32_t(k);
    std::vector<double> ratios = c.ratios, mags = c.mags;
    mv.pos = 0;
    mv.delta = c.delta;
    mv.dir = c.dir;
    mv.bound = c.bound;
    mv.count = int32_t(c.ratios.size());
    mv.cols = cols.data();
    mv.ties = ties.data();
    mv.ratios = ratios.data();
    mv.mags = mags.data();
    EXPECT_EQ(dmegiddo_dual_push_step(t.env, t.lp, &mv, dmegiddo_apply_dual_move, 1), c.want);
    EXPECT_DOUBLE_EQ(mv.step, c.want_step);
    if (c.want == 0) {
      EXPECT_EQ(mv.enter, c.want_enter);
    }
  }
}

namespace {
int applied_exchanges = 0;
int count_exchange(ZLVENV *, ZLVLP *, DualMove *) {
  ++applied_exchanges;
  return 0;
}

// A dual move down from position 0 of the leaving basic `leave` with one
// candidate, column 0 at the given ratio; the move's arrays are its own.
struct OneCandidateMove {
  int32_t cols[1] = {0}, ties[1] = {0};
  double ratios[1] = {0.0}, mags[1] = {1.0};
  DualMove mv;
  OneCandidateMove(int32_t leave, double ratio) {
    ratios[0] = ratio;
    mv.pos = 0;
    mv.leave = leave;
    mv.delta = 0.5;
    mv.dir = 'D';
    mv.cols = cols;
    mv.ties = ties;
    mv.ratios = ratios;
    mv.mags = mags;
  }
  OneCandidateMove(const OneCandidateMove &) = delete;
  OneCandidateMove &operator=(const OneCandidateMove &) = delete;
};

}  // namespace

TEST(CrossoverUtil, DualPushExchangeTheFactorWouldRefuseIsNoMove) {
  // Slack basis of two rows; column 0 enters at position 0 with pivot 1.
  // Its second entry makes the update's spike 2e8, beyond what the factor
  // accepts: the exchange is not made (9003, the entry is set aside). With
  // the second entry 2 the same exchange goes ahead.
  struct Case {
    double second;
    int want;
    int want_applied;
  } cases[] = {{2.0, 0, 1}, {2e8, 9003, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.second);
    sxtest::Lp t(2, 1, {1, c.second}, "LL", {5, 6}, {1}, {0}, {1});
    int32_t *head = solution_head(t.lp->solution);
    head[0] = t.S();
    head[1] = t.S() + 1;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    DenseIndexedVec &row = t.lp->dual->pivot_row;
    row.values[0] = 1.0;
    row.indices[0] = 0;
    row.nnz = 1;
    OneCandidateMove m(t.S(), 0.3);
    m.mv.bound = 0.3;
    m.mv.count = 1;
    applied_exchanges = 0;
    EXPECT_EQ(dmegiddo_dual_push_step(t.env, t.lp, &m.mv, count_exchange, 0), c.want);
    EXPECT_EQ(applied_exchanges, c.want_applied);
  }
}

TEST(CrossoverUtil, PrimalPushBackFromBeyondTheBoundRefreshesTheTouchedPositions) {
  // Column 0 (entries 1 and 2, upper bound 10) stands at 12 with the two
  // slacks basic: their values -1 and -2 violate their bound 0. Pushed up
  // to its bound (a step of -2) it moves both slacks to 1 and 2, which must
  // then read as feasible with their own bounds.
  sxtest::Lp t(2, 2, {1, 0, 2, 1}, "LL", {11, 22});
  SolutionRecord *s = t.lp->solution;
  int32_t *head = solution_head(s);
  head[0] = t.S();
  head[1] = t.S() + 1;
  double a = 0.0;
  ASSERT_EQ(megutil_unit_row(t.lp, t.S(), &a), 0);
  ASSERT_EQ(a, 1.0);
  t.stat()[0] = 3;
  ASSERT_EQ(superbas_list_set(t.env, &s->plist, 0, 12.0), 0);
  double *xb = solution_basicval(s);
  xb[0] = -1.0;
  xb[1] = -2.0;
  MegScratch sc;
  ASSERT_EQ(megscratch_alloc(t.env, &sc, 2), 0);
  const LpData *d = t.lp->lpdata;
  for (int32_t i = 0; i < 2; ++i) megutil_set_basic_bounds(t.lp, i, d->lb, d->ub, sc.ind);
  ASSERT_EQ(sc.ind[0], -1.0);
  DenseIndexedVec &alpha = t.lp->simplex->vec;
  alpha.values[0] = 1.0;
  alpha.values[1] = 2.0;
  alpha.indices[0] = 0;
  alpha.indices[1] = 1;
  alpha.nnz = 2;
  PrimalMove mv;
  mv.enter = 0;
  mv.x = 12.0;
  mv.dir = 'I';
  mv.alpha = &alpha;
  mv.lower = d->lb;
  mv.upper = d->ub;
  mv.sc = &sc;
  ASSERT_EQ(pmegiddo_push_step(t.env, t.lp, &mv, 0), 0);
  EXPECT_EQ(mv.leave, -1);
  EXPECT_DOUBLE_EQ(mv.step, -2.0);
  EXPECT_EQ(t.stat()[0], 2);
  EXPECT_EQ(s->plist.count, 0);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(xb[i], double(i + 1));
    EXPECT_EQ(sc.ind[i], 0.0);
    EXPECT_EQ(pricecore::basic_lower(s)[i], 0.0);
    EXPECT_GE(pricecore::basic_upper(s)[i], 1e20);
  }
  megscratch_free(t.env, &sc);
}

// The basic values factorise only a missing or updated factorisation, in
// the repair mode their flag gives: mode 0 repairs a singular basis
// without counting the repair, mode 1 counts it; a valid factorisation is
// kept whatever the flag.
TEST(CrossoverUtil, BasicValuesFactoriseInTheGivenRepairMode) {
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Columns 0 and 1 are equal: a basis of both is singular.
    sxtest::Lp t(2, 2, {1, 2, 1, 2}, "LL", {3, 6});
    int32_t *head = solution_head(t.lp->solution);
    head[0] = 0;
    head[1] = 1;
    t.stat()[0] = t.stat()[1] = 1;
    t.stat()[t.S()] = t.stat()[t.S() + 1] = 0;
    const LpData *d = t.lp->lpdata;
    const int32_t repairs = t.lp->simplex->repair_count;
    EXPECT_EQ(pmegiddo_basic_values(t.env, t.lp, nullptr, d->lb, d->ub, d->rhs, mode, nullptr), 9002);
    EXPECT_EQ(t.lp->simplex->repair_count, repairs + mode);
    ASSERT_TRUE(t.lp->factor != nullptr && t.lp->factor->valid);
    const long before = zelvo_test::factorisations();
    EXPECT_EQ(pmegiddo_basic_values(t.env, t.lp, nullptr, d->lb, d->ub, d->rhs, 1, nullptr), 0);
    EXPECT_EQ(zelvo_test::factorisations(), before);
  }
}

TEST(CrossoverUtil, BasicBoundsAndStoredPrimalValuesByColumnKind) {
  // Columns 0..2 (column 0 free below), a range column for row 1, the
  // slack of row 0 and an artificial column for row 1.
  const std::vector<double> rng = {0, 2};
  sxtest::Lp t(2, 3, {1, 1, 1, 1, -1, 1}, "LR", {4, 1}, {}, {-1e20, 0, 0}, {10, 5, 9}, 1, &rng);
  const LpData *d = t.lp->lpdata;
  const int32_t R = t.S() - 1;
  double rc = 0;
  ASSERT_EQ(R, 3);
  ASSERT_EQ(megutil_unit_row(t.lp, R, &rc), 1);
  int32_t slack0 = -1;
  for (int32_t k = t.S(); k < d->icols; ++k) {
    double a = 0;
    if (megutil_unit_row(t.lp, k, &a) == 0) slack0 = k;
  }
  ASSERT_GE(slack0, 0);
  const int32_t art = simputil_add_artificial(t.lp, 1);
  ASSERT_GE(art, d->icols);
  SolutionRecord *s = t.lp->solution;
  int32_t *head = solution_head(s);
  double *xb = solution_basicval(s);
  // Bounds and indicator of one position: a violated bound becomes the one
  // the value moves towards; an artificial column at 0 is fixed there.
  struct Case {
    int32_t k;
    double v, ind, lo, up;
  } cases[] = {
      {1, -1.0, -1, -1e20, 0},  {1, 6.0, 1, 5, 1e20},         {1, 2.0, 0, 0, 5},
      {slack0, -1.0, -1, -1e20, 0}, {slack0, 3.0, 0, 0, 1e20}, {art, 0.0, 0, 0, 0},
      {art, 1e-3, 1, 0, 1e20},
  };
  double ind[2] = {9, 9};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " at " << c.v);
    head[0] = c.k;
    xb[0] = c.v;
    megutil_set_basic_bounds(t.lp, 0, d->lb, d->ub, ind);
    EXPECT_EQ(ind[0], c.ind);
    EXPECT_EQ(pricecore::basic_lower(s)[0], c.lo);
    EXPECT_EQ(pricecore::basic_upper(s)[0], c.up);
  }
  // Stored primal values: nonbasic columns at their bound (0 for a status
  // at an infinite bound), the range column at its bound as its row's
  // activity, basic values into the column or into the slack's row.
  ASSERT_EQ(load_alloc_basis(t.env, t.lp), 0);
  BasisRecord *b = t.lp->basis;
  Allocator *a = t.env->allocator;
  b->x = static_cast<double *>(zlvsys_calloc(a, 3, sizeof(double)));
  b->rowval = static_cast<double *>(zlvsys_calloc(a, 2, sizeof(double)));
  ASSERT_TRUE(b->x != nullptr && b->rowval != nullptr);
  int32_t *stat = t.stat();
  stat[0] = 0;
  stat[1] = 2;
  stat[2] = 1;
  stat[R] = 0;
  stat[slack0] = 1;
  head[0] = slack0;
  xb[0] = 3.0;
  head[1] = 2;
  xb[1] = 7.0;
  megutil_store_primal_solution(t.lp, nullptr);
  EXPECT_EQ(b->x[0], 0.0);
  EXPECT_EQ(b->x[1], 5.0);
  EXPECT_EQ(b->x[2], 7.0);
  EXPECT_EQ(b->rowval[0], 3.0);
  EXPECT_EQ(b->rowval[1], d->lb[R]);
}

TEST(CrossoverUtil, SingletonRowsOfTheBasicColumns) {
  // Columns 0 and 1 share both rows; column 2 is alone in row 2.
  sxtest::Lp t(3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 5}, "LLL", {1, 1, 1});
  int32_t *head = solution_head(t.lp->solution);
  for (int i = 0; i < 3; ++i) head[i] = i;
  int32_t row[3], count[8];
  double coef[3];
  megutil_singleton_rows(t.lp, row, coef, count, nullptr);
  EXPECT_EQ(row[0], -1);
  EXPECT_EQ(row[1], -1);
  EXPECT_EQ(row[2], 2);
  EXPECT_EQ(coef[2], 5.0);
  // With the slack of row 1 in place of column 1, column 0 owns row 0; the
  // slack shares row 1 with column 0.
  int32_t slack1 = -1;
  for (int32_t k = t.S(); k < t.lp->lpdata->icols; ++k) {
    double a = 0;
    if (megutil_unit_row(t.lp, k, &a) == 1) slack1 = k;
  }
  ASSERT_GE(slack1, 0);
  head[1] = slack1;
  megutil_singleton_rows(t.lp, row, coef, count, nullptr);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(coef[0], 1.0);
  EXPECT_EQ(row[1], -1);
  EXPECT_EQ(row[2], 2);
  // The dual push takes e_r / coefficient as the row of the inverse of a
  // position with a singleton row: it is the backward solve's row.
  int32_t *stat = solution_colstat(t.lp->solution);
  for (int32_t j = 0; j < t.N(); ++j) stat[j] = 0;
  for (int i = 0; i < 3; ++i) stat[head[i]] = 1;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  for (int32_t p : {0, 2}) {
    SCOPED_TRACE(p);
    SparseVec rho{};
    ASSERT_EQ(sparse_vec_alloc(t.env, &rho, 3), 0);
    LuFactor *f = t.lp->factor;
    lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &rho, p, detmt_dummy_clock()); });
    std::vector<double> got(3, 0.0);
    for (int32_t e = 0; e < rho.count; ++e) got[size_t(rho.indices[e])] += rho.values[e];
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], i == row[p] ? 1.0 / coef[row[p]] : 0.0, 1e-14);
    sparse_vec_free(t.env, &rho);
  }
}

TEST(CrossoverUtil, RefreshedMarksMoveThePhaseOneRightHandSide) {
  // Column 0 (entries 1 and 2) at its lower bound turns dual infeasible:
  // its box value changes and the phase-1 right-hand side follows by the
  // change times the column; a basic column and a column whose reduced
  // cost keeps its box change nothing.
  sxtest::Lp t(2, 3, {1, 0, 2, 2, 3, 0}, "LL", {5, 6}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
  int32_t *head = solution_head(t.lp->solution);
  head[0] = t.S();
  head[1] = t.S() + 1;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  dualopt_setup_limits(t.env, t.lp, 1);
  DualSimplexWork *w = t.lp->dual;
  w->phase = 1;
  double *dj = solution_redcost(t.lp->solution);
  for (int32_t j = 0; j < t.N(); ++j) doptutil_remark_column(t.lp, j, 0.0);
  double *rhs = t.lp->simplex->drow;
  rhs[0] = rhs[1] = 0.0;
  dj[0] = -1.0;  // now dual infeasible at its lower bound
  dj[1] = 0.5;   // stays
  const int32_t cols[] = {0, 1, t.S()};
  const double ratios[] = {0.0, 0.0, 0.0};
  // A push of step 0 re-marks the candidates within the step.
  megutil_refresh_dual_marks(t.lp, -1, -1, 3, cols, ratios, 0, nullptr, 0.0, 0.0, detmt_dummy_clock());
  const double change = w->box_value[0];
  EXPECT_NE(change, 0.0);
  EXPECT_EQ(w->box_value[1], 0.0);
  EXPECT_DOUBLE_EQ(rhs[0], -change * 1.0);
  EXPECT_DOUBLE_EQ(rhs[1], -change * 2.0);
  // Refreshing again changes nothing more.
  megutil_refresh_dual_marks(t.lp, 0, -1, 3, cols, ratios, 0, nullptr, 0.0, 0.0, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(rhs[0], -change * 1.0);
}

TEST(CrossoverUtil, SwitchOverShiftRemovesTheDualInfeasibilityOfAColumnMadeSuperbasic) {
  // One row x0 + x1 <= 10, its slack basic. Column 0 sits at its upper
  // bound 10 in the statuses but at 5 in the stored values, with true
  // reduced cost +1 (dual infeasible at the upper bound; stored negated as
  // -1). The threshold search makes it superbasic; its working cost must
  // then move by -1 so that its reduced cost becomes 0, whatever status
  // the search left it in.
  sxtest::Lp t(1, 2, {1, 1}, "L", {10});
  SolutionRecord *s = t.lp->solution;
  solution_head(s)[0] = t.S();
  t.stat()[0] = 2;
  t.stat()[1] = 0;
  ASSERT_EQ(load_alloc_basis(t.env, t.lp), 0);
  BasisRecord *b = t.lp->basis;
  Allocator *a = t.env->allocator;
  b->x = static_cast<double *>(zlvsys_calloc(a, 2, sizeof(double)));
  b->dj = static_cast<double *>(zlvsys_calloc(a, 2, sizeof(double)));
  b->rowval = static_cast<double *>(zlvsys_calloc(a, 1, sizeof(double)));
  b->pi = static_cast<double *>(zlvsys_calloc(a, 1, sizeof(double)));
  ASSERT_TRUE(b->x != nullptr && b->dj != nullptr && b->rowval != nullptr && b->pi != nullptr);
  b->x[0] = 5.0;
  b->rowval[0] = 5.0;
  double *dj = solution_redcost(s);
  dj[0] = -1.0;
  dj[1] = 0.5;
  std::vector<double> red(size_t(t.N()), 0.0);
  red[0] = 1.0;
  red[1] = 0.5;
  std::vector<int32_t> target(size_t(t.N()), -1);
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  double *cost = t.lp->dual->cost;
  const double before = cost[0], other = cost[1];
  const LpData *d = t.lp->lpdata;
  ASSERT_EQ(dmegiddo_prepare_primal(t.env, t.lp, d->lb, d->ub, d->rhs, 0, red.data(), target.data()), 0);
  EXPECT_EQ(t.stat()[0], 3);
  EXPECT_EQ(target[0], 2);
  ASSERT_EQ(s->plist.count, 1);
  EXPECT_EQ(s->plist.value[0], 5.0);
  EXPECT_DOUBLE_EQ(solution_basicval(s)[0], 5.0);
  EXPECT_DOUBLE_EQ(cost[0] - before, -1.0);
  EXPECT_EQ(red[0], 0.0);
  // Column 1 is dual feasible at its lower bound: no shift, its rate kept.
  EXPECT_EQ(cost[1], other);
  EXPECT_EQ(red[1], 0.5);
}

TEST(CrossoverUtil, DualListSortPutsHeavyRowsFirstFromOneHundredRows) {
  // Weights 5, 50, 5, 80 on the listed positions: from 100 rows the list is
  // ordered by decreasing weight, equal weights keeping their order; with
  // 99 rows it stays as it is.
  for (int rows : {99, 100}) {
    SCOPED_TRACE(rows);
    std::vector<double> dense(size_t(rows) * 3, 0.0);
    for (int i = 0; i < rows; ++i) dense[size_t(i) * 3 + size_t(i % 3)] = 1.0;
    sxtest::Lp t(rows, 3, dense, std::string(size_t(rows), 'L').c_str(), std::vector<double>(size_t(rows), 1.0));
    int32_t *head = solution_head(t.lp->solution);
    for (int i = 0; i < rows; ++i) head[i] = t.S() + i;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    t.lp->dual->pricing = 0;
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    ASSERT_NE(t.lp->dual->weighted, nullptr);
    double *norm = t.lp->dual->weighted->norm;
    for (int i = 0; i < rows; ++i) norm[i] = 1.0;
    const int32_t pos[] = {10, 20, 30, 40};
    const double weight[] = {5, 50, 5, 80};
    IndexValueList *dl = &t.lp->solution->dlist;
    for (int k = 0; k < 4; ++k) {
      norm[pos[k]] = weight[k];
      ASSERT_EQ(superbas_list_set(t.env, dl, pos[k], 0.1 * (k + 1)), 0);
    }
    ASSERT_EQ(pmegiddo_sort_dual_list(t.env, t.lp), 0);
    const std::vector<int32_t> want = rows < 100 ? std::vector<int32_t>{10, 20, 30, 40} : std::vector<int32_t>{40, 20, 10, 30};
    ASSERT_EQ(dl->count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(dl->index[k], want[size_t(k)]);
      // Values travel with their positions; the list still finds them.
      EXPECT_EQ(superbas_list_find(dl, want[size_t(k)]), k);
    }
  }
}

TEST(CrossoverUtil, DualExchangeThatRebuildsTheFactorSortsTheListAgain) {
  // 100 rows, slack basis; the last listed position 0 is exchanged with
  // column 0. When the update rebuilds the factor (no eta room) and the
  // internal parameter 1054 is at least 2, the rest of the list is ordered
  // by its pricing weights again; otherwise it keeps its order.
  const struct {
    bool rebuild;
    int p1054;
    std::vector<int32_t> want;
  } cases[] = {
      {true, 2, {40, 20, 10, 30}},
      {false, 2, {10, 20, 30, 40}},
      {true, 1, {10, 20, 30, 40}},
  };
  const int rows = 100;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rebuild << " " << c.p1054);
    std::vector<double> dense(size_t(rows) * 3, 0.0);
    for (int i = 0; i < rows; ++i) dense[size_t(i) * 3 + size_t(i % 3)] = 1.0;
    sxtest::Lp t(rows, 3, dense, std::string(size_t(rows), 'L').c_str(), std::vector<double>(size_t(rows), 1.0));
    ASSERT_EQ(ZLVsetintparam(t.env, 1054, c.p1054), 0);
    int32_t *head = solution_head(t.lp->solution);
    for (int i = 0; i < rows; ++i) head[i] = t.S() + i;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
    ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
    t.lp->dual->pricing = 0;
    ASSERT_EQ(sdsprice_setup(t.env, t.lp), 0);
    ASSERT_NE(t.lp->dual->weighted, nullptr);
    double *norm = t.lp->dual->weighted->norm;
    for (int i = 0; i < rows; ++i) norm[i] = 1.0;
    const int32_t pos[] = {10, 20, 30, 40, 0};
    const double weight[] = {5, 50, 5, 80, 1};
    IndexValueList *dl = &t.lp->solution->dlist;
    for (int k = 0; k < 5; ++k) {
      norm[pos[k]] = weight[k];
      ASSERT_EQ(superbas_list_set(t.env, dl, pos[k], 0.1 * (k + 1)), 0);
    }
    LuFactor *f = t.lp->factor;
    if (c.rebuild) {
      lu_visit(f, [&]<class R, class I>() { lu_as<R, I>(f)->eta_capacity = 0; });
    }
    // Column 0 (a 1 in row 0) enters at position 0; rho = e_0.
    DenseIndexedVec &row = t.lp->dual->pivot_row;
    sparse_dvec_clear(&row, nullptr);
    row.values[0] = -1.0;
    row.indices[0] = 0;
    row.nnz = 1;
    OneCandidateMove m(t.S(), 0.1);
    m.mv.enter = 0;
    m.mv.step = 0.1;
    m.mv.lower = t.lp->lpdata->lb;
    m.mv.upper = t.lp->lpdata->ub;
    ASSERT_EQ(pmegiddo_apply_dual_move(t.env, t.lp, &m.mv), 0);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(t.lp->factor->updates, c.rebuild ? 0 : 1);
    ASSERT_EQ(dl->count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(dl->index[k], c.want[size_t(k)]);
    }
  }
}

TEST(CrossoverUtil, DualPricingWeightsResetThenInitialisedAndCapped) {
  // 100 rows; basic: column 0 (0.1 in row 0), column 1 (2 in row 1),
  // column 2 (0.5 in rows 2 and 3) and the slacks of rows 3 to 99. Row
  // norms: 100 capped at 20, 0.25, 4 by the singleton shortcut; the slack
  // of row 3 shares its row with column 2 and gets 2 by a BTRAN; the other
  // slacks 1.
  const int rows = 100;
  std::vector<double> dense(size_t(rows) * 3, 0.0);
  dense[0 * 3 + 0] = 0.1;
  dense[1 * 3 + 1] = 2.0;
  dense[2 * 3 + 2] = 0.5;
  dense[3 * 3 + 2] = 0.5;
  sxtest::Lp t(rows, 3, dense, std::string(size_t(rows), 'L').c_str(), std::vector<double>(size_t(rows), 1.0));
  int32_t *head = solution_head(t.lp->solution);
  int32_t *stat = t.stat();
  for (int i = 0; i < rows; ++i) head[i] = t.S() + i;
  for (int j = 0; j < 3; ++j) {
    stat[t.S() + j] = 0;
    stat[j] = 1;
    head[j] = j;
  }
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(dualopt_init_work(t.env, t.lp), 0);
  ASSERT_EQ(sdsprice_setup_for_switch(t.env, t.lp), 0);
  DualWeightedPricing *rec = t.lp->dual->weighted;
  ASSERT_NE(rec, nullptr);
  DetClock *clock = detmt_dummy_clock();
  for (int i = 0; i < rows; ++i) rec->norm[i] = 7.0;
  dualprice_reset_weights(rec, 0, clock);
  for (int i = 0; i < rows; ++i) ASSERT_EQ(rec->norm[i], 1.0) << i;
  dualprice_init_weights(t.env, rec, t.lp, clock);
  EXPECT_DOUBLE_EQ(rec->norm[0], 20.0);
  EXPECT_DOUBLE_EQ(rec->norm[1], 0.25);
  EXPECT_DOUBLE_EQ(rec->norm[2], 4.0);
  EXPECT_NEAR(rec->norm[3], 2.0, 1e-12);
  for (int i = 4; i < rows; ++i) EXPECT_DOUBLE_EQ(rec->norm[i], 1.0) << i;
}

TEST(CrossoverUtil, DualSuperbasicChoiceEasesTheThresholdForContinuousAndLogicalColumns) {
  // Basis positions 0..3 hold a continuous column, an integer column, the
  // logical column of the ranged row 2 and the slack of row 3, each with
  // ratio -0.5 and reduced cost 1. Threshold -1: with column types the
  // continuous and logical columns compare with -0.09 and stay out; the
  // integer column and the slack enter. Without column types all enter.
  const std::vector<double> rng = {0, 0, 2, 0};
  sxtest::Lp t(4, 2, {1, 0, 0, 1, 1, 1, 1, 1}, "LLRL", {4, 4, 1, 4}, {}, {}, {}, 1, &rng);
  // The ranged row has no slack: the slacks of rows 0, 1 and 3 follow the
  // logical column.
  const int32_t logical = 2, slack = t.lp->lpdata->icols - 1;
  ASSERT_EQ(t.S(), 3);
  ASSERT_EQ(t.lp->lpdata->slack_rows[slack - t.S()], 3);
  int32_t *head = solution_head(t.lp->solution);
  const int32_t basic[] = {0, 1, logical, slack};
  for (int p = 0; p < 4; ++p) head[p] = basic[p];
  std::vector<double> red(size_t(t.N()), 1.0);
  const std::vector<double> ratio(4, -0.5);
  char types[] = {'C', 'I'};
  struct Case {
    char *ctype;
    std::vector<int32_t> listed;
  };
  const Case cases[] = {{types, {1, 3}}, {nullptr, {0, 1, 2, 3}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ctype != nullptr ? "with types" : "without types");
    t.lp->lpdata->ctype = c.ctype;
    const int st = pmegiddo_select_dual_superbasics(t.env, t.lp, red.data(), ratio.data(), -1.0, 1e-9);
    t.lp->lpdata->ctype = nullptr;
    ASSERT_EQ(st, 0);
    const IndexValueList *dl = &t.lp->solution->dlist;
    ASSERT_EQ(dl->count, int32_t(c.listed.size()));
    for (size_t k = 0; k < c.listed.size(); ++k) {
      EXPECT_EQ(dl->index[k], c.listed[k]);
      EXPECT_EQ(dl->value[k], 1.0);
    }
  }
}

TEST(CrossoverUtil, TrialDualInfeasibilityCountsListedEntriesTwice) {
  // Two rows, three columns; slacks basic. Column 0 sits at its lower
  // bound with reduced cost -0.5, column 1 is free with 0.25, column 2 at
  // its lower bound with 1 (feasible). The dual list holds row 0's slack
  // (target 3, value 2) and row 1's slack (target 0, value -1e-9, within
  // the tolerance): each entry adds its whole infeasibility, and the one
  // past the tolerance adds it again and is counted.
  sxtest::Lp t(2, 3, {1, 1, 1, 1, 0, 1}, "LL", {4, 4});
  int32_t *stat = t.stat();
  stat[1] = 3;
  double *dj = solution_redcost(t.lp->solution);
  dj[0] = -0.5;
  dj[1] = 0.25;
  dj[2] = 1.0;
  int32_t *head = solution_head(t.lp->solution);
  const int32_t s0 = t.S(), s1 = t.S() + 1;
  head[0] = s0;
  head[1] = s1;
  std::vector<int32_t> target(size_t(t.N()), 0);
  target[size_t(s0)] = 3;
  target[size_t(s1)] = 0;
  IndexValueList *dl = &t.lp->solution->dlist;
  ASSERT_EQ(superbas_list_set(t.env, dl, 0, 2.0), 0);
  ASSERT_EQ(superbas_list_set(t.env, dl, 1, -1e-9), 0);
  int32_t count = -1;
  const double q = pmegiddo_trial_dual_infeasibility(t.lp, target.data(), &count, 1e-6);
  EXPECT_NEAR(q, 0.5 + 0.25 + 2.0 + 1e-9 + 2.0, 1e-15);
  EXPECT_EQ(count, 3);
  // The log value takes no tolerance and each entry once.
  EXPECT_NEAR(pmegiddo_dual_infeasibility(t.lp, target.data()), 0.5 + 0.25 + 2.0 + 1e-9, 1e-15);
}

namespace {

// 300 independent blocks of 5 equality rows and 20 columns in [0, 1]; the
// start x = 0.5 with zero duals leaves more than 4,000 columns superbasic
// after the start basis is built.
struct Blocks {
  std::vector<double> obj, rhs, lb, ub, x, dj, pi, val;
  std::vector<int> beg, cnt, ind;
  std::vector<char> sense;
  Blocks() {
    uint64_t seed = 99;
    auto uni = [&seed]() {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(seed >> 11) / 9007199254740992.0;
    };
    const int rows = 1500, cols = 6000;
    rhs.assign(rows, 0.0);
    sense.assign(rows, 'E');
    for (int j = 0; j < cols; ++j) {
      beg.push_back(int(ind.size()));
      const int block = j / 20, first = int(uni() * 5);
      for (int k = 0; k < 3; ++k) {
        const int i = block * 5 + (first + k) % 5;
        const double a = 0.5 + uni();
        ind.push_back(i);
        val.push_back(a);
        rhs[size_t(i)] += 0.5 * a;
      }
      cnt.push_back(3);
      obj.push_back(1.0 + uni());
      lb.push_back(0.0);
      ub.push_back(1.0);
      x.push_back(0.5);
      dj.push_back(obj.back());
    }
    pi.assign(rows, 0.0);
  }
};

}  // namespace

TEST(Crossover, BatchedPushReachesTheSameOptimum) {
  const Blocks b;
  double objective[2] = {0, 0};
  int calls[2] = {0, 0};
  for (int batched = 0; batched < 2; ++batched) {
    SCOPED_TRACE(batched);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(ZLVsetintparam(env, 1054, batched ? 3 : 2), 0);
    std::string log;
    ASSERT_EQ(message_addfuncdest(env, env_results_channel(env), &log, collect), 0);
    Calls c;
    c.origin = 4;
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, count_cb, &c), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "blocks");
    ASSERT_EQ(ZLVcopylp(env, lp, 6000, 1500, 1, b.obj.data(), b.rhs.data(), b.sense.data(), b.beg.data(),
                        b.cnt.data(), b.ind.data(), b.val.data(), b.lb.data(), b.ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, b.x.data(), nullptr, b.dj.data(), b.pi.data()), 0);
    ASSERT_EQ(ZLVprimopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    ZLVgetobjval(env, lp, &objective[batched]);
    ASSERT_GT(announced(log, "Primal"), 4000);
    calls[batched] = c.calls;
    message_delfuncdest(env, env_results_channel(env), &log, collect);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  EXPECT_NEAR(objective[0], objective[1], 1e-6 * std::fabs(objective[0]));
  // The batched pass leaves fewer entries to the one-by-one visit, which
  // calls the LP callback every hundred entries.
  EXPECT_LT(calls[1], calls[0]);
}

namespace {

// One batched push pass on a slack basis of "L" rows with every structural
// column superbasic at the given value: the primal work holds the model's
// bounds and right-hand side, the basic values, bounds, indicators and
// costs follow from the start.
struct BatchLp : sxtest::Lp {
  MegScratch sc;
  std::vector<double> bcost;
  BatchLp(int rows, int cols, const std::vector<double> &dense, const std::vector<double> &rhs,
          const std::vector<double> &obj, const std::vector<double> &x)
      : Lp(rows, cols, dense, std::string(size_t(rows), 'L').c_str(), rhs, obj) {
    EXPECT_EQ(poptutil_init_work(env, lp), 0);
    PrimalSimplexWork *w = lp->primal;
    for (int32_t j = 0; j < S(); ++j) {
      w->lower[j] = lp->lpdata->lb[j];
      w->upper[j] = lp->lpdata->ub[j];
    }
    for (int32_t i = 0; i < m; ++i) w->rhs[i] = lp->lpdata->rhs[i];
    int32_t *head = solution_head(lp->solution);
    for (int32_t i = 0; i < m; ++i) head[i] = S() + i;
    for (int32_t j = 0; j < n; ++j) {
      stat()[j] = 3;
      EXPECT_EQ(superbas_list_set(env, &lp->solution->plist, j, x[size_t(j)]), 0);
    }
    EXPECT_EQ(megscratch_alloc(env, &sc, m), 0);
    bcost.assign(size_t(m), 0.0);
  }
  ~BatchLp() {
    megscratch_free(env, &sc);
    poptutil_free_work(env, lp);
  }
  int run() {
    PrimalSimplexWork *w = lp->primal;
    const int st = pmegiddo_basic_values(env, lp, bcost.data(), w->lower, w->upper, w->rhs, 0, sc.ind);
    if (st != 0) return st;
    return pmegiddo_batch_push(env, lp, bcost.data(), w->lower, w->upper, &sc);
  }
};

}  // namespace

// The objective test of a move scales with the simplex's objective, which
// leaves the model's objective constant out: a huge constant must not let
// a move that worsens the objective by 5 pass. Column 0 (cost 1) at 5 in
// [0, 10] with room both ways moves down, not up.
TEST(CrossoverBatch, ObjectiveConstantDoesNotWidenTheObjectiveTest) {
  for (double constant : {0.0, 1e12}) {
    SCOPED_TRACE(constant);
    BatchLp t(1, 1, {1}, {10}, {1}, {5});
    t.lp->lpdata->objoffset = constant;
    ASSERT_EQ(t.run(), 0);
    EXPECT_EQ(t.stat()[0], 0);
    EXPECT_EQ(t.lp->solution->plist.count, 0);
    EXPECT_EQ(t.lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH], 1);
  }
}

// Two columns share row 0 (cost -1, both at 0.5; the slack of row 0 at 0.5
// blocks either). The list is visited from its end: column 1 enters at
// row 0, the slack leaving at 0; the exchange touches row 0, so column 0
// is left for the one-by-one visit.
TEST(CrossoverBatch, SharedRowIsSkippedAfterAnExchange) {
  BatchLp t(2, 2, {1, 1, 0, 0}, {1.5, 10}, {-1, -1}, {0.5, 0.5});
  const int64_t exchanged = t.lp->solution->lscalar[QUERY_CNT_CROSS_PEXCH];
  ASSERT_EQ(t.run(), 0);
  const int32_t *head = solution_head(t.lp->solution);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(t.stat()[1], 1);
  EXPECT_EQ(t.stat()[t.S()], 0);
  EXPECT_EQ(t.stat()[0], 3);
  ASSERT_EQ(t.lp->solution->plist.count, 1);
  EXPECT_EQ(t.lp->solution->plist.index[0], 0);
  EXPECT_EQ(t.lp->solution->lscalar[QUERY_CNT_CROSS_PEXCH], exchanged + 1);
  // The refactorised basis gives column 1 the rest of row 0.
  EXPECT_NEAR(solution_basicval(t.lp->solution)[0], 1.0, 1e-12);
}
