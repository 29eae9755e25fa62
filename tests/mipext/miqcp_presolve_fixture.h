// The fixture of the MIQCP presolve tests: a generated MIQCP solved by
// ZLVmipopt with presolve on or off under a search strategy for its
// quadratic rows, checked against enumeration.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace miqcppre {

class MiqcpPresolve : public miqpgen::QuietEnvTest {
 protected:
  using Outcome = miqpgen::Outcome;
  // No gap tolerance: the search proves its optimum (status 101) even when
  // an early incumbent meets the gap tolerance.
  Outcome solve(const miqpgen::Problem &p, int preind, int strategy) {
    EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0), 0);
    EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    return miqpgen::mipopt(env, p);
  }
  void check(const miqpgen::Problem &p, const std::string &what) {
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    for (int preind : {0, 1})
      for (int strategy : {0, 1, 2}) {
        const std::string w = what + " preind " + std::to_string(preind) + " strategy " + std::to_string(strategy);
        const Outcome got = solve(p, preind, strategy);
        ASSERT_EQ(got.status, 0) << w;
        if (!want.feasible) {
          // Under the default reduction setting a search that ran on a
          // presolved problem cannot rule out unboundedness (119).
          EXPECT_TRUE(got.stat == 103 || got.stat == 119) << w << " status " << got.stat;
          continue;
        }
        ASSERT_EQ(got.stat, 101) << w;
        EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << w;
        EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6) << w;
        EXPECT_NEAR(miqpgen::objective(p, got.x), got.obj, 1e-5 * (1 + std::fabs(got.obj))) << w;
        EXPECT_LE(got.bound, got.obj + 1e-5 * (1 + std::fabs(got.obj))) << w;
      }
  }
};

}  // namespace miqcppre
