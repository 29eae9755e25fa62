// Parameter profiles of sub-solves: the sub-MIP profile that every
// auxiliary MIP solve inside a running optimisation receives on its child
// environment, the plain profile of the plain child opener, and the raw
// writer for values the setters would refuse.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Applies the sub-MIP profile to env, a child environment the caller owns:
// the expensive or recursive parts of the MIP solver (several cut
// families, symmetry, folding, decomposition, incumbent files, nested
// heuristics) are switched off and the sub-MIP algorithm settings move
// into the ordinary slots. Charged to the dummy tick counter. Applying it
// twice gives the same parameters as applying it once.
void mipheur7_subparams(ZLVENV *env);

// Switches folding off on env (the profile of plain child environments).
void mipheur7_plainparams(ZLVENV *env);

// Writes an int or long parameter's slot directly, without the setter's
// range check or side effects: for values outside the public range on a
// child environment (a solution pool capacity of -1). 0, or 1013 for an
// id that is not an int or long parameter or an int parameter given a
// value beyond 32 bits. Never use it on a caller's environment.
int mipheur7_setraw(ZLVENV *env, int id, int64_t value);

struct SosRecord;
struct IndicatorSet;

// Builds in child a sub-MIP of lp (or of source when lp is null) under the
// bounds lb, ub (one per LP column): fixed columns (ub - lb <= 1e-10, value
// lb) are substituted out, rows the fixings make redundant are dropped, and
// the free columns keep their objective (obj, null for none), types
// (ctype), bounds and the remaining rows, special ordered sets and
// indicator constraints. Only the columns of list (listlen entries; null
// for all) are candidates, the others count as zero. sos_tol is the upper
// bound above which a set member may be nonzero; senses (or null) replace
// the LP's row senses. Rows at or beyond source's row count are kept only
// with keep_extra; without build_continuous no problem is built when no
// free column is integer and no set is active or indicator set given; with
// check_empty, rows no candidate touches are checked at activity 0.
// Outputs: *sub (null when nothing is built), colmap (per LP column: its
// sub-column or -1, written only when a problem is built), *nfree (or
// null), revmap (per sub-column: its LP column, or null), *infeasible (or
// null: 1 when the fixings contradict the model; construction goes on).
// The objective offset of the sub-problem holds the LP's offset and the
// fixed columns' costs. 0, 1001, 1811 for a problem with a quadratic
// objective or quadratic constraints, or a failing model call's status
// (no sub-problem then).
int mipheur7_build_submip(ZLVENV *env, ZLVENV *child, ZLVLP *source, ZLVLP *lp, ZLVLP **sub, const SosRecord *sos,
                          double sos_tol, const IndicatorSet *ind, const char *ctype, const double *obj,
                          const double *lb, const double *ub, const char *senses, const int32_t *list,
                          int32_t listlen, int keep_extra, int build_continuous, int check_empty, int32_t *colmap,
                          int32_t *nfree, int32_t *revmap, int *infeasible);
