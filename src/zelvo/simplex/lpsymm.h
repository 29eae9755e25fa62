// LP folding by symmetry: the folded solve of a problem whose data carry
// row and column orbit maps (the folding itself: presolve/lpsymm.h).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Folds, solves and unfolds lp for method 1 (primal), 2 (dual) or 4
// (barrier) when ZLV_PARAM_FOLDING and ZLV_PARAM_REDUCE allow it and the
// classes remove enough of the problem. The folded problem is solved with
// the caller's method and timer; the unfolded values are installed as the
// problem's advanced start, with the folded solve's iteration counters in
// its solution record, and a limit status of the folded solve becomes the
// problem's. The six parameters it changes are restored on every path.
// 0 when it did nothing or solved through the folded problem, otherwise
// the status of the failing step (1001 for memory).
int lpsymm_fold_and_solve(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *timer);
