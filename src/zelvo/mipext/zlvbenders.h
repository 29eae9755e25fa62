// Benders decomposition: the partition of a problem's columns into a master
// and subproblems, the records of a built decomposition, the entry point and
// the two roads (a cut loop of its own for LPs, branch and cut on the master
// with Benders cuts for MILPs).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/zlvbenders_link.h"

struct TimerRecord;
using CallbackContext = struct zlvcallbackcontext;

// Statistics of one subproblem or of a whole list. `state` of a subproblem:
// 0 not visited in the current round, 1 master point installed, 2 solve
// under way or failed, 3 settled.
struct WorkerStats {
  int32_t state;
  int64_t failed_solves;
  int64_t solves;
  int64_t solve_ticks;
  int64_t cut_derivations;
  int64_t skips;
};

// The all-zero block every statistics block starts as.
inline constexpr WorkerStats workerstats_null{};

struct BendersSubproblemList;

// Rows of a subproblem that bound one of its own columns by an affine
// function of the master copies, taken out of the subproblem problem and
// installed as column bounds at each master point. One allocation: this
// header, then the arrays, each on a 16-byte boundary.
struct BendersBoundRows {
  int32_t master_count;      // v: leading master-copy columns of the subproblem problem
  int32_t own_count;         // w: own columns (problem columns v .. v+w-1)
  int32_t row_count;         // d
  int32_t bounded_count;     // n: own columns with bound rows
  int32_t *bounded_cols;     // [n] own-column numbers, ascending
  int32_t *col_first_row;    // [n+1]
  int64_t *row_first_entry;  // [d+1]
  int32_t *entry_col;        // [e] master-copy column
  double *entry_coef;        // [e] row coefficient / -(own coefficient)
  double *row_const;         // [d] right-hand side / own coefficient
  char *row_kind;            // [d] 'L' lower bound, 'U' upper bound, 'E' both
  int32_t *lb_source;        // [w] bound row of the last installed lower bound, -1 none
  int32_t *ub_source;        // [w]
  // Worst crossing of the last application (-1 / -1e75 / 1e75 none).
  int32_t cross_lb_row;
  int32_t cross_ub_row;
  int32_t cross_col;
  double cross_lb;
  double cross_ub;
  double cross_gap;
  size_t bytes;              // size of the allocation
};

// The master side of a built decomposition.
struct MipSolution;

struct BendersMaster {
  ZLVLP *problem;            // the decomposed problem (not owned)
  ZLVLP *master_lp;          // master columns in block order, then the eta columns (owned)
  int32_t master_integral;   // master has column types and no continuous column
  int32_t master_rows;
  int32_t master_cols;       // eta columns not counted
  int32_t *assignment;       // per original column (owned copy)
  int32_t *block_column;     // per original column: index inside its block's problem
  int32_t *master_columns;   // per master column: its original column
  double *start_x;           // per master-problem column, or null
  int32_t num_solutions;     // entries of solutions
  MipSolution **solutions;   // master solutions seeded from the decomposed problem's pool (owned; entries may be null)
  BendersSubproblemList *subproblems;  // shared with the partition
  int32_t cuts_in_master;
  int64_t iterations;        // -1 before the first (header pending)
  int64_t log_iteration;     // -1 none
  int64_t log_ticks;
  int64_t next_log_ticks;
  int64_t lp_iterations;
  // The last optimal master LP value of the LP loop's latest run, a lower
  // bound of the decomposed problem (-objsen·1e75 when it had none).
  double loop_bound;
  // Master candidates the acceptance check took with their completion
  // through the subproblems (zlvbenders_record_solution counts them).
  int64_t completed_incumbents;
};

