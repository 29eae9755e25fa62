// Dominance reductions of the mixed-integer presolve.
#include "zelvo/presolve/predom.h"

#include "zelvo/presolve/preutil.h"

bool predom_weak_le_lock(int32_t inf_count, double max_activity, double rhs, double magnitude) {
  return inf_count == 0 && max_activity - magnitude <= rhs + 1e-10;
}

bool predom_weak_ge_lock(int32_t inf_count, double min_activity, double rhs, double magnitude) {
  return inf_count == 0 && min_activity + magnitude >= rhs - 1e-10;
}

// In progress: no fixings yet.
int predom_column_dominance(ZLVENV *, PresolveState *) { return 0; }
int predom_binary_dominance(ZLVENV *, PresolveState *) { return 0; }

int predom_dominance_a(ZLVENV *env, PresolveState *ps) { return predom_binary_dominance(env, ps); }
int predom_dominance_b(ZLVENV *env, PresolveState *ps) { return predom_column_dominance(env, ps); }
