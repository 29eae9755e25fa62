#include "zelvo/mip/mipbbsos.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

int32_t mipbbsos_default_weights(ZLVENV *env, int32_t count, const int64_t *begins, double *weights,
                                 const NameSet *names) {
  if (count <= 0 || begins == nullptr) return 0;
  int32_t generated = 0;
  ZLVCHNL *ch = env_warning_channel(env);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t b = begins[k], e = begins[k + 1];
    bool zero = true;
    for (int64_t i = b; i < e && zero; ++i) zero = std::fabs(weights[i]) <= 1e-13;
    if (!zero) continue;
    for (int64_t i = b; i < e; ++i) weights[i] = double(i - b + 1);
    if (generated++ < 5) {
      const char *name = names != nullptr ? nameset_getname(names, k) : nullptr;
      message_printf(env, ch, "Default weights 1, 2,... generated for set '%.255s'\n", name != nullptr ? name : "");
    }
  }
  if (generated > 5) message_printf(env, ch, "Default weight warnings in excess of 5 not printed.\n");
  return generated;
}

namespace {

constexpr double kUnknown = -1e20;

SosPseudoCostTable *make(ZLVENV *env, int32_t n, int *status) {
  *status = 0;
  uint64_t bytes = 0;
  const uint64_t arr = (uint64_t(n) * 8 + 15) / 16 * 16;
  const uint64_t head = (sizeof(SosPseudoCostTable) + 15) / 16 * 16;
  if (!zlvsys_size_sum(&bytes, 2, head, 1, arr, 2)) {
    *status = 1001;
    return nullptr;
  }
  auto *t = static_cast<SosPseudoCostTable *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (t == nullptr) {
    *status = 1001;
    return nullptr;
  }
  auto *base = reinterpret_cast<uint8_t *>(t) + head;
  t->count = n;
  t->right = reinterpret_cast<double *>(base);
  t->left = reinterpret_cast<double *>(base + arr);
  const int st = zlvlock_rw_init(env, &t->lock);
  if (st != 0) {
    zlvsys_free(env->allocator, &t);
    *status = st;
    return nullptr;
  }
  return t;
}

void update(ZLVENV *env, SosPseudoCostTable *t, double *arr, int32_t set, double value) {
  if (t == nullptr || set < 0 || set >= t->count) return;
  mip_rwlock_wrlock_timed(env, &t->lock);
  if (value > arr[set]) arr[set] = value;
  ++t->updates;
  zlvlock_rw_unlock(&t->lock);
}

}  // namespace

SosPseudoCostTable *mipbbsos_pcost_create(ZLVENV *env, ZLVLP *lp, int *status) {
  *status = 0;
  const SosRecord *sos = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->sos : nullptr;
  if (sos == nullptr || sos->count <= 0) return nullptr;
  SosPseudoCostTable *t = make(env, sos->count, status);
  if (t == nullptr) return nullptr;
  for (int32_t k = 0; k < t->count; ++k) t->right[k] = t->left[k] = kUnknown;
  return t;
}

SosPseudoCostTable *mipbbsos_pcost_clone(ZLVENV *env, const SosPseudoCostTable *src, int *status) {
  *status = 0;
  if (src == nullptr) return nullptr;
  SosPseudoCostTable *t = make(env, src->count, status);
  if (t == nullptr) return nullptr;
  for (int32_t k = 0; k < t->count; ++k) {
    t->right[k] = src->right[k];
    t->left[k] = src->left[k];
  }
  return t;
}

void mipbbsos_pcost_free(ZLVENV *env, SosPseudoCostTable **t) {
  if (t == nullptr || *t == nullptr) return;
  zlvlock_rw_destroy(&(*t)->lock);
  zlvsys_free(env->allocator, t);
}

int32_t mipbbsos_pcost_count(const SosPseudoCostTable *t) { return t != nullptr ? t->count : 0; }

double mipbbsos_pcost_getright(const SosPseudoCostTable *t, int32_t set) {
  return t != nullptr && set >= 0 && set < t->count ? t->right[set] : kUnknown;
}
double mipbbsos_pcost_getleft(const SosPseudoCostTable *t, int32_t set) {
  return t != nullptr && set >= 0 && set < t->count ? t->left[set] : kUnknown;
}

void mipbbsos_pcost_updateright(ZLVENV *env, SosPseudoCostTable *t, int32_t set, double value) {
  if (t != nullptr) update(env, t, t->right, set, value);
}
void mipbbsos_pcost_updateleft(ZLVENV *env, SosPseudoCostTable *t, int32_t set, double value) {
  if (t != nullptr) update(env, t, t->left, set, value);
}

void mipbbsos_pcost_merge(SosPseudoCostTable *m, SosPseudoCostTable *w, DetClock *clock) {
  if (m == nullptr || w == nullptr || m == w || m->count != w->count) return;
  if (w->updates < 1 && w->merge_stamp == m->updates) return;
  for (int32_t k = 0; k < m->count; ++k) {
    const double r = std::fmax(m->right[k], w->right[k]), l = std::fmax(m->left[k], w->left[k]);
    m->right[k] = w->right[k] = r;
    m->left[k] = w->left[k] = l;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(m->count));
  ++m->updates;
  w->merge_stamp = m->updates;
  w->updates = 0;
}

