/* A user's program in plain C: a QP with a non-diagonal Q,
 *   min x1^2 + x1 x2 + x2^2 - x1 - 3 x2  s.t.  x1 + x2 <= 1,  x >= 0,
 * solved by ZLVbaropt and then by ZLVhybbaropt with the primal and the
 * dual crossover: status optimal, objective -2 at x = (0, 1), and the
 * basis x1 at its lower bound, x2 basic, the row at its bound.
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
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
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
  const int kinds[2] = {'p', 'd'};
  for (int k = 0; k < 2; ++k) {
    CHECK(ZLVhybbaropt(env, lp, kinds[k]) == 0);
    CHECK(ZLVgetstat(env, lp) == 1);
    double z = 0, x[2] = {0, 0};
    CHECK(ZLVsolution(env, lp, NULL, &z, x, NULL, NULL, NULL) == 0);
    CHECK(fabs(z + 2) <= 1e-7);
    CHECK(fabs(x[0]) <= 1e-6 && fabs(x[1] - 1) <= 1e-6);
    int cstat[2] = {-1, -1}, rstat[1] = {-1};
    CHECK(ZLVgetbase(env, lp, cstat, rstat) == 0);
    CHECK(cstat[0] == 0 && cstat[1] == 1 && rstat[0] == 0);
    CHECK(ZLVgetmethod(env, lp) == (kinds[k] == 'p' ? 1 : 2));
    CHECK(ZLVgetbaritcnt(env, lp) > 0);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
