/*
 * Keeps the cuts of a search in pools and moves them from worker lists to LPs. Rows enter a slot
 * list, a merge puts them into the common list and names them by position in the active list, and
 * a flush adds the pending ones to the LP. A child without lists of its own uses those of an
 * ancestor, whose common list's lock also covers the active list. A deferred child stages rows and
 * joins the shared lists at a synchronisation, after which staged names must be rewritten as
 * common positions.
 */
#include "zelvo/mip/mipcpool.h"
#include "zelvo/runtime/lebytes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

// Locks up to three lists in rank order; the common list has the largest
// rank and so is always taken last.
struct HeldLocks {
  // The locks held, in the order they were taken; release goes through them backwards.
  CutList *list[3] = {nullptr, nullptr, nullptr};
  int n = 0;
  // Works on copies so that sorting leaves the caller's arrays alone, and each mode travels with
  // its list. Threads that name the same lists in different orders still lock them in rank order,
  // so they do not wait for each other in a circle.
  void take(ZLVENV *env, CutList *const *lists, const bool *write, int k) {
    CutList *l[3];
    bool w[3];
    for (int i = 0; i < k; ++i) {
      l[i] = lists[i];
      w[i] = write[i];
    }
    for (int i = 1; i < k; ++i)
      for (int j = i; j > 0 && l[j]->lock_rank < l[j - 1]->lock_rank; --j) {
        std::swap(l[j], l[j - 1]);
        std::swap(w[j], w[j - 1]);
      }
    for (int i = 0; i < k; ++i) {
      // With distinct ranks, sorting puts a list that was named twice next to itself, so comparing
      // with the last one taken is enough to lock it once.
      if (n > 0 && list[n - 1] == l[i]) continue;  // the callers never ask one list twice with mixed modes
      if (w[i])
        mipcpool_wrlock(env, l[i]);
      else
        mipcpool_rdlock(env, l[i]);
      list[n++] = l[i];
    }
  }
  void release() {
    for (int i = n - 1; i >= 0; --i) mipcpool_unlock(list[i]);
    n = 0;
  }
};

// Doubles the capacity, or goes straight to need when that is larger: from 50, a need of 51 gives
// 100 and a need of 130 gives 130. On failure the list keeps its old capacity and pointer.
int grow_index(ZLVENV *env, CutIndexList *l, int64_t need) {
  if (need <= l->capacity) return 0;
  int64_t nc = 2 * int64_t(l->capacity);
  if (nc < need) nc = need;
  // Counts and capacities are 32-bit, so a larger list is reported as lack of memory.
  if (nc > INT32_MAX) return 1001;
  auto *p = static_cast<int32_t *>(zlvsys_realloc(A(env), l->positions, sizeof(int32_t) * size_t(nc)));
  if (p == nullptr) return 1001;
  l->positions = p;
  l->capacity = int32_t(nc);
  return 0;
}

// A capacity below 1 is raised to 1, so a finished list always has a position array. The bound cut
// list is only referred to and is not freed with the index list.
int new_index(ZLVENV *env, int32_t capacity, const CutList *bound, CutIndexList **out) {
  *out = nullptr;
  auto *l = static_cast<CutIndexList *>(zlvsys_calloc(A(env), 1, sizeof(CutIndexList)));
  if (l == nullptr) return 1001;
  if (capacity < 1) capacity = 1;
  l->positions = static_cast<int32_t *>(zlvsys_malloc(A(env), sizeof(int32_t) * size_t(capacity)));
  if (l->positions == nullptr) {
    zlvsys_free(A(env), &l);
    return 1001;
  }
  l->capacity = capacity;
  l->cutlist = bound;
  *out = l;
  return 0;
}

// The row-log index: 32-bit keys (common positions), one slot per log entry.
using RowlogKey = decltype(HashEntry::key);
// The multiplication is unsigned, so it wraps instead of overflowing, and the remainder lies in
// 0..buckets-1. buckets must be positive.
int32_t rowlog_hash(void *, const void *key, int32_t buckets) {
  const uint32_t q = uint32_t(static_cast<const RowlogKey *>(key)->i32);
  return int32_t((q * 2654435761u) % uint32_t(buckets));
}
int32_t rowlog_equal(void *, const void *probe, const void *stored) {
  return static_cast<const RowlogKey *>(probe)->i32 == static_cast<const RowlogKey *>(stored)->i32;
}

// The index is emptied together with the flag, so a later lookup finds nothing rather than an
// entry that no longer fits the LP.
void rowlog_off(CutPool *p) {
  p->rowlog_valid = 0;
  hash_truncate(p->rowlog_index, 0);
}

// Notes log entry k under common position q (nothing for a staged or
// unknown identity): the index keeps the first entry of each position.
int rowlog_note(ZLVENV *env, CutPool *p, int32_t k, int32_t q) {
  if (q < 0) return 0;
  const int32_t at = hash_find_int(p->rowlog_index, q);
  // With position 7 indexed at entry 5, noting it at entry 9 changes nothing, while noting it at
  // entry 2 replaces the old entry.
  if (at >= 0 && at <= k) return 0;
  if (at >= 0) hash_delete(p->rowlog_index, at);
  return hash_insert_int(A(env), p->rowlog_index, q, k);
}

// Rewrites the log's staged identities by the pool's last staged merge and
// notes the common positions they became.
void rowlog_install(ZLVENV *env, CutPool *p) {
  CutIndexList *log = p->rowlog;
  const CutIndexList *m = p->staged_map;
  for (int32_t e = 0; e < log->count; ++e) {
    const int32_t k = mipcpool_stagedindex(log->positions[e]);
    // Entries that are not staged names, such as those rewritten at an earlier merge, are left as
    // they are.
    if (k < 0) continue;
    // A staged row that got no common position becomes -1 rather than being removed, so the log
    // keeps its length and order.
    const int32_t q = m != nullptr && k < m->count ? m->positions[k] : -1;
    log->positions[e] = q;
    // Without room for the index the log cannot be read back.
    if (p->rowlog_valid && rowlog_note(env, p, e, q) != 0) rowlog_off(p);
  }
}

// Copes with half-built slots: each array is tested, and the lists inside start out null. A
// negative slot count simply skips the loop.
void free_slots(ZLVENV *env, CutPool *p) {
  for (int32_t s = 0; s < p->nslots; ++s) {
    if (p->newcuts != nullptr) mipcpool_freecutlist(env, &p->newcuts[s]);
    if (p->pending != nullptr) mipcpool_freecutlist(env, &p->pending[s]);
    if (p->slotidx != nullptr) mipcpool_indexlist_free(env, &p->slotidx[s]);
  }
  zlvsys_free(A(env), &p->newcuts);
  zlvsys_free(A(env), &p->pending);
  zlvsys_free(A(env), &p->slotidx);
  p->nslots = 0;
}

// Grows like grow_index, except that a new snapshot has no array yet and so allocates instead of
// reallocating.
int grow_snapshot(ZLVENV *env, CutSnapshot *s, int32_t need) {
  if (need <= s->capacity) return 0;
  int64_t nc = 2 * int64_t(s->capacity);
  if (nc < need) nc = need;
  if (nc > INT32_MAX) return 1001;
  const size_t bytes = sizeof(CutRecord *) * size_t(nc);
  auto *r = static_cast<CutRecord **>(s->records != nullptr ? zlvsys_realloc(A(env), s->records, bytes)
                                                             : zlvsys_malloc(A(env), bytes));
  if (r == nullptr) return 1001;
  s->records = r;
  s->capacity = int32_t(nc);
  return 0;
}

// Entries start..len-1 of the snapshot become the common rows behind the
// entries of idx; the caller holds the common list's lock.
int fill_snapshot(ZLVENV *env, CutSnapshot *s, const CutList *common, const CutIndexList *idx,
                  int32_t start) {
  // Room is made for the whole index list, not just the new part, because entry e of the snapshot
  // belongs to entry e of idx.
  const int32_t len = idx->count;
  if (start < 0) return 1200;
  int st = grow_snapshot(env, s, len);
  if (st != 0) return st;
  for (int32_t e = start; e < len; ++e) {
    const int32_t p = idx->positions[e];
    // An out-of-range position leaves count as it was, so entries written before the failure do
    // not become visible.
    if (common == nullptr || p < 0 || p >= common->count) return 1200;
    // Only the record pointer is copied; the row itself still belongs to the common list.
    s->records[e] = common->rows[p];
  }
  s->count = len;
  return 0;
}

