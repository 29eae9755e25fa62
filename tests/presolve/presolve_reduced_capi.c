/* A user's program in plain C: reads sc50a, presolves it for the dual
 * simplex, solves a copy of the reduced LP and compares its optimum with
 * the one of the model itself. Links only the shared library. */
#define _DEFAULT_SOURCE
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

int main(void) {
  /* The model data lives beside the repository: <repo>/../shared/data.
   * __FILE__ is absolute or relative to the build tree, whose tests/
   * folder holds this program. */
  char path[4096], exe[4096], src[8192];
  const char *here = __FILE__;
  if (here[0] != '/') {
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return 1;
    exe[len] = 0;
    char *slash = strrchr(exe, '/');
    if (slash == NULL) return 1;
    *slash = 0; /* build/tests */
    slash = strrchr(exe, '/');
    if (slash == NULL) return 1;
    *slash = 0; /* build */
    snprintf(src, sizeof src, "%s/%s", exe, here);
    here = src;
  }
  const char *cut = strstr(here, "/tests/presolve/");
  if (cut == NULL) return 1;
  snprintf(path, sizeof path, "%.*s/../shared/data/netlib/sc50a.mps.gz", (int)(cut - here), here);

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "sc50a");
  CHECK(lp != NULL);
  CHECK(ZLVreadcopyprob(env, lp, path, NULL) == 0);
  const int n = ZLVgetnumcols(env, lp);

  int prestat = -1;
  CHECK(ZLVgetprestat(env, lp, &prestat, NULL, NULL, NULL, NULL) == 0 && prestat == 0);
  CHECK(ZLVpresolve(env, lp, 2) == 0);
  CHECK(ZLVgetprestat(env, lp, &prestat, NULL, NULL, NULL, NULL) == 0 && prestat == 1);
  ZLVCLPptr red = NULL;
  CHECK(ZLVgetredlp(env, lp, &red) == 0 && red != NULL);
  if (red != NULL) {
    const int rn = ZLVgetnumcols(env, red), rm = ZLVgetnumrows(env, red);
    CHECK(rn > 0 && rn <= n);
    int *pcstat = malloc(sizeof(int) * (size_t)n);
    CHECK(ZLVgetprestat(env, lp, NULL, pcstat, NULL, NULL, NULL) == 0);
    for (int j = 0; j < rn; ++j) {
      const int o = ZLVEgetorigcolind(env, lp, j);
      CHECK(o >= -1 && o < n);
      if (o >= 0) CHECK(pcstat[o] == j);
    }
    for (int i = 0; i < rm; ++i) CHECK(ZLVEgetorigrowind(env, lp, i) >= 0);
    free(pcstat);
    ZLVLPptr copy = ZLVcloneprob(env, red, &status);
    CHECK(copy != NULL);
    double zr = 0, z = 0;
    CHECK(ZLVdualopt(env, copy) == 0 && ZLVgetstat(env, copy) == 1);
    CHECK(ZLVgetobjval(env, copy, &zr) == 0);
    CHECK(ZLVfreepresolve(env, lp) == 0);
    CHECK(ZLVdualopt(env, lp) == 0 && ZLVgetobjval(env, lp, &z) == 0);
    CHECK(fabs(z - zr) <= 1e-6 * (1 + fabs(z)));
    CHECK(fabs(z + 64.575077059) <= 1e-6 * (1 + fabs(z)));
    ZLVfreeprob(env, &copy);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return failures == 0 ? 0 : 1;
}
