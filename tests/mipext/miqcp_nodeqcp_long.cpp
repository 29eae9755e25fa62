// MIQCP searches whose node LPs carry the continuous companion
// (strategies 0 and 2) and whose node relaxations are QCPs (1): generated
// families with binary and general integers, one thread and three, to the
// enumerated optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

using MiqcpNodeQcpLong = miqpgen::QuietEnvTest;

TEST_F(MiqcpNodeQcpLong, SearchesReachTheEnumeratedOptimum) {
  const miqpgen::Shape shapes[] = {
      {4, 1, true, true, 2, 1}, {3, 2, false, true, 2, 2}, {5, 1, false, true, 2, 1}};
  struct Case {
    miqpgen::Shape shape;
    int seed;
    bool linear;  // the quadratic objective left out
  };
  std::vector<Case> cases;
  for (const miqpgen::Shape &shape : shapes)
    for (int seed = 1; seed <= 2; ++seed) cases.push_back({shape, seed, false});
  // Its linear rows are generated empty (all coefficients 0); optimum
  // -22.58, at which the cuts' bound closes within the absolute gap
  // tolerance (102).
  cases.push_back({shapes[1], 5, true});
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  for (const Case &c : cases) {
    miqpgen::Problem p = miqpgen::generate(uint64_t(c.seed) * 31 + uint64_t(c.shape.nint), c.shape);
    if (c.linear) std::fill(p.q.begin(), p.q.end(), 0.0);
    const miqpgen::Result want = miqpgen::enumerate(env, p);
    ASSERT_TRUE(want.feasible);
    for (int threads : {1, 3})
      for (int strategy : {0, 1, 2}) {
        SCOPED_TRACE("int " + std::to_string(c.shape.nint) + " seed " + std::to_string(c.seed) +
                     (c.linear ? " linear" : "") + " threads " + std::to_string(threads) + " strategy " +
                     std::to_string(strategy));
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
        if (!c.linear) {
          miqpgen::expect_mipopt_optimum(env, p, want.objective);
          continue;
        }
        const miqpgen::Outcome got = miqpgen::mipopt(env, p);
        ASSERT_EQ(got.status, 0);
        ASSERT_TRUE(got.stat == 101 || got.stat == 102) << got.stat;
        EXPECT_NEAR(got.obj, want.objective, 1e-5 * (1 + std::fabs(want.objective)));
        EXPECT_LE(miqpgen::violation(p, got.x, 1e-5), 1e-6);
      }
  }
}

}  // namespace
