// Special ordered sets in branching: the per-set pseudo-costs of fixing
// one side of a set to zero, and the default weights given to sets read
// without weights.
#pragma once

#include <cstdint>

#include "zelvo.h"

#include "zelvo/runtime/zlvlock.h"

struct NameSet;
struct DetClock;

// Per set the largest objective gain per unit of side fraction seen for
// 'R' and 'L' children; -1e20 or less means unknown.
struct SosPseudoCostTable {
  int32_t count;
  double *right;
  double *left;
  uint64_t updates;
  uint64_t merge_stamp;
  ZlvRwLock lock;
};

struct SosData;
struct BoundChangeList;
struct BranchRecord;
struct MipSearchState;
struct MipWorkerContext;

// The nonzero members of a violated set (0 when satisfied) with its
// measure (1 - max/sum of |x| over them) and split position (absolute, -1
// when satisfied). Members fixed at zero by the node bounds do not count.
int32_t mipbbsos_split(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x, double t,
                       double *measure, int64_t *split);
// The same count and measure for one set; skip_fixed leaves out members
// fixed at zero. 0 and measure 0 for a satisfied set or one out of range.
int32_t mipbbsos_setinfeas(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x, int skip_fixed,
                           double *measure, double t);
// Violated sets and the sum of their measures over all sets.
void mipbbsos_sosinfeas(const ZLVLP *lp, const SosData *sos, const double *x, int skip_fixed, int32_t *count,
                        double *sum, double t);
// Appends the fixings of the 'L' or 'R' child of a split at position r;
// any other side does nothing. 0, 9012, or 1200 for a set or position out
// of range.
int mipbbsos_childbounds(ZLVENV *env, const ZLVLP *lp, const SosData *sos, int32_t set, int64_t r, char side,
                         BoundChangeList *list);

// A table for the problem's sets; null with status 0 without sets.
SosPseudoCostTable *mipbbsos_pcost_create(ZLVENV *env, ZLVLP *lp, int *status);
SosPseudoCostTable *mipbbsos_pcost_clone(ZLVENV *env, const SosPseudoCostTable *table, int *status);
void mipbbsos_pcost_free(ZLVENV *env, SosPseudoCostTable **table);
int32_t mipbbsos_pcost_count(const SosPseudoCostTable *table);
// -1e20 for a set out of range.
double mipbbsos_pcost_getright(const SosPseudoCostTable *table, int32_t set);
double mipbbsos_pcost_getleft(const SosPseudoCostTable *table, int32_t set);
void mipbbsos_pcost_updateright(ZLVENV *env, SosPseudoCostTable *table, int32_t set, double value);
void mipbbsos_pcost_updateleft(ZLVENV *env, SosPseudoCostTable *table, int32_t set, double value);
void mipbbsos_pcost_merge(SosPseudoCostTable *main, SosPseudoCostTable *worker, DetClock *clock);

// Every set whose weights are all within 1e-13 of zero (a set without
// members included) is weighted 1, 2, 3, ... in member order; the first
// five such sets are named in a warning, the rest summed up in one line.
// Returns the number of sets weighted.
int32_t mipbbsos_default_weights(ZLVENV *env, int32_t count, const int64_t *begins, double *weights,
                                 const NameSet *names);

// Side fractions of a split: each side's count of nonzero members times
// their mass, over the sum for both sides.
void mipbbsos_side_fractions(const ZLVLP *lp, const SosData *sos, int32_t set, int64_t r, const double *x,
                             double *fL, double *fR);
// Estimates of the 'L' and 'R' children of a split: 1e75 for a side with
// a member that cannot be zero, refined from the basis when x is given.
void mipbbsos_child_estimates(ZLVENV *env, ZLVLP *lp, const SosData *sos, int32_t set, int64_t r,
                              const double *x, double t, double *eL, double *eR);
// May replace the variable branching of a node by a branching on a
// violated set, by the worker's rule (-1, 1: by measure; 3: strong
// branching; 2: set pseudo-costs, unknown ones strong-branched; 4: row
// prices). At the root the worker's fixings are also made global.
// Returns 0, an error, or 114, 108, 132 for interrupted strong branching.
int mipbbsos_branch(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                    const SosData *sos, const void *indicators, double *estimate, int32_t priority,
                    double *bestscore, BranchRecord **records, int32_t *capacity, int32_t *made, int parallel);
// Branching on the first violated set when the node LP gave no usable
// point (point_valid 0: the node's upper bounds stand in for the point).
int mipbbsos_branch_unbounded(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w,
                              const char *ctype, const SosData *sos, const void *indicators, int point_valid,
                              BranchRecord **records, int32_t *capacity, int32_t *made);
// The search state's set pseudo-costs for the problem's sets: kept when
// the set count is unchanged, else created anew; freed without sets. 0 or
// 1001.
int mipbbsos_pcost_prepare(ZLVENV *env, MipSearchState *state, ZLVLP *lp);
