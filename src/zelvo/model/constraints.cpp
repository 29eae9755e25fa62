// Min and max constraints: records, creation, evaluation, linearisation
// with binary selectors (or the one-sided form) and the point operations
// of their reformulation records.
#include "zelvo/model/constraints.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

// Turns y = min or max of linear expressions and a constant into rows, binary selectors and
// indicators. The add entry points check the input and pack it into a record that goes to the
// model's list through constraints_link, which must be set before they run. Linearising syncs the
// cache, writes the rows, and appends a reformulation copy that remembers which form was used and
// where its auxiliary columns start. The point operations later read that copy to fill in
// selectors or move y. Min and max share the code through a sign, dir, that mirrors max into min.
const ConstraintsLink *constraints_link = nullptr;

namespace {

// One block: record, operand vectors, then each operand's arrays.
GcMinMaxRecord *mm_alloc(ZLVENV *env, int32_t nops, const int64_t *counts) {
  // Sizes are summed up front, so that one zeroed allocation can hold the whole record. The
  // zeroing matters: counts, operand constants, const_used and first_aux start at 0, and callers
  // set only what differs. Returns null when a size sum or the allocation fails.
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, sizeof(GcMinMaxRecord), 1, sizeof(GcLinExpr), nops)) return nullptr;
  for (int32_t i = 0; i < nops; ++i)
    if (!zlvsys_size_sum(&total, 2, sizeof(int32_t), counts[i], sizeof(double), counts[i])) return nullptr;
  if (!zlvsys_size_sum(&total, 1, sizeof(int32_t), 1)) return nullptr;  // resultant column
  auto *base = static_cast<char *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (base == nullptr) return nullptr;
  auto *r = reinterpret_cast<GcMinMaxRecord *>(base);
  // Offsets are rounded up to 16 so that the doubles stay aligned after an odd number of indices:
  // 3 indices take 12 bytes, and the values then start 16 bytes on.
  size_t off = (sizeof(GcMinMaxRecord) + 15) & ~size_t(15);
  r->ops = reinterpret_cast<GcLinExpr *>(base + off);
  off += (sizeof(GcLinExpr) * size_t(nops) + 15) & ~size_t(15);
  for (int32_t i = 0; i < nops; ++i) {
    GcLinExpr &e = r->ops[i];
    const size_t n = size_t(counts[i]);
    // An operand without entries keeps null arrays, so loops over it must be bounded by its count.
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
  // The operand arrays lie inside the record's own block, so this one free releases them too; they
  // must never be freed singly.
  if (*record != nullptr) zlvsys_free(env->allocator, record);
}

int mm_enumerate(GcColumnRefLists *lists, void *record, DetClock *clock) {
  auto *r = static_cast<GcMinMaxRecord *>(record);
  // Threads the record's own expressions onto the caller's lists through their next fields,
  // without copying. The lists therefore point into the record and are valid only while it lives,
  // and enumerating it again relinks them.
  r->resultant.flag = 0;
  r->resultant.next = lists->ilists;
  lists->ilists = &r->resultant;
  // Operands are pushed at the head in reverse, so operand 0 comes out first.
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
  // Up to 16 operands are counted on the stack; the pointer comparison with stack_counts later
  // decides whether there is a heap array to free.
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
  // A null map keeps the indices, and negative indices pass through unmapped. If the map sends the
  // resultant to a negative index, has_resultant is false for the copy and the other operations
  // skip it.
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
  // The linearisation state is not copied: lin_flag returns to 1, while const_used and first_aux
  // stay 0. A caller that needs them, as mm_linearise does, must set them afterwards.
  r->lin_flag = 1;
  detclock_charge(detmt_env_clock(env), work);
  *dst = r;
  return 0;
}

double eprhs(ZLVENV *env) {
  // The preset 1e-6 stands if the parameter read leaves tol untouched.
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  return tol;
}

bool has_resultant(const GcMinMaxRecord *r) {
  return r->resultant.count == 1 && r->resultant.indices[0] >= 0;
}

