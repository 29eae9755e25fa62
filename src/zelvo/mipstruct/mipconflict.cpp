// Conflict pool: flat clause storage with weights, versions, merge and purge.
#include "zelvo/mipstruct/mipconflict.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Up to here a conflict capacity can be doubled and still fit 32 bits; from here on it grows only
// to what is asked for.
constexpr int32_t kCapLimit = 1073741823;
// Doubling of the entry arrays ends here: a capacity of 600000 grows to 1050000, and a full
// 1050000 grows just to the size needed.
constexpr int64_t kEntryDoubling = 1050000;

// Literals come in two directions: '0' and 'L' point down, '1' and 'G' up. Weights and the index
// are kept separately for each.
inline bool is_down(char s) { return s == '0' || s == 'L'; }
inline bool valid_sense(char s) { return s == '0' || s == '1' || s == 'L' || s == 'G'; }

// On failure *arr keeps its old block, so the pool stays usable and can still be freed. A null
// array is allocated afresh, and a size of 0 still gets one element.
template <class T>
int grow_array(Allocator *a, T **arr, int64_t n) {
  void *p = zlvsys_realloc(a, *arr, size_t(n > 0 ? n : 1) * sizeof(T));
  if (p == nullptr && *arr != nullptr) return 1001;
  if (p == nullptr) p = zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(T));
  if (p == nullptr) return 1001;
  *arr = static_cast<T *>(p);
  return 0;
}

// Appends conflicts [a, b) of src to dst.
int append_range(ZLVENV *env, ConflictPool *dst, const ConflictPool *src, int32_t a, int32_t b) {
  if (b <= a) return 0;
  const int64_t need = src->ends[b - 1] - src->begins[a];
  int st = mipconflict_pool_reserve_conflicts(env, dst, int64_t(dst->count) + (b - a));
  if (st == 0) st = mipconflict_pool_reserve_entries(env, dst, mipconflict_pool_entries(dst) + need);
  // Each add takes dst's write lock, so the caller must not hold it. The first failure stops the
  // loop, and conflicts added before it remain.
  for (int32_t k = a; st == 0 && k < b; ++k) {
    const int64_t s = src->begins[k];
    st = mipconflict_pool_add(env, dst, int32_t(src->ends[k] - s), src->columns + s,
                              src->values != nullptr ? src->values + s : nullptr, src->senses + s, nullptr);
  }
  return st;
}

}  // namespace

// Builds an empty pool. On failure *out stays null and whatever was allocated is released through
// mipconflict_pool_free.
int mipconflict_pool_create(ZLVENV *env, ConflictPool **out, int32_t ncols, int32_t ccap, int64_t ecap) {
  *out = nullptr;
  if (ncols < 0 || ccap < 0 || ecap < 0) return 1003;
  Allocator *a = env->allocator;
  // The lock lives in the same block right behind the pool and goes away with it. The zeroed
  // memory also lets the free routine tell which parts of a half-built pool exist.
  void *block = zlvsys_calloc(a, 1, sizeof(ConflictPool) + sizeof(ZlvRwLock));
  if (block == nullptr) return 1001;
  auto *p = static_cast<ConflictPool *>(block);
  p->lock = reinterpret_cast<ZlvRwLock *>(static_cast<char *>(block) + sizeof(ConflictPool));
  static std::atomic<int64_t> next_serial{1};
  // Only uniqueness matters, so relaxed ordering is enough.
  p->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  p->ncols = ncols;
  p->conflict_capacity = ccap;
  p->entry_capacity = ecap;
  // At least one element is requested, so that a null pointer here means failure and not a
  // capacity of 0.
  p->begins = static_cast<int64_t *>(zlvsys_malloc(a, size_t(std::max(ccap, 1)) * 8));
  p->ends = static_cast<int64_t *>(zlvsys_malloc(a, size_t(std::max(ccap, 1)) * 8));
  p->columns = static_cast<int32_t *>(zlvsys_malloc(a, size_t(std::max<int64_t>(ecap, 1)) * 4));
  p->senses = static_cast<char *>(zlvsys_malloc(a, size_t(std::max<int64_t>(ecap, 1))));
  p->down_weight = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(ncols, 1)), 8));
  p->up_weight = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(ncols, 1)), 8));
  // The lock comes last in the chain and is set up only when every array is there.
  if (p->begins == nullptr || p->ends == nullptr || p->columns == nullptr || p->senses == nullptr ||
      p->down_weight == nullptr || p->up_weight == nullptr || zlvlock_rw_init(env, p->lock) != 0) {
    mipconflict_pool_free(env, &p);
    return 1001;
  }
  *out = p;
  return 0;
}

