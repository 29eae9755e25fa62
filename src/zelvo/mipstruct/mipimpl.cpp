// Implication table: creation, additions with the key index, cleanup and
// ordering, target maintenance and the list walks.
#include "zelvo/mipstruct/mipimpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The test is on magnitude, so the mark may carry either sign: +1e75 on upper bounds and -1e75 on
// lower bounds. A walk that does not test for deletion, such as mipimpl_apply_fixing, then sees a
// bound too weak to tighten anything.
constexpr double kDeleted = 1e75;
constexpr int32_t kKeyKindLong = 3;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }
DetClock *clock_or_dummy(DetClock *c) { return c != nullptr ? c : detmt_dummy_clock(); }
DetClock *env_clock(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

bool deleted(double b) { return std::fabs(b) >= kDeleted; }

// The key is an entry number and the hashed fields are read from the table, so an entry's fields
// must be written before it is looked up. Trigger 2, value 1, target 3, sense 'U' (85) gives 511,
// then 130308, then 33228625, which is bucket 3625 of 5000.
int32_t key_hash(void *owner, const void *key, int32_t buckets) {
  const auto *t = static_cast<const ImplicationTable *>(owner);
  const int64_t p = *static_cast<const int64_t *>(key);
  uint32_t h = uint32_t(t->trigger[p]) * 255u + uint32_t(t->trigger_value[p]);
  h = h * 255u + uint32_t(t->target[p]);
  h = h * 255u + uint32_t(int32_t(static_cast<signed char>(t->sense[p])));
  return int32_t(h % uint32_t(buckets));
}

// Bound and source are not part of the key: two entries that differ only there count as duplicates
// and are merged by mipimpl_add.
int32_t key_equal(void *owner, const void *probe, const void *stored) {
  const auto *t = static_cast<const ImplicationTable *>(owner);
  const int64_t a = *static_cast<const int64_t *>(probe);
  const int64_t b = *static_cast<const int64_t *>(stored);
  return t->trigger[a] == t->trigger[b] && t->target[a] == t->target[b] &&
         t->trigger_value[a] == t->trigger_value[b] && t->sense[a] == t->sense[b];
}

// A count of 0 still requests one element, so a null result means failure and not an empty array.
template <class T>
T *take(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(alloc_of(env), bytes));
}

// *arr changes only on success; after a failure the table still holds its old pointer.
template <class T>
bool grow(ZLVENV *env, T **arr, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n)) return false;
  void *p = zlvsys_realloc(alloc_of(env), *arr, bytes);
  if (p == nullptr) return false;
  *arr = static_cast<T *>(p);
  return true;
}

// The index gets the table itself as owner and hashes through its arrays, so the struct must stay
// at its address while the index lives. The size is kept between 5000 and the int32 maximum that
// the cast below can take.
int make_index(ZLVENV *env, ImplicationTable *t) {
  int64_t cap = std::max<int64_t>(5000, t->capacity);
  if (cap > 2147483647) cap = 2147483647;
  int st = 0;
  t->key_index = hash_create(alloc_of(env), t, key_hash, key_equal, int32_t(cap), kKeyKindLong, &st);
  return t->key_index == nullptr ? (st != 0 ? st : 1001) : 0;
}

// Widened before adding, since ncols + nrows may exceed the int32 range.
int64_t slots_of(const ImplicationTable *t) { return int64_t(t->ncols) + t->nrows; }

// Whether the list with head h belongs to slot j as a trigger list.
bool is_trigger_list(const ImplicationTable *t, int32_t j, int64_t h) { return h >= 0 && t->trigger[h] == j; }

void read_fields(const ImplicationTable *t, int64_t e, int32_t *trigger, int32_t *value, int32_t *target, char *sense,
                 double *bound) {
  if (trigger != nullptr) *trigger = t->trigger[e];
  if (value != nullptr) *value = t->trigger_value[e];
  if (target != nullptr) *target = t->target[e];
  if (sense != nullptr) *sense = t->sense[e];
  if (bound != nullptr) *bound = t->bound[e];
}

// Follows the target links, so h must head a target list. Entries are only marked here; they stay
// linked, also in their trigger's list, until mipimpl_cleanup.
void mark_list(ImplicationTable *t, int64_t h, double value, uint64_t *work) {
  for (int64_t e = h; e >= 0; e = t->next_by_target[e]) {
    t->bound[e] = value;
    *work += 2;
  }
}

}  // namespace

