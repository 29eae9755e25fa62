// Array room for model additions: compaction of the column-wise matrix and
// growth of the model's capacities before rows, columns or entries arrive.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct LpData;
struct DetClock;

// True when the array is non-null and holds a non-null pointer.
bool oddutil_any_nonzero(const void *const *array, int64_t count);

// Makes room for new columns, rows, range columns and entries: compacts the
// matrix when the entries would not fit behind the last column, creates the
// name sets, range array and type array when the flags (or new range
// columns) ask for them, then grows every capacity that is short of the
// need. 0, 1810 or 1001.
int oddutil_ensure_room(ZLVENV *env, ZLVLP *lp, int32_t newcols, int32_t newrows,
                        int32_t newrange, int64_t newnz, int colnames, int rownames,
                        int types);

// Raises each capacity to at least the given count (with the growth
// parameters on top; growth mode 1 adds 20 % as well). 0, 1810 or 1001.
int oddutil_reserve(ZLVENV *env, ZLVLP *lp, int32_t cols, int32_t rows, int64_t nzs,
                    int growth);

// Closes the gaps between the working columns so that each starts where the
// previous one ends.
void oddutil_compact_matrix(LpData *lpd, DetClock *clock);
