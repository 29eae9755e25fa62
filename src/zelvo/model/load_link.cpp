#include "zelvo/model/load_link.h"
#include "zelvo/barrier/barinit.h"

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/annotate.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/siftprice.h"
#include "zelvo/simplex/zlvsift.h"

int load_link_cache_create(ZLVENV *env, ZLVLP *lp) {
  return cache_create(env, &lp->lpdata->cache, lp->lpdata->cols, lp->lpdata->rows);
}

void load_link_cache_destroy(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata != nullptr && lp->lpdata->cache != nullptr)
    cache_destroy(env, &lp->lpdata->cache);
}

int load_link_cache_sync(ZLVENV *env, ZLVLP *lp) { return cache_sync_lp(env, lp); }

void load_link_mipdata_free(ZLVENV *env, ZLVLP *lp) { mip_freemipdata(env, lp); }

// Records of the simplex engines.
void load_link_rowwise_free(ZLVENV *env, ZLVLP *lp) { price_rowcopy_free(env, lp); }
void load_link_dual_free(ZLVENV *env, ZLVLP *lp) { dualopt_free_work(env, lp); }
void load_link_rowwise_invalidate(ZLVENV *env, ZLVLP *lp, int link) {
  if (link)
    price_rowcopy_invalidate_all(env, lp);
  else
    price_rowcopy_invalidate(env, lp);
}
void load_link_dual_invalidate(ZLVENV *, ZLVLP *lp) { dualopt_invalidate_work(lp); }
void load_link_dual_norms_invalidate(ZLVENV *, ZLVLP *lp) { sdprice_invalidate_norms(lp); }
void load_link_posmap_free(ZLVENV *env, ZLVLP *lp) { build_free_basis_position_map(env, lp); }
void load_link_disable_free(ZLVENV *env, ZLVLP *lp) { disable_free(env, lp); }
// The barrier model kept on the problem (its free also clears the slot).
void load_link_barrier_free(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->barrier != nullptr) barinit_model_free(env, &lp->barrier);
}

