// Sparse LU kernels of the basis factorisation. Kernel A factorises a set
// of k columns of the constraint matrix extended by unit columns (the basis,
// k = m, or any column list for rank detection) into the factor record:
// singleton passes, Markowitz pivoting with a relative threshold test, a
// dense kernel for a dense remainder, and a growth check. The result is
// the factor layout described in lu/lu.h.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/lu.h"

struct DetClock;
struct CountQueue;
struct Allocator;
struct LpData;

// Internal codes of the kernels (never leave the library).
constexpr int ZLV_FACTOR_DENSE_NOMEM = 9000;   // dense kernel could not get memory
constexpr int ZLV_FACTOR_REPAIRED = 9002;      // factorised after repair / singular set
constexpr int ZLV_FACTOR_POOR = 9009;          // pivot ratio or growth too large
constexpr int ZLV_FACTOR_OVERFLOW = 9023;      // a count overflows the variant's type
constexpr int ZLV_FACTOR_SINGULAR = 1256;      // "Basis singular"

// Columns given in compressed column form, for column sets that are not
// the variables of a problem (tests, benchmarks, kernel B's copies):
// position p has the entries [begin[p], end[p]) of row/value.
struct FactorColumns {
  int32_t m;              // rows
  int32_t k;              // positions
  const int64_t *begin;   // [k]
  const int64_t *end;     // [k]
  const int32_t *row;
  const double *value;
};

// Inputs and outputs of one kernel-A run beyond the columns.
struct FactorKernelArgs {
  double markowitz = 0.01;        // relative threshold (0 < u < 1)
  double sing_tol = 1e-8;         // |pivot| below this is no pivot
  double growth_limit = 1e60;     // 0: no growth test
  const int32_t *row_mask = nullptr;  // [m]; rows with 0 take no part
  double *pivot_ratio = nullptr;  // out: max |pivot| / min |pivot|; skips the ratio test
  double rfilemul = 3.0;          // row-file multiplier
  double cfilemul = 3.0;          // column-file multiplier
  int32_t *row_done = nullptr;    // out [m]: 1 when the row has a pivot
  int32_t *pos_done = nullptr;    // out [k]: 1 when the position has a pivot
  // Block slot. When given, the kernel supplies the two flag arrays and
  // points row_done and pos_done at them: a block left in the slot by an
  // earlier call is freed first; for k > m one new block of m + k int32
  // (rows first) is left in the slot for the caller to free, otherwise the
  // record's own arrays are used and the slot stays null.
  void **done_block = nullptr;
  // 1: a column set (rank detection). The run leaves pivot information
  // only: no finished factor and no pivot-ratio test, whatever the shape.
  int32_t column_mode = 0;
  int32_t rank = 0;               // out: pivots taken
  int32_t poll_termination = 0;   // poll the termination check per pivot
  double *rhs_transform = nullptr;  // in/out [m]: the L columns of the pivots
                                    // taken are applied to it in pivot order
  // Remaining entries of the rows left without a pivot (column mode): with
  // pos_range (k: upper - lower bound of each position's column) given,
  // row_absorb[i] receives the largest |a| x range over the row's remaining
  // entries with |a| > 1e-10 (0 when none) and row_remaining[i] their count.
  const double *pos_range = nullptr;
  double *row_absorb = nullptr;     // out [m]
  int32_t *row_remaining = nullptr; // out [m]
};

// Kernel A. Basis mode when column_mode is 0, k == m and no row mask: on success the record
// holds a complete factor (valid = 1). Returns 0 (every row has a pivot),
// 1256 (singular: rank < m, so always for fewer columns than rows or with
// a row mask that leaves a row out; the done flags tell which rows and
// positions have pivots), 1001,
// 9000, 9009, 9023, 1003 (bad input), or a termination status. On 1256
// valid is 0, except with a row mask: the record then keeps what was
// eliminated (valid = 1). The size figures (factor_size, factor_nnz) are
// stored only when the elimination ran through.
// This form factorises the k variables of list (simplex numbering) of the
// problem data d, reading their columns where d keeps them: a variable
// below wcols is its matrix column, any other the unit column of its row
// and coefficient (slack_rows / slack_coef). Variables outside the
// numbering give 1003 before the record is touched.
template <class Real, class Index>
int factor_a_factorize(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d, int32_t k,
                       const int32_t *list, FactorKernelArgs *args, DetClock *clock);
