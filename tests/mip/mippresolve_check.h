// ZLVpresolve of a MIPLIB 3 model through the public interface: the
// reduced MIP (a copy of ZLVgetredlp's problem) is solved under a tick
// limit, its optimum plus the presolve offset must be the model's, and its
// best point uncrushed must be feasible on the model as read and crush back
// to itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace mippresolve {

// Takes one model through a fixed sequence: presolve, a split on whether a reduced problem exists,
// a solve of a clone of it, then the trip of the clone's point out to the model and back. The
// clone supplies only the point and its objective; ZLVuncrushx and ZLVcrushx both take lp, whose
// presolve state does the mapping, so lp must stay alive and unchanged until the last check. The
// function has to return void because the ASSERT macros return from it.
inline void presolve_and_check(const std::string &name, double dettilim) {
  SCOPED_TRACE(name);
  const double optimum = zelvo_test::known_optimum("miplib3", name);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp), nz = ZLVgetnumnz(env, lp);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  int prestat = -1;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
  ZLVCLPptr cred = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &cred), 0);
  ZLVLPptr red = const_cast<ZLVLPptr>(cred);
  // A reduced problem must come back exactly when prestat is 1; 0 and 2 both leave red null and
  // are told apart below.
  EXPECT_EQ(red != nullptr, prestat == 1);
  std::printf("[ presolve ] %s: %d x %d (%d) -> ", name.c_str(), m, n, nz);
  if (red == nullptr) {
    std::printf("%s\n", prestat == 0 ? "no reduction" : "nothing left");
    if (prestat == 2) {
      // Solved by presolve: the records alone give the optimum.
      std::vector<double> x(static_cast<size_t>(n));
      ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), nullptr), 0);
      double z = 0;
      std::vector<double> c(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetobj(env, lp, c.data(), 0, n - 1), 0);
      // No solve ran in this branch, so the objective is summed from the model's own costs at the
      // uncrushed point.
      for (int j = 0; j < n; ++j) z += c[size_t(j)] * x[size_t(j)];
      const miplib3::Violation v = miplib3::measure(env, lp, x, z);
      EXPECT_LE(std::max(v.bound, std::max(v.integrality, v.row)), 1e-6);
      EXPECT_NEAR(z, optimum, 1e-5 * std::max(1.0, std::fabs(optimum)));
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return;
  }
  const int pn = ZLVgetnumcols(env, red);
  std::printf("%d x %d (%d)\n", ZLVgetnumrows(env, red), pn, ZLVgetnumnz(env, red));
  EXPECT_EQ(ZLVgetprobtype(env, red), 1);  // a MILP
  // The reduced problem solved on its own.
  ZLVLPptr copy = ZLVcloneprob(env, red, &st);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVmipopt(env, copy), 0);
  const int stat = ZLVgetstat(env, copy);
  double obj = NAN;
  const bool has_incumbent = ZLVgetobjval(env, copy, &obj) == 0;
  const double slack = 1e-5 * std::max(1.0, std::fabs(optimum));
  double epgap = 0;
  ZLVgetdblparam(env, ZLV_PARAM_EPGAP, &epgap);
  // These two statuses hold obj to the optimum within the relative gap plus slack: for an optimum
  // of 7615 and a gap of 1e-4 the window is 0.7615 + 0.07615.
  if (stat == 101 || stat == 102) {
    EXPECT_NEAR(obj, optimum, epgap * std::fabs(optimum) + slack) << "reduced optimum plus offset";
  } else {
    EXPECT_TRUE(stat == 131 || stat == 132 || stat == 107 || stat == 108) << "status " << stat;
    double bound = NAN;
    if (ZLVgetbestobjval(env, copy, &bound) == 0) {
      // A stopped search is checked from one side only: the bound may lie well below the optimum
      // but not above it, and an incumbent the other way round.
      EXPECT_LE(bound, optimum + slack) << "bound past the optimum";
    }
    if (has_incumbent) {
      EXPECT_GE(obj, optimum - slack) << "incumbent better than the optimum";
    }
  }
  if (has_incumbent) {
    std::vector<double> px(static_cast<size_t>(pn)), x(static_cast<size_t>(n)), back(static_cast<size_t>(pn));
    ASSERT_EQ(ZLVgetx(env, copy, px.data(), 0, pn - 1), 0);
    ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), px.data()), 0);
    // Passing the clone's obj ties the reduced objective, offset included, to the model's own,
    // even when a limit ended the search.
    const miplib3::Violation v = miplib3::measure(env, lp, x, obj);
    EXPECT_LE(v.bound, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.integrality, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.row, 1e-6) << "row " << v.worst_row;
    EXPECT_LE(v.objective_error, 1e-6) << "objective of the uncrushed point";
    ASSERT_EQ(ZLVcrushx(env, lp, x.data(), back.data()), 0);
    double worst = 0;
    for (int j = 0; j < pn; ++j) worst = std::max(worst, std::fabs(back[size_t(j)] - px[size_t(j)]));
    EXPECT_LE(worst, 1e-6) << "crush of the uncrushed point";
  }
  ZLVfreeprob(env, &copy);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace mippresolve
