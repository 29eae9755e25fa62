// Tighter column bounds for the sifting method, derived from the problem
// data without changing the problem: infinite bounds that the rows imply
// get finite values, then every column's bounds are cut to those its rows
// imply and, where the objective allows, back to the point beyond which
// none of its rows can bind.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Row-wise data and activities the bound installer updates.
struct SiftBoundRows {
  const int64_t *begin;  // per column: entries of the column-wise matrix
  const int64_t *end;
  const int32_t *index;
  const double *value;
  double *min_act;       // per row, finite contributions
  double *max_act;
  int32_t *min_inf;      // per row, infinite contributions
  int32_t *max_inf;
  int32_t *list;         // row work list
  int32_t *count;        // its length
  int8_t *flag;          // per row: 0 off the list, 1 on it, 2 added
  DetClock *clock;
};

// Stores x as column j's new lower (upper = 0) or upper (upper = 1) bound
// when |x| < 1e10, with the activities its rows gain and the rows put on
// the work list; a larger value is ignored.
void sift_apply_bound(int32_t j, double x, int32_t upper, double *lb, double *ub, SiftBoundRows *r);

// lb and ub (one entry per column) receive the tightened bounds. 0 or 1001.
int sift_tighten_bounds(ZLVENV *env, ZLVLP *lp, double *lb, double *ub);
