// The incumbent store of a search: the incumbent solution, the cutoffs and
// the acceptance parameters that every thread of the search agrees on, the
// history ring of other good solutions, the list of solutions posted by
// callbacks, the worker copies with their synchronisation, the solution
// records that travel between producers and the store, the acceptance of
// integer-feasible node solutions and the feasibility checks of a point.
#pragma once

#include <atomic>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct MipSearchState;
struct MipNormsRecord;
struct MipWorkerContext;
struct MipRunContext;
struct PostedList;
struct SolutionPool;
struct DetClock;

// One stored solution. Objectives are internal (minimisation) values.
struct MipSolution {
  int32_t origin;         // producer code, -1 unset
  int64_t seq;            // first provenance counter; -1 in an empty record
  int64_t node_found;     // node at which the solution was found
  int64_t aux_count;      // third provenance counter
  uint64_t tick_stamp;    // deterministic tick count when recorded
  int32_t filled;         // x holds the values
  int32_t unchecked;      // not verified, or objective not backed by x
  int32_t stale;          // objective to be recomputed in another space
  int32_t producer_flag;  // carried unchanged
  double objective;       // 1e75 none
  double *x;              // search-problem space
  double *x_original;     // original-model space
  int32_t x_len;          // -1 none
  int32_t x_original_len; // -1 none
  int32_t col_status_len;
  int32_t *col_status;
  int32_t row_status_len;
  int32_t *row_status;
  MipNormsRecord *warm_start;  // owned; null none
  int32_t source_kind;         // node solutions 6, objective-only offers 1, -1 unset
};

struct MipHistoryEntry {
  MipSolution sol;
  int32_t from_master;  // copied from the master store at a synchronisation
};

// A solution posted by a callback, waiting for processing.
struct MipPendingSolution {
  MipPendingSolution *prev;
  MipPendingSolution *next;
  double *values;  // length: the column count of problem
  int64_t word_a;  // carried unchanged
  int64_t word_b;
  ZLVLP *problem;
};

// Incumbent, cutoffs and history ring.
struct MipIncumbentRecord {
  double cutoff;          // never above initial_cutoff; 1e75 none
  double initial_cutoff;  // the user's cutoff after relaxation; 1e75 none
  MipSolution solution;
  int32_t history_fill;
  int32_t history_capacity;
  MipHistoryEntry *history;  // best first
  int32_t pushes_since_sync;
  int32_t master_pushes_at_sync;
};

struct MipIncumbentStore {
  ZlvRwLock *lock;  // guards record, update_count, the parameters and the pending list
  MipIncumbentRecord *record;
  int32_t node_report_mode;     // hidden 2113
  int32_t incumbent_prunes;     // hidden 2112
  int32_t initial_cutoff_only;  // hidden 2114
  int32_t relaxed_cutoff_on;    // hidden 2115
  double pool_relgap;
  double pool_absgap;
  int64_t update_count;
  double int_tolerance;
  double objective_step;  // 0 none
  double objective_base;  // the lattice is base + offset + k step in the store's values
  double objective_offset;  // the problem's objective constant, store's sense
  double objdif;
  double relobjdif;
  double accuracy_shift;
  int32_t ncols;
  int32_t ncols_original;
  ZLVLP *owner;  // not owned; may be null
  int32_t owner_flag;
  MipSearchState *search;  // not owned; may be null
  MipPendingSolution *pending_head;
  MipPendingSolution *pending_tail;
  int64_t pending_count;
  // The offers' first look without the lock: the incumbent's objective,
  // its unchecked mark and the initial cutoff, published whenever a writer
  // releases the lock (and after the unlocked changes of set-up and
  // merge). An odd or changed sequence count marks a view being written.
  std::atomic<uint64_t> view_seq;
  std::atomic<double> view_objective;
  std::atomic<double> view_initial;
  std::atomic<int32_t> view_unchecked;
  int32_t write_held;  // set by the write lock's holder, read by the releaser
};

