/* A user's program in plain C that adds indicator constraints to a model of
 * ten columns (complemented, two-sided, named and unnamed), reads them back,
 * computes slacks, deletes columns 2..4 and checks that the constraints
 * follow their columns. Links only the shared library and includes only the
 * public header. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "ind");
  CHECK(lp != NULL);
  /* Ten columns x1..x10 in [0, 10], no rows. */
  double obj[10], lb[10], ub[10];
  char *colnames[10];
  char namebuf[10][8];
  for (int j = 0; j < 10; ++j) {
    obj[j] = 1;
    lb[j] = 0;
    ub[j] = 10;
    snprintf(namebuf[j], sizeof namebuf[j], "x%d", j + 1);
    colnames[j] = namebuf[j];
  }
  CHECK(ZLVnewcols(env, lp, 10, obj, lb, ub, NULL, colnames) == 0);
  CHECK(ZLVgetnumindconstrs(env, lp) == 0);
  {
    int iv = 0, cp = 0, nz = 0, sur = 0;
    double rhs = 0;
    char sense = 0;
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &nz, &rhs, &sense, NULL, NULL, 0, &sur, 0) ==
          1200);
  }

  /* Constraints 0..8, unnamed: 0 complemented and two-sided on x1 with
   * 2 x3 - x4 = 0, the rest forward on x10 with x9 <= k. */
  int types[9], indcols[9], compl[9], ind[10];
  double rhs[9], val[10];
  char senses[9];
  ZLVNNZ beg[9];
  int nz = 0;
  for (int k = 0; k < 9; ++k) {
    types[k] = k == 0 ? 3 : 1;
    indcols[k] = k == 0 ? 0 : 9;
    compl[k] = k == 0 ? 1 : 0;
    rhs[k] = k;
    senses[k] = k == 0 ? 'E' : 'L';
    beg[k] = nz;
    if (k == 0) {
      ind[nz] = 2, val[nz++] = 2;
      ind[nz] = 3, val[nz++] = -1;
    } else {
      ind[nz] = 8, val[nz++] = 1;
    }
  }
  CHECK(ZLVaddindconstraints(env, lp, 9, types, indcols, compl, nz, rhs, senses, beg, ind, val,
                             NULL) == 0);
  CHECK(ZLVgetprobtype(env, lp) == 1);
  /* Constraint 9, unnamed too: x8 = 1 -> x6 + x7 >= 3. */
  int ind9[2] = {5, 6};
  double val9[2] = {1, 1};
  CHECK(ZLVaddindconstr(env, lp, 7, 0, 2, 3.0, 'G', ind9, val9, NULL) == 0);
  CHECK(ZLVgetnumindconstrs(env, lp) == 10);

  /* Without names the queries answer 1219; a written file names the tenth
   * constraint i10. */
  char name[32];
  ZLVSIZE nsur = 0;
  int at = -1;
  CHECK(ZLVgetindconstrname(env, lp, name, sizeof name, &nsur, 9) == 1219);
  CHECK(ZLVgetindconstrindex(env, lp, "i10", &at) == 1219);
  {
    char path[] = "/tmp/zelvo_ind_capi_XXXXXX.lp";
    int fd = mkstemps(path, 3);
    CHECK(fd >= 0);
    close(fd);
    CHECK(ZLVwriteprob(env, lp, path, NULL) == 0);
    FILE *f = fopen(path, "r");
    char line[256];
    int found = 0;
    while (f != NULL && fgets(line, sizeof line, f) != NULL)
      if (strstr(line, " i10: x8 = 1 -> x6 + x7 => 3") != NULL) found = 1;
    if (f != NULL) fclose(f);
    CHECK(found);
    remove(path);
  }

  /* Constraint 10, named. */
  int ind10[1] = {4};
  double val10[1] = {1};
  CHECK(ZLVaddindconstr(env, lp, 1, 0, 1, 2.0, 'L', ind10, val10, "last") == 0);
  CHECK(ZLVgetindconstrname(env, lp, name, sizeof name, &nsur, 10) == 0);
  CHECK(strcmp(name, "last") == 0);
  CHECK(ZLVgetindconstrindex(env, lp, "last", &at) == 0 && at == 10);
  CHECK(ZLVgetindconstrindex(env, lp, "none", &at) == 1210);

  /* Reading back: constraint 0 is complemented, two-sided, 2 x3 - x4 = 0. */
  {
    int iv = -1, cp = -1, n = 0, sur = 0, li[4];
    double r = -1, lv[4];
    char s = 0;
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 4, &sur, 0) == 0);
    CHECK(iv == 0 && cp == 1 && n == 2 && r == 0 && s == 'E');
    CHECK(li[0] == 2 && lv[0] == 2 && li[1] == 3 && lv[1] == -1);
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 1, &sur, 0) == 1207);
    CHECK(sur == -1);
  }
  /* Constraints 0..4 need 2 + 1 + 1 + 1 + 1 entries; room 2 falls short by 4. */
  {
    int t[5], iv[5], cp[5], li[8];
    double r[5], lv[8];
    char s[5];
    ZLVNNZ total = 0, b[5], sur = 0;
    CHECK(ZLVgetindconstraints(env, lp, t, iv, cp, &total, r, s, b, li, lv, 2, &sur, 0, 4) ==
          1207);
    CHECK(total == 6 && sur == -4);
    CHECK(ZLVgetindconstraints(env, lp, t, iv, cp, &total, r, s, b, li, lv, 8, &sur, 0, 4) ==
          0);
    CHECK(t[0] == 3 && cp[0] == 1 && iv[4] == 9 && b[2] == 3 && li[3] == 8 && r[4] == 4);
    CHECK(ZLVgetindconstraints(env, lp, t, iv, cp, &total, r, s, b, li, lv, 8, &sur, 0, 11) ==
          1200);
  }

  /* Slacks at a point: constraint 9 active with x6 + x7 = 5 has slack -2;
   * constraint 0 (complemented, x1 = 1) is inactive. */
  {
    double x[10] = {1, 0, 0, 0, 0, 2, 3, 1, 4, 1}, sl[11], inf[11];
    CHECK(ZLVindconstrslackfromx(env, lp, x, sl) == 0);
    CHECK(sl[9] == -2 && sl[0] == 1e20 && sl[1] == 1 - 4 && sl[8] == 8 - 4);
    CHECK(ZLVgetindconstrinfeas(env, lp, x, inf, 0, 10) == 0);
    CHECK(inf[9] == 0 && inf[1] == 3 && inf[8] == 0);
  }

  CHECK(ZLVdelindconstrs(env, lp, 2, 1) == 1200);
  CHECK(ZLVdelindconstrs(env, lp, 0, 11) == 1200);

  /* Deleting columns 2..4 (x3, x4, x5): the indicator on x8 moves to column
   * 4, constraint 0 loses its linear part, x9 becomes column 5 and
   * constraint 10 loses its only entry. */
  CHECK(ZLVdelcols(env, lp, 2, 4) == 0);
  {
    int iv = -1, cp = -1, n = -1, sur = 0, li[4];
    double r = -1, lv[4];
    char s = 0;
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 4, &sur, 9) == 0);
    CHECK(iv == 4 && n == 2 && li[0] == 2 && li[1] == 3);
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 4, &sur, 0) == 0);
    CHECK(iv == 0 && n == 0);
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 4, &sur, 8) == 0);
    CHECK(iv == 6 && n == 1 && li[0] == 5);
    CHECK(ZLVgetindconstr(env, lp, &iv, &cp, &n, &r, &s, li, lv, 4, &sur, 10) == 0);
    CHECK(iv == 1 && n == 0);
  }

  /* Deleting all but the last keeps its name; deleting it too leaves none. */
  CHECK(ZLVdelindconstrs(env, lp, 0, 9) == 0);
  CHECK(ZLVgetnumindconstrs(env, lp) == 1);
  CHECK(ZLVgetindconstrname(env, lp, name, sizeof name, &nsur, 0) == 0);
  CHECK(strcmp(name, "last") == 0);
  CHECK(ZLVdelindconstrs(env, lp, 0, 0) == 0);
  CHECK(ZLVgetnumindconstrs(env, lp) == 0);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures != 0;
}
