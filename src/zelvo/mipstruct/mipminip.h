// Row activity, node bounds and node domain propagation: queue-driven
// bound tightening through linear rows, special ordered sets, indicator
// constraints, separable quadratic constraints, the objective cutoff
// (linear or separable quadratic) and the clauses of a conflict pool.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqueue.h"

struct DetClock;
struct ConflictPool;
struct GubLinks;
struct ImplicationTable;
struct ConflictState;
struct MipSearchState;
struct MipWorkerContext;
struct SymmetryRecord;

// ---- Row activity and bounds ---------------------------------------------------
// Minimum activity of (negate ? -1 : 1) * row over [lb, ub]: the finite part
// in *sum and the number of infinite contributions (0, 1, or 2 for two or
// more; the scan stops at the second). Returns 1 when every scanned column
// is fixed.
int mipminip_row_minactivity(int32_t n, const int32_t *ind, const double *val, const double *lb, const double *ub,
                             int negate, double *sum, int32_t *ninf, uint64_t *ticks);
// Rounds the bounds of non-continuous columns inward (binaries into [0, 1]);
// either array may be null.
void mipminip_round_int_bounds(int32_t count, const char *ctypes, double *lb, double *ub, uint64_t *ticks,
                               double tolerance);
int mipminip_bound_is_usable(char ctype, double absvalue);
// Lattice entries are (step, offset) per column; step 0 means none.
double mipminip_lattice_round_down(const double *lattice, int32_t column, double value, double tolerance);
double mipminip_lattice_round_up(const double *lattice, int32_t column, double value, double tolerance);

// Node-bound cache of a worker: two slots keyed by node id.
struct MipNodeBoundSlot {
  int64_t node;  // -1 empty
  double *lb;
  double *ub;
  int64_t *chain0;
  int64_t *chain1;
};
struct MipNodeBoundCache {
  MipNodeBoundSlot slot[2];
};
void mipminip_reset_node_cache(MipNodeBoundCache *cache);
// The same for a worker context's node presolve cache (nothing without
// one), so that bounds cached under node ids of an earlier search are
// never taken for a node of the next; the arrays stay for reuse.
void mipminip_reset_node_cache(MipWorkerContext *w);
void mipminip_free_node_cache(ZLVENV *env, MipNodeBoundCache *cache);
// Bounds of columns first..last at a branch-and-bound node, indexed from 0
// for first: node_lp's bounds, non-continuous columns rounded inward with
// the integrality tolerance (binaries into [0, 1]), intersected with the
// bounds node presolve cached under node in w's node-bound cache
// (*from_cache 1) or else with s's global bounds (*from_cache 0). Either
// bound array may be null. With chain (a pair of arrays, the first
// non-null) the implication-chain positions of the range: the slot's (none
// when it was stored without them), without a slot the implication table's
// list heads. 0, 1200 for a range outside node_lp or s, 1004 without global
// bounds (or, for list heads, without an implication table), or the status
// of a failed bound query.
int mipminip_get_node_bounds(ZLVENV *env, const MipSearchState *s, ZLVLP *node_lp, const MipWorkerContext *w,
                             const char *ctypes, int64_t node, double *lb, double *ub, int64_t *const *chain,
                             int32_t first, int32_t last, int *from_cache);
// The id under which node presolve cached the node being processed (the
// id to pass above), -1 when it cached none for it.
int64_t mipminip_current_node_id(const MipWorkerContext *w);

// ---- Row kinds -------------------------------------------------------------------
bool mipminip_row_is_propagated(int32_t kind, int64_t count);
bool mipminip_row_is_long_clause(int32_t kind, int64_t count);

