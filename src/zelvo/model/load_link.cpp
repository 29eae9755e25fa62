#include "zelvo/model/load_link.h"

#include "zelvo/model/annotate.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

const LoadLink *load_link = nullptr;

namespace {

const LoadFactorSlot *factor_ops() { return load_link_slot<LoadFactorSlot>(); }
const LoadSimplexSlot *simplex_ops() { return load_link_slot<LoadSimplexSlot>(); }
const LoadBarrierSlot *barrier_ops() { return load_link_slot<LoadBarrierSlot>(); }
const LoadPresolveSlot *presolve_ops() { return load_link_slot<LoadPresolveSlot>(); }
const LoadQpSlot *qp_ops() { return load_link_slot<LoadQpSlot>(); }
const LoadMipSlot *mip_ops() { return load_link_slot<LoadMipSlot>(); }
const LoadMipextSlot *mipext_ops() { return load_link_slot<LoadMipextSlot>(); }
const LoadAnalysisSlot *analysis_ops() { return load_link_slot<LoadAnalysisSlot>(); }
const LoadHeurSlot *heur_ops() { return load_link_slot<LoadHeurSlot>(); }

}  // namespace

// One step of a slot: skipped while the slot's owner never registered.
#define LOAD_LINK_STEP(ops, field, ...)    \
  do {                                     \
    const auto *t_ = (ops);                \
    if (t_ != nullptr) t_->field(__VA_ARGS__); \
  } while (0)

int load_link_cache_create(ZLVENV *env, ZLVLP *lp) {
  return cache_create(env, &lp->lpdata->cache, lp->lpdata->cols, lp->lpdata->rows);
}

void load_link_cache_destroy(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata != nullptr && lp->lpdata->cache != nullptr)
    cache_destroy(env, &lp->lpdata->cache);
}

int load_link_cache_sync(ZLVENV *env, ZLVLP *lp) { return cache_sync_lp(env, lp); }

void load_link_mipdata_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(mip_ops(), mipdata_free, env, lp); }

// Records of the simplex engines.
void load_link_rowwise_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), rowwise_free, env, lp); }
void load_link_dual_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), dual_free, env, lp); }
void load_link_rowwise_invalidate(ZLVENV *env, ZLVLP *lp, int link) {
  if (link)
    LOAD_LINK_STEP(simplex_ops(), rowwise_invalidate_all, env, lp);
  else
    LOAD_LINK_STEP(simplex_ops(), rowwise_invalidate, env, lp);
}
void load_link_dual_invalidate(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(simplex_ops(), dual_invalidate, env, lp);
}
void load_link_dual_norms_invalidate(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(simplex_ops(), dual_norms_invalidate, env, lp);
}
void load_link_posmap_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), posmap_free, env, lp); }
void load_link_disable_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), disable_free, env, lp); }
void load_link_disable_free_cache(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(simplex_ops(), disable_free_cache, env, lp);
}
void load_link_barrier_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(barrier_ops(), free, env, lp); }
void load_link_barrier_best_unscale(ZLVLP *lp, DetClock *clock) {
  LOAD_LINK_STEP(barrier_ops(), best_unscale, lp, clock);
}
void load_link_barrier_best_scale(ZLVLP *lp, DetClock *clock) {
  LOAD_LINK_STEP(barrier_ops(), best_scale, lp, clock);
}