void load_link_qcdata_free(ZLVENV *env, ZLVLP *lp) { socpload_freeqconstrs(env, lp); }
void load_link_sifting_free(ZLVENV *env, ZLVLP *lp) { zlvsift_discard_state(env, lp); }
void load_link_qpdata_free(ZLVENV *env, ZLVLP *lp) { qp_free(env, lp); }
void load_link_objscale_free(ZLVENV *env, ZLVLP *lp) { qp_free_kktlink(env, lp); }
// The library makes no clone links: there is nothing to release.
void load_link_clonelink_free(ZLVENV *, ZLVLP *) {}
void load_link_presolve_free(ZLVENV *env, ZLVLP *lp) { preutil_free_presolve(env, lp); }
// The reformulation records of linearisations and indicator presolve go
// with the problem.
void load_link_attachments_free(ZLVENV *env, ZLVLP *lp) { preutil_free_attachments(env, lp); }
// The conflict block: the refiner's result and the infeasibility record.
void load_link_conflict_block_free(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr) explain_free_block(env, &lp->conflict_block);
}
void load_link_primal_free(ZLVENV *env, ZLVLP *lp) { poptutil_free_work(env, lp); }
void load_link_qpsimplex_free(ZLVENV *env, ZLVLP *lp) { qpsplx_free_state(env, lp); }
// The pool-record slots hold solution-pool filter sets.
void load_link_pool_record_free(ZLVENV *env, PoolRecord **slot) {
  if (slot != nullptr) solpool_filters_free(env, reinterpret_cast<PoolFilterSet **>(slot));
}
void load_link_linearisation_free(ZLVENV *env, ZLVLP *lp) { mipqload_free(env, lp); }
void load_link_solnpool_free(ZLVENV *env, ZLVLP *lp) { solpool_free(env, &lp->solnpool); }
void load_link_benders_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->benders != nullptr) zlvbenders_free_partition(env != nullptr ? env : lp->root_env, &lp->benders);
}
void load_link_multiobj_free(ZLVENV *env, ZLVLP *lp) { zlvmultiobj_free_data(env, lp); }
void load_link_qp_range_columns(ZLVENV *, ZLVLP *lp, int32_t first, int32_t end) {
  qp_range_columns(lp, first, end);
}
int load_link_qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t value) {
  return qp_resize(env, lp, colcap, value);
}
// The dual's dynamic-rows record: its rows go back before it is freed.
void load_link_dual_sub_free(ZLVENV *env, ZLVLP *lp) { dualopt_dynrows_free(env, lp); }
void load_link_note_change(ZLVENV *env, ZLVLP *lp, int level) { solpool_note_problem_change(env, lp, level); }
void load_link_qp_cache_free(ZLVENV *env, ZLVLP *lp) { qp_freecache(env, lp); }
void load_link_qp_factor_free(ZLVENV *env, ZLVLP *lp) { qp_dropfactor(env, lp); }
void load_link_kkt_invalidate(ZLVENV *env, ZLVLP *lp) { qp_invalidate_kkt(env, lp); }
void load_link_kkt_flag_clear(ZLVENV *, ZLVLP *lp) { qp_mark_kkt_stale(lp); }
// The disable record drops its saved layout and its row-copy cache.
void load_link_index_list_reset(ZLVENV *env, ZLVLP *lp) { disable_reset(env, lp); }
// The filter set's column-type copy (the main pool goes with its own step).
void load_link_pool_array_free(ZLVENV *env, ZLVLP *lp) {
  solpool_filters_drop_ctypes(env, reinterpret_cast<PoolFilterSet *>(lp->pool_rec));
}
int load_link_qp_is_diagonal(const ZLVLP *lp) { return qp_is_diagonal(lp); }
int load_link_qlin_active(const ZLVLP *lp) { return mipqload_has_data(lp) ? 1 : 0; }
int32_t load_link_qc_count(const ZLVLP *lp) { return socpqry_numqconstrs(nullptr, lp); }
int32_t load_link_gc_count(const ZLVLP *lp) {
  const int64_t n = mipbblin_gc_total(nullptr, lp);
  return n > INT32_MAX ? INT32_MAX : int32_t(n);
}
// Active while the primal or the dual work record counts rejected columns
// or rows.
int load_link_work_active(const ZLVLP *lp) {
  if (lp == nullptr) return 0;
  return (lp->primal != nullptr && lp->primal->rejected_count != 0) ||
                 (lp->dual != nullptr && lp->dual->rejected_count != 0)
             ? 1
             : 0;
}
// The dual's dynamic-rows record keeps rows out.
int load_link_dual_list_nonempty(const ZLVLP *lp) { return siftprice_rows_out(lp) != 0 ? 1 : 0; }
int load_link_benders_usable(const ZLVLP *lp) { return zlvbenders_get_partition(lp); }

void load_link_objset_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata != nullptr)
    zlvmultiobj_free(env != nullptr ? env : lp->root_env, &lp->lpdata->objset);
}

int load_link_multiobj_has_names(const ZLVLP *lp) {
  return lp->lpdata != nullptr && zlvmultiobj_has_names(lp->lpdata->objset);
}

void load_link_annotations_free(ZLVENV *env, ZLVLP *lp) {
  Allocator *a = env != nullptr ? env->allocator
                 : lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
  annotate_set_free(a, &lp->dannot);
  annotate_set_free(a, &lp->lannot);
}

void load_link_mip_search_free(ZLVENV *env, ZLVLP *lp) { mipsoln_freeproblemsearch(env, lp); }
void load_link_mip_shared_release(ZLVENV *env, ZLVLP *lp) { mipdata_release_symmetry(env, lp); }
// Search state, worker context and row store; the priority order and the
// MIP starts stay with the block.
void load_link_mip_parts_free(ZLVENV *env, ZLVLP *lp) { mip_freemipdata_keep(env, lp, 3); }

// The factor's variant is named by its extended-precision and 32-bit-count
// flags.
void load_link_factor_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->factor != nullptr) lu_free_any(env, lp);
}

void load_link_factor_discard(ZLVENV *env, ZLVLP *lp) {
  const LuFactor *f = lp->factor;
  if (f == nullptr) return;
  if (f->narrow)
    f->extended ? lu_q_dim_discard(env, lp) : lu_d_dim_discard(env, lp);
  else
    f->extended ? lu_q_nnz_discard(env, lp) : lu_d_nnz_discard(env, lp);
}

int load_link_factor_state(const ZLVLP *lp, int which) {
  const LuFactor *f = lp->factor;
  if (f == nullptr) return 0;
  return which == 0 ? f->valid : f->held;
}
