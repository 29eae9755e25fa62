/* solvefile: the first program a user runs.
 *
 * Usage: solvefile [model file]
 *
 * For now it opens an environment, prints the library version and closes
 * it again; reading and solving the model follow when the model readers
 * and optimisers are part of the library. */
#include <stdio.h>

#include "zelvo.h"

int main(int argc, char **argv) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL) {
    char text[1024];
    if (ZLVgeterrorstring(NULL, status, text) != NULL)
      fputs(text, stderr);
    else
      fprintf(stderr, "Could not open an environment, status %d.\n", status);
    return 1;
  }

  const char *version = ZLVversion(env);
  printf("zelvo library version %s\n", version != NULL ? version : "(unknown)");
  if (argc > 1) printf("Model file %s: reading models is not available yet.\n", argv[1]);

  status = ZLVcloseZELVO(&env);
  if (status != 0) {
    fprintf(stderr, "Closing the environment failed with status %d.\n", status);
    return 1;
  }
  return 0;
}