// The same on the columns of a view.
template <class Real, class Index>
int factor_a_factorize(ZLVENV *env, LuFactorT<Real, Index> *f, const FactorColumns *cols,
                       FactorKernelArgs *args, DetClock *clock);

// Lays out the factor of a square basis from the steps of an elimination
// (both kernels): step t pivots row row[t] at basis position col[t] with
// value piv[t]; its L entries (row, multiplier) are [lbeg[t], lbeg[t + 1])
// of lind/lval and its U entries (position, entry / pivot) [ubeg[t],
// ubeg[t + 1]) of uind/uval. The row file takes (nnz + m) x rmul entries,
// at least what the layout needs, with L at its top; then the U column
// and row files, the counters, the large-fill flag (fill against 0.3 x
// nnz) and the row-wise L copy unless the fill is large. work, when given,
// is charged the layout's passes. Sets valid on success. 0, 9023, 1001.
template <class Real, class Index>
int lu_lay_out_factor(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz, double rmul,
                      int64_t lt, int64_t ut, const int64_t *lbeg, const int32_t *lind, const Real *lval,
                      const int64_t *ubeg, const int32_t *uind, const Real *uval, const Real *piv,
                      const int32_t *row, const int32_t *col, int64_t fill, int64_t basis_nnz, Allocator *a,
                      DetClock *clock, uint64_t *work);

// The column-wise U copy from U rows in pivot order: step t's entries
// (position pos[q], value val[q]) are q in [begin(t), begin(t) +
// u_row_count[t]); per position the copy holds (step, value) by increasing
// step.
template <class Real, class Index, class Begin>
void lu_fill_u_columns(LuFactorT<Real, Index> *f, int32_t m, const int32_t *pos, const Real *val,
                       Begin &&begin) {
  for (int32_t p = 0; p < m; ++p) f->u_col_end[p] = 0;
  for (int32_t t = 0; t < m; ++t) {
    const int64_t b = begin(t);
    for (int32_t s = 0; s < f->u_row_count[t]; ++s) f->u_col_end[pos[b + s]] += 1;
  }
  int64_t at = 0;
  for (int32_t p = 0; p < m; ++p) {
    const int64_t c = static_cast<int64_t>(f->u_col_end[p]);
    f->u_col_begin[p] = static_cast<Index>(at);
    f->u_col_end[p] = static_cast<Index>(at);
    at += c;
  }
  for (int32_t t = 0; t < m; ++t) {
    const int64_t b = begin(t);
    for (int32_t s = 0; s < f->u_row_count[t]; ++s) {
      const int32_t p = pos[b + s];
      const Index e = f->u_col_end[p];
      f->u_col_slot[e] = t;
      f->u_col_value[e] = val[b + s];
      f->u_col_end[p] = e + 1;
    }
  }
}

// What both kernels share of the layout, once the L columns, the U row
// counts and the column-wise U copy are in place: the U row copy, the
// counters, the large-fill flag (fill against 0.3 x nnz) and the row-wise
// L copy unless the fill is large. Sets valid on success. 0 or 1001.
template <class Real, class Index>
int lu_lay_out_tail(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz, int64_t lt,
                    int64_t ut, int64_t fill, int64_t basis_nnz, Allocator *a, DetClock *clock);

// Frees the record's row, column and L-row files and empties the eta file,
// so that a retry after running out of memory starts from empty ones.
template <class Real, class Index>
void lu_release_factor_files(ZLVENV *env, LuFactorT<Real, Index> *f, Allocator *a);

// Rebuilds the U row file from the U column file (used after the kernel and
// by the update when the row file is full).
template <class Real, class Index>
void ftsolve_build_row_file(LuFactorT<Real, Index> *f, int32_t m, DetClock *clock);

