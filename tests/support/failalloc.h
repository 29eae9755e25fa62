// Fault-injecting allocator for tests: fails chosen allocations and counts
// the blocks still live, so every failure path can be shown to return its
// code and leak nothing.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "zelvo/runtime/zlvallocator.h"

namespace zelvo_test {

class FailAllocator {
 public:
  // fail_at = k > 0 fails the k-th allocation request (malloc, calloc,
  // memalign or realloc, counted from 1); 0 never fails. With keep_failing
  // every request from the k-th on fails.
  explicit FailAllocator(int64_t fail_at = 0, bool keep_failing = false);
  FailAllocator(const FailAllocator &) = delete;
  FailAllocator &operator=(const FailAllocator &) = delete;

  Allocator *get() { return &rec_.head; }
  void set_fail_at(int64_t k, bool keep_failing = false);

  int64_t requests() const { return rec_.requests.load(); }  // allocation requests seen
  int64_t failures() const { return rec_.failures.load(); }  // requests made to fail
  int64_t live() const { return rec_.live.load(); }          // blocks not yet freed
  int64_t frees() const { return rec_.frees.load(); }

 private:
  struct Rec {
    Allocator head;  // first: the operations cast the record back
    std::atomic<int64_t> fail_at{0};
    std::atomic<bool> keep_failing{false};
    std::atomic<int64_t> requests{0};
    std::atomic<int64_t> failures{0};
    std::atomic<int64_t> live{0};
    std::atomic<int64_t> frees{0};
  };
  Rec rec_;

  static bool should_fail(Rec *r);
  static void *op_malloc(Allocator *a, size_t size);
  static void *op_calloc(Allocator *a, size_t count, size_t size);
  static void *op_memalign(Allocator *a, size_t alignment, size_t size);
  static void *op_realloc(Allocator *a, void *p, size_t size);
  static void op_free(Allocator *a, void *p);
};

// Runs op once per allocation it makes, failing the first, second, ...
// request in turn, until a run completes without a failure. Every failing
// run must return expected_status and leave no live block; the final run
// must return 0 and leave no live block. op must free what it made on
// success. Returns the number of failing runs (the allocations covered).
int64_t failalloc_sweep(const std::function<int(Allocator *)> &op, int expected_status = 1001);

}  // namespace zelvo_test
