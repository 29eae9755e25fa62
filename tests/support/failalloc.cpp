/*
 * Hands tests an allocator that forwards to the C heap but returns null on chosen requests. The
 * allocating operations first consult should_fail, which advances one request count, while the
 * live count follows what the caller still has to free. The sweep repeats an operation with a
 * fresh allocator, moving the failure one request further each time.
 */
#include "support/failalloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zelvo_test {

FailAllocator::FailAllocator(int64_t fail_at, bool keep_failing) {
  rec_.head.self = &rec_.head;
  rec_.head.malloc = op_malloc;
  rec_.head.calloc = op_calloc;
  rec_.head.memalign = op_memalign;
  rec_.head.realloc = op_realloc;
  rec_.head.free = op_free;
  rec_.head.failures = 0;
  rec_.head.parent = nullptr;
  rec_.head.newest = nullptr;
  set_fail_at(fail_at, keep_failing);
}

void FailAllocator::set_fail_at(int64_t k, bool keep_failing) {
  rec_.fail_at = k;
  rec_.keep_failing = keep_failing;
}

// The count is never reset, so a new fail_at is measured from construction. With k = 3, requests 1
// and 2 pass and 3 fails; 4 passes unless keep_failing is set.
bool FailAllocator::should_fail(Rec *r) {
  int64_t n = ++r->requests;
  int64_t k = r->fail_at.load();
  bool fail = k > 0 && (n == k || (r->keep_failing && n > k));
  if (fail) ++r->failures;
  return fail;
}

void *FailAllocator::op_malloc(Allocator *a, size_t size) {
  Rec *r = reinterpret_cast<Rec *>(a);
  if (should_fail(r)) return nullptr;
  // malloc(0) may return null, which a caller would take for a failure, so one byte is asked for.
  void *p = std::malloc(size != 0 ? size : 1);
  if (p != nullptr) ++r->live;
  return p;
}

void *FailAllocator::op_calloc(Allocator *a, size_t count, size_t size) {
  Rec *r = reinterpret_cast<Rec *>(a);
  if (should_fail(r)) return nullptr;
  void *p = std::calloc(count != 0 ? count : 1, size != 0 ? size : 1);
  if (p != nullptr) ++r->live;
  return p;
}

void *FailAllocator::op_memalign(Allocator *a, size_t alignment, size_t size) {
  Rec *r = reinterpret_cast<Rec *>(a);
  if (should_fail(r)) return nullptr;
  void *p = nullptr;
  if (posix_memalign(&p, alignment, size != 0 ? size : 1) != 0) return nullptr;
  ++r->live;
  return p;
}

void *FailAllocator::op_realloc(Allocator *a, void *p, size_t size) {
  Rec *r = reinterpret_cast<Rec *>(a);
  if (should_fail(r)) return nullptr;
  void *q = std::realloc(p, size != 0 ? size : 1);
  // Resizing an existing block leaves the live total unchanged, and after a failure p is still
  // live.
  if (q != nullptr && p == nullptr) ++r->live;
  return q;
}

void FailAllocator::op_free(Allocator *a, void *p) {
  Rec *r = reinterpret_cast<Rec *>(a);
  if (p == nullptr) return;
  ++r->frees;
  --r->live;
  std::free(p);
}

int64_t failalloc_sweep(const std::function<int(Allocator *)> &op, int expected_status) {
  // An op making three allocations fails at k = 1, 2 and 3, completes at k = 4, and the sweep
  // returns 3.
  for (int64_t k = 1;; ++k) {
    FailAllocator fa(k);
    int st = op(fa.get());
    if (fa.failures() == 0) {
      EXPECT_EQ(st, 0) << "run without injected failure";
      EXPECT_EQ(fa.live(), 0) << "blocks leaked by the successful run";
      return k - 1;
    }
    EXPECT_EQ(st, expected_status) << "status with allocation " << k << " failing";
    EXPECT_EQ(fa.live(), 0) << "blocks leaked with allocation " << k << " failing";
    if (k > 100000) {
      ADD_FAILURE() << "allocation sweep does not terminate";
      return k;
    }
  }
}

}  // namespace zelvo_test
