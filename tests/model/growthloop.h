// A cutting-plane and column-generation loop on afiro: after every solve one
// row or one column is added, the problem is solved again from the stored
// basis, and the result is compared with a cold solve of a copy.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace growthloop {

constexpr int kOptimal = 1, kInfeasible = 3;

struct Rng {
  uint64_t s;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  int below(int n) { return static_cast<int>(next() * n) % n; }
};

// Largest violation of the rows and bounds at the problem's x.
inline double violation(ZLVENVptr env, ZLVLPptr lp) {
  const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
  std::vector<double> x(n), lb(n), ub(n), rhs(m), act(m, 0.0);
  std::vector<char> sense(m);
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
  ZLVNNZ nz = 0, surplus = 0;
  std::vector<ZLVNNZ> beg(n);
  ZLVgetcols(env, lp, &nz, beg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  std::vector<int> ind(static_cast<size_t>(-surplus) + 1);
  std::vector<double> val(ind.size());
  EXPECT_EQ(ZLVgetcols(env, lp, &nz, beg.data(), ind.data(), val.data(), -surplus, &surplus, 0,
                       n - 1), 0);
  double worst = 0;
  for (int j = 0; j < n; ++j) {
    const ZLVNNZ end = j + 1 < n ? beg[j + 1] : nz;
    for (ZLVNNZ k = beg[j]; k < end; ++k) act[ind[k]] += val[k] * x[j];
    worst = std::fmax(worst, std::fmax(lb[j] - x[j], x[j] - ub[j]));
  }
  for (int i = 0; i < m; ++i) {
    const double r = act[i] - rhs[i];
    double v = sense[i] == 'L' ? r : sense[i] == 'G' ? -r : std::fabs(r);
    worst = std::fmax(worst, v);
  }
  return worst;
}

// Status and objective of a cold solve of a copy of lp.
inline void cold_solve(ZLVENVptr env, ZLVLPptr lp, int *stat, double *obj) {
  int st = 0;
  ZLVLPptr copy = ZLVcloneprob(env, lp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
  EXPECT_EQ(ZLVlpopt(env, copy), 0);
  *stat = ZLVgetstat(env, copy);
  *obj = 0;
  if (*stat == kOptimal) {
    EXPECT_EQ(ZLVgetobjval(env, copy, obj), 0);
  }
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1), 0);
  ZLVfreeprob(env, &copy);
}

// Runs `steps` additions; every `check_every`-th warm solve is compared
// with a cold one (the last always is).
inline void run(int steps, int check_every, uint64_t seed) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "grow");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), kOptimal);
  Rng rng{seed};
  const int rows0 = ZLVgetnumrows(env, lp);
  for (int step = 0; step < steps; ++step) {
    const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
    std::vector<double> x(n);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0) << "step " << step;
    if (step % 2 == 0) {
      // A row over three columns, binding at 0.95 of its activity or slack.
      int ind[3];
      double val[3], act = 0;
      for (int k = 0; k < 3; ++k) {
        ind[k] = (rng.below(n) + k * (n / 3 + 1)) % n;
        val[k] = 0.5 + rng.next();
        act += val[k] * x[ind[k]];
      }
      if (ind[0] == ind[1] || ind[1] == ind[2] || ind[0] == ind[2]) ind[2] = ind[1] = ind[0];
      const int cnt = ind[0] == ind[1] ? 1 : 3;
      double rhs = rng.next() < 0.5 ? 0.95 * act : act + 1.0;
      char sense = 'L';
      ZLVNNZ beg = 0;
      if (step % 4 == 0) {
        ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, cnt, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
      } else {
        // An empty row first, then its coefficients.
        ASSERT_EQ(ZLVnewrows(env, lp, 1, &rhs, &sense, nullptr, nullptr), 0);
        for (int k = 0; k < cnt; ++k) ASSERT_EQ(ZLVchgcoef(env, lp, m, ind[k], val[k]), 0);
      }
    } else {
      // A column of cost -1 with up to three entries, bounded by 1.
      int ind[3];
      double val[3];
      int cnt = 0;
      for (int k = 0; k < 3; ++k) {
        int i = rng.below(m);
        bool dup = false;
        for (int t = 0; t < cnt; ++t) dup |= ind[t] == i;
        if (dup) continue;
        ind[cnt] = i;
        val[cnt++] = 0.2 + rng.next();
      }
      double obj = -1.0, lb = 0.0, ub = 1.0;
      ZLVNNZ beg = 0;
      if (step % 4 == 1) {
        ASSERT_EQ(ZLVaddcols(env, lp, 1, cnt, &obj, &beg, ind, val, &lb, &ub, nullptr), 0);
      } else {
        ASSERT_EQ(ZLVnewcols(env, lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
      }
    }
    // The warm solve by the automatic choice, the dual and the primal in turn.
    const int which = step % 3;
    ASSERT_EQ(which == 0 ? ZLVlpopt(env, lp) : which == 1 ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp), 0)
        << "step " << step;
    const int stat = ZLVgetstat(env, lp);
    ASSERT_TRUE(stat == kOptimal || stat == kInfeasible) << "step " << step;
    if (stat == kInfeasible) {
      // Take the last row back out and carry on from a feasible model.
      ASSERT_GT(ZLVgetnumrows(env, lp), rows0);
      ASSERT_EQ(ZLVdelrows(env, lp, ZLVgetnumrows(env, lp) - 1, ZLVgetnumrows(env, lp) - 1), 0);
      ASSERT_EQ(ZLVlpopt(env, lp), 0);
      ASSERT_EQ(ZLVgetstat(env, lp), kOptimal) << "step " << step;
    }
    if (step % check_every == 0 || step + 1 == steps) {
      double warm = 0, cold = 0;
      int cold_stat = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &warm), 0);
      EXPECT_LT(violation(env, lp), 1e-6) << "step " << step;
      cold_solve(env, lp, &cold_stat, &cold);
      ASSERT_EQ(cold_stat, kOptimal) << "step " << step;
      EXPECT_NEAR(warm, cold, 1e-6 * (1 + std::fabs(cold))) << "step " << step;
    }
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace growthloop
