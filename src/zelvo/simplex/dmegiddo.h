// The dual crossover: from the basis and dual superbasic list the dual
// simplex driver builds out of stored primal and dual values (an interior
// point) to a basis from which the dual simplex finishes. It drives the
// reduced costs of the dual superbasic positions to zero by dual moves,
// chooses the primal superbasic columns by a threshold search on the
// ratio of reduced cost to bound distance, pushes them to a bound or into
// the basis, and hands the dual simplex the basic variables whose reduced
// cost is still not zero as its dual superbasic list.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
#include "zelvo/simplex/pmegiddo.h"

// *interrupted becomes 1 when a termination request or the LP callback
// stopped a push pass (the problem's status is then set). 0 or a code.
int dmegiddo_crossover(ZLVENV *env, ZLVLP *lp, int32_t *interrupted);

// Target statuses, the primal superbasic choice, the basic values and
// (refactor 0) the reduced costs for the primal push in red. lower,
// upper and rhs are the LP data's. 0, 9002 or a code.
int dmegiddo_prepare_primal(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                            const double *rhs, int32_t refactor, double *red, int32_t *target);

// The simplex work's row vector: rhs minus the nonbasic columns below the
// slacks at their bound values (lower, upper) and the primal superbasic
// values times their columns; the work is charged to clock.
void dmegiddo_nonbasic_rhs(ZLVLP *lp, const double *lower, const double *upper, const double *rhs,
                           DetClock *clock);

// Ratio of nonbasic column j with reduced cost dj at distance dist from
// its bound: -|dj| / dist clamped (|dj| to [1e-13, 1e20], dist to at
// least 1e-13), both taken in the unscaled data when the problem is held
// scaled.
double dmegiddo_primal_ratio(const ZLVLP *lp, int32_t j, double dj, double dist);

// Log values of the dual crossover's primal push: the violations of the
// basic values, and the objective of the point on the costs cost (the LP
// data's objective when null) plus the simplex work's objective constant.
double dmegiddo_primal_infeasibility(const ZLVLP *lp);
double dmegiddo_primal_objective(const ZLVLP *lp, const double *cost);

// Primal infeasibility of the basic values beyond tolerance tol; *count
// (may be null) the number of violating positions.
double dmegiddo_trial_primal_infeasibility(const ZLVLP *lp, int32_t *count, double tol);

// The dual crossover's dual push (the pass of pmegiddo_dual_push, leaving
// variables at the bound their reduced cost's sign asks for): q is the
// right-hand side minus the nonbasic columns at their bounds, kept up to
// date by the exchanges. 0 or a code.
int dmegiddo_dual_push(ZLVENV *env, ZLVLP *lp, double *q, int32_t *interrupted);

// One dual move after the ratio test: a push when the reduced cost reaches
// zero within the step bound, else the candidate with the largest pivot
// among those within it enters (9003 when none is acceptable). With trial
// set nothing changes but mv's step and entering column; otherwise the
// move is carried out by apply. 0, 9003 or the factor update's code.
int dmegiddo_dual_push_step(ZLVENV *env, ZLVLP *lp, DualMove *mv, DualApply apply, int32_t trial);

// Carries out a push or an exchange of the dual crossover's dual push.
int dmegiddo_apply_dual_move(ZLVENV *env, ZLVLP *lp, DualMove *mv);

// The dual crossover's primal push (the pass of pmegiddo_primal_push with
// the reduced costs red as objective rates and the LP data's bounds; no
// batch passes): after a singularity repair the primal superbasic columns
// are chosen afresh, and the entries left at the end take their target
// status. cost (may be null) prices the log line. 0 or a code.
int dmegiddo_primal_push(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper, double *red,
                         const double *cost, int32_t *target, int32_t *interrupted, MegScratch *sc);
// The dual crossover's primal move routines (no basic costs to follow).
int dmegiddo_push_step(ZLVENV *env, ZLVLP *lp, PrimalMove *mv, int32_t trial);
int dmegiddo_apply_primal_move(ZLVENV *env, ZLVLP *lp, PrimalMove *mv);
