/* A user's program in plain C: an assignment MIP built by the exported
 * operations and solved by the MIP optimiser; its relaxation is integral,
 * so the search ends at the root with an optimal integer solution. Links
 * only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "support/capi_check.h"
#include "zelvo.h"

enum { N = 5 };

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "assign");
  CHECK(lp != NULL && status == 0);

  /* x_ij = 1 when worker i does job j; cost (3i + 5j) mod 7 + 1. */
  double cost[N * N], lb[N * N], ub[N * N];
  char ctype[N * N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      cost[i * N + j] = (double)((3 * i + 5 * j) % 7 + 1);
      lb[i * N + j] = 0;
      ub[i * N + j] = 1;
      ctype[i * N + j] = 'B';
    }
  CHECK(ZLVnewcols(env, lp, N * N, cost, lb, ub, ctype, NULL) == 0);
  /* Each worker one job, each job one worker. */
  for (int k = 0; k < 2 * N; ++k) {
    int beg = 0, ind[N];
    double val[N], rhs = 1;
    char sense = 'E';
    for (int t = 0; t < N; ++t) {
      ind[t] = k < N ? k * N + t : t * N + (k - N);
      val[t] = 1;
    }
    CHECK(ZLVaddrows(env, lp, 0, 1, N, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
  }
  CHECK(ZLVgetprobtype(env, lp) == 1);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);

  double obj = 0, best = 0, x[N * N];
  CHECK(ZLVgetobjval(env, lp, &obj) == 0);
  CHECK(ZLVgetbestobjval(env, lp, &best) == 0);
  CHECK(ZLVgetx(env, lp, x, 0, N * N - 1) == 0);
  double sum = 0;
  int ones = 0;
  for (int k = 0; k < N * N; ++k) {
    CHECK(x[k] == 0.0 || x[k] == 1.0);
    ones += x[k] == 1.0;
    sum += cost[k] * x[k];
  }
  CHECK(ones == N);
  CHECK(fabs(sum - obj) < 1e-9);
  CHECK(fabs(best - obj) < 1e-9);
  /* No assignment is cheaper than one cost-1 job per worker. */
  CHECK(obj >= N - 1e-9);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
