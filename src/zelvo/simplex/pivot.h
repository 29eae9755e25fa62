// Single pivots on a problem's simplex basis outside a simplex run: the
// set-up that makes the simplex records ready and its finish, the
// feasibility scans of the current basis, the pivoting functions of the
// callable interface (one chosen pivot, phase 2, the feasibility checks)
// and the ratio queries.
//
// Variables at the callable interface are a structural column j
// (0 <= j < n) or -i-1 for the slack of row i; kPivotNoVariable is the
// no-variable value. Internally a variable is a working column (see
// build.h for the column groups).
#pragma once
#include <cstdint>

#include "zelvo.h"

constexpr int32_t kPivotNoVariable = 2100000000;
// Internal status of an illegal pivot; 1267 where it ends a call.
constexpr int kPivotIllegal = 9003;

// ---- Set-up and finish -----------------------------------------------------------------
// Makes the problem ready for single pivots: simplex work, solution
// record, the primal and/or dual work records with their ratio-test
// records, the factor, the row-wise copy and, when the basis is not a
// finished simplex basis (status 1 or 5 after a simplex method), costs,
// duals and basic values rebuilt from the stored start (status 13 then).
// Hidden parameter 1120 is held at -1 for the call.
int superbas_setup_simplex(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual);
// The same after bringing the working data into the scaled state that the
// scaling parameter asks for; hidden parameter 1120 is left alone.
int pivot_setup_scaled(ZLVENV *env, ZLVLP *lp, int32_t primal, int32_t dual);
// The lighter set-up: simplex work, solution record, dual work record and
// a factorisation.
int superbas_ensure_dual_work(ZLVENV *env, ZLVLP *lp);
// After single pivots: duals, reduced costs and objective of the current
// basis, the solution valid with method 10, the column classification
// stale, and the basis stored.
int superbas_finish_pivots(ZLVENV *env, ZLVLP *lp);

// ---- Feasibility scans -------------------------------------------------------------------
// The most primal-infeasible basic variable beyond EPRHS (interface form),
// or kPivotNoVariable.
int32_t superbas_primal_infeasible(ZLVENV *env, ZLVLP *lp);
// The most dual-infeasible nonbasic variable beyond EPOPT (interface
// form), or kPivotNoVariable; *worst (may be null) the most negative
// reduced cost found (-EPOPT when none).
int32_t superbas_dual_infeasible(ZLVENV *env, ZLVLP *lp, double *worst);
// Both scans: sets the feasibility flags and the solution status (1 or 0)
// and returns 1 when both hold.
int32_t superbas_check_optimal(ZLVENV *env, ZLVLP *lp);
// Makes the listed variables (structural j or row code -r-1, range
// checked by the caller) superbasic at the given values. 0 or 1001.
int superbas_install_values(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *vars,
                            const double *values);

// ---- Pivoting functions (bodies of the callable interface) ---------------------------------
int pivot_pivot(ZLVENV *env, ZLVLP *lp, int32_t enter, int32_t leave, int32_t leave_stat);
int pivot_setphase2(ZLVENV *env, ZLVLP *lp);
int pivot_checkpfeas(ZLVENV *env, ZLVLP *lp, int32_t *infeas);
int pivot_checkdfeas(ZLVENV *env, ZLVLP *lp, int32_t *infeas);
int pivot_checksoln(ZLVENV *env, ZLVLP *lp, int32_t *optimal);

// ---- Ratio queries ---------------------------------------------------------------------------
// Dual ratio tests of basis positions (negative: not tested). Every output
// is optional; statuses hold the test's status with 9003 as 1267.
void pivot_row_ratio(ZLVENV *env, ZLVLP *lp, const int32_t *pos, int32_t count, double *down,
                     double *up, int32_t *down_enter, int32_t *up_enter, int32_t *down_stat,
                     int32_t *up_stat);
// Primal ratio tests of working columns (kPivotNoVariable: not tested).
// Leaving is a basis row, -1 when the column reaches its own bound first.
void pivot_column_ratio(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count, double *down,
                        double *up, int32_t *down_leave, int32_t *up_leave,
                        int32_t *down_leave_stat, int32_t *up_leave_stat, int32_t *down_stat,
                        int32_t *up_stat);
int pivot_pratio(ZLVENV *env, ZLVLP *lp, int32_t *vars, int32_t count, double *down, double *up,
                 int32_t *down_leave, int32_t *up_leave, int32_t *down_leave_stat,
                 int32_t *up_leave_stat, int32_t *down_stat, int32_t *up_stat);
int pivot_dratio(ZLVENV *env, ZLVLP *lp, int32_t *vars, int32_t count, double *down, double *up,
                 int32_t *down_enter, int32_t *up_enter, int32_t *down_stat, int32_t *up_stat);
int pivot_mdleave(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count, double *down,
                  double *up);

// ---- Pivoting rows in and variables out ---------------------------------------------------
// Makes the slacks of the listed rows basic and free (primal pivots); the
// checked form refuses bad arguments before anything changes.
int pivotin_rows(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count);
int pivotin_rows_nocheck(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count);
// Takes the listed fixed columns out of the basis (dual pivots).
int pivotout_columns(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count);
int pivotout_columns_nocheck(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count);
