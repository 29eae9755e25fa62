// Bound propagation kernels under directed rounding (or outward factors):
// activity bounds of linear rows, folding a column change into them, row
// propagation and the propagator of one linear or quadratic constraint.
#pragma once
#include <cstdint>

#include "zelvo/presolve/propagate.h"

// Operation table of linear rows.
const GcPropagatorOps *proprnd_row_ops();

// Recomputes a row's activity fields: 0, 1117 (limits crossed) or 1 (its
// columns' bounds crossed).
int proprnd_row_activity(Propagator *p, PropagationContext *ctx, DetClock *clock);
// Folds column j's change of working against folded bounds into every
// propagator watching it; 0 or another kind's status.
int proprnd_column_changed(PropagationContext *ctx, int32_t j, DetClock *clock);
// Derives column bounds from a row's activity bounds; always 0.
int proprnd_row_propagate(Propagator *p, PropagationContext *ctx, int64_t index,
                          DetClock *clock);
// Derives bounds from sum c_k x_k + sum q_t x_i x_k <= rhs ('L') or >= rhs.
void proprnd_constraint_propagate(PropagationContext *ctx, int32_t ncols,
                                  const WatchEntry *cols, char sense, int32_t lin_count,
                                  const int32_t *lin_ind, double rhs, const double *lin_val,
                                  int32_t q_count, const int32_t *q_ind1,
                                  const int32_t *q_ind2, const double *q_val,
                                  const double *lb, const double *ub, DetClock *clock,
                                  PropagationContext *ctx2);
// Derives the bounds of a linear row's columns from sum val_k x_ind_k
// (sense) rhs under directed rounding; 'E' runs as a 'G' row and an 'L'
// row. The watch entries name the columns that may change; a column whose
// bounds cross by more than tol leaves the row untouched.
void proprnd_propagate_row(PropagationContext *ctx, int32_t nwatch, const WatchEntry *watch,
                           char sense, int32_t count, const int32_t *ind, const double *val,
                           double rhs, double tol, DetClock *clock);