int mipconflict_pool_create_default(ZLVENV *env, ConflictPool **pool, int32_t ncols) {
  return mipconflict_pool_create(env, pool, ncols, 50, 500);
}

void mipconflict_pool_free(ZLVENV *env, ConflictPool **pool) {
  if (pool == nullptr || *pool == nullptr) return;
  ConflictPool *p = *pool;
  Allocator *a = env->allocator;
  // A pool whose creation failed before the lock was set up has nothing to destroy here.
  if (p->lock->state == ZLVLOCK_READY) zlvlock_rw_destroy(p->lock);
  zlvsys_free(a, &p->begins);
  zlvsys_free(a, &p->ends);
  zlvsys_free(a, &p->columns);
  zlvsys_free(a, &p->values);
  zlvsys_free(a, &p->senses);
  zlvsys_free(a, &p->down_weight);
  zlvsys_free(a, &p->up_weight);
  zlvsys_free(a, &p->index_down_start);
  zlvsys_free(a, &p->index_up_start);
  zlvsys_free(a, &p->index_conflicts);
  zlvsys_free(a, pool);
}

int32_t mipconflict_pool_count(const ConflictPool *pool) { return pool->count; }

int32_t mipconflict_pool_ncols(const ConflictPool *pool) { return pool->ncols; }

int64_t mipconflict_pool_entries(const ConflictPool *pool) {
  // Conflicts lie back to back in the entry arrays, so the end of the last one is the number of
  // entries in use.
  return pool->count > 0 ? pool->ends[pool->count - 1] : 0;
}

void mipconflict_pool_weights(const ConflictPool *pool, int32_t column, double *down, double *up) {
  // A column outside the pool reads as weight 0 in both directions. Either result pointer may be
  // null.
  const bool ok = column >= 0 && column < pool->ncols;
  if (down != nullptr) *down = ok ? pool->down_weight[column] : 0.0;
  if (up != nullptr) *up = ok ? pool->up_weight[column] : 0.0;
}

void mipconflict_pool_rdlock(ZLVENV *env, ConflictPool *pool) {
  // A private pool skips the read lock. private_use must not change between lock and unlock, or
  // the two calls would no longer pair up.
  if (!pool->private_use) zlvlock_rw_rdlock(env, pool->lock);
}
void mipconflict_pool_rdunlock(ConflictPool *pool) {
  if (!pool->private_use) zlvlock_rw_unlock(pool->lock);
}
// The write lock is taken for private pools as well.
void mipconflict_pool_wrlock(ZLVENV *env, ConflictPool *pool) { zlvlock_rw_wrlock(env, pool->lock); }
void mipconflict_pool_wrunlock(ConflictPool *pool) { zlvlock_rw_unlock(pool->lock); }
void mipconflict_pool_set_private(ConflictPool *pool) { pool->private_use = 1; }

bool mipconflict_pool_is_private(const ConflictPool *pool) { return pool != nullptr && pool->private_use != 0; }

