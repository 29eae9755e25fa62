// Indexed priority min-heap with 32-bit items, positions and counts.
#include "zelvo/runtime/pheap32.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace pheap_detail;

namespace {

Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Reallocates the three arrays to cap items; the capacity changes only when
// all three succeed.
int realloc_arrays(Allocator *a, PHeap *h, int64_t cap) {
  uint64_t ib = 0, kb = 0;
  if (!zlvsys_size_sum(&ib, 1, sizeof(int32_t), cap) ||
      !zlvsys_size_sum(&kb, 1, sizeof(double), cap))
    return 1001;
  if (ib == 0) ib = 1;
  if (kb == 0) kb = 1;
  auto *items = static_cast<int32_t *>(zlvsys_realloc(a, h->items, ib));
  if (items == nullptr) return 1001;
  h->items = items;
  auto *keys = static_cast<double *>(zlvsys_realloc(a, h->keys, kb));
  if (keys == nullptr) return 1001;
  h->keys = keys;
  auto *pos = static_cast<int32_t *>(zlvsys_realloc(a, h->positions, ib));
  if (pos == nullptr) return 1001;
  h->positions = pos;
  if (cap > h->capacity && h->capacity >= 0)
    std::memset(pos + h->capacity, 0, sizeof(int32_t) * static_cast<size_t>(cap - h->capacity));
  h->capacity = static_cast<int32_t>(cap);
  return 0;
}

int grow_for(ZLVENV *env, PHeap *h, int32_t item) {
  if (h->capacity == -1 || item < h->capacity) return 0;
  double want = static_cast<double>(item) * 1.2 + 1.0;
  int64_t cap = want >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(want);
  if (cap <= item) return 1001;
  return realloc_arrays(env_alloc(env), h, cap);
}

template <Rule R>
int insert(ZLVENV *env, PHeap *h, int32_t item, double key) {
  int st = grow_for(env, h, item);
  if (st != 0) return st;
  place<R>(h, item, key);
  return 0;
}

}  // namespace

PHeap *pheap_create(ZLVENV *env, int32_t capacity, int *status) {
  Allocator *a = env_alloc(env);
  int st = 0;
  auto *h = static_cast<PHeap *>(zlvsys_calloc(a, 1, sizeof(PHeap)));
  uint64_t ib = 0, kb = 0;
  if (h == nullptr || !zlvsys_size_sum(&ib, 1, sizeof(int32_t), capacity) ||
      !zlvsys_size_sum(&kb, 1, sizeof(double), capacity)) {
    st = 1001;
  } else {
    h->items = static_cast<int32_t *>(zlvsys_malloc(a, ib > 0 ? ib : 1));
    h->keys = static_cast<double *>(zlvsys_malloc(a, kb > 0 ? kb : 1));
    h->positions = static_cast<int32_t *>(zlvsys_calloc(a, 1, ib > 0 ? ib : 1));
    if (h->items == nullptr || h->keys == nullptr || h->positions == nullptr) st = 1001;
  }
  if (st != 0) {
    pheap_free(env, &h);
  } else {
    h->capacity = capacity;
    h->count = 0;
    if (capacity > 0) h->items[0] = -1;
  }
  if (status != nullptr) *status = st;
  return h;
}

void pheap_free(ZLVENV *env, PHeap **heap) {
  if (heap == nullptr || *heap == nullptr) return;
  Allocator *a = env_alloc(env);
  PHeap *h = *heap;
  if (h->capacity != -1) {
    zlvsys_free(a, &h->items);
    zlvsys_free(a, &h->keys);
    zlvsys_free(a, &h->positions);
  }
  zlvsys_free(a, heap);
}

int pheap_resize(ZLVENV *env, PHeap *h, int32_t capacity) {
  if (h == nullptr) return 1004;
  if (h->capacity == -1 || capacity < 0) return 1003;  // caller arrays never move
  return realloc_arrays(env_alloc(env), h, capacity);
}

void dheap_clear(PHeap *h) { h->count = 0; }

void pheap_build(ZLVENV *, PHeap *h, int32_t count, int32_t *items, double *keys,
                 int32_t *positions) {
  h->items = items;
  h->keys = keys;
  h->positions = positions;
  h->capacity = -1;
  h->count = 0;
  for (int32_t k = 0; k < count; ++k) {
    int32_t item = items[k];
    place<Rule::Plain>(h, item, keys[item]);
  }
}

int pheap_insert(ZLVENV *env, PHeap *h, int32_t item, double key) {
  return insert<Rule::Plain>(env, h, item, key);
}
void pheap_rekey(PHeap *h, int32_t item, double key) { rekey<Rule::Plain>(h, item, key); }
void pheap_remove(PHeap *h, int32_t item, double filler) {
  remove<Rule::Plain>(h, item, filler);
}
int pheap_insert_rising(ZLVENV *env, PHeap *h, int32_t item, double key) {
  return insert<Rule::Rising>(env, h, item, key);
}
void pheap_rekey_rising(PHeap *h, int32_t item, double key) {
  rekey<Rule::Rising>(h, item, key);
}
int pheap_insert_lex(ZLVENV *env, PHeap *h, int32_t item, double key) {
  return insert<Rule::Lex>(env, h, item, key);
}
void pheap_rekey_lex(PHeap *h, int32_t item, double key) { rekey<Rule::Lex>(h, item, key); }
void pheap_remove_lex(PHeap *h, int32_t item, double filler) {
  remove<Rule::Lex>(h, item, filler);
}

int64_t pheap_bytes(const PHeap *h) {
  if (h == nullptr || h->capacity < 0) return 0;
  return static_cast<int64_t>(h->capacity) * 16;
}

void pheap_export(const PHeap *h, PHeapPair *pairs, DetClock *clock) {
  for (int32_t p = 0; p < h->count; ++p) {
    pairs[p].key = h->keys[h->items[p]];
    pairs[p].item = h->items[p];
  }
  if (h->count > 0) detclock_charge(clock, 3 * static_cast<uint64_t>(h->count));
}
