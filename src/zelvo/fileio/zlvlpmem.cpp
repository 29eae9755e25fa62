// Reader memory wrappers and the store growth rule.
#include "zelvo/fileio/zlvlpmem.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

// Gives the LP readers short-lived strings and token values through an allocator's own slots, and
// resizes the longer-lived store arrays through the environment's allocator. A growing store asks
// for its next capacity first, then resizes its arrays one by one. Zero sizes are raised to one
// byte or element, so a null result can be taken as failure.
void *zlvlpmem_alloc(Allocator *a, size_t size) {
  return a != nullptr ? a->malloc(a, size > 0 ? size : 1) : nullptr;
}

void *zlvlpmem_realloc(Allocator *a, void *p, size_t size) {
  return a != nullptr ? a->realloc(a, p, size > 0 ? size : 1) : nullptr;
}

void zlvlpmem_free(Allocator *a, void *p) {
  if (a != nullptr && p != nullptr) a->free(a, p);
}

char *zlvlpmem_strndup(Allocator *a, const char *text, size_t n) {
  // With n at SIZE_MAX the n + 1 below would wrap to 0.
  if (text == nullptr || n == SIZE_MAX) return nullptr;
  char *p = static_cast<char *>(zlvlpmem_alloc(a, n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, text, n);
  p[n] = 0;
  return p;
}

char *zlvlpmem_strdup(Allocator *a, const char *text) {
  return text != nullptr ? zlvlpmem_strndup(a, text, std::strlen(text)) : nullptr;
}

int zlvlpmem_next_capacity(int64_t capacity, int64_t limit, int64_t *next) {
  // Capacity 100 becomes 220, and 220 becomes 364.
  const double want = 1.2 * static_cast<double>(capacity) + 100.0;
  // The limit is compared in double precision before the cast, so an out-of-range value is never
  // converted.
  int64_t n = want >= static_cast<double>(limit) ? limit : static_cast<int64_t>(want);
  if (n <= capacity) return 1012;
  *next = n;
  return 0;
}

int zlvlpmem_resize(ZLVENV *env, void **array, size_t elem_size, int64_t old_count,
                    int64_t new_count, int zero_fill) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, elem_size, new_count > 0 ? new_count : 1)) return 1012;
  void *p = *array == nullptr ? zlvsys_malloc(env->allocator, bytes)
                              : zlvsys_realloc(env->allocator, *array, bytes);
  if (p == nullptr) return 1001;
  if (zero_fill && new_count > old_count) {
    // Only the added tail is cleared; the old elements keep their values.
    const int64_t from = old_count > 0 ? old_count : 0;
    std::memset(static_cast<char *>(p) + from * static_cast<int64_t>(elem_size), 0,
                static_cast<size_t>(new_count - from) * elem_size);
  }
  *array = p;
  return 0;
}
