/* A user's program in plain C: populate on a small MIP with several optima
 * (pick 3 of 6 items of cost 1 with pair rows that forbid neighbours
 * together, plus a general integer with cost 0 in [0, 2]), then the pool
 * read back: every solution feasible and integral on the model as built,
 * its objective right, no two alike, the first pool solution optimal, and
 * the user's populate limit unchanged. Links only the shared library and
 * the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

static double absd(double v) { return v < 0 ? -v : v; }

#define N 7 /* six binaries and the general integer */
#define ROWS 6

int main(void) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "pick");
  CHECK(lp != NULL);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_POPULATELIM, 50) == 0);

  const double obj[N] = {1, 1, 1, 1, 1, 1, 0};
  const double lb[N] = {0, 0, 0, 0, 0, 0, 0};
  const double ub[N] = {1, 1, 1, 1, 1, 1, 2};
  const char ctype[N] = {'B', 'B', 'B', 'B', 'B', 'B', 'I'};
  CHECK(ZLVnewcols(env, lp, N, obj, lb, ub, ctype, NULL) == 0);
  /* Row 0: at least 3 items; rows 1..5: x_i + x_{i+1} <= 1 + y / 2 for
   * neighbours, so y relaxes them. */
  double rhs[ROWS] = {3, 1, 1, 1, 1, 1};
  char sense[ROWS] = {'G', 'L', 'L', 'L', 'L', 'L'};
  int beg[ROWS];
  int ind[6 + 5 * 3];
  double val[6 + 5 * 3];
  int k = 0;
  beg[0] = 0;
  for (int j = 0; j < 6; ++j) {
    ind[k] = j;
    val[k++] = 1;
  }
  for (int r = 1; r < ROWS; ++r) {
    beg[r] = k;
    ind[k] = r - 1;
    val[k++] = 1;
    ind[k] = r;
    val[k++] = 1;
    ind[k] = 6;
    val[k++] = -0.5;
  }
  CHECK(ZLVaddrows(env, lp, 0, ROWS, k, rhs, sense, beg, ind, val, NULL, NULL) == 0);

  CHECK(ZLVpopulate(env, lp) == 0);
  const int stat = ZLVgetstat(env, lp);
  CHECK(stat == 128 || stat == 129 || stat == 130 || stat == 101);
  double best = 0;
  CHECK(ZLVgetobjval(env, lp, &best) == 0);
  CHECK(absd(best - 3) < 1e-9);

  const int count = ZLVgetsolnpoolnumsolns(env, lp);
  CHECK(count >= 1);
  double x[64][N];
  for (int i = 0; i < count && i < 64; ++i) {
    double v = 0;
    CHECK(ZLVgetsolnpoolx(env, lp, i, x[i], 0, N - 1) == 0);
    CHECK(ZLVgetsolnpoolobjval(env, lp, i, &v) == 0);
    double o = 0, items = 0;
    for (int j = 0; j < N; ++j) {
      CHECK(x[i][j] >= lb[j] - 1e-6 && x[i][j] <= ub[j] + 1e-6);
      CHECK(absd(x[i][j] - (double)(long long)(x[i][j] + 0.5)) <= 1e-6);
      o += obj[j] * x[i][j];
      if (j < 6) items += x[i][j];
    }
    CHECK(absd(o - v) <= 1e-6);
    CHECK(items >= 3 - 1e-6);
    for (int r = 1; r < ROWS; ++r) CHECK(x[i][r - 1] + x[i][r] - 0.5 * x[i][6] <= 1 + 1e-6);
    for (int h = 0; h < i; ++h) {
      int same = 1;
      for (int j = 0; j < N && same; ++j) same = absd(x[i][j] - x[h][j]) <= 1e-6;
      CHECK(!same);
    }
  }
  double v0 = 0;
  CHECK(ZLVgetsolnpoolobjval(env, lp, 0, &v0) == 0);
  CHECK(absd(v0 - best) <= 1e-6);
  /* Beyond the pool: 1200. */
  CHECK(ZLVgetsolnpoolobjval(env, lp, count, &v0) == 1200);
  int lim = 0;
  CHECK(ZLVgetintparam(env, ZLV_PARAM_POPULATELIM, &lim) == 0);
  CHECK(lim == 50);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("populate: %d pooled solutions, status %d\n", count, stat);
  return failures == 0 ? 0 : 1;
}
