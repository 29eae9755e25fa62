// Strong branching on generated convex QPs: the estimates of both children
// of every fractional basic column equal explicit re-solves of that child
// by the dual QP simplex from the same optimal basis under the same
// iteration limit; the problem and every parameter are left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_generate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/qp/qpstrong.h"
#include "zelvo/simplex/strongbr.h"

namespace {

constexpr int kCols = 8, kRows = 5;

class QpStrong : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(handle, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(handle, 1043, 0);
    ZLVsetintparam(handle, ZLVPARAM_QPMethod, 2);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }

  // The generated QP solved to optimality by the dual QP simplex.
  ZLVLPptr solved(int sense, unsigned seed) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "qps");
    EXPECT_EQ(qpgen::load(env, lp, kCols, kRows, sense, seed), 0);
    EXPECT_EQ(ZLVqpopt(handle, lp), 0);
    return lp;
  }
  // What the child reaches when solved on its own from the optimal basis
  // within `limit` iterations: the objective when the run ends optimal or
  // dual feasible, sense*1e75 when infeasible; false when the run stopped
  // short of dual feasibility (the engine then runs on, not compared).
  bool child(int sense, unsigned seed, int j, char side, double bound, long long limit, double *z) {
    return child(sense, seed, {j}, std::string(1, side), {bound}, limit, z);
  }
  bool child(int sense, unsigned seed, std::vector<int> j, std::string side, std::vector<double> bound,
             long long limit, double *z) {
    ZLVLPptr lp = solved(sense, seed);
    EXPECT_EQ(ZLVchgbds(handle, lp, int(j.size()), j.data(), side.data(), bound.data()), 0);
    ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, limit);
    EXPECT_EQ(ZLVqpopt(handle, lp), 0);
    ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, 9223372036800000000LL);
    const int stat = ZLVgetstat(handle, lp);
    int method = 0, type = 0, pf = 0, df = 0;
    ZLVsolninfo(handle, lp, &method, &type, &pf, &df);
    bool known = true;
    if (stat == 3 && df) *z = sense * 1e75;
    else if ((stat == 1 || stat == 10) && df) ZLVgetobjval(handle, lp, z);
    else known = false;
    ZLVfreeprob(handle, &lp);
    return known;
  }

  struct Params {
    int32_t advind, dpriind, mode, reinv, scaind;
    int64_t itlim;
    double llim, ulim;
    bool operator==(const Params &) const = default;
  };
  Params params() {
    Params p{};
    zlvparams_get_int(env, ZLV_PARAM_ADVIND, &p.advind);
    zlvparams_get_int(env, ZLV_PARAM_DPRIIND, &p.dpriind);
    zlvparams_get_int(env, 1017, &p.mode);
    zlvparams_get_int(env, ZLV_PARAM_REINV, &p.reinv);
    zlvparams_get_int(env, ZLV_PARAM_SCAIND, &p.scaind);
    zlvparams_get_long(env, ZLV_PARAM_ITLIM, &p.itlim);
    zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &p.llim);
    zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &p.ulim);
    return p;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

