#include "zelvo/mip/miprcfix.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

MipRootBoundStore *alloc_store(ZLVENV *env, int32_t rows, int32_t cols, int *status) {
  *status = 1001;
  if (rows < 0 || cols < 0) return nullptr;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, uint64_t(1), uint64_t(sizeof(MipRootBoundStore)), uint64_t(8),
                       uint64_t(cols) + uint64_t(rows) + 1, uint64_t(4), uint64_t(cols) + 1, uint64_t(8),
                       uint64_t(cols) + 1))
    return nullptr;
  auto *b = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (b == nullptr) return nullptr;
  auto *s = reinterpret_cast<MipRootBoundStore *>(b);
  size_t off = (sizeof(MipRootBoundStore) + 15) / 16 * 16;
  s->threshold = reinterpret_cast<double *>(b + off);
  off += (8 * (size_t(cols) + size_t(rows) + 1) + 15) / 16 * 16;
  s->value = reinterpret_cast<int32_t *>(b + off);
  off += (4 * (size_t(cols) + 1) + 15) / 16 * 16;
  s->second = reinterpret_cast<double *>(b + off);
  s->rows = rows;
  s->columns = cols;
  const int ls = zlvlock_rw_init(env, &s->lock);
  if (ls != 0) {
    zlvsys_free(env->allocator, &b);
    *status = ls;
    return nullptr;
  }
  *status = 0;
  return s;
}

bool in_range(const MipRootBoundStore *s, int32_t j) { return j >= 0 && j < s->columns + s->rows; }

}  // namespace

MipRootBoundStore *miprcfix_store_new(ZLVENV *env, int32_t rows, int32_t cols, int *status) {
  int dummy = 0;
  MipRootBoundStore *s = alloc_store(env, rows, cols, status != nullptr ? status : &dummy);
  if (s == nullptr) return nullptr;
  for (int64_t k = 0; k < int64_t(cols) + rows; ++k) s->threshold[k] = -1e75;
  for (int32_t k = 0; k < cols; ++k) s->second[k] = -1e75;
  return s;
}

int miprcfix_store_clone(ZLVENV *env, MipRootBoundStore **out, const MipRootBoundStore *src) {
  int s = 0;
  *out = alloc_store(env, src->rows, src->columns, &s);
  if (*out == nullptr) return s;
  std::memcpy((*out)->threshold, src->threshold, sizeof(double) * (size_t(src->columns) + size_t(src->rows)));
  std::memcpy((*out)->value, src->value, sizeof(int32_t) * size_t(src->columns));
  std::memcpy((*out)->second, src->second, sizeof(double) * size_t(src->columns));
  (*out)->stamp = src->updates;
  return 0;
}

void miprcfix_store_free(ZLVENV *env, MipRootBoundStore **store) {
  if (store == nullptr || *store == nullptr) return;
  zlvlock_rw_destroy(&(*store)->lock);
  zlvsys_free(env->allocator, store);
}

void miprtbds_raise(MipRootBoundStore *s, int32_t j, int32_t value, double t) {
  if (!in_range(s, j) || !(t > s->threshold[j])) return;
  s->threshold[j] = t;
  ++s->updates;
  if (j < s->columns) {
    s->value[j] = value;
    s->second[j] = -1e75;
  }
}

void miprtbds_update(ZLVENV *env, MipRootBoundStore *s, int32_t j, int32_t v, double t) {
  if (!in_range(s, j)) return;
  mip_rwlock_wrlock_timed(env, &s->lock);
  const bool column = j < s->columns;
  if (t > s->threshold[j] + 1e-10 && (!column || v == s->value[j])) {
    s->threshold[j] = t;
    ++s->updates;
  } else if (column && (v == 0 || v == 1) && v == 1 - s->value[j] && t > s->second[j]) {
    s->second[j] = t;
    ++s->updates;
  }
  pthread_rwlock_unlock(&s->lock.lock);
}

