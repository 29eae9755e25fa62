// Row services of the presolve reductions: row refresh, the postsolve
// record of a row combination, sparse row activities and stamped marks.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct RowActivity;
struct DetClock;

// Marks cleared in constant time: an element is marked when its mark with
// bit 0 cleared equals the stamp; bit 0 is a separate flag.
struct StampMarks {
  int32_t *marks;
  int32_t stamp;  // even, starts at 2
  int32_t size;
};

void presub_refresh_row(PresolveState *ps, int32_t row, DetClock *clock);
int presub_push_row_combination(ZLVENV *env, PresolveState *ps, int32_t pivot_row,
                                int32_t target_row, int removed, double multiplier);
void presub_row_activity(const double *lb, const double *ub, const int32_t *col_counts,
                         const int32_t *cols, const double *values, int32_t count,
                         RowActivity *out, DetClock *clock);
void presub_row_activity_widened(const double *lb, const double *ub, const int32_t *cols,
                                 const double *values, int32_t count, RowActivity *out,
                                 DetClock *clock);
// Work budget of a sparsification call (from the live nonzeros) and the
// candidate limit per column; both lifted by bit 2 of parameter 1159.
void presub_work_limits(ZLVENV *env, const PresolveState *ps, double *budget,
                        int32_t *per_column);
int presub_stamps_create(ZLVENV *env, StampMarks *s, int32_t n);
void presub_stamps_free(ZLVENV *env, StampMarks *s);
void presub_stamps_next(ZLVENV *env, StampMarks *s);
inline bool presub_stamps_marked(const StampMarks *s, int32_t i) {
  return (s->marks[i] & ~1) == s->stamp;
}
inline void presub_stamps_mark(StampMarks *s, int32_t i) {
  s->marks[i] = (s->marks[i] & 1) | s->stamp;
}

// Extended-precision copies of the rows a sparsification call combines,
// copied on first use: contiguous, one value per entry slot of the
// row-wise matrix at the same positions; per row, an array of the row's
// stored length when first copied (rows only shrink during the call).
struct ExtRowStore {
  long double *values;       // contiguous
  int32_t *copied;           // contiguous: 1 once the row was copied
  long double **row_arrays;  // per row: null until copied
  int32_t contiguous;
  int32_t rows;
};
// Makes sure row has its extended copy in the store; 0 or 1001.
int presub_extend_row(ZLVENV *env, PresolveState *ps, ExtRowStore *store, int32_t row);
// Replaces the target row by target + w * pivot with the multiplier w that
// cancels the most target entries (none when no ratio is admissible) and
// records the step; store may be null. dense, ratios and order have one
// element per column. 0 or the status of the record push.
int presub_combine_rows(ZLVENV *env, PresolveState *ps, ExtRowStore *store, int32_t pivot,
                        int32_t target, long double *dense, long double *ratios, int32_t *order,
                        double *work);
// Sparsification by equality rows: every equality pivot whose support lies
// in another row's is added to it so as to cancel entries. The fraction of
// the work budget used is added to *effort. 0, 1001, a termination status
// or a combination's status.
int presub_sparsify(ZLVENV *env, PresolveState *ps, double *effort);
// Lays the column-wise matrix out again in column order from slot 0 (live
// entries of live rows only); with grow set and rows + nonzeros above the
// capacity, both matrix copies first grow to that many slots. 0, 1001, 1012.
int presub_compact_columns(ZLVENV *env, PresolveState *ps, int grow);
// Pairwise sparsification with fill-in: each equality pivot is added to the
// rows sharing its columns where that saves at least two nonzeros.
// 0, 1001, 1012 or a record push's status.
int presub_sparsify_pairs(ZLVENV *env, PresolveState *ps);

// ---- Clique coefficients and common sums ----------------------------------
// Rows whose slack one switch of a binary column uses up imply cliques;
// other inequality rows that hold with room to spare while no literal of a
// clique switches get their clique coefficients and right-hand side
// lowered, and a clique row becomes an equality when another row needs one
// of its literals to switch. No record. 0 or 1001.
int presub_clique_coefficients(ZLVENV *env, PresolveState *ps);
// Sums of binary columns shared, up to one factor, by a source row and
// longer rows are replaced by a new column defined through a new equality
// row; the rows in keep (n_keep of them) are left alone. 0, 1001 or the
// failing status of a state operation.
int presub_extract_common_sums(ZLVENV *env, PresolveState *ps, const int32_t *keep,
                               int32_t n_keep);
// Extracts the sum of source row p (columns marked in col_marks with the
// coefficients sum_coef, indexed by column, times sign s) from the rows it
// occurs in, reached through the anchor column. rows0 and cols0 are the
// dimensions at the start of the pass; first_pass selects the first-pass
// forms; integral says that every sum coefficient is integral. Rewritten
// rows are marked in row_marks and appended to rewritten (*n_rewritten
// grows). 0 or a failing status.
int presub_replace_common_sum(ZLVENV *env, PresolveState *ps, int32_t rows0, int32_t cols0,
                              int32_t p, int32_t anchor, double anchor_coef, double s,
                              int first_pass, int integral, int32_t *done,
                              StampMarks *col_marks, StampMarks *row_marks, int32_t length,
                              const double *sum_coef, int32_t *changed, int32_t *rewritten,
                              int32_t *n_rewritten);

// ---- Subset rows ------------------------------------------------------------
// Inequality pivots against the rows whose active columns include the
// pivot's with coefficients in one ratio (and, for covering pivots over
// binaries, positive integral ones): the implied row of a pair goes, a
// single extra column of the candidate takes the pivot's information as a
// bound, or the candidate's coefficients are strengthened. The fraction of
// the work budget used is added to *effort (may be null). 0, 1001, 1117 or
// the status of a bound, fixing or row-removal step.
int presub_subset_rows(ZLVENV *env, PresolveState *ps, double *effort);
