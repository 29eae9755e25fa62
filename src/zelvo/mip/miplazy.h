// Lazy constraints of a problem: the row table both lazy constraints and
// user cuts are kept in (RowTable, defined with the model data, and its
// rowtable_ operations, shared with mipucut), the lazy-constraint
// operations of the callable interface and the files, the crush of both
// tables into the search state's cut lists, and the enforcement of lazy
// constraints on the candidate points of the branch-and-cut search.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct NameSet;
struct CutList;
struct MipSearchState;
struct MipWorkerContext;
struct MipRunContext;
struct MipData;

// ---- Row tables -------------------------------------------------------------------------
// Appends rows to *slot (created when null) without environment and
// problem checks and without invalidation; letter is the default-name
// letter of a name set made here. 0, 1001 or the name set's code; a
// failure keeps the rows held before.
int rowtable_append(ZLVENV *env, RowTable **slot, int32_t rows, int64_t nnz, const double *rhs,
                    const char *sense, const int64_t *begin, const int32_t *index,
                    const double *value, const char *const *names, char letter);
void rowtable_free(ZLVENV *env, RowTable **slot);
// A full copy of src into *dst (freed first); a null src leaves *dst null.
int rowtable_copy(ZLVENV *env, RowTable **dst, const RowTable *src, char letter);
char rowtable_row_sense(const RowTable *t, int32_t row);
// Activity of the row at x minus its right-hand side.
double rowtable_row_slack(const RowTable *t, const double *x, int32_t row);
// 1 when every row holds at x within tol (also for a null or empty table).
int rowtable_satisfied(const RowTable *t, const double *x, double tol);
void rowtable_coef_range(const RowTable *t, double *minval, int32_t *minrow, int32_t *mincol,
                         double *maxval, int32_t *maxrow, int32_t *maxcol);
void rowtable_rhs_range(const RowTable *t, double *minval, int32_t *minrow, double *maxval,
                        int32_t *maxrow);
// Zeroes right-hand sides and drops coefficients below eps in magnitude.
void rowtable_cleanup(RowTable *t, double eps);
// Largest column index referenced plus 1 (0 for none).
int32_t rowtable_colspan(const RowTable *t);

// ---- Lazy constraints of a problem -------------------------------------------------------
// The add of the callable interface and the file readers: invalidates the
// problem (code 19) first, then appends. Under data checking the rows are
// checked; a ranged sense 'R' is refused with 1215 whatever the setting.
int miplazy_add(ZLVENV *env, ZLVLP *lp, int32_t rows, int64_t nnz, const double *rhs,
                const char *sense, const int64_t *begin, const int32_t *index, const double *value,
                const char *const *names);
// Counts and pointers to the table's own arrays (null outputs skipped);
// without a table the row count is 0 and nothing else is written.
int miplazy_get(ZLVENV *env, const ZLVLP *lp, int32_t *rows, int64_t *nnz, const double **rhs,
                const char **sense, const int64_t **begin, const int32_t **index,
                const double **value);
int32_t miplazy_count(const ZLVLP *lp);
int32_t miplazy_get_count_checked(ZLVENV *env, ZLVLP *lp);
int miplazy_get_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size, int64_t *surplus, int32_t i);
int miplazy_get_names(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                      int64_t *surplus, int32_t begin, int32_t end);
bool miplazy_has_names(const ZLVLP *lp);
// Invalidates the problem (code 23) and frees the table.
int miplazy_free(ZLVENV *env, ZLVLP *lp);
void miplazy_free_quiet(ZLVENV *env, ZLVLP *lp);

// The lazy rows of lp nearly tight at x (within max(|rhs|, 100) x
// ZLV_PARAM_EPRHS; every 'E' row) as rows of the fixed form, named by
// their names or l1, l2, ...
int miplazy_fixed_rows(ZLVENV *env, const ZLVLP *lp, ZLVLP *fixed, const double *x);

// The generic table operations for either table of a problem (0 lazy
// constraints, 1 user cuts); the mipucut_ functions call them.
RowTable **miplazy_table_slot(ZLVLP *lp, int which);
// The letter of the default row names of table which (0 lazy constraints,
// 1 user cuts).
inline char miplazy_name_letter(int which) { return which == 0 ? 'l' : 'u'; }
int miplazy_add_kind(ZLVENV *env, ZLVLP *lp, int which, int32_t rows, int64_t nnz,
                     const double *rhs, const char *sense, const int64_t *begin,
                     const int32_t *index, const double *value, const char *const *names);
int miplazy_get_name_kind(ZLVENV *env, ZLVLP *lp, int which, char *buf, int64_t size,
                          int64_t *surplus, int32_t i);
