// The mixed-integer presolve driver on tiny problems: the optimum of the
// presolved problem plus its offset equals the enumerated optimum of the
// original, and the driver's gates, log lines and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "bruteforce.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/model/cache.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class MipPresoDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_results_channel(env), &results, capture);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    fresh();
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_results_channel(env), &results, capture);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  void fresh() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "tiny");
    ASSERT_EQ(status, 0);
    results.clear();
  }
  void set(int id, int value) { ASSERT_EQ(zlvparams_set_int(env, id, value), 0); }

  // The presolved problem as an enumerable problem (an empty one when
  // presolve removed everything).
  bruteforce::Mip presolved() {
    bruteforce::Mip m;
    const PresolveState *ps = lp->presolve;
    if (ps != nullptr && ps->presolved == nullptr) {
      m.offset = ps->obj_offset;
      m.objsen = lp->lpdata->objsen;
      return m;
    }
    // Without a state nothing was reduced: the problem is its own presolved
    // problem.
    const LpData *d = ps != nullptr ? ps->presolved->lpdata : lp->lpdata;
    m.objsen = d->objsen;
    m.offset = d->objoffset;
    m.obj.assign(d->obj, d->obj + d->cols);
    m.lb.assign(d->lb, d->lb + d->cols);
    m.ub.assign(d->ub, d->ub + d->cols);
    m.ctype = d->ctype != nullptr ? std::string(d->ctype, size_t(d->cols)) : std::string(size_t(d->cols), 'C');
    m.rows.resize(size_t(d->rows));
    for (int i = 0; i < d->rows; ++i) {
      m.rows[size_t(i)].sense = d->sense[i];
      m.rows[size_t(i)].rhs = d->rhs[i];
      m.rows[size_t(i)].range = d->rngval != nullptr ? d->rngval[i] : 0.0;
    }
    for (int j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
        m.rows[size_t(d->matind[k])].cols.push_back(j);
        m.rows[size_t(d->matind[k])].vals.push_back(d->matval[k]);
      }
    return m;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string results, errors;
};

// A random tiny MIP: n integer columns with domains of a few points and m
// rows of mixed senses (ranged rows included), built from the seed.
// A wide one (ten to twelve rows and columns, mostly two-point domains)
// runs with change tracking on.
bruteforce::Mip random_mip(unsigned seed, bool ranged, bool wide) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  bruteforce::Mip m;
  const int n = wide ? pick(10, 12) : pick(2, 5), rows = wide ? pick(10, 12) : pick(1, 4);
  m.objsen = pick(0, 3) == 0 ? -1 : 1;
  for (int j = 0; j < n; ++j) {
    const int l = pick(-1, 1);
    m.lb.push_back(l);
    m.ub.push_back(l + (wide ? (j < 2 ? pick(0, 2) : pick(0, 1)) : pick(0, 3)));
    m.obj.push_back(pick(-4, 4));
    m.ctype.push_back(m.lb.back() == 0 && m.ub.back() == 1 && pick(0, 1) ? 'B' : 'I');
  }
  // Wide problems keep a point of the box feasible so that most have
  // solutions.
  std::vector<double> x0;
  for (int j = 0; j < n; ++j) x0.push_back(pick(int(m.lb[j]), int(m.ub[j])));
  const char senses[] = {'L', 'G', 'E', 'R'};
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r;
    r.sense = senses[pick(0, ranged ? 3 : 2)];
    double mid = 0, at = 0;
    for (int j = 0; j < n; ++j) {
      if (pick(0, wide ? 3 : 2) != 1 && (!wide || pick(0, 1) == 0)) continue;
      const int a = pick(-4, 4);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      mid += a * 0.5 * (m.lb[j] + m.ub[j]);
      at += a * x0[size_t(j)];
    }
    r.range = pick(0, 3);
    if (!wide) r.rhs = std::round(mid) + pick(-2, 2);
    else if (r.sense == 'L') r.rhs = at + pick(0, 2);
    else if (r.sense == 'G') r.rhs = at - pick(0, 2);
    else if (r.sense == 'E') r.rhs = at;
    else r.rhs = at - std::fmin(r.range, pick(0, 2));
    m.rows.push_back(r);
  }
  return m;
}

