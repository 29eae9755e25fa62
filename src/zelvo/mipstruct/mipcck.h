// Cut framework: the separation context that holds one node LP in the
// cut index space (columns, then one slack per row), the sparse cut row in
// which cuts are built, the row operations on both, the dispatch of the
// cut generators and the adding of finished cuts to a cut list.
//
// Index space: 0 .. ncols-1 are columns, ncols + r is the slack of row r.
// Rows are held in equality form, a.x + s = b ("L") or a.x - s = b ("G"),
// with s >= 0 stored as the row's last entry; an "E" row has no slack
// entry. Every cut row reads as sum val[k] x[idx[k]] <= rhs.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbb_sep_link.h"  // mipcck_with_context

struct MipSearchState;
struct MipWorkerContext;
struct VarLattice;
struct CutList;
struct CutPool;
struct DetClock;

inline constexpr int32_t kCckComposite = 2100000000;  // origin or level "unset/composite"
inline constexpr int32_t kCckLocalLevel = 2100000000;
inline constexpr double kCckNoValue = 1e75;
inline constexpr double kCckInf = 1e20;
inline constexpr double kCckZero = 1e-10;
inline constexpr double kCckDefaultTol = 1e100;  // tolerance sentinels
inline constexpr double kCckFineTol = 1e101;

struct CutRow {
  int32_t ncols;
  int32_t nrows;
  int32_t *idx;
  double *val;
  int32_t *pos;
  int32_t pos_valid;
  int32_t len;
  double rhs;
  int32_t level;
  int32_t origin;
};

struct SeparationContext {
  VarLattice *lattice;
  int32_t with_rows;
  int32_t own_rows;
  int32_t all_rows_flag;
  int32_t ncols;
  int32_t nrows_created;
  int32_t nrows;
  int32_t row_capacity;
  int32_t model_rows;
  int64_t model_row_entries;
  int32_t n;
  int32_t cw1_capacity;
  int32_t path_capacity;
  int32_t gub_capacity;
  int32_t work_groups;
  int32_t gub_state;
  int32_t path_state;
  int32_t lock_bounds;
  // Work arrays of the generator groups (see mipcck_context_ensure).
  int32_t *iw1, *iw2, *iw3, *iw4, *iw5, *iw6, *iw7, *iw8, *iw9, *iw10, *iw11, *iw12;
  void *spare[4];
  int64_t *lw1;
  int32_t *gw1, *gw2;
  int32_t *pw1, *pw2, *pw3;
  uint8_t *bw1;
  double *dw1, *dw2, *dw3, *dw4, *dw5, *dw6, *dw7, *dw8;
  double *dz1;
  double *pd1, *pd2;
  double *cw1;
  int32_t *tw1;
  // Column-wise copy of the rows.
  int64_t *col_begin, *col_end;
  int32_t *col_row;
  double *col_val;
  int64_t col_entries;
  int32_t col_owned;
  // Rows.
  int64_t *row_begin, *row_end;
  int32_t *row_col;
  double *row_val;
  double *row_rhs;
  char *row_sense;
  char *ctype;
  int32_t ctype_owned;  // ctype made by the column load of a context that borrows its rows
  int32_t *row_col_w;
  double *row_val_w;
  int32_t private_rows;  // a borrowing context that took its own copies of the row arrays
  int64_t entries_structural;
  int64_t entries_created;
  int64_t entries;
  int64_t entry_capacity;
  int32_t *row_level;
  double *lb, *ub;
  double *local_lb, *local_ub;
  int32_t *vub_partner;
  double *x;
  double *x_incumbent;
  double *redcost;
  int32_t *basis_status;
  CutRow *candidate;
  CutRow *best;
};