void load_link_qcdata_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), qcdata_free, env, lp); }
void load_link_sifting_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), sifting_free, env, lp); }
void load_link_qpdata_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), qpdata_free, env, lp); }
void load_link_objscale_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), objscale_free, env, lp); }
// The library makes no clone links: there is nothing to release.
void load_link_clonelink_free(ZLVENV *, ZLVLP *) {}
void load_link_presolve_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(presolve_ops(), free, env, lp); }
// The reformulation records of linearisations and indicator presolve go
// with the problem.
void load_link_attachments_free(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(presolve_ops(), attachments_free, env, lp);
}
// The conflict block: the refiner's result and the infeasibility record.
void load_link_conflict_block_free(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(analysis_ops(), conflict_block_free, env, lp);
}
void load_link_primal_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), primal_free, env, lp); }
void load_link_qpsimplex_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), qpsimplex_free, env, lp); }
// The pool-record slots hold solution-pool filter sets.
void load_link_pool_record_free(ZLVENV *env, PoolRecord **slot) {
  LOAD_LINK_STEP(mip_ops(), pool_record_free, env, slot);
}
void load_link_linearisation_free(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(mipext_ops(), linearisation_free, env, lp);
}
void load_link_solnpool_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(mip_ops(), solnpool_free, env, lp); }
void load_link_benders_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(mipext_ops(), benders_free, env, lp); }
void load_link_multiobj_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(analysis_ops(), multiobj_free, env, lp); }
void load_link_qp_range_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t end) {
  LOAD_LINK_STEP(qp_ops(), range_columns, env, lp, first, end);
}
// Called only while the problem has a quadratic block, so its owner has
// registered.
int load_link_qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t value) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->resize(env, lp, colcap, value) : 0;
}
// The dual's dynamic-rows record: its rows go back before it is freed.
void load_link_dual_sub_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(simplex_ops(), dual_sub_free, env, lp); }
void load_link_note_change(ZLVENV *env, ZLVLP *lp, int level) {
  LOAD_LINK_STEP(mip_ops(), note_change, env, lp, level);
}
void load_link_qp_cache_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), cache_free, env, lp); }
void load_link_qp_factor_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), factor_free, env, lp); }
void load_link_kkt_invalidate(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), kkt_invalidate, env, lp); }
void load_link_kkt_flag_clear(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), kkt_flag_clear, env, lp); }
// The disable record drops its saved layout and its row-copy cache.
void load_link_index_list_reset(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(simplex_ops(), disable_reset, env, lp);
}
// The filter set's column-type copy (the main pool goes with its own step).
void load_link_pool_array_free(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(mip_ops(), pool_array_free, env, lp);
}
int load_link_qp_is_diagonal(const ZLVLP *lp) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->is_diagonal(lp) : 0;
}
int load_link_qlin_active(const ZLVLP *lp) {
  const LoadMipextSlot *ops = mipext_ops();
  return ops != nullptr ? ops->qlin_active(lp) : 0;
}
int32_t load_link_qc_count(const ZLVLP *lp) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->qc_count(lp) : 0;
}
int32_t load_link_gc_count(const ZLVLP *lp) {
  const LoadMipextSlot *ops = mipext_ops();
  const int64_t n = ops != nullptr ? ops->gc_total(lp) : 0;
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}
// Active while the primal or the dual work record counts rejected columns
// or rows, or the QP simplex state refused candidates.
int load_link_work_active(const ZLVLP *lp) {
  if (lp == nullptr) return 0;
  const LoadSimplexSlot *ops = simplex_ops();
  if (ops != nullptr && ops->rejecting(lp)) return 1;
  const LoadQpSlot *qp = qp_ops();
  return qp != nullptr && qp->qpsimplex_rejecting(lp) ? 1 : 0;
}
// A perturbation is active on the primal or the dual work record or on the
// QP simplex state.
int load_link_perturbation_active(const ZLVLP *lp) {
  if (lp == nullptr) return 0;
  const LoadSimplexSlot *ops = simplex_ops();
  if (ops != nullptr && ops->perturbed(lp)) return 1;
  const LoadQpSlot *qp = qp_ops();
  return qp != nullptr && qp->qpsimplex_perturbed(lp) ? 1 : 0;
}
// The dual's dynamic-rows record keeps rows out.
int load_link_dual_list_nonempty(const ZLVLP *lp) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->dual_rows_out(lp) : 0;
}
int load_link_rowwise_built(const ZLVLP *lp) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr && lp != nullptr ? ops->rowwise_built(lp) : 0;
}
int load_link_benders_usable(const ZLVLP *lp) {
  const LoadMipextSlot *ops = mipext_ops();
  return ops != nullptr ? ops->benders_usable(lp) : 0;
}