int mipimpl_table_new(ZLVENV *env, ImplicationTable **out, int32_t nrows, int32_t ncols, int64_t capacity,
                      int64_t max_entries) {
  *out = nullptr;
  if (nrows < 0 || ncols < 0) return 1003;
  // Growth in mipimpl_add doubles the capacity, which would never leave 0.
  if (capacity < 1) capacity = 1;
  // Zeroed memory leaves the array pointers and the key index null, so mipimpl_table_free can take
  // a table whose allocation stopped halfway.
  auto *t = static_cast<ImplicationTable *>(zlvsys_calloc(alloc_of(env), 1, sizeof(ImplicationTable)));
  if (t == nullptr) return 1001;
  t->nrows = nrows;
  t->ncols = ncols;
  t->capacity = capacity;
  t->max_entries = max_entries;
  const int64_t ns = slots_of(t);
  t->vub_binary = take<int32_t>(env, ncols);
  t->head0 = take<int64_t>(env, ns);
  t->head1 = take<int64_t>(env, ns);
  t->next_by_trigger = take<int64_t>(env, capacity);
  t->next_by_target = take<int64_t>(env, capacity);
  t->trigger = take<int32_t>(env, capacity);
  t->trigger_value = take<int32_t>(env, capacity);
  t->sense = take<char>(env, capacity);
  t->target = take<int32_t>(env, capacity);
  t->bound = take<double>(env, capacity);
  t->source = take<int32_t>(env, capacity);
  if (!t->vub_binary || !t->head0 || !t->head1 || !t->next_by_trigger || !t->next_by_target || !t->trigger ||
      !t->trigger_value || !t->sense || !t->target || !t->bound || !t->source) {
    mipimpl_table_free(env, &t);
    return 1001;
  }
  // -1 stands for no binary in the map and for an empty list in the heads.
  std::fill(t->vub_binary, t->vub_binary + ncols, -1);
  std::fill(t->head0, t->head0 + ns, -1);
  std::fill(t->head1, t->head1 + ns, -1);
  detclock_charge(env_clock(env), uint64_t(2 * ns + ncols / 2));
  *out = t;
  return 0;
}

// With 1000 columns and the default factor 20 the table starts at 100 entries and may grow to
// 20000; with 50 columns it starts at the floor of 10.
int mipimpl_table_create(ZLVENV *env, ImplicationTable **out, int32_t nrows, int32_t ncols) {
  int64_t cap = ncols / 10;
  if (cap <= 10) cap = 10;
  const double f = zlvparams_dbl_or(env, 2072, 20.0);
  double m = double(ncols) * f;
  // The clamp comes before the cast because converting a double outside the int64 range is
  // undefined.
  const int64_t max_entries = m >= 9.2233720368e18 ? 9223372036800000000LL : int64_t(m);
  int s = mipimpl_table_new(env, out, nrows, ncols, cap, max_entries);
  if (s != 0) return s;
  s = make_index(env, *out);
  if (s != 0) mipimpl_table_free(env, out);
  return s;
}

int mipimpl_table_rebuild(ZLVENV *env, MipSearchState *state, int32_t nrows, int32_t ncols) {
  if (state == nullptr) return 1004;
  mipsoln_replace_impltable(env, state, nullptr);
  ImplicationTable *t = nullptr;
  const int s = mipimpl_table_create(env, &t, nrows, ncols);
  if (s == 0) mipsoln_replace_impltable(env, state, t);
  return s;
}

