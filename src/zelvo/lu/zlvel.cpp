// Eta file: storage management, append, and the forward and transposed
// kernels used by the solves.
#include "zelvo/lu/zlvel.h"

#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Picks the env's allocator, or the default one when env or its allocator is null. Blocks are
// resized and freed through the same choice, so an eta file must keep to envs that yield one
// allocator.
Allocator *el_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Resizes (or allocates) *p to n elements; on failure *p is unchanged.
template <class T>
bool el_resize(Allocator *a, T **p, int64_t n) {
  // Half the size_t range is the ceiling, so the byte product below cannot overflow; a negative n
  // is refused too.
  if (n < 0 || uint64_t(n) > std::numeric_limits<size_t>::max() / sizeof(T) / 2) return false;
  // Zero elements still ask for room for one, so an empty array has a real block and a null result
  // can be taken as failure.
  size_t bytes = sizeof(T) * size_t(n > 0 ? n : 1);
  void *q = *p == nullptr ? zlvsys_malloc(a, bytes) : zlvsys_realloc(a, *p, bytes);
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

// Widened to 64 bits so that capacity sums compare without narrowing, whichever count type the
// factor uses.
template <class I>
constexpr int64_t el_sentinel() {
  return int64_t(lu_index_sentinel<I>());
}

// Views the value array as R. The field is typed double but the storage holds R elements, so R
// must be the type the record was filled with.
template <class R>
inline R *vals(const SparseVec *v) {
  return reinterpret_cast<R *>(v->values);
}

}  // namespace

// Overwrites the pointers without freeing them, so it is for a struct that owns no arrays yet.
// Capacity -1 means no pivot and start arrays; 0 is a real capacity, with room for start[0] alone.
template <class R, class I>
void zlvel_eta_init(EtaFileT<R, I> *e) {
  std::memset(static_cast<void *>(e), 0, sizeof(*e));
  e->capacity = -1;
  e->automatic = 1;
  e->entry_max = lu_index_sentinel<I>();
}

// Sets the room for etas (pivot and start), not for their entries. Existing arrays are resized in
// place and keep their etas; otherwise fresh ones start with count 0. A negative c releases them.
template <class R, class I>
int zlvel_eta_resize_etas(ZLVENV *env, EtaFileT<R, I> *e, int32_t c, int32_t automatic) {
  Allocator *a = el_alloc(env);
  if (c >= 0 && c == e->capacity) return 0;
  // Frees both arrays and puts the struct back in the no-arrays state. It serves the wanted
  // release (status 0) as well as a failed allocation (1001), so a failed resize also loses the
  // etas held.
  auto fail = [&](int st) {
    zlvsys_free(a, &e->pivot);
    zlvsys_free(a, &e->start);
    e->capacity = -1;
    e->automatic = 1;
    e->count = 0;
    return st;
  };
  if (c < 0) return fail(0);
  // Both arrays get c + 1 elements because start needs the end offset of the last eta: 3 etas use
  // start[0] to start[3]. The sum is taken in 64 bits so the largest c cannot wrap.
  if (e->pivot != nullptr && e->start != nullptr) {
    if (!el_resize(a, &e->pivot, int64_t(c) + 1) || !el_resize(a, &e->start, int64_t(c) + 1))
      return fail(1001);
    e->capacity = c;
    e->automatic = automatic;
    // Shrinking below the etas held keeps only the first c: a count past
    // the capacity would read starts past the resized array.
    if (e->count > c) e->count = c;
    return 0;
  }
  // Clears a half-present pair first. The resize below relies on null pointers here to allocate
  // anew instead of reallocating.
  zlvsys_free(a, &e->pivot);
  zlvsys_free(a, &e->start);
  if (!el_resize(a, &e->pivot, int64_t(c) + 1) || !el_resize(a, &e->start, int64_t(c) + 1))
    return fail(1001);
  e->count = 0;
  e->capacity = c;
  e->automatic = automatic;
  e->start[0] = 0;
  return 0;
}

