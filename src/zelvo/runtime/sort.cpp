// One sorting algorithm for the whole family: direct comparisons for up to
// three elements, Shell sort with halving gaps below 500 elements and a
// heap sort from 500 on. The comparison and swap order is fixed, so equal
// keys always come out in the same arrangement. Each member is its own
// instantiation with its comparisons and moves inlined.
#include "zelvo/runtime/sort.h"

#include <cstring>
#include <tuple>
#include <utility>

#include "zelvo/runtime/detmt.h"

namespace {

constexpr int64_t kHeapSortFrom = 500;

// after(x, y): x must come after y.  notbefore(x, y): x after y or equal.
// swap(p, q): exchanges positions p and q in every array.
template <class After, class NotBefore, class Swap>
inline void sift_down(int64_t k, int64_t last, After &after, NotBefore &notbefore, Swap &swap) {
  int64_t c = 2 * k;
  while (c <= last) {
    if (c != last && !after(c, c + 1)) c = c + 1;
    // Position 0 is its own first candidate; when it stays the candidate,
    // stop. A consistent order stops there anyway (x is not before x), but
    // NaN keys or a comparison that is negative for equal records would
    // swap position 0 with itself forever.
    if (c == k) return;
    if (notbefore(k, c)) return;
    swap(k, c);
    k = c;
    c = 2 * k;
  }
}

template <class After, class NotBefore, class Swap>
inline void sort_core(int64_t n, uint64_t work_per_elem, DetClock *clock, After after,
                      NotBefore notbefore, Swap swap) {
  if (n <= 1) return;
  if (n == 2) {
    if (after(0, 1)) swap(0, 1);
    return;
  }
  if (n == 3) {
    if (after(0, 1)) swap(0, 1);
    if (after(1, 2)) {
      swap(1, 2);
      if (after(0, 1)) swap(0, 1);
    }
    return;
  }
  if (n < kHeapSortFrom) {
    for (int64_t g = n / 2; g > 0; g /= 2) {
      for (int64_t i = g; i < n; ++i) {
        for (int64_t j = i - g; j >= 0 && after(j, j + g); j -= g) swap(j, j + g);
      }
    }
  } else {
    for (int64_t k = n / 2; k >= 0; --k) sift_down(k, n - 1, after, notbefore, swap);
    for (int64_t last = n - 1; last > 0;) {
      swap(0, last);
      --last;
      sift_down(0, last, after, notbefore, swap);
    }
  }
  detclock_charge(clock, work_per_elem * static_cast<uint64_t>(n));
}

template <class T>
inline void swap_at(T *a, int64_t p, int64_t q) {
  T t = a[p];
  a[p] = a[q];
  a[q] = t;
}

// Moves the payload arrays of one sort (each entry of type T).
template <class... Ps>
inline void swap_all(int64_t p, int64_t q, Ps *...arrays) {
  (swap_at(arrays, p, q), ...);
}

// The same algorithm on a policy that can hold one element aside: the
// element being inserted (Shell sort) or sifted (heap sort) stays in a
// temporary while the others move, instead of being swapped step by step.
// Every comparison is the one the swap form makes, in the same order, so
// the arrangement of equal keys is identical.
//   P::after(x, y), P::notbefore(x, y)     positions x and y
//   P::save(p)                             takes position p aside
//   P::saved_after(y), P::saved_notbefore(y), P::after_saved(x)
//   P::move(from, to), P::restore(to)
template <class P>
inline void sift_hole(P &pol, int64_t k, int64_t last) {
  // The element of position k is aside; k is a hole.
  int64_t c = 2 * k;
  if (k == 0) {
    // Position 0's first candidate is itself, so its only real child is 1.
    if (last < 1 || pol.saved_after(1) || pol.saved_notbefore(1)) {
      pol.restore(0);
      return;
    }
    pol.move(1, 0);
    k = 1;
    c = 2;
  }
  while (c <= last) {
    if (c != last && !pol.after(c, c + 1)) c = c + 1;
    if (pol.saved_notbefore(c)) break;
    pol.move(c, k);
    k = c;
    c = 2 * k;
  }
  pol.restore(k);
}

template <class P>
inline void sort_held(int64_t n, uint64_t work_per_elem, DetClock *clock, P &pol) {
  if (n <= 1) return;
  if (n == 2) {
    if (pol.after(0, 1)) pol.swap(0, 1);
    return;
  }
  if (n == 3) {
    if (pol.after(0, 1)) pol.swap(0, 1);
    if (pol.after(1, 2)) {
      pol.swap(1, 2);
      if (pol.after(0, 1)) pol.swap(0, 1);
    }
    return;
  }
  if (n < kHeapSortFrom) {
    for (int64_t g = n / 2; g > 0; g /= 2) {
      for (int64_t i = g; i < n; ++i) {
        int64_t j = i - g;
        if (!pol.after(j, i)) continue;
        pol.save(i);
        int64_t p = i;
        do {
          pol.move(j, p);
          p = j;
          j -= g;
        } while (j >= 0 && pol.after_saved(j));
        pol.restore(p);
      }
    }
  } else {
    for (int64_t k = n / 2; k >= 0; --k) {
      pol.save(k);
      sift_hole(pol, k, n - 1);
    }
    for (int64_t last = n - 1; last > 0;) {
      // Swap 0 and last, then sift the former last element down from 0.
      pol.save(last);
      pol.move(0, last);
      --last;
      sift_hole(pol, 0, last);
    }
  }
  detclock_charge(clock, work_per_elem * static_cast<uint64_t>(n));
}

// Key array with payload arrays; Desc selects the order.
template <bool Desc, class K, class... Ps>
struct KeyPolicy {
  K *keys;
  std::tuple<Ps *...> pay;
  K tk;
  std::tuple<Ps...> tp;

