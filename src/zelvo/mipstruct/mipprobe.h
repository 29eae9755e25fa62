// Probing: a binary column is tentatively fixed at zero and at one, each
// setting is propagated through rows, cliques, implications, indicator
// constraints, special ordered sets, GUB links and the objective cutoff,
// and what both outcomes prove is kept (fixings, common bounds,
// aggregations, two-literal cliques, implications, equality senses of rows
// whose slack is binary). This module holds the change lists that make a
// probe undoable, the propagation engine, the probe of one candidate, the
// root driver with its deterministic multi-worker form, and node probing.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/runtime/detmt.h"

struct DetClock;
struct CliqueTable;
struct ImplicationTable;
struct AggForest;
struct GubLinks;
struct BranchBoundRecord;
struct ConflictPool;
struct ConflictState;
struct MipSearchState;
struct MipWorkerContext;
struct TimerRecord;

// ---- Change lists ----------------------------------------------------------------
// Records every index of the tracked array changed through it with the value
// before its first change; entries changed since the last mark lie at or
// after the mark. An undo restores the array and leaves the changed values
// readable in the first saved_count entries.
struct ProbeChangeList {
  int32_t capacity;
  double *tracked;  // not owned
  int32_t count;
  int32_t *indices;
  double *old_values;
  int32_t *positions;  // zero-filled once, never cleared
  int32_t saved_count;
  int32_t mark;
};

void mipprobe_list_reset(ProbeChangeList *list);
// 0 or 1001; arrays taken before a failure are given back by list_clear.
int mipprobe_list_init(ZLVENV *env, ProbeChangeList *list, int32_t capacity, double *tracked);
void mipprobe_list_clear(ZLVENV *env, ProbeChangeList *list);
inline bool mipprobe_list_has(const ProbeChangeList *l, int32_t j) {
  const int32_t p = l->positions[j];
  return p < l->count && l->indices[p] == j;
}
void mipprobe_set_value(ProbeChangeList *list, int32_t index, double value);
double mipprobe_set_old_value(const ProbeChangeList *list, int32_t index);
void mipprobe_set_undo(ProbeChangeList *list, DetClock *clock);
void mipprobe_set_clear(ProbeChangeList *list);
void mipprobe_set_mark(ProbeChangeList *list);

