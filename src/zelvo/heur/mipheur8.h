// Fix-and-propagate with restarts (heuristic codes 14 to 17): integer
// columns are fixed one after another in a lock or LP order, every fixing
// is propagated incrementally and a failed one is taken back through the
// change lists and tried the other way; a pass that fails for good moves
// its failing column to the front and the next pass starts again from the
// node bounds. A pass that fixes every integer column is completed by an
// LP and offered with source id 21.
//
// The propagation of a pass works on working bound arrays: per-row
// minimum and maximum activities (entry m: the objective row, minimised),
// per-row binary and general-integer cursors that only move forward
// between undos, a cache of the largest bound swing over a row's tail, a
// queue of row sides, special ordered sets and indicator items, and two
// change lists through which every bound change of the current fixing is
// written. Queue items: 0..m-1 the at-most side of row i, m..2m-1 the
// at-least side of row i-m, 2m..2m+s-1 set i-2m, from 2m+s on indicator
// constraint i-2m-s. Once the queue is empty the second-order cones of the
// search are swept, and their changes feed the queue again.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mipstruct/mipprobe.h"

struct DetClock;
struct IndicatorSet;
struct MipConeRecord;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;

// Options of codes 14 to 17 (all int32, in this order).
struct FixPropOptions {
  int32_t objmode;  // 0 fix-and-solve; 1 LP without objective, submitted; 2+ that LP, then fix-and-solve
  int32_t rounds;   // passes at most
  int32_t maxfail;  // failed fixings per pass at most
  int32_t xready;   // the worker's LP-value buffer holds the node LP's values
  int32_t budget;   // passes limited by ticks, LP solves by deterministic time
  int32_t lpfail;   // out: an LP solve failed or ended without an optimal basis
};
void mipheur8_default_options(FixPropOptions *o);

inline constexpr int kFpFeasible = 0;
inline constexpr int kFpInfeasible = 1;
inline constexpr int kFpCutoff = 2;
inline constexpr int32_t kFpStopHard = 2100000000;  // stop position: no retry

// The pass-wide records of the propagation.
struct FixPropPass {
  int32_t m;  // rows of the search state's row-wise copy
  int32_t n;
  MipProblemView view;
  // Row-wise copy (binary entries first, each group by decreasing size).
  const int64_t *rowbeg;
  const int64_t *rowend;
  const int32_t *rowind;
  const double *rowval;
  const char *sense;
  const double *rhs;
  const char *ctype;
  // Column-wise copy of the row-wise entries (owned), so that activity
  // updates see exactly the entries the activities sum.
  const int64_t *colbeg;
  const int32_t *colrow;
  const double *colval;
  // Objective row (minimised) and its dense form.
  int32_t objlen;
  const int32_t *objind;
  const double *objval;
  double objoff;
  double *objc;
  // Special ordered sets, with the sets of each column.
  int32_t nsos;
  const char *sostype;
  const int64_t *sosbeg;
  const int32_t *sosmem;
  const int64_t *colsosbeg;
  const int32_t *colsos;
  const IndicatorSet *ind;
  int32_t nind;
  // Second-order cones of the search state over the pass's columns (sum
  // of the other members' squares at most the head's square), or null.
  const MipConeRecord *cones;
  double *lower;
  double *upper;
  double *minact;  // -1e20: unbounded below
  double *maxact;  // 1e20: unbounded above
  int32_t *bincur;
  int32_t *intcur;
  int32_t *contstart;  // first entry of the trailing continuous run, -2 unknown
  double *swing;
  ProbeChangeList lo;
  ProbeChangeList up;
  IndexQueue queue;
  DetClock *clock;
  double eprhs;
  double epint;
  void *block;
};

// Sets up a pass over the search problem mip's view in state with lower
// and upper (n = the view's columns) as its bounds: activities, cursors at
// -2, swings at -1, an empty queue and two change lists. 1004 when the
// state has no row-wise copy of the view's columns, 1001.
int mipheur8_pass_init(ZLVENV *env, FixPropPass *p, ZLVLP *mip, MipSearchState *state, double *lower,
                       double *upper, double epint);
void mipheur8_pass_free(ZLVENV *env, FixPropPass *p);

// Empties the queue: 0 consistent, 1 infeasible, 2 the objective's minimum
// activity reached the cutoff.
int mipheur8_propagate(ZLVENV *env, FixPropPass *p, double cutoff, double epint);
// Tightens bounds from the at-most (side 0) or at-least (side 1) side of
// row r, or of the objective row (r = m), that can absorb slack x.
void mipheur8_propagate_row(FixPropPass *p, int32_t r, int side, double x);
// Accounts for a bound change of column c already written: kind 'L' or
// 'U', new value b, delta = b minus the old value.
void mipheur8_record_change(FixPropPass *p, int32_t c, char kind, double b, double delta);
// Writes a bound through its change list and records it.
void mipheur8_set_bound(FixPropPass *p, int32_t c, char kind, double value);
// Restore one bound to old; nothing is queued, the rows' cursors and
// swings are forgotten.
void mipheur8_undo_lower(FixPropPass *p, int32_t c, double old);
void mipheur8_undo_upper(FixPropPass *p, int32_t c, double old);
// Undoes every change of both lists and clears them.
void mipheur8_undo_all(FixPropPass *p);

// One pass over the candidates order[0..count-1] with targets target[]:
// *stop -1 (all fixed and the final propagation held), the failing
// position, or 2100000000 (terminated, or the final propagation found the
// node infeasible). *failures counts fixings whose first direction failed.
int mipheur8_dive(ZLVENV *env, ZLVLP *mip, MipData *mipdata, MipSearchState *state, int32_t maxfail, int32_t count,
                  int32_t *order, int32_t *target, double *lower, double *upper, int32_t *stop, int32_t *failures);

// The lock order of kinds -1, 0, 1 over the unfixed non-continuous columns.
int mipheur8_lock_order(ZLVENV *env, ZLVLP *mip, MipData *mipdata, MipSearchState *state, const char *ctype,
                        const double *lower, const double *upper, int kind, int32_t *count, int32_t *order,
                        int32_t *target);
// The order of kind 2: cliques, reduced costs, integrality of the worker's
// LP values.
int mipheur8_lp_order(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipSearchState *state,
                      const char *ctype, const double *lower, const double *upper, int32_t *count, int32_t *order,
                      int32_t *target);

// Narrows a general-integer domain of at least two integers around the LP
// value v to two neighbouring integers.
void mipheur8_narrow(double v, double epint, double *lower, double *upper);

// Primal simplex on lp in the calling thread under the heuristic's
// temporary settings; factor f > 0 also limits deterministic time.
int mipheur8_solve_lp(ZLVENV *env, ZLVLP *lp, int32_t *failed, double factor);

// Process-wide totals of the passes (for benchmarks): passes run,
// propagation calls and fixings tried.
struct FixPropCounters {
  int64_t passes;
  int64_t propagations;
  int64_t fixings;
};
void mipheur8_counters(FixPropCounters *out);

// The heuristic. kind -1, 0, 1, 2; node may be null. Sets *found 0 and
// *objective 1e75 first.
int mipheur8_fixprop(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                     MipRunContext *run, MipNode *node, int kind, int32_t rounds, int32_t maxfail, int32_t objmode,
                     int32_t xready, int32_t budget, int *found, double *objective, int32_t *lpfail, int32_t slot);