// Sizes first_eta, which gives for a slot the oldest eta with an entry there. The list kernels use
// it to skip etas that cannot change the vector.
template <class R, class I>
int zlvel_eta_resize_map(ZLVENV *env, EtaFileT<R, I> *e, int32_t n) {
  Allocator *a = el_alloc(env);
  if (n <= 0) {
    zlvsys_free(a, &e->first_eta);
    e->map_length = 0;
    return 0;
  }
  if (n == e->map_length && e->first_eta != nullptr) return 0;
  if (!el_resize(a, &e->first_eta, n)) return 1001;
  // Only the new tail is filled: growing from 3 to 5 sets slots 3 and 4. kEtaNoEta must compare
  // greater than any eta index, since the users of the map take minima.
  for (int32_t k = e->map_length; k < n; ++k) e->first_eta[k] = kEtaNoEta;
  e->map_length = n;
  return 0;
}

// Entry storage is not allocated here; it comes with zlvel_eta_reserve. The map goes first, so if
// that fails the eta arrays are untouched.
template <class R, class I>
int zlvel_eta_alloc(ZLVENV *env, EtaFileT<R, I> *e, int32_t capacity, int32_t automatic,
                    int32_t map_length) {
  int st = zlvel_eta_resize_map(env, e, map_length);
  if (st != 0) return st;
  return zlvel_eta_resize_etas(env, e, capacity, automatic);
}

// Sets the room for entries, slot and value together. Releasing them, or allocating them for the
// first time, also zeroes count, so a caller that needs the count must save it.
template <class R, class I>
int zlvel_eta_resize_entries(ZLVENV *env, EtaFileT<R, I> *e, int64_t n) {
  Allocator *a = el_alloc(env);
  if (n <= 0) {
    zlvsys_free(a, &e->slot);
    zlvsys_free(a, &e->value);
    e->entry_capacity = 0;
    e->count = 0;
    return 0;
  }
  if (n == int64_t(e->entry_capacity)) return 0;
  if (n > int64_t(e->entry_max)) n = int64_t(e->entry_max);
  if (e->entry_capacity == 0) {
    zlvsys_free(a, &e->slot);
    zlvsys_free(a, &e->value);
    if (!el_resize(a, &e->slot, n) || !el_resize(a, &e->value, n)) {
      zlvsys_free(a, &e->slot);
      zlvsys_free(a, &e->value);
      e->entry_capacity = 0;
      e->count = 0;
      return 1001;
    }
    e->entry_capacity = I(n);
    e->count = 0;
    return 0;
  }
  // If value cannot grow after slot did, slot is merely longer than entry_capacity says, and the
  // old entries and count stay usable.
  if (!el_resize(a, &e->slot, n) || !el_resize(a, &e->value, n)) return 1001;
  e->entry_capacity = I(n);
  return 0;
}

// Copies the etas, their entries and the map. Target storage for entries only grows; the eta
// arrays and the map take the source's sizes. Returns 0 or 1001.
template <class R, class I>
int zlvel_eta_copy(ZLVENV *env, EtaFileT<R, I> *t, const EtaFileT<R, I> *s) {
  t->count = s->count;
  if (s->capacity < 0) {
    zlvel_eta_resize_etas(env, t, -1, 1);
  } else if (s->capacity != t->capacity) {
    // A fresh allocation of the target's arrays zeroes its count; the
    // source's count is kept, or its etas would not be copied.
    int keep = t->count;
    if (zlvel_eta_resize_etas(env, t, s->capacity, s->automatic) != 0) return 1001;
    t->count = keep;
  }
  // The limit must not fall below what the target already holds, hence the larger of the source's
  // limit and the target's own capacity.
  t->entry_max = s->entry_max > t->entry_capacity ? s->entry_max : t->entry_capacity;
  if (t->entry_capacity < s->entry_capacity) {
    // A first allocation of entries zeroes the count, so it is put back before the copy below
    // tests it.
    int keep = t->count;
    if (zlvel_eta_resize_entries(env, t, int64_t(s->entry_capacity)) != 0) return 1001;
    t->count = keep;
  }
  if (zlvel_eta_resize_map(env, t, s->map_length) != 0) return 1001;
  uint64_t work = 0;
  // With no etas nothing is copied, not even the map: the first append to an empty file refills
  // it.
  if (t->count != 0 && t->capacity >= 0) {
    int32_t c = t->count;
    std::memcpy(t->pivot, s->pivot, sizeof(int32_t) * size_t(c + 1));
    std::memcpy(t->start, s->start, sizeof(I) * size_t(c + 1));
    if (s->map_length > 0) std::memcpy(t->first_eta, s->first_eta, sizeof(int32_t) * size_t(s->map_length));
    size_t n = size_t(s->start[c]);
    if (n > 0) {
      std::memcpy(t->slot, s->slot, sizeof(int32_t) * n);
      std::memcpy(t->value, s->value, sizeof(R) * n);
    }
    // Work is the number of elements copied: 3 etas, a map of 10 and 20 entries give 6 + 10 + 40 =
    // 56.
    work = uint64_t(2 * c + s->map_length) + 2 * n;
  }
  if (t->capacity < 0) t->count = 0;
  detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), work);
  return 0;
}

