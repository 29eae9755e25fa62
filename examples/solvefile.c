/* solvefile: the first program a user runs.
 *
 * Usage: solvefile [model file]
 *
 * Opens an environment with the library's log on the screen, prints the
 * library version, reads the model file (MPS or LP, plain, gzip or bzip2),
 * prints its size, optimises it with the optimiser its type calls for
 * (mixed-integer, quadratic or linear) and prints the solution status, the
 * objective value, for a mixed-integer model the best bound and the gap,
 * and the solve time. Every failure is printed with its text. */
#include <stdio.h>

#include "zelvo.h"

/* Problem types as ZLVgetprobtype reports them. */
enum { PROB_LP = 0, PROB_MILP = 1, PROB_QP = 5, PROB_MIQP = 7, PROB_QCP = 10, PROB_MIQCP = 11 };

static void print_error(ZLVENVptr env, int status) {
  char text[1024];
  if (ZLVgeterrorstring(env, status, text) != NULL)
    fputs(text, stderr);
  else
    fprintf(stderr, "Status %d.\n", status);
}

static int is_mip(int type) { return type == PROB_MILP || type == PROB_MIQP || type == PROB_MIQCP; }

/* Optimises the model and prints the outcome; 0 when the optimiser ran. */
static int optimise(ZLVENVptr env, ZLVLPptr lp) {
  const int type = ZLVgetprobtype(env, lp);
  double start = 0.0, end = 0.0;
  ZLVgettime(env, &start);
  int status;
  if (is_mip(type))
    status = ZLVmipopt(env, lp);
  else if (type == PROB_QP)
    status = ZLVqpopt(env, lp);
  else
    status = ZLVlpopt(env, lp);
  ZLVgettime(env, &end);
  if (status != 0) {
    fprintf(stderr, "Optimising failed with status %d: ", status);
    print_error(env, status);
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
  if (is_mip(type)) {
    double bound = 0.0, gap = 0.0;
    if (ZLVgetbestobjval(env, lp, &bound) == 0) printf("Best bound: %.10g\n", bound);
    if (ZLVgetmiprelgap(env, lp, &gap) == 0) printf("Relative gap: %.6g\n", gap);
  }
  printf("Solve time: %.3f seconds\n", end - start);
  return 0;
}

int main(int argc, char **argv) {
  /* Line buffering keeps this program's lines in order with the library's
   * log and the error lines when the output is piped. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL) {
    print_error(NULL, status);
    return 1;
  }

  /* The library's log goes to the screen. */
  status = ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1);
  if (status != 0) print_error(env, status);

  const char *version = ZLVversion(env);
  printf("zelvo library version %s\n", version != NULL ? version : "(unknown)");

  int result = 0;
  if (argc > 1) {
    ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
    if (lp == NULL) {
      fprintf(stderr, "Creating the problem failed with status %d: ", status);
      print_error(env, status);
      result = 1;
    } else {
      status = ZLVreadcopyprob(env, lp, argv[1], NULL);
      if (status != 0) {
        fprintf(stderr, "Reading %s failed with status %d: ", argv[1], status);
        print_error(env, status);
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
