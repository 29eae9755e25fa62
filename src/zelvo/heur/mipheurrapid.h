// A small depth-first search over 0/1 variables driven by callbacks, and
// the two primal heuristics built on it: the clique search over the clique
// table (code 42) and the search over equality knapsack rows.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct RapidEngine;

// ---- Engine -------------------------------------------------------------------
// Literal codes: c < n is variable c at 0, c >= n is variable c - n at 1.
using RapidFixFn = void (*)(void *user, int32_t var, int32_t value, int32_t code, DetClock *clock);
// The next variable to branch on, -1 when every variable is fixed.
using RapidSelectFn = int32_t (*)(void *user, int32_t last, const double *lower, const double *upper,
                                  DetClock *clock);
// Fixes further variables through the engine; *conflict 1 closes the node.
using RapidPropagateFn = void (*)(void *user, RapidEngine *engine, int32_t last, int *conflict, DetClock *clock);
// Judges the complete assignment in lower; *found 1 accepts it.
using RapidSubmitFn = int (*)(void *user, ZLVENV *env, ZLVLP *lp, const double *lower, int *found);

struct RapidEngine {
  int32_t n;
  int32_t top;        // entries on the branch stack
  int32_t trail_len;  // entries on the trail
  int32_t *stack;     // n + 1 literal codes of open branches (-1 the root)
  int32_t *marks;     // n + 1: trail length when each branch was pushed
  int32_t *trail;     // n + 1 literal codes of the fixings of the current path
  double *lower;      // n current bounds, not owned
  double *upper;
  double tick_limit;   // 1e75 at creation
  int64_t node_limit;  // 9223372036800000000 at creation
  int32_t lookahead;   // 1 at creation
  RapidFixFn fix;
  RapidFixFn unfix;
  void *user;
  int64_t nodes;  // nodes processed by the last search
};

// 0 or 1001 (*out null).
int mipheurrapid_engine_create(ZLVENV *env, RapidEngine **out, int32_t n);
void mipheurrapid_engine_free(ZLVENV *env, RapidEngine **engine);

// Fixes free variable var at value: bound, trail entry, fix callback.
void mipheurrapid_engine_fix(RapidEngine *e, int32_t var, int32_t value, DetClock *clock);
// Undoes the trail down to length mark, newest first.
void mipheurrapid_engine_undo(RapidEngine *e, int32_t mark, DetClock *clock);

// Depth-first search from the bounds as they are, branch to one first.
// Stops at the first accepted assignment, a node or tick limit, on
// termination or when the tree is exhausted. *complete 1 when no open
// branch is left. 0, a termination status or the submit callback's status.
int mipheurrapid_search(ZLVENV *env, ZLVLP *lp, RapidEngine *e, void *user, RapidSelectFn select,
                        RapidPropagateFn propagate, RapidPropagateFn lookahead, RapidSubmitFn submit, int *found,
                        int *complete);

// ---- Clique search ------------------------------------------------------------
// Searches a pure binary problem over the state's clique table (at most one
// true literal per clique, exactly one in the equality cliques) for a point
// that passes the full check, and offers it through the node LP (source
// 50). bounds_source 0: the state's current bounds, else the problem's;
// deep: 10000 ticks and failed-literal probing, else 20 ticks. A problem
// the search does not suit switches it off for the solve. found, objective
// and complete may be null. 0 or 1001.
int mipheurrapid_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                     MipRunContext *run, MipNode *node, int bounds_source, int deep, int *found, double *objective,
                     int *complete, int32_t slot);
// The same, also telling whether the search proved the problem infeasible:
// it ran through its whole tree over the bounds it started from without a
// point that passes the full check (whatever became of the fix-and-solve
// of an accepted point), and treated no plain clique as exactly-one.
// infeasible may be null.
int mipheurrapid_run_verdict(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                             MipRunContext *run, MipNode *node, int bounds_source, int deep, int *found,
                             double *objective, int *complete, int *infeasible, int32_t slot);

// ---- Equality knapsack search ----------------------------------------------------
// Searches a problem of non-negative integer equality rows over binaries
// (with at most one unit slack column per row) in reverse column order,
// pruning by reachability tables of neighbouring row pairs; a point is
// offered through the node LP (source 36). Without slacks, an exhausted
// search sets *infeasible: the rows have no 0/1 solution within the
// state's bounds. With slacks it adds the cut "slacks sum to at least 1"
// and searches with one slack at a time forced to one. found, objective
// and infeasible may be null. 0 or 1001.
int mipheurrapid_knapsack_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int *infeasible,
                              int32_t slot);

// Whether the knapsack search may apply to the problem: every row an
// equality with a non-negative integral right-hand side, every column a
// binary with non-negative integral entries or a cost-free unit column of
// a single row (the search itself refuses a second slack in a row). Reads
// the data only, without allocation or ticks, so that a caller's gate
// costs nothing on other models.
bool mipheurrapid_knapsack_applies(ZLVENV *env, const MipSearchState *state, const ZLVLP *lp);

// The reachability table of rows p and q over binaries 0..b-1: cell
// x * (rhs_q + 1) + y holds the smallest i such that a subset of 0..i sums
// to x in p and y in q (-1 for (0, 0), b when unreachable). *too_large 1
// and no table when a side exceeds 10000 cells. 0 or 1001.
int mipheurrapid_pair_table(ZLVENV *env, int32_t b, const int32_t *coef_p, int32_t rhs_p, const int32_t *coef_q,
                            int32_t rhs_q, int32_t **table, int *too_large);

// Bytes of pair tables of the last knapsack run on this thread (for the
// memory figure of the benchmark).
int64_t mipheurrapid_knapsack_table_bytes();

// n doubles from the environment's block recycler (plain allocation
// without one); 0 or 1001. The put returns them and nulls *block.
int mipheurrapid_block_get(ZLVENV *env, double **block, int64_t n);
void mipheurrapid_block_put(ZLVENV *env, double **block);
