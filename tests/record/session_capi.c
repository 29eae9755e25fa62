/* A user's program in plain C: the same session run unrecorded and with
 * the Record parameter on, in a private working directory. The results
 * agree and one recording database is made. Links only the shared
 * library. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "support/capi_check.h"
#include "zelvo.h"

struct results {
  int status[9];
  double obj;
  double x[3];
  char name[16];
};

static void session(int record, const char *model, struct results *r) {
  int st = -1;
  memset(r, 0, sizeof *r);
  ZLVENVptr env = ZLVopenZELVO(&st);
  CHECK(env != NULL);
  if (env == NULL) return;
  if (record) CHECK(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &r->status[0], "afiro");
  r->status[1] = ZLVreadcopyprob(env, lp, model, NULL);
  r->status[2] = ZLVlpopt(env, lp);
  r->status[3] = ZLVgetobjval(env, lp, &r->obj);
  r->status[4] = ZLVSgetx(env, lp, r->x, 0, 2);
  char *names[1] = {NULL};
  ZLVLSIZE surplus = 0;
  r->status[5] = ZLVLgetcolname(env, lp, names, r->name, sizeof r->name, &surplus, 0, 0);
  r->status[6] = ZLVwriteprob(env, lp, "afiro.lp", NULL);
  r->status[7] = ZLVfreeprob(env, &lp);
  r->status[8] = ZLVcloseZELVO(&env);
}

static int databases(void) {
  int n = 0;
  DIR *d = opendir(".");
  struct dirent *e;
  while (d != NULL && (e = readdir(d)) != NULL)
    if (strncmp(e->d_name, "zelvo.db.", 9) == 0) ++n;
  if (d != NULL) closedir(d);
  return n;
}

static void clean(const char *dir) {
  DIR *d = opendir(dir);
  struct dirent *e;
  char path[4200];
  while (d != NULL && (e = readdir(d)) != NULL) {
    if (e->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    unlink(path);
  }
  if (d != NULL) closedir(d);
  rmdir(dir);
}

int main(void) {
  char model[4096], cwd[4096], dir[] = "/tmp/zelvo_session_XXXXXX";
  CHECK(data_path(model, sizeof model, "netlib/afiro.mps.gz"));
  CHECK(getcwd(cwd, sizeof cwd) != NULL);
  CHECK(mkdtemp(dir) != NULL);
  CHECK(chdir(dir) == 0);

  struct results plain, rec;
  session(0, model, &plain);
  CHECK(databases() == 0);
  session(1, model, &rec);
  CHECK(databases() == 1);
  for (int i = 0; i < 9; ++i) CHECK(plain.status[i] == 0 && rec.status[i] == 0);
  CHECK(plain.obj == rec.obj);
  CHECK(memcmp(plain.x, rec.x, sizeof plain.x) == 0);
  CHECK(strcmp(plain.name, rec.name) == 0);

  CHECK(chdir(cwd) == 0);
  clean(dir);
  return failures == 0 ? 0 : 1;
}