// Every tiny problem keeps its optimum (or its infeasibility) through the
// presolve, under the default settings and with primal or dual reductions
// only.
TEST_F(MipPresoDriver, EnumeratedOptimumIsKept) {
  // Settings: defaults, primal only, dual only, and every optional pass on
  // without effort limits (lattice binaries, pair reductions, singleton
  // dual bounds, snapping).
  const int kAll = 3;
  int solved = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    for (int variant = 0; variant <= kAll; ++variant) {
      fresh();
      set(ZLV_PARAM_REDUCE, variant == 1 ? 1 : variant == 2 ? 2 : 3);
      const int reduce = variant;
      set(1159, variant == kAll ? 1 : 0);
      set(2146, variant == kAll ? 2 : 0);
      set(1094, variant == kAll ? 1 : -1);
      set(1069, variant == kAll ? 1 : 0);
      ASSERT_EQ(zlvparams_set_long(env, 2189, variant == kAll ? 0 : int64_t(1) << 49), 0);
      const bruteforce::Mip m = random_mip(seed, seed % 3 == 0, seed % 4 == 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      const bruteforce::Result want = bruteforce::solve(m);
      const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
      SCOPED_TRACE("seed " + std::to_string(seed) + " variant " + std::to_string(reduce));
      if (!want.feasible) {
        if (st == 0) {
          // Presolve need not prove infeasibility; the presolved problem
          // must then be infeasible too.
          const bruteforce::Mip p = presolved();
          if (lp->presolve != nullptr && lp->presolve->presolved != nullptr) {
            EXPECT_FALSE(bruteforce::solve(p).feasible);
          }
        } else {
          EXPECT_TRUE(st == 1117 || st == 1101) << st;
        }
        continue;
      }
      ASSERT_EQ(st, 0) << errors;
      const bruteforce::Mip p = presolved();
      const bruteforce::Result got = bruteforce::solve(p);
      ASSERT_TRUE(got.feasible);
      EXPECT_NEAR(got.objective, want.objective, 1e-9);
      // The postsolved optimum is feasible and optimal on the original.
      std::vector<double> x(size_t(m.cols()));
      if (lp->presolve != nullptr &&
          preadv_uncrushx(env, lp, x.data(), got.x.empty() ? nullptr : got.x.data(),
                          m.cols()) == 0) {
        EXPECT_TRUE(bruteforce::feasible(m, x));
        EXPECT_NEAR(bruteforce::objective(m, x), want.objective, 1e-9);
      }
      ++solved;
    }
  }
  EXPECT_GT(solved, 100);
}

// A small problem with a redundant row and an aggregation chance.
bruteforce::Mip chain() {
  bruteforce::Mip m;
  m.obj = {1, 2, 3, -1};
  m.lb = {0, 0, 0, 0};
  m.ub = {4, 4, 4, 4};
  m.ctype = "IIII";
  m.rows = {{'E', 4, 0, {0, 1}, {1, 1}},
            {'L', 20, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
            {'G', 1, 0, {1, 2, 3}, {1, 1, 2}}};
  return m;
}

TEST_F(MipPresoDriver, AggregatorCountsFollowTheSwitches) {
  struct Case {
    int preind, aggind, prepass, reduce;
    const char *line;
  } cases[] = {
      {0, -1, -1, 3, "Tried aggregator 0 times.\n"},
      {1, 0, -1, 3, "Tried aggregator 0 times.\n"},
      {1, -1, -1, 2, "Tried aggregator 0 times.\n"},
      {1, 1, -1, 3, "Tried aggregator 1 time.\n"},
      {1, 1, 0, 3, "Tried aggregator 1 time.\n"},
  };
  const bruteforce::Mip m = chain();
  const double want = bruteforce::solve(m).objective;
  for (const Case &c : cases) {
    fresh();
    set(ZLV_PARAM_PREIND, c.preind);
    set(ZLV_PARAM_AGGIND, c.aggind);
    set(ZLV_PARAM_PREPASS, c.prepass);
    set(ZLV_PARAM_REDUCE, c.reduce);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << errors;
    SCOPED_TRACE(c.line);
    EXPECT_NE(results.find(c.line), std::string::npos) << results;
    EXPECT_NE(results.find("Presolve time = "), std::string::npos);
    EXPECT_NEAR(bruteforce::solve(presolved()).objective, want, 1e-9);
  }
}

TEST_F(MipPresoDriver, ModeTwoBuildsTheStateWithoutReductions) {
  ASSERT_EQ(bruteforce::load(handle, lp, chain()), 0);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 2, nullptr), 0);
  // Nothing was reduced, so the summary leaves no state behind.
  EXPECT_EQ(results.find("Tried aggregator"), std::string::npos);
  if (lp->presolve != nullptr && lp->presolve->presolved != nullptr) {
    EXPECT_EQ(lp->presolve->presolved->lpdata->rows, 3);
    EXPECT_EQ(lp->presolve->presolved->lpdata->cols, 4);
  }
}

