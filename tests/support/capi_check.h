/* Checks and data-file lookup shared by the plain C test programs. */
#ifndef ZELVO_TESTS_CAPI_CHECK_H
#define ZELVO_TESTS_CAPI_CHECK_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures __attribute__((unused)) = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* A check whose failure ends the program at once, for checks the later
 * ones build on. */
#define REQUIRE(cond)                                              \
  do {                                                             \
    if (!(cond)) {                                                 \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond);   \
      return 1;                                                    \
    }                                                              \
  } while (0)

/* A model file of the shared data beside the repository, named relative to
 * it ("netlib/afiro.mps.gz"); 0 when the path does not fit. */
static inline int data_path(char *path, size_t size, const char *rel) {
  int n = snprintf(path, size, "%s/%s", ZELVO_SHARED_DATA, rel);
  return n > 0 && (size_t)n < size;
}

/* Everything written to a channel, grown as it comes (start it zeroed, free
 * text when done); a function destination for ZLVaddfuncdest. */
struct text_sink {
  char *text;
  size_t len, cap;
};

static inline void text_sink_collect(void *handle, const char *text) {
  struct text_sink *s = (struct text_sink *)handle;
  const size_t n = strlen(text);
  if (s->len + n + 1 > s->cap) {
    size_t cap = s->cap ? 2 * s->cap : 4096;
    while (cap < s->len + n + 1) cap *= 2;
    char *p = (char *)realloc(s->text, cap);
    if (p == NULL) return;
    s->text = p;
    s->cap = cap;
  }
  memcpy(s->text + s->len, text, n + 1);
  s->len += n;
}

#endif
