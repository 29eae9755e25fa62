/* A SAV file seen from a C program linked to the shared library: afiro
   written as .sav.gz, read into a new problem and solved gives the same
   objective. */
#define _DEFAULT_SOURCE
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

int main(void) {
  char path[4096];
  if (!data_path(path, sizeof path, "netlib/afiro.mps.gz")) return 1;
  char out[] = "/tmp/savapiXXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) return 2;
  close(fd);
  char file[64];
  snprintf(file, sizeof file, "%s.sav.gz", out);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL || status != 0) return 3;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "afiro");
  ZLVLPptr back = ZLVcreateprob(env, &status, "back");
  double a = 0, b = 1;
  int rc = 0;
  if (ZLVreadcopyprob(env, lp, path, NULL) != 0) rc = 4;
  else if (ZLVlpopt(env, lp) != 0 || ZLVgetobjval(env, lp, &a) != 0) rc = 5;
  else if (ZLVwriteprob(env, lp, file, NULL) != 0) rc = 6;
  else if (ZLVreadcopyprob(env, back, file, NULL) != 0) rc = 7;
  else if (ZLVgetnumcols(env, back) != 32 || ZLVgetnumrows(env, back) != 27) rc = 8;
  else if (ZLVlpopt(env, back) != 0 || ZLVgetobjval(env, back, &b) != 0) rc = 9;
  else if (fabs(a - b) > 1e-9 * (1 + fabs(a)) || fabs(a + 464.753142857) > 1e-6) rc = 10;
  remove(file);
  remove(out);
  ZLVfreeprob(env, &back);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (rc == 0) puts("ok");
  return rc;
}