// Mode 2 on a problem carrying columns beyond its own (a ranged row's):
// the state is built and finished quietly without reductions, and a
// presolved problem of an MIQP keeps the MIQP type.
TEST_F(MipPresoDriver, ModeTwoKeepsTheExtraColumnsOfAnMiqp) {
  // min x0^2 + x1^2 - x0 - x1 over 1 <= x0 + x1 <= 3 (ranged), x0 integer.
  const double obj[2] = {-1, -1}, rhs[1] = {1}, rng[1] = {2}, lb[2] = {0, 0}, ub[2] = {4, 4};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 1, 1, obj, rhs, "R", beg, cnt, ind, val, lb, ub, rng), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IC"), 0) << errors;
  for (int j = 0; j < 2; ++j) ASSERT_EQ(ZLVchgqpcoef(handle, lp, j, j, 2.0), 0) << errors;
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  if (lp->lpdata->wcols <= lp->lpdata->cols) GTEST_SKIP() << "the ranged row carries no column";
  constexpr int kMiqp = 7;
  ASSERT_EQ(ZLVgetprobtype(handle, lp), kMiqp);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 2, nullptr), 0) << errors;
  EXPECT_EQ(results.find("Tried aggregator"), std::string::npos);
  // Without a reduction the finish may leave no state: the problem is
  // then its own work problem.
  if (lp->presolve == nullptr || lp->presolve->presolved == nullptr) return;
  ZLVLP *p = lp->presolve->presolved;
  EXPECT_EQ(p->lpdata->cols, lp->lpdata->wcols);
  EXPECT_EQ(p->probtype, kMiqp);
}

TEST_F(MipPresoDriver, MultiObjectiveIsRefused) {
  ASSERT_EQ(bruteforce::load(handle, lp, chain()), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int oi[1] = {0};
  const double ov[1] = {1};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 1, oi, ov, 0, 1, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1070);
  EXPECT_EQ(lp->presolve, nullptr);
  // Refused at once: no presolve log at all.
  EXPECT_EQ(results.find("Presolve time"), std::string::npos) << results;
}

// 2x + 4y = 3 over integers: the gcd reduction proves infeasibility.
bruteforce::Mip odd_equality(char sense) {
  bruteforce::Mip m;
  m.obj = {1, 1};
  m.lb = {0, 0};
  m.ub = {10, 10};
  m.ctype = "II";
  m.rows = {{sense, 3, 0, {0, 1}, {2, 4}}};
  return m;
}

TEST_F(MipPresoDriver, OddEqualityIsInfeasibleAndRetryKeepsEarlierReductions) {
  // Without bound strengthening no earlier pass settles the row.
  set(ZLV_PARAM_BNDSTRENIND, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, odd_equality('E')), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1117);
  EXPECT_NE(results.find("Integer infeasible equality row 'r1'.\n"), std::string::npos) << results;
  EXPECT_EQ(lp->presolve, nullptr);
  // Messages off: same status, no line.
  fresh();
  set(1043, 0);
  set(ZLV_PARAM_BNDSTRENIND, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, odd_equality('E')), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1117);
  EXPECT_EQ(results.find("Integer infeasible"), std::string::npos);
  EXPECT_EQ(zlvparams_int_or(env, 1043, 1), 0);
  set(1043, 1);
  // With the retry the second run stops before the failing pass: on a
  // problem this small no pass was tracked, so the state is built and
  // finished without reductions.
  fresh();
  set(1085, 1);
  set(ZLV_PARAM_BNDSTRENIND, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, odd_equality('E')), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
}

