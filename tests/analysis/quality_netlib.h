// Independent check of the quality queries on a solved netlib model: the
// largest primal and dual violations recomputed through the exports from
// the model as given, its solution and its basis statuses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace qualitycheck {

// Solves one netlib model, recomputes its largest primal and dual violations from the exported
// data, and compares them with the two quality queries. A failed ASSERT returns from this void
// function only, so a caller's loop goes on to the next model.
inline void check_model(const std::string &model) {
  SCOPED_TRACE(model);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  const size_t N = size_t(n), M = size_t(m);
  std::vector<double> x(N), dj(N), pi(M), s(M), lb(N), ub(N), rhs(M), rng(M);
  std::vector<char> sense(M);
  std::vector<int> cstat(N), rstat(M);
  double z = 0;
  int stat = 0;
  ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, x.data(), pi.data(), s.data(), dj.data()), 0);
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVgetrngval(env, lp, rng.data(), 0, m - 1), 0);
  // Multiplying by the sense lets the dual tests below use the signs of a minimisation for either
  // objective sense.
  const double sg = ZLVgetobjsen(env, lp);
  // Primal: column bounds and row slacks.
  double primal = 0.0;
  for (int j = 0; j < n; ++j) {
    // Bounds at or beyond 1e20 in size count as infinite and cannot be violated.
    if (ub[size_t(j)] < 1e20) primal = std::max(primal, x[size_t(j)] - ub[size_t(j)]);
    if (lb[size_t(j)] > -1e20) primal = std::max(primal, lb[size_t(j)] - x[size_t(j)]);
  }
  for (int i = 0; i < m; ++i) {
    const double v = s[size_t(i)], r = rng[size_t(i)];
    switch (sense[size_t(i)]) {
      case 'E': primal = std::max(primal, std::fabs(v)); break;
      // Outside ranged rows the slack is rhs - a.x: with rhs 4 and a.x = 5, s = -1 and an L row is
      // violated by 1.
      case 'L': primal = std::max(primal, -v); break;
      case 'G': primal = std::max(primal, v); break;
      default:  // ranged: a.x - s = rhs with s between 0 and r
        // A negative r turns the interval into [r, 0]. With r = 3, s = 4 gives 1; with r = -3, s =
        // 1 also gives 1.
        primal = std::max(primal, r >= 0 ? std::max(-v, v - r) : std::max(v, r - v));
    }
  }
  // Dual: reduced-cost signs by bound and status, dual-value signs by sense.
  double dual = 0.0;
  for (int j = 0; j < n; ++j) {
    const double d = sg * dj[size_t(j)];
    const bool lf = lb[size_t(j)] > -1e20, uf = ub[size_t(j)] < 1e20;
    double v;
    // A free column has no bound to justify a nonzero reduced cost, so either sign counts.
    if (!lf && !uf) v = std::fabs(d);
    else if (!uf) v = -d;
    else if (!lf) v = d;
    else if (ub[size_t(j)] - lb[size_t(j)] < 1e-10) v = 0;
    else if (cstat[size_t(j)] == 0) v = -d;  // at lower bound
    else if (cstat[size_t(j)] == 2) v = d;  // at upper bound
    else if (cstat[size_t(j)] == 1) v = 0;  // basic
    else v = std::fabs(d);
    dual = std::max(dual, v);
  }
  for (int i = 0; i < m; ++i) {
    const double p = sg * pi[size_t(i)];
    const char c = sense[size_t(i)];
    // Equality rows match none of these tests, since their dual values may take either sign.
    if (c == 'L') dual = std::max(dual, p);
    if (c == 'G') dual = std::max(dual, -p);
    if (c == 'R') {
      const double r = rng[size_t(i)];
      // Here upper means the end away from rhs. For r = 4, s = 4 the row acts like L and p counts;
      // for r = -4, s = -4 it sits at its smallest activity, acts like G and -p counts.
      const bool upper = r >= 0 ? s[size_t(i)] >= 0.5 * r : s[size_t(i)] <= 0.5 * r;
      dual = std::max(dual, upper == (r >= 0) ? p : -p);
    }
  }
  double q1 = -1, q5 = -1;
  ASSERT_EQ(ZLVgetdblquality(env, lp, &q1, ZLV_QUAL_MAX_BOUND_VIOL), 0);
  ASSERT_EQ(ZLVgetdblquality(env, lp, &q5, ZLV_QUAL_MAX_DUAL_VIOL), 0);
  // The absolute term keeps the tolerance above zero when the recomputed violation is 0.
  EXPECT_NEAR(q1, primal, 1e-12 + 1e-9 * primal);
  EXPECT_NEAR(q5, dual, 1e-12 + 1e-9 * dual);
  // Agreement alone would also accept a poor solution, so the size is bounded too.
  EXPECT_LT(q1, 1e-6);
  EXPECT_LT(q5, 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace qualitycheck
