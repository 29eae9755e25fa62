/* A user's program in plain C: an infeasible LP and an infeasible MILP
 * built through the exports are refined, their conflicts read with
 * ZLVgetconflict and the group queries, written with ZLVclpwrite and read
 * back infeasible; a solved LP is ranged with ZLVobjsa. Links only the
 * shared library and includes only the public header. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* x + y <= 1 with x >= 1 and y >= 1; x - y <= 5 is not needed. */
static void build_lp(ZLVENVptr env, ZLVLPptr lp) {
  const double obj[] = {1, 1}, lb[] = {1, 1}, ub[] = {1e20, 1e20};
  CHECK(ZLVnewcols(env, lp, 2, obj, lb, ub, NULL, NULL) == 0);
  const double rhs[] = {1, 5};
  const char sense[] = {'L', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1};
  CHECK(ZLVaddrows(env, lp, 0, 2, 4, rhs, sense, beg, ind, val, NULL, NULL) == 0);
}

/* Binaries x, y with x + y >= 2 and x + y <= 1. */
static void build_mip(ZLVENVptr env, ZLVLPptr lp) {
  const double obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1, 1};
  const char type[] = {'B', 'B'};
  CHECK(ZLVnewcols(env, lp, 2, obj, lb, ub, type, NULL) == 0);
  const double rhs[] = {2, 1};
  const char sense[] = {'G', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int ind[] = {0, 1, 0, 1};
  const double val[] = {1, 1, 1, 1};
  CHECK(ZLVaddrows(env, lp, 0, 2, 4, rhs, sense, beg, ind, val, NULL, NULL) == 0);
}

static int read_back_status(ZLVENVptr env, const char *file, int mip) {
  int status = 0;
  ZLVLPptr q = ZLVcreateprob(env, &status, "back");
  CHECK(ZLVreadcopyprob(env, q, file, NULL) == 0);
  if (mip) CHECK(ZLVmipopt(env, q) == 0);
  else CHECK(ZLVlpopt(env, q) == 0);
  const int stat = ZLVgetstat(env, q);
  ZLVfreeprob(env, &q);
  remove(file);
  return stat;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);

  ZLVLPptr lp = ZLVcreateprob(env, &status, "conflp");
  build_lp(env, lp);
  int nr = -1, nc = -1;
  CHECK(ZLVrefineconflict(env, lp, &nr, &nc) == 0);
  CHECK(ZLVgetstat(env, lp) == 31);
  CHECK(nr == 1 && nc == 2);
  int cs = 0, rows[2], rstat[2], cols[2], cstat[2], gr = 0, gc = 0;
  CHECK(ZLVgetconflict(env, lp, &cs, rows, rstat, &gr, cols, cstat, &gc) == 0);
  CHECK(cs == 31 && gr == 1 && rows[0] == 0 && rstat[0] == 3);
  CHECK(gc == 2 && cstat[0] == 4 && cstat[1] == 4);
  CHECK(ZLVgetconflictnumgroups(env, lp) == 4);
  CHECK(ZLVgetconflictnumpasses(env, lp) == 1);
  CHECK(ZLVclpwrite(env, lp, "capi_conflict_lp.lp") == 0);
  CHECK(read_back_status(env, "capi_conflict_lp.lp", 0) == 3);
  ZLVfreeprob(env, &lp);

  ZLVLPptr mip = ZLVcreateprob(env, &status, "confmip");
  build_mip(env, mip);
  CHECK(ZLVrefineconflictext(env, mip, 0, 0, NULL, NULL, NULL, NULL) == 0);
  const int ms = ZLVgetstat(env, mip);
  CHECK(ms == 31 || ms == 32);
  CHECK(ZLVgetconflict(env, mip, &cs, rows, rstat, &gr, cols, cstat, &gc) == 0);
  CHECK(gr == 2 && gc == 0);
  CHECK(ZLVclpwrite(env, mip, "capi_conflict_mip.lp") == 0);
  CHECK(read_back_status(env, "capi_conflict_mip.lp", 1) == 103);
  ZLVfreeprob(env, &mip);

  /* Ranging on a solved LP. */
  ZLVLPptr ok = ZLVcreateprob(env, &status, "ok");
  build_lp(env, ok);
  const int r0 = 0;
  const double big = 3;
  CHECK(ZLVchgrhs(env, ok, 1, &r0, &big) == 0);
  CHECK(ZLVlpopt(env, ok) == 0 && ZLVgetstat(env, ok) == 1);
  double lo[2], hi[2];
  CHECK(ZLVobjsa(env, ok, 0, 1, lo, hi) == 0);
  CHECK(lo[0] <= 1 && hi[0] >= 1);
  ZLVfreeprob(env, &ok);

  ZLVcloseZELVO(&env);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures != 0;
}
