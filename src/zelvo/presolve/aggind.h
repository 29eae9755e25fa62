// Aggregation of indicator binaries on the single-column entries of the
// problem's indicator set: a binary that a two-term row ties to another
// binary is replaced in the entries by that binary (a linking row keeps it
// in the model), and the entries of one binary are combined into one row
// that holds whatever its value.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Row-wise copy of the problem's matrix over its working columns. Each row
// keeps an end of its own: the substitution shortens rows in place, and an
// end shared with the next row's start would pull the removed entries into
// that row.
struct RowCopy {
  int64_t *beg;   // rows + 1
  int64_t *end;   // per row: the end of its live entries
  int32_t *ind;
  double *val;
  int32_t rows;
};

RowCopy *preind_rowcopy_alloc(ZLVENV *env, int32_t rows, int64_t nonzeros, int *status);
void preind_rowcopy_fill(ZLVENV *env, RowCopy *copy, ZLVLP *lp);
void preind_rowcopy_free(ZLVENV *env, RowCopy **copy);

// The substitution stage; failures (memory, change cache) end it silently.
void aggind_aggregate(ZLVENV *env, ZLVLP *lp);
// The group stage: 0, 1001 or the status of the first row that cannot be
// added.
int aggind_group_stage(ZLVENV *env, ZLVLP *lp);
