/* A user's program in plain C with quadratic constraints: a ball and a
 * rotated cone added by ZLVaddqconstr, read back, named, evaluated at a
 * point; the barrier solves it and the MIP optimizer refuses it; a product
 * equality is aggregated away. Links only
 * the shared library and includes only the public header. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "support/capi_check.h"
#include "zelvo.h"

/* Exported without a declaration in the public header. */
int ZLVEaggregatevars(ZLVCENVptr env, ZLVLPptr lp, int begin, int end, const char *rowflags);

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "qc");
  CHECK(lp != NULL);

  /* max x0 + x1 + x2  s.t.  x0 + x1 <= 3, x0^2 + x1^2 <= 2, x2^2 - x0 x1 <= 0. */
  double obj[3] = {1, 1, 1}, rhs[1] = {3}, val[2] = {1, 1}, lb[3] = {0, 0, 0},
         ub[3] = {10, 10, 10};
  char sense[1] = {'L'};
  int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 0}, ind[2] = {0, 0};
  CHECK(ZLVcopylp(env, lp, 3, 1, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  int br[2] = {0, 1}, bc[2] = {0, 1}, cr[2] = {2, 1}, cc[2] = {2, 0};
  double bv[2] = {1, 1}, cv[2] = {1, -1};
  CHECK(ZLVaddqconstr(env, lp, 0, 2, 2.0, 'L', NULL, NULL, br, bc, bv, "ball") == 0);
  CHECK(ZLVaddqconstr(env, lp, 0, 2, 0.0, 'L', NULL, NULL, cr, cc, cv, NULL) == 0);
  CHECK(ZLVgetnumqconstrs(env, lp) == 2);
  CHECK(ZLVgetprobtype(env, lp) == 10 /* QCP */);

  /* The cone's terms come back in normal form: (1,0) -1 then (2,2) 1. */
  int lin = -1, ls = 0, li[2], qr[4], qc[4];
  ZLVNNZ quad = -1, qs = 0;
  double lv[2], qv[4], r = -1;
  char s = 0;
  CHECK(ZLVgetqconstr(env, lp, &lin, &quad, &r, &s, li, lv, 2, &ls, qr, qc, qv, 4, &qs, 1) == 0);
  CHECK(lin == 0 && quad == 2 && r == 0 && s == 'L' && qs == 2);
  CHECK(qr[0] == 1 && qc[0] == 0 && qv[0] == -1 && qr[1] == 2 && qc[1] == 2 && qv[1] == 1);

  char name[16];
  ZLVSIZE surplus = 0;
  int index = -1;
  CHECK(ZLVgetqconstrname(env, lp, name, sizeof name, &surplus, 1) == 0 && strcmp(name, "q2") == 0);
  CHECK(ZLVgetqconstrindex(env, lp, "ball", &index) == 0 && index == 0);

  /* At x = (1, 1, 1): ball slack 0, cone slack 0; at x = (1, 2, 2) both violated. */
  double x[3] = {1, 2, 2}, slack[2], infeas[2];
  CHECK(ZLVqconstrslackfromx(env, lp, x, slack) == 0);
  CHECK(slack[0] == -3 && slack[1] == -2);
  CHECK(ZLVgetqconstrinfeas(env, lp, x, infeas, 0, 1) == 0);
  CHECK(infeas[0] == 3 && infeas[1] == 2);
  CHECK(ZLVgetqconstrslack(env, lp, slack, 0, 1) == 1217);

  /* The barrier solves it: x0 = x1 = 1, x2 = 1, objective 3. */
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  int stat = 0;
  double objval = 0, xs[3];
  CHECK(ZLVbaropt(env, lp) == 0);
  CHECK(ZLVsolution(env, lp, &stat, &objval, xs, NULL, NULL, NULL) == 0);
  CHECK(stat == 1 && objval > 3 - 1e-6 && objval < 3 + 1e-6);
  CHECK(ZLVgetqconstrslack(env, lp, slack, 0, 1) == 0);
  CHECK(slack[0] > -1e-6 && slack[0] < 1e-5 && slack[1] > -1e-6);
  /* As a MIP (no integer column) the search ends at the same optimum:
     proven, or with its bound within the gap tolerance of the barrier's
     point. */
  CHECK(ZLVchgprobtype(env, lp, 11 /* MIQCP */) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
  double gap = 1;
  CHECK(ZLVgetmiprelgap(env, lp, &gap) == 0 && gap < 1e-8);
  CHECK(ZLVgetobjval(env, lp, &objval) == 0 && fabs(objval - 3) < 1e-5);

  CHECK(ZLVdelqconstrs(env, lp, 0, 1) == 0);
  CHECK(ZLVgetnumqconstrs(env, lp) == 0);
  CHECK(ZLVgetprobtype(env, lp) == 1 /* MILP */);

  CHECK(ZLVfreeprob(env, &lp) == 0);

  /* min y + x0 with y = x0 x1: aggregated to x0 + x0 x1. */
  lp = ZLVcreateprob(env, &status, "agg");
  CHECK(lp != NULL);
  double aobj[3] = {1, 1, 0}, alb[3] = {-1e20, 0, 0}, aub[3] = {1e20, 1, 1};
  int abeg[3] = {0, 0, 0}, acnt[3] = {0, 0, 0};
  CHECK(ZLVcopylp(env, lp, 3, 0, 1, aobj, NULL, NULL, abeg, acnt, NULL, NULL, alb, aub, NULL) == 0);
  int yl[1] = {0}, pr[1] = {1}, pc[1] = {2};
  double yv[1] = {1}, pv[1] = {-1};
  CHECK(ZLVaddqconstr(env, lp, 1, 1, 0.0, 'E', yl, yv, pr, pc, pv, "def") == 0);
  CHECK(ZLVEaggregatevars(env, lp, 0, 0, NULL) == 0);
  CHECK(ZLVgetnumqconstrs(env, lp) == 0);
  CHECK(ZLVgetnumqpnz(env, lp) == 2);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("qcon_capi: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