// Without a parent the pool owns its common and active lists. With one, share takes over the
// parent's pointers, snap copies record pointers into a snapshot, and with neither the lists are
// found by climbing through parent. share wins when both are given.
int make_pool(ZLVENV *env, int32_t size_value, int32_t mode, CutPool *parent, int share, int snap,
              CutPool **out) {
  *out = nullptr;
  // Zeroed memory leaves the pointers null and owns_common at 0, so a failure in a later step can
  // be handed to mipcpool_freepool.
  auto *p = static_cast<CutPool *>(zlvsys_calloc(A(env), 1, sizeof(CutPool)));
  if (p == nullptr) return 1001;
  p->size_value = size_value;
  p->mode = mode;
  int st = 0;
  if (parent == nullptr) {
    // cmode governs the common list, p->mode the slot lists. A request for exact matching moves to
    // the common list alone and leaves the slots unchecked. A request for none still gets scaled
    // matching in the common list, unless several threads are wanted and the parallel mode is not
    // -1.
    int32_t cmode = kCutDupScaled;
    if (mode == kCutDupExact) {
      cmode = kCutDupExact;
      p->mode = kCutDupNone;
    } else if (mode == kCutDupNone) {
      const bool several = par_threads_wanted(env) != 1 &&
                           zlvparams_int_or(env, ZLV_PARAM_PARALLELMODE, 0) != -1;
      cmode = several ? kCutDupNone : kCutDupScaled;
    }
    p->owns_common = 1;
    st = mipcpool_newcutlist(env, 50, 500, cmode, 1, nullptr, &p->common);
    if (st == 0) {
      p->common->lock_rank = kCutListRankLast;
      st = new_index(env, 50, p->common, &p->active);
    }
  } else {
    p->parent = parent;
    // Borrowed pointers: owns_common stays 0, so freeing this child leaves both lists to their
    // owner.
    if (share) {
      p->common = parent->common;
      p->active = parent->active;
    } else if (snap) {
      p->snapshot = static_cast<CutSnapshot *>(zlvsys_calloc(A(env), 1, sizeof(CutSnapshot)));
      if (p->snapshot == nullptr) st = 1001;
      const CutIndexList *pa = parent->active != nullptr ? parent->active : mipcpool_parentactivelist(parent);
      const int32_t len = pa != nullptr ? pa->count : 0;
      // At least one entry is reserved, so an empty active list still yields a record array.
      if (st == 0) st = grow_snapshot(env, p->snapshot, len > 1 ? len : 1);
      if (st == 0 && pa != nullptr) {
        CutList *common = mipcpool_commonlist(parent);
        mipcpool_rdlock(env, common);
        st = fill_snapshot(env, p->snapshot, common, pa, 0);
        mipcpool_unlock(common);
      }
    }
  }
  // The slots come last because their index lists are bound to the common list, which is found
  // through the fields set above.
  if (st == 0) st = mipcpool_setslots(env, p, 1);
  if (st != 0) {
    mipcpool_freepool(env, &p);
    return st;
  }
  *out = p;
  return 0;
}

// Whether an active-list entry below count holds position p.
bool active_prefix_has(const CutIndexList *active, int32_t count, int32_t p) {
  // The mark can exceed the present length, for instance after the list was cleared, so the scan
  // is cut to what exists.
  if (count > active->count) count = active->count;
  for (int32_t e = 0; e < count; ++e)
    if (active->positions[e] == p) return true;
  return false;
}

// A deferred pool's merge: the live rows of list at first..last-1 go to the
// staged list and, when new there, to the pending list for the worker's
// own LP. Only the common list as it stood at the last
// synchronisation is consulted (a row active there is in the LP already),
// so the outcome does not depend on what other workers merged since.
// The common position of r when the common list had made it active by the
// pool's last synchronisation, else -1. The caller holds the common list's
// read lock.
int32_t active_at_sync(const CutPool *pool, CutList *common, const CutIndexList *active, CutRecord *r) {
  // A list without a duplicate table cannot be searched, and a row of sense 'G' is not looked up;
  // both count as not active.
  if (common->dup == nullptr || r->sense == 'G') return -1;
  const int32_t p = hash_find(common->dup, r);
  // Both marks must hold. With staged_common 10 and staged_active 4, a row found at position 12
  // gives -1 even if it is active by now, and so does one at position 6 that is missing from the
  // first four active entries.
  return p >= 0 && p < pool->staged_common && active_prefix_has(active, pool->staged_active, p) ? p : -1;
}

// Walks the live rows of list at first..last-1 for a deferred pool's merge
// under the common list's read lock: visit(r, p, &stop) gets each row with
// its common position when the common list had made it active by the last
// synchronisation (else -1) and returns a status; a nonzero status or stop
// ends the walk. With clear and a clean walk the list's rows are released.
template <class Visit>
int stage_walk(ZLVENV *env, CutPool *pool, CutList *list, int32_t first, int32_t last, int clear, Visit visit) {
  if (list == nullptr || mipcpool_liverows(list) == 0) return 0;
  CutList *common = mipcpool_commonlist(pool);
  const CutIndexList *active = pool->active != nullptr ? pool->active : mipcpool_parentactivelist(pool);
  if (common == nullptr || active == nullptr) return 0;
  // Callers pass INT32_MAX to mean up to the end of the list.
  if (last > list->count) last = list->count;
  int st = 0;
  bool stop = false;
  // A read lock is enough, because the visitors write only to the pool's own lists and counters.
  mipcpool_rdlock(env, common);
  for (int32_t i = first < 0 ? 0 : first; i < last && st == 0 && !stop; ++i) {
    CutRecord *r = list->rows[i];
    // A negative level marks a row that is no longer live.
    if (r == nullptr || r->level < 0) continue;
    st = visit(r, active_at_sync(pool, common, active, r), &stop);
  }
  mipcpool_unlock(common);
  if (st == 0 && clear && list->count > 0) mipcpool_clearheld(list);
  return st;
}

int stage_core(ZLVENV *env, CutPool *pool, CutList *list, int flag, int32_t first, int32_t last, int clear,
               CutList *pending, CutIndexList *slotidx) {
  return stage_walk(env, pool, list, first, last, clear, [&](CutRecord *r, int32_t p, bool *) {
    if (p >= 0) return 0;
    int dup = 0;
    int32_t sp = -1;
    int st = mipcpool_insertcut(env, pool->staged, r, &dup, &sp);
    // A duplicate was staged before and has already been counted, so it must not be counted or
    // made pending again.
    if (st != 0 || dup || sp < 0) return st;
    // The row is counted at staging. merge_staged takes the count back if another worker has made
    // the same row active by then.
    mipcpool_addtypecount(pool, r->type, 1, flag);
    if (pending == nullptr || slotidx == nullptr) return 0;
    // Named by its staged position; the flush names the row by the common
    // position it will most likely take.
    st = mipcpool_insertcut(env, pending, pool->staged->rows[sp], nullptr, nullptr);
    // The pending row and its name must be added together, since the flush matches row i with
    // entry i of the index list.
    if (st == 0) st = mipcpool_indexlist_append(env, slotidx, mipcpool_stagedposition(sp));
    return st;
  });
}

// A merge into a pool that stages positions: the live rows of list at
// first..last-1 go to the staged list, and positions (when given) receives
// one entry per row: the common position of a row the common list had made
// active by the last synchronisation, otherwise the row's staged position.
// As with merge_core, a row that insertion leaves without a position ends
// the walk.
int stage_positioned(ZLVENV *env, CutPool *pool, CutList *list, int flag, int32_t first, int32_t last, int clear,
                     CutIndexList *positions) {
  return stage_walk(env, pool, list, first, last, clear, [&](CutRecord *r, int32_t p, bool *stop) {
    if (p >= 0) return positions != nullptr ? mipcpool_indexlist_append(env, positions, p) : 0;
    // Room for the row's installed position first, so that the
    // installation allocates nothing of its own.
    int st = grow_index(env, pool->staged_at, int64_t(pool->staged->count) + 1);
    int dup = 0;
    int32_t sp = -1;
    if (st == 0) st = mipcpool_insertcut(env, pool->staged, r, &dup, &sp);
    if (st != 0 || sp < 0) {
      *stop = true;
      return st;
    }
    // staged_at runs parallel to the staged list, and -1 means not installed yet, which is what
    // mipcpool_installstaged tests. A duplicate keeps the entry and the count it got the first
    // time.
    if (!dup) {
      pool->staged_at->positions[sp] = -1;
      pool->staged_at->count = pool->staged->count;
      mipcpool_addtypecount(pool, r->type, 1, flag);
    }
    // A repeated row gets the same staged name again, so the caller still receives an entry for
    // it.
    return positions != nullptr ? mipcpool_indexlist_append(env, positions, mipcpool_stagedposition(sp)) : 0;
  });
}

