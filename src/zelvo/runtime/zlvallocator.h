// Allocator records: a small object that carries its own allocation
// operations. Every operation receives the record it was called through.
#pragma once
#include <cstddef>
#include <cstdint>

struct Allocator;

using AllocatorMallocFn = void *(*)(Allocator *self, size_t size);
using AllocatorCallocFn = void *(*)(Allocator *self, size_t count, size_t size);
using AllocatorMemalignFn = void *(*)(Allocator *self, size_t alignment, size_t size);
using AllocatorReallocFn = void *(*)(Allocator *self, void *ptr, size_t size);
using AllocatorFreeFn = void (*)(Allocator *self, void *ptr);

// The head (self and the five operations) is common to every kind and is
// all a caller-supplied allocator needs to provide. The kind-specific
// fields follow; a kind uses only its own.
struct Allocator {
  Allocator *self;
  AllocatorMallocFn malloc;
  AllocatorCallocFn calloc;
  AllocatorMemalignFn memalign;
  AllocatorReallocFn realloc;
  AllocatorFreeFn free;
  // counting and forwarding allocators
  int32_t failures;
  // forwarding and auto-clean allocators
  Allocator *parent;
  // auto-clean allocator: header of the newest block held, or null
  void *newest;
};

// The process-wide plain allocator over the system library.
extern Allocator zlvallocator_plain;
// Allocator used by code without an environment; names zlvallocator_plain.
extern Allocator *zlvallocator_default;

// Counting allocator over the system library; failure count 0.
void zlvallocator_init_default(Allocator *a);
// Forwarding allocator over parent; failure count 0.
void zlvallocator_init_forwarding(Allocator *a, Allocator *parent);
// Returns the failure count of a counting or forwarding allocator and
// resets it to 0.
int32_t zlvallocator_take_failures(Allocator *a);
