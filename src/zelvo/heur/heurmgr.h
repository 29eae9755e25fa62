// Heuristic manager: the dispatcher that runs a primal heuristic by code
// under a deterministic tick budget drawn from its history, the two doors
// through which candidates reach the incumbent store (a full vector, an
// integral node-LP point), the fix-and-solve LP with the node-LP restore
// that every LP-changing heuristic ends with, the stop test after a new
// solution and the way heuristic cuts reach the cut pool.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct HeurStats;
struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct MipRunContext;
struct MipNode;
struct SosData;
struct IndicatorSet;
struct NodeLpOutcome;
struct CutPool;

// ---- Dispatcher ---------------------------------------------------------------
// What one dispatch hands to the heuristic of a code.
struct HeurCall {
  ZLVENV *env;
  MipSearchState *state;
  ZLVLP *mip;
  void *aux;            // passed through to the heuristics that take it
  ZLVLP *nodelp;
  MipData *mipdata;     // the calling thread's; its worker is the thread's context
  MipRunContext *run;
  MipNode *node;        // may be null
  const double *point;  // candidate point of code 8
  int32_t slot;         // the thread's cut-pool slot
  int32_t node_offset;  // node-count offset of node-log lines
  int64_t iter_offset;  // iteration-count offset of node-log lines
  void *options;        // the code's options record, may be null
  int32_t code;
  double budget;        // ticks of this run (1e75 unlimited)
  int64_t tick_share;   // the neighbourhood codes' tick share (counter units)
};

// One code's heuristic: sets *found and *objective when it submitted a new
// solution and returns a status.
using HeurRunFn = int (*)(const HeurCall *call, int *found, double *objective);

// The heuristic run for code c (2..48), null for a code that has none in
// the library (it then counts as off: the dispatcher runs nothing).
HeurRunFn heurmgr_code_fn(int code);
// Replaces the heuristic of a code (tests put stubs in); returns the one
// it replaced. Codes outside 2..48 are ignored.
HeurRunFn heurmgr_set_code_fn(int code, HeurRunFn fn);

// Runs heuristic `code` under a tick budget from the code's statistics in
// stats, the effort parameter and the tree growth; records the run, logs a
// found solution and runs the stop test. 0 or the first nonzero status of
// the heuristic, the node log and the stop test; a deterministic-time
// status is the budget running out and reads as 0.
int heurmgr_dispatch(ZLVENV *env, HeurStats *stats, int code, MipSearchState *state, ZLVLP *mip, void *aux,
                     ZLVLP *nodelp, MipData *mipdata, MipRunContext *run, MipNode *node, const double *point,
                     int32_t slot, int32_t node_offset, int64_t iter_offset, int *found, double *objective,
                     void *options);

// The raw budget of a code in ticks before doubling and rounding (exposed
// for tests): the formula of the dispatcher over the entry, the search's
// node-LP ticks, processed nodes and growth.
double heurmgr_budget(ZLVENV *env, HeurStats *stats, int code, MipSearchState *state, ZLVLP *mip,
                      double effort);

// ---- Test seams ---------------------------------------------------------------
// Observers of the heuristic layer for tests (null members are skipped):
// accepted after every solution a heuristic path got accepted (the
// store's incumbent is that solution then), before_run and after_run
// around the heuristic of every dispatch that runs one.
struct HeurTestHooks {
  void *handle;
  void (*accepted)(void *handle, ZLVENV *env, MipSearchState *state, ZLVLP *mip, int source);
  void (*before_run)(void *handle, const HeurCall *call);
  void (*after_run)(void *handle, const HeurCall *call, int status);
};
// Installs hooks (null removes them); the record must outlive its use.
void heurmgr_set_test_hooks(const HeurTestHooks *hooks);
const HeurTestHooks *heurmgr_test_hooks();

// ---- Stop test ----------------------------------------------------------------

