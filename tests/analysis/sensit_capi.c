/* A user's program in plain C: build a small LP through the exports, solve
 * it and range its objective, right-hand sides, bounds and row intervals
 * in all three widths; then the failures on an unsolved problem, on bad
 * index ranges and on a MIP, each printed once. Links only the shared
 * library and includes only the public header. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

static int error_lines = 0;
static char last_error[512];
static void count_error(void *handle, const char *text) {
  (void)handle;
  ++error_lines;
  snprintf(last_error, sizeof last_error, "%s", text);
}

static int near(double a, double b) { return fabs(a - b) <= 1e-9 * (1 + fabs(b)); }

/* max 3x + 2y + t subject to x + y + 2t <= 4, x + 3y <= 9, x in [0, 3],
 * y, t >= 0: x = 3 at its upper bound, y = 1 basic. */
static void build(ZLVENVptr env, ZLVLPptr lp) {
  const double obj[] = {3, 2, 1}, lb[] = {0, 0, 0}, ub[] = {3, 1e20, 1e20};
  CHECK(ZLVnewcols(env, lp, 3, obj, lb, ub, NULL, NULL) == 0);
  const double rhs[] = {4, 9};
  const char sense[] = {'L', 'L'};
  const ZLVNNZ beg[] = {0, 3};
  const int ind[] = {0, 1, 2, 0, 1};
  const double val[] = {1, 1, 2, 1, 3};
  CHECK(ZLVaddrows(env, lp, 0, 2, 5, rhs, sense, beg, ind, val, NULL, NULL) == 0);
  CHECK(ZLVchgobjsen(env, lp, -1) == 0);
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results, warning, error, log;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &log) == 0);
  CHECK(ZLVaddfuncdest(env, error, NULL, count_error) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "sens");
  CHECK(lp != NULL);
  build(env, lp);

  double lo[3], hi[3], a[3], b[3], c[3], d[3];
  /* Unsolved: no solution, printed once. */
  error_lines = 0;
  CHECK(ZLVobjsa(env, lp, 0, 2, lo, hi) == 1217);
  CHECK(error_lines == 1 && strstr(last_error, "1217") != NULL);
  CHECK(ZLVrhssa(env, lp, 0, 1, lo, hi) == 1217);
  CHECK(ZLVboundsa(env, lp, 0, 2, a, b, c, d) == 1217);
  CHECK(ZLVErangesa(env, lp, 0, 1, a, b, c, d) == 1217);
  CHECK(error_lines == 4);

  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  CHECK(ZLVobjsa(env, lp, 0, 2, lo, hi) == 0);
  CHECK(near(lo[0], 2) && hi[0] == 1e20);    /* x at its upper bound */
  CHECK(near(lo[1], 0.5) && near(hi[1], 3)); /* y basic */
  CHECK(lo[2] == -1e20 && near(hi[2], 4));   /* t at its lower bound */
  CHECK(ZLVSobjsa(env, lp, 1, 1, lo, hi) == 0 && near(lo[0], 0.5));
  CHECK(ZLVLobjsa(env, lp, 1, 1, lo, hi) == 0 && near(hi[0], 3));
  CHECK(ZLVrhssa(env, lp, 0, 1, lo, hi) == 0);
  CHECK(near(lo[0], 3) && near(hi[0], 5) && near(lo[1], 6) && hi[1] == 1e20);
  CHECK(ZLVLrhssa(env, lp, 0, 0, lo, hi) == 0 && near(lo[0], 3));
  CHECK(ZLVboundsa(env, lp, 0, 0, a, b, c, d) == 0);
  CHECK(a[0] == -1e20 && near(b[0], 3) && near(c[0], 1.5) && near(d[0], 4));
  CHECK(ZLVLboundsa(env, lp, 0, 0, NULL, NULL, c, d) == 0 && near(c[0], 1.5));
  CHECK(ZLVErangesa(env, lp, 0, 1, a, b, c, d) == 0);
  CHECK(a[0] == -1e20 && near(b[0], 4) && near(c[0], 3) && near(d[0], 5));
  CHECK(ZLVSErangesa(env, lp, 1, 1, a, b, c, d) == 0 && near(c[0], 6) && d[0] == 1e20);

  /* Bad ranges and arrays. */
  error_lines = 0;
  CHECK(ZLVobjsa(env, lp, 0, 3, lo, hi) == 1200);
  CHECK(ZLVobjsa(env, lp, 2, 1, lo, hi) == 1200);
  CHECK(ZLVrhssa(env, lp, -1, 0, lo, hi) == 1200);
  CHECK(ZLVboundsa(env, lp, 0, 3, a, b, c, d) == 1200);
  CHECK(ZLVErangesa(env, lp, 0, 2, a, b, c, d) == 1200);
  CHECK(error_lines == 5 && strstr(last_error, "1200") != NULL);
  CHECK(ZLVobjsa(env, lp, 0, 2, NULL, hi) == 1004);
  CHECK(ZLVboundsa(env, lp, 0, 2, a, NULL, c, NULL) == 1004);
  CHECK(ZLVErangesa(env, lp, 0, 1, a, b, NULL, d) == 1004);
  CHECK(ZLVobjsa(NULL, lp, 0, 2, lo, hi) == 1002);

  /* A MIP has no basis to range. */
  const int j = 1;
  const char type = 'I';
  CHECK(ZLVchgctype(env, lp, 1, &j, &type) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVobjsa(env, lp, 0, 2, lo, hi) == 1217);
  CHECK(ZLVrhssa(env, lp, 0, 1, lo, hi) == 1217);

  ZLVdelfuncdest(env, error, NULL, count_error);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
