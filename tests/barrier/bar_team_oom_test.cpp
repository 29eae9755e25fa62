// The barrier on a thread team whose standard-library allocations throw in
// turn (support/newfault.h): each call ends with 1001 or at the optimum of
// the call without a throw, and the environment solves again afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "support/newfault.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

// Solves one model with four threads again and again, making a different library allocation throw
// each time. A first run without a throw supplies both the reference optimum and the number of
// allocations to spread the failures over. Every run builds and frees its own problem in one
// shared environment, so damage left by a failure would show in later runs.
struct Outcome {
  int rc = 0, stat = 0;
  double obj = 0;
  bool has_obj = false;
};

Outcome barrier_run(ZLVENVptr env, const std::string &model, long arm_at) {
  Outcome r;
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "bar");
  EXPECT_NE(lp, nullptr);
  if (lp == nullptr) return r;
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  // Armed only around the solve, so reading the model is never the part that fails.
  r.rc = newfault::armed_call(arm_at, [&] { return ZLVbaropt(env, lp); });
  r.stat = ZLVgetstat(env, lp);
  r.has_obj = ZLVgetobjval(env, lp, &r.obj) == 0;
  ZLVfreeprob(env, &lp);
  return r;
}

TEST(BarTeamOutOfMemory, ThrowingAllocationsEndWith1001OrTheOptimum) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  const std::string model = "pilot";
  const Outcome clean = barrier_run(env, model, LONG_MAX);
  const long total = newfault::counted();
  ASSERT_EQ(clean.rc, 0);
  ASSERT_EQ(clean.stat, 1);
  const double tol = 1e-6 * std::max(1.0, std::fabs(clean.obj));
  ASSERT_NEAR(clean.obj, zelvo_test::known_optimum("netlib", model), 1e-5 * std::fabs(clean.obj));
  int failed = 0;
  for (long i = 0; i < 40; ++i) {
    // The first 8 allocations are tried one by one, then 32 at even steps: a total of 328 gives
    // step 10, hence 8, 18, up to 318.
    const long k = i < 8 ? i : 8 + (i - 8) * std::max(1L, (total - 8) / 32);
    SCOPED_TRACE("library allocation " + std::to_string(k) + " of " + std::to_string(total));
    const Outcome r = barrier_run(env, model, k);
    // A run may end before reaching allocation k; then it proves nothing.
    if (!newfault::fired()) continue;
    if (r.rc == 1001) {
      ++failed;
      continue;
    }
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.stat, 1);
    EXPECT_TRUE(r.has_obj);
    EXPECT_NEAR(r.obj, clean.obj, tol);
  }
  EXPECT_GT(failed, 0);
  const Outcome again = barrier_run(env, model, -1);
  EXPECT_EQ(again.rc, 0);
  EXPECT_NEAR(again.obj, clean.obj, tol);
  ZLVcloseZELVO(&env);
}

}  // namespace