// ---- Propagation data ------------------------------------------------------------
// Borrowed pointers; optional parts are null (counts 0).
struct MipPropView {
  int32_t rows;
  int32_t cols;
  // Column-wise matrix (for the event fan-out).
  const int64_t *colbeg;
  const int64_t *colend;
  const int32_t *colind;
  const double *colval;
  // Row-wise matrix; binary columns ahead of the others in every row.
  const int64_t *rowbeg;
  const int64_t *rowend;
  const int32_t *rowind;
  const double *rowval;
  const char *senses;       // 'L', 'G', 'E'; any other sense is never propagated
  const double *rhs;
  const double *rowrange;   // per row, max |a (ub - lb)| capped at 1e20; null: 1e20
  const int32_t *rowkinds;  // or null
  const char *ctypes;       // problem types
  const char *proptypes;    // propagation types (implied integers as 'I'); null: ctypes
  const double *lattice;    // 2 per column or null
  double *lb;               // working bounds, changed in place
  double *ub;
  const double *glb;        // global bounds
  const double *gub;
  // Special ordered sets.
  int32_t nsos;
  const char *sos_types;
  const int64_t *sos_begins;  // nsos + 1
  const int32_t *sos_members;
  // Indicator constraints.
  int32_t nind;
  const int32_t *ind_binary;
  const int32_t *ind_target;
  const char *ind_sense;
  const double *ind_rhs;
  const int32_t *ind_trigger;   // >= 0: holds while the binary is 1; < 0: while it is 0
  const int32_t *ind_inactive;  // or null
  // Separable quadratic constraints, each sum a x^2 + sum (a x^2 + b x) +
  // sum b x <= rhs over three term lists (starts nqc + 1 each): pure
  // squares (column, a), squares with a linear part (column, a, b) and
  // linear terms (column, b). The last two lists may be absent (null).
  int32_t nqc;
  const int64_t *qc_sqbeg;
  const int32_t *qc_sqcol;
  const double *qc_sqa;
  const int64_t *qc_slbeg;
  const int32_t *qc_slcol;
  const double *qc_sla;
  const double *qc_slb;
  const int64_t *qc_linbeg;
  const int32_t *qc_lincol;
  const double *qc_linb;
  const double *qc_rhs;
  // Quadratic objective for the cutoff: with qobj_present, the objective
  // sense, the linear objective (one per column), the diagonal of Q (one
  // per column; the term is 0.5 q x^2) with the list of its columns, and
  // whether Q is that diagonal (else the cutoff propagates nothing).
  int32_t qobj_present;
  int32_t qobj_separable;
  double qobj_sense;
  const double *qobj_lin;
  const double *qobj_diag;
  int32_t qobj_ncols;
  const int32_t *qobj_cols;
  // Objective row in minimisation form.
  int32_t objlen;
  const int32_t *objind;
  const double *objval;
  double objrange;
  double objconst;
  double cutoff;  // 1e75 none
  // Implication table over the same columns (or null): its chains are
  // walked after bound changes when the table is sorted and filled.
  const ImplicationTable *impl;
  // Chain positions (both or neither, one per column) where the walk of
  // each column's list 0 and list 1 resumes; the call advances them in
  // place. Null: each call starts at the table's list heads.
  int64_t *chain0;
  int64_t *chain1;
  // GUB links (or null) with the row-wise copy they were built on; rows
  // whose range is 1e76 take the GUB-link rule.
  const GubLinks *gublinks;
  const int64_t *gub_rowbeg;
  const int64_t *gub_rowend;
  const int32_t *gub_rowind;
  const double *gub_rowval;
  // Clauses of the conflict pool propagated with this worker's state.
  ConflictPool *pool;
  ConflictState *state;
  // Clauses of the long cover and partition rows (or null) with this
  // worker's state over them; rowclause_side (per row: 0 none, 1 the <=
  // side, 2 the >= side) names the row sides the clauses stand for, which
  // then take no row-activity propagation.
  ConflictPool *rowpool;
  ConflictState *rowstate;
  const uint8_t *rowclause_side;
  // Symmetry (or null): a feasible call that lowered upper bounds with
  // marks kept gives every such column and the members of its orbit under
  // blocks agreeing on the lower bounds the orbit's smallest upper bound.
  const SymmetryRecord *symmetry;
  double eprhs;
  int32_t work_factor_large;  // hidden switch: work factor 100000
  int32_t indices_checked;    // 1: the caller has range-checked every index above
};

