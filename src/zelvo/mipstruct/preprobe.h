// Probing pass of the MIP presolve: each candidate binary column is fixed
// tentatively at 0 and at 1, the bounds each fixing implies one level deep
// in its rows (and through the indicator items it drives) are derived, and
// what holds under both fixings is kept: fixings and tighter bounds of other
// columns and links t = s x + o, substituted at the end of the pass. Slack
// inequality rows get a strengthened coefficient of the probed column.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct ProbeChangeList;
struct IndexQueue;
struct DetClock;

// Indicator items of the presolve state bucketed by indicator column
// (items whose activation is 1 or -1); start has one entry per column plus
// one. Absent (both null) without items.
struct ProbeIndicatorIndex {
  int32_t *start;
  int32_t *item;
};

// The pass over the problem's presolve state. incremental: nonzero limits
// the candidates to the changed columns and rows of change tracking.
// *effort grows by the fraction of the work budget used (at most 1).
// 0, 1001 or the status of a called operation (1117 when the problem is
// proven infeasible).
int preprobe_probe_binaries(ZLVENV *env, ZLVLP *lp, int incremental, double *effort);

// Probe of binary column x at value v (0 or 1): implied bounds are recorded
// through lo and up (empty on entry), the bound arrays restored before it
// returns, and the lists keep the probe's final values. An infeasible
// probe fixes x at 1 - v. Rows longer than row_limit are left out. 0 or the
// status of the fixing.
int preprobe_probe_column(ZLVENV *env, PresolveState *ps, int32_t x, int v, ProbeChangeList *lo,
                          ProbeChangeList *up, const int32_t *row_flags, int32_t row_limit,
                          double *work, const ProbeIndicatorIndex *indicators);

// Last look of a probe at row r of x (column entry k): sets *infeasible when
// the row cannot hold under the probe; otherwise an inequality row slack by
// some delta gets x's coefficient (and for v = 0 the right-hand side) moved
// by delta and is marked -10 in its count.
void preprobe_strengthen_row(ZLVENV *env, PresolveState *ps, int32_t r, int64_t k, int v,
                             int *infeasible, double *work);

// Deductions from both probes of x: lo[0], up[0] the lists of the probe at
// 0, lo[1], up[1] those of the probe at 1. Common bounds are applied, and
// columns the probes drive to opposite bounds are linked to x in the
// state's aggregation forest. pos is scratch of at least ncols entries.
// 0 or the first nonzero status of a fixing or bound change.
int preprobe_combine_probes(ZLVENV *env, PresolveState *ps, int32_t x, ProbeChangeList *lo,
                            ProbeChangeList *up, const int32_t *row_flags, int32_t *pos,
                            double *work, IndexQueue *queue);

// Drops the entries of removed columns and exact zeros from row r, recounts
// it and orders its entries by decreasing |(ub - lb) a| (stable).
void preprobe_compact_row(PresolveState *ps, int32_t r, DetClock *clock);
