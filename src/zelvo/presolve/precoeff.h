// Single coefficient changes of the presolved matrix and row compaction.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;

// Changes the column-wise entry (row, col) from old_value to new_value,
// moves the row's activity with it and queues row and column; the caller
// writes the row-wise entry.
void precoeff_change_coef(PresolveState *ps, int32_t row, int32_t col, DetClock *clock,
                          double old_value, double new_value);
// Squeezes removed columns and zero values out of a row and recounts it.
void precoeff_compact_row(PresolveState *ps, int32_t row, DetClock *clock);

// Coefficient tightening of the inequality rows of a mixed-integer state:
// coefficients of integer columns moved to what the activity bounds allow,
// undeciding small parts dropped, big coefficients reduced, and all-integer
// rows rewritten with integral coefficients. Keeps every integer-feasible
// point and pushes no record.
void precoeff_tighten(PresolveState *ps, DetClock *clock);
// Rewrites row (scaled by multiplier) with integral coefficients by rounding
// its fractional parts on non-general-integer columns, when that is valid
// and strictly stronger; sets *changed to 1 when it rewrote the row.
void precoeff_round_row(PresolveState *ps, int32_t row, int32_t *changed, DetClock *clock,
                        double multiplier);

// ---- Hydraulic lifting (precoeff_hydraulic.cpp) ----------------------------------
// Figures of one lifting pass.
struct HydraulicStats {
  int64_t coefficients;  // coefficients and right-hand sides changed
  int64_t submips;       // one-row sub-MIPs solved
  int64_t unproven;      // of them, ended without a proven optimum (node limit)
};
// Strengthens the 'L' and 'G' rows with more than one integer entry and an
// integer box of fewer than 1e10 points by one-row sub-MIPs solved to proven
// optimality in a child environment: b drops to the largest activity of the
// row's points, and each binary's coefficient takes up the slack left with
// it at one (raised) or at zero (lowered with b). Pushes no record. 0, 1001
// or the first failing status of the sub-problems and their solves.
int precoeff_hydraulic_lifting(ZLVENV *env, PresolveState *ps);
// The same, with the pass's figures in *stats (may be null).
int precoeff_hydraulic_lifting_counted(ZLVENV *env, PresolveState *ps, HydraulicStats *stats);
