#include "zelvo/mip/mipzbest.h"

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Takes v only when strictly smaller: a NaN never replaces the running value.
inline void lower_to(double &m, double v) {
  if (v < m) m = v;
}

MipBoundTracker *make(ZLVENV *env, double cap, int *status) {
  auto *t = static_cast<MipBoundTracker *>(zlvsys_calloc(env->allocator, 1, sizeof(MipBoundTracker)));
  if (status != nullptr) *status = t != nullptr ? 0 : 1001;
  if (t == nullptr) return nullptr;
  t->own = -1e75;
  t->cap = cap;
  return t;
}

}  // namespace

MipBoundTracker *mipzbest_new(ZLVENV *env, int *status) { return make(env, 1e75, status); }

MipBoundTracker *mipzbest_new_child(ZLVENV *env, const MipBoundTracker *parent, int *status) {
  return make(env, parent != nullptr ? mipzbest_get_bound(parent) : 1e75, status);
}

int mipzbest_set_children(ZLVENV *env, MipBoundTracker *t, int32_t n) {
  if (t->nchildren <= 1 && n <= 1) return 0;
  if (t->nchildren >= 1) {
    t->own = mipzbest_get_bound(t);
    zlvsys_free(env->allocator, &t->children);
    t->nchildren = 0;
  }
  if (n < 1) return 0;
  t->children = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n)));
  if (t->children == nullptr) return 1001;
  for (int32_t k = 0; k < n; ++k) t->children[k] = t->own;
  t->nchildren = n;
  return 0;
}

void mipzbest_free(ZLVENV *env, MipBoundTracker **t) {
  if (t == nullptr || *t == nullptr) return;
  zlvsys_free(env->allocator, &(*t)->children);
  zlvsys_free(env->allocator, t);
}

void mipzbest_set_child(MipBoundTracker *t, int32_t index, double value) {
  if (t->nchildren > 0 && index >= 0 && index < t->nchildren) t->children[index] = value;
}

double mipzbest_get_bound_uncapped(const MipBoundTracker *t) {
  double m = t->own;
  for (int32_t k = 0; k < t->nchildren; ++k) lower_to(m, t->children[k]);
  return m;
}

double mipzbest_get_bound(const MipBoundTracker *t) {
  double m = mipzbest_get_bound_uncapped(t);
  lower_to(m, t->cap);
  return m;
}

void mipzbest_set_own(MipBoundTracker *t, double value) { t->own = value; }
void mipzbest_set_cap(MipBoundTracker *t, double value) { t->cap = value; }

void mipzbest_report_child(MipBoundTracker *parent, MipBoundTracker *child, int32_t index) {
  if (parent == child) return;
  mipzbest_set_child(parent, index, mipzbest_get_bound_uncapped(child));
  double m = parent->own;
  for (int32_t k = 0; k < parent->nchildren; ++k)
    if (k != index) lower_to(m, parent->children[k]);
  child->cap = m;
}
