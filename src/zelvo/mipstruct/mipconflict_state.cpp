// Conflict state: two watched literals per clause, watch lists per column
// and side, the clause queue and usefulness scores.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Doubling a capacity below this limit still fits in int32_t; mipconflict_state_reserve grows a
// capacity at or above it to the exact need.
constexpr int32_t kCapLimit = 1073741823;

// Down literals hold once the upper bound is low enough, so a rising lower bound can falsify them.
// The choice of watch list and the wake-ups both rest on this split.
inline bool is_down(char s) { return s == '0' || s == 'L'; }

// 1 true, -1 false, 0 open.
int literal_truth(char sense, double v, double lb, double ub) {
  // The bounds decide: an L literal with v = 3 is true at ub = 3, false at lb = 4 and open with
  // bounds 0 and 5. An unknown sense stays open.
  switch (sense) {
    case '0':
      return ub <= 1e-6 ? 1 : (lb > 1e-6 ? -1 : 0);
    case '1':
      return lb >= 0.999999 ? 1 : (ub < 0.999999 ? -1 : 0);
    case 'L':
      return ub <= v + 1e-6 ? 1 : (lb > v + 1e-6 ? -1 : 0);
    case 'G':
      return lb >= v - 1e-6 ? 1 : (ub < v - 1e-6 ? -1 : 0);
    default:
      return 0;
  }
}

inline double lit_value(const ConflictPool *p, int64_t i) {
  // A pool without a values array gets its values from the senses alone: 0 for sense 0, otherwise
  // 1.
  if (p->values != nullptr) return p->values[i];
  return p->senses[i] == '0' ? 0.0 : 1.0;
}

// The four lists of column j lie together: first watch down, up, then the
// second watch down, up.
inline ConflictWatchList *list_of(ConflictState *t, int kind, int32_t j, bool down) {
  // Example: column 3, second watch, up side gives 4 * 3 + 2 + 1 = 15.
  return &t->watch_lists[4 * int64_t(j) + 2 * (kind - 1) + (down ? 0 : 1)];
}

ConflictWatchList *list_at(ConflictState *t, int kind, const ConflictPool *p, int64_t pos) {
  return list_of(t, kind, p->columns[pos], is_down(p->senses[pos]));
}

// Squeezes the unlinked entries out of l, keeping the order.
void compact(ConflictState *t, ConflictWatchList *l, int32_t *slot) {
  int32_t out = 0;
  for (int32_t k = 0; k < l->size; ++k) {
    const int32_t c = l->ids[k];
    if (c < 0) continue;
    // slot[c] has to follow the entry to its new place, since unlink finds a clause by its slot
    // and not by a search.
    l->ids[out] = c;
    slot[c] = out++;
  }
  // live is not touched: unlink took the holes off it when it made them. lists_entries is the sum
  // of the list sizes, holes included, so it falls with the size.
  t->lists_entries -= l->size - out;
  l->size = out;
}

// Takes clause c out of the list of its watch at pos in constant time, leaving a hole (-1) so that
// the slots of the other clauses stay valid. The pool must still hold the column and sense at pos,
// as they name the list.
void unlink(ConflictState *t, int kind, const ConflictPool *p, int32_t c, int64_t pos) {
  int32_t *slot = kind == 1 ? t->slot1 : t->slot2;
  ConflictWatchList *l = list_at(t, kind, p, pos);
  const int32_t k = slot[c];
  // A slot that does not point at c in this list means that c is not linked here, and nothing
  // changes.
  if (k < 0 || k >= l->size || l->ids[k] != c) return;
  l->ids[k] = -1;
  slot[c] = -1;
  --l->live;
  // A hole at the end is trimmed together with the holes before it, so a list never ends in one
  // after this. Inner holes wait until fewer than half the entries are live: at size 20 the list
  // is squeezed once live drops to 9.
  if (k == l->size - 1) {
    while (l->size > 0 && l->ids[l->size - 1] < 0) {
      --l->size;
      --t->lists_entries;
    }
  } else if (l->size > 16 && l->live < l->size / 2) {
    compact(t, l, slot);
  }
}

inline bool in_block(const ConflictState *t, const int32_t *ids) {
  // Compared as integers, because ordering pointers into different allocations is not defined by
  // the language. The block length counts 4-byte entries.
  const auto p = reinterpret_cast<uintptr_t>(ids), b = reinterpret_cast<uintptr_t>(t->lists_block);
  return t->lists_block != nullptr && p >= b && p < b + uintptr_t(t->lists_block_len) * 4;
}

