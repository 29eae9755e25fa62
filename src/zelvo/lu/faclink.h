// Factor drivers: variant choice, kernel calls with the retry ladder
// (file compression after out-of-memory, dense kernel off after its memory
// failure, a raised Markowitz threshold after a poor factor, singularity
// repair), the singularity repair of the basis header, and the dependency
// check of equality rows. Also the count lists of the factor kernels.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"

struct DetClock;
struct IndexValueList;
struct LpData;

// The simplex's records on a problem that the factor keeps in step with
// the basis: pricing weights and marks, the row-wise copy, the superbasic
// lists' position maps and the basis position map. The simplex registers
// this table (factor_set_simplex_ops) whenever it creates one of those
// records, so a problem that holds one always finds the table; while no
// table is registered no such record exists and the factor leaves them be.
struct FactorSimplexOps {
  // Before a factorisation: rejected candidates return to pricing.
  void (*clear_rejected)(ZLVLP *lp, DetClock *clock);
  // The Markowitz threshold changed: the dual weights are recomputed.
  void (*threshold_changed)(ZLVLP *lp);
  // After a factorisation: the primal work's pricing weights read the new
  // factor when there is one, else the dual work's.
  void (*refresh_after_factor)(ZLVLP *lp, DetClock *clock);
  // The basis position map (null when none is kept) and its rebuild.
  int32_t *(*position_map)(const ZLVLP *lp);
  int (*rebuild_position_map)(ZLVENV *env, ZLVLP *lp);
  // Basic costs and bounds per position from the header (the dual work's
  // costs and phase bounds when it runs).
  void (*set_basic_costs)(ZLVLP *lp, const double *lo, const double *up, DetClock *clock);
  // A header sort: the dual work's position marks, rejected positions and
  // weights and the primal reference framework's flags follow perm (entry
  // i takes old entry perm[i]); scratch holds m + 1 entries of 8 bytes.
  void (*follow_header_sort)(ZLVLP *lp, const int32_t *perm, void *scratch, DetClock *clock);
  // Superbasic list operations.
  int32_t (*list_find)(const IndexValueList *l, int32_t index);
  void (*list_remove_at)(IndexValueList *l, int32_t pos);
  int (*list_set)(ZLVENV *env, IndexValueList *l, int32_t index, double value);
  // The primal work's working bounds (null when it keeps none).
  void (*working_bounds)(const ZLVLP *lp, const double **lower, const double **upper);
  // The primal devex reference weights and their count (null when none).
  double *(*devex_weights)(ZLVLP *lp, int32_t *count);
  // The dual work's pricing weights when in use for m rows (else null),
  // its position marks and its pricing mode.
  double *(*dual_weights)(ZLVLP *lp, int32_t m);
  int32_t *(*dual_row_marks)(ZLVLP *lp);
  int32_t (*dual_pricing)(const ZLVLP *lp);
  // A column's cost entries after its status changed.
  void (*column_status_changed)(ZLVLP *lp, int32_t j);
  // The nonbasic row-wise copy: a column joins or leaves it, the copy is
  // void, its accumulator follows the factor's precision, and the sum of
  // squares of a row's nonbasic entries.
  void (*rowcopy_append_column)(ZLVLP *lp, int32_t j, DetClock *clock);
  void (*rowcopy_remove_column)(ZLVLP *lp, int32_t j, DetClock *clock);
  void (*rowcopy_invalidate)(ZLVENV *env, ZLVLP *lp);
  int (*rowcopy_realloc_accumulator)(ZLVENV *env, ZLVLP *lp);
  double (*row_norm2_nonbasic)(const ZLVLP *lp, const int32_t *stat, int32_t r, DetClock *clock);
  // A column that became free or superbasic joins the primal pricing's
  // free-column list (work charged to *work).
  void (*list_free_column)(ZLVLP *lp, int32_t h, uint64_t *work);
  // The primal work's count of rejected columns, and its reduction by n.
  int32_t (*rejected_count)(const ZLVLP *lp);
  void (*drop_rejected)(ZLVLP *lp, int32_t n);
  // The primal devex weights start again.
  void (*reset_devex_weights)(ZLVLP *lp, DetClock *clock);
  // Weight of the pricing in use in the update cost rule (10 primal
  // steepest edge alone, 12 dual steepest edge, else 20).
  double (*update_cost_weight)(const ZLVLP *lp);
  // The flag that sets a residual tolerance once per run when the pricing
  // in use asks for it (dual side: standard dual pricing; primal side:
  // primal devex pricing), else null.
  int32_t *(*residual_tol_flag)(ZLVLP *lp, int dual_side);
};
// Registers the table (idempotent; the table must outlive the process).
void factor_set_simplex_ops(const FactorSimplexOps *ops);
// The registered table, null while none is.
const FactorSimplexOps *factor_simplex_ops();
// Voids the nonbasic row-wise copy and the disable record's saved row ends
// (nothing when the problem has neither).
void factor_rowcopy_invalidate(ZLVENV *env, ZLVLP *lp);