// Links are entry numbers, not pointers, so plain copies of the arrays stay valid and entry
// numbers mean the same in both tables. The key index is not copied: additions to the clone do not
// merge duplicates unless an index is created for it.
int mipimpl_table_clone(ZLVENV *env, ImplicationTable **out, const ImplicationTable *src) {
  *out = nullptr;
  if (src == nullptr) return 1003;
  ImplicationTable *t = nullptr;
  int s = mipimpl_table_new(env, &t, src->nrows, src->ncols, src->capacity, src->max_entries);
  if (s != 0) return s;
  t->count = src->count;
  t->has_deleted = src->has_deleted;
  t->sorted = src->sorted;
  t->sort_enabled = src->sort_enabled;
  // A source without the map must give a clone without it, since a null map is what
  // mipimpl_choose_vub and mipimpl_get_data report as missing.
  if (src->vub_binary != nullptr)
    std::memcpy(t->vub_binary, src->vub_binary, sizeof(int32_t) * size_t(src->ncols));
  else
    zlvsys_free(alloc_of(env), &t->vub_binary);
  const size_t ns = size_t(slots_of(src)), c = size_t(src->capacity);
  std::memcpy(t->head0, src->head0, ns * sizeof(int64_t));
  std::memcpy(t->head1, src->head1, ns * sizeof(int64_t));
  std::memcpy(t->next_by_trigger, src->next_by_trigger, c * sizeof(int64_t));
  std::memcpy(t->next_by_target, src->next_by_target, c * sizeof(int64_t));
  std::memcpy(t->trigger, src->trigger, c * sizeof(int32_t));
  std::memcpy(t->trigger_value, src->trigger_value, c * sizeof(int32_t));
  std::memcpy(t->sense, src->sense, c);
  std::memcpy(t->target, src->target, c * sizeof(int32_t));
  std::memcpy(t->bound, src->bound, c * sizeof(double));
  std::memcpy(t->source, src->source, c * sizeof(int32_t));
  // One unit per 4 bytes copied: 16 per slot, 41 per entry, 4 per column
  // of the variable-upper-bound map.
  const uint64_t bytes =
      16 * uint64_t(ns) + 41 * uint64_t(c) + (src->vub_binary != nullptr ? 4 * uint64_t(src->ncols) : 0);
  detclock_charge(env_clock(env), bytes / 4);
  *out = t;
  return 0;
}

void mipimpl_table_free(ZLVENV *env, ImplicationTable **table) {
  if (table == nullptr || *table == nullptr) return;
  ImplicationTable *t = *table;
  Allocator *a = alloc_of(env);
  hash_free(a, &t->key_index);
  zlvsys_free(a, &t->vub_binary);
  zlvsys_free(a, &t->head0);
  zlvsys_free(a, &t->head1);
  zlvsys_free(a, &t->next_by_trigger);
  zlvsys_free(a, &t->next_by_target);
  zlvsys_free(a, &t->trigger);
  zlvsys_free(a, &t->trigger_value);
  zlvsys_free(a, &t->sense);
  zlvsys_free(a, &t->target);
  zlvsys_free(a, &t->bound);
  zlvsys_free(a, &t->source);
  zlvsys_free(a, table);
}

