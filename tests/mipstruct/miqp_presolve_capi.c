/* A user's program in plain C: a MIQP built by the exports,
 *   min (x1 - 1.6)^2 + (x2 - 0.4)^2 + x3^2 - 2 x3 + (x1 + x4)^2 - x1^2
 *   s.t. x1 + x2 <= 3, x3 + x4 = 1 (x4 binary, x3 integer in [0, 2]),
 *        x5 integer in [0, 4] with cost 1 in no row,
 * (the constant 2.72 left out of the objective). Enumeration gives the
 * optimum; ZLVmipopt must reach it with presolve on and off, and
 * ZLVpresolve's reduced problem is a smaller problem that still holds a
 * quadratic objective. Links only the shared library and the public
 * header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

static double objective(const double *x) {
  return x[0] * x[0] - 3.2 * x[0] + x[1] * x[1] - 0.8 * x[1] + x[2] * x[2] - 2 * x[2] + 2 * x[0] * x[3] + x[3] * x[3] + x[4];
}

static double enumerate_optimum(void) {
  double best = 1e30;
  for (int a = 0; a <= 5; ++a)
    for (int b = 0; b <= 5; ++b)
      for (int c = 0; c <= 2; ++c)
        for (int d = 0; d <= 1; ++d)
          for (int e = 0; e <= 4; ++e) {
            const double x[5] = {a, b, c, d, e};
            if (a + b > 3 || c + d != 1) continue;
            if (objective(x) < best) best = objective(x);
          }
  return best;
}

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "miqp");
  CHECK(lp != NULL);
  const double obj[5] = {-3.2, -0.8, -2, 0, 1}, lb[5] = {0, 0, 0, 0, 0}, ub[5] = {5, 5, 2, 1, 4};
  const double rhs[2] = {3, 1};
  const char sense[2] = {'L', 'E'};
  const int beg[5] = {0, 1, 2, 3, 4}, cnt[5] = {1, 1, 1, 1, 0}, ind[4] = {0, 0, 1, 1};
  const double val[4] = {1, 1, 1, 1};
  CHECK(ZLVcopylp(env, lp, 5, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  /* Q: 2 on the diagonal of x1 to x4 and 2 at (x1, x4) and (x4, x1). */
  const ZLVNNZ qbeg[5] = {0, 2, 3, 4, 6};
  const int qcnt[5] = {2, 1, 1, 2, 0}, qind[6] = {0, 3, 1, 2, 0, 3};
  const double qval[6] = {2, 2, 2, 2, 2, 2};
  CHECK(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval) == 0);
  CHECK(ZLVcopyctype(env, lp, "IIIBI") == 0);
  return lp;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  const double want = enumerate_optimum();
  for (int pre = 0; pre <= 1; ++pre) {
    CHECK(ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, pre) == 0);
    ZLVLPptr lp = build(env);
    CHECK(ZLVmipopt(env, lp) == 0);
    CHECK(ZLVgetstat(env, lp) == 101);
    double z = 0, x[5] = {0, 0, 0, 0, 0};
    CHECK(ZLVgetobjval(env, lp, &z) == 0);
    CHECK(fabs(z - want) <= 1e-6);
    CHECK(ZLVgetx(env, lp, x, 0, 4) == 0);
    CHECK(fabs(objective(x) - want) <= 1e-6);
    ZLVfreeprob(env, &lp);
  }
  ZLVLPptr lp = build(env);
  CHECK(ZLVpresolve(env, lp, 0) == 0);
  ZLVCLPptr red = NULL;
  CHECK(ZLVgetredlp(env, lp, &red) == 0);
  CHECK(red != NULL);
  if (red != NULL) {
    CHECK(ZLVgetnumcols(env, red) < 5);
    CHECK(ZLVgetnumquad(env, red) > 0);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  printf("%s\n", failures == 0 ? "miqp_presolve_capi: ok" : "miqp_presolve_capi: FAILED");
  return failures == 0 ? 0 : 1;
}
