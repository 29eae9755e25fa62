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
#include "support/capi_check.h"

/* Queries the presolve state before and after reducing, cross-checks the index maps between both
   problems, then solves a clone and the model. The exit code comes from failures, so the explicit
   returns cover only a missing path or environment. */
int main(void) {
  char path[4096];
  if (!data_path(path, sizeof path, "netlib/sc50a.mps.gz")) return 1;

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
    /* The two maps must be inverses: reduced column j comes from original o, and pcstat[o] must
       lead back to j. An o of -1 passes but has no pcstat entry, so it is skipped. */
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
    /* red is not used past this point; the clone was solved first, and the model is now solved
       after its presolve data is released. */
    CHECK(ZLVfreepresolve(env, lp) == 0);
    CHECK(ZLVdualopt(env, lp) == 0 && ZLVgetobjval(env, lp, &z) == 0);
    CHECK(fabs(z - zr) <= 1e-6 * (1 + fabs(z)));
    /* The expected optimum is -64.575077059, so the allowed error is about 6.6e-5. */
    CHECK(fabs(z + 64.575077059) <= 1e-6 * (1 + fabs(z)));
    ZLVfreeprob(env, &copy);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return failures == 0 ? 0 : 1;
}
