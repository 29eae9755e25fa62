// Clique table: record, memory pool, add, compaction, copies, views and
// the small services around them.
#include "zelvo/mipstruct/mipcliq.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

// Stores cliques slot by slot in parallel arrays of length, kind and literals, with optional lists
// that name the slots holding each literal. Adding appends a slot and its list entries; emptying a
// slot or removing columns leaves the other slots where they are, and only compaction closes the
// gaps, recounts and rebuilds the lists, so slot numbers hold until then. A view has just a
// parent: adding to it is refused, compaction and column removal skip it, and the readers resolve
// it first. The arrays come from the table's own pool and go with it.
void mipcliq_empty_slot(CliqueTable *t, int32_t s) {
  if (t->literals[s] != nullptr) {
    void *p = t->literals[s];
    mempool_free(t->pool, &p);
    t->literals[s] = nullptr;
  }
  // The total needs the old length, so it is lowered before the length is cleared. List entries
  // and the kind count stay until the next compaction, so a walk over an occurrence list must
  // expect slots of length zero.
  t->total -= t->lengths[s];
  t->lengths[s] = 0;
}

namespace {

constexpr uint64_t kPoolChunk = 102400;
constexpr int32_t kInitialCapacity = 100;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }
DetClock *clock_of(ZLVENV *env, DetClock *clock) { return clock != nullptr ? clock : detmt_env_clock(env); }

// Entries are not cleared here; callers that need zeros set them. A count of zero or less gives a
// null array and success, which is how empty cliques and tables without columns are held.
template <class T>
int pool_array(ZLVENV *env, MemPool *pool, T **out, int64_t n) {
  *out = nullptr;
  if (n <= 0) return 0;
  void *p = nullptr;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n)) return 1001;
  if (mempool_alloc(alloc_of(env), pool, &p, bytes) != 0) return 1001;
  *out = static_cast<T *>(p);
  return 0;
}

// Unlike pool_array this keeps room for at least one entry at n = 0. *arr changes only on success,
// so a failure leaves the table on its old block.
template <class T>
int pool_resize(ZLVENV *env, MemPool *pool, T **arr, int64_t n) {
  void *p = nullptr;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return 1001;
  if (mempool_realloc(alloc_of(env), pool, *arr, &p, bytes) != 0) return 1001;
  *arr = static_cast<T *>(p);
  return 0;
}

template <class T>
void pool_release(MemPool *pool, T **arr) {
  if (*arr == nullptr) return;
  void *p = *arr;
  mempool_free(pool, &p);
  *arr = nullptr;
}

// An occurrence list resized to n entries (released at 0); the pool keeps
// a block in place when n stays in its size class.
int list_resize(ZLVENV *env, MemPool *pool, int32_t **arr, int64_t n) {
  if (n > 0) return pool_resize(env, pool, arr, n);
  pool_release(pool, arr);
  return 0;
}

void destroy(ZLVENV *env, CliqueTable **slot) {
  CliqueTable *t = *slot;
  if (t == nullptr) return;
  // Destroying the pool releases every array of the table at once; a view has no pool. The record
  // itself comes from the environment's allocator and is released separately.
  if (t->pool != nullptr) mempool_destroy(alloc_of(env), &t->pool);
  zlvsys_free(alloc_of(env), slot);
}

// Appends slot s to the occurrence list of literal v.
int occ_append(ZLVENV *env, CliqueTable *t, int32_t v, int32_t s) {
  // Literal 3 goes to occ1[2] and literal -3 to occ0[2].
  const int32_t c = mipcliq_literal_column(v);
  int32_t **lists = v > 0 ? t->occ1 : t->occ0;
  int32_t *counts = v > 0 ? t->occ_count1 : t->occ_count0;
  if (pool_resize(env, t->pool, &lists[c], int64_t(counts[c]) + 1) != 0) return 1001;
  // The count is also the write position, and it rises only after the list has room.
  lists[c][counts[c]++] = s;
  return 0;
}

}  // namespace

