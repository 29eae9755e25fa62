// First occurrence of an int32 value in an array, 16 entries per compare
// round where SSE2 is available. The factor kernel's row and column
// patterns are searched this way; long dense lines make the plain loop its
// main cost.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Offset of the first entry equal to v in a[0 .. n), or n when none.
inline int32_t intscan_find(const int32_t *a, int32_t n, int32_t v) {
  int32_t t = 0;
#if defined(__SSE2__)
  // An early hit is common: the first entries are compared one by one.
  const int32_t head = n < 16 ? n : 8;
  for (; t < head; ++t)
    if (a[t] == v) return t;
  if (t == n) return n;
  const __m128i key = _mm_set1_epi32(v);
  for (; t + 16 <= n; t += 16) {
    const __m128i c0 = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + t)), key);
    const __m128i c1 = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + t + 4)), key);
    const __m128i c2 = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + t + 8)), key);
    const __m128i c3 = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + t + 12)), key);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) != 0) break;
  }
  for (; t + 4 <= n; t += 4) {
    const int mask =
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + t)), key));
    if (mask != 0) return t + __builtin_ctz(static_cast<unsigned>(mask)) / 4;
  }
#endif
  for (; t < n; ++t)
    if (a[t] == v) return t;
  return n;
}
