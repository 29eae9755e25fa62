// The problem's links to the records other subsystems hang on it: one
// function per record kind, used by the release order of the problem and by
// the invalidation steps. Each acts only when its record is present.
//
// The model layer does not know the engines that own these records. Each
// owner registers the operations of its slot (a table of function pointers
// below) when it first makes such a record; the functions here call through
// the registered table. A slot nobody registered has no record on any
// problem, so its operations are skipped.
#pragma once
#include <atomic>
#include <cstdint>

#include "zelvo.h"

struct PoolRecord;
struct CardinalitySet;
struct DetClock;
struct PresolveState;
struct ObjectiveSet;

// ---- Slot operations --------------------------------------------------------
using LoadLinkStep = void (*)(ZLVENV *env, ZLVLP *lp);
using LoadLinkCount = int (*)(const ZLVLP *lp);

// The basis factor (lp->factor).
struct LoadFactorSlot {
  LoadLinkStep free;
  LoadLinkStep discard;
  int (*state)(const ZLVLP *lp, int which);
  // y (one per row) := B^-T c (c by basis position) with the factor of the
  // factor's variant; 0 without a valid factor, else 1.
  int (*btran)(ZLVENV *env, ZLVLP *lp, double *y, const double *c);
  // Forrest-Tomlin updates since the factorisation (0 without a factor).
  int32_t (*updates)(const ZLVLP *lp);
};
// The simplex records: primal and dual work, their pricing, the row-wise
// copy, the disable record, the basis position map and sifting.
struct LoadSimplexSlot {
  LoadLinkStep primal_free;
  LoadLinkStep dual_free;
  LoadLinkStep dual_invalidate;
  LoadLinkStep dual_norms_invalidate;
  LoadLinkStep dual_sub_free;
  LoadLinkCount dual_rows_out;
  LoadLinkCount rejecting;  // primal or dual work counts rejected columns or rows
  LoadLinkStep rowwise_free;
  LoadLinkStep rowwise_invalidate;
  LoadLinkStep rowwise_invalidate_all;
  LoadLinkStep disable_free;
  LoadLinkStep disable_reset;
  LoadLinkStep posmap_free;
  LoadLinkStep sifting_free;
  // The copy of a problem keeps the source's disabled rows.
  int (*disable_copy)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
  // The column ends of the visible entries while rows are hidden (null
  // otherwise), and the scaling of the hidden entries with the problem's.
  const int64_t *(*disable_hidden_ends)(const ZLVLP *lp);
  void (*disable_scale_hidden)(ZLVLP *lp, DetClock *clock);
  void (*disable_unscale_hidden)(ZLVLP *lp, DetClock *clock);
  // Deleted rows leave the disable record.
  int (*disable_rows_deleted)(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
  int (*disable_row_set_deleted)(ZLVENV *env, ZLVLP *lp, const int32_t *delstat);
  // The disable record follows a new row count.
  int (*disable_rows_resized)(ZLVENV *env, ZLVLP *lp);
  // The basis position map's entries (null without a map).
  int32_t *(*posmap)(const ZLVLP *lp);
  // Releases the disable record's cache of row ends (before a row-wise
  // copy of the matrix is built).
  LoadLinkStep disable_free_cache;
  // Nonzero while the problem holds a built row-wise copy of its matrix.
  LoadLinkCount rowwise_built;
  // Nonzero while the primal or the dual work record is perturbed.
  LoadLinkCount perturbed;
};
// The barrier model (lp->barrier).
struct LoadBarrierSlot {
  LoadLinkStep free;
  // The model's best iterate follows the problem's vectors when their
  // scaling is removed (unscale) or put back (scale).
  void (*best_unscale)(ZLVLP *lp, DetClock *clock);
  void (*best_scale)(ZLVLP *lp, DetClock *clock);
};
// Presolve state and the reformulation records attached to the problem.
struct LoadPresolveSlot {
  LoadLinkStep free;
  LoadLinkStep attachments_free;
  // A presolved problem kept in step with lp: its update mode set aside
  // (the mode returned, -1 without such a problem) and put back, and the
  // kept problem itself (null when none or lp itself).
  int (*hold_kept)(ZLVLP *lp);
  void (*release_kept)(PresolveState *ps, int mode);
  ZLVLP *(*kept_presolved)(const ZLVLP *lp);
  // Changes of lp carried into the presolved problem it keeps in step (see
  // the load_link_presolve_* change functions below).
  int (*change_finish)(ZLVENV *env, ZLVLP *lp, int s);
  int (*add_cols)(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
                  const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
                  const double *lb, const double *ub, const char *const *colname);
  int (*add_rows)(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                  const double *rhs, const char *sense, const int64_t *rmatbeg,
                  const int32_t *rmatind, const double *rmatval, const char *const *rowname);
  int (*preaddrows)(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt, const double *rhs,
                    const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                    const double *rmatval, const char *const *rowname);
  int (*objective)(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values);
  int (*rhs)(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const double *values);
  int (*bounds)(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const char *lu,
                const double *bd);
  int (*prechgobj)(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values);
  int (*objsen)(ZLVENV *env, ZLVLP *lp, int sense, int32_t value);
  void (*offset_cleared)(ZLVLP *lp, double old_offset);
};
// The quadratic objective with its KKT problem and factor, the objective
// scale link, the QP simplex state and the quadratic constraints.
struct LoadQpSlot {
  LoadLinkStep qcdata_free;
  int32_t (*qc_count)(const ZLVLP *lp);
  LoadLinkStep qpdata_free;
  LoadLinkStep objscale_free;
  LoadLinkStep qpsimplex_free;
  LoadLinkStep cache_free;
  LoadLinkStep factor_free;
  LoadLinkStep kkt_invalidate;
  LoadLinkStep kkt_flag_clear;
  LoadLinkCount is_diagonal;
  void (*range_columns)(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t end);
  int (*resize)(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t value);
  // Quadratic entries the change cache held back go into the objective.
  int (*merge_entries)(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                       const double *val);
  int (*clone_q)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
  int (*clone_qconstrs)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, int copycones);
  // The quadratic objective follows the column factors; a KKT problem
  // takes the factors of its own rule and keeps its objective offset scaled.
  void (*scale_apply)(ZLVLP *lp, const double *colscale, DetClock *clock);
  void (*scale_unapply)(ZLVLP *lp, const double *colscale, DetClock *clock);
  int (*kkt_scale)(ZLVENV *env, ZLVLP *lp);
  void (*kkt_offset_apply)(ZLVLP *lp);
  void (*kkt_offset_unapply)(ZLVLP *lp);
  // Deleted columns leave the quadratic objective and constraints.
  void (*q_delete_columns)(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock);
  void (*q_delete_column_set)(ZLVLP *lp, const int32_t *marks, const int32_t *newindex,
                              DetClock *clock);
  void (*qc_delete_columns)(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
  void (*qc_delete_column_set)(ZLVENV *env, ZLVLP *lp, const int32_t *flags, const int32_t *map);
  // The quadratic objective grows to total columns.
  void (*q_add_columns)(ZLVLP *lp, int32_t total, DetClock *clock);
  // Names of the quadratic constraints go.
  int (*qc_delnames)(ZLVENV *env, ZLVLP *lp);
  // Builds the problem's KKT problem (its QP block holds it afterwards).
  int (*kkt_build)(ZLVENV *env, ZLVLP *lp);
  // The QP simplex state counts refused candidates.
  LoadLinkCount qpsimplex_rejecting;
  // The QP simplex state is perturbed.
  LoadLinkCount qpsimplex_perturbed;
};
// The MIP data block and the solution pool with its filter sets.
struct LoadMipSlot {
  LoadLinkStep mipdata_free;
  LoadLinkStep search_free;
  LoadLinkStep shared_release;
  LoadLinkStep parts_free;
  void (*pool_record_free)(ZLVENV *env, PoolRecord **slot);
  LoadLinkStep pool_array_free;
  LoadLinkStep solnpool_free;
  void (*note_change)(ZLVENV *env, ZLVLP *lp, int level);
  // Pool vectors and filters drop deleted columns.
  int (*pool_delete_columns)(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
  int (*pool_delete_column_set)(ZLVENV *env, ZLVLP *lp, const int32_t *delmap,
                                const int32_t *newindex);
  // Queries of the block's search and incumbent. A problem without a block
  // has no search and no incumbent: every answer is "none" (0).
  int (*has_incumbent)(ZLVLP *lp);
  int (*incumbent_hasvalues)(ZLVLP *lp);
  int (*has_search_state)(ZLVLP *lp);
  int (*incumbent_isprimalfeas)(ZLVLP *lp);
  int (*incumbent_isdualfeas)(ZLVLP *lp);
  int (*status_isrelaxed)(ZLVLP *lp);
  // Objective, values and slacks of the incumbent over the given ranges.
  int (*incumbent_values)(ZLVENV *env, ZLVLP *lp, double *objval, double *x, double *slack,
                          int32_t rbegin, int32_t rend, int32_t cbegin, int32_t cend);
  // Frees the block keeping parts: flag 1 the priority order, flag 2 the
  // MIP starts.
  void (*free_keep)(ZLVENV *env, ZLVLP *lp, int flags);
  // Names of the special ordered sets and of the MIP starts go.
  int (*sos_delnames)(ZLVENV *env, ZLVLP *lp);
  void (*start_delnames)(ZLVENV *env, ZLVLP *lp);
  // The priority order and the MIP starts drop deleted columns: columns
  // begin..end, or every column j with map[j] < 0 (map[j] the new index,
  // j < ncols). The order's part returns its work.
  uint64_t (*order_delete_columns)(ZLVLP *lp, int32_t begin, int32_t end);
  uint64_t (*order_remap_columns)(ZLVLP *lp, const int32_t *map, int32_t ncols);
  void (*start_delete_columns)(ZLVLP *lp, int32_t begin, int32_t end);
  void (*start_remap_columns)(ZLVLP *lp, const int32_t *map, int32_t ncols);
};
// Quadratic linearisation, general constraints and Benders partitions.
struct LoadMipextSlot {
  LoadLinkStep linearisation_free;
  LoadLinkCount qlin_active;
  int64_t (*gc_total)(const ZLVLP *lp);
  LoadLinkStep benders_free;
  LoadLinkCount benders_usable;
  int (*linearisation_copy)(ZLVENV *env, ZLVLP *clone, ZLVLP *source);
  // Deleted columns leave the general constraints.
  void (*gc_delete_columns)(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
  int (*gc_delete_column_set)(ZLVENV *env, ZLVLP *lp, const int32_t *renumbering);
  // Names of the general constraints go.
  LoadLinkStep gc_delnames;
};
// The conflict block and the multi-objective records.
struct LoadAnalysisSlot {
  LoadLinkStep conflict_block_free;
  LoadLinkStep objset_free;
  LoadLinkStep multiobj_free;
  LoadLinkCount multiobj_has_names;
  int (*objset_clone)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
  // Deleted columns leave the objective set.
  void (*objset_delete_columns)(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
  void (*objset_remap_columns)(ZLVENV *env, ZLVLP *lp, const int32_t *map);
  // All objectives of the set but the first go.
  LoadLinkStep objset_free_secondary;
  // The objective set's names, its multi-objective test, the drop of small
  // coefficients and the renumbering of its columns.
  const char *(*objective_name)(const ObjectiveSet *set, int32_t i);
  int (*is_multiobj)(const ZLVLP *lp);
  void (*objective_drop_small)(ObjectiveSet *set, DetClock *clock, double threshold);
  void (*objective_permute_columns)(ZLVENV *env, ObjectiveSet *set, const int32_t *perm);
  // Names of the set's objectives go.
  void (*objset_free_names)(ZLVENV *env, ObjectiveSet *set);
};
// The cardinality set a problem owns (lp->cardset).
struct LoadHeurSlot {
  LoadLinkStep cardset_free;
  // Gives dst a copy of the set src.
  int (*cardset_copy)(ZLVENV *env, ZLVLP *dst, const CardinalitySet *src);
};

// The registered table of each slot kind (null until its owner registers).
template <class Slot>
inline std::atomic<const Slot *> load_link_slot_table{nullptr};

// Installs ops as the table of its slot kind. Owners call it each time they
// make a record; after the first call it only compares.
template <class Slot>
inline void load_link_register(const Slot *ops) {
  if (load_link_slot_table<Slot>.load(std::memory_order_acquire) != ops)
    load_link_slot_table<Slot>.store(ops, std::memory_order_release);
}

template <class Slot>
inline const Slot *load_link_slot() {
  return load_link_slot_table<Slot>.load(std::memory_order_acquire);
}

// ---- Operations needed at any time --------------------------------------------
// Steps of other owners that loading, freeing and copying a problem take
// whether or not those owners made a record: the column types and the MIP
// data's parts of the model, the superbasic lists, the artificial
// columns of a copied solution record and the basis a released fixed form
// hands back. Filled at library start-up
// (load_register_links), so never null while the library runs.
struct IndexValueList;

struct LoadLink {
  void (*mip_setctype)(ZLVENV *env, ZLVLP *lp, char **ctype);
  void (*mipload_freesos)(ZLVENV *env, ZLVLP *lp);
  int (*mipload_copymipdata)(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
  int (*superbas_list_copy)(ZLVENV *env, IndexValueList *dst, const IndexValueList *src);
  int32_t (*simputil_add_artificial)(ZLVLP *lp, int32_t row);
  void (*simputil_drop_artificials)(ZLVLP *lp);
  int (*oddutil_transfer_basis)(ZLVENV *env, ZLVLP *src, ZLVLP *dst);
};

extern const LoadLink *load_link;

// Change cache.
int load_link_cache_create(ZLVENV *env, ZLVLP *lp);
void load_link_cache_destroy(ZLVENV *env, ZLVLP *lp);
int load_link_cache_sync(ZLVENV *env, ZLVLP *lp);

// Model-data records.
void load_link_objset_free(ZLVENV *env, ZLVLP *lp);
void load_link_disable_free(ZLVENV *env, ZLVLP *lp);
void load_link_disable_free_cache(ZLVENV *env, ZLVLP *lp);

// Records of the problem, in the problem's release order.
void load_link_qcdata_free(ZLVENV *env, ZLVLP *lp);
void load_link_sifting_free(ZLVENV *env, ZLVLP *lp);
void load_link_qpdata_free(ZLVENV *env, ZLVLP *lp);
void load_link_objscale_free(ZLVENV *env, ZLVLP *lp);
void load_link_barrier_free(ZLVENV *env, ZLVLP *lp);
void load_link_barrier_best_unscale(ZLVLP *lp, DetClock *clock);
void load_link_barrier_best_scale(ZLVLP *lp, DetClock *clock);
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
void load_link_cardset_free(ZLVENV *env, ZLVLP *lp);

// Copies of records into a copy of the problem; 0 or a status.
int load_link_objset_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
int load_link_qp_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
int load_link_qc_clone(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, int copycones);
int load_link_linearisation_copy(ZLVENV *env, ZLVLP *clone, ZLVLP *source);
int load_link_disable_copy(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
int load_link_cardset_copy(ZLVENV *env, ZLVLP *dst, const CardinalitySet *src);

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
// y := B^-T c with the problem's factor; 1 when solved, 0 without a valid factor.
int load_link_factor_btran(ZLVENV *env, ZLVLP *lp, double *y, const double *c);
int32_t load_link_factor_updates(const ZLVLP *lp);
// Counts kept by records of other owners (0 while a record is absent).
int load_link_qp_is_diagonal(const ZLVLP *lp);
int load_link_qlin_active(const ZLVLP *lp);
int32_t load_link_qc_count(const ZLVLP *lp);
int32_t load_link_gc_count(const ZLVLP *lp);
int load_link_work_active(const ZLVLP *lp);
int load_link_perturbation_active(const ZLVLP *lp);
int load_link_dual_list_nonempty(const ZLVLP *lp);
int load_link_benders_usable(const ZLVLP *lp);
int load_link_rowwise_built(const ZLVLP *lp);
int load_link_multiobj_has_names(const ZLVLP *lp);

// Quadratic objective hooks of the column layout.
void load_link_qp_range_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t end);
int load_link_qp_resize(ZLVENV *env, ZLVLP *lp, int32_t colcap, int64_t value);
// Deletions told to the records that index rows or columns; the status
// results are those of the owners (0 without the record).
int load_link_disable_rows_deleted(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int load_link_disable_row_set_deleted(ZLVENV *env, ZLVLP *lp, const int32_t *delstat);
int load_link_pool_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int load_link_pool_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *delmap,
                                     const int32_t *newindex);
void load_link_objset_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
void load_link_objset_remap_columns(ZLVENV *env, ZLVLP *lp, const int32_t *map);
void load_link_q_delete_columns(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock);
void load_link_q_delete_column_set(ZLVLP *lp, const int32_t *marks, const int32_t *newindex,
                                   DetClock *clock);
void load_link_qc_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
void load_link_qc_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *flags, const int32_t *map);
void load_link_gc_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int load_link_gc_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *renumbering);
// The presolved problem kept in step with lp across a synchronisation.
int load_link_presolve_hold_kept(ZLVLP *lp);
void load_link_presolve_release_kept(PresolveState *ps, int mode);
ZLVLP *load_link_presolve_kept(const ZLVLP *lp);
// Changes carried into the kept presolved problem. Each acts only while lp
// holds a presolve state; without one the result is 0 (change_finish: s).
// After a carried change: the state's update mode back to 1, a failed
// change (s nonzero) drops the state; returns s.
int load_link_presolve_change_finish(ZLVENV *env, ZLVLP *lp, int s);
// Columns and rows about to be added.
int load_link_presolve_add_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt,
                                const double *obj, const int64_t *cmatbeg, const int32_t *cmatind,
                                const double *cmatval, const double *lb, const double *ub,
                                const char *const *colname);
int load_link_presolve_add_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                                const double *rhs, const char *sense, const int64_t *rmatbeg,
                                const int32_t *rmatind, const double *rmatval,
                                const char *const *rowname);
// Objective coefficients, right-hand sides and bounds about to change.
int load_link_presolve_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                 const double *values);
int load_link_presolve_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                           const double *values);
int load_link_presolve_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                              const char *lu, const double *bd);
// The objective sense about to become value; the objective offset
// old_offset cleared.
int load_link_presolve_objsen(ZLVENV *env, ZLVLP *lp, int sense, int32_t value);
void load_link_presolve_offset_cleared(ZLVLP *lp, double old_offset);
// Rows and objective coefficients given over the problem's columns, for a
// problem that holds a presolve state (lp->presolve not null): the whole
// change, rewritten over the columns presolve keeps.
int load_link_presolve_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt,
                                  const double *rhs, const char *sense, const int64_t *rmatbeg,
                                  const int32_t *rmatind, const double *rmatval,
                                  const char *const *rowname);
