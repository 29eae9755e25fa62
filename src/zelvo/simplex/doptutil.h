// Dual phase values, dual feasibility, the phase decision, the start of a
// dual run and the refactorisation inside it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Phase 1: sum of dual infeasibilities (plain 0: unscaled when the problem
// is held scaled); phase 2: the dual objective.
double doptutil_phase_objective(ZLVLP *lp, int32_t plain, int32_t phase, DetClock *clock);
void doptutil_set_basic_costs(ZLVLP *lp, const double *lo, const double *up, DetClock *clock);
int doptutil_is_dual_feasible(ZLVLP *lp, DetClock *clock, double tol);
void doptutil_nonbasic_rhs(ZLVLP *lp, double *out, DetClock *clock);
// Raises a feasibility tolerance from the residual of the basic values
// against the simplex work record's right-hand side (1217 without one).
int doptutil_residual_tol(ZLVENV *env, ZLVLP *lp, double *tol, DetClock *clock);
void doptutil_remark_column(ZLVLP *lp, int32_t j, double tol);
void doptutil_subtract_column(ZLVLP *lp, int32_t j, DetClock *clock, double a);
void doptutil_reduced_costs(ZLVLP *lp, double *dj, double *pi, DetClock *clock);

int doptutil_phase_start(ZLVENV *env, ZLVLP *lp, double t, double *value);
int doptutil_phase_restart(ZLVENV *env, ZLVLP *lp, int32_t keep, double t, double *value);
// Phase 2 when every nonbasic reduced cost is dual feasible within t;
// otherwise the phase-1 values of every column are rebuilt. Either way the
// right-hand side of the basic values is left in the simplex work vector
// and the phase objective in the solution record.
int doptutil_try_phase2(ZLVENV *env, ZLVLP *lp, int32_t keep, double t);
void doptutil_enter_phase2(ZLVLP *lp, DetClock *clock);
int doptutil_dual_start(ZLVENV *env, ZLVLP *lp, double *value);
int dualopt_refactor(ZLVENV *env, ZLVLP *lp);
