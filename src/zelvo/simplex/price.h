// Row-wise copy of the working matrix and the products over it: reduced
// costs, the pricing row of the dual simplex, row norms and row sweeps,
// hiding and restoring the rows of a disable list, and the sign-adjusted
// pricing cost vectors with their status hooks.
//
// Working columns: the structural and range columns [0, wcols) stored in
// the column-wise matrix, then the unit columns [wcols, icols_art) (slack
// and artificial columns; row and coefficient in slack_rows/slack_coef).
// Statuses are the solution record's (1 basic, 2 at upper bound, any other
// nonbasic). Sign convention: s_j = -1 for status 2, +1 otherwise; results
// are sign-adjusted so that a negative reduced cost means improvement.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;
struct PrimalSimplexWork;
struct SimplexWork;

// Column marks of the simplex work record (kPriceMark*): lu/simputil.h.
// Index of the active nonzero count among SimplexWork::counter.
constexpr int kPriceActiveNnzCounter = 2;
// Cost-vector value of a column that is never a candidate.
constexpr double kPriceNoCandidate = 1e37;
// Value of a listed entry of the pricing row that cancelled to zero.
constexpr double kPriceListedZero = 1e-75;

// One column block of the copy: per-row positions [start[r], end[r]).
struct RowwiseBlock {
  int32_t kind;
  int32_t first_col;
  int32_t end_col;        // exclusive
  int32_t rows;
  int64_t *start;
  int64_t *end;
  int32_t *col;
  double *val;
  const uint8_t *unit_row; // or null
};

struct RowwiseMatrix {
  int32_t kind;           // -1 not built, 0 nonbasic copy, 1 full copy
  int32_t valid;          // contents match matrix, marks and (kind 0) statuses
  int64_t capacity;       // entry slots
  int64_t entries;        // row room reserved at the last build
  int32_t rows;
  int32_t model_cols;     // LP columns without range or unit columns
  int32_t block_count;
  RowwiseBlock *blocks;
  int64_t *partition;     // (blocks + 1) x rows positions, blocks > 1 only
  uint8_t *unit_row;      // optional, one flag per row
  int64_t *row_start;     // [rows + 1]
  int64_t *row_end;       // [rows]
  int32_t *col;           // [capacity]
  double *val;            // [capacity]
  long double *accum;     // extended accumulator per working column, or null
  int32_t accum_len;
};

// ---- Copy life cycle -----------------------------------------------------------
// Makes the problem's copy valid: 0 (also when it already is), 1009 for a
// pointer that is not a problem, 1001 (the copy is freed).
int price_rowcopy_build(ZLVENV *env, ZLVLP *lp);
// Kind of a valid copy; -1 when absent or invalid.
int32_t price_rowcopy_kind(const RowwiseMatrix *copy);
// Entry capacity; -1 without a copy.
int64_t price_rowcopy_capacity(const RowwiseMatrix *copy);
bool price_rowcopy_is_single_block(const RowwiseMatrix *copy);
// Frees the problem's copy (and clears the dual work's m-vector and the
// disable list's saved row ends).
void price_rowcopy_free(ZLVENV *env, ZLVLP *lp);
// Frees a copy held in a pointer slot and clears the slot.
void price_rowcopy_destroy(ZLVENV *env, RowwiseMatrix **slot);
void price_rowcopy_invalidate(ZLVENV *env, ZLVLP *lp);
// Also asks the next build to recount the fixed columns of the clone link.
void price_rowcopy_invalidate_all(ZLVENV *env, ZLVLP *lp);
// Re-creates the zeroed extended accumulator for the working column count.
int price_rowcopy_realloc_accumulator(ZLVENV *env, ZLVLP *lp);
// Widens a single-block copy (and its accumulator) to the working column
// count after columns were appended to the LP, so that the logicals of
// later columns can enter its rows. 0 or 1001.
int price_rowcopy_cover_columns(ZLVENV *env, ZLVLP *lp);
RowwiseMatrix *price_rowcopy_create(ZLVENV *env, int32_t rows, int32_t model_cols,
                                    int64_t capacity, int *status);
int price_rowcopy_set_blocks(ZLVENV *env, RowwiseMatrix *copy, int32_t blocks, int32_t columns,
                             int32_t kind);
RowwiseMatrix *price_rowcopy_clone(ZLVENV *env, const RowwiseMatrix *src, int *status);
// Copies src into dst (capacity at least src's); entries_only keeps dst's
// kind, row starts and blocks.
int price_rowcopy_copy(ZLVENV *env, RowwiseMatrix *dst, const RowwiseMatrix *src,
                       int entries_only);

// ---- Column maintenance of a valid kind-0 copy (no effect otherwise) -------
void price_rowcopy_append_column(ZLVLP *lp, int32_t j, DetClock *clock);
void price_rowcopy_remove_column(ZLVLP *lp, int32_t j, DetClock *clock);
void price_rowcopy_flip_column(ZLVLP *lp, int32_t j, DetClock *clock);
// scratch: one zero int32 per working column, zero again on return.
void price_rowcopy_flip_columns(ZLVLP *lp, int32_t count, const int32_t *cols, int32_t *scratch,
                                DetClock *clock);