int mipcliq_table_create(ZLVENV *env, CliqueTable **slot, int32_t ncols, int with_lists, DetClock *clock) {
  if (*slot != nullptr) destroy(env, slot);
  if (ncols < 0) return 1003;
  auto *t = static_cast<CliqueTable *>(zlvsys_calloc(alloc_of(env), 1, sizeof(CliqueTable)));
  if (t == nullptr) return 1001;
  *slot = t;
  // The caller's slot already holds the table, so a later failure returns 1001 with a partly built
  // table that mipcliq_free can release.
  t->ncols = ncols;
  detclock_charge(clock_of(env, clock), 2);
  if (mempool_create(alloc_of(env), &t->pool, kPoolChunk, 1) != 0) return 1001;
  if (pool_array(env, t->pool, &t->lengths, kInitialCapacity) != 0 ||
      pool_array(env, t->pool, &t->kinds, kInitialCapacity) != 0 ||
      pool_array(env, t->pool, &t->literals, kInitialCapacity) != 0 ||
      pool_array(env, t->pool, &t->occ_count0, ncols) != 0 || pool_array(env, t->pool, &t->occ_count1, ncols) != 0)
    return 1001;
  // Null marks a slot without an array. Lengths and kinds need no clearing, as they are written
  // when a slot is added.
  std::memset(t->literals, 0, sizeof(int32_t *) * kInitialCapacity);
  if (ncols > 0) {
    std::memset(t->occ_count0, 0, sizeof(int32_t) * size_t(ncols));
    std::memset(t->occ_count1, 0, sizeof(int32_t) * size_t(ncols));
  }
  t->capacity = kInitialCapacity;
  if (with_lists != 0) return mipcliq_ensure_lists(env, t);
  return 0;
}

int mipcliq_table_new(ZLVENV *env, CliqueTable **slot, int32_t ncols, int as_view, DetClock *clock) {
  if (as_view == 0) return mipcliq_table_create(env, slot, ncols, 0, clock);
  if (*slot != nullptr) destroy(env, slot);
  if (ncols < 0) return 1003;
  // A view gets neither pool nor arrays, and its parent is still null here; mipcliq_copy sets it.
  auto *t = static_cast<CliqueTable *>(zlvsys_calloc(alloc_of(env), 1, sizeof(CliqueTable)));
  if (t == nullptr) return 1001;
  t->ncols = ncols;
  *slot = t;
  return 0;
}

namespace {

// Both list arrays with empty lists; with fill the stored cliques enter them.
int make_lists(ZLVENV *env, CliqueTable *t, bool fill) {
  if (t == nullptr || t->parent != nullptr) return 0;
  // Existing lists are left as they are, not refilled.
  if (t->occ0 != nullptr && t->occ1 != nullptr) return 0;
  if (pool_array(env, t->pool, &t->occ0, t->ncols) != 0 || pool_array(env, t->pool, &t->occ1, t->ncols) != 0)
    return 1001;
  if (t->ncols > 0) {
    std::memset(t->occ0, 0, sizeof(int32_t *) * size_t(t->ncols));
    std::memset(t->occ1, 0, sizeof(int32_t *) * size_t(t->ncols));
    // occ_append writes at the current count, so the counts must restart at zero together with the
    // empty lists.
    std::memset(t->occ_count0, 0, sizeof(int32_t) * size_t(t->ncols));
    std::memset(t->occ_count1, 0, sizeof(int32_t) * size_t(t->ncols));
  }
  if (!fill) return 0;
  // Cliques already stored enter their literals' lists.
  for (int32_t s = 0; s < t->count; ++s)
    for (int32_t k = 0; k < t->lengths[s]; ++k)
      if (t->literals[s][k] != 0 && occ_append(env, t, t->literals[s][k], s) != 0) return 1001;
  return 0;
}

}  // namespace

int mipcliq_ensure_lists(ZLVENV *env, CliqueTable *t) { return make_lists(env, t, true); }

int mipcliq_copy(ZLVENV *env, CliqueTable **slot, CliqueTable *source, int deep, DetClock *clock) {
  if (source == nullptr) return 1003;
  if (deep == 0) {
    const int s = mipcliq_table_new(env, slot, source->ncols, 1, clock);
    // Only the pointer is kept, so source must outlive the view.
    if (s == 0) (*slot)->parent = source;
    return s;
  }
  // A deep copy of a view copies the table behind it, and builds lists only if that table has
  // them.
  const CliqueTable *src = mipcliq_resolve(source);
  int s = mipcliq_table_create(env, slot, src->ncols, src->occ0 != nullptr ? 1 : 0, clock);
  if (s != 0) return s;
  int32_t i = 0;
  // Empty slots are copied too, as cliques of length zero, so slot numbers agree between source
  // and copy. On an error *slot keeps the cliques copied so far.
  for (; i < src->count && s == 0; ++i)
    s = mipcliq_add_clique(env, *slot, src->lengths[i], src->literals[i], src->kinds[i], nullptr, clock);
  // A failed clique is not counted as copied.
  detclock_charge(clock_of(env, clock), 3 * uint64_t(s == 0 ? i : i - 1));
  return s;
}

