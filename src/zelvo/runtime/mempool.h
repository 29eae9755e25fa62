// Memory pool (blocks of 16-byte units carved from large chunks, freed
// blocks kept on twenty size-class lists) and the block recycler (an
// environment's cache of work arrays).
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

// Free block: the first unit holds its size in units and the next free
// block of its class. Handed-out block: the first word holds the requested
// byte count; the caller's pointer is the block plus 16 bytes.
struct MemPoolBlock {
  uint64_t word;
  MemPoolBlock *next;
};
static_assert(sizeof(MemPoolBlock) == 16);

// Chunk header; the data area follows at the next 16-byte boundary.
struct MemPoolChunk {
  uint64_t units;
  MemPoolChunk *next;
  MemPoolBlock *data;
};

constexpr int kMemPoolClasses = 20;

struct MemPool {
  void *mutex;                 // pthread mutex, separately allocated
  uint64_t next_chunk_units;   // size of the next chunk to create
  MemPoolBlock *classes[kMemPoolClasses];
  MemPoolChunk *chunks;        // newest first
  int32_t pow2;                // round every request up to a power of two units
};

// 0, 1001 (no memory) or 1234 (mutex not created).
int mempool_create(Allocator *a, MemPool **out, uint64_t min_chunk_bytes, int pow2);
void mempool_destroy(Allocator *a, MemPool **pool);
int mempool_alloc(Allocator *a, MemPool *pool, void **out, uint64_t bytes);
void mempool_free(MemPool *pool, void **block);
int mempool_realloc(Allocator *a, MemPool *pool, void *block, void **out, uint64_t bytes);
void mempool_merge_local(MemPool *shared, MemPool *local);
void mempool_rebuild(MemPool *pool);

// Units a request of `bytes` takes in a pool with the given flag.
uint64_t mempool_request_units(uint64_t bytes, int pow2);
// Size class of a block of u units.
int mempool_class_of(uint64_t units);

struct RecycledBlock;

struct BlockRecycler {
  RecycledBlock *plain;
  RecycledBlock *zeroed;
};

// Allocator-taking forms; the environment-taking ones use the
// environment's allocator.
int mempool_recycler_create_a(Allocator *a, BlockRecycler **out);
int mempool_recycler_get_a(Allocator *a, BlockRecycler *r, void **out, uint64_t bytes,
                           int zero_fill);
void mempool_recycler_clear_a(Allocator *a, BlockRecycler *r);
void mempool_recycler_destroy_a(Allocator *a, BlockRecycler **r);

int mempool_recycler_create(ZLVENV *env, BlockRecycler **out);
int mempool_recycler_get(ZLVENV *env, BlockRecycler *r, void **out, uint64_t bytes,
                         int zero_fill);
void mempool_recycler_put(BlockRecycler *r, void **block);
void mempool_recycler_clear(ZLVENV *env, BlockRecycler *r);
void mempool_recycler_destroy(ZLVENV *env, BlockRecycler **r);

// A work block from the environment's recycler, or a plain allocation
// (zero-filled when asked) when the environment has none; 0 or 1001, *out
// null on failure. mempool_work_put hands it back the same way and clears
// the pointer: the environment's recycler must not change in between.
int mempool_work_get(ZLVENV *env, void **out, uint64_t bytes, int zero_fill);
void mempool_work_put(ZLVENV *env, void **block);
