/* A user's program in plain C: a small multi-commodity network design
 * (six nodes, eight directed edges with a design binary each, four
 * commodities with continuous flows) built by the exports and solved by
 * ZLVmipopt with the zero-half, multi-commodity-flow, disjunctive and
 * lift-and-project families at 2 ends optimal at the optimum found by
 * enumerating the designs (one LP each), with and without presolve (then
 * with multi-commodity-flow cuts applied); with the four at -1 it ends at
 * the same optimum. Links only the shared library. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define V 6
#define E 8
#define K 4

static const int tail[E] = {0, 1, 2, 3, 4, 5, 0, 2};
static const int head[E] = {1, 2, 3, 4, 5, 0, 3, 5};
static const double fixed_cost[E] = {7, 5, 9, 6, 8, 4, 10, 9};
static const double cap[E] = {3, 3, 3, 3, 3, 3, 3, 3};
static const int src[K] = {0, 1, 2, 4};
static const int dst[K] = {3, 4, 5, 1};
static const double demand[K] = {2, 1, 2, 1};

/* Columns: y_e (0..E-1), then x_ke at E + k*E + e. */
static ZLVLPptr build(ZLVENVptr env, int integer) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "design");
  CHECK(lp != NULL);
  if (lp == NULL) return NULL;
  const int n = E + K * E;
  double obj[E + K * E], lb[E + K * E], ub[E + K * E];
  char ctype[E + K * E];
  for (int j = 0; j < n; ++j) {
    obj[j] = j < E ? fixed_cost[j] : 1.0;
    lb[j] = 0;
    ub[j] = j < E ? 1 : 1e20;
    ctype[j] = j < E ? 'B' : 'C';
  }
  CHECK(ZLVnewcols(env, lp, n, obj, lb, ub, integer ? ctype : NULL, NULL) == 0);
  /* Conservation rows: outflow - inflow = supply. */
  for (int k = 0; k < K; ++k)
    for (int v = 0; v < V; ++v) {
      int ind[E];
      double val[E];
      int cnt = 0;
      for (int e = 0; e < E; ++e) {
        if (tail[e] == v) ind[cnt] = E + k * E + e, val[cnt++] = 1.0;
        if (head[e] == v) ind[cnt] = E + k * E + e, val[cnt++] = -1.0;
      }
      const double rhs = v == src[k] ? demand[k] : v == dst[k] ? -demand[k] : 0.0;
      const char sense = 'E';
      ZLVNNZ beg = 0;
      CHECK(ZLVaddrows(env, lp, 0, 1, cnt, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
    }
  /* Capacity rows: sum of the flows <= cap * y. */
  for (int e = 0; e < E; ++e) {
    int ind[K + 1];
    double val[K + 1];
    for (int k = 0; k < K; ++k) ind[k] = E + k * E + e, val[k] = 1.0;
    ind[K] = e;
    val[K] = -cap[e];
    const double rhs = 0;
    const char sense = 'L';
    ZLVNNZ beg = 0;
    CHECK(ZLVaddrows(env, lp, 0, 1, K + 1, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
  }
  return lp;
}

/* The best design over all 2^E choices, each priced by its flow LP. */
static double enumerate(ZLVENVptr env) {
  ZLVLPptr lp = build(env, 0);
  double best = 1e75;
  if (lp == NULL) return best;
  for (int mask = 0; mask < (1 << E); ++mask) {
    for (int e = 0; e < E; ++e) {
      const double b = (mask >> e) & 1;
      CHECK(ZLVchgbds(env, lp, 1, &e, "B", &b) == 0);
    }
    CHECK(ZLVlpopt(env, lp) == 0);
    if (ZLVgetstat(env, lp) != 1) continue;
    double obj = 0;
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    if (obj < best) best = obj;
  }
  ZLVfreeprob(env, &lp);
  return best;
}

static void solve(int setting, int presolve, double optimum) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL);
  if (env == NULL) return;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_ZEROHALFCUTS, setting) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_MCFCUTS, setting) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_DISJCUTS, setting) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, setting) == 0);
  /* Without presolve the root keeps the network rows as built, and without
     probing no arc is fixed by the root LP's reduced costs. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve) == 0);
  if (!presolve) CHECK(ZLVsetintparam(env, ZLV_PARAM_PROBE, -1) == 0);
  ZLVCHANNELptr results = NULL, warning = NULL, error = NULL, logc = NULL;
  struct text_sink log = {NULL, 0, 0};
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &logc) == 0);
  CHECK(ZLVaddfuncdest(env, results, &log, text_sink_collect) == 0);
  ZLVLPptr lp = build(env, 1);
  if (lp == NULL) {
    ZLVcloseZELVO(&env);
    return;
  }
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double obj = 0;
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(fabs(obj - optimum) <= 1e-6 * (1 + fabs(optimum)));
  int mcf = -1;
  CHECK(ZLVgetnumcuts(env, lp, 10, &mcf) == 0);
  if (setting == -1) CHECK(mcf == 0);
  if (setting == 2 && !presolve) CHECK(mcf > 0);
  /* The cut summary's line matches the count. */
  char line[80];
  snprintf(line, sizeof line, "Multi commodity flow cuts applied:  %d\n", mcf);
  if (setting == 2) CHECK(log.text != NULL && strstr(log.text, line) != NULL);
  if (setting == -1) CHECK(log.text == NULL || strstr(log.text, "Multi commodity flow cuts") == NULL);
  CHECK(ZLVdelfuncdest(env, results, &log, text_sink_collect) == 0);
  free(log.text);
  printf("setting %d, presolve %d: objective %g (enumerated %g), %d multi-commodity-flow cuts\n", setting, presolve,
         obj, optimum, mcf);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

int main(void) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL);
  if (env == NULL) return 1;
  const double optimum = enumerate(env);
  ZLVcloseZELVO(&env);
  CHECK(optimum < 1e75);
  solve(2, 1, optimum);
  solve(2, 0, optimum);
  solve(-1, 1, optimum);
  return failures == 0 ? 0 : 1;
}
