// Helpers shared by the sources of the pivoting functions.
#pragma once
#include <cstdint>

#include "zelvo.h"

// The slack (or range) column of a row, an artificial column appended when
// the row has none; -1 when none can be appended.
int32_t pivot_row_column(ZLVENV *env, ZLVLP *lp, int32_t row);
// Interface form of working column j: j for a structural column, -i-1 for
// any column of row i; kPivotNoVariable for a negative j or that value.
int32_t pivot_column_variable(const ZLVLP *lp, int32_t j);
// 1017 for a mixed-integer, 1031 for a quadratically constrained and 1018
// for a quadratic problem (tested in that order), else 0.
int pivot_type_status(const ZLVLP *lp);
// After artificial columns were appended: the work records made for fewer
// columns are made again, the row-wise copy rebuilt and the reduced costs
// computed for every column. 0 or the status of a set-up.
int pivot_fit_columns(ZLVENV *env, ZLVLP *lp);
// Prints the error line of code with the index on the error channel and
// returns the code negated (reported).
int pivot_index_error(ZLVENV *env, int code, int64_t index);
// Checks of the list entries that pivot rows in or columns out, in this
// order: handles (1002, 1009), problem type, pending changes, a basis
// (1262), a count in [0, rows or columns] (1003), a list when the count is
// positive (1004) and every index in range (1203 or 1201 printed, negated).
// An empty list with the simplex display on prints empty_warning and sets
// *done; 0 to go on.
int pivot_list_entry(ZLVENV *env, ZLVLP *lp, const int32_t *list, int32_t count, bool rows,
                     const char *empty_warning, bool *done);
// 1 when down and up of working column j are its own directions 'I' and
// 'D' swapped (a logical or artificial column with a positive
// coefficient: down and up follow its row's activity).
int pivot_mirrored(const ZLVLP *lp, int32_t j);
