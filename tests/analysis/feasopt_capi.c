/* A user's program in plain C: an infeasible LP built through the exports
 * is relaxed by its right-hand sides in the one-phase and two-phase sum
 * modes and by a group, in both index widths of the group form; the
 * problem keeps its rows and columns. Links only the shared library and
 * includes only the public header. */
#include <math.h>
#include <stdio.h>

#include "zelvo.h"
#include "support/capi_check.h"

static int near(double a, double b) { return fabs(a - b) <= 1e-7 * (1 + fabs(b)); }

/* min x + 2y  s.t.  x + y <= 1,  x + y >= 3,  x - y = 0,  x, y in [0, 10]. */
static void build(ZLVENVptr env, ZLVLPptr lp) {
  const double obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {10, 10};
  CHECK(ZLVnewcols(env, lp, 2, obj, lb, ub, NULL, NULL) == 0);
  const double rhs[] = {1, 3, 0};
  const char sense[] = {'L', 'G', 'E'};
  const ZLVNNZ beg[] = {0, 2, 4};
  const int ind[] = {0, 1, 0, 1, 0, 1};
  const double val[] = {1, 1, 1, 1, 1, -1};
  CHECK(ZLVaddrows(env, lp, 0, 3, 6, rhs, sense, beg, ind, val, NULL, NULL) == 0);
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "relax");
  CHECK(lp != NULL);
  build(env, lp);
  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 3);

  const double pref[] = {1, 1, 0};
  double z = 0;
  CHECK(ZLVfeasopt(env, lp, pref, NULL, NULL, NULL) == 0);
  CHECK(ZLVgetstat(env, lp) == 14);
  CHECK(ZLVgetobjval(env, lp, &z) == 0 && near(z, 2.0));

  CHECK(ZLVsetintparam(env, ZLV_PARAM_FEASOPTMODE, 1) == 0);
  CHECK(ZLVfeasopt(env, lp, pref, NULL, NULL, NULL) == 0);
  CHECK(ZLVgetstat(env, lp) == 15);
  CHECK(ZLVgetobjval(env, lp, &z) == 0 && near(z, 1.5));
  double x[2] = {0, 0};
  CHECK(ZLVgetx(env, lp, x, 0, 1) == 0 && near(x[0], 0.5) && near(x[1], 0.5));

  CHECK(ZLVsetintparam(env, ZLV_PARAM_FEASOPTMODE, 0) == 0);
  const double gpref[] = {0.5};
  const ZLVNNZ gbeg[] = {0};
  const int gind[] = {0, 1};
  CHECK(ZLVfeasoptext(env, lp, 1, 2, gpref, gbeg, gind, NULL) == 0);
  CHECK(ZLVgetobjval(env, lp, &z) == 0 && near(z, 4.0));
  const ZLVLNNZ lbeg[] = {0};
  CHECK(ZLVLfeasoptext(env, lp, 1, 2, gpref, lbeg, gind, NULL) == 0);
  CHECK(ZLVgetobjval(env, lp, &z) == 0 && near(z, 4.0));

  CHECK(ZLVgetnumrows(env, lp) == 3 && ZLVgetnumcols(env, lp) == 2);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
