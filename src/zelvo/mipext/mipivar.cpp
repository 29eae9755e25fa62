/*
 * Builds, copies and edits sets of indicator constraints, kept as parallel arrays in which one
 * position describes one constraint. mipivar_create fixes the capacity and mipivar_add appends
 * until it is reached; no function here grows a set in place, so a larger one comes from
 * mipivar_copy. The two bucket indexes, by indicator column and by linear column, are snapshots:
 * adding a constraint or changing a state does not update them, so they must be refilled
 * afterwards. Memory comes from the environment's allocator, and a failed allocation is reported
 * as 1001.
 */
#include "zelvo/mipext/mipivar.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Allocates the six per-constraint arrays of cap entries (at least one, so
// that an empty set still owns them).
int alloc_arrays(Allocator *a, IndicatorSet *s, int32_t cap) {
  const size_t n = size_t(cap > 0 ? cap : 1);
  s->sense = static_cast<char *>(zlvsys_malloc(a, n));
  s->rhs = static_cast<double *>(zlvsys_malloc(a, n * sizeof(double)));
  s->indcol = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  s->lincol = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  s->bigmrow = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  s->state = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  // A failure part way leaves the arrays already obtained in s, so the caller has to release the
  // whole record, as mipivar_create does.
  if (s->sense == nullptr || s->rhs == nullptr || s->indcol == nullptr ||
      s->lincol == nullptr || s->bigmrow == nullptr || s->state == nullptr)
    return 1001;
  // The requested capacity is recorded, not the padded size: a set created with 0 owns one-entry
  // arrays and still refuses mipivar_add.
  s->capacity = cap;
  return 0;
}

// (Re)sizes an index: starts of ncols + 2 entries, positions of items.
int reserve_index(Allocator *a, int32_t **beg, int32_t **pos, int32_t *room, int32_t items,
                  int32_t ncols) {
  if (ncols < 0 || items < 0) return 1003;
  const size_t nb = (size_t(ncols) + 2) * sizeof(int32_t);
  const size_t np = size_t(items > 0 ? items : 1) * sizeof(int32_t);
  void *b = *beg == nullptr ? zlvsys_malloc(a, nb) : zlvsys_realloc(a, *beg, nb);
  // Each array is stored through its pointer as soon as it is obtained, so if the second
  // allocation fails the first still belongs to the set and mipivar_free releases it.
  if (b == nullptr) return 1001;
  *beg = static_cast<int32_t *>(b);
  *room = ncols;
  void *p = *pos == nullptr ? zlvsys_malloc(a, np) : zlvsys_realloc(a, *pos, np);
  if (p == nullptr) return 1001;
  *pos = static_cast<int32_t *>(p);
  return 0;
}

// Fills a bucket index: constraints with key column j are
// pos[beg[j]] .. pos[beg[j+1]-1] in increasing order.
template <class Keep>
void fill_index(const IndicatorSet *s, const int32_t *key, int32_t ncols, int32_t *beg,
                int32_t *pos, Keep keep) {
  // Counts are kept two places to the right so that the placing pass can use beg[j+1] as the write
  // cursor of column j and leave it at the column's end, which is the start of column j+1. With
  // keys 1, 0, 1 and ncols 2, the sums give beg[1..3] = 0, 1, 3; placing turns beg into 0, 1, 3, 3
  // and pos into 1, 0, 2. This is why beg needs ncols + 2 entries.
  for (int32_t j = 2; j <= ncols + 1; ++j) beg[j] = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (keep(i) && key[i] >= 0 && key[i] < ncols) ++beg[key[i] + 2];
  beg[1] = 0;
  for (int32_t j = 2; j <= ncols + 1; ++j) beg[j] += beg[j - 1];
  // The test must match the counting pass exactly, or the cursors would run into the next bucket.
  // Going through i upwards gives the increasing order within a column.
  for (int32_t i = 0; i < s->count; ++i)
    if (keep(i) && key[i] >= 0 && key[i] < ncols) pos[beg[key[i] + 1]++] = i;
  beg[0] = 0;
}

// Adds n entries without supplying names, which keeps name positions equal to constraint
// positions.
int name_default_fill(Allocator *a, NameSet *names, int32_t n) {
  return n > 0 ? nameset_add(a, names, n, nullptr) : 0;
}

}  // namespace