// ---- Propagation engine ---------------------------------------------------------------
// Working view of one probing worker. Slots 0..ncols-1 are columns, ncols+r
// the slack of row r. Everything but the bound, activity and sense arrays
// and the own tables is shared read-only between workers.
struct ProbeView {
  int32_t ncols;
  int32_t nrows;
  // Column-wise matrix.
  const int64_t *colbeg;
  const int32_t *colcnt;
  const int32_t *colind;
  const double *colval;
  // Row-wise matrix without slack entries, binary entries of a row first.
  const int64_t *rowbeg;
  const int64_t *rowend;
  const int32_t *rowind;
  const double *rowval;
  const double *rhs;
  char *sense;          // changed by row probes (private per worker)
  const double *range;  // per row; 1e76 marks a GUB-linked row
  const char *ctype;    // per column
  const char *slottype; // per slot (columns, then row slacks)
  const double *lattice;  // (step, offset) per column or null
  // Bounds and activities.
  double *lb;  // slots
  double *ub;
  double *minact;
  double *maxact;
  int32_t *mininf;
  int32_t *maxinf;
  ProbeChangeList *cur_lo;
  ProbeChangeList *cur_up;
  const int32_t *excluded;  // 2 x ncols literal-exclusion marks or null
  // Objective cutoff row (minimisation form, binary entries first).
  int32_t objlen;
  const int32_t *objind;
  const double *objval;
  const double *objcoef;  // dense per column, minimisation form
  double objconst;
  double objrange;
  double objlo;
  double objup;
  int32_t obj_active;
  // Special ordered sets and, per column, the sets holding it.
  int32_t nsos;
  const char *sostype;
  const int64_t *sosbeg;
  const int32_t *sosmem;
  const int64_t *colsosbeg;  // ncols + 1 or null
  const int32_t *colsosind;
  // Single-variable indicator constraints by binary column.
  const int64_t *indbeg;  // ncols + 1 or null
  const int32_t *indact;  // 1 active at one, -1 at zero
  const int32_t *indtarget;
  const char *indsense;
  const double *indrhs;
  // Tables: the main ones are the search state's; the own ones receive new
  // knowledge (the main ones for a single worker).
  CliqueTable *main_cliques;
  CliqueTable *own_cliques;
  ImplicationTable *main_impl;
  ImplicationTable *own_impl;
  AggForest *forest;
  const GubLinks *gub;
  int32_t *scratch;  // ncols entries (GUB-link fixings)
  uint64_t work;     // engine work since the owner last read it
  // Reduced-cost test (rc null: off): the LP solution's reduced costs in
  // minimisation form and basis statuses of the columns, its objective
  // value (minimisation form) and the cutoff.
  const double *rc;
  const int32_t *rcstat;
  double rc_z;
  double rc_cutoff;
  // Conflict clauses (cstate null: none): the pool, the worker's state
  // over it (told of every bound change and undo), the queue of the bound
  // events its propagation reports, the bounds those events replaced, and
  // room for the fixings re-applied through the change lists (2 x ncols).
  // The search's branching-bound record (null: none), which feasible
  // probe sides above the LP objective report to.
  BranchBoundRecord *brbound;
  ZLVENV *cenv;
  ConflictPool *cpool;
  ConflictState *cstate;
  IndexQueue *cevents;
  double *cold;
  int32_t *ckeep;
  double *ckeepval;
  // Clauses of the long cover and partition rows (rcstate null: none).
  // While present the column-wise matrix is the copy without those rows
  // and the packing rows, which the clique rule covers: the row-clause
  // pool, the worker's state over it (with its queue of clauses that gained
  // a true literal), and per clause the row it stands for.
  ConflictPool *rcpool;
  ConflictState *rcstate;
  const int32_t *rcmap;
  // Counter charged by the uncosted bookkeeping of queues and clause
  // states (null: the shared dummy). Workers on threads of their own each
  // have one, so that they do not contend for the dummy's cache line.
  DetClock *sink;
};
inline DetClock *mipprobe_sink(const ProbeView *v) { return v->sink != nullptr ? v->sink : detmt_dummy_clock(); }

// Queue storage for the row queue (2 rows + 2 + SOS sets) and the literal
// queue (2 columns).
struct ProbeQueues {
  IndexQueue rowq;
  IndexQueue litq;
  int32_t *storage;
};
int mipprobe_queues_init(ZLVENV *env, ProbeQueues *q, int32_t nrows, int32_t ncols, int32_t nsos);
void mipprobe_queues_free(ZLVENV *env, ProbeQueues *q);

// Outward-rounded minimum activity of sum h*c_k x_k (h = -1 when negate)
// over [lower, upper] with its count of infinite terms.
void mipprobe_row_activity(int64_t count, const int32_t *ind, const double *val, const double *lower,
                           const double *upper, int negate, double *sum, int32_t *ninf, uint64_t *work);

// Empties the view's two current change lists.
void mipprobe_clear_change_sets(ProbeView *v);

void mipprobe_change_bound(ProbeView *v, ProbeQueues *q, int32_t j, char sense, int32_t *infeasible, double value,
                           int64_t *fixed, int64_t *tightened);
void mipprobe_change_bound_implied(ProbeView *v, int32_t j, char sense, ProbeQueues *q, int with_implications,
                                   double value, int32_t *infeasible, int64_t *fixed, int64_t *tightened);
