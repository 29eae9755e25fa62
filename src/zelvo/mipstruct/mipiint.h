// Implied integers: continuous columns that take integral values in every
// solution (or in some optimal one) are declared integer before the root
// LP, so that propagation rounds their bounds; the detected types are
// written into the search state and then installed into the problem.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;

// x - floor(x + 1e-10) <= 1e-10.
bool mipiint_is_integral(double x);

// Marks with 'P' (pending) in types the continuous columns of lp that the
// rules prove integral. Rows: the search state's row-wise copy (begins,
// ends, columns, values). lattice: (step, offset) per column or null. 0 or
// 1001.
int mipiint_find_implied(ZLVENV *env, ZLVLP *lp, char *types, const double *lattice, const int64_t *beg,
                         const int64_t *end, const int32_t *ind, const double *val);

// Detection on the working problem lp (user: the problem the user gave,
// whose presolve state tells the columns presolve added): the search
// state's detected types (its column-type slot) get 'B' or 'I' for every
// column found and its global bounds are rounded; *count is the number of
// columns found. 0 or an error (then *count 0 and the types as they were).
int mipiint_detect(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, char *types, int32_t *count);

// Installs the detected types into lp: bounds rounded, types 'B' or 'I',
// implications on the columns dropped or rounded, the count of
// non-continuous columns recomputed and the propagation data rebuilt.
int mipiint_install_types(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// Relaxes to 'C' in brtypes the integer columns whose integrality follows
// from an equality row: in an 'E' row whose coefficients and right-hand
// side are multiples of its smallest absolute coefficient u (and whose
// columns are not 'C' in brtypes), one 'I' column with coefficient +-u is
// integral once the others are. Columns are taken by ascending entry count,
// each row relaxes at most one. Rows: the search state's row-wise copy.
// 0 or 1001 (then brtypes as they were).
int mipiint_scan_equality_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state, char *brtypes);

// The root-phase order: detection (unless internal parameter 2100 is
// negative), the equality-row scan into the search state's branching types
// (the detected types, copied), and installation when columns were found
// and the problem was presolved from a problem holding the presolve state.
int mipiint_root(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, int32_t *count);
