// The master's bound tracker is written by the workers' synchronisation
// while the node log reads it on another thread. Run under the thread
// sanitizer these cases show any unguarded access; in every build the
// reader sees only values that were written.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipzbest.h"

namespace {

TEST(BoundTrackerRace, ReaderSeesWrittenValuesWhileWorkersReport) {
  int st = 0;
  ZLVENVptr handle = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(handle);
  MipBoundTracker *master = mipzbest_new(env, &st);
  MipBoundTracker *worker = mipzbest_new_child(env, master, &st);
  ASSERT_NE(master, nullptr);
  ASSERT_NE(worker, nullptr);
  mipzbest_set_own(master, 0.0);
  ASSERT_EQ(mipzbest_set_children(env, master, 2), 0);
  std::atomic<bool> done{false};
  std::atomic<int> odd{0};
  std::thread reader([&] {
    while (!done.load()) {
      const double b = mipzbest_get_bound(master);
      // Every value written is a whole number in [0, 2000].
      if (b != double(int64_t(b)) || b < 0 || b > 2000) odd.fetch_add(1);
    }
  });
  for (int k = 1; k <= 2000; ++k) {
    mipzbest_set_own(worker, double(k));
    mipzbest_set_own(master, double(k));
    mipzbest_report_child(master, worker, k % 2);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(odd.load(), 0);
  EXPECT_EQ(mipzbest_get_bound(master), 1999.0);
  mipzbest_free(env, &worker);
  mipzbest_free(env, &master);
  ZLVcloseZELVO(&handle);
}

// A parallel search printing its node log: the log's lines read the bound
// the workers report.
TEST(BoundTrackerRace, ParallelSearchWithNodeLog) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 4);
  ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 5);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
