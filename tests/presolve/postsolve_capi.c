/* A user's program in plain C: solves afiro through presolve with the
 * defaults, checks the solution against the model, and crushes and
 * uncrushes the optimal x and pi. Links only the shared library. */
#define _DEFAULT_SOURCE
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* Optimises afiro, then compares the answers of the query functions with values worked out here
   from the bounds, the basis marks and the objective coefficients. The x, pi and z of that solve
   are the inputs of the later round trip, so the solve has to come before the explicit presolve.
   The exit code is 0 when failures is still zero at the end, and 1 otherwise or when the data path
   or the environment cannot be had. */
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

  /* Presolved solve with the defaults. */
  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double z = 0;
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(fabs(z - -464.7531428571) < 1e-6);
  double *x = malloc(sizeof(double) * n), *dj = malloc(sizeof(double) * n);
  double *pi = malloc(sizeof(double) * m), *slack = malloc(sizeof(double) * m);
  double *slack2 = malloc(sizeof(double) * m), *lb = malloc(sizeof(double) * n);
  double *ub = malloc(sizeof(double) * n), *x2 = malloc(sizeof(double) * n);
  double *pi2 = malloc(sizeof(double) * m);
  int *cstat = malloc(sizeof(int) * n), *rstat = malloc(sizeof(int) * m);
  int st = 0;
  CHECK(ZLVsolution(env, lp, &st, &z, x, pi, slack, dj) == 0 && st == 1);
  CHECK(ZLVgetlb(env, lp, lb, 0, n - 1) == 0 && ZLVgetub(env, lp, ub, 0, n - 1) == 0);
  for (int j = 0; j < n; ++j) CHECK(x[j] >= lb[j] - 1e-9 && x[j] <= ub[j] + 1e-9);
  CHECK(ZLVslackfromx(env, lp, x, slack2) == 0);
  for (int i = 0; i < m; ++i) CHECK(fabs(slack[i] - slack2[i]) <= 1e-9 * (1 + fabs(slack[i])));
  CHECK(ZLVgetbase(env, lp, cstat, rstat) == 0);
  int basic = 0;
  for (int j = 0; j < n; ++j) basic += cstat[j] == 1;
  for (int i = 0; i < m; ++i) basic += rstat[i] == 1;
  /* A basis has one basic variable per row, counted over columns and row slacks together. */
  CHECK(basic == m);

  /* Crush and uncrush round trip through a fresh presolve. */
  CHECK(ZLVpresolve(env, lp, 2) == 0);
  ZLVCLPptr red = NULL;
  CHECK(ZLVgetredlp(env, lp, &red) == 0 && red != NULL);
  /* A missing reduced problem has already failed the check above; the round trip is then skipped
     and the cleanup still runs. */
  if (red != NULL) {
    const int pn = ZLVgetnumcols(env, red), pm = ZLVgetnumrows(env, red);
    double *prex = malloc(sizeof(double) * pn), *prepi = malloc(sizeof(double) * pm);
    CHECK(ZLVcrushx(env, lp, x, prex) == 0);
    /* The output comes before the input here, the reverse of ZLVcrushx. */
    CHECK(ZLVuncrushx(env, lp, x2, prex) == 0);
    double z2 = 0;
    double *obj = malloc(sizeof(double) * n);
    CHECK(ZLVgetobj(env, lp, obj, 0, n - 1) == 0);
    /* Adds up cost terms alone, so comparing with z relies on an objective without a constant. x2
       is judged by its objective, whereas pi2 is compared entry by entry. */
    for (int j = 0; j < n; ++j) z2 += obj[j] * x2[j];
    CHECK(fabs(z2 - z) < 1e-6);
    CHECK(ZLVcrushpi(env, lp, pi, prepi) == 0);
    CHECK(ZLVuncrushpi(env, lp, pi2, prepi) == 0);
    for (int i = 0; i < m; ++i) CHECK(fabs(pi2[i] - pi[i]) < 1e-9);
    free(prex);
    free(prepi);
    free(obj);
  }
  CHECK(ZLVfreepresolve(env, lp) == 0);

  free(x); free(dj); free(pi); free(slack); free(slack2); free(lb); free(ub); free(x2); free(pi2);
  free(cstat); free(rstat);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures == 0 ? 0 : 1;
}
