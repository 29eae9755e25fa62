// MIQCP searches whose node LPs carry the continuous companion
// (strategies 0 and 2) and whose node relaxations are QCPs (1): generated
// families with binary and general integers, one thread and three, to the
// enumerated optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "miqpgen.h"
#include "zelvo.h"

namespace {

using MiqcpNodeQcpLong = miqpgen::QuietEnvTest;

TEST_F(MiqcpNodeQcpLong, SearchesReachTheEnumeratedOptimum) {
  const miqpgen::Shape shapes[] = {
      {4, 1, true, true, 2, 1}, {3, 2, false, true, 2, 2}, {5, 1, false, true, 2, 1}};
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  for (const miqpgen::Shape &shape : shapes)
    for (int seed = 1; seed <= 2; ++seed) {
      const miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 31 + uint64_t(shape.nint), shape);
      const miqpgen::Result want = miqpgen::enumerate(env, p);
      ASSERT_TRUE(want.feasible);
      for (int threads : {1, 3})
        for (int strategy : {0, 1, 2}) {
          SCOPED_TRACE("int " + std::to_string(shape.nint) + " seed " + std::to_string(seed) + " threads " +
                       std::to_string(threads) + " strategy " + std::to_string(strategy));
          ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
          ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
          miqpgen::expect_mipopt_optimum(env, p, want.objective);
        }
    }
}

}  // namespace
