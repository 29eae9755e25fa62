/*
 * Counts the problem's elements of types 1 to 9 and passes the counts, with the group arrays
 * untouched, to the check that works on counts.
 */
#include "zelvo/analysis/zlvcheckgroups.h"

#include "zelvo/env/zlvcheck.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/load.h"

int zlvcheck_feasopt_groups(ZLVENV *env, ZLVLP *lp, int64_t groups, int64_t entries,
                            const int64_t *begin, const int32_t *index, const char *types) {
  // A null problem or null data leaves block null.
  const GconstrBlock *block = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
  int64_t elements[10] = {};
  for (int t = 1; t <= 9; ++t) elements[t] = mipbblin_gc_count_block(env, lp, block, t);
  return zlvcheck_feasopt_groups_counts(env, elements, groups, entries, begin, index, types);
}