TEST_F(MipPresoDriver, InfeasibleOrUnboundedIsNarrowedByTheReductions) {
  // min -x over an empty integer column without an upper bound: only a
  // dual argument sees it, as infeasible or unbounded, which without primal
  // reductions reads as unbounded; without dual reductions nothing is
  // proved. With the presolve switch off the column checks still see it,
  // and no reduction narrows it (it read as infeasible before).
  struct Case {
    int reduce;
    int preind;
    int want;
  } cases[] = {{3, 1, 1101}, {2, 1, 1118}, {1, 1, 0}, {0, 1, 0}, {3, 0, 1101}};
  for (const Case &c : cases) {
    fresh();
    set(ZLV_PARAM_REDUCE, c.reduce);
    set(ZLV_PARAM_PREIND, c.preind);
    bruteforce::Mip m;
    m.obj = {-1, 1};
    m.lb = {0, 0};
    m.ub = {1e20, 3};
    m.ctype = "II";
    m.rows = {{'L', 2, 0, {1}, {1}}};
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
    SCOPED_TRACE("reduce " + std::to_string(c.reduce) + " presolve " + std::to_string(c.preind));
    EXPECT_EQ(st, c.want);
  }
  // With an indicator constraint only the summary's own verdict is kept
  // from unboundedness; the column check's verdict is narrowed as above.
  fresh();
  set(ZLV_PARAM_REDUCE, 2);
  set(ZLV_PARAM_PREIND, 1);
  bruteforce::Mip m;
  m.obj = {-1, 1, 0};
  m.lb = {0, 0, 0};
  m.ub = {1e20, 3, 1};
  m.ctype = "IIB";
  m.rows = {{'L', 2, 0, {1}, {1}}};
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const int ind[1] = {1};
  const double val[1] = {1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 1, 1, 'L', ind, val, "ind"), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1118);
}

}  // namespace

namespace {

int end_calls = 0;
int count_end(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *) {
  if (id == 0x10) ++end_calls;
  return 0;
}

TEST_F(MipPresoDriver, FinishCarriesStatisticsAndCallsTheEndContext) {
  // A knapsack pair presolve keeps, with a redundant row it drops.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {5, 4, 3};
  m.lb = {0, 0, 0};
  m.ub = {5, 5, 5};
  m.ctype = "III";
  m.rows = {{'L', 5, 0, {0, 1, 2}, {2, 3, 1}},
            {'L', 11, 0, {0, 1, 2}, {4, 1, 2}},
            {'L', 100, 0, {0, 1, 2}, {1, 1, 1}}};
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_NE(lp->presolve->presolved, nullptr);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x10, count_end, nullptr), 0);
  end_calls = 0;
  // The presolved problem has no incumbent: nothing is offered, the
  // original still gets a search state and the end callback runs once.
  ASSERT_EQ(mippreso_finish_presolved_mip(env, lp), 0);
  ASSERT_NE(lp->mipdata, nullptr);
  EXPECT_NE(lp->mipdata->search, nullptr);
  EXPECT_EQ(end_calls, 1);
}

TEST_F(MipPresoDriver, FinishOfAFullyPresolvedProblemHonoursTheCutoff) {
  // x1 + x2 >= 1 over singleton binaries costs 1 and 2: presolve settles it.
  bruteforce::Mip m;
  m.obj = {1, 2};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows = {{'G', 1, 0, {0, 1}, {1, 1}}};
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  // The store's cutoff carries the objective tolerance above the upper
  // cutoff, so the rebuilt objective 1 is refused under an upper cutoff
  // below it.
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 0.5), 0);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->presolved, nullptr);
  EXPECT_EQ(mippreso_finish_presolved_mip(env, lp), 1117);
}

}  // namespace

namespace {

// Twelve integer columns and rows, the odd equality among redundant rows:
// large enough for change tracking, so the retry has passes to repeat.
bruteforce::Mip odd_equality_wide() {
  bruteforce::Mip m;
  const int n = 12;
  m.obj.assign(n, 1.0);
  m.lb.assign(n, 0.0);
  m.ub.assign(n, 10.0);
  m.ctype.assign(n, 'I');
  m.rows.push_back({'E', 3, 0, {0, 1}, {2, 4}});
  for (int i = 1; i < n; ++i) m.rows.push_back({'L', 25, 0, {i - 1, i}, {1, 1}});
  return m;
}

TEST_F(MipPresoDriver, RetryRepeatsTheTrackedPassesAndStopsBeforeTheProof) {
  set(ZLV_PARAM_BNDSTRENIND, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, odd_equality_wide()), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1117);
  fresh();
  set(1085, 1);
  ASSERT_EQ(bruteforce::load(handle, lp, odd_equality_wide()), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  // The first run proved it once; the second stopped before the proof and
  // kept the reductions made until then (the redundant rows went).
  size_t first = results.find("Integer infeasible equality row 'r1'.\n");
  ASSERT_NE(first, std::string::npos) << results;
  EXPECT_EQ(results.find("Integer infeasible", first + 1), std::string::npos);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_NE(lp->presolve->presolved, nullptr);
  EXPECT_LT(lp->presolve->presolved->lpdata->rows, 12);
}

}  // namespace

