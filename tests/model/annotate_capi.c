/* A user's program in plain C that annotates a model, writes the
 * annotations to a file, reads them back into a fresh copy of the model and
 * compares; then gives the model a second objective and queries both.
 * Links only the shared library and includes only the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* Sets annotation values on some columns and rows of a three-column model, sends them through a
   file into a second problem built by the same function, and checks that both set values and
   defaults arrive. The first problem then gets a second objective, which is read back and looked
   up by name. */
static ZLVLPptr model(ZLVENVptr env) {
  int status = -1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "annot");
  double obj[3] = {1, 2, 3}, rhs[2] = {4, 1}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  char sense[2] = {'L', 'G'};
  /* Columns are stored one after another: x holds entries 0 and 1 of ind and val, y entry 2 and z
     entry 3, giving cap as x + 2y <= 4 and mix as x + z >= 1. */
  ZLVNNZ beg[3] = {0, 2, 3};
  int cnt[3] = {2, 1, 1}, ind[4] = {0, 1, 0, 1};
  double val[4] = {1, 1, 2, 1};
  char *colnames[3] = {"x", "y", "z"}, *rownames[2] = {"cap", "mix"};
  CHECK(lp != NULL);
  CHECK(ZLVcopylpwnames(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL,
                        colnames, rownames) == 0);
  return lp;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVLPptr lp = model(env);

  CHECK(ZLVnewlongannotation(env, lp, "block", -1) == 0);
  CHECK(ZLVnewdblannotation(env, lp, "scale", 1.0) == 0);
  /* Column 1 and row 0 get no value, so they must come back with the defaults -1 and 1.0. */
  int cols[2] = {0, 2};
  ZLVLONG blocks[2] = {1, 2};
  double scales[1] = {0.1};
  int rows[1] = {1};
  CHECK(ZLVsetlongannotations(env, lp, 0, 1, 2, cols, blocks) == 0);
  CHECK(ZLVsetdblannotations(env, lp, 0, 2, 1, rows, scales) == 0);

  /* mkstemp writes the chosen name over the X's, so path must be a writable array, not a pointer
     to a literal. */
  char path[] = "/tmp/zelvo_annot_capi_XXXXXX";
  int fd = mkstemp(path);
  CHECK(fd >= 0);
  CHECK(ZLVwriteannotations(env, lp, path) == 0);

  ZLVLPptr copy = model(env);
  CHECK(ZLVreadcopyannotations(env, copy, path) == 0);
  CHECK(ZLVgetnumlongannotations(env, copy) == 1);
  CHECK(ZLVgetnumdblannotations(env, copy) == 1);
  int idx = -1;
  CHECK(ZLVgetlongannotationindex(env, copy, "block", &idx) == 0 && idx == 0);
  ZLVLONG lv[3] = {0, 0, 0};
  CHECK(ZLVgetlongannotations(env, copy, 0, 1, lv, 0, 2) == 0);
  CHECK(lv[0] == 1 && lv[1] == -1 && lv[2] == 2);
  double dv[2] = {0, 0};
  CHECK(ZLVLgetdblannotations(env, copy, 0, 2, dv, 0, 1) == 0);
  /* The comparison is exact, so the file has to carry 0.1 with enough digits to read back the same
     double. */
  CHECK(dv[0] == 1.0 && dv[1] == 0.1);
  char name[16];
  ZLVSIZE surplus = 0;
  CHECK(ZLVgetdblannotationname(env, copy, 0, name, sizeof name, &surplus) == 0);
  CHECK(strcmp(name, "scale") == 0);
  remove(path);

  /* Objectives: the problem's own one and a secondary one. */
  CHECK(ZLVgetnumobjs(env, lp) == 1);
  CHECK(ZLVEismultiobj(env, lp) == 0);
  CHECK(ZLVsetnumobjs(env, lp, 2) == 0);
  int oind[2] = {2, 0};
  double oval[2] = {4.0, -1.0};
  CHECK(ZLVmultiobjsetobj(env, lp, 1, 2, oind, oval, 0.5, 2.0, 3, 1e-6, 0.0, "risk") == 0);
  CHECK(ZLVEismultiobj(env, lp) == 1);
  /* Filling coef with 9 shows that the query writes the 0 of column 1, which the objective was not
     given, rather than skipping it. */
  double coef[3] = {9, 9, 9}, off = 0, w = 0, at = 0, rt = 0;
  int pri = 0;
  CHECK(ZLVmultiobjgetobj(env, lp, 1, coef, 0, 2, &off, &w, &pri, &at, &rt) == 0);
  CHECK(coef[0] == -1.0 && coef[1] == 0.0 && coef[2] == 4.0);
  CHECK(off == 0.5 && w == 2.0 && pri == 3 && at == 1e-6 && rt == 0.0);
  CHECK(ZLVmultiobjgetindex(env, lp, "risk", &idx) == 0 && idx == 1);
  CHECK(ZLVmultiobjgetname(env, lp, 1, name, sizeof name, &surplus) == 0);
  CHECK(strcmp(name, "risk") == 0);
  CHECK(ZLVmultiobjgetnumsolves(env, lp) == 0);
  CHECK(ZLVmultiobjsetobj(env, lp, 1, 1, oind, oval, 0.0, 1.0, -2, 0.0, 0.0, NULL) == 3006);
  /* Columns run from 0 to 2, so index 3 is just past the end. */
  int bad[1] = {3};
  CHECK(ZLVmultiobjsetobj(env, lp, 1, 1, bad, oval, 0.0, 1.0, 0, 0.0, 0.0, NULL) == 1200);

  CHECK(ZLVfreeprob(env, &copy) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures == 0) printf("annotate_capi: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