// One subproblem: its problem holds copies of all master columns first,
// then its own columns, and the rows that touch its own columns.
struct BendersSubproblem {
  ZLVLP *lp;                 // owned
  int32_t status;            // solution status of the last solve
  int32_t index;
  int32_t added_rows;
  int32_t num_master_copies;
  int32_t num_sub_columns;
  int32_t num_sub_rows;
  int32_t eta_column;        // -1 none, -2 needed, >= 0 the master column
  int32_t form;              // 0 plain, 1 feasibility columns, 2 segment column present
  int32_t bound_valid;       // obj_lower_bound is finite
  double obj_lower_bound;
  double obj_scale;          // divisor of the objective the eta column carries
  int32_t relax_unbounded;   // the subproblem is unbounded below for fixed-bound master copies
  int32_t *column_map;       // original column of each subproblem column
  double *sub_lb;
  double *sub_ub;
  double *saved_rhs;
  // Range of each row as the problem holds it (the row reads
  // rhs + min(r, 0) <= a x <= rhs + max(r, 0)); null without ranged rows.
  double *saved_range;
  double *sub_obj;           // min-form objective of the subproblem columns
  double *zero_obj;          // per subproblem column, all zero
  double obj_range;
  int32_t *cut_ind;          // master copies + 1 entries
  double *cut_val;
  int32_t cut_nnz;
  double cut_rhs;
  double *reduced_costs;     // per subproblem column
  double *sub_x;             // per subproblem column
  double *duals;             // per subproblem row: row duals of the last cut's solve
  int32_t *work_index;       // max(columns, rows) entries: 0, 1, 2, ...
  char *master_flags;        // per master copy: 'B'
  // Bound-change buffers, twice the subproblem columns each.
  int32_t *bound_index;
  char *bound_kind;
  double *bound_value;
  BendersBoundRows *bound_rows;  // owned, or null
  WorkerStats stats;
  // The last point installed was a master ray: the rows' right-hand sides
  // and ranges and the own columns' finite bounds are 0 on the LP.
  int32_t ray_mode;
};

struct BendersSubproblemList {
  BendersMaster *master;     // back pointer while the master-side vectors exist
  int32_t count;
  BendersSubproblem **items;
  int64_t total_nonzeros;
  WorkerStats stats;
  int32_t num_master_columns;
  double *best_point;        // master point satisfying every subproblem, or null
  double *master_obj;
  double master_obj_offset;
  double *full_x;            // completed solution of the last accepted candidate
  int32_t num_columns;
  double *candidate;
  double *separation_point;
  double *center;
  double *master_lb;
  double *master_ub;
  double *best_x;            // best completed solution found by the separation
  double best_value;         // objective of best_x, 1e75 none
};

// The partition of one problem's columns.
struct BendersPartition {
  uint32_t status;           // 0 own partition; nonzero: a non-owning copy on a master
  uint8_t flags;             // bit 0 assignment, 1 start_x, 2 master, 3 subproblems owned
  int32_t num_subproblems;   // -1 new, 0 building or failed, k >= 1 built
  int32_t *assignment;       // per column: 0 master, k subproblem k
  double *start_x;
  int32_t solve_state;       // 2 once the MIP solve ran on the record
  BendersMaster *master;
  BendersSubproblemList *subproblems;
};

// ---- Partition (zlvbenders.cpp) ---------------------------------------------------
int zlvbenders_new_partition(ZLVENV *env, BendersPartition **out);
void zlvbenders_free_partition(ZLVENV *env, BendersPartition **pp);
int zlvbenders_partition(ZLVENV *env, ZLVLP *lp, int use_annotation, int annotation_only);
int zlvbenders_refine_partition(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *assignment);
int zlvbenders_copy_presolved(ZLVENV *env, ZLVLP *lp, BendersPartition **out);
// 1 when lp's partition has an assignment that puts some column of lp
// into a subproblem, else 0.
int zlvbenders_has_subproblem_column(const ZLVLP *lp);
int zlvbenders_get_partition(const ZLVLP *lp);
int zlvbenders_get_partition_of(const ZLVLP *lp);
// The partition's block per column, null without a partition or assignment.
const int32_t *zlvbenders_partition_assignment(const ZLVLP *lp);
int zlvbenders_is_active(const ZLVLP *lp);
int zlvbenders_requested(ZLVENV *env, ZLVLP *lp);
int zlvbenders_master_is_integral(const ZLVLP *lp);
// Cuts the master record of the problem's partition holds (0 without one).
int32_t zlvbenders_master_cut_count(const ZLVLP *lp);
BendersSubproblemList *zlvbenders_get_subproblem_list(const BendersPartition *part);

