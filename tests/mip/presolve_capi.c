/* A user's program in plain C: a small integer program with redundant rows
 * and a fixed column, built by the exports. ZLVpresolve shrinks it, and
 * ZLVmipopt (presolve on) ends optimal with the enumerated optimum and a
 * point that satisfies the model as built. Links only the shared library
 * and the public header. */
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define N 7
#define M 4
static const double value[N] = {5, 4, 7, 3, 6, 2, 5};
static const double weight[6] = {3, 2, 5, 2, 4, 1};
static const double upper[N] = {3, 3, 3, 3, 3, 3, 1};
static const double lower[N] = {0, 0, 0, 0, 0, 0, 1};

static double absd(double v) { return v < 0 ? -v : v; }

/* Rows: the knapsack row, then three rows the bounds satisfy. */
static double row_activity(int i, const double *x) {
  double a = 0;
  for (int j = 0; j < 6; ++j) {
    if (i == 0) a += weight[j] * x[j];
    if (i == 1) a += x[j];
  }
  if (i == 2) a = x[0] + x[1];
  if (i == 3) a = 2 * x[2] - x[3];
  return a;
}
static const double rhs[M] = {20, 100, 50, -10};
static const char sense[M] = {'L', 'L', 'L', 'G'};

static int feasible(const double *x) {
  for (int i = 0; i < M; ++i) {
    const double a = row_activity(i, x);
    if (sense[i] == 'L' ? a > rhs[i] + 1e-6 : a < rhs[i] - 1e-6) return 0;
  }
  for (int j = 0; j < N; ++j) {
    if (x[j] < lower[j] - 1e-6 || x[j] > upper[j] + 1e-6) return 0;
    if (absd(x[j] - (double)(long)(x[j] + 0.5)) > 1e-6) return 0;
  }
  return 1;
}

static double objective(const double *x) {
  double z = 0;
  for (int j = 0; j < N; ++j) z += value[j] * x[j];
  return z;
}

static double enumerate_optimum(void) {
  double best = -1, x[N];
  x[6] = 1;
  for (int s = 0; s < 4 * 4 * 4 * 4 * 4 * 4; ++s) {
    int t = s;
    for (int j = 0; j < 6; ++j) {
      x[j] = t % 4;
      t /= 4;
    }
    if (feasible(x) && objective(x) > best) best = objective(x);
  }
  return best;
}

static void build(ZLVENVptr env, ZLVLPptr lp) {
  CHECK(ZLVnewcols(env, lp, N, value, lower, upper, "IIIIIII", NULL) == 0);
  const int cnt[M] = {6, 6, 2, 2};
  const int ind[16] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
  const double val[16] = {3, 2, 5, 2, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, -1};
  ZLVNNZ beg[M];
  ZLVNNZ at = 0;
  for (int i = 0; i < M; ++i) {
    beg[i] = at;
    at += cnt[i];
  }
  CHECK(ZLVaddrows(env, lp, 0, M, 16, rhs, sense, beg, ind, val, NULL, NULL) == 0);
  CHECK(ZLVchgobjsen(env, lp, -1) == 0);
}

int main(void) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "redundant");
  CHECK(lp != NULL);
  build(env, lp);

  CHECK(ZLVpresolve(env, lp, 0) == 0);
  ZLVCLPptr red = NULL;
  CHECK(ZLVgetredlp(env, lp, &red) == 0);
  CHECK(red != NULL);
  if (red != NULL) {
    CHECK(ZLVgetnumrows(env, red) < M);
    CHECK(ZLVgetnumnz(env, red) < 16);
  }
  CHECK(ZLVfreepresolve(env, lp) == 0);

  const double best = enumerate_optimum();
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double z = 0, x[N];
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(absd(z - best) <= 1e-6);
  CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
  CHECK(feasible(x));
  CHECK(absd(objective(x) - best) <= 1e-6);
  if (failures) fprintf(stderr, "optimum %g, objective %g\n", best, z);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures == 0 ? 0 : 1;
}
