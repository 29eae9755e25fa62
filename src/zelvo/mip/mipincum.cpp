#include "zelvo/mip/mipincum.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

int32_t cols_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0; }

}  // namespace

int mipincum_solution_init(ZLVENV *, MipSolution *sol, int32_t, int32_t) {
  *sol = MipSolution{};
  sol->origin = -1;
  sol->seq = -1;
  sol->objective = 1e75;
  sol->x_len = -1;
  sol->x_original_len = -1;
  sol->source_kind = -1;
  return 0;
}

void mipincum_solution_clear(ZLVENV *env, MipSolution *sol) {
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &sol->x);
  zlvsys_free(a, &sol->x_original);
  zlvsys_free(a, &sol->col_status);
  zlvsys_free(a, &sol->row_status);
  // Warm-start records have no constructor in this build: the field is
  // always null.
  sol->warm_start = nullptr;
  mipincum_solution_init(env, sol, 0, 0);
}

void mipincum_solution_setinfo(MipSolution *sol, int32_t origin, int64_t a, int64_t nodes,
                               int64_t b, int64_t ticks) {
  sol->origin = origin;
  sol->seq = a;
  sol->node_found = nodes;
  sol->aux_count = b;
  sol->tick_stamp = uint64_t(ticks);
}

void mipincum_solution_clearinfo(MipSolution *sol) {
  sol->seq = 0;
  sol->aux_count = 0;
}

void mipincum_store_free(ZLVENV *env, MipIncumbentStore **store) {
  if (store == nullptr || *store == nullptr) return;
  Allocator *a = alloc_of(env);
  MipIncumbentStore *s = *store;
  // Pending solutions and history entries are only made by the incumbent
  // operations, which this build lacks: both lists are empty.
  if (s->record != nullptr) {
    mipincum_solution_clear(env, &s->record->solution);
    zlvsys_free(a, &s->record);
  }
  if (s->lock != nullptr) {
    zlvlock_rw_destroy(s->lock);
    zlvsys_free(a, &s->lock);
  }
  zlvsys_free(a, store);
}

int mipincum_store_setup(MipIncumbentStore **store, ZLVENV *env, ZLVLP *lp) {
  *store = nullptr;
  Allocator *a = alloc_of(env);
  auto *s = static_cast<MipIncumbentStore *>(zlvsys_calloc(a, 1, sizeof(MipIncumbentStore)));
  if (s == nullptr) return 1001;
  s->lock = static_cast<ZlvRwLock *>(zlvsys_calloc(a, 1, sizeof(ZlvRwLock)));
  if (s->lock == nullptr) {
    mipincum_store_free(env, &s);
    return 1001;
  }
  if (zlvlock_rw_init(env, s->lock) != 0) {
    zlvsys_free(a, &s->lock);
    mipincum_store_free(env, &s);
    return 1001;
  }
  s->record = static_cast<MipIncumbentRecord *>(zlvsys_calloc(a, 1, sizeof(MipIncumbentRecord)));
  if (s->record == nullptr) {
    mipincum_store_free(env, &s);
    return 1001;
  }
  // The original problem: the one holding the data of a fixed form.
  ZLVLP *orig = lp;
  ouris_lp_of(lp, &orig);
  MipIncumbentRecord *r = s->record;
  r->cutoff = 1e75;
  r->initial_cutoff = 1e75;
  s->ncols = cols_of(lp);
  s->ncols_original = cols_of(orig);
  mipincum_solution_init(env, &r->solution, s->ncols, s->ncols_original);

  s->int_tolerance = std::fmax(zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5), 1e-10);
  s->objective_offset = lp->lpdata != nullptr ? lp->lpdata->objoffset : 0.0;
  s->objdif = zlvparams_dbl_or(env, ZLV_PARAM_OBJDIF, 0.0);
  s->relobjdif = zlvparams_dbl_or(env, ZLV_PARAM_RELOBJDIF, 0.0);
  s->node_report_mode = zlvparams_int_or(env, 2113, 0);
  s->incumbent_prunes = zlvparams_int_or(env, 2112, 1);
  s->initial_cutoff_only = zlvparams_int_or(env, 2114, 0);
  s->relaxed_cutoff_on = zlvparams_int_or(env, 2115, 0);
  s->pool_relgap = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75);
  s->pool_absgap = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75);

  // Node objectives are only as accurate as the barrier's convergence
  // tolerance when node LPs end without crossover or quadratic constraints
  // are solved as such.
  const bool has_qc = ouris_has_qconstraints(lp) != 0;
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const int32_t qcstrat = st != nullptr ? st->miqcpstrat : zlvparams_int_or(env, ZLV_PARAM_MIQCPSTRAT, 0);
  if ((has_qc && qcstrat != 2) || (zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0) == 4 &&
                                   zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2))
    s->accuracy_shift = zlvparams_dbl_or(env, has_qc ? ZLV_PARAM_BARQCPEPCOMP : ZLV_PARAM_BAREPCOMP, 0.0);

  const int32_t sense = lp->lpdata != nullptr ? lp->lpdata->objsen : 1;
  const double c = sense >= 0 ? zlvparams_dbl_or(env, ZLV_PARAM_CUTUP, 1e75)
                              : -zlvparams_dbl_or(env, ZLV_PARAM_CUTLO, -1e75);
  if (c < 1e75) {
    const double m = c + std::fabs(c) * 1e-10 + 1e-10;
    mip_rwlock_wrlock_timed(env, s->lock);
    r->initial_cutoff = std::fmin(r->initial_cutoff, m);
    r->cutoff = std::fmin(r->cutoff, m);
    pthread_rwlock_unlock(&s->lock->lock);
  }
  *store = s;
  return 0;
}