int mipconflict_pool_reserve_conflicts(ZLVENV *env, ConflictPool *pool, int64_t n) {
  if (pool->conflict_capacity >= n) return 0;
  if (n > INT32_MAX) return 1001;
  // Doubling keeps the cost of repeated adds low: from 50, a need of 51 gives 100, a need of 300
  // gives 300.
  int64_t cap = pool->conflict_capacity < kCapLimit ? std::max<int64_t>(n, 2 * int64_t(pool->conflict_capacity)) : n;
  cap = std::min<int64_t>(cap, INT32_MAX);
  if (grow_array(env->allocator, &pool->begins, cap) || grow_array(env->allocator, &pool->ends, cap)) return 1001;
  // Recorded only after both arrays have grown. If the second fails, the first is merely larger
  // than the capacity says.
  pool->conflict_capacity = int32_t(cap);
  return 0;
}

int mipconflict_pool_reserve_entries(ZLVENV *env, ConflictPool *pool, int64_t n) {
  if (pool->entry_capacity >= n) return 0;
  const int64_t cap = std::max(n, std::min(2 * pool->entry_capacity, kEntryDoubling));
  Allocator *a = env->allocator;
  if (grow_array(a, &pool->columns, cap) || grow_array(a, &pool->senses, cap)) return 1001;
  if (pool->values != nullptr && grow_array(a, &pool->values, cap)) return 1001;
  pool->entry_capacity = cap;
  return 0;
}

// Appends one conflict and adds its weights. Columns and senses are checked before the lock is
// taken, so a bad literal returns 1003 with the pool unchanged and *end not written. It takes the
// write lock itself, so a caller that already holds it must not come here.
int mipconflict_pool_add(ZLVENV *env, ConflictPool *pool, int32_t length, const int32_t *columns,
                         const double *values, const char *senses, int64_t *end) {
  if (length < 0) return 1003;
  for (int32_t k = 0; k < length; ++k) {
    if (columns[k] < 0 || columns[k] >= pool->ncols || !valid_sense(senses[k])) return 1003;
  }
  zlvlock_rw_wrlock(env, pool->lock);
  const int64_t e = mipconflict_pool_entries(pool);
  int st = mipconflict_pool_reserve_conflicts(env, pool, int64_t(pool->count) + 1);
  if (st == 0) st = mipconflict_pool_reserve_entries(env, pool, e + length);
  if (st == 0 && pool->values == nullptr && values != nullptr) {
    // Literals '0' and '1' imply the values 0 and 1, so no value array is kept until a conflict
    // with an 'L' or 'G' literal brings its own values.
    bool general = false;
    for (int32_t k = 0; k < length; ++k) general = general || (senses[k] != '0' && senses[k] != '1');
    if (general) {
      pool->values = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(pool->entry_capacity) * 8));
      if (pool->values == nullptr) {
        st = 1001;
      } else {
        // Entries stored before the array existed get the value their sense implies.
        for (int64_t i = 0; i < e; ++i) pool->values[i] = pool->senses[i] == '0' ? 0.0 : 1.0;
      }
    }
  }
  if (st == 0) {
    for (int32_t k = 0; k < length; ++k) {
      pool->columns[e + k] = columns[k];
      pool->senses[e + k] = senses[k];
      if (pool->values != nullptr) {
        pool->values[e + k] = values != nullptr ? values[k] : (senses[k] == '0' ? 0.0 : 1.0);
      }
    }
    pool->begins[pool->count] = e;
    pool->ends[pool->count] = e + length;
    pool->count += 1;
    // An empty conflict is stored but has no weight, which also avoids dividing by 0.
    if (length > 0) {
      // Short conflicts weigh more: one of 4 literals adds 0.25 to each of its columns, one of 2
      // adds 0.5. A column named twice gets the share twice.
      const double w = 1.0 / length;
      for (int32_t k = 0; k < length; ++k) {
        (is_down(senses[k]) ? pool->down_weight : pool->up_weight)[columns[k]] += w;
      }
    }
    detmt_charge(env, uint64_t(length) * 3 + 2);
  }
  if (end != nullptr) *end = mipconflict_pool_entries(pool);
  zlvlock_rw_unlock(pool->lock);
  return st;
}

