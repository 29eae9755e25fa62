// Cut selection: scores the rows of a candidate cut list by efficacy at
// the LP point, rejects rows below thresholds and picks rows greedily by
// score while dropping candidates too parallel to the rows picked, within
// a row count and a nonzero budget. Rows not selected are deleted.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"

struct DetClock;
struct CutPool;

struct CutSelectArgs {
  const double *x;          // LP point to cut off
  const double *ref;        // incumbent or null
  const double *lb;
  const double *ub;
  double rel_violation;     // relative violation floor
  double min_efficacy;
  double ref_floor;
  double min_orthogonality;
  const double *dj;         // reduced costs at x, or null
  const double *second;     // second point, or null
  CutList *discard;         // receives the rows not selected, or null
  int32_t ncols;
  int32_t skip;             // prefix neither scored nor deleted
  int32_t row_limit;        // total row limit
  int32_t first_limit;      // first-pass row limit
  int64_t nz_budget;
  int32_t support_limit;
  int sign;                 // parallelism by coefficient signs
};

// Efficacy of one row with its intermediate values (outputs may be null).
double mipcpool_cutefficacy(int32_t nnz, char sense, const int32_t *indices, const double *values,
                            const double *x, const double *ref, double rhs, double min_efficacy,
                            const double *lb, const double *ub, const double *dj, double *violation,
                            double *ref_slack, double *largest, double *norm, int32_t *movable,
                            DetClock *clock);
double mipcpool_cutviolation(const CutRecord *record, const double *x);

int mipcpool_selectcuts(ZLVENV *env, CutList *list, const CutSelectArgs *args);
int mipcpool_selectslot(ZLVENV *env, CutPool *pool, int32_t slot, const CutSelectArgs *args);
