// The start point of a decomposition: an interior point of the problem's
// continuous relaxation, found by the barrier without crossover on a copy
// of the problem with a zero objective.
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kOutOfMemory = 1001;

struct SavedInt {
  int id;
  int32_t value;
};

// Runs the barrier on Q (a working copy of P) and reads its point into x.
int relaxation_point(ZLVENV *env, ZLVLP *P, ZLVLP *Q, TimerRecord *timer, double *x, bool *found) {
  const int32_t n = P->lpdata->cols, m = P->lpdata->rows;
  int s = 0;
  if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0 && n > 0) {
    Allocator *a = env->allocator;
    auto *lb = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n)));
    auto *ub = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n)));
    auto *flags = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(int32_t)));
    auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n)));
    auto *lu = static_cast<char *>(zlvsys_malloc(a, size_t(n)));
    if (lb == nullptr || ub == nullptr || flags == nullptr || ind == nullptr || lu == nullptr)
      s = kOutOfMemory;
    if (s == 0) s = query_getlb(env, P, lb, 0, n - 1);
    if (s == 0) s = query_getub(env, P, ub, 0, n - 1);
    if (s == 0) s = presolve_basicpresolve(env, P, lb, ub, lb, ub, flags);
    if (s == 0) {
      for (int32_t j = 0; j < n; ++j) ind[j] = j;
      std::memset(lu, 'L', size_t(n));
      s = uchange_chgbds(env, Q, n, ind, lu, lb);
      if (s == 0) std::memset(lu, 'U', size_t(n)), s = uchange_chgbds(env, Q, n, ind, lu, ub);
    }
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &flags);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &lu);
    // Bounds proved infeasible: the relaxation has no point, which is no
    // error (the decomposition proves the infeasibility itself).
    if (s == 1117) return 0;
    if (s != 0) return s;
  }
  if (Q->lpdata->ctype != nullptr && (s = mipuchg_chgprobtype(env, Q, 0, nullptr)) != 0) return s;
  if ((s = uchange_replace_objective(env, Q)) != 0) return s;
  if ((s = cache_sync_lp(env, Q)) != 0) return s;
  if ((s = stubs_run_baropt(env, Q, timer)) != 0) return s;
  if (Q->solstat == 1 || Q->solstat == 5) {
    if (n > 0 && (s = solution_getx(env, Q, x, 0, n - 1)) != 0) return s;
    *found = true;
  }
  return 0;
}

// Replaces the point x of P by the search's incumbent when half of the
// point's objective (minimisation form) exceeds the incumbent's value.
void prefer_incumbent(ZLVENV *env, ZLVLP *P, MipSearchState *state, double *x) {
  MipIncumbentStore *store = state != nullptr ? state->incumbent : nullptr;
  if (store == nullptr || store->record == nullptr || !mipincum_has_solution(store)) return;
  const int32_t n = P->lpdata->cols;
  const MipSolution &inc = store->record->solution;
  if (!inc.filled || inc.x == nullptr || inc.x_len != n) return;
  const double v = P->lpdata->objsen * preutil_objective_value(P, x, detmt_env_clock(env));
  if (0.5 * v > mipbb_incumbent_objective(state)) std::memcpy(x, inc.x, sizeof(double) * size_t(n));
}

}  // namespace

int zlvbenders_core_point(ZLVENV *env, ZLVLP *lp, MipSearchState *state, TimerRecord *timer) {
  BendersPartition *R = lp->benders;
  if (R == nullptr) return 0;
  DisplaySettings saved_display{};
  zlvbenders_save_display(env, &saved_display);
  const DisplaySettings quiet{};
  zlvbenders_restore_display(env, &quiet);
  int s = cache_sync_lp(env, lp);
  const int32_t n = lp->lpdata->cols;
  if (s == 0 && R->start_x == nullptr) {
    R->start_x = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(std::max(n, 1)), sizeof(double)));
    if (R->start_x == nullptr) s = kOutOfMemory;
    else R->flags |= 2;
  }
  bool found = false;
  if (s == 0) {
    const SavedInt solve[] = {{ZLV_PARAM_SOLUTIONTYPE, 2}, {ZLV_PARAM_PREREFORM, 3}, {ZLV_PARAM_REDUCE, 3}, {1017, 0}};
    SavedInt saved_solve[4];
    for (int i = 0; i < 4; ++i) {
      saved_solve[i] = {solve[i].id, zlvparams_int_or(env, solve[i].id, 0)};
      zlvparams_set_int(env, solve[i].id, solve[i].value);
    }
    // The working copy carries no Benders record.
    lp->benders = nullptr;
    ZLVLP *Q = load_clone_problem_for_node(env, lp, 1, &s);
    lp->benders = R;
    if (Q != nullptr && s == 0) s = relaxation_point(env, lp, Q, timer, R->start_x, &found);
    if (Q == nullptr && s == 0) s = kOutOfMemory;
    if (Q != nullptr) load_freeprob(env, &Q);
    for (int i = 3; i >= 0; --i) zlvparams_set_int(env, saved_solve[i].id, saved_solve[i].value);
    if (s == 0 && found) prefer_incumbent(env, lp, state, R->start_x);
  }
  // Without a point, or after an error, no start point is kept: a later
  // run computes it again rather than trusting undefined content.
  if ((s != 0 || !found) && (R->flags & 2)) {
    zlvsys_free(env->allocator, &R->start_x);
    R->flags = uint8_t(R->flags & ~2u);
  }
  zlvbenders_restore_display(env, &saved_display);
  return s;
}

int zlvbenders_master_start(ZLVENV *env, ZLVLP *lp, MipSearchState *state, TimerRecord *timer) {
  BendersPartition *R = lp->benders;
  if (R == nullptr || R->master == nullptr) return 0;
  if (R->start_x == nullptr) {
    const int s = zlvbenders_core_point(env, lp, state, timer);
    if (s != 0 || R->start_x == nullptr) return s;
  }
  BendersMaster *m = R->master;
  if (m->start_x != nullptr) return 0;
  int s = cache_sync_lp(env, m->master_lp);
  if (s != 0) return s;
  m->start_x = static_cast<double *>(
      zlvsys_calloc(env->allocator, size_t(std::max(m->master_lp->lpdata->cols, 1)), sizeof(double)));
  if (m->start_x == nullptr) return kOutOfMemory;
  zlvbenders_map_to_master(env, m, R->start_x, m->start_x, nullptr);
  // The point was taken before the build, whose cutoff may have tightened
  // the master's bounds: it starts the loop as a master point.
  const LpData *d = m->master_lp->lpdata;
  zlvbenders_clamp_to_bounds(d->cols, m->start_x, d->lb, d->ub);
  return 0;
}
