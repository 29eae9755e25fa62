/* Opens and closes environments through the shared library, over the
 * default allocator and over a caller allocator that counts its blocks. */
#include <stdio.h>
#include <stdlib.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* Rises with each successful new allocation and falls with each non-null free, so zero after a
   close means every counted block came back. */
static long live_blocks = 0;
static long requests = 0;

static void *count_malloc(ZLVALLOCATOR *self, size_t size) {
  (void)self;
  void *p = malloc(size);
  ++requests;
  if (p != NULL) ++live_blocks;
  return p;
}

static void *count_calloc(ZLVALLOCATOR *self, size_t count, size_t size) {
  (void)self;
  void *p = calloc(count, size);
  ++requests;
  if (p != NULL) ++live_blocks;
  return p;
}

static void *count_realloc(ZLVALLOCATOR *self, void *ptr, size_t size) {
  (void)self;
  ++requests;
  void *p = realloc(ptr, size);
  /* Only a realloc from null adds a block; a resize swaps one for one, and a failed resize leaves
     the old block live. */
  if (ptr == NULL && p != NULL) ++live_blocks;
  return p;
}

static void count_free(ZLVALLOCATOR *self, void *ptr) {
  (void)self;
  if (ptr != NULL) --live_blocks;
  free(ptr);
}


int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  REQUIRE(env != NULL && status == 0);
  int version = 0;
  REQUIRE(ZLVversionnumber(env, &version) == 0 && version == 22010000);
  REQUIRE(ZLVcloseZELVO(&env) == 0 && env == NULL);
  /* The previous close left env null, so this checks that closing a null environment also returns
     0. */
  REQUIRE(ZLVcloseZELVO(&env) == 0);

  ZLVALLOCATOR a = {&a, count_malloc, count_calloc, NULL, count_realloc, count_free};
  env = ZLVEopenZELVOallocator(&a, &status);
  REQUIRE(env != NULL && status == 0);
  /* The first environment never touched these counters, so nonzero values show that this open went
     through the callbacks. */
  REQUIRE(requests > 0 && live_blocks > 0);
  REQUIRE(ZLVEsetnamedef(env, "x", 1) == 0);
  REQUIRE(ZLVcloseZELVO(&env) == 0 && env == NULL);
  REQUIRE(live_blocks == 0);
  return 0;
}
