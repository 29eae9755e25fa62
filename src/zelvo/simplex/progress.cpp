// Progress tracking of a simplex run: set-up and snapshots.
#include "zelvo/simplex/progress.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dualopt.h"

namespace {

int32_t primal_stall_limit(int32_t m) {
  static const struct {
    int32_t below;
    int32_t limit;
  } table[] = {{1000, 400},   {5000, 500},   {7500, 600},   {10000, 700}, {15000, 900},
               {20000, 1100}, {30000, 1600}, {40000, 2100}};
  for (const auto &e : table)
    if (m < e.below) return e.limit;
  return 2600;
}

}  // namespace

void progress_init(ProgressState *s, ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  const int32_t m = d != nullptr ? d->rows : 0;
  const int32_t method = lp != nullptr && lp->solution != nullptr ? lp->solution->method : 0;
  int32_t perlim = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_PERLIM, &perlim);
  if (perlim > 0)
    s->stall_limit = perlim;
  else if (method == 2)
    // Columns with explicit bounds: the structural and range columns.
    s->stall_limit = (d != nullptr && d->wcols >= 1000) ? 100 : 50;
  else if (method == 1)
    s->stall_limit = primal_stall_limit(m);
  else
    s->stall_limit = m >= 1000 ? 100 : 50;
  s->refresh_interval = m < 5000 ? 501 : m < 10000 ? 1000 : m < 50000 ? 2000 : m < 100000 ? 10000 : 20000;
  s->threshold = 0.0;
  s->refresh_iter = 0;
  s->snapshot_iter = 0;
  s->snapshot_phase = 0;
  s->rate = 1e-6;
}
