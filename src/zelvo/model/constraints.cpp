// Min and max constraints: records, creation, evaluation, linearisation
// with binary selectors (or the one-sided form) and the point operations
// of their reformulation records.
#include "zelvo/model/constraints.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// One block: record, operand vectors, then each operand's arrays.
GcMinMaxRecord *mm_alloc(ZLVENV *env, int32_t nops, const int64_t *counts) {
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, sizeof(GcMinMaxRecord), 1, sizeof(GcLinExpr), nops)) return nullptr;
  for (int32_t i = 0; i < nops; ++i)
    if (!zlvsys_size_sum(&total, 2, sizeof(int32_t), counts[i], sizeof(double), counts[i])) return nullptr;
  if (!zlvsys_size_sum(&total, 1, sizeof(int32_t), 1)) return nullptr;  // resultant column
  auto *base = static_cast<char *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (base == nullptr) return nullptr;
  auto *r = reinterpret_cast<GcMinMaxRecord *>(base);
  size_t off = (sizeof(GcMinMaxRecord) + 15) & ~size_t(15);
  r->ops = reinterpret_cast<GcLinExpr *>(base + off);
  off += (sizeof(GcLinExpr) * size_t(nops) + 15) & ~size_t(15);
  for (int32_t i = 0; i < nops; ++i) {
    GcLinExpr &e = r->ops[i];
    const size_t n = size_t(counts[i]);
    if (n > 0) {
      e.indices = reinterpret_cast<int32_t *>(base + off);
      off += (n * sizeof(int32_t) + 15) & ~size_t(15);
      e.values = reinterpret_cast<double *>(base + off);
      off += (n * sizeof(double) + 15) & ~size_t(15);
    }
    e.capacity = int32_t(n);
  }
  r->resultant.indices = reinterpret_cast<int32_t *>(base + off);
  r->resultant.capacity = 1;
  r->nops = nops;
  r->lin_flag = 1;
  return r;
}

void mm_free(ZLVENV *env, void **record) {
  if (*record != nullptr) zlvsys_free(env->allocator, record);
}

int mm_enumerate(GcColumnRefLists *lists, void *record, DetClock *clock) {
  auto *r = static_cast<GcMinMaxRecord *>(record);
  r->resultant.flag = 0;
  r->resultant.next = lists->ilists;
  lists->ilists = &r->resultant;
  for (int32_t i = r->nops - 1; i >= 0; --i) {
    r->ops[i].flag = 0;
    r->ops[i].next = lists->exprs;
    lists->exprs = &r->ops[i];
  }
  detclock_charge(clock, uint64_t(r->nops) + 1);
  return 0;
}

int mm_copy(ZLVENV *env, const int32_t *colmap, const void *src, void **dst) {
  const auto *s = static_cast<const GcMinMaxRecord *>(src);
  *dst = nullptr;
  int64_t stack_counts[16] = {};
  int64_t *counts = stack_counts;
  if (s->nops > 16) {
    counts = static_cast<int64_t *>(zlvsys_malloc(env->allocator, size_t(s->nops) * sizeof(int64_t)));
    if (counts == nullptr) return 1001;
  }
  uint64_t work = 0;
  for (int32_t i = 0; i < s->nops; ++i) counts[i] = s->ops[i].count;
  GcMinMaxRecord *r = mm_alloc(env, s->nops, counts);
  if (counts != stack_counts) zlvsys_free(env->allocator, &counts);
  if (r == nullptr) return 1001;
  auto map = [&](int32_t j) { return colmap != nullptr && j >= 0 ? colmap[j] : j; };
  r->resultant.count = s->resultant.count > 0 ? 1 : 0;
  if (r->resultant.count > 0) r->resultant.indices[0] = map(s->resultant.indices[0]);
  r->constant = s->constant;
  for (int32_t i = 0; i < s->nops; ++i) {
    const GcLinExpr &a = s->ops[i];
    GcLinExpr &b = r->ops[i];
    for (int32_t k = 0; k < a.count; ++k) {
      b.indices[k] = map(a.indices[k]);
      b.values[k] = a.values[k];
    }
    b.count = a.count;
    b.constant = a.constant;
    work += uint64_t(a.count);
  }
  r->lin_flag = 1;
  detclock_charge(detmt_env_clock(env), work);
  *dst = r;
  return 0;
}

double eprhs(ZLVENV *env) {
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  return tol;
}

bool has_resultant(const GcMinMaxRecord *r) {
  return r->resultant.count == 1 && r->resultant.indices[0] >= 0;
}

