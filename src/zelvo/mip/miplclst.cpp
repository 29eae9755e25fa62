/*
 * Keeps a growable list of pairs, a cut's position in a pool and the row it occupies, in two
 * parallel arrays sharing one count. The pool pointer is only an identity: it is stored, copied
 * and written out, but not dereferenced or freed here. Row scans and renumbering rely on rows
 * standing in ascending order, so callers must add them that way. A list read back from bytes has
 * no pool until miplclst_relink sets one. Allocation failures return 1001, and operations taking a
 * clock charge it for the entries they walk.
 */
#include "zelvo/mip/miplclst.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/lebytes.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

// Asks for at least one element, so a zero capacity still gets a real array. On failure *arr keeps
// its old pointer, leaving the list usable.
bool grow_i32(ZLVENV *env, int32_t **arr, int32_t n) {
  void *p = *arr != nullptr ? zlvsys_realloc(A(env), *arr, 4 * size_t(n > 0 ? n : 1))
                            : zlvsys_malloc(A(env), 4 * size_t(n > 0 ? n : 1));
  if (p == nullptr) return false;
  *arr = static_cast<int32_t *>(p);
  return true;
}


// Index of the first entry with row r0 or later, or the count if there is none. Everything behind
// that index is taken to be at r0 or later too, which holds only for ascending rows.
int32_t first_at(const LocalCutList *l, int32_t r0) {
  int32_t f = 0;
  while (f < l->cuts.count && l->rows[f] < r0) ++f;
  return f;
}

}  // namespace

int miplclst_new(ZLVENV *env, int32_t capacity, const void *pool, LocalCutList **out) {
  *out = nullptr;
  // Zeroed memory makes both array pointers null, which is how grow_i32 knows to allocate rather
  // than reallocate.
  auto *l = static_cast<LocalCutList *>(zlvsys_calloc(A(env), 1, sizeof(LocalCutList)));
  if (l == nullptr) return 1001;
  const int32_t a = capacity > 0 ? capacity : 0;
  if (!grow_i32(env, &l->cuts.positions, a) || !grow_i32(env, &l->rows, a)) {
    miplclst_free(env, &l);
    return 1001;
  }
  l->cuts.capacity = a;
  l->row_capacity = a;
  l->cuts.cutlist = pool;
  *out = l;
  return 0;
}

void miplclst_free(ZLVENV *env, LocalCutList **l) {
  if (l == nullptr || *l == nullptr) return;
  zlvsys_free(A(env), &(*l)->cuts.positions);
  zlvsys_free(A(env), &(*l)->rows);
  zlvsys_free(A(env), l);
}

void miplclst_clear(LocalCutList *l) {
  if (l != nullptr) l->cuts.count = 0;
}

int32_t miplclst_count(const LocalCutList *l) { return l != nullptr ? l->cuts.count : 0; }

int miplclst_contains(const LocalCutList *l, int32_t pos, DetClock *clock) {
  if (l == nullptr) return 0;
  int32_t k = 0;
  while (k < l->cuts.count && l->cuts.positions[k] != pos) ++k;
  // A hit is charged the entries passed before it, a miss the whole count.
  if (clock != nullptr) detclock_charge(clock, uint64_t(k));
  return k < l->cuts.count;
}

int miplclst_add(ZLVENV *env, LocalCutList *l, int32_t pos, int32_t row) {
  CutIndexList &c = l->cuts;
  if (c.count >= c.capacity) {
    // Doubles, but grows by at least one: capacity 0 becomes 1, 4 becomes 8.
    const int64_t cap = 2 * int64_t(c.capacity) > c.count + 1 ? 2 * int64_t(c.capacity) : c.count + 1;
    if (cap > INT32_MAX / 4 || !grow_i32(env, &c.positions, int32_t(cap))) return 1001;
    c.capacity = int32_t(cap);
  }
  c.positions[c.count] = pos;
  const int32_t n = c.count + 1;
  if (l->row_capacity < n) {
    if (int64_t(2) * n + 1 > INT32_MAX / 4 || !grow_i32(env, &l->rows, 2 * n + 1)) return 1001;
    l->row_capacity = 2 * n + 1;
  }
  l->rows[n - 1] = row;
  // The count moves last, so a failed growth of either array leaves the old entries valid.
  c.count = n;
  return 0;
}

int miplclst_copy(ZLVENV *env, LocalCutList *dst, const LocalCutList *src) {
  const int32_t a = src->cuts.count;
  if (dst->cuts.capacity < a) {
    const int32_t cap = 2 * dst->cuts.capacity > a ? 2 * dst->cuts.capacity : a;
    if (!grow_i32(env, &dst->cuts.positions, cap)) return 1001;
    dst->cuts.capacity = cap;
  }
  if (dst->row_capacity < a) {
    // With bit 30 set, 2 * a + 1 would overflow int32_t.
    if ((a & (1 << 30)) != 0 || !grow_i32(env, &dst->rows, 2 * a + 1)) return 1001;
    dst->row_capacity = 2 * a + 1;
  }
  if (a > 0) {
    std::memcpy(dst->cuts.positions, src->cuts.positions, 4 * size_t(a));
    std::memcpy(dst->rows, src->rows, 4 * size_t(a));
  }
  dst->cuts.count = a;
  dst->cuts.cutlist = src->cuts.cutlist;
  return 0;
}