// After a new solution: 0 to go on, 101/102 when the bound meets the
// cutoff, 128/129/130 at the populate limits, 104 at the solution limits,
// a mapped termination status, or the pool lookup's error.
int heurmgr_check_stop(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int64_t solution_limit);

// ---- Submission ---------------------------------------------------------------
// Offers the full vector x (in lp's space) with its source number. check:
// verified on lp first (every kind of check); mark_on_failure: a vector
// failing that check on a presolved problem is offered marked instead;
// callback: lazy-constraint and candidate check. *accepted is the store's
// answer; *objective the internal objective, 1e75 when rejected.
int heurmgr_submitsol(ZLVENV *env, MipSearchState *state, void *cbaux, ZLVLP *lp, MipWorkerContext *w, int check,
                      int callback, int mark_on_failure, int record_flag, const double *x, int source,
                      int *accepted, double *objective);

// Offers the thread's node-LP point (the worker's x) when it is integral,
// within the global bounds of the integer columns (unless
// skip_bound_check) and below the cutoff. *found 1 when the store took it.
int heurmgr_try_lp_solution(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                            MipRunContext *run, int skip_bound_check, int inc_check_flag, double *lpobj, int *found,
                            int *opt_out, double *objective, int32_t slot, int quick, int source);

// The same for the node's LP as it stands, packing the node first and
// restoring its LP afterwards when repack is set.
int heurmgr_try_node_solution(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot,
                              int repack, int source);

// ---- Fix-and-solve and restore -----------------------------------------------
// Fixes the integer columns of the node LP at x rounded, solves the LP over
// the rest and offers an integral result below the cutoff. Leaves the
// fixings in place: the caller restores the node LP.
int heurmgr_fix_and_solve_lp(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                             MipRunContext *run, const double *x, int skip_bound_check, int inc_check_flag,
                             void *proof_target, NodeLpOutcome *outcome, int *found, int *opt_out,
                             double *objective, int32_t slot, int quick, int source);

// Fractional integer columns (by mip's column types) plus infeasible sets of
// mip's SOS at the node LP's point x, tested with tolerance tol.
int32_t heurmgr_count_infeasible(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, const double *x, double tol);
// The same count plus the indicator constraints of mip violated at x.
int32_t heurmgr_count_violations(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, const double *x, double tol);

// Puts the node LP back as the node had it: rows appended since the node's
// recorded row count go (when rows > 0), global bounds and the node's
// packed changes and basis are reinstalled and the LP is solved again,
// with no tick limit. Returns status when nonzero, else its own.
int heurmgr_restorelp(ZLVENV *env, ZLVLP *mip, MipSearchState *state, ZLVLP *nodelp, MipData *mipdata,
                      MipRunContext *run, const char *ctype, const SosData *sos, const IndicatorSet *ind,
                      MipNode *node, int32_t rows, int status);

// ---- Heuristics of the manager ---------------------------------------------------
// Code 7: the randomised rounding dive from the node LP (source 11). The
// node LP is restored at the end.
int heurmgr_rounding_dive(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);

// ---- Heuristic cuts -----------------------------------------------------------
// Adds a cut to the search state's global cut list (to_slot 0), or to the
// slot's list of pool, merging that slot into the pool's common list and
// flushing it to lp.
int heurmgr_add_cut(ZLVENV *env, MipSearchState *state, ZLVLP *lp, CutPool *pool, MipWorkerContext *w, int type,
                    double rhs, double limit, int32_t nnz, const int32_t *ind, const double *val, char sense,
                    int32_t tag, int32_t slot, int to_slot);

// ---- Node LP packing of the heuristics ---------------------------------------
// Packs the current node into its record so that heurmgr_restorelp can
// bring it back (the worker's bound changes and the LP's basis).
int heurmgr_packnode(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node);
// The same, with force_norms saving the node LP's pricing norms whatever
// the pricing parameters, so that the restore brings them back as well.
int heurmgr_packnode_norms(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node,
                           int force_norms);
