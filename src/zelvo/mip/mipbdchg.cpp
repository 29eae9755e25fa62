/*
 * Holds lists of bound changes as three parallel arrays (column, kind, value), where kind 'B'
 * fixes a column and 'L' and 'U' move one bound. Additions go through merging setters that keep a
 * list short: a repeated fixing overwrites the old value, and a repeated bound keeps the tighter
 * one. A list can then be applied to bound arrays, copied, or written to bytes and read back.
 * Storage comes from the environment's allocator, and most operations charge ticks according to
 * the entries they touch.
 */
#include "zelvo/mip/mipbdchg.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/lebytes.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Lets the tick charges below run without a null test even when there is no environment.
DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// Rounds up to a multiple of 4, at least 4: 5 gives 8. The 64-bit sum keeps counts near INT32_MAX
// from overflowing.
size_t rounded(int32_t c) { return size_t(c <= 0 ? 4 : (int64_t(c) + 3) / 4 * 4); }

// Reallocates the three arrays for capacity c (indices, values, kinds);
// false on failure with the arrays already grown kept and the capacity
// unchanged.
bool grow(ZLVENV *env, BoundChangeList *l, int32_t c) {
  Allocator *a = env->allocator;
  const size_t n = rounded(c);
  auto realloc_or_new = [&](void *p, size_t bytes) {
    return p != nullptr ? zlvsys_realloc(a, p, bytes) : zlvsys_malloc(a, bytes);
  };
  void *i = realloc_or_new(l->indices, n * sizeof(int32_t));
  if (i == nullptr) return false;
  l->indices = static_cast<int32_t *>(i);
  void *v = realloc_or_new(l->values, n * sizeof(double));
  if (v == nullptr) return false;
  l->values = static_cast<double *>(v);
  void *k = realloc_or_new(l->kinds, n);
  if (k == nullptr) return false;
  l->kinds = static_cast<char *>(k);
  l->capacity = c;
  return true;
}

// A need of 0 still allocates, so success means the arrays exist. Needs beyond INT32_MAX fail
// because counts are 32-bit.
bool grow_to(ZLVENV *env, BoundChangeList *l, int64_t need) {
  if (need > INT32_MAX) return false;
  if (l->capacity >= need && l->indices != nullptr) return true;
  return grow(env, l, need > 0 ? int32_t(need) : 1);
}

// Adds without looking for an earlier entry of the same column; merging is up to the callers. Room
// for 100 more entries is made at a time to keep reallocations rare.
bool append(ZLVENV *env, BoundChangeList *l, int32_t j, char kind, double v) {
  if (l->count >= l->capacity || l->indices == nullptr) {
    const int64_t c = int64_t(l->count) + 100;
    if (c > INT32_MAX || !grow(env, l, int32_t(c))) return false;
  }
  l->indices[l->count] = j;
  l->kinds[l->count] = kind;
  l->values[l->count] = v;
  ++l->count;
  return true;
}

using lebytes::get;
using lebytes::put;

}  // namespace

BoundChangeList *mipbdchg_new(ZLVENV *env, int *status) {
  auto *l = static_cast<BoundChangeList *>(zlvsys_calloc(env->allocator, 1, sizeof(BoundChangeList)));
  if (status != nullptr) *status = l != nullptr ? 0 : 1001;
  return l;
}

BoundChangeList *mipbdchg_copynew(ZLVENV *env, const BoundChangeList *src, int *status) {
  BoundChangeList *l = mipbdchg_new(env, status);
  if (l == nullptr) return nullptr;
  const int s = mipbdchg_copy(env, l, src);
  if (s != 0) mipbdchg_free(env, &l);
  if (status != nullptr) *status = s;
  return l;
}

// Makes l an empty list over the caller's arrays and drops whatever arrays it held without freeing
// them. Growth past capacity reallocates through the environment's allocator, so the arrays must
// come from it or be large enough.
void mipbdchg_wrap(BoundChangeList *l, int32_t capacity, int32_t *indices, char *kinds, double *values) {
  if (l == nullptr) return;
  l->count = 0;
  l->capacity = capacity;
  l->indices = indices;
  l->kinds = kinds;
  l->values = values;
}

void mipbdchg_initempty(BoundChangeList *l) { *l = BoundChangeList{}; }

void mipbdchg_freearrays(ZLVENV *env, BoundChangeList *l) {
  if (l == nullptr) return;
  // A list that failed its first growth holds arrays with capacity 0.
  zlvsys_free(env->allocator, &l->indices);
  zlvsys_free(env->allocator, &l->kinds);
  zlvsys_free(env->allocator, &l->values);
  l->capacity = 0;
  l->count = 0;
}