// Room in the index of the lists with a block of their own for one more;
// false without memory.
bool note_owned(ConflictState *t) {
  if (t->lists_owned < t->owned_capacity) return true;
  const int64_t cap = std::max<int64_t>(16, 2 * t->owned_capacity);
  const size_t bytes = size_t(cap) * sizeof(int64_t);
  void *q = t->owned_lists != nullptr ? zlvsys_realloc(t->allocator, t->owned_lists, bytes)
                                      : zlvsys_malloc(t->allocator, bytes);
  if (q == nullptr) return false;
  t->owned_lists = static_cast<int64_t *>(q);
  t->owned_capacity = cap;
  return true;
}

// False when the list cannot grow.
bool link(ConflictState *t, int kind, const ConflictPool *p, int32_t c, int64_t pos) {
  int32_t *slot = kind == 1 ? t->slot1 : t->slot2;
  ConflictWatchList *l = list_at(t, kind, p, pos);
  if (l->size == l->capacity) {
    // Squeezing pays only when it frees a good share of the list.
    if (l->size - l->live >= l->size / 4 + 1) compact(t, l, slot);
    if (l->size == l->capacity) {
      const int64_t cap = std::max<int64_t>(4, 2 * int64_t(l->capacity));
      if (cap > INT32_MAX) return false;
      // A list inside the shared block of a copied state cannot be reallocated, as its pointer is
      // not the start of an allocation. It moves to a block of its own and its old place stays
      // unused until the shared block is freed.
      const bool own = l->ids != nullptr && !in_block(t, l->ids);
      // Room in the index comes first: once the new block exists, recording it can no longer fail,
      // so no block is left that free_lists cannot find.
      if (!own && !note_owned(t)) return false;
      void *q = own ? zlvsys_realloc(t->allocator, l->ids, size_t(cap) * 4)
                    : zlvsys_malloc(t->allocator, size_t(cap) * 4);
      if (q == nullptr) return false;
      if (!own) {
        if (l->size > 0) std::memcpy(q, l->ids, size_t(l->size) * 4);
        t->owned_lists[t->lists_owned++] = l - t->watch_lists;
      }
      l->ids = static_cast<int32_t *>(q);
      l->capacity = int32_t(cap);
    }
  }
  // Written only once there is room, so a failed link leaves the slot as unlink or the attaching
  // set it. mipconflict_examine relies on this to tell which watch was not linked.
  slot[c] = l->size;
  l->ids[l->size++] = c;
  ++t->lists_entries;
  ++l->live;
  return true;
}

inline void queue_clause(ConflictState *t, int32_t c) {
  // A nonzero mark means queued, or being applied right now by mipconflict_examine; either way the
  // clause is not pushed again.
  if (t->queue.marks[c] == 0) mipqueue_push(&t->queue, c);
}

// Queues the clauses that watch a literal of column j on the given side, through their first or
// second watch. The lists are only read here, so no entry moves during the walk.
void wake_side(ConflictState *t, int32_t j, bool down, DetClock *clock) {
  if (t->attached == 0) return;
  uint64_t work = 0;
  for (int kind = 1; kind <= 2; ++kind) {
    const ConflictWatchList *l = list_of(t, kind, j, down);
    for (int32_t k = l->size - 1; k >= 0; --k) {
      const int32_t c = l->ids[k];
      if (c >= 0) queue_clause(t, c);
    }
    work += uint64_t(l->live);
  }
  detclock_charge_costed(clock, work + 1);
}

// Runs over all clauses with a literal of column j on the given side, using the pool's static
// index and not the watches. The first hit queues a clause, a further hit while it waits raises
// its mark to 2.
void mark_row_clauses(ConflictState *t, const ConflictPool *rp, int32_t j, bool down, DetClock *clock) {
  if (rp == nullptr || t->rowq_marks == nullptr || j < 0 || j >= rp->ncols) return;
  const int64_t *starts = down ? rp->index_down_start : rp->index_up_start;
  if (starts == nullptr || rp->index_conflicts == nullptr) return;
  for (int64_t k = starts[j]; k < starts[j + 1]; ++k) {
    const int32_t c = rp->index_conflicts[k];
    // The index may name clauses beyond the size of the row queue; their marks would lie outside
    // the array.
    if (c < 0 || c >= t->rowqueue.size) continue;
    if (t->rowqueue.marks[c] == 0) {
      mipqueue_push(&t->rowqueue, c);
    } else {
      t->rowqueue.marks[c] = 2;
    }
  }
  detclock_charge_costed(clock, uint64_t(starts[j + 1] - starts[j]) + 1);
}