double miprtbds_threshold(const MipRootBoundStore *s, int32_t j, int32_t v) {
  if (j < 0 || j >= s->columns) return -1e75;
  if (s->value[j] == 1 - v) return s->threshold[j];
  if ((v == 0 || v == 1) && v == s->value[j]) return s->second[j];
  return -1e75;
}

void miprtbds_reset_row(MipSearchState *st, int32_t row) {
  MipRootBoundStore *s = st != nullptr ? st->rcfix : nullptr;
  if (s == nullptr || row < 0 || row >= s->rows) return;
  s->threshold[s->columns + row] = -1e75;
  ++s->updates;
}

void miprtbds_merge(ZLVENV *env, MipRootBoundStore *t, const MipRootBoundStore *s) {
  mip_rwlock_wrlock_timed(env, &t->lock);
  const int32_t cols = t->columns < s->columns ? t->columns : s->columns;
  const int32_t rows = t->rows < s->rows ? t->rows : s->rows;
  int32_t changed = 0;
  for (int32_t j = 0; j < cols; ++j) {
    if (s->threshold[j] > t->threshold[j]) {
      t->second[j] = s->value[j] == t->value[j] ? std::fmax(t->second[j], s->second[j]) : s->second[j];
      t->value[j] = s->value[j];
      t->threshold[j] = s->threshold[j];
      ++changed;
    } else if ((s->value[j] == 0 || s->value[j] == 1) && s->value[j] == t->value[j] &&
               s->second[j] > t->second[j]) {
      t->second[j] = s->second[j];
      ++changed;
    }
  }
  for (int32_t i = 0; i < rows; ++i) {
    const double a = s->threshold[s->columns + i];
    double &b = t->threshold[t->columns + i];
    if (a > b) {
      b = a;
      ++changed;
    }
  }
  t->updates += changed;
  pthread_rwlock_unlock(&t->lock.lock);
}

void miprcfix_store_sync(ZLVENV *env, MipRootBoundStore *m, MipRootBoundStore *w) {
  if (m == nullptr || w == nullptr || m == w) return;
  if (w->stamp < m->updates) {
    if (w->updates > 0) miprtbds_merge(env, m, w);
    miprtbds_merge(env, w, m);
  } else if (w->updates > 0) {
    miprtbds_merge(env, m, w);
  }
  w->updates = 0;
  w->stamp = m->updates;
}

void miprtbds_tighten_by_cutoff(ZLVENV *env, ZLVLP *lp, MipSearchState *st, const void *, int,
                                double cutoff) {
  MipRootBoundStore *s = st != nullptr ? st->rcfix : nullptr;
  if (s == nullptr || st->glb == nullptr || cutoff >= 1e74) return;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr && lp != nullptr && lp->lpdata != nullptr) types = lp->lpdata->ctype;
  if (types == nullptr) return;
  const int32_t n = s->columns < st->slack_offset ? s->columns : st->slack_offset;
  for (int32_t j = 0; j < n; ++j) {
    if (types[j] == 'C') continue;
    double &l = st->glb[j], &u = st->gub[j];
    if (u - l <= 1e-10) continue;
    double v;
    if (cutoff <= s->threshold[j])
      v = s->value[j];
    else if (types[j] == 'B' && cutoff <= s->second[j])
      v = 1 - s->value[j];
    else
      continue;
    l = std::fmax(l, v);
    u = std::fmin(u, v);
  }
  for (int32_t i = 0; i < s->rows; ++i)
    if (cutoff <= s->threshold[s->columns + i]) {
      double &u = st->gub[int64_t(st->slack_offset) + i];
      u = std::fmin(0.0, u);
    }
  // The mostly-fixed counter lives in run-statistics records the root
  // phase keeps; without a record there is nothing to count.
  detmt_charge(env, uint64_t(n) + uint64_t(s->rows));
}
