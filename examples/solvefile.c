/* solvefile: the first program a user runs.
 *
 * Usage: solvefile [model file]
 *
 * Opens an environment, prints the library version, reads the model file
 * (MPS or LP, plain, gzip or bzip2), prints its size, optimises it with
 * the LP optimiser and prints the solution status, the objective value and
 * the solve time. */
#include <stdio.h>

#include "zelvo.h"

static void print_error(ZLVENVptr env, int status) {
  char text[1024];
  if (ZLVgeterrorstring(env, status, text) != NULL)
    fputs(text, stderr);
  else
    fprintf(stderr, "Status %d.\n", status);
}

/* Optimises the model and prints the outcome; 0 when the optimiser ran. */
static int optimise(ZLVENVptr env, ZLVLPptr lp) {
  double start = 0.0, end = 0.0;
  ZLVgettime(env, &start);
  int status = ZLVlpopt(env, lp);
  ZLVgettime(env, &end);
  if (status != 0) {
    fprintf(stderr, "Optimising failed with status %d.\n", status);
    return 1;
  }
  char text[512];
  const int stat = ZLVgetstat(env, lp);
  printf("Solution status: %d (%s)\n", stat,
         ZLVgetstatstring(env, stat, text) != NULL ? text : "unknown");
  double objval = 0.0;
  if (ZLVgetobjval(env, lp, &objval) == 0)
    printf("Objective value: %.10g\n", objval);
  else
    printf("Objective value: none\n");
  printf("Solve time: %.3f seconds\n", end - start);
  return 0;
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
        result = optimise(env, lp);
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