void load_link_objset_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(analysis_ops(), objset_free, env, lp); }

int load_link_multiobj_has_names(const ZLVLP *lp) {
  const LoadAnalysisSlot *ops = analysis_ops();
  return ops != nullptr ? ops->multiobj_has_names(lp) : 0;
}

void load_link_annotations_free(ZLVENV *env, ZLVLP *lp) {
  Allocator *a = env != nullptr ? env->allocator
                 : lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
  annotate_set_free(a, &lp->lannot);
  annotate_set_free(a, &lp->dannot);
}

void load_link_mip_search_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(mip_ops(), search_free, env, lp); }
void load_link_mip_shared_release(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(mip_ops(), shared_release, env, lp);
}
// Search state, worker context and row store; the priority order and the
// MIP starts stay with the block.
void load_link_mip_parts_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(mip_ops(), parts_free, env, lp); }

void load_link_factor_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(factor_ops(), free, env, lp); }
void load_link_factor_discard(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(factor_ops(), discard, env, lp); }

int load_link_factor_state(const ZLVLP *lp, int which) {
  const LoadFactorSlot *ops = factor_ops();
  return ops != nullptr ? ops->state(lp, which) : 0;
}

int load_link_factor_btran(ZLVENV *env, ZLVLP *lp, double *y, const double *c) {
  const LoadFactorSlot *ops = factor_ops();
  return ops != nullptr ? ops->btran(env, lp, y, c) : 0;
}

int32_t load_link_factor_updates(const ZLVLP *lp) {
  const LoadFactorSlot *ops = factor_ops();
  return ops != nullptr ? ops->updates(lp) : 0;
}

// Held-back quadratic entries exist only after the quadratic slot's owner
// put them there.
int load_link_qp_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i,
                               const int32_t *j, const double *val) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->merge_entries(env, lp, count, i, j, val) : 0;
}

void load_link_cardset_free(ZLVENV *env, ZLVLP *lp) { LOAD_LINK_STEP(heur_ops(), cardset_free, env, lp); }

// Each copy does nothing while its slot is unregistered: then no problem
// holds such a record.
int load_link_objset_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  const LoadAnalysisSlot *ops = analysis_ops();
  return ops != nullptr ? ops->objset_clone(env, dst, src) : 0;
}
int load_link_qp_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->clone_q(env, dst, src) : 0;
}
// The copy's problem type follows its quadratic constraints (none here
// without the slot).
int load_link_qc_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, int copycones) {
  const LoadQpSlot *ops = qp_ops();
  if (ops != nullptr) return ops->clone_qconstrs(env, dst, src, copycones);
  load_update_probtype(dst);
  return 0;
}
int load_link_linearisation_copy(ZLVENV *env, ZLVLP *clone, ZLVLP *source) {
  const LoadMipextSlot *ops = mipext_ops();
  return ops != nullptr ? ops->linearisation_copy(env, clone, source) : 0;
}
int load_link_disable_copy(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->disable_copy(env, dst, src) : 0;
}
int load_link_cardset_copy(ZLVENV *env, ZLVLP *dst, const CardinalitySet *src) {
  const LoadHeurSlot *ops = heur_ops();
  return ops != nullptr ? ops->cardset_copy(env, dst, src) : 0;
}

