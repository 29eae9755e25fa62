/* A user's program in plain C: a generated wide LP solved by ZLVsiftopt
 * and by LP method 5, at the dual simplex's objective, with the sifting
 * counters; the sifting exports refuse a missing environment. Links only
 * the shared library and includes only the public header. */
#include <stdio.h>
#include <stdlib.h>

#include "support/capi_check.h"
#include "zelvo.h"

enum { M = 50, N = 6000 };

static double absval(double v) { return v < 0 ? -v : v; }
static double scale(double v) { return absval(v) > 1.0 ? absval(v) : 1.0; }

static unsigned long long seed = 4242;
static double next_uniform(void) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(seed >> 11) / 9007199254740992.0;
}

/* min c'x, Ax >= 1, 0 <= x <= 10; the first M columns are an identity
 * with a high cost so that every work LP is feasible. */
static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  seed = 4242; /* every call builds the same LP */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "wide");
  double rhs[M];
  char sense[M];
  for (int i = 0; i < M; ++i) rhs[i] = 1.0, sense[i] = 'G';
  ZLVnewrows(env, lp, M, rhs, sense, NULL, NULL);
  int *beg = malloc(sizeof(int) * N), *ind = malloc(sizeof(int) * N * 4);
  double *val = malloc(sizeof(double) * N * 4), *obj = malloc(sizeof(double) * N);
  double *lb = malloc(sizeof(double) * N), *ub = malloc(sizeof(double) * N);
  int nz = 0;
  for (int j = 0; j < N; ++j) {
    beg[j] = nz;
    lb[j] = 0, ub[j] = 10;
    if (j < M) {
      ind[nz] = j, val[nz++] = 1.0, obj[j] = 100.0;
      continue;
    }
    int first = (int)(next_uniform() * M);
    for (int k = 0; k < 3; ++k) ind[nz] = (first + 7 * k) % M, val[nz++] = 0.5 + next_uniform();
    obj[j] = 1.0 + 9.0 * next_uniform();
  }
  CHECK(ZLVaddcols(env, lp, N, nz, obj, beg, ind, val, lb, ub, NULL) == 0);
  free(beg), free(ind), free(val), free(obj), free(lb), free(ub);
  return lp;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0) == 0);
  ZLVLPptr ref = build(env);
  CHECK(ZLVdualopt(env, ref) == 0);
  double want = 0;
  CHECK(ZLVgetobjval(env, ref, &want) == 0);

  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 2) == 0);
  ZLVLPptr lp = build(env);
  CHECK(ZLVsiftopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double z = 0;
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(absval(z - want) <= 1e-6 * scale(want));
  CHECK(ZLVgetsiftitcnt(env, lp) > 0);

  /* LP method 5 on a fresh copy, the primal simplex as work method. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 5) == 0);
  ZLVLPptr lp2 = build(env);
  CHECK(ZLVlpopt(env, lp2) == 0);
  CHECK(ZLVgetstat(env, lp2) == 1);
  CHECK(ZLVgetobjval(env, lp2, &z) == 0);
  CHECK(absval(z - want) <= 1e-6 * scale(want));
  CHECK(ZLVgetmethod(env, lp2) != 0);

  /* The exports without an environment: 1002, and -1 for the values. */
  double dj[2];
  CHECK(ZLVsiftgetdj(NULL, NULL, dj, 0, 1) == 1002);
  CHECK(ZLVsiftaddcols(NULL, NULL, NULL, 1) == 1002);
  CHECK(ZLVsiftgetphase(NULL, NULL) == -1);
  CHECK(ZLVsiftgetnumcols(env, NULL) == -1);

  CHECK(ZLVfreeprob(env, &ref) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVfreeprob(env, &lp2) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("ok: sifting at %.6f\n", want);
  return failures == 0 ? 0 : 1;
}