// Leaves an empty struct that the resize functions can fill again. entry_max is kept, so a limit
// lowered by a failed reserve still holds until init or a copy changes it.
template <class R, class I>
void zlvel_eta_free(ZLVENV *env, EtaFileT<R, I> *e) {
  Allocator *a = el_alloc(env);
  zlvsys_free(a, &e->pivot);
  zlvsys_free(a, &e->start);
  zlvsys_free(a, &e->slot);
  zlvsys_free(a, &e->value);
  zlvsys_free(a, &e->first_eta);
  e->capacity = -1;
  e->automatic = 1;
  e->count = 0;
  e->entry_capacity = 0;
  e->map_length = 0;
}

// Drops the etas by count alone and keeps the storage for reuse. The map goes stale here and is
// refilled by the next counted append.
template <class R, class I>
void zlvel_eta_reset(EtaFileT<R, I> *e) {
  e->count = 0;
  e->limit = 0;
}

// Total entries over the counted etas, read from the end offset of the last one; 0 for a null or
// empty file.
template <class R, class I>
int64_t zlvel_eta_entries(const EtaFileT<R, I> *e) {
  return e == nullptr || e->count <= 0 || e->start == nullptr ? 0 : int64_t(e->start[e->count]);
}

// Makes room for n more entries ahead of an append. Returns 0 when they fit and 1 when they
// cannot, with the stored etas intact either way.
template <class R, class I>
int zlvel_eta_reserve(ZLVENV *env, EtaFileT<R, I> *e, int64_t n) {
  int64_t used = e->count > 0 && e->start != nullptr ? int64_t(e->start[e->count]) : 0;
  if (n < 0) return 1;
  int64_t needed = used + n;  // both at most the int64 sentinel: no overflow
  // Strict, so an exact fit still tries to grow: capacity 100 with 90 used and n = 10 goes on. If
  // entry_max is also 100, the test after the clamp accepts it as it is.
  if (needed < int64_t(e->entry_capacity)) return 0;
  if (needed > int64_t(e->entry_max)) return 1;
  int64_t target;
  double f = 0.0;
  // From five etas on, the mean length with 20% added predicts the final size. With 5 etas, 90
  // entries used and n = 30, base is 1.2 * 120 / 6 = 24. A fixed capacity of 50 then gives 1200,
  // an automatic one 24 * 100 = 2400. From 100 etas on, automatic files just take 20% over the
  // need.
  if (e->count >= 5) {
    double base = 1.2 * double(needed) / double(e->count + 1);
    if (e->automatic == 0) {
      f = base * double(e->capacity);
    } else if (e->count < 100) {
      f = base * 100.0;
    } else {
      f = 1.2 * double(needed);
    }
  }
  if (e->count >= 5 && f > double(needed)) {
    // The comparison is made in double before the cast, because converting a double outside the
    // int64 range is undefined.
    target = f >= double(el_sentinel<I>()) ? el_sentinel<I>() : int64_t(f);
  } else {
    // Too few etas to predict from, or a prediction below the need: leave room for one more row of
    // this length plus one. 40 used and n = 10 give 61.
    target = needed + n + 1;
  }
  // needed was checked against entry_max above, so the clamp cannot cut the target below it.
  if (target > int64_t(e->entry_max)) target = int64_t(e->entry_max);
  if (target == int64_t(e->entry_capacity)) return 0;
  int32_t keep = e->count;
  int64_t old = int64_t(e->entry_capacity);
  if (zlvel_eta_resize_entries(env, e, target) != 0) {
    // Lowering the limit to the capacity at hand makes later oversized requests return 1 at once,
    // without trying the allocator again.
    e->entry_max = I(old);
    return 1;
  }
  if (old != 0) e->count = keep;
  return 0;
}

