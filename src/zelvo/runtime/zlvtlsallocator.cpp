#include "zelvo/runtime/zlvtlsallocator.h"

#include <pthread.h>

int32_t tlsAllocatorKeyInitialized = 0;
const Allocator zlvtlsallocator_none = {};

namespace {
// The key is created once at library start-up. The value itself is kept in
// a thread_local so that reading it never depends on the key's state.
pthread_key_t tls_key;
thread_local Allocator *tls_current = nullptr;

// The malloc-like entries are called by outside libraries; on a thread
// where no allocator was installed they fall back to the process default
// instead of dereferencing null.
inline Allocator *current_or_default() { return tls_current != nullptr ? tls_current : zlvallocator_default; }
}  // namespace

int zlvtlsallocator_key_create() {
  tlsAllocatorKeyInitialized = 1;
  return pthread_key_create(&tls_key, nullptr);
}

void zlvtlsallocator_key_delete() {
  if (!tlsAllocatorKeyInitialized) return;
  tlsAllocatorKeyInitialized = 0;
  pthread_key_delete(tls_key);
}

Allocator *zlvtlsallocator_swap(Allocator *a) {
  Allocator *prev = tls_current;
  tls_current = a;
  return prev;
}

Allocator *zlvtlsallocator_get() { return tls_current; }

void zlvtlsallocator_restore(const Allocator *saved) {
  if (saved == &zlvtlsallocator_none) return;
  tls_current = const_cast<Allocator *>(saved);
}

void zlvtlsallocator_save(const Allocator **slot, Allocator *a) { *slot = zlvtlsallocator_swap(a); }

void zlvtlsallocator_restore_saved(const Allocator **slot) {
  zlvtlsallocator_restore(*slot);
  *slot = &zlvtlsallocator_none;
}

void *zlvtlsallocator_malloc(size_t size) {
  Allocator *a = current_or_default();
  return a->malloc(a, size);
}

void *zlvtlsallocator_calloc(size_t count, size_t size) {
  Allocator *a = current_or_default();
  return a->calloc(a, count, size);
}

void *zlvtlsallocator_memalign(size_t alignment, size_t size) {
  Allocator *a = current_or_default();
  return a->memalign(a, alignment, size);
}

void *zlvtlsallocator_realloc(void *ptr, size_t size) {
  Allocator *a = current_or_default();
  return a->realloc(a, ptr, size);
}

void zlvtlsallocator_free(void *ptr) {
  Allocator *a = current_or_default();
  a->free(a, ptr);
}
