/* A user's program in plain C: a fixed-charge knapsack built by the
 * exports (item j ships x_j in [0, u_j] only when its binary y_j pays the
 * charge f_j; the shipped weight is limited) and solved by ZLVmipopt ends
 * optimal at the enumerated optimum with cuts counted by ZLVgetnumcuts;
 * with the cover, GUB cover, flow cover, MIR, Gomory and implied-bound
 * families at -1 it ends at the same optimum without any cut of theirs.
 * Links only the shared library. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define N 9

static const double w[N] = {3, 5, 4, 6, 2, 7, 5, 3, 4};
static const double u[N] = {4, 3, 5, 2, 6, 3, 4, 5, 3};
static const double p[N] = {5, 9, 6, 11, 3, 13, 8, 5, 7};
static const double f[N] = {9, 12, 14, 10, 8, 20, 15, 11, 9};
static const double cap = 40.5;

/* Types of the families switched off: covers, GUB covers, flow covers,
 * Gomory, MIR, implied bounds. */
static const int types[] = {0, 1, 2, 4, 5, 8};
static const int ntypes = (int)(sizeof types / sizeof types[0]);

/* For each set of open items the best shipment fills the capacity by the
 * profit per weight, a continuous knapsack. */
static double enumerate(void) {
  double best = 0;
  for (int m = 0; m < (1 << N); ++m) {
    int order[N], n = 0;
    double value = 0;
    for (int j = 0; j < N; ++j)
      if (m & (1 << j)) {
        order[n++] = j;
        value -= f[j];
      }
    for (int a = 1; a < n; ++a)
      for (int b = a; b > 0 && p[order[b]] / w[order[b]] > p[order[b - 1]] / w[order[b - 1]]; --b) {
        const int t = order[b];
        order[b] = order[b - 1];
        order[b - 1] = t;
      }
    double left = cap;
    for (int k = 0; k < n; ++k) {
      const int j = order[k];
      const double x = left / w[j] < u[j] ? left / w[j] : u[j];
      value += p[j] * x;
      left -= w[j] * x;
    }
    if (value > best) best = value;
  }
  return best;
}

static int solve(int setting, double optimum) {
  int status = 0, total = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL);
  if (env == NULL) return 0;
  const int params[] = {ZLV_PARAM_COVERS, ZLV_PARAM_GUBCOVERS, ZLV_PARAM_FLOWCOVERS,
                        ZLV_PARAM_FRACCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_IMPLBD};
  for (int k = 0; k < ntypes; ++k) CHECK(ZLVsetintparam(env, params[k], setting) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "fixcharge");
  CHECK(lp != NULL);
  /* Columns x_0 .. x_{N-1}, then y_0 .. y_{N-1}. */
  double obj[2 * N], lb[2 * N], ub[2 * N];
  char ctype[2 * N];
  for (int j = 0; j < N; ++j) {
    obj[j] = p[j];
    obj[N + j] = -f[j];
    lb[j] = lb[N + j] = 0;
    ub[j] = u[j];
    ub[N + j] = 1;
    ctype[j] = 'C';
    ctype[N + j] = 'B';
  }
  CHECK(ZLVnewcols(env, lp, 2 * N, obj, lb, ub, ctype, NULL) == 0);
  CHECK(ZLVchgobjsen(env, lp, -1) == 0);
  /* x_j - u_j y_j <= 0 for every item, then the weight row. */
  int ind[3 * N];
  double val[3 * N], rhs[N + 1];
  char sense[N + 1];
  ZLVNNZ beg[N + 1];
  for (int j = 0; j < N; ++j) {
    beg[j] = 2 * j;
    ind[2 * j] = j;
    val[2 * j] = 1;
    ind[2 * j + 1] = N + j;
    val[2 * j + 1] = -u[j];
    rhs[j] = 0;
    sense[j] = 'L';
  }
  beg[N] = 2 * N;
  for (int j = 0; j < N; ++j) {
    ind[2 * N + j] = j;
    val[2 * N + j] = w[j];
  }
  rhs[N] = cap;
  sense[N] = 'L';
  CHECK(ZLVaddrows(env, lp, 0, N + 1, 3 * N, rhs, sense, beg, ind, val, NULL, NULL) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double value = 0;
  CHECK(ZLVgetobjval(env, lp, &value) == 0);
  CHECK(fabs(value - optimum) <= 1e-6 * (1 + fabs(optimum)));
  for (int k = 0; k < ntypes; ++k) {
    int count = -1;
    CHECK(ZLVgetnumcuts(env, lp, types[k], &count) == 0);
    CHECK(count >= 0);
    if (setting == -1) CHECK(count == 0);
    total += count;
  }
  printf("families at %d: objective %g, %d cuts of theirs\n", setting, value, total);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return total;
}

int main(void) {
  const double optimum = enumerate();
  CHECK(solve(0, optimum) > 0);
  solve(-1, optimum);
  return failures == 0 ? 0 : 1;
}
