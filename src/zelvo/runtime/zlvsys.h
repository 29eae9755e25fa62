// Aligned allocation layer. Every block has a 16-byte aligned payload; the
// byte just before the payload holds its distance (1..alignment) from the
// raw allocation, so free can step back to the allocator's block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

// Asks the allocator for len + 16 bytes; null on failure.
void *zlvsys_malloc(Allocator *a, size_t len);
// Zero-filled block of n * s bytes; null on failure or when n * s overflows.
void *zlvsys_calloc(Allocator *a, size_t n, size_t s);
// Resizes a block keeping its contents; null p gives null. On failure the
// old block is unchanged.
void *zlvsys_realloc(Allocator *a, void *p, size_t len);
// Payload aligned to max(alignment, 16); alignment must be a power of two
// of at most 128, otherwise null.
void *zlvsys_aligned_malloc(Allocator *a, size_t alignment, size_t len);
// Frees the block *pp (if any) and clears *pp.
void zlvsys_free(Allocator *a, void **pp);
// Frees p if non-null; the caller's copy of the pointer is left alone.
void zlvsys_free_nonnull(Allocator *a, void *p);

// zlvsys_free(a, &ptr) for a pointer of any object type.
template <class T>
inline void zlvsys_free(Allocator *a, T **pp) {
  void *p = const_cast<void *>(static_cast<const void *>(*pp));
  zlvsys_free(a, &p);
  *pp = nullptr;
}

// Overflow-checked size sum over k (element size, element count) pairs
// given as an array of 2k values. Each product is rounded up to a multiple
// of 16 and added to *total. Returns 1 when the total is valid, 0 when it
// overflowed; the total is then all ones, and stays so (sticky).
int zlvsys_size_sum_pairs(uint64_t *total, int k, const uint64_t *pairs);

template <class T>
constexpr uint64_t zlvsys_size_arg(T v) {
  if constexpr (std::is_signed_v<T>) {
    if (v < 0) return UINT64_MAX;
  }
  return static_cast<uint64_t>(v);
}

// zlvsys_size_sum(&total, k, size1, count1, size2, count2, ...).
// Accepts any integer types; negative values count as overflow.
template <class Total, class... Ts>
inline int zlvsys_size_sum(Total *total, int k, Ts... args) {
  static_assert(std::is_integral_v<Total> && sizeof(Total) == 8, "total must be a 64-bit integer");
  static_assert(sizeof...(Ts) % 2 == 0, "size_sum takes (size, count) pairs");
  static_assert((std::is_integral_v<Ts> && ...), "size_sum takes integer pairs");
  uint64_t pairs[sizeof...(Ts) > 0 ? sizeof...(Ts) : 1] = {
      zlvsys_size_arg(args)...};
  if (k < 0 || 2 * static_cast<size_t>(k) > sizeof...(Ts)) {
    *total = static_cast<Total>(UINT64_MAX);
    return 0;
  }
  uint64_t t = static_cast<uint64_t>(*total);
  int ok = zlvsys_size_sum_pairs(&t, k, pairs);
  *total = static_cast<Total>(t);
  return ok;
}

// Takes the next array of count elements of size bytes from a block laid
// out with zlvsys_size_sum (each array rounded up to 16 bytes) and moves
// *at past it.
inline char *zlvsys_carve(char **at, uint64_t size, int64_t count) {
  char *p = *at;
  uint64_t b = 0;
  zlvsys_size_sum(&b, 1, size, count);
  *at += b;
  return p;
}

// Public-width array conversions (environment's allocator).
// Allocates 8n bytes (at least 1) and sign-extends n entries; 0 or 1001
// (*out null).
int zlvsys_int_array_copy(ZLVENV *env, int64_t **out, const int32_t *src, int64_t n);
// Nothing for m < 0. With alloc set allocates m entries (at least 1 byte)
// into *inout; then sign-extends the first n entries; 0 or 1001.
int zlvsys_int_array_to_long(ZLVENV *env, int64_t **inout, const int32_t *src, int64_t m,
                             int64_t n, int alloc);
// Narrows n entries with clamping into dst, then frees *inout and clears it;
// 1810 when any entry was clamped, else 0.
int zlvsys_long_array_to_int(ZLVENV *env, int64_t **inout, int32_t *dst, int64_t n);
// Stores v clamped to the int32 range; 1810 when it was clamped.
int zlvsys_long_to_int(int64_t v, int32_t *dst);
// zlvsys_free with the environment's allocator.
void zlvsys_free_raw(ZLVENV *env, void **pp);
template <class T>
inline void zlvsys_free_raw(ZLVENV *env, T **pp) {
  void *p = const_cast<void *>(static_cast<const void *>(*pp));
  zlvsys_free_raw(env, &p);
  *pp = nullptr;
}

// Allocator-taking forms of the conversions, used by the environment-taking
// ones and by code that holds an allocator only.
int zlvsys_int_array_copy_a(Allocator *a, int64_t **out, const int32_t *src, int64_t n);
int zlvsys_int_array_to_long_a(Allocator *a, int64_t **inout, const int32_t *src, int64_t m,
                               int64_t n, int alloc);
int zlvsys_long_array_to_int_a(Allocator *a, int64_t **inout, int32_t *dst, int64_t n);