const int64_t *load_link_disable_hidden_ends(const ZLVLP *lp) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->disable_hidden_ends(lp) : nullptr;
}
void load_link_disable_scale_hidden(ZLVLP *lp, DetClock *clock) {
  LOAD_LINK_STEP(simplex_ops(), disable_scale_hidden, lp, clock);
}
void load_link_disable_unscale_hidden(ZLVLP *lp, DetClock *clock) {
  LOAD_LINK_STEP(simplex_ops(), disable_unscale_hidden, lp, clock);
}
void load_link_qp_scale_apply(ZLVLP *lp, const double *colscale, DetClock *clock) {
  LOAD_LINK_STEP(qp_ops(), scale_apply, lp, colscale, clock);
}
void load_link_qp_scale_unapply(ZLVLP *lp, const double *colscale, DetClock *clock) {
  LOAD_LINK_STEP(qp_ops(), scale_unapply, lp, colscale, clock);
}
// Called only for a problem with an objective-scale link, so its owner has
// registered.
int load_link_kkt_scale(ZLVENV *env, ZLVLP *lp) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->kkt_scale(env, lp) : 0;
}
void load_link_kkt_offset_apply(ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), kkt_offset_apply, lp); }
void load_link_kkt_offset_unapply(ZLVLP *lp) { LOAD_LINK_STEP(qp_ops(), kkt_offset_unapply, lp); }

int load_link_disable_rows_deleted(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->disable_rows_deleted(env, lp, begin, end) : 0;
}
int load_link_disable_row_set_deleted(ZLVENV *env, ZLVLP *lp, const int32_t *delstat) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->disable_row_set_deleted(env, lp, delstat) : 0;
}
int load_link_pool_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  const LoadMipSlot *ops = mip_ops();
  return ops != nullptr ? ops->pool_delete_columns(env, lp, begin, end) : 0;
}
int load_link_pool_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *delmap,
                                     const int32_t *newindex) {
  const LoadMipSlot *ops = mip_ops();
  return ops != nullptr ? ops->pool_delete_column_set(env, lp, delmap, newindex) : 0;
}
void load_link_objset_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  LOAD_LINK_STEP(analysis_ops(), objset_delete_columns, env, lp, first, last);
}
void load_link_objset_remap_columns(ZLVENV *env, ZLVLP *lp, const int32_t *map) {
  LOAD_LINK_STEP(analysis_ops(), objset_remap_columns, env, lp, map);
}
void load_link_q_delete_columns(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock) {
  LOAD_LINK_STEP(qp_ops(), q_delete_columns, lp, first, last, clock);
}
void load_link_q_delete_column_set(ZLVLP *lp, const int32_t *marks, const int32_t *newindex,
                                   DetClock *clock) {
  LOAD_LINK_STEP(qp_ops(), q_delete_column_set, lp, marks, newindex, clock);
}
void load_link_qc_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  LOAD_LINK_STEP(qp_ops(), qc_delete_columns, env, lp, first, last);
}
void load_link_qc_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *flags, const int32_t *map) {
  LOAD_LINK_STEP(qp_ops(), qc_delete_column_set, env, lp, flags, map);
}
void load_link_gc_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  LOAD_LINK_STEP(mipext_ops(), gc_delete_columns, env, lp, begin, end);
}
int load_link_gc_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *renumbering) {
  const LoadMipextSlot *ops = mipext_ops();
  return ops != nullptr ? ops->gc_delete_column_set(env, lp, renumbering) : 0;
}
int load_link_disable_rows_resized(ZLVENV *env, ZLVLP *lp) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->disable_rows_resized(env, lp) : 0;
}
int32_t *load_link_posmap(const ZLVLP *lp) {
  const LoadSimplexSlot *ops = simplex_ops();
  return ops != nullptr ? ops->posmap(lp) : nullptr;
}
void load_link_q_add_columns(ZLVLP *lp, int32_t total, DetClock *clock) {
  LOAD_LINK_STEP(qp_ops(), q_add_columns, lp, total, clock);
}
void load_link_objset_free_secondary(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(analysis_ops(), objset_free_secondary, env, lp);
}

int load_link_presolve_hold_kept(ZLVLP *lp) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr ? ops->hold_kept(lp) : -1;
}
void load_link_presolve_release_kept(PresolveState *ps, int mode) {
  LOAD_LINK_STEP(presolve_ops(), release_kept, ps, mode);
}
ZLVLP *load_link_presolve_kept(const ZLVLP *lp) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr ? ops->kept_presolved(lp) : nullptr;
}