// Queue storage and per-column lists kept by the caller between calls.
struct MipPropWork {
  int32_t rowspace;
  int32_t colspace;
  int32_t *row_ring;
  int32_t *row_marks;
  int32_t *cfl_ring;
  int32_t *cfl_marks;
  int32_t *imp_ring;
  int32_t *imp_marks;
  // Per column: where the walk of its upper-bound (0) and lower-bound (1)
  // implications resumes during one call; the GUB rule's fixing list.
  int64_t *chain0;
  int64_t *chain1;
  int32_t *gub_fix;
  // Per column: the SOS and indicator constraints naming it.
  int64_t *sos_colbeg;
  int32_t *sos_colind;
  int64_t *indb_colbeg;
  int32_t *indb_colind;
  int64_t *indt_colbeg;
  int32_t *indt_colind;
  // Per column: the quadratic constraints naming it.
  int64_t *qc_colbeg;
  int32_t *qc_colind;
  // The view data the lists were built for.
  const void *lists_sos;
  const void *lists_ind;
  const void *lists_qc;
  int32_t lists_cols;
  int32_t lists_nsos;
  int32_t lists_nind;
  int32_t lists_nqc;
};
void mipminip_work_free(ZLVENV *env, MipPropWork *work);
// Makes the next propagation rebuild the per-column lists; callers whose
// SOS or indicator data changed in place call it.
void mipminip_work_forget_lists(MipPropWork *work);

struct MipPropResult {
  int64_t changes;
  int32_t last_pass;
  double objbound;
};

// Tightens the view's working bounds. mode 0: seeding and conflict pass
// only; 1: seeded events, work factor 20; 2: factor 80, seeding also
// compares with the global bounds (all rows with all_rows); 3: all rows,
// no work limit. list/dirs name branched columns ('U' up, 'D' down).
// lmarks/umarks (both or neither) get 1 for a fixed column, -1 for a bound
// moved by more than 0.01. fixed/nfixed collect columns found fixed.
// Returns 1 when the box is infeasible, 0 otherwise; *status gets 0 or
// 1001 (then no bound was changed).
int mipminip_propagate(ZLVENV *env, MipPropView *view, MipPropWork *work, int mode, int all_rows,
                       int indicator_trigger, uint64_t tick_budget, const int32_t *list, const char *dirs,
                       int32_t listlen, int32_t *lmarks, int32_t *umarks, MipPropResult *result,
                       int32_t *fixed, int32_t *nfixed, int *status);

// ---- Single-column tightening of quadratic rules ---------------------------------------
// The bounds of `column` (lb/ub, changed in place) that the term
// 0.5 d x^2 + e x within allowance slack (the slack of its constraint over
// the minimum of every term) leaves; the view gives the column's type and
// lattice. Each bound applied adds to *changes, sets the column's mark to 1
// and sets bit 1 (lower raised) or 2 (upper lowered) of *moved. 1 when
// no point of the column's domain meets the term, else 0.
int mipminip_tighten_quadratic_term(double eprhs, double *lb, double *ub, double d, double e, double slack,
                                    const MipPropView *view, int32_t column, int32_t *lmarks, int32_t *umarks,
                                    int64_t *changes, int *moved);
// The same for a linear term d x.
int mipminip_tighten_linear_term(double eprhs, double *lb, double *ub, double d, double slack,
                                 const MipPropView *view, int32_t column, int32_t *lmarks, int32_t *umarks,
                                 int64_t *changes, int *moved);

// ---- Propagation set-up ------------------------------------------------------------
// Classifies the rows of lp into the search state's row kinds and installs
// the row ranges and the objective range over the global bounds; the
// GUB-marked ranges keep their marks. Needs the state's row-wise copy of
// lp (else only the kinds are set). 0, 1001 or the status of the
// classification.
int mipminip_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Releases the row ranges, the row-clause pool, its map and the column copy.
void mipminip_clear(ZLVENV *env, MipSearchState *state);
// Row ranges over the global bounds (capped at 1e20; 0 for an empty row)
// and the objective range.
void mipminip_row_ranges(int32_t rows, const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowind,
                         const double *rowval, const double *glb, const double *gub, double *range);
// Builds the private clause pool of the long cover and partition rows
// (kinds 0, 1, 3, 4, 6, 7 with at least 10 entries) and the clause-to-row
// map. *pool stays null when no row qualifies. 0 or 1001.
int mipminip_build_row_clauses(ZLVENV *env, int32_t rows, int32_t cols, const int64_t *rowbeg,
                               const int64_t *rowend, const int32_t *rowind, const double *rowval,
                               const int32_t *kinds, ConflictPool **pool, int32_t **clause_rows);

// ---- Propagation of a search node ---------------------------------------------------
// Propagates the bounds of node_lp (read unscaled) over the rows of the
// searched problem lp, whose columns node_lp shares, with every row seeded,
// and applies the tightened bounds to node_lp, adding each to record (the
// node's bound-change list, which the next node load undoes). cutoff
// (minimisation form, 1e75 none) adds the row "objective <= cutoff". A
// scaled lp, or a node LP with another column count, is left alone. The
// row-wise copy and the queues are kept in *holder between calls (freed by
// mipminip_free_node_data). *infeasible is 1 when the node's box holds no
// point of the rows. 0, 1001 or the status of a bound query or change.
struct BoundChangeList;
int mipminip_propagate_node(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, double cutoff, BoundChangeList *record,
                            void **holder, int *infeasible, int64_t *changes);
