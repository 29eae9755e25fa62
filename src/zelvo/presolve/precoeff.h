// Single coefficient changes of the presolved matrix and row compaction.
#pragma once
#include <cstdint>

struct PresolveState;
struct DetClock;

// Changes the column-wise entry (row, col) from old_value to new_value,
// moves the row's activity with it and queues row and column; the caller
// writes the row-wise entry.
void precoeff_change_coef(PresolveState *ps, int32_t row, int32_t col, DetClock *clock,
                          double old_value, double new_value);
// Squeezes removed columns and zero values out of a row and recounts it.
void precoeff_compact_row(PresolveState *ps, int32_t row, DetClock *clock);