// ---- Entry (zlvbenders.cpp) ----------------------------------------------------------
// The Benders optimiser body: compatibility, strategy, partition, road.
int zlvbenders_opt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// The LP road, run by the simplex driver for method code 13.
int zlvbenders_lpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// Stores the automatic partition as the long annotation "zlvBendersPartition".
int zlvbenders_annotation_partition(ZLVENV *env, ZLVLP *lp);
// The compatibility tests of the entry: 0 or 2004.
int zlvbenders_compatible(ZLVENV *env, ZLVLP *lp);
bool zlvbenders_is_stop_status(int status);
// Problem status of a solve from the master status, the loop status and the
// subproblems' last statuses.
int32_t zlvbenders_lp_status(int32_t loop_status, int32_t master_status,
                             const BendersSubproblemList *list);

// ---- Records and decomposition (zlvbenderslp.cpp) ------------------------------------
int zlvbenders_new_subproblem_list(ZLVENV *env, int32_t count, BendersSubproblemList **out);
void zlvbenders_free_subproblem(ZLVENV *env, BendersSubproblem **pp);
void zlvbenders_free_subproblems(ZLVENV *env, BendersSubproblemList **pp);
void zlvbenders_free_master(ZLVENV *env, BendersMaster **pp);
// A copy of one subproblem (problem cloned, arrays copied, status 0).
// A copy of the subproblems for one search thread: the master record is
// shared, the master-side vectors and the best completed solution copied.
int zlvbenders_subproblem_clone(ZLVENV *env, const BendersSubproblem *src, BendersSubproblem **out);
int zlvbenders_clone_state(ZLVENV *env, const BendersSubproblemList *src, BendersSubproblemList **out);
void zlvbenders_reset_master_vectors(ZLVENV *env, BendersSubproblemList *list);
int zlvbenders_prepare_master_vectors(ZLVENV *env, BendersMaster *master, BendersSubproblemList *list);
// Fills the column counts, obj_range and the work arrays of one subproblem
// from its problem (the master-row count is not used). 0, 1001 or a query's
// error; arrays allocated before a failure stay attached.
int zlvbenders_alloc_subproblem_work(ZLVENV *env, BendersSubproblem *sp, int32_t master_rows, int32_t master_cols);
void zlvbenders_clamp_to_bounds(int32_t n, double *v, const double *lo, const double *up);
void zlvbenders_map_to_master(ZLVENV *env, const BendersMaster *master, const double *x,
                              double *master_x, double *objective);
int zlvbenders_build_decomposition(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *assignment,
                                   BendersSubproblemList **list, double cutoff,
                                   BendersMaster **master);
int zlvbenders_prepare_subproblems(ZLVENV *env, BendersPartition *part);
int zlvbenders_add_eta_columns(ZLVENV *env, BendersMaster *master);
// Builds (when absent) and prepares the decomposition of lp's partition;
// on a failure frees the built parts and clears flags bits 2 and 3.
int zlvbenders_ensure_decomposition(ZLVENV *env, ZLVLP *lp, double cutoff);

// ---- Separation and the LP loop (zlvbenderslp.cpp) ------------------------------------
// The feasibility form of a subproblem (form 1): a column "__z0__" of cost
// 1 with +1 in every row the master copies touch, and for each such
// equality row a column "__zeq<row>__" of cost 1 with -1 in it; the own
// columns' objective is zero. 0, 1001 or an error of the changes; form is
// 1 once the z0 column exists.
int zlvbenders_add_feas_columns(ZLVENV *env, BendersSubproblem *sp);
// The segment form (form 2) for the master point y and a second point p
// (master-problem columns): a column "__lambda__" in [0, 1] of cost 1 that
// moves the master copies' part of every row from y toward p. With an eta
// column the own objective is zeroed and, with normalise, a row
// "__obj_norm__" keeps the subproblem's objective within the master's
// estimate along the segment. 0, 1001 or an error of the changes.
int zlvbenders_add_lambda_column(ZLVENV *env, BendersSubproblem *sp, const double *y, const double *p,
                                 int normalise);

