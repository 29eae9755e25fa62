// The multi-objective test of the search's stop: the analysis layer fills
// this table at library start-up.
#pragma once
#include "zelvo.h"

struct MipbbStopLink {
  int (*zlvmultiobj_is_multiobj)(const ZLVLP *lp);
};

extern const MipbbStopLink *mipbb_stop_link;
