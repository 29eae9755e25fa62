/*
 * Tracks the best bound of a search as a minimum, so that no worker's weaker bound is lost. make
 * sets up each tracker; workers report through mipzbest_report_child, which writes the child's
 * value into the parent and gives a cap back. Reports leave a slot's cap out, since a cap that
 * came from the parent would return to it as the child's own knowledge.
 */
#include "zelvo/mip/mipzbest.h"

#include <atomic>

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The bounds are read by the node log and the queries on other threads
// while a worker's synchronisation writes them: each is loaded and stored
// whole, without a lock.
inline double load(const double &v) {
  return std::atomic_ref<double>(const_cast<double &>(v)).load(std::memory_order_relaxed);
}
inline void store(double &v, double x) { std::atomic_ref<double>(v).store(x, std::memory_order_relaxed); }

// Takes v only when strictly smaller: a NaN never replaces the running value.
inline void lower_to(double &m, double v) {
  if (v < m) m = v;
}

MipBoundTracker *make(ZLVENV *env, double cap, int *status) {
  auto *t = static_cast<MipBoundTracker *>(zlvsys_calloc(env->allocator, 1, sizeof(MipBoundTracker)));
  if (status != nullptr) *status = t != nullptr ? 0 : 1001;
  if (t == nullptr) return nullptr;
  store(t->own, -1e75);
  store(t->cap, cap);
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
    // The fold uses the capped value: own 10, slots 12 and 15 and cap 8 leave own at 8. It must
    // come before the free, which takes the slots away.
    store(t->own, mipzbest_get_bound(t));
    zlvsys_free(env->allocator, &t->children);
    t->nchildren = 0;
  }
  if (n < 1) return 0;
  t->children = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n)));
  if (t->children == nullptr) return 1001;
  for (int32_t k = 0; k < n; ++k) store(t->children[k], load(t->own));
  t->nchildren = n;
  return 0;
}

void mipzbest_free(ZLVENV *env, MipBoundTracker **t) {
  if (t == nullptr || *t == nullptr) return;
  zlvsys_free(env->allocator, &(*t)->children);
  zlvsys_free(env->allocator, t);
}

void mipzbest_set_child(MipBoundTracker *t, int32_t index, double value) {
  if (t->nchildren > 0 && index >= 0 && index < t->nchildren) store(t->children[index], value);
}

double mipzbest_get_bound_uncapped(const MipBoundTracker *t) {
  double m = load(t->own);
  for (int32_t k = 0; k < t->nchildren; ++k) lower_to(m, load(t->children[k]));
  return m;
}

double mipzbest_get_bound(const MipBoundTracker *t) {
  double m = mipzbest_get_bound_uncapped(t);
  lower_to(m, load(t->cap));
  return m;
}

void mipzbest_set_own(MipBoundTracker *t, double value) { store(t->own, value); }
void mipzbest_set_cap(MipBoundTracker *t, double value) { store(t->cap, value); }

void mipzbest_report_child(MipBoundTracker *parent, MipBoundTracker *child, int32_t index) {
  if (parent == child) return;
  mipzbest_set_child(parent, index, mipzbest_get_bound_uncapped(child));
  // The child's own slot is left out of its cap: with own 10 and slots 7 and 12, child 0 gets
  // min(10, 12) = 10 and child 1 gets min(10, 7) = 7.
  double m = load(parent->own);
  for (int32_t k = 0; k < parent->nchildren; ++k)
    if (k != index) lower_to(m, load(parent->children[k]));
  store(child->cap, m);
}