// Dense kernel: LU with threshold pivoting of the n x ncols column-major
// block a (leading dimension lda). perm_row[t] / perm_col[t] receive the
// block row and column pivoted at step t; the block is left permuted:
// for t < rank, a(t, t) is the pivot, a(i, t) for i > t the multiplier
// (entry / pivot, entries of at most 1e-13 dropped to 0) and a(t, b) for
// t < b < rank the U entry before scaling by the pivot. Rows and columns
// from rank on obtained no pivot. Returns the rank, or -1 when its work
// arrays cannot be allocated or the termination check stopped it (its
// status then in *poll_status).
struct DenseFacOptions {
  int32_t mode = -1;          // -1 automatic, 1 search, 2 by rows, 3 by columns
  int32_t default_mode = 3;   // mode of the automatic choice for thresholds <= 0.1
  double markowitz = 0.01;    // relative threshold
  double sing_tol = 1e-8;     // absolute pivot tolerance (at least 1e-13)
  const double *row_weight = nullptr;  // [n]: smaller is preferred; null: row number + 1
  const double *col_weight = nullptr;  // [ncols]: larger is preferred; null: decreasing
  Allocator *alloc = nullptr;          // of the work arrays; null: the default allocator
  int32_t refine = 0;                  // mode 3: row refinement of small pivots
  int32_t *default_mode_out = nullptr; // set to 2 when refinement exchanged often
  ZLVENV *poll_env = nullptr;          // modes 2 and 3: termination check per step
  int *poll_status = nullptr;          // receives a nonzero check result (then rank -1)
};
// Mode a run of the options uses: the set mode, else 2 for a threshold
// above 0.1, else the default mode.
int32_t densefac_choose_mode(const DenseFacOptions &o);
template <class Real>
int32_t densefac_factorize(Real *a, int32_t n, int32_t ncols, int32_t lda, int32_t *perm_row,
                        int32_t *perm_col, const DenseFacOptions *opt, DetClock *clock);

// ============================================================================
// Section of helper "lu-b": kernel B and the basis-selection factorisation.
// ============================================================================

// ---- Kernel B: a factorisation that chooses its basis ----------------------
// Variables are in the simplex numbering: structural and range columns
// (below LpData::wcols, stored as matrix columns), then slack and
// artificial unit columns (row and coefficient in slack_rows/slack_coef).

// Row-wise copy of the entries of the candidate columns. Row r holds the
// entries [row_start[r], row_start[r + 1]); the first open[r] of them are
// live. An entry column below 0 is the complement of a variable whose entry
// is too small to pivot on: it counts for coverage only.
struct CandidateRowFile {
  int32_t *row_active;   // [m] 1 when the row takes part
  int32_t *col_active;   // [nvars] 1 for a current candidate
  int64_t *row_start;    // [m + 1]
  int32_t *open;         // [m]
  int32_t *pending;      // [m] live part may hold columns that left
  int32_t *entry_col;    // [total]
  double *entry_val;     // [total]
  int32_t m;
  int32_t nvars;         // matrix-stored variables + m
  // Partitions that factor_b_candidates_restore puts off until the row is
  // next read (null until the first restore). Restores are numbered from
  // 1; an epoch is a run of at most 64 restores from restore epoch_base on
  // whose candidate sets only shrink, and it ends once no row owes a
  // partition. Bit t of owed[r]: row r owes the partition of restore
  // epoch_base + t; owed_active[r] is the row's active flag as those
  // partitions would have left it; seen_at[v] is the last restore whose
  // list held variable v (0: none).
  uint64_t *owed;        // [m]
  int32_t *owed_active;  // [m]
  int32_t *seen_at;      // [nvars]
  int32_t owed_rows;
  int32_t epoch_base;
  int32_t last_restore;
  int32_t *marks;        // [nvars] scratch of the updates, all zero between uses
  // Variables with col_active 1, or more when a caller cleared flags
  // directly (the updates then look at every variable).
  int32_t active_cols;
};

// Builds the file from the lists l2, l1, l3 (in this order); entries below t
// in magnitude are stored complemented; only rows with a nonzero mask take
// part. 0, 1003 (bad variable), or 1001 with the partial record in *out
// (free it with factor_b_candidates_free).
int factor_b_candidates_create(ZLVENV *env, ZLVLP *lp, const int32_t *l1, int32_t n1,
                               const int32_t *l2, int32_t n2, double t, const int32_t *l3,
                               int32_t n3, const int32_t *row_mask, CandidateRowFile **out,
                               DetClock *clock);