// dir 1 for min, -1 for max: everything is told for min on dir * value.
int mm_satisfied(ZLVENV *env, const void *record, const double *x, double dir) {
  const auto *r = static_cast<const GcMinMaxRecord *>(record);
  if (!has_resultant(r)) return 1;
  const double tol = eprhs(env);
  DetClock *clock = detmt_env_clock(env);
  double m = r->constant;
  for (int32_t i = 0; i < r->nops; ++i) {
    const double v = mipbblin_linexpr_dot(&r->ops[i], x, clock);
    if (dir * v < dir * m) m = v;
  }
  const double y = x[r->resultant.indices[0]];
  if (dir * y > dir * m + tol) return 0;
  return dir * y >= dir * m - tol ? 1 : 0;
}

int min_satisfied(ZLVENV *env, const void *record, const double *x) {
  return mm_satisfied(env, record, x, 1.0);
}
int max_satisfied(ZLVENV *env, const void *record, const double *x) {
  return mm_satisfied(env, record, x, -1.0);
}

void mm_mark(ZLVENV *, const void *record, int32_t *flags) {
  const auto *r = static_cast<const GcMinMaxRecord *>(record);
  if (has_resultant(r)) flags[r->resultant.indices[0]] = 1;
  for (int32_t i = 0; i < r->nops; ++i)
    for (int32_t k = 0; k < r->ops[i].count; ++k) flags[r->ops[i].indices[k]] = 1;
}

int mm_add(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t y, int32_t nops, int64_t nnz,
           const int64_t *begins, double constant, const int32_t *indices, const double *values,
           const char *name) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (nops < 0 || nnz < 0) return 1003;
  if (nops > 0 && nnz > 0 && (begins == nullptr || indices == nullptr || values == nullptr))
    return 1004;
  // Column indices and operand begins are always checked: they index the
  // model's arrays later.
  const int32_t ncols = query_numcols(env, lp);
  if (y < 0 || y >= ncols) return 1200;
  for (int32_t i = 0; i < nops && nnz > 0; ++i) {
    const int64_t end = i + 1 < nops ? begins[i + 1] : nnz;
    if (begins[i] < 0 || begins[i] > end || end > nnz) return 1200;
  }
  for (int64_t k = 0; k < nnz; ++k)
    if (indices[k] < 0 || indices[k] >= ncols) return 1200;
  freezer_invalidate(env, lp, 12);
  int64_t stack_counts[16] = {};
  int64_t *counts = stack_counts;
  if (nops > 16) {
    counts = static_cast<int64_t *>(zlvsys_malloc(env->allocator, size_t(nops) * sizeof(int64_t)));
    if (counts == nullptr) return 1001;
  }
  for (int32_t i = 0; i < nops; ++i) {
    if (nnz <= 0) {
      counts[i] = 0;
      continue;
    }
    const int64_t end = i + 1 < nops ? begins[i + 1] : nnz;
    counts[i] = end - begins[i];
  }
  GcMinMaxRecord *r = mm_alloc(env, nops, counts);
  if (r == nullptr) {
    if (counts != stack_counts) zlvsys_free(env->allocator, &counts);
    return 1001;
  }
  r->resultant.indices[0] = y;
  r->resultant.count = 1;
  r->constant = constant;
  for (int32_t i = 0; i < nops; ++i) {
    GcLinExpr &e = r->ops[i];
    if (counts[i] > 0) {
      std::memcpy(e.indices, indices + begins[i], size_t(counts[i]) * sizeof(int32_t));
      std::memcpy(e.values, values + begins[i], size_t(counts[i]) * sizeof(double));
    }
    e.count = int32_t(counts[i]);
  }
  if (counts != stack_counts) zlvsys_free(env->allocator, &counts);
  detclock_charge(detmt_env_clock(env), uint64_t(nops));
  void *p = r;
  int s = mipbblin_gc_change(env, lp, r, kind, name);
  if (s != 0) mm_free(env, &p);
  return s;
}

}  // namespace

int constraints_minexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name) {
  return mm_add(env, lp, GC_KIND_MIN, y, nops, nnz, begins, constant, indices, values, name);
}

int constraints_maxexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name) {
  return mm_add(env, lp, GC_KIND_MAX, y, nops, nnz, begins, constant, indices, values, name);
}

const GcKindOps constraints_min_ops = {mm_free, mm_enumerate, mm_copy, nullptr,
                                       nullptr, min_satisfied, nullptr, mm_mark};
const GcKindOps constraints_max_ops = {mm_free, mm_enumerate, mm_copy, nullptr,
                                       nullptr, max_satisfied, nullptr, mm_mark};
