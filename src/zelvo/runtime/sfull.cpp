// Integer binary heaps. Ties in the sift-down choose the right child.
#include "zelvo/runtime/sfull.h"

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Keeps int32 values in array-based binary heaps, with one set of templates serving both min and
// max order through a flag. sfull_alloc sets the fixed size that pushes must stay within, and pop
// and replace need at least one value. A heap must be used with one order throughout, because each
// operation relies on the order the previous one left.
Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

template <bool Max>
inline bool better(int32_t a, int32_t b) {
  return Max ? a > b : a < b;
}

// Shifts parents into the hole and writes the value once at the end. Pushing 2 onto the min-heap
// [3, 5] moves 3 to slot 2 and gives [2, 5, 3].
template <bool Max>
inline void push(IntHeap *h, int32_t value) {
  int32_t *it = h->items;
  int32_t pos = h->count++;
  while (pos != 0) {
    int32_t parent = (pos + 1) / 2 - 1;
    if (!better<Max>(value, it[parent])) break;
    it[pos] = it[parent];
    pos = parent;
  }
  it[pos] = value;
}

template <bool Max>
inline void sift_down(IntHeap *h, int32_t v) {
  int32_t *it = h->items;
  int32_t n = h->count;
  int32_t pos = 0;
  for (;;) {
    int32_t l = 2 * pos + 1;
    if (l >= n) break;
    int32_t c = l;
    // The left child only when it is strictly better than the right one.
    if (l + 1 < n && !better<Max>(it[l], it[l + 1])) c = l + 1;
    if (!better<Max>(it[c], v)) break;
    it[pos] = it[c];
    pos = c;
  }
  it[pos] = v;
}

template <bool Max>
inline int32_t pop(IntHeap *h) {
  int32_t top = h->items[0];
  // Lowered before the sift so that the last value, which refills the root, is no longer seen as a
  // child.
  h->count -= 1;
  if (h->count > 0) sift_down<Max>(h, h->items[h->count]);
  return top;
}

}  // namespace

int sfull_alloc(ZLVENV *env, IntHeap *heap, int32_t capacity) {
  heap->capacity = 0;
  heap->count = 0;
  heap->items = nullptr;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), capacity)) return 1001;
  // Capacity 0 still asks for one byte, so null means failure only.
  heap->items = static_cast<int32_t *>(zlvsys_malloc(env_alloc(env), bytes > 0 ? bytes : 1));
  if (heap->items == nullptr) return 1001;
  heap->capacity = capacity;
  return 0;
}

void sfull_free(ZLVENV *env, IntHeap *heap) {
  heap->capacity = 0;
  heap->count = 0;
  zlvsys_free(env_alloc(env), &heap->items);
}

void heap_int_clear(IntHeap *heap) { heap->count = 0; }
void heap_int_push_min(IntHeap *heap, int32_t value) { push<false>(heap, value); }
int32_t heap_int_pop_min(IntHeap *heap) { return pop<false>(heap); }
void heap_int_push_max(IntHeap *heap, int32_t value) { push<true>(heap, value); }
int32_t heap_int_pop_max(IntHeap *heap) { return pop<true>(heap); }
// Drops the maximum and sifts the new value from the root, leaving the count unchanged: replacing
// with 5 turns [9, 7, 4] into [7, 5, 4].
void heap_int_replace_max(IntHeap *heap, int32_t value) { sift_down<true>(heap, value); }
