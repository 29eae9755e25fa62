#include "zelvo/runtime/zlvallocator.h"

#include <cstdlib>
#include <cstring>

namespace {

void *plain_malloc(Allocator *, size_t size) { return std::malloc(size); }

// The C library's calloc: fresh pages of a large block come zeroed from
// the system and cost nothing until they are touched.
void *plain_calloc(Allocator *, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return std::calloc(count, size);
}

void *plain_memalign(Allocator *, size_t alignment, size_t size) {
  void *p = nullptr;
  if (posix_memalign(&p, alignment, size) != 0) return nullptr;
  return p;
}

void *plain_realloc(Allocator *, void *ptr, size_t size) { return std::realloc(ptr, size); }

void plain_free(Allocator *, void *ptr) { std::free(ptr); }

void *counting_malloc(Allocator *a, size_t size) {
  void *p = plain_malloc(a, size);
  if (p == nullptr) a->failures++;
  return p;
}

void *counting_calloc(Allocator *a, size_t count, size_t size) {
  void *p = plain_calloc(a, count, size);
  if (p == nullptr) a->failures++;
  return p;
}

void *counting_memalign(Allocator *a, size_t alignment, size_t size) {
  void *p = plain_memalign(a, alignment, size);
  if (p == nullptr) a->failures++;
  return p;
}

void *counting_realloc(Allocator *a, void *ptr, size_t size) {
  void *p = plain_realloc(a, ptr, size);
  if (p == nullptr) a->failures++;
  return p;
}

void *forwarding_malloc(Allocator *a, size_t size) {
  Allocator *parent = a->parent;
  void *p = parent->malloc(parent, size);
  if (p == nullptr) a->failures++;
  return p;
}

// Always the parent's malloc, cleared here: the parent's calloc is never
// relied on, so a caller-supplied allocator needs none and one whose calloc
// does not clear still yields zeroed memory.
void *forwarding_calloc(Allocator *a, size_t count, size_t size) {
  Allocator *parent = a->parent;
  void *p = nullptr;
  if (size == 0 || count <= SIZE_MAX / size) p = parent->malloc(parent, count * size);
  if (p == nullptr) {
    a->failures++;
    return nullptr;
  }
  std::memset(p, 0, count * size);
  return p;
}

// A caller's allocator may leave memalign unset: the request then fails
// and is counted instead of calling through a null operation.
void *forwarding_memalign(Allocator *a, size_t alignment, size_t size) {
  Allocator *parent = a->parent;
  void *p = parent->memalign != nullptr ? parent->memalign(parent, alignment, size) : nullptr;
  if (p == nullptr) a->failures++;
  return p;
}

void *forwarding_realloc(Allocator *a, void *ptr, size_t size) {
  Allocator *parent = a->parent;
  void *p = parent->realloc(parent, ptr, size);
  if (p == nullptr) a->failures++;
  return p;
}

void forwarding_free(Allocator *a, void *ptr) {
  Allocator *parent = a->parent;
  parent->free(parent, ptr);
}

}  // namespace

Allocator zlvallocator_plain = {&zlvallocator_plain, plain_malloc, plain_calloc, plain_memalign,
                                plain_realloc,       plain_free,   0,            nullptr,
                                nullptr};

Allocator *zlvallocator_default = &zlvallocator_plain;

void zlvallocator_init_default(Allocator *a) {
  a->self = a;
  a->malloc = counting_malloc;
  a->calloc = counting_calloc;
  a->memalign = counting_memalign;
  a->realloc = counting_realloc;
  a->free = plain_free;
  a->failures = 0;
  a->parent = nullptr;
  a->newest = nullptr;
}

void zlvallocator_init_forwarding(Allocator *a, Allocator *parent) {
  a->self = a;
  a->malloc = forwarding_malloc;
  a->calloc = forwarding_calloc;
  a->memalign = forwarding_memalign;
  a->realloc = forwarding_realloc;
  a->free = forwarding_free;
  a->failures = 0;
  a->parent = parent;
  a->newest = nullptr;
}

int32_t zlvallocator_take_failures(Allocator *a) {
  int32_t n = a->failures;
  a->failures = 0;
  return n;
}