// Merges the live rows of list at positions first..last-1 into the pool's
// common list, then passes active rows to the pending list. The caller
// holds no lock.
int merge_core(ZLVENV *env, CutPool *pool, CutList *list, int flag, int32_t first, int32_t last,
               int clear, CutIndexList *positions, int32_t *active_pos, CutList *pending,
               CutIndexList *slotidx) {
  // A pool that stages positions can name rows before they are common, so it stages in either
  // case. A plain deferred pool can stage only if no positions are asked for; otherwise the rows
  // go into the common list at once.
  if (pool->staged != nullptr && pool->stage_positioned)
    return stage_positioned(env, pool, list, flag, first, last, clear, positions);
  // Without position staging, rows whose common positions are asked for
  // cannot wait for the team's synchronisation.
  if (pool->staged != nullptr && positions == nullptr)
    return stage_core(env, pool, list, flag, first, last, clear, pending, slotidx);
  CutList *common = mipcpool_commonlist(pool);
  CutIndexList *active = pool->active != nullptr ? pool->active : mipcpool_parentactivelist(pool);
  if (common == nullptr || active == nullptr) return 0;
  int st = 0;
  // One write lock covers both the insertions and the walk to the pending list, so the active list
  // cannot change between the two.
  mipcpool_wrlock(env, common);
  if (list != nullptr && mipcpool_liverows(list) > 0) {
    if (last > list->count) last = list->count;
    for (int32_t i = first < 0 ? 0 : first; i < last && st == 0; ++i) {
      CutRecord *r = list->rows[i];
      if (r == nullptr || r->level < 0) continue;
      int dup = 0;
      int32_t p = -1;
      st = mipcpool_insertcut(env, common, r, &dup, &p);
      if (st != 0 || p < 0) break;
      if (positions != nullptr) {
        st = mipcpool_indexlist_append(env, positions, p);
        if (st != 0) break;
      }
      // A known row that is already active needs nothing more. One that is known but not active is
      // made active again and counted.
      if (dup && mipcpool_indexlist_contains(active, p)) continue;
      st = mipcpool_indexlist_append(env, active, p);
      if (st != 0) break;
      // For a duplicate the type comes from the record the common list holds, which may differ
      // from that of the offered row.
      const int type = dup ? common->rows[p]->type : r->type;
      mipcpool_addtypecount(pool, type, 1, flag);
    }
    if (st == 0 && clear && list->count > 0) mipcpool_clearheld(list);
  }
  // active_pos says how far the LP has taken up the active list. If it is 3 and the list now has 5
  // entries, entries 3 and 4 become pending and the mark moves to 5. These can include rows merged
  // by other workers.
  if (st == 0 && active_pos != nullptr && pending != nullptr && slotidx != nullptr) {
    const int32_t len = active->count;
    for (int32_t e = *active_pos < 0 ? 0 : *active_pos; e < len && st == 0; ++e) {
      const int32_t p = active->positions[e];
      if (p < 0 || p >= common->count) {
        st = 1200;
        break;
      }
      CutRecord *r = common->rows[p];
      if (r == nullptr) continue;
      st = mipcpool_insertcut(env, pending, r, nullptr, nullptr);
      if (st == 0) st = mipcpool_indexlist_append(env, slotidx, p);
    }
    // The mark moves only when the whole tail was passed on; after a failure it still points at
    // the old place.
    if (st == 0) *active_pos = len;
  }
  mipcpool_unlock(common);
  return st;
}

}  // namespace

// ---- Pools --------------------------------------------------------------------

int mipcpool_newpool(ZLVENV *env, int32_t size_value, int32_t mode, CutPool **out) {
  return make_pool(env, size_value, mode, nullptr, 0, 0, out);
}

int mipcpool_newchildpool(ZLVENV *env, int32_t size_value, int32_t mode, CutPool *parent, int share,
                          int snapshot, CutPool **out) {
  return make_pool(env, size_value, mode, parent, share, snapshot, out);
}

// A dependent clone is a child of src and needs src to stay alive. An independent one is a new
// root with its own common list, filled from the rows of src.
int mipcpool_clonepool(ZLVENV *env, CutPool *src, int independent, int share, int snapshot,
                       CutPool **out) {
  *out = nullptr;
  if (src == nullptr) return 1004;
  CutPool *p = nullptr;
  int st = 0;
  if (!independent) {
    st = make_pool(env, src->size_value, src->mode, src, share, snapshot, &p);
  } else {
    st = make_pool(env, src->size_value, src->mode, nullptr, 0, 0, &p);
    CutList *common = mipcpool_commonlist(src);
    const CutIndexList *active = src->active != nullptr ? src->active : mipcpool_parentactivelist(src);
    if (st == 0 && common != nullptr) {
      // Translates common positions of src into positions of the clone, because insertion into the
      // new list need not give a row its old number.
      int32_t *map = static_cast<int32_t *>(zlvsys_malloc(A(env), sizeof(int32_t) * size_t(common->count + 1)));
      if (map == nullptr) st = 1001;
      mipcpool_rdlock(env, common);
      for (int32_t i = 0; i < common->count && st == 0; ++i) {
        // -1 stands until insertion reports a place. A row that gets none is then left out of the
        // clone's active list below.
        map[i] = -1;
        st = mipcpool_insertcut(env, p->common, common->rows[i], nullptr, &map[i]);
      }
      for (int32_t e = 0; st == 0 && active != nullptr && e < active->count; ++e) {
        const int32_t q = active->positions[e];
        if (q < 0 || q >= common->count) {
          st = 1200;
        } else if (map[q] >= 0) {
          st = mipcpool_indexlist_append(env, p->active, map[q]);
        }
      }
      mipcpool_unlock(common);
      zlvsys_free(A(env), &map);
    }
  }
  if (st != 0) {
    mipcpool_freepool(env, &p);
    return st;
  }
  // The rows were inserted directly, without passing mipcpool_addtypecount, so the counters are
  // taken over from src as a whole.
  std::memcpy(p->type_counts, src->type_counts, sizeof(p->type_counts));
  p->flagged = src->flagged;
  *out = p;
  return 0;
}

// Children hold plain pointers to their parent and may share its lists, so a parent has to be
// freed after its children.
void mipcpool_freepool(ZLVENV *env, CutPool **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  CutPool *p = *pp;
  free_slots(env, p);
  if (p->snapshot != nullptr) {
    zlvsys_free(A(env), &p->snapshot->records);
    zlvsys_free(A(env), &p->snapshot);
  }
  mipcpool_freecutlist(env, &p->staged);
  mipcpool_indexlist_free(env, &p->staged_at);
  mipcpool_indexlist_free(env, &p->rowlog);
  hash_free(A(env), &p->rowlog_index);
  mipcpool_indexlist_free(env, &p->staged_map);
  // Only a root frees these two; a sharing child holds the same pointers.
  if (p->owns_common) {
    mipcpool_indexlist_free(env, &p->active);
    mipcpool_freecutlist(env, &p->common);
  }
  zlvsys_free(A(env), pp);
}

// Throws away the old slots with their rows before making new ones. A negative n is stored as it
// is and leaves the pool without slots, and each slot test then fails against it.
int mipcpool_setslots(ZLVENV *env, CutPool *p, int32_t n) {
  if (p == nullptr) return 1004;
  free_slots(env, p);
  if (n < 0) {
    p->nslots = n;
    return 0;
  }
  // At least one element is requested, so a null array means lack of memory even when n is 0.
  const size_t k = size_t(n > 0 ? n : 1);
  p->newcuts = static_cast<CutList **>(zlvsys_calloc(A(env), k, sizeof(CutList *)));
  p->pending = static_cast<CutList **>(zlvsys_calloc(A(env), k, sizeof(CutList *)));
  p->slotidx = static_cast<CutIndexList **>(zlvsys_calloc(A(env), k, sizeof(CutIndexList *)));
  // Set before the lists are built, so that free_slots walks the whole range after a failure and
  // meets null where nothing was built.
  p->nslots = n;
  if (p->newcuts == nullptr || p->pending == nullptr || p->slotidx == nullptr) {
    free_slots(env, p);
    return 1001;
  }
  const CutList *bound = mipcpool_commonlist(p);
  for (int32_t s = 0; s < n; ++s) {
    int st = mipcpool_newcutlist(env, 50, 500, p->mode, 0, nullptr, &p->newcuts[s]);
    // The pending list does not look for duplicates: each insertion must add a row, or the list
    // would fall out of step with slotidx.
    if (st == 0) st = mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &p->pending[s]);
    if (st == 0) st = new_index(env, 50, bound, &p->slotidx[s]);
    if (st != 0) {
      free_slots(env, p);
      return st;
    }
  }
  return 0;
}

// Empties only a common list held by this pool itself. A child that reaches one through its parent
// leaves the rows alone but still has its position reset.
void mipcpool_clearcommon(ZLVENV *env, CutPool *p, int32_t *position) {
  if (p == nullptr) return;
  if (p->common != nullptr) {
    mipcpool_wrlock(env, p->common);
    mipcpool_clearheld(p->common);
    // The positions name rows that were just released, so the active list has to be emptied under
    // the same lock.
    if (p->active != nullptr) p->active->count = 0;
    mipcpool_unlock(p->common);
  }
  if (position != nullptr) *position = 0;
}

void mipcpool_clearslot(ZLVENV *env, CutPool *p, int32_t slot) {
  if (p == nullptr || slot < 0 || slot >= p->nslots) return;
  mipcpool_clearcutlist(env, p->newcuts[slot]);
}

