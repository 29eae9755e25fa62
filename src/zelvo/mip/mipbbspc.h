// Special branchings: dividing a node whose LP point has no integer
// infeasibility (fix the integer assignment in one child, exclude it by a
// cut in the other), and the SOS tests node processing shares.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipWorkerContext;
struct SosData;
struct BranchRecord;
struct MipSearchState;
struct MipData;
struct MipNode;

// Two 'A' children of an integral node LP point x (the worker's point);
// nothing when the worker counts integer infeasibilities. *made is 0 or 2.
int mipbbspc_branch_integral(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, const char *ctype,
                             const SosData *sos, BranchRecord **records, int32_t *capacity, int32_t *made);
// 1 when the node bounds alone satisfy the set (a member is free unless
// both its bounds are exactly 0); 0 otherwise or for a set out of range.
int mipbbspc_sos_boundsat(const ZLVLP *lp, const SosData *sos, int32_t set, DetClock *clock);
// A position of the set (absolute, into its member array): the first member
// with |x| >= threshold, else the first of largest |x|; for a type-2 set
// the last position moves one back. -1 for a set out of range or empty.
int64_t mipbbspc_sos_pickmember(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x,
                                DetClock *clock, double threshold);

// Finds the set-partitioning rows (sense 'E', right-hand side 1, at least
// ten binaries with coefficient 1) whose columns other rows link one after
// another into a path, orders each such row along its path in the state's
// row copy and records every column's chain row in the state. 0, 1001.
int mipbbspc_detect_chains(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Branches on the chain row of the selected column: the first half of its
// free columns (chain order) fixed to zero in record b, the rest in record
// a; a chain ending in a general integer is split on that column instead.
// *handled is 0 when nothing was done.
int mipbbspc_branch_chain(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, BranchRecord *a,
                          int64_t seqa, double z, double v, BranchRecord *b, int64_t seqb, int32_t row,
                          int32_t column, int *handled);
// A node whose LP ended without a usable optimal basis: discarded
// (*outcome 1), divided (*made 2, by a split, a set), 118 when the problem
// is integer unbounded, or an error. pending (may be null) holds an error
// of the caller waiting to be returned; holder is the node record.
// Without an integral LP point a zero-objective sub-MIP of the node
// decides unboundedness (its limit statuses 108 and 132 are returned).
int mipbbspc_unbounded_node(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mip, void *runctx,
                            MipWorkerContext *w, const char *ctype, const SosData *sos, const void *indicators,
                            const int *pending, MipNode *holder, int32_t *outcome, BranchRecord **records,
                            int32_t *capacity, int32_t *made);