// Appends the eta that replaces w[p] by the dot product of row / x with w. Nothing is checked:
// room for n entries and one more eta must be there, and x must be nonzero. The old w[p] counts
// only through an entry for slot p in the row.
template <class R, class I>
void zlvel_eta_append(EtaFileT<R, I> *e, int32_t p, const SparseVec *row, double x, DetClock *clock) {
  const R *rv = vals<R>(row);
  int32_t n = row->count;
  e->last_length = n;
  I at = e->count > 0 ? e->start[e->count] : I(0);
  if (e->count == 0) e->start[0] = 0;
  // Divided by x, this row is a single 1 at p, which changes nothing. It is stored past the
  // counted entries for zlvel_eta_last but not counted, so solves spend no time on it, and the
  // next append overwrites it.
  if (n == 1 && row->indices[0] == p && rv[0] == R(x)) {
    e->slot[at] = p;
    e->value[at] = R(1);
    e->last_counted = 0;
    detclock_charge(clock, 1);
    return;
  }
  e->last_counted = 1;
  R inv = R(1) / R(x);
  int32_t k = e->count;
  // The first eta resets the whole map, since zlvel_eta_reset leaves entries from the dropped etas
  // behind.
  if (k == 0)
    for (int32_t s = 0; s < e->map_length; ++s) e->first_eta[s] = kEtaNoEta;
  for (int32_t q = 0; q < n; ++q) {
    int32_t s = row->indices[q];
    e->slot[at + q] = s;
    e->value[at + q] = rv[q] * inv;
    if (s >= 0 && s < e->map_length) {
      // Keeps the smallest index: a slot used by etas 2 and 5 stays at 2.
      if (k == 0 || e->first_eta[s] > k) e->first_eta[s] = k;
    }
  }
  e->pivot[k] = p;
  e->count = k + 1;
  e->start[k + 1] = I(e->start[k] + n);
  detclock_charge(clock, uint64_t(n) + (k == 0 ? uint64_t(e->map_length) : 0));
}

// Points view at the last appended row, scaled by its pivot, without copying. A counted eta starts
// at start[count - 1], an uncounted one at start[count]. Call it while the eta is not hidden;
// resizing the entries makes the view stale. The values are R elements behind a double pointer.
template <class R, class I>
void zlvel_eta_last(const EtaFileT<R, I> *e, SparseVec *view) {
  I at;
  if (e->last_counted != 0 && e->count > 0) {
    at = e->start[e->count - 1];
  } else {
    at = e->count > 0 ? e->start[e->count] : I(0);
  }
  view->count = e->last_length;
  view->indices = e->slot + at;
  view->values = reinterpret_cast<double *>(e->value + at);
}

// Takes the last eta out of the solves while its data stays in place. An uncounted identity eta
// leaves count alone. Undo it before the next append, which would write over the hidden eta.
template <class R, class I>
void zlvel_eta_hide_last(EtaFileT<R, I> *e) {
  e->count -= e->last_counted;
}
// Undoes zlvel_eta_hide_last, once per hide. Returns 1 if a counted eta came back and 0 if the
// last one was the identity.
template <class R, class I>
int32_t zlvel_eta_unhide_last(EtaFileT<R, I> *e) {
  e->count += e->last_counted;
  return e->last_counted;
}
// The mark lasts until zlvel_eta_reset clears it.
template <class R, class I>
void zlvel_eta_set_limit(EtaFileT<R, I> *e) {
  e->limit = 1;
}

// ---- Forward kernels ---------------------------------------------------------

