// Basis-selection factorisation: growth of the column and row files of the
// active submatrix, and the row-wise copy of the L multipliers.
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/lu/factor.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *fs_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

}  // namespace

template <class Index>
void factor_colfile_grow(ZLVENV *env, Index *capacity, int32_t **index, int64_t needed,
                         double *sizing) {
  const int64_t old = int64_t(*capacity);
  int64_t grown = int64_t(1.3 * double(old));
  int64_t want = old + (needed > 0 ? needed : 0);
  int64_t nc = want > grown ? want : grown;
  if constexpr (sizeof(Index) == 8) {
    if (nc + 1 >= (int64_t{1} << 62) - 4) return;
  } else {
    if (nc + 1 > int64_t(std::numeric_limits<int32_t>::max())) return;
  }
  void *p = zlvsys_realloc(fs_alloc(env), *index, size_t(nc + 1) * sizeof(int32_t));
  if (p == nullptr) return;
  *index = static_cast<int32_t *>(p);
  *sizing *= double(nc) / double(old + 1);
  *capacity = Index(nc);
}

template <class Real, class Index>
void factor_rowfile_grow(ZLVENV *env, Index *capacity, Index *eta_top, int32_t step,
                         int32_t **index, Real **value, Index *eta_begin, int64_t needed,
                         double *sizing) {
  const int64_t old = int64_t(*capacity);
  const int64_t lim = int64_t(std::numeric_limits<Index>::max());
  const double cut = sizeof(Index) == 8 ? 7.094901566811365e18 : 1651910497.0;
  int64_t grown = double(old) <= cut ? int64_t(1.3 * double(old)) : old;
  if (needed < 1 || needed > lim - grown) return;
  const int64_t nc = needed + grown;
  if (sizeof(Index) == 4 && nc + 1 > lim) return;
  Allocator *a = fs_alloc(env);
  void *pi = zlvsys_realloc(a, *index, size_t(nc + 1) * sizeof(int32_t));
  if (pi != nullptr) *index = static_cast<int32_t *>(pi);
  void *pv = zlvsys_realloc(a, *value, size_t(nc) * sizeof(Real));
  if (pv != nullptr) *value = static_cast<Real *>(pv);
  if (pi == nullptr || pv == nullptr) return;
  const int64_t delta = nc - old;
  for (int64_t s = old - 1; s >= int64_t(*eta_top); --s) {
    (*index)[s + delta] = (*index)[s];
    (*value)[s + delta] = (*value)[s];
  }
  for (int64_t s = int64_t(*eta_top); s < int64_t(*eta_top) + delta && s < nc; ++s)
    (*index)[s] = -1;
  if (eta_begin != nullptr) {
    for (int32_t j = 0; j <= step; ++j)
      if (eta_begin[j] != 0) eta_begin[j] = Index(int64_t(eta_begin[j]) + delta);
  }
  *sizing *= double(nc) / double(old + 1);
  *eta_top = Index(int64_t(*eta_top) + delta);
  *capacity = Index(nc);
}

template <class Real>
int factor_lrows_create(ZLVENV *env, int32_t m, LRowCopyT<Real> **out) {
  if (out == nullptr || m < 0) return 1003;
  Allocator *a = fs_alloc(env);
  auto *c = static_cast<LRowCopyT<Real> *>(zlvsys_calloc(a, 1, sizeof(LRowCopyT<Real>)));
  *out = c;
  if (c == nullptr) return 1001;
  c->m = m;
  const size_t mm = size_t(m > 0 ? m : 1);
  c->row_start = static_cast<int64_t *>(zlvsys_calloc(a, mm, sizeof(int64_t)));
  c->row_len = static_cast<int32_t *>(zlvsys_calloc(a, mm, sizeof(int32_t)));
  c->row_cap = static_cast<int32_t *>(zlvsys_calloc(a, mm, sizeof(int32_t)));
  if (!c->row_start || !c->row_len || !c->row_cap) {
    factor_lrows_free(env, out);
    return 1001;
  }
  return 0;
}

template <class Real>
void factor_lrows_free(ZLVENV *env, LRowCopyT<Real> **copy) {
  if (copy == nullptr || *copy == nullptr) return;
  Allocator *a = fs_alloc(env);
  LRowCopyT<Real> *c = *copy;
  zlvsys_free(a, &c->row_start);
  zlvsys_free(a, &c->row_len);
  zlvsys_free(a, &c->row_cap);
  zlvsys_free(a, &c->step_index);
  zlvsys_free(a, &c->mult);
  zlvsys_free(a, copy);
}

namespace {

// A row that is the last block before the used end may run past its
// reserved slots.
inline bool lr_is_last(int64_t start, int32_t len, int32_t cap, int64_t used_end) {
  return (len > 0 || cap > 0) && len >= cap && start + len == used_end;
}

}  // namespace