// Solves every subproblem at the master point x (master-problem columns) and
// pools the violated cuts as rows of the master. full_x, when given,
// receives the subproblem columns when every subproblem is satisfied.
struct BendersRound {
  int32_t violated;          // some subproblem was violated
  int32_t infeasible;        // a cut proved the whole problem infeasible
  int32_t status;            // 0 or the status of a failed subproblem solve
  int32_t opt_cuts;
  int32_t feas_cuts;
  double sub_value;          // sum of the subproblems' min-form values when all were solved
  // Pooled cuts: rows over the master-problem columns.
  int32_t rows;
  int64_t nnz;
  int64_t cap;
  int64_t *beg;
  int32_t *ind;
  double *val;
  double *rhs;
  int32_t row_cap;
  // Eta repair: with a record and the LP the cuts go to, an optimality cut
  // whose eta coefficient is tiny against its other coefficients requests a
  // larger scale for that subproblem's eta column.
  struct BendersEtaScaling *eta_scaling;
  ZLVLP *cut_lp;
  // With a reference point, a cut is pooled only when it is violated there
  // by more than violation_tol (null: every cut of a violated subproblem).
  const double *reference;
  double violation_tol;
  // The point is an unbounded ray of the master: every subproblem is
  // solved over its recession directions and cuts only come back.
  int32_t ray_mode;
  // Every subproblem is solved even when some pooled cuts (a subproblem
  // waiting under hidden 1507 is otherwise left for a later round).
  int32_t check_all;
};
void zlvbenders_round_free(ZLVENV *env, BendersRound *r);
// Cleans the raw cut of sp (its cut arrays, in the master problem's
// columns) for pooling in r at the separation point x: entries below 1e-10
// of the largest leave with their bound term moved into the right-hand
// side (the list's master bounds; a bound of magnitude 1e10 or more
// rejects the cut unless the entry is below 1e-13 of the largest); the eta
// entry of an optimality cut whose eta column has no entries in r's cut LP
// is repaired when its scale is tiny (a pending scale requested); a
// feasibility cut is divided by its smallest kept magnitude. *take is 1
// when the cut is violated at r's reference point (x without one; any
// violation in ray mode) by more than r's tolerance (0 without a
// reference) and its coefficient range is at most 1e10. 0 or 1001.
int zlvbenders_postprocess_cut(ZLVENV *env, BendersRound *r, const BendersSubproblemList *list,
                               BendersSubproblem *sp, const double *x, int feasibility, int *take);
// With check_limits set, a limit or abort found before a subproblem ends
// the round with that status.
int zlvbenders_separate_round(ZLVENV *env, BendersSubproblemList *list, const double *x,
                              double *full_x, BendersRound *round, int check_limits);
// One separation round at the master point x (check-all and ray mode
// off): the cuts pooled are those violated by more than tol at ref (x
// itself when null); full_x as for zlvbenders_separate_round.
int zlvbenders_separate_point(ZLVENV *env, BendersSubproblemList *list, const double *x, const double *ref,
                              double tol, double *full_x, BendersRound *round);
// Stabilised separation of the master point a: rounds at points between
// the list's stabilisation center (best_point) and a, weight K on the
// center, until a round pools a cut violated at ref (a itself when null)
// or a last round at a itself. Without best_point one round at a. keep_center
// carries the final center into best_point for the next call. *rounds
// receives the number of rounds; the round record holds the last round.
// full_x, when given, receives the completion of a round's point when
// every subproblem is satisfied there (the last such round's). With
// complete set, a last round that found a subproblem violated without a
// feasibility cut completes a itself into best_x when that improves on
// best_value (zlvbenders_keep_completed).
int zlvbenders_separate_inout(ZLVENV *env, BendersSubproblemList *list, double K, const double *a,
                              const double *ref, double tol, int keep_center, int complete, BendersRound *round,
                              int32_t *rounds, double *full_x);
void zlvbenders_print_header(ZLVENV *env, BendersMaster *master);
// The cut loop on the LP `solve_lp` (the master problem itself, or an LP
// copy of it for the MIP road). The progress table's Time column counts
// from the caller's start timer (from the loop's start when the timer is
// null or not valid). Outputs: the status of the last master solve and the
// loop status.
int zlvbenders_lp_loop(ZLVENV *env, BendersMaster *master, ZLVLP *solve_lp, double *solution,
                       int mip_mode, int64_t iteration_limit, double gap_tolerance, const TimerRecord *timer,
                       int32_t *master_status, int32_t *loop_status);

// ---- Bound rows (zlvbenderslp_bounds.cpp) --------------------------------------------
int zlvbenders_boundrows_new(ZLVENV *env, BendersBoundRows **out, int32_t master_count,
                             int32_t own_count, int32_t bounded_count, int32_t row_count,
                             int64_t entry_count);
