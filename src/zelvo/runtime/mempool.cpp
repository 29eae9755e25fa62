/*
 * Reuses heap memory in two ways. A pool carves 16-byte units out of large chunks: it takes the
 * first fitting block from size-class lists, gives back the rest, and adds a chunk when nothing
 * fits. A one-unit header before each returned pointer holds the unit count while the block is
 * free and the requested byte count while it is in use. Allocating, freeing, merging and
 * rebuilding take the pool's mutex. The recycler keeps whole heap blocks on a plain and a zeroed
 * list and takes no lock.
 */
#include "zelvo/runtime/mempool.h"

#include <pthread.h>

#include <cstring>
#include <initializer_list>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr uint64_t kUnit = 16;
constexpr uint64_t kMinChunkUnits = 1024;
constexpr uint64_t kMaxChunkUnits = 1048576;
constexpr uint64_t kChunkHeader = 32;  // three words, padded to the next unit
// Requests above this cannot be served (their unit count times 16 would not
// fit a size); they fail instead of being handed a short block.
constexpr uint64_t kMaxRequest = (UINT64_MAX / 64);

inline pthread_mutex_t *mtx(MemPool *p) { return static_cast<pthread_mutex_t *>(p->mutex); }

inline MemPoolBlock *unit_at(MemPoolBlock *b, uint64_t u) { return b + u; }

// Neighbouring free blocks are not joined, so split blocks stay split until mempool_rebuild.
void push_free(MemPool *pool, MemPoolBlock *b, uint64_t units) {
  int k = mempool_class_of(units);
  b->word = units;
  b->next = pool->classes[k];
  pool->classes[k] = b;
}

// First fit from the class of c upward; unlinks and returns the block.
MemPoolBlock *take_fit(MemPool *pool, uint64_t c) {
  // The first class may hold blocks that are too small: 6 units start in class 2, which covers 4
  // to 7. Any block of a higher class fits.
  for (int k = mempool_class_of(c); k < kMemPoolClasses; ++k) {
    for (MemPoolBlock **link = &pool->classes[k]; *link != nullptr; link = &(*link)->next) {
      MemPoolBlock *b = *link;
      if (b->word >= c) {
        *link = b->next;
        return b;
      }
    }
  }
  return nullptr;
}

int add_chunk(Allocator *a, MemPool *pool, uint64_t c) {
  uint64_t units = pool->next_chunk_units;
  // The chunk holds at least c units, so the second take_fit in alloc_locked finds a block.
  if (units < c) units = c;
  if (units < kMinChunkUnits) units = kMinChunkUnits;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, kChunkHeader, 1, kUnit, units)) return 1001;
  MemPoolChunk *ch = static_cast<MemPoolChunk *>(zlvsys_malloc(a, bytes));
  if (ch == nullptr) return 1001;
  ch->units = units;
  ch->data = reinterpret_cast<MemPoolBlock *>(reinterpret_cast<char *>(ch) + kChunkHeader);
  ch->next = pool->chunks;
  pool->chunks = ch;
  push_free(pool, ch->data, units);
  // Chunk sizes double up to the cap: 1024 units lead to 2048, and 524288 or more lead to 1048576.
  pool->next_chunk_units = units >= kMaxChunkUnits / 2 ? kMaxChunkUnits : 2 * units;
  return 0;
}

int alloc_locked(Allocator *a, MemPool *pool, void **out, uint64_t bytes) {
  uint64_t c = mempool_request_units(bytes, pool->pow2);
  MemPoolBlock *b = take_fit(pool, c);
  if (b == nullptr) {
    int st = add_chunk(a, pool, c);
    if (st != 0) return st;
    b = take_fit(pool, c);
  }
  // For 40 bytes from a new 1024-unit chunk, c is 4 and the other 1020 units go to class 9. This
  // must precede the next line, which replaces the unit count.
  if (b->word > c) push_free(pool, unit_at(b, c), b->word - c);
  b->word = bytes;
  *out = unit_at(b, 1);
  return 0;
}

}  // namespace

uint64_t mempool_request_units(uint64_t bytes, int pow2) {
  if (bytes > UINT64_MAX - 15) return 1;
  // One header unit plus the rounded-up payload: 0 bytes take 1 unit, 40 take 4, and 65 take 6, or
  // 8 with pow2. Freeing recomputes a block's size this way, so equal inputs must keep giving
  // equal results.
  uint64_t u = (bytes + 15) / 16 + 1;
  if (pow2) {
    uint64_t p = 1;
    while (p < u) {
      if (p > UINT64_MAX / 2) return 1;
      p <<= 1;
    }
    u = p;
  }
  return u;
}

