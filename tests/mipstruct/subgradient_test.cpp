// Subgradient ascent: its stopping rules, sign projection and step-factor
// reviews on scripted functions, and on the Lagrangian of a small
// set-cover problem, whose best value never passes the LP optimum.
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/heur/mipheursetcover.h"
#include "zelvo/mipstruct/subgradient.h"
#include "zelvo/model/load.h"

namespace {

// A scripted function: the value is base + slope * (evaluation count),
// one fixed subgradient.
struct Script {
  double base = 0, slope = 0;
  std::vector<double> g;
  int evals = 0;
  std::vector<std::vector<double>> points;
};

int scripted(void *data, int32_t n, const double *u, const char *, double *g, double *value, DetClock *) {
  auto *s = static_cast<Script *>(data);
  s->points.emplace_back(u, u + n);
  for (int32_t i = 0; i < n; ++i) g[i] = s->g[size_t(i)];
  *value = s->base + s->slope * s->evals++;
  return 0;
}

int failing(void *, int32_t, const double *, const char *, double *, double *, DetClock *) { return 1234; }

class Ascent : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(Ascent, StopsAndProjection) {
  const struct {
    const char *what;
    double target;
    std::vector<double> u, g;
    const char *signs;
    int evals;
    std::vector<double> u_after;
  } table[] = {
      {"n = 0: one evaluation, then t = 0", 100, {}, {}, "", 1, {}},
      {"target below the value: negative step", 5, {1}, {1}, "F", 1, {1}},
      {"'P' at 0 with g < 0: component dropped", 100, {0}, {-1}, "P", 1, {0}},
      {"'N' at 0 with g > 0: component dropped", 100, {0}, {1}, "N", 1, {0}},
  };
  for (const auto &t : table) {
    Script s{10, 0, t.g, 0, {}};
    std::vector<double> u = t.u;
    double best = 0, factor = 0.1;
    ASSERT_EQ(subgradient_maximize(t.target, env, scripted, &s, int32_t(u.size()), u.data(), t.signs, &best, &factor,
                                   100),
              0)
        << t.what;
    EXPECT_EQ(s.evals, t.evals) << t.what;
    EXPECT_EQ(u, t.u_after) << t.what;
    EXPECT_EQ(best, 10) << t.what;
  }
  // A 'P' multiplier driven below 0 is clamped there.
  Script s{0, 0, {-1, 1}, 0, {}};
  std::vector<double> u = {0.5, 0.5};
  double best = 0;
  ASSERT_EQ(subgradient_maximize(100, env, scripted, &s, 2, u.data(), "PF", &best, nullptr, 3), 0);
  ASSERT_GE(s.points.size(), 2u);
  EXPECT_EQ(s.points[1][0], 0.0);
  EXPECT_GT(s.points[1][1], 0.5);
  // A failing evaluation ends the ascent with its status; best unset.
  EXPECT_EQ(subgradient_maximize(100, env, failing, nullptr, 2, u.data(), "PP", &best, nullptr, 5), 1234);
  EXPECT_EQ(best, -1e75);
}

// Reviews at iterations 20, 40, ...: a window spread above 10% halves the
// factor, one below 0.1% raises it by half, never above 0.1.
TEST_F(Ascent, FactorReviews) {
  const struct {
    double slope, start;
    int32_t iterations;
    double factor;
  } table[] = {
      {1, 0.1, 20, 0.1},      // no review before iteration 20
      {1, 0.1, 21, 0.05},     // values 0..20 spread: halved
      {0, 0.05, 21, 0.075},   // flat values: raised by half
      {0, 0.1, 41, 0.1},      // already at 0.1: not raised
      {0, 0.08, 41, 0.1},     // 0.08 -> 0.1 (capped) -> 0.1
  };
  for (const auto &t : table) {
    Script s{0, t.slope, {1}, 0, {}};
    std::vector<double> u = {0};
    double best = 0, factor = t.start;
    ASSERT_EQ(subgradient_maximize(1e6, env, scripted, &s, 1, u.data(), "F", &best, &factor, t.iterations), 0);
    EXPECT_EQ(s.evals, t.iterations);
    EXPECT_DOUBLE_EQ(factor, t.factor) << t.slope << " " << t.start << " " << t.iterations;
  }
}

// The set-cover Lagrangian of a covering problem whose LP optimum is
// fractional: the ascent's best value stays at or below the LP optimum
// and gets close to it.
TEST_F(Ascent, SetCoverLagrangianBelowLpOptimum) {
  // Rows: the edges of a 5-cycle, each covered by its two end vertices.
  bruteforce::Mip m;
  m.obj = {2, 2, 2, 2, 3};
  m.lb.assign(5, 0);
  m.ub.assign(5, 1);
  m.ctype = "BBBBB";
  for (int i = 0; i < 5; ++i) m.rows.push_back({'G', 1, 0, {i, (i + 1) % 5}, {1, 1}});
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &s, "cycle");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  SetCoverData *d = nullptr;
  ASSERT_EQ(mipheursetcover_extract(env, lp, nullptr, 1, &d), 0);
  ASSERT_NE(d, nullptr);
  // The LP relaxation.
  ZLVLPptr rel = ZLVcloneprob(handle, lp, &s);
  ASSERT_EQ(ZLVchgprobtype(handle, rel, ZLV_PROB_LP), 0);
  ASSERT_EQ(ZLVlpopt(handle, rel), 0);
  double lpopt = 0;
  ASSERT_EQ(ZLVgetobjval(handle, rel, &lpopt), 0);
  EXPECT_LT(lpopt, bruteforce::solve(m).objective - 0.1);
  SetCoverLagrangeData ld{env, d};
  const bruteforce::Result opt = bruteforce::solve(m);
  for (double target : {opt.objective, 1e75}) {
    std::vector<double> u(5);
    mipheursetcover_initial_multipliers(env, d, u.data());
    double best = 0;
    std::vector<char> signs(5, 'P');
    ASSERT_EQ(subgradient_maximize(target, env, mipheursetcover_lagrangian, &ld, 5, u.data(), signs.data(), &best,
                                   nullptr, 200),
              0);
    EXPECT_LE(best, lpopt + 1e-9) << target;
    // Steps towards a finite target make progress; towards 1e75 they
    // overshoot and the start stays best.
    if (target < 1e75) {
      EXPECT_GE(best, 0.95 * lpopt) << target;
    }
    for (double v : u) EXPECT_GE(v, 0.0);
  }
  mipheursetcover_free(env, &d);
  ZLVfreeprob(handle, &rel);
  ZLVfreeprob(handle, &lp);
}

