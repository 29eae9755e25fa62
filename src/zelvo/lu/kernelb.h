// Kernel B internals shared with its tests: list preparation and the
// rectangular elimination that decides which work columns take a pivot.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct LpData;
struct Allocator;
template <class Real, class Index>
struct LuFactorT;

// Offers further work columns to an elimination that has no acceptable
// pivot left: appends at most `room` variables to `out` and sets *count
// (0: none). row_done flags the rows that have a pivot, map[0..ncols) are
// the work columns, nnz the entries of the work columns plus the fill so
// far. May set *stop (when stop is not null) to ask for a fresh run over
// the enlarged list. 0 or a status that ends the elimination.
struct FactorBOffer {
  int (*offer)(void *ctx, const int32_t *row_done, const int32_t *map, int32_t ncols,
               int32_t rank, int64_t nnz, int32_t room, int32_t *out, int32_t *count,
               int32_t *stop) = nullptr;
  // May be null. Hands out at most `limit` further columns of the list held
  // back from the start (all of them when they fit, otherwise chosen by
  // the triangular selection), into `out` with their number in *count; asked while the elimination still has
  // pivots but few work columns left in play. 0 or a status.
  int (*feed)(void *ctx, int32_t limit, int32_t *out, int32_t *count) = nullptr;
  // May be null (feed serves then). The same hand-out, told the work
  // columns and the basis entries plus fill so far; sets *stop (when not
  // null) when the columns or entries handed out are many, so that a fresh
  // run orders them better.
  int (*take)(void *ctx, int32_t limit, int32_t ncols, int64_t nnz, int32_t *out,
              int32_t *count, int32_t *stop) = nullptr;
  // May be null: the number of entries still held back; 0 skips the step.
  int32_t (*pending)(void *ctx) = nullptr;
  // May be null. Before each call of `offer` the elimination sets *units
  // to 0; the offer writes there how many of the columns it hands out,
  // from the first on, are unit columns (one entry, in a row without a
  // pivot). Each is pivoted at once on its row, with neither L nor U
  // entries, before the other columns are brought in.
  int32_t *units = nullptr;
  // May be null. Set to 0 before each call of `offer`; the offer sets it to
  // 1 when the columns it hands out are all entries held back from the
  // basis list: the elimination then goes on with the same pass.
  int32_t *held_back = nullptr;
  // May be null. Set before each call of `offer` to the number of work
  // columns before the empty and dependent ones were dropped for it: the
  // limit of the further columns after a unit repair is taken from it.
  int32_t *ncols_undropped = nullptr;
  void *ctx = nullptr;
};
// Null in normal use. Tests set it to stand in for every kernel run of
// factor_b_factorize: it gets the run's stop flag (null on the run that
// may not ask for another) and its result is handled as the kernel's.
extern int (*factor_b_kernel_hook)(ZLVLP *lp, int32_t *stop);

struct CandidateRowFile;

// Prepares the lists for kernel B. Normal mode thins a long basis list:
// with more than 1.2 m entries, the entries whose variable weight is below
// `floor` move to list 3; when fewer than m then remain, list 3 gives back
// its entries of largest weight until there are m; when more than 1.2 m
// remain, the entries of smallest weight move to list 3 until 1.2 m
// remain. Entries keep their order in both lists. List 3 needs room for
// the basis count at entry. Wide mode is factor_b_prepare_wide on `file`
// with the tick limit (an absolute count of `clock`, all ones for none).
// 0, 1001, 1003 (weights, lists or, in wide mode, held flags missing) or 25.
int factor_b_prepare_lists(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                           int32_t *list3_count, int32_t *list3, double floor, double tol,
                           const double *w_row, const double *w_var, const int32_t *row_mask,
                           int32_t *held, int32_t wide, CandidateRowFile *file,
                           uint64_t tick_limit, DetClock *clock);