  static bool gt(const K &a, const K &b) { return Desc ? a < b : a > b; }
  static bool ge(const K &a, const K &b) { return Desc ? a <= b : a >= b; }
  bool after(int64_t x, int64_t y) const { return gt(keys[x], keys[y]); }
  bool saved_after(int64_t y) const { return gt(tk, keys[y]); }
  bool saved_notbefore(int64_t y) const { return ge(tk, keys[y]); }
  bool after_saved(int64_t x) const { return gt(keys[x], tk); }
  void swap(int64_t p, int64_t q) {
    swap_at(keys, p, q);
    std::apply([&](auto *...a) { (swap_at(a, p, q), ...); }, pay);
  }
  void save(int64_t p) {
    tk = keys[p];
    save_pay(p, std::index_sequence_for<Ps...>{});
  }
  void move(int64_t from, int64_t to) {
    keys[to] = keys[from];
    std::apply([&](auto *...a) { ((a[to] = a[from]), ...); }, pay);
  }
  void restore(int64_t to) {
    keys[to] = tk;
    restore_pay(to, std::index_sequence_for<Ps...>{});
  }
  template <size_t... I>
  void save_pay(int64_t p, std::index_sequence<I...>) {
    (void)p;
    ((std::get<I>(tp) = std::get<I>(pay)[p]), ...);
  }
  template <size_t... I>
  void restore_pay(int64_t p, std::index_sequence<I...>) {
    (void)p;
    ((std::get<I>(pay)[p] = std::get<I>(tp)), ...);
  }
};

template <bool Desc, class K, class... Ps>
inline void sort_keys(int64_t n, K *keys, DetClock *clock, Ps *...payload) {
  KeyPolicy<Desc, K, Ps...> pol{keys, {payload...}, K{}, {}};
  sort_held(n, 2, clock, pol);
}

// Index array over a read-only key array.
template <bool Desc, class K, class I>
struct IndexPolicy {
  const K *keys;
  I *idx;
  I ti;

