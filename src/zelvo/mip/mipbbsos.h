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
