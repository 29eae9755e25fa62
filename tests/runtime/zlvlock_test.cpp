// Read-write locks with writer preference, lock-wait seconds, and the lock
// ring.
#include "zelvo/runtime/zlvlock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"

namespace {

// Splits the time because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000
// ns.
void sleep_ms(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&ts, nullptr);
}

// Gives each test its own environment. TearDown also runs when SetUp fails, hence its null check.
class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    env_ = env_openzelvo(&status);
    ASSERT_NE(env_, nullptr) << status;
  }
  void TearDown() override {
    if (env_ != nullptr) {
      EXPECT_EQ(env_close(&env_), 0);
    }
  }
  ZLVENV *env_ = nullptr;
};

TEST_F(LockTest, RwLockStateWords) {
  ZlvRwLock lock;
  ASSERT_EQ(zlvlock_rw_init(env_, &lock), 0);
  EXPECT_EQ(lock.state, ZLVLOCK_READY);
  EXPECT_EQ(lock.root_env, env_);
  EXPECT_EQ(zlvlock_rw_destroy(&lock), 0u);
  EXPECT_EQ(lock.state, ZLVLOCK_DESTROYED);
  EXPECT_EQ(zlvlock_rw_destroy(&lock), ZLVLOCK_READY);  // destroyed twice
  ZlvRwLock never;
  // No init has run on this lock, so the state word is written by hand; destroy hands that same
  // word back instead of 0.
  never.state = ZLVLOCK_SETTING_UP;
  EXPECT_EQ(zlvlock_rw_destroy(&never), ZLVLOCK_SETTING_UP);
}

// While a writer waits, new readers are turned away; the writer's wait is
// added to its environment's lock-wait seconds.
TEST_F(LockTest, WaitingWriterWinsOverNewReaders) {
  ZlvRwLock lock;
  ASSERT_EQ(zlvlock_rw_init(env_, &lock), 0);
  debug_lock_wait_reset(env_);
  // Taken on the raw pthread lock, so the seconds checked later come from the writer's
  // zlvlock_rw_wrlock.
  ASSERT_EQ(pthread_rwlock_rdlock(&lock.lock), 0);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    EXPECT_EQ(zlvlock_rw_wrlock(env_, &lock), 0);
    written = true;
    EXPECT_EQ(zlvlock_rw_unlock(&lock), 0);
  });
  bool refused = false;
  // Probes succeed until the writer is queued. EBUSY can't mean that the writer holds the lock,
  // because this thread's read lock still keeps it out.
  for (int i = 0; i < 5000 && !refused; ++i) {
    const int rc = pthread_rwlock_tryrdlock(&lock.lock);
    if (rc == EBUSY) {
      refused = true;
    } else {
      ASSERT_EQ(rc, 0);
      // Each successful probe is given back at once; a leftover read lock would keep the writer
      // waiting after the final unlock below.
      pthread_rwlock_unlock(&lock.lock);
      sleep_ms(1);
    }
  }
  EXPECT_TRUE(refused) << "a new reader overtook the waiting writer";
  // The writer is already queued here, so 20 ms more puts its wait above the 0.015 s expected
  // below.
  sleep_ms(20);
  EXPECT_FALSE(written.load());
  pthread_rwlock_unlock(&lock.lock);
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_GE(debug_lock_wait_seconds(env_), 0.015);
  debug_lock_wait_reset(env_);
  EXPECT_EQ(debug_lock_wait_seconds(env_), 0.0);
  // An uncontended take adds nothing.
  ASSERT_EQ(zlvlock_rw_rdlock(env_, &lock), 0);
  ASSERT_EQ(zlvlock_rw_unlock(&lock), 0);
  EXPECT_EQ(debug_lock_wait_seconds(env_), 0.0);
  EXPECT_EQ(zlvlock_rw_destroy(&lock), 0u);
}

// These two read and set the tick count of an environment's current clock, so that the ring test
// can choose which side of each maximum wins.
uint64_t count_of(ZLVENV *env) { return mt_clock_load(env->det->current); }
void set_count(ZLVENV *env, uint64_t v) { mt_clock_store(env->det->current, v); }

