// Routines shared by the primal and the dual crossover: moving solution
// vectors between the problem's basis record and the simplex records, the
// bounds of a basis position, the dual ratio-test choices and the
// singleton rows that let the dual push skip a backward solve.
//
// Index space of the working problem: m rows; structural columns 0..n-1,
// range columns n..ne-1 (one matrix entry, explicit bounds), slack columns
// ne..na-1 (bounds 0 and +inf) and artificial columns from na (bounds 0
// and 0); slack and artificial columns take their row and coefficient
// from the LP data's slack arrays. Statuses 0 lower, 1 basic, 2 upper,
// 3 free or superbasic.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// Whether column k takes the eased (0.09) superbasic threshold: a
// continuous structural column or a single-entry logical column of a
// problem with column types; slack and artificial columns are neither.
bool megutil_eased_column(const ZLVLP *lp, int32_t k);

// Row of a range, slack or artificial column and its coefficient (-1 for
// a structural column or a column without an entry).
int32_t megutil_unit_row(const ZLVLP *lp, int32_t j, double *coef);

// Reduced costs of every working column (icols_art entries) from the basis
// record's reduced costs and duals: structural columns copy the record's,
// the other columns -coefficient times the dual of their row.
void megutil_reduced_costs(const ZLVLP *lp, double *out, DetClock *clock);

// Bounds of basis position i on the given bounds of the first two column
// ranges, and its infeasibility indicator in ind[i] (-1 below, 0 feasible,
// +1 above; ind may be null). A violated bound becomes the bound the value
// moves towards.
void megutil_set_basic_bounds(ZLVLP *lp, int32_t i, const double *lower, const double *upper,
                              double *ind);

// Dual ratio test over the pivot row alpha (indexed by column) with the
// reduced costs d and the eligibility marks A (box_lower) and B
// (box_upper), direction 'I' or 'D'. Candidates (columns, ratios,
// magnitudes) go to the arrays; *count their number (0 when no candidate
// is large enough); returns the Harris step bound (1e75 without one).
double megutil_dual_ratio_candidates(DenseIndexedVec *alpha, const double *d, const int32_t *A,
                                     const int32_t *B, int dir, int32_t *count, double tol,
                                     int32_t *cols, double *ratios, double *mags,
                                     DetClock *clock);
// Entering column of a dual move: among the candidates whose ratio is at
// most bound the one with the largest magnitude (the first on ties); the
// qualifying candidates' indices go to ties (*ntie). *step its ratio,
// *pivot and the return value its magnitude (0 when none qualifies); the
// simplex work's entering column becomes its column.
double megutil_choose_entering(ZLVLP *lp, int32_t count, const double *ratios, const double *mags,
                               const int32_t *cols, int32_t *ties, double bound, double *step,
                               double *pivot, int32_t *ntie, DetClock *clock);
// Leaving position of a primal move: among the candidates (positions)
// whose ratio is at most bound the one with the largest magnitude; the
// qualifying candidates' indices go to ties (*ntie), *step its ratio (0
// when none). The simplex work's leaving position and variable are set.
// Returns the position, -1 when none qualifies.
int32_t megutil_choose_leaving(ZLVLP *lp, int32_t count, double *step, const int32_t *head,
                               const int32_t *positions, const double *ratios, double bound,
                               const double *mags, int32_t *ties, int32_t *ntie, DetClock *clock);

// Basis-record reduced costs and duals from the simplex solution: a
// structural column's reduced cost is -d at its upper bound, 0 basic and d
// otherwise; the duals are copied; the dual superbasic entries write their
// value as the reduced cost of their basic structural column, or the dual
// of the row of their basic logical column.
void megutil_store_dual_solution(ZLVLP *lp, DetClock *clock);
// Basis-record column values and row activities from the statuses, the
// basic values and the primal superbasic values, on the LP data's bounds.
void megutil_store_primal_solution(ZLVLP *lp, DetClock *clock);

// Singleton rows of the basic columns: for each basis position the row
// (or -1) in which its basic column is the only basic column, with the
// column's coefficient there stored by row; count holds max(na, m) room.
void megutil_singleton_rows(const ZLVLP *lp, int32_t *row_of_pos, double *coef_of_row,
                            int32_t *count, DetClock *clock);

// Re-marks the columns a dual move of step t touched: the leaving
// variable when it is below the artificial columns, then for a push
// (enter -1) every candidate within the step, for an exchange the
// entering column and, for t < 0, every column of the dual work's pivot
// row, else the tied candidates when there are two or more. A column's
// phase-1 box is derived again with tolerance tol and a changed box value
// moves the phase-1 right-hand side by the change times the column.
void megutil_refresh_dual_marks(ZLVLP *lp, int32_t leave, int32_t enter, int32_t count,
                                const int32_t *cols, const double *ratios, int32_t ntie,
                                const int32_t *ties, double t, double tol, DetClock *clock);