void mipprobe_propagate(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed, int64_t *tightened);
// Clique rule: the literal of column j on side (0 at zero, 1 at one) made
// true makes every other literal of its cliques in table false; stops at
// the first infeasibility.
void mipprobe_propagate_cliques(ProbeView *v, const CliqueTable *table, ProbeQueues *q, int32_t j, int32_t side,
                                int32_t *infeasible, int64_t *fixed, int64_t *tightened);
// Single-variable indicator rule for binary j after a change of sense s
// ('U': at zero, 'L': at one) on the view's indicator entries.
void mipprobe_propagate_indicators(ProbeView *v, ProbeQueues *q, int32_t j, char sense, int32_t *infeasible,
                                   int64_t *fixed, int64_t *tightened);
void mipprobe_apply_changes(ProbeView *v, ProbeQueues *q, int32_t count, const int32_t *columns, const char *senses,
                            const double *values, int implied, int32_t *infeasible, int64_t *fixed,
                            int64_t *tightened);
void mipprobe_apply_one(ProbeView *v, int32_t j, char sense, ProbeQueues *q, double value, int implied,
                        int32_t *infeasible);
// Activities restored for the changes of the current lists, then both undone.
void mipprobe_undo(ProbeView *v);
// The fixings the conflict clauses force on the current bounds, applied
// as plain bound changes (recorded in the current lists); *applied counts
// them. Nothing without a conflict state.
void mipprobe_apply_conflict_fixings(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed,
                                     int64_t *tightened, int32_t *applied);
// Fills minact/maxact/mininf/maxinf over the view's bounds; rows whose kind
// is not propagated (kinds given) or whose sense is not L/G/E are excluded.
void mipprobe_row_activities(ProbeView *v, const int32_t *rowkinds);

// ---- One probe -------------------------------------------------------------------------
// The four lists of a probe (both bounds at each side), the pair through
// which deductions are applied for good, and the scratch of a probe.
struct ProbeLists {
  ProbeChangeList lo[2];
  ProbeChangeList up[2];
  ProbeChangeList perm_lo;
  ProbeChangeList perm_up;
  int32_t *buf_col;     // ncols: the changes of a row probe
  char *buf_sense;
  double *buf_value;
  int32_t *rowscratch;  // 2 x nrows, first half zero between uses
};
// Lists over the view's bound arrays (slots) and scratch; 0 or 1001.
int mipprobe_lists_init(ZLVENV *env, ProbeLists *lists, const ProbeView *v);
void mipprobe_lists_free(ZLVENV *env, ProbeLists *lists);
struct ProbeDeductions {
  int32_t count;
  int32_t *column;  // room for 2 x slots entries
  char *sense;
  double *value;
};
struct ProbeRowSlacks {
  int32_t count;
  int32_t *row;  // room for nrows entries
  int32_t *trigger;
  double *slack;
};
// Column probe of c. level < 0: the quick form (deductions returned, not
// applied; nothing else derived). lp_values (may be null) filters new
// cliques. 0, 101/103 (applying deductions proved infeasibility) or a table
// addition status.
// Reduced-cost test of a feasible probe side: the LP bound after the
// side's changes (the objective plus, for every changed column at the
// bound it moved from, the move times its reduced cost) above the cutoff
// makes the side infeasible (*infeasible set). A feasible side of index
// (column or ncols + row) with level 0 or more whose bound exceeds the LP
// objective reports it for the other direction to the view's
// branching-bound record.
void mipprobe_redcost_test(ProbeView *v, int32_t *infeasible, int32_t index = -1, int32_t side = 0,
                           int32_t level = -1);
int mipprobe_probe_column(ZLVENV *env, ProbeView *v, ProbeLists *lists, ProbeQueues *q, const double *lp_values,
                          int32_t c, int32_t level, int32_t *side_out, int64_t *fixed, int64_t *tightened,
                          int32_t *scratch, ProbeDeductions *ded, ProbeRowSlacks *slacks, double *work,
                          int64_t clique_limit, int has_incumbent);
