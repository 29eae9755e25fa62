// Separation round: the separators selected by a mask, in their fixed
// order, against the node LP's solution. Of the separators only the copies
// of violated cuts from the table-cut and the global cut list are part of
// this build; every other family finds no cuts.
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"

namespace {

// Copies the cuts of list violated by more than 0.1 at x into the slot's
// list within the budgets.
int copy_violated(ZLVENV *env, CutList *list, CutList *target, const double *x, int32_t limit, int32_t *cut_budget,
                  int64_t *nz_budget) {
  if (mipcpool_liverows(list) == 0 || target == nullptr) return 0;
  const int32_t rows_max = *cut_budget < limit ? *cut_budget : limit;
  int32_t rows = 0;
  int64_t nz = 0;
  int violated = 0;
  const int st = mipcpool_collectviolated(env, list, x, rows_max, *nz_budget, target, 0.1, &rows, &nz, &violated);
  *cut_budget -= rows;
  *nz_budget -= nz;
  return st;
}

}  // namespace

int mipbb_separate(ZLVENV *env, ZLVLP *, ZLVLP *, MipSearchState *state, ZLVLP *, MipData *pair, void *, void *,
                   int32_t slot, int32_t, int, int, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget,
                   int32_t, int32_t, int32_t, uint32_t mask, void *) {
  if (mask == 0) return 0;
  if (state == nullptr || pair == nullptr || pair->worker == nullptr || cut_budget == nullptr ||
      nz_budget == nullptr)
    return 1004;
  CutList *target = mipcpool_cutlist(state->cutpool1, slot);
  const double *x = pair->worker->x;
  int st = 0;
  if ((mask & (1u << 16)) != 0) st = copy_violated(env, state->cutlists[1], target, x, each_limit, cut_budget, nz_budget);
  if (st == 0 && (mask & (1u << 22)) != 0)
    st = copy_violated(env, state->cutlists[0], target, x, each_limit, cut_budget, nz_budget);
  return st;
}