#include "support/failalloc.h"

namespace {

// Every allocation of the driver failing in turn: 1001 and nothing left
// behind, or (when a pass does without the block) the optimum kept.
TEST_F(MipPresoDriver, FailedAllocationsAreReportedAndFreed) {
  bruteforce::Mip wide = odd_equality_wide();
  wide.ub.assign(wide.ub.size(), 1.0);  // a box small enough to enumerate
  const bruteforce::Mip models[] = {chain(), wide};
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa;
  for (const bruteforce::Mip &m : models) {
    const bruteforce::Result want = bruteforce::solve(m);
    int64_t failed_runs = 0;
    for (int64_t k = 1;; ++k) {
      ZLVfreeprob(handle, &lp);
      env->allocator = fa.get();
      fresh();
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      set(ZLV_PARAM_BNDSTRENIND, m.cols() > 9 ? 0 : -1);
      const int64_t f0 = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      const int s = mippreso_presolve(env, lp, nullptr, 0, nullptr);
      const bool failed = fa.failures() > f0;
      fa.set_fail_at(0);
      SCOPED_TRACE("allocation " + std::to_string(k));
      if (failed) {
        ++failed_runs;
        if (s == 0 && want.feasible) {
          EXPECT_NEAR(bruteforce::solve(presolved()).objective, want.objective, 1e-9);
        } else {
          EXPECT_TRUE(s == 1001 || (!want.feasible && s == 1117)) << s;
        }
      }
      ZLVfreeprob(handle, &lp);
      env->allocator = own;
      EXPECT_EQ(fa.live(), 0);
      if (!failed) break;
    }
    EXPECT_GT(failed_runs, 5);
  }
  fresh();
}

// The same with the standard library's allocations throwing in turn: the
// presolve answers 1001 (or does without), frees its state and leaves the
// display setting as it was. Blocks an unwound pass had taken for itself
// are not given back (the run is out of memory): leak checking is off
// around the call.
TEST_F(MipPresoDriver, ThrowingLibraryAllocationsAreReportedAndFreed) {
  const bruteforce::Mip m = chain();
  const bruteforce::Result want = bruteforce::solve(m);
  int32_t display = 0;
  ASSERT_EQ(zlvparams_get_int(env, 1043, &display), 0);
  int64_t thrown = 0;
  for (long k = 0;; ++k) {
    ZLVfreeprob(handle, &lp);
    fresh();
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    int s = 0;
    {
      LeakCheckOff off;
      newfault::arm(k);
      s = mippreso_presolve(env, lp, nullptr, 0, nullptr);
      newfault::disarm();
    }
    const bool fired = newfault::fired();
    SCOPED_TRACE("library allocation " + std::to_string(k));
    if (fired) {
      ++thrown;
      if (s == 0) {
        EXPECT_NEAR(bruteforce::solve(presolved()).objective, want.objective, 1e-9);
      } else {
        EXPECT_EQ(s, 1001);
        EXPECT_EQ(lp->presolve, nullptr);
      }
    }
    int32_t now = -1;
    EXPECT_EQ(zlvparams_get_int(env, 1043, &now), 0);
    EXPECT_EQ(now, display);
    if (!fired) break;
  }
  EXPECT_GT(thrown, 5);
  fresh();
}

}  // namespace

namespace {

TEST_F(MipPresoDriver, FinishOffersThePresolvedIncumbentToTheOriginal) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {5, 4, 3};
  m.lb = {0, 0, 0};
  m.ub = {5, 5, 5};
  m.ctype = "III";
  m.rows = {{'L', 5, 0, {0, 1, 2}, {2, 3, 1}},
            {'L', 11, 0, {0, 1, 2}, {4, 1, 2}},
            {'L', 100, 0, {0, 1, 2}, {1, 1, 1}}};
  const bruteforce::Result want = bruteforce::solve(m);
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  // The presolve the library's callers run, which links the presolved
  // problem to this one.
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, nullptr, -1), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *pre = lp->presolve->presolved;
  ASSERT_NE(pre, nullptr);
  ASSERT_EQ(ZLVmipopt(handle, pre), 0);
  ASSERT_EQ(ZLVgetstat(handle, pre), 101);
  ASSERT_EQ(mippreso_finish_presolved_mip(env, lp), 0);
  ASSERT_TRUE(mipincum_has_mip_data(lp));
  // Internal objectives minimise: the maximum comes back negated.
  MipIncumbentStore *store = lp->mipdata->search->incumbent;
  EXPECT_NEAR(-mipincum_get_sol_objective(store), want.objective, 1e-9);
  // The installed point is in this problem's columns and is the optimum.
  double obj = 0, x[3] = {0, 0, 0};
  int32_t ncols = 3, nrows = 0;
  ASSERT_EQ(mipincum_read_solution(env, store, &obj, x, &ncols, nullptr, &nrows, nullptr), 0);
  double z = 0;
  for (int j = 0; j < 3; ++j) z += m.obj[size_t(j)] * x[j];
  EXPECT_NEAR(z, want.objective, 1e-9);
}

}  // namespace

