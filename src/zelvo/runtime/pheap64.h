// Indexed priority min-heap of int64 items keyed by doubles; the same tie
// rules as the 32-bit heap.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/pheap32.h"

// Holds a heap in which items gives the order while keys and positions are indexed by item number.
// For every item in the heap, items[positions[item]] equals item, which lets rekey and remove
// reach it without a search. Item numbers must therefore be non-negative and appear at most once.
struct PHeap64 {
  int64_t *items;
  double *keys;
  // Set to -1 by a remove.
  int64_t *positions;
  int64_t count;
  int64_t capacity;  // -1: caller arrays that never grow
};

PHeap64 *pheap64_create(ZLVENV *env, int64_t capacity, int *status);
void pheap64_free(ZLVENV *env, PHeap64 **heap);
int pheap64_resize(ZLVENV *env, PHeap64 *heap, int64_t capacity);
void pheap64_clear(PHeap64 *heap);
void pheap64_build(ZLVENV *env, PHeap64 *heap, int64_t count, int64_t *items, double *keys,
                   int64_t *positions);
int pheap64_insert(ZLVENV *env, PHeap64 *heap, int64_t item, double key);
void pheap64_rekey(PHeap64 *heap, int64_t item, double key);
// The filler becomes the removed item's stored key, so later reads of keys[item] see it.
void pheap64_remove(PHeap64 *heap, int64_t item, double filler);
int pheap64_insert_rising(ZLVENV *env, PHeap64 *heap, int64_t item, double key);
void pheap64_rekey_rising(PHeap64 *heap, int64_t item, double key);
int pheap64_insert_lex(ZLVENV *env, PHeap64 *heap, int64_t item, double key);
void pheap64_rekey_lex(PHeap64 *heap, int64_t item, double key);
void pheap64_remove_lex(PHeap64 *heap, int64_t item, double filler);
int64_t pheap64_bytes(const PHeap64 *heap);
void pheap64_export(const PHeap64 *heap, PHeapPair *pairs, DetClock *clock);
