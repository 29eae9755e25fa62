// Solution quality: measures of how well a solution satisfies its model
// (bound and row violations, magnitudes, residuals, integrality, dual sign
// violations, objective gap, complementarity, normalised errors and the
// condition of the basis), the queries that select one of them by id and
// the quality report with its infeasibility listings.
//
// Measure conventions shared by every function here:
//  - bounds of magnitude 1e20 or more are infinite and never measured;
//  - results are in the caller's units; the scaled forms are the values as
//    the scaled model holds them (equal to the unscaled ones when the
//    problem is not held scaled);
//  - totals add positive violations or absolute magnitudes; a reported
//    maximum is never negative; the index is that of the first element
//    exceeding everything before it, -1 when none was considered; where
//    columns and rows are combined, row i is reported as -i-1;
//  - every output pointer may be null, and outputs are written on every
//    return with what was accumulated.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/simplex/quality.h"

// One statistic: a total, a maximum and the index of the worst element.
struct QualityStat {
  double total = 0.0;
  double max = 0.0;
  int32_t index = -1;
};

// Magnitudes and violations of one kind of value, unscaled and scaled.
struct QualitySet {
  QualityStat abs;
  QualityStat abs_scaled;
  QualityStat viol;
  QualityStat viol_scaled;
};

// Complementarity of a barrier solution: the combined maximum (index a
// column, or -i-1 for row i) and the column and row sides.
struct QualityComplementarity {
  double total = 0.0;
  QualityStat all;
  QualityStat col;
  QualityStat row;
};

// ---- Primal measures ------------------------------------------------------------
// x (optional, one value per column) replaces the problem's current values;
// the slacks of a given x are computed from it.
int quality_x_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualitySet *out);
int quality_slack_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualitySet *out);
int quality_row_residual(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *res,
                         QualityStat *scaled);
// Distance of the integer columns ('B', 'I', 'N') from integrality; 3003
// for a continuous problem.
int quality_integrality(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out);
// Indicator, quadratic-constraint and piecewise-linear measures: violation
// total, maximum and its constraint; the empty statistic (totals and maxima
// 0, indices -1) without such constraints.
int quality_indicator_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out);
int quality_qconstr_slack_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *abs,
                                   QualityStat *viol);
int quality_qconstr_residual(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out);
int quality_pwl_measures(ZLVENV *env, ZLVLP *lp, const double *x, QualityStat *out);

// ---- Measures on the scaled KKT working problem of a quadratic program -----
// w is a KKT problem of the QP simplex; values are its column values times
// their scale factors, against its stored bounds. Column range first..last
// (1200 outside the problem); the magnitude index is the working column, the
// violation and residual indices are relative to the first column or row.
int quality_work_bound_measures(ZLVENV *env, ZLVLP *w, int32_t first, int32_t last,
                                QualityStat *abs, QualityStat *viol);
// Residuals of working rows first_row..last_row over the working columns
// first_col..last_col.
int quality_work_residual(ZLVENV *env, ZLVLP *w, int32_t first_row, int32_t last_row,
                          int32_t first_col, int32_t last_col, QualityStat *out);
// Sign violations of dual working columns: the status of column first + k
// is that of position base + k; columns the simplex work record marks are
// skipped. Without the statuses or the marks nothing is computed.
int quality_work_dual_measures(ZLVENV *env, ZLVLP *w, int32_t first, int32_t last, int32_t base,
                               QualityStat *abs, QualityStat *viol);

// ---- Dual, barrier and condition measures (the current solution) -----------
int quality_redcost_measures(ZLVENV *env, ZLVLP *lp, QualitySet *out);
int quality_pi_measures(ZLVENV *env, ZLVLP *lp, QualitySet *out);
// Residual of the dual equations; the index is a column, or -i-1 for the
// range or slack column of row i.
int quality_dual_residual(ZLVENV *env, ZLVLP *lp, QualityStat *res, QualityStat *scaled);
int quality_objective_gap(ZLVENV *env, ZLVLP *lp, double *gap, double *primal, double *dual);
int quality_complementarity(ZLVENV *env, ZLVLP *lp, QualityComplementarity *out);
int quality_normalized_errors(ZLVENV *env, ZLVLP *lp, double *primal, double *dual);
// Condition-number estimate of the factorised basis: simplex/quality.h.
// ||B|| ||B^-1|| in the infinity norm by m forward solves, with a
// termination check after each (1268 when it stops the computation).
int quality_exact_kappa(ZLVENV *env, ZLVLP *lp, double *kappa);

// ---- Queries ------------------------------------------------------------------
int quality_getdblquality(ZLVENV *env, ZLVLP *lp, double *value, int id, const double *x);
int quality_getintquality(ZLVENV *env, ZLVLP *lp, int32_t *value, int id, const double *x);
// soln -1: the problem's own solution; otherwise a solution-pool member.
int quality_getsolnpooldblquality(ZLVENV *env, ZLVLP *lp, int soln, double *value, int id);
int quality_getsolnpoolintquality(ZLVENV *env, ZLVLP *lp, int soln, int32_t *value, int id);

// ---- Report --------------------------------------------------------------------
// Listings on the given channel of every column and row of the current
// solution violating a bound (and, for a basic solution, a reduced-cost or
// dual sign condition) by more than 1e-10: the quality report lists on the
// log channel, the quality metrics on the results channel.
int quality_list_bound_infeas(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel);
int quality_list_basis_infeas(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel);
// The quality report of the problem's solution (soln negative) or of a
// solution-pool member on the results channel. The export ZLVEshowquality
// reports its failure once.
int quality_show(ZLVENV *env, ZLVLP *lp, int soln);

// Basis status of the range variable of each ranged row (-1 for other
// rows) from the column statuses; null when it cannot be allocated. The
// caller frees the array with allocator a.
struct Allocator;
struct LpData;
int32_t *quality_range_statuses(Allocator *a, const LpData *d, const int32_t *cstat);