// Propagates lb / ub (lp's columns) in place over lp's rows with every row
// seeded; the root phase runs it on the global bounds. *holder as above.
int mipminip_propagate_bounds(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, void **holder, int *infeasible,
                              int64_t *changes);
// The same with the senses of lp's rows replaced by senses (one per row of
// lp; a row lp does not propagate stays out; null: lp's own senses).
int mipminip_propagate_bounds_senses(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, const char *senses,
                                     void **holder, int *infeasible, int64_t *changes);
// The same over the linear rows only (quadratic constraints are left
// alone), with the row "objective <= cutoff" (minimisation form, 1e75
// none).
int mipminip_propagate_bounds_linear(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, double cutoff, void **holder,
                                     int *infeasible, int64_t *changes);
void mipminip_free_node_data(ZLVENV *env, void **holder);
// The row-wise data of lp kept in *holder as a propagation view (matrix,
// rows, objective; no bounds, no cutoff, no clauses) and its queue storage.
// *work stays null when lp is held scaled or has no columns. 0, 1001.
int mipminip_node_view(ZLVENV *env, ZLVLP *lp, void **holder, MipPropView *view, MipPropWork **work);
// Propagates the branching of column j in direction dir ('U' or 'D') over
// the view's bounds (lb/ub, which also stand as its global bounds): true
// when the box holds no point or the propagation failed (its status then
// in *status, left alone otherwise).
bool mipminip_propagate_branch(ZLVENV *env, MipPropView *view, MipPropWork *work, int32_t j, char dir,
                               int *status);

// ---- Node presolve ------------------------------------------------------------------
struct MipNode;
struct MipNodePresolve;
// Propagates the node's branching (and the clauses of the search's
// conflict pool) before its LP is solved: fixings go to node_lp and its
// bound-change list, tightenings of more than 0.01 wait on the postponed
// list, and the node's propagated bounds are cached under a new id
// (*new_key) for its children. The node starts from the cached bounds of
// node->cache_key when this worker still holds them; a node that is not
// its parent's last child (last_child 0) keeps the parent's slot for its
// siblings. *changes counts the bounds given to the LP, *infeasible is 1
// when the node's box holds no point. 0, 1001 or a failing LP query or
// change.
int mipminip_node_presolve(ZLVENV *env, ZLVLP *lp, MipSearchState *s, ZLVLP *node_lp, const MipNode *node,
                           MipWorkerContext *w, int last_child, double cutoff, int64_t *new_key,
                           int32_t *changes, int *infeasible);
// After the node LP solve: postponed tightenings that cut off the LP point
// w->x go to node_lp; *count of them.
int mipminip_apply_postponed(ZLVENV *env, ZLVLP *node_lp, ZLVLP *lp, MipWorkerContext *w, int32_t *count);
void mipminip_node_presolve_free(ZLVENV *env, MipNodePresolve **record);
// Tightening of a node through the companion LP of problem's
// quadratic-linearisation record (problem is the node LP: its bounds are
// the node's, and the cuts go into it). The node's bounds of the first
// problem columns go into the companion, basic presolve with
// complementarity fixings (continuous columns) and rounding (columns 'B'
// and 'I' of ctype, which may be null) tightens it, and an LP solve checks
// it; every unfixed problem column it holds on a bound gives a one-column
// local cut of type 23 (moved into problem through s's second pool, slot
// 0). *infeasible is 1 when the companion has no point within the node's
// bounds. The companion's bounds are restored, also after a failure. A
// problem without a companion is left alone. 0, 1001
// or the status of a failing query, change, presolve, solve or cut
// operation. node_arg is not read.
int mipminip_companion_tighten(ZLVENV *env, ZLVLP *problem, MipSearchState *s, MipWorkerContext *w,
                               const char *ctype, int *infeasible, void *node_arg);
// The shared node-presolve counters of a record (calls, fixings,
// tightenings, ticks); zeros for null.
void mipminip_node_presolve_counts(const MipNodePresolve *record, int64_t out[4]);
