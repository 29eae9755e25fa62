/* A travelling-salesman problem on generated cities (city-block
 * distances) solved by a user's
 * program through the shared library: the model holds only the degree rows,
 * and the subtour rows are enforced lazily, given as lazy constraints, by a
 * legacy lazy-constraint callback or by a generic candidate callback. Each
 * way must end optimal at the tour length found by dynamic programming,
 * and every solution kept must be one tour. */
#include <stdio.h>
#include <string.h>

#include "support/capi_check.h"
#include "zelvo.h"

enum { N = 12, M = N * (N - 1) / 2, MAXROWS = 2048 };

static double cost[M];
static int edge_i[M], edge_j[M];

static int edge_of(int i, int j) {
  if (i > j) {
    int t = i;
    i = j;
    j = t;
  }
  return i * N - i * (i + 1) / 2 + (j - i - 1);
}

/* The test links the library alone: no math library. */
static double fabs_(double v) { return v < 0 ? -v : v; }
static double round_(double v) { return (double)(long long)(v < 0 ? v - 0.5 : v + 0.5); }

static unsigned long long seed = 12; /* the degree rows alone give four subtours */
static double next_uniform(void) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return (double)(seed >> 11) / 9007199254740992.0;
}

static void make_cities(void) {
  double px[N], py[N];
  for (int i = 0; i < N; ++i) {
    px[i] = 100.0 * next_uniform();
    py[i] = 100.0 * next_uniform();
  }
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j) {
      const int e = edge_of(i, j);
      edge_i[e] = i;
      edge_j[e] = j;
      cost[e] = round_(fabs_(px[i] - px[j]) + fabs_(py[i] - py[j]));
    }
}

/* Shortest tour by dynamic programming over subsets holding city 0. */
static double best_tour(void) {
  static double d[1 << N][N];
  for (int s = 0; s < (1 << N); ++s)
    for (int k = 0; k < N; ++k) d[s][k] = 1e30;
  d[1][0] = 0;
  for (int s = 1; s < (1 << N); s += 2)
    for (int k = 0; k < N; ++k) {
      if (d[s][k] >= 1e30) continue;
      for (int t = 1; t < N; ++t)
        if (!(s & (1 << t))) {
          const double v = d[s][k] + cost[edge_of(k, t)];
          if (v < d[s | (1 << t)][t]) d[s | (1 << t)][t] = v;
        }
    }
  double best = 1e30;
  for (int k = 1; k < N; ++k) {
    const double v = d[(1 << N) - 1][k] + cost[edge_of(k, 0)];
    if (v < best) best = v;
  }
  return best;
}

/* Component of each city in the graph of the edges at 1; their number. */
static int components(const double *x, int *comp) {
  for (int i = 0; i < N; ++i) comp[i] = -1;
  int nc = 0;
  for (int s = 0; s < N; ++s) {
    if (comp[s] >= 0) continue;
    int stack[N], top = 0;
    stack[top++] = s;
    comp[s] = nc;
    while (top > 0) {
      const int v = stack[--top];
      for (int u = 0; u < N; ++u)
        if (u != v && comp[u] < 0 && x[edge_of(u, v)] > 0.5) {
          comp[u] = nc;
          stack[top++] = u;
        }
    }
    ++nc;
  }
  return nc;
}

/* One tour: integral, every degree 2, one component. */
static int is_tour(const double *x) {
  int deg[N] = {0}, comp[N];
  for (int e = 0; e < M; ++e) {
    if (fabs_(x[e] - round_(x[e])) > 1e-6) return 0;
    if (x[e] > 0.5) ++deg[edge_i[e]], ++deg[edge_j[e]];
  }
  for (int i = 0; i < N; ++i)
    if (deg[i] != 2) return 0;
  return components(x, comp) == 1;
}

/* Cut rows x(delta(S)) >= 2 for the components of x with city 0 outside
 * (each component's complement gives the same row); their count. */
