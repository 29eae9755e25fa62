// Integer binary heaps over bare int32 values, as a min-heap or a max-heap
// over the same record. Push does not check the capacity.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct IntHeap {
  int32_t capacity;
  int32_t count;
  int32_t *items;
};

// Allocates the items; 0 or 1001 (capacity and count then 0).
int sfull_alloc(ZLVENV *env, IntHeap *heap, int32_t capacity);
void sfull_free(ZLVENV *env, IntHeap *heap);

void heap_int_clear(IntHeap *heap);
void heap_int_push_min(IntHeap *heap, int32_t value);
int32_t heap_int_pop_min(IntHeap *heap);
void heap_int_push_max(IntHeap *heap, int32_t value);
int32_t heap_int_pop_max(IntHeap *heap);
// Replaces the largest value and restores max order.
void heap_int_replace_max(IntHeap *heap, int32_t value);
