// Rounding with LP re-solves (heuristic codes 44 and 45) and the
// continuous-fixing dive (heuristic code 47). Codes 44 and 45 fix the
// integer columns of a candidate list one propagation step at a time,
// re-solve the node LP with every fixing so far and offer an integral
// point; code 47 keeps the continuous part of the node LP point and
// rounds the integer part by one propagation dive without an LP solve.
// Each restores the node LP it changed.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct HeurCall;
struct MipData;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;
struct VarLocks;

// The candidate items of code 44 (objective-preferred rounding) and of
// code 45 (lock-driven rounding) over the non-continuous columns of
// ctype: items (j nearest, n + j down, 2n + j up) in the order the passes
// fix them. x: the node LP point; obj: objective coefficients times the
// objective sense. For code 45 *first_pass gets the number of items the
// first pass fixes (the lock-free columns, at least 1); locks may be null
// (every column lock-free).
void mipheur2_objective_order(int32_t n, const char *ctype, const double *x, const double *obj, int32_t *items,
                              int32_t *count);
void mipheur2_lock_order(int32_t n, const char *ctype, const double *obj, const VarLocks *locks, int32_t *items,
                         int32_t *count, int32_t *first_pass);

// The integer columns of the first n that lb/ub fix (ub - lb at most tol)
// and whose node LP bounds still differ, as one batch of 'B' changes to
// lb (the vectors are cleared first).
void mipheur2_collect_fixings(const ZLVLP *nodelp, const char *ctype, const double *lb, const double *ub,
                              int32_t n, double tol, std::vector<int32_t> &ind, std::vector<char> &kind,
                              std::vector<double> &val);

// The node LP solved under half of the ticks left (the LP value into *z,
// the point into the worker's x).
int mipheur2_solve_half_budget(ZLVENV *env, MipSearchState *state, ZLVLP *nodelp, MipData *mipdata,
                               MipRunContext *run, const char *ctype, MipWorkerContext *w, double *z);

// Dispatcher entries of codes 44, 45 and 47.
int mipheur2_objective_rounding(const HeurCall *c, int *found, double *objective);
int mipheur2_lock_rounding(const HeurCall *c, int *found, double *objective);
int mipheur2_continuous_fix_dive(const HeurCall *c, int *found, double *objective);

// Whether code 47 runs on the MIP: its low-memory mark (or that of the
// problem it links to) is set and its continuous columns number at least
// half the binary and general-integer ones, with one at least.
bool mipheur2_contfix_applies(const ZLVLP *mip);
// The counting part of that gate: nb binaries, ni general integers and nc
// continuous columns.
bool mipheur2_contfix_counts_apply(int32_t nb, int32_t ni, int32_t nc);
// Code 47 without the low-memory gate (for forcing the code where the
// simplex never ran short of memory).
int mipheur2_continuous_fix_dive_unmarked(const HeurCall *c, int *found, double *objective);
