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

// Decides on the dual form of the presolved problem from its shape
// (dual_mode 1 or -1); 0 or 1001.
int preutil_dual_formation_test(ZLVENV *env, PresolveState *ps);
// Dual bounds of every row from its sense and the objective sense.
int preutil_dual_row_bounds(ZLVENV *env, PresolveState *ps);
// Rewrites the state's compacted arrays (ncols columns, nrows rows,
// objective sense +1 or -1) into the dual: one column per row with the
// row's dual bounds, one bound column per finite nonzero bound ("z"/"w"
// names), one row per column. On success the counts and the sense describe
// the dual (the sense negated). 0, 1001 or 1012.
int preutil_form_dual(ZLVENV *env, ZLVLP *lp, int32_t *ncols, int32_t *nrows, int *sense);