int mempool_class_of(uint64_t units) {
  if (units >= (uint64_t{1} << 19)) return 19;
  int k = 0;
  while (units > 1) {
    units >>= 1;
    ++k;
  }
  return k;
}

int mempool_create(Allocator *a, MemPool **out, uint64_t min_chunk_bytes, int pow2) {
  *out = nullptr;
  MemPool *pool = static_cast<MemPool *>(zlvsys_calloc(a, 1, sizeof(MemPool)));
  if (pool == nullptr) return 1001;
  pthread_mutex_t *m = static_cast<pthread_mutex_t *>(zlvsys_malloc(a, sizeof(pthread_mutex_t)));
  if (m == nullptr) {
    zlvsys_free(a, &pool);
    return 1001;
  }
  if (pthread_mutex_init(m, nullptr) != 0) {
    zlvsys_free(a, &m);
    zlvsys_free(a, &pool);
    return 1234;
  }
  pool->mutex = m;
  pool->pow2 = pow2 ? 1 : 0;
  pool->next_chunk_units = mempool_request_units(min_chunk_bytes, pool->pow2);
  *out = pool;
  return 0;
}

// Blocks still handed out die with their chunks. No other thread may be using the pool, since its
// mutex is destroyed without being taken.
void mempool_destroy(Allocator *a, MemPool **pp) {
  MemPool *pool = *pp;
  if (pool == nullptr) return;
  for (MemPoolChunk *ch = pool->chunks; ch != nullptr;) {
    MemPoolChunk *next = ch->next;
    zlvsys_free_nonnull(a, ch);
    ch = next;
  }
  pthread_mutex_t *m = mtx(pool);
  pthread_mutex_destroy(m);
  zlvsys_free(a, &m);
  zlvsys_free(a, pp);
}

int mempool_alloc(Allocator *a, MemPool *pool, void **out, uint64_t bytes) {
  *out = nullptr;
  if (bytes > kMaxRequest) return 1001;
  pthread_mutex_lock(mtx(pool));
  int st = alloc_locked(a, pool, out, bytes);
  pthread_mutex_unlock(mtx(pool));
  return st;
}

void mempool_free(MemPool *pool, void **block) {
  if (*block == nullptr) return;
  MemPoolBlock *b = static_cast<MemPoolBlock *>(*block) - 1;
  // word must be read before push_free turns it back into a unit count.
  uint64_t units = mempool_request_units(b->word, pool->pow2);
  pthread_mutex_lock(mtx(pool));
  push_free(pool, b, units);
  pthread_mutex_unlock(mtx(pool));
  *block = nullptr;
}

int mempool_realloc(Allocator *a, MemPool *pool, void *block, void **out, uint64_t bytes) {
  if (block == nullptr) return mempool_alloc(a, pool, out, bytes);
  if (bytes > kMaxRequest) {
    *out = nullptr;
    return 1001;
  }
  MemPoolBlock *b = static_cast<MemPoolBlock *>(block) - 1;
  uint64_t old_bytes = b->word;
  // Growing from 40 to 48 bytes stays at 4 units and keeps the block; 49 needs 5 and moves it.
  if (mempool_request_units(old_bytes, pool->pow2) == mempool_request_units(bytes, pool->pow2)) {
    b->word = bytes;
    *out = block;
    return 0;
  }
  void *fresh = nullptr;
  int st = mempool_alloc(a, pool, &fresh, bytes);
  // The old block remains valid on failure, but *out is nulled, so the caller needs its own copy
  // of the pointer.
  if (st != 0) {
    *out = nullptr;
    return st;
  }
  std::memcpy(fresh, block, old_bytes < bytes ? old_bytes : bytes);
  mempool_free(pool, &block);
  *out = fresh;
  return 0;
}

// Hands all chunks and free blocks of local to shared. Blocks in use may then be freed to shared,
// which requires equal pow2 settings. The pools must be distinct, and local is locked first.
void mempool_merge_local(MemPool *shared, MemPool *local) {
  pthread_mutex_lock(mtx(local));
  if (local->chunks != nullptr) {
    pthread_mutex_lock(mtx(shared));
    MemPoolChunk **tail = &shared->chunks;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = local->chunks;
    local->chunks = nullptr;
    for (int k = 0; k < kMemPoolClasses; ++k) {
      MemPoolBlock **end = &shared->classes[k];
      while (*end != nullptr) end = &(*end)->next;
      *end = local->classes[k];
      local->classes[k] = nullptr;
    }
    pthread_mutex_unlock(mtx(shared));
  }
  pthread_mutex_unlock(mtx(local));
}

