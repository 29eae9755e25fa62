// Starting bases of the simplex methods: the advanced-start dispatcher, the
// basis from stored statuses, the primal and dual crash bases with their
// shared toolkit, the slack basis, and the basis position map.
//
// Working columns (LpData): structural columns 0..n-1, range columns
// n..E-1 (E = wcols; with the structural ones the matrix columns), slack
// columns of the inequality rows E..L-1 (L = icols) and artificial columns
// L..A-1 (A = icols_art). Statuses: 0 at lower, 1 basic, 2 at upper, 3 free
// or superbasic. The head lists the basic column of each of the m
// positions.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct LpData;
struct DetClock;

// Internal results of the builders (never leave the library).
constexpr int kBuildNoBasis = 9001;      // no acceptable basis was built
constexpr int kBuildIllConditioned = 9009;

// Per-row state of a crash.
struct CrashRowRecord {
  double threshold;  // largest entry a later crash column may put into the covered row
  int32_t count;     // accepted basis columns with an entry in the row
  int32_t covered;   // a basis column was pivoted on the row
};

// ---- Toolkit -------------------------------------------------------------------------
// Default nonbasic status of matrix column j by its bounds: free 3, only a
// lower bound 0, only an upper bound 2, boxed at the bound of smaller
// magnitude (a zero lower bound first, equal magnitudes at the upper).
void build_status_by_bounds(const LpData *d, int32_t j, int32_t *stat);
// Status of matrix column j by its bounds and the sign of d_j: free 3, one
// bound at it, boxed at the upper bound when d_j < 0, else the lower.
void build_status_by_reduced_cost(const LpData *d, int32_t j, int32_t *stat, const double *dj);
// Adds candidates to the basis while *k < m, keeping it close to
// triangular (see the crash rules in build.cpp); excl may be null. Returns
// the number of candidates examined.
int32_t build_triangular_crash(ZLVLP *lp, int32_t *stat, int32_t *head, int32_t *k,
                               const int32_t *cand, int32_t ncand, CrashRowRecord *rows,
                               const int32_t *excl, DetClock *clock);

// ---- Builders (0, 1001, 9001 or another status) ----------------------------------------
int build_basis_from_stored(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
int build_primal_crash_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
int build_dual_crash_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
// Structural columns at their default status, every slack basic and an
// artificial column for each equality row; the factorisation is dropped.
void build_fallback_slack_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
// Fills the primal superbasic list from the status-3 columns and the
// stored primal values (may set some statuses). 0 or 1001.
int build_primal_superbasic_list(ZLVENV *env, ZLVLP *lp);

// ---- Superbases from primal or dual values (0, 1001, 9001 or another status) -----------
// Basis from the stored primal values: columns that the basis cannot absorb
// stay nonbasic between their bounds (status 3) in the primal superbasic
// list. On failure the stored start is freed, the list cleared and
// "Primal superbasis not built." printed.
int build_primal_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
// Residual sum |b - A x - slacks| and bound-violation sum of the stored
// primal values. 0 or 1001.
int build_primal_residuals(ZLVENV *env, ZLVLP *lp, double *resid, double *viol);
// Row slack and row dual measures (m), bound distances and reduced-cost
// magnitudes (N working columns) of the stored values, scaled like the
// problem; rowdual and rcmag may be null when the start has no duals.
void build_bound_distances(ZLVLP *lp, double *rowslack, double *rowdual, double *dist,
                           double *rcmag, DetClock *clock);
// Distance over reduced-cost magnitude per working column.
void build_primal_dual_ratios(ZLVLP *lp, double *ratios, DetClock *clock);
// Nonbasic statuses and the primal superbasic list for threshold T on the
// values V, then the basic values; *feas 2 when the basis is primal
// feasible (else 1), *infeas the phase-1 infeasibility.
int build_classify_primal(ZLVENV *env, ZLVLP *lp, int32_t *feas, double *infeas,
                          const double *values, double threshold);

// Basis from the stored dual values: basic columns that keep a nonzero
// reduced cost go by position into the dual superbasic list. On failure
// the stored start is freed, the list cleared and "Dual superbasis not
// built." printed.
int build_dual_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
// Residual sum |d - c + A^T y| and dual infeasibility sum of the stored
// dual values.
void build_dual_residuals(ZLVLP *lp, double *resid, double *infeas, DetClock *clock);
// Threshold search of the dual superbasic list over the factorised head;
// *len1 the list length of the first classification, *len2 the final one.
int build_dual_superbasis_search(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head,
                                 int32_t *len1, int32_t *len2, double resid, double infeas,
                                 int32_t reduce);
// Dual superbasic list for threshold T (mode 'n': V per column, 'b': V per
// basis position), duals, reduced costs and nonbasic statuses; *feas 2
// when dual feasible (else 1), *infeas the dual infeasibility.
int build_classify_dual(ZLVENV *env, ZLVLP *lp, int32_t *feas, double *infeas, const double *V,
                        const double *dv, double threshold, char mode);
// Reduced costs of the stored duals per working column (and basic
// artificial column), clipped to the signs the bounds allow.
void build_clipped_reduced_costs(ZLVLP *lp, double *dv, DetClock *clock);
// Slack basis of the superbasis builders: an 'L' or 'G' row takes its
// slack, every other row a new artificial column; factorised, head columns
// basic. The factorisation's status.
int build_slack_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);

// Factorises a basis from the ranked candidate head A (room for m + N
// entries) and the extra candidates B under condition control: an
// ill-conditioned basis loses a share of its structural columns and is
// factorised again with tighter pivoting. On return the first m entries of
// A are the basis (also in the solution record's head). 0, 1001 or the
// status of the factorisation or condition estimate.
int build_factor_candidates(ZLVENV *env, ZLVLP *lp, int32_t *counta, int32_t *lista,
                            int32_t countb, int32_t *listb, double tol, const double *rowpref,
                            const double *colpref);

// ---- Feasibility start of the primal simplex ---------------------------------------------
// Basis of the feasibility problem (zero objective, presolved) as the
// advanced start of a primal run; *started 1 when one was placed. Small or
// plainly feasible problems are left alone (0). Statuses as the run's.
int build_feasible_start(ZLVENV *env, ZLVLP *lp, int32_t *pricing, int32_t *flag,
                         int64_t *iterations, double *markowitz, int32_t *started);

// Starting basis of a simplex run into the solution record's status array
// and head: a previous simplex solution (advanced != 0), the stored start,
// the crash of the method in the solution record (1 primal, 2 dual), or the
// slack basis. 0, or 1001 when the stored start could not be built for
// want of memory (the status array and head are then not a basis).
int build_advanced_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head,
                         int32_t advanced);

// ---- Basis position map ----------------------------------------------------------------
// The inverse of the head: for each working column its basis position, -1
// when nonbasic. Null when the solution record has none.
int32_t *build_position_map(const ZLVLP *lp);
// Builds (or refills) the map from the head. 0, 1009, 1001.
int build_basis_position_map(ZLVENV *env, ZLVLP *lp);
// Installs a caller's map of A entries. 0, 1009, 1001.
int load_basis_position_map(ZLVENV *env, ZLVLP *lp, const int32_t *map);
void build_free_basis_position_map(ZLVENV *env, ZLVLP *lp);
