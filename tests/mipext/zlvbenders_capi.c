/* A user's program in plain C: a capacitated facility-location MILP whose
 * open decisions form the master and whose flows are annotated as two
 * subproblems (one per customer group; the capacity rows join the groups,
 * so the annotation is the whole flow block). ZLVbendersopt must reach the
 * optimum that ZLVmipopt finds on the same model, with a feasible ZLVgetx.
 * Links only the shared library. */
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define NF 4
#define NC 6

static const double open_cost[NF] = {12, 9, 15, 10};
static const double cap[NF] = {10, 8, 14, 9};
static const double demand[NC] = {3, 4, 2, 5, 3, 4};
static const double ship[NF][NC] = {
    {2, 3, 4, 1, 5, 2}, {4, 1, 2, 5, 2, 3}, {1, 4, 3, 2, 1, 4}, {3, 2, 1, 4, 3, 1}};

static int xcol(int i, int j) { return NF + i * NC + j; }

/* Without libm: the programs link only the shared library. */
static double absval(double v) { return v < 0 ? -v : v; }
static double nearest(double v) { return (double)(long long)(v < 0 ? v - 0.5 : v + 0.5); }

static ZLVLPptr build(ZLVENVptr env, int annotated) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "cfl");
  CHECK(status == 0);
  double obj[NF + NF * NC], lb[NF + NF * NC], ub[NF + NF * NC];
  char ctype[NF + NF * NC];
  for (int i = 0; i < NF; ++i) obj[i] = open_cost[i], lb[i] = 0, ub[i] = 1, ctype[i] = 'B';
  for (int i = 0; i < NF; ++i)
    for (int j = 0; j < NC; ++j) {
      const int c = xcol(i, j);
      obj[c] = ship[i][j] * demand[j], lb[c] = 0, ub[c] = 1, ctype[c] = 'C';
    }
  CHECK(ZLVnewcols(env, lp, NF + NF * NC, obj, lb, ub, ctype, NULL) == 0);
  /* Each customer served once; a facility serves within its capacity when
   * open. */
  for (int j = 0; j < NC; ++j) {
    int ind[NF];
    double val[NF];
    for (int i = 0; i < NF; ++i) ind[i] = xcol(i, j), val[i] = 1;
    const double rhs = 1;
    const char sense = 'E';
    const ZLVNNZ beg = 0;
    CHECK(ZLVaddrows(env, lp, 0, 1, NF, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
  }
  for (int i = 0; i < NF; ++i) {
    int ind[NC + 1];
    double val[NC + 1];
    for (int j = 0; j < NC; ++j) ind[j] = xcol(i, j), val[j] = demand[j];
    ind[NC] = i, val[NC] = -cap[i];
    const double rhs = 0;
    const char sense = 'L';
    const ZLVNNZ beg = 0;
    CHECK(ZLVaddrows(env, lp, 0, 1, NC + 1, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
  }
  if (annotated) {
    int idx = -1;
    CHECK(ZLVnewlongannotation(env, lp, "zlvBendersPartition", 0) == 0);
    CHECK(ZLVgetlongannotationindex(env, lp, "zlvBendersPartition", &idx) == 0);
    int cols[NF * NC];
    ZLVLONG labels[NF * NC];
    for (int k = 0; k < NF * NC; ++k) cols[k] = NF + k, labels[k] = 1;
    CHECK(ZLVsetlongannotations(env, lp, idx, 1, NF * NC, cols, labels) == 0);
  }
  return lp;
}

int main(void) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);

  ZLVLPptr plain = build(env, 0);
  CHECK(ZLVmipopt(env, plain) == 0);
  double expected = 0;
  CHECK(ZLVgetobjval(env, plain, &expected) == 0);

  ZLVLPptr lp = build(env, 1);
  CHECK(ZLVbendersopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double v = 0;
  CHECK(ZLVgetobjval(env, lp, &v) == 0);
  CHECK(absval(v - expected) <= 1e-6 * (1 + absval(expected)));
  double x[NF + NF * NC];
  CHECK(ZLVgetx(env, lp, x, 0, NF + NF * NC - 1) == 0);
  double own = 0;
  for (int i = 0; i < NF; ++i) {
    CHECK(absval(x[i] - nearest(x[i])) <= 1e-6);
    own += open_cost[i] * x[i];
    double load = 0;
    for (int j = 0; j < NC; ++j) load += demand[j] * x[xcol(i, j)], own += ship[i][j] * demand[j] * x[xcol(i, j)];
    CHECK(load <= cap[i] * x[i] + 1e-6);
  }
  for (int j = 0; j < NC; ++j) {
    double served = 0;
    for (int i = 0; i < NF; ++i) {
      CHECK(x[xcol(i, j)] >= -1e-9 && x[xcol(i, j)] <= 1 + 1e-9);
      served += x[xcol(i, j)];
    }
    CHECK(absval(served - 1) <= 1e-6);
  }
  CHECK(absval(own - v) <= 1e-6 * (1 + absval(v)));

  ZLVfreeprob(env, &plain);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