// ---- Adding to a slot -----------------------------------------------------------

int mipcpool_addpoolcut(ZLVENV *env, CutPool *p, int32_t slot, int type, int32_t level, int32_t nnz,
                        char sense, double rhs, double maxdyn, int32_t *ind, double *val, int *dup,
                        int32_t *pos, int *rejected) {
  if (p == nullptr || slot < 0 || slot >= p->nslots) return 1004;
  return mipcpool_addcut(env, p->newcuts[slot], type, level, nnz, sense, rhs, maxdyn, ind, val, dup, pos,
                         rejected);
}

int mipcpool_locatepoolcut(ZLVENV *env, CutPool *p, int32_t slot, const CutRecord *r, int *dup,
                           int32_t *pos) {
  if (p == nullptr || slot < 0 || slot >= p->nslots) return 1004;
  return mipcpool_locatecut(env, p->newcuts[slot], r, dup, pos);
}

int mipcpool_addlisttoslot(ZLVENV *env, CutPool *p, int32_t slot, CutList *list, int32_t *rows_out,
                           int64_t *nz_out) {
  if (rows_out != nullptr) *rows_out = 0;
  if (nz_out != nullptr) *nz_out = 0;
  if (p == nullptr || slot < 0 || slot >= p->nslots) return 1004;
  if (list == nullptr) return 0;
  CutList *t = p->newcuts[slot];
  int32_t rows = 0;
  int64_t nz = 0;
  int st = 0;
  // The lock is taken on the receiving slot only; the caller must see to it that list does not
  // change meanwhile.
  mipcpool_wrlock(env, t);
  for (int32_t i = 0; i < list->count && st == 0; ++i) {
    CutRecord *r = list->rows[i];
    if (r == nullptr || r->level < 0) continue;
    int dup = 0;
    int32_t pos = -1;
    st = mipcpool_insertcut(env, t, r, &dup, &pos);
    // Only rows new to the slot are counted. After a failure the totals still tell how many were
    // added before it.
    if (st == 0 && !dup && pos >= 0) {
      ++rows;
      nz += r->nnz;
    }
  }
  mipcpool_unlock(t);
  if (rows_out != nullptr) *rows_out = rows;
  if (nz_out != nullptr) *nz_out = nz;
  return st;
}

// ---- Merging ------------------------------------------------------------------

int mipcpool_mergeslot(ZLVENV *env, CutPool *p, int32_t slot, int flag, int32_t *active_pos,
                       CutIndexList *positions) {
  // A null pool means there is nothing to merge, whereas a slot out of range is an error.
  if (p == nullptr) return 0;
  if (slot < 0 || slot >= p->nslots) return 1200;
  // Offers the slot's whole list and empties it after a merge without error.
  return merge_core(env, p, p->newcuts[slot], flag, 0, INT32_MAX, 1, positions, active_pos,
                    p->pending[slot], p->slotidx[slot]);
}

int mipcpool_mergelist(ZLVENV *env, CutPool *p, CutList *list, int flag, int32_t start, int32_t end,
                       int clear, CutIndexList *positions, int32_t *active_pos, CutList *pending,
                       CutIndexList *slotidx) {
  if (p == nullptr) return 0;
  const int32_t live = mipcpool_liverows(list);
  return merge_core(env, p, list, flag, start, end < live ? end : live, clear, positions, active_pos,
                    pending, slotidx);
}

// Makes a child deferred, or moves the marks of one that is deferred already; rows staged earlier
// stay staged.
int mipcpool_setdeferred(ZLVENV *env, CutPool *p, int32_t active_pos) {
  if (p == nullptr) return 1004;
  // Deferral needs a common list that belongs to another pool, so a root is refused.
  if (p->parent == nullptr || p->owns_common) return 1003;
  CutList *common = mipcpool_commonlist(p);
  if (common == nullptr) return 0;
  if (p->staged == nullptr) {
    const int st = mipcpool_newcutlist(env, 50, 500, common->mode == kCutDupNone ? kCutDupNone : kCutDupScaled,
                                       0, nullptr, &p->staged);
    if (st != 0) return st;
  }
  // The count is read under the lock because other workers may be inserting. Rows at or beyond
  // this mark are later treated as unknown to this worker.
  mipcpool_rdlock(env, common);
  p->staged_common = common->count;
  mipcpool_unlock(common);
  p->staged_active = active_pos < 0 ? 0 : active_pos;
  return 0;
}

namespace {

// A deferred child's staged rows into the common list, then the active
// rows its LP lacks into slot 0's pending list.
int merge_staged(ZLVENV *env, CutPool *p, int32_t *active_pos) {
  CutList *common = mipcpool_commonlist(p);
  CutIndexList *active = p->active != nullptr ? p->active : mipcpool_parentactivelist(p);
  if (common == nullptr || active == nullptr || p->nslots < 1) return 0;
  CutList *staged = p->staged;
  // Common positions of the rows this worker staged: its LP holds them.
  const int32_t k = staged->count;
  // Holds at most one position per staged row, with one element reserved when nothing is staged.
  auto *own = static_cast<int32_t *>(zlvsys_malloc(A(env), sizeof(int32_t) * size_t(k > 0 ? k : 1)));
  if (own == nullptr) return 1001;
  int32_t nown = 0;
  int st = 0;
  // Where each staged row went, for the identities of the LP rows.
  CutIndexList *smap = p->staged_map;
  if (smap != nullptr) {
    smap->count = 0;
    st = grow_index(env, smap, k);
    if (st == 0) {
      // Rows that are dead or never reached keep -1, so a failure halfway leaves no entry
      // undefined.
      for (int32_t i = 0; i < k; ++i) smap->positions[i] = -1;
      smap->count = k;
    }
  }
  if (st != 0) {
    zlvsys_free(A(env), &own);
    return st;
  }
  // Held from the first insertion until the marks are set, so they describe exactly the state this
  // worker has seen.
  mipcpool_wrlock(env, common);
  for (int32_t i = 0; i < k && st == 0; ++i) {
    CutRecord *r = staged->rows[i];
    if (r == nullptr || r->level < 0) continue;
    int dup = 0;
    int32_t q = -1;
    st = mipcpool_insertcut(env, common, r, &dup, &q);
    if (st != 0 || q < 0) continue;
    own[nown++] = q;
    if (smap != nullptr) smap->positions[i] = q;
    if (dup && mipcpool_indexlist_contains(active, q)) {
      // Another worker's synchronisation made the row active since this
      // worker staged it: the row counts there, not here a second time.
      mipcpool_addtypecount(p, r->type, -1, 0);
      continue;
    }
    st = mipcpool_indexlist_append(env, active, q);
  }
  // Sorted for the binary search below. The order of the positions has no other use.
  std::sort(own, own + nown);
  const int32_t len = active->count;
  // Without a mark the walk starts at the end, so nothing becomes pending.
  const int32_t from = active_pos == nullptr ? len : *active_pos < 0 ? 0 : *active_pos;
  for (int32_t e = from; e < len && st == 0; ++e) {
    const int32_t q = active->positions[e];
    if (q < 0 || q >= common->count) {
      st = 1200;
      break;
    }
    CutRecord *r = common->rows[q];
    // Rows this worker staged are left out because its LP has them. If its staged rows became 7
    // and 9 and the unseen active entries are 6, 7 and 9, only 6 becomes pending.
    if (r == nullptr || std::binary_search(own, own + nown, q)) continue;
    st = mipcpool_insertcut(env, p->pending[0], r, nullptr, nullptr);
    if (st == 0) st = mipcpool_indexlist_append(env, p->slotidx[0], q);
  }
  // Both marks move together and only on success, while the common list is still locked.
  if (st == 0) {
    p->staged_common = common->count;
    p->staged_active = len;
    if (active_pos != nullptr) *active_pos = len;
  }
  mipcpool_unlock(common);
  zlvsys_free(A(env), &own);
  // Has to happen at this merge: the staged numbers are used again for the next batch, and the
  // next merge overwrites the map.
  if (p->rowlog != nullptr) rowlog_install(env, p);
  // After a failure the rows stay staged.
  if (st == 0) mipcpool_clearheld(staged);
  return st;
}

}  // namespace

// Defers a pool that also gives out positions for staged rows. The active list's present length
// becomes the mark, so its entries count as known to the worker.
int mipcpool_setdeferredpositions(ZLVENV *env, CutPool *p) {
  if (p == nullptr) return 1004;
  const CutIndexList *active = p->active != nullptr ? p->active : mipcpool_parentactivelist(p);
  int32_t len = 0;
  if (CutList *common = mipcpool_commonlist(p); common != nullptr && active != nullptr) {
    mipcpool_rdlock(env, common);
    len = active->count;
    mipcpool_unlock(common);
  }
  int st = mipcpool_setdeferred(env, p, len);
  // Without a common list mipcpool_setdeferred succeeds but makes no staged list, hence the tests
  // on staged here and below. The list is bound to no cut list, as it only holds installed
  // positions.
  if (st == 0 && p->staged != nullptr && p->staged_at == nullptr) st = new_index(env, 50, nullptr, &p->staged_at);
  if (st == 0 && p->staged != nullptr) p->stage_positioned = 1;
  return st;
}

