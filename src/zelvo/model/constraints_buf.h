// Growable arrays on the environment's allocator, for the linearisations'
// temporaries and other work arrays that must not throw. A failed growth
// leaves the array as it was and sets failed; the user checks failed
// before handing the contents on (1001).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

template <class T>
struct GcBuf {
  static_assert(std::is_trivially_copyable_v<T>);
  ZLVENV *env;
  T *p = nullptr;
  size_t n = 0, cap = 0;
  bool failed = false;

  explicit GcBuf(ZLVENV *e) : env(e) {}
  GcBuf(ZLVENV *e, size_t count, T v = T()) : env(e) { resize(count, v); }
  GcBuf(const GcBuf &) = delete;
  GcBuf &operator=(const GcBuf &) = delete;
  ~GcBuf() { zlvsys_free(env->allocator, &p); }

  bool reserve(size_t c) {
    if (c <= cap) return true;
    if (c > SIZE_MAX / sizeof(T)) return !(failed = true);
    void *q = p == nullptr ? zlvsys_malloc(env->allocator, c * sizeof(T))
                           : zlvsys_realloc(env->allocator, p, c * sizeof(T));
    if (q == nullptr) return !(failed = true);
    p = static_cast<T *>(q);
    cap = c;
    return true;
  }
  void push_back(T v) {
    if (n == cap && !reserve(cap != 0 ? 2 * cap : 8)) return;
    p[n++] = v;
  }
  void resize(size_t c, T v = T()) {
    if (!reserve(c)) return;
    for (size_t i = n; i < c; ++i) p[i] = v;
    n = c;
  }
  void assign(const T *b, const T *e) {
    n = 0;
    if (!reserve(size_t(e - b))) return;
    if (e > b) std::memcpy(p, b, size_t(e - b) * sizeof(T));
    n = size_t(e - b);
  }
  void assign(size_t c, T v) {
    n = 0;
    resize(c, v);
  }
  void clear() { n = 0; }
  size_t size() const { return n; }
  T *data() { return p; }
  const T *data() const { return p; }
  T &operator[](size_t i) { return p[i]; }
  const T &operator[](size_t i) const { return p[i]; }
  T *begin() { return p; }
  T *end() { return p + n; }
  const T *begin() const { return p; }
  const T *end() const { return p + n; }
  T &front() { return p[0]; }
  T &back() { return p[n - 1]; }
};

// Room for n entries (one at least, so that an empty array still has an
// address), values unset: false for a negative n or a failed allocation.
template <class T>
bool gcbuf_room(GcBuf<T> &b, int64_t n) {
  return n >= 0 && b.reserve(size_t(n > 0 ? n : 1));
}

// The same room with every entry zero, for an array not yet grown.
template <class T>
bool gcbuf_zeroed(GcBuf<T> &b, int64_t n) {
  if (n < 0) return false;
  b.resize(size_t(n > 0 ? n : 1), T());
  return !b.failed;
}
