// Indicator presolve and reformulation: the indicator constraints of the
// general-constraint block turned into the single-column entries of the
// problem's indicator set, with defining rows and columns, split binaries
// and optional big-M rows; the presolve that simplifies them first; and
// read-only queries on the block's indicator constraints.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct GconstrBlock;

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
