/* A user's program in plain C with a quadratic objective: a QP built by
 * ZLVcopylp and ZLVcopyquad, its Q read back, its optimum by the QP
 * optimizer's default method (the barrier) and by the dual QP simplex
 * (status, objective, x, pi, basis), and a MIQP solved by ZLVmipopt.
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
  ZLVLPptr lp = ZLVcreateprob(env, &status, "qp");
  CHECK(lp != NULL);

  /* min x0 + x1 + 1/2 (2 x0^2 + 2 x0 x1 + 4 x1^2)  s.t.  x0 + x1 >= 1. */
  double obj[2] = {1, 1}, rhs[1] = {1}, val[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 10};
  char sense[1] = {'G'};
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  CHECK(ZLVcopylp(env, lp, 2, 1, 1 /* minimise */, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  int qbeg[2] = {0, 2}, qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  double qval[4] = {2, 1, 1, 4};
  CHECK(ZLVcopyquad(env, lp, qbeg, qcnt, qind, qval) == 0);
  CHECK(ZLVgetprobtype(env, lp) == 5) /* QP */;
  CHECK(ZLVgetnumqpnz(env, lp) == 4);
  CHECK(ZLVgetnumquad(env, lp) == 2);

  int nz = 0, surplus = 0, rb[2] = {-1, -1}, ri[4];
  double rv[4], coef = 0;
  CHECK(ZLVgetquad(env, lp, &nz, rb, ri, rv, 4, &surplus, 0, 1) == 0);
  CHECK(nz == 4 && surplus == 0 && rb[0] == 0 && rb[1] == 2);
  CHECK(ri[0] == 0 && ri[1] == 1 && ri[2] == 0 && ri[3] == 1);
  CHECK(rv[0] == 2 && rv[1] == 1 && rv[2] == 1 && rv[3] == 4);
  CHECK(ZLVchgqpcoef(env, lp, 1, 0, 0.5) == 0);
  CHECK(ZLVgetqpcoef(env, lp, 0, 1, &coef) == 0 && coef == 0.5);

  /* Convex: no certificate of indefiniteness. */
  double x[2];
  CHECK(ZLVqpindefcertificate(env, lp, x) == 5014);

  /* The QP optimizer at its default method runs the barrier: the optimum
   * of x0 + x1 + 1/2 (2 x0^2 + x0 x1 + 4 x1^2) on x0 + x1 >= 1 is
   * x = (0.7, 0.3) with objective 1.775, never the LP's answer (x = (1, 0)
   * or (0, 1), objective 1). */
  status = ZLVqpopt(env, lp);
  CHECK(status == 0);
  CHECK(ZLVgetstat(env, lp) == 1 || ZLVgetstat(env, lp) == 24);
  double objval = 0;
  CHECK(ZLVgetobjval(env, lp, &objval) == 0);
  CHECK(objval > 1.775 - 1e-6 && objval < 1.775 + 1e-6);
  CHECK(ZLVgetx(env, lp, x, 0, 1) == 0);
  CHECK(x[0] > 0.7 - 1e-5 && x[0] < 0.7 + 1e-5 && x[1] > 0.3 - 1e-5 && x[1] < 0.3 + 1e-5);

  /* The dual QP simplex: with Q = [[2, 0.5], [0.5, 4]] the optimum is
   * x = (0.7, 0.3) on the row, pi = 2.55, objective
   * 1 + 0.49 + 0.105 + 0.18 = 1.775. */
  CHECK(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 2) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0) == 0);
  CHECK(ZLVqpopt(env, lp) == 0);
  int stat = 0;
  double pi[1] = {0}, slack[1] = {1}, dj[2] = {1, 1};
  CHECK(ZLVsolution(env, lp, &stat, &objval, x, pi, slack, dj) == 0);
  CHECK(stat == 1);
  CHECK(fabs(objval - 1.775) < 1e-9);
  CHECK(fabs(x[0] - 0.7) < 1e-9 && fabs(x[1] - 0.3) < 1e-9);
  CHECK(fabs(pi[0] - 2.55) < 1e-9 && fabs(slack[0]) < 1e-9);
  CHECK(fabs(dj[0]) < 1e-9 && fabs(dj[1]) < 1e-9);
  /* Both columns basic, the row at its bound. */
  int cstat[2] = {-1, -1}, rstat[1] = {-1};
  CHECK(ZLVgetbase(env, lp, cstat, rstat) == 0);
  CHECK(cstat[0] == 1 && cstat[1] == 1 && rstat[0] == 0);
  /* Q read back unchanged by the solve. */
  CHECK(ZLVgetquad(env, lp, &nz, rb, ri, rv, 4, &surplus, 0, 1) == 0);
  CHECK(nz == 4 && rv[0] == 2 && rv[1] == 0.5 && rv[2] == 0.5 && rv[3] == 4);

  /* A MIQP: ZLVmipopt solves it. */
  char type[1] = {'I'};
  int idx[1] = {0};
  CHECK(ZLVchgctype(env, lp, 1, idx, type) == 0);
  CHECK(ZLVgetprobtype(env, lp) == 7) /* MIQP */;
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("qp_capi: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
