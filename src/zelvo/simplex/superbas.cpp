// Superbasic lists.
#include "zelvo/simplex/superbas.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/faclink_pricing.h"

namespace {

// Starting room for entries. Room grows from it by doubling, so 40 entries in an adopted list lead
// to 32, then 64.
constexpr int32_t kFirstRoom = 32;

Allocator *sb_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Negative work must not get through, because the conversion to unsigned would turn it into a huge
// charge. A null clock switches accounting off.
void charge(DetClock *clock, int64_t work) {
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

// The map counts only while it belongs to the current index array.
const int32_t *live_map(const IndexValueList *l) {
  // With a null result the removing and moving routines skip map upkeep, superbas_list_find
  // reports nothing listed, and superbas_list_set rebuilds the arrays before it goes on.
  return l->index != nullptr && l->map != nullptr && l->owner == l->index ? l->map : nullptr;
}

// New arrays with room for `room` entries and a map over the index range
// [0, dim) behind the indices, holding the entries of `from`. Entries of a
// list built elsewhere may repeat an index or fall outside the range: the
// first of each is kept and the rest dropped. 0 or 1001 (nothing taken).
int fresh_arrays(Allocator *a, const IndexValueList *from, int32_t dim, int32_t room,
                 int32_t **index, double **value, int32_t *count) {
  // A list with a position map is kept in step by the factor's repair.
  faclink_pricing_register();
  uint64_t ibytes = 0, vbytes = 0;
  // A failed size computation is reported like a failed allocation, before anything is requested.
  // The index block must cover room + dim integers, since the map shares it.
  if (!zlvsys_size_sum(&ibytes, 2, sizeof(int32_t), int64_t(room), sizeof(int32_t), int64_t(dim)) ||
      !zlvsys_size_sum(&vbytes, 1, sizeof(double), int64_t(room)))
    return 1001;
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, ibytes));
  auto *val = static_cast<double *>(zlvsys_malloc(a, vbytes));
  // Either allocation may have succeeded alone, so both pointers are released before leaving.
  if (ind == nullptr || val == nullptr) {
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  int32_t *map = ind + room;
  for (int32_t k = 0; k < dim; ++k) map[k] = -1;
  int32_t n = 0;
  // No bound check against room is made here, so callers pass a room of at least from->count. For
  // indices 5, 9, 5, 12 with dim 10, the second 5 and the 12 are skipped, leaving n = 2, map[5] =
  // 0 and map[9] = 1.
  for (int32_t p = 0; p < from->count; ++p) {
    const int32_t j = from->index[p];
    if (j < 0 || j >= dim || map[j] >= 0) continue;
    ind[n] = j;
    val[n] = from->value[p];
    map[j] = n++;
  }
  *index = ind;
  *value = val;
  *count = n;
  return 0;
}

// Moves the entries into new arrays with room for `room` entries and a
// map over the whole index range. 0 or 1001 (the list unchanged).
int regrow(Allocator *a, IndexValueList *l, int32_t room) {
  const int32_t dim = l->capacity > 0 ? l->capacity : 0;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int32_t n = 0;
  // The old arrays are still the source of the copy here, so they may be freed only after it has
  // succeeded.
  if (fresh_arrays(a, l, dim, room, &ind, &val, &n) != 0) return 1001;
  zlvsys_free(a, &l->index);
  zlvsys_free(a, &l->value);
  l->index = ind;
  l->value = val;
  l->map = ind + room;
  l->owner = ind;
  l->room = room;
  // The length can shrink, since repeated or out-of-range entries were dropped during the copy.
  // Positions held from before a regrow may therefore be stale.
  l->count = n;
  return 0;
}

}  // namespace

// Overwrites the pointers without freeing them, so a list that already owns arrays goes through
// superbas_list_free first.
void superbas_list_init(IndexValueList *l, int32_t dimension) {
  l->count = 0;
  l->capacity = dimension;
  l->index = nullptr;
  l->value = nullptr;
  l->room = 0;
  l->removals = 0;
  l->map = nullptr;
  l->owner = nullptr;
}

