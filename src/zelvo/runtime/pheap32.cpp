// Indexed priority min-heap with 32-bit items, positions and counts.
#include "zelvo/runtime/pheap32.h"

#include "zelvo/runtime/pheap_impl.h"

using namespace pheap_detail;

namespace {

// Exposes the shared heap templates for 32-bit items, with one family of entry points for each tie
// rule. An insert first grows the arrays until the item number is a valid index, then stores the
// key and sifts the item up; rekey and remove find the item's slot through positions. A heap
// should keep to one tie rule, since each sift trusts the order left by the earlier ones.
int grow_for(ZLVENV *env, PHeap *h, int32_t item) {
  if (h->capacity == -1 || item < h->capacity) return 0;
  double want = static_cast<double>(item) * 1.2 + 1.0;
  int64_t cap = want >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(want);
  if (cap <= item) return 1001;
  return realloc_arrays<PHeap, int32_t>(env_alloc(env), h, cap);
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
  return create_heap<PHeap>(env, capacity, status);
}

void pheap_free(ZLVENV *env, PHeap **heap) { free_heap(env, heap); }

int pheap_resize(ZLVENV *env, PHeap *h, int32_t capacity) { return resize_heap(env, h, capacity); }

// Only the count is reset; keys and positions keep their old values.
void dheap_clear(PHeap *h) { h->count = 0; }

// The keys must already be filled in, indexed by item. Step k writes only slots 0 to k of items,
// so the entries still to be read stay intact.
void pheap_build(ZLVENV *, PHeap *h, int32_t count, int32_t *items, double *keys, int32_t *positions) {
  build_heap(h, count, items, keys, positions);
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

// Each unit of capacity costs 4 + 8 + 4 bytes, so capacity 100 gives 1600.
int64_t pheap_bytes(const PHeap *h) {
  if (h == nullptr || h->capacity < 0) return 0;
  return static_cast<int64_t>(h->capacity) * 16;
}

void pheap_export(const PHeap *h, PHeapPair *pairs, DetClock *clock) {
  export_heap<PHeap, int32_t>(h, pairs, clock);
}