int zlvbenders_boundrows_clone(ZLVENV *env, const BendersBoundRows *src, BendersBoundRows **out);
void zlvbenders_boundrows_free(ZLVENV *env, BendersBoundRows **pp);
// Finds the bound rows of the subproblem's problem (internal parameter 1514
// chooses which rows qualify), stores them in sp->bound_rows and deletes them.
int zlvbenders_extract_boundrows(ZLVENV *env, BendersSubproblem *sp);
// Installs the bound rows' bounds for the master values y and records the
// worst crossing.
int zlvbenders_apply_boundrows(ZLVENV *env, BendersSubproblem *sp, BendersBoundRows *rec,
                               const double *y);
// The feasibility cut sum coef * y <= rhs of the recorded crossing: 1 and
// the cut, or 0 when nothing crossed. coef has room for master_count entries.
int zlvbenders_boundrows_feascut(ZLVENV *env, const BendersBoundRows *rec, int32_t *ind,
                                 double *coef, int32_t *count, double *rhs);
// Adds to the dense master coefficients the terms of the own columns whose
// bound at the point came from a bound row: reduced cost times the row's
// master coefficients. rc, lb and ub cover the subproblem problem's
// columns. With a constant, the listed columns' bound terms are subtracted
// from it too: reduced cost times the row's constant, or times the
// column's bound (lb or ub) when no row gave it.
void zlvbenders_boundrows_optcut(ZLVENV *env, const BendersBoundRows *rec, const double *rc,
                                 const double *lb, const double *ub, double *dense, double *constant,
                                 double tol);

// Fills the partition's start_x with an interior point of lp's continuous
// relaxation (zlvbenderslp_core.cpp). Without a point, or on an error,
// start_x is released and flags bit 1 cleared. With a search state whose
// store holds an incumbent of lp's columns, the incumbent replaces the
// point when half the point's objective (minimisation form) exceeds it.
struct MipSearchState;
int zlvbenders_core_point(ZLVENV *env, ZLVLP *lp, MipSearchState *state, TimerRecord *timer);
// The partition's start_x, once computed, as the master's start point.
int zlvbenders_master_start(ZLVENV *env, ZLVLP *lp, MipSearchState *state, TimerRecord *timer);

