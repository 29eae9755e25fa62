/* A user's program in plain C that loads a small model and reads it back
 * in the three widths, including a size request for names and the text of
 * a solution status. Links only the shared library and includes only the
 * public header. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "capi");
  CHECK(lp != NULL && status == 0);
  if (lp == NULL) return 1;

  /* max x + y  s.t.  x + 2y <= 4,  3x - y >= 1 */
  double obj[2] = {1, 1}, rhs[2] = {4, 1}, lb[2] = {0, 0}, ub[2] = {1e20, 5};
  char sense[2] = {'L', 'G'};
  ZLVNNZ beg[2] = {0, 2};
  int cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 1};
  double val[4] = {1, 3, 2, -1};
  char *colnames[2] = {"x", "y"}, *rownames[2] = {"cap", "mix"};
  CHECK(ZLVcopylpwnames(env, lp, 2, 2, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL,
                        colnames, rownames) == 0);

  CHECK(ZLVgetnumcols(env, lp) == 2);
  CHECK(ZLVLgetnumnz(env, lp) == 4);
  CHECK(ZLVgetobjsen(env, lp) == -1);

  /* Row 1 in the wide width: (x, 3), (y, -1). */
  ZLVLNNZ lnz = 0, lbeg[1], lsur = 0;
  int rind[4];
  double rval[4];
  CHECK(ZLVLgetrows(env, lp, &lnz, lbeg, rind, rval, 4, &lsur, 1, 1) == 0);
  CHECK(lnz == 2 && lsur == 2 && rind[0] == 0 && rind[1] == 1 && rval[1] == -1);

  /* Names: a size request first, then the real call. */
  ZLVSSIZE ssur = 0;
  CHECK(ZLVSgetrowname(env, lp, NULL, NULL, 0, &ssur, 0, 1) == 1207);
  CHECK(ssur < 0);
  char store[64];
  char *names[2];
  CHECK(ZLVSgetrowname(env, lp, names, store, -ssur, &ssur, 0, 1) == 0);
  CHECK(strcmp(names[0], "cap") == 0 && strcmp(names[1], "mix") == 0);

  int j = -1;
  CHECK(ZLVgetcolindex(env, lp, "y", &j) == 0 && j == 1);

  char text[64];
  CHECK(ZLVgetstatstring(env, 1, text) == text && strcmp(text, "optimal") == 0);
  CHECK(ZLVgetstatstring(env, 7, text) == NULL);

  int hist[3];
  CHECK(ZLVEgethist(env, lp, 'r', hist) == 0 && hist[2] == 2);

  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("query_capi: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
