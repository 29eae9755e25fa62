// The problem's links to the records other subsystems hang on it: one
// function per record kind, used by the release order of the problem and by
// the invalidation steps. Each acts only when its record is present. Kinds
// the library never makes are never present; their functions are empty
// until their owners land.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PoolRecord;

// Change cache.
int load_link_cache_create(ZLVENV *env, ZLVLP *lp);
void load_link_cache_destroy(ZLVENV *env, ZLVLP *lp);
int load_link_cache_sync(ZLVENV *env, ZLVLP *lp);

// Model-data records.
void load_link_objset_free(ZLVENV *env, ZLVLP *lp);
void load_link_disable_free(ZLVENV *env, ZLVLP *lp);

// Records of the problem, in the problem's release order.
void load_link_qcdata_free(ZLVENV *env, ZLVLP *lp);
void load_link_sifting_free(ZLVENV *env, ZLVLP *lp);
void load_link_qpdata_free(ZLVENV *env, ZLVLP *lp);
void load_link_objscale_free(ZLVENV *env, ZLVLP *lp);
void load_link_barrier_free(ZLVENV *env, ZLVLP *lp);
void load_link_clonelink_free(ZLVENV *env, ZLVLP *lp);
void load_link_mipdata_free(ZLVENV *env, ZLVLP *lp);
void load_link_presolve_free(ZLVENV *env, ZLVLP *lp);
void load_link_attachments_free(ZLVENV *env, ZLVLP *lp);
void load_link_rowwise_free(ZLVENV *env, ZLVLP *lp);
void load_link_dual_free(ZLVENV *env, ZLVLP *lp);
void load_link_conflict_block_free(ZLVENV *env, ZLVLP *lp);
void load_link_primal_free(ZLVENV *env, ZLVLP *lp);
void load_link_qpsimplex_free(ZLVENV *env, ZLVLP *lp);
void load_link_factor_free(ZLVENV *env, ZLVLP *lp);
void load_link_factor_discard(ZLVENV *env, ZLVLP *lp);
void load_link_pool_record_free(ZLVENV *env, PoolRecord **slot);
void load_link_linearisation_free(ZLVENV *env, ZLVLP *lp);
void load_link_solnpool_free(ZLVENV *env, ZLVLP *lp);
void load_link_annotations_free(ZLVENV *env, ZLVLP *lp);
void load_link_benders_free(ZLVENV *env, ZLVLP *lp);
void load_link_multiobj_free(ZLVENV *env, ZLVLP *lp);

// Invalidation steps on records of other owners.
void load_link_dual_sub_free(ZLVENV *env, ZLVLP *lp);
void load_link_rowwise_invalidate(ZLVENV *env, ZLVLP *lp, int and_link);
void load_link_mip_search_free(ZLVENV *env, ZLVLP *lp);
void load_link_note_change(ZLVENV *env, ZLVLP *lp, int level);
void load_link_mip_shared_release(ZLVENV *env, ZLVLP *lp);
void load_link_qp_cache_free(ZLVENV *env, ZLVLP *lp);
void load_link_qp_factor_free(ZLVENV *env, ZLVLP *lp);
void load_link_kkt_invalidate(ZLVENV *env, ZLVLP *lp);
void load_link_kkt_flag_clear(ZLVENV *env, ZLVLP *lp);
void load_link_index_list_reset(ZLVENV *env, ZLVLP *lp);
void load_link_dual_invalidate(ZLVENV *env, ZLVLP *lp);
void load_link_dual_norms_invalidate(ZLVENV *env, ZLVLP *lp);
void load_link_posmap_free(ZLVENV *env, ZLVLP *lp);
void load_link_pool_array_free(ZLVENV *env, ZLVLP *lp);
void load_link_mip_parts_free(ZLVENV *env, ZLVLP *lp);

// State words of the factor record: which 0 the factorisation is present,
// 1 it is ready for solves. 0 without a factor.
int load_link_factor_state(const ZLVLP *lp, int which);
// Counts kept by records of other owners (0 while a record is absent).
int load_link_qp_is_diagonal(const ZLVLP *lp);
int load_link_qlin_active(const ZLVLP *lp);
int32_t load_link_qc_count(const ZLVLP *lp);
int32_t load_link_gc_count(const ZLVLP *lp);
int load_link_work_active(const ZLVLP *lp);
int load_link_dual_list_nonempty(const ZLVLP *lp);
int load_link_benders_usable(const ZLVLP *lp);
int load_link_multiobj_has_names(const ZLVLP *lp);

// Quadratic objective hooks of the column layout.
void load_link_qp_range_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t end);
int load_link_qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t value);
