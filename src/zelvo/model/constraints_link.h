// Operations of the MIP extension that the general-constraint kinds call:
// the node operations on their records, the block's bookkeeping, the
// linearisation steps (new columns, rows, special ordered sets and
// reformulation records) and the kinds' bound propagators. Filled at
// library start-up (constraints_register_links), so never null while the
// library runs.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/constraints.h"

// Gives the general-constraint kinds a table of function pointers, so they can call these
// operations without naming the functions behind them. The table holds no model state;
// environment, problem, block and records all arrive as arguments. The piecewise-linear code
// reaches it through constraints_link to hand over a finished record, count and delete
// constraints, look up names and register a propagator.
struct DetClock;
struct NameSet;
struct PropagationContext;
struct GcReformOps;

// The piecewise-linear code calls its entries without testing them for null, so a new entry has to
// be filled before the first call that uses it.
struct ConstraintsLink {
  int (*mipbblin_ivec_init)(ZLVENV *env, GcIndexList *list, int32_t n);
  int (*mipbblin_ivec_assign)(ZLVENV *env, GcIndexList *list, const int32_t *colmap, int32_t n,
                              const int32_t *indices);
  void (*mipbblin_ivec_free)(ZLVENV *env, GcIndexList *list);
  int (*mipbblin_row_init)(ZLVENV *env, GcLinRow *row, int32_t n);
  int (*mipbblin_row_assign)(ZLVENV *env, GcLinRow *row, const int32_t *colmap,
                             const GcLinRow *src);
  int (*mipbblin_row_append)(ZLVENV *env, GcLinRow *row, int32_t n, const int32_t *indices,
                             const double *values);
  void (*mipbblin_row_free)(ZLVENV *env, GcLinRow *row);
  double (*mipbblin_linexpr_dot)(const GcLinExpr *form, const double *x, DetClock *clock);
  double (*mipbblin_linrow_dot)(const GcLinRow *row, const double *x, DetClock *clock);
  double (*mipbblin_linexpr_activity)(int32_t count, const int32_t *indices, const double *values,
                                      const double *lb, const double *ub, const char *ctype,
                                      double *min, double *max, DetClock *clock);
  // Callers rely on the return value for ownership: after a nonzero status the piecewise-linear
  // add frees data itself, after 0 it leaves the record alone.
  int (*mipbblin_gc_change)(ZLVENV *env, ZLVLP *lp, void *data, int32_t kind, const char *name);
  int64_t (*mipbblin_col_refcount)(ZLVENV *env, const ZLVLP *lp, int32_t column);
  int (*mipbblin_colref_add)(ZLVENV *env, GconstrBlock *block, const int32_t *indices,
                             int32_t count, int flag);
  void (*mipbblin_apply_colmap)(GconstrBlock *block, DetClock *clock);
  // The piecewise-linear reads call this before they take column indices out of a record.
  void (*mipbblin_sync_colmap)(ZLVENV *env, ZLVLP *lp);
  int (*mipbblin_addcols)(ZLVENV *env, ZLVLP *lp, int32_t count, const double *obj,
                          const double *lb, const double *ub, const char *ctype,
                          const char *const *names);
  int (*mipbblin_addrows)(ZLVENV *env, ZLVLP *lp, int32_t count, int64_t nnz, const double *rhs,
                          const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                          const double *rmatval, const char *const *names);
  int32_t (*mipbblin_gc_count)(ZLVENV *env, const ZLVLP *lp, int32_t kind);
  // The piecewise-linear queries pass a null block for a problem without lpdata and take a null
  // result to mean that the kind has no names.
  NameSet *(*mipbblin_gc_get)(const GconstrBlock *block, int32_t kind);
  int (*mipbblin_gc_delete)(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end);
  int (*mipbblin_gc_delset)(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t *flags);
  int (*mipbblin_list_append)(ZLVENV *env, ZLVLP *lp, const GcReformOps *ops, void *data);
  int32_t (*mipbblin_param_preind)(ZLVENV *env);
  int (*mipload_sos_append)(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz,
                            const char *types, const int64_t *begins, const int32_t *members,
                            const double *weights, const char *const *names);
  // Bound propagators of a piecewise-linear and of an indicator constraint.
  int (*constraints_pwl_register)(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
  int (*constraints_ind_register)(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
};

// The table is const through this pointer, so users can call its entries but not replace them.
extern const ConstraintsLink *constraints_link;
