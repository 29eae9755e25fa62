/* A user's program in plain C: solve afiro with ZLVlpopt, then measure the
 * solution through the quality queries (plain and pool form), the column
 * and row infeasibilities and the quality report. Links only the shared
 * library and includes only the public header. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

static int report_lines = 0;
static void count_line(void *handle, const char *text) {
  (void)handle;
  (void)text;
  ++report_lines;
}

int main(void) {
  char path[4096];
  if (!data_path(path, sizeof path, "netlib/afiro.mps.gz")) return 1;

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "afiro");
  CHECK(lp != NULL);
  CHECK(ZLVreadcopyprob(env, lp, path, NULL) == 0);
  double v = -1;
  int k = -1;
  /* No solution yet. */
  CHECK(ZLVgetdblquality(env, lp, &v, ZLV_QUAL_MAX_BOUND_VIOL) == 1217);
  CHECK(ZLVlpopt(env, lp) == 0);
  CHECK(ZLVgetstat(env, lp) == 1);

  CHECK(ZLVgetdblquality(env, lp, &v, ZLV_QUAL_MAX_BOUND_VIOL) == 0 && v >= 0 && v < 1e-9);
  CHECK(ZLVgetdblquality(env, lp, &v, ZLV_QUAL_MAX_DUAL_VIOL) == 0 && v >= 0 && v < 1e-9);
  CHECK(ZLVgetdblquality(env, lp, &v, ZLV_QUAL_MAX_ABS_X) == 0 && v == 500);
  CHECK(ZLVgetintquality(env, lp, &k, ZLV_QUAL_MAX_ABS_X) == 0 && k >= 0 && k < ZLVgetnumcols(env, lp));
  double x[64];
  const int n = ZLVgetnumcols(env, lp);
  CHECK(n <= 64);
  CHECK(ZLVgetx(env, lp, x, 0, n - 1) == 0);
  CHECK(x[k] == 500);
  double kappa = -1, pool = -2;
  CHECK(ZLVgetdblquality(env, lp, &kappa, ZLV_QUAL_KAPPA_ESTIMATE) == 0 && kappa >= 1);
  CHECK(ZLVgetsolnpooldblquality(env, lp, -1, &pool, ZLV_QUAL_KAPPA_ESTIMATE) == 0 && pool == kappa);
  CHECK(ZLVgetsolnpoolintquality(env, lp, -1, &k, ZLV_QUAL_MAX_ABS_X) == 0);
  CHECK(ZLVgetdblquality(env, lp, &v, 20) == 1003);
  CHECK(ZLVgetintquality(env, lp, &k, ZLV_QUAL_SUM_BOUND_VIOL) == 1003);
  CHECK(ZLVgetdblquality(env, lp, NULL, 1) == 1004);

  /* Infeasibilities of the solution and of a shifted point. */
  double inf[64];
  CHECK(ZLVgetcolinfeas(env, lp, NULL, inf, 0, n - 1) == 0);
  for (int j = 0; j < n; ++j) CHECK(fabs(inf[j]) < 1e-9);
  x[0] = -1;
  CHECK(ZLVgetcolinfeas(env, lp, x, inf, 0, 0) == 0 && inf[0] == -1);
  CHECK(ZLVgetcolinfeas(env, lp, NULL, NULL, 0, 0) == 1004);
  CHECK(ZLVgetrowinfeas(env, lp, NULL, inf, 0, ZLVgetnumrows(env, lp)) == 1200);

  /* The feasibility checks of the optimal basis: no infeasible variable
   * (2100000000) on either side, and optimal. */
  int feas = -1;
  CHECK(ZLVcheckpfeas(env, lp, &feas) == 0 && feas == 2100000000);
  CHECK(ZLVcheckdfeas(env, lp, &feas) == 0 && feas == 2100000000);
  CHECK(ZLVchecksoln(env, lp, &feas) == 0 && feas == 1);
  CHECK(ZLVcheckpfeas(env, lp, NULL) == 1004);

  ZLVCHANNELptr results, warning, error, log;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &log) == 0);
  CHECK(ZLVaddfuncdest(env, results, NULL, count_line) == 0);
  CHECK(ZLVEshowquality(env, lp, -1) == 0);
  CHECK(report_lines == 9);
  ZLVdelfuncdest(env, results, NULL, count_line);
  CHECK(ZLVEshowquality(NULL, lp, -1) == 1002);

  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