namespace {

// The sum is complete before the caller writes the pivot slot, so an entry at the pivot reads the
// old value.
template <class R, class I>
inline R eta_dot(const EtaFileT<R, I> *e, int32_t k, const R *w) {
  R acc = 0;
  for (I q = e->start[k]; q < e->start[k + 1]; ++q) acc += e->value[q] * w[e->slot[q]];
  return acc;
}

// First eta that can touch a listed slot (see the first-eta map).
template <class R, class I>
int32_t eta_first(const EtaFileT<R, I> *e, const int32_t *list, int32_t len, uint64_t *work) {
  // With a list at least twice as long as all entries together, scanning it costs more than
  // skipping could save: 30 entries and 60 listed slots start at eta 0.
  if (int64_t(len) >= 2 * int64_t(e->start[e->count])) return 0;
  // Stays kEtaNoEta when no listed slot occurs in an eta, which puts the caller's start past the
  // last one. Slots outside the list must be zero in w, or an eta that matters would be skipped.
  int32_t c = kEtaNoEta;
  for (int32_t q = 0; q < len && c > 0; ++q) {
    int32_t s = list[q];
    if (s < e->map_length && e->first_eta[s] < c) c = e->first_eta[s];
  }
  *work += uint64_t(len);
  return c;
}

}  // namespace

template <class R, class I>
void zlvel_eta_apply_dense(const EtaFileT<R, I> *e, R *w, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return;
  // Oldest to newest, as later etas read pivots set by earlier ones. An eta with pivot 2 and
  // entries (2, 0.5), (4, -1) turns w[2] = 6, w[4] = 1 into w[2] = 3 - 1 = 2.
  for (int32_t k = 0; k < e->count; ++k) w[e->pivot[k]] = eta_dot(e, k, w);
  detclock_charge(clock, uint64_t(e->start[e->count]) + uint64_t(e->count));
}

// Sparse form of the forward pass. On entry list must hold the nonzero slots of w, with marks set
// for them. Returns entries plus one per eta applied; the scan for the first eta is charged to the
// clock but not returned.
template <class R, class I>
int64_t zlvel_eta_apply_list_counted(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                                     int32_t *len, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  uint64_t work = 0;
  int32_t c = eta_first(e, list, *len, &work);
  int64_t touched = 0;
  for (int32_t k = c; k < e->count; ++k) {
    R v = eta_dot(e, k, w);
    int32_t p = e->pivot[k];
    w[p] = v;
    // New nonzeros join the list once. A slot that becomes zero stays listed, so the list may
    // cover more than the nonzeros.
    if (marks[p] == 0 && v != R(0)) {
      marks[p] = 1;
      list[(*len)++] = p;
    }
    touched += int64_t(e->start[k + 1] - e->start[k]) + 1;
  }
  detclock_charge(clock, work + uint64_t(touched));
  return touched;
}

template <class R, class I>
void zlvel_eta_apply_list(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                          int32_t *len, DetClock *clock) {
  (void)zlvel_eta_apply_list_counted(e, w, marks, list, len, clock);
}

// Applies the etas to two vectors while reading the entries once. The clock is charged for both
// vectors, but the returned count is for one.
template <class R, class I>
int64_t zlvel_eta_apply_pair_dense(const EtaFileT<R, I> *e, R *w1, R *w2, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  for (int32_t k = 0; k < e->count; ++k) {
    R a = 0, b = 0;
    for (I q = e->start[k]; q < e->start[k + 1]; ++q) {
      a += e->value[q] * w1[e->slot[q]];
      b += e->value[q] * w2[e->slot[q]];
    }
    w1[e->pivot[k]] = a;
    w2[e->pivot[k]] = b;
  }
  int64_t n = int64_t(e->start[e->count]);
  detclock_charge(clock, uint64_t(2 * n));
  return n;
}

// The list and marks follow w2 alone. w1 may have nonzeros the list does not show, so no eta is
// skipped.
template <class R, class I>
int64_t zlvel_eta_apply_pair_list(const EtaFileT<R, I> *e, R *w1, R *w2, int32_t *marks,
                                  int32_t *list, int32_t *len, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  for (int32_t k = 0; k < e->count; ++k) {
    R a = 0, b = 0;
    for (I q = e->start[k]; q < e->start[k + 1]; ++q) {
      a += e->value[q] * w1[e->slot[q]];
      b += e->value[q] * w2[e->slot[q]];
    }
    int32_t p = e->pivot[k];
    w1[p] = a;
    w2[p] = b;
    // Only b decides: a nonzero that arises in w1 alone is not listed.
    if (marks[p] == 0 && b != R(0)) {
      marks[p] = 1;
      list[(*len)++] = p;
    }
  }
  int64_t n = int64_t(e->start[e->count]);
  detclock_charge(clock, uint64_t(2 * n));
  return n;
}

