// Indicator constraints of the model: creation, single-constraint reads,
// accessors for other subsystems, the rows implied at a point and the
// kind's entries other than propagation.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/constraints.h"

struct NameSet;

// A read-only view of one indicator constraint, from the general-constraint
// block or, for a problem without one, from its indicator set (one entry,
// the linear column with coefficient 1, kind 1, tolerance 0).
struct IndConstrView {
  int32_t indcol;       // -1 when none
  int32_t complemented;
  char sense;
  double rhs;
  int32_t type;         // 1 forward, 2 reverse, 3 both
  double extra;         // the tolerance
  int32_t nz;
  const int32_t *ind;
  const double *val;
};

// Number of indicator constraints: kind 6 of the block, else the set's
// count, else 0.
int32_t constraints_ind_count(const ZLVLP *lp);
// Fills v for constraint i (0 <= i < count, unchecked); 0 when the problem
// has no such constraint.
int constraints_ind_view(const ZLVLP *lp, int32_t i, IndConstrView *v);
// The names of the problem's indicator constraints (block or set), or null.
NameSet *constraints_ind_names(const ZLVLP *lp);

// The public adds: with data checks on, values, senses, types and index
// lists are checked as well (the add itself always checks column indices).
int constraints_addindconstr(ZLVENV *env, ZLVLP *lp, int32_t indcol, int complemented,
                             int32_t k, double rhs, int sense, const int32_t *ind,
                             const double *val, const char *name);
int constraints_addindconstraints(ZLVENV *env, ZLVLP *lp, int32_t count, const int *types,
                                  const int32_t *indcols, const int *complemented,
                                  int64_t nzcnt, const double *rhs, const char *senses,
                                  const int64_t *begins, const int32_t *ind,
                                  const double *val, const double *extras,
                                  const char *const *names);
// Single-constraint read with the surplus rule for the array outputs.
int constraints_getindconstr(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *indcol,
                             int32_t *complemented, char *sense, double *rhs, int32_t *type,
                             double *extra, int32_t *nzcnt, int32_t *ind, double *val,
                             int32_t space, int32_t *surplus);

int32_t constraints_ind_column(const ZLVLP *lp, int32_t i);
int constraints_ind_sense(const ZLVLP *lp, int32_t i);
double constraints_ind_slack(const ZLVLP *lp, int32_t i, const double *x);
// Appends terms to the linear part of constraint i of the block (1200 when
// i is out of range, 1201 for a column out of range).
int constraints_ind_append_terms(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t n,
                                 const int32_t *ind, const double *val);
// Adds the rows that the indicator constraints of src imply once their
// indicator columns take the values of x, to dst.
int constraints_ind_fix_rows(ZLVENV *env, ZLVLP *src, ZLVLP *dst, const double *x);
