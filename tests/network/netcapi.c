/* A network built, solved and written by a plain C program through the
 * shared library; a second network is left for the environment's close. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* Runs one network from creation to release, checking each status, and returns 1 if failures is
   not zero; only a failed open ends the run early. */
int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;

  ZLVNETptr net = ZLVNETcreateprob(env, &status, "cnet");
  CHECK(net != NULL && status == 0);
  double supply[3] = {4, 0, -4};
  CHECK(ZLVNETaddnodes(env, net, 3, supply, NULL) == 0);
  int tail[3] = {0, 1, 0}, head[3] = {1, 2, 2};
  double lb[3] = {0, 0, 0}, ub[3] = {3, ZLV_INFBOUND, ZLV_INFBOUND}, cost[3] = {1, 1, 4};
  CHECK(ZLVNETaddarcs(env, net, 3, tail, head, lb, ub, cost, NULL) == 0);
  CHECK(ZLVNETprimopt(env, net) == 0);
  CHECK(ZLVNETgetstat(env, net) == 1);
  double x[3] = {0}, pi[3] = {0}, obj = 0;
  CHECK(ZLVNETgetx(env, net, x, 0, 2) == 0);
  CHECK(ZLVNETgetpi(env, net, pi, 0, 2) == 0);
  CHECK(ZLVNETgetobjval(env, net, &obj) == 0);
  /* The path over node 1 costs 1 + 1 = 2 per unit against 4 for the direct arc, so it is filled to
     arc 0's capacity of 3 and the fourth unit goes direct. */
  CHECK(x[0] == 3 && x[1] == 3 && x[2] == 1);
  CHECK(obj == 3 + 3 + 4);
  CHECK(ZLVNETwriteprob(env, net, "netcapi_out.min", NULL) == 0);
  FILE *f = fopen("netcapi_out.min", "r");
  CHECK(f != NULL);
  if (f != NULL) {
    char line[256];
    int p_line = 0;
    /* The problem line may follow other lines, so the whole file is searched for one that declares
       3 nodes and 3 arcs. */
    while (fgets(line, sizeof line, f) != NULL)
      if (strncmp(line, "p min 3 3", 9) == 0) p_line = 1;
    CHECK(p_line);
    fclose(f);
  }
  remove("netcapi_out.min");
  CHECK(ZLVNETfreeprob(env, &net) == 0);
  CHECK(net == NULL);

  ZLVNETptr left = ZLVNETcreateprob(env, &status, "left");
  CHECK(left != NULL);
  CHECK(ZLVNETaddnodes(env, left, 2, NULL, NULL) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return failures == 0 ? 0 : 1;
}
