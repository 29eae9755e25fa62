// Solution pools and their filters: a bounded set of distinct
// integer-feasible solutions with an identity index, the offer with its
// duplicate, gap, filter, capacity and replacement rules, the filter set
// of a problem, the query workers behind the pool functions of the API,
// and the life cycle that moves solutions between worker, run and main
// pools.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvlock.h"

struct HashTable;
struct NameSet;

struct SolutionPool {
  int32_t kind;  // 0 run pool, 1 main pool, 2 worker pool
  int32_t ncols;
  int32_t nnc;
  char *ctype;   // 'S' and SOS members of type 'C' stored as 'Z'
  int32_t objsen;
  double epint;
  double epagap;
  double epgap;
  int32_t replace;
  uint64_t rng_aux;
  uint64_t rng_state;
  int32_t change_level;
  int32_t run_active;
  int32_t optimality_proven;
  int32_t slots;
  int32_t count;
  double **solutions;  // ncols values then the objective (problem's sense)
  int32_t has_incumbent;
  double best;         // lowest objsen * objective seen by the purge step
  double *mean;        // nnc entries or null
  double *scratch_x;
  int32_t *scratch_i;
  int32_t reserved;
  int32_t rejected;
  int32_t replaced;
  int32_t carried;
  NameSet *names;      // main pool only
  HashTable *index;
  ZlvRwLock *lock;     // points at lock_store
  ZlvRwLock lock_store;
};

struct PoolFilter {
  int32_t kind;   // 1 diversity, 2 range
  int32_t count;  // diversity: number of columns
  int32_t *ind;
  double *weight;  // null: all 1
  double *refval;  // null: the filter passes
  SparseVec coef;  // range filter
  double lower;
  double upper;
};

struct PoolFilterSet {
  ZlvRwLock *lock;
  int32_t ncols;
  char *ctype;
  int32_t objsen;
  double epint;
  int32_t phase;
  int32_t last_intensity;
  int32_t last_phase;
  int32_t stage;
  int32_t count;
  int32_t capacity;
  PoolFilter **filters;
  NameSet *names;
  int32_t deleted;
  ZlvRwLock lock_store;
};

// Outcomes of an offer.
constexpr int SOLPOOL_DUPLICATE = -1;
constexpr int SOLPOOL_UNUSABLE = -2;
constexpr int SOLPOOL_FAILED = -3;
constexpr int SOLPOOL_INSERTED = -4;
constexpr int SOLPOOL_DISCARDED = -5;
constexpr int SOLPOOL_REJECTED = -6;

// ---- Pool records ---------------------------------------------------------------
// With from_search, x is in lp's columns and the objective a value of the
// search's minimisation; a vector of a presolved problem is carried up its
// presolve links into the columns of the model it came from, which the
// pools of its search hold. The filters are those of that model.
int solpool_offer(ZLVENV *env, ZLVLP *lp, SolutionPool *pool, const double *x, int from_search,
                  int as_incumbent, double objective, int *outcome);
int solpool_offer_solution(ZLVENV *env, ZLVLP *lp, SolutionPool *pool, const double *x,
                           int from_search, int *outcome, double objective);
int32_t solpool_least_diverse(ZLVENV *env, SolutionPool *pool, const double *x, int as_incumbent);
int solpool_resize(ZLVENV *env, SolutionPool *pool, PoolFilterSet *filters, int32_t n, int exact);
int solpool_ensure_mean(ZLVENV *env, SolutionPool *pool);
void solpool_delete_range(ZLVENV *env, SolutionPool *pool, PoolFilterSet *filters, int32_t begin,
                          int32_t end, int flag);
void solpool_delete_range_locked(ZLVENV *env, SolutionPool *pool, PoolFilterSet *filters,
                                 int32_t begin, int32_t end, int flag);
void solpool_clear(ZLVENV *env, SolutionPool *pool, PoolFilterSet *filters, int flag);
void solpool_drop_incumbent_copy(ZLVENV *env, SolutionPool *pool, PoolFilterSet *filters);
void solpool_reset_counters(SolutionPool *pool);
// The solution pool of a problem's search (its run pool): keep 0 empties
// it (solutions, incumbent mark, counters); keep 1 keeps the solutions and
// counters and marks the pool as no longer filled by a running search.
// 0 without a search or a pool.
int solpool_reset(ZLVENV *env, ZLVLP *lp, int keep);
// Lowers the count of solutions found so far in the problem's run pool
// (count + replaced + carried) by n; no effect without a pool.
void solpool_lower_found_count(ZLVLP *lp, int32_t n);
int solpool_get_solution(ZLVENV *env, SolutionPool *pool, int32_t i, double *x, double *objective);
// Offers the solutions at positions begin..end of src to dst in position
// order (not from a search, not as incumbent, with their stored objective),
// so dst's gap and filters apply; the first failing offer status, 1207 for
// pools of different widths.
int solpool_offer_range(ZLVENV *env, ZLVLP *lp, SolutionPool *dst, const SolutionPool *src, int32_t begin,
                        int32_t end);