// ---- Cut rows ------------------------------------------------------------------
int mipcck_cutrow_new(ZLVENV *env, CutRow **slot, const SeparationContext *ctx);
// The same for an explicit index space (ncols columns, nrows slacks).
int mipcck_cutrow_new_sized(ZLVENV *env, CutRow **slot, int32_t ncols, int32_t nrows);
void mipcck_free_slot(ZLVENV *env, CutRow **slot);
void mipcck_cutrow_clear(CutRow *row);
double mipcck_cutrow_copy(CutRow *dst, const CutRow *src);
int32_t mipcck_cutrow_raise_level(CutRow *row, int32_t value);
void mipcck_cutrow_add_coef(CutRow *row, int32_t index, double value);
void mipcck_cutrow_set_coef(CutRow *row, int32_t index, double value);
double mipcck_cutrow_add_rhs(CutRow *row, double value);
void mipcck_cutrow_set_rhs(CutRow *row, double value);
double mipcck_cutrow_scale(CutRow *row, double factor);
int32_t *mipcck_cutrow_positions(CutRow *row);
inline int32_t *mipcck_cutrow_indices(CutRow *row) { return row->idx; }
inline double *mipcck_cutrow_values(CutRow *row) { return row->val; }
inline int32_t mipcck_cutrow_length(const CutRow *row) { return row->len; }
inline double mipcck_cutrow_rhs(const CutRow *row) { return row->rhs; }
inline int32_t mipcck_cutrow_level(const CutRow *row) { return row->level; }
int32_t mipcck_cutrow_origin_row(const CutRow *row, int32_t *out_row, char *out_sense);
double mipcck_cutrow_get_coef(CutRow *row, int32_t index);
double mipcck_cutrow_max_abs(const CutRow *row);
void mipcck_cutrow_abs_range(const CutRow *row, double *smallest, double *largest);
double mipcck_cutrow_dot(const CutRow *row, const double *v);
double mipcck_cutrow_excess(const CutRow *row, const double *v);
void mipcck_cutrow_sort(CutRow *row);
// Marks reset (bulk change follows); used by the compacting operations.
void mipcck_cutrow_reset_marks(CutRow *row);
// Removes the entry at position k (the last entry moves into its place).
void mipcck_cutrow_remove_at(CutRow *row, int32_t k);

// ---- Stop statuses -----------------------------------------------------------------
// A separator's stop (LP abort, time or tick limit, or a MIP stop status)
// in its MIP form, the solution-found twin when the search has an
// incumbent.
int mipcck_stop_status(const MipSearchState *state, int status);

// ---- Context -----------------------------------------------------------------------
// Model problem, node LP and search state may be null where a caller has
// none (tests, column-only users); the counts then come from the node LP.
int mipcck_context_new(ZLVENV *env, SeparationContext **slot, ZLVLP *model, ZLVLP *node_lp,
                       MipSearchState *state, int own_rows, int all_rows, int with_rows);
int mipcck_context_ensure(ZLVENV *env, SeparationContext *ctx, int32_t gub_capacity,
                          int32_t path_capacity, int32_t mask);
void mipcck_context_release_work(ZLVENV *env, SeparationContext *ctx);
void mipcck_context_free(ZLVENV *env, SeparationContext **slot);
int mipcck_reserve_rows(ZLVENV *env, SeparationContext *ctx, int32_t k, int64_t e);
double mipcck_append_row(SeparationContext *ctx, int32_t count, const int32_t *indices,
                         const double *values, char sense, int32_t level, double rhs);
int64_t mipcck_drop_appended_rows(ZLVENV *env, SeparationContext *ctx);
int mipcck_private_entries(ZLVENV *env, SeparationContext *ctx);
void mipcck_tighten_lb(SeparationContext *ctx, double *caller, int32_t position, double value);
void mipcck_tighten_ub(SeparationContext *ctx, double *caller, int32_t position, double value);

// ---- Loading -------------------------------------------------------------------------
int mipcck_load_context(ZLVENV *env, SeparationContext *ctx, ZLVLP *model, ZLVLP *node_lp,
                        MipSearchState *state, MipWorkerContext *worker, int column_copy);
int mipcck_load_rows_bounds(ZLVENV *env, SeparationContext *ctx, ZLVLP *model, ZLVLP *node_lp,
                            MipSearchState *state, MipWorkerContext *worker);
int mipcck_build_rows(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp, MipSearchState *state,
                      MipWorkerContext *worker);
