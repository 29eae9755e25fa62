/* A user's program in plain C: a mixed-integer problem with a quadratic
 * objective built by the exports,
 *   min (x1 - 1.4)^2 + (x2 - 2.6)^2 - 8.72  s.t.  x1 + x2 <= 3,
 *   x1, x2 integer in [0, 5],
 * solved by ZLVmipopt: status 101, objective -8.2 at x = (1, 2), a best
 * bound at or below it. The same problem with the quadratic row
 * x1^2 + x2^2 <= 4 (optimum -6.4 at (0, 2)) is solved the same way, over
 * continuous relaxations at the nodes and (ZLV_PARAM_MIQCPSTRAT 2) over
 * linear relaxations with the row approximated by cuts. A nonconvex
 * objective over the same integers, min x2 - x1^2 - 2 x1 x2 under
 * x1 + x2 <= 3, is solved too: -9 at (3, 0).
 * Links only the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "miqp");
  CHECK(lp != NULL);
  const double obj[2] = {-2.8, -5.2}, lb[2] = {0, 0}, ub[2] = {5, 5}, rhs[1] = {3};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  CHECK(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  const ZLVNNZ qbeg[2] = {0, 1};
  const int qcnt[2] = {1, 1}, qind[2] = {0, 1};
  const double qval[2] = {2, 2};
  CHECK(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval) == 0);
  CHECK(ZLVcopyctype(env, lp, "II") == 0);
  return lp;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVLPptr lp = build(env);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  double z = 0, x[2] = {-1, -1}, bound = 0;
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(fabs(z + 8.2) <= 1e-6);
  CHECK(ZLVgetx(env, lp, x, 0, 1) == 0);
  CHECK(fabs(x[0] - 1) <= 1e-6 && fabs(x[1] - 2) <= 1e-6);
  CHECK(ZLVgetbestobjval(env, lp, &bound) == 0);
  CHECK(bound <= z + 1e-6 && bound >= z - 1e-4 * (1 + fabs(z)));
  ZLVfreeprob(env, &lp);

  lp = build(env);
  const int qr[2] = {0, 1}, qc[2] = {0, 1};
  const double qv[2] = {1, 1};
  CHECK(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', NULL, NULL, qr, qc, qv, "disc") == 0);
  for (int strategy = 1; strategy <= 2; ++strategy) {
    CHECK(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy) == 0);
    CHECK(ZLVmipopt(env, lp) == 0);
    /* The QCP relaxations' bound closes within the gap tolerance (102)
       or exactly (101), depending on which worker ends the search. */
    CHECK(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
    CHECK(ZLVgetobjval(env, lp, &z) == 0);
    CHECK(fabs(z + 6.4) <= 1e-5);
    CHECK(ZLVgetx(env, lp, x, 0, 1) == 0);
    CHECK(fabs(x[0]) <= 1e-5 && fabs(x[1] - 2) <= 1e-5);
    CHECK(ZLVgetbestobjval(env, lp, &bound) == 0);
    CHECK(bound <= z + 1e-5 && bound >= z - 1e-4 * (1 + fabs(z)));
  }
  ZLVfreeprob(env, &lp);

  lp = build(env);
  const double obj2[2] = {0, 1};
  const int cols[2] = {0, 1};
  CHECK(ZLVchgobj(env, lp, 2, cols, obj2) == 0);
  const ZLVNNZ qbeg2[2] = {0, 2};
  const int qcnt2[2] = {2, 1}, qind2[3] = {0, 1, 0};
  const double qval2[3] = {-2, -2, -2};
  CHECK(ZLVcopyquad(env, lp, qbeg2, qcnt2, qind2, qval2) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);
  CHECK(ZLVgetobjval(env, lp, &z) == 0);
  CHECK(fabs(z + 9) <= 1e-6);
  CHECK(ZLVgetx(env, lp, x, 0, 1) == 0);
  CHECK(fabs(x[0] - 3) <= 1e-6 && fabs(x[1]) <= 1e-6);
  CHECK(ZLVgetbestobjval(env, lp, &bound) == 0);
  CHECK(bound <= z + 1e-6 && bound >= z - 1e-4 * (1 + fabs(z)));
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