// Wide mode's preparation: when the row weights of the rows taking part
// (row mask nonzero, or all) spread by more than 0.2 of the largest, up to
// m / 100 of the heaviest rows get their held flag; then a triangular
// choice over the rows (held rows count as covered) among the entries of
// the basis list makes the new basis list, in the order chosen, and the
// entries not chosen are appended to list 3 in their order. Nothing chosen
// leaves both lists as they are. The choice runs on `file` (its candidate
// set is left as the basis list minus the chosen columns), or on a file of
// its own when `file` is null, under the tick limit. 0, 1001 or 25.
int factor_b_prepare_wide(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                          int32_t *list3_count, int32_t *list3, double tol, const double *w_row,
                          const double *w_var, const int32_t *row_mask, int32_t *held,
                          CandidateRowFile *file, uint64_t tick_limit, DetClock *clock);

// Eliminates the work columns (variables map[0..ncols)) against the rows
// that take part (row mask nonzero, or all). Two singleton phases come
// first, column singletons then row singletons when ncols >= m, else the
// reverse: each works its list of lines of count 1 in order (lines join as
// their counts fall to 1) and takes an entry only when |a| > max(u * amax,
// tol), amax the largest competing singleton entry; a column singleton goes
// to the variable of largest weight in its row, a row singleton to the row
// of smallest weight in its column. Then column and row singletons left
// over, chosen by variable and row weight, and Markowitz pivoting with
// the threshold test |a| >= u * (largest of its row), |a| >= tol, over
// count queues; lines without an acceptable entry are parked. Held rows
// (may be null) are not pivot rows until no other pivot is left. On return
// row_done and col_done flag the pivoted rows (and the rows outside the
// mask) and columns; steps_row / steps_col (may be null, room for the
// rank) list the pivots in order. With a tick limit (an absolute count of
// `clock`; all ones for none) the work so far, projected over the pivots
// still to come, is tested after each singleton phase and before every
// pivot search. Once the active entries pass dense_threshold x (the pass
// counter: the rows left at the start, one less per pass, a pass without a
// pivot included) x (columns left), with more than 100 rows left and more than a
// twentieth of those the loop began with, the rest goes to the dense
// kernel (not with a row mask); what it leaves is
// dependent. With hidden parameter 1137 at 1 the termination check is
// polled once per pass. 0, 25, 1001, 9000 (no memory for the dense block),
// or a termination code. Kept for measuring the elimination alone: the
// factorising paths run factor_b_eliminate_files.
template <class Real>
int factor_b_eliminate_columns(ZLVENV *env, const LpData *d, int32_t ncols, const int32_t *map,
                               const int32_t *row_mask, const int32_t *held, double u,
                               double tol, const double *w_row, const double *w_var,
                               int32_t *row_done, int32_t *col_done, int32_t *steps_row,
                               int32_t *steps_col, int32_t *rank, DetClock *clock,
                               uint64_t tick_limit = ~uint64_t{0},
                               double dense_threshold = 0.5);

// What an elimination into a factor record reports besides the record.
struct FactorBElimInfo {
  int64_t basis_nnz = 0;     // entries of the work columns loaded and added, less
                             // those of the columns that left
  int64_t fill = 0;          // entries created by the elimination, less those
                             // that left with dropped columns
  int32_t compressions = 0;  // row-file compressions
  int32_t growths = 0;       // row-file growths
  // 1 when the column-singleton phase ran first (at least as many work
  // columns as rows), and the rank after each singleton phase.
  int32_t singleton_order = 1;
  int32_t after_col_singletons = 0, after_row_singletons = 0;
};