// Unlinks both watches and leaves the clause unwatched (-1), which is not the same as deleted
// (-2): an unwatched clause can be examined and get new watches.
void detach_one(const ConflictPool *p, ConflictState *t, int32_t c) {
  if (t->watch1[c] >= 0) unlink(t, 1, p, c, t->watch1[c]);
  if (t->watch2[c] >= 0) unlink(t, 2, p, c, t->watch2[c]);
  t->watch1[c] = -1;
  t->watch2[c] = -1;
}

// Frees the lists' own blocks, found through their index, and the shared
// one. The list array itself is not read: most of a copy's lists are
// empty, and their untouched pages then never get mapped.
void free_lists(Allocator *a, ConflictState *t) {
  for (int64_t k = 0; t->watch_lists != nullptr && k < t->lists_owned; ++k)
    zlvsys_free(a, &t->watch_lists[t->owned_lists[k]].ids);
  zlvsys_free(a, &t->owned_lists);
  zlvsys_free(a, &t->lists_block);
  t->lists_owned = 0;
  t->owned_capacity = 0;
}

void deletion_test(ConflictState *t, int32_t c, int64_t *n1, int64_t *n2) {
  if (t->uselessness == nullptr) return;
  // The limit is four times the average, held between 100 and 1000, and shrinks once more than
  // 1000 clauses are live. Example: an average of 500 gives 1000, and with 4000 live clauses 250.
  double thr = std::min(1000.0, std::max(100.0, 4.0 * t->usefulness_average));
  const int32_t live = t->attached - t->deleted;
  if (live > 1000) thr = thr * 1000.0 / live;
  if (t->uselessness[c] > thr) {
    // Only the count and the caller's new positions change here. mipconflict_examine then unlinks
    // the old watches and stores -2 in their place.
    t->deleted += 1;
    *n1 = -2;
    *n2 = -2;
  }
}

// Called when a clause propagates or is violated: its score enters the running average with weight
// 0.001 and starts again at zero. Example: average 500 and score 20 give 499.52.
void usefulness_update(ConflictState *t, int32_t c) {
  if (t->uselessness == nullptr) return;
  t->usefulness_average = 0.001 * t->uselessness[c] + 0.999 * t->usefulness_average;
  t->uselessness[c] = 0.0;
}

}  // namespace

namespace {

// fill_bounds: seen bounds at -1e75 / +1e75 (a copy writes its own).
int new_state(ZLVENV *env, ConflictState **out, int32_t ncols, int32_t capacity, int with_scores, int with_row_queue,
              bool fill_bounds) {
  *out = nullptr;
  if (ncols < 0 || capacity < 0) return 1003;
  Allocator *a = env->allocator;
  // Zeroed, so that after a failed allocation further down mipconflict_state_free meets null
  // pointers for what was not yet allocated.
  auto *t = static_cast<ConflictState *>(zlvsys_calloc(a, 1, sizeof(ConflictState)));
  if (t == nullptr) return 1001;
  t->allocator = a;
  t->ncols = ncols;
  t->capacity = capacity;
  t->last_violated = -1;
  t->usefulness_average = 500.0;
  // At least one element each, so that no request is for zero bytes and a null result means lack
  // of memory.
  const size_t nc = size_t(std::max(ncols, 1)), cc = size_t(std::max(capacity, 1));
  t->seen_lb = static_cast<double *>(zlvsys_malloc(a, nc * 8));
  t->seen_ub = static_cast<double *>(zlvsys_malloc(a, nc * 8));
  // Watches and slots are left unset here; mipconflict_state_attach_new fills them clause by
  // clause, and entries from attached on must not be read as watches.
  t->watch1 = static_cast<int64_t *>(zlvsys_malloc(a, cc * 8));
  t->watch2 = static_cast<int64_t *>(zlvsys_malloc(a, cc * 8));
  t->watch_lists = static_cast<ConflictWatchList *>(zlvsys_calloc(a, 4 * nc, sizeof(ConflictWatchList)));
  bool ok = t->seen_lb && t->seen_ub && t->watch1 && t->watch2 && t->watch_lists;
  int32_t **per[] = {&t->slot1, &t->slot2, &t->queue_marks, &t->queue_ring};
  for (int32_t **p : per) ok = ok && (*p = static_cast<int32_t *>(zlvsys_malloc(a, cc * 4))) != nullptr;
  if (ok && with_scores) ok = (t->uselessness = static_cast<double *>(zlvsys_calloc(a, cc, 8))) != nullptr;
  if (ok && with_row_queue) {
    t->rowq_marks = static_cast<int32_t *>(zlvsys_malloc(a, cc * 4));
    t->rowq_ring = static_cast<int32_t *>(zlvsys_malloc(a, cc * 4));
    ok = t->rowq_marks != nullptr && t->rowq_ring != nullptr;
  }
  if (!ok) {
    mipconflict_state_free(env, &t);
    return 1001;
  }
  for (int32_t j = 0; fill_bounds && j < ncols; ++j) {
    t->seen_lb[j] = -1e75;
    t->seen_ub[j] = 1e75;
  }
  mipqueue_init(&t->queue, capacity, t->queue_ring, t->queue_marks, detmt_env_clock(env));
  if (with_row_queue) {
    mipqueue_init(&t->rowqueue, capacity, t->rowq_ring, t->rowq_marks, detmt_env_clock(env));
  } else {
    mipqueue_reset(&t->rowqueue);
  }
  *out = t;
  return 0;
}

}  // namespace

