#include "zelvo/mip/mipparroot.h"

#include <algorithm>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutsel.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

int mipparroot_rootcuts(ZLVENV *, ZLVLP *) { return 1811; }

int mipbb_rootresolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                      MipWorkerContext *w, void *runctx, NodeLpOutcome *trouble) {
  int64_t its = 0, ticks = 0;
  const int st = mipslvlp_solvenodelp(env, state, node, md, runctx, lp->lpdata->ctype, w->node_alg, trouble, &its,
                                      &ticks, &w->node_obj, w->x);
  state->stats.lp_iterations += its;
  state->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
  state->timing.root_iterations = state->stats.lp_iterations;
  state->timing.root_lp_ticks = state->stats.lp_ticks;
  state->timing.root_ticks = int64_t(detmt_env_clock(env)->count - state->timing.start_ticks);
  state->timing.root_seconds = zeit_wallclock_since(state->timing.start_wall);
  state->root_obj = w->node_obj;
  return st;
}

int mipbb_rootheursolve(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *md,
                        MipWorkerContext *w, const SosRecord *sos, const void *indicators, void *runctx,
                        NodeLpOutcome *trouble, const char *ctype, int32_t, int32_t *outcome, int, int reinstall) {
  if (indicators != nullptr) return 1811;
  int st = 0;
  if (reinstall && state->glb != nullptr) {
    const int32_t n = node->lpdata->cols;
    for (int32_t j = 0; j < n && st == 0; ++j) {
      const int32_t idx[2] = {j, j};
      const char lu[2] = {'L', 'U'};
      const double bd[2] = {state->glb[j], state->gub[j]};
      st = uchange_chgbds(env, node, 2, idx, lu, bd);
    }
    if (st != 0) return st;
  }
  st = mipbb_rootresolve(env, lp, node, state, md, w, runctx, trouble);
  if (st != 0) return st;
  st = mipbb_evalnodelp(env, state, node, w, runctx, 1, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                        outcome);
  if (st == 0 && (*outcome == kEvalInfeasible || *outcome == kEvalCutoff)) {
    w->node_obj = 1e75;
    if (state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
    st = mipbb_incumbent_objective(state) < 1e75 ? 101 : 103;
  }
  state->root_obj = w->node_obj;
  // The stop test of the search belongs to branch and cut; until it exists
  // a re-solve never asks the search to stop.
  return st;
}

RootCutLimits mipbb_rootcutlimits(int level, int64_t r, int64_t n, int64_t nz, int64_t m, int64_t q) {
  RootCutLimits l{};
  const int64_t quarter = r / 4 + 100;
  int64_t density = 100 * q / std::max<int64_t>(m, 1) + n / 5 + 100;
  if (density > 2100000000) density = 2100000000;
  l.density = int32_t(density);
  l.rows = int32_t(std::min<int64_t>(quarter, 2100000000));
  l.count = level == 2 ? l.rows : int32_t(std::min<int64_t>(std::max<int64_t>(150, quarter), 2100000000));
  l.nonzeros = level == 2 ? nz / 2 + 10000 : 9223372036800000000LL;
  if (level == 2) {
    l.t1 = 0.05 * 0.1;
    l.t2 = 0.01;
    l.t3 = 0.5;
  } else {
    l.t1 = 0.001;
    l.t2 = level == 1 ? 0.0001 : 0.001;
    l.t3 = 0.1;
  }
  return l;
}

int mipbb_rootcutselect(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, const double *x,
                        const double *saved_x) {
  const int level = zlvparams_int_or(env, 2124, 0);
  if (level < 0) return 0;
  const LpData *d = lp->lpdata;
  int64_t nz = 0;
  for (int32_t j = 0; j < d->cols; ++j) nz += d->matcnt[j];
  // The limits count no product-linearisation rows.
  const RootCutLimits lim =
      mipbb_rootcutlimits(level, d->rows, d->cols, nz, state->prop_rows > 0 ? state->prop_rows : 0,
                          state->prop_nz > 0 ? state->prop_nz : 0);
  Allocator *a = env->allocator;
  double *inc = nullptr, *dj = nullptr;
  const MipIncumbentStore *s = state->incumbent;
  if (s != nullptr && s->record != nullptr && s->record->solution.filled && s->record->solution.x != nullptr &&
      s->record->solution.objective < 1e75) {
    inc = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(d->cols > 0 ? d->cols : 1)));
    if (inc == nullptr) return 1001;
    for (int32_t j = 0; j < d->cols; ++j) inc[j] = j < s->record->solution.x_len ? s->record->solution.x[j] : 0.0;
  }
  if (ouris_has_primal_solution(node)) {
    dj = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(d->cols > 0 ? d->cols : 1)));
    if (dj == nullptr) {
      zlvsys_free(a, &inc);
      return 1001;
    }
    if (d->cols > 0 && solution_getdj(env, node, dj, 0, d->cols - 1) != 0) zlvsys_free(a, &dj);
  }
  CutSelectArgs args{};
  args.x = x;
  args.ref = inc;
  args.lb = state->glb;
  args.ub = state->gub;
  args.rel_violation = lim.t1;
  args.min_efficacy = lim.t2;
  args.ref_floor = -1e75;
  args.min_orthogonality = lim.t3;
  args.dj = dj;
  args.second = saved_x;
  args.discard = state->cutlists[0];
  args.ncols = d->cols;
  args.skip = 0;
  args.row_limit = lim.count;
  args.first_limit = lim.rows;
  args.nz_budget = lim.nonzeros;
  args.support_limit = lim.density;
  args.sign = 1;
  const int st = mipcpool_selectslot(env, state->cutpool1, 0, &args);
  zlvsys_free(a, &inc);
  zlvsys_free(a, &dj);
  return st;
}