int mipcliq_add_clique(ZLVENV *env, CliqueTable *t, int32_t length, const int32_t *literals, int32_t kind,
                       int32_t *index_out, DetClock *clock) {
  if (t == nullptr || t->parent != nullptr || length < 0 || kind < 0 || kind > 4) return 1003;
  if (length > 0 && literals == nullptr) return 1003;
  // All literals are checked before anything changes, since each one later indexes the per-column
  // arrays.
  for (int32_t k = 0; k < length; ++k)
    if (literals[k] > t->ncols || literals[k] < -t->ncols) return 1003;  // names no column of the table
  if (t->count >= t->capacity) {
    // Capacity runs 100, 150, 225, 337, cut to whole numbers. The next test stops a step that
    // would gain nothing, as from 1 to 1.
    const int32_t cap = int32_t(double(t->capacity) * 1.5);
    if (cap <= t->capacity) return 1001;
    if (pool_resize(env, t->pool, &t->lengths, cap) != 0 || pool_resize(env, t->pool, &t->kinds, cap) != 0 ||
        pool_resize(env, t->pool, &t->literals, cap) != 0)
      return 1001;
    for (int32_t i = t->capacity; i < cap; ++i) t->literals[i] = nullptr;
    // The three arrays share one capacity, so it rises only after all of them have grown.
    t->capacity = cap;
  }
  const int32_t s = t->count;
  int32_t *arr = nullptr;
  if (pool_array(env, t->pool, &arr, length) != 0) return 1001;
  if (length > 0) std::memcpy(arr, literals, sizeof(int32_t) * size_t(length));
  t->literals[s] = arr;
  t->lengths[s] = length;
  t->kinds[s] = kind;
  ++t->kind_count[kind];
  uint64_t work = uint64_t(length);
  if (t->occ0 != nullptr) {
    for (int32_t k = 0; k < length; ++k) {
      // A zero names no column and so has no list; it still counts in the length.
      if (arr[k] == 0) continue;
      if (occ_append(env, t, arr[k], s) != 0) {
        pool_release(t->pool, &t->literals[s]);
        t->lengths[s] = 0;
        return 1001;
      }
      ++work;
    }
  }
  if (index_out != nullptr) *index_out = s;
  // The slot becomes visible to loops over count only now, with its literals and list entries in
  // place.
  ++t->count;
  t->total += length;
  detclock_charge(clock_of(env, clock), work);
  return 0;
}