int mipconflict_state_new(ZLVENV *env, ConflictState **out, int32_t ncols, int32_t capacity, int with_scores,
                          int with_row_queue) {
  return new_state(env, out, ncols, capacity, with_scores, with_row_queue, true);
}

int mipconflict_state_create(ZLVENV *env, ConflictState **state, int32_t ncols, int with_scores,
                             int with_row_queue) {
  // Starts with room for 50 clauses; attaching a larger pool grows the state through
  // mipconflict_state_reserve.
  return mipconflict_state_new(env, state, ncols, 50, with_scores, with_row_queue);
}

void mipconflict_state_free(ZLVENV *env, ConflictState **state) {
  if (state == nullptr || *state == nullptr) return;
  ConflictState *t = *state;
  Allocator *a = env->allocator;
  zlvsys_free(a, &t->seen_lb);
  zlvsys_free(a, &t->seen_ub);
  zlvsys_free(a, &t->watch1);
  zlvsys_free(a, &t->watch2);
  // Must come before the list array is freed, as the lists' own blocks are reached through it.
  free_lists(a, t);
  zlvsys_free(a, &t->watch_lists);
  for (int32_t **p : {&t->slot1, &t->slot2, &t->queue_marks, &t->queue_ring, &t->rowq_marks, &t->rowq_ring}) {
    zlvsys_free(a, p);
  }
  zlvsys_free(a, &t->uselessness);
  zlvsys_free(a, &t->disj_block);
  zlvsys_free(a, state);
}

int mipconflict_state_copy(ZLVENV *env, ConflictState **copy, const ConflictState *s) {
  // Scores and row queue exist in the copy exactly when the source has them. The seen bounds are
  // not filled, since the source's overwrite them below.
  int st = new_state(env, copy, s->ncols, s->capacity, s->uselessness != nullptr, s->rowq_marks != nullptr, false);
  if (st != 0) return st;
  ConflictState *t = *copy;
  t->attached = s->attached;
  t->deleted = s->deleted;
  t->seen_version = s->seen_version;
  t->last_violated = s->last_violated;
  const size_t nc = size_t(s->ncols), cc = size_t(s->capacity);
  std::memcpy(t->seen_lb, s->seen_lb, nc * 8);
  std::memcpy(t->seen_ub, s->seen_ub, nc * 8);
  std::memcpy(t->watch1, s->watch1, cc * 8);
  std::memcpy(t->watch2, s->watch2, cc * 8);
  // The lists' entries go into one block sized once, each list at its size
  // (as full as the source's, holes kept, so slots stay valid). Empty lists
  // are left as the zeroed allocation gave them, unwritten, and when every
  // list is empty the source's are not read either. A source without a
  // block of its own keeps every list that has entries in its index of
  // own-block lists, so only those are visited.
  const bool indexed = s->lists_block == nullptr;
  // With a shared block, entries may lie in it or in own blocks, so all four lists of each column
  // have to be visited.
  const size_t visit = indexed ? size_t(s->lists_owned) : 4 * nc;
  auto list_no = [&](size_t k) { return indexed ? size_t(s->owned_lists[k]) : k; };
  int64_t total = 0;
  for (size_t k = 0; s->lists_entries > 0 && k < visit; ++k) total += s->watch_lists[list_no(k)].size;
  if (total > 0) {
    t->lists_block = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(total) * 4));
    if (t->lists_block == nullptr) {
      mipconflict_state_free(env, copy);
      return 1001;
    }
    t->lists_block_len = total;
    t->lists_entries = total;
    int32_t *at = t->lists_block;
    for (size_t k = 0; k < visit; ++k) {
      const ConflictWatchList &from = s->watch_lists[list_no(k)];
      if (from.size == 0) continue;
      ConflictWatchList &to = t->watch_lists[list_no(k)];
      std::memcpy(at, from.ids, size_t(from.size) * 4);
      to.ids = at;
      // The capacity equals the size, so a list has no spare room: the next link into it squeezes
      // it or moves it out of the block. Example: lists of sizes 3 and 5 take entries 0 to 2 and 3
      // to 7 of a block of 8.
      to.size = to.capacity = from.size;
      to.live = from.live;
      at += from.size;
    }
  }
  std::memcpy(t->slot1, s->slot1, cc * 4);
  std::memcpy(t->slot2, s->slot2, cc * 4);
  std::memcpy(t->queue_marks, s->queue_marks, cc * 4);
  std::memcpy(t->queue_ring, s->queue_ring, cc * 4);
  if (s->uselessness != nullptr) std::memcpy(t->uselessness, s->uselessness, cc * 8);
  // The queues keep their contents: a clause marked as queued must be in
  // the queue, or nothing would ever examine it again.
  t->queue.head = s->queue.head;
  t->queue.count = s->queue.count;
  if (s->rowq_marks != nullptr) {
    std::memcpy(t->rowq_marks, s->rowq_marks, cc * 4);
    std::memcpy(t->rowq_ring, s->rowq_ring, cc * 4);
    t->rowqueue.head = s->rowqueue.head;
    t->rowqueue.count = s->rowqueue.count;
  }
  // The entries copied: seen bounds, watches, slots, queue storage, scores
  // and list entries.
  const uint64_t per_clause = 6 + (s->uselessness != nullptr ? 1 : 0) + (s->rowq_marks != nullptr ? 2 : 0);
  detmt_charge(env, 2 * uint64_t(nc) + per_clause * uint64_t(cc) + uint64_t(total));
  return 0;
}