// ---- Store life cycle ----------------------------------------------------------
// A store for a fresh search on lp: parameters copied, the initial cutoff
// derived from the user cutoff. 0 or 1001 (*store then null).
int mipincum_store_setup(MipIncumbentStore **store, ZLVENV *env, ZLVLP *lp);
// A worker's copy of source (incumbent, history, pending list); 0 or 1001.
int mipincum_store_new(ZLVENV *env, MipIncumbentStore **store, MipIncumbentStore *source);
// Frees a store with its record, pending list and lock; null is accepted.
void mipincum_store_free(ZLVENV *env, MipIncumbentStore **store);
// Frees everything the record owns (not the record itself).
void mipincum_record_clear(ZLVENV *env, MipIncumbentRecord *rec);

// ---- Settings and plain reads ----------------------------------------------------
void mipincum_set_owner(MipIncumbentStore *s, ZLVLP *lp, int32_t flag);
void mipincum_set_searchstate(MipIncumbentStore *s, MipSearchState *st);
void mipincum_set_objective_lattice(MipIncumbentStore *s, double step, double base);
// The objective's integrality step and the offset of its linear part on
// that lattice (the base), both in the store's sense (sense times the
// objective); the lattice adds the store's objective constant to the base.
// A step that is not positive clears the lattice.
void mipincum_set_objstep(MipIncumbentStore *s, double step, double offset);
// Lowers the cutoff to what the cutoff rule gives for the incumbent held,
// after the rule changed (a new objective lattice).
void mipincum_refresh_cutoff(ZLVENV *env, MipIncumbentStore *s);
// Lowers the cutoff to v plus its 1e-10 relative and absolute slack (on the
// objective lattice), under the write lock; v in the store's sense.
void mipincum_lower_cutoff(ZLVENV *env, MipIncumbentStore *s, double v);
void mipincum_get_objective_lattice(const MipIncumbentStore *s, double *step, double *base);
void mipincum_load_params(MipIncumbentStore *s, ZLVENV *env);
void mipincum_set_incumbent_prunes(MipIncumbentStore *s, int32_t v);
int32_t mipincum_get_incumbent_prunes(const MipIncumbentStore *s);
void mipincum_set_node_report_mode(MipIncumbentStore *s, int32_t v);
// The store's copies of hidden parameters 2114 and 2115.
void mipincum_set_initial_cutoff_only(MipIncumbentStore *s, int32_t v);
void mipincum_set_relaxed_cutoff_on(MipIncumbentStore *s, int32_t v);
void mipincum_set_poolgap(MipIncumbentStore *s, double v);
double mipincum_get_poolgap(const MipIncumbentStore *s);
void mipincum_set_poolagap(MipIncumbentStore *s, double v);
double mipincum_get_poolagap(const MipIncumbentStore *s);
int32_t mipincum_get_count(const MipIncumbentStore *s);
int32_t mipincum_get_count_original(const MipIncumbentStore *s);
double mipincum_get_int_tolerance(const MipIncumbentStore *s);
int64_t mipincum_get_update_count(const MipIncumbentStore *s);
void mipincum_reset_update_count(MipIncumbentStore *s);
void mipincum_set_update_count(MipIncumbentStore *s, int64_t v);
void mipincum_set_accuracy_shift(MipIncumbentStore *s, double v);
// The relative accuracy of node objectives (0 for exact node solves).
double mipincum_get_accuracy_shift(const MipIncumbentStore *s);
double mipincum_get_sol_objective(const MipIncumbentStore *s);
double mipincum_get_objval(const MipIncumbentStore *s);
double mipincum_get_cutoff(const MipIncumbentStore *s);
double mipincum_get_cutoff_unlocked(const MipIncumbentStore *s);
double mipincum_get_cutoff_locked(ZLVENV *env, MipIncumbentStore *s);
// The record's cutoff (also while the incumbent does not prune), or the
// relaxed cutoff when relaxed is set, read under the store's lock.
double mipincum_get_store_cutoff_locked(ZLVENV *env, MipIncumbentStore *s, bool relaxed);
double mipincum_get_initial_cutoff(const MipIncumbentStore *s);
double mipincum_get_effective_cutoff(const MipIncumbentStore *s);
double mipincum_get_relaxed_cutoff(const MipIncumbentStore *s);
// A finite limit best + gap raised by the rounding allowance the pool gaps
// get (1e-10 relative, 1e-10 absolute when |limit| <= 1).
double mipincum_gap_allowance(double t);
double mipincum_get_prune_value(const MipIncumbentStore *s);
int mipincum_gap_is_open(ZLVENV *env, const MipIncumbentStore *s, double bound);
int mipincum_has_solution(const MipIncumbentStore *s);
int mipincum_has_mip_data(const ZLVLP *lp);
int32_t mipincum_get_sol_valid(const MipIncumbentStore *s);
int mipincum_has_solution_or_status(const MipIncumbentStore *s);
int32_t mipincum_get_sol_unchecked(const MipIncumbentStore *s);
int32_t mipincum_get_sol_stale(const MipIncumbentStore *s);
int32_t mipincum_get_sol_source(const MipIncumbentStore *s);
int32_t mipincum_get_sol_producer_flag(const MipIncumbentStore *s);
int64_t mipincum_get_sol_id(const MipIncumbentStore *s);
int64_t mipincum_get_sol_node(const MipIncumbentStore *s);
int64_t mipincum_get_sol_aux(const MipIncumbentStore *s);
uint64_t mipincum_get_sol_tick(const MipIncumbentStore *s);
int mipincum_get_sol_kind(ZLVENV *env, const MipIncumbentStore *s, int32_t *kind);
int32_t mipincum_get_history_fill(const MipIncumbentStore *s);
int32_t mipincum_get_history_capacity(const MipIncumbentStore *s);
void mipincum_set_objective_locked(ZLVENV *env, MipIncumbentStore *s, int32_t flag, double obj);
// Index-checked: 0 for an index outside the incumbent's vector.
double mipincum_get_x_entry(const MipIncumbentStore *s, int32_t j);
double mipincum_get_x_entry_locked(ZLVENV *env, MipIncumbentStore *s, int32_t j);