// Both children of every basic fractional column, for minimisation and
// maximisation, at a limit that lets every child finish and at limits
// that stop most of them early.
TEST_F(QpStrong, EstimatesEqualChildResolves) {
  int compared = 0, limited = 0;
  const std::string ctype(size_t(kCols), 'I');
  for (long long limit : {100000LL, 1LL, 3LL}) {
    for (int sense : {1, -1}) {
      for (unsigned seed = 1; seed <= 5; ++seed) {
        ZLVLPptr lp = solved(sense, seed);
        ASSERT_EQ(ZLVgetstat(handle, lp), 1);
        std::vector<double> x(static_cast<size_t>(kCols));
        std::vector<int> cstat(static_cast<size_t>(kCols)), rstat(static_cast<size_t>(kRows));
        ZLVgetx(handle, lp, x.data(), 0, kCols - 1);
        ZLVgetbase(handle, lp, cstat.data(), rstat.data());
        double z0 = 0;
        ZLVgetobjval(handle, lp, &z0);
        std::vector<int32_t> cand;
        for (int j = 0; j < kCols; ++j)
          if (cstat[size_t(j)] == 1 && std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-4) cand.push_back(j);
        if (cand.empty()) {
          ZLVfreeprob(handle, &lp);
          continue;
        }
        const size_t c = cand.size();
        std::vector<double> down(c), up(c);
        std::vector<int32_t> dm(c), um(c);
        StrongRequest req;
        req.ctype = ctype.c_str();
        req.candidates = cand.data();
        req.count = int32_t(c);
        req.down = down.data();
        req.up = up.data();
        req.down_mark = dm.data();
        req.up_mark = um.data();
        req.int_tolerance = 1e-5;
        req.iteration_limit = limit;
        int64_t its = -1;
        req.iteration_total = &its;
        const Params before = params();
        ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
        EXPECT_TRUE(params() == before);
        EXPECT_GE(its, 0);
        for (size_t k = 0; k < c; ++k) {
          const int j = cand[k];
          // The branch bounds stay within the column's bounds.
          const double v = x[size_t(j)];
          double lb = 0, ub = 0;
          ZLVgetlb(handle, lp, &lb, j, j);
          ZLVgetub(handle, lp, &ub, j, j);
          const double dv = std::fmax(lb, std::floor(v)), uv = std::fmin(ub, std::floor(v) + 1);
          double d = 0, u = 0;
          const std::string at = "limit " + std::to_string(limit) + " sense " + std::to_string(sense) + " seed " +
                                 std::to_string(seed) + " col " + std::to_string(j);
          if (child(sense, seed, j, 'U', dv, limit, &d)) {
            EXPECT_NEAR(down[k], d, 1e-6 * (1 + std::fabs(d))) << at;
            ++compared;
          }
          if (child(sense, seed, j, 'L', uv, limit, &u)) {
            EXPECT_NEAR(up[k], u, 1e-6 * (1 + std::fabs(u))) << at;
            ++compared;
          }
          // A child never improves on the node.
          EXPECT_GE(sense * down[k], sense * z0 - 1e-6) << at;
          EXPECT_GE(sense * up[k], sense * z0 - 1e-6) << at;
          if (limit > 1000) {
            // Finished children: optimal ones are counted, none is left
            // unevaluated.
            EXPECT_NE(dm[k], -1) << at;
            EXPECT_NE(um[k], -1) << at;
          } else if (dm[k] == kStrongMarkUnsolved || um[k] == kStrongMarkUnsolved) {
            ++limited;
          }
        }
        // The node keeps its optimal solution.
        double z1 = 0;
        EXPECT_EQ(ZLVgetstat(handle, lp), 1);
        ZLVgetobjval(handle, lp, &z1);
        EXPECT_DOUBLE_EQ(z1, z0);
        ZLVfreeprob(handle, &lp);
      }
    }
  }
  EXPECT_GT(compared, 40);
  EXPECT_GT(limited, 0);  // the small limits did stop trials
}

// Calls that end early: a candidate outside the columns (reported and
// returned negated), a nonbasic candidate (no trial), a problem without an
// optimal solution; the parameters come back on every path.
TEST_F(QpStrong, EarlyEndsAndNonbasicCandidates) {
  ZLVLPptr lp = solved(1, 3);
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  std::vector<int> cstat(static_cast<size_t>(kCols)), rstat(static_cast<size_t>(kRows));
  ZLVgetbase(handle, lp, cstat.data(), rstat.data());
  int nonbasic = -1;
  for (int j = 0; j < kCols && nonbasic < 0; ++j)
    if (cstat[size_t(j)] != 1) nonbasic = j;
  ASSERT_GE(nonbasic, 0);
  double z0 = 0;
  ZLVgetobjval(handle, lp, &z0);
  const Params before = params();
  struct Case {
    int32_t column;
    int expect;
  };
  for (const Case &t : {Case{kCols, -1201}, Case{-1, -1201}, Case{nonbasic, 0}}) {
    double down = 0, up = 0;
    StrongRequest req;
    req.candidates = &t.column;
    req.count = 1;
    req.down = &down;
    req.up = &up;
    req.iteration_limit = 200;
    EXPECT_EQ(qpstrong_branch(env, lp, req), t.expect) << t.column;
    EXPECT_TRUE(params() == before) << t.column;
    if (t.expect == 0) {
      EXPECT_EQ(down, -1e20);
      EXPECT_EQ(up, -1e20);
    }
  }
  // Without an optimal solution.
  int32_t j = 0;
  double b = 0.5;
  char side = 'U';
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &side, &b), 0);
  double down = 0, up = 0;
  StrongRequest req;
  req.candidates = &j;
  req.count = 1;
  req.down = &down;
  req.up = &up;
  req.iteration_limit = 10;
  EXPECT_NE(qpstrong_branch(env, lp, req), 0);
  EXPECT_TRUE(params() == before);
  ZLVfreeprob(handle, &lp);
}