// The new entry is written at position count before it is counted, so that the index can compare
// it with stored ones. A duplicate key merges its bound into the old entry and leaves count alone,
// and the position is reused by the next call; otherwise the entry is linked into its lists and
// indexed. 0 is also returned when the implication is dropped, so callers cannot tell from the
// status whether it was stored.
int mipimpl_add(ZLVENV *env, ImplicationTable *t, const double *lower, const double *upper, int32_t trigger,
                int32_t target, double bound, char target_type, char sense, int32_t trigger_value, int32_t source) {
  if (t == nullptr) return 1004;
  const int64_t ns = slots_of(t);
  if (trigger < 0 || trigger >= ns || target < 0 || target >= ns || (sense != 'L' && sense != 'U') ||
      (trigger_value != 0 && trigger_value != 1) || std::isnan(bound))
    return 1003;
  // A bound of this size would read as a deletion mark once stored.
  if (deleted(bound)) return 0;
  const int64_t a = t->count;
  // The limit is tested only when the arrays are full, so a table created with a capacity above
  // max_entries still fills that capacity. At the limit every further implication is dropped
  // without error, even one with a known key, because the lookup needs a free position for the
  // probe.
  if (a >= t->capacity) {
    if (a >= t->max_entries) return 0;
    // With capacity 100 and limit 250 the sizes run 100, 200, 250. Here count is below the limit
    // and not below the capacity, so the new size is larger than the old one.
    const int64_t cap = std::min(2 * t->capacity, t->max_entries);
    bool ok = grow(env, &t->next_by_trigger, cap);
    ok = grow(env, &t->next_by_target, cap) && ok;
    ok = grow(env, &t->trigger, cap) && ok;
    ok = grow(env, &t->trigger_value, cap) && ok;
    ok = grow(env, &t->sense, cap) && ok;
    ok = grow(env, &t->target, cap) && ok;
    ok = grow(env, &t->bound, cap) && ok;
    ok = grow(env, &t->source, cap) && ok;
    // The capacity is raised only when every array has grown. After a failure some arrays are
    // merely longer than it says, and the stored entries stay usable.
    if (!ok) return 1001;
    t->capacity = cap;
  }
  // Integral targets take the rounded bound, with 1e-5 of slack against noise: a lower bound of
  // 2.3 becomes 3, but 3.000004 stays 3 instead of jumping to 4; an upper bound of 2.7 becomes 2.
  if (target_type == 'B' || target_type == 'I')
    bound = sense == 'L' ? std::ceil(bound - 1e-5) : std::floor(bound + 1e-5);
  t->trigger[a] = trigger;
  t->target[a] = target;
  t->trigger_value[a] = trigger_value;
  t->sense[a] = sense;
  t->bound[a] = bound;
  t->source[a] = source;
  // Trigger 0 forces a target with lower bound 0 to 0, which is the variable upper bound target <=
  // upper * trigger. The first such binary is kept. This runs before the duplicate lookup, so a
  // bound that ends up merged is recorded too.
  if (trigger < t->ncols && target < t->ncols && t->vub_binary != nullptr && t->vub_binary[target] == -1 &&
      trigger_value == 0 && sense == 'U' && bound == 0.0 && lower != nullptr && upper != nullptr &&
      lower[target] == 0.0 && upper[target] < 1e10)
    t->vub_binary[target] = trigger;
  // The index stores entry numbers as int32; entries beyond that range are neither looked up nor
  // indexed.
  if (t->key_index != nullptr && a < 2147483647) {
    const int32_t e = hash_find_long(t->key_index, a);
    if (e >= 0 && e != a) {
      if (!deleted(t->bound[e])) {
        // The tighter bound wins: 'U' 5 followed by 'U' 3 leaves 3, 'L' 1 followed by 'L' 2 leaves
        // 2. The old entry keeps its source, and its changed bound may break the list order, hence
        // the reset of sorted.
        t->bound[e] = sense == 'L' ? std::max(t->bound[e], bound) : std::min(t->bound[e], bound);
        t->sorted = 0;
        return 0;
      }
      // A deleted entry counts as absent: the new entry takes its key.
      hash_delete(t->key_index, e);
    }
  }
  // A column's two heads serve either role: as a trigger they hold its entries for value 0 and 1,
  // as a target its upper and lower bounds. is_trigger_list judges a whole list by its first
  // entry, so a column must not be used in both roles. Row-slack triggers get no trigger list,
  // which leaves row slots to target lists alone.
  if (trigger < t->ncols) {
    int64_t *head = trigger_value == 0 ? t->head0 : t->head1;
    t->next_by_trigger[a] = head[trigger];
    head[trigger] = a;
  } else {
    t->next_by_trigger[a] = -1;
  }
  // Upper bounds go to list 0 and lower bounds to list 1; the walks that mark, round, shift and
  // sort rely on this pairing.
  int64_t *thead = sense == 'U' ? t->head0 : t->head1;
  t->next_by_target[a] = thead[target];
  thead[target] = a;
  t->count = a + 1;
  t->sorted = 0;
  // Only column slots are ordered by mipimpl_cleanup, so a table with row targets alone never
  // needs the sort.
  if (target < t->ncols) t->sort_enabled = 1;
  // The insertion comes last: if it fails, the entry is already linked and counted.
  if (t->key_index != nullptr && a < 2147483647) return hash_insert_long(alloc_of(env), t->key_index, a, int32_t(a));
  return 0;
}

// Empties the table but keeps its arrays and capacity for reuse.
void mipimpl_table_clear(ZLVENV *env, ImplicationTable *t) {
  if (t == nullptr) return;
  const int64_t ns = slots_of(t);
  // With few entries only the slots they name are reset, since no other slot can have a list. For
  // 1000 columns and 500 rows this holds up to 357 entries (2499 < 2500); beyond that, filling the
  // whole arrays is taken as cheaper.
  if (7 * t->count < 2 * int64_t(t->ncols) + t->nrows) {
    for (int64_t e = 0; e < t->count; ++e) {
      if (t->vub_binary != nullptr && t->target[e] < t->ncols) t->vub_binary[t->target[e]] = -1;
      t->head0[t->trigger[e]] = t->head1[t->trigger[e]] = -1;
      t->head0[t->target[e]] = t->head1[t->target[e]] = -1;
    }
  } else {
    if (t->vub_binary != nullptr) std::fill(t->vub_binary, t->vub_binary + t->ncols, -1);
    std::fill(t->head0, t->head0 + ns, -1);
    std::fill(t->head1, t->head1 + ns, -1);
  }
  detclock_charge(env_clock(env), uint64_t(t->count) * 4 + 1);
  hash_truncate(t->key_index, 0);
  t->count = 0;
  t->has_deleted = 0;
}

