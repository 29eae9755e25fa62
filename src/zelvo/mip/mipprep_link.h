// The search state's two shared node statistics records (node probing and
// node presolve pool their counters in them): made when a search state is
// prepared, copied for a clone, merged back from a worker's clone and freed
// with the state. The records belong to the MIP structure code that counts
// in them, which fills the table at library start-up
// (mipprep_register_links); the search calls through mipprep_link, which
// is set before any environment opens. Field names are the names of the
// functions they hold.
#pragma once

#include "zelvo.h"

struct MipSearchState;

struct MipPrepLink {
  int (*mipstats_prepare_state)(ZLVENV *env, MipSearchState *state);
  int (*mipstats_clone_state)(ZLVENV *env, MipSearchState *clone, const MipSearchState *master);
  int (*mipstats_merge_state)(ZLVENV *env, MipSearchState *master, MipSearchState *worker);
  void (*mipstats_free_state)(ZLVENV *env, MipSearchState *state);
};

// Filled at library start-up, before any environment opens.
extern const MipPrepLink *mipprep_link;
