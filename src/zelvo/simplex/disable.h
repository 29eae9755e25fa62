// The disable record of a problem: the rows and columns a caller has
// switched off for the optimisers. Only the hooks that model changes call
// are available in this build.
#pragma once
#include "zelvo.h"

// Resets the record's counters and cached index array; nothing without a record.
void disable_reset(ZLVENV *env, ZLVLP *lp);
// Rebuilds the record's row lookup for the current row count; 0 without a
// record.
int disable_rebuild_rowmap(ZLVENV *env, ZLVLP *lp);
