// Dominance reductions of the mixed-integer presolve: integer columns fixed
// at a bound when a partner column can always take over their moves, and
// binary columns fixed at zero when another binary column dominates them.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;

// Fixes integer columns at a bound when one unit move of a partner column
// makes every row they tighten redundant (found through row signatures and
// lock counts, confirmed entry by entry). 0, 1001 or a fixing's status.
int predom_column_dominance(ZLVENV *env, PresolveState *ps);
// One unit move against the lock makes the <= side of a row redundant:
// no infinite contribution to the maximum and max - magnitude <= rhs.
bool predom_weak_le_lock(int32_t inf_count, double max_activity, double rhs, double magnitude);
// The same for the >= side: min + magnitude >= rhs.
bool predom_weak_ge_lock(int32_t inf_count, double min_activity, double rhs, double magnitude);
// Fixes binary columns at zero that another binary column dominates (costs
// no more, is at least as favourable in every row, and the two cannot both
// be one in a shared row). 0, 1001 or a fixing's status.
int predom_binary_dominance(ZLVENV *env, PresolveState *ps);

// Call sites of the mixed-integer presolve driver, which tests the gates:
// the closing stage runs the binary dominance, the first round the column
// dominance.
int predom_dominance_a(ZLVENV *env, PresolveState *ps);
int predom_dominance_b(ZLVENV *env, PresolveState *ps);
