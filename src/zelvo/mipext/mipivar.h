// Indicator-constraint sets: the reduced form of indicator constraints that
// mixed-integer solving works on (the set record, its constraint states and
// its index walks are defined with the problem record, model/load.h). Each constraint
// reads: when the indicator column is at its active value, the linear
// column satisfies the sense and the right-hand side. Also the engine operations behind the indicator
// queries and deletion of the callable interface, the indicator section of
// SAV model files and the column-order transpose the MPS writer uses.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct Allocator;
struct NameSet;

// ---- the set ---------------------------------------------------------------
// A set of the given capacity with its six per-constraint arrays; 0 or 1001
// (no set then).
int mipivar_create(ZLVENV *env, int32_t capacity, IndicatorSet **out);
// The record alone (capacity 0); null with 1001 in *status on failure.
IndicatorSet *mipivar_create_empty(ZLVENV *env, int *status);
// Appends one constraint; 9016 when the set is full (nothing changes).
int mipivar_add(ZLVENV *env, IndicatorSet *set, int32_t indcol, int32_t lincol,
                int complemented, char sense, double rhs, int32_t bigmrow, const char *name);
// A copy of capacity max(capacity, source count); the optional parts
// (settled, scale, indexes) only when ncols is nonzero, which must then be
// the column count the source indexes were built for. A null source gives
// no set and 0. On failure the partial copy is still stored in *out.
int mipivar_copy(ZLVENV *env, IndicatorSet **out, const IndicatorSet *src, int32_t capacity,
                 int32_t ncols);
void mipivar_free(ZLVENV *env, IndicatorSet **set);

// ---- bucket indexes --------------------------------------------------------
// Index by indicator column over ncols columns; with alloc nonzero the
// arrays are (re)allocated first, else the existing arrays are reused.
int mipivar_bucketindex2(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc);
// The same by linear column.
int mipivar_bucketindex(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc);
// Size the arrays of an index without filling them.
int mipivar_bucketindex2_reserve(ZLVENV *env, IndicatorSet *set, int32_t items, int32_t ncols);
int mipivar_bucketindex_reserve(ZLVENV *env, IndicatorSet *set, int32_t items, int32_t ncols);

// ---- maintenance -----------------------------------------------------------
// Sets the lock bits of the indicator and linear columns of every live
// constraint in flags (one int per column).
void mipivar_mark_locks(const IndicatorSet *set, int32_t *flags);
// After LP rows first..last were deleted: big-M rows in the range become
// -1, those above move down.
void mipivar_delrows(IndicatorSet *set, int32_t first, int32_t last);
// Every big-M row r becomes map[r] (which may be -1).
void mipivar_maprows(IndicatorSet *set, const int32_t *map);

// ---- API cores ---------------------------------------------------------------
int mipivar_numindconstrs(ZLVENV *env, ZLVLP *lp);
int mipivar_getindconstr(ZLVENV *env, ZLVLP *lp, int32_t *indvar, int32_t *complemented,
                         int32_t *nzcnt, double *rhs, char *sense, int32_t *linind,
                         double *linval, int32_t space, int32_t *surplus, int32_t index);
int mipivar_getindconstraints(ZLVENV *env, ZLVLP *lp, int32_t *type, int32_t *indvar,
                              int32_t *complemented, int64_t *nzcnt, double *rhs, char *sense,
                              int64_t *linbeg, int32_t *linind, double *linval, int64_t space,
                              int64_t *surplus, double *tolerance, int32_t begin, int32_t end);
int mipivar_getindconstrindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index);
int mipivar_getindconstrnames(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                              int64_t *surplus, int32_t begin, int32_t end);
int mipivar_getindconstrname(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size,
                             int64_t *surplus, int32_t index);
int mipivar_slackfromx(ZLVENV *env, ZLVLP *lp, const double *x, double *slacks);
int mipivar_getindconstrslack(ZLVENV *env, ZLVLP *lp, const double *x, double *slacks,
                              int32_t begin, int32_t end);
int mipivar_getindconstrinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                               int32_t begin, int32_t end);
int mipivar_delindconstrs(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);

// ---- small operations ----------------------------------------------------------
int mipivar_has_indnames(const ZLVLP *lp);
// The stored name, or "i<index+1>" written into buffer (at least 12 bytes).
const char *mipivar_indname(const ZLVLP *lp, int32_t index, char *buffer);
int64_t mipivar_namemaxlen(const ZLVLP *lp, int32_t begin, int32_t end);
int mipivar_coefstats(ZLVENV *env, ZLVLP *lp, double *mincoef, int32_t *mincoef_at,
                      double *maxcoef, int32_t *maxcoef_at, double *minrhs, int32_t *minrhs_at,
                      double *maxrhs, int32_t *maxrhs_at);

// The set's linear parts in column order: begins and counts over ncols
// columns, then one constraint index and a 1.0 per constraint. The arrays
// belong to the caller, also after a failure.
int mipivar_linear_columns(ZLVENV *env, const IndicatorSet *set, int32_t ncols,
                           int64_t **begins, int32_t **counts, int32_t **indices,
                           double **values);

// Fills the table of the indicator-constraint operations the mixed-integer search calls (mip/mipivar_link.h);
// called once at library start-up.
void mipivar_register_links();
