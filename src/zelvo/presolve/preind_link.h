// Presolve's calls into the extensions: the general-constraint block (rows
// and columns added, column references, linearisation, the reformulation
// list, the block's propagation), the indicator sets (make, fill, index,
// free, their presolve pass and transfer, their bound propagation), the
// linearisation record of a quadratic objective, the cone disaggregation
// of a mixed-integer presolve and the Benders partition. The extension
// role fills the table at library start-up (preind_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BendersPartition;
struct DetClock;
struct GconstrBlock;
struct GcLinRow;
struct IndicatorSet;
struct NameSet;
struct PresolveState;
struct PropagationContext;
struct GcReformOps;

struct PreindLink {
  // The general-constraint block.
  void (*mipbblin_colref_withdraw)(GconstrBlock *block, const int32_t *indices, int32_t count,
                                   int flag);
  int (*mipbblin_row_set)(ZLVENV *env, GcLinRow *row, const int32_t *colmap, int32_t n,
                          const int32_t *indices, const double *values, double rhs, char sense);
  void (*mipbblin_gc_block_free)(ZLVENV *env, GconstrBlock **block);
  int64_t (*mipbblin_gc_total)(ZLVENV *env, const ZLVLP *lp);
  ZLVLP *(*mipbblin_working_copy)(ZLVENV *env, ZLVLP *lp, int *status);
  // Linearises with ZLV_PARAM_PREIND seen as preind during the call.
  int (*mipbblin_linearize_preind)(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode,
                                   const int64_t options[2], int32_t preind);
  int (*mipbblin_gc_presolve)(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx);
  // Indicator sets.
  int (*mipivar_create)(ZLVENV *env, int32_t capacity, IndicatorSet **out);
  int (*mipivar_add)(ZLVENV *env, IndicatorSet *set, int32_t indcol, int32_t lincol,
                     int complemented, char sense, double rhs, int32_t bigmrow, const char *name);
  void (*mipivar_free)(ZLVENV *env, IndicatorSet **set);
  int (*mipivar_bucketindex2_reserve)(ZLVENV *env, IndicatorSet *set, int32_t items,
                                      int32_t ncols);
  int (*mipivar_bucketindex_reserve)(ZLVENV *env, IndicatorSet *set, int32_t items,
                                     int32_t ncols);
  int (*mipivar_presolve_prepare)(ZLVENV *env, PresolveState *ps, const IndicatorSet *source);
  int (*mipivar_presolve_fixings)(ZLVENV *env, PresolveState *ps);
  int (*mipivar_presolve_append_zero)(ZLVENV *env, PresolveState *ps, int32_t count, const int32_t *indcols,
                                      const int32_t *lincols);
  int (*mipivar_transfer)(ZLVENV *env, ZLVLP *lp, ZLVLP *q, const int32_t *colmap,
                          const int32_t *rowmap);
  int (*mipivar_propagate_arrays)(ZLVENV *env, IndicatorSet *set, double *lb, double *ub);
  void (*mipivar_check_start)(ZLVENV *env, const IndicatorSet *set, const double *x, int32_t n,
                              int *reject, double tol);
  // The linearisation record of a quadratic objective holds data.
  bool (*mipqload_has_data)(const ZLVLP *lp);
  int (*mipsocpdisagg_presolve)(ZLVENV *env, PresolveState *ps, ZLVLP *p, const int32_t *col_keep,
                                int32_t n);
  // The Benders partition's block per column (null without a partition or
  // without an assignment).
  const int32_t *(*zlvbenders_partition_assignment)(const ZLVLP *lp);
  // 1 when the problem's Benders partition is usable.
  int (*zlvbenders_get_partition)(const ZLVLP *lp);
  // Frees a Benders partition record and clears the pointer.
  void (*zlvbenders_free_partition)(ZLVENV *env, BendersPartition **partition);
};

extern const PreindLink *preind_link;

// Fills preind_link; called once from library start-up.
void preind_register_links();