// Row probe of row r (slack slot type 'B'): infeasible at slack one gives
// slack upper bound 0 and, when allowed, sense 'E'.
int mipprobe_probe_row(ZLVENV *env, ProbeView *v, ProbeLists *lists, ProbeQueues *q, int32_t r,
                       int allow_sense, int64_t *senses, ProbeRowSlacks *slacks, double *work);
void mipprobe_collect_row_slacks(ProbeView *v, int32_t *scratch, int32_t side, ProbeRowSlacks *slacks);

// ---- Driver ------------------------------------------------------------------------------
// Probing at the root in mode 0 (before the LP; lp_values null) or mode 1
// (on the fractional basic binaries of lp_values). timer: the caller's
// limit timer (may be null). *count (may be null): columns fixed plus
// bounds tightened. 0, 1001, a stop status, 101/103 (infeasible) or a
// service's status. node_lp (mode 1, may be null): the LP whose optimal
// solution lp_values is; its reduced costs test the probe sides against
// the cutoff.
int mipprobe_run(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker, const double *lp_values,
                 int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count,
                 ZLVLP *node_lp = nullptr);
int mipprobe_probe(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker, const double *lp_values,
                   int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count,
                   ZLVLP *node_lp = nullptr);

// The probing steps of the root structure set-up at the state's probing
// level (none when negative): probing, then cover probing, on one
// stopwatch. 0, 101/103 or an error status.
int mipprobe_root_steps(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// Test and benchmark hooks: the number of workers of the calling thread's
// last run and the probes it made (all workers).
struct ProbeRunStats {
  int32_t workers;
  int64_t probes;
  int64_t fixed;
  int64_t tightened;
  int64_t senses;
  int64_t candidates;
  int64_t passes;  // passes of several workers (0 for one)
};
void mipprobe_last_stats(ProbeRunStats *out);
// Forces the worker count of the next runs (0: the rule of the driver).
void mipprobe_force_workers(int32_t n);

// ---- Node probing and symmetric probing -------------------------------------------------------
// Probes binaries at the worker's current node on its node-LP bounds in the
// quick form and applies the fixings to node_lp (recorded in the worker's
// bound-change list). *count: changes applied.
int mipprobe_node_probe(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                        int32_t *count);
// One node probing at level (3: every unfixed binary after the worker's
// candidates). A nonzero budget stops it before the next probe once the
// ticks spent since the call's start, set-up included, exceed it; those
// ticks go to the statistics' tick counter.
int mipprobe_node_run(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, MipWorkerContext *worker,
                      int32_t level, uint64_t budget, int32_t *count);
// Node-probing decision of ZLV_PARAM_PRESLVND p, hidden factor f, the
// seven statistics counters and the work total N: level (-1 none) and the
// tick budget (0 none).
void mipprobe_node_decide(int32_t p, double f, const int64_t *c, uint64_t n, int have_stats, int32_t *level,
                          uint64_t *budget);
// Symmetric probing of the global bounds over the orbits of the problem's
// symmetry record: for a column and the unfixed members of its orbit under
// blocks agreeing on both bounds, when not all of them can stay at the
// column's lower bound, the column's lower bound rises by one. Mode 0 takes
// every column (by increasing absolute cost) with fresh processed marks,
// mode 1 the fractional columns of lp_values with the worker's marks kept
// from earlier calls. With changes and node_lp (may be null) the global
// bounds are installed into it. *count (may be null): fixings plus
// tightenings. 0, a stop status, 101/103 (the problem holds no improving
// point), 1001 or the installation's status.
int mipprobe_orbit_probe(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
                         const double *lp_values, int32_t mode, TimerRecord *timer, int32_t *count,
                         ZLVLP *node_lp = nullptr);
// Symmetric probing after the root cut rounds, by the search state's
// orbital setting (negative: none; 0: mode 0 when probing is on; 1: mode 1;
// otherwise mode 0); bit 11 of hidden 2200 skips it.
int mipprobe_orbit_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
                        const double *lp_values, ZLVLP *node_lp, int32_t *count);
