// Set-cover heuristics for problems whose rows all say that a sum of 0/1
// columns is at least a positive integer (covering and multi-covering
// rows, also written negated as less-than-or-equal rows). A compact cover
// model is read from the row classes; covers are built greedily from
// Lagrangian reduced costs. Code 38 runs the greedy once from starting
// multipliers; code 39 improves the multipliers by subgradient ascent,
// runs the greedy on perturbed multipliers and fixes columns of the last
// cover between cycles. Covers go to the fix-and-solve LP (source 48).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct LinkedSet;
struct DetClock;
struct HeurCall;

// The cover model: rows i with demand b_i over the 0/1 columns, the row
// and column lists of its 0/1 matrix, costs in minimisation form and the
// work arrays of the greedy and of the Lagrangian evaluation.
struct SetCoverData {
  int32_t m;
  int32_t n;
  int32_t sense;         // 1: costs and offset below are in minimisation form
  double objconst;       // objective offset (minimisation form)
  const double *cost;    // n
  const double *lower;   // n: the search's column bounds, or working copies
  const double *upper;
  int32_t *b;            // m demands
  int64_t *rowbeg;       // m + 1
  int32_t *rowind;
  int64_t *colbeg;       // n + 1
  int32_t *colind;
  int32_t *coverage;     // m: (A x) - b of the Lagrangian point
  double *lx;            // n: the Lagrangian point of the last evaluation
  double *rc;            // n reduced costs
  double *score;         // n greedy scores
  int32_t *uncovered;    // n open rows of each column
  int32_t *surplus;      // m
  int32_t *chosen;       // n: columns the last greedy chose, in order
  int32_t nchosen;
  double constant;       // Lagrangian constant of the last reduced costs
  double *sortkey;       // n
  int32_t *sortidx;      // n
  LinkedSet *cand;
};

// Reads the cover model of mip (option: 1 binaries only, 2 also integer
// columns within [0, 1], 3 also such continuous columns). *out stays null
// when the problem has no rows or no cover form. 0 or 1001.
int mipheursetcover_extract(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int option, SetCoverData **out);
void mipheursetcover_free(ZLVENV *env, SetCoverData **data);

void mipheursetcover_initial_multipliers(ZLVENV *env, const SetCoverData *d, double *u);
void mipheursetcover_reduced_costs(ZLVENV *env, SetCoverData *d, const double *u);
// Greedy cover into x (n values) from multipliers u: 1 and *value when
// every row is covered, 0 when candidates ran out. 1001 is reported
// through *status.
int mipheursetcover_greedy(ZLVENV *env, SetCoverData *d, const double *u, double *x, double *value, int *status);
// Drops chosen columns of decreasing cost all of whose rows are covered
// more than needed (surplus >= 1); value may be null.
void mipheursetcover_remove_redundant(ZLVENV *env, SetCoverData *d, double *x, int32_t *surplus, double *value);
// Multiplies each multiplier of a row not covered by fixed columns by a
// random factor in [1 - a, 1 + a) from *seed; the others become 0.
// The greedy score of a column: 0 when |rc| <= 1e-9, rc h for rc < 0,
// rc / h otherwise (lower is better).
double mipheursetcover_score(double rc, int32_t h);
void mipheursetcover_perturb_multipliers(SetCoverData *d, double *u, uint64_t *seed, DetClock *clock, double a);
// The Lagrangian evaluation of the ascent over the rows of d: reduced
// costs from u, each column at its lower bound when its reduced cost is
// above 1e-9 and at its upper bound otherwise, redundant columns dropped
// from that point; the subgradient is b - A x, the value the Lagrangian
// before the drop.
struct SetCoverLagrangeData {
  ZLVENV *env;
  SetCoverData *d;
};
// data: a SetCoverLagrangeData.
int mipheursetcover_lagrangian(void *data, int32_t m, const double *u, const char *signs, double *g, double *value,
                               DetClock *clock);

// Code 38 and code 39 with the common heuristic arguments. Code 38 sets
// *found to 0 and *objective to 1e75 first; code 39 writes them only when
// the fix-and-solve LP accepted its cover.
int mipheursetcover_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int option, int *found, double *objective, int32_t slot);
int mipheursetcover_run2(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int option, int *found, double *objective, int32_t slot);
// Dispatcher entries (options: null, or the int32 option word).
int mipheursetcover_code38(const HeurCall *c, int *found, double *objective);
int mipheursetcover_code39(const HeurCall *c, int *found, double *objective);