// A look-ahead of 1 ends the run one candidate after the best-scoring one;
// the sides it did not reach keep the node objective.
TEST_F(QpStrong, LookaheadStopsTheRun) {
  int runs = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    ZLVLPptr lp = solved(1, seed);
    std::vector<double> x(static_cast<size_t>(kCols));
    std::vector<int> cstat(static_cast<size_t>(kCols)), rstat(static_cast<size_t>(kRows));
    ZLVgetx(handle, lp, x.data(), 0, kCols - 1);
    ZLVgetbase(handle, lp, cstat.data(), rstat.data());
    std::vector<int32_t> cand;
    for (int j = 0; j < kCols; ++j)
      if (cstat[size_t(j)] == 1 && std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-4) cand.push_back(j);
    if (cand.size() < 3) {
      ZLVfreeprob(handle, &lp);
      continue;
    }
    double z0 = 0;
    ZLVgetobjval(handle, lp, &z0);
    const size_t c = cand.size();
    std::vector<double> down(c), up(c), fd(c), fu(c);
    std::vector<int32_t> dm(c), um(c);
    StrongRequest req;
    req.candidates = cand.data();
    req.count = int32_t(c);
    req.iteration_limit = 100000;
    // The full run gives the scores.
    req.down = fd.data();
    req.up = fu.data();
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    req.down = down.data();
    req.up = up.data();
    req.down_mark = dm.data();
    req.up_mark = um.data();
    req.lookahead = 1;
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    // Where the full run's scores say the run must stop.
    // Children at the cut-off bound (infeasible ones beyond it) take no
    // part in the scores, and both there end the run.
    double p10 = 1;
    while (p10 < std::fabs(z0)) p10 *= 10;
    const double cut = 1e5 * p10;
    size_t best = 0, stop = c - 1;
    double score = -1e75;
    bool seen = false;
    for (size_t k = 0; k < c; ++k) {
      if (fd[k] < cut && fu[k] < cut) {
        const double p = (std::fmax(fd[k] - z0, 0) + 1e-6) * (std::fmax(fu[k] - z0, 0) + 1e-6);
        if (p > score + 1e-10) {
          score = p;
          best = k;
          seen = true;
        }
      }
      if ((seen && k >= best + 1) || (fd[k] >= cut && fu[k] >= cut)) {
        stop = k;
        break;
      }
    }
    for (size_t k = 0; k < c; ++k) {
      if (k <= stop) {
        EXPECT_NEAR(down[k], fd[k], 1e-9 * (1 + std::fabs(fd[k]))) << seed << " " << k;
        EXPECT_NE(dm[k], -1);
      } else {
        EXPECT_EQ(down[k], z0) << seed << " " << k;
        EXPECT_EQ(up[k], z0) << seed << " " << k;
        EXPECT_EQ(dm[k], -1);
      }
    }
    ++runs;
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(runs, 0);
}

// Fractional counts: columns of type B or I whose value is beyond the
// tolerance from an integer; the sum adds the distances.
TEST(QpStrongCount, CountsFractionalIntegerColumns) {
  const double x[] = {0.5, 1.0000001, 2.3, -0.25, 0.7, 3.0};
  const char ctype[] = {'B', 'I', 'C', 'I', 'S', 'I'};
  int32_t count = 0;
  double sum = 0;
  qpstrong_count_fractional(1e-5, x, 6, ctype, nullptr, 1e-6, &count, &sum);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(sum, 0.5 + 0.25, 1e-12);
}

// With the factors of a scaled KKT problem, a distance that the scale
// shrinks below the feasibility tolerance does not count, unless the
// distance itself is within that tolerance.
TEST(QpStrongCount, ScaledColumnsCountVisibleFractionsOnly) {
  const double x[] = {0.5, 0.3, 4e-7, 2.5};
  const char ctype[] = {'I', 'I', 'I', 'B'};
  const double scale[] = {1e-7, 1.0, 1e-7, 1e-5};
  int32_t count = 0;
  double sum = 0;
  qpstrong_count_fractional(1e-9, x, 4, ctype, scale, 1e-6, &count, &sum);
  EXPECT_EQ(count, 3);
  EXPECT_NEAR(sum, 0.3 + 4e-7 + 0.5, 1e-12);
}

}  // namespace