int mipivar_create(ZLVENV *env, int32_t capacity, IndicatorSet **out) {
  *out = nullptr;
  if (capacity < 0) return 1003;
  Allocator *a = alloc_of(env);
  auto *s = static_cast<IndicatorSet *>(zlvsys_calloc(a, 1, sizeof(IndicatorSet)));
  if (s == nullptr) return 1001;
  // The zeroed record matters for the failure path below: arrays not reached by alloc_arrays are
  // null there instead of holding garbage.
  s->fresh = 1;
  if (alloc_arrays(a, s, capacity) != 0) {
    mipivar_free(env, &s);
    return 1001;
  }
  *out = s;
  return 0;
}

IndicatorSet *mipivar_create_empty(ZLVENV *env, int *status) {
  auto *s = static_cast<IndicatorSet *>(zlvsys_calloc(alloc_of(env), 1, sizeof(IndicatorSet)));
  if (s != nullptr) s->fresh = 1;
  if (status != nullptr) *status = s == nullptr ? 1001 : 0;
  return s;
}

int mipivar_add(ZLVENV *env, IndicatorSet *set, int32_t indcol, int32_t lincol,
                int complemented, char sense, double rhs, int32_t bigmrow, const char *name) {
  // A record from mipivar_create_empty has capacity 0 and no arrays, so it is refused here as
  // full.
  if (set->count >= set->capacity || set->sense == nullptr) return 9016;
  Allocator *a = alloc_of(env);
  const int32_t i = set->count;
  // The name set is created when the first named constraint arrives. The i constraints before it
  // get entries first, so the new name lands at position i; ns is attached to the set after that
  // has succeeded, and a failure leaves the set without names.
  if (name != nullptr && set->names == nullptr) {
    int st = 0;
    NameSet *ns = nameset_create(a, i > 0 ? i : 1, 19 * int64_t(i > 0 ? i : 1), 'i', 1, &st);
    if (ns == nullptr) return st != 0 ? st : 1001;
    st = name_default_fill(a, ns, i);
    if (st != 0) {
      nameset_free(a, &ns);
      return st;
    }
    set->names = ns;
  }
  // Once a set has names, an unnamed constraint needs an entry too, or later names would shift.
  // This step can fail, so it comes before the arrays are written and count is raised.
  if (set->names != nullptr) {
    const char *const one[1] = {name};
    int st = nameset_add(a, set->names, 1, name != nullptr ? one : nullptr);
    if (st != 0) return st;
  }
  set->sense[i] = sense;
  set->rhs[i] = rhs;
  set->indcol[i] = indcol;
  set->lincol[i] = lincol;
  set->bigmrow[i] = bigmrow;
  // The state also records the active value: a complemented constraint applies when its indicator
  // is 0.
  set->state[i] = complemented != 0 ? MIPIVAR_ACTIVE0 : MIPIVAR_ACTIVE1;
  set->count = i + 1;
  return 0;
}

