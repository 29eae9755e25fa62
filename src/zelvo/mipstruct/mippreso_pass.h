// Integer reductions of the mixed-integer presolve that the driver calls
// as passes: bound strengthening and coefficient reduction on rows, dual
// reductions through singleton columns, and the special ordered sets
// (their reductions, upkeep and transfer to the presolved problem).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;
struct TimerRecord;
struct SosData;

// ---- Rows (mippreso_rows.cpp) -----------------------------------------------
// Bounds implied by single rows, with an exact integral bound for the one
// continuous column of an integral row; every proposal goes through the
// engine's bound tightening. Works on lp->presolve; progress is handed to
// the progress printer. 0, 1117, 1001 or a service's status.
int mippreso_strengthen_bounds(ZLVENV *env, ZLVLP *lp, TimerRecord *progress);
// Empty domains give 1117; columns whose bounds met are fixed. 0, 1117 or a
// fixing service's status.
int mippreso_check_column_bounds(ZLVENV *env, PresolveState *ps);
// Shrinks coefficients of integer columns beyond the slack of 'L' and 'G'
// rows, moving the right-hand side so the row's integer points stay.
void mippreso_reduce_coefficients(PresolveState *ps, DetClock *clock);

// ---- Binary knapsack rows (mippreso_subsum.cpp) --------------------------------
// Rows of binary columns only ('L' and 'G'; equality rows are left alone):
// the capacity drops to the largest subset sum that fits and each weight
// rises as far as the others allow, so every binary point stays on its
// side of the row. Rows needing 10,000 sums or more are left as they are.
// 0 or 1001.
int mippreso_binary_row_pass(ZLVENV *env, PresolveState *ps);

// ---- Singleton columns (mippreso_cols.cpp) -------------------------------------
// Fixes at their upper bounds the singleton columns of inequality rows that
// the objective prefers and the row leaves room for (or needs). Works on
// lp->presolve. 0, 1001 or a fixing service's status.
int mippreso_fix_dominated_singletons(ZLVENV *env, ZLVLP *lp);
// Proposes (u, u) to the bound tightening, records the fixing and removes
// column j at its upper bound; the first nonzero status.
int mippreso_fix_column_at_upper(ZLVENV *env, PresolveState *ps, int32_t row, int32_t j);
// Bounds from the stepwise dual values that singleton columns give their
// rows. *counter: -1 when the pass does not apply, else the bounds changed.
// Leaves the row activities altered; the caller recomputes them. 0 or 1001.
int mippreso_dual_bounds_from_singletons(ZLVENV *env, PresolveState *ps, int32_t *counter);

// ---- Switched rows (mippreso_disagg.cpp) ----------------------------------------
// Rows of more than 2 and at most limit entries that one binary switches
// between forcing the others to a bound and being redundant get a
// two-entry row per other column; the source row goes when those rows
// hold all it says. cost_test: z's cost must outweigh the others';
// both_sides: z must also free the row at its other value; dual_mode: lock-
// based column choice with equality rows; all_rows: every row even under
// change tracking. 0, 1001 or a service's status.
int mippreso_disaggregate_switched_rows(ZLVENV *env, PresolveState *ps, int32_t limit,
                                        int cost_test, int both_sides, int dual_mode,
                                        int all_rows);

// ---- Special ordered sets (mippreso_sos.cpp) ------------------------------------
// The state's set list is ps->sos_copy (a SosData) with ps->sos_map of
// ps->num_sos entries (current set number of each set of the problem, -1
// once gone).
//
// Reductions of the sets: contradictions (1117), zero fixings, sets made
// redundant, sets enforced by an equality row turned into binaries, rows
// the sets make redundant or infeasible, three-member type-2 sets shortened,
// and the compaction of the list. 0, 1001, 1117 or a service's status.
int mippreso_sos_redundant(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// Analysis of one set through its rows. row_counts (per row, 0 on entry and
// exit), row_list (room for every row) and col_scratch (per column, 1e20 on
// entry and exit) are the caller's work arrays; *fixed grows by the
// members fixed at zero. Status.
int mippreso_sos_analyze(ZLVENV *env, PresolveState *ps, int32_t set, int32_t *row_counts,
                         int32_t *row_list, double *col_scratch, int32_t *fixed);
// Gives the state its own copy of the problem's sets (replacing any it
// holds), numbered as the problem numbers them, and flags their members in
// the state's column flags. Nothing for a null or empty source. 0 or 1001
// (the state then holds no sets).
int mippreso_copy_sos(ZLVENV *env, PresolveState *ps, const SosData *src);
// Marks the members of live sets in col_flags (0x200 member, 0x400 may be
// positive, 0x800 may be negative) and retires sets too short to bind
// ('k'). Nothing without a set list.
void mippreso_flag_sos_columns(PresolveState *ps, int32_t *col_flags, DetClock *clock);
// Drops members fixed at zero and sets that no longer bind, renumbers the
// sets (delete_flags, one per set: -1 removed, 0 kept) and adds the sets
// removed to *removed (retired 'k' sets are not counted).
void mippreso_compact_sos(ZLVENV *env, PresolveState *ps, int32_t *delete_flags, int32_t *removed);
// Copies the surviving sets (from original->presolve) and the priority
// order of original into presolved, through col_map (per original column
// the presolved index, negative when removed). 0, 1001 or the copy's
// status after its error line.
int mippreso_transfer_sos_order(ZLVENV *env, ZLVLP *original, ZLVLP *presolved,
                                const int32_t *col_map);

// ---- Binary terms of a quadratic objective (mippreso_binqp.cpp) --------------
// Squares of binary columns moved into the linear objective (x x = x), over
// the changed columns in change-list mode, else all.
void mippreso_binary_squares(ZLVLP *lp, PresolveState *ps, DetClock *clock);
// Products with a binary factor whose quadratic partners are bounded become
// product columns z = x_k x_p (cost q, a product record each) with two
// envelope rows on the side the objective pushes z; binary squares move to
// the linear objective. 0, 1001 or a service's status.
int mippreso_linearize_binary_products(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