// ---- Locked reads ---------------------------------------------------------------
// Each in/out count gives the caller's array length; a short one becomes
// (given - stored) with status 1207 unless 3023 applies.
int mipincum_read_solution(ZLVENV *env, MipIncumbentStore *s, double *obj, double *x,
                           int32_t *ncols, int32_t *cstat, int32_t *nrows, int32_t *rstat);
int mipincum_read_solution_unlocked(MipIncumbentStore *s, double *obj, double *x, int32_t *ncols,
                                    int32_t *cstat, int32_t *nrows, int32_t *rstat);
int mipincum_read_x_original(ZLVENV *env, MipIncumbentStore *s, double *out);
int mipincum_read_x(ZLVENV *env, MipIncumbentStore *s, double *out);
// 1200 for a range outside the vector.
int mipincum_read_x_range(ZLVENV *env, MipIncumbentStore *s, double *out, int32_t first,
                          int32_t last);
int mipincum_read_x_or_history(ZLVENV *env, MipIncumbentStore *s, double *out);
double mipincum_max_int_violation(ZLVENV *env, MipIncumbentStore *s, const char *ctype,
                                  double tolerance);
void mipincum_delete_basis_entries(ZLVENV *env, MipIncumbentStore *s, int32_t r0, int32_t r1,
                                   int32_t c0, int32_t c1);
// Drops the incumbent's row entries (statuses and the rows' warm-start
// norms) of rows first..last, and its column entries c0..c1 (none for -1);
// under the write lock. The search's completion calls it with the model's
// row count as first so that no cut row outlives the search.
void mipincum_trim_rows(ZLVENV *env, MipIncumbentStore *s, int32_t first, int32_t last, int32_t c0, int32_t c1);
void mipincum_lock_read(ZLVENV *env, MipIncumbentStore *s);
void mipincum_unlock(MipIncumbentStore *s);
// Copies an incumbent record's vectors out while the caller holds its
// store's lock (read or write): another installation may free them once
// the lock is released. *x receives the searched problem's vector (null
// when the record has none); when x_original is given, *x_original receives
// the original-space vector and *x_original_len its length (null and -1
// when there is none). The caller frees the copies, also after a failure.
// 0 or 1001.
int mipincum_copy_vectors(ZLVENV *env, const MipSolution *inc, double **x, double **x_original,
                          int32_t *x_original_len);