static int subtour_rows(const double *x, int *beg, int *ind, double *val, int *nz) {
  int comp[N];
  const int nc = components(x, comp);
  int rows = 0;
  *nz = 0;
  for (int c = 0; nc > 1 && c < nc; ++c) {
    if (c == comp[0]) continue;
    beg[rows++] = *nz;
    for (int e = 0; e < M; ++e)
      if ((comp[edge_i[e]] == c) != (comp[edge_j[e]] == c)) {
        ind[*nz] = e;
        val[(*nz)++] = 1.0;
      }
  }
  return rows;
}

static ZLVLPptr build(ZLVENVptr env, int with_slack_row) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "tsp");
  CHECK(lp != NULL && status == 0);
  double lb[M], ub[M];
  char ctype[M];
  for (int e = 0; e < M; ++e) lb[e] = 0, ub[e] = 1, ctype[e] = 'B';
  CHECK(ZLVnewcols(env, lp, M, cost, lb, ub, ctype, NULL) == 0);
  int beg[N + 1], ind[N * (N - 1) + M];
  double val[N * (N - 1) + M], rhs[N + 1];
  char sense[N + 1];
  int nz = 0;
  for (int i = 0; i < N; ++i) {
    beg[i] = nz;
    rhs[i] = 2;
    sense[i] = 'E';
    for (int j = 0; j < N; ++j)
      if (j != i) {
        ind[nz] = edge_of(i, j);
        val[nz++] = 1;
      }
  }
  int rows = N;
  if (with_slack_row) {
    /* Redundant: a tour has N edges. Slack at every root optimum. */
    beg[rows] = nz;
    rhs[rows] = N + 3;
    sense[rows++] = 'L';
    for (int e = 0; e < M; ++e) {
      ind[nz] = e;
      val[nz++] = 1;
    }
  }
  CHECK(ZLVaddrows(env, lp, 0, rows, nz, rhs, sense, beg, ind, val, NULL, NULL) == 0);
  return lp;
}

/* Every subtour row x(delta(S)) >= 2 with 2 < |S| <= N/2 and city 0
 * outside S, as lazy constraints. */
static void add_all_subtours(ZLVENVptr env, ZLVLPptr lp) {
  static int beg[MAXROWS], ind[MAXROWS * 36];
  static double val[MAXROWS * 36], rhs[MAXROWS];
  static char sense[MAXROWS];
  int rows = 0, nz = 0;
  for (int s = 0; s < (1 << N); ++s) {
    const int size = __builtin_popcount((unsigned)s);
    if ((s & 1) || size < 3 || size > N / 2) continue;
    beg[rows] = nz;
    rhs[rows] = 2;
    sense[rows++] = 'G';
    for (int e = 0; e < M; ++e)
      if (((s >> edge_i[e]) & 1) != ((s >> edge_j[e]) & 1)) {
        ind[nz] = e;
        val[nz++] = 1;
      }
  }
  CHECK(rows < MAXROWS);
  CHECK(ZLVaddlazyconstraints(env, lp, rows, nz, rhs, sense, beg, ind, val, NULL) == 0);
  CHECK(ZLVgetnumlazyconstraints(env, lp) == rows);
}

static int legacy_calls = 0;
static int legacy_lazy(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  (void)handle;
  ++legacy_calls;
  *useraction = 0;
  double x[M];
  if (ZLVgetcallbacknodex(env, cbdata, wherefrom, x, 0, M - 1) != 0) return 1;
  int beg[N], ind[N * M], nz = 0;
  double val[N * M];
  const int rows = subtour_rows(x, beg, ind, val, &nz);
  for (int r = 0; r < rows; ++r) {
    const int end = r + 1 < rows ? beg[r + 1] : nz;
    if (ZLVcutcallbackadd(env, cbdata, wherefrom, end - beg[r], 2.0, 'G', ind + beg[r], val + beg[r], 0) != 0)
      return 1;
  }
  if (rows > 0) *useraction = 2;
  return 0;
}