// Makes room for n clauses, at least doubling so that repeated small additions stay cheap.
// Example: capacity 50 grows to 100 for n = 60 and to 300 for n = 300.
int mipconflict_state_reserve(ZLVENV *env, ConflictState *t, int32_t n) {
  if (t->capacity >= n) return 0;
  const int64_t cap = t->capacity < kCapLimit ? std::max<int64_t>(n, 2 * int64_t(t->capacity)) : n;
  const int32_t c = int32_t(std::min<int64_t>(cap, INT32_MAX));
  Allocator *a = env->allocator;
  int st = 0;
  auto grow = [&](auto **arr, size_t elem) {
    // After the first failure the remaining arrays are left alone. A failed reallocation keeps the
    // old block, so each array still holds at least the old capacity.
    if (st != 0) return;
    void *p = zlvsys_realloc(a, *arr, size_t(c) * elem);
    if (p == nullptr) {
      st = 1001;
      return;
    }
    *arr = static_cast<std::remove_reference_t<decltype(**arr)> *>(p);
  };
  grow(&t->watch1, 8);
  grow(&t->watch2, 8);
  grow(&t->slot1, 4);
  grow(&t->slot2, 4);
  grow(&t->queue_marks, 4);
  grow(&t->queue_ring, 4);
  if (t->uselessness != nullptr) grow(&t->uselessness, 8);
  if (t->rowq_marks != nullptr) {
    grow(&t->rowq_marks, 4);
    grow(&t->rowq_ring, 4);
  }
  // On failure the old capacity still holds for all arrays, but some may have moved already. The
  // queues are therefore bound to the current pointers in both cases.
  const int32_t size = st == 0 ? c : t->capacity;
  DetClock *clock = detmt_env_clock(env);
  // The entries the reallocations carried over.
  detclock_charge_costed(clock, uint64_t(t->capacity) * (6 + (t->uselessness != nullptr ? 1 : 0) +
                                                         (t->rowq_marks != nullptr ? 2 : 0)));
  mipqueue_rebind(&t->queue, size, t->queue_ring, t->queue_marks, clock);
  if (t->rowq_marks != nullptr) mipqueue_rebind(&t->rowqueue, size, t->rowq_ring, t->rowq_marks, clock);
  if (st == 0) t->capacity = c;
  return st;
}

int mipconflict_state_grow(ZLVENV *env, ConflictState *state, const ConflictPool *pool) {
  return mipconflict_state_reserve(env, state, pool->count);
}

// Forgets the clauses and adopts the pool's version. The lists keep their memory for reuse, and
// watches and slots need no clearing, because with attached at 0 the next attach rewrites them.
// The row queue and the seen bounds stay as they are.
void mipconflict_state_reset(ZLVENV *env, ConflictState *t, const ConflictPool *pool) {
  t->attached = 0;
  t->deleted = 0;
  t->last_violated = -1;
  t->seen_version = pool->version;
  DetClock *clock = detmt_env_clock(env);
  mipqueue_clear(&t->queue, clock);
  for (int64_t k = 0; k < 4 * int64_t(t->ncols); ++k) t->watch_lists[k].size = t->watch_lists[k].live = 0;
  t->lists_entries = 0;
  detclock_charge_costed(clock, 4 * uint64_t(t->ncols));
}

