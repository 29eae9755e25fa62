/* A user's program in plain C that builds a model with min, max, absolute
 * value and piecewise-linear constraints (breakpoint and slope forms, named
 * and unnamed), reads them back, counts them by kind, deletes by range and
 * by flags, and deletes columns under them. Links only the shared library
 * and includes only the public header. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "gc");
  double lb[10], ub[10];
  for (int j = 0; j < 10; ++j) lb[j] = -10, ub[j] = 10;
  CHECK(ZLVnewcols(env, lp, 10, NULL, lb, ub, NULL, NULL) == 0);
  double rhs = 1;
  char sense = 'G';
  ZLVNNZ rbeg = 0;
  int rind[2] = {0, 1};
  double rval[2] = {1, 1};
  CHECK(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &rbeg, rind, rval, NULL, NULL) == 0);

  /* Breakpoints (0,0) (1,1) (2,2) with end slopes 1: one breakpoint left. */
  double xs[3] = {0, 1, 2}, ys[3] = {0, 1, 2};
  CHECK(ZLVaddpwl(env, lp, 1, 0, 1.0, 1.0, 3, xs, ys, NULL) == 0);
  int y = -1, x = -1, n = 0, surplus = 0;
  double pre = 0, post = 0, bx[3], by[3];
  CHECK(ZLVgetpwl(env, lp, 0, &y, &x, &pre, &post, &n, bx, by, 0, &surplus) == 1207);
  CHECK(surplus == -1);
  CHECK(ZLVgetpwl(env, lp, 0, &y, &x, &pre, &post, &n, bx, by, 3, &surplus) == 0);
  CHECK(y == 1 && x == 0 && n == 1 && bx[0] == 2 && by[0] == 2 && pre == 1 && post == 1);
  /* Slope form: slopes -1, 0, 2 around breakpoints 1 and 3 through (1, 5). */
  double sx[2] = {1, 3}, slopes[3] = {-1, 0, 2};
  CHECK(ZLVEaddpwl(env, lp, 2, 2, sx, 3, slopes, 1.0, 5.0, 7, "slope") == 0);
  CHECK(ZLVgetpwl(env, lp, 1, &y, &x, &pre, &post, &n, bx, by, 3, &surplus) == 0);
  CHECK(y == 2 && x == 7 && n == 2 && pre == -1 && post == 2);
  CHECK(bx[0] == 1 && by[0] == 5 && bx[1] == 3 && by[1] == 5);
  /* An infinite inner slope is refused like the end slopes. */
  double bad[3] = {-1, 1e20, 2};
  CHECK(ZLVEaddpwl(env, lp, 2, 2, sx, 3, bad, 1.0, 5.0, 7, NULL) == 1650);
  CHECK(ZLVEaddabs(env, lp, 3, 4, "a") == 0);
  CHECK(ZLVEaddabs(env, lp, 3, 10, "b") == 1200);

  char name[16];
  ZLVSIZE nsur = 0;
  CHECK(ZLVgetpwlname(env, lp, name, sizeof name, &nsur, 0) == 0);
  CHECK(strcmp(name, "p1") == 0);
  CHECK(ZLVgetpwlname(env, lp, name, sizeof name, &nsur, 2) == 0);
  CHECK(strcmp(name, "a") == 0);
  int idx = -1;
  CHECK(ZLVgetpwlindex(env, lp, "slope", &idx) == 0 && idx == 1);
  CHECK(ZLVgetpwlindex(env, lp, "none", &idx) == 1210 && idx == -1);

  /* min(x5 + x6, 2 x8, 4) and max(x5, -3). */
  ZLVNNZ mbeg[2] = {0, 2};
  int mind[3] = {5, 6, 8};
  double mval[3] = {1, 1, 2};
  CHECK(ZLVEaddminexpr(env, lp, 9, 4.0, 2, 3, mbeg, mind, mval, "m") == 0);
  CHECK(ZLVEaddmaxexpr(env, lp, 9, -3.0, 1, 1, mbeg, mind, mval, NULL) == 0);
  CHECK(ZLVEaddminexpr(env, lp, 9, 4.0, 2, 3, mbeg, mind, mval, NULL) == 0);
  CHECK(ZLVEaddminexpr(env, lp, 12, 4.0, 2, 3, mbeg, mind, mval, NULL) == 1200);

  CHECK(ZLVEgetnumgconstrs(env, lp, 1) == 10);
  CHECK(ZLVEgetnumgconstrs(env, lp, 3) == 1);
  CHECK(ZLVEgetnumgconstrs(env, lp, 7) == 3);
  CHECK(ZLVEgetnumgconstrs(env, lp, 8) == 2);
  CHECK(ZLVEgetnumgconstrs(env, lp, 9) == 1);
  CHECK(ZLVEgetnumgconstrs(env, lp, 10) == 0);
  CHECK(ZLVgetnumpwl(env, lp) == 3);

  /* Range deletion. */
  CHECK(ZLVEdelgconstrs(env, lp, 8, 5, 4) == 0);
  CHECK(ZLVEdelgconstrs(env, lp, 0, 0, 0) == 1003);
  CHECK(ZLVEdelgconstrs(env, lp, 8, 1, 1) == 0);
  CHECK(ZLVEgetnumgconstrs(env, lp, 8) == 1);

  /* Flags: five constraints, delete 1 and 3. */
  CHECK(ZLVEaddabs(env, lp, 3, 4, NULL) == 0);
  CHECK(ZLVEaddabs(env, lp, 3, 7, "last") == 0);
  CHECK(ZLVgetnumpwl(env, lp) == 5);
  int flags[5] = {0, 1, 0, 1, 0};
  CHECK(ZLVdelsetpwl(env, lp, flags) == 0);
  CHECK(flags[0] == 0 && flags[1] == -1 && flags[2] == 1 && flags[3] == -1 && flags[4] == 2);
  CHECK(ZLVgetpwlname(env, lp, name, sizeof name, &nsur, 1) == 0 && strcmp(name, "a") == 0);
  CHECK(ZLVgetpwlname(env, lp, name, sizeof name, &nsur, 2) == 0 && strcmp(name, "last") == 0);

  /* Columns 2..4 of 10: the argument on column 7 moves to 4. */
  CHECK(ZLVdelcols(env, lp, 2, 4) == 0);
  CHECK(ZLVgetpwl(env, lp, 2, &y, &x, &pre, &post, &n, bx, by, 3, &surplus) == 0);
  CHECK(x == 4 && y == -1);  /* y was column 3 */
  CHECK(ZLVdelpwl(env, lp, 0, 2) == 0);
  CHECK(ZLVgetnumpwl(env, lp) == 0);

  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures != 0;
}