// Each entry passes through mipimpl_add, so duplicates merge only if t has a key index, and
// entries marked deleted are left behind. On an error t keeps what was added so far and other is
// not cleared.
int mipimpl_table_merge(ZLVENV *env, ImplicationTable *t, ImplicationTable *other, const double *lower,
                        const double *upper, const char *slot_types) {
  if (t == nullptr || other == nullptr) return 0;
  for (int64_t e = 0; e < other->count; ++e) {
    const int32_t tg = other->target[e];
    // Indexed by slot, so the array must cover row slacks as well. Without types no bound is
    // rounded.
    const char type = slot_types != nullptr ? slot_types[tg] : 'C';
    const int s = mipimpl_add(env, t, lower, upper, other->trigger[e], tg, other->bound[e], type, other->sense[e],
                              other->trigger_value[e], other->source[e]);
    if (s != 0) return s;
  }
  detclock_charge(env_clock(env), 8 * uint64_t(other->count));
  mipimpl_table_clear(env, other);
  return 0;
}

// Unlinks marked entries, then orders the lists of column slots. Nothing is compacted: count and
// entry numbers stay as they were, so numbers held elsewhere remain valid.
void mipimpl_cleanup(ZLVENV *env, ImplicationTable *t) {
  if (t == nullptr || t->count == 0) return;
  uint64_t work = 0;
  const int64_t ns = slots_of(t);
  if (t->has_deleted != 0) {
    for (int li = 0; li < 2; ++li) {
      int64_t *heads = li == 0 ? t->head0 : t->head1;
      for (int64_t j = 0; j < ns; ++j) {
        if (heads[j] < 0) continue;
        // The role is settled once from the original head, even if that entry is marked, because
        // its fields survive the unlinking.
        int64_t *next = is_trigger_list(t, int32_t(j), heads[j]) ? t->next_by_trigger : t->next_by_target;
        // link addresses whichever field leads to the current entry, the head or a predecessor's
        // link, so removing the first entry needs no special case.
        int64_t *link = &heads[j];
        while (*link >= 0) {
          const int64_t e = *link;
          work += 2;
          if (deleted(t->bound[e]))
            *link = next[e];
          else
            link = &next[e];
        }
      }
    }
    t->has_deleted = 0;
  }
  if (t->sorted == 0 && t->sort_enabled != 0) {
    int64_t longest = 0;
    // The longest target list sizes the two sort buffers. Trigger lists are left out because they
    // are partitioned in place.
    for (int32_t j = 0; j < t->ncols; ++j)
      for (int li = 0; li < 2; ++li) {
        const int64_t h = (li == 0 ? t->head0 : t->head1)[j];
        if (h < 0 || is_trigger_list(t, j, h)) continue;
        int64_t n = 0;
        for (int64_t e = h; e >= 0; e = t->next_by_target[e]) ++n;
        longest = std::max(longest, n);
        work += 2 * uint64_t(n);
      }
    int64_t *pos = nullptr;
    double *val = nullptr;
    if (longest > 1) {
      pos = take<int64_t>(env, longest);
      val = take<double>(env, longest);
      if (pos == nullptr || val == nullptr) {
        zlvsys_free(alloc_of(env), &pos);
        zlvsys_free(alloc_of(env), &val);
        // Ordering is optional, so a failed allocation is not reported: the lists stay complete
        // but unordered, and later calls skip the sort until a new column target enables it again.
        t->sort_enabled = 0;
        detclock_charge(env_clock(env), work);
        return;
      }
    }
    DetClock *clock = env_clock(env);
    for (int32_t j = 0; j < t->ncols; ++j) {
      work += 6;
      for (int li = 0; li < 2; ++li) {
        int64_t *head = &(li == 0 ? t->head0 : t->head1)[j];
        if (*head < 0) continue;
        if (is_trigger_list(t, j, *head)) {
          // Column targets first, then row-slack targets, each stable.
          int64_t ch = -1, *ct = &ch, rh = -1, *rt = &rh;
          for (int64_t e = *head; e >= 0;) {
            const int64_t nx = t->next_by_trigger[e];
            // ct and rt address the link to fill next in each part, starting at the local heads,
            // so an empty part needs no special case. Targets row, column 3, row, column 7 come
            // out as column 3, column 7, row, row.
            if (t->target[e] < t->ncols) {
              *ct = e;
              ct = &t->next_by_trigger[e];
            } else {
              *rt = e;
              rt = &t->next_by_trigger[e];
            }
            work += 4;
            e = nx;
          }
          *rt = -1;
          *ct = rh;
          *head = ch;
        } else if (longest > 1) {
          int64_t n = 0;
          bool ordered = true;
          for (int64_t e = *head; e >= 0; e = t->next_by_target[e]) {
            pos[n] = e;
            val[n] = t->bound[e];
            // The tightest bound belongs first: upper bounds ascending, lower bounds descending.
            // Upper bounds 5, 3, 4 are relinked as 3, 4, 5; equal neighbours count as ordered.
            if (n > 0 && (li == 0 ? val[n] < val[n - 1] : val[n] > val[n - 1])) ordered = false;
            ++n;
          }
          work += 2 * uint64_t(n);
          if (ordered) continue;
          if (li == 0)
            sort_dbl_long_asc(n, val, pos, clock);
          else
            sort_dbl_long_desc(n, val, pos, clock);
          // The sort carried the entry numbers in pos along with the bounds, so linking them in
          // sequence gives the new list. n is at least 2 here, since shorter lists always count as
          // ordered.
          for (int64_t k = 0; k + 1 < n; ++k) t->next_by_target[pos[k]] = pos[k + 1];
          t->next_by_target[pos[n - 1]] = -1;
          *head = pos[0];
          work += 4 * uint64_t(n);
        }
      }
    }
    zlvsys_free(alloc_of(env), &pos);
    zlvsys_free(alloc_of(env), &val);
    t->sorted = 1;
  }
  detclock_charge(env_clock(env), work);
}

