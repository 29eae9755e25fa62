/* ICU, expat and libbz2 are opened by the shared library only when a
 * string is converted, an XML file read or a bzip2 file used: a program
 * that loads the library without doing any of these maps none of them, and
 * each works once it is first needed. */
#define _GNU_SOURCE
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"


static int find_library(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  return info->dlpi_name != NULL && strstr(info->dlpi_name, (const char *)data) != NULL;
}

static int loaded(const char *stem) { return dl_iterate_phdr(find_library, (void *)stem); }

int main(void) {
  REQUIRE(!loaded("libicuuc") && !loaded("libexpat") && !loaded("libbz2"));

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  REQUIRE(env != NULL && status == 0);
  REQUIRE(!loaded("libexpat") && !loaded("libbz2"));

  /* A name outside ASCII in the default API encoding (ISO-8859-1) goes
   * through ICU both ways. */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "lazy");
  REQUIRE(lp != NULL && status == 0);
  char name[] = "x\xE9";
  char *names[1] = {name};
  double obj = 1.0, lb = 1.0, ub = 4.0;
  REQUIRE(ZLVnewcols(env, lp, 1, &obj, &lb, &ub, NULL, names) == 0);
  char *got[1] = {NULL};
  char store[16];
  ZLVSIZE surplus = 0;
  REQUIRE(ZLVgetcolname(env, lp, got, store, sizeof store, &surplus, 0, 0) == 0);
  REQUIRE(strcmp(got[0], name) == 0);
  REQUIRE(loaded("libicuuc"));

  char dir[] = "/tmp/zelvo-lazydeps.XXXXXX";
  REQUIRE(mkdtemp(dir) != NULL);
  char model[64], sol[64];
  snprintf(model, sizeof model, "%s/m.lp.bz2", dir);
  snprintf(sol, sizeof sol, "%s/m.sol", dir);

  REQUIRE(ZLVwriteprob(env, lp, model, NULL) == 0);
  REQUIRE(loaded("libbz2") && !loaded("libexpat"));
  ZLVLPptr back = ZLVcreateprob(env, &status, "back");
  REQUIRE(back != NULL && status == 0);
  REQUIRE(ZLVreadcopyprob(env, back, model, NULL) == 0);
  REQUIRE(ZLVgetnumcols(env, back) == 1);
  got[0] = NULL;
  REQUIRE(ZLVgetcolname(env, back, got, store, sizeof store, &surplus, 0, 0) == 0);
  REQUIRE(strcmp(got[0], name) == 0);

  REQUIRE(ZLVlpopt(env, back) == 0);
  REQUIRE(ZLVsolwrite(env, back, sol) == 0);
  REQUIRE(!loaded("libexpat"));
  REQUIRE(ZLVreadcopysol(env, back, sol) == 0);
  REQUIRE(loaded("libexpat"));

  remove(model);
  remove(sol);
  rmdir(dir);
  REQUIRE(ZLVfreeprob(env, &back) == 0);
  REQUIRE(ZLVfreeprob(env, &lp) == 0);
  REQUIRE(ZLVcloseZELVO(&env) == 0);
  return 0;
}