void factor_b_candidates_free(ZLVENV *env, CandidateRowFile **file);
// Makes the file match the candidate list and the row flags (second flags:
// 0 makes a row inactive; done flags: 1 makes it inactive). 0 or 1001.
int factor_b_candidates_update(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *list,
                               const int32_t *second, const int32_t *done,
                               CandidateRowFile *file, DetClock *clock);
// factor_b_candidates_update without row flags, for a caller that reads
// the file only through these operations: a row that is inactive (or
// owes partitions already) is not partitioned now but owes the partition,
// charged now, until an operation reads it (a done or second flag of a
// later update then only makes it inactive again). The arrangement every
// row has when read is the one the plain update would have given it.
// 0 or 1001.
int factor_b_candidates_restore(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *list,
                                CandidateRowFile *file, DetClock *clock);
// Reorders the whole row by the column flags (the file's own when null).
void factor_b_candidates_partition_row(CandidateRowFile *file, int32_t r, const int32_t *flags,
                                       DetClock *clock);
// Reorders the live part of a pending row: columns with a nonzero exclusion
// flag (or, without flags, inactive columns) move behind it.
void factor_b_candidates_refresh_row(CandidateRowFile *file, int32_t r, const int32_t *excl,
                                     DetClock *clock);

// Arguments of the replacement-column selection. Outputs are set to 0
// first; on success the candidate list keeps only the columns not chosen.
struct FactorBSelect {
  int32_t *chosen = nullptr;         // out buffer (room for `limit`)
  int32_t *chosen_count = nullptr;   // out
  int64_t *nnz_out = nullptr;        // out, may be null: entries of the chosen
  int32_t *cand = nullptr;           // candidate list, in/out
  int32_t *cand_count = nullptr;     // in/out
  double f = 0.0;                    // row-weight bound
  double tol = 1e-13;                // pivot tolerance
  const int32_t *work_map = nullptr; // variables already in the basis, may be null
  int32_t work_count = 0;
  const double *w_row = nullptr;     // [m]
  const double *w_var = nullptr;     // [variables]
  const int32_t *row_done = nullptr; // may be null
  const int32_t *second = nullptr;   // may be null: rows with 0 count as covered
  const int32_t *held = nullptr;     // may be null: rows with 1 count as covered
  int32_t weight_test = 0;
  int32_t row_phase = 1;
  int32_t fallback = 0;
  int64_t budget = INT64_MAX;        // nonzero budget
  int32_t limit = 0;                 // columns to choose at most
  int32_t *covered_rows = nullptr;   // out, may be null
  int32_t *covered_count = nullptr;  // out, may be null
  CandidateRowFile *file = nullptr;
  uint64_t tick_limit = ~uint64_t{0};
};
// Chooses candidate columns covering uncovered rows triangularly (column
// singletons first, then row singletons). 0, 1001, 1003 or 25.
int factor_b_select_columns(ZLVENV *env, ZLVLP *lp, FactorBSelect *s, DetClock *clock);

// Kernel B driver. The basis list (room for max(count, m) entries) is
// offered first, candidate list 2 completes it where it is deficient, rows
// left uncovered get their range column or slack, else a new artificial
// column (artificials are rebuilt on every run). Without a row mask the
// chosen m columns are factorised into the problem's factor record of this
// variant and installed as the basis header when a solution record exists;
// with a row mask only the rank and the row flags are produced (the flags
// also with 1256). 25 also when the list preparation passes the tick
// limit, before any kernel run; 9002 for a code the retries do not know
// while the quadratic simplex works on the problem. Returns 0, 25, 1001,
// 1003, 1256, 9002, 9009 or 9023.
template <class Real, class Index>
int factor_b_factorize(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                       int32_t *cand2_count, int32_t *cand2, double f, double tol,
                       double *growth, const int32_t *row_mask, int32_t *rank_out,
                       int32_t *row_flags_out, const double *w_row, const double *w_var,
                       double *markowitz, int32_t whole_problem, int32_t wide,
                       uint64_t tick_limit);


// ---- Basis-selection factorisation: file growth and the row-wise L copy ----

// Enlarges the column file (pattern, capacity + 1 slots) to at least
// capacity + needed, by 30 % at least; on success the sizing factor grows
// by new / (old + 1). Unchanged on overflow or allocation failure.
template <class Index>
void factor_colfile_grow(ZLVENV *env, Index *capacity, int32_t **index, int64_t needed,
                         double *sizing);