namespace {

bool fixed_zero(const LpData *d, int32_t j) { return std::fabs(d->lb[j]) < 1e-10 && std::fabs(d->ub[j]) < 1e-10; }

bool valid_set(const ZLVLP *lp, const SosRecord *sos, int32_t set) {
  if (lp == nullptr || lp->lpdata == nullptr || sos == nullptr || set < 0 || set >= sos->count) return false;
  for (int64_t p = sos->begins[set]; p < sos->begins[set + 1]; ++p)
    if (sos->members[p] < 0 || sos->members[p] >= lp->lpdata->cols) return false;
  return true;
}

struct Scan {
  int32_t n = 0;
  double sum = 0, max = 0, wsum = 0;
  int64_t prev = -1, last = -1;
};

Scan scan(const ZLVLP *lp, const SosRecord *sos, int32_t set, const double *x, double t, bool skip_fixed) {
  Scan s;
  const LpData *d = lp->lpdata;
  for (int64_t p = sos->begins[set]; p < sos->begins[set + 1]; ++p) {
    const int32_t j = sos->members[p];
    const double v = std::fabs(x[j]);
    if (!(v > t) || (skip_fixed && fixed_zero(d, j))) continue;
    ++s.n;
    s.sum += v;
    s.max = std::fmax(s.max, v);
    s.wsum += sos->weights[p] * v;
    s.prev = s.last;
    s.last = p;
  }
  return s;
}

bool violated(const SosRecord *sos, int32_t set, const Scan &s) {
  if (sos->types[set] == '1') return s.n > 1;
  return s.n > 2 || (s.n == 2 && s.last != s.prev + 1);
}

}  // namespace

int32_t mipbbsos_split(const ZLVLP *lp, const SosRecord *sos, int32_t set, const double *x, double t,
                       double *measure, int64_t *split) {
  if (measure != nullptr) *measure = 0;
  if (split != nullptr) *split = -1;
  if (!valid_set(lp, sos, set) || x == nullptr) return 0;
  const Scan s = scan(lp, sos, set, x, t, true);
  if (!violated(sos, set, s)) return 0;
  if (measure != nullptr) *measure = 1.0 - s.max / s.sum;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  const double mean = s.wsum / s.sum;
  int64_t q = -1;
  for (int64_t p = b; p < e && q < 0; ++p)
    if (sos->weights[p] > mean) q = p;
  int64_t r = q < 0 || q > s.last ? s.last : q;
  if (sos->types[set] == '2') {
    bool found = false;
    const LpData *d = lp->lpdata;
    for (int64_t p = r - 2; p >= b && !found; --p) {
      const int32_t j = sos->members[p];
      if (std::fabs(x[j]) > t && !fixed_zero(d, j)) found = true;
    }
    if (!found) r = r + 1;
  }
  if (split != nullptr) *split = r;
  return s.n;
}

int32_t mipbbsos_setinfeas(const ZLVLP *lp, const SosRecord *sos, int32_t set, const double *x, int skip_fixed,
                           double *measure, double t) {
  if (measure != nullptr) *measure = 0;
  if (!valid_set(lp, sos, set) || x == nullptr) return 0;
  const Scan s = scan(lp, sos, set, x, t, skip_fixed != 0);
  if (!violated(sos, set, s)) return 0;
  if (measure != nullptr) *measure = 1.0 - s.max / s.sum;
  return s.n;
}

void mipbbsos_sosinfeas(const ZLVLP *lp, const SosRecord *sos, const double *x, int skip_fixed, int32_t *count,
                        double *sum, double t) {
  if (count != nullptr) *count = 0;
  if (sum != nullptr) *sum = 0;
  if (sos == nullptr || x == nullptr) return;
  for (int32_t k = 0; k < sos->count; ++k) {
    double m = 0;
    if (mipbbsos_setinfeas(lp, sos, k, x, skip_fixed, &m, t) > 0) {
      if (count != nullptr) ++*count;
      if (sum != nullptr) *sum += m;
    }
  }
}

int mipbbsos_childbounds(ZLVENV *env, const ZLVLP *lp, const SosRecord *sos, int32_t set, int64_t r, char side,
                         BoundChangeList *list) {
  if (side != 'L' && side != 'R') return 0;
  if (!valid_set(lp, sos, set) || list == nullptr) return 1200;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  if (r < b || r > e) return 1200;
  int64_t from = r, to = e;
  if (side == 'L') {
    from = b;
    to = sos->types[set] == '2' ? r - 1 : r;
  }
  const LpData *d = lp->lpdata;
  for (int64_t p = from; p < to; ++p) {
    const int32_t j = sos->members[p];
    const double lb = d->lb[j], ub = d->ub[j];
    int st = 0;
    if (lb >= 0 && ub > 0) st = mipbdchg_set(env, list, j, 'U', 'C', 0.0);
    else if (lb < 0 && ub <= 0) st = mipbdchg_set(env, list, j, 'L', 'C', 0.0);
    else if (lb < 0 && ub > 0) st = mipbdchg_set(env, list, j, 'B', 'C', 0.0);
    if (st != 0) return 9012;
  }
  return 0;
}
