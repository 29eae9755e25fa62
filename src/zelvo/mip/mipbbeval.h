// Classification of a solved node LP (integral, infeasible, cut off,
// unsolved or to branch on), the test whether a bound is still open
// against the cutoff, the pseudo-cost observation of a pruned child, and
// the child holder of a worker with the tree bound.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct MipNode;
struct MipPseudoCosts;
struct SosData;

// Evaluation outcomes.
inline constexpr int32_t kEvalIntegral = 0;
inline constexpr int32_t kEvalInfeasible = 1;
inline constexpr int32_t kEvalCutoff = 2;
inline constexpr int32_t kEvalNoSolution = 3;
inline constexpr int32_t kEvalBranch = 4;

// Classifies the LP's solution. The worker's LP objective (node_obj) must
// hold the LP objective in minimisation form; its x array receives the LP
// values. indicators is the indicator set the solution must satisfy, or
// null for the node LP's own.
int mipbb_evalnodelp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *worker,
                     void *runctx, int cleanup, double cutoff, const char *ctype, const SosData *sos,
                     const void *indicators, int32_t *outcome);
// The same at the root with the cutoff of the incumbent store; an
// infeasible or cut-off root gives 101 with an incumbent, else 103.
int mipbb_rootlpeval(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, void *runctx,
                     int cleanup, const char *ctype, const SosData *sos, const void *indicators,
                     int32_t *outcome);
// 1 when the LP holds a solution evaluation can use: an optimal status
// with a basis, or for a node QCP the barrier's point.
int mipbb_lp_usable(const ZLVLP *lp);
// 1 while a node with this bound may still improve the incumbent.
int mipbb_bound_is_open(ZLVENV *env, MipSearchState *state, double bound);
// The bound at or above which a new incumbent removes open nodes from the
// store: the initial cutoff while the store keeps them for a later
// enumeration (hidden parameter 2114), else the locked cutoff.
double mipbb_store_prune_locked(ZLVENV *env, MipSearchState *state);
// 1 when an accepted integral node is still divided: in the pool's
// enumeration (no incumbent pruning, pool mode) a node whose value is
// open and which has a non-continuous column not yet fixed holds further
// solutions in its subtree.
int mipbb_integral_divides(ZLVENV *env, MipSearchState *state, const ZLVLP *lp, const MipWorkerContext *w,
                           const char *ctype);
// Called for a node dropped as no longer open. A bound below the cutoff
// was closed only by the gap tolerances: the search bound keeps it.
void mipbb_note_pruned(ZLVENV *env, MipSearchState *state, double bound);

// What an infeasible or cut-off child teaches the pseudo-costs: the column
// and gain (-1 when none), the step and the three flags. The table's
// average unit costs estimate the gain of an infeasible child without a
// cutoff.
void mipbb_pcost_observe(const MipPseudoCosts *table, int kind, char branch, int32_t column, int32_t *column_out,
                         double *gain_out, double parent_obj, double child_obj, double value, double step_hint,
                         double cutoff, double *step_out, int32_t *cutoff_flag, int32_t *infeasible_flag,
                         int32_t *estimate_flag);

// ---- Child holder ---------------------------------------------------------------
struct MipChildHolder {
  int32_t current;
  int32_t count;
  MipNode *slots[6];
};
void mipbb_holder_init(MipChildHolder *h, MipNode *node);
void mipbb_holder_setcurrent(MipChildHolder *h, MipNode *node);
void mipbb_holder_set(MipChildHolder *h, int32_t slot, MipNode *node);
MipNode *mipbb_holder_current(const MipChildHolder *h);
MipNode *mipbb_holder_get(const MipChildHolder *h, int32_t slot);
MipNode *mipbb_holder_partner(const MipChildHolder *h);
MipNode *mipbb_holder_pop(MipChildHolder *h);
// Smaller of the incumbent objective and the node store's best open bound,
// lowered to the bound of every node in the holder and of every node the
// gap tolerances pruned. Takes no lock.
double mipbb_tree_bound(const MipSearchState *state, const MipChildHolder *holder);
// The same without the incumbent: the best bound of the open and
// gap-pruned nodes only.
double mipbb_open_bound(const MipSearchState *state, const MipChildHolder *holder);

// Incumbent-store reads of the evaluation (minimisation form).
double mipbb_incumbent_objective(const MipSearchState *state);
double mipbb_cutoff_locked(ZLVENV *env, MipSearchState *state);
