// The barrier optimiser as the library's entries see it: the barrier run on
// a problem (solution record, dispatcher, barrier time line) and the driver
// that decodes the crossover choice around it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Crossover kinds: -1 none, 1 primal, 2 dual; 0 for an invalid choice.
int32_t hybopt_crossover_kind(ZLVENV *env, ZLVLP *lp, int32_t method);
// Runs the barrier on the problem and leaves its status and solution there;
// returns 0 or an error code.
int hybopt_barrier_run(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// The run without crossover on an LP: presolved for the barrier when
// presolve applies, the barrier on the presolved problem and its values
// postsolved onto the problem without a basis; otherwise the plain run.
int hybopt_barrier_run_presolved(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
// The barrier followed by the crossover the choice asks for (on the problem
// itself: the primal or dual simplex from the barrier point), with the
// crossover and total time lines.
int hybopt_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method);
void hybopt_swap_dual_status(int32_t *status);
// Whether the barrier result on the problem may be crossed over: statuses
// 1, 5, 6 and 20; with nearfeasible also every status but the limit and
// abort statuses 10, 11, 13 and 25.
bool hybopt_crossover_admissible(const ZLVLP *lp, int32_t nearfeasible);
