// Node bounds into a node LP: column bounds written (in scaled form when
// the LP is scaled), rows the node turns into equalities, and the basis
// statuses of nonbasic columns kept consistent with the new bounds.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Writes lb and ub (ub holds a further entry per row: exactly 0 asks for
// the row to become an equality). *tightened (when given) is 1 when a
// bound moved inward by more than 1e-6 or a row sense changed. 0, 1001 or
// the sense change's error.
int mipbb_installbounds(ZLVENV *env, ZLVLP *lp, int32_t nrows, const double *lb, const double *ub,
                        int *tightened);
struct BoundChangeList;
// Applies a bound-change list (unscaled values; 'L', 'U', 'B') to the LP
// through the node path, keeping the basis usable. 0, 1001 or 1200 for a
// column out of range.
int mipbb_changebounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *list);
// The same merged with the LP's bounds: a change looser than the LP's bound
// leaves it, the tighter bound wins ('B' sets both sides that way, so a
// fixing outside the bounds crosses them).
int mipbb_tightenbounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *list);
// Takes columns back to the bounds a list gives (the global bounds of the
// columns a node changed): fixed columns are released one by one however
// many there are, a column the list fixes rebuilds the simplex working
// data, and the row copy is left to be built again (under indicator
// constraints the whole vectors go through the node path). 0 or 1200 for
// a column out of range.
int mipbb_restorebounds(ZLVENV *env, ZLVLP *lp, const BoundChangeList *list);
// The bound a change of kind 'L' or 'U' to v leaves on a column with
// bounds [lb, ub] when the tighter bound wins; v for any other kind.
double mipbb_merge_bound(char kind, double v, double lb, double ub);
// The same for node processing, keeping the basis usable for a warm
// start; never fails.
void mipbb_loadnodebounds(ZLVENV *env, ZLVLP *lp, int32_t nrows, const double *lb, const double *ub);
// Installs lb/ub (unscaled) with the bounds of the indicator constraints
// they switch on, when the problem has indicator constraints and those
// bounds do not cross (crossing ones are left to the node evaluation).
void mipbb_indicator_bounds(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub);