int miplazy_get_names_kind(ZLVENV *env, ZLVLP *lp, int which, char **names, char *store,
                           int64_t size, int64_t *surplus, int32_t begin, int32_t end);
int miplazy_get_kind(ZLVENV *env, const ZLVLP *lp, int which, int32_t *rows, int64_t *nnz, const double **rhs,
                     const char **sense, const int64_t **begin, const int32_t **index, const double **value);
int32_t miplazy_count_kind(const ZLVLP *lp, int which);
bool miplazy_has_names_kind(const ZLVLP *lp, int which);

// ---- The search's cut lists -------------------------------------------------------------
// The user-cut list and the lazy-constraint list of the search state.
CutList *miplazy_usercut_list(const MipSearchState *state);
CutList *miplazy_lazy_list(const MipSearchState *state);
// The lazy-constraint list of the search state, made when absent, as the
// keeper of the global rows of the candidate callback's rejections: every
// later candidate of the search (and of a team's every worker, which gets
// the list's new rows at its next gathering) is checked against them
// before the callback is asked. The list then finds duplicates exactly.
// Null (with *status 1001 or the dup table's code) when it cannot be made.
CutList *miplazy_rejection_list(ZLVENV *env, MipSearchState *state, int *status);
// A team's lazy-constraint lists both ways, at a worker's gathering (with
// the team lock): the rows the worker's list gained since *worker_mark go
// to the master's list, and the rows the master's gained since
// *master_mark (other workers' and the master's own) come into the
// worker's; both marks then stand at the lists' ends. A side without a
// list gets one that finds duplicates exactly; the master's list takes up
// the worker's duplicate finding. 0, 1001 or a list's code.
int miplazy_exchange_rows(ZLVENV *env, CutList **master, CutList **worker, int32_t *master_mark,
                          int32_t *worker_mark);
// Rebuilds the two lists of presolved's search state from the tables of
// original (crushed through original's presolve state when presolved is
// not original itself). with_lazy also rebuilds the lazy-constraint list.
// 0, 1001, 1121 (a lazy row that cannot be crushed), or a crush error.
int miplazy_crush_tables(ZLVENV *env, ZLVLP *original, ZLVLP *presolved, int with_lazy);

// ---- Enforcement --------------------------------------------------------------------------
// Whether a solution of a or b needs the lazy checks: lazy rows, a usable
// Benders partition, a legacy lazy-constraint or incumbent callback, or b
// quadratically constrained.
bool miplazy_needs_check(ZLVENV *env, const ZLVLP *a, const ZLVLP *b);
// True for no list, else every live row holds at x within ZLV_PARAM_EPRHS.
bool miplazy_list_satisfied(ZLVENV *env, CutList *list, const double *x);
// Whether x of the solved problem (n values), mapped to original's space,
// satisfies original's lazy-constraint table within ZLV_PARAM_EPRHS.
int miplazy_original_feasible(ZLVENV *env, ZLVLP *solved, const ZLVLP *original, const double *x, int32_t n,
                              int *feasible);
// Collects at most 500 rows of source violated at x into target; with lp
// holding a basic solution the tolerance is raised to that solution's
// largest bound violation and row residual.
int ZLVPlazytableSearch(ZLVENV *env, ZLVLP *lp, CutList *source, const double *x, CutList *target,
                        int32_t *rows, int *violated);

// The loop's selection of lock handling and slack purge: the forced mode
// (hidden parameter 2197) when nonzero, else 2 without a usable Benders
// partition and a legacy callback but with a cone record or pending lazy
// rows, else 1.
int miplazy_mode(int forced, bool benders, bool legacy, bool cone, bool pending);

// An array of max(columns of problem, dim) doubles, every entry 1e75, in
// *out (freed through the allocator). 0 or 1001.
int miplazy_new_big_array(ZLVENV *env, const ZLVLP *problem, int32_t dim, double **out);

// What one check of a candidate found, source by source.
struct MipLazyCounts {
  int32_t lazy_rows;       // rows taken from the lazy-constraint list (1 for a violated row already held)
  int32_t cb_rows;         // rows the callbacks added to the slot list
  int32_t cb_local;        // rows they added to the node's local list
  int32_t cone_rows;
  int32_t cone_flag;
  int32_t benders_rows;
  int32_t benders_flag;
  int32_t benders_result;
  int32_t generic_rejected;
  uint32_t dup_delta;      // growth of the duplicate counters of the slot and local lists
  int feasible;
};

