// Superbasic pushes: long batches of cheap pivots that the simplex drivers
// run right after a refactorisation, in an order fixed once per batch from
// a score, without pricing, norms or per-pivot refactorisation. The primal
// push brings nonbasic columns with attractive reduced costs (superbasic
// ones in effect first) into the basis or to a bound; the dual push drives
// primal-infeasible basic variables out of the basis by dual pivots. A
// batch refactorises once at its end and may ask for another batch.
//
// The drivers push only right after a refactorisation, before any factor
// update, only when hidden parameter 1054 is above 1, and only when the
// phase of the last push (dopivot_last_phase) is below the current phase;
// they set that phase before calling and reset it with dopivot_reset at the
// start of a run.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Phase of the last superbasic push kept in the simplex work record (-1
// when none or without a simplex work record).
int32_t dopivot_last_phase(const ZLVLP *lp);
void dopivot_set_last_phase(ZLVLP *lp, int32_t phase);
// Phase of the last push := -1 (nothing without a simplex work record).
void dopivot_reset(ZLVENV *env, ZLVLP *lp);

// Primal push in batches; the timer paces the periodic progress line.
// 0 or a status.
int dopivot_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// One primal batch; *again receives 1 when another batch is due.
int dopivot_primal_batch(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *again);
// Dual push in batches. 0 or a status.
int dopivot_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int dopivot_dual_batch(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t *again);

// 1 when a push has to stop: the LP callback (called when the iteration
// count passed *last_check) asked for it, the iteration limit is reached,
// or the termination check reports a status. Else 0.
int32_t dopivot_check_stop(ZLVENV *env, ZLVLP *lp, int64_t last_check);
