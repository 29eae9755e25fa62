// The calls of the branch and bound, its node selection and its workers into
// the structure modules: probing, symmetry, conflicts, infeasibility proofs,
// node presolve and the implication table. The structure modules fill the
// table when the library starts (mipbb_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

// Lets node processing call the structure modules through one table of function pointers, so the
// caller needs only these signatures and the incomplete types below. In mipbb_processnode a node
// meets the entries in a fixed order: companion tightening and node presolve before its LP is
// solved, postponed tightenings after it, then conflict analysis and proof cuts when the LP is
// infeasible or cut off, and node probing when it is fractional. A nonzero return from one of
// these steps ends the dive. An empty node is not an error: it comes back as 0 with the infeasible
// flag set, and the caller then finishes the node and goes on.
struct BranchRecord;
struct ConflictPool;
struct ConflictState;
struct CutPool;
struct DetClock;
struct ImplicationTable;
struct MipNode;
struct MipNodePresolve;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct SymmetryRecord;
struct TimerRecord;

// The calls in mipbb_node.cpp go straight through the members with no null test, so each member
// used there must be filled before a node is loaded or processed. Many signatures take two or more
// ZLVLP pointers in differing order, and the compiler accepts them swapped.
struct MipBbLink {
  // Probing at the root and at nodes, orbit probing.
  int (*mipprobe_run)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
      const double *lp_values, int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count,
      ZLVLP *node_lp);
  // Called only while the node is evaluated as fractional, before the cut loop. A count above 0
  // makes the caller solve and evaluate the node LP again; with a count of 2 and a new solve that
  // is infeasible, the cut loop is skipped and the node ends. A change reported as 0 would leave
  // the old LP point in use.
  int (*mipprobe_node_probe)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state,
      MipWorkerContext *worker, int32_t *count);
  int (*mipprobe_orbit_probe)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
      const double *lp_values, int32_t mode, TimerRecord *timer, int32_t *count, ZLVLP *node_lp);
  // Symmetry: the root step, orbit fixing, the record of a problem and its orbits.
  int (*mipautom_root_step)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, ZLVLP *node_lp,
      int lazy);
  int (*mipautom_rows_incomplete)(const ZLVLP *user, const ZLVLP *lp, const MipWorkerContext *w);
  int32_t (*predbagg_count_symmetric_aggregations)(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec);
  const SymmetryRecord *(*mipsymm_record_of)(const ZLVLP *lp);
  bool (*mipsymm_has_generators)(const SymmetryRecord *rec);
  int (*mipsymm_branch_orbit)(ZLVENV *env, const SymmetryRecord *rec, const char *ctype, const double *lb,
      const double *ub, int32_t j, double x, BranchRecord *down);
  int (*mipsymm_orbit_bounds)(ZLVENV *env, const SymmetryRecord *rec, const double *R, const double *V,
      const double *S, int32_t n, const int32_t *cols, int32_t *members, int32_t *ends, double *minimum,
      const double *R2);
  // Conflicts: analysis of an infeasible node, the worker states and the pools.
  int (*mipconflict_analyze_node)(ZLVENV *env, ZLVLP *mip_problem, ZLVLP *node_lp, MipSearchState *s,
      MipWorkerContext *w, void *node_extra, ConflictPool *pool, ConflictState *state);
  // mipbb_loadnode asks this before it undoes any bound change. On true it returns 0 with crossed
  // set, leaving the node LP and the worker's lists as they were.
  bool (*mipconflict_global_infeasible)(const MipSearchState *s);
  // The result goes directly into mipconflict_analyze_node as its last argument, with the same
  // pool given to both calls.
  ConflictState *(*mipconflict_worker_state)(ZLVENV *env, MipWorkerContext *w, const ConflictPool *pool);
  void (*mipconflict_row_clauses_drop_queue)(ZLVENV *env, MipWorkerContext *w);
  void (*mipconflict_row_clauses_free)(ZLVENV *env, void **holder);
  int (*mipconflict_state_grow)(ZLVENV *env, ConflictState *state, const ConflictPool *pool);
  void (*mipconflict_state_reset)(ZLVENV *env, ConflictState *state, const ConflictPool *pool);
  void (*mipconflict_state_free)(ZLVENV *env, ConflictState **state);
  int (*mipconflict_pool_merge)(ZLVENV *env, ConflictPool *shared, ConflictPool *worker, ConflictState *state,
      DetClock *clock);
  int32_t (*mipconflict_pool_count)(const ConflictPool *pool);
  int32_t (*mipconflict_pool_ncols)(const ConflictPool *pool);
  int32_t (*mipconflict_state_ncols)(const ConflictState *state);
  void (*mipconflict_pool_weights)(const ConflictPool *pool, int32_t column, double *down, double *up);
  void (*mipconflict_pool_rdlock)(ZLVENV *env, ConflictPool *pool);
  void (*mipconflict_pool_rdunlock)(ConflictPool *pool);
  // Cuts from infeasibility proofs.
  int (*mipinf_proof_cuts)(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipRunContext *run_ctx,
      MipSearchState *state, CutPool *pool);
  // Node presolve and bound propagation.
  int (*mipminip_node_presolve)(ZLVENV *env, ZLVLP *lp, MipSearchState *s, ZLVLP *node_lp,
      const MipNode *node, MipWorkerContext *w, int last_child, double cutoff, int64_t *new_key,
      int32_t *changes, int *infeasible);
  // Here node_lp comes before lp, the reverse of mipprobe_node_probe. The caller repeats the call
  // while the LP is optimal and the count is nonzero, at most ten times, and solves after each
  // change: counts of 3 and then 0 cost one extra solve.
  int (*mipminip_apply_postponed)(ZLVENV *env, ZLVLP *node_lp, ZLVLP *lp, MipWorkerContext *w,
      int32_t *count);
  // Node processing passes the node LP as problem and the MipNode as node_arg. It runs before node
  // presolve, which is skipped when this call reports the node empty.
  int (*mipminip_companion_tighten)(ZLVENV *env, ZLVLP *problem, MipSearchState *s, MipWorkerContext *w,
      const char *ctype, int *infeasible, void *node_arg);
  void (*mipminip_node_presolve_free)(ZLVENV *env, MipNodePresolve **record);
  void (*mipminip_reset_node_cache)(MipWorkerContext *w);
  int (*mipminip_get_node_bounds)(ZLVENV *env, const MipSearchState *s, ZLVLP *node_lp, const MipWorkerContext *w,
      const char *ctypes, int64_t node, double *lb, double *ub, int64_t *const *chain, int32_t first, int32_t last,
      int *from_cache);
  int64_t (*mipminip_current_node_id)(const MipWorkerContext *w);
  void (*mipminip_free_node_data)(ZLVENV *env, void **holder);
  int (*mipminip_row_minactivity)(int32_t n, const int32_t *ind, const double *val, const double *lb,
      const double *ub, int negate, double *sum, int32_t *ninf, uint64_t *ticks);
  // Implication table: an entry's fields, clean-up, and the cuts built from its
  // entries (the counting and search readers are in presolve's table).
  void (*mipimpl_get_entry)(const ImplicationTable *t, int64_t entry, int32_t *trigger,
      int32_t *trigger_value, int32_t *target, char *sense, double *bound, int32_t *source);
  void (*mipimpl_drop_row_target)(ImplicationTable *t, int32_t row, DetClock *clock);
  void (*mipimpl_cleanup)(ZLVENV *env, ImplicationTable *t);
  void (*mipimpl_finish_build)(ZLVENV *env, ImplicationTable *t);
  void (*mipimpl_cut_from_entry)(int32_t trigger, int32_t trigger_value, int32_t target, char sense,
      int32_t *ind, double *coef, double b, double c, double *rhs);
  void (*mipimpl_substitute_row)(int32_t len, const int32_t *cols, const double *coefs, char sense,
      const int32_t *ind, const double *coef, double row_rhs, int32_t *out_len, int32_t *out_cols,
      double *out_coefs, double *cut_rhs, DetClock *clock);
  int (*mipimpl_separate_implbd)(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state,
      SeparationContext *ctx, MipWorkerContext *worker, int32_t max_cuts, int64_t max_nz, uint32_t flags,
      int32_t slot, int32_t *cuts, int64_t *nz);
  int64_t (*mipimpl_best_bound_in)(const ImplicationTable *t, int32_t slot, char sense, const double *lower,
      const double *upper, const double *x, const double *slacks, int64_t *entry, double *bound,
      int32_t min_source, DetClock *clock);
  double (*mipimpl_row_slack)(const MipSearchState *state, int32_t row, char sense, const double *x,
      DetClock *clock, double rhs);
};

// The const covers the table, not the pointer, which can still be set to another table. Loading a
// node already reads it, so it must be set before the first load.
extern const MipBbLink *mipbb_link;