// Overwrites dst with the contents of src and takes no lock, so the caller must keep both pools
// still. dst keeps its own lock and serial number.
int mipconflict_pool_copy(ZLVENV *env, ConflictPool *dst, const ConflictPool *src, int with_marks) {
  const int64_t e = mipconflict_pool_entries(src);
  // Room is made before anything is overwritten, so running out of memory here leaves dst's
  // contents as they were.
  int st = mipconflict_pool_reserve_conflicts(env, dst, src->count);
  if (st == 0) st = mipconflict_pool_reserve_entries(env, dst, e);
  if (st != 0) return st;
  // A destination made for another column count gets weight arrays of the
  // source's length first; copying ncols weights would overrun smaller ones.
  if (dst->ncols != src->ncols) {
    Allocator *a = env->allocator;
    if (grow_array(a, &dst->down_weight, src->ncols) || grow_array(a, &dst->up_weight, src->ncols)) return 1001;
  }
  dst->private_use = src->private_use;
  dst->ncols = src->ncols;
  dst->count = src->count;
  dst->sync_count = src->sync_count;
  dst->removed = src->removed;
  dst->peer_count = src->peer_count;
  // mipconflict_pool_merge passes 0 and sets versions itself, since dst's own version tells its
  // users whether conflict positions have moved.
  if (with_marks) {
    dst->version = src->version;
    dst->sync_version = src->sync_version;
    dst->peer_version = src->peer_version;
    dst->peer_removed = src->removed;
  }
  if (src->count > 0) {
    std::memcpy(dst->begins, src->begins, size_t(src->count) * 8);
    std::memcpy(dst->ends, src->ends, size_t(src->count) * 8);
  }
  if (e > 0) {
    std::memcpy(dst->columns, src->columns, size_t(e) * 4);
    std::memcpy(dst->senses, src->senses, size_t(e));
  }
  if (src->ncols > 0) {
    std::memcpy(dst->down_weight, src->down_weight, size_t(src->ncols) * 8);
    std::memcpy(dst->up_weight, src->up_weight, size_t(src->ncols) * 8);
  }
  if (src->values != nullptr) {
    if (dst->values == nullptr) {
      dst->values = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(std::max<int64_t>(dst->entry_capacity, 1)) * 8));
      if (dst->values == nullptr) return 1001;
    }
    if (e > 0) std::memcpy(dst->values, src->values, size_t(e) * 8);
  } else if (dst->values != nullptr && e > 0) {
    // The destination keeps its value array: values follow the senses.
    for (int64_t i = 0; i < e; ++i) dst->values[i] = src->senses[i] == '0' ? 0.0 : 1.0;
  }
  if (src->index_up_start != nullptr || src->index_down_start != nullptr) {
    Allocator *a = env->allocator;
    const size_t nb = size_t(src->ncols + 1) * 8;
    if (src->index_down_start != nullptr) {
      if (grow_array(a, &dst->index_down_start, src->ncols + 1)) return 1001;
      std::memcpy(dst->index_down_start, src->index_down_start, nb);
    }
    if (src->index_up_start != nullptr) {
      if (grow_array(a, &dst->index_up_start, src->ncols + 1)) return 1001;
      std::memcpy(dst->index_up_start, src->index_up_start, nb);
    }
    // Up starts continue where the down starts end, so the last up start is the length of the
    // whole list: 3 down and 2 up entries give 3 and 5. Without up starts the last down start is
    // the length.
    const int64_t ni = src->index_up_start != nullptr ? src->index_up_start[src->ncols]
                                                      : src->index_down_start[src->ncols];
    if (grow_array(a, &dst->index_conflicts, ni)) return 1001;
    if (ni > 0) std::memcpy(dst->index_conflicts, src->index_conflicts, size_t(ni) * 4);
  }
  detmt_charge(env, uint64_t(e) + uint64_t(src->count) * 2 + uint64_t(src->ncols) * 2);
  return 0;
}

