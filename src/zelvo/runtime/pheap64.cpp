// Indexed priority min-heap with 64-bit items, positions and counts.
#include "zelvo/runtime/pheap64.h"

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
int realloc_arrays(Allocator *a, PHeap64 *h, int64_t cap) {
  uint64_t ib = 0, kb = 0;
  if (!zlvsys_size_sum(&ib, 1, sizeof(int64_t), cap) ||
      !zlvsys_size_sum(&kb, 1, sizeof(double), cap))
    return 1001;
  if (ib == 0) ib = 1;
  if (kb == 0) kb = 1;
  auto *items = static_cast<int64_t *>(zlvsys_realloc(a, h->items, ib));
  if (items == nullptr) return 1001;
  h->items = items;
  auto *keys = static_cast<double *>(zlvsys_realloc(a, h->keys, kb));
  if (keys == nullptr) return 1001;
  h->keys = keys;
  auto *pos = static_cast<int64_t *>(zlvsys_realloc(a, h->positions, ib));
  if (pos == nullptr) return 1001;
  h->positions = pos;
  if (cap > h->capacity && h->capacity >= 0)
    std::memset(pos + h->capacity, 0, sizeof(int64_t) * static_cast<size_t>(cap - h->capacity));
  h->capacity = static_cast<int64_t>(cap);
  return 0;
}

int grow_for(ZLVENV *env, PHeap64 *h, int64_t item) {
  if (h->capacity == -1 || item < h->capacity) return 0;
  double want = static_cast<double>(item) * 1.2 + 1.0;
  constexpr int64_t kMaxCapacity = 2305843009213693949LL;
  if (want > static_cast<double>(kMaxCapacity)) return 1001;
  int64_t cap = static_cast<int64_t>(want);
  if (cap > kMaxCapacity || cap <= item) return 1001;
  return realloc_arrays(env_alloc(env), h, cap);
}

template <Rule R>
int insert(ZLVENV *env, PHeap64 *h, int64_t item, double key) {
  int st = grow_for(env, h, item);
  if (st != 0) return st;
  place<R>(h, item, key);
  return 0;
}

}  // namespace

PHeap64 *pheap64_create(ZLVENV *env, int64_t capacity, int *status) {
  Allocator *a = env_alloc(env);
  int st = 0;
  auto *h = static_cast<PHeap64 *>(zlvsys_calloc(a, 1, sizeof(PHeap64)));
  uint64_t ib = 0, kb = 0;
  if (h == nullptr || !zlvsys_size_sum(&ib, 1, sizeof(int64_t), capacity) ||
      !zlvsys_size_sum(&kb, 1, sizeof(double), capacity)) {
    st = 1001;
  } else {
    h->items = static_cast<int64_t *>(zlvsys_malloc(a, ib > 0 ? ib : 1));
    h->keys = static_cast<double *>(zlvsys_malloc(a, kb > 0 ? kb : 1));
    h->positions = static_cast<int64_t *>(zlvsys_calloc(a, 1, ib > 0 ? ib : 1));
    if (h->items == nullptr || h->keys == nullptr || h->positions == nullptr) st = 1001;
  }
  if (st != 0) {
    pheap64_free(env, &h);
  } else {
    h->capacity = capacity;
    h->count = 0;
    if (capacity > 0) h->items[0] = -1;
  }
  if (status != nullptr) *status = st;
  return h;
}

void pheap64_free(ZLVENV *env, PHeap64 **heap) {
  if (heap == nullptr || *heap == nullptr) return;
  Allocator *a = env_alloc(env);
  PHeap64 *h = *heap;
  if (h->capacity != -1) {
    zlvsys_free(a, &h->items);
    zlvsys_free(a, &h->keys);
    zlvsys_free(a, &h->positions);
  }
  zlvsys_free(a, heap);
}

int pheap64_resize(ZLVENV *env, PHeap64 *h, int64_t capacity) {
  if (h == nullptr) return 1004;
  if (h->capacity == -1 || capacity < 0) return 1003;  // caller arrays never move
  return realloc_arrays(env_alloc(env), h, capacity);
}

void pheap64_clear(PHeap64 *h) { h->count = 0; }

void pheap64_build(ZLVENV *, PHeap64 *h, int64_t count, int64_t *items, double *keys,
                 int64_t *positions) {
  h->items = items;
  h->keys = keys;
  h->positions = positions;
  h->capacity = -1;
  h->count = 0;
  for (int64_t k = 0; k < count; ++k) {
    int64_t item = items[k];
    place<Rule::Plain>(h, item, keys[item]);
  }
}

int pheap64_insert(ZLVENV *env, PHeap64 *h, int64_t item, double key) {
  return insert<Rule::Plain>(env, h, item, key);
}
void pheap64_rekey(PHeap64 *h, int64_t item, double key) { rekey<Rule::Plain>(h, item, key); }
void pheap64_remove(PHeap64 *h, int64_t item, double filler) {
  remove<Rule::Plain>(h, item, filler);
}
int pheap64_insert_rising(ZLVENV *env, PHeap64 *h, int64_t item, double key) {
  return insert<Rule::Rising>(env, h, item, key);
}
void pheap64_rekey_rising(PHeap64 *h, int64_t item, double key) {
  rekey<Rule::Rising>(h, item, key);
}
int pheap64_insert_lex(ZLVENV *env, PHeap64 *h, int64_t item, double key) {
  return insert<Rule::Lex>(env, h, item, key);
}
void pheap64_rekey_lex(PHeap64 *h, int64_t item, double key) { rekey<Rule::Lex>(h, item, key); }
void pheap64_remove_lex(PHeap64 *h, int64_t item, double filler) {
  remove<Rule::Lex>(h, item, filler);
}

int64_t pheap64_bytes(const PHeap64 *h) {
  if (h == nullptr || h->capacity < 0) return 0;
  return h->capacity * 24;
}

void pheap64_export(const PHeap64 *h, PHeapPair *pairs, DetClock *clock) {
  for (int64_t p = 0; p < h->count; ++p) {
    pairs[p].key = h->keys[h->items[p]];
    pairs[p].item = h->items[p];
  }
  if (h->count > 0) detclock_charge(clock, 3 * static_cast<uint64_t>(h->count));
}
