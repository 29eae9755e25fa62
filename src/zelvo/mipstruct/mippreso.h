// The mixed-integer presolve driver: its stages, rounds and stall rules,
// the lazy-constraint restrictions applied before it, the bookkeeping
// operations the integer passes share, the small reductions the driver runs
// itself, and the completion of a problem that presolve solved.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mippreso.h"

struct PresolveState;
struct DetClock;

// ---- Driver (mippreso.cpp) ----------------------------------------------------
// Presolves a mixed-integer problem and leaves its presolve state, with the
// presolved problem, attached to lp. mode 0 full presolve, 1 the same with
// the state built in mode 1, 2 the state built and finished without
// reductions. aux (may be null): a working problem prepared for lp
// (preutil_prepare_working), which the state is made from as it is.
// fraction (may be null): below 1, the closing symmetry
// aggregation runs only if at most that fraction of the columns went; set
// to 1 once it ran. 0, 1001, 1070, 1101, 1106, 1117, 1118, 1123, 1124, a
// pass's status, or -5002 after the non-convexity message was printed.
int mippreso_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction);
// The same with the caller's display value of internal parameter 1043: when
// display is not negative and ZLV_PARAM_MIPDISPLAY is at least 1, the
// presolve messages follow it for the call (the MIP optimiser passes the
// user's value it silenced; -1 keeps the current one).
int mippreso_presolve_ex(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction,
                         int32_t display);
// Stall test against a snapshot: 0 with *counter reset when rows, columns or
// the further change counters moved; 1 when nothing moved at all; else the
// counter grows and 1 comes back once it exceeds limit.
int mippreso_check_stall(const PresolveState *ps, int32_t rows, int32_t cols, int64_t changes,
                         int64_t bounds, int64_t coefs, int32_t limit, int32_t *counter);
// 1 when substitutions or bound improvements grew past the snapshot, or rows,
// columns or the further change counters moved; a snapshot with
// substitutions -1 always shows progress.
int mippreso_has_progress(const PresolveState *ps, int32_t rows, int32_t cols, int64_t changes,
                          int64_t bounds, int64_t substitutions);
// Sum of the three further change counters of the state.
int64_t mippreso_change_count(const PresolveState *ps);

// ---- Lazy-constraint restrictions (mippreso_lazy.cpp) -------------------------------
// Lowers ZLV_PARAM_REDUCE (dual half dropped) and ZLV_PARAM_PREREFORM (bit 0
// cleared) on env when lazy constraints, a lazy-constraint callback, a
// usable Benders partition or a generic callback with the candidate (or the
// 128) context could see constraints presolve cannot; reduce and prereform
// are the caller's current values. Prints the log lines when one of them is
// present and something was lowered.
void mippreso_lazyrestrict(ZLVENV *env, ZLVLP *lp, int reduce, int prereform);
// Reads both settings from env into *save, then restricts them as above.
void mippreso_lazyrestrict_save(ZLVENV *env, ZLVLP *lp, MipPresoLazySave *save);
// Puts the saved settings back on env (nothing for an unfilled record) and
// clears the record, so a second call does nothing.
void mippreso_lazyrestore(ZLVENV *env, MipPresoLazySave *save);

// ---- Bookkeeping (mippreso.cpp) ---------------------------------------------------
// Per-row count of active entries on columns of a type other than 'C' and
// 'c', over rows with a positive count.
void mippreso_count_row_integers(PresolveState *ps, DetClock *clock);
// Fixes column j at 0 and removes it; 0 for a column already gone, else
// the status of the fixing and the removal.
int mippreso_fix_at_zero(ZLVENV *env, PresolveState *ps, int32_t j);
// Records row and column (either may be -1) as changed in the current
// tracking phase, each once; nothing with tracking off.
void mippreso_track_change(PresolveState *ps, int32_t row, int32_t col);
// Writes value into the column-wise entry (row, col) and records both as
// changed. A column of more than 100 entries, or any once *rebuild is set,
// is not searched: *rebuild is set and the caller rebuilds the column-wise
// copy from the rows at the end.
void mippreso_set_column_coefficient(PresolveState *ps, int32_t row, int32_t col,
                                     int32_t *rebuild, DetClock *clock, double value);

// ---- Driver reductions (mippreso_reduce.cpp) ------------------------------------
// 'I' columns with bounds exactly 0 and 1 become 'B'.
void mippreso_detect_binaries(PresolveState *ps, DetClock *clock);
// Bounds rounded onto the column lattices, then checked: 0, 1117 or a bound
// operation's status.
int mippreso_round_to_lattice(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// All-integer rows divided by the gcd of their coefficients, right-hand
// sides rounded; an equality with a fractional result gives 1117.
int mippreso_gcd_rows(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// Rows over singleton integer columns with one common coefficient solved
// greedily by cost and their columns fixed. 0, 1001 or a fixing's status.
int mippreso_singleton_knapsack(ZLVENV *env, PresolveState *ps);
// Columns whose domain is two lattice points become binaries x = l + s y.
int mippreso_lattice_to_binary(ZLVENV *env, PresolveState *ps);
// Bounds of non-binary columns tightened to the bounds their rows imply.
void mippreso_implied_bounds(PresolveState *ps, DetClock *clock);
// Columns of a concave quadratic objective in no row become binaries.
int mippreso_concave_to_binary(ZLVENV *env, PresolveState *ps);
// Data within 1e-10 of a multiple of 1/300 is snapped onto it.
void mippreso_snap_300(PresolveState *ps, DetClock *clock);

// ---- Completion of a problem solved in presolve (mippreso_finish.cpp) ------
// Carries the result of the solve of the presolved problem (or, when
// presolve removed everything, the point rebuilt from the reductions) to
// lp's MIP records. 0, 1001, 1117 or a service's status.
int mippreso_finish_presolved_mip(ZLVENV *env, ZLVLP *lp);
