// Shared node statistics: seven counters under a read-write lock, pooled
// across the workers of a solve by node presolve and node probing.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct NodeStats {
  ZlvRwLock lock;
  int64_t counter[7];
};

int mipstats_create(ZLVENV *env, NodeStats **slot);
int mipstats_clone(ZLVENV *env, NodeStats **slot, const NodeStats *source);
void mipstats_free(ZLVENV *env, NodeStats **slot);
void mipstats_copy(const NodeStats *source, NodeStats *destination);
void mipstats_add(NodeStats *target, const NodeStats *other);
void mipstats_subtract(const NodeStats *other, NodeStats *target);
int mipstats_add_locked(ZLVENV *env, NodeStats *record, int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t d4,
                        int64_t d5, int64_t d6);
int mipstats_read_locked(ZLVENV *env, NodeStats *record, int64_t *c0, int64_t *c1, int64_t *c2, int64_t *c3,
                         int64_t *c4, int64_t *c5, int64_t *c6);

// ---- The two records of a search state ------------------------------------------
// Creates the search state's node-probing and node-presolve records when
// absent. 0, 1001 or a lock status.
struct MipSearchState;
int mipstats_prepare_state(ZLVENV *env, MipSearchState *state);
// A clone starts with copies of the master's records, which are also its
// merge marks.
int mipstats_clone_state(ZLVENV *env, MipSearchState *clone, const MipSearchState *master);
void mipstats_free_state(ZLVENV *env, MipSearchState *state);
// Adds what a worker's clone counted since its last merge (its records less
// their marks) to the master's records under their write locks; the marks
// then take the clone's counters. The clone keeps its own counters: what
// the others added by the time of a merge depends on the order of the
// merges, and decisions drawn from it would not repeat on a team.
int mipstats_merge_state(ZLVENV *env, MipSearchState *master, MipSearchState *worker);

// Fills the table through which the search calls the four above
// (mip/mipprep_link.h). Called once at library start-up.
void mipprep_register_links();