// Enlarges the row file by needed + 30 % and moves the eta area
// [eta_top, old capacity) to the new top, shifting the nonzero per-step
// eta boundaries of steps 0..step. The eta pointers (none allowed) alias
// the row-file arrays and are stored with them. Unchanged when needed < 1,
// on overflow or when an allocation fails (an array already enlarged stays
// so).
template <class Real, class Index>
void factor_rowfile_grow(ZLVENV *env, Index *capacity, Index *eta_top, int32_t step,
                         int32_t **index, Real **value, int32_t **eta_index, Real **eta_value,
                         Index *eta_begin, int64_t needed, double *sizing);

// Compacts the column file (owner word before each block), drops the
// pending entries of pivoted rows and spreads half the free space, when it
// exceeds the reserve, evenly between the columns.
template <class Index>
void factor_colfile_compress(Index *col_start, const int32_t *col_len, int32_t *pending,
                             const int32_t *row_pivoted, int32_t *index, Index *used_end,
                             Index capacity, int64_t reserve);
// Compacts the row file without gaps; nothing is removed.
template <class Real, class Index>
void factor_rowfile_compress(Index *row_start, const int32_t *row_len, int32_t *index,
                             Index *used_end, Real *value);
// Removes the pending entries of pivoted rows from column c, and the row x
// when x >= 0; with release set an empty column frees its block.
template <class Index>
void factor_colfile_purge_column(int32_t c, int32_t x, const int32_t *col_len, int32_t *pending,
                                 Index *col_start, int32_t *index, const int32_t *row_pivoted,
                                 int32_t release);
template <class Index>
void factor_colfile_purge_all(int32_t ncols, const int32_t *col_len, int32_t *pending,
                              Index *col_start, int32_t *index, const int32_t *row_pivoted);

// Drops from every changed row (flag cleared) that is unpivoted and has
// entries the entries of columns that are neither pivoted nor of positive
// length, the largest entry kept first; a dropped structural entry above
// 1e-10 raises the row's range measure (row_range_max, the factor record's)
// to |(ub - lb) x value|. A row left empty frees its owner word. When a row
// was flagged the row queue (none allowed) is rebuilt from the row lengths,
// pivoted rows excluded and parked rows parked.
template <class Real, class Index>
void factor_rowfile_drop_columns(ZLVLP *lp, Real *row_range_max, const int32_t *col_list,
                                 int32_t col_capacity, int32_t pivot_count, Index *row_start,
                                 int32_t *row_len, int32_t *index, Real *value,
                                 const int32_t *col_len, const int32_t *row_pivoted,
                                 const int32_t *col_pivoted, const int32_t *parked,
                                 CountQueue *row_queue, int32_t *row_changed, DetClock *clock);

// The independent-column search up to three times with widening admission:
// appends candidates covering rows not yet covered to out (from *out_count
// on) and removes them from the candidate list. Marking mode 0 uses
// covered-row marks (allocated when none are given), mode 1 clears the
// rows-to-cover entries; all marks are restored on success. 0, 1001, 1003
// or 25.
int factor_independent_passes(ZLVENV *env, ZLVLP *lp, int32_t *out, int32_t *out_count,
                              int64_t *work_out, int32_t *cand, double f, double tol,
                              int32_t *cand_count, const int32_t *chosen, int32_t chosen_count,
                              const double *w_row, const double *w_var, int32_t *covered,
                              int32_t *to_cover, const int32_t *parked, int32_t mode,
                              int32_t max_choose, CandidateRowFile *file, uint64_t tick_limit);
// Shapes the starting list before a basis-selection factorisation (the
// starting list needs room for m + its count, the candidate list for the
// starting list appended). 0, 25, 1001 or a status of the passes.
int factor_preselect_candidates(ZLVENV *env, ZLVLP *lp, int32_t *start_count, int32_t *start,
                                int32_t *cand_count, int32_t *cand, double t, double tol,
                                const double *w_row, const double *w_var, int32_t *to_cover,
                                int32_t *parked, int32_t row_marked, CandidateRowFile *file,
                                uint64_t tick_limit);