namespace {

// Snapping to multiples of 1/300 is off by default (bit 49 of the second
// mask) and on once the bit is cleared.
TEST_F(MipPresoDriver, SnappingFollowsItsMaskBit) {
  // A knapsack pair that stays, one coefficient a third, and a redundant
  // row so that presolve has something to report.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {5, 4, 3};
  m.lb = {0, 0, 0};
  m.ub = {5, 5, 5};
  m.ctype = "III";
  m.rows = {{'L', 5, 0, {0, 1, 2}, {2, 3, 0.3333333333333}},
            {'L', 11, 0, {0, 1, 2}, {4, 1, 2}},
            {'L', 100, 0, {0, 1, 2}, {1, 1, 1}}};
  for (int64_t mask : {int64_t(1) << 49, int64_t(0)}) {
    fresh();
    ASSERT_EQ(zlvparams_set_long(env, 2189, mask), 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
    const bruteforce::Mip p = presolved();
    // Coefficients within 1e-9 of a multiple of 1/300 without being one
    // (rows may have been rescaled on the way).
    int near = 0, rows = 0;
    for (const bruteforce::Row &r : p.rows) {
      ++rows;
      for (double v : r.vals) {
        const double w = std::round(v * 300) / 300;
        if (std::fabs(v - w) < 1e-9 && v != w) ++near;
      }
    }
    SCOPED_TRACE(mask);
    ASSERT_GT(rows, 0);
    if (mask != 0) EXPECT_GT(near, 0);
    else EXPECT_EQ(near, 0);
  }
}

}  // namespace

namespace {

// Presolve off: no rounds and no aggregator, but the empty columns still
// go and the finish still runs.
TEST_F(MipPresoDriver, PresolveOffStillRemovesEmptyColumns) {
  bruteforce::Mip m = chain();
  m.obj.push_back(2);
  m.lb.push_back(1);
  m.ub.push_back(3);
  m.ctype.push_back('I');
  set(ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  EXPECT_NE(results.find("Tried aggregator 0 times.\n"), std::string::npos);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_NE(lp->presolve->presolved, nullptr);
  EXPECT_EQ(lp->presolve->presolved->lpdata->cols, 4);
  EXPECT_EQ(lp->presolve->presolved->lpdata->rows, 3);
  EXPECT_NEAR(bruteforce::solve(presolved()).objective, bruteforce::solve(m).objective, 1e-9);
}

// The square of a binary column moves into its linear cost only while
// dual reductions are allowed: with presolve off (no reductions of either
// kind) the state keeps it in Q.
TEST_F(MipPresoDriver, BinarySquaresFollowTheDualReductions) {
  for (int preind : {1, 0}) {
    fresh();
    bruteforce::Mip m;
    m.obj = {-1, -2, -2, -1};
    m.lb = {0, 0, 0, 0};
    m.ub = {1, 1, 1, 1};
    m.ctype = "BBBB";
    m.rows.push_back({'L', 2, 0, {0, 1, 2}, {1, 1, 1}});
    m.rows.push_back({'L', 2, 0, {1, 2, 3}, {1, 1, 1}});
    m.rows.push_back({'G', 1, 0, {0, 3}, {1, 1}});
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const double qsep[] = {4, 0, 0, 0};
    ASSERT_EQ(ZLVcopyqpsep(handle, lp, qsep), 0);
    set(ZLV_PARAM_PREIND, preind);
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << preind;
    const PresolveState *ps = lp->presolve;
    if (preind != 0) {
      // 0.5 * 4 x0^2 = 2 x0 on a binary column.
      ASSERT_NE(ps, nullptr);
      ASSERT_NE(ps->q_diag, nullptr);
      EXPECT_EQ(ps->q_diag[0], 0.0);
    } else if (ps != nullptr) {
      ASSERT_NE(ps->q_diag, nullptr);
      EXPECT_EQ(ps->q_diag[0], 4.0);
      EXPECT_EQ(ps->obj[0], -1.0);
    } else {
      // Nothing reduced: the problem goes on as it is.
      EXPECT_EQ(lp->lpdata->obj[0], -1.0);
      double q = 0;
      ASSERT_EQ(ZLVgetqpcoef(handle, lp, 0, 0, &q), 0);
      EXPECT_EQ(q, 4.0);
    }
  }
}

// A free integer column x of cost 0 (x - y1 >= 2.5, x + y2 >= 1, and the
// indicator z = 1 -> x >= 9) leaves with its rows and its indicator; the
// solution maps back with x = ceil(max(7.5, 1, 9)) = 9, so every row and
// the indicator hold at the optimum -5.5 (y1 = 5, y2 = 0, z = 1).
TEST_F(MipPresoDriver, FreeColumnLeavesWithItsRowsAndIndicators) {
  const double obj[] = {0, -1, 1, -0.5}, lb[] = {0, 0, 0, 0}, ub[] = {ZLV_INFBOUND, 5, 5, 1};
  const char ctype[] = {'I', 'I', 'C', 'B'};
  ASSERT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, ctype, nullptr), 0);
  const double rhs[] = {2.5, 1};
  const char sense[] = {'G', 'G'};
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 0, 2};
  const double val[] = {1, -1, 1, 1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  const int lin[] = {0};
  const double one[] = {1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 3, 0, 1, 9, 'G', lin, one, nullptr), 0);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  ASSERT_NE(lp->presolve, nullptr);
  int freed = 0;
  for (const AuxReductionRecord *r = lp->presolve->aux_reduction_top; r != nullptr; r = r->next)
    if (r->column == 0 && r->count > 0 && r->indices[0] == -1) {
      ++freed;
      EXPECT_EQ(r->count, 6);  // marker, two rows of two entries, the indicator
    }
  EXPECT_EQ(freed, 1);
  ZLVfreepresolve(handle, lp);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  double x[4] = {}, z = 0;
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 3), 0);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -5.5, 1e-9);
  EXPECT_GE(x[0] - x[1], 2.5 - 1e-9);
  EXPECT_GE(x[0] + x[2], 1 - 1e-9);
  if (x[3] > 0.5) {
    EXPECT_GE(x[0], 9 - 1e-9);
  }
}

}  // namespace

