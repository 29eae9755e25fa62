// Parallel rows and columns: the scan that finds lines with equal live
// patterns cheaply, the pair tests that remove or merge them, and the
// duplicate-column step of the driver.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;

// Context of one scan. The column form collects opposite column pairs in
// pairs/touched; the row form collects ranged row pairs in first_rows,
// second_rows and pair_ratios (one slot per row, none recorded when
// first_rows is null).
struct ParallelScan {
  ZLVENV *env;
  ZLVLP *problem;
  const int64_t *line_start;
  const int64_t *line_end;
  const int32_t *line_index;
  const double *line_value;
  const int32_t *singleton_count;
  int64_t list_count;
  int64_t pair_capacity;
  int32_t *pairs;
  int32_t *first_rows;
  int32_t *second_rows;
  double *pair_ratios;
  int32_t *touched;
};

// Pattern hash over the entries of one line whose other_count exceeds
// threshold: sqrt(sum (i+1)) + sqrt(sum 1/(i+1)).
double presolve_pattern_hash(const int32_t *other_count, int64_t n, const int32_t *indices,
                             int32_t threshold);
// Compares lines a and b of one matrix copy over their counting entries.
// True when they are proportional within 1e-10; ratio gets the mean ratio
// when they are within 1 percent (else 0), matched whether the patterns
// agree.
bool presolve_parallel_ratio(const int64_t *start, const int64_t *end, const int32_t *index,
                             const double *value, const int32_t *other_count, int32_t a,
                             int32_t b, int skip_singletons, double *ratio, int32_t *matched,
                             DetClock *clock);
// Lines that can be parallel to a changed line: use 0 when it declines.
int presolve_parallel_candidates(ZLVENV *env, int32_t *use, int32_t *n_candidates,
                                 int32_t *candidates, int32_t n_lines, int32_t n_other,
                                 int32_t n_changed, const int32_t *changed,
                                 const int64_t *line_start, const int64_t *line_end,
                                 const int32_t *line_index, const int64_t *other_start,
                                 const int64_t *other_end, const int32_t *other_index,
                                 int32_t *line_count, int32_t *other_count, int cover_test);
// The scan: kind 0 columns, 1 rows. 0, 1001 or the first nonzero status of
// a pair test.
int presolve_find_parallel(ParallelScan *scan, int kind, int32_t other_size, int32_t n_lines,
                           int32_t *line_count, int32_t *other_count, const double *values,
                           int32_t n_changed, const int32_t *changed);
// Pair tests of the scan.
int presolve_dupcol_pair(ParallelScan *scan, int32_t j, int32_t k, int32_t *compared,
                         double *multiplier);
int presolve_duprow_pair(ParallelScan *scan, int32_t i, int32_t k, int32_t *compared,
                         double *multiplier);
// Merge record of two columns (kinds 19, 21) or two rows (kind 22).
int presolve_push_dup_record(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t index,
                             int32_t flag_a, int32_t other, double ratio, double value_a,
                             double value_b, int32_t flag_b);
// The duplicate-column step: the column scan with its opposite pairs.
int presolve_duplicate_columns(ZLVENV *env, ZLVLP *lp);
// The duplicate-row pass of the driver: the row scan; 0, 1001 or a pair
// test's status. The per-row singleton counts are optional unless
// counts_required is set, when a failed allocation of them gives 1001.
int presolve_duplicate_rows(ZLVENV *env, ZLVLP *lp, bool counts_required = false);
// Merges column k into j: costs added, k removed at zero, the rows of k
// rewritten in the row-wise copy with one summed entry for j. The
// column-wise copy of j is left to the caller. 0 or the removal's status.
int presolve_merge_column(ZLVENV *env, PresolveState *ps, int32_t j, int32_t k);
// Rows x+ + y+ - x- - y- = 0 over two opposite pairs: the pairs merge
// crosswise and the row goes. 0, 1001, or a bound, record or merge status.
int presolve_opposite_pair_rows(ZLVENV *env, PresolveState *ps, int64_t count, int64_t capacity,
                                const int32_t *pairs, int32_t *touched);

// ---- Entries for the other presolves -----------------------------------------
// The parallel-row pass on the problem's state; flag set runs it without
// the ranged pairs (hidden_1079 off for the call).
int presolve_parallel_rows_entry(ZLVENV *env, ZLVLP *lp, int flag);
struct DualPassCandidates;
// The dual reductions on columns over a state; with a candidate record the
// candidates are collected too.
int presolve_dual_columns_entry(ZLVENV *env, PresolveState *ps, DualPassCandidates *cand = nullptr);

