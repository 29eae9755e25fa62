/*
 * Exercises the allocator tables through their function pointers: the default, the forwarding and
 * the auto-clean allocator, and the one current for a thread. FailAllocator often serves as the
 * parent beneath the allocator under test; its live and frees counts show what reached the parent,
 * and set_fail_at makes a chosen request fail. The failure count is read by taking it, which also
 * resets it, so the order of those checks matters.
 */
#include "zelvo/runtime/zlvallocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/failalloc.h"
#include "zelvo/runtime/zlvautocleanallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtlsallocator.h"

namespace {

TEST(Allocator, CountingAllocatorCountsFailures) {
  Allocator a;
  zlvallocator_init_default(&a);
  EXPECT_EQ(a.self, &a);
  void *p = a.malloc(&a, 32);
  ASSERT_NE(p, nullptr);
  p = a.realloc(&a, p, 64);
  ASSERT_NE(p, nullptr);
  a.free(&a, p);
  // A count times size that overflows fails without reaching the system.
  EXPECT_EQ(a.calloc(&a, SIZE_MAX / 2, 4), nullptr);
  // The large factor now stands second: 3 * (SIZE_MAX / 2) is past SIZE_MAX too, so the overflow
  // check must hold for either order.
  EXPECT_EQ(a.calloc(&a, 3, SIZE_MAX / 2), nullptr);
  // The two refused callocs make 2; taking the count resets it, hence the 0 of the second call.
  EXPECT_EQ(zlvallocator_take_failures(&a), 2);
  EXPECT_EQ(zlvallocator_take_failures(&a), 0);
}

TEST(Allocator, ForwardingAllocatorCountsAndUsesParentMalloc) {
  zelvo_test::FailAllocator parent;
  Allocator *pa = parent.get();
  pa->calloc = nullptr;  // a caller's allocator may lack calloc
  Allocator a;
  zlvallocator_init_forwarding(&a, pa);
  void *aligned = a.memalign(&a, 64, 128);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  a.free(&a, aligned);
  EXPECT_EQ(zlvallocator_take_failures(&a), 0);
  pa->memalign = nullptr;  // ... or memalign: the request fails and is counted
  EXPECT_EQ(a.memalign(&a, 64, 128), nullptr);
  EXPECT_EQ(zlvallocator_take_failures(&a), 1);
  unsigned char *z = static_cast<unsigned char *>(a.calloc(&a, 10, 10));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(z[i], 0);
  a.free(&a, z);
  EXPECT_EQ(parent.live(), 0);

  // The next request fails and, with true, later ones as well: the malloc and the calloc below
  // must both fail, which gives the count of 2.
  parent.set_fail_at(parent.requests() + 1, true);
  EXPECT_EQ(a.malloc(&a, 8), nullptr);
  EXPECT_EQ(a.calloc(&a, 1, 8), nullptr);
  EXPECT_EQ(zlvallocator_take_failures(&a), 2);
  EXPECT_EQ(zlvallocator_take_failures(&a), 0);
}

// The parent's calloc is never called: a caller's calloc that does not clear
// its block still gives zeroed memory through the forwarding allocator.
void *dirty_calloc(Allocator *, size_t count, size_t size) {
  void *p = std::malloc(count * size);
  if (p != nullptr) std::memset(p, 0xAB, count * size);
  return p;
}

TEST(Allocator, ForwardingCallocClearsThroughParentMalloc) {
  Allocator parent;
  zlvallocator_init_default(&parent);
  parent.calloc = dirty_calloc;
  Allocator a;
  zlvallocator_init_forwarding(&a, &parent);
  unsigned char *z = static_cast<unsigned char *>(a.calloc(&a, 16, 8));
  ASSERT_NE(z, nullptr);
  // 16 items of 8 bytes make the 128 bytes checked; one left at 0xAB would mean that the parent's
  // calloc was used.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(z[i], 0) << i;
  a.free(&a, z);
  EXPECT_EQ(a.calloc(&a, SIZE_MAX / 2, 4), nullptr);
  EXPECT_EQ(zlvallocator_take_failures(&a), 1);
}

TEST(Allocator, AutoCleanFreesWhatIsStillHeld) {
  zelvo_test::FailAllocator parent;
  Allocator ac;
  zlvautocleanallocator_init(&ac, parent.get());
  EXPECT_EQ(zlvautocleanallocator_is_empty(&ac), 1);
  EXPECT_EQ(zlvautocleanallocator_is_empty(nullptr), 1);
  void *b1 = ac.malloc(&ac, 10);
  void *b2 = ac.calloc(&ac, 4, 4);
  void *b3 = ac.realloc(&ac, nullptr, 20);  // behaves as malloc
  ASSERT_TRUE(b1 && b2 && b3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b2) % 16, 0u);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(static_cast<char *>(b2)[i], 0);
  // The entry can be called but gives null and takes nothing from the parent: of three blocks,
  // less b2 freed next, exactly 2 stay live.
  EXPECT_EQ(ac.memalign(&ac, 64, 8), nullptr);
  ac.free(&ac, b2);  // a middle block leaves the list intact
  EXPECT_EQ(parent.live(), 2);
  EXPECT_EQ(zlvautocleanallocator_is_empty(&ac), 0);
  // The free of b2 is already counted, so the sweep is measured as a difference: b1 and b3 make
  // the 2.
  int64_t frees = parent.frees();
  zlvautocleanallocator_free_all(&ac);
  EXPECT_EQ(parent.frees() - frees, 2);
  EXPECT_EQ(parent.live(), 0);
  EXPECT_EQ(zlvautocleanallocator_is_empty(&ac), 1);
}

