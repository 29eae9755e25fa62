// The calling thread's current allocator, for outside libraries that only
// know malloc-like entry points.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo/runtime/zlvallocator.h"

extern int32_t tlsAllocatorKeyInitialized;
// All-zero record whose address in a saved-allocator slot means "nothing
// saved".
extern const Allocator zlvtlsallocator_none;

// Creates the thread-specific key (no destructor); nonzero on failure.
int zlvtlsallocator_key_create();
// Deletes the key if it was created; otherwise does nothing.
void zlvtlsallocator_key_delete();
// Makes a the current allocator and returns the previous one (or null).
Allocator *zlvtlsallocator_swap(Allocator *a);
Allocator *zlvtlsallocator_get();
// Makes saved current unless it is &zlvtlsallocator_none.
void zlvtlsallocator_restore(const Allocator *saved);
// *slot = zlvtlsallocator_swap(a).
void zlvtlsallocator_save(const Allocator **slot, Allocator *a);
// Restores *slot and sets it to &zlvtlsallocator_none.
void zlvtlsallocator_restore_saved(const Allocator **slot);

// Plain blocks of the current allocator (no 16-byte offset). A current
// allocator should be installed on the calling thread; without one they use
// zlvallocator_default.
void *zlvtlsallocator_malloc(size_t size);
void *zlvtlsallocator_calloc(size_t count, size_t size);
void *zlvtlsallocator_memalign(size_t alignment, size_t size);
void *zlvtlsallocator_realloc(void *ptr, size_t size);
void zlvtlsallocator_free(void *ptr);