// Levels of the rows first .. nrows-1 of a node LP whose first rows are
// the model rows, into level[0 .. nrows-first-1]: a row of the worker's
// local cut or implication lists 2100000000; the k-th other row is entry k
// of the first cut pool's active list and takes its stored level (0 when
// the pool does not know it). known and range (may be null) take 1 for a
// row the pool knows and its stored coefficient range. Returns 0.
int mipcck_cut_levels(ZLVENV *env, MipSearchState *state, MipWorkerContext *worker, int32_t first,
                      int32_t nrows, int32_t *level, uint8_t *known, double *range);
// Rows of lp with the given column types (null: all continuous) for a
// context built without a search state; nothing when rows are loaded.
int mipcck_load_types(ZLVENV *env, SeparationContext *ctx, ZLVLP *lp, const char *coltypes);
void mipcck_slack_bounds(SeparationContext *ctx, double *lower, double *upper);
// Node bounds of columns and slacks into local_lb/local_ub: the node LP's
// column bounds (integers rounded inward, binaries within [0, 1], within
// the global bounds), then the slack bounds by the rows over them, within
// the global slack bounds. The rows and global bounds must be loaded. 0,
// 1001, 1004 or the bound query's status (the arrays are then freed).
int mipcck_load_node_bounds(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, ZLVLP *node_lp,
                            MipWorkerContext *worker);
int mipcck_load_vub_partners(ZLVENV *env, SeparationContext *ctx, MipSearchState *state);
int mipcck_load_columns(ZLVENV *env, SeparationContext *ctx, MipSearchState *state);
// Global column bounds (ncols each) copied in and the slack bounds derived;
// for callers that hold no search state.
int mipcck_load_bounds(ZLVENV *env, SeparationContext *ctx, const double *lb, const double *ub);
int mipcck_load_points(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, const double *point);
int mipcck_load_redcosts(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp);
int mipcck_load_basis(ZLVENV *env, SeparationContext *ctx, ZLVLP *node_lp);

// ---- Row operations -----------------------------------------------------------------------
void mipcck_cutrow_add_row(CutRow *row, const SeparationContext *ctx, int32_t r, double m);
bool mipcck_cutrow_add_row_at(CutRow *row, const SeparationContext *ctx, int32_t r, double m);
double mipcck_cutrow_add_row_integer(CutRow *row, const SeparationContext *ctx, int32_t r, double m);
void mipcck_cutrow_eliminate_slacks(CutRow *row, const SeparationContext *ctx);
void mipcck_cutrow_eliminate_slacks_relaxed(CutRow *row, const SeparationContext *ctx);
void mipcck_cutrow_substitute_defined(ZLVENV *env, CutRow *row, const SeparationContext *ctx,
                                      int32_t limit, const int32_t *defrow, const double *defcoef,
                                      double min_mult, double max_mult, int *out);
void mipcck_cutrow_drop_small(CutRow *row, const SeparationContext *ctx, int *out, double t);
void mipcck_cutrow_drop_negligible(CutRow *row, const SeparationContext *ctx, int *out, double t);
// Single-row strengthening of the row (mode as mipimpr_strengthenrow takes
// it) over the context's types and global bounds; a change sets the origin
// to 2100000000. A row with a position the context has no type for (a
// slack of a context without rows) is left alone. Returns the change code.
int mipcck_cutrow_strengthen(ZLVENV *env, CutRow *row, const SeparationContext *ctx, int mode);
// Tightens the context's global bounds lb/ub in place by the row taken as
// a less-or-equal row (single-row bound tightening with the integrality
// tolerance). Every tightened position of a column or a model-row slack is
// passed on into the caller's arrays (lower bounds by maximum, upper bounds
// by minimum; either may be null) and list (room for n), its number into
// *count (may be null). 0, or 1001 when the context's list array, needed
// only when something is to be passed on, cannot be had.
int mipcck_cutrow_tighten_bounds(ZLVENV *env, const CutRow *row, SeparationContext *ctx, double *lower,
                                 double *upper, int32_t *count, int32_t *list);
void mipcck_cutrow_lattice_scale(CutRow *row, const VarLattice *lattice);
void mipcck_cutrow_infeasible(CutRow *row, const SeparationContext *ctx);
// A row left without terms: a contradiction (rhs < -1e-6) becomes the
// infeasibility row and false is returned; otherwise the row is cleared and
// true is returned (nothing to add). A row with terms gives false.
bool mipcck_cutrow_settle_empty(CutRow *row, const SeparationContext *ctx);
bool mipcck_cutrow_fractional_basic(CutRow *row, int32_t key, const double *lb, const double *ub,
                                    const int32_t *status, double a, double f, double *floor_out);

