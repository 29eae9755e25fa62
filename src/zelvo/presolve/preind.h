// Indicator presolve and reformulation: the indicator constraints of the
// general-constraint block turned into the single-column entries of the
// problem's indicator set, with defining rows and columns, split binaries
// and optional big-M rows; the presolve that simplifies them first; and
// read-only queries on the block's indicator constraints.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct GconstrBlock;
struct GcIndicatorRecord;
struct DetClock;

// ---- queries on the block's indicator constraints (i is not checked) ----
int32_t preind_indicator_count(const GconstrBlock *blk);
double preind_indicator_rhs(const GconstrBlock *blk, int32_t i);
int preind_indicator_sense(const GconstrBlock *blk, int32_t i);
int32_t preind_indicator_column(const GconstrBlock *blk, int32_t i);
int preind_indicator_type(const GconstrBlock *blk, int32_t i);
double preind_indicator_tolerance(const GconstrBlock *blk, int32_t i);
int preind_indicator_complemented(const GconstrBlock *blk, int32_t i);
// Per-constraint arrays: signed types (negated when complemented),
// indicator columns, right-hand sides, senses and tolerances; work, when
// given, grows by 6 times the count.
void preind_indicator_arrays(const GconstrBlock *blk, int32_t *signed_types, int32_t *columns,
                             double *rhs, char *senses, double *tolerances, int64_t *work);
// Linear parts row-wise: begins of count + 1 entries, then the terms. The
// arrays are the caller's, also after a failure (1001).
int preind_indicator_rows(ZLVENV *env, const GconstrBlock *blk, int32_t *count,
                          int64_t **begins, int32_t **indices, double **values);
// The column-wise transpose over n columns (row index = constraint index).
int preind_indicator_columns(ZLVENV *env, const GconstrBlock *blk, int32_t n, int64_t **starts,
                             int32_t **counts, int32_t **rows, double **values);

// ---- reformulation --------------------------------------------------------
// Runs the indicator presolve (when switched on and dual reductions are
// allowed) and then the reformulation; 0 at once without indicator
// constraints. masks: the two 64-bit reduction words; row_flags: null or
// one int per row, rows to leave out of the lock counts.
int preutil_indicator_presolve_entry(ZLVENV *env, ZLVLP *lp, const int64_t masks[2],
                                     const int32_t *row_flags);
// Rebuilds the problem's indicator set from the block's indicator
// constraints; dirs: null (each constraint's type) or one direction word
// per constraint. Rows, columns and reformulation records are added.
int preind_reformulate(ZLVENV *env, ZLVLP *lp, const int32_t *dirs);
// One implication: z at its active value implies form sense b. With
// record_only the set entry is made whatever z's bounds.
int preind_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t z, int complemented, int32_t n,
                         const int32_t *ind, const double *val, char sense, double lbz,
                         double ubz, double b, int record_only, const char *name);
// Gives the form the single column *s: a row a.x - sigma s = 0 and the
// column; *s is written also on failure.
int preind_define_column(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind,
                         const double *val, const char *name, int32_t *s, double sigma);

// ---- presolve -----------------------------------------------------------------
// Simplifies the block's indicator constraints in place; dirs receives the
// directions still to formulate per constraint.
int preind_presolve(ZLVENV *env, ZLVLP *lp, const int64_t masks[2], int32_t *dirs,
                    const int32_t *row_flags);
// Adds delta (+1 or -1) to the up and down lock counts of the form's
// columns for the given directions (bit 1 forward, bit 2 reverse) of an
// indicator constraint whose form has the given sense; the work goes to
// clock.
void preind_direction_locks(const GcIndicatorRecord *r, int32_t dirs, char sense, int64_t *up,
                            int64_t *down, int delta, DetClock *clock);
// One unnamed row over the binaries z and y (z at zval forces y to yval for
// sense 'G'; 'L' the converse, 'E' both).
int preind_add_binary_implication_row(ZLVENV *env, ZLVLP *lp, int32_t z, char sense, int32_t y,
                                      double zval, double yval);