// The check of a candidate x of the node LP node_lp of lp: with mode not 2
// a point breaking a pending row of the slot list is infeasible at once;
// the violated rows of the lazy-constraint list go to the slot list, and a
// legacy lazy-constraint callback (code 115, through run) may add rows to
// the slot and to the worker's local list. Benders subproblems are asked
// by the search's separation rounds, not here; lp is the searched problem.
int miplazy_check_candidate(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *w,
                            MipRunContext *run, const double *x, int32_t slot, int mode, MipLazyCounts *counts);

// The node loop around miplazy_check_candidate: the rows a check brings go
// into node_lp (local rows first, then the slot through the cut pool; a
// separate child pool merges into its parent under the search state's
// lock), which is solved again, until a check brings nothing, the LP has
// no basis, the evaluator (or, without one, the incumbent's cutoff) ends
// it, or the stall tests find that the rows no longer move the point.
struct MipLazyLoop {
  // In.
  int at_root;             // rows merge as root rows
  int from_rejection;      // the candidate callback rejected the point; its rows sit in the slot and local_rows
  CutList *local_rows;     // local rows of that rejection (may be null)
  bool cone;               // a cone record is searched with the point
  int32_t local_allowance; // with where_selector, asks for the slack purge of the loop's rows
  int32_t where_selector;
  // After each solve: *go_on 0 ends the loop (pruned, or a point that is
  // no candidate). Null: the loop goes on below the incumbent's cutoff.
  int (*evaluate)(void *ctx, int *go_on);
  void *eval_ctx;
  // Out.
  int stalled;             // ended without satisfying every source
  int satisfied;           // the final point holds every source
  int32_t solves;          // LP solves made
  int32_t rounds;          // checks made
  int32_t rows_added;      // rows the LP gained
};
int miplazy_separate_loop(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                          MipRunContext *run, int32_t slot, double *objective, MipLazyLoop *io);

// Removes the rows of node_lp from first on but those the worker's local
// cut list keeps there, installs a basis (cstat/rstat when given: with
// kept rows the rows from first on basic; dnorm, the dual norms, and
// pcnorm/prnorm, the primal norms of the first pnorm_len columns and of
// the rows, only without kept rows) and solves node_lp again. Nothing when
// the local list keeps every row from first on.
int miplazy_drop_rows_resolve(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                              MipRunContext *run, int32_t first, const int32_t *cstat, const int32_t *rstat,
                              const double *dnorm, double *objective, const double *pcnorm = nullptr,
                              const double *prnorm = nullptr, int32_t pnorm_len = 0);

// The lazy loop of a heuristic's integral node LP point w->x
// (miplazy_separate_loop below the incumbent's cutoff). *satisfied is 1
// when the final point holds every row; *objective (may be null) and
// w->node_obj follow the re-solves. Without a pool or, for the callback, a
// run context the point is tested only (a callback's verdict counts as a
// rejection).
int miplazy_separate(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                     MipRunContext *run, int32_t slot, double *objective, int *satisfied);

// The lazy check of a heuristic's solution x of lp (objective its
// internal objective): the rows of the search's lazy-constraint list
// violated at x go to the pool slot, and a legacy lazy-constraint callback
// is shown x (code 115) and may add rows to the slot. *feasible becomes 0
// when x violates a row or the callback gave one (rows it marks local are
// dropped: they belong to no node of x). Without a worker context holding
// the callback, or a slot for its rows, the callback cannot be asked and x
// is not feasible. *rows (may be null): the rows x brought to the slot
// (1 for a violated row the slot held already).
int miplazy_check_solution(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const double *x,
                           double objective, int32_t slot, int *feasible, int32_t *rows = nullptr);

// An unbounded root LP with pending lazy rows or a legacy lazy-constraint
// callback: the pending rows violated at the ray scaled to 1e20 enter the
// LP (every pending row when the ray cannot be read, or when none is
// violated on a problem with sets or indicator constraints) with the rows
// the callback gives when shown the ray (original is the application's
// problem, lp the searched one), and the LP is solved again, until it is
// bounded or nothing is added.
int miplazy_separate_unbounded(ZLVENV *env, MipSearchState *state, ZLVLP *original, ZLVLP *lp, ZLVLP *node_lp,
                           MipData *md, const char *ctype, int method, int64_t *iterations, int64_t *ticks,
                           double *objective, double *x);

// Root lazy-row reduction: model rows slack beyond 1e-5 at the root LP
// optimum leave the LP (they become empty 'L' rows with rhs 0) and join the
// lazy-constraint list; the LP is solved again from its basis. model_rows
// is the number of rows of the model in node_lp.
int miplazy_reduce_root(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node_lp,
                        MipWorkerContext *w, MipRunContext *run, int32_t model_rows);
