#include "zelvo/runtime/zlvsys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/failalloc.h"

namespace {

// Allocator that hands out raw blocks at a chosen distance from a 16-byte
// boundary, to show where the payload lands.
struct OffsetAlloc {
  Allocator head;
  size_t offset;  // raw address mod 16 of the next block
  void *last_raw;
  unsigned char arena[2][256];
  int next_arena;
};

void *off_malloc(Allocator *a, size_t) {
  OffsetAlloc *o = reinterpret_cast<OffsetAlloc *>(a);
  unsigned char *base = o->arena[o->next_arena];
  o->next_arena ^= 1;
  uintptr_t r = reinterpret_cast<uintptr_t>(base);
  unsigned char *raw = base + ((16 - r % 16) % 16) + o->offset;
  o->last_raw = raw;
  return raw;
}
void *off_calloc(Allocator *a, size_t n, size_t s) {
  void *p = off_malloc(a, n * s);
  std::memset(p, 0, n * s);
  return p;
}
// Moves the contents to the other arena at the current offset, as a system
// realloc may.
void *off_realloc(Allocator *a, void *p, size_t size) {
  void *q = off_malloc(a, size);
  std::memcpy(q, p, size);
  return q;
}
void off_free(Allocator *, void *) {}

OffsetAlloc make_offset_alloc(size_t offset) {
  OffsetAlloc o{};
  o.head = {&o.head, off_malloc, off_calloc, nullptr, off_realloc, off_free, 0, nullptr, nullptr};
  o.offset = offset;
  return o;
}

TEST(Zlvsys, PayloadPlacementAndOffsetByte) {
  struct Case {
    size_t raw_mod16;
    unsigned expected_distance;
  } cases[] = {{0, 16}, {1, 15}, {8, 8}, {15, 1}};
  for (const Case &c : cases) {
    OffsetAlloc o = make_offset_alloc(c.raw_mod16);
    o.head.self = &o.head;
    unsigned char *p = static_cast<unsigned char *>(zlvsys_malloc(&o.head, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(p - static_cast<unsigned char *>(o.last_raw), static_cast<ptrdiff_t>(c.expected_distance));
    EXPECT_EQ(p[-1], c.expected_distance) << "raw mod 16 = " << c.raw_mod16;
  }
}

TEST(Zlvsys, ReallocToDifferentDistanceKeepsContents) {
  OffsetAlloc o = make_offset_alloc(3);
  o.head.self = &o.head;
  char *p = static_cast<char *>(zlvsys_malloc(&o.head, 40));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 40; ++i) p[i] = static_cast<char>('a' + i % 26);
  o.offset = 11;  // the moved raw block has another distance to the boundary
  char *q = static_cast<char *>(zlvsys_realloc(&o.head, p, 40));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
  EXPECT_EQ(static_cast<unsigned char>(q[-1]), 5u);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(q[i], static_cast<char>('a' + i % 26)) << i;
  EXPECT_EQ(zlvsys_realloc(&o.head, nullptr, 10), nullptr);
}

TEST(Zlvsys, BlocksAreAlignedAndFreedThroughThePointer) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  void *p = zlvsys_malloc(a, 1);
  char *z = static_cast<char *>(zlvsys_calloc(a, 7, 9));
  void *g = zlvsys_aligned_malloc(a, 128, 5);
  ASSERT_TRUE(p && z && g);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g) % 128, 0u);
  for (int i = 0; i < 63; ++i) ASSERT_EQ(z[i], 0);
  std::memset(g, 'g', 5);
  g = zlvsys_realloc(a, g, 300);  // an aligned block can be resized (to 16 bytes)
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g) % 16, 0u);
  EXPECT_EQ(std::memcmp(g, "ggggg", 5), 0);
  zlvsys_free(a, &p);
  EXPECT_EQ(p, nullptr);
  zlvsys_free(a, &p);  // a null pointer stays null, nothing freed twice
  zlvsys_free(a, &z);
  zlvsys_free_nonnull(a, g);
  zlvsys_free_nonnull(a, nullptr);
  EXPECT_EQ(fa.live(), 0);
  EXPECT_EQ(zlvsys_aligned_malloc(a, 256, 5), nullptr);
  EXPECT_EQ(zlvsys_aligned_malloc(a, 48, 5), nullptr);
}

