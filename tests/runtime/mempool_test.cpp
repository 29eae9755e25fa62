/*
 * Drives the memory pool and the block recycler through a counting allocator, checking both the
 * addresses handed out and the memory still live at the end. The unit arithmetic is pinned first;
 * later tests follow chunk growth, splitting, merging and concurrent use, then blocks given back
 * and grown. A pointer passed to a free or put call comes back null. The last test swaps the
 * recycler of a real environment in and out.
 */
#include "zelvo/runtime/mempool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Steps in units of 16 bytes from a data pointer. Unit -1 is the block's header, so neighbouring
// blocks can be compared by address.
char *at_unit(void *block, int64_t u) { return static_cast<char *>(block) + 16 * u; }

TEST(MemPool, RequestUnitsAndClasses) {
  struct Case {
    uint64_t bytes;
    int pow2;
    uint64_t units;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {16, 0, 2}, {17, 0, 3}, {40, 1, 4}, {50, 1, 8}, {UINT64_MAX, 0, 1}};
  // One header unit is added to the bytes rounded up to 16: 17 bytes give 1 + 2 = 3. With pow2 set
  // the sum goes up to a power of two, so 50 bytes give 1 + 4 = 5, then 8.
  for (const Case &c : cases) EXPECT_EQ(mempool_request_units(c.bytes, c.pow2), c.units) << c.bytes;
  EXPECT_EQ(mempool_class_of(1), 0);
  // The class is the floor of the base-2 logarithm, so 4 to 7 units share class 2, and it stops at
  // 19 however large the block.
  EXPECT_EQ(mempool_class_of(6), 2);
  EXPECT_EQ(mempool_class_of(524287), 18);
  EXPECT_EQ(mempool_class_of(524288), 19);
  EXPECT_EQ(mempool_class_of(uint64_t{1} << 40), 19);
}

TEST(MemPool, ChunksGrowAndFreedBlocksAreReusedFirstFit) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  MemPool *pool = nullptr;
  ASSERT_EQ(mempool_create(a, &pool, 100, 0), 0);
  void *b6 = nullptr;
  ASSERT_EQ(mempool_alloc(a, pool, &b6, 80), 0);  // 6 units
  ASSERT_NE(pool->chunks, nullptr);
  EXPECT_EQ(pool->chunks->units, 1024u);
  EXPECT_EQ(pool->next_chunk_units, 2048u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b6) % 16, 0u);
  std::memset(b6, 0xAB, 80);

  void *big = nullptr;  // does not fit the rest of the first chunk
  // The first chunk has 1024 - 6 = 1018 units left, and this request needs 1018 plus a header, one
  // too many.
  ASSERT_EQ(mempool_alloc(a, pool, &big, 1018 * 16), 0);
  EXPECT_EQ(pool->chunks->units, 2048u);
  EXPECT_EQ(pool->next_chunk_units, 4096u);

  mempool_free(pool, &b6);
  EXPECT_EQ(b6, nullptr);
  // A 5-unit request takes the freed 6-unit block of class 2 and puts its
  // last unit back on class 0.
  void *b5 = nullptr;
  ASSERT_EQ(mempool_alloc(a, pool, &b5, 64), 0);
  void *one = nullptr;
  ASSERT_EQ(mempool_alloc(a, pool, &one, 0), 0);
  // Five units from b5's header end where the next header starts, so the next data pointer lies
  // exactly five units past b5.
  EXPECT_EQ(at_unit(one, 0), at_unit(b5, 5));

  // Same unit count: realloc keeps the block and only the stored size changes.
  void *r = nullptr;
  ASSERT_EQ(mempool_alloc(a, pool, &r, 20), 0);
  std::memcpy(r, "twenty bytes of data", 20);
  void *r2 = nullptr;
  // 20 and 30 bytes both take 1 + 2 = 3 units; 300 bytes take 20, which forces the move below.
  ASSERT_EQ(mempool_realloc(a, pool, r, &r2, 30), 0);
  EXPECT_EQ(r2, r);
  ASSERT_EQ(mempool_realloc(a, pool, r2, &r, 300), 0);
  EXPECT_NE(r, r2);
  EXPECT_EQ(std::memcmp(r, "twenty bytes of data", 20), 0);
  mempool_free(pool, &r);
  mempool_free(pool, &one);
  mempool_free(pool, &b5);
  mempool_free(pool, &big);

  // After a rebuild each chunk is one free block again: a small request is
  // served from the start of the smaller (older) chunk.
  mempool_rebuild(pool);
  void *first = nullptr;
  ASSERT_EQ(mempool_alloc(a, pool, &first, 16), 0);
  ASSERT_NE(pool->chunks->next, nullptr);
  // New chunks go to the front of the list, so next is the 1024-unit chunk, and first has its
  // header at that chunk's start.
  EXPECT_EQ(at_unit(first, -1), reinterpret_cast<char *>(pool->chunks->next->data));

  mempool_destroy(a, &pool);
  EXPECT_EQ(pool, nullptr);
  EXPECT_EQ(fa.live(), 0);
}

