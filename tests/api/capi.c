/* A user's program in plain C: open an environment, set and read
 * parameters, route messages to a function and close. Links only the
 * shared library and includes only the public header. */
#include <stdio.h>
#include <string.h>

#include "support/capi_check.h"
#include "zelvo.h"

struct sink {
  char text[4096];
  int lines;
};

static void collect(void *handle, const char *line) {
  struct sink *s = (struct sink *)handle;
  if (strlen(s->text) + strlen(line) < sizeof s->text) strcat(s->text, line);
  s->lines++;
}

int main(void) {
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL);
  CHECK(status == 0);
  if (env == NULL) return 1;

  CHECK(strcmp(ZLVversion(env), "22.1.0.0") == 0);

  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 3) == 0);
  ZLVINT threads = 0;
  CHECK(ZLVgetintparam(env, ZLV_PARAM_THREADS, &threads) == 0);
  CHECK(threads == 3);
  CHECK(ZLVSsetdblparam(env, ZLV_PARAM_TILIM, 60.0) == 0);
  double tilim = 0;
  CHECK(ZLVLgetdblparam(env, ZLV_PARAM_TILIM, &tilim) == 0);
  CHECK(tilim == 60.0);

  ZLVCHANNELptr results = NULL, warning = NULL, error = NULL, log = NULL;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &log) == 0);
  struct sink out, err;
  memset(&out, 0, sizeof out);
  memset(&err, 0, sizeof err);
  CHECK(ZLVaddfuncdest(env, results, &out, collect) == 0);
  CHECK(ZLVaddfuncdest(env, error, &err, collect) == 0);
  CHECK(ZLVmsgstr(results, "hello from C\n") == 13);
  CHECK(strcmp(out.text, "hello from C\n") == 0);

  /* A refused parameter is reported once on the error channel. */
  CHECK(ZLVsetintparam(env, 6000, 1) == 1013);
  CHECK(err.lines == 1);
  CHECK(strncmp(err.text, "ZELVO Error  1013: ", 19) == 0);

  CHECK(ZLVdelfuncdest(env, results, &out, collect) == 0);
  CHECK(ZLVdelfuncdest(env, error, &err, collect) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
  CHECK(env == NULL);
  if (failures == 0) printf("ok\n");
  return failures == 0 ? 0 : 1;
}
