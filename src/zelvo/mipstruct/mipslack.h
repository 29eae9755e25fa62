// Zero-cost binary shifting in the node LP: fractional basic binaries of
// objective 0 whose rows have room are moved to 0 or 1, and the LP is
// brought back to an optimal basis in which they sit at those values.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Up to ten rounds of shifting on the node LP's current simplex solution:
// 0 when nothing moved or the LP ended optimal at the moved point, 1262
// when the LP has no basis at the start of a round, the status of a
// failing query or single-pivot call, or the status of the re-solve that
// follows a push ending in a basis that is not optimal. Every path lifts
// the fixings of the moves from the LP's bounds; a failure also puts back
// the basis held on entry and solves the LP again with the method of its
// entry solution. eps is the integrality tolerance.
int mipslack_shift_binaries(ZLVENV *env, ZLVLP *lp, const char *ctype, double eps);

struct CliqueTable;
struct DetClock;
struct MipSearchState;

// ---- Optimal-face search of the root LP -----------------------------------------
// Looks among the optimal solutions of the root LP for one with fewer
// fractional integer columns of narrow domain (on a private clone held to
// the optimal face) and makes the root LP start from its basis, re-solved
// by the primal simplex (or, when that does not end optimal, from its
// entry basis by the dual simplex). The root LP's bounds, rows and
// objective are left alone, and the seven parameters the search changes
// are restored on every path. 0 (also when nothing better was found or a
// clone solve failed), 1001, 1262 without a needed basis, or the status of
// a failing query, change, presolve, basis installation or simplex call.
int mipslack_face_search(ZLVENV *env, MipSearchState *state, ZLVLP *root, const char *ctype);
// A copy of the clique table with occurrence lists when the table has none
// (*copy null when it has them or holds no clique); the caller frees the
// copy. 0 or 1001.
int mipslack_clique_index(ZLVENV *env, const CliqueTable *cliques, CliqueTable **copy);
// 1 when column j is not continuous, its domain is narrower than 1.5 and
// lower + tol < x_j < upper - tol.
int32_t mipslack_is_fractional(const double *lower, const double *upper, const char *ctype, const double *x,
                               int32_t j, double tol);
// Fixes a free column (status 1) at its lower (target 0) or upper bound
// (target 2) by a recorded change that sets both bounds to that value;
// for a binary, every free partner in a clique with the literal the fixing
// makes true is fixed so that its literal is false (not propagated
// further). Returns the number of columns fixed; never infeasible. The
// clock may be null.
int32_t mipslack_fix_column(const CliqueTable *cliques, const double *lower, const double *upper, const char *ctype,
                            int32_t *status, int32_t *change_cols, char *change_kinds, double *change_vals,
                            int32_t *change_count, int32_t j, int32_t target, int32_t *infeasible, DetClock *clock);
// Presolves the clone (dependency check off) and fixes the free columns
// that presolve removed at a bound, with their clique partners; a presolve
// proving the clone infeasible or unbounded sets *infeasible and returns 0.
// The recorded changes are applied and *free_count lowered.
int mipslack_presolve_fixings(ZLVENV *env, const CliqueTable *cliques, ZLVLP *clone, const double *lower,
                              const double *upper, const char *ctype, int32_t *status, int32_t *change_cols,
                              char *change_kinds, double *change_vals, int32_t *free_count, int32_t *infeasible);