// Factorises the problem's basis header (solution record) in the variant
// of lu_variant_flags. repair_mode 1 or 0; ratio (may be null) receives the
// pivot ratio and then the ratio test is skipped. Returns 0, 9002 (the
// basis was repaired with unit columns), or the failing code (1256 when the
// repair allowance is used up, 1001, ...).
int factor_factorize(ZLVENV *env, ZLVLP *lp, double *markowitz, int32_t repair_mode,
                     double *ratio, double sing_tol);
// Null in normal use. Tests set it to stand in for every kernel-A run of
// the two drivers above: it sees the run's inputs and its result is
// handled as the kernel's (no pivot information is left).
extern int (*factor_a_kernel_hook)(ZLVLP *lp, const FactorKernelArgs *args);

// Successful factorisations of a basis since the process started, over all
// problems and threads (a figure for benchmarks; relaxed counting).
uint64_t factor_count_total();
void factor_count_add();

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
// environment's clock; all ones for none): on the row-wise candidate file
// of the equality rows, column and row singletons are settled first (a row
// singleton's elimination transforms x); the columns still open in the
// rows left go to kernel B restricted to those rows (factor_find_pivot_rows,
// column weights 1 - count / max count, row weights count / max count),
// which takes the tick limit, and the check finishes on what that run
// leaves in the factor record (factor_masked_view). The kernel's
// deterministic-time status (or 25) when the limit is reached, no rows
// flagged then; otherwise as factor_find_dependent_rows, with the filter
// of factor_dependency_finish.
int factor_find_dependent_rows_limited(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *flags,
                                       double *x, uint64_t tick_limit, double tol);

// What a factorisation restricted by a row mask leaves for the dependency
// check, read from the problem's factor record: the pivots in order, each
// with its pivot row and its L column (entries (row, multiplier) in
// [lbeg[t], lbeg[t + 1]) of lind / lval, applied as x[row] += x[pivot
// row] x multiplier), and the entries left in every row without a pivot
// (structural column and value in [rbeg[i], rend[i]) of rvar / rval; an
// empty range for a pivoted row).
struct FactorMaskedView {
  int32_t steps = 0;
  const int32_t *pivot_row = nullptr;  // [steps]
  const int64_t *lbeg = nullptr;       // [steps + 1]
  const int32_t *lind = nullptr;
  const double *lval = nullptr;
  const int64_t *rbeg = nullptr;       // [m]
  const int64_t *rend = nullptr;       // [m]
  const int32_t *rvar = nullptr;
  const double *rval = nullptr;
  // [m] may be null: per row the largest |(upper - lower) x entry| of the
  // entries the kernel dropped with their emptied columns.
  const double *dropped = nullptr;
  void *owned = nullptr;  // the copies; factor_masked_view_free releases them
};
// Fills *view with copies (converted to double) of the first `steps`
// pivots of the problem's factor record, of the rows without a pivot and
// of the record's dropped-range measure.
// work_var (nwork entries, may be null) names the variable of each work
// column; entries whose work column it does not name, or whose variable
// is not structural, are left out. 0, 1009 (no valid record of the
// problem's order), 1003 (steps or a stored position out of range), 1001.
int factor_masked_view(ZLVENV *env, ZLVLP *lp, int32_t steps, const int32_t *work_var,
                       int32_t nwork, FactorMaskedView *view);
void factor_masked_view_free(ZLVENV *env, FactorMaskedView *view);
// The last steps of the dependency check on such a view: x goes through
// the L columns of the first p pivots in order; then a flagged row with
// |x_i| > 100 x eprhs loses its flag when one of its remaining entries a,
// with |a| > 1e-10, has |a| x (upper - lower bound of its column) >
// |x_i| / (remaining entries + 1), or when its dropped-range measure
// exceeds that share. Indices out of range are skipped.
// Returns the work done.
uint64_t factor_dependency_finish(const LpData *d, const FactorMaskedView *view, int32_t p,
                                  int32_t *flags, double *x, double eprhs);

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


