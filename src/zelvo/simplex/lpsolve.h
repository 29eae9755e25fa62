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
int lpsolve_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int lpsolve_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
