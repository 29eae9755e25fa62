// Aggregation forest: union-find with path halving over affine links.
#include "zelvo/mip/mipdbagg.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A null env is charged to a dummy clock, so find and add_relation can run without an environment.
DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// Continuous column types; 'c' (a continuous SOS member) is continuous as
// well, so a fractional fix never crosses its bounds as if it were integer.
bool continuous(const char *ctype, int32_t v) {
  return ctype == nullptr || ctype[v] == 'C' || ctype[v] == 'c';
}

template <class T>
int grow(Allocator *a, T **p, int32_t n) {
  T *q = static_cast<T *>(zlvsys_realloc(a, *p, size_t(n > 0 ? n : 1) * sizeof(T)));
  if (q == nullptr) return 1001;
  *p = q;
  return 0;
}

}  // namespace

// Handles a forest whose arrays are partly allocated, which mipdbagg_create relies on when one of
// its allocations fails.
void mipdbagg_free(ZLVENV *env, AggForest **forest) {
  AggForest *f = *forest;
  if (f == nullptr) return;
  Allocator *a = env->allocator;
  if (f->parent) zlvsys_free(a, &f->parent);
  if (f->scale) zlvsys_free(a, &f->scale);
  if (f->shift) zlvsys_free(a, &f->shift);
  zlvsys_free(a, forest);
}

int mipdbagg_create(ZLVENV *env, AggForest **forest, int32_t tag, int32_t size,
                    int32_t capacity) {
  mipdbagg_free(env, forest);
  if (size < 0) size = 0;
  const int32_t cap = capacity > size ? capacity : size;
  Allocator *a = env->allocator;
  AggForest *f = static_cast<AggForest *>(zlvsys_calloc(a, 1, sizeof(AggForest)));
  if (f == nullptr) return 1001;
  const size_t n = size_t(cap > 0 ? cap : 1);
  f->parent = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  f->scale = static_cast<double *>(zlvsys_calloc(a, n, sizeof(double)));
  f->shift = static_cast<double *>(zlvsys_calloc(a, n, sizeof(double)));
  if (f->parent == nullptr || f->scale == nullptr || f->shift == nullptr) {
    mipdbagg_free(env, &f);
    return 1001;
  }
  f->capacity = cap;
  f->size = size;
  f->tag = tag;
  for (int32_t i = 0; i < cap; ++i) f->parent[i] = -1;
  *forest = f;
  detclock_charge(clock_of(env), uint64_t(size));
  return 0;
}

int mipdbagg_reserve(ZLVENV *env, AggForest *f, int32_t capacity) {
  if (capacity <= f->capacity) return 0;
  // Clears the old spare slots; slots past the old capacity stay uninitialised until
  // mipdbagg_extend or mipdbagg_copy fills them.
  for (int32_t i = f->size; i < f->capacity; ++i) {
    f->parent[i] = -1;
    f->scale[i] = 0;
    f->shift[i] = 0;
  }
  Allocator *a = env->allocator;
  int s = grow(a, &f->parent, capacity);
  if (s == 0) s = grow(a, &f->scale, capacity);
  if (s == 0) s = grow(a, &f->shift, capacity);
  // Capacity is raised after the three arrays have grown; on failure the ones already enlarged
  // still serve the old capacity.
  if (s != 0) return s;
  f->capacity = capacity;
  detclock_charge(clock_of(env), uint64_t(capacity));
  return 0;
}

int mipdbagg_extend(ZLVENV *env, AggForest *f, int32_t n) {
  if (n <= 0) {
    // A negative n drops variables from the end: size 10 with -3 gives 7, with -12 gives 0.
    f->size = -n > f->size ? 0 : f->size + n;
    return 0;
  }
  if (int64_t(f->size) + n > INT32_MAX) return 1012;
  int s = mipdbagg_reserve(env, f, f->size + n);
  if (s != 0) return s;
  for (int32_t i = f->size; i < f->size + n; ++i) {
    f->parent[i] = -1;
    f->scale[i] = 0;
    f->shift[i] = 0;
  }
  f->size += n;
  return 0;
}

int mipdbagg_copy(ZLVENV *env, AggForest *dst, const AggForest *src) {
  if (dst->capacity < src->size) {
    int s = mipdbagg_reserve(env, dst, src->capacity);
    if (s != 0) return s;
  }
  for (int32_t i = 0; i < src->size; ++i) {
    dst->parent[i] = src->parent[i];
    dst->scale[i] = src->scale[i];
    dst->shift[i] = src->shift[i];
  }
  // The link count is the source's: variables beyond the source's size
  // become roots, so no link is left uncounted (and skipped by a merge).
  for (int32_t i = src->size; i < dst->size; ++i) dst->parent[i] = -1;
  dst->links = src->links;
  if (src->size > dst->size) dst->size = src->size;
  detclock_charge(clock_of(env), uint64_t(src->size));
  return 0;
}

int32_t mipdbagg_capacity(const AggForest *f) { return f != nullptr ? f->capacity : 0; }
int32_t mipdbagg_count(const AggForest *f) { return f != nullptr ? f->links : 0; }

