// Indicator constraint records: creation and the kind's record entries
// (free, enumerate, copy, satisfaction, marks).
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

void ind_free(ZLVENV *env, void **record) {
  auto *r = static_cast<GcIndicatorRecord *>(*record);
  if (r == nullptr) return;
  mipbblin_ivec_free(env, &r->indicator);
  mipbblin_row_free(env, &r->row);
  zlvsys_free(env->allocator, record);
}

int ind_enumerate(GcColumnRefLists *lists, void *record, DetClock *) {
  auto *r = static_cast<GcIndicatorRecord *>(record);
  r->indicator.flag = 1;
  r->indicator.next = lists->ilists;
  lists->ilists = &r->indicator;
  r->row.flag = 0;
  r->row.next = lists->rows;
  lists->rows = &r->row;
  return 0;
}

GcIndicatorRecord *ind_new(ZLVENV *env) {
  auto *r = static_cast<GcIndicatorRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(GcIndicatorRecord)));
  if (r == nullptr) return nullptr;
  r->row.sense = 'L';
  r->work[0] = -1;
  r->work[1] = 0;
  return r;
}

int ind_copy(ZLVENV *env, const int32_t *colmap, const void *src, void **dst) {
  const auto *s = static_cast<const GcIndicatorRecord *>(src);
  *dst = nullptr;
  GcIndicatorRecord *r = ind_new(env);
  if (r == nullptr) return 1001;
  r->complemented = s->complemented;
  r->type = s->type;
  r->extra = s->extra;
  int st = mipbblin_ivec_assign(env, &r->indicator, colmap, s->indicator.count, s->indicator.indices);
  if (st == 0) st = mipbblin_row_assign(env, &r->row, colmap, &s->row);
  if (st != 0) {
    void *p = r;
    ind_free(env, &p);
    return 1001;
  }
  *dst = r;
  return 0;
}

int ind_satisfied(ZLVENV *env, const void *record, const double *x) {
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  double tol = 1e-6, itol = 1e-5;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &itol);
  const double v = r->indicator.count > 0 && r->indicator.indices[0] >= 0 ? x[r->indicator.indices[0]] : 0.0;
  if (std::abs(v) > itol && std::abs(v - 1.0) > itol) return 0;
  const double ax = mipbblin_linrow_dot(&r->row, x, detmt_env_clock(env));
  bool holds;
  if (r->row.sense == 'G') holds = ax >= r->row.rhs - tol;
  else if (r->row.sense == 'L') holds = ax <= r->row.rhs + tol;
  else holds = ax >= r->row.rhs - tol && ax <= r->row.rhs + tol;
  const double e = r->complemented ? 1.0 - v : v;
  if ((r->type == 1 || r->type == 3) && e > 0.5 && !holds) return 0;
  if ((r->type == 2 || r->type == 3) && holds && e < 0.5) return 0;
  return 1;
}

void ind_mark(ZLVENV *, const void *record, int32_t *flags) {
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  if (r->indicator.count > 0 && r->indicator.indices[0] >= 0) flags[r->indicator.indices[0]] = 1;
  for (int32_t i = 0; i < r->row.count; ++i) flags[r->row.indices[i]] = 1;
}

}  // namespace

// The LP text of indicator constraints belongs to the indicator engine; its
// entry stays empty here and callers skip it.
const GcKindOps constraints_indicator_ops = {ind_free,      ind_enumerate, ind_copy,
                                             nullptr,       constraints_ind_register,
                                             ind_satisfied, nullptr,       ind_mark};

int constraints_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t indicator, int32_t complemented,
                              int32_t nnz, char sense, double rhs, double extra,
                              const int32_t *indices, const double *values, int32_t type,
                              const char *name) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (nnz < 0) return 1003;
  if (nnz > 0 && (indices == nullptr || values == nullptr)) return 1004;
  // Column indices are checked whatever the data-check setting: they index
  // the model's arrays later.
  const int32_t ncols = query_numcols(env, lp);
  if (indicator < -1 || indicator >= ncols) return 1201;
  for (int32_t i = 0; i < nnz; ++i)
    if (indices[i] < 0 || indices[i] >= ncols) return 1201;
  freezer_invalidate(env, lp, 12);
  GcIndicatorRecord *r = ind_new(env);
  if (r == nullptr) return 1001;
  void *p = r;
  int s = mipbblin_row_init(env, &r->row, nnz + 1);
  if (s == 0 && indicator >= 0) {
    s = mipbblin_ivec_init(env, &r->indicator, 1);
    if (s == 0) {
      r->indicator.indices[0] = indicator;
      r->indicator.count = 1;
    }
  }
  if (s != 0) {
    ind_free(env, &p);
    return 1001;
  }
  r->complemented = complemented != 0 ? 1 : 0;
  r->type = type;
  r->extra = extra;
  r->row.sense = sense;
  r->row.rhs = rhs;
  int32_t k = 0;
  for (int32_t i = 0; i < nnz; ++i) {
    if (values[i] == 0.0) continue;
    r->row.indices[k] = indices[i];
    r->row.values[k] = values[i];
    ++k;
  }
  r->row.count = k;
  s = mipbblin_gc_change(env, lp, r, GC_KIND_INDICATOR, name);
  if (s != 0) ind_free(env, &p);
  return s;
}