// Ends the building phase. Without the key index later additions no longer merge duplicates, and
// once an empty map is released no variable upper bounds are recorded.
void mipimpl_finish_build(ZLVENV *env, ImplicationTable *t) {
  if (t == nullptr) return;
  if (t->vub_binary != nullptr) {
    bool any = false;
    for (int32_t j = 0; j < t->ncols && !any; ++j) any = t->vub_binary[j] != -1;
    if (!any) zlvsys_free(alloc_of(env), &t->vub_binary);
  }
  hash_free(alloc_of(env), &t->key_index);
}

void mipimpl_drop_target(ImplicationTable *t, int32_t column, DetClock *clock) {
  if (t == nullptr || column < 0 || column >= t->ncols) return;
  uint64_t work = 0;
  const int64_t h1 = t->head1[column], h0 = t->head0[column];
  // A trigger's lists are not target lists: walking them by target would
  // delete implications of other columns.
  if ((h1 >= 0 && is_trigger_list(t, column, h1)) || (h0 >= 0 && is_trigger_list(t, column, h0))) return;
  // Each list gets the sign that makes its bound vacuous: list 1 holds lower bounds, list 0 upper
  // bounds.
  mark_list(t, h1, -kDeleted, &work);
  mark_list(t, h0, kDeleted, &work);
  if (h0 >= 0 || h1 >= 0) t->has_deleted = 1;
  if (t->vub_binary != nullptr) t->vub_binary[column] = -1;
  detclock_charge(clock_or_dummy(clock), work);
}

// No role test is needed, as row slots never head a trigger list, and the variable-upper-bound map
// covers columns only.
void mipimpl_drop_row_target(ImplicationTable *t, int32_t row, DetClock *clock) {
  if (t == nullptr || row < 0 || row >= t->nrows) return;
  const int64_t j = int64_t(t->ncols) + row;
  uint64_t work = 0;
  mark_list(t, t->head1[j], -kDeleted, &work);
  mark_list(t, t->head0[j], kDeleted, &work);
  if (t->head0[j] >= 0 || t->head1[j] >= 0) t->has_deleted = 1;
  detclock_charge(clock_or_dummy(clock), work);
}

// Rounds the bounds on a column that has become integral and marks those no stronger than its own
// bounds. With lower 0, upper 10 and tolerance 1e-6, a lower bound of 2.4 becomes 3 and one of
// -0.3 becomes 0 and is marked; an upper bound of 10.6 becomes 10 and is marked. An existing order
// survives: rounding is monotone and the marked entries are the weakest, at the end of the list.
void mipimpl_round_target(ImplicationTable *t, int32_t column, DetClock *clock, double lower, double upper,
                          double tolerance) {
  if (t == nullptr || column < 0 || column >= t->ncols) return;
  if (is_trigger_list(t, column, t->head0[column]) || is_trigger_list(t, column, t->head1[column])) return;
  uint64_t work = 0;
  for (int64_t e = t->head1[column]; e >= 0; e = t->next_by_target[e]) {
    const double c = std::ceil(t->bound[e] - tolerance);
    // An entry already marked passes this test again for any ordinary lower bound and so stays
    // marked.
    if (lower >= c) {
      t->bound[e] = -kDeleted;
      t->has_deleted = 1;
    } else {
      t->bound[e] = c;
    }
    work += 2;
  }
  for (int64_t e = t->head0[column]; e >= 0; e = t->next_by_target[e]) {
    const double c = std::floor(t->bound[e] + tolerance);
    if (c >= upper) {
      t->bound[e] = kDeleted;
      t->has_deleted = 1;
    } else {
      t->bound[e] = c;
    }
    work += 2;
  }
  detclock_charge(clock_or_dummy(clock), work);
}