// Turns factor * x_i + offset into the same expression in the root variable and returns the root.
// Each link passed is folded into S and T; T takes the shift multiplied by the S reached so far,
// so S must be updated second.
int32_t mipdbagg_find(ZLVENV *env, AggForest *f, int32_t i, double *factor, double *offset) {
  double S = *factor, T = *offset;
  uint64_t work = 0;
  while (f->parent[i] >= 0) {
    const int32_t p = f->parent[i];
    if (f->parent[p] >= 0) {
      // Halve the path: i links past p to p's parent, and the walk goes on
      // from there.
      f->shift[i] += f->scale[i] * f->shift[p];
      // Scale changes after shift, which needs the old scale. A link 2x + 1 over a parent link 3x
      // + 4 becomes shift 1 + 2*4 = 9 and scale 6.
      f->scale[i] *= f->scale[p];
      f->parent[i] = f->parent[p];
    }
    T += f->shift[i] * S;
    S *= f->scale[i];
    i = f->parent[i];
    work += 7;
  }
  *factor = S;
  *offset = T;
  detclock_charge(clock_of(env), work);
  return i;
}

namespace {

void count_change(const char *ctype, int32_t v, int64_t *bin, int64_t *other) {
  if (ctype != nullptr && ctype[v] == 'B') ++*bin; else ++*other;
}

void queue_push(IndexQueue *q, int32_t v) {
  if (q != nullptr && v < q->size && q->marks[v] == 0 && q->count < q->size) mipqueue_push(q, v);
}

}  // namespace

// Both sides are rewritten in their roots, giving d x_r = ap x_q + c. The outcome is a new link, a
// fixed root, crossed bounds, or nothing if the equation is redundant. Example: after x0 = 2 x1 +
// 1, adding x0 = 3 x1 - 4 finds the same root twice, so d = 2 - 3 = -1, c = -4 - 1 = -5 and x1 is
// fixed at 5.
void mipdbagg_add_relation(ZLVENV *env, AggForest *f, const char *ctype, int32_t j, int32_t k,
                           double *lb, double a, double b, double *ub, int64_t *binary_changes,
                           int64_t *other_changes, IndexQueue *queue) {
  if (f == nullptr || j < 0 || k < 0 || j >= f->size || k >= f->size) return;
  double d = 1, s = 0, ap = a, bp = b;
  const int32_t r = mipdbagg_find(env, f, j, &d, &s);
  const int32_t q = mipdbagg_find(env, f, k, &ap, &bp);
  if (r == q) {
    d -= ap;
    ap = 0;
  }
  double c = bp - s;
  int64_t bin = 0, other = 0;
  int32_t v = -1;
  if (std::fabs(d) <= 1e-10) {
    if (std::fabs(ap) > 1e-10) {
      // The left side vanished, leaving 0 = ap x_q + c, so the sign of c flips to solve for x_q.
      v = q;
      d = ap;
      c = -c;
    } else {
      double tol = 1e-6;
      if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
      // Neither variable is left: a constant within tolerance is a redundant equation, a larger
      // one is a contradiction, recorded by crossing the root's bounds.
      if (std::fabs(c) > tol && lb != nullptr && ub != nullptr && ub[q] > lb[q] - 1) {
        if (lb[q] - 1 < ub[q] - 1e-6) count_change(ctype, q, &bin, &other);
        ub[q] = lb[q] - 1;
      }
    }
  } else if (std::fabs(ap) <= 1e-10) {
    v = r;
  } else {
    // A parent is given to a root alone, and r differs from q here, so no cycle can form.
    f->parent[r] = q;
    f->scale[r] = ap / d;
    f->shift[r] = c / d;
    ++f->links;
  }
  if (v >= 0) {
    const double t = c / d;
    double lo = t, up = t;
    if (!continuous(ctype, v)) {
      double e = 1e-5;
      if (env != nullptr) {
        double ei = 0;
        zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &ei);
        if (ei > e) e = ei;
      }
      // Adding e before the floor lets a value just below an integer round up: 2.999995 gives 3,
      // while 2.5 gives lo 3 and up 2.
      const double fl = std::floor(t + e);
      if (t - fl <= e) {
        lo = up = fl;
      } else {
        lo = fl + 1;  // fractional value of an integer variable: bounds cross
        up = fl;
      }
    }
    // A tighter bound is stored however small the gain, but moves of at most 1e-6 are neither
    // counted nor queued.
    if (lb != nullptr && lo > lb[v]) {
      if (lo > lb[v] + 1e-6) {
        count_change(ctype, v, &bin, &other);
        queue_push(queue, v);
      }
      lb[v] = lo;
    }
    if (ub != nullptr && up < ub[v]) {
      if (up < ub[v] - 1e-6) {
        count_change(ctype, v, &bin, &other);
        queue_push(queue, v);
      }
      ub[v] = up;
    }
  }
  if (binary_changes != nullptr) *binary_changes += bin;
  if (other_changes != nullptr) *other_changes += other;
}

// Replays the links of src into dst and leaves src with no links; a null dst just empties it. dst
// must cover the indices of src, because add_relation ignores an index beyond its size.
void mipdbagg_merge(ZLVENV *env, AggForest *dst, AggForest *src, const char *ctype, double *lb,
                    double *ub, int64_t *binary_changes, int64_t *other_changes) {
  int32_t merged = 0;
  uint64_t work = 0;
  for (int32_t i = 0; i < src->size && merged < src->links; ++i) {
    ++work;
    if (src->parent[i] < 0) continue;
    if (dst != nullptr)
      mipdbagg_add_relation(env, dst, ctype, i, src->parent[i], lb, src->scale[i], src->shift[i],
                            ub, binary_changes, other_changes, nullptr);
    src->parent[i] = -1;
    ++merged;
    work += 2;
  }
  src->links = 0;
  detclock_charge(clock_of(env), work);
}
