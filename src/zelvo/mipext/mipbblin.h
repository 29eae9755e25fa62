// General-constraint block of a problem: the store of indicator,
// piecewise-linear, min and max constraints (the block, its node records and
// the kind method table are defined in model/constraints.h), the node
// operations, the kind registry, column bookkeeping, generic
// queries and deletion by kind id, linearisation and LP-syntax display.
//
// The block never interprets a kind record: every kind-specific step goes
// through the kind's GcKindOps table found in mipbblin_kind_registry.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/model/constraints.h"

struct Allocator;
struct DetClock;
struct NameSet;
struct PropagationContext;
struct GcReformOps;
struct PresolveState;

// Kind ids 0..9; entries 0 to 5 are null.
extern const GcKindOps *const mipbblin_kind_registry[GC_NKINDS];

// ---- Node operations --------------------------------------------------------
// Statuses 0 or 1001. A map entry is used for a non-negative source index.
int mipbblin_ivec_init(ZLVENV *env, GcIndexList *list, int32_t n);
int mipbblin_ivec_assign(ZLVENV *env, GcIndexList *list, const int32_t *colmap, int32_t n,
                         const int32_t *indices);
void mipbblin_ivec_free(ZLVENV *env, GcIndexList *list);
int mipbblin_vec_init(ZLVENV *env, GcLinExpr *form, int32_t n);
int mipbblin_vec_assign(ZLVENV *env, GcLinExpr *form, const int32_t *colmap, const GcLinExpr *src);
int mipbblin_vec_set(ZLVENV *env, GcLinExpr *form, const int32_t *colmap, int32_t n,
                     const int32_t *indices, const double *values);
void mipbblin_vec_free(ZLVENV *env, GcLinExpr *form);
int mipbblin_row_init(ZLVENV *env, GcLinRow *row, int32_t n);
int mipbblin_row_assign(ZLVENV *env, GcLinRow *row, const int32_t *colmap, const GcLinRow *src);
int mipbblin_row_set(ZLVENV *env, GcLinRow *row, const int32_t *colmap, int32_t n,
                     const int32_t *indices, const double *values, double rhs, char sense);
int mipbblin_row_append(ZLVENV *env, GcLinRow *row, int32_t n, const int32_t *indices,
                        const double *values);
void mipbblin_row_free(ZLVENV *env, GcLinRow *row);

// Sum of coefficient times x (constant excluded).
double mipbblin_linexpr_dot(const GcLinExpr *form, const double *x, DetClock *clock);
double mipbblin_linrow_dot(const GcLinRow *row, const double *x, DetClock *clock);
// The same, stopping at the first column whose known flag is 0.
double mipbblin_linexpr_dot_known(const GcLinExpr *form, const double *x, const int32_t *known,
                                  int *all_known, DetClock *clock);
void mipbblin_linexpr_mark(const GcLinExpr *form, int32_t *flags, DetClock *clock);
double mipbblin_linexpr_meanabs(const GcLinExpr *form, DetClock *clock);
// 1 with the gcd of the significant coefficients when they all lie on
// integer columns and their gcd is integral (gcd 0 when none is
// significant); otherwise, and without column types, 0 with gcd 0.
int mipbblin_linexpr_gcd(ZLVENV *env, const GcLinExpr *form, const char *ctype, double *gcd);
// Activity bounds over [lb, ub] with each contribution rounded outward;
// infinite contributions give -1e20 / 1e20. Returns the maximum.
double mipbblin_linexpr_activity(int32_t count, const int32_t *indices, const double *values,
                                 const double *lb, const double *ub, const char *ctype,
                                 double *min, double *max, DetClock *clock);
void mipbblin_vec_drop_small(GcLinExpr *form, DetClock *clock, double t);
void mipbblin_row_drop_small(GcLinRow *row, DetClock *clock, double t);

// ---- Block ------------------------------------------------------------------
int mipbblin_gc_block_ensure(ZLVENV *env, ZLVLP *lp);
void mipbblin_gc_block_free(ZLVENV *env, GconstrBlock **block);
// Adds one constraint record of kind 6..9 (kinds 3 and 4 add nothing). On
// failure the caller keeps ownership of data.
int mipbblin_gc_change(ZLVENV *env, ZLVLP *lp, void *data, int32_t kind, const char *name);
int mipbblin_gc_add_element(ZLVENV *env, ZLVLP *lp, GcElement *element, int32_t kind,
                            const char *name);
