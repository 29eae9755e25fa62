// Worker statistics snapshots: taken from a search state, turned into the
// differences a worker added since, accumulated over workers and restored
// into a state; plus the row-flag merge and the timing accumulation of the
// parallel search's synchronisation.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipsoln.h"

struct DetClock;
struct MipWorkerContext;

struct MipStatsSnapshot {
  int64_t nodes, children, open_nodes, lp_ticks, lp_iterations, strong_effort, lazy_effort;
  double prop_total;
  int32_t cut_total;
  int32_t cut_counts[30];
  int64_t lpstat_count[9];
  uint64_t lpstat_first[9];
  int64_t lpstat_second[9];
  MipLpTrouble trouble;
  MipPassInfo info;
  HeurStats *heur;
  KappaStats *kappa;
  void *runstats;
  double reference_value;
  int64_t cut_failures[30];
  int64_t cut_successes[30];
};

// Takes a snapshot of state under its read lock (the wait is added to
// env2's lock-wait total); null with *status 1001 on failure.
MipStatsSnapshot *mipsoln_snapshot_new(ZLVENV *env, ZLVENV *env2, MipSearchState *state, int *status);
void mipsoln_snapshot_free(ZLVENV *env, MipStatsSnapshot **snap);
void mipsoln_snapshot_subtract(ZLVENV *env, const MipStatsSnapshot *snap, MipSearchState *state,
                               MipWorkerContext *ctx);
void mipsoln_snapshot_add(MipStatsSnapshot *snap, const MipSearchState *state);
void mipsoln_snapshot_restore(const MipStatsSnapshot *snap, MipSearchState *state);
// Field-wise minimum of the row flags of a and b into a, then a copied to b.
void mipsoln_merge_rowflags(int32_t n, int32_t *a, int32_t *b, DetClock *clock);
void mipsoln_timing_accumulate(MipPassInfo *info, int32_t n, double a, double b, double c);