int mipivar_copy(ZLVENV *env, IndicatorSet **out, const IndicatorSet *src, int32_t capacity,
                 int32_t ncols) {
  *out = nullptr;
  if (src == nullptr) return 0;
  Allocator *a = alloc_of(env);
  const int32_t n = src->count;
  IndicatorSet *s = nullptr;
  int st = mipivar_create(env, capacity > n ? capacity : n, &s);
  // From here on the caller can reach the copy, so the later error returns leave the partial set
  // for the caller to free.
  if (st != 0) return st;
  *out = s;
  s->fresh = src->fresh;
  if (n > 0) {
    std::memcpy(s->sense, src->sense, size_t(n));
    std::memcpy(s->rhs, src->rhs, sizeof(double) * size_t(n));
    std::memcpy(s->indcol, src->indcol, sizeof(int32_t) * size_t(n));
    std::memcpy(s->lincol, src->lincol, sizeof(int32_t) * size_t(n));
    std::memcpy(s->bigmrow, src->bigmrow, sizeof(int32_t) * size_t(n));
    std::memcpy(s->state, src->state, sizeof(int32_t) * size_t(n));
  }
  s->count = n;
  if (src->names != nullptr) {
    s->names = nameset_create(a, n > 0 ? n : 1, nameset_bytecap(src->names), 'i', 0, &st);
    if (s->names == nullptr) return st != 0 ? st : 1001;
    for (int32_t i = 0; i < n && st == 0; ++i) {
      const char *const one[1] = {nameset_getname(src->names, i)};
      st = nameset_add(a, s->names, 1, one);
    }
    if (st != 0) return st;
  }
  if (ncols == 0) return 0;
  if (src->settled != nullptr) {
    const size_t m = size_t(s->capacity > 0 ? s->capacity : 1);
    // Sized by capacity, not by count, and zeroed, so positions beyond the copied constraints
    // start at 0. If the source has no scale, the copy's scale stays all zero.
    s->settled = static_cast<int32_t *>(zlvsys_calloc(a, m, sizeof(int32_t)));
    s->scale = static_cast<double *>(zlvsys_calloc(a, m, sizeof(double)));
    if (s->settled == nullptr || s->scale == nullptr) return 1001;
    std::memcpy(s->settled, src->settled, sizeof(int32_t) * size_t(n));
    if (src->scale != nullptr) std::memcpy(s->scale, src->scale, sizeof(double) * size_t(n));
  }
  const size_t nb = (size_t(ncols) + 2) * sizeof(int32_t);
  if (src->byind_beg != nullptr && src->byind_pos != nullptr) {
    // The entry at ncols is the end of the last column and so the number of indexed constraints.
    // It can be below n, because fill_index leaves out some constraints. The source index must
    // therefore have been filled, not just reserved.
    const int32_t items = src->byind_beg[ncols];
    st = reserve_index(a, &s->byind_beg, &s->byind_pos, &s->byind_room, items, ncols);
    if (st != 0) return st;
    std::memcpy(s->byind_beg, src->byind_beg, nb);
    std::memcpy(s->byind_pos, src->byind_pos, sizeof(int32_t) * size_t(items));
    // The copy's prefix array holds ncols columns: an index filled for more
    // would be read past it, so it counts as filled for those only.
    s->byind_cols = std::min(src->byind_cols, ncols);
    s->byind_count = src->byind_count;
  }
  if (src->bylin_beg != nullptr && src->bylin_pos != nullptr) {
    const int32_t items = src->bylin_beg[ncols];
    st = reserve_index(a, &s->bylin_beg, &s->bylin_pos, &s->bylin_room, items, ncols);
    if (st != 0) return st;
    std::memcpy(s->bylin_beg, src->bylin_beg, nb);
    std::memcpy(s->bylin_pos, src->bylin_pos, sizeof(int32_t) * size_t(items));
  }
  return 0;
}

void mipivar_free(ZLVENV *env, IndicatorSet **set) {
  // A null set is accepted, so callers can free after a creation that gave none.
  if (set == nullptr || *set == nullptr) return;
  Allocator *a = alloc_of(env);
  IndicatorSet *s = *set;
  zlvsys_free(a, &s->sense);
  zlvsys_free(a, &s->rhs);
  zlvsys_free(a, &s->indcol);
  zlvsys_free(a, &s->lincol);
  zlvsys_free(a, &s->bigmrow);
  zlvsys_free(a, &s->state);
  zlvsys_free(a, &s->settled);
  zlvsys_free(a, &s->scale);
  zlvsys_free(a, &s->byind_beg);
  zlvsys_free(a, &s->byind_pos);
  zlvsys_free(a, &s->bylin_beg);
  zlvsys_free(a, &s->bylin_pos);
  nameset_free(a, &s->names);
  // The record goes last because the pointers freed above are stored in it.
  zlvsys_free(a, set);
}

int mipivar_bucketindex2(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc) {
  if (alloc != 0) {
    int st = reserve_index(alloc_of(env), &set->byind_beg, &set->byind_pos, &set->byind_room, set->count, ncols);
    if (st != 0) return st;
  }
  // With alloc zero the existing arrays must already have room for ncols + 2 starts and for each
  // indexed constraint; the sizes are not compared here.
  if (set->byind_beg == nullptr || set->byind_pos == nullptr) return 1004;
  // Constraints in any state other than the two active ones are left out, while
  // mipivar_bucketindex drops just the removed ones. The two indexes can thus hold different
  // numbers of constraints.
  fill_index(set, set->indcol, ncols, set->byind_beg, set->byind_pos, [set](int32_t i) {
    return set->state[i] == MIPIVAR_ACTIVE1 || set->state[i] == MIPIVAR_ACTIVE0;
  });
  // Records the columns and constraints the index covers; mipivar_copy carries both over.
  set->byind_cols = ncols;
  set->byind_count = set->count;
  return 0;
}

int mipivar_bucketindex(ZLVENV *env, IndicatorSet *set, int32_t ncols, int alloc) {
  if (alloc != 0) {
    int st = reserve_index(alloc_of(env), &set->bylin_beg, &set->bylin_pos, &set->bylin_room, set->count, ncols);
    if (st != 0) return st;
  }
  if (set->bylin_beg == nullptr || set->bylin_pos == nullptr) return 1004;
  fill_index(set, set->lincol, ncols, set->bylin_beg, set->bylin_pos,
             [set](int32_t i) { return set->state[i] != MIPIVAR_REMOVED; });
  return 0;
}

