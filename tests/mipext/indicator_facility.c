/* A user's program in plain C: a small facility-location model whose open
 * decisions switch the facilities' loads by indicator constraints (closed:
 * no load; open: at least a minimum load), solved by the MIP optimiser at
 * one and two threads, with and without presolve. The optimum must be the
 * one found by enumerating every assignment, and the solution must satisfy
 * every indicator constraint. Links only the shared library. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define NF 3
#define NC 4

static const double open_cost[NF] = {7, 5, 9};
static const double cap[NF] = {9, 6, 12};
static const double min_load[NF] = {3, 4, 2};
static const double demand[NC] = {3, 4, 2, 5};
static const double ship[NF][NC] = {{2, 3, 4, 1}, {4, 1, 2, 5}, {1, 4, 3, 2}};

/* Column of assignment (facility i, customer j); opens are 0..NF-1. */
static int xcol(int i, int j) { return NF + i * NC + j; }

/* The optimum over every assignment of customers to facilities, each
 * facility open exactly when it serves someone. */
static double enumerate(void) {
  double best = 1e75;
  int a[NC];
  int total = 1;
  for (int j = 0; j < NC; ++j) total *= NF;
  for (int code = 0; code < total; ++code) {
    int c = code;
    for (int j = 0; j < NC; ++j) {
      a[j] = c % NF;
      c /= NF;
    }
    double load[NF] = {0, 0, 0}, cost = 0;
    for (int j = 0; j < NC; ++j) {
      load[a[j]] += demand[j];
      cost += ship[a[j]][j];
    }
    int ok = 1;
    for (int i = 0; i < NF; ++i) {
      if (load[i] > 0) {
        ok = ok && load[i] <= cap[i] && load[i] >= min_load[i];
        cost += open_cost[i];
      }
    }
    if (ok && cost < best) best = cost;
  }
  return best;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  const double best = enumerate();
  CHECK(best < 1e75);
  for (int variant = 0; variant < 4; ++variant) {
    const int threads = 1 + variant / 2, preind = variant % 2;
    CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads) == 0);
    CHECK(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind) == 0);
    ZLVLPptr lp = ZLVcreateprob(env, &status, "facility");
    CHECK(lp != NULL);
    if (lp == NULL) break;
    const int n = NF + NF * NC;
    double obj[NF + NF * NC], lb[NF + NF * NC], ub[NF + NF * NC];
    char ctype[NF + NF * NC + 1];
    for (int i = 0; i < NF; ++i) obj[i] = open_cost[i];
    for (int i = 0; i < NF; ++i)
      for (int j = 0; j < NC; ++j) obj[xcol(i, j)] = ship[i][j];
    for (int k = 0; k < n; ++k) {
      lb[k] = 0;
      ub[k] = 1;
      ctype[k] = 'B';
    }
    ctype[n] = 0;
    CHECK(ZLVnewcols(env, lp, n, obj, lb, ub, ctype, NULL) == 0);
    /* Every customer is assigned once; loads stay within capacity. */
    for (int j = 0; j < NC; ++j) {
      int ind[NF];
      double val[NF], rhs = 1;
      ZLVNNZ beg = 0;
      for (int i = 0; i < NF; ++i) ind[i] = xcol(i, j), val[i] = 1;
      CHECK(ZLVaddrows(env, lp, 0, 1, NF, &rhs, "E", &beg, ind, val, NULL, NULL) == 0);
    }
    for (int i = 0; i < NF; ++i) {
      int ind[NC];
      double val[NC], rhs = cap[i];
      ZLVNNZ beg = 0;
      for (int j = 0; j < NC; ++j) ind[j] = xcol(i, j), val[j] = demand[j];
      CHECK(ZLVaddrows(env, lp, 0, 1, NC, &rhs, "L", &beg, ind, val, NULL, NULL) == 0);
      /* Closed (open column at 0): no load. Open: at least the minimum. */
      CHECK(ZLVaddindconstr(env, lp, i, 1, NC, 0.0, 'L', ind, val, NULL) == 0);
      CHECK(ZLVaddindconstr(env, lp, i, 0, NC, min_load[i], 'G', ind, val, NULL) == 0);
    }
    CHECK(ZLVgetnumindconstrs(env, lp) == 2 * NF);
    CHECK(ZLVmipopt(env, lp) == 0);
    CHECK(ZLVgetstat(env, lp) == 101); /* integer optimal */
    double z = 0, x[NF + NF * NC];
    CHECK(ZLVgetobjval(env, lp, &z) == 0);
    CHECK(fabs(z - best) <= 1e-6);
    CHECK(ZLVgetx(env, lp, x, 0, n - 1) == 0);
    double infeas[2 * NF];
    CHECK(ZLVgetindconstrinfeas(env, lp, x, infeas, 0, 2 * NF - 1) == 0);
    for (int k = 0; k < 2 * NF; ++k) CHECK(fabs(infeas[k]) <= 1e-6);
    for (int i = 0; i < NF; ++i) {
      double load = 0;
      for (int j = 0; j < NC; ++j) load += demand[j] * x[xcol(i, j)];
      if (x[i] < 0.5) CHECK(load <= 1e-6);
      else CHECK(load >= min_load[i] - 1e-6);
    }
    CHECK(ZLVfreeprob(env, &lp) == 0);
  }
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures != 0;
}