// Kernel B's elimination working in the factor record's files (the
// growing form with an offer, the fixed one without). The growing form:
// map has room for cap work columns, of which *ncols are given; col_done
// has cap entries. When no acceptable pivot is left (or the dense kernel
// has taken the rest), the columns without a pivot leave (dependent), the
// empty ones are dropped and the rest renumbered (map, col_done, the
// steps' columns and their U entries follow), and `offer` is asked for
// more columns; their entries are brought up to date through the L
// columns of the steps so far (their entries in pivoted rows become U
// entries of those steps) and the elimination goes on. Held rows are
// released when nothing is offered. While pivots remain but the work
// columns in play fall below a fifth of those at the last addition,
// `feed` (when given) hands out more of the held-back list: at least 100
// columns (1000 in wide mode), as room allows. On return map[0..*ncols)
// are the work columns left: the pivoted ones (col_done set) and, when
// every row has a pivot, any not needed. With *stop set by the offer the
// call ends at once with 0. The row file is the
// record's pair u_row_position / u_row_value, sized (entries + m) x the
// record's row-file multiplier (9023 when that leaves the 64-bit range or
// the variant's count type; the arrays are reused when large enough): each
// row a header slot (row number, -1 when empty) and its entries, free slots
// -1. The L columns grow downward from its top; when they would meet the
// rows, the rows are compressed, then both arrays grown to 1.3 x their
// capacity plus the shortfall (the multiplier is scaled by new / (old +
// 1)), else 1001. The column file (patterns only) is sized from the active
// entries after the singleton phases times the column-file multiplier.
// On return, for the rank steps t: row_of_slot[t] the pivot row,
// position_of_step[t] its work column, pivot_scale[t] 1 / pivot and the
// L column [l_col_begin[t], l_col_end[t]) of l_index / l_value (the row
// file's arrays); per row i, u_row_begin[i], u_row_end[i] and
// u_row_count[i] give its entries in the row file: for a pivoted row its U
// row (work column, entry / pivot), for the others their remaining active
// entries. row_file_end is the L end, row_file_fill the row end, l_total
// the L entries. The record is not a finished factor (valid stays 0).
template <class Real, class Index>
int factor_b_eliminate_files(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d,
                             int32_t cap, int32_t *ncols, int32_t *map, const int32_t *row_mask,
                             const int32_t *held, double u, double tol, const double *w_row,
                             const double *w_var, int32_t *row_done, int32_t *col_done,
                             int32_t *rank, DetClock *clock, double growth_limit,
                             double *growth, const FactorBOffer *offer, int32_t *stop,
                             uint64_t tick_limit, int32_t wide, FactorBElimInfo *info);

// Appends step `step` to what factor_b_eliminate_files left: row `row`
// pivots on unit work column `col` with coefficient coef (no L, no U).
template <class Real, class Index>
void factor_b_unit_step(LuFactorT<Real, Index> *f, int32_t step, int32_t row, int32_t col,
                        double coef);

// Finishes the factor of a square basis from what factor_b_eliminate_files
// (and factor_b_unit_step) left for its m steps: pos_of[j] is the basis
// position of work column j (-1 outside the basis; entries of such columns
// leave the U rows). Tests the pivot ratio against the threshold u (9009),
// then lays out U by rows in pivot order and by columns, the large-fill
// flag (fill >= 0.3 x nnz; else the row-wise L copy), the eta file and the
// inverse maps, and marks the record valid. nnz is the entries of the basis
// columns; a negative fill stands for the factor's entries (L, U and the
// diagonal) beyond them. 0, 1001, 1003, 9009, 9023.
template <class Real, class Index>
int factor_b_finish_files(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz,
                          const int32_t *pos_of, int64_t fill, double u, DetClock *clock);

// Factorises the m variables of `basis` (simplex numbering) by kernel B's
// elimination into the factor record, in the layout kernel A leaves: L
// columns at the top of the row file, U by rows and by columns, the
// row-wise L copy unless the fill is large. row_done / col_done ([m]
// each) flag the rows and positions that took a pivot. Returns 0, 1001,
// 1256 (rank below m; the record is left invalid), 9009 (pivot ratio too
// large for the threshold u, or an updated entry above a positive growth
// limit), 9023, or 25 when the projected work passes the tick limit.
template <class Real, class Index>
int factor_b_factor_basis(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d,
                          const int32_t *basis, double u, double tol, double growth_limit,
                          const double *w_row,
                          const double *w_var, int32_t *row_done, int32_t *col_done,
                          int32_t *rank, DetClock *clock, uint64_t tick_limit = ~uint64_t{0});
