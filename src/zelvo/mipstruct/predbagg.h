// The symmetry steps of the MIP presolve on a presolve state's
// aggregation forest: symmetric independent components linked in the
// forest, and the symmetry step itself (ordering rows among
// interchangeable continuous columns, or aggregation of the column orbits).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct AggForest;
struct PresolveState;
struct SymmetryRecord;
struct TimerRecord;

// Links every column of every copy of a generator's independent components
// (column sets meeting no common row, with equal bounds and free of the
// protection bits 0x3FFFF when flags are given) to the matching column of
// the first copy in forest: x_copy = x_first. counts (optional): columns
// with count 0 or less stay unlinked. rowmarks (one per problem row) and
// rings (one per column) are zero on entry; rowmarks are zero again on
// exit. *nlinks receives the links made.
void predbagg_aggregate_symmetric_components(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec,
                                             const int32_t *counts, const int32_t *flags, const char *ctype,
                                             double *lb, double *ub, AggForest *forest, int32_t *rowmarks,
                                             int32_t *rings, int64_t *nlinks);
// The links the kernel would make over the search state's bounds, on
// scratch copies; 0 without a search state or on allocation failure.
int32_t predbagg_count_symmetric_aggregations(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec);
// The symmetric components of the problem's symmetry record linked in the
// state's forest (not substituted); nothing under bit 7 of the third mask.
// 0 or 1001.
int predbagg_symmetric_components(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int64_t *nlinks);
// Symmetry step of MIP presolve: ordering rows x_i - x_j >= 0 among
// interchangeable continuous columns, or the aggregation of the column
// orbits of the integer-fixing stabiliser with the removal of the rows
// that became copies. timer is the presolve's. 0, 1001, 1117, 1123, 1124
// or another status of the detection.
int predbagg_symmetry_presolve(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const TimerRecord *timer);