// Here one list covers the nonzeros of both vectors, which is what allows the skip to the first
// eta that matters.
template <class R, class I>
int64_t zlvel_eta_apply_pair_skip(const EtaFileT<R, I> *e, R *w1, R *w2, int32_t *marks,
                                  int32_t *list, int32_t *len, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  uint64_t work = 0;
  int32_t c = eta_first(e, list, *len, &work);
  // Must return before the count at the end, which would read start[c] past the array when c is
  // kEtaNoEta.
  if (c >= e->count) {
    detclock_charge(clock, work);
    return 0;
  }
  for (int32_t k = c; k < e->count; ++k) {
    R a = 0, b = 0;
    for (I q = e->start[k]; q < e->start[k + 1]; ++q) {
      a += e->value[q] * w1[e->slot[q]];
      b += e->value[q] * w2[e->slot[q]];
    }
    int32_t p = e->pivot[k];
    w1[p] = a;
    w2[p] = b;
    // A nonzero in either vector lists the slot, so the list goes on covering both.
    if (marks[p] == 0 && (a != R(0) || b != R(0))) {
      marks[p] = 1;
      list[(*len)++] = p;
    }
  }
  int64_t n = int64_t(e->start[e->count] - e->start[c]);
  detclock_charge(clock, work + uint64_t(2 * n));
  return n;
}

// ---- Transposed kernels ------------------------------------------------------

template <class R, class I>
int64_t zlvel_eta_apply_transposed_dense_counted(const EtaFileT<R, I> *e, R *w, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  // Runs newest to oldest, the reverse of the forward pass. The newest etas whose pivot value is
  // zero do nothing and are passed over first.
  int32_t k = e->count - 1;
  while (k >= 0 && w[e->pivot[k]] == R(0)) --k;  // NaN stops the skip
  int64_t touched = 0;
  for (; k >= 0; --k) {
    int32_t p = e->pivot[k];
    R c = w[p];
    if (c == R(0)) continue;
    // Cleared before the scatter, because the eta's own entry at p adds its share back. With
    // entries (2, 0.5), (4, -1) and w[2] = 3, w[2] becomes 1.5 and w[4] drops by 3.
    w[p] = 0;
    for (I q = e->start[k]; q < e->start[k + 1]; ++q) w[e->slot[q]] += e->value[q] * c;
    touched += int64_t(e->start[k + 1] - e->start[k]);
  }
  // Each eta is charged once for its pivot test, even when skipped; the returned count has entries
  // only.
  detclock_charge(clock, uint64_t(touched) + uint64_t(e->count));
  return touched;
}

template <class R, class I>
void zlvel_eta_apply_transposed_dense(const EtaFileT<R, I> *e, R *w, DetClock *clock) {
  (void)zlvel_eta_apply_transposed_dense_counted(e, w, clock);
}

// Sparse form of the transposed pass. It visits the etas by their pivot values rather than through
// the list, so the list only has to be extended, not searched.
template <class R, class I>
int64_t zlvel_eta_apply_transposed_list_counted(const EtaFileT<R, I> *e, R *w, int32_t *marks,
                                                int32_t *list, int32_t *len, DetClock *clock) {
  if (e == nullptr || e->count <= 0) return 0;
  int64_t touched = 0;
  for (int32_t k = e->count - 1; k >= 0; --k) {
    int32_t p = e->pivot[k];
    R c = w[p];
    if (c == R(0)) continue;
    w[p] = 0;
    for (I q = e->start[k]; q < e->start[k + 1]; ++q) {
      int32_t s = e->slot[q];
      w[s] += e->value[q] * c;
      // Slots are listed when touched, whatever the value, so the list may hold zeros left by
      // cancellation. The pivot slot also stays listed after it is cleared.
      if (marks[s] == 0) {
        marks[s] = 1;
        list[(*len)++] = s;
      }
    }
    touched += int64_t(e->start[k + 1] - e->start[k]);
  }
  detclock_charge(clock, uint64_t(touched) + uint64_t(e->count));
  return touched;
}

