/* A user's program in plain C: an LP solved by the dual simplex, its
 * optimal values moved off the bounds and given back by ZLVcopystart; the
 * primal and the dual simplex start through their crossover (LP callback
 * of origins 4 and 5 seen) and end at the same objective with an optimal
 * basis. Links only the shared library and includes only the public
 * header. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "support/capi_check.h"
#include "zelvo.h"

enum { B = 40, BR = 4, BC = 12, M = B * BR, N = B * BC };

static unsigned long long seed = 777;
static double uniform(void) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(seed >> 11) / 9007199254740992.0;
}

/* min c'x, Ax >= b, 0 <= x <= 2, in B blocks of BR rows and BC columns. */
static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  seed = 777;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "blocks");
  double rhs[M];
  char sense[M];
  for (int i = 0; i < M; ++i) rhs[i] = 1.0 + uniform(), sense[i] = 'G';
  CHECK(ZLVnewrows(env, lp, M, rhs, sense, NULL, NULL) == 0);
  int beg[N], ind[3 * N];
  double val[3 * N], obj[N], lb[N], ub[N];
  int nz = 0;
  for (int j = 0; j < N; ++j) {
    const int first = (j / BC) * BR, off = (int)(uniform() * BR);
    beg[j] = nz;
    for (int k = 0; k < 3; ++k) ind[nz] = first + (off + k) % BR, val[nz++] = 0.5 + uniform();
    obj[j] = 1.0 + uniform(), lb[j] = 0.0, ub[j] = 2.0;
  }
  CHECK(ZLVaddcols(env, lp, N, nz, obj, beg, ind, val, lb, ub, NULL) == 0);
  return lp;
}

static int calls[6];
static int count_origin(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  (void)handle;
  if (wherefrom == 4 || wherefrom == 5) {
    int left = -1;
    if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 12, &left) == 0 && left >= 0) ++calls[wherefrom];
  }
  return 0;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = build(env);
  CHECK(ZLVdualopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double z = 0;
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  static double x[N], dj[N], pi[M];
  CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
  CHECK(ZLVgetdj(env, lp, dj, 0, N - 1) == 0);
  CHECK(ZLVgetpi(env, lp, pi, 0, M - 1) == 0);
  ZLVfreeprob(env, &lp);
  for (int j = 0; j < N; ++j) x[j] += 0.01 * (1.0 - x[j]);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0) == 0);
  CHECK(ZLVsetlpcallbackfunc(env, count_origin, NULL) == 0);
  for (int dual = 0; dual < 2; ++dual) {
    lp = build(env);
    CHECK(ZLVcopystart(env, lp, NULL, NULL, x, NULL, dj, pi) == 0);
    CHECK((dual ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp)) == 0);
    CHECK(ZLVgetstat(env, lp) == 1);
    double obj = 0;
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    CHECK(fabs(obj - z) <= 1e-6 * (fabs(z) > 1 ? fabs(z) : 1));
    CHECK(ZLVgetcrossppushcnt(env, lp) + ZLVgetcrosspexchcnt(env, lp) > 0);
    int cstat[N], rstat[M], basic = 0;
    CHECK(ZLVgetbase(env, lp, cstat, rstat) == 0);
    for (int j = 0; j < N; ++j) basic += cstat[j] == 1;
    for (int i = 0; i < M; ++i) basic += rstat[i] == 1;
    CHECK(basic == M);
    ZLVfreeprob(env, &lp);
  }
  CHECK(calls[4] > 0);
  CHECK(ZLVsetlpcallbackfunc(env, NULL, NULL) == 0);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
