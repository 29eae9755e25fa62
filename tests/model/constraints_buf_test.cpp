// Work arrays on the environment's allocator: the room helpers give an
// empty array an address, refuse a negative length, zero on request, and
// report a failed allocation without leaking.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/constraints_buf.h"

namespace {

class GcBufRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_NE(handle, nullptr);
    // The buffers get the inner environment when the handle has one, otherwise the handle itself.
    env = handle->inner != nullptr ? handle->inner : handle;
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(GcBufRoom, LengthsAndZeroing) {
  struct Case {
    int64_t n;
    bool ok;
    size_t room;  // entries at least
  };
  // Length 0 must still yield an address, so it expects room for one entry, and zeroed.size() must
  // then be 1, not 0.
  const Case cases[] = {{-1, false, 0}, {0, true, 1}, {1, true, 1}, {1000, true, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    GcBuf<int32_t> room(env);
    GcBuf<double> zeroed(env);
    EXPECT_EQ(gcbuf_room(room, c.n), c.ok);
    EXPECT_EQ(gcbuf_zeroed(zeroed, c.n), c.ok);
    if (!c.ok) {
      EXPECT_EQ(room.p, nullptr);
      EXPECT_EQ(zeroed.p, nullptr);
      continue;
    }
    ASSERT_NE(room.p, nullptr);
    ASSERT_NE(zeroed.p, nullptr);
    EXPECT_GE(room.cap, c.room);
    ASSERT_EQ(zeroed.size(), c.room);
    for (size_t i = 0; i < zeroed.size(); ++i) {
      ASSERT_EQ(zeroed[i], 0.0) << i;
    }
  }
}

TEST_F(GcBufRoom, FailedAllocationIsReportedAndNothingLeaks) {
  Allocator *saved = env->allocator;
  // Request 1 fails, so a stays empty while the later request for b succeeds.
  zelvo_test::FailAllocator fa(1);
  env->allocator = fa.get();
  {
    GcBuf<double> a(env), b(env);
    EXPECT_FALSE(gcbuf_room(a, 10));
    EXPECT_EQ(a.p, nullptr);
    EXPECT_TRUE(a.failed);
    EXPECT_TRUE(gcbuf_zeroed(b, 10));
    ASSERT_NE(b.p, nullptr);
    // Counting from requests() makes the very next request fail, however many a and b took.
    fa.set_fail_at(fa.requests() + 1);
    GcBuf<char> c(env);
    EXPECT_FALSE(gcbuf_zeroed(c, 5));
    EXPECT_EQ(c.p, nullptr);
  }
  // The buffers have gone out of scope here, so b's memory must already be back with fa.
  EXPECT_EQ(fa.live(), 0);
  // fa is local to this test, so env needs its own allocator back before TearDown closes it.
  env->allocator = saved;
}

}  // namespace
