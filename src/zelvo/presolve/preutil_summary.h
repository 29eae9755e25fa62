// The presolve summary and the building of the presolved problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;

// Prints the summary lines, builds the presolved problem unless presolve
// removed everything, and frees a state that achieved nothing.
int preutil_summary(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// Renumbers the surviving rows and columns (row_code and col_code become
// presolved indices) and creates the presolved problem in the state.
int preutil_build_presolved(ZLVENV *env, ZLVLP *lp);
// 1 when column j survives into the presolved problem.
int preutil_column_kept(const int32_t *col_count0, const int32_t *col_lock, int sos_kept,
                        int32_t j);

// The compacted arrays of the presolved problem before it is created;
// row_keep and col_keep give the state index of each presolved row and
// column. The dual form replaces them by the dual's and adds its names.
struct PresolvedArrays {
  int32_t nrows, ncols;
  int64_t nnz;
  int objsen;
  double *obj, *lb, *ub, *rhs, *val;
  char *sense;
  int64_t *beg;
  int32_t *cnt, *ind;
  const int32_t *row_keep, *col_keep;
  const char **dual_col_names, **dual_row_names;
  char *dual_name_store;
};

// Decides on the dual form of the presolved problem from its shape
// (dual_mode 1 or -1); 0 or 1001.
int preutil_dual_formation_test(ZLVENV *env, PresolveState *ps);
// Dual bounds of every row from its sense and the objective sense.
int preutil_dual_row_bounds(ZLVENV *env, PresolveState *ps);
// Rewrites the arrays into the dual: one column per row with the row's dual
// bounds, one bound column per finite nonzero bound ("z"/"w" names), one
// row per column; the objective sense flips. 0, 1001 or 1012.
int preutil_form_dual(ZLVENV *env, PresolveState *ps, PresolvedArrays *p);