void mipbdchg_free(ZLVENV *env, BoundChangeList **l) {
  if (l == nullptr || *l == nullptr) return;
  mipbdchg_freearrays(env, *l);
  zlvsys_free(env->allocator, l);
}

// Keeps the arrays and the capacity for reuse.
void mipbdchg_clear(BoundChangeList *l) {
  if (l != nullptr) l->count = 0;
}

void mipbdchg_arrays(const BoundChangeList *l, int32_t **indices, char **kinds, double **values) {
  if (indices != nullptr) *indices = l != nullptr ? l->indices : nullptr;
  if (kinds != nullptr) *kinds = l != nullptr ? l->kinds : nullptr;
  if (values != nullptr) *values = l != nullptr ? l->values : nullptr;
}

int32_t mipbdchg_capacity(const BoundChangeList *l) { return l != nullptr ? l->capacity : 0; }
int32_t mipbdchg_count(const BoundChangeList *l) { return l != nullptr ? l->count : 0; }

// Reports positions in the list, -1 where none is found, and stops once both are known. Fixings of
// the column are not reported. Ticks follow the number of entries scanned.
void mipbdchg_findlu(const BoundChangeList *l, int32_t j, int32_t *lower, int32_t *upper, DetClock *clock) {
  int32_t lo = -1, up = -1, k = 0;
  for (; l != nullptr && k < l->count && (lo < 0 || up < 0); ++k) {
    if (l->indices[k] != j) continue;
    if (l->kinds[k] == 'L') lo = k;
    else if (l->kinds[k] == 'U') up = k;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(k));
  if (lower != nullptr) *lower = lo;
  if (upper != nullptr) *upper = up;
}

// Merging covers fixings, and 'L' and 'U' entries of columns typed 'C' or 'I': lower bounds 2, 5
// and 3 set in turn leave one entry of 5, whereas for fixings the last value wins. Other types
// append a new entry each time. The result is 9012 when the list cannot grow.
int mipbdchg_set(ZLVENV *env, BoundChangeList *l, int32_t j, char kind, char type, double v) {
  uint64_t work = 0;
  if (kind == 'B') {
    for (int32_t k = 0; k < l->count; ++k, ++work)
      if (l->indices[k] == j && l->kinds[k] == 'B') {
        l->values[k] = v;
        detclock_charge(clock_of(env), work + 1);
        return 0;
      }
  } else if ((kind == 'L' || kind == 'U') && (type == 'C' || type == 'I')) {
    for (int32_t k = 0; k < l->count; ++k, work += 2)
      if (l->indices[k] == j && l->kinds[k] == kind) {
        if (kind == 'L' ? v > l->values[k] : v < l->values[k]) l->values[k] = v;
        detclock_charge(clock_of(env), work + 2);
        return 0;
      }
  }
  detclock_charge(clock_of(env), work);
  return append(env, l, j, kind, v) ? 0 : 9012;
}