// Puts the staged rows into the common and active lists and reports in map where each went,
// indexed by staged number. The caller then rewrites its own lists with mipcpool_remapstaged,
// since the staged numbers lose their meaning once the list is cleared.
int mipcpool_installstaged(ZLVENV *env, CutPool *p, CutIndexList *map) {
  if (map != nullptr) map->count = 0;
  if (p == nullptr || p->staged == nullptr || p->staged_at == nullptr) return 0;
  CutList *common = mipcpool_commonlist(p);
  CutIndexList *active = p->active != nullptr ? p->active : mipcpool_parentactivelist(p);
  if (common == nullptr || active == nullptr) return 0;
  CutList *staged = p->staged;
  int32_t *at = p->staged_at->positions;
  const int32_t k = staged->count;
  // Room for the map is made before anything is inserted, so lack of memory here leaves the shared
  // lists untouched.
  int st = map != nullptr ? grow_index(env, map, k) : 0;
  if (st != 0) return st;
  mipcpool_wrlock(env, common);
  for (int32_t i = 0; i < k && st == 0; ++i) {
    CutRecord *r = staged->rows[i];
    // A place that is already set comes from an earlier call that failed partway; such a row is
    // not inserted or counted a second time.
    if (at[i] >= 0 || r == nullptr || r->level < 0) continue;
    int dup = 0;
    int32_t q = -1;
    st = mipcpool_insertcut(env, common, r, &dup, &q);
    if (st != 0 || q < 0) continue;
    if (dup && mipcpool_indexlist_contains(active, q)) {
      // Another worker's synchronisation made the row active first.
      mipcpool_addtypecount(p, r->type, -1, 0);
    } else {
      st = mipcpool_indexlist_append(env, active, q);
      if (st != 0) continue;
    }
    // Reached only when the row is active, so a failed append leaves -1 and the row is tried again
    // by the next call.
    at[i] = q;
  }
  p->staged_common = common->count;
  p->staged_active = active->count;
  mipcpool_unlock(common);
  // Filled on failure too, with -1 for rows not installed, so the caller can tell which names are
  // valid.
  if (map != nullptr) {
    std::memcpy(map->positions, at, sizeof(int32_t) * size_t(k));
    map->count = k;
  }
  // Only a complete installation empties the staged list and its places, which must be reset
  // together.
  if (st == 0) {
    mipcpool_clearheld(staged);
    p->staged_at->count = 0;
  }
  return st;
}

// Returns the number of entries walked, not the number changed.
int64_t mipcpool_remapstaged(CutIndexList *l, const CutPool *p, const CutIndexList *map) {
  if (l == nullptr || p == nullptr || map == nullptr) return 0;
  for (int32_t e = 0; e < l->count; ++e) {
    const int32_t k = mipcpool_stagedindex(l->positions[e]);
    // Common positions stay as they are, and so does a staged name without an installed row. With
    // map 12, -1, 15 the staged numbers 0 and 2 become 12 and 15, and number 1 keeps its staged
    // name.
    if (k >= 0 && k < map->count && map->positions[k] >= 0) l->positions[e] = map->positions[k];
  }
  return l->count;
}

int mipcpool_mergepools(ZLVENV *env, CutPool *master, CutPool *worker, int flag, int32_t start, int32_t end,
                        int clear, int32_t *active_pos) {
  if (worker == nullptr || worker == master) return 0;
  if (worker->stage_positioned) return 1003;  // its rows are installed with their map
  // A deferred worker merges into the common list it reaches itself; master, flag, start, end and
  // clear play no part.
  if (worker->staged != nullptr) return merge_staged(env, worker, active_pos);
  return mipcpool_mergechild(env, master, worker, flag, start, end, clear, active_pos);
}

int32_t mipcpool_pendingcount(const CutList *list) { return list != nullptr ? list->count : 0; }

// Offers the worker rows from worker_mark on to master. Both marks are read or written through
// pointers that must not be null unless the call returns early.
int mipcpool_mergelists(ZLVENV *env, CutList *master, CutList *worker, int32_t *master_mark, int32_t *worker_mark) {
  if (master == nullptr || worker == nullptr || master == worker) return 0;
  mipcpool_lockpair(env, master, true, worker, false);
  int st = 0;
  int32_t i = *worker_mark < 0 ? 0 : *worker_mark;
  // On a failure i stays at the row that failed, so the next call starts with it again.
  for (; i < worker->count; ++i) {
    st = mipcpool_insertcut(env, master, worker->rows[i], nullptr, nullptr);
    if (st != 0) break;
  }
  *worker_mark = i;
  *master_mark = master->count;
  mipcpool_unlockpair(master, worker);
  return st;
}

int mipcpool_mergechild(ZLVENV *env, CutPool *target, CutPool *child, int flag, int32_t start,
                        int32_t end, int clear, int32_t *active_pos) {
  // Applies only to a child without a common list of its own. One that shares its parent's
  // pointers is passed over, as are roots.
  if (child == nullptr || child->common != nullptr || child->parent == nullptr) return 0;
  if (child->nslots < 1) return 0;
  if (target == nullptr) target = child->parent;
  // Kept to see whether the merge moved the mark, since only then does the snapshot need new
  // entries.
  const int32_t before = active_pos != nullptr ? *active_pos : 0;
  int st = mipcpool_mergelist(env, target, child->newcuts[0], flag, start, end, clear, nullptr, active_pos,
                              child->pending[0], child->slotidx[0]);
  if (st != 0 || active_pos == nullptr || *active_pos == before || child->snapshot == nullptr) return st;
  CutList *common = mipcpool_commonlist(target);
  CutIndexList *active = target->active != nullptr ? target->active : mipcpool_parentactivelist(target);
  if (common == nullptr || active == nullptr) return 0;
  mipcpool_rdlock(env, common);
  // Starts at the snapshot's present length, so earlier entries are kept and only the active
  // list's new tail is added.
  st = fill_snapshot(env, child->snapshot, common, active, child->snapshot->count);
  mipcpool_unlock(common);
  return st;
}

// ---- Adding to an LP ------------------------------------------------------------

namespace {

// Rows start.. of list into lp; idx names each row by its position, a
// staged position k being named staged_base + k.
int flush_core(ZLVENV *env, ZLVLP *lp, CutList *list, const CutIndexList *idx, int32_t start, int32_t staged_base) {
  if (lp == nullptr || list == nullptr) return 1004;
  if (start < 0) start = 0;
  if (start >= list->count) return 0;
  const int32_t n = query_numrows(env, lp);
  const bool names = ouris_has_rownames(lp) != 0;
  // The coefficients are copied as the records hold them, with no scaling applied, so both
  // problems are unscaled before rows are added.
  int st = load_unscale(env, lp);
  ZLVLP *attached = lp->nodeqcp;
  if (st == 0 && attached != nullptr) st = load_unscale(env, attached);
  if (st != 0) return st;
  // Rows start..count-1 in one batch (twice: all rows, then the user and
  // lazy rows for the attached problem).
  const int32_t k = list->count - start;
  // Rows that are skipped later for a negative level are counted here too, so the sum is an upper
  // bound on what is copied.
  int64_t nz = 0;
  for (int32_t i = start; i < list->count; ++i)
    if (list->rows[i] != nullptr) nz += list->rows[i]->nnz;
  uint64_t bytes = 0;
  // The sizes are summed with an overflow check, in groups of element size and count. Names get 32
  // bytes per row, and none when the LP has no row names.
  if (!zlvsys_size_sum(&bytes, 7, sizeof(int64_t), int64_t(k) + 1, sizeof(double), int64_t(k),
                       sizeof(char), int64_t(k), sizeof(int32_t), nz, sizeof(double), nz, sizeof(char *),
                       int64_t(k), size_t(32), names ? int64_t(k) : 0))
    return 1001;
  auto *block = static_cast<uint8_t *>(zlvsys_malloc(A(env), bytes));
  if (block == nullptr) return 1001;
  uint8_t *c = block;
  // The arrays are laid out by falling alignment, with 8-byte elements before 4-byte ones and
  // characters at the end, so no padding is needed between them.
  auto *beg = reinterpret_cast<int64_t *>(c);
  c += sizeof(int64_t) * size_t(k + 1);
  auto *rhs = reinterpret_cast<double *>(c);
  c += sizeof(double) * size_t(k);
  auto *val = reinterpret_cast<double *>(c);
  c += sizeof(double) * size_t(nz);
  auto *rn = reinterpret_cast<char **>(c);
  c += sizeof(char *) * size_t(k);
  auto *ind = reinterpret_cast<int32_t *>(c);
  c += sizeof(int32_t) * size_t(nz);
  auto *sense = reinterpret_cast<char *>(c);
  c += size_t(k);
  char *namebuf = reinterpret_cast<char *>(c);
  int32_t rows = 0, qrows = 0;
  int64_t at = 0;
  for (int pass = 0; pass < 2 && st == 0; ++pass) {
    // The second pass is needed only if there is an attached problem and the first pass met user
    // or lazy rows.
    if (pass == 1 && (attached == nullptr || qrows == 0)) break;
    rows = 0;
    at = 0;
    for (int32_t i = start; i < list->count; ++i) {
      const CutRecord *r = list->rows[i];
      if (r == nullptr || r->level < 0) continue;
      if (pass == 1 && r->type != kCutUser && r->type != kCutLazy) continue;
      if (pass == 0 && (r->type == kCutUser || r->type == kCutLazy)) ++qrows;
      // Without an index list a name carries the number that follows the LP's present rows. It
      // counts list positions, so a skipped row leaves a gap.
      long long number = n + (i - start);
      if (idx != nullptr) {
        // Each row needs its entry in idx; a shorter index list means the two have fallen out of
        // step.
        if (i >= idx->count) {
          st = 1200;
          break;
        }
        number = idx->positions[i];
        // With staged_base 40, the staged row 3 gets the number 43 behind its type letter. This is
        // only a label and need not match the position the row takes later.
        if (const int32_t k = mipcpool_stagedindex(idx->positions[i]); k >= 0) number = staged_base + (long long)k;
      }
      beg[rows] = at;
      rhs[rows] = r->rhs;
      sense[rows] = r->sense;
      std::memcpy(ind + at, r->indices, sizeof(int32_t) * size_t(r->nnz));
      std::memcpy(val + at, r->values, sizeof(double) * size_t(r->nnz));
      at += r->nnz;
      if (names) {
        char *nm = namebuf + 32 * size_t(rows);
        std::snprintf(nm, 32, "%c%lld", mipcut_typeletter(r->type), number);
        rn[rows] = nm;
      }
      ++rows;
    }
    // No live rows means nothing to add, and the caches are still synchronised below.
    if (st != 0 || rows == 0) break;
    ZLVLP *dst = pass == 0 ? lp : attached;
    st = uchange_addrows(env, dst, 0, rows, at, rhs, sense, beg, ind, val, nullptr,
                         names ? const_cast<const char *const *>(rn) : nullptr);
  }
  zlvsys_free(A(env), &block);
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && attached != nullptr) st = cache_sync_lp(env, attached);
  return st;
}

}  // namespace