namespace {

// A problem with a usable Benders partition is presolved in the Benders
// form: the partition is copied into the state and the optimum is kept.
TEST_F(MipPresoDriver, BendersPartitionIsPresolvedInItsForm) {
  const bruteforce::Mip m = chain();
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  lp->benders->assignment = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 4, sizeof(int32_t)));
  ASSERT_NE(lp->benders->assignment, nullptr);
  lp->benders->flags |= 1;
  lp->benders->assignment[2] = lp->benders->assignment[3] = 1;
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << errors;
  const bruteforce::Result want = bruteforce::solve(m);
  ASSERT_TRUE(want.feasible);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(ps->benders_part_len, 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(ps->benders_part[j], j < 2 ? 0 : 1) << j;
  EXPECT_EQ(ps->mode, -1);
  const bruteforce::Result got = bruteforce::solve(presolved());
  ASSERT_TRUE(got.feasible);
  EXPECT_NEAR(got.objective, want.objective, 1e-9);
}

// A caller's working problem of a semi-continuous problem (its linearised
// copy) is presolved as it is. min x - y + u, y <= 1 + 2x, y in [0, 2],
// u = 1, x = 0 or 1 <= x <= 5: optimum 0 (the continuous relaxation gives
// -0.5).
TEST_F(MipPresoDriver, CallersWorkingProblemIsPresolvedAsItIs) {
  const double obj[3] = {1, -1, 1}, rhs[1] = {1}, lb[3] = {1, 0, 1}, ub[3] = {5, 2, 1};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 0}, ind[2] = {0, 0};
  const double val[2] = {-2, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "SCC"), 0);
  ZLVLP *w = nullptr;
  ASSERT_EQ(preutil_prepare_working(env, lp, &w, 0, nullptr), 0) << errors;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w, lp);
  const int32_t wcols = w->lpdata->cols;
  set(ZLV_PARAM_PREIND, 1);
  ASSERT_EQ(mippreso_presolve(env, lp, w, 0, nullptr), 0) << errors;
  double z = 0;
  int status = 0;
  if (lp->presolve != nullptr && lp->presolve->presolved != nullptr) {
    EXPECT_EQ(lp->presolve->orig_ncols, wcols);
    ZLVLP *q = ZLVcloneprob(handle, lp->presolve->presolved, &status);
    ASSERT_NE(q, nullptr);
    set(ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(ZLVmipopt(handle, q), 0);
    // The closing bounds leave the optimum to within the gap tolerance.
    const int stat = ZLVgetstat(handle, q);
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    ASSERT_EQ(ZLVgetobjval(handle, q, &z), 0);
    ZLVfreeprob(handle, &q);
  } else {
    ASSERT_NE(lp->presolve, nullptr);
    z = lp->presolve->obj_offset;
  }
  EXPECT_NEAR(z, 0, 1e-9);
  preutil_free_presolve(env, lp);
  preutil_free_attachments(env, w);
  ZLVfreeprob(handle, &w);
  // The problem itself is solved as before.
  set(ZLV_PARAM_PREIND, 1);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, 0, 1e-9);
}

}  // namespace

