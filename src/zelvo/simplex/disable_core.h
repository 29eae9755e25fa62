// Helpers shared by the sources of the disable record.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DisableList;
struct LpData;

namespace disablecore {

// The problem's record, or null.
DisableList *record_of(const ZLVLP *lp);
// Whether row r is in the row list (false for rows the map does not cover).
bool is_disabled(const DisableList *rec, int32_t r);
// Row and coefficient of logical j (cols <= j < icols_art).
int32_t logical_row(const LpData *d, int32_t j);
double logical_coef(const LpData *d, int32_t j);
// Whether j is a logical whose row and coefficient can be read.
bool is_logical(const LpData *d, int32_t j);
// Makes room for `need` entries in the row list: exactly that many, or by
// doubling from at least 16. A failure leaves the list as it was. 0 or 1001.
int grow_list(ZLVENV *env, DisableList *rec, int64_t need, bool exact);
// Sets the hidden layout up: swaps the column arrays, partitions the
// columns and saves and zeroes the right-hand sides of the disabled rows.
// The saved block must hold the current rows and columns.
void hide(ZLVENV *env, ZLVLP *lp);
// Undoes the hidden layout: swaps the column arrays back, restores the
// right-hand sides and ranges, and gives the rows back to the row-wise copy
// (or frees a copy that does not hide them all).
void unhide(ZLVENV *env, ZLVLP *lp);
// Allocates or grows the saved block for the current rows and columns,
// keeping its contents. 0 or 1001 (the block is then as it was).
int ensure_saved_block(ZLVENV *env, ZLVLP *lp, DisableList *rec);
// Saves and zeroes the right-hand sides of row-list entries [from, to)
// (and clears them in the nonbasic right-hand side vector).
void zero_rows(ZLVLP *lp, DisableList *rec, int32_t from, int32_t to);
// Rebuilds the row-wise copy from the current columns; the row-copy cache
// belonged to the old one. 0 or the status of the build.
int rebuild_copy(ZLVENV *env, ZLVLP *lp);
// Factorisation no longer matches the matrix the engines see.
void invalidate_factor(ZLVLP *lp);
// Whether row r of the row-wise copy is hidden in it as recorded in the
// row-copy cache.
bool row_hidden_in_copy(const ZLVLP *lp, int32_t r);

}  // namespace disablecore