int mipcpool_flushlist(ZLVENV *env, ZLVLP *lp, CutList *list, const CutIndexList *idx, int32_t start) {
  return flush_core(env, lp, list, idx, start, 0);
}

// Passes the pool's last known common count as the base for staged names. If the rows cannot be
// added, the pending list is kept and the log is not touched.
int mipcpool_flushslot(ZLVENV *env, ZLVLP *lp, CutPool *p, int32_t slot) {
  if (p == nullptr) return 0;
  if (slot < 0 || slot >= p->nslots) return 1200;
  CutList *pend = p->pending[slot];
  const CutIndexList *idx = p->slotidx[slot];
  int st = flush_core(env, lp, pend, idx, 0, p->staged_common);
  if (st != 0) return st;
  // The rows the flush added, in the order it added them.
  if (p->rowlog != nullptr && lp == p->rowlog_lp && p->rowlog_valid) {
    // Skips the same rows as flush_core does, so the log gets one entry for each row the LP
    // received, in the same order.
    for (int32_t i = 0; i < pend->count && st == 0; ++i) {
      const CutRecord *r = pend->rows[i];
      if (r == nullptr || r->level < 0) continue;
      const int32_t q = i < idx->count ? idx->positions[i] : -1;
      st = mipcpool_indexlist_append(env, p->rowlog, q);
      if (st == 0) st = rowlog_note(env, p, p->rowlog->count - 1, q);
    }
    detmt_charge(env, uint64_t(pend->count));
    // Without room for the log or its index the LP runs ahead of it.
    if (st != 0) rowlog_off(p);
    // The rows are already in the LP, so a failure to log them must not be reported as a failed
    // flush. The log has been switched off instead.
    st = 0;
  }
  // The list and its names are emptied together to stay parallel.
  mipcpool_clearcutlist(env, p->pending[slot]);
  p->slotidx[slot]->count = 0;
  return 0;
}

// Starts an empty log for one LP and reuses the lists of an earlier run. The flag is raised only
// after the allocations have succeeded.
int mipcpool_rowlog_start(ZLVENV *env, CutPool *p, const ZLVLP *lp, int32_t base, uint64_t run) {
  if (p == nullptr || lp == nullptr) return 1004;
  if (p->rowlog == nullptr) {
    const int st = new_index(env, 50, nullptr, &p->rowlog);
    if (st != 0) return st;
  }
  if (p->staged_map == nullptr) {
    const int st = new_index(env, 50, nullptr, &p->staged_map);
    if (st != 0) return st;
  }
  if (p->rowlog_index == nullptr) {
    int st = 0;
    p->rowlog_index = hash_create(A(env), nullptr, rowlog_hash, rowlog_equal, 50, 2, &st);
    if (p->rowlog_index == nullptr) return st != 0 ? st : 1001;
  }
  hash_truncate(p->rowlog_index, 0);
  p->rowlog->count = 0;
  p->staged_map->count = 0;
  // Compared by address in mipcpool_flushslot: flushes into another LP are not logged.
  p->rowlog_lp = lp;
  p->rowlog_base = base < 0 ? 0 : base;
  p->rowlog_valid = 1;
  p->rowlog_run = run;
  return 0;
}

// Rewrites staged names in ids by the last staged merge and turns those without a common position
// into -1. It has to run before the next merge, which overwrites the map. The result is the number
// of entries walked.
int64_t mipcpool_rowlog_remap(const CutPool *p, int32_t *ids, int32_t n) {
  if (p == nullptr || ids == nullptr || n <= 0) return 0;
  const CutIndexList *m = p->staged_map;
  for (int32_t e = 0; e < n; ++e) {
    const int32_t k = mipcpool_stagedindex(ids[e]);
    if (k < 0) continue;
    ids[e] = m != nullptr && k < m->count ? m->positions[k] : -1;
  }
  return n;
}

// Gives the first log entry for common position q, or -1. After the log was stopped the index is
// empty, so nothing is found.
int32_t mipcpool_rowlog_find(const CutPool *p, int32_t q) {
  if (p == nullptr || p->rowlog_index == nullptr || q < 0) return -1;
  return hash_find_int(p->rowlog_index, q);
}

void mipcpool_rowlog_stop(CutPool *p) {
  if (p != nullptr) rowlog_off(p);
}

// Takes rows directly from the slot's own list, past the common list. They have no positions, so
// their names continue from the LP's row count, and the slot is not emptied.
int mipcpool_addcutrows(ZLVENV *env, ZLVLP *lp, CutPool *p, int32_t slot, int32_t start) {
  if (p == nullptr) return 0;
  if (slot < 0 || slot >= p->nslots) return 1200;
  return mipcpool_flushlist(env, lp, p->newcuts[slot], nullptr, start);
}

// ---- Filtering into private lists ---------------------------------------------

namespace {

// With copy set, a shared record is inserted through a local one whose shared field is 0; the
// record in the source list keeps its own flag.
int insert_maybe_copy(ZLVENV *env, CutList *t, const CutRecord *r, int copy) {
  if (!copy || r->shared == 0) return mipcpool_insertcut(env, t, r, nullptr, nullptr);
  CutRecord own = *r;
  own.shared = 0;
  return mipcpool_insertcut(env, t, &own, nullptr, nullptr);
}

}  // namespace

int mipcpool_copynewcuts(ZLVENV *env, CutList *target, CutList *source, CutPool *pool, int32_t *start,
                         int copy, int32_t *rows_added) {
  if (rows_added != nullptr) *rows_added = 0;
  if (target == nullptr || source == nullptr) return 1004;
  CutList *common = mipcpool_commonlist(pool);
  HeldLocks held;
  CutList *lists[3] = {target, source, common};
  const bool write[3] = {true, false, false};
  // The common list is left out of the count when the pool has none, so its null pointer is never
  // sorted or locked.
  held.take(env, lists, write, common != nullptr ? 3 : 2);
  const int32_t before = target->count;
  int st = 0;
  const int32_t end = source->count;
  for (int32_t i = *start < 0 ? 0 : *start; i < end && st == 0; ++i) {
    const CutRecord *r = source->rows[i];
    if (r == nullptr || r->level < 0) continue;
    // An empty row that holds anyway says nothing and is left out: 0 <= -5e-7 passes within the
    // tolerance. An empty row such as 0 <= -1 cannot hold and is kept.
    if (r->nnz == 0 && ((r->sense == 'L' && r->rhs >= -1e-6) || (r->sense == 'E' && std::fabs(r->rhs) <= 1e-6)))
      continue;
    // Rows the common list knows already are skipped, whether active or not. Without a duplicate
    // table there is no such check.
    if (common != nullptr && common->dup != nullptr && hash_find(common->dup, r) >= 0) continue;
    st = insert_maybe_copy(env, target, r, copy);
  }
  // The mark moves only if the whole range was handled, so after a failure the next call begins at
  // the old start again.
  if (st == 0) *start = end;
  if (rows_added != nullptr) *rows_added = target->count - before;
  held.release();
  return st;
}