int mipbdchg_set_typed(ZLVENV *env, BoundChangeList *l, int32_t cnt, const int32_t *idx, const char *kinds,
                       const double *vals, const char *ctype, char only, int32_t n) {
  // With only 0 every entry is set with its column's own type.
  auto wanted = [&](int32_t k) { return only == 0 || ctype[idx[k]] == only; };
  auto type_of = [&](int32_t k) { return only == 0 ? ctype[idx[k]] : 'I'; };
  // Few entries or a short list: the plain scans are cheapest.
  const int64_t cost = int64_t(cnt) * (int64_t(l->count) + cnt);
  // The index pays off when the estimated scans exceed 4n. Ten entries against a list of 90 cost
  // 1000, which is enough for n = 100 but not for n = 1000. If the scratch cannot be allocated,
  // the plain scans produce the same list.
  int32_t *first = cnt >= 8 && n > 0 && cost > 4 * int64_t(n)
                       ? static_cast<int32_t *>(zlvsys_malloc(env->allocator, 2 * size_t(n) * sizeof(int32_t)))
                       : nullptr;
  if (first == nullptr) {
    for (int32_t k = 0; k < cnt; ++k)
      if (wanted(k))
        if (const int st = mipbdchg_set(env, l, idx[k], kinds[k], type_of(k), vals[k]); st != 0) return st;
    return 0;
  }
  // The first entry of each column and kind, found once: the scans of
  // mipbdchg_set stop there, and their lengths are what each set charges.
  for (int64_t q = 0; q < 2 * int64_t(n); ++q) first[q] = -1;
  // Each column has two neighbouring slots, lower then upper: column 3 uses 6 and 7. Fixings and
  // columns out of range have none and take the plain path.
  auto slot = [&](int32_t j, char kind) -> int32_t * {
    return j >= 0 && j < n && (kind == 'L' || kind == 'U') ? &first[2 * int64_t(j) + (kind == 'U')] : nullptr;
  };
  for (int32_t q = 0; q < l->count; ++q)
    if (int32_t *f = slot(l->indices[q], l->kinds[q]); f != nullptr && *f < 0) *f = q;
  int st = 0;
  for (int32_t k = 0; k < cnt && st == 0; ++k) {
    if (!wanted(k)) continue;
    const int32_t j = idx[k];
    const char kind = kinds[k];
    const char type = type_of(k);
    int32_t *f = type == 'C' || type == 'I' ? slot(j, kind) : nullptr;
    if (f == nullptr) {
      // Fixings and the types that never merge take the plain set; an
      // entry it appends may be the first of its column and kind.
      st = mipbdchg_set(env, l, j, kind, type, vals[k]);
      int32_t *g = slot(j, kind);
      if (st == 0 && g != nullptr && *g < 0 && l->count > 0 && l->indices[l->count - 1] == j &&
          l->kinds[l->count - 1] == kind)
        *g = l->count - 1;
      continue;
    }
    if (*f >= 0) {
      const int32_t q = *f;
      if (kind == 'L' ? vals[k] > l->values[q] : vals[k] < l->values[q]) l->values[q] = vals[k];
      // The same charge mipbdchg_set makes for a match at position q, so tick counts do not depend
      // on which path ran.
      detclock_charge(clock_of(env), 2 * uint64_t(q) + 2);
      continue;
    }
    detclock_charge(clock_of(env), 2 * uint64_t(l->count));
    if (!append(env, l, j, kind, vals[k])) st = 9012;
    else *f = l->count - 1;
  }
  zlvsys_free(env->allocator, &first);
  return st;
}

// Merges whole bound arrays into the list, and uses lb and ub as working storage. A bound absorbed
// by an existing entry is reset to infinity so the second pass does not append it again: with an
// 'L' entry of 2 and lb = 3, the entry becomes 3 and lb becomes -1e20. Callers must not expect the
// arrays back unchanged.
int mipbdchg_setfrombounds(ZLVENV *env, BoundChangeList *l, double *lb, double *ub, const char *types,
                           int32_t n) {
  for (int32_t k = 0; k < l->count; ++k) {
    const int32_t c = l->indices[k];
    if (l->kinds[k] == 'B' || c < 0 || c >= n || (types[c] != 'I' && types[c] != 'C')) continue;
    if (lb[c] > -1e20 && l->kinds[k] == 'L') {
      if (lb[c] > l->values[k]) l->values[k] = lb[c];
      lb[c] = -1e20;
    }
    if (ub[c] < 1e20 && l->kinds[k] == 'U') {
      if (ub[c] < l->values[k]) l->values[k] = ub[c];
      ub[c] = 1e20;
    }
  }
  int64_t d = 0;
  for (int32_t j = 0; j < n; ++j) d += (lb[j] > -1e20) + (ub[j] < 1e20);
  uint64_t work = 3 * uint64_t(l->count) + 2 * uint64_t(n > 0 ? n : 0);
  if (d > 0) {
    // Room for all d additions is made here, which is why the results of the appends below need no
    // check.
    if (!grow_to(env, l, l->count + d)) return 9012;
    int64_t added = 0;
    for (int32_t j = 0; j < n && added < d; ++j) {
      if (lb[j] > -1e20) {
        append(env, l, j, 'L', lb[j]);
        ++added;
      }
      if (ub[j] < 1e20 && added < d) {
        append(env, l, j, 'U', ub[j]);
        ++added;
      }
    }
    work += 6 * uint64_t(added);
  }
  detclock_charge(clock_of(env), work);
  return 0;
}

// A column listed twice in cols still gets a single entry, because the scan also covers entries
// added earlier in this call.
int mipbdchg_fixzero(ZLVENV *env, BoundChangeList *l, int32_t k, const int32_t *cols) {
  if (k <= 0) return 0;
  if (!grow_to(env, l, int64_t(l->count) + k)) return 9012;
  for (int32_t i = 0; i < k; ++i) {
    bool found = false;
    for (int32_t e = 0; e < l->count && !found; ++e)
      if (l->indices[e] == cols[i] && l->kinds[e] == 'B') {
        l->values[e] = 0;
        found = true;
      }
    if (!found && !append(env, l, cols[i], 'B', 0)) return 9012;
  }
  return 0;
}