// ---- Cutoffs and offers ----------------------------------------------------------
// external 0: the rule for an incumbent objective; 1: for an outside value.
double mipincum_cutoff_from_objective(ZLVENV *env, const MipIncumbentStore *s, int external,
                                      double value);
// The central offer: installs the candidate (consumed) when it improves and
// hands it to the pool. Result: the pool offer's status, else 0.
int mipincum_offer_solution(MipIncumbentStore *s, ZLVENV *env, ZLVLP *lp, SolutionPool *pool,
                            MipSolution *cand, int force_filter_off, int force_accept,
                            int *accepted);
// Offers a copy of the dense point x (n columns, internal objective) to the
// store through the central offer, recorded as found after `nodes`
// processed nodes, with its point in the original model's columns mapped
// up lp's presolve links (n equal to lp's column count); 1001 without a
// store record, or the map's status when it fails.
int mipincum_offer_point(MipIncumbentStore *s, ZLVENV *env, ZLVLP *lp, const double *x, int32_t n,
                         double objective, int64_t nodes);
void mipincum_offer_objective(ZLVENV *env, ZLVLP *lp, MipSearchState *st, double obj);
void mipincum_offer_bound(ZLVENV *env, MipIncumbentStore *s, double value);
void mipincum_set_initial_cutoff(ZLVENV *env, MipIncumbentStore *s, double value);
// Node-store pruning against the cutoff (no lock).
void mipincum_prune_nodes(ZLVENV *env, MipIncumbentStore *s);

// ---- History and worker stores ---------------------------------------------------
int mipincum_resize_history(ZLVENV *env, MipIncumbentStore *s, int32_t capacity);
// The history a search keeps from its root on: 9 entries when hidden 2089
// is not negative or a polishing trigger is set, else 3 when hidden 2119 is
// not negative, else 0 (the ring keeps its size).
int32_t mipincum_root_history_size(ZLVENV *env);
// Sizes the store's ring by that rule at the start of a pass; 0 or 1001.
int mipincum_size_root_history(ZLVENV *env, MipIncumbentStore *s);
int mipincum_solution_prepare(ZLVENV *env, MipSolution *sol, int32_t n, int32_t n_original);
void mipincum_history_push(ZLVENV *env, MipIncumbentRecord *rec, DetClock *clock);
void mipincum_history_insert(ZLVENV *env, MipIncumbentStore *s, MipSolution *cand,
                             DetClock *clock);
void mipincum_history_merge(ZLVENV *env, MipIncumbentRecord *receiver, MipIncumbentRecord *giver,
                            DetClock *clock);
void mipincum_merge(ZLVENV *env, MipIncumbentStore *worker, MipIncumbentStore *master);
int mipincum_copy_solution(ZLVENV *env, MipIncumbentStore *s, int32_t index, MipSolution **out);
int mipincum_copy_solution_ext(ZLVENV *env, MipIncumbentStore *s, int with_basis,
                               MipSolution **inout);
// Offers the source search's ring (worst first) and then its incumbent to
// the target search through the candidate submission; entries whose
// verified objective came out better go again after the incumbent. A
// submission reporting 113 or 114 sets *aborted and ends the offers. The
// root phase carries a user problem's solutions into a presolved search
// with it.
int mipincum_replay_history(ZLVENV *env, ZLVLP *source, ZLVLP *target, int *aborted);
void mipincum_carry_stats(ZLVENV *env, MipIncumbentStore *target, MipIncumbentStore *source);

// ---- Solution records --------------------------------------------------------------
// An empty solution record (the column counts are not used); 0.
int mipincum_solution_init(ZLVENV *env, MipSolution *sol, int32_t ncols, int32_t ncols_original);
void mipincum_solution_clear(ZLVENV *env, MipSolution *sol);
void mipincum_solution_free(ZLVENV *env, MipSolution **sol);
void mipincum_solution_setinfo(MipSolution *sol, int32_t origin, int64_t a, int64_t nodes,
                               int64_t b, int64_t ticks);
