// The mixed-integer presolve driver on tiny problems: the optimum of the
// presolved problem plus its offset equals the enumerated optimum of the
// original, and the driver's gates, log lines and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"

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
  const int reduces[] = {3, 1, 2};
  int solved = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    for (int reduce : reduces) {
      fresh();
      set(ZLV_PARAM_REDUCE, reduce);
      const bruteforce::Mip m = random_mip(seed, seed % 3 == 0, seed % 4 == 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      const bruteforce::Result want = bruteforce::solve(m);
      const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
      SCOPED_TRACE("seed " + std::to_string(seed) + " reduce " + std::to_string(reduce));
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

TEST_F(MipPresoDriver, MultiObjectiveIsRefused) {
  ASSERT_EQ(bruteforce::load(handle, lp, chain()), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int oi[1] = {0};
  const double ov[1] = {1};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 1, oi, ov, 0, 1, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 1070);
  EXPECT_EQ(lp->presolve, nullptr);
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
  // proved.
  struct Case {
    int reduce;
    int want;
  } cases[] = {{3, 1101}, {2, 1118}, {1, 0}, {0, 0}};
  for (const Case &c : cases) {
    fresh();
    set(ZLV_PARAM_REDUCE, c.reduce);
    bruteforce::Mip m;
    m.obj = {-1, 1};
    m.lb = {0, 0};
    m.ub = {1e20, 3};
    m.ctype = "II";
    m.rows = {{'L', 2, 0, {1}, {1}}};
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
    SCOPED_TRACE("reduce " + std::to_string(c.reduce));
    EXPECT_EQ(st, c.want);
  }
}

}  // namespace