// Drops the entries of structural columns with a nonzero mark.
void price_rowcopy_purge_columns(ZLVLP *lp, const int32_t *marks, DetClock *clock);

// ---- Reduced costs and the pricing row ---------------------------------------
// y = B^-T (basic costs); result_j = sign-adjusted reduced cost from the
// caller's sign-adjusted costs (required for kind 1, null = zero for kind 0).
void price_compute_reduced_costs(ZLVLP *lp, double *y, double *result, const double *costs,
                                 DetClock *clock);
// alpha = -s_j (a_j^T rho) over the nonbasic columns; alpha cleared first.
void price_row_times_matrix(DenseIndexedVec *alpha, const SparseVec *rho, RowwiseMatrix *copy,
                            const int32_t *stat, int64_t *work, DetClock *clock);
// As above; *split_count = listed entries with a column below split (-1
// when no block reported it).
void price_row_times_matrix_split(int32_t split, DenseIndexedVec *alpha, const SparseVec *rho,
                                  RowwiseMatrix *copy, const int32_t *stat, int32_t *split_count,
                                  int64_t *work, DetClock *clock);
void price_block_row_product(DenseIndexedVec *alpha, const SparseVec *rho,
                             const RowwiseBlock *block, long double *accum, const int32_t *stat,
                             int32_t split, int32_t *split_count, int64_t *work,
                             DetClock *clock);
// dense[col[k]] += factor * val[k] for k in [first, end).
void price_block_axpy(int64_t first, int64_t end, const double *val, const int32_t *col,
                      double *dense, double factor);
void price_collect_extended(DenseIndexedVec *alpha, long double *accum, int32_t first,
                            int32_t end, const int32_t *stat, DetClock *clock);
void price_collect_double(DenseIndexedVec *alpha, int32_t first, int32_t end,
                          const int32_t *stat, DetClock *clock);
// Plain stored products (no statuses): result = costs (or 0) - y^T A.
void price_reduced_costs_sparse_duals(double *result, const double *costs, const SparseVec *y,
                                      const RowwiseMatrix *copy, DetClock *clock);
void price_reduced_costs_dense_duals(double *result, const double *costs, const double *y,
                                     const RowwiseMatrix *copy, DetClock *clock);
void price_reduced_costs_status(int32_t rows, int32_t cols, double *result, const double *costs,
                                const double *y, const RowwiseMatrix *copy, const int32_t *stat,
                                DetClock *clock);

// ---- Row products and row queries --------------------------------------------
// out_r = -sum s_j a_rj v_j; returns the last row's value.
double price_rows_times_vector(const RowwiseMatrix *copy, const int32_t *stat, const double *v,
                               double *out, DetClock *clock);
double price_row_norm2_nonbasic(const RowwiseMatrix *copy, const int32_t *stat, int32_t r,
                                DetClock *clock);
// w_j += x a_rj^2 over the stored entries of row r.
void price_add_weighted_row_squares(const RowwiseMatrix *copy, int32_t r, double *w, double x,
                                    DetClock *clock);
int32_t price_row_basic_count(const RowwiseMatrix *copy, const int64_t *saved_end,
                              const int32_t *stat, int32_t r, DetClock *clock);
int32_t price_row_basic_entries(const RowwiseMatrix *copy, const int64_t *saved_end,
                                const int32_t *stat, int32_t r, int32_t *ind, double *val,
                                DetClock *clock);
double price_row_step_update(const RowwiseMatrix *copy, const int64_t *saved_end, int32_t r,
                             const int32_t *stat, double *v, double *w, double a, double b,
                             const int32_t *position, double *u, DetClock *clock);
double price_row_dot_and_max(const RowwiseMatrix *copy, int32_t r, const double *x,
                             double *max_abs, DetClock *clock);

// ---- Row disabling --------------------------------------------------------------
int price_rowcopy_hide_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows);
int32_t price_rowcopy_restore_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows,
                                   int32_t *cols_out, int32_t *counts);

// ---- Pricing cost vectors and status hooks --------------------------------------
// The primal pricing cost vector: the devex record's, else the full
// record's, else the steepest-edge record's; null without one. Entries:
// 1e37 basic or marked, 0 in phase 1 and for slacks, else sense x s_j x c_j.
double *price_primal_cost_vector(PrimalSimplexWork *w);
// Fills the primal pricing cost vector (and the partial record's plain
// objective); returns the working column count.
int32_t price_set_primal_cost_vector(ZLVLP *lp, DetClock *clock);
// Fills the dual pricing cost vector and marks it valid.
void price_set_cost_vector(ZLVLP *lp, DetClock *clock);
// Recomputes column j's entries of both cost vectors.
void price_column_status_changed(ZLVLP *lp, int32_t j);
// Clears every mark 33 (columns and rows) and the rejection flags.
void price_clear_rejected(ZLVLP *lp, DetClock *clock);

// After a new factor: the primal work's column bias weights (`rec`) and the
// dual work's row bias weights are computed from it. Reference weights of
// devex and steepest-edge pricing are left as they are.
struct BiasWeights;
void price_primal_refresh_after_factor(BiasWeights *rec, ZLVLP *lp, DetClock *clock);
void price_dual_refresh_after_factor(BiasWeights *rec, ZLVLP *lp, DetClock *clock);
