// The solution pool of a problem: the hook model changes call.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Notes a change of the model for the pool's stored solutions (level 1 rows
// added, 3 columns added). Without a pool there is nothing to note.
void solpool_note_problem_change(ZLVENV *env, ZLVLP *lp, int32_t level);