namespace {

// Branching penalties of a QP: one-pivot estimates that never exceed the
// degradation of the child's own optimum, the same with and without
// scaling of the KKT problem, and zero when the problem holds no optimal
// QP simplex solution.
TEST_F(QpStrong, PenaltiesBoundTheChildDegradation) {
  int positive = 0, checked = 0;
  for (int scaind : {0, -1}) {
    ZLVsetintparam(handle, ZLV_PARAM_SCAIND, scaind);
    for (int sense : {1, -1}) {
      for (unsigned seed = 1; seed <= 6; ++seed) {
        ZLVLPptr lp = solved(sense, seed);
        ASSERT_EQ(ZLVgetstat(handle, lp), 1);
        std::vector<double> x(static_cast<size_t>(kCols));
        ZLVgetx(handle, lp, x.data(), 0, kCols - 1);
        double z0 = 0;
        ZLVgetobjval(handle, lp, &z0);
        std::vector<int32_t> cand;
        std::vector<double> frac;
        for (int j = 0; j < kCols; ++j) {
          const double fr = x[size_t(j)] - std::floor(x[size_t(j)]);
          if (fr > 1e-3 && fr < 1 - 1e-3) cand.push_back(j), frac.push_back(fr);
        }
        const size_t c = cand.size();
        if (c == 0) {
          ZLVfreeprob(handle, &lp);
          continue;
        }
        std::vector<double> pd(c), pu(c), sd(c), su(c);
        mipbbvar_qppenalties(env, lp, int32_t(c), cand.data(), frac.data(), pd.data(), 1e-5, pu.data());
        // The children's optima by strong branching at a large limit.
        StrongRequest req;
        req.candidates = cand.data();
        req.count = int32_t(c);
        req.down = sd.data();
        req.up = su.data();
        req.iteration_limit = 100000;
        ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
        // The penalties leave the solution and the next solve alone.
        double z1 = 0;
        ZLVgetobjval(handle, lp, &z1);
        EXPECT_DOUBLE_EQ(z1, z0);
        for (size_t k = 0; k < c; ++k) {
          const std::string at = "scaind " + std::to_string(scaind) + " sense " + std::to_string(sense) +
                                 " seed " + std::to_string(seed) + " col " + std::to_string(cand[k]);
          EXPECT_GE(pd[k], 0) << at;
          EXPECT_GE(pu[k], 0) << at;
          if (sd[k] == -sense * 1e20) continue;  // nonbasic: no child solved
          // Targets beyond a column's own bounds (never so for an integer
          // column with integer bounds) are no child of the search.
          double lb = 0, ub = 0;
          ZLVgetlb(handle, lp, &lb, cand[k], cand[k]);
          ZLVgetub(handle, lp, &ub, cand[k], cand[k]);
          const double v = x[size_t(cand[k])];
          if (std::floor(v) < lb || std::ceil(v) > ub) continue;
          const double gd = sense * (sd[k] - z0), gu = sense * (su[k] - z0);
          if (pd[k] < 1e75) {
            EXPECT_LE(pd[k], gd + 1e-6 * (1 + std::fabs(gd))) << at << " down " << pd[k] << " " << gd;
          }
          if (pu[k] < 1e75) {
            EXPECT_LE(pu[k], gu + 1e-6 * (1 + std::fabs(gu))) << at << " up " << pu[k] << " " << gu;
          }
          positive += (pd[k] > 1e-9) + (pu[k] > 1e-9);
          checked += 2;
        }
        ZLVfreeprob(handle, &lp);
      }
    }
  }
  EXPECT_GT(checked, 20);
  EXPECT_GT(positive, checked / 4);
}

}  // namespace