template <class R, class I>
void zlvel_eta_apply_transposed_list(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                                     int32_t *len, DetClock *clock) {
  (void)zlvel_eta_apply_transposed_list_counted(e, w, marks, list, len, clock);
}

// The templates are defined in this source file, so other sources can link only the instances made
// here. A new kernel that they call needs a line in this macro.
#define ZLV_ZLVEL_INSTANTIATE(R, I)                                                               \
  template void zlvel_eta_init(EtaFileT<R, I> *);                                                 \
  template int zlvel_eta_alloc(ZLVENV *, EtaFileT<R, I> *, int32_t, int32_t, int32_t);            \
  template int zlvel_eta_resize_etas(ZLVENV *, EtaFileT<R, I> *, int32_t, int32_t);               \
  template int zlvel_eta_resize_map(ZLVENV *, EtaFileT<R, I> *, int32_t);                         \
  template int zlvel_eta_resize_entries(ZLVENV *, EtaFileT<R, I> *, int64_t);                     \
  template int zlvel_eta_copy(ZLVENV *, EtaFileT<R, I> *, const EtaFileT<R, I> *);                \
  template void zlvel_eta_free(ZLVENV *, EtaFileT<R, I> *);                                       \
  template void zlvel_eta_reset(EtaFileT<R, I> *);                                                \
  template int zlvel_eta_reserve(ZLVENV *, EtaFileT<R, I> *, int64_t);                            \
  template void zlvel_eta_append(EtaFileT<R, I> *, int32_t, const SparseVec *, double, DetClock *); \
  template void zlvel_eta_last(const EtaFileT<R, I> *, SparseVec *);                              \
  template void zlvel_eta_hide_last(EtaFileT<R, I> *);                                            \
  template int32_t zlvel_eta_unhide_last(EtaFileT<R, I> *);                                       \
  template void zlvel_eta_set_limit(EtaFileT<R, I> *);                                            \
  template int64_t zlvel_eta_entries(const EtaFileT<R, I> *);                                     \
  template void zlvel_eta_apply_dense(const EtaFileT<R, I> *, R *, DetClock *);                   \
  template void zlvel_eta_apply_list(const EtaFileT<R, I> *, R *, int32_t *, int32_t *, int32_t *, \
                                     DetClock *);                                                 \
  template int64_t zlvel_eta_apply_list_counted(const EtaFileT<R, I> *, R *, int32_t *, int32_t *, \
                                                int32_t *, DetClock *);                           \
  template int64_t zlvel_eta_apply_pair_dense(const EtaFileT<R, I> *, R *, R *, DetClock *);      \
  template int64_t zlvel_eta_apply_pair_list(const EtaFileT<R, I> *, R *, R *, int32_t *,         \
                                             int32_t *, int32_t *, DetClock *);                   \
  template int64_t zlvel_eta_apply_pair_skip(const EtaFileT<R, I> *, R *, R *, int32_t *,         \
                                             int32_t *, int32_t *, DetClock *);                   \
  template void zlvel_eta_apply_transposed_dense(const EtaFileT<R, I> *, R *, DetClock *);        \
  template void zlvel_eta_apply_transposed_list(const EtaFileT<R, I> *, R *, int32_t *,           \
                                                int32_t *, int32_t *, DetClock *);                \
  template int64_t zlvel_eta_apply_transposed_dense_counted(const EtaFileT<R, I> *, R *,          \
                                                            DetClock *);                          \
  template int64_t zlvel_eta_apply_transposed_list_counted(const EtaFileT<R, I> *, R *,           \
                                                           int32_t *, int32_t *, int32_t *,       \
                                                           DetClock *);
// Both value types with both count types, the same four pairs that the solve names use.
ZLV_ZLVEL_INSTANTIATE(double, int64_t)
ZLV_ZLVEL_INSTANTIATE(double, int32_t)
ZLV_ZLVEL_INSTANTIATE(long double, int64_t)
ZLV_ZLVEL_INSTANTIATE(long double, int32_t)
#undef ZLV_ZLVEL_INSTANTIATE
