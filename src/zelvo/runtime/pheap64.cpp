// Indexed priority min-heap with 64-bit items, positions and counts.
#include "zelvo/runtime/pheap64.h"

#include "zelvo/runtime/pheap_impl.h"

using namespace pheap_detail;

namespace {

// Exposes the shared heap templates for 64-bit items, with growth limits suited to the wider
// index. An insert makes the item number a valid index before it stores the key and sifts; a
// failed growth returns 1001 and leaves the heap's contents as they were. Heaps built over caller
// arrays have capacity -1 and skip growth, so those arrays must already cover every item inserted
// later.
int grow_for(ZLVENV *env, PHeap64 *h, int64_t item) {
  if (h->capacity == -1 || item < h->capacity) return 0;
  double want = static_cast<double>(item) * 1.2 + 1.0;
  constexpr int64_t kMaxCapacity = 2305843009213693949LL;
  // This test comes before the cast because a double beyond the int64 range has no defined
  // conversion.
  if (want > static_cast<double>(kMaxCapacity)) return 1001;
  int64_t cap = static_cast<int64_t>(want);
  // As a double the limit rounds up to 2305843009213693952, so want can equal that, pass the test
  // above and still exceed the limit; the integer comparison catches it.
  if (cap > kMaxCapacity || cap <= item) return 1001;
  return realloc_arrays<PHeap64, int64_t>(env_alloc(env), h, cap);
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
  return create_heap<PHeap64>(env, capacity, status);
}

void pheap64_free(ZLVENV *env, PHeap64 **heap) { free_heap(env, heap); }

int pheap64_resize(ZLVENV *env, PHeap64 *h, int64_t capacity) { return resize_heap(env, h, capacity); }

void pheap64_clear(PHeap64 *h) { h->count = 0; }

void pheap64_build(ZLVENV *, PHeap64 *h, int64_t count, int64_t *items, double *keys, int64_t *positions) {
  build_heap(h, count, items, keys, positions);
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

// Caller arrays, marked by a negative capacity, count as 0 bytes.
int64_t pheap64_bytes(const PHeap64 *h) {
  if (h == nullptr || h->capacity < 0) return 0;
  return h->capacity * 24;
}

void pheap64_export(const PHeap64 *h, PHeapPair *pairs, DetClock *clock) {
  export_heap<PHeap64, int64_t>(h, pairs, clock);
}
