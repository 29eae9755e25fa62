// Quotient-graph elimination: approximate minimum degree (score kind 0) and
// approximate minimum fill (score kind 1) with ordering levels, supervariable
// detection, mass elimination and removal of dense vertices.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Largest prime below k * 10^d, d = 1..7, k = 1..9 (index [d-1][k-1]).
extern const int64_t edamd_primes[7][9];

// Hash table size of the supervariable detection for a target count.
int64_t edamd_hash_size(int64_t target);

// Consumes the graph (lengths change, lists are reordered, resized and
// released). levels[v] orders the groups; dense vertices get maxlevel+1.
// perm[k] is the vertex eliminated at position k; position is caller work
// that ends holding each vertex's position. Returns 0, 1001 or the status
// of the termination check.
int edamd_order(ZLVENV *env, int scorekind, int32_t n, int32_t *lengths, int32_t **lists,
                int32_t *levels, int32_t *perm, int32_t *position, int64_t *lnz, int64_t *ops,
                TimerRecord *timer, int denseoff);