// Turns every chunk back into one free block without releasing memory; all blocks handed out
// earlier become invalid.
void mempool_rebuild(MemPool *pool) {
  pthread_mutex_lock(mtx(pool));
  for (auto &head : pool->classes) head = nullptr;
  for (MemPoolChunk *ch = pool->chunks; ch != nullptr; ch = ch->next) push_free(pool, ch->data, ch->units);
  pthread_mutex_unlock(mtx(pool));
}

// ---- block recycler ----

// 16-byte header: capacity in units (header included), then the next block
// while listed or the zero-fill flag while handed out.
struct RecycledBlock {
  uint64_t units;
  union {
    RecycledBlock *next;
    int32_t zero_fill;
  };
};
static_assert(sizeof(RecycledBlock) == 16);

int mempool_recycler_create_a(Allocator *a, BlockRecycler **out) {
  *out = static_cast<BlockRecycler *>(zlvsys_calloc(a, 1, sizeof(BlockRecycler)));
  return *out != nullptr ? 0 : 1001;
}

int mempool_recycler_get_a(Allocator *a, BlockRecycler *r, void **out, uint64_t bytes, int zero_fill) {
  *out = nullptr;
  if (bytes > kMaxRequest) return 1001;
  uint64_t u = (bytes + 15) / 16 + 1;
  RecycledBlock **list = zero_fill ? &r->zeroed : &r->plain;
  RecycledBlock *b = *list;
  if (b == nullptr) {
    b = static_cast<RecycledBlock *>(zero_fill ? zlvsys_calloc(a, u, kUnit) : zlvsys_malloc(a, u * kUnit));
    if (b == nullptr) return 1001;
    b->units = u;
    b->next = nullptr;
    *list = b;
  } else if (b->units < u) {
    RecycledBlock *g = static_cast<RecycledBlock *>(zlvsys_realloc(a, b, u * kUnit));
    if (g == nullptr) return 1001;
    // Only the added part is cleared: from 4 to 8 units, bytes 64 to 127. Users must therefore
    // zero such blocks again before returning them.
    if (zero_fill) std::memset(reinterpret_cast<char *>(g) + g->units * kUnit, 0, (u - g->units) * kUnit);
    g->units = u;
    *list = g;
    b = g;
  }
  *list = b->next;
  b->zero_fill = zero_fill ? 1 : 0;
  *out = b + 1;
  return 0;
}

void mempool_recycler_put(BlockRecycler *r, void **block) {
  if (*block == nullptr) return;
  RecycledBlock *b = static_cast<RecycledBlock *>(*block) - 1;
  // The flag shares storage with next, so it has to be read before linking.
  RecycledBlock **list = b->zero_fill ? &r->zeroed : &r->plain;
  b->next = *list;
  *list = b;
  *block = nullptr;
}

// Only listed blocks are freed; those handed out are untouched.
void mempool_recycler_clear_a(Allocator *a, BlockRecycler *r) {
  if (r == nullptr) return;
  for (RecycledBlock **list : {&r->plain, &r->zeroed}) {
    while (*list != nullptr) {
      RecycledBlock *b = *list;
      *list = b->next;
      zlvsys_free_nonnull(a, b);
    }
  }
}

void mempool_recycler_destroy_a(Allocator *a, BlockRecycler **r) {
  if (*r == nullptr) return;
  mempool_recycler_clear_a(a, *r);
  zlvsys_free(a, r);
}

int mempool_recycler_create(ZLVENV *env, BlockRecycler **out) {
  return mempool_recycler_create_a(envcore(env)->allocator, out);
}

int mempool_recycler_get(ZLVENV *env, BlockRecycler *r, void **out, uint64_t bytes, int zero_fill) {
  return mempool_recycler_get_a(envcore(env)->allocator, r, out, bytes, zero_fill);
}

void mempool_recycler_clear(ZLVENV *env, BlockRecycler *r) { mempool_recycler_clear_a(envcore(env)->allocator, r); }

void mempool_recycler_destroy(ZLVENV *env, BlockRecycler **r) {
  mempool_recycler_destroy_a(envcore(env)->allocator, r);
}

int mempool_work_get(ZLVENV *env, void **out, uint64_t bytes, int zero_fill) {
  EnvCore *e = envcore(env);
  if (e->recycler != nullptr) return mempool_recycler_get_a(e->allocator, e->recycler, out, bytes, zero_fill);
  *out = zero_fill ? zlvsys_calloc(e->allocator, size_t(bytes), 1) : zlvsys_malloc(e->allocator, size_t(bytes));
  return *out != nullptr ? 0 : 1001;
}

// The recycler must be present or absent just as it was at mempool_work_get, because only recycled
// blocks carry a header before the pointer.
void mempool_work_put(ZLVENV *env, void **block) {
  EnvCore *e = envcore(env);
  if (e->recycler != nullptr) mempool_recycler_put(e->recycler, block);
  else zlvsys_free(e->allocator, block);
}
