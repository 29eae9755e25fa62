/* A user's program in plain C: a QP with a non-diagonal Q built by
 * ZLVcopylp and ZLVcopyquad,
 *   min x1^2 + x1 x2 + x2^2 - x1 - 3 x2  s.t.  x1 + x2 <= 1,  x >= 0,
 * solved by ZLVbaropt (the augmented-system barrier with its built-in
 * factorisation, hidden parameter 3033 = 0): status, objective -2 at
 * x = (0, 1), row dual -1, reduced costs (1, 0).
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  CHECK(ZLVsetintparam(env, 3033, 0) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "qp2");
  CHECK(lp != NULL);
  const double obj[2] = {-1, -3}, lb[2] = {0, 0}, ub[2] = {1e20, 1e20}, rhs[1] = {1};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  CHECK(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double qval[4] = {2, 1, 1, 2};
  CHECK(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval) == 0);
  CHECK(ZLVbaropt(env, lp) == 0);
  const int stat = ZLVgetstat(env, lp);
  CHECK(stat == 24 || stat == 1);
  double z = 0, x[2] = {0, 0}, pi[1] = {0}, dj[2] = {0, 0};
  CHECK(ZLVsolution(env, lp, NULL, &z, x, pi, NULL, dj) == 0);
  CHECK(fabs(z + 2) <= 1e-7);
  CHECK(fabs(x[0]) <= 1e-6 && fabs(x[1] - 1) <= 1e-6);
  CHECK(fabs(pi[0] + 1) <= 1e-6);
  CHECK(fabs(dj[0] - 1) <= 1e-6 && fabs(dj[1]) <= 1e-6);
  CHECK(ZLVgetbaritcnt(env, lp) > 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
