// Indexed priority min-heap of int32 items keyed by doubles, with three
// tie rules: plain (equal keys stay below), rising (equal keys rise) and
// lexicographic (key, then item number).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct PHeap {
  int32_t *items;      // heap order; items[0] has the smallest key
  double *keys;        // indexed by item
  int32_t *positions;  // indexed by item; -1 after removal
  int32_t count;
  int32_t capacity;    // -1: caller arrays that never grow
};

// One (key, item) pair of an export.
struct PHeapPair {
  double key;
  int64_t item;
};

PHeap *pheap_create(ZLVENV *env, int32_t capacity, int *status);
void pheap_free(ZLVENV *env, PHeap **heap);
int pheap_resize(ZLVENV *env, PHeap *heap, int32_t capacity);
void dheap_clear(PHeap *heap);
void pheap_build(ZLVENV *env, PHeap *heap, int32_t count, int32_t *items, double *keys,
                 int32_t *positions);
int pheap_insert(ZLVENV *env, PHeap *heap, int32_t item, double key);
void pheap_rekey(PHeap *heap, int32_t item, double key);
void pheap_remove(PHeap *heap, int32_t item, double filler);
int pheap_insert_rising(ZLVENV *env, PHeap *heap, int32_t item, double key);
void pheap_rekey_rising(PHeap *heap, int32_t item, double key);
int pheap_insert_lex(ZLVENV *env, PHeap *heap, int32_t item, double key);
void pheap_rekey_lex(PHeap *heap, int32_t item, double key);
void pheap_remove_lex(PHeap *heap, int32_t item, double filler);
int64_t pheap_bytes(const PHeap *heap);
void pheap_export(const PHeap *heap, PHeapPair *pairs, DetClock *clock);

// ---- shared core of the 32-bit and 64-bit heaps ----
namespace pheap_detail {

enum class Rule { Plain, Rising, Lex };

template <Rule R, class I>
inline bool precedes(I a, double ka, I b, double kb) {
  if constexpr (R == Rule::Lex) return ka < kb || (ka == kb && a < b);
  if constexpr (R == Rule::Rising) return ka <= kb;
  return ka < kb;
}

// Moves item up from pos (a hole) while it precedes its parent.
template <Rule R, class H, class I>
inline void sift_up(H *h, I pos, I item) {
  double key = h->keys[item];
  while (pos > 0) {
    I parent = (pos + 1) / 2 - 1;
    I pi = h->items[parent];
    if (!precedes<R>(item, key, pi, h->keys[pi])) break;
    h->items[pos] = pi;
    h->positions[pi] = pos;
    pos = parent;
  }
  h->items[pos] = item;
  h->positions[item] = pos;
}

// Moves item down from pos (a hole). Plain and rising heaps prefer the right
// child unless the left key is strictly smaller and stop on an equal key;
// the lexicographic heap orders by (key, item).
template <Rule R, class H, class I>
inline void sift_down(H *h, I pos, I item) {
  double key = h->keys[item];
  I n = h->count;
  for (;;) {
    I l = 2 * pos + 1;
    if (l >= n) break;
    I r = l + 1;
    I c = l;
    if (r < n) {
      I li = h->items[l], ri = h->items[r];
      if constexpr (R == Rule::Lex) {
        c = precedes<R>(li, h->keys[li], ri, h->keys[ri]) ? l : r;
      } else {
        c = h->keys[li] < h->keys[ri] ? l : r;
      }
    }
    I ci = h->items[c];
    bool up;
    if constexpr (R == Rule::Lex)
      up = precedes<R>(ci, h->keys[ci], item, key);
    else
      up = h->keys[ci] < key;
    if (!up) break;
    h->items[pos] = ci;
    h->positions[ci] = pos;
    pos = c;
  }
  h->items[pos] = item;
  h->positions[item] = pos;
}

template <Rule R, class H, class I>
inline void rekey(H *h, I item, double key) {
  h->keys[item] = key;
  I start = h->positions[item];
  sift_up<R>(h, start, item);
  sift_down<R>(h, start, h->items[start]);
}

template <Rule R, class H, class I>
inline void remove(H *h, I item, double filler) {
  I p = h->positions[item];
  h->positions[item] = -1;
  h->keys[item] = filler;
  h->count -= 1;
  if (p == h->count) return;
  I last = h->items[h->count];
  sift_up<R>(h, p, last);
  sift_down<R>(h, p, h->items[p]);
}

template <Rule R, class H, class I>
inline void place(H *h, I item, double key) {
  h->keys[item] = key;
  I pos = h->count;
  h->count += 1;
  sift_up<R>(h, pos, item);
}

}  // namespace pheap_detail
