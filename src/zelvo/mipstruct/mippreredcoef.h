// Coefficient reduction by an auxiliary LP: all-integer inequality rows
// replaced by equivalent rows (the same integer points inside the column
// bounds) with coefficients and right-hand side as small as an LP over the
// row's maximal feasible and minimal infeasible points makes them. Row
// shapes are memoised in a cache on the presolve state.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct HashTable;

// Row shapes seen: entry k's key (group coefficients then b, group widths
// then 0) spans values starts[k] .. starts[k+1]; changes[k] 0 means the
// shape cannot be improved, else results hold the reduced coefficients
// then the reduced b.
struct CoefReductionCache {
  HashTable *table;
  int64_t *starts;
  int32_t *changes;
  double *key_coefs;
  double *key_widths;
  double *results;
  int32_t entry_count;
  int32_t entry_capacity;
  int64_t value_count;
  int64_t value_capacity;
};

// Rewrites the 'L' and 'G' rows of integer columns of ps in place (rows the
// activity bounds make redundant are dropped). 0, 1001, 1012 or the status
// of a failing LP service.
int mippreredcoef_reduce(ZLVENV *env, PresolveState *ps);
// Frees the cache and nulls the pointer; nothing for a null cache.
void mippreredcoef_free(ZLVENV *env, CoefReductionCache **cache);
// An empty cache. 0 or 1001 (*cache null).
int mippreredcoef_cache_create(ZLVENV *env, CoefReductionCache **cache);
// Places the key of length len as the pending entry (growing the arrays;
// 1001 on failure) and looks it up: *changes the stored count of an equal
// committed entry or -1; results (may be null) receive its len results
// when that count is positive.
int mippreredcoef_cache_lookup(ZLVENV *env, CoefReductionCache *cache, int32_t len, const double *coefs,
                               const double *widths, int32_t *changes, double *results);
// Commits the pending entry with its change count (and results when
// positive; len values). 0, 1001 or 1012.
int mippreredcoef_cache_commit(ZLVENV *env, CoefReductionCache *cache, int32_t len, int32_t changes,
                               const double *results);
// The LP "coeflp" (empty, in child) of the grouped row sum c_g y_g <= b
// (G groups, coefficients ascending, widths w; allint: c and b integral):
// one row per group (<= 0), the convexity row (= 1), a column per maximal
// feasible point and per minimal infeasible point, rhs 1 on the groups no
// feasible point leaves below their width. *give_up is set when a point
// lies too close to the threshold or there are more than 2500 columns.
// 0, 1001 or the status of a failing problem change.
int mippreredcoef_build_lp(ZLVENV *env, int32_t G, const double *c, const double *w, int allint, ZLVENV *child,
                           double b, ZLVLP *lp, int *give_up);
// One pass of the point enumeration (feasible 1: maximal feasible points,
// 0: minimal infeasible points) into lp's columns; y (G values), ind and
// val (G + 1 each) are work buffers, loose (G marks) collects the groups
// an emitted feasible point leaves below their width.
int mippreredcoef_add_points(ZLVENV *env, int32_t G, const double *c, const double *w, int allint, ZLVENV *child,
                             double b, ZLVLP *lp, int *give_up, double *y, int32_t *ind, double *val,
                             uint8_t *loose, int feasible);