void mipincum_solution_clearinfo(MipSolution *sol);
int mipincum_solution_new(ZLVENV *env, ZLVLP *lp, int32_t producer_flag, int32_t unchecked,
                          int32_t stale, int32_t n, double objective, const double *x,
                          ZLVLP *via, const double *via_x, int32_t source_kind, MipSolution **out);
int mipincum_solution_build(ZLVENV *env, void *ignored, int32_t producer_flag, int32_t unchecked,
                            int32_t stale, int32_t n, double objective, const double *x,
                            int32_t n_original, const double *x_original, int32_t source_kind,
                            MipSolution **out);
int mipincum_solution_clone(ZLVENV *env, const MipSolution *src, MipSolution **out);
int mipincum_solution_copy_into(ZLVENV *env, MipSolution *dst, const MipSolution *src);
int mipincum_map_to_original(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, ZLVLP *via,
                             const double *via_x, double **orig, int32_t *orig_len);
int mipincum_solution_set_x(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, ZLVLP *via,
                            const double *via_x, double objective, MipSolution *sol);
// Moves the record's x (source's columns) into target's columns along the
// presolve links, any number of levels down (crush) or up (uncrush), and
// checks it there unless it is unchecked. 1207 for an x of other width,
// 1121 when the two problems are not on one chain of presolves.
int mipincum_solution_verify(ZLVENV *env, MipSolution *sol, ZLVLP *target, ZLVLP *source);
// Carries the record into target's space: x of current's columns along the
// presolve links, else the original-space point crushed down target's
// chain, else (target the original model) the original-space point itself.
// 1207 for a vector of other width, 1120 when nothing leads there.
int mipincum_solution_check(ZLVENV *env, MipSolution *sol, ZLVLP *current, ZLVLP *target);
int mipincum_solution_check_original(ZLVENV *env, ZLVLP *lp, MipSolution *sol, int *feasible);
int mipincum_solution_set_basis(ZLVENV *env, MipSolution *sol, int32_t ncols,
                                const int32_t *cstat, int32_t nrows, const int32_t *rstat,
                                MipNormsRecord *warm);
void mipincum_install(ZLVENV *env, MipIncumbentRecord *rec, void *ignored, MipSolution *cand,
                      int copy, double cutoff);
const double *mipincum_solution_get_x(const MipSolution *sol);
const double *mipincum_solution_get_x_original(const MipSolution *sol);
double mipincum_solution_get_objective(const MipSolution *sol);
void mipincum_solution_set_objective(MipSolution *sol, double v);
int32_t mipincum_solution_get_producer_flag(const MipSolution *sol);
void mipincum_solution_set_producer_flag(MipSolution *sol, int32_t v);
int32_t mipincum_solution_get_mark(const MipSolution *sol);
void mipincum_solution_set_mark(MipSolution *sol, int32_t v);
int32_t mipincum_solution_get_stale(const MipSolution *sol);
void mipincum_solution_set_stale(MipSolution *sol, int32_t v);
int32_t mipincum_solution_get_kind(const MipSolution *sol);
void mipincum_solution_set_kind(MipSolution *sol, int32_t v);

// ---- Pending list ------------------------------------------------------------------
int mipincum_list_push(ZLVENV *env, MipIncumbentStore *s, MipPendingSolution *node, int take);
MipPendingSolution *mipincum_list_pop(MipIncumbentStore *s);
void mipincum_list_append(ZLVENV *env, MipIncumbentStore *s, MipIncumbentStore *other);
int mipincum_list_is_empty(const MipIncumbentStore *s);
// Frees a node made by the list (a copied node or one taken from a caller
// that allocated it with the environment's allocator).
void mipincum_list_free_node(ZLVENV *env, MipPendingSolution **node);
// The pending solutions over presolved's columns carried to original's,
// of which presolved is the presolved problem (uncrushed through
// original's presolve state); a vector the uncrush refuses is dropped.
// 0 or 1001 (the list then keeps what it held).
int mipincum_list_uncrush(ZLVENV *env, MipIncumbentStore *s, ZLVLP *presolved, ZLVLP *original);

