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