void superbas_list_free(ZLVENV *env, IndexValueList *l) {
  Allocator *a = sb_alloc(env);
  zlvsys_free(a, &l->index);
  zlvsys_free(a, &l->value);
  // The map is a part of the index block just released, so it is only cleared, never freed
  // separately.
  l->map = nullptr;
  l->owner = nullptr;
  l->room = 0;
  l->count = 0;
  l->removals = 0;
}

int32_t superbas_list_find(const IndexValueList *l, int32_t index) {
  const int32_t *map = live_map(l);
  if (index < 0 || map == nullptr || index >= l->capacity) return -1;
  const int32_t p = map[index];
  // The map entry is cross-checked against the entry it points to. A leftover map value, as
  // superbas_list_place can leave for the index it overwrites, then reads as not listed.
  if (p < 0 || p >= l->count || l->index[p] != index) return -1;
  return p;
}

int superbas_list_set(ZLVENV *env, IndexValueList *l, int32_t index, double value) {
  // This check also protects the map write at the end, which uses the index as a subscript.
  if (index < 0 || index >= l->capacity) return 1003;
  if (live_map(l) == nullptr) {
    // First insertion, or a list whose arrays were made elsewhere.
    int32_t room = kFirstRoom;
    while (room < l->count + 1 && room < 1073741824) room *= 2;
    int st = regrow(sb_alloc(env), l, room);
    if (st != 0) return st;
  }
  // Looked up only after a possible rebuild, because adoption may move entries and is what makes
  // them findable through the map.
  const int32_t p = superbas_list_find(l, index);
  if (p >= 0) {
    l->value[p] = value;
    return 0;
  }
  if (l->count >= l->room) {
    // Room doubles until doubling would overflow 32 bits, then jumps once to 2147483647; a list
    // full at that size reports 1001.
    if (l->room == 2147483647) return 1001;
    int st = regrow(sb_alloc(env), l, l->room <= 1073741823 ? l->room * 2 : 2147483647);
    if (st != 0) return st;
  }
  const int32_t q = l->count++;
  l->index[q] = index;
  l->value[q] = value;
  l->map[index] = q;
  return 0;
}

// Constant-time removal: the last entry fills the hole, so order is not kept. Removing position 0
// from indices 7, 4, 9 leaves 9, 4 with map[9] = 0 and map[7] = -1. It also works without a live
// map.
void superbas_list_remove_at(IndexValueList *l, int32_t pos) {
  if (pos < 0 || pos >= l->count) return;
  int32_t *map = const_cast<int32_t *>(live_map(l));
  const int32_t last = l->count - 1;
  const int32_t gone = l->index[pos];
  if (pos != last) {
    l->index[pos] = l->index[last];
    l->value[pos] = l->value[last];
    if (map != nullptr) map[l->index[pos]] = pos;
  }
  if (map != nullptr && gone >= 0 && gone < l->capacity) map[gone] = -1;
  l->count = last;
  l->removals += 1;
}

void superbas_list_remove(IndexValueList *l, int32_t index) {
  if (live_map(l) == nullptr || index < 0) return;
  // An unlisted index gives position -1, which superbas_list_remove_at ignores.
  superbas_list_remove_at(l, superbas_list_find(l, index));
}

// Resets just the map entries of listed indices, so the cost follows the length and not the index
// range. The arrays stay allocated for reuse, and the removal count grows by the old length.
int32_t superbas_list_clear(IndexValueList *l, DetClock *clock) {
  const int32_t old = l->count;
  int32_t *map = const_cast<int32_t *>(live_map(l));
  if (map != nullptr)
    for (int32_t p = 0; p < old; ++p)
      if (l->index[p] >= 0 && l->index[p] < l->capacity) map[l->index[p]] = -1;
  charge(clock, 2 * int64_t(old));
  l->count = 0;
  l->removals += old;
  return old;
}

