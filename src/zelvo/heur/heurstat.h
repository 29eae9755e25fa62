// Heuristic statistics and the heuristics' random state: one block of
// per-code counters (runs that found a solution, runs that failed, ticks
// used in all and in failed runs) that steers the dispatcher's budgets,
// and the operations on the generator record that every node heuristic
// draws from.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;
struct MipWorkerContext;

// Heuristic codes run from 2 to 48; entry 0 holds the totals.
inline constexpr int kHeurCodes = 49;

struct HeurStatEntry {
  int64_t found;
  int64_t failed;
  int64_t ticks;         // tick counter units of all runs
  int64_t ticks_failed;  // of the runs that found nothing
};

struct HeurStats {
  ZlvRwLock lock;
  HeurStatEntry entry[kHeurCodes];
};

// The generator record (HeurRandomState) is part of the search state and
// of each worker context: see mip/mipworker.h.

// ---- Statistics blocks --------------------------------------------------------
// A zeroed block with its lock; 1001 (or the lock's status) with *out null.
int heurstat_new(ZLVENV *env, HeurStats **out);
void heurstat_free(ZLVENV *env, HeurStats **stats);
// The block's lock, for callers that see the block only by pointer.
ZlvRwLock *heurstat_lock(HeurStats *stats);
// Counter-only operations; nothing when a block is missing or both are the
// same block.
void heurstat_copy(const HeurStats *src, HeurStats *dst);
void heurstat_add(HeurStats *dst, const HeurStats *src);
void heurstat_sub(const HeurStats *subtrahend, HeurStats *dst);
// Adds the current block of src's search into the accumulated block of
// dst's search (made when missing) and clears the source counters once
// they were added.
void heurstat_accumulate(ZLVENV *env, ZLVLP *dst, ZLVLP *src);

// ---- Random state -------------------------------------------------------------
void heurmgr_randstate_init(ZLVENV *env, HeurRandomState *r);
void heurmgr_randstate_to_worker(MipSearchState *state, MipWorkerContext *w);
void heurmgr_randstate_from_worker(MipSearchState *state, const MipWorkerContext *w);
// One draw in [0, 1): s = s * 0x5851F42D4C957F2D + 0x14057B7EF767814F,
// u = ((s >> 32) & 0x7FFFFFFF) * 2^-31.
double heurmgr_rand_draw(HeurRandomState *r);
