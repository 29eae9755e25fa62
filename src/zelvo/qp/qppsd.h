// Quick convexity test of Q: the diagonal and the 2x2 principal minors, then
// the factor's statistics when a factor is kept.
#pragma once

#include "zelvo.h"

struct DetClock;

int qppsd_quicktest(const ZLVLP *lp, int strict, DetClock *clock);
// The diagonal and 2x2-minor part of the quick test alone: 1 when both pass.
int qppsd_minortest(const ZLVLP *lp, int strict, DetClock *clock);

struct QpBlock;

// Whether every term of Q involves a fixed column (width at most 1e-10), so
// that Q is linear in the other columns once the fixed ones are substituted.
bool qp_q_allfixed(const ZLVLP *lp, DetClock *clock);
// Makes Q convex for a problem whose quadratic columns are all binary by
// moving its diagonal and compensating in c (x*x = x at binary points).
// 0 (convex, possibly repaired), 5002 (not convex, nothing changed) or an
// error.
int qppsd_makepsd(ZLVENV *env, ZLVLP *lp);
// The diagonal repair of a general-form Q over binary columns.
int qppsd_repair_diagonal(ZLVENV *env, ZLVLP *lp);
// Installs the new diagonal of the listed columns (list order) and moves c
// by half the change against the saved diagonal d0 (one per column).
void qppsd_apply_diagonal(ZLVENV *env, ZLVLP *lp, const double *diag, const double *d0);
// Sets Q(j,j): overwrites, inserts in row order (room must exist) or, for
// 0, removes the entry.
void qppsd_set_diagonal(QpBlock *qp, int32_t j, DetClock *clock, double value);
