/* Opens and closes environments through the shared library, over the
 * default allocator and over a caller allocator that counts its blocks. */
#include <stdio.h>
#include <stdlib.h>

#include "zelvo.h"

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
  if (ptr == NULL && p != NULL) ++live_blocks;
  return p;
}

static void count_free(ZLVALLOCATOR *self, void *ptr) {
  (void)self;
  if (ptr != NULL) --live_blocks;
  free(ptr);
}

#define CHECK(cond)                                           \
  do {                                                        \
    if (!(cond)) {                                            \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                               \
    }                                                         \
  } while (0)

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  int version = 0;
  CHECK(ZLVversionnumber(env, &version) == 0 && version == 22010000);
  CHECK(ZLVcloseZELVO(&env) == 0 && env == NULL);
  CHECK(ZLVcloseZELVO(&env) == 0);

  ZLVALLOCATOR a = {&a, count_malloc, count_calloc, NULL, count_realloc, count_free};
  env = ZLVEopenZELVOallocator(&a, &status);
  CHECK(env != NULL && status == 0);
  CHECK(requests > 0 && live_blocks > 0);
  CHECK(ZLVEsetnamedef(env, "x", 1) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0 && env == NULL);
  CHECK(live_blocks == 0);
  return 0;
}