namespace {

// Set candidates: the left and right children of a split of a set over
// six columns equal re-solves with the members of each side fixed at 0;
// a side that fixes a column whose bounds exclude 0 is infeasible without
// a trial.
TEST_F(QpStrong, SetCandidatesEqualChildResolves) {
  int compared = 0, crossed = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    ZLVLPptr lp = solved(1, seed);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    std::vector<int32_t> members{0, 1, 2, 3, 4, 5};
    char type = '1';
    int64_t begins[2] = {0, 6};
    std::vector<double> weights{1, 2, 3, 4, 5, 6};
    SosData sos{1, &type, begins, members.data(), weights.data(), nullptr};
    const int32_t sets[2] = {0, 0};
    const int64_t split[2] = {2, 4};
    double left[2], right[2];
    int32_t lm[2], rm[2];
    StrongRequest req;
    req.sos = &sos;
    req.sos_sets = sets;
    req.sos_positions = split;
    req.sos_count = 2;
    req.left = left;
    req.right = right;
    req.left_mark = lm;
    req.right_mark = rm;
    req.iteration_limit = 100000;
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    for (int k = 0; k < 2; ++k) {
      for (int s = 0; s < 2; ++s) {
        // The side's members fixed at 0 as the set branching gives them.
        std::vector<int> cols;
        std::string kinds;
        std::vector<double> vals;
        bool excluded = false;
        const int from = s == 0 ? 0 : int(split[k]), to = s == 0 ? int(split[k]) : 6;
        for (int p = from; p < to; ++p) {
          double lb = 0, ub = 0;
          ZLVgetlb(handle, lp, &lb, p, p);
          ZLVgetub(handle, lp, &ub, p, p);
          if (lb > 0 || ub < 0) excluded = true;
          if (lb >= 0 && ub > 0) cols.push_back(p), kinds += 'U', vals.push_back(0);
          else if (lb < 0 && ub <= 0) cols.push_back(p), kinds += 'L', vals.push_back(0);
          else if (lb < 0 && ub > 0) cols.push_back(p), kinds += 'B', vals.push_back(0);
        }
        const double got = s == 0 ? left[k] : right[k];
        const std::string at = "seed " + std::to_string(seed) + " split " + std::to_string(split[k]) + " side " +
                               std::to_string(s);
        if (excluded) {
          EXPECT_EQ(got, 1e75) << at;
          ++crossed;
          continue;
        }
        double want = 0;
        if (child(1, seed, cols, kinds, vals, 100000, &want)) {
          EXPECT_NEAR(got, want, 1e-6 * (1 + std::fabs(want))) << at;
          ++compared;
        }
      }
    }
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(compared, 8);
  EXPECT_GT(crossed, 0);  // fixed columns at a negative value
}

}  // namespace

namespace {

// The user's upper objective limit (minimisation) stops a trial that
// passes it: the side reports the run's cut-off bound, just above the
// limit, unless it reached its optimum in that step; with the limits
// lifted for the trials every side is its child's optimum again. The
// limit itself is left as it was.
TEST_F(QpStrong, ObjectiveLimitGivesTheCutoffBound) {
  int stopped = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    ZLVLPptr lp = solved(1, seed);
    std::vector<double> x(static_cast<size_t>(kCols));
    std::vector<int> cstat(static_cast<size_t>(kCols)), rstat(static_cast<size_t>(kRows));
    ZLVgetx(handle, lp, x.data(), 0, kCols - 1);
    ZLVgetbase(handle, lp, cstat.data(), rstat.data());
    double z0 = 0;
    ZLVgetobjval(handle, lp, &z0);
    std::vector<int32_t> cand;
    for (int j = 0; j < kCols; ++j)
      if (cstat[size_t(j)] == 1 && std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-4) cand.push_back(j);
    const size_t c = cand.size();
    if (c == 0) {
      ZLVfreeprob(handle, &lp);
      continue;
    }
    std::vector<double> fd(c), fu(c), down(c), up(c);
    StrongRequest req;
    req.candidates = cand.data();
    req.count = int32_t(c);
    req.iteration_limit = 100000;
    req.down = fd.data();
    req.up = fu.data();
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    const double ulim = z0 + 0.05 * (1 + std::fabs(z0));
    ZLVsetdblparam(handle, ZLVPARAM_Simplex_Limits_UpperObj, ulim);
    req.down = down.data();
    req.up = up.data();
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    const double cut = ulim + 1e-10 * std::fabs(ulim);
    // A candidate with both sides at or beyond the cut-off bound ends the
    // run; the candidates after it keep the node objective.
    bool ended = false;
    for (size_t k = 0; k < c; ++k) {
      if (ended) {
        EXPECT_EQ(down[k], z0) << seed << " " << k;
        EXPECT_EQ(up[k], z0) << seed << " " << k;
        continue;
      }
      for (auto [got, full] : {std::pair{down[k], fd[k]}, std::pair{up[k], fu[k]}}) {
        if (full <= ulim) {
          EXPECT_NEAR(got, full, 1e-6 * (1 + std::fabs(full))) << seed << " " << k;
        } else if (full >= 1e75) {
          // Infeasible: proved, or the limit stopped the trial first.
          EXPECT_TRUE(got == full || got == cut) << seed << " " << k << " " << got;
        } else {
          EXPECT_TRUE(got == cut || std::fabs(got - full) <= 1e-6 * (1 + std::fabs(full)))
              << seed << " " << k << " " << got << " " << full << " " << cut;
          stopped += got == cut;
        }
      }
      ended = down[k] >= cut && up[k] >= cut;
    }
    req.free_limits = 1;
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    ended = false;
    for (size_t k = 0; k < c; ++k) {
      EXPECT_NEAR(down[k], ended ? z0 : fd[k], 1e-6 * (1 + std::fabs(fd[k]))) << seed << " " << k;
      EXPECT_NEAR(up[k], ended ? z0 : fu[k], 1e-6 * (1 + std::fabs(fu[k]))) << seed << " " << k;
      ended = ended || (fd[k] >= cut && fu[k] >= cut);
    }
    double after = 0;
    ZLVgetdblparam(handle, ZLVPARAM_Simplex_Limits_UpperObj, &after);
    EXPECT_EQ(after, ulim);
    ZLVsetdblparam(handle, ZLVPARAM_Simplex_Limits_UpperObj, 1e75);
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(stopped, 0);
}

// min -z + 0.2 y + 0.005 y^2 over z - 0.1 y <= 0.5, x >= 3, z in [0, 1]:
// z = 0.5 at the optimum; its up child reaches 0.125 through y = 5, and
// with the indicator z = 1 -> x <= 2 it is empty without a trial.
TEST_F(QpStrong, IndicatorImplicationProvesTheUpChildInfeasible) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "ind");
  const double obj[3] = {-1, 0, 0.2}, rhs[2] = {0.5, 3}, lb[3] = {0, 0, 0}, ub[3] = {1, 10, 10};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 1, 0};
  const double val[3] = {1, 1, -0.1}, q[3] = {0, 0, 0.01};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, "LG", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyqpsep(handle, lp, q), 0);
  ASSERT_EQ(ZLVqpopt(handle, lp), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'L', 2.0, -1, nullptr), 0);
  for (bool with : {false, true}) {
    SCOPED_TRACE(with);
    int32_t j = 0;
    double down = 1, up = 1;
    StrongRequest req;
    req.candidates = &j;
    req.count = 1;
    req.down = &down;
    req.up = &up;
    req.iteration_limit = 100;
    if (with) req.implications = set;
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    EXPECT_NEAR(down, 0.0, 1e-7);
    if (with) EXPECT_EQ(up, 1e75);
    else EXPECT_NEAR(up, 0.125, 1e-7);
  }
  mipivar_free(env, &set);
  ZLVfreeprob(handle, &lp);
}

