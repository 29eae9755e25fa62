/* A basis file through the shared library in plain C: a solved LP's basis
 * written, read into a fresh copy, which then re-solves without an
 * iteration; a solution file read back the same way. */
#include <stdio.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

static void build(ZLVENVptr env, ZLVLPptr lp) {
  double obj[] = {-1, -2, 0}, lb[] = {0, 0, 0}, ub[] = {ZLV_INFBOUND, 5, 10};
  char *cn[] = {"x1", "x2", "x3"};
  double rhs[] = {4, 2, 1}, val[] = {1, 1, 1, 1, 3, -1, 1, 1};
  char sense[] = {'L', 'G', 'E'};
  int beg[] = {0, 3, 6}, ind[] = {0, 1, 2, 0, 1, 2, 0, 2};
  char *rn[] = {"c1", "c2", "c3"};
  CHECK(ZLVnewcols(env, lp, 3, obj, lb, ub, NULL, cn) == 0);
  CHECK(ZLVaddrows(env, lp, 0, 3, 8, rhs, sense, beg, ind, val, NULL, rn) == 0);
}

int main(void) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "orig");
  build(env, lp);
  CHECK(ZLVlpopt(env, lp) == 0);
  char bas[64], sol[64];
  snprintf(bas, sizeof bas, "/tmp/zlvcapi_%d.bas.gz", (int)getpid());
  snprintf(sol, sizeof sol, "/tmp/zlvcapi_%d.sol", (int)getpid());
  CHECK(ZLVmbasewrite(env, lp, bas) == 0);
  CHECK(ZLVsolwrite(env, lp, sol) == 0);
  const char *files[] = {bas, sol};
  for (int k = 0; k < 2; ++k) {
    ZLVLPptr copy = ZLVcreateprob(env, &status, "copy");
    build(env, copy);
    CHECK((k == 0 ? ZLVreadcopybase(env, copy, files[k]) : ZLVreadcopystartinfo(env, copy, files[k])) == 0);
    CHECK(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1) == 0);
    CHECK(ZLVlpopt(env, copy) == 0);
    CHECK(ZLVgetitcnt(env, copy) == 0);
    double a = 0, b = 0;
    ZLVgetobjval(env, lp, &a);
    ZLVgetobjval(env, copy, &b);
    CHECK(a == b);
    ZLVfreeprob(env, &copy);
  }
  remove(bas);
  remove(sol);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return failures == 0 ? 0 : 1;
}