int mipcpool_copyactivecuts(ZLVENV *env, CutList *target, CutPool *pool, int32_t minpos, int32_t *count,
                            int copy) {
  if (target == nullptr) return 1004;
  CutList *common = mipcpool_commonlist(pool);
  CutIndexList *active = pool == nullptr ? nullptr
                         : pool->active != nullptr ? pool->active
                                                   : mipcpool_parentactivelist(pool);
  HeldLocks held;
  CutList *lists[2] = {target, common};
  const bool write[2] = {true, false};
  held.take(env, lists, write, common != nullptr ? 2 : 1);
  int st = 0;
  for (int32_t e = 0; common != nullptr && active != nullptr && e < active->count && st == 0; ++e) {
    const int32_t p = active->positions[e];
    // Filters by common position, not by place in the active list, so the whole list is walked.
    if (p < minpos) continue;
    if (p >= common->count) {
      st = 1200;
      break;
    }
    if (common->rows[p] != nullptr) st = insert_maybe_copy(env, target, common->rows[p], copy);
  }
  // This is the target's total row count, including rows it held before the call.
  if (count != nullptr) *count = target->count;
  held.release();
  return st;
}

// ---- Reading --------------------------------------------------------------------

CutList *mipcpool_cutlist(const CutPool *p, int32_t slot) {
  if (p == nullptr || slot < 0 || slot >= p->nslots) return nullptr;
  return p->newcuts[slot];
}
CutIndexList *mipcpool_activelist(const CutPool *p) { return p == nullptr ? nullptr : p->active; }
CutPool *mipcpool_parent(const CutPool *p) { return p == nullptr ? nullptr : p->parent; }
// Starts at the parent, so the pool's own active list is not considered. Callers test that one
// first and use this as the fallback.
CutIndexList *mipcpool_parentactivelist(const CutPool *p) {
  if (p == nullptr || p->parent == nullptr) return nullptr;
  const CutPool *q = p->parent;
  while (q->active == nullptr && q->parent != nullptr) q = q->parent;
  return q->active;
}
CutSnapshot *mipcpool_snapshot(const CutPool *p) { return p == nullptr ? nullptr : p->snapshot; }
// Returns the pool's own list or that of the nearest ancestor that has one, so a child and its
// parent lock the same list.
CutList *mipcpool_commonlist(const CutPool *p) {
  while (p != nullptr && p->common == nullptr) p = p->parent;
  return p == nullptr ? nullptr : p->common;
}
// Does not climb: a child that merely reaches its parent's common list reports 0.
int32_t mipcpool_livecount(const CutPool *p) {
  return p == nullptr || p->common == nullptr ? 0 : mipcpool_liverows(p->common);
}
// Tests only whether the pool holds a common list itself. The number of rows plays no part, and a
// null pool gives false.
bool mipcpool_isempty(const CutPool *p) { return p != nullptr && p->common == nullptr; }
const int32_t *mipcpool_typecounts(const CutPool *p) { return p == nullptr ? nullptr : p->type_counts; }
int32_t mipcpool_flaggedcount(const CutPool *p) { return p == nullptr ? 0 : p->flagged; }

// A negative amount takes back an earlier count. A type outside 0..kMipCutTypes-1 is ignored,
// which protects the array.
void mipcpool_addtypecount(CutPool *p, int type, int32_t amount, int flag) {
  if (p == nullptr || type < 0 || type >= kMipCutTypes) return;
  p->type_counts[type] += amount;
  if (flag) p->flagged += amount;
}

void mipcpool_slottypecounts(const CutPool *p, int32_t slot, int32_t *counts) {
  const CutList *l = mipcpool_cutlist(p, slot);
  if (l == nullptr)
    std::memset(counts, 0, sizeof(int32_t) * kMipCutTypes);
  else
    std::memcpy(counts, l->type_counts, sizeof(int32_t) * kMipCutTypes);
}

int32_t mipcpool_slottypecount(const CutPool *p, int32_t slot, int type) {
  const CutList *l = mipcpool_cutlist(p, slot);
  if (l == nullptr || type < 0 || type >= kMipCutTypes) return 0;
  return l->type_counts[type];
}

bool mipcpool_activecutinfo(ZLVENV *env, CutPool *p, int32_t entry, int *type, int32_t *nnz,
                            int32_t *level, double *dyn) {
  // The outputs first get values no live row has, so they are defined on each early return:
  // kMipCutTypes is one past the last type.
  if (type != nullptr) *type = kMipCutTypes;
  if (nnz != nullptr) *nnz = -1;
  if (level != nullptr) *level = -1;
  if (dyn != nullptr) *dyn = -1.0;
  CutList *common = mipcpool_commonlist(p);
  const CutIndexList *active = p == nullptr ? nullptr : p->active != nullptr ? p->active : mipcpool_parentactivelist(p);
  if (common == nullptr || active == nullptr) return false;
  mipcpool_rdlock(env, common);
  bool live = false;
  // A deferred pool reads the shared active list only as far as it stood at
  // the worker's last synchronisation: what other workers have merged since
  // depends on thread timing. Its later entries are the rows it staged
  // itself, in staging order.
  const bool deferred = p->staged != nullptr;
  // With staged_active 4, nine shared entries and two staged rows, entries 0 to 3 are shared, 4
  // and 5 are the staged rows, and 6 is not found although the shared list goes on.
  const int32_t shared_len = deferred ? std::min(p->staged_active, active->count) : active->count;
  const CutRecord *r = nullptr;
  if (entry >= 0 && entry < shared_len) {
    const int32_t q = active->positions[entry];
    r = q >= 0 && q < common->count ? common->rows[q] : nullptr;
  } else if (deferred && entry >= shared_len && entry - shared_len < p->staged->count) {
    r = p->staged->rows[entry - shared_len];
  }
  if (r != nullptr && r->level >= 0) {
    live = true;
    if (type != nullptr) *type = r->type;
    if (nnz != nullptr) *nnz = r->nnz;
    if (level != nullptr) *level = r->level;
    if (dyn != nullptr) *dyn = r->dynamism;
  }
  mipcpool_unlock(common);
  return live;
}

// A missing or dead row gives 0, not -1, so the result alone does not tell it from a live row of
// level 0.
int32_t mipcpool_activecutlevel(ZLVENV *env, CutPool *p, int32_t entry) {
  int32_t level = -1;
  if (!mipcpool_activecutinfo(env, p, entry, nullptr, nullptr, &level, nullptr)) return 0;
  return level;
}

int32_t mipcpool_snapshotlen(const CutSnapshot *s) { return s == nullptr ? 0 : s->count; }

int mipcpool_snapshotget(const CutSnapshot *s, int32_t i, CutRecord **out) {
  if (s == nullptr || i < 0 || i >= s->count) {
    *out = nullptr;
    return 1200;
  }
  *out = s->records[i];
  return 0;
}

// Entries below start are not looked at, so they must already agree with idx. start equal to the
// count is allowed and adds nothing.
int mipcpool_snapshotfill(ZLVENV *env, CutPool *p, const CutIndexList *idx, int32_t start) {
  if (p == nullptr || p->snapshot == nullptr || idx == nullptr) return 0;
  if (start < 0 || start > idx->count) return 1200;
  CutList *common = mipcpool_commonlist(p);
  if (common == nullptr) return 0;
  mipcpool_rdlock(env, common);
  int st = fill_snapshot(env, p->snapshot, common, idx, start);
  if (st == 0) p->snapshot->count = idx->count;
  mipcpool_unlock(common);
  return st;
}

// ---- Index lists ------------------------------------------------------------------

int mipcpool_indexlist_new(ZLVENV *env, int32_t capacity, const CutPool *p, CutIndexList **l) {
  // Frees what l points at first, so the pointer must be null or hold a valid list on entry.
  mipcpool_indexlist_free(env, l);
  return new_index(env, capacity, mipcpool_commonlist(p), l);
}

void mipcpool_indexlist_free(ZLVENV *env, CutIndexList **l) {
  if (l == nullptr || *l == nullptr) return;
  zlvsys_free(A(env), &(*l)->positions);
  zlvsys_free(A(env), l);
}

void mipcpool_indexlist_clear(CutIndexList *l) {
  if (l != nullptr) l->count = 0;
}

int mipcpool_indexlist_append(ZLVENV *env, CutIndexList *l, int32_t position) {
  if (l == nullptr) return 1004;
  int st = grow_index(env, l, int64_t(l->count) + 1);
  if (st != 0) return st;
  l->positions[l->count++] = position;
  return 0;
}

