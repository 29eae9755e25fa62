// Row classification: every row of a MIP gets one of sixteen structural
// classes (cover, partition and packing rows over literals, other binary
// rows, one-binary-one-other rows, general rows).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

// The class-count slot holds these entries: the sixteen class counts,
// then the equality rows, the rows of class 10 or lower and the rows of
// class 13 or higher.
inline constexpr int kRowClassSummaryLength = 19;

// Classifies the rows of a column-wise matrix. classes gets one entry per
// row, summary kRowClassSummaryLength entries. A ranged row (sense 'R')
// without a non-binary entry is class 11 or, with one binary and one other
// entry, class 13. 0, 1001, 1003 (a row index out of range).
int miprclas_classify_matrix(ZLVENV *env, int32_t rows, int32_t cols, const int64_t *matbeg,
                             const int64_t *matend, const int32_t *matind, const double *matval,
                             const char *ctypes, const char *senses, const double *rhs, int32_t *classes,
                             int32_t *summary);
// Replaces the search state's row classes and class counts by those of lp.
// 0 or 1001 (the state then holds none).
int miprclas_classify(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
void miprclas_clear(ZLVENV *env, MipSearchState *state);
