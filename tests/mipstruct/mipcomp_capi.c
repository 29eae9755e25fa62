/* A user's program in plain C: a MIP of two independent knapsack blocks
 * and a redundant set-packing row in the second block, built by the
 * exports. ZLVmipopt must reach the optimum that enumeration gives, with
 * and without presolve (without it the smaller block reaches the root as a
 * component of its own); ZLVpresolve's reduced problem keeps fewer of the
 * model's binaries and no set-packing row. Links only the shared library
 * and the public header. */
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

static double absd(double v) { return v < 0 ? -v : v; }

/* Columns 0..3 block A, 4..8 block B. Rows: A's knapsack, B's knapsack,
 * and x4 + x5 <= 1, which B's knapsack implies (3 + 3 > 5). */
#define N 9
#define M 3
static const double value[N] = {5, 7, 4, 6, 8, 9, 3, 5, 4};
static const double wa[4] = {3, 4, 2, 5};
static const double wb[5] = {3, 3, 1, 2, 2};
static const double cap_a = 8, cap_b = 5;

static double enumerate_optimum(void) {
  double best = -1;
  for (int s = 0; s < (1 << N); ++s) {
    double la = 0, lb = 0, v = 0;
    for (int j = 0; j < N; ++j) {
      if (!(s & (1 << j))) continue;
      if (j < 4) la += wa[j];
      else lb += wb[j - 4];
      v += value[j];
    }
    const int gub = ((s >> 4) & 1) + ((s >> 5) & 1);
    if (la <= cap_a && lb <= cap_b && gub <= 1 && v > best) best = v;
  }
  return best;
}

static int build(ZLVENVptr env, ZLVLPptr lp) {
  double lb[N], ub[N];
  char ctype[N + 1];
  for (int j = 0; j < N; ++j) {
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  ctype[N] = '\0';
  int rc = ZLVnewcols(env, lp, N, value, lb, ub, ctype, NULL);
  const double rhs[M] = {cap_a, cap_b, 1};
  const char sense[M] = {'L', 'L', 'L'};
  const int beg[M] = {0, 4, 9};
  const int ind[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5};
  const double val[11] = {3, 4, 2, 5, 3, 3, 1, 2, 2, 1, 1};
  if (rc == 0) rc = ZLVaddrows(env, lp, 0, M, 11, rhs, sense, beg, ind, val, NULL, NULL);
  if (rc == 0) rc = ZLVchgobjsen(env, lp, -1);
  return rc;
}

int main(void) {
  const double optimum = enumerate_optimum();
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(status == 0 && env != NULL);
  if (env == NULL) return 1;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  for (int preind = 0; preind <= 1; ++preind) {
    ZLVLPptr lp = ZLVcreateprob(env, &status, "blocks");
    CHECK(status == 0 && lp != NULL);
    CHECK(build(env, lp) == 0);
    CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind) == 0);
    CHECK(ZLVmipopt(env, lp) == 0);
    CHECK(ZLVgetstat(env, lp) == 101);
    double obj = 0;
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    CHECK(absd(obj - optimum) <= 1e-9);
    double x[N];
    CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
    CHECK(x[4] + x[5] <= 1 + 1e-9);
    ZLVfreeprob(env, &lp);
  }
  /* The reduced problem of presolve. */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "blocks");
  CHECK(build(env, lp) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1) == 0);
  CHECK(ZLVpresolve(env, lp, 0) == 0);
  ZLVCLPptr red = NULL;
  CHECK(ZLVgetredlp(env, lp, &red) == 0);
  /* Presolve fixes model columns and drops the set-packing row; it may add
   * aggregation columns of its own, so only the model's binaries and the
   * original rows are compared. */
  CHECK(red != NULL);
  if (red != NULL) {
    CHECK(ZLVgetnumbin(env, red) < N);
    int packing = 0;
    const int rows = ZLVgetnumrows(env, red);
    for (int i = 0; i < rows; ++i) {
      int nz = 0, beg = 0, surplus = 0, ind[16];
      double val[16], rhs = 0;
      char sense = 0;
      if (ZLVgetrows(env, red, &nz, &beg, ind, val, 16, &surplus, i, i) != 0) continue;
      ZLVgetrhs(env, red, &rhs, i, i);
      ZLVgetsense(env, red, &sense, i, i);
      if (nz == 2 && val[0] == 1 && val[1] == 1 && rhs == 1 && sense == 'L') ++packing;
    }
    CHECK(packing == 0);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  printf("%s\n", failures == 0 ? "mipcomp_capi: ok" : "mipcomp_capi: FAILED");
  return failures == 0 ? 0 : 1;
}
