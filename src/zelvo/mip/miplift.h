// Probing lift: rows whose slack probing bounded from below under a literal
// (or a clique of literals) take that literal with the implied slack as a
// coefficient; all changes are merged into the column-wise matrix at once
// and the search state's row-wise data is rebuilt.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

// A change list: column -1 is a change of the row's right-hand side.
struct MipLiftChanges {
  int32_t capacity;
  int32_t count;
  int32_t *columns;
  int32_t *rows;
  double *amounts;
  int32_t *per_column;  // coefficient changes per column
};

int miplift_addchange(ZLVENV *env, MipLiftChanges *list, int32_t column, int32_t row, double amount);
// Lifts every 'L' and 'G' row of lp from the implications on its slack;
// prints "Probing added %lld nonzeros.\n" (or removed) on the first pass.
// Nothing without MIP data, a search state's row-wise data or implications.
// 0, 1001 or the status of the propagation rebuild.
int miplift_probinglift(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