// The optimality system of a small QP with every allocation of its work
// arrays failing in turn: each failure answers 1001 and no problem.
TEST_F(Ascent, OptimalitySystemOutOfMemoryAnswers1001) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "qp");
  const double obj[2] = {1, -1}, lb[2] = {0, 0}, ub[2] = {4, 5}, rhs[2] = {3, 1};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 2}, cnt[2] = {2, 1}, ind[3] = {0, 1, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[2] = {0, 1}, qc[2] = {1, 1}, qi[2] = {0, 1};
  const double qv[2] = {2, 1};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qb, qc, qi, qv), 0);
  newfault::arm(1L << 30);
  ZLVLP *k = subgradient_build_kkt(env, lp, &st);
  const long total = newfault::counted();
  newfault::disarm();
  ASSERT_EQ(st, 0);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->lpdata->cols, 2 * 2 + 3 * 2);
  load_freeprob(env, &k);
  ASSERT_GT(total, 0);
  for (long at = 0; at < total; ++at) {
    k = nullptr;
    st = newfault::armed_call(at, [&] {
      int s = -1;
      k = subgradient_build_kkt(env, lp, &s);
      return s;
    });
    if (newfault::fired()) {
      EXPECT_EQ(st, 1001) << at;
      EXPECT_EQ(k, nullptr) << at;
    }
    if (k != nullptr) {
      load_freeprob(env, &k);
    }
  }
  ZLVfreeprob(handle, &lp);
}

}  // namespace
