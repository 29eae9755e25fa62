/* A user's program in plain C: a two-objective MILP built through the
 * exports (maximise x first, then y, with x + y <= 10 and an absolute
 * tolerance of 3 on the first objective) solved by the multi-objective
 * optimiser, with its status, values and per-level information. Links
 * only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  ZLVsetintparam(env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "multi");
  const double lb[] = {0, 0}, ub[] = {10, 10};
  CHECK(ZLVnewcols(env, lp, 2, NULL, lb, ub, "II", NULL) == 0);
  const double rhs = 10;
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1};
  const double val[] = {1, 1};
  CHECK(ZLVaddrows(env, lp, 0, 1, 2, &rhs, "L", &beg, ind, val, NULL, NULL) == 0);
  CHECK(ZLVchgobjsen(env, lp, -1) == 0);
  CHECK(ZLVsetnumobjs(env, lp, 2) == 0);
  const int j0 = 0, j1 = 1;
  const double one = 1;
  CHECK(ZLVmultiobjsetobj(env, lp, 0, 1, &j0, &one, 0, 1, 2, 3, 0, "first") == 0);
  CHECK(ZLVmultiobjsetobj(env, lp, 1, 1, &j1, &one, 0, 1, 1, 0, 0, "second") == 0);
  CHECK(ZLVmultiobjopt(env, lp, NULL) == 0);
  CHECK(ZLVgetstat(env, lp) == 301);
  double x[2] = {0, 0};
  CHECK(ZLVgetx(env, lp, x, 0, 1) == 0);
  CHECK(fabs(x[0] - 7) < 1e-6 && fabs(x[1] - 3) < 1e-6);
  CHECK(ZLVmultiobjgetnumsolves(env, lp) == 2);
  double obj = 0;
  CHECK(ZLVmultiobjgetdblinfo(env, lp, 0, &obj, 14) == 0 && fabs(obj - 10) < 1e-6);
  CHECK(ZLVmultiobjgetdblinfo(env, lp, 1, &obj, 14) == 0 && fabs(obj - 3) < 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