  static bool gt(const K &a, const K &b) { return Desc ? a < b : a > b; }
  static bool ge(const K &a, const K &b) { return Desc ? a <= b : a >= b; }
  bool after(int64_t x, int64_t y) const { return gt(keys[idx[x]], keys[idx[y]]); }
  bool saved_after(int64_t y) const { return gt(keys[ti], keys[idx[y]]); }
  bool saved_notbefore(int64_t y) const { return ge(keys[ti], keys[idx[y]]); }
  bool after_saved(int64_t x) const { return gt(keys[idx[x]], keys[ti]); }
  void swap(int64_t p, int64_t q) { swap_at(idx, p, q); }
  void save(int64_t p) { ti = idx[p]; }
  void move(int64_t from, int64_t to) { idx[to] = idx[from]; }
  void restore(int64_t to) { idx[to] = ti; }
};

template <class K1, class K2, class P>
inline void sort_pair(int64_t n, K1 *k1, K2 *k2, P *payload, DetClock *clock) {
  auto after = [=](int64_t x, int64_t y) {
    return k1[x] > k1[y] || (k1[x] == k1[y] && k2[x] > k2[y]);
  };
  auto notbefore = [=](int64_t x, int64_t y) {
    return k1[x] > k1[y] || (k1[x] == k1[y] && k2[x] >= k2[y]);
  };
  auto swap = [=](int64_t p, int64_t q) { swap_all(p, q, k1, k2, payload); };
  sort_core(n, 2, clock, after, notbefore, swap);
}

template <bool Desc, class K, class I>
inline void sort_index(int64_t n, const K *keys, I *idx, DetClock *clock) {
  IndexPolicy<Desc, K, I> pol{keys, idx, I{}};
  sort_held(n, 4, clock, pol);
}

// Raw payload entries of 8 and 1 bytes.
inline uint64_t *w8(void *p) { return static_cast<uint64_t *>(p); }
inline uint8_t *w1(void *p) { return static_cast<uint8_t *>(p); }

template <class W>
inline void sort_records(void *base, int64_t n, SortCompare cmp, DetClock *clock) {
  W *r = static_cast<W *>(base);
  auto after = [=](int64_t x, int64_t y) { return cmp(r + x, r + y) > 0; };
  auto notbefore = [=](int64_t x, int64_t y) { return cmp(r + x, r + y) >= 0; };
  auto swap = [=](int64_t p, int64_t q) {
    W t;
    std::memcpy(&t, r + p, sizeof(W));
    std::memcpy(r + p, r + q, sizeof(W));
    std::memcpy(r + q, &t, sizeof(W));
  };
  sort_core(n, 2, clock, after, notbefore, swap);
}

}  // namespace