// dir 1 for min, -1 for max: everything is told for min on dir * value.
int mm_satisfied(ZLVENV *env, const void *record, const double *x, double dir) {
  // The extremum starts from the constant and is replaced by each operand value that beats it. For
  // max with values 3 and 5 and constant -1e20, dir is -1, so 5 wins because -5 < -3; y must then
  // lie within the tolerance of 5. A record without a resultant counts as satisfied.
  const auto *r = static_cast<const GcMinMaxRecord *>(record);
  if (!has_resultant(r)) return 1;
  const double tol = eprhs(env);
  DetClock *clock = detmt_env_clock(env);
  double m = r->constant;
  for (int32_t i = 0; i < r->nops; ++i) {
    const double v = constraints_link->mipbblin_linexpr_dot(&r->ops[i], x, clock);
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
  // Flags are only set, never cleared, so marks from several records can gather in one array.
  const auto *r = static_cast<const GcMinMaxRecord *>(record);
  if (has_resultant(r)) flags[r->resultant.indices[0]] = 1;
  for (int32_t i = 0; i < r->nops; ++i)
    for (int32_t k = 0; k < r->ops[i].count; ++k) flags[r->ops[i].indices[k]] = 1;
}

int mm_add(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t y, int32_t nops, int64_t nnz,
           const int64_t *begins, double constant, const int32_t *indices, const double *values,
           const char *name) {
  // All argument checks come before the first change, so a rejected call leaves the model alone.
  // With nnz 0 the three arrays may be null, and the operands are then empty.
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
  // Begins must not decrease, and the last operand ends at nnz. With 3 operands, nnz 5 and begins
  // 0, 2, 2, the counts are 2, 0 and 3.
  for (int32_t i = 0; i < nops && nnz > 0; ++i) {
    const int64_t end = i + 1 < nops ? begins[i + 1] : nnz;
    if (begins[i] < 0 || begins[i] > end || end > nnz) return 1200;
  }
  for (int64_t k = 0; nops > 0 && k < nnz; ++k)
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
  // On success the record belongs to the model; it is freed here only when the handover fails.
  int s = constraints_link->mipbblin_gc_change(env, lp, r, kind, name);
  if (s != 0) mm_free(env, &p);
  return s;
}


// One row a·x (sense) rhs through the block's row addition.
int add_row(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind, const double *val, char sense,
            double rhs) {
  const int64_t beg[1] = {0};
  return constraints_link->mipbblin_addrows(env, lp, 1, n, &rhs, &sense, beg, ind, val, nullptr);
}

// Row of an operand with y appended at coefficient -1: e(x) - y (sense) 0.
// A column given twice (y among the operand's columns, or a column repeated
// in the operand) is one entry with the sum of its coefficients; entries
// that cancel are left out, so the matrix holds each column once a row.
int operand_row(ZLVENV *env, ZLVLP *lp, const GcLinExpr &e, int32_t y, char sense,
                GcBuf<int32_t> &ind, GcBuf<double> &val) {
  // Leaves the finished row in ind and val, which operand_indicator then reuses. The buffers
  // record a failed growth in their failed flag, so it is tested after a group of pushes rather
  // than after each.
  ind.assign(e.indices, e.indices + e.count);
  val.assign(e.values, e.values + e.count);
  ind.push_back(y);
  val.push_back(-1.0);
  if (ind.failed || val.failed) return 1001;
  const size_t n = ind.size();
  GcBuf<size_t> order(env, n, 0);
  if (order.failed) return 1001;
  // A permutation is sorted instead of the entries, so indices and values stay paired, and a row
  // without repeats keeps its given order.
  for (size_t t = 0; t < n; ++t) order[t] = t;
  std::stable_sort(order.data(), order.data() + n, [&](size_t a, size_t b) { return ind[a] < ind[b]; });
  bool repeated = false;
  for (size_t t = 1; t < n && !repeated; ++t) repeated = ind[order[t]] == ind[order[t - 1]];
  if (repeated) {
    GcBuf<int32_t> mi(env);
    GcBuf<double> mv(env);
    // With y in column 3, the operand 2 x3 + x5 becomes x3 + x5, since 2 - 1 = 1. If the operand
    // is y alone with coefficient 1, the row ends up empty.
    for (size_t t = 0; t < n;) {
      const int32_t j = ind[order[t]];
      double v = 0.0;
      for (; t < n && ind[order[t]] == j; ++t) v += val[order[t]];
      if (v == 0.0) continue;
      mi.push_back(j);
      mv.push_back(v);
    }
    if (mi.failed || mv.failed) return 1001;
    ind.assign(mi.data(), mi.data() + mi.size());
    val.assign(mv.data(), mv.data() + mv.size());
    if (ind.failed || val.failed) return 1001;
  }
  return add_row(env, lp, int32_t(ind.size()), ind.data(), val.data(), sense, 0.0);
}

int operand_indicator(ZLVENV *env, ZLVLP *lp, int32_t z, const GcBuf<int32_t> &ind,
                      const GcBuf<double> &val, char sense) {
  return constraints_add_indicator(env, lp, z, 0, int32_t(ind.size()), sense, 0.0, 0.0,
                                   ind.data(), val.data(), 1, nullptr);
}

// dir 1 min, -1 max.
int mm_linearise(ZLVENV *env, ZLVLP *lp, void *record, double dir) {
  auto *r = static_cast<GcMinMaxRecord *>(record);
  if (!has_resultant(r)) return 0;
  // The sync must come before the column count and lpdata are read, so that pending columns are in
  // the model and n is the index the first selector will get.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t y = r->resultant.indices[0];
  const int32_t n = query_numcols(env, lp);
  const LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  const double c = r->constant;
  // A min constant of 1e20 or more, or a max constant of -1e20 or less, can never win and counts
  // as absent.
  const bool has_const = dir > 0 ? c < 1e20 : c > -1e20;
  const int32_t preind = constraints_link->mipbblin_param_preind(env);
  // Operand bound: smallest minimal activity (min), largest maximal (max).
  double bound = dir > 0 ? -1e20 : 1e20;
  if (preind != 0) {
    bound = dir > 0 ? 1e20 : -1e20;
    for (int32_t i = 0; i < r->nops; ++i) {
      double lo = 0, hi = 0;
      constraints_link->mipbblin_linexpr_activity(r->ops[i].count, r->ops[i].indices,
                                                  r->ops[i].values, d->lb, d->ub, nullptr, &lo, &hi,
                                                  clock);
      if (dir > 0) bound = std::min(bound, lo);
      else bound = std::max(bound, hi);
    }
  }
  const int32_t yi[1] = {y};
  const double one[1] = {1.0};
  r->const_used = 0;
  if (has_const) {
    // If no operand can beat the constant, y is simply fixed to it: for min with lowest activities
    // 4 and 7 and constant 3, 4 >= 3 gives y = 3. This return appends no reformulation record, as
    // there are no selectors to fill. With preind 0 the bound stays at the losing infinity, so a
    // finite constant does not take this shortcut.
    if (dir * bound >= dir * c) return add_row(env, lp, 1, yi, one, 'E', c);
    s = add_row(env, lp, 1, yi, one, dir > 0 ? 'L' : 'G', c);
    if (s != 0) return s;
    r->const_used = 1;
  } else if (r->nops == 0) {
    return add_row(env, lp, 1, yi, one, 'E', dir > 0 ? 1e20 : -1e20);
  }
  r->first_aux = n;
  const int answer = constraints_onesided_test(env, lp, y);
  const int32_t u = r->const_used;
  const int32_t k = r->nops;
  // The one-sided form suffices when the rest of the model lets y move towards the extremum: up
  // for min, down for max. The operand rows alone then bound y, and mm_repair closes any gap in a
  // point.
  if (answer == (dir > 0 ? 1 : -1)) {
    r->lin_flag = 0;
  } else {
    r->lin_flag = 1;
    GcBuf<char> types(env, size_t(k + u), 'B');
    if (types.failed) return 1001;
    // Selector n + i belongs to operand i, and the last one, n + k, to the constant if it is used.
    // The columns must exist before the indicators below name them.
    s = constraints_link->mipbblin_addcols(env, lp, k + u, nullptr, nullptr, nullptr, types.data(),
                                           nullptr);
    if (s != 0) return s;
  }
  GcBuf<int32_t> ind(env);
  GcBuf<double> val(env);
  uint64_t work = 0;
  for (int32_t i = 0; i < k; ++i) {
    // For min the row states e(x) - y >= 0, and the indicator adds e(x) - y <= 0 when its selector
    // is 1, so a chosen operand equals y. Max swaps both senses. The row call must come first,
    // because it fills ind and val.
    s = operand_row(env, lp, r->ops[i], y, dir > 0 ? 'G' : 'L', ind, val);
    if (s == 0 && r->lin_flag == 1) s = operand_indicator(env, lp, n + i, ind, val, dir > 0 ? 'L' : 'G');
    if (s != 0) return s;
    work += ind.size() + 3;
  }
  if (r->lin_flag == 1) {
    if (u == 1) {
      s = constraints_add_indicator(env, lp, n + k, 0, 1, dir > 0 ? 'G' : 'L', c, 0.0, yi, one, 1,
                                    nullptr);
      if (s != 0) return s;
    }
    ind.resize(size_t(k + u));
    val.assign(size_t(k + u), 1.0);
    if (ind.failed || val.failed) return 1001;
    for (int32_t i = 0; i < k + u; ++i) ind[size_t(i)] = n + i;
    // At least one selector must be 1, so y attains some operand or the constant. The sense is not
    // equality, so tied operands may all be selected, as mm_extend does.
    s = add_row(env, lp, k + u, ind.data(), val.data(), 'G', 1.0);
    if (s != 0) return s;
    work += 2 * uint64_t(k + u);
  }
  detclock_charge(clock, work);
  // The reformulation record carries the flags and the first auxiliary
  // column of this linearisation.
  void *copy = nullptr;
  s = mm_copy(env, nullptr, r, &copy);
  if (s != 0) return s;
  auto *rc = static_cast<GcMinMaxRecord *>(copy);
  // mm_copy resets these three fields, and without them the point operations would pick the wrong
  // form or write to the wrong columns.
  rc->lin_flag = r->lin_flag;
  rc->const_used = r->const_used;
  rc->first_aux = r->first_aux;
  s = constraints_link->mipbblin_list_append(
      env, lp, dir > 0 ? &constraints_min_reform_ops : &constraints_max_reform_ops, copy);
  if (s != 0) mm_free(env, &copy);
  return s;
}

int min_linearise(ZLVENV *env, ZLVLP *lp, void *record) { return mm_linearise(env, lp, record, 1.0); }
int max_linearise(ZLVENV *env, ZLVLP *lp, void *record) { return mm_linearise(env, lp, record, -1.0); }

// Selector values of a point: 1 where the operand attains the extremum.
int mm_extend(ZLVENV *env, void *data, double *x, double dir) {
  // Applies only to the selector form; x must reach past the last auxiliary column. For min with
  // operand values 3 and 5 and y = 3, the selectors become 1 and 0.
  auto *r = static_cast<GcMinMaxRecord *>(data);
  if (r->lin_flag != 1 || x == nullptr || !has_resultant(r)) return 0;
  const double tol = eprhs(env);
  const double y = dir * x[r->resultant.indices[0]];
  DetClock *clock = detmt_env_clock(env);
  for (int32_t i = 0; i < r->nops; ++i)
    x[r->first_aux + i] =
        y >= dir * constraints_link->mipbblin_linexpr_dot(&r->ops[i], x, clock) - tol ? 1.0 : 0.0;
  if (r->const_used == 1) x[r->first_aux + r->nops] = y >= dir * r->constant - tol ? 1.0 : 0.0;
  return 0;
}

// After the one-sided form, moves y onto the extremum.
int mm_repair(ZLVENV *env, void *data, double *x, double dir) {
  // Works on dir * value, so y only moves up for min and only down for max. For max with values 3
  // and 5 and y = 7, m is -5 and y becomes -max(-7, -5) = 5.
  auto *r = static_cast<GcMinMaxRecord *>(data);
  if (r->lin_flag != 0 || x == nullptr || !has_resultant(r)) return 0;
  DetClock *clock = detmt_env_clock(env);
  double m = 1e20;
  for (int32_t i = 0; i < r->nops; ++i)
    m = std::min(m, dir * constraints_link->mipbblin_linexpr_dot(&r->ops[i], x, clock));
  if (r->const_used == 1) m = std::min(m, dir * r->constant);
  double &y = x[r->resultant.indices[0]];
  y = dir * std::max(dir * y, m);
  return 0;
}

int min_extend(ZLVENV *env, void *data, double *x, int32_t *) { return mm_extend(env, data, x, 1.0); }
int max_extend(ZLVENV *env, void *data, double *x, int32_t *) { return mm_extend(env, data, x, -1.0); }
int min_repair(ZLVENV *env, void *data, double *x, int) { return mm_repair(env, data, x, 1.0); }
int max_repair(ZLVENV *env, void *data, double *x, int) { return mm_repair(env, data, x, -1.0); }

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

int constraints_onesided_test(ZLVENV *env, ZLVLP *lp, int32_t y) {
  // Answers 1 if no counted row resists raising y, -1 if none resists lowering it, and 0 if
  // neither holds or y is used in a way that rules out the one-sided form. With no rows on y at
  // all, the answer is 1.
  int32_t enabled = 1;
  zlvparams_get_int(env, 1107, &enabled);
  const LpData *d = lp->lpdata;
  if (enabled == 0 || y < 0 || y >= d->cols) return 0;
  if (constraints_link->mipbblin_col_refcount(env, lp, y) > 1) return 0;
  // mm_repair moves y after the solve, so a cost on y would change the objective value.
  if (d->obj[y] != 0.0) return 0;
  // An entry of y in the quadratic objective (its column holds every
  // entry that involves y).
  if (const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
      q != nullptr && y < q->colcap) {
    if (q->diagonal ? q->diag != nullptr && q->diag[y] != 0.0 : q->cnt != nullptr && q->cnt[y] > 0)
      return 0;
  }
  if (const SosData *sos = d->sos) {
    for (int64_t t = 0; t < sos->begins[sos->count]; ++t)
      if (sos->members[t] == y) return 0;
  }
  int32_t down = 0, up = 0;
  uint64_t work = 0;
  // Quadratic constraints: y in a quadratic term answers 0; a linear
  // coefficient counts by the direction it pushes y.
  if (const QConstrBlock *b = lp->qcdata) {
    for (int32_t i = 0; i < b->count; ++i) {
      const QConstr *c = b->records[i];
      for (int64_t t = 0; t < c->quadcnt; ++t)
        if (c->quadrow[t] == y || c->quadcol[t] == y) return 0;
      // A positive coefficient in a 'G' constraint, or a negative one otherwise, is helped by
      // raising y and counts as up.
      const double sgn = c->sense == 'G' ? 1.0 : -1.0;
      for (int32_t t = 0; t < c->lincnt; ++t) {
        if (c->linind[t] != y) continue;
        if (c->linval[t] * sgn > 0) ++up; else ++down;
      }
      work += uint64_t(c->quadcnt) + uint64_t(c->lincnt);
    }
  }
  const int64_t beg = d->matbeg[y];
  for (int64_t t = beg; t < beg + d->matcnt[y]; ++t) {
    const double a = d->matval[t];
    const char sense = d->sense[d->matind[t]];
    // For example, 2y >= 4 counts as up and 2y <= 4 as down. A row of any other sense, such as an
    // equality, can resist both directions and ends the test with 0.
    if (sense == 'G') {
      if (a < 0) ++down; else ++up;
    } else if (sense == 'L') {
      if (a > 0) ++down; else ++up;
    } else {
      return 0;
    }
  }
  detclock_charge(detmt_env_clock(env), work + uint64_t(d->matcnt[y]));
  if (down == 0) return 1;
  if (up == 0) return -1;
  return 0;
}

// The min and max tables differ only in the linearise and satisfied entries; the record layout and
// the other operations are shared.
const GcKindOps constraints_min_ops = {mm_free, mm_enumerate, mm_copy, min_linearise,
                                       nullptr, min_satisfied, nullptr, mm_mark};
const GcKindOps constraints_max_ops = {mm_free, mm_enumerate, mm_copy, max_linearise,
                                       nullptr, max_satisfied, nullptr, mm_mark};
// Both free entries are the min record's: the layouts are the same.
const GcReformOps constraints_min_reform_ops = {min_extend, min_repair, mm_free};
const GcReformOps constraints_max_reform_ops = {max_extend, max_repair, mm_free};