TEST(Zlvsys, FailuresReturnNullAndKeepOldBlock) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  char *p = static_cast<char *>(zlvsys_malloc(a, 8));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefg", 8);
  fa.set_fail_at(fa.requests() + 1, true);
  EXPECT_EQ(zlvsys_malloc(a, 8), nullptr);
  EXPECT_EQ(zlvsys_calloc(a, 2, 8), nullptr);
  EXPECT_EQ(zlvsys_realloc(a, p, 4096), nullptr);
  EXPECT_STREQ(p, "abcdefg");
  fa.set_fail_at(0);
  // n * s overflowing is refused before the allocator is asked.
  int64_t before = fa.requests();
  EXPECT_EQ(zlvsys_calloc(a, SIZE_MAX / 4, 8), nullptr);
  EXPECT_EQ(zlvsys_malloc(a, SIZE_MAX - 3), nullptr);
  EXPECT_EQ(fa.requests(), before);
  zlvsys_free(a, &p);
  EXPECT_EQ(fa.live(), 0);
}

TEST(Zlvsys, SizeSumRoundsEachPairAndOverflowIsSticky) {
  uint64_t total = 0;
  EXPECT_EQ(zlvsys_size_sum(&total, 2, 8, 3, 4, 5), 1);
  EXPECT_EQ(total, 64u);  // 24 -> 32 and 20 -> 32
  EXPECT_EQ(zlvsys_size_sum(&total, 1, 1, 0), 1);
  EXPECT_EQ(total, 64u);

  uint64_t big = (UINT64_MAX - 17) / 8 + 1;
  EXPECT_EQ(zlvsys_size_sum(&total, 1, 8, big), 0);
  EXPECT_EQ(total, UINT64_MAX);
  EXPECT_EQ(zlvsys_size_sum(&total, 1, 1, 1), 0);
  EXPECT_EQ(total, UINT64_MAX);

  // The sum of fitting pairs can still overflow the running total.
  uint64_t t2 = UINT64_MAX - 32;
  EXPECT_EQ(zlvsys_size_sum(&t2, 1, 16, 2), 0);
  EXPECT_EQ(t2, UINT64_MAX);

  // Signed arguments: a negative count is an overflow, not a small size.
  int64_t t3 = 0;
  int count = -1;
  EXPECT_EQ(zlvsys_size_sum(&t3, 1, sizeof(double), count), 0);
  EXPECT_EQ(t3, -1);
}

TEST(Zlvsys, ArrayWidenAndNarrow) {
  zelvo_test::FailAllocator fa;
  Allocator *a = fa.get();
  const int32_t src[] = {1, -2, INT32_MAX, INT32_MIN, 7};
  int64_t *wide = nullptr;
  ASSERT_EQ(zlvsys_int_array_copy_a(a, &wide, src, 5), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wide[i], src[i]);
  wide[1] = 3000000000LL;
  wide[2] = -3000000000LL;
  int32_t narrow[5] = {};
  EXPECT_EQ(zlvsys_long_array_to_int_a(a, &wide, narrow, 5), 1810);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(narrow[0], 1);
  EXPECT_EQ(narrow[1], INT32_MAX);
  EXPECT_EQ(narrow[2], INT32_MIN);
  EXPECT_EQ(narrow[4], 7);  // entries after a clamped one are still written

  ASSERT_EQ(zlvsys_int_array_copy_a(a, &wide, src, 0), 0);  // count 0: a valid block
  EXPECT_NE(wide, nullptr);
  EXPECT_EQ(zlvsys_long_array_to_int_a(a, &wide, narrow, 0), 0);
  EXPECT_EQ(wide, nullptr);

  // Capacity m, count n; n beyond m is limited to the capacity.
  ASSERT_EQ(zlvsys_int_array_to_long_a(a, &wide, src, 3, 5, 1), 0);
  EXPECT_EQ(wide[2], INT32_MAX);
  zlvsys_free(a, &wide);
  EXPECT_EQ(zlvsys_int_array_to_long_a(a, &wide, src, -1, 5, 1), 0);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(fa.live(), 0);

  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvsys_int_array_copy_a(a, &wide, src, 5), 1001);
  EXPECT_EQ(wide, nullptr);
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvsys_int_array_to_long_a(a, &wide, src, 5, 5, 1), 1001);
  EXPECT_EQ(fa.live(), 0);
}

TEST(Zlvsys, LongToIntClamps) {
  struct Case {
    int64_t in;
    int32_t out;
    int status;
  } cases[] = {{5, 5, 0},
               {INT32_MAX, INT32_MAX, 0},
               {INT32_MIN, INT32_MIN, 0},
               {int64_t{INT32_MAX} + 1, INT32_MAX, 1810},
               {INT64_MIN, INT32_MIN, 1810}};
  for (const Case &c : cases) {
    int32_t v = 0;
    EXPECT_EQ(zlvsys_long_to_int(c.in, &v), c.status) << c.in;
    EXPECT_EQ(v, c.out) << c.in;
  }
}

}  // namespace