// ---- Dispatch and adding -------------------------------------------------------------------
// Tolerances of a generator kind from the caller's t1 (sentinels 1e100 and
// 1e101): kinds 0..2 use *a only, 3..5 both, 6 *b only.
void mipcck_kind_tolerances(int kind, double t1, double *a, double *b);
// Whether kind names one of the generators (0 to 6).
bool mipcck_kind_built(int kind);
// The cut type of a generator kind when the caller passes 30 (-1 gives 0).
int mipcck_kind_cuttype(int kind);
int mipcck_run_generator(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base,
                         const double *x, const double *r, double t0, double t1, const int32_t *s,
                         const int32_t *e, int kind, CutRow *out, double *aux, double *score);
int mipcck_try_generators(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base,
                          int passes, const double *x, double t0, double t1, const double *q,
                          const double *lower, const double *upper, const double *r, const int32_t *s,
                          const int32_t *e, uint32_t mask1, uint32_t mask2, CutRow **best, int *kind,
                          double *aux, double *score);
int mipcck_separate_base(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                         CutRow *base, int passes, const double *x, double t0, double t1,
                         const double *q, const double *lower, const double *upper, const double *r,
                         const int32_t *s, const int32_t *e, uint32_t mask1, uint32_t mask2,
                         int cut_type, int *kind, double *aux, double *score, int32_t *cut_count,
                         int64_t *nz_total);
int mipcck_separate_base_copy(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base,
                              int passes, const double *x, double t0, double t1, const double *q,
                              const double *lower, const double *upper, const double *r,
                              const int32_t *s, const int32_t *e, uint32_t mask1, uint32_t mask2,
                              CutRow *dest, int *kind, double *aux, double *score);
// One kind into the context's candidate row, added when it found a cut.
int mipcck_separate_row(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                        CutRow *base, const double *x, double t0, double t1, const double *r,
                        const int32_t *s, const int32_t *e, int kind, int cut_type, double *aux,
                        double *score, int32_t *cut_count, int64_t *nz_total);
// The kinds of the masks over the passes, each cut added as it is found:
// _first stops at the first kind that finds one (kind -1 for none), _all
// runs them all and reports the mask of the kinds that found one.
int mipcck_separate_first(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                          CutRow *base, int passes, double t0, double t1, const double *x,
                          const double *r, const int32_t *s, const int32_t *e, uint32_t mask1,
                          uint32_t mask2, int cut_type, int *kind, double *aux, double *best_score,
                          int32_t *cut_count, int64_t *nz_total);
int mipcck_separate_all(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                        CutRow *base, int passes, double t0, double t1, const double *x, const double *r,
                        const int32_t *s, const int32_t *e, uint32_t mask1, uint32_t mask2, int cut_type,
                        int *kind_mask, double *aux, double *best_score, int32_t *cut_count,
                        int64_t *nz_total);
int mipcck_add_cut(ZLVENV *env, SeparationContext *ctx, CutList *list, CutRow *row, int cut_type,
                   int32_t *cut_count, int64_t *nz_total);
int mipcck_add_to_cutlist(ZLVENV *env, CutRow *row, CutList *list, int cut_type, int *discarded,
                          int32_t *position);
int mipcck_add_to_poolslot(ZLVENV *env, CutRow *row, CutPool *pool, int32_t slot, int cut_type,
                           int *duplicate, double range_limit, int32_t *position, int *rejected);
// Score of the row as "L" at x: violation over max(0.1, the norm of the
// entries not at the bound that minimises their term); times 0.1 when the
// second point q meets the row with slack; with reduced costs r, raised by
// what survives moving the free columns (|r| <= 1e-6) by up to 0.1. Bounds
// and q and r may be null. The optional outputs take the raw violation,
// the largest coefficient and max(0.1, Euclidean norm).
double mipcck_cutrow_violation(const CutRow *row, const double *x, const double *q, const double *lower,
                               const double *upper, const double *r, double parameter, double *violation,
                               double *largest, double *norm);