void mipconflict_state_delete(const ConflictPool *pool, ConflictState *t, int32_t c) {
  // The unlinking needs the old positions, so it comes before they are overwritten. The -2 then
  // makes mipconflict_examine return at once for this clause, which still counts as attached.
  detach_one(pool, t, c);
  t->watch1[c] = -2;
  t->watch2[c] = -2;
  ++t->deleted;
}

// Takes the clauses from the pool's sync_count on out of the lists, so that a later attach starts
// them afresh. It must run while the pool still holds their old columns and senses. Example: with
// attached 12 and sync_count 9, clauses 9 to 11 are detached and attached becomes 9.
void mipconflict_state_detach_unsynced(const ConflictPool *pool, ConflictState *t, DetClock *clock) {
  for (int32_t c = pool->sync_count; c < t->attached; ++c) detach_one(pool, t, c);
  detclock_charge_costed(clock, uint64_t(std::max(0, t->attached - pool->sync_count)) * 4);
  t->attached = std::min(t->attached, pool->sync_count);
  if (t->last_violated >= t->attached) t->last_violated = -1;
}

int mipconflict_state_attach_new(ZLVENV *env, ConflictState *t, const ConflictPool *pool) {
  if (t->attached >= pool->count) return 0;
  if (mipconflict_state_reserve(env, t, pool->count) != 0) return 1001;
  for (int32_t c = t->attached; c < pool->count; ++c) {
    // No watch is chosen here. Each new clause is queued unwatched, and its first examination
    // searches for its watches from the start of the clause.
    t->watch1[c] = t->watch2[c] = -1;
    t->slot1[c] = t->slot2[c] = -1;
    if (t->uselessness != nullptr) t->uselessness[c] = 0.0;
    queue_clause(t, c);
  }
  detmt_charge(env, uint64_t(pool->count - t->attached) * 4);
  t->attached = pool->count;
  return 0;
}

int32_t mipconflict_state_attached(const ConflictState *state) { return state->attached; }

int32_t mipconflict_state_ncols(const ConflictState *state) { return state->ncols; }

void mipconflict_state_snapshot(ConflictState *t, const double *lb, const double *ub, DetClock *clock) {
  std::memcpy(t->seen_lb, lb, size_t(t->ncols) * 8);
  std::memcpy(t->seen_ub, ub, size_t(t->ncols) * 8);
  detclock_charge_costed(clock, uint64_t(t->ncols) * 2);
}

void mipconflict_state_wake(ConflictState *t, int32_t column, char event, DetClock *clock) {
  if (column < 0 || column >= t->ncols) return;
  // A raised lower bound (L) can falsify down literals, a lowered upper bound up literals; the
  // clauses watching those may need another watch.
  wake_side(t, column, event == 'L', clock);
}

void mipconflict_state_on_tighten(ConflictState *t, const ConflictPool *row_pool, int32_t column, char event,
                                  DetClock *clock) {
  if (column < 0 || column >= t->ncols) return;
  wake_side(t, column, event == 'L', clock);
  // The opposite side from the wake-up: the row queue collects clauses with a literal that the
  // change moves towards true, such as an up literal under a raised lower bound.
  mark_row_clauses(t, row_pool, column, event == 'U', clock);
}

void mipconflict_state_on_relax(ConflictState *t, int32_t column, char event, DetClock *clock) {
  if (column < 0 || column >= t->ncols) return;
  // A loosened lower bound can make a true up literal open again. A clause that propagated may
  // have that literal as its single watch, so without this wake-up it would rest on a literal that
  // no longer satisfies it.
  wake_side(t, column, event != 'L', clock);
}

// Queues what the difference between the given bounds and the seen ones touches. The seen bounds
// are not updated here, which is the task of mipconflict_state_snapshot; until then a second call
// finds the same differences.
void mipconflict_state_compare(ZLVENV *env, ConflictState *t, const ConflictPool *row_pool, const double *lb,
                               const double *ub) {
  DetClock *clock = detmt_env_clock(env);
  for (int32_t j = 0; j < t->ncols; ++j) {
    if (lb[j] > t->seen_lb[j] + 1e-10) {
      mipconflict_state_on_tighten(t, row_pool, j, 'L', clock);
    } else if (lb[j] < t->seen_lb[j] - 1e-10) {
      mipconflict_state_on_relax(t, j, 'L', clock);
    }
    if (ub[j] < t->seen_ub[j] - 1e-10) {
      mipconflict_state_on_tighten(t, row_pool, j, 'U', clock);
    } else if (ub[j] > t->seen_ub[j] + 1e-10) {
      mipconflict_state_on_relax(t, j, 'U', clock);
    }
  }
  detclock_charge_costed(clock, uint64_t(t->ncols) * 2);
  // A violated clause has lost both watches, so no bound change can wake it through the lists.
  if (t->last_violated >= 0 && t->last_violated < t->attached) queue_clause(t, t->last_violated);
}