// ---- MIP road (zlvbendersgbc.cpp) ---------------------------------------------------
// The root work of the MIP driver for a problem lp with a usable
// partition: completes the partition, runs the start heuristic and point,
// builds the decomposition and runs the cut loop on the master's LP
// relaxation. 0 when the master's search is to follow (also at once for a
// decomposition solved before), else the MIP status of the end, left on
// lp with its bound, or an error. *iterations gets the master's LP
// iterations, *ticks the ticks spent (either may be null).
int zlvbenders_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int64_t *iterations, int64_t *ticks);
// Branch and cut on the master of lp's built decomposition, whose integer
// candidates are checked against the subproblems. Leaves the result on lp.
int zlvbenders_mipsolve(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// The start heuristic of the MIP road for objectives whose nonzero costs
// span six orders of magnitude up to at least 1e6: the costly half fixed at
// its cheaper bound, a sub-MIP of at most 10 nodes, its completed solution
// offered to lp's search with origin 44. 0 or the error that ends the solve.
int zlvbenders_objective_fixing_heuristic(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);

// The five display parameters, in this order: internal 1043, the simplex,
// barrier, network and sifting displays.
struct DisplaySettings {
  int32_t values[5];
};
// Reads the five display parameters into d.
void zlvbenders_save_display(ZLVENV *env, DisplaySettings *d);
// Sets the five display parameters from d; 0 or the first failing set's code.
int zlvbenders_restore_display(ZLVENV *env, const DisplaySettings *d);

// ---- Benders cuts in the separation round of the master's search ----------------------
// A search thread's Benders record on the master's branch and cut: the
// thread's copy of the subproblems, and the root's list, whose master
// bounds the points are clamped into. Owned by the candidate check of
// zlvbenders_mipsolve; valid while that search runs.
struct BendersWorkerRecord {
  BendersSubproblemList *list;
  const BendersSubproblemList *root;
};
// The Benders record of the search thread env when outer is a master
// problem searched by zlvbenders_mipsolve, else null (also in a sub-MIP and
// when every copy of the subproblems is taken by other threads).
BendersWorkerRecord *zlvbenders_worker_record(ZLVENV *env, const ZLVLP *outer);
// The candidate check: measures the point x (columns of search, the master
// problem or its presolved problem) against the record's subproblems,
// stabilised when inout is set, and adds the cuts violated at x, as
// globally valid Benders rows (type 21) in the search's columns, to cuts.
// Separation mode (candidate_mode 0), for node LP points: runs only
// outside sub-MIPs, for a record over master's columns and with both
// budgets positive; the tolerance is the feasibility tolerance + 1e-10, at
// least 1e-5 unless exact is set. Candidate mode, for integer-feasible
// candidates: ignores the budgets and exact, and fills the list's full_x
// with the completed solution when every subproblem is satisfied; a
// candidate it cannot measure (sub-MIP, no record, other columns) sets the
// status flag, so that it is rejected.
// *ncuts and *nnz count the rows added, *violated tells whether some
// subproblem was violated, *status_flag whether a subproblem solve failed.
// 0, an error, or the MIP form of a limit met by a subproblem solve (108,
// 132, 114). Every output may be null.
struct CutList;
struct MipSearchState;
struct MipWorkerContext;
int zlvbenders_check_candidate(ZLVENV *env, ZLVLP *master, ZLVLP *search, const MipSearchState *state,
                               BendersWorkerRecord *rec, int candidate_mode, int exact, int32_t cut_budget,
                               int64_t nz_budget, const double *x, CutList *cuts, int inout, int32_t *ncuts,
                               int64_t *nnz, int *violated, int *status_flag);
// 1 when outer is a master problem searched by zlvbenders_mipsolve (also a
// sub-MIP's copy of one that carries its candidate check), else 0.
int zlvbenders_is_master_search(const ZLVLP *outer);
// The decomposed problem whose master lp is (or shares the candidate check
// of), while that master is searched; null otherwise.
const ZLVLP *zlvbenders_decomposed_problem(const ZLVLP *lp);

// ---- Solutions for the master's branch and cut (callback contexts of the
// master search) ----------------------------------------------------------
// Completes the master point x through the subproblems of the list and
// keeps the completed solution in best_x when it satisfies every
// subproblem and its master objective improves on best_value.
int zlvbenders_keep_completed(ZLVENV *env, BendersSubproblemList *list, const double *x);
// Seeds the master's stored solutions from the solution pool of the
// decomposed problem's search: each pool solution (in the columns of the
// problem the decomposed one was presolved from) crushed into the
// decomposed problem's columns, mapped onto the master with its objective
// value and kept as a master solution of origin 59; a solution that cannot
// be read or crushed leaves a null entry. Earlier seeds are freed first.
// 0 or 1001.
int zlvbenders_seed_master_solutions(ZLVENV *env, BendersMaster *master);
// On the search of a Benders master (lp the master problem): its seeded
// solutions, from the last to the first, go to the search's incumbent
// store, then all are freed. 0 or the offer's error.
int zlvbenders_offer_master_solutions(ZLVENV *env, ZLVLP *lp);
// Frees the master's seeded solutions.
void zlvbenders_free_master_solutions(ZLVENV *env, BendersMaster *master);
// Checks a completed solution x on problem lp (bounds, rows, SOS,
// indicator and general constraints); when it passes and numerical
// emphasis or hidden 2087 is on, also on the problem lp was presolved from
// (`original`, when given, other than lp and holding presolve data), after
// uncrushing x into its columns. *ok is 1 when the solution passes.
int zlvbenders_check_solution(ZLVENV *env, ZLVLP *lp, ZLVLP *original, const double *x, int *ok);
// The decomposed problem lp's own MIP data and search state, set up when
// absent with its partition set aside meanwhile. 0 or the set-up's error.
int zlvbenders_own_search(ZLVENV *env, ZLVLP *lp);
// Checks the master values x on the master problem and, when numerical
// emphasis or hidden 2087 is on, also in `first`, the problem the master
// was presolved from (ignored when it is the master itself).
int zlvbenders_check_master(ZLVENV *env, ZLVLP *master, ZLVLP *first, const double *x, int *feasible);
// The objective (internal minimisation form) of the candidate the record
// stands for: the objective value of the full vector in its problem,
// or, without one, the master's objective value of the master values. The
// objective is left as it is when the record names neither.
void zlvbenders_update_objective(ZLVENV *env, const BendersNodeRecord *rec, const double *master_x,
                                 const double *full_x, double *objective);
// The Benders record of a master candidate the thread's subproblem copy
// just accepted: the master problem M, the candidate in M's columns (the
// copy's clamped candidate) and its completion mapped onto M, each eta
// column at its subproblem's value (*full, allocated here with the
// environment's allocator). No record (built->master null) when the thread
// has no copy of its own, the copy's completion is not the candidate's, or
// the search problem P is neither M nor derived from it (the completion
// could not be crushed into P). 0 or 1001.
int zlvbenders_completion_record(ZLVENV *env, ZLVLP *P, ZLVLP *M, BendersNodeRecord *built, double **full);
// Records an accepted master solution x (n master-problem columns): it is
// counted in the master's completed_incumbents and becomes the
// stabilisation center of the calling thread's subproblem copy (the node
// LP context's worker record, else the thread's record of the master's
// candidate check). Nothing is recorded without such a copy or for a
// point of other columns; a copy that separates without a center keeps
// none. Returns 0.
struct MipAcceptLp;
int zlvbenders_record_solution(ZLVENV *env, ZLVLP *master, const double *x, int32_t n, int32_t producer_flag,
                               int32_t reserved, double objective, MipSearchState *state, MipAcceptLp *lpctx);
// Offers a completed solution x (n columns, objective value `objective` in
// the problem's sense) to the incumbent store of the decomposed problem lp,
// setting up its MIP data and search state when absent: a stored solution
// of origin 59 and the given kind (build: with the per-incumbent array),
// stamped with the provenance of the search state and worker context when
// given. The search state's lock, when it has one, is held for the offer.
// 0 or an error of the lock, the set-up or the offer.
int zlvbenders_offer_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind, int build,
                              double objective, MipSearchState *state, const MipWorkerContext *w);