int mipcliq_remove_fixed(ZLVENV *env, CliqueTable *t, const double *lower, const double *upper) {
  if (t == nullptr || t->parent != nullptr) return 0;
  // Compaction needs the list arrays, so a table without them has them afterwards. They start
  // empty, as they are refilled further down.
  if (make_lists(env, t, false) != 0) return 1001;  // rebuilt below
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  int32_t out = 0;
  // One pass filters, moves forward, sorts and counts each slot while its
  // literals are at hand; the occurrence counts are recounted from zero.
  if (t->ncols > 0) {
    std::memset(t->occ_count0, 0, sizeof(int32_t) * size_t(t->ncols));
    std::memset(t->occ_count1, 0, sizeof(int32_t) * size_t(t->ncols));
  }
  for (int32_t s = 0; s < t->count; ++s) {
    int32_t *arr = t->literals[s];
    int32_t len = t->lengths[s];
    int32_t keep = 0;
    for (int32_t k = 0; k < len; ++k) {
      const int32_t v = arr[k];
      if (v == 0) continue;
      const int32_t c = mipcliq_literal_column(v);
      // A positive literal is false once its column's upper bound is 0, a complemented one once
      // the lower bound is 1. With upper[0] = 0 and lower[1] = 1, clique {1, -2, 3} keeps only
      // {3}; a single literal remains a clique here.
      if (v < 0 ? (lower == nullptr || lower[c] < 0.1) : (upper == nullptr || upper[c] > 0.9)) arr[keep++] = v;
    }
    work += uint64_t(len);
    if (keep == 0) {
      pool_release(t->pool, &t->literals[s]);
      t->lengths[s] = 0;
      continue;
    }
    if (keep < len && pool_resize(env, t->pool, &t->literals[s], keep) != 0) return 1001;
    t->lengths[s] = keep;
    // out never passes s, so moving forward overwrites only slots already handled. The old pointer
    // is nulled so that two slots never own the same array.
    if (out != s) {
      t->lengths[out] = t->lengths[s];
      t->kinds[out] = t->kinds[s];
      t->literals[out] = t->literals[s];
      t->literals[s] = nullptr;
      t->lengths[s] = 0;
    }
    int32_t *lit = t->literals[out];
    sort_int_asc(keep, lit, clock);
    for (int32_t k = 0; k < keep; ++k) {
      const int32_t v = lit[k];
      ++(v > 0 ? t->occ_count1 : t->occ_count0)[mipcliq_literal_column(v)];
    }
    ++out;
  }
  // From here on, slot numbers taken before the call are no longer valid.
  t->count = out;
  // Occurrence lists rebuilt exactly sized, filled slot by slot. A list
  // whose pool block already has the size class of its new length keeps
  // its block: releasing every list and taking it again would walk the
  // pool's free lists once per list, scattered across the whole table.
  for (int32_t c = 0; c < t->ncols; ++c) {
    if (list_resize(env, t->pool, &t->occ0[c], t->occ_count0[c]) != 0 ||
        list_resize(env, t->pool, &t->occ1[c], t->occ_count1[c]) != 0)
      return 1001;
    // The counts have served as list sizes; set to zero they now serve as write positions and end
    // at the same values.
    t->occ_count0[c] = t->occ_count1[c] = 0;
  }
  std::memset(t->kind_count, 0, sizeof(t->kind_count));
  t->total = 0;
  // Slots are visited in ascending order, so each occurrence list ends up ascending too.
  for (int32_t s = 0; s < t->count; ++s) {
    for (int32_t k = 0; k < t->lengths[s]; ++k) {
      const int32_t v = t->literals[s][k];
      const int32_t c = mipcliq_literal_column(v);
      if (v > 0)
        t->occ1[c][t->occ_count1[c]++] = s;
      else
        t->occ0[c][t->occ_count0[c]++] = s;
    }
    ++t->kind_count[t->kinds[s]];
    t->total += t->lengths[s];
    work += 2 * uint64_t(t->lengths[s]) + 1;
  }
  detclock_charge(clock, work + uint64_t(t->ncols));
  return 0;
}

void mipcliq_free(ZLVENV *env, CliqueTable **slot, DetClock *clock) {
  (void)clock;
  if (slot == nullptr || *slot == nullptr) return;
  destroy(env, slot);
}

int mipcliq_reset(ZLVENV *env, CliqueTable **slot) {
  CliqueTable *t = *slot;
  if (t == nullptr || t->parent != nullptr || t->count == 0) return 0;
  // Column count and list setting are read first, because destroy releases the record. Views whose
  // parent was this table must not be used afterwards.
  const int32_t n = t->ncols;
  const int lists = t->occ0 != nullptr ? 1 : 0;
  destroy(env, slot);
  return mipcliq_table_create(env, slot, n, lists, nullptr);
}

int mipcliq_transfer(ZLVENV *env, CliqueTable *dst, CliqueTable **source_slot, int64_t literal_limit) {
  CliqueTable *src = *source_slot;
  if (src == nullptr || dst == nullptr) return 0;
  uint64_t added = 0;
  // The limit is tested before each clique, so the last one may carry dst past it.
  for (int32_t s = 0; s < src->count && dst->total < literal_limit; ++s, ++added) {
    const int st = mipcliq_add_clique(env, dst, src->lengths[s], src->literals[s], src->kinds[s], nullptr, nullptr);
    if (st != 0) return st;
  }
  detclock_charge(detmt_env_clock(env), 3 * added);
  // The source is emptied even when the limit stopped the loop, so cliques not moved by then are
  // dropped. After a failed add it is left as it was.
  return mipcliq_reset(env, source_slot);
}

int mipcliq_remove_columns(ZLVENV *env, CliqueTable *t, const int32_t *marks) {
  if (t == nullptr || t->parent != nullptr || marks == nullptr) return 0;
  for (int32_t s = 0; s < t->count; ++s) {
    int32_t keep = 0;
    for (int32_t k = 0; k < t->lengths[s]; ++k) {
      const int32_t v = t->literals[s][k];
      // Only a mark of exactly 1 removes a column. Kept literals move forward within the same
      // array, the write position never passing k.
      if (v != 0 && marks[mipcliq_literal_column(v)] != 1) t->literals[s][keep++] = v;
    }
    // A clique left with one literal or none is emptied, whereas mipcliq_remove_fixed keeps single
    // literals. With columns 0 and 1 marked, {1, -2, 3} shrinks to {3} and is emptied.
    if (keep <= 1) {
      pool_release(t->pool, &t->literals[s]);
      t->lengths[s] = 0;
    } else if (keep < t->lengths[s]) {
      if (pool_resize(env, t->pool, &t->literals[s], keep) != 0) return 1001;
      t->lengths[s] = keep;
    }
  }
  if (t->occ0 != nullptr)
    for (int32_t c = 0; c < t->ncols; ++c)
      if (marks[c] == 1) {
        // Only the lists of removed columns are released. Those of other columns may still name
        // slots emptied above, until compaction rebuilds them.
        pool_release(t->pool, &t->occ0[c]);
        pool_release(t->pool, &t->occ1[c]);
        t->occ_count0[c] = t->occ_count1[c] = 0;
      }
  return 0;
}

