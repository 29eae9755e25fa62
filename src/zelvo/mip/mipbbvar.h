// Branching on variables: the pseudo-cost table (per-column down and up
// costs per unit with counts and defaults, learned from observed children,
// merged from workers by snapshot and delta), the gains a worker measured
// at its current node, and the small scores branching rules share.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct DetClock;
struct MipWorkerContext;

struct MipPcostSide {
  double *down;
  double *up;
  int64_t *down_count;
  int64_t *up_count;
  double default_down;
  double default_up;
  int64_t total_down;
  int64_t total_up;
};

struct MipPseudoCosts {
  ZlvRwLock *lock;
  int32_t ncols;
  MipPcostSide work;
  MipPcostSide snap;
  ZlvRwLock lock_storage;
};

// Gains per unit a worker measured at its current node (by strong
// branching or an observed child): per column the node and iteration
// stamps of the measurement and the down and up values, -1 for none.
struct MipSameNode {
  int32_t capacity;
  int64_t *node_stamp;
  int64_t *iter_stamp;
  double *down;
  double *up;
};

int mipbbvar_pcost_new(ZLVENV *env, MipPseudoCosts **table, ZLVLP *lp);
void mipbbvar_pcost_free(ZLVENV *env, MipPseudoCosts **table);
int mipbbvar_pcost_clone(ZLVENV *env, MipPseudoCosts **table, ZLVLP *lp, MipPseudoCosts *source);
int32_t mipbbvar_pcost_count(const MipPseudoCosts *table);
double mipbbvar_pcost_estimate(ZLVENV *env, MipPseudoCosts *table, int32_t column, double x);
int64_t mipbbvar_pcost_downcount(const MipPseudoCosts *table, int32_t column);
int64_t mipbbvar_pcost_upcount(const MipPseudoCosts *table, int32_t column);
double mipbbvar_pcost_downdefault(const MipPseudoCosts *table);
double mipbbvar_pcost_updefault(const MipPseudoCosts *table);
double mipbbvar_pcost_gain(const MipPseudoCosts *table, const MipWorkerContext *worker, int32_t column, double d);
void mipbbvar_pcost_update(ZLVENV *env, MipPseudoCosts *table, MipWorkerContext *worker, int32_t column,
                           int64_t itstamp, int record, double gain, double d, int skip, int keepdefault);
void mipbbvar_fracsplit(double *down, double *up, double *frac, double x, double tol);
void mipbbvar_pcost_rdlock(ZLVENV *env, MipPseudoCosts *table);
void mipbbvar_pcost_unlock(MipPseudoCosts *table);
void mipbbvar_pcost_delta(MipPseudoCosts *main, MipPseudoCosts *worker, DetClock *clock);
void mipbbvar_pcost_merge(MipPseudoCosts *main, MipPseudoCosts *worker, DetClock *clock);
void mipbbvar_pcost_reseed(MipPseudoCosts *main, MipPseudoCosts *worker, DetClock *clock);

// The worker's same-node arrays for n columns (grown, never shrunk); 0 or
// 1001.
int mipbbvar_samenode_reserve(ZLVENV *env, MipWorkerContext *worker, int32_t n);
void mipbbvar_samenode_free(ZLVENV *env, MipSameNode **sn);

double mipbb_productscore(double a, double b);
// Picks the candidate of largest product score among positions 0 ..
// nint + nind - 1 with a down score >= 0 (the first on ties). With near
// ties (second best >= 0.9 best - 1.002001e-6) the clearly weaker ones get
// down score -1 and a surviving preferred candidate is chosen. *chosen is
// -1 without candidates; best and ties may be null.
void mipbbvar_bestproduct(int32_t nint, int32_t nind, double *down, const double *up, int32_t preferred,
                          int32_t *chosen, double *best, int32_t *ties, DetClock *clock);
double mipbbvar_sbshrink(double x);
// Fills the worker's dual split from the LP's dual values: down part
// max(0, -s pi_i), up part max(0, s pi_i), s the objective sense; zeros
// (and not cached) without a basis. 0 or 1001.
int mipbbvar_dualsplit(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker);
// Fills two branch records of a fallback split on a non-continuous column
// (the most fractional basic one with use_basic, else the one of smallest
// domain); *children is 2, or 0 when no column qualifies. 0 or 1001.
int mipbbvar_splitbranch(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, const char *ctype, int use_basic,
                         struct BranchRecord **records, int32_t *count, int32_t *children);
// Two parallel arrays of n 8-byte entries; capacity := n on success. 0 or
// 1001 (an array already reallocated is kept).
int mipbbvar_growpair(ZLVENV *env, void **first, void **second, int32_t *capacity, int32_t n);
