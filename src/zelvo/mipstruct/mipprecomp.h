// Split-column complementarity: two zero-bounded columns that appear only
// together, in the same few equality rows with proportional coefficients
// of opposite sign, are the two halves of one quantity, and some optimal
// solution never has both positive. When one half is switched by a binary
// z (x_j <= c·z), the other half must be 0 when z is 1.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;
struct RowActivity;

// Candidates of the presolve engine's column scan: short columns (lower
// bound 0, free to decrease, 1 to 4 equality rows stored sorted from start
// in rows/coefs) and pure switches (z, the column x it bounds, the row of
// x <= c·z). The caller owns and frees the arrays.
struct SplitShortColumn {
  int32_t column;
  int32_t count;
  int64_t start;
};
struct SplitSwitch {
  int32_t sw;
  int32_t column;
  int32_t row;
};
struct SplitCandidates {
  int32_t nshort, short_cap;
  SplitShortColumn *shorts;
  int32_t nswitch, switch_cap;
  SplitSwitch *switches;
  double *coefs;
  int32_t *rows;
  int64_t ncoefs, coef_cap;
};

// Presolve mode (ps given): appends x_k + U_k·z <= U_k for every pair found,
// one per equality row. The analysis mode over the problem's own data
// (ps null) answers 1811: split candidates are found only in a presolve
// state.
// records and total are for that mode. 0, 1001, 1811 or a
// service's status.
int mipprecomp_split_complementarity(ZLVENV *env, PresolveState *ps, ZLVLP *lp,
                                     const SplitCandidates *cand, void *records, int64_t *total);

// The pass as the MIP presolve driver runs it: the engine's split
// candidates of the state, the complementarity rows from them, the
// candidates freed. *added (when given) gets the number of rows added.
// 0, 1001 or a service's status.
int mipprecomp_split_pass(ZLVENV *env, PresolveState *ps, int32_t *added);

// The row activity kernel of the GUB pass (mippregub_row_activity and
// mippregub_refresh_row_activity) under this module's names.
void mipprecomp_row_activity(const double *lb, const double *ub, const int32_t *counts,
                             const int32_t *cols, const double *vals, int64_t n, RowActivity *act,
                             DetClock *clock);
void mipprecomp_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock);
