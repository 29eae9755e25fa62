// Progress tracking of a simplex run: snapshots of the phase objective,
// stall detection that starts a perturbation, and the tolerance caps.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct ProgressState {
  double threshold;        // phase objective that counts as progress
  int64_t refresh_iter;    // iteration count at the last objective refresh
  int64_t snapshot_iter;   // iteration count at the last snapshot
  int32_t snapshot_phase;
  int32_t stall_limit;     // iterations without progress that count as a stall
  int64_t refresh_interval;
  double rate;             // average objective change per iteration; 1e-6 at set-up
};

void progress_init(ProgressState *s, ZLVENV *env, ZLVLP *lp);
void progress_snapshot(ProgressState *s, ZLVLP *lp);
// 0, or the status of the restart after a perturbation.
int progress_check(ProgressState *s, ZLVENV *env, ZLVLP *lp);
// Recomputes the phase objective; 1 when it shows progress.
int progress_refresh(ProgressState *s, ZLVLP *lp, DetClock *clock);
void progress_sync_caps(int64_t *marker, ZLVENV *env, ZLVLP *lp);
void progress_mark(int64_t *marker, int64_t iterations);
void progress_tighten_caps(int64_t *marker, ZLVENV *env, ZLVLP *lp);
