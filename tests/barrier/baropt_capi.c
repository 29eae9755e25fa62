/* A user's program in plain C: read afiro, solve it by the barrier alone,
 * read status, objective, x and the barrier iteration count; then by the
 * barrier with primal crossover to an optimal basis, read by ZLVgetbase.
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  char path[4096];
  if (!data_path(path, sizeof path, "netlib/afiro.mps.gz")) return 1;

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "afiro");
  CHECK(lp != NULL);
  CHECK(ZLVreadcopyprob(env, lp, path, NULL) == 0);
  const int n = ZLVgetnumcols(env, lp);
  CHECK(ZLVbaropt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  double obj = 0;
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(fabs(obj + 464.75314286) <= 1e-6 * 464.75314286);
  double *x = malloc(sizeof(double) * (size_t)n);
  CHECK(ZLVgetx(env, lp, x, 0, n - 1) == 0);
  double sum = 0;
  for (int j = 0; j < n; ++j) sum += x[j] < -1e-9 ? 1 : 0;
  CHECK(sum == 0);
  CHECK(ZLVgetbaritcnt(env, lp) > 0);
  /* Barrier and primal crossover: an optimal basis with m basic entries. */
  CHECK(ZLVhybbaropt(env, lp, 'p') == 0);
  CHECK(ZLVgetstat(env, lp) == 1);
  CHECK(ZLVgetmethod(env, lp) == 1); /* primal simplex */
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(fabs(obj + 464.75314286) <= 1e-6 * 464.75314286);
  const int m = ZLVgetnumrows(env, lp);
  int *cstat = malloc(sizeof(int) * (size_t)n), *rstat = malloc(sizeof(int) * (size_t)m);
  CHECK(ZLVgetbase(env, lp, cstat, rstat) == 0);
  int basic = 0;
  for (int j = 0; j < n; ++j) basic += cstat[j] == 1;
  for (int i = 0; i < m; ++i) basic += rstat[i] == 1;
  CHECK(basic == m);
  free(cstat);
  free(rstat);
  free(x);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