int load_link_presolve_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                 const double *values);
int load_link_disable_rows_resized(ZLVENV *env, ZLVLP *lp);
// Names of records of other owners go (0 or the owner's status).
int load_link_sos_delnames(ZLVENV *env, ZLVLP *lp);
void load_link_start_delnames(ZLVENV *env, ZLVLP *lp);
int load_link_qc_delnames(ZLVENV *env, ZLVLP *lp);
// Builds the KKT problem of a problem with a quadratic objective; 0 or a
// status (1004 when no quadratic objective owner is linked).
int load_link_kkt_build(ZLVENV *env, ZLVLP *lp);
void load_link_gc_delnames(ZLVENV *env, ZLVLP *lp);
void load_link_objset_free_names(ZLVENV *env, ObjectiveSet *set);
// The priority order (returning its work, 0 without one) and the MIP
// starts drop deleted columns: begin..end, or those with map[j] < 0.
uint64_t load_link_order_delete_columns(ZLVLP *lp, int32_t begin, int32_t end);
uint64_t load_link_order_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols);
void load_link_start_delete_columns(ZLVLP *lp, int32_t begin, int32_t end);
void load_link_start_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols);
int32_t *load_link_posmap(const ZLVLP *lp);
void load_link_q_add_columns(ZLVLP *lp, int32_t total, DetClock *clock);
void load_link_objset_free_secondary(ZLVENV *env, ZLVLP *lp);

// Scaling of the records that follow the problem's factors.
const int64_t *load_link_disable_hidden_ends(const ZLVLP *lp);
void load_link_disable_scale_hidden(ZLVLP *lp, DetClock *clock);
void load_link_disable_unscale_hidden(ZLVLP *lp, DetClock *clock);
void load_link_qp_scale_apply(ZLVLP *lp, const double *colscale, DetClock *clock);
void load_link_qp_scale_unapply(ZLVLP *lp, const double *colscale, DetClock *clock);
int load_link_kkt_scale(ZLVENV *env, ZLVLP *lp);
void load_link_kkt_offset_apply(ZLVLP *lp);
void load_link_kkt_offset_unapply(ZLVLP *lp);
int load_link_qp_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i,
                               const int32_t *j, const double *val);
