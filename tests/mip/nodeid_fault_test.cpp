// Node ids of children made by a branching callback are unique across the
// workers of a parallel search, and none repeats the root's id 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/load.h"

namespace {

// Shared by all threads that run the callback, which append under the mutex. The test reads it
// without the lock, but only after ZLVmipopt has returned.
struct Ids {
  std::mutex mutex;
  std::vector<ZLVLCNT> ids;
  int errors = 0;
};

// Branches on the most fractional integer column of the node's point.
int branch_fractional(ZLVCALLBACKCONTEXTptr h, ZLVLONG id, void *handle) {
  auto *out = static_cast<Ids *>(handle);
  if (id != ZLVCB_CTX_BRANCHING) return 0;
  const LpData *d = reinterpret_cast<CallbackContext *>(h)->search_problem->lpdata;
  std::vector<double> x(static_cast<size_t>(d->cols));
  double obj = 0;
  if (ZLVLcallbackgetrelaxationpoint(h, x.data(), 0, d->cols - 1, &obj) != 0) return 0;
  int pick = -1;
  // Starting at 1e-6 rather than 0 treats nearly integral values as integral, so no branch is made
  // on rounding noise.
  double best = 1e-6;
  for (int j = 0; j < d->cols; ++j) {
    if (d->ctype[j] == 'C') continue;
    const double f = x[size_t(j)] - std::floor(x[size_t(j)]);
    // The distance to the nearest integer decides: 2.3 scores 0.3 and beats 2.8 with 0.2. On a tie
    // the first column stays.
    if (std::min(f, 1 - f) > best) {
      best = std::min(f, 1 - f);
      pick = j;
    }
  }
  if (pick < 0) return 0;
  // A value of 2.3 gives the children x <= 2 and x >= 3, which both exclude the current point and
  // lose no integer value.
  const double lo = std::floor(x[size_t(pick)]), hi = std::ceil(x[size_t(pick)]);
  const char U = 'U', L = 'L';
  // An id that is never assigned stays -1, which the test's check for positive ids catches.
  ZLVLCNT down = -1, up = -1;
  int st = ZLVLcallbackmakebranch(h, 1, &pick, &U, &lo, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, &down);
  if (st == 0)
    st = ZLVLcallbackmakebranch(h, 1, &pick, &L, &hi, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, &up);
  // Taken only after both branches are made, so the lock does not serialise the calls whose ids
  // are under test.
  std::lock_guard<std::mutex> hold(out->mutex);
  if (st != 0) ++out->errors;
  out->ids.push_back(down);
  out->ids.push_back(up);
  return 0;
}

TEST(NodeIds, BranchingCallbackChildrenUniqueAtFourThreads) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
  // Without cuts p0033 branches often enough to give many ids.
  ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  Ids ids;
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, ZLVCB_CTX_BRANCHING, branch_fractional, &ids), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  EXPECT_EQ(ids.errors, 0);
  // Ids arrive in pairs, so this needs at least three branchings.
  ASSERT_GT(ids.ids.size(), 4u);
  // Sorting puts equal ids side by side for adjacent_find and the smallest in front, where one
  // comparison rules out both 0 and -1.
  std::sort(ids.ids.begin(), ids.ids.end());
  EXPECT_EQ(std::adjacent_find(ids.ids.begin(), ids.ids.end()), ids.ids.end());
  EXPECT_GT(ids.ids.front(), 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