void sort_int_asc(int64_t n, int32_t *k, DetClock *c) { sort_keys<false>(n, k, c); }
void sort_int_desc(int64_t n, int32_t *k, DetClock *c) { sort_keys<true>(n, k, c); }
void sort_long_asc(int64_t n, int64_t *k, DetClock *c) { sort_keys<false>(n, k, c); }
void sort_dbl_asc(int64_t n, double *k, DetClock *c) { sort_keys<false>(n, k, c); }
void sort_dbl_desc(int64_t n, double *k, DetClock *c) { sort_keys<true>(n, k, c); }
void sort_int_int_asc(int64_t n, int32_t *k, int32_t *p1, DetClock *c) {
  sort_keys<false>(n, k, c, p1);
}
void sort_int_int_desc(int64_t n, int32_t *k, int32_t *p1, DetClock *c) {
  sort_keys<true>(n, k, c, p1);
}
void sort_int_dbl_asc(int64_t n, int32_t *k, double *p1, DetClock *c) {
  sort_keys<false>(n, k, c, p1);
}
void sort_int_int_dbl_asc(int64_t n, int32_t *k, int32_t *p1, double *p2, DetClock *c) {
  sort_keys<false>(n, k, c, p1, p2);
}
void sort_int_ptr_byte_asc(int64_t n, int32_t *k, void *p1, void *p2, DetClock *c) {
  sort_keys<false>(n, k, c, w8(p1), w1(p2));
}
void sort_long_ptr_asc(int64_t n, int64_t *k, void *p1, DetClock *c) {
  sort_keys<false>(n, k, c, w8(p1));
}
void sort_long_2ptr_asc(int64_t n, int64_t *k, void *p1, void *p2, DetClock *c) {
  sort_keys<false>(n, k, c, w8(p1), w8(p2));
}
void sort_long_int_ptr_asc(int64_t n, int64_t *k, int32_t *p1, void *p2, DetClock *c) {
  sort_keys<false>(n, k, c, p1, w8(p2));
}
void sort_dbl_int_asc(int64_t n, double *k, int32_t *p1, DetClock *c) {
  sort_keys<false>(n, k, c, p1);
}
void sort_dbl_long_asc(int64_t n, double *k, int64_t *p1, DetClock *c) {
  sort_keys<false>(n, k, c, p1);
}
void sort_dbl_dbl_asc(int64_t n, double *k, double *p1, DetClock *c) {
  sort_keys<false>(n, k, c, p1);
}
void sort_dbl_int_int_asc(int64_t n, double *k, int32_t *p1, int32_t *p2, DetClock *c) {
  sort_keys<false>(n, k, c, p1, p2);
}
void sort_dbl_int_ptr_asc(int64_t n, double *k, int32_t *p1, void *p2, DetClock *c) {
  sort_keys<false>(n, k, c, p1, w8(p2));
}
void sort_dbl_ptr_int_ptr_asc(int64_t n, double *k, void *p1, int32_t *p2, void *p3,
                              DetClock *c) {
  sort_keys<false>(n, k, c, w8(p1), p2, w8(p3));
}
void sort_dbl_multi_asc(int64_t n, double *k, int32_t *p1, int32_t *p2, double *p3,
                        DetClock *c) {
  sort_keys<false>(n, k, c, p1, p2, p3);
}
void sort_dbl_int_desc(int64_t n, double *k, int32_t *p1, DetClock *c) {
  sort_keys<true>(n, k, c, p1);
}
void sort_dbl_long_desc(int64_t n, double *k, int64_t *p1, DetClock *c) {
  sort_keys<true>(n, k, c, p1);
}
void sort_dbl_int_int_desc(int64_t n, double *k, int32_t *p1, int32_t *p2, DetClock *c) {
  sort_keys<true>(n, k, c, p1, p2);
}
void sort_dbl_int_dbl_desc(int64_t n, double *k, int32_t *p1, double *p2, DetClock *c) {
  sort_keys<true>(n, k, c, p1, p2);
}
void sort_dbl_ptr_int_desc(int64_t n, double *k, void *p1, int32_t *p2, DetClock *c) {
  sort_keys<true>(n, k, c, w8(p1), p2);
}
void sort_dbl_2ptr_desc(int64_t n, double *k, void *p1, void *p2, DetClock *c) {
  sort_keys<true>(n, k, c, w8(p1), w8(p2));
}
void sort_dbl_int_3ptr_desc(int64_t n, double *k, int32_t *p1, void *p2, void *p3, void *p4,
                            DetClock *c) {
  sort_keys<true>(n, k, c, p1, w8(p2), w8(p3), w8(p4));
}
void sort_dbl_4ptr_desc(int64_t n, double *k, void *p1, void *p2, void *p3, void *p4,
                        DetClock *c) {
  sort_keys<true>(n, k, c, w8(p1), w8(p2), w8(p3), w8(p4));
}

void sort_intpair_long_asc(int64_t n, int32_t *k1, int32_t *k2, int64_t *p1, DetClock *c) {
  sort_pair(n, k1, k2, p1, c);
}
void sort_longpair_ptr_asc(int64_t n, int64_t *k1, int64_t *k2, void *p1, DetClock *c) {
  sort_pair(n, k1, k2, w8(p1), c);
}
void sort_intdbl_int_asc(int64_t n, int32_t *k1, double *k2, int32_t *p1, DetClock *c) {
  sort_pair(n, k1, k2, p1, c);
}
void sort_dblpair_int_asc(int64_t n, double *k1, double *k2, int32_t *p1, DetClock *c) {
  sort_pair(n, k1, k2, p1, c);
}