TEST(Allocator, AutoCleanFailedReallocKeepsBlockOnList) {
  zelvo_test::FailAllocator parent;
  Allocator ac;
  zlvautocleanallocator_init(&ac, parent.get());
  char *a = static_cast<char *>(ac.malloc(&ac, 8));
  char *b = static_cast<char *>(ac.malloc(&ac, 8));
  ASSERT_TRUE(a && b);
  std::strcpy(a, "keep");
  b = static_cast<char *>(ac.realloc(&ac, b, 4000));  // grows and relinks
  ASSERT_NE(b, nullptr);
  // Without the second argument just one request fails, so zlvsys_malloc below works again. Block
  // a must keep its text and its place on the list, or free_all would leave it live.
  parent.set_fail_at(parent.requests() + 1);
  EXPECT_EQ(ac.realloc(&ac, a, 100000), nullptr);
  EXPECT_STREQ(a, "keep");
  // The aligned layer over an auto-clean allocator works too.
  void *z = zlvsys_malloc(&ac, 30);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 16, 0u);
  zlvautocleanallocator_free_all(&ac);
  EXPECT_EQ(parent.live(), 0);
}

TEST(Allocator, ThreadCurrentAllocator) {
  zlvtlsallocator_key_delete();  // without a key: nothing happens
  Allocator counting;
  zlvallocator_init_default(&counting);
  zelvo_test::FailAllocator fa;

  // prev is put back at the end; otherwise the thread's current allocator would still point to fa
  // after fa is gone.
  Allocator *prev = zlvtlsallocator_swap(fa.get());
  void *p = zlvtlsallocator_malloc(16);
  p = zlvtlsallocator_realloc(p, 64);
  void *q = zlvtlsallocator_calloc(2, 8);
  EXPECT_EQ(fa.live(), 2);
  zlvtlsallocator_free(p);
  zlvtlsallocator_free(q);
  EXPECT_EQ(fa.live(), 0);

  // The address of zlvtlsallocator_none marks an empty slot. Null could not serve, as it is a
  // valid current allocator: a thread with none installed reads null.
  const Allocator *slot = &zlvtlsallocator_none;
  zlvtlsallocator_restore_saved(&slot);  // nothing saved: current unchanged
  EXPECT_EQ(zlvtlsallocator_get(), fa.get());
  EXPECT_EQ(slot, &zlvtlsallocator_none);

  // save stores the current allocator in the slot and installs the new one; restore_saved reverses
  // this and sets the slot back to the marker.
  zlvtlsallocator_save(&slot, &counting);
  EXPECT_EQ(slot, fa.get());
  EXPECT_EQ(zlvtlsallocator_get(), &counting);
  // Another thread has its own current allocator.
  Allocator *other = &counting;
  // other starts non-null, so the null read inside the thread shows. The join comes before the
  // check, so the two threads never touch other at once.
  std::thread([&] {
    other = zlvtlsallocator_get();
    zlvtlsallocator_free(zlvtlsallocator_malloc(8));  // none installed: the default serves
  }).join();
  EXPECT_EQ(other, nullptr);
  zlvtlsallocator_restore_saved(&slot);
  EXPECT_EQ(zlvtlsallocator_get(), fa.get());
  EXPECT_EQ(slot, &zlvtlsallocator_none);
  zlvtlsallocator_restore(prev);
}

}  // namespace
