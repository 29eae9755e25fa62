// Quadratic objective data of a problem: the hooks model changes call.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Gives the columns from the old total on empty quadratic columns; nothing
// for a problem without quadratic data.
void qp_newcols(ZLVLP *lp, int32_t total, DetClock *clock);
// Merges quadratic objective entries (both triangles given) into the
// problem's quadratic matrix. Quadratic data is not available in this
// build: 1811 for any entry.
int qp_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                     const double *val);
