// Invocation of the legacy MIP callbacks from the branch-and-cut search:
// progress reports, the node LP solve, the choice of the next node, the
// cut loops, candidate solutions, the heuristic step and the user branch
// step. Every call into the application runs under the environment's
// callback lock with the tick counter suspended, and the run context's
// cached incumbent copy is released after it.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"
#include "zelvo/mip/mipuctrl.h"

struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;
struct MipChildHolder;
struct MipNode;
struct BranchRecord;
struct BoundChangeList;

// User actions a callback writes.
inline constexpr int MIPCB_ACTION_NONE = 0;
inline constexpr int MIPCB_ACTION_ABORT = 1;
inline constexpr int MIPCB_ACTION_RESULT = 2;
inline constexpr int MIPCB_ACTION_ENDCUTS = 3;

// Slots of the worker context's copied callback functions.
inline constexpr int MIPCB_SLOT_BRANCH = 0;
inline constexpr int MIPCB_SLOT_BRANCH_NOSOLN = 1;
inline constexpr int MIPCB_SLOT_LAZY = 2;
inline constexpr int MIPCB_SLOT_USERCUT = 3;
inline constexpr int MIPCB_SLOT_NODE = 4;
inline constexpr int MIPCB_SLOT_HEURISTIC = 5;
inline constexpr int MIPCB_SLOT_INCUMBENT = 6;
inline constexpr int MIPCB_SLOT_SOLVE = 7;

// Whether the worker context holds a callback in the slot.
bool mipbbusr_has(const MipWorkerContext *w, int slot);
// Whether the environment has a legacy lazy-constraint callback.
bool mipbbusr_lazycb_installed(ZLVENV *env);
// Whether the environment has a legacy incumbent callback.
bool mipbbusr_incumbentcb_installed(ZLVENV *env);

// The callback data of a search thread: original problem (may be null),
// solved problem, its search state, environment, node LP, the solved
// problem's MIP data (null: lp's), column types and sets of lp, thread.
void mipbbusr_fillctx(MipRunContext *ctx, ZLVENV *env, ZLVLP *original, ZLVLP *lp, MipSearchState *state,
                      ZLVLP *node_lp, void *mipdata, int32_t thread);

// 113 when the state's incumbent store holds a solution, else 114.
int mipbbusr_abortstatus(const MipSearchState *state);
// A non-zero callback result becomes 1006; 0 stays 0.
int mipbbusr_cberror(int *result);

// The MIP callback (when mipflag) and the informational callback and the
// internal progress hook (when infoflag) with the given code. 0 or the
// first non-zero callback result.
int mipbbusr_callcb(ZLVENV *env, MipRunContext *ctx, MipWorkerContext *w, int code, int mipflag, int infoflag);
// Root-processing progress (codes 107 to 110), throttled to one report in
// 500 ticks unless force; *last holds the tick reading of the last report.
// 0 or 114.
int mipbbusr_infocallback(ZLVENV *env, ZLVLP *problem, MipSearchState *state, ZLVLP *node_lp, int32_t thread,
                          int32_t second, double fraction, int code, int32_t phase, uint64_t *last, int force);
// The solve callback (105). *solved is set when it reports the LP solved;
// its iterations go to *iterations when given. 0, 114, 1006 or a query
// error.
int mipbbusr_solvecb(ZLVENV *env, MipRunContext *ctx, int64_t *iterations, int *solved);
// The node callback (103) choosing among the held nodes and the store's
// in-memory nodes. *chosen is set when another node became the holder's
// current one (its bounds are not in the node LP yet). 0, 113, 114, 1006,
// 1200 or a node-store error.
int mipbbusr_nodecb(ZLVENV *env, MipSearchState *state, MipRunContext *ctx, MipChildHolder *holder, void *unused,
                    int *chosen);
// The user-cut (106, 114) or lazy-constraint (115, 116) callback: the
// cuts it added to the thread's pool list and to the worker's local
// list, the change in their nonzeros, and whether it asked to end the
// cut loop. 0, 113, 114 or 1006.
int mipbbusr_cutcb(ZLVENV *env, int code, MipRunContext *ctx, int32_t *pool_added, int32_t *local_added,
                   int64_t *nz_delta, int *abort_loop);
// The incumbent callback for a candidate (111, 117, 119): x (solved
// space) with its objective, or the node LP's point when x is null.
// *feasible is what the callback left. 0, 113, 114, 1001, 1006 or a
// query error.
int mipbbusr_incumbentcb(ZLVENV *env, MipRunContext *ctx, int code, const double *x, int *feasible,
                         double objective);
// The incumbent callback (111) for the point presolve completed when it
// removed the whole problem lp: x in lp's columns, objective in lp's
// sense. *feasible is what the callback left (1 without a callback).
// 0, 113, 114, 1006 or 3003 when lp holds no search state.
int mipbbusr_presolved_incumbentcb(ZLVENV *env, ZLVLP *lp, const double *x, double objective, int *feasible);
// The heuristic callback (104) at a node whose LP is solved. *found is
// set when its solution was taken; *objective is its objective
// (minimisation form) or 1e75.
int mipbbusr_heurcb(ZLVENV *env, MipRunContext *ctx, int *found, double *objective);
// The user branch step (102, 113): the proposal of *count children in
// *records (capacity *capacity) stands, is replaced by the application's
// children, or becomes no child at all. 0, 113, 114, 1001, 1006 or an
// error of the steps it runs.
int mipbbusr_branchcb(ZLVENV *env, MipRunContext *ctx, MipNode *node, BranchRecord **records, int32_t *capacity,
                      int32_t *count);

// One application child's bound changes l checked against the node LP's
// bounds and the node's changes `local`: entries that already hold are
// dropped, a conflict on a fixed or binary column becomes an infeasible
// entry after which the column's further entries are dropped. mark is
// per-column scratch.
void mipbbusr_normalise(ZLVENV *env, const ZLVLP *nlp, const char *ctype, const BoundChangeList &local,
                        BoundChangeList *l, std::vector<char> &mark);

// The held-node list of the worker context (at most six nodes).
int32_t mipbbusr_heldcount(const MipWorkerContext *w);
MipNode *mipbbusr_heldnode(const MipWorkerContext *w, int32_t k);
