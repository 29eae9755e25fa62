// Row-pair reductions of the mixed-integer presolve.
#include "zelvo/presolve/prepair.h"

#include "zelvo/presolve/preutil.h"

// Bodies follow; until then every entry answers that it is not available.
int prepair_parallel_equalities(ZLVENV *, PresolveState *) { return 1811; }
void prepair_merge_pair(ZLVENV *, PresolveState *, int32_t, int32_t, int32_t *, double) {}
int prepair_binary_slack_rows(ZLVENV *, PresolveState *) { return 1811; }
int prepair_reduce_a(ZLVENV *env, PresolveState *ps) { return prepair_parallel_equalities(env, ps); }
int prepair_reduce_b(ZLVENV *env, PresolveState *ps) { return prepair_binary_slack_rows(env, ps); }
