// Operations of other owners that adding, changing and deleting model data
// needs at any time, also before any of their records exists: room in the
// model's arrays, the superbasic lists of the solution record, the problem
// type and quadratic objective, the objective set and the renumbering of
// the indicator set. Filled at library start-up (uchange_register_links),
// so never null while the library runs. Changes that concern a record of
// another owner go to that owner's slot (model/load_link.h) instead.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct IndexValueList;
struct IndicatorSet;
struct LpData;
struct ObjectiveSet;

struct UchangeLink {
  bool (*oddutil_any_nonzero)(const void *const *array, int64_t count);
  int (*oddutil_reserve_for_add)(ZLVENV *env, ZLVLP *lp, int32_t newcols, int32_t newrows,
                                 int32_t newrange, int64_t newnz, int colnames, int rownames,
                                 int types);
  int (*oddutil_reserve)(ZLVENV *env, ZLVLP *lp, int32_t cols, int32_t rows, int64_t nzs,
                         int growth);
  void (*oddutil_compact_columns)(LpData *lpd, DetClock *clock);
  int32_t (*superbas_list_find)(const IndexValueList *l, int32_t index);
  void (*superbas_list_remove_at)(IndexValueList *l, int32_t pos);
  void (*superbas_list_place)(IndexValueList *l, int32_t pos, int32_t index);
  int (*mipuchg_chgprobtype)(ZLVENV *env, ZLVLP *lp, int32_t type, const double *x);
  int (*qpload_copyquad)(ZLVENV *env, ZLVLP *lp, const int64_t *beg, const int32_t *cnt,
                         const int32_t *ind, const double *val);
  int (*zlvmultiobj_ensure)(ZLVENV *env, ZLVLP *lp, ObjectiveSet **out);
  int (*zlvmultiobj_set_names)(ZLVENV *env, ObjectiveSet *set, int32_t n, const int32_t *indices,
                               const char *const *names);
  int (*mipivar_bucketindex2)(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc);
  int (*mipivar_bucketindex)(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc);
  void (*mipivar_delrows)(IndicatorSet *set, int32_t first, int32_t last);
  void (*mipivar_maprows)(IndicatorSet *set, const int32_t *map);
  // Frees the problem's user cuts and its lazy constraints.
  void (*mipucut_free)(ZLVENV *env, ZLVLP *lp);
  int (*miplazy_free)(ZLVENV *env, ZLVLP *lp);
};

extern const UchangeLink *uchange_link;