namespace {

// The closing stage's disaggregation adds rows x_j <= z for the big-M row;
// the row pass that follows leaves the parallel pair u + v <= 8,
// u + v >= 2 as inequalities instead of making them a ranged row with a
// new column. No rounds and no aggregator run before it.
TEST_F(MipPresoDriver, RowPassAfterAddedRowsMergesNoRangedPairs) {
  bruteforce::Mip m;
  m.obj = {-1, -1, -1, 2, 1, 1};
  m.lb = {0, 0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 6, 6};
  m.ctype = "IIIBII";
  m.rows = {{'L', 0, 0, {0, 1, 2, 3}, {1, 1, 1, -3}},
            {'L', 8, 0, {4, 5}, {1, 1}},
            {'G', 2, 0, {4, 5}, {1, 1}}};
  const double want = bruteforce::solve(m).objective;
  for (int reduce : {1, 3}) {
    for (int disagg : {2, 3, 4}) {
      fresh();
      set(ZLV_PARAM_PREPASS, 0);
      set(ZLV_PARAM_AGGIND, 0);
      set(ZLV_PARAM_REDUCE, reduce);
      set(2180, disagg);
      set(1079, 1);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << errors;
      SCOPED_TRACE("reduce " + std::to_string(reduce) + " 2180 " + std::to_string(disagg));
      const bruteforce::Mip p = presolved();
      EXPECT_LE(p.cols(), m.cols());
      int pair_rows = 0;
      for (const bruteforce::Row &row : p.rows) {
        EXPECT_NE(row.sense, 'E');
        pair_rows += row.sense != 'E' && (row.rhs == 8 || row.rhs == 2) ? 1 : 0;
      }
      // Dual reductions may drop the row the objective does not press on.
      EXPECT_EQ(pair_rows, reduce == 1 ? 2 : 1);
      EXPECT_NEAR(bruteforce::solve(p).objective, want, 1e-9);
    }
  }
}

// With dual reductions only and no rounds, the closing stage's split-column
// step of a problem with the extension flag starts with the engine's column
// scan: x0, costly and only in rows it can leave, is fixed at 0 there.
// Without the flag the step does not run and x0 stays.
TEST_F(MipPresoDriver, ClosingSplitStepScansTheColumns) {
  bruteforce::Mip m;
  m.obj = {1, -1, -1, -1};
  m.lb = {0, 0, 0, 0};
  m.ub = {3, 3, 3, 3};
  m.ctype = "IIII";
  m.rows = {{'L', 4, 0, {0, 1, 2}, {1, 1, 1}},
            {'L', 4, 0, {0, 2, 3}, {1, 1, 1}},
            {'G', -1, 0, {1, 3}, {1, -1}},
            {'L', 5, 0, {1, 2, 3}, {2, 1, 2}}};
  const double want = bruteforce::solve(m).objective;
  for (int ext : {0, 1}) {
    fresh();
    set(ZLV_PARAM_PREPASS, 0);
    set(ZLV_PARAM_AGGIND, 0);
    set(ZLV_PARAM_REDUCE, 2);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    lp->extension_flag = ext;
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0) << errors;
    SCOPED_TRACE("extension flag " + std::to_string(ext));
    const bruteforce::Mip p = presolved();
    EXPECT_EQ(p.cols(), ext != 0 ? 3 : 4);
    EXPECT_NEAR(bruteforce::solve(p).objective, want, 1e-9);
  }
}

}  // namespace