// Copies the binding as well as the positions, because positions mean nothing apart from the cut
// list they index.
int mipcpool_indexlist_copy(ZLVENV *env, CutIndexList *t, const CutIndexList *s) {
  if (t == nullptr || s == nullptr) return 1004;
  int st = grow_index(env, t, s->count);
  if (st != 0) return st;
  std::memcpy(t->positions, s->positions, sizeof(int32_t) * size_t(s->count));
  t->count = s->count;
  t->cutlist = s->cutlist;
  return 0;
}

// Changes only the binding; the positions must be valid in the new common list already.
void mipcpool_indexlist_rebind(CutIndexList *l, const CutPool *p) {
  if (l != nullptr) l->cutlist = mipcpool_commonlist(p);
}

// A linear scan, since active lists are kept in the order rows were added and not sorted. The
// merges call it only for rows that turned out to be duplicates.
bool mipcpool_indexlist_contains(const CutIndexList *l, int32_t position) {
  if (l == nullptr) return false;
  for (int32_t i = 0; i < l->count; ++i)
    if (l->positions[i] == position) return true;
  return false;
}

int32_t mipcpool_activelen(const CutIndexList *l) { return l == nullptr ? 0 : l->count; }

int mipcpool_listget(const CutIndexList *l, int32_t entry, int32_t *position) {
  if (l == nullptr || entry < 0 || entry >= l->count) return 1200;
  *position = l->positions[entry];
  return 0;
}

int mipcpool_activegetcut(const CutIndexList *l, int32_t entry, CutRecord **out) {
  *out = nullptr;
  if (l == nullptr || entry < 0 || entry >= l->count) return 1200;
  // The row is looked up in the list this index is bound to, so staged names have to be rewritten
  // first or read through mipcpool_poolreadcut.
  const auto *list = static_cast<const CutList *>(l->cutlist);
  return mipcpool_getcut(list, l->positions[entry], out);
}

int mipcpool_listreadcut(ZLVENV *env, const CutIndexList *l, int32_t entry, int *type, int32_t *level,
                         int32_t *nnz, double *rhs, char *sense, int32_t *ind, double *val) {
  if (l == nullptr || entry < 0 || entry >= l->count || l->cutlist == nullptr) return 1200;
  auto *list = const_cast<CutList *>(static_cast<const CutList *>(l->cutlist));
  return mipcpool_readcut(env, list, l->positions[entry], type, level, nnz, rhs, sense, ind, val);
}

namespace {

// The staged row a position of a list over the pool's common list names,
// or -1 when the position is not one of the pool's staged rows.
int32_t staged_row(const CutPool *p, const CutIndexList *l, int32_t position) {
  const int32_t k = mipcpool_stagedindex(position);
  // A staged number has meaning only within the pool that gave it out, so the index list must be
  // bound to the common list of that same pool.
  if (k < 0 || p == nullptr || p->staged == nullptr || l->cutlist != mipcpool_commonlist(p)) return -1;
  return k < p->staged->count ? k : -1;
}

}  // namespace

// Accepts both kinds of name: a staged one is read from the pool's staged list, the rest go
// through the list's own binding.
int mipcpool_poolreadcut(ZLVENV *env, const CutPool *p, const CutIndexList *l, int32_t entry, int *type,
                         int32_t *level, int32_t *nnz, double *rhs, char *sense, int32_t *ind, double *val) {
  if (l == nullptr || entry < 0 || entry >= l->count) return 1200;
  const int32_t k = staged_row(p, l, l->positions[entry]);
  if (k < 0) return mipcpool_listreadcut(env, l, entry, type, level, nnz, rhs, sense, ind, val);
  return mipcpool_readcut(env, p->staged, k, type, level, nnz, rhs, sense, ind, val);
}

const CutRecord *mipcpool_poolrow(ZLVENV *env, const CutPool *p, const CutIndexList *l, int32_t position) {
  if (l == nullptr) return nullptr;
  const int32_t k = staged_row(p, l, position);
  auto *list = const_cast<CutList *>(k >= 0 ? p->staged : static_cast<const CutList *>(l->cutlist));
  if (list == nullptr) return nullptr;
  const int32_t at = k >= 0 ? k : position;
  // The lock covers the lookup only. The returned pointer is used without it, so the caller relies
  // on the row not being released meanwhile.
  mipcpool_rdlock(env, list);
  const CutRecord *r = at >= 0 && at < list->count ? list->rows[at] : nullptr;
  mipcpool_unlock(list);
  return r;
}

int mipcpool_listdelete(CutIndexList *l, int32_t entry) {
  if (l == nullptr || entry < 0 || entry >= l->count) return 1200;
  // The regions overlap, hence memmove. Entries behind the deleted one move down by one, which
  // changes their numbers.
  std::memmove(l->positions + entry, l->positions + entry + 1, sizeof(int32_t) * size_t(l->count - entry - 1));
  --l->count;
  return 0;
}

int mipcpool_listdeletesorted(CutIndexList *l, int32_t n, const int32_t *entries) {
  if (n <= 0) return 0;
  if (l == nullptr) return 1200;
  // All entries are checked before anything moves, so a bad list leaves l unchanged. They must
  // rise strictly, which also rules out duplicates.
  for (int32_t k = 0; k < n; ++k)
    if (entries[k] < 0 || entries[k] >= l->count || (k > 0 && entries[k] <= entries[k - 1])) return 1200;
  // Compacts in place from the first deleted entry. Deleting entries 1 and 3 of 5, 8, 2, 9 moves
  // the 2 to place 1 and leaves 5, 2.
  int32_t w = entries[0], k = 0;
  for (int32_t i = entries[0]; i < l->count; ++i) {
    if (k < n && entries[k] == i) {
      ++k;
      continue;
    }
    l->positions[w++] = l->positions[i];
  }
  l->count = w;
  return 0;
}

int mipcpool_indexlist_remove(CutIndexList *l, int32_t n, const int32_t *entries, DetClock *clock) {
  if (n <= 0) return 0;
  if (entries == nullptr) return 1003;
  const int32_t first = entries[0];
  const int st = mipcpool_listdeletesorted(l, n, entries);
  // The count has already shrunk by n, so this equals the old length minus first, the entries
  // walked. Removing two of ten from entry 4 on charges 8 - 4 + 2 = 6.
  if (st == 0 && clock != nullptr) detclock_charge(clock, uint64_t(l->count - first + n));
  return st;
}

int mipcpool_activedeletesorted(CutPool *p, int32_t n, const int32_t *entries) {
  if (p == nullptr) return 0;
  return mipcpool_listdeletesorted(p->active, n, entries);
}

// Based on the capacity, so it is an upper bound on what is written: 4 bytes for the count and 8
// for the binding, besides the positions. A capacity of 50 gives 212.
int64_t mipcpool_indexlist_bytes(const CutIndexList *l) {
  return l == nullptr ? 0 : 4 * int64_t(l->capacity) + 12;
}

// Writes the count, the positions and the binding, and returns the place behind them. A null list
// writes nothing at all, not even a zero count, so the reader has to know that.
uint8_t *mipcpool_indexlist_write(const CutIndexList *l, uint8_t *c) {
  if (l == nullptr) return c;
  c = lebytes::put(c, int32_t(l->count));
  for (int32_t i = 0; i < l->count; ++i) c = lebytes::put(c, int32_t(l->positions[i]));
  // The binding is stored as an address, which has a meaning only while that list lives in the
  // same process. Elsewhere mipcpool_indexlist_rebind must set it anew.
  c = lebytes::put(c, uint64_t(reinterpret_cast<uintptr_t>(l->cutlist)));
  return c;
}

// Returns a new list that the caller must free. The cursor moves only on success, so a failed read
// leaves it at the start of the record.
CutIndexList *mipcpool_indexlist_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status) {
  *status = 0;
  const uint8_t *c = *cursor;
  auto get = [&](int bytes) {
    const uint64_t v = bytes == 4 ? uint64_t(lebytes::get<uint32_t>(c)) : lebytes::get<uint64_t>(c);
    c += bytes;
    return v;
  };
  if (avail < 12) {
    *status = 1003;
    return nullptr;
  }
  const int32_t len = int32_t(uint32_t(get(4)));
  // The length comes from the data, so it is checked against the bytes present before anything is
  // allocated. The product is taken in 64 bits and cannot overflow: a length of 3 needs 24 bytes.
  if (len < 0 || avail < 12 + 4 * int64_t(len)) {
    *status = 1003;
    return nullptr;
  }
  CutIndexList *l = nullptr;
  *status = new_index(env, len, nullptr, &l);
  if (*status != 0) return nullptr;
  for (int32_t i = 0; i < len; ++i) l->positions[i] = int32_t(uint32_t(get(4)));
  l->count = len;
  l->cutlist = reinterpret_cast<const void *>(uintptr_t(get(8)));
  *cursor = c;
  return l;
}
