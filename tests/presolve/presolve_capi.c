/* A user's program in plain C: reads afiro, tightens its bounds with the
 * basic presolve, evaluates slacks, reduced costs and the objective of the
 * solved x and pi, and protects columns. Links only the shared library. */
#define _DEFAULT_SOURCE
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* Takes one environment and one LP through the C API in sequence and turns the failures count into
   the exit status. The solver's own x and pi feed the calls that recompute slacks, reduced costs
   and objective, so the solve has to come before them. The tolerance in close_to grows with its
   second argument: 1e-9 for b = 0, about 4.7e-7 for b = -464.75. */
static int close_to(double a, double b) { return fabs(a - b) <= 1e-9 * (1 + fabs(b)); }

int main(void) {
  char path[4096];
  if (!data_path(path, sizeof path, "netlib/afiro.mps.gz")) return 1;

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "afiro");
  CHECK(lp != NULL);
  CHECK(ZLVreadcopyprob(env, lp, path, NULL) == 0);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  CHECK(n == 32 && m == 27);

  double *lb = malloc(sizeof(double) * n), *ub = malloc(sizeof(double) * n);
  double *olb = malloc(sizeof(double) * n), *oub = malloc(sizeof(double) * n);
  int *rstat = malloc(sizeof(int) * m);
  CHECK(ZLVbasicpresolve(env, lp, lb, ub, rstat) == 0);
  CHECK(ZLVgetlb(env, lp, olb, 0, n - 1) == 0 && ZLVgetub(env, lp, oub, 0, n - 1) == 0);
  /* Tightening may only shrink a column's interval; a bound left as it was compares equal, so
     neither test is strict. */
  for (int j = 0; j < n; ++j) CHECK(lb[j] >= olb[j] && ub[j] <= oub[j]);
  for (int i = 0; i < m; ++i) CHECK(rstat[i] == 0 || rstat[i] == 1);

  CHECK(ZLVlpopt(env, lp) == 0);
  double *x = malloc(sizeof(double) * n), *dj = malloc(sizeof(double) * n);
  double *dj2 = malloc(sizeof(double) * n);
  double *pi = malloc(sizeof(double) * m), *slack = malloc(sizeof(double) * m);
  double *slack2 = malloc(sizeof(double) * m);
  double z = 0;
  CHECK(ZLVgetx(env, lp, x, 0, n - 1) == 0 && ZLVgetpi(env, lp, pi, 0, m - 1) == 0);
  CHECK(ZLVgetslack(env, lp, slack, 0, m - 1) == 0 && ZLVgetdj(env, lp, dj, 0, n - 1) == 0);
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(ZLVslackfromx(env, lp, x, slack2) == 0);
  CHECK(ZLVdjfrompi(env, lp, pi, dj2) == 0);
  for (int i = 0; i < m; ++i) CHECK(close_to(slack2[i], slack[i]));
  for (int j = 0; j < n; ++j) CHECK(close_to(dj2[j], dj[j]));
  CHECK(close_to(ZLVEobjfromx(lp, x), z));
  /* An absolute tolerance here, since the reference value is given to eight decimals. */
  CHECK(fabs(z - -464.75314286) < 1e-6);

  int prot[2] = {5, 1}, got[2] = {0, 0}, cnt = -1, surplus = 0;
  CHECK(ZLVcopyprotected(env, lp, 2, prot) == 0);
  /* With room for 0 entries nothing is returned: surplus is 0 - 2 = -2, the shortfall, and cnt
     stays at 0. */
  CHECK(ZLVgetprotected(env, lp, &cnt, got, 0, &surplus) == ZLVERR_NEGATIVE_SURPLUS);
  CHECK(surplus == -2 && cnt == 0);
  CHECK(ZLVgetprotected(env, lp, &cnt, got, 2, &surplus) == 0);
  /* The indices come back in the order given, 5 before 1, not sorted. */
  CHECK(cnt == 2 && got[0] == 5 && got[1] == 1 && surplus == 0);
  /* Columns run from 0 to n - 1, so n is the first index out of range. */
  int bad[1] = {n};
  CHECK(ZLVcopyprotected(env, lp, 1, bad) == 1201);

  free(lb); free(ub); free(olb); free(oub); free(rstat);
  free(x); free(dj); free(dj2); free(pi); free(slack); free(slack2);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures == 0 ? 0 : 1;
}