// Hands a completed solution x of the decomposed problem lp (all n of its
// columns, objective value `objective` in its sense), posted during a
// search of lp, to the decomposition: it goes to lp's own incumbent store
// as a stored solution of the given kind (build: with the per-incumbent
// array). 1004 for a vector of other columns; else as
// zlvbenders_offer_solution.
int zlvbenders_submit_full_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind, int build,
                                    double objective, MipSearchState *state, const MipWorkerContext *w);
// The Benders heuristic (heuristic code 36) on the branch and cut of the
// Benders master `master` (mip: the problem searched, master itself or
// its presolved problem): the best completed solution the calling thread's
// candidate checks kept, when it is strictly better than the incumbent and
// passes the check on the decomposed problem, is offered to the
// decomposed problem, mapped onto the master (crushed into mip's columns)
// and submitted with source 60. The kept solution is consumed once past
// the gates (a list with one, heuristic effort not 0). *found and
// *objective are those of the submission.
struct MipData;
struct MipRunContext;
struct MipNode;
int zlvbenders_heuristic(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *master, MipData *mipdata,
                         MipWorkerContext *w, int *found, double *objective);
// The node hook: completes the node LP's point held in w (columns of mip)
// through the calling thread's subproblems (not in a sub-MIP); a
// completion that passes the check on the decomposed problem and is
// strictly better than the incumbent is offered to the decomposed problem
// and submitted, mapped onto the master, with source 60. *unsettled stays
// 1 when some subproblem could not be settled at the point (or nothing was
// looked at). 0, an error, or the MIP form of a limit (108, 132, 114).
int zlvbenders_node_solution(ZLVENV *env, ZLVLP *master, ZLVLP *mip, MipSearchState *state, MipWorkerContext *w,
                             int *found, double *objective, int *unsettled);
// Node processing's Benders step on the branch and cut of a Benders
// master (nothing elsewhere): at a fractional node (eval 4) the Benders
// heuristic through the heuristic manager when the heuristic effort is
// positive; at an integral node the candidate check rejected (eval 5) and
// left without branches, the node hook, whose unsettled point gives 3019.
int zlvbenders_node_work(ZLVENV *env, MipSearchState *state, ZLVLP *master, ZLVLP *mip, ZLVLP *nodelp,
                         MipData *mipdata, MipRunContext *run, MipNode *node, int32_t eval, int32_t branches,
                         int32_t node_offset, int *found, double *objective);

// Fills the table of the Benders operations the mixed-integer search calls (mip/zlvbenders_link.h);
// called once at library start-up.
void zlvbenders_register_links();