static int generic_calls = 0;
static int generic_candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *handle) {
  (void)handle;
  if (id != 0x20) return 0;
  ++generic_calls;
  double x[M], obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, x, 0, M - 1, &obj) != 0) return 1;
  int beg[N], ind[N * M], nz = 0;
  double val[N * M], rhs[N];
  char sense[N];
  const int rows = subtour_rows(x, beg, ind, val, &nz);
  for (int r = 0; r < rows; ++r) rhs[r] = 2, sense[r] = 'G';
  if (rows > 0 && ZLVcallbackrejectcandidate(ctx, rows, nz, rhs, sense, beg, ind, val) != 0) return 1;
  return 0;
}

/* Optimal at the tour length, with every kept solution one tour. */
static void check_solved(ZLVENVptr env, ZLVLPptr lp, double best, const char *what) {
  const int stat = ZLVgetstat(env, lp);
  double obj = 0, x[M];
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(ZLVgetx(env, lp, x, 0, M - 1) == 0);
  if (stat != 101 || fabs_(obj - best) > 1e-6 || !is_tour(x))
    fprintf(stderr, "%s: status %d, objective %g (optimum %g), tour %d\n", what, stat, obj, best, is_tour(x));
  CHECK(stat == 101);
  CHECK(fabs_(obj - best) < 1e-6);
  CHECK(is_tour(x));
  const int k = ZLVgetsolnpoolnumsolns(env, lp);
  for (int s = 0; s < k; ++s) {
    CHECK(ZLVgetsolnpoolx(env, lp, s, x, 0, M - 1) == 0);
    CHECK(is_tour(x));
  }
}

int main(void) {
  make_cities();
  const double best = best_tour();
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0) == 0);

  /* Lazy constraints, with presolve on. */
  ZLVLPptr lp = build(env, 0);
  add_all_subtours(env, lp);
  CHECK(ZLVmipopt(env, lp) == 0);
  check_solved(env, lp, best, "lazy constraints");

  /* Deterministic threads: the same search twice for 1, 2 and 4 threads. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1) == 0);
  for (int threads = 1; threads <= 4; threads *= 2) {
    CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads) == 0);
    long long nodes[2];
    double objs[2];
    for (int rep = 0; rep < 2; ++rep) {
      CHECK(ZLVmipopt(env, lp) == 0);
      check_solved(env, lp, best, "deterministic threads");
      nodes[rep] = (long long)ZLVgetnodecnt(env, lp);
      CHECK(ZLVgetobjval(env, lp, &objs[rep]) == 0);
    }
    CHECK(nodes[0] == nodes[1]);
    CHECK(objs[0] == objs[1]);
  }
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);

  /* The callbacks see the columns of the model: presolve off. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0) == 0);
  lp = build(env, 0);
  CHECK(ZLVsetlazyconstraintcallbackfunc(env, legacy_lazy, NULL) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  check_solved(env, lp, best, "legacy lazy-constraint callback");
  CHECK(legacy_calls > 0);
  CHECK(ZLVsetlazyconstraintcallbackfunc(env, NULL, NULL) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);

  lp = build(env, 0);
  CHECK(ZLVcallbacksetfunc(env, lp, 0x20, generic_candidate, NULL) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  check_solved(env, lp, best, "generic candidate callback");
  CHECK(generic_calls > 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1) == 0);

  /* Slack model rows leave the root LP for the lazy-constraint list. */
  CHECK(ZLVsetintparam(env, 2057, 1) == 0);
  ZLVCHANNELptr results = NULL, warning = NULL, error = NULL, log = NULL;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &log) == 0);
  struct text_sink out = {0};
  CHECK(ZLVaddfuncdest(env, results, &out, text_sink_collect) == 0);
  lp = build(env, 1);
  add_all_subtours(env, lp);
  CHECK(ZLVmipopt(env, lp) == 0);
  check_solved(env, lp, best, "root row reduction");
  CHECK(out.text != NULL && strstr(out.text, "Lazy constraints: ") != NULL);
  CHECK(ZLVdelfuncdest(env, results, &out, text_sink_collect) == 0);
  free(out.text);
  CHECK(ZLVfreeprob(env, &lp) == 0);

  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
