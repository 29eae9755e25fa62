#include "zelvo/mip/mipbbsos.h"

#include <cmath>

#include "zelvo/env/env.h"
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
