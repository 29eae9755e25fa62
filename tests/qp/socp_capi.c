/* A user's program in plain C: a second-order cone program built with
 * ZLVaddqconstr and solved by ZLVbaropt, its status, objective, x and the
 * constraint slacks; the same problem with an integer column by ZLVmipopt.
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "support/capi_check.h"
#include "zelvo.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "socp");
  CHECK(lp != NULL);

  /* min t - x - y  s.t.  x^2 + y^2 <= t^2 (t >= 0), t <= 2, x + 2y <= 2.
   * With the row and the cone active, y = (8 - sqrt(20 t^2 - 16)) / 10 and
   * the objective t - 2 + y is least at t = 1: x = 0.8, y = 0.6, -0.4. */
  double obj[3] = {-1, -1, 1}, lb[3] = {-1e20, -1e20, 0}, ub[3] = {1e20, 1e20, 2};
  CHECK(ZLVnewcols(env, lp, 3, obj, lb, ub, NULL, NULL) == 0);
  double rhs = 2, val[2] = {1, 2};
  char sense = 'L';
  int ind[2] = {0, 1};
  ZLVNNZ beg = 0;
  CHECK(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, NULL, NULL) == 0);
  int qi[3] = {0, 1, 2};
  double qv[3] = {1, 1, -1};
  CHECK(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', NULL, NULL, qi, qi, qv, "cone") == 0);
  CHECK(ZLVbaropt(env, lp) == 0);
  int stat = 0;
  double objval = 0, x[3] = {0, 0, 0}, slack[1] = {1};
  CHECK(ZLVsolution(env, lp, &stat, &objval, x, NULL, NULL, NULL) == 0);
  CHECK(stat == 1);
  CHECK(fabs(objval + 0.4) < 1e-6);
  /* The objective is flat to second order along the row: x to 1e-4. */
  CHECK(fabs(x[0] - 0.8) < 1e-4 && fabs(x[1] - 0.6) < 1e-4 && fabs(x[2] - 1) < 1e-4);
  CHECK(ZLVgetqconstrslack(env, lp, slack, 0, 0) == 0);
  CHECK(fabs(slack[0]) < 1e-5);

  /* With y integer: y = 0 or 1 give 0 (t = |x|, x <= 0 for y = 1),
   * y = -1 at best 3 - sqrt(3), y = 2 is infeasible (t > 2). */
  char ctype[3] = {'C', 'I', 'C'};
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  CHECK(ZLVgetobjval(env, lp, &objval) == 0 && fabs(objval) < 1e-5);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures == 0 ? 0 : 1;
}
