// The barrier optimiser as the library's entries see it: the barrier run on
// a problem (solution record, dispatcher, barrier time line) and the driver
// that decodes the crossover choice around it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Crossover kinds: -1 none, 1 primal, 2 dual; 0 for an invalid choice.
int32_t hybopt_crossover_kind(ZLVENV *env, ZLVLP *lp, int32_t method);
// Runs the barrier on the problem and leaves its status and solution there:
// unless reuse is set or a kept model is resumed, the problem is presolved
// first and the presolved result postsolved. *nearfeasible is set when the
// last point had small residuals. Returns 0 or an error code.
int hybopt_barrier_run(ZLVENV *env, ZLVLP *lp, int32_t reuse, int32_t *nearfeasible,
                       TimerRecord *timer);
// The barrier followed by the crossover the choice asks for: on the
// presolved problem from its barrier point, then on the problem from the
// postsolved basis (or from the barrier point when nothing was presolved),
// with the crossover and total time lines.
int hybopt_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method);
void hybopt_swap_dual_status(int32_t *status);
// Solution arrays of a barrier result in one block owned by the record: x
// and reduced costs per working column, slacks and duals per row. 0, 1001.
int hybopt_attach_solution_arrays(ZLVENV *env, ZLVLP *lp);
// Whether the barrier result on the problem may be crossed over: statuses
// 1, 5, 6 and 20; with nearfeasible also every status but the limit and
// abort statuses 10, 11, 13 and 25.
bool hybopt_crossover_admissible(const ZLVLP *lp, int32_t nearfeasible);