// The column file of the active submatrix (patterns only): an owner word
// before each block; a block holds len + pending entries (pending: rows
// already pivoted, removed lazily; none allowed).
template <class Index>
struct FactorColumnFile {
  Index *start;      // [columns], -1 without storage
  int32_t *len;      // [columns]
  int32_t *pending;  // [columns] or none
  int32_t *index;    // [capacity + 1]
  Index used_end;
  Index capacity;
  double *sizing;    // the problem's column-file sizing factor
};
// One pivot step (p, q) after the pivot row was taken out: the pivot row's
// columns other than q carry marks[] = 1 and their unscaled values in
// piv_val[], its entries lie in [*piv_first, *piv_end). Column q leaves the
// column file; every other row of it gets its multiplier -recip x a_iq
// written downward at the eta top, is updated by the pivot row (entries
// below 1e-13 dropped, fill appended, moving rows or columns that lack
// room), and keeps its largest entry first. The growth measure goes to
// col_growth[col_list[q]]. Hidden parameter 1156 chooses how a row finds
// room for more than one fill. 0, 9009 when an element passes the limit
// (elem_limit > 0), 1001 when a file cannot be made large enough.
template <class Real, class Index>
int factor_eliminate_pivot(ZLVENV *env, ZLVLP *lp, int32_t p, int32_t q, const int32_t *col_list,
                           FactorColumnFile<Index> *cf, Real recip, double elem_limit,
                           double growth_tol, Index *row_start, int32_t *row_len,
                           int32_t **row_index, Real **row_value, Index *row_used,
                           Index *eta_begin, int32_t step, int32_t **eta_index, Real **eta_value,
                           Index *eta_top, Index *row_capacity, int32_t *marks,
                           const Real *piv_val, int64_t *nz1, int64_t *nz2, double *len_acc,
                           int32_t piv_len, Index *piv_first, Index *piv_end,
                           int32_t *work_list, double *row_sizing, int32_t *row_changed,
                           double *col_growth, const int32_t *row_pivoted);

// Row-wise copy of the L multipliers: row i lists (step, multiplier) for
// the steps whose L column has an entry in row i, steps increasing.
template <class Real>
struct LRowCopyT {
  int32_t steps;         // pivot steps copied
  int64_t used_end;
  int64_t capacity;
  int64_t total;         // multipliers stored
  int64_t *row_start;    // [m]
  int32_t *row_len;      // [m]
  int32_t *row_cap;      // [m] reserved slots
  int32_t *step_index;   // [capacity]
  Real *mult;            // [capacity]
  int32_t m;
};
// New copy with all counts zero; 0 or 1001.
template <class Real>
int factor_lrows_create(ZLVENV *env, int32_t m, LRowCopyT<Real> **out);
template <class Real>
void factor_lrows_free(ZLVENV *env, LRowCopyT<Real> **copy);
// Appends the L columns of steps [steps, k): step j has col_len[pivot_col[j]]
// - 1 multipliers at eta_begin[j] of eta_index/eta_value. 0 or 1001 (the
// copy must not be used again).
template <class Real, class Index>
int factor_lrows_append(ZLVENV *env, LRowCopyT<Real> *copy, int32_t k, const int32_t *pivot_col,
                        const int32_t *col_len, const Index *eta_begin, const int32_t *eta_index,
                        const Real *eta_value);

// ---- Basis-selection factorisation: candidate intake and insertion ---------

// Removes row r's entries of columns whose length is not positive (column
// keep, or -1, stays), keeping the largest entry first, when the row's
// changed flag is set (the flag is then cleared; otherwise nothing
// happens). A row left empty frees its owner word; the row queue (none
// allowed) follows the new length unless the row is parked there. *pos
// (none allowed) gets the offset of column keep in the row, -1 when absent.
template <class Real, class Index>
void factor_purge_row(int32_t r, int32_t keep, int32_t *pos, Index *row_start, int32_t *row_len,
                      int32_t *index, Real *value, const int32_t *col_len, CountQueue *row_queue,
                      int32_t *row_changed, DetClock *clock);

