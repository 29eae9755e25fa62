// Factor drivers: variant choice, kernel calls with the retry ladder
// (file compression after out-of-memory, dense kernel off after its memory
// failure, a raised Markowitz threshold after a poor factor, singularity
// repair), the singularity repair of the basis header, and the dependency
// check of equality rows.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"

struct DetClock;

// Factorises the problem's basis header (solution record) in the variant
// of lu_variant_flags. repair_mode 1 or 0; ratio (may be null) receives the
// pivot ratio and then the ratio test is skipped. Returns 0, 9002 (the
// basis was repaired with unit columns), or the failing code (1256 when the
// repair allowance is used up, 1001, ...).
int factor_factorize(ZLVENV *env, ZLVLP *lp, double *markowitz, int32_t repair_mode,
                     double *ratio, double sing_tol);

// Factorises k listed columns (simplex numbering) in column mode; pos_out
// (k) and row_out (m) receive 1 where a pivot was taken (either may be
// null); row_flags (m, may be null) restricts the pivot rows. Requires the
// problem's factor record. 0, 9002 (rank deficient) or the failing code.
int factor_factorize_columns(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                             int32_t *pos_out, int32_t *row_out, double markowitz,
                             double sing_tol, const int32_t *row_flags);
// The same with the right-hand side x (m, may be null) transformed by the
// L columns of the pivots taken.
int factor_factorize_columns_rhs(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                                 int32_t *pos_out, int32_t *row_out, double markowitz,
                                 double sing_tol, const int32_t *row_flags, double *x);

// Replaces the basic columns at positions without a pivot by unit columns
// of the rows without a pivot (their slack, else their range column); the
// dropped columns become nonbasic and join the nonbasic row-wise copy, the
// entering ones leave it; a row with neither gets an artificial unit
// column. Basic values, the dual simplex's position marks, pricing weights
// and (repair mode 1) the dual superbasic list move with the positions.
// 0, 1001, a failed list update's code, or 1256 when no artificial column
// can be added.
int factor_repair_singular(ZLVENV *env, ZLVLP *lp, const int32_t *row_done,
                           const int32_t *pos_done, int32_t repair_mode);

// Value with which an entering column joins the dual superbasic list: the
// larger of 0 and its reduced cost for a structural, range or slack
// column; minus its coefficient times its row's dual for an artificial one.
double factor_repair_column_value(const ZLVLP *lp, int32_t h);

// Flags (1) the equality rows that are linearly dependent on the others,
// with the right-hand side transformed by the factor in x (m, may be null).
// A dependent row whose transformed right-hand side exceeds 100 x EPRHS
// keeps flag 0 when one of its remaining entries a, times the range of its
// column, exceeds |x_i| / (remaining entries + 1). 0, 1009, 1001 or a code
// of the factorisation.
int factor_find_dependent_rows(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *flags, double *x,
                               double tol);

// The same question with a tick limit (absolute count of the
// environment's clock; all ones for none): column and row singletons of
// the equality rows are settled first (a row singleton's elimination
// transforms x), the rest is factorised in column mode restricted to the
// remaining rows. 25 when the limit is reached (no rows flagged then);
// otherwise as factor_find_dependent_rows, with the same filter.
int factor_find_dependent_rows_limited(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *flags,
                                       double *x, uint64_t tick_limit, double tol);

// Rank-revealing kernel B run on k listed columns restricted to the rows
// of row_mask (wide mode, no second candidate list, row-weight bound
// 1e75): pivot_rows (m) receives 1 for the rows that obtained a pivot or
// lie outside the mask. 0, 9002 (rank deficient), 1001, 9023, a limit
// status, or another kernel code after 10 retries.
int factor_find_pivot_rows(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                           const double *w_row, const double *w_var, double *markowitz,
                           double tol, int32_t *pivot_rows, const int32_t *row_mask,
                           uint64_t tick_limit);

// Kernel B (the basis-building factorisation) in the variant of
// lu_variant_flags, without row mask and wide mode; a 32-bit record that
// overflows its counts is switched to 64-bit counts and the run repeated.
// Arguments and results as factor_b_factorize.
int factor_dispatch(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                    int32_t *cand2_count, int32_t *cand2, double f, double tol, double *growth,
                    int32_t *rank_out, const double *w_row, const double *w_var, double *markowitz,
                    int32_t whole_problem, uint64_t tick_limit);

// Puts the basis header in ascending column order; the basic values,
// basic costs, the dual simplex's position marks, rejected positions and
// pricing weights move with their columns. 0, 1009 or 1001.
int factor_sort_basis_header(ZLVENV *env, ZLVLP *lp, DetClock *clock);
// values (n 8-byte entries) := values read through perm (entry i takes old
// entry perm[i]); scratch holds n entries. Returns the work charged.
uint64_t factor_permute_values(int32_t n, void *values, const int32_t *perm, void *scratch,
                               DetClock *clock);

// Raises a Markowitz threshold: below 0.1 it becomes 0.1, else it grows by
// 0.1, at most 0.99999.
double factor_raise_markowitz(double u);

// Gathers the listed columns (simplex numbering: working columns, then
// slack and artificial unit columns) of the problem into a column set; the
// arrays come from the environment's allocator and are freed with
// factor_columns_free. 0, 1001, or 1003 for an index out of range.
struct FactorColumnStore {
  FactorColumns view;
  int64_t *begin;
  int32_t *row;
  double *value;
};
int factor_columns_gather(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *list,
                          FactorColumnStore *out);
void factor_columns_free(ZLVENV *env, FactorColumnStore *store);