// Copies src under its read lock. If the copy fails after creation, *copy holds the new pool and
// the caller has to free it.
int mipconflict_pool_clone(ZLVENV *env, ConflictPool **copy, ConflictPool *src) {
  mipconflict_pool_rdlock(env, src);
  int st = mipconflict_pool_create(env, copy, src->ncols, src->count, mipconflict_pool_entries(src));
  if (st == 0) st = mipconflict_pool_copy(env, *copy, src, 1);
  if (st == 0) {
    ConflictPool *c = *copy;
    // The peer marks describe src and the sync marks the clone itself, as they stood at this
    // moment. The next merge uses them to tell which conflicts are new on either side.
    c->peer_count = src->count;
    c->peer_version = src->version;
    c->sync_count = c->count;
    c->sync_version = c->version;
  }
  mipconflict_pool_rdunlock(src);
  return st;
}

// Exchanges conflicts between a shared and a worker pool so that both end up with the same
// conflicts in the same order. A version above the remembered one means that pool was compacted or
// replaced since the last exchange; an equal version with a larger count means it only grew. The
// cases below follow from these two tests.
int mipconflict_pool_merge(ZLVENV *env, ConflictPool *shared, ConflictPool *worker, ConflictState *state,
                           DetClock *clock) {
  ConflictPool *S = shared;
  ConflictPool *W = worker;
  if (state != nullptr) mipconflict_state_detach_unsynced(W, state, clock);
  int st = 0;
  zlvlock_rw_wrlock(env, S->lock);
  // S's write lock is held for the whole exchange, so conflicts go into S
  // by direct copies (an add would take the lock again); adds into W take
  // W's own lock.
  auto append_to_S = [&](int32_t a, int32_t b) {
    if (b <= a) return 0;
    const int64_t need = W->ends[b - 1] - W->begins[a];
    int s = mipconflict_pool_reserve_conflicts(env, S, int64_t(S->count) + (b - a));
    if (s == 0) s = mipconflict_pool_reserve_entries(env, S, mipconflict_pool_entries(S) + need);
    // Once one side has explicit values the other needs them too, so S's older entries get the
    // values their senses imply.
    if (s == 0 && S->values == nullptr && W->values != nullptr) {
      S->values = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(std::max<int64_t>(S->entry_capacity, 1)) * 8));
      if (S->values == nullptr) return 1001;
      const int64_t e = mipconflict_pool_entries(S);
      for (int64_t i = 0; i < e; ++i) S->values[i] = S->senses[i] == '0' ? 0.0 : 1.0;
    }
    for (int32_t k = a; s == 0 && k < b; ++k) {
      const int64_t from = W->begins[k];
      const int32_t len = int32_t(W->ends[k] - from);
      const int64_t e = mipconflict_pool_entries(S);
      for (int32_t i = 0; i < len; ++i) {
        S->columns[e + i] = W->columns[from + i];
        S->senses[e + i] = W->senses[from + i];
        if (S->values != nullptr) {
          S->values[e + i] = W->values != nullptr ? W->values[from + i] : (W->senses[from + i] == '0' ? 0.0 : 1.0);
        }
        (is_down(W->senses[from + i]) ? S->down_weight : S->up_weight)[W->columns[from + i]] += 1.0 / len;
      }
      S->begins[S->count] = e;
      S->ends[S->count] = e + len;
      // Raised only after the entries are written, because the next round takes its start from the
      // last conflict's end.
      S->count += 1;
    }
    detclock_charge(clock, uint64_t(need) * 3);
    return s;
  };
  // S is untouched since the last exchange. A compacted W then holds all that S should keep and
  // replaces it, and S's version rises so that other workers notice. Otherwise only W's new tail
  // is appended: sync_count 40 and count 43 send conflicts 40 to 42.
  if (W->peer_version == S->version && S->count == W->peer_count) {
    if (W->version > W->sync_version) {
      st = mipconflict_pool_copy(env, S, W, 0);
      if (st == 0) S->version += 1;
    } else {
      st = append_to_S(W->sync_count, W->count);
    }
  } else if (W->peer_version >= S->version) {
    if (W->version > W->sync_version) {
      // S only grew while W was compacted: W first takes S's new conflicts, and the result then
      // replaces S, so neither side loses any.
      st = append_range(env, W, S, W->peer_count, S->count);
      if (st == 0) st = mipconflict_pool_copy(env, S, W, 0);
      if (st == 0) S->version += 1;
    } else {
      st = append_to_S(W->sync_count, W->count);
      if (st == 0) {
        // Both only grew. W drops its new tail and reads S's back, which now includes it, so the
        // order agrees: from a common 40, with 2 new in S and 3 in W, S reaches 45 and W goes back
        // to 40 and takes 40 to 44. The weights are taken off first because the append adds them
        // again.
        for (int32_t k = W->sync_count; k < W->count; ++k) {
          const int64_t b = W->begins[k], e = W->ends[k];
          for (int64_t i = b; i < e; ++i) {
            (is_down(W->senses[i]) ? W->down_weight : W->up_weight)[W->columns[i]] -= 1.0 / double(e - b);
          }
        }
        W->count = W->sync_count;
        st = append_range(env, W, S, W->peer_count, S->count);
      }
    }
  } else {
    // S was compacted or replaced by someone else, so W's old positions mean nothing there. W
    // hands over its new conflicts, takes all of S, and its state is reset because the positions
    // changed.
    st = append_to_S(W->sync_count, W->count);
    if (st == 0) st = mipconflict_pool_copy(env, W, S, 0);
    if (st == 0) {
      W->version += 1;
      if (state != nullptr && W->version != state->seen_version) mipconflict_state_reset(env, state, W);
    }
  }
  // The marks move only after a complete exchange.
  if (st == 0) {
    W->peer_count = S->count;
    W->peer_version = S->version;
    W->sync_count = W->count;
    W->sync_version = W->version;
  }
  zlvlock_rw_unlock(S->lock);
  return st;
}

