// Superbasic lists: unordered (index, value) lists with a position map for
// constant-time membership, lookup, insertion and removal. The solution
// record holds two: the primal list (working columns held strictly between
// their bounds, value = the column's value) and the dual list (basis
// positions carrying a dual value of their own).
//
// The record is IndexValueList of model/load.h: `count` is the length,
// `capacity` the index range (valid indices 0 .. capacity-1), and the
// list block there holds the array room, the removal count and the map.
// The map lives in the index array's allocation, behind the entries, so
// that whoever frees the index array frees the map with it; a map whose
// owner tag differs from the index array is treated as absent and the list
// is rebuilt (adopted) at the next insertion.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct DetClock;

// ---- Membership and change --------------------------------------------------------
// Empty list over indices 0 .. dimension-1, no arrays.
void superbas_list_init(IndexValueList *l, int32_t dimension);
// Frees the arrays; room, length and removal count 0, dimension kept.
void superbas_list_free(ZLVENV *env, IndexValueList *l);
// Position of the index, -1 when not listed.
int32_t superbas_list_find(const IndexValueList *l, int32_t index);
// Stores the value for the index (appending it when absent). 0, 1001, or
// 1003 for an index outside the range.
int superbas_list_set(ZLVENV *env, IndexValueList *l, int32_t index, double value);
void superbas_list_remove(IndexValueList *l, int32_t index);
void superbas_list_remove_at(IndexValueList *l, int32_t pos);
// Empties the list; returns the old length.
int32_t superbas_list_clear(IndexValueList *l, DetClock *clock);
// Removes every entry whose index does not have status 3.
void superbas_list_prune(IndexValueList *l, const int32_t *stat, DetClock *clock);
// Writes the index at the position (and the map entry); the caller keeps
// value, length and the old index's map entry consistent.
void superbas_list_place(IndexValueList *l, int32_t pos, int32_t index);
void superbas_list_swap(IndexValueList *l, int32_t p, int32_t q);
// dst becomes an independent copy of src. 0 or 1001.
int superbas_list_copy(ZLVENV *env, IndexValueList *dst, const IndexValueList *src);

// ---- Numeric helpers (the list is not changed) -------------------------------------
void superbas_list_subtract(const IndexValueList *l, double *v, DetClock *clock);
double superbas_list_dot(const IndexValueList *l, const double *v, int32_t limit,
                         DetClock *clock);
double superbas_list_signed_dot(const IndexValueList *l, const int32_t *map, int32_t limit,
                                const double *a, const double *b, DetClock *clock);
double superbas_list_bound_dot(const IndexValueList *l, const int32_t *map, const int32_t *stat,
                               int32_t limit, const double *lo, const double *up,
                               DetClock *clock);
// Violation of the entries under the statuses stat of their mapped
// variables (map: index -> variable; entries whose variable is limit or
// more are passed over): |v| for status 3, -v for status 0 with v < 0, v
// for status 2 with v > 0. With the dual list and the head as map it is
// the entries' dual infeasibility, the name the crossover uses.
double superbas_list_violation(const IndexValueList *l, const int32_t *map, const int32_t *stat,
                               int32_t limit, DetClock *clock);
inline double superbas_list_dual_infeasibility(const IndexValueList *l, const int32_t *map,
                                               const int32_t *stat, int32_t limit, DetClock *clock) {
  return superbas_list_violation(l, map, stat, limit, clock);
}
void superbas_list_scatter(const IndexValueList *l, double *d, const int32_t *map,
                           DetClock *clock);
// Structural columns write x[index]; range and unit columns write y at
// their row.
void superbas_list_scatter_split(const IndexValueList *l, const ZLVLP *lp, double *x, double *y,
                                 DetClock *clock);
int32_t superbas_list_max_abs(const IndexValueList *l, const double *x, const int32_t *flags,
                              DetClock *clock, double t);
int32_t superbas_list_max_gap(const IndexValueList *l, const double *x, const double *lo,
                              const double *up, const int32_t *flags, DetClock *clock, double t);

// ---- Single-pivot services on a prepared problem ------------------------------------
// (superbas_setup_simplex in pivot.h prepares the problem.)
// Makes the listed nonbasic variables (structural column j, or -i-1 for
// the slack of row i, in the working orientation where every slack is
// nonnegative) superbasic at the given values and recomputes the basic
// values. 0, 1009 for a problem not prepared, 1003 for a variable outside
// the problem or a basic structural column, 1001. Rows are taken as
// nonbasic: the caller lists only rows whose slack is not basic.
int superbas_make_superbasic(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *codes,
                             const double *values);
// Primal pivots that move every superbasic variable to a bound or into the
// basis; floor is the least step a pivot may take (-1e75: no floor). 0 or a
// status (errors have absolute value 1000 or more).
int superbas_push_superbasics(ZLVENV *env, ZLVLP *lp, void *unused, double floor);
// Ends single-pivot mode: basic values from the factor, duals, reduced
// costs and objective of the basis, the solution marked as produced by
// pivoting (method 10) and the basis stored. 0 or a status.
int superbas_finish(ZLVENV *env, ZLVLP *lp);