int miplclst_getcut(const LocalCutList *l, int32_t k, int32_t *pos) {
  if (l == nullptr || k < 0 || k >= l->cuts.count) return 1200;
  *pos = l->cuts.positions[k];
  return 0;
}

void miplclst_rowscan(const LocalCutList *l, int32_t m, int32_t r0, int *more, int *has, DetClock *clock) {
  if (l == nullptr) {
    *has = 0;
    *more = r0 < m;
    return;
  }
  const int32_t f = first_at(l, r0);
  *has = f < l->cuts.count;
  *more = int64_t(l->cuts.count) - f < int64_t(m) - r0;
  if (clock != nullptr) detclock_charge(clock, uint64_t(f));
}

void miplclst_renumber(LocalCutList *l, int32_t *marks, int32_t nmarks, int32_t r0, DetClock *clock) {
  const int32_t f = first_at(l, r0);
  for (int32_t k = f; k < l->cuts.count; ++k) {
    // The old row number must be read before the next line overwrites it. With r0 = 5 and rows 2,
    // 6, 9, marks 6 and 9 are cleared and the rows become 2, 5, 6.
    if (l->rows[k] >= 0 && l->rows[k] < nmarks) marks[l->rows[k]] = 0;
    l->rows[k] = r0 + (k - f);
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(l->cuts.count));
}

// An upper bound, since it counts the capacity where miplclst_write stores only the used
// positions: 3 entries with capacity 8 give 60 bytes, of which 40 are written.
int64_t miplclst_sersize(const LocalCutList *l) {
  if (miplclst_count(l) == 0) return 4;
  return 4 + 4 * int64_t(l->cuts.count) + 12 + 4 * int64_t(l->cuts.capacity);
}

uint8_t *miplclst_write(const LocalCutList *l, uint8_t *p, DetClock *clock) {
  const int32_t n = miplclst_count(l);
  p = lebytes::put<uint32_t>(p, uint32_t(n));
  if (n == 0) return p;
  for (int32_t k = 0; k < n; ++k) p = lebytes::put<uint32_t>(p, uint32_t(l->rows[k]));
  p = lebytes::put<uint32_t>(p, uint32_t(n));
  for (int32_t k = 0; k < n; ++k) p = lebytes::put<uint32_t>(p, uint32_t(l->cuts.positions[k]));
  const uint64_t id = reinterpret_cast<uintptr_t>(l->cuts.cutlist);
  p = lebytes::put<uint32_t>(p, uint32_t(id));
  p = lebytes::put<uint32_t>(p, uint32_t(id >> 32));
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n));
  return p;
}

// Null with status 0 means an empty list, so callers must look at the status to detect failure.
// The cursor advances only on success.
LocalCutList *miplclst_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  const uint8_t *p = *cursor;
  if (avail < 4) {
    s = 1003;
    return nullptr;
  }
  const int32_t n = int32_t(lebytes::get<uint32_t>(p));
  // The second count and the 8-byte identity make up the 12: two entries need 32 bytes.
  if (n < 0 || (n > 0 && 4 + 8 * int64_t(n) + 12 > avail)) {
    s = 1003;
    return nullptr;
  }
  if (n == 0) {
    *cursor = p + 4;
    return nullptr;
  }
  if (int32_t(lebytes::get<uint32_t>(p + 4 + 4 * int64_t(n))) != n) {
    s = 1003;
    return nullptr;
  }
  auto *l = static_cast<LocalCutList *>(zlvsys_calloc(A(env), 1, sizeof(LocalCutList)));
  if (l == nullptr || !grow_i32(env, &l->rows, n) || !grow_i32(env, &l->cuts.positions, n)) {
    miplclst_free(env, &l);
    s = 1001;
    return nullptr;
  }
  p += 4;
  for (int32_t k = 0; k < n; ++k, p += 4) l->rows[k] = int32_t(lebytes::get<uint32_t>(p));
  p += 4;
  for (int32_t k = 0; k < n; ++k, p += 4) l->cuts.positions[k] = int32_t(lebytes::get<uint32_t>(p));
  p += 8;  // the identity is meaningless after reading: relink
  l->cuts.count = l->cuts.capacity = n;
  l->cuts.cutlist = nullptr;
  *cursor = p;
  return l;
}

void miplclst_relink(LocalCutList *l, const void *pool) {
  if (l != nullptr) l->cuts.cutlist = pool;
}
