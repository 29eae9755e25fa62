/* A user's program in plain C: a two-row binary knapsack MIP built by the
 * exports and solved by ZLVmipopt ends optimal at the enumerated optimum
 * with cover cuts counted; with the cover families at -1 it ends at the
 * same optimum without any. Links only the shared library. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define N 10

static const double w1[N] = {12, 7, 11, 8, 9, 13, 6, 10, 5, 14};
static const double w2[N] = {5, 9, 8, 12, 6, 7, 11, 4, 10, 9};
static const double profit[N] = {20, 15, 19, 17, 14, 22, 11, 16, 9, 24};
static const double cap1 = 41, cap2 = 38;

static double enumerate(void) {
  double best = -1;
  for (int m = 0; m < (1 << N); ++m) {
    double a = 0, b = 0, p = 0;
    for (int j = 0; j < N; ++j)
      if (m & (1 << j)) {
        a += w1[j];
        b += w2[j];
        p += profit[j];
      }
    if (a <= cap1 && b <= cap2 && p > best) best = p;
  }
  return best;
}

static void solve(int setting, double optimum) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL);
  if (env == NULL) return;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_COVERS, setting) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_GUBCOVERS, setting) == 0);
  /* Without presolve and Gomory cuts the root keeps the knapsack rows;
   * without heuristics no cutoff fixes columns by reduced costs on the root
   * LP before the cut rounds. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, -1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, -1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_HEURFREQ, -1) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "knap");
  CHECK(lp != NULL);
  double lb[N], ub[N];
  char ctype[N];
  for (int j = 0; j < N; ++j) {
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  CHECK(ZLVnewcols(env, lp, N, profit, lb, ub, ctype, NULL) == 0);
  CHECK(ZLVchgobjsen(env, lp, -1) == 0);
  int ind[2 * N];
  double val[2 * N];
  ZLVNNZ beg[2] = {0, N};
  for (int j = 0; j < N; ++j) {
    ind[j] = ind[N + j] = j;
    val[j] = w1[j];
    val[N + j] = w2[j];
  }
  const double rhs[2] = {cap1, cap2};
  const char sense[2] = {'L', 'L'};
  CHECK(ZLVaddrows(env, lp, 0, 2, 2 * N, rhs, sense, beg, ind, val, NULL, NULL) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double obj = 0;
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(fabs(obj - optimum) <= 1e-6);
  int covers = -1, gub = -1;
  CHECK(ZLVgetnumcuts(env, lp, 0, &covers) == 0);
  CHECK(ZLVgetnumcuts(env, lp, 1, &gub) == 0);
  if (setting == -1) {
    CHECK(covers == 0 && gub == 0);
  } else {
    CHECK(covers > 0);
  }
  printf("setting %d: objective %g, %d cover cuts\n", setting, obj, covers);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

int main(void) {
  const double optimum = enumerate();
  solve(0, optimum);
  solve(-1, optimum);
  return failures == 0 ? 0 : 1;
}
