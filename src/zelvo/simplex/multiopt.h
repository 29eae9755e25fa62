// Automatic choice of the LP algorithm, the sizing rule of a concurrent
// run and the concurrent optimiser, which races the LP algorithms of the
// build on child environments.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Gives the clone of a MIP node LP a node link of its own (0, also when
// target has none). The MIP search registers it (multiopt_set_link_copy)
// when it first links a node LP, so a problem with a link always finds it.
using MultioptLinkCopy = int (*)(ZLVENV *env, ZLVLP *clone, const ZLVLP *target);
void multiopt_set_link_copy(MultioptLinkCopy fn);

// Method numbers (values of the LP method parameter).
constexpr int32_t MULTIOPT_AUTO = 0;
constexpr int32_t MULTIOPT_PRIMAL = 1;
constexpr int32_t MULTIOPT_DUAL = 2;
constexpr int32_t MULTIOPT_NETWORK = 3;
constexpr int32_t MULTIOPT_BARRIER = 4;
constexpr int32_t MULTIOPT_SIFTING = 5;
constexpr int32_t MULTIOPT_CONCURRENT = 6;

// Writes the method to run; 0, 1009 (no problem) or the change cache's
// failure. concurrency 0 treats method 6 as automatic and never picks it.
int multiopt_choose_method(ZLVENV *env, ZLVLP *lp, int32_t concurrency, int32_t *method);

// Thread count of a concurrent run; the number of racing algorithms goes
// to *count when it is given. lp may be null.
int32_t multiopt_count_algorithms(ZLVENV *env, ZLVLP *lp, int32_t *count);

// The concurrent optimiser: 0 or a reported error, negated. barrier 1
// lets barrier and sifting race, 0 keeps the race to the simplex methods.
int multiopt_concurrent(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t barrier);

// A racing barrier's result without a basis: unbounded (2, 21) goes on by
// the dual simplex on the worker's copy, infeasible (3, 22) by the primal,
// so that the worker can still win with a basis. Updates the final status
// and the solution type; 0 or the simplex's error.
int multiopt_barrier_followup(ZLVENV *child, ZLVLP *clone, int32_t method, int32_t *final_status,
                              int *soltype);
