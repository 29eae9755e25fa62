// Gomory cuts in the search: at node limit 0 the root bound of small
// MIPLIB 3 models lies between the LP relaxation and the optimum, the cut
// counts and the summary line report the Gomory cuts, and the family at -1
// adds none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mip/miplib3_check.h"
#include "zelvo.h"

namespace {

struct RootRun {
  double bound = 0;
  int cuts = -1;
  std::string log;
};

RootRun solve_root(const std::string &name, int fraccuts, double *lp_bound) {
  const miplib3::RootRun r = miplib3::root_run(name, {{ZLV_PARAM_FRACCUTS, fraccuts}}, {4}, lp_bound);
  return {r.bound, r.cuts[0], r.log};
}

TEST(GomoryRoot, RootBoundBetweenRelaxationAndOptimum) {
  int total = 0;
  for (const char *name : {"p0033", "stein27", "enigma", "flugpl", "p0201", "mod008"}) {
    SCOPED_TRACE(name);
    const double optimum = zelvo_test::known_optimum("miplib3", name);
    double relax = 0;
    const RootRun on = solve_root(name, 1, &relax);
    // All of these models minimise.
    EXPECT_GE(on.bound, relax - 1e-6 * (1 + std::fabs(relax)));
    EXPECT_LE(on.bound, optimum + 1e-6 * (1 + std::fabs(optimum)));
    EXPECT_GE(on.cuts, 0);
    total += on.cuts;
    if (on.cuts > 0) {
      EXPECT_NE(on.log.find("Gomory fractional cuts applied:  " + std::to_string(on.cuts) + "\n"), std::string::npos)
          << on.log;
    }
    const RootRun off = solve_root(name, -1, nullptr);
    EXPECT_EQ(off.cuts, 0);
    EXPECT_EQ(off.log.find("Gomory fractional cuts applied"), std::string::npos);
  }
  EXPECT_GT(total, 0) << "the root should apply Gomory cuts on some model";
}

}  // namespace

namespace {

// Whole searches with Gomory cuts on: an optimal status only at the known
// optimum, a stopped search only with a bound on the right side of it.
TEST(GomoryRoot, SearchesWithGomoryCutsKeepTheOptimum) {
  for (int setting : {1, 2}) {
    for (const char *name : {"p0033", "flugpl", "enigma", "mod008", "stein27", "p0201"}) {
      SCOPED_TRACE(std::string(name) + " setting " + std::to_string(setting));
      const double optimum = zelvo_test::known_optimum("miplib3", name);
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ASSERT_NE(env, nullptr);
      ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, setting), 0);
      ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 1000), 0);
      ZLVLPptr lp = ZLVcreateprob(env, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                                nullptr),
                0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      const int stat = ZLVgetstat(env, lp);
      const double tol = 1e-6 * (1 + std::fabs(optimum));
      double bound = 0;
      ASSERT_EQ(ZLVgetbestobjval(env, lp, &bound), 0);
      EXPECT_LE(bound, optimum + tol) << stat;
      if (stat == 101 || stat == 102) {
        double obj = 0;
        ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
        EXPECT_NEAR(obj, optimum, stat == 101 ? tol : 1e-4 * (1 + std::fabs(optimum)));
      } else {
        EXPECT_TRUE(stat == 107 || stat == 108 || stat == 131 || stat == 132) << stat;
      }
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
}

}  // namespace