void mipconflict_state_clear_queue(ConflictState *t, DetClock *clock) { mipqueue_clear(&t->queue, clock); }

void mipconflict_state_clear_rowqueue(ConflictState *t, DetClock *clock) {
  if (t->rowq_marks != nullptr) mipqueue_clear(&t->rowqueue, clock);
}

void mipconflict_state_drop_rowqueue(ZLVENV *env, ConflictState *t) {
  // Null marks are how the other methods recognise a state without a row queue, so marking,
  // popping, copying and growing then skip it.
  zlvsys_free(env->allocator, &t->rowq_marks);
  zlvsys_free(env->allocator, &t->rowq_ring);
  mipqueue_reset(&t->rowqueue);
}

// Pops until a clause comes with its flag set and returns it, or -1 once the queue is empty.
// Clauses popped without the flag are dropped, not put back.
int32_t mipconflict_state_pop_flagged_row(ConflictState *t, DetClock *clock) {
  uint64_t work = 0;
  while (t->rowq_marks != nullptr && t->rowqueue.count > 0) {
    int32_t flag = 0;
    const int32_t c = mipqueue_pop_flagged(&t->rowqueue, &flag);
    ++work;
    if (flag) {
      detclock_charge_costed(clock, work);
      return c;
    }
  }
  detclock_charge_costed(clock, work);
  return -1;
}

