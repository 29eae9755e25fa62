// The LP simplex entry: problem-type checks, the disabled subset, the
// presolve path, the engine run and the clean-up solve on the full problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Method codes.
constexpr int32_t kLpsolvePrimal = 1;
constexpr int32_t kLpsolveDual = 2;
constexpr int32_t kLpsolveBenders = 13;

int lpsolve_simplex(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *timer);
// The same with the engines' aborted flag starting at stopped (nonzero: a
// run before them, the network phase, was stopped by a limit or an abort).
int lpsolve_simplex_stopped(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *timer, int32_t stopped);
int lpsolve_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int lpsolve_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
