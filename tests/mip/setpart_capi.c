/* A user's program in plain C: a set-partitioning MIP (8 elements, 16
 * subsets) built by the exports and solved by ZLVmipopt with node
 * propagation switched off (ZLV_PARAM_PRESLVND -1) and at its default.
 * Both runs must reach the optimum found by enumeration, 101. Links only
 * the shared library and the public header. */
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define M 8
#define N 16
/* Entry j counts the elements of subset j, whose indices lie back to back in members. Subset 0
   owns the first three, {3, 6, 7}, and subset 1 the next four, {0, 1, 4, 7}. The sizes must add up
   to the length of members, 52. */
static const int sizes[N] = {3, 4, 2, 2, 4, 3, 4, 4, 4, 2, 3, 4, 3, 4, 2, 4};
static const int members[] = {3, 6, 7, 0, 1, 4, 7, 0, 3, 1, 2, 0, 3, 4, 6, 2, 4, 5, 1, 2, 5, 6, 1, 2, 3, 6,
                              2, 3, 5, 6, 1, 6, 0, 2, 5, 0, 3, 4, 7, 1, 2, 6, 1, 3, 6, 7, 0, 7, 4, 5, 6, 7};
static const double cost[N] = {45, 48, 48, 57, 26, 28, 44, 23, 53, 41, 28, 57, 23, 39, 20, 48};

static double absd(double v) { return v < 0 ? -v : v; }

static double enumerate_optimum(void) {
  double best = 1e30;
  for (long s = 0; s < (1L << N); ++s) {
    int cover[M] = {0};
    double c = 0;
    int k = 0;
    for (int j = 0; j < N; ++j) {
      /* k advances for unselected subsets too, otherwise later ones would read the wrong slice of
         members. */
      for (int q = 0; q < sizes[j]; ++q, ++k)
        if (s & (1L << j)) ++cover[members[k]];
      if (s & (1L << j)) c += cost[j];
    }
    int ok = 1;
    for (int i = 0; i < M; ++i) ok = ok && cover[i] == 1;
    /* Subsets 1 and 8 cover each element once for 48 + 53 = 101. If no selection did, best would
       stay at 1e30. */
    if (ok && c < best) best = c;
  }
  return best;
}

static void solve(int preslvnd, double want) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PRESLVND, preslvnd) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "setpart");
  CHECK(lp != NULL && status == 0);
  /* ind and val need room for all 52 memberships. */
  int beg[N], cnt[N], ind[64];
  double val[64], lb[N], ub[N], rhs[M];
  char sense[M], ctype[N];
  int k = 0;
  for (int j = 0; j < N; ++j) {
    beg[j] = k;
    cnt[j] = sizes[j];
    for (int q = 0; q < sizes[j]; ++q, ++k) {
      ind[k] = members[k];
      val[k] = 1.0;
    }
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  for (int i = 0; i < M; ++i) {
    rhs[i] = 1;
    /* Equality with right-hand side 1 makes each row demand exactly one chosen subset. */
    sense[i] = 'E';
  }
  CHECK(ZLVcopylp(env, lp, N, M, 1, cost, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  /* These are status codes; the 101 here is unrelated to the objective of 101. */
  CHECK(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
  double obj = 0;
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  /* Costs are whole numbers, so a different objective would be off by at least 1. */
  if (absd(obj - want) > 1e-6) {
    fprintf(stderr, "node propagation %d: objective %g, want %g\n", preslvnd, obj, want);
    ++failures;
  }
  double x[N];
  CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
  int cover[M] = {0};
  k = 0;
  for (int j = 0; j < N; ++j)
    for (int q = 0; q < sizes[j]; ++q, ++k)
      if (x[j] > 0.5) ++cover[members[k]];
  /* Checks the cover, not particular columns, because subsets 6 and 11 also reach 101. */
  for (int i = 0; i < M; ++i) CHECK(cover[i] == 1);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
}

int main(void) {
  const double want = enumerate_optimum();
  CHECK(want == 101);
  solve(-1, want);
  solve(0, want);
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  /* Returns 0 or 1, since a raw count could be truncated to zero in the exit status. */
  return failures != 0;
}
