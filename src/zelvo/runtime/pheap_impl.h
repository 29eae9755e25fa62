// Storage of the indexed heaps, shared by the 32-bit and 64-bit forms: the
// three arrays, their growth, creation, freeing, building over caller
// arrays and export. Included only by the two heap sources.
#pragma once
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/pheap32.h"
#include "zelvo/runtime/zlvsys.h"

namespace pheap_detail {

inline Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

// Reallocates the three arrays to cap items; the capacity changes only when
// all three succeed.
template <class H, class I>
int realloc_arrays(Allocator *a, H *h, int64_t cap) {
  uint64_t ib = 0, kb = 0;
  if (!zlvsys_size_sum(&ib, 1, sizeof(I), cap) || !zlvsys_size_sum(&kb, 1, sizeof(double), cap))
    return 1001;
  if (ib == 0) ib = 1;
  if (kb == 0) kb = 1;
  auto *items = static_cast<I *>(zlvsys_realloc(a, h->items, ib));
  if (items == nullptr) return 1001;
  h->items = items;
  auto *keys = static_cast<double *>(zlvsys_realloc(a, h->keys, kb));
  if (keys == nullptr) return 1001;
  h->keys = keys;
  auto *pos = static_cast<I *>(zlvsys_realloc(a, h->positions, ib));
  if (pos == nullptr) return 1001;
  h->positions = pos;
  if (cap > h->capacity && h->capacity >= 0)
    std::memset(pos + h->capacity, 0, sizeof(I) * static_cast<size_t>(cap - h->capacity));
  h->capacity = static_cast<I>(cap);
  return 0;
}

template <class H>
void free_heap(ZLVENV *env, H **heap) {
  if (heap == nullptr || *heap == nullptr) return;
  Allocator *a = env_alloc(env);
  H *h = *heap;
  if (h->capacity != -1) {
    zlvsys_free(a, &h->items);
    zlvsys_free(a, &h->keys);
    zlvsys_free(a, &h->positions);
  }
  zlvsys_free(a, heap);
}

template <class H, class I>
H *create_heap(ZLVENV *env, I capacity, int *status) {
  Allocator *a = env_alloc(env);
  int st = 0;
  auto *h = static_cast<H *>(zlvsys_calloc(a, 1, sizeof(H)));
  uint64_t ib = 0, kb = 0;
  if (h == nullptr || !zlvsys_size_sum(&ib, 1, sizeof(I), capacity) ||
      !zlvsys_size_sum(&kb, 1, sizeof(double), capacity)) {
    st = 1001;
  } else {
    h->items = static_cast<I *>(zlvsys_malloc(a, ib > 0 ? ib : 1));
    h->keys = static_cast<double *>(zlvsys_malloc(a, kb > 0 ? kb : 1));
    h->positions = static_cast<I *>(zlvsys_calloc(a, 1, ib > 0 ? ib : 1));
    if (h->items == nullptr || h->keys == nullptr || h->positions == nullptr) st = 1001;
  }
  if (st != 0) {
    free_heap(env, &h);
  } else {
    h->capacity = capacity;
    h->count = 0;
    if (capacity > 0) h->items[0] = -1;
  }
  if (status != nullptr) *status = st;
  return h;
}

template <class H, class I>
int resize_heap(ZLVENV *env, H *h, I capacity) {
  if (h == nullptr) return 1004;
  if (h->capacity == -1 || capacity < 0) return 1003;  // caller arrays never move
  return realloc_arrays<H, I>(env_alloc(env), h, capacity);
}

// A heap over caller arrays, which it never grows or frees.
template <class H, class I>
void build_heap(H *h, I count, I *items, double *keys, I *positions) {
  h->items = items;
  h->keys = keys;
  h->positions = positions;
  h->capacity = -1;
  h->count = 0;
  for (I k = 0; k < count; ++k) {
    I item = items[k];
    place<Rule::Plain>(h, item, keys[item]);
  }
}

template <class H, class I>
void export_heap(const H *h, PHeapPair *pairs, DetClock *clock) {
  for (I p = 0; p < h->count; ++p) {
    pairs[p].key = h->keys[h->items[p]];
    pairs[p].item = h->items[p];
  }
  if (h->count > 0) detclock_charge(clock, 3 * static_cast<uint64_t>(h->count));
}

}  // namespace pheap_detail
