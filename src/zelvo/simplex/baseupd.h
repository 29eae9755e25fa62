// Basis update after a pivot: the factor update over the eta file, the
// statuses, head and basis position map, the basic values, the duals and
// reduced costs and the pricing data; bound flips without a basis change.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// Pivot: leaving row r (-1 none) whose column takes status leave_stat (0 or
// 2; for a bound flip the entering column's new status), entering column q
// (-1 none), flip list (count, columns) or null, the phase-objective change
// or null, the FTRAN'd entering column, the BTRAN row of r and the pivot
// row (each may be null). 0, or the status of the factor update or of the
// recomputation after a refactorisation.
int baseupd_pivot(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t leave_stat, int32_t q,
                  const SparseVec *flips, double *objchange, DenseIndexedVec *alpha_q,
                  SparseVec *rho, DenseIndexedVec *alpha_r);
void baseupd_basic_values(ZLVENV *env, ZLVLP *lp, const DenseIndexedVec *alpha_q, int32_t r,
                          const SparseVec *flips, double theta_p, double x_q);
// Reduced costs over the pivot row, the entering, leaving and flipped
// columns. In dual phase 1 phase1_changes (or null) receives the pivot-row
// columns whose phase-1 box no longer matches their new reduced cost, or
// count -1 when flips make the whole pivot row worth a look.
void baseupd_reduced_costs(ZLVENV *env, ZLVLP *lp, int32_t q, const SparseVec *flips, int32_t r,
                           int32_t leave_col, double theta_d, double d_leave, double d_q,
                           int32_t old_stat_q, SparseVec *phase1_changes, const SparseVec *rho,
                           const DenseIndexedVec *alpha_r, double *dj);
// Duals and reduced costs from scratch after a refactorisation.
void baseupd_refresh_pricing(ZLVLP *lp, double *dj, double *pi, DetClock *clock);
// Basic values := B^-1 rhs (in the dual also marks the pricing for a rebuild).
void baseupd_solve_basic_values(ZLVLP *lp, const double *rhs, DetClock *clock);
void baseupd_dual_phase1_refresh(SparseVec *changes, ZLVLP *lp, int32_t leaving_flag,
                                 int32_t col, DetClock *clock, double slope, double tol);
// Sorts the flip list's columns and stores each one's value change.
void baseupd_flip_distances(SparseVec *flips, const ZLVLP *lp, DetClock *clock);
