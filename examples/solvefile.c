/* solvefile: the first program a user runs.
 *
 * Usage: solvefile [model file]
 *
 * Opens an environment, prints the library version, reads the model file
 * (MPS or LP, plain, gzip or bzip2) and prints its size. Optimising the
 * model follows when the optimisers are part of the library. */
#include <stdio.h>

#include "zelvo.h"

static void print_error(ZLVENVptr env, int status) {
  char text[1024];
  if (ZLVgeterrorstring(env, status, text) != NULL)
    fputs(text, stderr);
  else
    fprintf(stderr, "Status %d.\n", status);
}

int main(int argc, char **argv) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL) {
    print_error(NULL, status);
    return 1;
  }

  const char *version = ZLVversion(env);
  printf("zelvo library version %s\n", version != NULL ? version : "(unknown)");

  int result = 0;
  if (argc > 1) {
    ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
    if (lp == NULL) {
      print_error(env, status);
      result = 1;
    } else {
      status = ZLVreadcopyprob(env, lp, argv[1], NULL);
      if (status != 0) {
        fprintf(stderr, "Reading %s failed with status %d.\n", argv[1], status);
        result = 1;
      } else {
        printf("Model %s: %d rows, %d columns, %d nonzeros, %s.\n", argv[1],
               ZLVgetnumrows(env, lp), ZLVgetnumcols(env, lp), (int)ZLVgetnumnz(env, lp),
               ZLVgetobjsen(env, lp) < 0 ? "maximisation" : "minimisation");
        printf("Optimising is not available in this build yet.\n");
      }
      ZLVfreeprob(env, &lp);
    }
  }

  status = ZLVcloseZELVO(&env);
  if (status != 0) {
    fprintf(stderr, "Closing the environment failed with status %d.\n", status);
    return 1;
  }
  return result;
}