// For literals {1, -2} at x = (0.7, 0.2) the sum is 0.7 + 0.8, a violation of 0.5. An empty clique
// gives -1, and zero literals add nothing.
double mipcliq_violation(int32_t length, const int32_t *literals, const double *x, DetClock *clock) {
  double s = 0.0;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t v = literals[k];
    if (v > 0)
      s += x[v - 1];
    else if (v < 0)
      s += 1.0 - x[~v];
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(length > 0 ? length : 0));
  return s - 1.0;
}

int64_t mipcliq_literal_limit(ZLVENV *env, const MipSearchState *state) {
  const double p = zlvparams_dbl_or(env, 2071, 1.0);
  const int64_t nz = state != nullptr ? state->prop_nz : -1;
  // The search state's working column count, known before the propagation
  // data is built.
  const double cols = state != nullptr && state->slack_offset > 0 ? double(state->slack_offset) : 0.0;
  // With 50 columns, 1000 nonzeros and p = 1 the limit is 100 + 100 + 1000 = 1200; a null state
  // with p = 1 gives 101.
  const double v = 100.0 + 2.0 * cols + std::floor(double(nz > 1 ? nz : 1) * p);
  // Converting a double beyond the int64_t range is undefined, so large values are capped first.
  // The negated test also catches NaN.
  if (!(v < 9.2233720368e18)) return 9223372036800000000LL;
  return int64_t(v);
}

int32_t mipcliq_view_count(const CliqueTable *t) { return t != nullptr ? mipcliq_resolve(t)->count : 0; }
int64_t mipcliq_view_total(const CliqueTable *t) { return t != nullptr ? mipcliq_resolve(t)->total : 0; }
int32_t mipcliq_view_ncols(const CliqueTable *t) { return t != nullptr ? mipcliq_resolve(t)->ncols : 0; }
int32_t mipcliq_view_kindcount(const CliqueTable *t, int32_t kind) {
  if (t == nullptr || kind < 0 || kind > 4) return 0;
  return mipcliq_resolve(t)->kind_count[kind];
}
int32_t mipcliq_view_length(const CliqueTable *t, int32_t slot) {
  t = mipcliq_resolve(t);
  return (t != nullptr && slot >= 0 && slot < t->count) ? t->lengths[slot] : 0;
}
int32_t mipcliq_view_kind(const CliqueTable *t, int32_t slot) {
  t = mipcliq_resolve(t);
  // An unknown slot gives -1, because 0 is a valid kind.
  return (t != nullptr && slot >= 0 && slot < t->count) ? t->kinds[slot] : -1;
}
const int32_t *mipcliq_view_literals(const CliqueTable *t, int32_t slot) {
  t = mipcliq_resolve(t);
  return (t != nullptr && slot >= 0 && slot < t->count) ? t->literals[slot] : nullptr;
}
int32_t mipcliq_view_litcount(const CliqueTable *t, int32_t column, int32_t polarity) {
  t = mipcliq_resolve(t);
  if (t == nullptr || t->occ0 == nullptr || column < 0 || column >= t->ncols) return 0;
  // Polarity runs opposite to the array names: 0 reads occ_count1, anything else occ_count0. A
  // result of 0 can also mean that the table has no lists.
  return polarity == 0 ? t->occ_count1[column] : t->occ_count0[column];
}
const int32_t *mipcliq_view_occurrences(const CliqueTable *t, int32_t column, int32_t polarity) {
  t = mipcliq_resolve(t);
  if (t == nullptr || t->occ0 == nullptr || column < 0 || column >= t->ncols) return nullptr;
  // The array has mipcliq_view_litcount entries for the same column and polarity. It belongs to
  // the table, and adding a clique or compacting may move or release it.
  return polarity == 0 ? t->occ1[column] : t->occ0[column];
}
