#include "zelvo/runtime/zlvsys.h"

#include <cstring>

#include "zelvo/runtime/envcore.h"

namespace {

constexpr size_t kAlign = 16;

// Places the payload at the first multiple of `align` strictly after raw and
// records the distance in the byte before it.
inline void *place(void *raw, size_t align) {
  uintptr_t r = reinterpret_cast<uintptr_t>(raw);
  size_t d = align - (r & (align - 1));
  unsigned char *payload = static_cast<unsigned char *>(raw) + d;
  payload[-1] = static_cast<unsigned char>(d);  // 128 fits; 256 is refused
  return payload;
}

inline void *raw_of(void *p) {
  unsigned char *payload = static_cast<unsigned char *>(p);
  return payload - payload[-1];
}

}  // namespace

void *zlvsys_malloc(Allocator *a, size_t len) {
  if (len > SIZE_MAX - kAlign) return nullptr;
  void *raw = a->malloc(a, len + kAlign);
  return raw != nullptr ? place(raw, kAlign) : nullptr;
}

void *zlvsys_calloc(Allocator *a, size_t n, size_t s) {
  if (s != 0 && n > (SIZE_MAX - kAlign) / s) return nullptr;
  void *raw = a->calloc(a, 1, n * s + kAlign);
  return raw != nullptr ? place(raw, kAlign) : nullptr;
}

void *zlvsys_realloc(Allocator *a, void *p, size_t len) {
  if (p == nullptr) return nullptr;
  unsigned char *payload = static_cast<unsigned char *>(p);
  size_t old_d = payload[-1];
  // A block from zlvsys_aligned_malloc may lie up to 128 bytes into its raw
  // allocation: ask for enough that the payload stays inside the new block.
  size_t gap = old_d > kAlign ? old_d : kAlign;
  if (len > SIZE_MAX - gap) return nullptr;
  unsigned char *q = static_cast<unsigned char *>(a->realloc(a, payload - old_d, len + gap));
  if (q == nullptr) return nullptr;
  size_t new_d = kAlign - (reinterpret_cast<uintptr_t>(q) & (kAlign - 1));
  // The allocator kept the bytes at their old distance from the raw start.
  if (new_d != old_d && len > 0) std::memmove(q + new_d, q + old_d, len);
  q[new_d - 1] = static_cast<unsigned char>(new_d);
  return q + new_d;
}

void *zlvsys_aligned_malloc(Allocator *a, size_t alignment, size_t len) {
  size_t align = alignment < kAlign ? kAlign : alignment;
  if (align > 128 || (align & (align - 1)) != 0) return nullptr;
  if (len > SIZE_MAX - align) return nullptr;
  void *raw = a->malloc(a, len + align);
  return raw != nullptr ? place(raw, align) : nullptr;
}

void zlvsys_free(Allocator *a, void **pp) {
  if (*pp == nullptr) return;
  a->free(a, raw_of(*pp));
  *pp = nullptr;
}

void zlvsys_free_nonnull(Allocator *a, void *p) {
  if (p != nullptr) a->free(a, raw_of(p));
}

int zlvsys_size_sum_pairs(uint64_t *total, int k, const uint64_t *pairs) {
  constexpr uint64_t kOnes = UINT64_MAX;
  if (*total == kOnes) return 0;
  uint64_t sum = 0;
  for (int i = 0; i < k; ++i) {
    uint64_t s = pairs[2 * i];
    uint64_t c = pairs[2 * i + 1];
    uint64_t part = 0;
    if (s != 0) {  // a zero element size contributes nothing
      if (c > (kOnes - 16) / s) {
        sum = kOnes;
        break;
      }
      part = (s * c + 15) & ~uint64_t{15};
    }
    if (part >= kOnes - sum) {
      sum = kOnes;
      break;
    }
    sum += part;
  }
  if (sum != kOnes && sum < kOnes - *total) {
    *total += sum;
    return 1;
  }
  *total = kOnes;
  return 0;
}

int zlvsys_int_array_copy_a(Allocator *a, int64_t **out, const int32_t *src, int64_t n) {
  *out = nullptr;
  if (n < 0) n = 0;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int64_t), n)) return 1001;
  int64_t *dst = static_cast<int64_t *>(zlvsys_malloc(a, bytes != 0 ? bytes : 1));
  if (dst == nullptr) return 1001;
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
  *out = dst;
  return 0;
}

int zlvsys_int_array_to_long_a(Allocator *a, int64_t **inout, const int32_t *src, int64_t m,
                               int64_t n, int alloc) {
  if (m < 0) return 0;
  if (alloc) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(int64_t), m)) return 1001;
    int64_t *p = static_cast<int64_t *>(zlvsys_malloc(a, bytes != 0 ? bytes : 1));
    if (p == nullptr) return 1001;
    *inout = p;
  }
  // Never write past the capacity of the array.
  if (n > m) n = m;
  int64_t *dst = *inout;
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
  return 0;
}

int zlvsys_long_array_to_int_a(Allocator *a, int64_t **inout, int32_t *dst, int64_t n) {
  const int64_t *src = *inout;
  int clamped = 0;
  for (int64_t i = 0; i < n; ++i) {
    int64_t v = src[i];
    if (v > INT32_MAX) {
      v = INT32_MAX;
      clamped = 1;
    } else if (v < INT32_MIN) {
      v = INT32_MIN;
      clamped = 1;
    }
    dst[i] = static_cast<int32_t>(v);
  }
  zlvsys_free(a, inout);
  return clamped ? 1810 : 0;
}

int zlvsys_long_to_int(int64_t v, int32_t *dst) {
  if (v > INT32_MAX) {
    *dst = INT32_MAX;
    return 1810;
  }
  if (v < INT32_MIN) {
    *dst = INT32_MIN;
    return 1810;
  }
  *dst = static_cast<int32_t>(v);
  return 0;
}

// ---- environment-taking forms ----

int zlvsys_int_array_copy(ZLVENV *env, int64_t **out, const int32_t *src, int64_t n) {
  return zlvsys_int_array_copy_a(envcore(env)->allocator, out, src, n);
}

int zlvsys_int_array_to_long(ZLVENV *env, int64_t **inout, const int32_t *src, int64_t m,
                             int64_t n, int alloc) {
  return zlvsys_int_array_to_long_a(envcore(env)->allocator, inout, src, m, n, alloc);
}

int zlvsys_long_array_to_int(ZLVENV *env, int64_t **inout, int32_t *dst, int64_t n) {
  return zlvsys_long_array_to_int_a(envcore(env)->allocator, inout, dst, n);
}

void zlvsys_free_raw(ZLVENV *env, void **pp) { zlvsys_free(envcore(env)->allocator, pp); }