template <class Real, class Index>
int factor_lrows_append(ZLVENV *env, LRowCopyT<Real> *c, int32_t k, const int32_t *pivot_col,
                        const int32_t *col_len, const Index *eta_begin, const int32_t *eta_index,
                        const Real *eta_value) {
  if (c == nullptr) return 1003;
  if (k <= c->steps) {
    c->steps = k;
    return 0;
  }
  const int32_t m = c->m;
  Allocator *a = fs_alloc(env);
  // Sizing pass on shadow copies of the row layout.
  auto *s_start = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * size_t(m + 1)));
  auto *s_len = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  auto *s_cap = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m + 1)));
  if (!s_start || !s_len || !s_cap) {
    zlvsys_free(a, &s_start);
    zlvsys_free(a, &s_len);
    zlvsys_free(a, &s_cap);
    return 1001;
  }
  std::memcpy(s_start, c->row_start, sizeof(int64_t) * size_t(m));
  std::memcpy(s_len, c->row_len, sizeof(int32_t) * size_t(m));
  std::memcpy(s_cap, c->row_cap, sizeof(int32_t) * size_t(m));
  int64_t used = c->used_end, cnt = 0;
  bool realloc_needed = false;
  for (int32_t j = c->steps; j < k; ++j) {
    const int32_t n = col_len[pivot_col[j]] - 1;
    for (int32_t t = 0; t < n; ++t) {
      const int32_t i = eta_index[int64_t(eta_begin[j]) + t];
      if (i < 0 || i >= m) continue;
      ++cnt;
      if (!realloc_needed && s_len[i] >= s_cap[i]) {
        if (lr_is_last(s_start[i], s_len[i], s_cap[i], used) && used < c->capacity) {
          used += 1;
        } else if (c->capacity - used >= int64_t(s_len[i]) + 1) {
          s_start[i] = used;
          s_cap[i] = s_len[i] + 1;
          used += s_len[i] + 1;
        } else {
          realloc_needed = true;
        }
      }
      s_len[i] += 1;
    }
  }
  int st = 0;
  if (cnt > 0 && realloc_needed) {
    const int64_t nc = int64_t(1.3 * double(2 * int64_t(m) + cnt + c->total));
    auto *ni = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nc > 0 ? nc : 1)));
    auto *nv = static_cast<Real *>(zlvsys_malloc(a, sizeof(Real) * size_t(nc > 0 ? nc : 1)));
    if (ni == nullptr || nv == nullptr) {
      zlvsys_free(a, &ni);
      zlvsys_free(a, &nv);
      st = 1001;
    } else {
      int64_t p = 0;
      for (int32_t i = 0; i < m; ++i) {
        const int32_t len = c->row_len[i];
        if (len > 0) {
          std::memcpy(ni + p, c->step_index + c->row_start[i], sizeof(int32_t) * size_t(len));
          std::memcpy(static_cast<void *>(nv + p), c->mult + c->row_start[i],
                      sizeof(Real) * size_t(len));
        }
        c->row_start[i] = p;
        c->row_cap[i] = s_len[i] + 2;  // entries including the new ones, plus two
        p += c->row_cap[i];
      }
      zlvsys_free(a, &c->step_index);
      zlvsys_free(a, &c->mult);
      c->step_index = ni;
      c->mult = nv;
      c->capacity = nc;
      c->used_end = p;
    }
  }
  zlvsys_free(a, &s_start);
  zlvsys_free(a, &s_len);
  zlvsys_free(a, &s_cap);
  if (st != 0) return st;
  if (cnt == 0) {
    c->steps = k;
    return 0;
  }
  for (int32_t j = c->steps; j < k; ++j) {
    const int32_t n = col_len[pivot_col[j]] - 1;
    for (int32_t t = 0; t < n; ++t) {
      const int64_t q = int64_t(eta_begin[j]) + t;
      const int32_t i = eta_index[q];
      if (i < 0 || i >= m) continue;
      int32_t &len = c->row_len[i];
      if (len >= c->row_cap[i]) {
        if (lr_is_last(c->row_start[i], len, c->row_cap[i], c->used_end) &&
            c->used_end < c->capacity) {
          c->used_end += 1;
        } else {
          // Move the row to the used end with one free slot.
          const int64_t to = c->used_end;
          std::memmove(c->step_index + to, c->step_index + c->row_start[i],
                       sizeof(int32_t) * size_t(len));
          std::memmove(static_cast<void *>(c->mult + to), c->mult + c->row_start[i],
                       sizeof(Real) * size_t(len));
          c->row_start[i] = to;
          c->row_cap[i] = len + 1;
          c->used_end += len + 1;
        }
      }
      c->step_index[c->row_start[i] + len] = j;
      c->mult[c->row_start[i] + len] = eta_value[q];
      len += 1;
    }
  }
  c->total += cnt;
  c->steps = k;
  return 0;
}

template void factor_colfile_grow<int64_t>(ZLVENV *, int64_t *, int32_t **, int64_t, double *);
template void factor_colfile_grow<int32_t>(ZLVENV *, int32_t *, int32_t **, int64_t, double *);
#define ZLV_FS_INSTANTIATE(R, I)                                                             \
  template void factor_rowfile_grow<R, I>(ZLVENV *, I *, I *, int32_t, int32_t **, R **, I *, \
                                          int64_t, double *);                                \
  template int factor_lrows_append<R, I>(ZLVENV *, LRowCopyT<R> *, int32_t, const int32_t *,   \
                                         const int32_t *, const I *, const int32_t *,          \
                                         const R *);
ZLV_FS_INSTANTIATE(double, int64_t)
ZLV_FS_INSTANTIATE(double, int32_t)
ZLV_FS_INSTANTIATE(long double, int64_t)
ZLV_FS_INSTANTIATE(long double, int32_t)
#undef ZLV_FS_INSTANTIATE
template int factor_lrows_create<double>(ZLVENV *, int32_t, LRowCopyT<double> **);
template int factor_lrows_create<long double>(ZLVENV *, int32_t, LRowCopyT<long double> **);
template void factor_lrows_free<double>(ZLVENV *, LRowCopyT<double> **);
template void factor_lrows_free<long double>(ZLVENV *, LRowCopyT<long double> **);
