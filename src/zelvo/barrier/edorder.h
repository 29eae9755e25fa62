// Fill-reducing orders of a symmetric pattern given as per-vertex neighbour
// lists: approximate minimum degree (kind 1), approximate minimum fill
// (kind 2) and nested dissection (kind 3).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Consumes the graph as the elimination does (a caller that needs it again
// passes a copy). levels is read for kinds 1 and 2; perm receives the order.
// Returns 0, 1001 or the status of the termination check.
int edorder_order(ZLVENV *env, int32_t n, int32_t *lengths, int32_t **lists,
                  const int32_t *weights, int kind, int32_t *levels, int64_t seed, int32_t *perm,
                  int64_t *lnz, int64_t *ops, TimerRecord *timer, int denseoff);

// Splits the top entry of the dissection stack (vertices perm[start ..
// start+size)) into its connected components in breadth-first order; the
// entry is replaced by one entry per component (an empty one is popped).
// marks is zero on entry and on return. Returns the component count.
int32_t edorder_components(ZLVENV *env, int32_t *starts, int32_t *sizes, int32_t *top,
                           const int32_t *lengths, int32_t *const *lists, int32_t *perm,
                           int32_t *marks, int32_t *buffer);
