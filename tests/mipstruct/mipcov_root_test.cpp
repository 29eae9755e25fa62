// Cover cuts in the search: at node limit 0 the root bound of small MIPLIB
// 3 models lies between the LP relaxation and the optimum, the cut counts
// and the summary line report the cover cuts, and the families at -1 add
// none; whole searches with covers keep the known optima.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bruteforce.h"
#include "mip/miplib3_check.h"
#include "structenv.h"
#include "zelvo.h"

namespace {

struct RootRun {
  double bound = 0;
  int covers = -1, gub = -1;
  std::string log;
};

// Covers alone: the Gomory rounds stay out of the bound.
RootRun solve_root(const std::string &name, int setting, double *lp_bound) {
  const miplib3::RootRun r = miplib3::root_run(
      name, {{ZLV_PARAM_FRACCUTS, -1}, {ZLV_PARAM_COVERS, setting}, {ZLV_PARAM_GUBCOVERS, setting}}, {0, 1}, lp_bound);
  return {r.bound, r.cuts[0], r.cuts[1], r.log};
}

TEST(CoverRoot, RootBoundBetweenRelaxationAndOptimum) {
  int total = 0;
  for (const char *name : {"p0033", "p0201", "p0282", "lseu", "mod008", "stein27"}) {
    SCOPED_TRACE(name);
    const double optimum = zelvo_test::known_optimum("miplib3", name);
    double relax = 0;
    const RootRun on = solve_root(name, 2, &relax);
    EXPECT_GE(on.bound, relax - 1e-6 * (1 + std::fabs(relax)));
    EXPECT_LE(on.bound, optimum + 1e-6 * (1 + std::fabs(optimum)));
    EXPECT_GE(on.covers, 0);
    total += on.covers;
    if (on.covers > 0) {
      EXPECT_NE(on.log.find("Cover cuts applied:  " + std::to_string(on.covers) + "\n"), std::string::npos) << on.log;
    }
    if (on.gub > 0) {
      EXPECT_NE(on.log.find("GUB cover cuts applied:  " + std::to_string(on.gub) + "\n"), std::string::npos) << on.log;
    }
    const RootRun off = solve_root(name, -1, nullptr);
    EXPECT_EQ(off.covers, 0);
    EXPECT_EQ(off.gub, 0);
    EXPECT_EQ(off.log.find("Cover cuts applied"), std::string::npos);
    EXPECT_EQ(off.log.find("GUB cover cuts applied"), std::string::npos);
  }
  EXPECT_GT(total, 0) << "the root should apply cover cuts on some model";
}

}  // namespace

namespace {

// Whole searches with aggressive covers on generated knapsack MIPs (a few
// rows, negative coefficients, general-integer columns) end at the
// enumerated optimum.
TEST(CoverSearch, GeneratedKnapsacksKeepTheEnumeratedOptimum) {
  Lcg g(3);
  int with_cuts = 0;
  for (int trial = 0; trial < 60; ++trial) {
    bruteforce::Mip m;
    const int n = g.range(6, 11);
    m.objsen = -1;
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(g.range(1, 30));
      m.lb.push_back(0);
      const bool general = g.range(0, 5) == 0;
      m.ub.push_back(general ? 2 : 1);
      m.ctype.push_back(general ? 'I' : 'B');
    }
    for (int k = g.range(1, 3); k > 0; --k) {
      bruteforce::Row r{'L', 0, 0, {}, {}};
      double sum = 0;
      for (int j = 0; j < n; ++j) {
        if (g.range(0, 3) == 0) continue;
        const double a = g.range(0, 6) == 0 ? -g.range(1, 9) : g.range(2, 40);
        r.cols.push_back(j);
        r.vals.push_back(a);
        sum += a > 0 ? a * m.ub[size_t(j)] : 0;
      }
      r.rhs = std::floor(sum * g.range(25, 60) / 100.0);
      m.rows.push_back(r);
    }
    const bruteforce::Result best = bruteforce::solve(m);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_COVERS, 2), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1), 0);
    // The search works on the rows as generated, and probing (which runs
    // in every root round) does not fix what the covers would cut.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PROBE, -1), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "g");
    ASSERT_EQ(bruteforce::load(env, lp, m), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    const int stat = ZLVgetstat(env, lp);
    if (best.feasible) {
      ASSERT_EQ(stat, 101) << "trial " << trial;
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_NEAR(obj, best.objective, 1e-6) << "trial " << trial;
    } else {
      EXPECT_EQ(stat, 103) << "trial " << trial;
    }
    int cuts = 0;
    ASSERT_EQ(ZLVgetnumcuts(env, lp, 0, &cuts), 0);
    with_cuts += cuts > 0 ? 1 : 0;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  EXPECT_GT(with_cuts, 10);
}

}  // namespace