void mipimpl_shift_row_target(ImplicationTable *t, int32_t row, DetClock *clock, double shift) {
  if (t == nullptr || row < 0 || row >= t->nrows) return;
  const int64_t j = int64_t(t->ncols) + row;
  uint64_t work = 0;
  t->sorted = 0;
  for (int64_t e = t->head1[j]; e >= 0; e = t->next_by_target[e]) {
    // Only positive lower bounds move, and not below 0: with shift -2, 5 becomes 3 and 1 becomes
    // 0, while a bound of 0 stays 0 whatever the shift.
    if (!deleted(t->bound[e]) && t->bound[e] > 1e-10) t->bound[e] = std::max(0.0, t->bound[e] + shift);
    work += 2;
  }
  for (int64_t e = t->head0[j]; e >= 0; e = t->next_by_target[e]) {
    // Values from 1e20 up count as infinite and are not shifted, which also leaves deletion marks
    // alone; a bound that the shift carries to 1e20 no longer says anything and is marked.
    if (t->bound[e] < 1e20) {
      const double v = t->bound[e] + shift;
      if (v >= 1e20) {
        t->bound[e] = kDeleted;
        t->has_deleted = 1;
      } else {
        t->bound[e] = v;
      }
    }
    work += 2;
  }
  detclock_charge(clock_or_dummy(clock), work);
}

int64_t mipimpl_count(const ImplicationTable *t) { return t != nullptr ? t->count : 0; }
// This is the table's own array, not a copy: it ends with the table, or earlier if
// mipimpl_finish_build finds it empty.
const int32_t *mipimpl_get_data(const ImplicationTable *t) { return t != nullptr ? t->vub_binary : nullptr; }

// The entry may head a trigger or a target list; the caller must compare its trigger with slot to
// know which of the two next functions continues the walk. Marked entries are returned as well
// until mipimpl_cleanup has run. On -1 the out-parameters are not written.
int64_t mipimpl_find(const ImplicationTable *t, int32_t slot, int32_t list, int32_t *trigger, int32_t *trigger_value,
                     int32_t *target, char *sense, double *bound) {
  if (t == nullptr || slot < 0 || slot >= slots_of(t) || (list != 0 && list != 1)) return -1;
  const int64_t e = (list == 0 ? t->head0 : t->head1)[slot];
  if (e >= 0) read_fields(t, e, trigger, trigger_value, target, sense, bound);
  return e;
}

// The fields returned are those of the following entry, not of the one passed in. An entry
// triggered by a row slack has no successor here.
int64_t mipimpl_next_by_trigger(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                                int32_t *target, char *sense, double *bound) {
  if (t == nullptr || entry < 0 || entry >= t->count) return -1;
  const int64_t e = t->next_by_trigger[entry];
  if (e >= 0) read_fields(t, e, trigger, trigger_value, target, sense, bound);
  return e;
}

int64_t mipimpl_next_by_target(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                               int32_t *target, char *sense, double *bound) {
  if (t == nullptr || entry < 0 || entry >= t->count) return -1;
  const int64_t e = t->next_by_target[entry];
  if (e >= 0) read_fields(t, e, trigger, trigger_value, target, sense, bound);
  return e;
}

// Reads by number, so it also reaches entries that are marked or already unlinked. Out of range,
// nothing is written.
void mipimpl_get_entry(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                       int32_t *target, char *sense, double *bound, int32_t *source) {
  if (t == nullptr || entry < 0 || entry >= t->count) return;
  read_fields(t, entry, trigger, trigger_value, target, sense, bound);
  if (source != nullptr) *source = t->source[entry];
}

