/* A program linked fully statically against the archive, as the README
 * and the pkg-config file say: it records its calls (the recording
 * database is an SQLite file, the SQLite library opened at run time) and
 * solves a dense LP with the barrier, whose factor blocks are big enough
 * for BLAS; a static program does them in the library's own loops instead
 * of opening the BLAS library (which would bring a second C library into
 * the process). Run it in an empty directory: the recording database is
 * written there. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#define REQUIRE(cond)                                            \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                  \
    }                                                            \
  } while (0)

/* Whether the process has a library whose path holds the text loaded. */
static int mapped(const char *text) {
  FILE *f = fopen("/proc/self/maps", "r");
  char line[1024];
  int found = 0;
  if (f == NULL) return 0;
  while (!found && fgets(line, sizeof line, f) != NULL) found = strstr(line, text) != NULL;
  fclose(f);
  return found;
}

enum { ROWS = 200, COLS = 260 };

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  REQUIRE(env != NULL && status == 0);
  REQUIRE(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1) == 0);
  CHECK(mapped("libsqlite3"));
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);

  /* min sum x  s.t.  A x >= 1, x >= 0, with A dense and positive: the
   * normal equations form one dense block of ROWS rows. */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "dense");
  REQUIRE(lp != NULL && status == 0);
  static double rhs[ROWS], obj[COLS], val[ROWS * COLS];
  static char sense[ROWS];
  static int ind[ROWS * COLS];
  static ZLVNNZ beg[COLS];
  unsigned seed = 12345u;
  for (int i = 0; i < ROWS; ++i) {
    rhs[i] = 1.0;
    sense[i] = 'G';
  }
  for (int j = 0; j < COLS; ++j) {
    obj[j] = 1.0 + (j % 7) * 0.125;
    beg[j] = (ZLVNNZ)j * ROWS;
    for (int i = 0; i < ROWS; ++i) {
      seed = seed * 1103515245u + 12345u;
      ind[j * ROWS + i] = i;
      val[j * ROWS + i] = 0.5 + (double)((seed >> 16) % 1000) / 1000.0;
    }
  }
  REQUIRE(ZLVnewrows(env, lp, ROWS, rhs, sense, NULL, NULL) == 0);
  REQUIRE(ZLVaddcols(env, lp, COLS, (ZLVNNZ)ROWS * COLS, obj, beg, ind, val, NULL, NULL, NULL) == 0);
  REQUIRE(ZLVbaropt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == ZLV_STAT_OPTIMAL);
  double objval = 0.0;
  CHECK(ZLVgetobjval(env, lp, &objval) == 0);
  CHECK(objval > 0.0);
  CHECK(!mapped("blas"));
  printf("barrier: status %d, objective %.6f\n", ZLVgetstat(env, lp), objval);
  /* The simplex agrees. */
  double simplex = 0.0;
  CHECK(ZLVdualopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == ZLV_STAT_OPTIMAL);
  CHECK(ZLVgetobjval(env, lp, &simplex) == 0);
  CHECK(simplex - objval < 1e-6 && objval - simplex < 1e-6);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures != 0;
}
