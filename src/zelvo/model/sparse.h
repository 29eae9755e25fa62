// Sparse views of the columns of a problem's working constraint matrix.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// View of working column j: a structural column (j below the working
// structural count) points into the matrix; a slack column (j at or above
// it) is its single entry. Nothing is copied; the view is never freed.
void sparse_get_column(ZLVLP *lp, int32_t j, SparseVec *view);
// result = -(sum over the input's entries (j, h) of h times column j), each
// row once. marker holds one zero per row on entry and again on exit.
void sparse_columns_combine(ZLVLP *lp, SparseVec *result, const SparseVec *input,
                            int32_t *marker, DetClock *clock);
