/* A user's program in plain C: a nonconvex objective over continuous
 * columns and a binary, built by the exports,
 *   min x1 x2 - 2 z  s.t.  x1 + x2 - 3 z >= 0,  x1, x2 in [-1, 2], z binary,
 * solved to its global optimum under ZLV_PARAM_OPTIMALITYTARGET 3 by
 * ZLVmipopt: -2 at x1 x2 = -2, z = 0 (x = (-1, 2)), with a best bound at or
 * below it; without the target the indefinite objective is refused (5002).
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "global");
  CHECK(lp != NULL);
  const double obj[3] = {0, 0, -2}, lb[3] = {-1, -1, 0}, ub[3] = {2, 2, 1}, rhs[1] = {0};
  const char sense[1] = {'G'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, -3};
  CHECK(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  const ZLVNNZ qbeg[3] = {0, 1, 2};
  const int qcnt[3] = {1, 1, 0}, qind[2] = {1, 0};
  const double qval[2] = {1, 1};
  CHECK(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval) == 0);
  CHECK(ZLVcopyctype(env, lp, "CCB") == 0);
  return lp;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVLPptr lp = build(env);
  CHECK(ZLVmipopt(env, lp) == 5002);
  CHECK(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  const int stat = ZLVgetstat(env, lp);
  CHECK(stat == 101 || stat == 102);
  double z = 0, x[3] = {0, 0, -1}, bound = 0;
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(fabs(z + 2) <= 1e-4);
  CHECK(ZLVgetx(env, lp, x, 0, 2) == 0);
  CHECK(fabs(x[0] * x[1] - 2 * x[2] - z) <= 1e-6);
  CHECK(fabs(x[2]) <= 1e-6);
  CHECK(x[0] + x[1] - 3 * x[2] >= -1e-6);
  CHECK(ZLVgetbestobjval(env, lp, &bound) == 0);
  CHECK(bound <= z + 1e-6 && bound >= z - 1e-3 * (1 + fabs(z)));
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