// Examines one attached clause: replaces false watches, applies its last open literal or reports
// it violated, and relinks whatever changed. w1 and w2 are the old watch positions, n1 and n2 the
// new ones, with -1 for none and -2 for deleted.
void mipconflict_examine(const ConflictPool *pool, ConflictState *t, IndexQueue *events, int32_t c, double *lb,
                         double *ub, int *infeasible, int64_t *propagated, DetClock *clock) {
  *infeasible = 0;
  const int64_t w1 = t->watch1[c], w2 = t->watch2[c];
  if (w1 == -2) return;
  const int64_t b = pool->begins[c], e = pool->ends[c], len = e - b;
  detclock_charge_costed(clock, uint64_t(len) + 2);
  auto truth = [&](int64_t pos) {
    const int32_t j = pool->columns[pos];
    return literal_truth(pool->senses[pos], lit_value(pool, pos), lb[j], ub[j]);
  };
  int64_t n1 = w1, n2 = w2;
  // One true watch is enough and the watches stay. The score grows by a hundredth of what a fresh
  // search costs: 0.03 for a clause of 20 literals, against 3.0 below.
  if ((w1 >= 0 && truth(w1) == 1) || (w2 >= 0 && truth(w2) == 1)) {
    if (t->uselessness != nullptr) {
      t->uselessness[c] += 0.01 * (0.1 * double(len) + 1.0);
      deletion_test(t, c, &n1, &n2);
    }
  } else {
    if (n1 >= 0 && truth(n1) == -1) n1 = -1;
    if (n2 >= 0 && truth(n2) == -1) n2 = -1;
    // Both watches are open, so the clause can neither propagate nor be violated.
    if (n1 >= 0 && n2 >= 0) return;
    // The search goes round the clause from behind the later watch, so literals just found false
    // are not tried first again. Example: a clause at 10 to 14 with its later watch at 12 is read
    // as 13, 14, 10, 11, 12.
    int64_t start = std::max(w1, w2);
    start = start >= 0 ? start + 1 : b;
    bool satisfied = false;
    for (int64_t k = 0, pos = start; k < len; ++k, ++pos) {
      if (pos >= e) pos = b;
      // w1 and w2 need no second look: a false one was dropped just above and one still in use is
      // n1 or n2.
      if (pos == w1 || pos == w2 || pos == n1 || pos == n2) continue;
      const int tv = truth(pos);
      if (tv == 1) {
        if (n1 < 0) {
          n1 = pos;
        } else {
          n2 = pos;
        }
        satisfied = true;
        break;
      }
      if (tv == 0) {
        if (n1 < 0) {
          n1 = pos;
        } else {
          n2 = pos;
        }
        if (n1 >= 0 && n2 >= 0) break;
      }
    }
    if (satisfied) {
      if (t->uselessness != nullptr) {
        t->uselessness[c] += 0.1 * double(len) + 1.0;
        deletion_test(t, c, &n1, &n2);
      }
    } else if (n1 < 0 && n2 < 0) {
      *infeasible = 1;
      // With no literal left both watches become -1 and the clause leaves the lists. This field is
      // what brings it back into the queue later.
      t->last_violated = c;
      usefulness_update(t, c);
    } else if (n1 < 0 || n2 < 0) {
      const int64_t pos = n1 >= 0 ? n1 : n2;
      const int32_t u = pool->columns[pos];
      const char s = pool->senses[pos];
      const double v = lit_value(pool, pos);
      // Marked while its literal is applied, so its own wake-ups pass it over.
      t->queue.marks[c] = 1;
      int32_t ev = -1;
      double before = 0.0;
      if (s == '0' || s == 'L') {
        before = ub[u];
        ub[u] = s == '0' ? 0.0 : v;
        // The lowered upper bound can falsify up literals, so the up lists are woken, while the
        // row index is marked on the down side, as in mipconflict_state_on_tighten.
        wake_side(t, u, false, clock);
        mark_row_clauses(t, pool, u, true, clock);
        ev = u;
      } else if (s == '1' || s == 'G') {
        before = lb[u];
        lb[u] = s == '1' ? 1.0 : v;
        wake_side(t, u, true, clock);
        mark_row_clauses(t, pool, u, false, clock);
        // Upper bound events are numbered by column, lower bound events by ncols plus column: with
        // 100 columns, column 7 gives 7 and 107. The event queue needs room for twice the columns.
        ev = t->ncols + u;
      }
      if (ev >= 0 && events != nullptr && events->marks[ev] == 0) {
        // Stored only when the event is not yet queued, so further changes of the same bound keep
        // the value from before the first one.
        if (t->event_old != nullptr) t->event_old[ev] = before;
        mipqueue_push(events, ev);
      }
      if (propagated != nullptr) *propagated += 1;
      t->queue.marks[c] = 0;
      usefulness_update(t, c);
    }
  }
  // -1 counts as a position here: a single new watch of a clause whose
  // first watch was empty goes to the second watch.
  if (n1 == w2 || n2 == w1) std::swap(n1, n2);
  bool linked = true;
  if (n1 != w1) {
    // The old entry goes first, because both calls use the same slot of the clause.
    if (w1 >= 0) unlink(t, 1, pool, c, w1);
    if (n1 >= 0) linked = link(t, 1, pool, c, n1);
    t->watch1[c] = n1;
  }
  if (n2 != w2) {
    if (w2 >= 0) unlink(t, 2, pool, c, w2);
    if (n2 >= 0 && linked) linked = link(t, 2, pool, c, n2);
    t->watch2[c] = n2;
  }
  // Out of memory for a watch list: the clause leaves the state as a deleted
  // one (a learnt clause is redundant, so propagation stays sound).
  if (!linked) {
    // A slot still at -1 shows that this watch never got into its list, so it is cleared before
    // the deletion unlinks the other one.
    if (t->watch1[c] >= 0 && t->slot1[c] < 0) t->watch1[c] = -1;
    if (t->watch2[c] >= 0 && t->slot2[c] < 0) t->watch2[c] = -1;
    mipconflict_state_delete(pool, t, c);
  }
}

int mipconflict_propagate(ZLVENV *env, ConflictPool *pool, ConflictState *t, IndexQueue *events, double *lb,
                          double *ub, int *infeasible, int64_t *propagated) {
  int inf = 0;
  int64_t prop = 0;
  // The read lock is held for the whole run, since attaching and examining read the pool's arrays
  // throughout.
  mipconflict_pool_rdlock(env, pool);
  // Under another pool version the stored positions may no longer fit the clauses, so the state
  // starts over before new clauses are attached.
  if (t->seen_version != pool->version) mipconflict_state_reset(env, t, pool);
  DetClock *clock = detmt_env_clock(env);
  if (mipconflict_state_attach_new(env, t, pool) == 0) {
    if (t->last_violated >= 0) {
      queue_clause(t, t->last_violated);
      t->last_violated = -1;
    }
    // Stops at the first violated clause and leaves the rest queued for the next call. Clauses
    // woken by a propagated literal join the same queue, so without a violation the loop runs
    // until nothing is left to examine.
    while (t->queue.count > 0 && inf == 0) {
      const int32_t c = mipqueue_pop(&t->queue);
      mipconflict_examine(pool, t, events, c, lb, ub, &inf, &prop, clock);
    }
  }
  mipconflict_pool_rdunlock(pool);
  if (infeasible != nullptr) *infeasible = inf;
  if (propagated != nullptr) *propagated = prop;
  return inf;
}