// ---- Acceptance of node solutions ---------------------------------------------------
// What a node LP hands to the acceptance.
struct BendersNodeRecord;
struct MipAcceptLp {
  double *values;            // search-problem column count
  int32_t abort_mark;        // nonzero: drop the candidate (cleared)
  MipWorkerContext *worker;  // scratch arrays of the calling thread; may be null
  // Receives the rows of a candidate the callback rejected (in the search
  // problem's space); null: the rows are freed.
  PostedList *rejections = nullptr;
  void *cb_node = nullptr;  // the search node shown to the candidate callback; may be null
  // Benders rows that rejected the candidate, added to the common cut slot
  // of the search (not to rejections).
  int32_t benders_rows = 0;
  // The caller's run context, through which a legacy incumbent callback
  // is shown a candidate that the check completed over the quadratic rows;
  // may be null (such a candidate is then refused under that callback).
  MipRunContext *run = nullptr;
  // Rows a legacy lazy-constraint callback gave at that completed
  // candidate, added to the search's cut slot 0 (not to rejections).
  int32_t callback_rows = 0;
  // With a problem that carries a usable Benders partition: the master,
  // its values and the completed solution the candidate stands for.
  const BendersNodeRecord *benders = nullptr;
};

// The caller's node record, as far as the acceptance reads it.
struct MipAcceptNode {
  double first;          // -1.0 marks a record the test applies to
  double value;          // value the branching column was set to
  int32_t kind;
  int32_t column;
  int32_t second_index;
};

// Checks an integer-feasible LP solution and installs it when it survives.
// Reasons: 3 node stays open, 4 infeasible by a cone or lazy check, 5
// rejected. The objective, accepted, pool and check status outputs are
// written on every return. A candidate completed over the quadratic rows
// is shown to the worker's legacy lazy-constraint and incumbent callbacks
// (the latter with code 111 when legacy_where_mode is 0, else 117). With
// the caller's callback context cbctx (null: the caller asks its callbacks
// itself), the legacy incumbent callback of its worker judges the
// candidate with the same codes before the improvement test. When lp
// carries a usable Benders partition, lpctx's Benders record is required
// (1004 without it): the master's values are checked on the master (reason
// 5 when they fail), the candidate is its completed solution with that
// solution's objective, and lpctx's values are restored on return.
int mipincum_check_original(MipSearchState *st, MipIncumbentStore *s, ZLVLP *lp, MipAcceptLp *lpctx,
                            SolutionPool *pool, int32_t origin, double objective, int64_t seq,
                            int64_t node_found, int64_t aux_count, MipRunContext *cbctx,
                            int32_t exact_compare, double *obj_out, int32_t *check_status,
                            int32_t producer_flag, int32_t legacy_where_mode, ZLVENV *env,
                            ZLVLP *data, const MipAcceptNode *node, int32_t source_kind,
                            int32_t checks_done, int32_t *accepted, int32_t *pool_status,
                            int32_t *reason);

// ---- Solution checks and candidate submission ----------------------------------------
// Full linear check of x on lp: bounds with semi-continuous columns,
// integrality, SOS sets, rows. 0 or an error; *feasible 1 or 0.
int mip_checksolution(ZLVENV *env, ZLVLP *lp, const char *ctype, const double *x, int *feasible);
// The same for the checks selected by mask (1 linear, 2 quadratic, 4 lazy).
int mip_checkfeasibility(ZLVENV *env, ZLVLP *lp, int mask, const char *ctype, double qtol,
                         const double *x, int *feasible);
// The end of lp's chain of original problems (lp itself when it was not
// presolved from another).
ZLVLP *mipincum_root_original(ZLVLP *lp);
// The problem lp was presolved from (its next link), or null.
ZLVLP *mipincum_next_link(ZLVLP *lp);
// Verifies a candidate found for original in the space of solved and offers
// it to solved's store.
int mipincum_submit_candidate(ZLVENV *env, ZLVLP *original, ZLVLP *solved, MipSolution *cand,
                              int force_mark, int *improved);
