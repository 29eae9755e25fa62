// Bound propagation of the fixing heuristics: a queue-driven propagation
// over the model rows (row-wise copy of the search state, binary entries
// first, then general-integer ones, each group by decreasing magnitude),
// the objective as a cutoff row, special ordered sets, indicator bound
// items and second-order cones, on bound arrays the caller owns, with a trail that takes back a
// whole step. It keeps its own activities and never touches the search
// state's bounds.
//
// Row index m stands for the objective row (minimised: coefficients times
// the objective sense), which is never queued. Queue items: 0 .. m-1 the
// upper side of row i (its minimum activity rose), m .. 2m-1 the lower
// side of row i - m, 2m .. 2m+s-1 special ordered set item - 2m,
// 2m+s .. 2m+s+k-1 indicator item item - 2m - s.
//
// A step: write fixings into the bound arrays and onto the trail, call
// mipheur2_bound_changed for each, call mipheur2_propagate, then keep the
// step (trail count to 0) or undo it (mipheur2_undo_step).
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqueue.h"

struct DetClock;
struct IndicatorSet;
struct MipConeRecord;
struct MipProblemView;
struct MipSearchState;

// Bound changes of the current step: at most one entry per bound, with
// the value the bound had before the step; kind 'L' or 'U'.
struct BoundTrail {
  int32_t count;
  int32_t capacity;  // 2n
  int32_t *col;
  double *old;
  char *kind;
};

inline constexpr int32_t kPropRecompute = -2;
inline constexpr int32_t kPropNone = -1;
inline constexpr int kPropFeasible = 0;
inline constexpr int kPropInfeasible = 1;
inline constexpr int kPropCutoff = 2;

// The propagation data of one dive: borrowed problem data, the bounds
// (caller's arrays) and the work arrays, allocated together.
struct HeurProp {
  int32_t m;  // model rows of the row-wise copy
  int32_t n;
  // Column-wise copy of the row-wise entries (owned, in the block).
  const int64_t *colbeg;
  const int32_t *colrow;
  const double *colval;
  // Row-wise copy: structural entries [rowbeg[i], rowend[i]).
  const int64_t *rowbeg;
  const int64_t *rowend;
  const int32_t *rowind;
  const double *rowval;
  const char *sense;
  const double *rhs;
  const char *ctype;
  // Objective row, ordered like a row, and its constant.
  int32_t objlen;
  const int32_t *objind;
  const double *objval;
  double objoff;
  double *objc;  // the same, one entry per column
  // Special ordered sets: members and, per column, the sets holding it.
  int32_t nsos;
  const char *sostype;
  const int64_t *sosbeg;
  const int32_t *sosmem;
  const int64_t *colsosbeg;
  const int32_t *colsos;
  // Indicator bound items (null when the problem has none).
  const IndicatorSet *ind;
  int32_t nind;
  // Per column (n + 1 begins) the items of state 1 or -1 whose indicator
  // it is (owned, in the block; null without indicators).
  const int32_t *indbeg;
  const int32_t *indpos;
  // The search's cones over the same columns (null when none): swept
  // whenever the queue runs empty.
  const MipConeRecord *cones;
  // Current bounds.
  double *lb;
  double *ub;
  // Work arrays, m + 1 entries (entry m: the objective).
  double *minact;
  double *maxact;
  int32_t *bincur;
  int32_t *intcur;
  int32_t *contstart;
  double *range;
  int32_t *marks;  // 2n: lower-bound marks, then upper-bound marks
  IndexQueue queue;
  DetClock *clock;
  double feastol;
  void *block;
};

// Sets up prop over the view and the search state's row-wise copy, with
// lb and ub as its bound arrays and trail sized for the view's columns;
// the activities are not computed yet. 1004 when the state has no
// row-wise copy of the view's columns, 1001.
int mipheur2_prop_create(ZLVENV *env, HeurProp *prop, const MipProblemView *view, const char *sense,
                         const MipSearchState *state, double *lb, double *ub, BoundTrail *trail);
// The same over the search problem mip's own view in state (its rows and
// senses), for the heuristics that propagate on the node LP's bounds.
int mipheur2_prop_create_search(ZLVENV *env, HeurProp *prop, ZLVLP *mip, MipSearchState *state, double *lb,
                                double *ub, BoundTrail *trail);
void mipheur2_prop_free(ZLVENV *env, HeurProp *prop, BoundTrail *trail);
// Whether the engine sees every constraint of mip: it has no quadratic
// constraints, or the search state holds at least as many cones over
// mip's columns (the cone form of its quadratic constraints).
bool mipheur2_prop_covers(const ZLVLP *mip, const MipSearchState *state);

// Activities of every row and of the objective from scratch; cursors to
// recompute, range caches unset.
void mipheur2_init_activities(ZLVENV *env, HeurProp *prop);
// Accounts for one bound change already written into the bound arrays:
// kind 'L' or 'U', new value v, d = v minus the old value.
void mipheur2_bound_changed(HeurProp *prop, int32_t j, char kind, double v, double d);
// Tightens bounds from one side of row i (m: the objective row; side 0 the
// upper, 1 the lower) that can absorb slack x; changes go to the trail.
void mipheur2_propagate_row(HeurProp *prop, int32_t i, int side, double x, BoundTrail *trail);
// Empties the queue. Status 0, 1 infeasible or 2 when the objective's
// minimum reaches the cutoff c (1e75 none); *objmin (may be null) the
// objective's minimum activity. The marks of the trail's bounds are reset.
int mipheur2_propagate(ZLVENV *env, HeurProp *prop, double c, double sostol, BoundTrail *trail, double *objmin);
// Takes back one trail entry; nothing is queued.
void mipheur2_undo_bound(HeurProp *prop, int32_t j, char kind, double old);

// Helpers of the step protocol.
// Writes bound kind of column j to v, puts its old value on the trail
// (once per step) and accounts for the change.
void mipheur2_set_bound(HeurProp *prop, BoundTrail *trail, int32_t j, char kind, double v);
// Undoes every trail entry, newest first, and empties the trail.
void mipheur2_undo_step(HeurProp *prop, BoundTrail *trail);
// Queues every row side: the upper side of 'L' and 'E' rows, the lower
// side of 'E' and 'G' rows.
void mipheur2_queue_all_rows(HeurProp *prop);
// Marks of the trail's bounds back to -1.
void mipheur2_reset_marks(HeurProp *prop, const BoundTrail *trail);

// Column-wise copy of the entries [rowbeg[i], rowend[i]) of rows [0, m)
// whose column lies in [0, n): column j holds crow/cval[cbeg[j],
// cbeg[j+1]) in row order. cbeg has n + 1 zeroed entries, crow and cval
// room for every entry.
void mipheur2_colcopy(int32_t m, int32_t n, const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowind,
                      const double *rowval, int64_t *cbeg, int32_t *crow, double *cval);