int solpool_sorted_by_objective(ZLVENV *env, SolutionPool *pool, int32_t n, int32_t *out);
// The positions of the store's solutions in the order an incumbent history
// keeps them (best objective first) in out[0..n), -1 beyond the last one;
// under the pool's read lock. 0, 1001, or 1004 without out.
int solpool_history_indices(ZLVENV *env, SolutionPool *pool, int32_t n, int32_t *out);
int32_t solpool_store_count(const SolutionPool *pool);
int32_t solpool_num_replaced(const SolutionPool *pool);
int32_t solpool_base_count(const SolutionPool *pool);
// Identity index callbacks (the key holds a stored vector).
int32_t solpool_hash_solution(void *pool, const void *key, int32_t buckets);
int32_t solpool_same_solution(void *pool, const void *probe, const void *stored);

// ---- Life cycle -----------------------------------------------------------------
int solpool_ensure(SolutionPool **out, ZLVENV *env, ZLVLP *lp, int kind);
int solpool_new(SolutionPool **out, ZLVENV *env, ZLVLP *lp, int kind);
int solpool_clone_for_worker(ZLVENV *env, ZLVLP *lp, SolutionPool **out, SolutionPool *parent);
void solpool_free(ZLVENV *env, SolutionPool **pool);
int solpool_apply_params(SolutionPool *pool, PoolFilterSet *filters, ZLVENV *env);
// Notes a change of the model for the main pool's stored solutions (level
// 1 rows, bounds, coefficients, deletions; 2 objective; 3 new columns; 0
// resets).
void solpool_note_problem_change(ZLVENV *env, ZLVLP *lp, int32_t level);
int32_t solpool_change_level(ZLVLP *lp);
int solpool_refresh_ctypes(ZLVENV *env, ZLVLP *lp, int *refreshed);
int solpool_seed_run_pool(ZLVENV *env, ZLVLP *lp, SolutionPool *run);
// The run pool whose solutions the merges bring into lp's main pool: that
// of the search on the presolve state's presolved problem (the problem's
// presolved link names the node LP), or lp's own search with use_own or
// without a presolved problem. Its vectors are in lp's columns, filtered
// as they were offered. Null when that search or its pool is missing.
SolutionPool *solpool_search_run_pool(ZLVLP *lp, int use_own);
int solpool_merge_run_pool(ZLVENV *env, ZLVLP *lp, int use_own);
// The populate limit (parameter POPULATELIM).
int64_t solpool_populate_limit(ZLVENV *env);
// During populate, once the tree is explored: merges the run pool as the
// end of a run does (up to the populate limit) and sets *waiting when the
// limit left run-pool solutions out of the main pool for a later call.
int solpool_merge_waiting(ZLVENV *env, ZLVLP *lp, int *waiting);
// Moves the solutions of lp's run pool into the run pool of the search on
// its presolved problem P, whose vectors are in lp's columns too (its gap
// and filters apply again), and offers P's incumbent to it. P's pool
// carries the count of what the main pool holds besides, for the populate
// limit. 0 when lp's presolved problem is not P or a pool is missing;
// 1207, 1001.
int solpool_seed_presolved_pool(ZLVENV *env, ZLVLP *lp, ZLVLP *P);
int solpool_merge_worker_pool(ZLVENV *env, ZLVLP *lp, SolutionPool *run, SolutionPool *worker);
int solpool_offer_incumbent(ZLVENV *env, ZLVLP *lp, SolutionPool *main_pool);
void solpool_set_epint(SolutionPool *pool, double v);
void solpool_filters_set_epint(PoolFilterSet *filters, double v);

// ---- Lookups --------------------------------------------------------------------
void solpool_lock_read(ZLVENV *env, SolutionPool *pool);
void solpool_unlock(SolutionPool *pool);
SolutionPool *solpool_get_run_pool(ZLVLP *lp, int *status, int as_given);
SolutionPool *solpool_get_main_pool(ZLVLP *lp, int *status);
int solpool_main_pool_current(ZLVLP *lp);
int solpool_main_pool_empty(ZLVLP *lp);