// The state of the basis-selection elimination that the column removal,
// intake and insertion share. The head points these at its own arrays and
// at the factor record's (row file, eta area, steps, heap); per-column
// arrays have room for col_capacity columns, per-row arrays for m rows,
// eta_begin for k + 1 steps.
template <class Real, class Index>
struct FactorSelectState {
  // Active columns: the LP variable of each position and its pivoted mark
  // (1 once it was a pivot column), the column file and its count queue.
  int32_t col_capacity = 0;
  int32_t ncols = 0;
  int32_t *col_list = nullptr;
  int32_t *col_pivoted = nullptr;
  FactorColumnFile<Index> cf{};
  CountQueue *col_queue = nullptr;
  // Row file (values; owner word before each row, largest entry first)
  // with the eta area at the top of the same arrays, and the row queue.
  Index *row_start = nullptr;
  int32_t *row_len = nullptr;
  int32_t *row_index = nullptr;
  Real *row_value = nullptr;
  Index row_used = 0;
  Index row_capacity = 0;
  double *row_sizing = nullptr;
  CountQueue *row_queue = nullptr;
  int32_t *row_pivoted = nullptr;
  int32_t *row_changed = nullptr;
  const int32_t *parked = nullptr;  // none allowed
  // Pivot steps done: step j pivoted row row_of_step[j] and position
  // pos_of_step[j] with reciprocal pivot recip[j]; its L column holds
  // cf.len[pos_of_step[j]] - 1 (row, multiplier) pairs from eta_begin[j]
  // upward. eta_top is the lowest eta slot in use.
  int32_t k = 0;
  const int32_t *row_of_step = nullptr;
  int32_t *pos_of_step = nullptr;  // renumbered with the columns
  const Real *recip = nullptr;
  Index *eta_begin = nullptr;
  Index eta_top = 0;
  IntHeap *heap = nullptr;  // room for k steps; none: the sweeps only
  // Entries of the LP columns taken in and the fill beyond them.
  int64_t kept = 0;
  int64_t fill = 0;
  Real *row_range_max = nullptr;  // none allowed
  Index *basis_nnz = nullptr;     // none allowed: both get the kept count
  Index *basis_nnz_at_refactor = nullptr;
};

// Removes every active column that is neither pivoted nor has entries
// left: drops their entries from the changed rows (with the range measure)
// and from the pivoted rows' stored parts, frees their column blocks,
// renumbers the remaining columns (row-file positions and owner words
// follow), rebuilds the column queue, takes their LP lengths off the kept
// count and gives the fill count the difference between those lengths and
// the entries removed. 0, 1001 or 1003 (a queue too small for its lines).
template <class Real, class Index>
int factor_drop_empty_columns(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st);

// Transforms the candidates (in list order, until limit columns are
// accepted) by the pivot steps done, accepts those with a significant part
// in the unpivoted rows (tolerances: row score s, pivot d, weak entries w
// halved per candidate; relaxed drops the weak and 1e12 tests; need_low
// asks for an entry in a row scored below s) and appends them as active
// columns, their entries joining the row and column files; passes repeat
// until one accepts nothing. The candidate list keeps the candidates not
// examined. row_filter (none allowed) restricts the columns to its
// nonzero rows. 0, 1001 or 1003.
template <class Real, class Index>
int factor_insert_candidates(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st,
                             int32_t *cand, int32_t *cand_count, double s, double d, double w,
                             const double *w_row, const int32_t *row_filter, int32_t need_low,
                             int32_t *inserted, int32_t limit, int32_t relaxed);

// Brings candidate columns into the active submatrix when the elimination
// runs out of pivots: the independent-column search (then its three
// passes), with row_directed the rows of L^-1 times the candidates for the
// unpivoted rows by increasing score, then the candidates in list order;
// at most allowance columns, and the active columns stay within 1.5 m
// (2.5 m when wide). With a restart flag a large choice is put straight
// into the column list and *restart set. 0, 1001 or 1003.
template <class Real, class Index>
int factor_intake_candidates(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st,
                             int32_t *cand_count, int32_t *cand, double s, double d, double w,
                             const double *w_row, const double *w_var, const int32_t *row_filter,
                             int32_t need_low, int32_t row_directed, LRowCopyT<Real> *lrows,
                             int32_t *inserted, int32_t allowance, int32_t *restart, int32_t wide,
                             CandidateRowFile *file);

// ============================================================================
// End of section "lu-b".
// ============================================================================