// min -z + x + 0.2 y + 0.005 y^2 over z - 0.1 y <= 0.5, x in [3, 10]: the
// up child of z = 0.5 reaches 3.125 through y = 5 and x = 3. The bound an
// indicator z = 1 -> x >= r implies tightens x only when r exceeds 3: a
// weaker one leaves the child as it is.
TEST_F(QpStrong, ImpliedBoundsOnlyTightenTheChild) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "ind");
  const double obj[3] = {-1, 1, 0.2}, rhs[2] = {0.5, 10}, lb[3] = {0, 3, 0}, ub[3] = {1, 10, 10};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 1, 0};
  const double val[3] = {1, 1, -0.1}, q[3] = {0, 0, 0.01};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, 1, obj, rhs, "LL", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyqpsep(handle, lp, q), 0);
  ASSERT_EQ(ZLVqpopt(handle, lp), 0);
  const struct {
    double r, up;
  } cases[] = {{1.0, 3.125}, {4.0, 4.125}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.r);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 1, &set), 0);
    ASSERT_EQ(mipivar_add(env, set, 0, 1, 0, 'G', c.r, -1, nullptr), 0);
    int32_t j = 0;
    double down = 1, up = 1;
    StrongRequest req;
    req.candidates = &j;
    req.count = 1;
    req.down = &down;
    req.up = &up;
    req.iteration_limit = 100;
    req.implications = set;
    ASSERT_EQ(qpstrong_branch(env, lp, req), 0);
    EXPECT_NEAR(down, 3.0, 1e-7);
    EXPECT_NEAR(up, c.up, 1e-7);
    double x[3] = {0, 0, 0};
    ASSERT_EQ(ZLVgetlb(handle, lp, x, 0, 2), 0);
    EXPECT_EQ(x[1], 3.0);
    mipivar_free(env, &set);
  }
  ZLVfreeprob(handle, &lp);
}

}  // namespace