// ---- Count lists --------------------------------------------------------
// Rows or columns of a factorisation kept in one doubly linked list per
// active count, plus a parked list (the head after the highest count).
// New nodes go to the front of a list; the first node of a list has a null
// prev link and is recognised by comparing it with the head. A parked node
// holds the complement of its element number.
struct CountNode {
  CountNode *next;
  CountNode *prev;
  int32_t index;
};

// Files node at the front of heads[count].
inline void faclink_file(CountNode **heads, CountNode *node, int32_t count) {
  node->next = heads[count];
  if (node->next != nullptr) node->next->prev = node;
  node->prev = nullptr;
  heads[count] = node;
}
// Unlinks node from heads[count].
inline void faclink_unlink(CountNode **heads, CountNode *node, int32_t count) {
  if (heads[count] == node) {
    heads[count] = node->next;
    if (node->next != nullptr) node->next->prev = nullptr;
  } else {
    node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
  }
}

// Array form: the caller owns heads (maxcount + 2, the last one parked),
// nodes and counts. The ranges are positions [first, end) of an element
// list. Mode 'r' (rows) or 'c' (columns): a parked row returns at any
// count, a parked column only at count 1.
void faclink_insert_range(int64_t first, int64_t end, const int32_t *counts, const int32_t *list,
                          CountNode *nodes, CountNode **heads, DetClock *clock);
void faclink_reinsert_range(int64_t first, int64_t end, const int32_t *counts,
                            const int32_t *list, CountNode *nodes, CountNode **heads,
                            int32_t maxcount, int32_t mode, DetClock *clock);
void faclink_remove_range(int64_t first, int64_t end, const int32_t *counts, const int32_t *list,
                          CountNode *nodes, CountNode **heads, DetClock *clock);
// Builds the row lists (heads 0..ncols+1) and the column lists (heads
// 0..max_col_count+1) from scratch, elements in increasing order (so the
// last filed stands first); a half whose excluded flags are null is
// skipped.
void faclink_build_row_col_lists(int32_t ncols, CountNode **col_heads, CountNode **row_heads,
                                 CountNode *col_nodes, CountNode *row_nodes,
                                 const int32_t *col_counts, const int32_t *row_counts,
                                 const int32_t *col_excluded, const int32_t *row_excluded,
                                 int32_t max_col_count, int32_t nrows, DetClock *clock);

// Queue form: a self-contained set of count lists with a scan start.
struct CountQueue {
  CountNode **heads;  // maxcount + 2; heads[maxcount + 1] is the parked list
  CountNode *nodes;
  int32_t maxcount;
  int32_t scan_start;
  int32_t size;
  int32_t mode;  // 'c' or 'r'
};

int faclink_queue_create(ZLVENV *env, int32_t n, int32_t maxcount, int32_t mode, CountQueue **out);
void faclink_queue_free(ZLVENV *env, CountQueue **q);
void faclink_queue_build(CountQueue *q, int32_t n, const int32_t *counts, const int32_t *excluded,
                         const int32_t *park, DetClock *clock);
void faclink_queue_insert(CountQueue *q, int32_t e, int32_t count);
void faclink_queue_insert_list(CountQueue *q, int32_t n, const int32_t *list,
                               const int32_t *counts, const int32_t *skip, DetClock *clock);
void faclink_queue_remove_list(CountQueue *q, int32_t n, const int32_t *list,
                               const int32_t *counts, DetClock *clock);
void faclink_queue_move(CountQueue *q, int32_t e, int32_t old_count, int32_t new_count);
void faclink_queue_park(CountQueue *q, int32_t e, int32_t count);
void faclink_queue_unpark(CountQueue *q, const int32_t *done, const int32_t *counts,
                          DetClock *clock);
void faclink_queue_reset_scan(CountQueue *q);
// First element of the lowest non-empty list from the scan start (which
// moves there), score 1/count; -1 and score 0 when none.
int32_t faclink_queue_best(CountQueue *q, double *score, DetClock *clock);
// Second element of that list, else the first of the next non-empty one;
// the scan start stays.
int32_t faclink_queue_second_best(CountQueue *q, double *score, DetClock *clock);