// A null src counts as an empty list. The arrays of dst are created even then, and on 1001 its
// count is left as it was.
int mipbdchg_copy(ZLVENV *env, BoundChangeList *dst, const BoundChangeList *src) {
  const int32_t n = mipbdchg_count(src);
  if ((dst->capacity < n || dst->indices == nullptr) && !grow_to(env, dst, n)) return 1001;
  if (n > 0) {
    std::memcpy(dst->indices, src->indices, size_t(n) * sizeof(int32_t));
    std::memcpy(dst->kinds, src->kinds, size_t(n));
    std::memcpy(dst->values, src->values, size_t(n) * sizeof(double));
  }
  dst->count = n;
  // An entry takes 13 bytes (4 for the column, 1 for the kind, 8 for the value), and a tick is
  // charged per 4 bytes: 100 entries cost 325.
  detclock_charge(clock_of(env), uint64_t(n) * 13 / 4);
  return 0;
}

// Sets the capacity to n itself, at least 1, instead of only raising it, so n has to cover the
// entries already held.
int mipbdchg_reserve(ZLVENV *env, BoundChangeList *l, int32_t n) {
  return grow(env, l, n > 1 ? n : 1) ? 0 : 1001;
}

// Entries act in list order. 'L' and 'U' only tighten, while 'B' sets both ends whatever they
// were: on [0, 10], 'L' 3 followed by 'B' 2 leaves [2, 2]. Negative columns are skipped.
void mipbdchg_applybounds(const BoundChangeList *l, double *lb, double *ub, DetClock *clock) {
  if (l == nullptr) return;
  for (int32_t k = 0; k < l->count; ++k) {
    const int32_t j = l->indices[k];
    if (j < 0) continue;
    const double v = l->values[k];
    switch (l->kinds[k]) {
      case 'B': lb[j] = ub[j] = v; break;
      case 'L': if (v > lb[j]) lb[j] = v; break;
      case 'U': if (v < ub[j]) ub[j] = v; break;
      default: break;
    }
  }
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(l->count));
}

// The count takes 4 bytes and each entry 13, so 3 entries need 43.
int64_t mipbdchg_sersize(const BoundChangeList *l) { return 4 + 13 * int64_t(mipbdchg_count(l)); }

// The buffer must hold mipbdchg_sersize bytes. All columns come first, then all kinds, then all
// values, the order mipbdchg_read expects; the result points just past the last byte.
uint8_t *mipbdchg_write(const BoundChangeList *l, uint8_t *p) {
  const int32_t n = mipbdchg_count(l);
  p = put<int32_t>(p, n);
  for (int32_t k = 0; k < n; ++k) p = put<int32_t>(p, l->indices[k]);
  for (int32_t k = 0; k < n; ++k) *p++ = uint8_t(l->kinds[k]);
  for (int32_t k = 0; k < n; ++k) p = put<double>(p, l->values[k]);
  return p;
}

// A stored count of 0 returns null with status 0 and the cursor moved past it, so callers must
// tell failure by the status, not by the pointer. With 1003 the cursor does not move.
BoundChangeList *mipbdchg_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  if (avail < 4) {
    s = 1003;
    return nullptr;
  }
  const uint8_t *p = *cursor;
  const int32_t n = get<int32_t>(p);
  // The size is computed in 64 bits so that a huge count cannot wrap around and pass. With 30
  // bytes available, 2 entries fit exactly and 3 would need 43.
  if (n < 0 || 4 + 13 * int64_t(n) > avail) {
    s = 1003;
    return nullptr;
  }
  *cursor = p + 4;
  if (n == 0) return nullptr;
  BoundChangeList *l = mipbdchg_new(env, &s);
  if (l == nullptr || !grow(env, l, n)) {
    mipbdchg_free(env, &l);
    s = 1001;
    return nullptr;
  }
  p += 4;
  for (int32_t k = 0; k < n; ++k, p += 4) l->indices[k] = get<int32_t>(p);
  for (int32_t k = 0; k < n; ++k) l->kinds[k] = char(*p++);
  for (int32_t k = 0; k < n; ++k, p += 8) l->values[k] = get<double>(p);
  l->count = n;
  *cursor = p;
  return l;
}