void sort_idx_by_int_asc(int64_t n, const int32_t *k, int32_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_idx_by_int_desc(int64_t n, const int32_t *k, int32_t *i, DetClock *c) {
  sort_index<true>(n, k, i, c);
}
void sort_idx_by_long_asc(int64_t n, const int64_t *k, int32_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_idx_by_dbl_asc(int64_t n, const double *k, int32_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_idx_by_dbl_desc(int64_t n, const double *k, int32_t *i, DetClock *c) {
  sort_index<true>(n, k, i, c);
}
void sort_idx_by_ext_asc(int64_t n, const long double *k, int32_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_lidx_by_int_asc(int64_t n, const int32_t *k, int64_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_lidx_by_long_asc(int64_t n, const int64_t *k, int64_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_lidx_by_dbl_asc(int64_t n, const double *k, int64_t *i, DetClock *c) {
  sort_index<false>(n, k, i, c);
}
void sort_lidx_by_dbl_desc(int64_t n, const double *k, int64_t *i, DetClock *c) {
  sort_index<true>(n, k, i, c);
}

void sort_swap_bytes(size_t len, void *a, void *b) {
  unsigned char *x = static_cast<unsigned char *>(a);
  unsigned char *y = static_cast<unsigned char *>(b);
  unsigned char tmp[64];
  while (len > 0) {
    size_t m = len < sizeof tmp ? len : sizeof tmp;
    std::memcpy(tmp, x, m);
    std::memcpy(x, y, m);
    std::memcpy(y, tmp, m);
    x += m;
    y += m;
    len -= m;
  }
}

void sort_generic(void *base, int64_t n, size_t size, SortCompare cmp, DetClock *clock) {
  switch (size) {
    case 1: sort_records<uint8_t>(base, n, cmp, clock); return;
    case 2: sort_records<uint16_t>(base, n, cmp, clock); return;
    case 4: sort_records<uint32_t>(base, n, cmp, clock); return;
    case 8: sort_records<uint64_t>(base, n, cmp, clock); return;
    default: break;
  }
  char *r = static_cast<char *>(base);
  auto rec = [=](int64_t x) { return r + static_cast<size_t>(x) * size; };
  auto after = [=](int64_t x, int64_t y) { return cmp(rec(x), rec(y)) > 0; };
  auto notbefore = [=](int64_t x, int64_t y) { return cmp(rec(x), rec(y)) >= 0; };
  auto swap = [=](int64_t p, int64_t q) { sort_swap_bytes(size, rec(p), rec(q)); };
  sort_core(n, 2, clock, after, notbefore, swap);
}

namespace {

// Shared loop of both searches: position of a match, or -1.
int64_t bsearch_pos(const void *key, const void *base, uint32_t lo, uint32_t hi, size_t size,
                    SortKeyCompare cmp) {
  const char *b = static_cast<const char *>(base);
  while (hi >= lo) {
    uint32_t mid = lo + (hi - lo) / 2;
    int r = cmp(key, b + size * mid);
    if (r == 0) return mid;
    if (r < 0) {
      if (mid == 0) return -1;
      hi = mid - 1;
    } else {
      // lo = mid + 1 would wrap to 0 and restart the search over the range.
      if (mid == UINT32_MAX) return -1;
      lo = mid + 1;
    }
  }
  return -1;
}

}  // namespace

void *sort_bsearch(const void *key, const void *base, uint32_t lo, uint32_t hi, size_t size,
                   SortKeyCompare cmp) {
  int64_t p = bsearch_pos(key, base, lo, hi, size, cmp);
  if (p < 0) return nullptr;
  return const_cast<char *>(static_cast<const char *>(base)) + size * static_cast<size_t>(p);
}

uint32_t sort_bsearch_index(const void *key, const void *base, uint32_t lo, uint32_t hi,
                            size_t size, SortKeyCompare cmp, int32_t *status) {
  int64_t p = bsearch_pos(key, base, lo, hi, size, cmp);
  if (p < 0) {
    *status = 1200;
    return 0;
  }
  *status = 0;
  return static_cast<uint32_t>(p);
}
