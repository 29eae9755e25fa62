/* A user's program in plain C: a set-covering MIP built by the exports
 * from a fixed random sequence chosen so that its root LP stays fractional
 * through the root's cut rounds (zero-half and lift-and-project cuts,
 * which close it, are switched off) and whose root bound stays below the
 * optimum once a heuristic has found it (a root that proves the incumbent
 * optimal ends 101). Solved by ZLVmipopt at node limit 0 with
 * default parameters it must end with 105 (node limit, solution found)
 * and an incumbent that this program's own check finds feasible; with the
 * heuristics off (ZLV_PARAM_HEURFREQ -1) the same run ends with 106, which
 * shows the root alone finds none. Solved to the end with the heuristics on
 * and off it must reach the optimum found by enumeration both times. Links
 * only the shared library and the public header. */
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define M 15
#define N 22
#define K 4
static int member[N][K]; /* elements of each set; -1 none */
static double cost[N];

static double absd(double v) { return v < 0 ? -v : v; }

/* Random sets of three or four elements with costs that do not follow
 * their sizes, from a fixed linear congruential sequence; every element is
 * in at least two sets. */
static unsigned seed = 10;
static unsigned next(void) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7fff;
}

static void make_sets(void) {
  for (int j = 0; j < N; ++j) {
    const int size = 3 + (int)(next() % 2);
    for (int q = 0; q < K; ++q) member[j][q] = -1;
    for (int q = 0; q < size; ++q) {
      int e, dup;
      do {
        e = (int)(next() % M);
        dup = 0;
        for (int r = 0; r < q; ++r) dup = dup || member[j][r] == e;
      } while (dup);
      member[j][q] = e;
    }
    cost[j] = 10 + (double)(next() % 9);
  }
  /* Elements in fewer than two sets join the next sets with room. */
  for (int e = 0; e < M; ++e) {
    int in = 0;
    for (int j = 0; j < N; ++j)
      for (int q = 0; q < K; ++q) in += member[j][q] == e;
    for (int j = 0; j < N && in < 2; ++j) {
      int has = 0;
      for (int q = 0; q < K; ++q) has = has || member[j][q] == e;
      if (!has && member[j][K - 1] < 0) {
        member[j][K - 1] = e;
        ++in;
      }
    }
  }
}

static int covers(const double *x) {
  int cover[M] = {0};
  for (int j = 0; j < N; ++j) {
    if (absd(x[j] - (double)(long)(x[j] + 0.5)) > 1e-6 || x[j] < -1e-6 || x[j] > 1 + 1e-6) return 0;
    if (x[j] > 0.5)
      for (int q = 0; q < K; ++q)
        if (member[j][q] >= 0) ++cover[member[j][q]];
  }
  for (int i = 0; i < M; ++i)
    if (cover[i] < 1) return 0;
  return 1;
}

static double enumerate_optimum(void) {
  double best = 1e30;
  double x[N];
  for (long set = 0; set < (1L << N); ++set) {
    double c = 0;
    for (int j = 0; j < N; ++j) {
      x[j] = (set >> j) & 1 ? 1.0 : 0.0;
      c += x[j] * cost[j];
    }
    if (c < best && covers(x)) best = c;
  }
  return best;
}

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "setcover");
  CHECK(status == 0 && lp != NULL);
  if (lp == NULL) return NULL;
  double rhs[M];
  char sense[M];
  for (int i = 0; i < M; ++i) {
    rhs[i] = 1;
    sense[i] = 'G';
  }
  int beg[N], cnt[N], ind[K * N];
  double val[K * N], lb[N], ub[N];
  char ctype[N + 1];
  int k = 0;
  for (int j = 0; j < N; ++j) {
    beg[j] = k;
    for (int q = 0; q < K; ++q)
      if (member[j][q] >= 0) ind[k++] = member[j][q];
    cnt[j] = k - beg[j];
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  ctype[N] = 0;
  for (int p = 0; p < k; ++p) val[p] = 1;
  CHECK(ZLVcopylp(env, lp, N, M, 1, cost, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
  return lp;
}

static void solve(long long nodelim, long long heurfreq, double want) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(status == 0 && env != NULL);
  if (env == NULL) return;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_ZEROHALFCUTS, -1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, -1) == 0);
  if (nodelim >= 0) CHECK(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, nodelim) == 0);
  if (heurfreq != 0) CHECK(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, heurfreq) == 0);
  ZLVLPptr lp = build(env);
  if (lp != NULL) {
    CHECK(ZLVmipopt(env, lp) == 0);
    const int stat = ZLVgetstat(env, lp);
    double x[N], obj = 0;
    if (nodelim == 0 && heurfreq == -1) {
      /* Without heuristics the root finds no solution: its LP stays
       * fractional. */
      if (stat != 106) fprintf(stderr, "node limit 0 without heuristics: status %d\n", stat);
      CHECK(stat == 106);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
      return;
    }
    CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    CHECK(covers(x));
    if (nodelim == 0) {
      if (stat != 105) fprintf(stderr, "node limit 0: status %d\n", stat);
      CHECK(stat == 105);
    } else {
      if (stat != 101 && stat != 102) fprintf(stderr, "status %d\n", stat);
      CHECK(stat == 101 || stat == 102);
      if (absd(obj - want) > 1e-6) fprintf(stderr, "objective %g, optimum %g\n", obj, want);
      CHECK(absd(obj - want) <= 1e-6);
    }
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

int main(void) {
  make_sets();
  const double want = enumerate_optimum();
  solve(0, -1, want);
  solve(0, 0, want);
  solve(-1, 0, want);
  solve(-1, -1, want);
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures != 0;
}