TEST(MemPool, MergedLocalBlocksAreServedByShared) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  MemPool *shared = nullptr, *local = nullptr;
  ASSERT_EQ(mempool_create(a, &shared, 0, 1), 0);
  ASSERT_EQ(mempool_create(a, &local, 0, 1), 0);
  void *x = nullptr;
  ASSERT_EQ(mempool_alloc(a, local, &x, 100), 0);
  // The chunks change owner, so x stays valid although local no longer holds its memory.
  mempool_merge_local(shared, local);
  EXPECT_EQ(local->chunks, nullptr);
  ASSERT_NE(shared->chunks, nullptr);
  mempool_free(shared, &x);  // handed out by the local pool, freed into the shared
  void *y = nullptr;
  ASSERT_EQ(mempool_alloc(a, shared, &y, 100), 0);
  EXPECT_EQ(shared->chunks->next, nullptr);  // served without a new chunk
  mempool_free(shared, &y);
  mempool_destroy(a, &local);
  mempool_destroy(a, &shared);
  EXPECT_EQ(fa.live(), 0);
}

TEST(MemPool, FailurePathsLeakNothing) {
  zelvo_test::failalloc_sweep([](Allocator *a) {
    MemPool *pool = nullptr;
    int st = mempool_create(a, &pool, 64, 0);
    if (st != 0) return st;
    void *p = nullptr;
    st = mempool_alloc(a, pool, &p, 50000);
    void *q = nullptr;
    if (st == 0) st = mempool_alloc(a, pool, &q, 10);
    // Neither p nor q is freed singly, since destroying the pool releases its chunks on success
    // and failure alike.
    mempool_destroy(a, &pool);
    return st;
  });
  zelvo_test::FailAllocator fa;
  MemPool *pool = nullptr;
  ASSERT_EQ(mempool_create(fa.get(), &pool, 0, 0), 0);
  void *p = &pool;
  EXPECT_EQ(mempool_alloc(fa.get(), pool, &p, UINT64_MAX - 3), 1001);
  EXPECT_EQ(p, nullptr);
  mempool_destroy(fa.get(), &pool);
}

TEST(MemPool, ThreadsShareOnePool) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  MemPool *pool = nullptr;
  ASSERT_EQ(mempool_create(a, &pool, 0, 0), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        void *p = nullptr;
        // Sizes run from 8 to 207 bytes, that is 2 to 14 units, so the threads mix several classes
        // and the 8-byte fill always fits.
        if (mempool_alloc(a, pool, &p, 8 + (i * 7 + t) % 200) != 0) return;
        std::memset(p, t, 8);
        mempool_free(pool, &p);
      }
    });
  }
  for (auto &th : threads) th.join();
  mempool_destroy(a, &pool);
  EXPECT_EQ(fa.live(), 0);
}

