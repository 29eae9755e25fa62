/*
 * Recycles fixed-size scratch blocks through intrusive free lists kept in a worker's cache.
 * miptmp_init fixes the block sizes, the borrow functions pop a block or allocate one, and the
 * return functions push it back. The lists have no locking, so a cache must be used by one thread
 * at a time.
 */
#include "zelvo/mip/miptmp.h"

#include <cstring>
#include <initializer_list>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

MipScratchCache *cache_of(MipWorkerContext *ctx) {
  return ctx != nullptr ? static_cast<MipScratchCache *>(ctx->scratch) : nullptr;
}

// The minimum of 8 bytes leaves room for the list link in a free block; one int32_t would need
// only 4. miptmp_init must size its blocks by the same rule.
int64_t dbl_bytes(int64_t len) { return len <= 0 ? 8 : 8 * len; }
int64_t int_bytes(int64_t len) { return len < 2 ? 8 : 4 * len; }

// A free block stores the pointer to the next one in its own first bytes.
void *next_of(void *block) {
  void *n = nullptr;
  std::memcpy(&n, block, sizeof n);
  return n;
}

// The contents are not cleared, and a recycled block still starts with its old link, so the
// borrower must initialise it. Null means either a wrong length or a failed allocation.
void *borrow(ZLVENV *env, void **list, int64_t block, int64_t want) {
  if (want != block) return nullptr;
  if (*list != nullptr) {
    void *b = *list;
    *list = next_of(b);
    return b;
  }
  return zlvsys_malloc(env->allocator, size_t(block));
}

// On a size mismatch *arr stays set and the caller still owns the block; on success it becomes
// null.
void give_back(void **list, int64_t block, void **arr, int64_t want) {
  if (arr == nullptr || *arr == nullptr || want != block) return;
  std::memcpy(*arr, list, sizeof(void *));
  *list = *arr;
  *arr = nullptr;
}

void free_list(ZLVENV *env, void **list) {
  while (*list != nullptr) {
    void *b = *list;
    *list = next_of(b);
    zlvsys_free(env->allocator, &b);
  }
}

}  // namespace

int miptmp_init(ZLVENV *env, MipWorkerContext *ctx, int32_t slot_tag, int32_t ncols, int32_t nrows) {
  auto *c = static_cast<MipScratchCache *>(zlvsys_calloc(env->allocator, 1, sizeof(MipScratchCache)));
  if (c == nullptr) return 1001;
  c->slot_tag = slot_tag;
  c->ncols = ncols;
  c->nrows = nrows;
  // With 100 columns the double blocks take 800 bytes, and a request for 99 elements is refused.
  c->bytes_dbl = c->bytes_dbl_b = ncols < 2 ? 8 : 8 * int64_t(ncols);
  c->bytes_int = c->bytes_int_b = ncols < 3 ? 8 : 4 * int64_t(ncols);
  c->bytes_row_int = uint32_t(nrows) < 3 ? 8 : 4 * int64_t(nrows);
  ctx->scratch = c;
  return 0;
}

// Frees only blocks that are back on a list, so borrowed ones must be returned first.
void miptmp_free(ZLVENV *env, MipScratchCache **cache) {
  if (cache == nullptr || *cache == nullptr) return;
  MipScratchCache *c = *cache;
  for (void **l : {&c->free_dbl, &c->free_int, &c->free_int_b, &c->free_row_int, &c->free_dbl_b})
    free_list(env, l);
  zlvsys_free(env->allocator, cache);
}

// Without a cache, borrowing gives null and returning does nothing. Pass the same length to both
// calls.
#define MIPTMP_PAIR(name, type, list, bytes, size_of)                                          \
  type *miptmp_borrow_##name(ZLVENV *env, MipWorkerContext *ctx, int64_t len) {                \
    MipScratchCache *c = cache_of(ctx);                                                        \
    return c != nullptr ? static_cast<type *>(borrow(env, &c->list, c->bytes, size_of(len))) \
                        : nullptr;                                                             \
  }                                                                                            \
  void miptmp_return_##name(MipWorkerContext *ctx, type **arr, int64_t len) {                  \
    MipScratchCache *c = cache_of(ctx);                                                        \
    if (c != nullptr)                                                                          \
      give_back(&c->list, c->bytes, reinterpret_cast<void **>(arr), size_of(len));             \
  }
MIPTMP_PAIR(dbl, double, free_dbl, bytes_dbl, dbl_bytes)
MIPTMP_PAIR(dbl_b, double, free_dbl_b, bytes_dbl_b, dbl_bytes)
MIPTMP_PAIR(int, int32_t, free_int, bytes_int, int_bytes)
MIPTMP_PAIR(int_b, int32_t, free_int_b, bytes_int_b, int_bytes)
MIPTMP_PAIR(row_int, int32_t, free_row_int, bytes_row_int, int_bytes)
#undef MIPTMP_PAIR
