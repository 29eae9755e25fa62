// Repeated runs of a mixed-integer problem with consecutive random seeds,
// each on a fresh copy, and the statistics report of how the runs vary.
#pragma once

#include <cstdint>

#include "zelvo.h"

// The outcome and effort of one run.
struct RunRecord {
  int32_t exitcode;
  int32_t solstat;  // -1: no status
  int32_t has_objective;
  double objective;
  int32_t has_bound;
  double bound;
  int32_t has_gap;
  double gap;  // a fraction
  int64_t itcnt;    // -1: not recorded
  int64_t nodecnt;  // -1: not recorded
  double start_time, end_time;
  double start_ticks, end_ticks;
};

struct RunStats {
  int32_t count;
  double min, max, avg, stddev;
};

// Solves the problem count times; prints the report. Returns 0 or a
// positive code that was reported already.
int zlvrunseeds_run(ZLVENV *env, ZLVLP *lp, int32_t count);
// Fills the record after a solve of copy with the exit code.
void zlvrunseeds_collect_run(ZLVENV *env, ZLVLP *copy, int exitcode, RunRecord *rec);
// The report of the runs done; work holds requested doubles.
void zlvrunseeds_report(ZLVENV *env, RunRecord *records, double *work, int32_t requested,
                        int32_t done);
// Statistics of count values; reorders and overwrites them.
void zlvrunseeds_stats(int32_t count, double *values, RunStats *out);
// Comparators for the library's generic sort: run records by solution
// status, ascending; doubles by absolute value, ascending (-1, 0, +1).
int zlvrunseeds_cmp_status(const void *a, const void *b);
int zlvrunseeds_cmp_magnitude(const void *a, const void *b);