// Replaces the problem's general constraints by copies of src's (none: the
// problem is left without).
int mipbblin_gc_copy(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src);
// The same without the problem checks and the cache synchronisation, for
// problem clones of any type.
int mipbblin_gc_clone(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src);
int64_t mipbblin_gc_total(ZLVENV *env, const ZLVLP *lp);
// Registers the problem's extension slot (general-constraint block,
// quadratic linearisation, Benders partition) with the model layer; called
// when one of these records is made.
void mipbblin_register_slot();
int64_t mipbblin_col_refcount(ZLVENV *env, const ZLVLP *lp, int32_t column);
int mipbblin_count_violated(ZLVENV *env, ZLVLP *lp, const double *x);
int mipbblin_gc_presolve(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx);
void mipbblin_gc_drop_small(GconstrBlock *block, DetClock *clock, double threshold);
void mipbblin_mark_gc_columns(ZLVENV *env, GconstrBlock *block, ZLVLP *lp, char *ctype);
// Sets the lock group 0x38000 in a presolve state's column flags (made,
// zeroed, on first need) for columns referenced from flagged nodes; 0 or 1001.
int mipbblin_mark_flagged_columns(ZLVENV *env, const GconstrBlock *block, PresolveState *target);
void mipbblin_gc_delnames(ZLVENV *env, ZLVLP *lp);
void mipbblin_env_init(ZLVENV *env);

// ---- Column bookkeeping -----------------------------------------------------
int mipbblin_colref_add(ZLVENV *env, GconstrBlock *block, const int32_t *indices, int32_t count,
                        int flag);
void mipbblin_colref_withdraw(GconstrBlock *block, const int32_t *indices, int32_t count,
                              int flag);
void mipbblin_apply_colmap(GconstrBlock *block, DetClock *clock);
void mipbblin_sync_colmap(ZLVENV *env, ZLVLP *lp);
int mipbblin_colmap_ensure(ZLVENV *env, GconstrBlock *block, int32_t n);
// The block's part of deleting columns begin..end (m columns before).
void mipbblin_delcols_range(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
// renumbering[j]: new index of column j or -1.
int mipbblin_delcols_set(ZLVENV *env, ZLVLP *lp, const int32_t *renumbering);
int mipbblin_addcols(ZLVENV *env, ZLVLP *lp, int32_t count, const double *obj, const double *lb,
                     const double *ub, const char *ctype, const char *const *names);
int mipbblin_addrows(ZLVENV *env, ZLVLP *lp, int32_t count, int64_t nnz, const double *rhs,
                     const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                     const double *rmatval, const char *const *names);

// ---- Queries, names, deletion by kind ---------------------------------------
int32_t mipbblin_gc_count(ZLVENV *env, const ZLVLP *lp, int32_t kind);
int32_t mipbblin_gc_count_block(ZLVENV *env, const ZLVLP *lp, const GconstrBlock *block,
                                int32_t kind);
NameSet *mipbblin_gc_get(const GconstrBlock *block, int32_t kind);
GcElement *mipbblin_gc_element(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index);
int mipbblin_gc_getdata(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, void **result);
// Stores the element of (kind, index); 1200 on a failed range check.
int mipbblin_gc_getlingc(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, GcElement **result);
const char *mipbblin_gc_getname(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index);
int mipbblin_gc_setname(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, const char *name);
int mipbblin_gc_index_by_name(ZLVENV *env, ZLVLP *lp, int32_t kind, const char *name,
                              int32_t *index);
int mipbblin_getgconstrs(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end,
                         void **records);
int mipbblin_gc_delete(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end);
int mipbblin_delgconstrs(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end);
int mipbblin_gc_delset(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t *flags);
void mipbblin_gc_delrange(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end);

// ---- Linearisation ----------------------------------------------------------
int mipbblin_linearize(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode,
                       const int64_t options[2]);
// ZLV_PARAM_PREIND as seen by linearisations on this thread while the
// object lives (never written into the environment).
struct MipbblinPreindOverride {
  int32_t saved;
  explicit MipbblinPreindOverride(int32_t value);
  ~MipbblinPreindOverride();
  MipbblinPreindOverride(const MipbblinPreindOverride &) = delete;
  MipbblinPreindOverride &operator=(const MipbblinPreindOverride &) = delete;
};
// mipbblin_linearize with ZLV_PARAM_PREIND seen as preind during the call.
int mipbblin_linearize_preind(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode,
                              const int64_t options[2], int32_t preind);
// A linearised copy (indicator and piecewise-linear constraints kept) when
// the problem holds min or max constraints, else the problem itself.
int mipbblin_linearized_copy(ZLVENV *env, ZLVLP *lp, ZLVLP **result);
void mipbblin_free_linearized_copy(ZLVENV *env, ZLVLP *lp, ZLVLP **copy);
// ZLV_PARAM_PREIND as the kinds' linearise entries see it: the per-call
// value of a running linearisation on this thread, else the environment's.
int32_t mipbblin_param_preind(ZLVENV *env);
// The problem itself when it carries the working-copy mark, else a new
// clone with the mark (null with *status set on failure).
ZLVLP *mipbblin_working_copy(ZLVENV *env, ZLVLP *lp, int *status);
int mipbblin_list_append(ZLVENV *env, ZLVLP *lp, const GcReformOps *ops, void *data);
int mipbblin_reform_extend(ZLVENV *env, ZLVLP *lp, double *point);

// Fills the table of the general-constraint operations the mixed-integer search calls (mip/mipbblin_link.h);
// called once at library start-up.
void mipbblin_register_links();