TEST(BlockRecycler, ReusesAndGrowsTheHeadBlock) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  BlockRecycler *r = nullptr;
  ASSERT_EQ(mempool_recycler_create_a(a, &r), 0);

  void *z = nullptr;
  ASSERT_EQ(mempool_recycler_get_a(a, r, &z, 64, 1), 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<char *>(z)[i], 0);

  void *p = nullptr;
  ASSERT_EQ(mempool_recycler_get_a(a, r, &p, 48, 0), 0);
  void *p_before = p;
  mempool_recycler_put(r, &p);
  EXPECT_EQ(p, nullptr);
  // 40 and 48 bytes both come to 4 units, so the block returned above fits without growing.
  ASSERT_EQ(mempool_recycler_get_a(a, r, &p, 40, 0), 0);
  EXPECT_EQ(p, p_before);  // reused as is
  mempool_recycler_put(r, &p);
  ASSERT_EQ(mempool_recycler_get_a(a, r, &p, 100, 0), 0);  // grown to 8 units
  // The unit count sits in the first 8 bytes of the 16-byte header: 100 bytes give 1 + 7 = 8.
  EXPECT_EQ(static_cast<uint64_t *>(p)[-2], 8u);
  std::memset(p, 1, 100);

  // Growing a zero-filled block clears the added part.
  mempool_recycler_put(r, &z);
  ASSERT_EQ(mempool_recycler_get_a(a, r, &z, 400, 1), 0);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(static_cast<char *>(z)[i], 0) << i;

  // Taken before the puts, because a put keeps the memory and only the clear releases the two
  // blocks.
  int64_t live = fa.live();
  mempool_recycler_put(r, &z);
  mempool_recycler_put(r, &p);
  mempool_recycler_clear_a(a, r);
  EXPECT_EQ(fa.live(), live - 2);
  mempool_recycler_destroy_a(a, &r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(fa.live(), 0);
}

TEST(BlockRecycler, FailurePathsLeakNothing) {
  zelvo_test::failalloc_sweep([](Allocator *a) {
    BlockRecycler *r = nullptr;
    int st = mempool_recycler_create_a(a, &r);
    if (st != 0) return st;
    void *p = nullptr;
    st = mempool_recycler_get_a(a, r, &p, 10, 0);
    if (st == 0) {
      mempool_recycler_put(r, &p);
      st = mempool_recycler_get_a(a, r, &p, 1000, 0);  // grows by realloc
      if (st == 0) mempool_recycler_put(r, &p);
    }
    // After a put, or a get that failed, the caller holds nothing; a block that could not grow is
    // the recycler's to release.
    EXPECT_EQ(p, nullptr);
    mempool_recycler_destroy_a(a, &r);
    return st;
  });
}

// Work blocks come from the environment's recycler, which hands the same
// block out again once it is back, or from plain allocations when the
// environment has none; a zero-filled block is zero either way.
TEST(WorkBlock, FromTheRecyclerOrPlain) {
  int status = 0;
  ZLVENV *env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  BlockRecycler *const recycler = envcore(env)->recycler;
  ASSERT_NE(recycler, nullptr);
  for (const bool with : {true, false}) {
    SCOPED_TRACE(with ? "recycler" : "plain");
    envcore(env)->recycler = with ? recycler : nullptr;
    void *p = nullptr;
    ASSERT_EQ(mempool_work_get(env, &p, 64, 0), 0);
    ASSERT_NE(p, nullptr);
    void *const first = p;
    mempool_work_put(env, &p);
    EXPECT_EQ(p, nullptr);
    if (with) {
      EXPECT_EQ(static_cast<void *>(recycler->plain), static_cast<void *>(static_cast<char *>(first) - 16));
      ASSERT_EQ(mempool_work_get(env, &p, 48, 0), 0);
      EXPECT_EQ(p, first);
      mempool_work_put(env, &p);
    } else {
      EXPECT_EQ(recycler->plain, nullptr);
    }
    ASSERT_EQ(mempool_work_get(env, &p, 300, 1), 0);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(static_cast<char *>(p)[i], 0) << i;
    mempool_work_put(env, &p);
    EXPECT_EQ(p, nullptr);
    mempool_work_put(env, &p);  // nothing to give back
    if (with) {
      p = &status;
      EXPECT_EQ(mempool_work_get(env, &p, UINT64_MAX, 0), 1001);
      EXPECT_EQ(p, nullptr);
    }
    // Empties the recycler so that the second pass can check that plain blocks never reach it.
    mempool_recycler_clear(env, recycler);
  }
  // The second pass left this field null; the close must find the recycler again to release it.
  envcore(env)->recycler = recycler;
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
