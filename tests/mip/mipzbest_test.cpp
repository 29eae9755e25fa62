// The best-bound tracker: own bound, worker slots and cap, with the
// reports that hand each worker the bound of all the others.
#include <gtest/gtest.h>

#include <cmath>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipzbest.h"

namespace {

class BoundTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    t = mipzbest_new(env, &st);
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override {
    mipzbest_free(env, &t);
    EXPECT_EQ(t, nullptr);
    ZLVcloseZELVO(&handle);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  MipBoundTracker *t = nullptr;
};

TEST_F(BoundTrackerTest, OwnBoundAndCap) {
  EXPECT_EQ(mipzbest_get_bound(t), -1e75);
  mipzbest_set_own(t, 5.0);
  mipzbest_set_cap(t, 3.0);
  EXPECT_EQ(mipzbest_get_bound(t), 3.0);
  EXPECT_EQ(mipzbest_get_bound_uncapped(t), 5.0);
  // A NaN slot never replaces the running minimum.
  ASSERT_EQ(mipzbest_set_children(env, t, 2), 0);
  mipzbest_set_child(t, 0, std::nan(""));
  mipzbest_set_child(t, 1, 9.0);
  mipzbest_set_child(t, 2, -7.0);  // out of range: ignored
  EXPECT_EQ(mipzbest_get_bound_uncapped(t), 5.0);
}

TEST_F(BoundTrackerTest, ReportHandsTheChildTheOthersBound) {
  ASSERT_EQ(mipzbest_set_children(env, t, 3), 0);
  const double slots[3] = {7, 4, 9};
  for (int k = 0; k < 3; ++k) {
    mipzbest_set_child(t, k, slots[k]);
  }
  mipzbest_set_own(t, 6.0);
  mipzbest_set_cap(t, 1.0);  // the parent's cap does not reach the child
  int st = 0;
  MipBoundTracker *child = mipzbest_new_child(env, t, &st);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(mipzbest_get_bound(child), -1e75);  // own bound unknown yet
  mipzbest_set_own(child, 8.0);
  mipzbest_report_child(t, child, 1);
  ASSERT_EQ(t->nchildren, 3);
  EXPECT_EQ(t->children[1], 8.0);
  EXPECT_EQ(mipzbest_get_bound_uncapped(t), 6.0);
  EXPECT_EQ(child->cap, 6.0);
  mipzbest_free(env, &child);
}

TEST_F(BoundTrackerTest, ResizingFoldsTheSlotsIntoTheOwnBound) {
  // No slots and one asked for: nothing changes.
  ASSERT_EQ(mipzbest_set_children(env, t, 1), 0);
  EXPECT_EQ(t->nchildren, 0);
  ASSERT_EQ(mipzbest_set_children(env, t, 3), 0);
  const double slots[3] = {2, 5, 8};
  for (int k = 0; k < 3; ++k) {
    mipzbest_set_child(t, k, slots[k]);
  }
  mipzbest_set_own(t, 4.0);
  ASSERT_EQ(mipzbest_set_children(env, t, 2), 0);
  EXPECT_EQ(t->own, 2.0);
  ASSERT_EQ(t->nchildren, 2);
  EXPECT_EQ(t->children[0], 2.0);
  EXPECT_EQ(t->children[1], 2.0);
  mipzbest_set_child(t, 1, -3.0);
  ASSERT_EQ(mipzbest_set_children(env, t, 0), 0);
  EXPECT_EQ(t->nchildren, 0);
  EXPECT_EQ(t->children, nullptr);
  EXPECT_EQ(t->own, -3.0);
}

}  // namespace