void superbas_list_prune(IndexValueList *l, const int32_t *stat, DetClock *clock) {
  charge(clock, 3 * int64_t(l->count));
  // Walks backwards because a removal pulls the last entry into the hole; going down, that entry
  // has already been tested, so none is missed.
  for (int32_t p = l->count - 1; p >= 0; --p)
    if (stat[l->index[p]] != 3) superbas_list_remove_at(l, p);
}

void superbas_list_place(IndexValueList *l, int32_t pos, int32_t index) {
  // The bound is the room, not the length, so a slot past the end can be filled before the caller
  // raises the count.
  if (pos < 0 || pos >= l->room || l->index == nullptr) return;
  l->index[pos] = index;
  int32_t *map = const_cast<int32_t *>(live_map(l));
  if (map != nullptr && index >= 0 && index < l->capacity) map[index] = pos;
}

void superbas_list_swap(IndexValueList *l, int32_t p, int32_t q) {
  if (p < 0 || q < 0 || p >= l->count || q >= l->count) return;
  const int32_t ip = l->index[p];
  const double vp = l->value[p];
  l->index[p] = l->index[q];
  l->value[p] = l->value[q];
  l->index[q] = ip;
  l->value[q] = vp;
  int32_t *map = const_cast<int32_t *>(live_map(l));
  if (map != nullptr) {
    // Both indices are read after the exchange, so each map entry gets its new position. With a
    // live map, listed indices must lie inside the range.
    map[l->index[p]] = p;
    map[l->index[q]] = q;
  }
}

int superbas_list_copy(ZLVENV *env, IndexValueList *dst, const IndexValueList *src) {
  // Copying onto itself has to stop here, or the next step would free the source.
  if (dst == src) return 0;
  superbas_list_free(env, dst);
  if (src->count <= 0) return 0;
  // Copy the entries into fresh arrays over the source's range.
  int32_t room = src->room > 0 ? src->room : kFirstRoom;
  while (room < src->count && room < 1073741824) room *= 2;
  const int32_t dim = src->capacity > 0 ? src->capacity : 0;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int32_t n = 0;
  // dst was emptied beforehand, so on failure it stays an empty list without arrays.
  if (fresh_arrays(sb_alloc(env), src, dim, room, &ind, &val, &n) != 0) return 1001;
  int32_t *map = ind + room;
  dst->capacity = src->capacity;
  dst->count = n;
  dst->index = ind;
  dst->value = val;
  dst->map = map;
  dst->owner = ind;
  dst->room = room;
  dst->removals = 0;
  return 0;
}

// ---- Numeric helpers ------------------------------------------------------------------

void superbas_list_subtract(const IndexValueList *l, double *v, DetClock *clock) {
  for (int32_t p = 0; p < l->count; ++p) v[l->index[p]] -= l->value[p];
  charge(clock, 3 * int64_t(l->count));
}

double superbas_list_dot(const IndexValueList *l, const double *v, int32_t limit,
                         DetClock *clock) {
  double s = 0.0;
  // The limit applies to the list index itself, unlike the mapped helpers below, which test the
  // mapped variable.
  for (int32_t p = 0; p < l->count; ++p)
    if (l->index[p] < limit) s += l->value[p] * v[l->index[p]];
  charge(clock, 3 * int64_t(l->count));
  return s;
}

double superbas_list_signed_dot(const IndexValueList *l, const int32_t *map, int32_t limit,
                                const double *a, const double *b, DetClock *clock) {
  double s = 0.0;
  for (int32_t p = 0; p < l->count; ++p) {
    // Only the upper end is tested, so map must yield nonnegative positions. The sign of the value
    // picks the array: values 2 and -3 with a = 5 and b = 4 give 10 - 12 = -2.
    const int32_t k = map[l->index[p]];
    if (k >= limit) continue;
    const double v = l->value[p];
    if (v > 0.0)
      s += v * a[k];
    else if (v < 0.0)
      s += v * b[k];
  }
  charge(clock, 4 * int64_t(l->count));
  return s;
}

