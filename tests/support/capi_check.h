/* Checks and data-file lookup shared by the plain C test programs. */
#ifndef ZELVO_TESTS_CAPI_CHECK_H
#define ZELVO_TESTS_CAPI_CHECK_H

#include <stdio.h>

static int failures __attribute__((unused)) = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* A model file of the shared data beside the repository, named relative to
 * it ("netlib/afiro.mps.gz"); 0 when the path does not fit. */
static inline int data_path(char *path, size_t size, const char *rel) {
  int n = snprintf(path, size, "%s/%s", ZELVO_SHARED_DATA, rel);
  return n > 0 && (size_t)n < size;
}

#endif
