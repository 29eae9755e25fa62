// Deterministic in-place sorts with payload arrays, and binary searches over
// sorted record tables. Every sort charges its work to a tick counter.
#pragma once
#include <cstddef>
#include <cstdint>

struct DetClock;

// Single-key sorts: keys permuted in place, payload arrays moved with them.
// Payloads typed void* are moved as raw entries of the width the name gives
// (ptr = 8 bytes, byte = 1 byte).
void sort_int_asc(int64_t n, int32_t *keys, DetClock *clock);
void sort_int_desc(int64_t n, int32_t *keys, DetClock *clock);
void sort_long_asc(int64_t n, int64_t *keys, DetClock *clock);
void sort_dbl_asc(int64_t n, double *keys, DetClock *clock);
void sort_dbl_desc(int64_t n, double *keys, DetClock *clock);
void sort_int_int_asc(int64_t n, int32_t *keys, int32_t *p1, DetClock *clock);
void sort_int_int_desc(int64_t n, int32_t *keys, int32_t *p1, DetClock *clock);
void sort_int_dbl_asc(int64_t n, int32_t *keys, double *p1, DetClock *clock);
void sort_int_int_dbl_asc(int64_t n, int32_t *keys, int32_t *p1, double *p2, DetClock *clock);
void sort_int_ptr_byte_asc(int64_t n, int32_t *keys, void *p1, void *p2, DetClock *clock);
void sort_long_ptr_asc(int64_t n, int64_t *keys, void *p1, DetClock *clock);
void sort_long_2ptr_asc(int64_t n, int64_t *keys, void *p1, void *p2, DetClock *clock);
void sort_long_int_ptr_asc(int64_t n, int64_t *keys, int32_t *p1, void *p2, DetClock *clock);
void sort_dbl_int_asc(int64_t n, double *keys, int32_t *p1, DetClock *clock);
void sort_dbl_long_asc(int64_t n, double *keys, int64_t *p1, DetClock *clock);
void sort_dbl_dbl_asc(int64_t n, double *keys, double *p1, DetClock *clock);
void sort_dbl_int_int_asc(int64_t n, double *keys, int32_t *p1, int32_t *p2, DetClock *clock);
void sort_dbl_int_ptr_asc(int64_t n, double *keys, int32_t *p1, void *p2, DetClock *clock);
void sort_dbl_ptr_int_ptr_asc(int64_t n, double *keys, void *p1, int32_t *p2, void *p3,
                              DetClock *clock);
void sort_dbl_multi_asc(int64_t n, double *keys, int32_t *p1, int32_t *p2, double *p3,
                        DetClock *clock);
void sort_dbl_int_desc(int64_t n, double *keys, int32_t *p1, DetClock *clock);
void sort_dbl_long_desc(int64_t n, double *keys, int64_t *p1, DetClock *clock);
void sort_dbl_int_int_desc(int64_t n, double *keys, int32_t *p1, int32_t *p2, DetClock *clock);
void sort_dbl_int_dbl_desc(int64_t n, double *keys, int32_t *p1, double *p2, DetClock *clock);
void sort_dbl_ptr_int_desc(int64_t n, double *keys, void *p1, int32_t *p2, DetClock *clock);
void sort_dbl_2ptr_desc(int64_t n, double *keys, void *p1, void *p2, DetClock *clock);
void sort_dbl_int_3ptr_desc(int64_t n, double *keys, int32_t *p1, void *p2, void *p3, void *p4,
                            DetClock *clock);
void sort_dbl_4ptr_desc(int64_t n, double *keys, void *p1, void *p2, void *p3, void *p4,
                        DetClock *clock);

// Pair sorts: the first key decides, the second breaks ties; both ascending.
void sort_intpair_long_asc(int64_t n, int32_t *k1, int32_t *k2, int64_t *p1, DetClock *clock);
void sort_longpair_ptr_asc(int64_t n, int64_t *k1, int64_t *k2, void *p1, DetClock *clock);
void sort_intdbl_int_asc(int64_t n, int32_t *k1, double *k2, int32_t *p1, DetClock *clock);
void sort_dblpair_int_asc(int64_t n, double *k1, double *k2, int32_t *p1, DetClock *clock);

// Index sorts: the index array is permuted so that the keys it selects come
// out in order; the key array is only read.
void sort_idx_by_int_asc(int64_t n, const int32_t *keys, int32_t *idx, DetClock *clock);
void sort_idx_by_int_desc(int64_t n, const int32_t *keys, int32_t *idx, DetClock *clock);
void sort_idx_by_long_asc(int64_t n, const int64_t *keys, int32_t *idx, DetClock *clock);
void sort_idx_by_dbl_asc(int64_t n, const double *keys, int32_t *idx, DetClock *clock);
void sort_idx_by_dbl_desc(int64_t n, const double *keys, int32_t *idx, DetClock *clock);
// Keys are 80-bit extended reals, each in a 16-byte slot.
void sort_idx_by_ext_asc(int64_t n, const long double *keys, int32_t *idx, DetClock *clock);
void sort_lidx_by_int_asc(int64_t n, const int32_t *keys, int64_t *idx, DetClock *clock);
void sort_lidx_by_long_asc(int64_t n, const int64_t *keys, int64_t *idx, DetClock *clock);
void sort_lidx_by_dbl_asc(int64_t n, const double *keys, int64_t *idx, DetClock *clock);
void sort_lidx_by_dbl_desc(int64_t n, const double *keys, int64_t *idx, DetClock *clock);

// Record comparison: positive when a must come after b.
typedef int (*SortCompare)(const void *a, const void *b);

// Sorts n contiguous records of `size` bytes (size >= 1).
void sort_generic(void *base, int64_t n, size_t size, SortCompare cmp, DetClock *clock);
// Swaps two non-overlapping byte regions of length len.
void sort_swap_bytes(size_t len, void *a, void *b);

// Key comparison: negative when the key lies before the record, zero on a
// match, positive after.
typedef int (*SortKeyCompare)(const void *key, const void *record);

// Searches records lo..hi (inclusive); the matching record or null.
void *sort_bsearch(const void *key, const void *base, uint32_t lo, uint32_t hi, size_t size,
                   SortKeyCompare cmp);
// As sort_bsearch, giving the position; status 0 on a match, else 1200 and 0.
uint32_t sort_bsearch_index(const void *key, const void *base, uint32_t lo, uint32_t hi,
                            size_t size, SortKeyCompare cmp, int32_t *status);