TEST_F(LockTest, RingPassesTurnAndOrdersTicks) {
  EnvChildren *kids = nullptr;
  ASSERT_EQ(env_open_children(env_, 3, &kids), 0);
  ZLVENV **e = kids->child;
  ZlvLockRing ring;
  ASSERT_EQ(zlvlock_array_init(env_, &ring, 3), 0);
  EXPECT_EQ(ring.env, env_);
  // Three slots are numbered 0 to 2, so 3 and -1 both fall outside the ring.
  EXPECT_EQ(zlvlock_acquire_timed(&ring, 3, e[0]), 1003);
  EXPECT_EQ(zlvlock_acquire_timed(&ring, -1, e[0]), 1003);
  EXPECT_EQ(zlvlock_release_ring(&ring, 0, nullptr), 1003);

  // Slot 0 may pass first: it continues at max(own, release of slot 2) + 1.
  set_count(e[0], 10);
  ASSERT_EQ(zlvlock_acquire_timed(&ring, 0, e[0]), 0);
  EXPECT_EQ(count_of(e[0]), 11u);
  // Moves the clock on while slot 0 holds the turn; 50 is the tick its release leaves for slot 1.
  set_count(e[0], 50);
  ASSERT_EQ(zlvlock_release_ring(&ring, 0, e[0]), 0);
  // Slot 1 arrives after the turn was passed: max(5, 50) + 1.
  set_count(e[1], 5);
  ASSERT_EQ(zlvlock_acquire_timed(&ring, 1, e[1]), 0);
  EXPECT_EQ(count_of(e[1]), 51u);

  // Slot 2 arrives before its turn and waits; it continues at
  // max(release tick of slot 1, its own count) + 1.
  set_count(e[2], 70);
  std::atomic<bool> passed{false};
  std::thread late([&] {
    EXPECT_EQ(zlvlock_acquire_timed(&ring, 2, e[2]), 0);
    passed = true;
  });
  sleep_ms(20);
  EXPECT_FALSE(passed.load());
  // The release tick of 60 is below slot 2's own 70, so the expected 71 shows that a waiting
  // slot's count never moves backwards.
  set_count(e[1], 60);
  ASSERT_EQ(zlvlock_release_ring(&ring, 1, e[1]), 0);
  late.join();
  EXPECT_TRUE(passed.load());
  EXPECT_EQ(count_of(e[2]), 71u);
  // The wait is charged to the environment of the slot that waited.
  EXPECT_GT(debug_lock_wait_seconds(e[2]), 0.0);
  ASSERT_EQ(zlvlock_release_ring(&ring, 2, e[2]), 0);
  zlvlock_array_destroy(env_, &ring);
  EXPECT_EQ(ring.n, 0);
  env_free_children(env_, &kids);
}

TEST_F(LockTest, RingCyclesThroughSlotsInOrder) {
  EnvChildren *kids = nullptr;
  ASSERT_EQ(env_open_children(env_, 3, &kids), 0);
  ZlvLockRing ring;
  ASSERT_EQ(zlvlock_array_init(env_, &ring, 3), 0);
  std::vector<int> order;
  std::mutex m;
  std::vector<std::thread> threads;
  // Threads start from slot 2 down to 0, against the order the ring must impose.
  for (int k = 2; k >= 0; --k) {
    // k is copied because the loop changes it; the rest can be captured by reference since all
    // threads are joined before those locals go away.
    threads.emplace_back([&, k] {
      ZLVENV *env = kids->child[k];
      for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(zlvlock_acquire_timed(&ring, k, env), 0);
        {
          // Guards the vector independently of the ring, so that slots passing together would show
          // up as a wrong order and not as a data race.
          std::lock_guard<std::mutex> g(m);
          order.push_back(k);
        }
        ASSERT_EQ(zlvlock_release_ring(&ring, k, env), 0);
      }
    });
  }
  for (auto &t : threads) t.join();
  // Three slots times four rounds give 12 entries, and slot 0 follows slot 2 at each wrap.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
  zlvlock_array_destroy(env_, &ring);
  env_free_children(env_, &kids);
}

}  // namespace
