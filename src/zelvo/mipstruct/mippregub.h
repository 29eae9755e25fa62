// GUB and cardinality rows of the mixed-integer presolve: binary switches
// that force columns to zero, rows those switches make redundant, the pass
// that covers rows by GUB and cardinality rows for tighter activity bounds,
// and counting columns with the variable lower bounds they give.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;
struct RowActivity;

// ---- Stamped marks --------------------------------------------------------------
// An entry is marked when (mark & ~1) equals the stamp. Stamps are even,
// start at 2 and advance by 2 through unsigned arithmetic; bit 0 of each
// entry is a separate flag that marking keeps. Leaving stamp -4 clears
// every entry to its bit 0 and restarts at 2.
struct MarkSet {
  int32_t *marks;
  int32_t stamp;
  int32_t size;
};
// n zeroed marks, stamp 2; 1001 when memory is short (no array then).
int markset_create(ZLVENV *env, MarkSet *set, int32_t n);
void markset_next_stamp(ZLVENV *env, MarkSet *set);
// 1 when i is marked, else marks it and returns 0.
int markset_test_and_mark(MarkSet *set, int32_t i);
inline bool markset_marked(const MarkSet *set, int32_t i) {
  return (set->marks[i] & ~1) == set->stamp;
}
void markset_free(ZLVENV *env, MarkSet *set);

// ---- Switch links ----------------------------------------------------------------
// When the switch binary takes the value of the list, the column is 0.
struct SwitchLink {
  SwitchLink *next;
  int32_t column;
  int32_t sw;
};
// Links per column followed by the switch tests: 4, or without limit when
// internal parameter 1159 has bit value 4.
int32_t mippregub_switch_limit(ZLVENV *env);
// Builds the links of the two-entry inequality rows into storage (room for
// 2·rows links) and the per-column heads; with implied_lb, also raises the
// bound a column must reach when its switch is 1. Always 0.
int mippregub_collect_switch_links(ZLVENV *env, PresolveState *ps, SwitchLink **heads0,
                                   SwitchLink **heads1, SwitchLink *storage, double *implied_lb,
                                   int32_t *n0, int32_t *n1);
// A two-entry row whose columns a common switch keeps from being nonzero
// together is dropped when its largest (smallest) single term satisfies
// it. 0 or the drop's status.
int mippregub_shared_switch_row(ZLVENV *env, PresolveState *ps, int32_t row, SwitchLink **heads0,
                                SwitchLink **heads1, MarkSet *marks, int *dropped);
// Drops the row when its largest ('L') or smallest ('G') single term over
// the given entries satisfies it. 0 or the drop's status.
int mippregub_drop_if_single_term(ZLVENV *env, PresolveState *ps, int32_t row,
                                  const int32_t *cols, const double *coefs, int32_t count,
                                  int *dropped);
// Rows whose columns are switched by binaries of one set-packing row are
// dropped when their largest single term satisfies them. cls_start/end/list
// is the column-to-class index, cls the row class words. 0, 1001 or a
// drop's status.
int mippregub_switch_clique_rows(ZLVENV *env, PresolveState *ps, SwitchLink **heads0,
                                 int64_t *cls_start, int64_t *cls_end, int32_t *cls_list,
                                 int32_t *cls, MarkSet *marks);

// ---- Row activity kernel ---------------------------------------------------------
// Activity bounds of one row's entries with widened finite bounds; entries
// on columns whose count is not positive are left out when counts is given.
void mippregub_row_activity(const double *lb, const double *ub, const int32_t *counts,
                            const int32_t *cols, const double *vals, int64_t n,
                            RowActivity *act, DetClock *clock);
void mippregub_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock);

// ---- Passes ---------------------------------------------------------------------------
// GUB and cardinality row pass on lp->presolve. first_round: the driver's
// first round; *effort grows by the work of the call over its budget.
// 0, 1001, 1117 or a service's status.
int mippregub_reduce(ZLVENV *env, ZLVLP *lp, int first_round, double *effort);
// Counting columns: raises their lower bounds from the inequality rows over
// the counted binaries and the columns they switch, and adds the variable
// lower bounds found on the way. 0, 1001 or a service's status.
int mippregub_counting_columns(ZLVENV *env, ZLVLP *lp);