// A counting sort that needs no second offset array. Counts go two places up, so after summing,
// begin[j + 1] is the start of group j; filling moves it to the group's end, leaving group j at
// begin[j] to begin[j + 1]. For three columns and targets 1, 0, 1, begin ends as 0, 1, 3, 3, 3 and
// entries as 1, 0, 2. Marked entries are included.
void mipimpl_group_by_target(const ImplicationTable *t, int64_t *begin, int64_t *entries, DetClock *clock) {
  if (t == nullptr) return;
  const int32_t n = t->ncols;
  std::fill(begin, begin + n + 2, 0);
  for (int64_t e = 0; e < t->count; ++e)
    if (t->trigger[e] < n && t->target[e] < n) ++begin[t->target[e] + 2];
  for (int32_t j = 0; j < n; ++j) begin[j + 2] += begin[j + 1];
  for (int64_t e = 0; e < t->count; ++e)
    if (t->trigger[e] < n && t->target[e] < n) entries[begin[t->target[e] + 1]++] = e;
  detclock_charge(clock_or_dummy(clock), 2 * uint64_t(t->count) + uint64_t(n));
}

int mipimpl_index_create(ZLVENV *env, ImplicationTable *t) {
  if (t == nullptr) return 1004;
  if (t->key_index != nullptr) return 0;
  return make_index(env, t);
}

void mipimpl_index_free(ZLVENV *env, ImplicationTable *t) {
  if (t != nullptr) hash_free(alloc_of(env), &t->key_index);
}

// The column must be fixed before the call: any upper bound other than exactly 0 is read as value
// 1. Bounds are only tightened and only one step deep; whether they now cross is for the caller to
// test. Targets may be row slacks, so both arrays must cover all slots.
void mipimpl_apply_fixing(ImplicationTable *t, int32_t column, double *lower, double *upper, DetClock *clock) {
  if (t == nullptr || column < 0 || column >= t->ncols || lower == nullptr || upper == nullptr) return;
  const int64_t ns = slots_of(t);
  const int64_t h = (upper[column] == 0.0 ? t->head0 : t->head1)[column];
  // Covers an empty list as well as a column that is itself a target.
  if (!is_trigger_list(t, column, h)) return;
  uint64_t work = 0;
  for (int64_t e = h; e >= 0; e = t->next_by_trigger[e]) {
    const int32_t y = t->target[e];
    const double b = t->bound[e];
    work += 5;
    if (y < 0 || y >= ns) continue;
    if (t->sense[e] == 'L') {
      if (b > lower[y]) lower[y] = b;
    } else if (b < upper[y]) {
      upper[y] = b;
    }
  }
  detclock_charge(clock_or_dummy(clock), work);
}

int mipimpl_choose_vub(const ImplicationTable *t, const double *x, const char *slot_types, const double *lower,
                       const double *upper, int32_t *binaries, int32_t length, DetClock *clock) {
  if (t == nullptr || lower == nullptr || upper == nullptr || t->vub_binary == nullptr) return 1;
  const int32_t n = t->ncols;
  const int64_t ns = slots_of(t);
  if (length > ns) length = int32_t(ns);
  uint64_t work = 0;
  for (int32_t i = 0; i < length; ++i) {
    binaries[i] = -1;
    work += 1;
    if (slot_types != nullptr && slot_types[i] == 'B') continue;
    // The range test also keeps the division below away from a zero upper bound.
    if (!(std::fabs(lower[i]) <= 1e-10 && upper[i] >= 1e-10)) continue;
    int32_t best = i < n ? t->vub_binary[i] : -1;
    // 2.0 lies above any value of a binary, so without a usable starting binary the first
    // admissible one is accepted.
    double val = best >= 0 && best < length ? x[best] : 2.0;
    // x(i) <= u(i) * b holds only when b is at least x(i)/u(i). For x(i) = 3, u(i) = 10 and no
    // starting binary, candidates at 0.2, 0.5 and 0.4 give the one at 0.4: 0.2 is too small and
    // 0.5 is less tight.
    const double floor_value = x[i] / upper[i] - 1e-10;
    // A trigger's list 0 holds no upper bounds on i: only the scan is skipped.
    const int64_t h = is_trigger_list(t, i, t->head0[i]) ? -1 : t->head0[i];
    for (int64_t e = h; e >= 0; e = t->next_by_target[e]) {
      work += 2;
      const int32_t b = t->trigger[e];
      // Only entries that force i to 0 when the binary is 0 qualify; the test for a bound of
      // exactly 0 also rejects marked ones.
      if (t->trigger_value[e] != 0 || t->sense[e] != 'U' || t->bound[e] != 0.0 || b < 0 || b >= length) continue;
      if (x[b] < val && x[b] > floor_value) {
        best = b;
        val = x[b];
      }
    }
    binaries[i] = best;
  }
  for (int32_t i = length; i < n; ++i) binaries[i] = -1;
  detclock_charge(clock_or_dummy(clock), work);
  return 0;
}
