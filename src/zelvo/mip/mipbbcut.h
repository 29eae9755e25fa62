// Cutting planes of branch and cut and the stop test of the search: the
// node cut loop, the separation round, the cut filter and the relaxation
// callback, root node processing, and the test whether the search must
// stop (with the polish-after time limits).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipWorkerContext;
struct MipRunContext;
struct MipNode;
struct NodeLpOutcome;
struct DetClock;
struct SeparationContext;

// ---- Stop test ------------------------------------------------------------------
// Whether the search must stop, and with which MIP status: 0 to go on,
// 101..133, 203, 204, or -5 when the bound closes the gap only without the
// tracker's cap. cbarg -1 skips the legacy MIP callback; extra_bytes are
// tree bytes held outside the node store.
int mipbb_check_stop(ZLVENV *env, ZLVLP *lp, MipSearchState *state, void *runctx, int cbarg,
                     double extra_bytes);
// Tightens the current limit frame to the polish-after limits once the
// search holds a solution (or a positive incumbent status).
void mipbb_push_polish_limits(ZLVENV *env, MipSearchState *state);
// Puts the current frame's deadline and tick limit back to the time and
// deterministic-time limit parameters.
void mipbb_restore_time_limits(ZLVENV *env);

// ---- Node cut loop ----------------------------------------------------------------
// Strengthens a fractional node LP (outcome 4 on entry) with cuts; on return
// the node LP is solved and *outcome is its evaluation (0..4). outer is the
// problem the callbacks see, lp the search problem, pair the worker's MIP
// data (search state, worker context). separate 0 lets only user callbacks
// add cuts. trouble and iterations are passed to every re-solve.
int mipbb_nodecutloop(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, ZLVLP *node,
                      MipData *pair, void *runctx, int32_t slot, int32_t worker_no, MipNode *noderec,
                      int separate, NodeLpOutcome *trouble, int64_t *iterations, double *nodeobj,
                      int32_t *outcome);
// Sets bit k in both masks when the worker's processed-node counter is a
// multiple of failures[k] / 10 + 1.
void mipbb_autocut_due(const MipWorkerContext *worker, const int64_t *failures, int k, uint32_t *mask,
                       uint32_t *automask);
// Moves the pending cuts of list into slot of pool (the second pool, of
// local cuts) and adds those not yet in the worker's local cut list to the
// node LP as rows recorded in that list.
int mipbb_addcutstolp(ZLVENV *env, MipWorkerContext *worker, ZLVLP *node, struct CutList *list, struct CutPool *pool,
                      int32_t slot);
// Nonzeros of the LP's constraint matrix.
int64_t mipbb_lpnonzeros(const ZLVLP *lp);
// Deletes the rows flagged in delmap (rewritten to the new row indices, -1
// for deleted rows) and renumbers the rows of the worker's local cut and
// local implication lists through it.
int mipbb_delrows_remap(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, int32_t *delmap, DetClock *ticks);
// Adds the worker's pending local implied bounds that its local
// implication list does not hold yet as rows of the node LP, recorded in
// that list, and empties the pending list; *added counts the new rows.
int mipbb_localimpl_tolp(ZLVENV *env, ZLVLP *lp, struct MipSearchState *state, ZLVLP *node,
                         MipWorkerContext *worker, int32_t *added);
// The node cut loop's step for the implied bounds a round found: the
// pending list reconciled with the worker's list (a stronger bound replaces
// its row), rows added and replaced rows deleted, each change followed by a
// solve and an evaluation (outcome), a failure rolled back; *found is
// cleared when rolled back. The pending list is emptied.
int mipbb_localimpl_round(ZLVENV *env, ZLVLP *lp, struct MipSearchState *state, ZLVLP *node, struct MipData *pair,
                          void *runctx, const char *ctype, const struct SosData *sos, NodeLpOutcome *trouble,
                          int64_t *iterations, double *nodeobj, int32_t *outcome, int32_t *found);

// ---- Root node ------------------------------------------------------------------------
// Processes the root node of a pass after the root LP: cut rounds, the
// checks of integral LP solutions and the decision whether the root is
// finished or closed. *rootslot holds the root node; it is cleared when the
// root was closed. master_ep is the parallel-root record on the master
// (null without parallel-root workers): after every cut round the master
// exchanges with the workers through it; without it the round is announced
// to the environment's MIP event hook (event 102), which a worker's own
// search exchanges on. worker_ep is passed on to that exchange; probing is
// handed to probing.
int mipbb_rootnode(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, void *worker_ep, void *master_ep, int restart_allowed,
                   void *probing, MipNode **rootslot, int *restart, int *symfix);

// The two dense-structure flags of the root: both set when the model has at
// least ten columns per row and, with hidden parameter 2135 at least 2,
// non-binary columns, or, all binary, only unit-coefficient equality rows
// (at least nine tenths of them with a hundred columns per row or more);
// the second also set for an all-binary model of ten columns per row or
// more while 2135 is below 2. The first lowers the root's Gomory passes,
// the second its lift-and-project passes.
void mipbb_root_dense_flags(ZLVENV *env, const ZLVLP *lp, const MipSearchState *state, int *s1, int *s2);

