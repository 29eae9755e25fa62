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
  bool mapped = false;  // indices refer to the original problem of a presolved search
};

// Fills c from the callback data: 3003 without a search state, MIP data,
// worker context or solved problem, and (need_node_lp) without a node LP.
int mipuctrl_records(ZLVENV *env, void *cbdata, UctrlCall *c, bool need_node_lp);
// The model space the parameter selects: 1006 when the original problem
// is needed and missing or holds no presolve state; sets c->mapped.
int mipuctrl_space(ZLVENV *env, UctrlCall *c);