int mipivar_bucketindex2_reserve(ZLVENV *env, IndicatorSet *set, int32_t items, int32_t ncols) {
  // Cleared before the allocation, so the index counts as unfilled even if that fails.
  set->byind_cols = 0;  // sized, not filled
  return reserve_index(alloc_of(env), &set->byind_beg, &set->byind_pos, &set->byind_room, items, ncols);
}

int mipivar_bucketindex_reserve(ZLVENV *env, IndicatorSet *set, int32_t items, int32_t ncols) {
  return reserve_index(alloc_of(env), &set->bylin_beg, &set->bylin_pos, &set->bylin_room, items, ncols);
}

void mipivar_mark_locks(const IndicatorSet *set, int32_t *flags) {
  if (set == nullptr) return;
  for (int32_t i = 0; i < set->count; ++i) {
    const int32_t st = set->state[i];
    if (st == MIPIVAR_REMOVED) continue;
    // Raising the indicator towards 1 switches such a constraint on, so up is the locked
    // direction; for an active value of 0 it is down.
    if (st == MIPIVAR_ACTIVE1) flags[set->indcol[i]] |= MIPIVAR_LOCK_UP;
    if (st == MIPIVAR_ACTIVE0) flags[set->indcol[i]] |= MIPIVAR_LOCK_DOWN;
    const char c = set->sense[i];
    // For 'L' raising the linear column can break the constraint, for 'G' lowering it can, and 'E'
    // locks both ways. Bits are or-ed in, so locks already in flags survive.
    if (c == 'L' || c == 'E') flags[set->lincol[i]] |= MIPIVAR_LOCK_UP;
    if (c == 'G' || c == 'E') flags[set->lincol[i]] |= MIPIVAR_LOCK_DOWN;
  }
}

void mipivar_delrows(IndicatorSet *set, int32_t first, int32_t last) {
  if (set == nullptr || last < first) return;
  const int32_t gone = last - first + 1;
  for (int32_t i = 0; i < set->count; ++i) {
    int32_t &r = set->bigmrow[i];
    // With first at least 0 this also passes over -1. For rows 2..4 deleted, row 1 stays, row 3
    // becomes -1 and row 7 becomes 4.
    if (r < first) continue;
    r = r <= last ? -1 : r - gone;
  }
}

void mipivar_maprows(IndicatorSet *set, const int32_t *map) {
  if (set == nullptr) return;
  for (int32_t i = 0; i < set->count; ++i)
    if (set->bigmrow[i] >= 0) set->bigmrow[i] = map[set->bigmrow[i]];
}

int mipivar_linear_columns(ZLVENV *env, const IndicatorSet *set, int32_t ncols,
                           int64_t **begins, int32_t **counts, int32_t **indices,
                           double **values) {
  Allocator *a = alloc_of(env);
  const int32_t n = set != nullptr ? set->count : 0;
  const size_t nc = size_t(ncols > 0 ? ncols : 1), nn = size_t(n > 0 ? n : 1);
  *begins = static_cast<int64_t *>(zlvsys_calloc(a, nc, sizeof(int64_t)));
  *counts = static_cast<int32_t *>(zlvsys_calloc(a, nc, sizeof(int32_t)));
  *indices = static_cast<int32_t *>(zlvsys_malloc(a, nn * sizeof(int32_t)));
  *values = static_cast<double *>(zlvsys_malloc(a, nn * sizeof(double)));
  if (*begins == nullptr || *counts == nullptr || *indices == nullptr || *values == nullptr)
    return 1001;
  // A linear column outside 0..ncols-1 would write outside the arrays.
  for (int32_t i = 0; i < n; ++i)
    if (set->lincol[i] < 0 || set->lincol[i] >= ncols) return 1200;
  // Linear columns 2, 0, 2 over three columns give counts 1, 0, 2 and begins 0, 1, 1; the indices
  // become 1, 0, 2.
  for (int32_t i = 0; i < n; ++i) ++(*counts)[set->lincol[i]];
  int64_t run = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    (*begins)[j] = run;
    run += (*counts)[j];
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = set->lincol[i];
    const int64_t p = (*begins)[j]++;
    (*indices)[p] = i;
    (*values)[p] = 1.0;
  }
  // Placing moved each start to its column's end, so subtracting the count restores it.
  for (int32_t j = 0; j < ncols; ++j) (*begins)[j] -= (*counts)[j];
  return 0;
}