// Removes the deleted conflicts in place and keeps the order of the rest. The caller holds the
// pool's write lock. The column weights are not touched.
void mipconflict_pool_purge(ConflictPool *pool, ConflictState *state, DetClock *clock) {
  const int32_t old_count = pool->count, old_sync = pool->sync_count;
  int32_t i = 0;
  int64_t p = 0;
  for (int32_t j = 0; j < old_count; ++j) {
    // The mark moves to the number of kept conflicts before it: with 5 conflicts, a mark of 3 and
    // conflict 1 deleted, it becomes 2 and the count 4.
    if (j == old_sync) pool->sync_count = i;
    // Only attached conflicts have a watch entry to look at; later ones are kept.
    if (j < state->attached && state->watch1[j] == -2) continue;
    const int64_t b = pool->begins[j], len = pool->ends[j] - b;
    if (j > i) {
      // Source and target may overlap, hence memmove. Until the first deletion nothing has to
      // move.
      std::memmove(pool->columns + p, pool->columns + b, size_t(len) * 4);
      std::memmove(pool->senses + p, pool->senses + b, size_t(len));
      if (pool->values != nullptr) std::memmove(pool->values + p, pool->values + b, size_t(len) * 8);
    }
    pool->begins[i] = p;
    pool->ends[i] = p + len;
    ++i;
    p += len;
  }
  // A mark at the very end is never met inside the loop.
  if (old_count == old_sync) pool->sync_count = i;
  pool->removed = old_count - i;
  pool->count = i;
  // Positions have changed, so everything that remembers them must see a new version; the state at
  // hand is reset right below.
  pool->version += 1;
  detclock_charge(clock, uint64_t(p) + uint64_t(old_count));
  if (pool->version != state->seen_version) mipconflict_state_reset(nullptr, state, pool);
}

