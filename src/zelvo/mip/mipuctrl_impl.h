// Internal helpers shared by the legacy MIP callback queries and actions.
#pragma once

#include "zelvo/mip/mipuctrl.h"

// The records of one call, taken from the callback data.
struct UctrlCall {
  ZLVENV *env = nullptr;
  MipRunContext *run = nullptr;
  MipSearchState *state = nullptr;
  MipData *mip = nullptr;
  MipWorkerContext *worker = nullptr;
  ZLVLP *node_lp = nullptr;
  ZLVLP *solved = nullptr;
  ZLVLP *original = nullptr;
  ZLVLP *model = nullptr;  // the application's problem when original is its working copy
  bool mapped = false;  // indices refer to the original problem of a presolved search
};

// Fills c from the callback data: 3003 without a search state, MIP data,
// worker context or solved problem, and (need_node_lp) without a node LP.
int mipuctrl_records(ZLVENV *env, void *cbdata, UctrlCall *c, bool need_node_lp);
// The model space the parameter selects: 1006 when the original problem
// is needed and missing or holds no presolve state; sets c->mapped.
int mipuctrl_space(ZLVENV *env, UctrlCall *c);

// One constraint as a cut row of the given type: into the pool's new-cut
// list of the slot when a pool is given, then into the local list when one
// is given. A one-column row on a column presolve removed also records its
// bound in *orig_bounds. Errors 1215 and 1201 are printed here and returned
// negated.
int mipuctrl_addrow(UctrlCall &c, int32_t nnz, char sense, const int32_t *cols, const double *vals, double rhs,
                    int type, CutPool *pool, int32_t slot, CutList *local, BoundChangeList **orig_bounds);
// Fills the record's bound-change list from k changes, rounded by column
// type; changes on removed columns become local constraints.
int mipuctrl_branchbounds(UctrlCall &c, BranchRecord *r, int32_t k, const int32_t *cols, const char *lu,
                          const double *bd);
