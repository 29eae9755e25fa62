// What the mixed-integer search does with a reduced indicator set: bounds
// implied by fixed indicator columns, violation of the active constraints
// at a point and their count. Settled constraints are skipped throughout.
// Constraints of one indicator column are found through the set's index by
// indicator column when it is filled for the current constraints, else by
// a scan of the set.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipivar_link.h"

struct IndicatorSet;

// Applies the constraints whose indicator column is fixed at its active
// value as bounds on their linear columns in lb/ub (crossing bounds report
// infeasibility) and, with a problem given, in its LP. work: room for
// work_cap constraint indices queued by bound changes (chains); a full list
// makes the call scan every constraint again instead. With keep 0, active
// and never-active constraints are marked settled.
void mipivar_propagate_bounds(ZLVENV *env, ZLVLP *lp, IndicatorSet *set, double *lb, double *ub,
                              int32_t *work, int32_t work_cap, int keep);
// The bound changes implied by the n given changes, appended to result;
// marks: one zeroed int per column, zero again on return. lb/ub (LP
// bounds) and scale may be null.
void mipivar_implybinfix(const IndicatorSet *set, int32_t n, const int32_t *cols,
                         const char *kinds, const double *vals, const double *lb,
                         const double *ub, const double *scale, int32_t *marks,
                         MipivarBoundList *result);
void mipivar_imply_one(const IndicatorSet *set, int32_t column, int at_one, const double *lb,
                       const double *ub, const double *scale, int32_t *marks,
                       MipivarBoundList *result);
// Violated active constraints at x: their indicator columns appended to
// the n candidates of list (room for cap) with value violation / scale;
// marks: one zeroed int per column, zero again on return.
void mipivar_infeasibility(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x,
                           int32_t n, int32_t cap, int32_t *list, double *values, int32_t *marks,
                           int32_t *count_out, double *sum_out);
void mipivar_count_violated(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x,
                            int32_t *count_out);
// Propagation with the keep flag on plain bound arrays (no LP), with a
// work list of one entry per constraint: the implied bounds of every
// constraint whose indicator column the arrays fix at its active value.
int mipivar_propagate_arrays(ZLVENV *env, IndicatorSet *set, double *lb, double *ub);
// The largest violation of an active constraint's condition at x (n
// values), 0 when every active constraint holds; settled constraints count
// too.
double mipivar_worst_violation(const IndicatorSet *set, const double *x, int32_t n);