int mipconflict_pool_purge_if_due(ZLVENV *env, ConflictPool *pool, ConflictState *state, int force) {
  // Compaction waits for 10000 deletions because it moves the arrays and resets the state; force
  // makes a single one enough.
  if (state->deleted < (force ? 1 : 10000)) return 0;
  zlvlock_rw_wrlock(env, pool->lock);
  int st = 0;
  // With another version the state's deletion marks refer to old positions, so nothing is purged
  // and 0 is returned.
  if (pool->version == state->seen_version) {
    st = mipconflict_state_attach_new(env, state, pool);
    if (st == 0) mipconflict_pool_purge(pool, state, detmt_env_clock(env));
  }
  zlvlock_rw_unlock(pool->lock);
  return st;
}

// Lists, for each column and direction, the conflicts that contain it, by a counting sort over all
// entries. The old index is released only after the new one is complete, so a failed allocation
// leaves it in place.
int mipconflict_pool_build_index(ZLVENV *env, ConflictPool *pool) {
  zlvlock_rw_wrlock(env, pool->lock);
  Allocator *a = env->allocator;
  const int32_t n = pool->ncols;
  auto *down = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n) + 1, 8));
  auto *up = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n) + 1, 8));
  const int64_t e = mipconflict_pool_entries(pool);
  auto *list = static_cast<int32_t *>(zlvsys_malloc(a, size_t(std::max<int64_t>(e, 1)) * 4));
  // Room for two cursor arrays of n + 1 positions each, down first and up behind it.
  auto *pos = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(n) + 1) * 16));
  if (down == nullptr || up == nullptr || list == nullptr || pos == nullptr) {
    zlvsys_free(a, &down);
    zlvsys_free(a, &up);
    zlvsys_free(a, &list);
    zlvsys_free(a, &pos);
    zlvlock_rw_unlock(pool->lock);
    return 1001;
  }
  for (int64_t i = 0; i < e; ++i) (is_down(pool->senses[i]) ? down : up)[pool->columns[i] + 1] += 1;
  for (int32_t j = 0; j < n; ++j) down[j + 1] += down[j];
  // Both directions share one list, with the up part starting where the down part ends.
  up[0] = down[n];
  for (int32_t j = 0; j < n; ++j) up[j + 1] += up[j];
  std::memcpy(pos, down, (size_t(n) + 1) * 8);
  std::memcpy(pos + n + 1, up, (size_t(n) + 1) * 8);
  // Conflicts are visited in ascending order, so each column's part of the list is ascending too.
  for (int32_t c = 0; c < pool->count; ++c) {
    for (int64_t i = pool->begins[c]; i < pool->ends[c]; ++i) {
      const int32_t j = pool->columns[i];
      int64_t &slot = is_down(pool->senses[i]) ? pos[j] : pos[n + 1 + j];
      list[slot++] = c;
    }
  }
  zlvsys_free(a, &pos);
  // down[n] counts the down entries alone, while up[n] is the total of both, so the up starts are
  // dropped only when the pool has no entries at all.
  if (down[n] == 0) zlvsys_free(a, &down);
  if (up[n] == 0) zlvsys_free(a, &up);
  zlvsys_free(a, &pool->index_down_start);
  zlvsys_free(a, &pool->index_up_start);
  zlvsys_free(a, &pool->index_conflicts);
  pool->index_down_start = down;
  pool->index_up_start = up;
  pool->index_conflicts = list;
  detmt_charge(env, uint64_t(e) * 2 + uint64_t(n) * 2);
  zlvlock_rw_unlock(pool->lock);
  return 0;
}

void mipconflict_pool_clear(ConflictPool *pool, ConflictState *state, DetClock *clock) {
  // The number of used entries follows from count, so this alone empties the storage, and the
  // capacity stays for reuse. The state's seen version is set to match, so it is not taken for
  // outdated.
  pool->count = 0;
  pool->version = 0;
  if (state != nullptr) state->seen_version = 0;
  detclock_charge(clock, 1);
}
