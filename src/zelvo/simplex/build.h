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
void build_slack_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head);
// Fills the primal superbasic list from the status-3 columns and the
// stored primal values (may set some statuses). 0 or 1001.
int build_primal_superbasic_list(ZLVENV *env, ZLVLP *lp);

// Starting basis of a simplex run into the solution record's status array
// and head: a previous simplex solution (advanced != 0), the stored start,
// the crash of the method in the solution record (1 primal, 2 dual), or the
// slack basis. Cannot fail.
void build_advanced_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head,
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