// ---- Filters --------------------------------------------------------------------
PoolFilterSet *solpool_get_filters(ZLVLP *lp, int *status);
int solpool_filters_create(PoolFilterSet **out, ZLVENV *env, ZLVLP *lp, int with_ctypes);
int solpool_filters_append(ZLVENV *env, PoolFilterSet *set, PoolFilter *f, const char *name);
void solpool_filters_reset_history(PoolFilterSet *set);
void solpool_filters_free(ZLVENV *env, PoolFilterSet **set);
void solpool_filters_drop_ctypes(ZLVENV *env, PoolFilterSet *set);
// Frees the owning problem's filter set and clears its slot.
void solpool_filters_drop(ZLVENV *env, ZLVLP *lp);
int32_t solpool_filters_count(const PoolFilterSet *set);
int solpool_has_filter_names(ZLVLP *lp);
// Whether the problem's pool has filters.
bool solpool_has_filters(ZLVLP *lp);
// buffer holds at least 14 bytes.
const char *solpool_filter_name_or_default(ZLVLP *lp, int32_t i, char *buffer);
int32_t solpool_populate_phase(ZLVLP *lp);
int32_t solpool_last_phase(ZLVLP *lp);
int solpool_is_populate_mode(ZLVLP *lp);
int solpool_add_div_filter(ZLVENV *env, ZLVLP *lp, double lower, double upper, int32_t nzcnt,
                           const int32_t *ind, const double *weight, const double *refval,
                           const char *name);
int solpool_add_rng_filter(ZLVENV *env, ZLVLP *lp, double lower, double upper, int32_t nzcnt,
                           const int32_t *ind, const double *val, const char *name);
int solpool_del_filters(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int solpool_delset_filters(ZLVENV *env, ZLVLP *lp, int32_t *delstat);
int32_t solpool_num_filters(ZLVENV *env, ZLVLP *lp);
int solpool_get_filter_type(ZLVENV *env, ZLVLP *lp, int32_t *type, int32_t which);
int solpool_get_div_filter(ZLVENV *env, ZLVLP *lp, double *lower, double *upper, int32_t *nzcnt,
                           int32_t *ind, double *weight, double *refval, int32_t space,
                           int32_t *surplus, int32_t which);
int solpool_get_rng_filter(ZLVENV *env, ZLVLP *lp, double *lower, double *upper, int32_t *nzcnt,
                           int32_t *ind, double *val, int32_t space, int32_t *surplus,
                           int32_t which);
int solpool_get_filter(ZLVENV *env, ZLVLP *lp, int32_t *type, double *lower, double *upper,
                       int32_t *nzcnt, int32_t *ind, double *val, double *refval, int32_t space,
                       int32_t *surplus, int32_t which);
int solpool_get_filter_name(ZLVENV *env, ZLVLP *lp, char *buf, int32_t bufspace,
                            int32_t *surplus, int32_t which);
int solpool_get_filter_index(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *which);
int solpool_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int solpool_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *delmap,
                              const int32_t *newindex);
// Frees a filter record.
void solpool_filter_free(ZLVENV *env, PoolFilter **f);

// ---- Queries --------------------------------------------------------------------
int32_t solpool_num_solutions(ZLVENV *env, ZLVLP *lp);
int32_t solpool_get_numreplaced(ZLVENV *env, ZLVLP *lp);
int solpool_mean_objval(ZLVENV *env, ZLVLP *lp, double *meanobj);
int solpool_get_objval(ZLVENV *env, ZLVLP *lp, int32_t soln, double *objval);
int solpool_get_x(ZLVENV *env, ZLVLP *lp, int32_t soln, double *x, int32_t begin, int32_t end);
// Slacks of quadratic constraints begin..end at a pool member (-1: the
// problem's current solution).
int solpool_get_qconstrslack(ZLVENV *env, ZLVLP *lp, int32_t soln, double *qcslack, int32_t begin,
                             int32_t end);
int solpool_get_slack(ZLVENV *env, ZLVLP *lp, int32_t soln, double *slack, int32_t begin,
                      int32_t end);
int solpool_get_soln_name(ZLVENV *env, ZLVLP *lp, char *buf, int32_t bufspace, int32_t *surplus,
                          int32_t soln);
int solpool_get_soln_index(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *soln);
int solpool_del_solns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int solpool_delset_solns(ZLVENV *env, ZLVLP *lp, int32_t *delstat);
// buffer holds at least 14 bytes.
const char *solpool_solname(ZLVLP *lp, int32_t i, char *buffer);
int solpool_has_soln_names(ZLVLP *lp);
int32_t solpool_optimality_proven(ZLVLP *lp);

// ---- Populate -------------------------------------------------------------------
// Fills the main pool by a phase I solve and a phase II search for further
// solutions; every parameter it changes is restored. 0 or an error code;
// the outcome is the problem's MIP status.
int solpool_populate(ZLVENV *env, ZLVLP *lp);

// ---- Replacing all filters --------------------------------------------------------
// Moves the set's filters and names into *saved (the set is left empty).
void solpool_filters_detach(ZLVENV *env, PoolFilterSet *set, PoolFilterSet *saved);
// Frees saved filters for good; they count as deleted in the set.
void solpool_filters_discard(ZLVENV *env, PoolFilterSet *set, PoolFilterSet *saved);
