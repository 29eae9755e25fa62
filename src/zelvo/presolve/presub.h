// Row services of the presolve reductions: row refresh, the postsolve
// record of a row combination, sparse row activities and stamped marks.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct RowActivity;
struct DetClock;

// Marks cleared in constant time: an element is marked when its mark with
// bit 0 cleared equals the stamp; bit 0 is a separate flag.
struct StampMarks {
  int32_t *marks;
  int32_t stamp;  // even, starts at 2
  int32_t size;
};

void presub_refresh_row(PresolveState *ps, int32_t row, DetClock *clock);
int presub_push_row_combination(ZLVENV *env, PresolveState *ps, int32_t pivot_row,
                                int32_t target_row, int removed, double multiplier);
void presub_row_activity(const double *lb, const double *ub, const int32_t *col_counts,
                         const int32_t *cols, const double *values, int32_t count,
                         RowActivity *out, DetClock *clock);
void presub_row_activity_widened(const double *lb, const double *ub, const int32_t *cols,
                                 const double *values, int32_t count, RowActivity *out,
                                 DetClock *clock);
int presub_stamps_create(ZLVENV *env, StampMarks *s, int32_t n);
void presub_stamps_free(ZLVENV *env, StampMarks *s);
void presub_stamps_next(ZLVENV *env, StampMarks *s);
inline bool presub_stamps_marked(const StampMarks *s, int32_t i) {
  return (s->marks[i] & ~1) == s->stamp;
}
inline void presub_stamps_mark(StampMarks *s, int32_t i) {
  s->marks[i] = (s->marks[i] & 1) | s->stamp;
}
