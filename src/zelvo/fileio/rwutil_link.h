// The objective set's operations and the solution-quality query that the
// file readers and writers use: the analysis layer owns them and fills this
// table at library start-up. The set's records are the problem's data
// (model/load.h).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct ObjectiveRecord;
struct ObjectiveSet;
struct SavReader;
struct SavWriter;

struct RwutilLink {
  // Construction and release of a set.
  int (*zlvmultiobj_new)(ZLVENV *env, ObjectiveSet **out, int32_t count);
  void (*zlvmultiobj_free)(ZLVENV *env, ObjectiveSet **set);
  // A set of count objectives from arrays; 0 or 1001.
  int (*zlvmultiobj_build)(ZLVENV *env, ObjectiveSet **out, int32_t count, const int64_t *begins,
                           const int32_t *ind, const double *val, const double *offsets,
                           const double *weights, const int32_t *priorities,
                           const double *abstols, const double *reltols,
                           const char *const *names);
  // Reading the problem's set.
  int32_t (*zlvmultiobj_count)(ZLVENV *env, const ZLVLP *lp);
  const char *(*zlvmultiobj_name)(const ObjectiveSet *set, int32_t i);
  void (*zlvmultiobj_get_fields)(const ObjectiveSet *set, int32_t i, double *offset,
                                 double *weight, int32_t *priority, double *abstol,
                                 double *reltol);
  // Names and coefficients a reader stores.
  int (*zlvmultiobj_append_coef)(ZLVENV *env, ObjectiveRecord *rec, int32_t *capacity,
                                 int32_t col, double value);
  void (*zlvmultiobj_normalise)(ObjectiveSet *set);
  // Every objective's value at x, and the blended values by priority.
  int (*zlvmultiobj_objective_values)(ZLVENV *env, ZLVLP *lp, const double *x, double *values,
                                      int32_t *priorities, double *blended);
  // The set's section of SAV files.
  int (*zlvmultiobj_write_sav)(SavWriter *w, ZLVLP *lp);
  int (*zlvmultiobj_read_sav)(SavReader *r, ZLVLP *lp, const char *objname);
};

extern const RwutilLink *rwutil_link;
