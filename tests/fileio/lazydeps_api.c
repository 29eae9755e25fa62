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

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                  \
    }                                                            \
  } while (0)

static int find_library(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  return info->dlpi_name != NULL && strstr(info->dlpi_name, (const char *)data) != NULL;
}

static int loaded(const char *stem) { return dl_iterate_phdr(find_library, (void *)stem); }

int main(void) {
  CHECK(!loaded("libicuuc") && !loaded("libexpat") && !loaded("libbz2"));

  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  CHECK(!loaded("libexpat") && !loaded("libbz2"));

  /* A name outside ASCII in the default API encoding (ISO-8859-1) goes
   * through ICU both ways. */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "lazy");
  CHECK(lp != NULL && status == 0);
  char name[] = "x\xE9";
  char *names[1] = {name};
  double obj = 1.0, lb = 1.0, ub = 4.0;
  CHECK(ZLVnewcols(env, lp, 1, &obj, &lb, &ub, NULL, names) == 0);
  char *got[1] = {NULL};
  char store[16];
  ZLVSIZE surplus = 0;
  CHECK(ZLVgetcolname(env, lp, got, store, sizeof store, &surplus, 0, 0) == 0);
  CHECK(strcmp(got[0], name) == 0);
  CHECK(loaded("libicuuc"));

  char dir[] = "/tmp/zelvo-lazydeps.XXXXXX";
  CHECK(mkdtemp(dir) != NULL);
  char model[64], sol[64];
  snprintf(model, sizeof model, "%s/m.lp.bz2", dir);
  snprintf(sol, sizeof sol, "%s/m.sol", dir);

  CHECK(ZLVwriteprob(env, lp, model, NULL) == 0);
  CHECK(loaded("libbz2") && !loaded("libexpat"));
  ZLVLPptr back = ZLVcreateprob(env, &status, "back");
  CHECK(back != NULL && status == 0);
  CHECK(ZLVreadcopyprob(env, back, model, NULL) == 0);
  CHECK(ZLVgetnumcols(env, back) == 1);
  got[0] = NULL;
  CHECK(ZLVgetcolname(env, back, got, store, sizeof store, &surplus, 0, 0) == 0);
  CHECK(strcmp(got[0], name) == 0);

  CHECK(ZLVlpopt(env, back) == 0);
  CHECK(ZLVsolwrite(env, back, sol) == 0);
  CHECK(!loaded("libexpat"));
  CHECK(ZLVreadcopysol(env, back, sol) == 0);
  CHECK(loaded("libexpat"));

  remove(model);
  remove(sol);
  rmdir(dir);
  CHECK(ZLVfreeprob(env, &back) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  return 0;
}