double superbas_list_bound_dot(const IndexValueList *l, const int32_t *map, const int32_t *stat,
                               int32_t limit, const double *lo, const double *up,
                               DetClock *clock) {
  double s = 0.0;
  for (int32_t p = 0; p < l->count; ++p) {
    const int32_t k = map[l->index[p]];
    if (k >= limit) continue;
    // Status 0 takes the lower bound and status 2 the upper; other statuses add nothing, so their
    // bounds are not read.
    if (stat[k] == 0)
      s += l->value[p] * lo[k];
    else if (stat[k] == 2)
      s += l->value[p] * up[k];
  }
  charge(clock, 4 * int64_t(l->count));
  return s;
}

double superbas_list_violation(const IndexValueList *l, const int32_t *map, const int32_t *stat,
                               int32_t limit, DetClock *clock) {
  double s = 0.0;
  for (int32_t p = 0; p < l->count; ++p) {
    const int32_t k = map[l->index[p]];
    if (k >= limit) continue;
    const double v = l->value[p];
    if (stat[k] == 3)
      s += std::fabs(v);
    else if (stat[k] == 0 && v < 0.0)
      s -= v;
    else if (stat[k] == 2 && v > 0.0)
      s += v;
  }
  charge(clock, 4 * int64_t(l->count));
  return s;
}

void superbas_list_scatter(const IndexValueList *l, double *d, const int32_t *map,
                           DetClock *clock) {
  // Assigns instead of adding; positions of d that no entry maps to keep their old contents.
  for (int32_t p = 0; p < l->count; ++p) d[map[l->index[p]]] = l->value[p];
  charge(clock, 3 * int64_t(l->count));
}

void superbas_list_scatter_split(const IndexValueList *l, const ZLVLP *lp, double *x, double *y,
                                 DetClock *clock) {
  const LpData *d = lp->lpdata;
  for (int32_t p = 0; p < l->count; ++p) {
    // The index falls into consecutive column ranges split at cols, wcols and icols_art; anything
    // beyond the last is ignored. With cols 10 and wcols 12, index 13 writes y at slack_rows[1].
    const int32_t j = l->index[p];
    if (j < 0) continue;
    if (j < d->cols) {
      x[j] = l->value[p];
    } else if (j < d->wcols) {
      // A range column has its single entry in its row.
      if (d->matcnt[j] > 0) y[d->matind[d->matbeg[j]]] = l->value[p];
    } else if (j < d->icols_art) {
      y[d->slack_rows[j - d->wcols]] = l->value[p];
    }
  }
  charge(clock, 4 * int64_t(l->count));
}

// Returns a list position, not an index, or -1 when no unflagged entry exceeds t. The comparison
// is strict, so the earliest of equal entries wins.
int32_t superbas_list_max_abs(const IndexValueList *l, const double *x, const int32_t *flags,
                              DetClock *clock, double t) {
  int32_t best = -1;
  double bv = t;
  for (int32_t p = 0; p < l->count; ++p) {
    const int32_t j = l->index[p];
    if (flags[j] != 0) continue;
    const double v = std::fabs(x[j]);
    if (v > bv) {
      bv = v;
      best = p;
    }
  }
  charge(clock, 3 * int64_t(l->count));
  return best;
}

int32_t superbas_list_max_gap(const IndexValueList *l, const double *x, const double *lo,
                              const double *up, const int32_t *flags, DetClock *clock, double t) {
  int32_t best = -1;
  double bv = t;
  for (int32_t p = 0; p < l->count; ++p) {
    const int32_t j = l->index[p];
    if (flags[j] != 0) continue;
    // The sign of the entry's value chooses the bound to measure against: negative means the upper
    // one, otherwise the lower. A value of -1 with x = 3 and up = 7 gives a gap of 4.
    const double g = l->value[p] < 0.0 ? std::fabs(x[j] - up[j]) : std::fabs(lo[j] - x[j]);
    if (g > bv) {
      bv = g;
      best = p;
    }
  }
  charge(clock, 4 * int64_t(l->count));
  return best;
}