// Candidate structures the dual column pass hands to the mixed-integer
// presolve. The caller zeroes the record before its first use and frees it
// with presolve_free_dual_candidates; each run resets the four counts and
// reuses (and grows) the arrays.
struct DualPassEqualityList {
  int32_t column;
  int32_t rows;   // its equality rows, 1 to 4
  int64_t first;  // position of its first row in rows / coefs
};
struct DualPassPair {
  int32_t column;
  int32_t partner;
  int32_t row;
};
struct DualPassCandidates {
  int32_t eq_count, eq_capacity;
  DualPassEqualityList *eq;
  int32_t pair_count, pair_capacity;
  DualPassPair *pairs;
  int64_t coef_count, coef_capacity;
  double *coefs;  // the column's coefficient in each listed row
  int64_t row_count, row_capacity;
  int32_t *rows;  // the listed rows, ascending within each column's stretch
};
void presolve_free_dual_candidates(ZLVENV *env, DualPassCandidates *c);
// The candidate record's services: the four counts reset; an equality list
// of column j (its n rows and coefficients, sorted by row here); a pair.
// 0 or 1001.
void presolve_reset_dual_candidates(DualPassCandidates *c);
int presolve_add_dual_equality_list(ZLVENV *env, DualPassCandidates *c, int32_t j, int32_t n,
                                    const int32_t *rows, const double *coefs);
int presolve_add_dual_pair(ZLVENV *env, DualPassCandidates *c, int32_t j, int32_t k, int32_t row);

// The mixed-integer working data of a problem the presolve passes read:
// the search state's row-wise copy of the rows and its current bounds.
struct PresolveWorkingRows {
  const int64_t *row_start, *row_end;
  const int32_t *row_colidx;
  const double *row_value;
  const double *lb, *ub;
};
// Filled from lp's search state by presolve_working_rows (through
// presolve_mip_link).

// The dual column pass over a continuous problem's own data, its row-wise
// copy and current bounds taken from the problem's mixed-integer working
// data. Without a presolve state it reduces nothing: it fills the candidate
// record (when given). 0 at once when the problem is mixed-integer, has
// special ordered sets or indicators, or has no such working data;
// otherwise 0 or 1001.
int presolve_dual_columns_on_problem(ZLVENV *env, ZLVLP *lp, DualPassCandidates *cands);
// Auxiliary records: column c is the product (value v) or the quotient of
// columns f1 and f2. 0 or 1001.
int presolve_push_product_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                 int32_t f2, double v);
int presolve_push_quotient_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                  int32_t f2);
// Auxiliary record: column c (added by presolve) is crushed at value.
// 0 or 1001.
int presolve_push_value_record(ZLVENV *env, PresolveState *ps, int32_t c, double value);
// Change lists for a state of more than 9 rows and columns with tracking
// on; 0 or 1001.
int presolve_start_change_tracking(ZLVENV *env, PresolveState *ps);
// Columns touched by the changed columns and rows, each once: use 0 when a
// tenth of the columns or a fifth of the rows changed (examine all).
void presolve_collect_touched_columns(int32_t *use, int32_t *count, int32_t *out, int32_t n,
                                      int32_t m, int32_t n_cols_changed,
                                      const int32_t *cols_changed, int32_t n_rows_changed,
                                      const int32_t *rows_changed, const int64_t *row_start,
                                      const int64_t *row_end, const int32_t *row_colidx,
                                      int32_t *col_count, const int32_t *row_count,
                                      DetClock *clock);
// Largest coefficient magnitude of column j over live rows (0 for none).
double presolve_max_abs_coef(const PresolveState *ps, int32_t j, DetClock *clock);
// The kind-25 record giving column `column` the value rhs + factor x (row
// less the column) of `row` (a negative row: no row, value 0). 0 or 1001.
int presolve_push_row_defined_column(ZLVENV *env, PresolveState *ps, int32_t row, int32_t column,
                                     double factor);
// Each ranged pair of the row scan (a row taking part in one pair at most)
// becomes one equality with a range column "Rg<row>" bounded by the gap of
// the right-hand sides; the other row goes. 0, 1001 or a step's status.
int presolve_merge_parallel_rows(ZLVENV *env, ZLVLP *lp, ParallelScan *scan);
