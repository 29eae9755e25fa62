/* Checks of the plain C test programs: a failed check prints its place
 * and condition on stderr and counts; main returns failures == 0 ? 0 : 1. */
#ifndef ZELVO_TESTS_CCHECK_H
#define ZELVO_TESTS_CCHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#endif