int load_link_presolve_change_finish(ZLVENV *env, ZLVLP *lp, int s) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr ? ops->change_finish(env, lp, s) : s;
}
int load_link_presolve_add_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt,
                                const double *obj, const int64_t *cmatbeg, const int32_t *cmatind,
                                const double *cmatval, const double *lb, const double *ub,
                                const char *const *colname) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr
             ? ops->add_cols(env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub, colname)
             : 0;
}
int load_link_presolve_add_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                                const double *rhs, const char *sense, const int64_t *rmatbeg,
                                const int32_t *rmatind, const double *rmatval,
                                const char *const *rowname) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr
             ? ops->add_rows(env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval,
                             rowname)
             : 0;
}
int load_link_presolve_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                 const double *values) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr ? ops->objective(env, lp, cnt, indices, values)
                                                   : 0;
}
int load_link_presolve_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                           const double *values) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr ? ops->rhs(env, lp, cnt, indices, values) : 0;
}
int load_link_presolve_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                              const char *lu, const double *bd) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr ? ops->bounds(env, lp, cnt, indices, lu, bd) : 0;
}
int load_link_presolve_objsen(ZLVENV *env, ZLVLP *lp, int sense, int32_t value) {
  const LoadPresolveSlot *ops = presolve_ops();
  return ops != nullptr && lp->presolve != nullptr ? ops->objsen(env, lp, sense, value) : 0;
}
void load_link_presolve_offset_cleared(ZLVLP *lp, double old_offset) {
  if (lp->presolve != nullptr) LOAD_LINK_STEP(presolve_ops(), offset_cleared, lp, old_offset);
}
// Only called with a presolve state, whose maker registered the slot.
int load_link_presolve_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt,
                                  const double *rhs, const char *sense, const int64_t *rmatbeg,
                                  const int32_t *rmatind, const double *rmatval,
                                  const char *const *rowname) {
  return presolve_ops()->preaddrows(env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval,
                                    rowname);
}
int load_link_presolve_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                 const double *values) {
  return presolve_ops()->prechgobj(env, lp, cnt, indices, values);
}

int load_link_sos_delnames(ZLVENV *env, ZLVLP *lp) {
  const LoadMipSlot *ops = mip_ops();
  return ops != nullptr ? ops->sos_delnames(env, lp) : 0;
}
void load_link_start_delnames(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(mip_ops(), start_delnames, env, lp);
}
int load_link_qc_delnames(ZLVENV *env, ZLVLP *lp) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->qc_delnames(env, lp) : 0;
}
int load_link_kkt_build(ZLVENV *env, ZLVLP *lp) {
  const LoadQpSlot *ops = qp_ops();
  return ops != nullptr ? ops->kkt_build(env, lp) : 1004;
}
void load_link_gc_delnames(ZLVENV *env, ZLVLP *lp) {
  LOAD_LINK_STEP(mipext_ops(), gc_delnames, env, lp);
}
void load_link_objset_free_names(ZLVENV *env, ObjectiveSet *set) {
  LOAD_LINK_STEP(analysis_ops(), objset_free_names, env, set);
}
uint64_t load_link_order_delete_columns(ZLVLP *lp, int32_t begin, int32_t end) {
  const LoadMipSlot *ops = mip_ops();
  return ops != nullptr ? ops->order_delete_columns(lp, begin, end) : 0;
}
uint64_t load_link_order_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols) {
  const LoadMipSlot *ops = mip_ops();
  return ops != nullptr ? ops->order_remap_columns(lp, map, ncols) : 0;
}
void load_link_start_delete_columns(ZLVLP *lp, int32_t begin, int32_t end) {
  LOAD_LINK_STEP(mip_ops(), start_delete_columns, lp, begin, end);
}
void load_link_start_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols) {
  LOAD_LINK_STEP(mip_ops(), start_remap_columns, lp, map, ncols);
}
