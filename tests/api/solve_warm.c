/* A user's program in plain C that solves: build a model row by row and
 * column by column, solve it, read the solution back, tighten a bound and
 * solve again from the basis the first solve left, in fewer iterations.
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "support/capi_check.h"
#include "zelvo.h"

enum { M = 30, N = 40 };

/* Deterministic pseudo-random numbers in [0, 1). */
static unsigned long long seed = 12345;
static double next_uniform(void) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(seed >> 11) / 9007199254740992.0;
}

/* Largest violation of the rows and bounds at x. */
static double violation(const double *a, const double *rhs, const double *lb, const double *ub,
                        const double *x) {
  double worst = 0;
  for (int i = 0; i < M; ++i) {
    double ax = 0;
    for (int j = 0; j < N; ++j) ax += a[i * N + j] * x[j];
    if (ax - rhs[i] > worst) worst = ax - rhs[i];
  }
  for (int j = 0; j < N; ++j) {
    if (lb[j] - x[j] > worst) worst = lb[j] - x[j];
    if (x[j] - ub[j] > worst) worst = x[j] - ub[j];
  }
  return worst;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "warm");
  CHECK(lp != NULL && status == 0);
  if (lp == NULL) return 1;

  /* max c x  s.t.  A x <= b,  0 <= x <= 10, A dense and positive. */
  static double a[M * N];
  double rhs[M], obj[N], lb[N], ub[N];
  char sense[M];
  for (int i = 0; i < M; ++i) {
    rhs[i] = 50.0 + 50.0 * next_uniform();
    sense[i] = 'L';
  }
  for (int j = 0; j < N; ++j) {
    obj[j] = 1.0 + 9.0 * next_uniform();
    lb[j] = 0.0;
    ub[j] = 10.0;
  }
  for (int k = 0; k < M * N; ++k) a[k] = next_uniform() < 0.5 ? 1.0 + 4.0 * next_uniform() : 0.0;

  /* Rows first, then the columns with their entries. */
  CHECK(ZLVnewrows(env, lp, M, rhs, sense, NULL, NULL) == 0);
  for (int j = 0; j < N; ++j) {
    ZLVNNZ beg = 0;
    int ind[M];
    double val[M];
    int nz = 0;
    for (int i = 0; i < M; ++i)
      if (a[i * N + j] != 0.0) {
        ind[nz] = i;
        val[nz++] = a[i * N + j];
      }
    CHECK(ZLVaddcols(env, lp, 1, nz, &obj[j], &beg, ind, val, &lb[j], &ub[j], NULL) == 0);
  }
  CHECK(ZLVchgobjsen(env, lp, -1) == 0); /* maximise */
  CHECK(ZLVgetnumrows(env, lp) == M && ZLVgetnumcols(env, lp) == N);

  /* Cold solve. */
  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double x[N], pi[M], objval = 0, cx = 0;
  CHECK(ZLVgetobjval(env, lp, &objval) == 0);
  CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
  CHECK(ZLVgetpi(env, lp, pi, 0, M - 1) == 0);
  for (int j = 0; j < N; ++j) cx += obj[j] * x[j];
  CHECK(fabs(cx - objval) <= 1e-9 * (1.0 + fabs(objval)));
  CHECK(violation(a, rhs, lb, ub, x) <= 1e-9);
  /* Maximising: duals of binding 'L' rows are nonnegative. */
  for (int i = 0; i < M; ++i) CHECK(pi[i] >= -1e-9);
  const ZLVCNT cold = ZLVgetitcnt(env, lp);
  CHECK(cold > 0);

  /* Tighten the upper bound of the column with the largest value. */
  int big = 0;
  for (int j = 1; j < N; ++j)
    if (x[j] > x[big]) big = j;
  CHECK(x[big] > 1e-6);
  const char which = 'U';
  const double bound = x[big] / 2;
  CHECK(ZLVchgbds(env, lp, 1, &big, &which, &bound) == 0);
  ub[big] = bound;

  /* Warm solve from the stored basis. */
  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double objval2 = 0;
  CHECK(ZLVgetobjval(env, lp, &objval2) == 0);
  CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
  CHECK(violation(a, rhs, lb, ub, x) <= 1e-9);
  CHECK(objval2 <= objval + 1e-9);
  const ZLVCNT warm = ZLVgetitcnt(env, lp);
  CHECK(warm < cold);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("ok: cold %d, warm %d iterations\n", (int)cold, (int)warm);
  return failures == 0 ? 0 : 1;
}