// ---- Callback requests consumed by the search -------------------------------------------
struct PostedList;
struct MipWorkerContext;
// The rows of a rejected candidate as cuts: a local row at a node below the
// root into the worker's local cut list (type 23), every other row into the
// slot's list of the first cut pool (type 26 under hidden parameter 2125,
// else 15). The counts are written in every case. 0, 1004, 1001.
int mipbb_rejection_cuts(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, const PostedList *rows,
                         int32_t slot, int at_root, int64_t depth, int32_t *global_added, int32_t *local_added);
// Offers the worker's integral LP point (w->x, w->node_obj) through the
// acceptance check; run (may be null) is the caller's run context, through
// which the legacy incumbent callback sees a point the check completes. A
// rejection sets *outcome to 5 and turns the callback's rows into cuts
// (counts in *rows_global, *rows_local; the caller moves them into the
// node LP).
int mipbb_accept_integral(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w,
                          MipRunContext *run, MipNode *noderec, int at_root, int32_t *outcome, int *accepted,
                          int32_t *rows_global, int32_t *rows_local);
// Takes every solution posted by a callback off the search's incumbent
// store: strategy -1 as given, 0 checked, 1 completed by bound propagation
// and checked, 2 completed by its fixed sub-problem solved as a MIP and
// checked. Each is carried into lp's space along the presolve links
// (dropped when it cannot be), goes to the candidate callback, then to the
// store (origin 9); after an accepted one the stop test runs and its
// status ends the call. *found: whether the last one offered was
// accepted; *objective: 1e75. node_offset and iteration_offset are added
// to the open-node and iteration counts of an accepted one's node-log line.
int heurmgr_complete_partial(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, MipNode *node,
                             int *found, double *objective, int32_t node_offset, int64_t iteration_offset);

// ---- Separation round, cut filter and relaxation-callback cuts ------------------------
struct PostedNode;
// A user cut posted by a generic callback in the relaxation context: one
// block holding the record and its index and value arrays.
struct CallbackRow {
  PostedNode *prev;
  PostedNode *next;
  int32_t nnz;
  char sense;      // 'L', 'G' or 'E' (a lower-case 'g' counts as 'G')
  int32_t purge;   // purge code as given
  int32_t local;
  double rhs;
  int32_t *ind;
  double *val;
};

// A separation context held by a cut loop for one round, freed when the
// holder goes out of scope (also on an early exit).
struct MipSepContextHold {
  ZLVENV *env = nullptr;
  SeparationContext *ctx = nullptr;
  MipSepContextHold() = default;
  MipSepContextHold(const MipSepContextHold &) = delete;
  MipSepContextHold &operator=(const MipSepContextHold &) = delete;
  ~MipSepContextHold();
};

// Runs every separator selected in mask against the node LP's solution;
// cuts go into slot of the search state's cut pool. The budgets are
// written back in every case. 0 or the first separator's status.
int mipbb_separate(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair,
                   void *runctx, void *sepctx, int32_t slot, int32_t worker_no, int at_root, int qcp,
                   int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget, int32_t agg_limit, int32_t arg17,
                   int32_t flowmir, uint32_t mask, void *landp);

// The separator families of mipbb_separate in their order. The round adds
// the wall and deterministic time of every separator call it makes to its
// family's totals, summed over the process; the benchmarks read them.
enum SepFamily : int {
  kSepEnumCovers,
  kSepCovers,
  kSepIndConflicts,
  kSepSubmipCovers,
  kSepCliques,
  kSepAllDiff,
  kSepImplBounds,
  kSepZeroHalf,
  kSepFlowMir,
  kSepLinkedMir,
  kSepFlowPaths,
  kSepMcf,
  kSepObjDisj,
  kSepDisj,
  kSepGomory,
  kSepLandp,
  kSepProjAgg,
  kSepCopies,
  kSepBqp,
  kSepRlt,
  kSepFamilies
};
// The family's name, or null out of range.
const char *mipbb_septime_name(int family);
// Calls, seconds and ticks so far (0 for a family out of range).
void mipbb_septime_get(int family, int64_t *rounds, double *seconds, double *ticks);

// Tries the slot's cuts from start on by a re-solve and keeps those that
// pay (flags: keep_nonbinding keeps the basic rows of paying cuts,
// drop_on_close drops them when the cuts close the node); *finished is set
// when the trial LP was infeasible or cut off. The node LP ends as before
// the trial, re-solved and re-evaluated.
int mipbb_cutfilter(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *pair, void *runctx,
                    int32_t slot, NodeLpOutcome *trouble, int32_t start, int shared_ctx, int type,
                    uint32_t automask, int keep_nonbinding, int drop_on_close, int32_t *outcome, int *finished);

// Invokes the generic callback in the relaxation context and takes the user
// cuts it added: global cuts into the worker's pool slot, local cuts (at a
// node other than the root) into the worker's pending local-cut list. outer
// holds the registration; lp is the problem searched, whose columns the
// worker's point spans.
int mipbb_relaxcb_cuts(ZLVENV *env, MipSearchState *state, ZLVLP *outer, ZLVLP *lp, ZLVLP *node,
                       MipWorkerContext *worker,
                       MipNode *noderec, MipData *pair, void *runctx, int32_t slot, int last_round, int root,
                       int32_t *added, int32_t *local_pending, int *exit_flag, int32_t *outcome, int *pruned);
