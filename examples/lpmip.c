/* lpmip: a first program against libzelvo2210.
 *
 * Usage: lpmip [model-file]
 *
 * 1. Builds a small LP through the interface, solves it and prints its
 *    status, objective, values and duals.
 * 2. Makes its columns integer, adds a row and solves it as a MIP.
 * 3. Reads the model file, when one is named, and solves it.
 * 4. Makes four mistakes on purpose (a missing file, a column index out
 *    of range, a parameter value out of range, a row sense that does not
 *    exist) and prints what the library answers.
 *
 * Every function returns 0 on success or an error code (1000 and above);
 * the library writes its own error line, with the names and values of the
 * failure filled in, on the environment's error channel, which this
 * program sends to standard error.
 *
 * Build against an installed library:
 *   cc lpmip.c $(pkg-config --cflags --libs zelvo) -o lpmip */
#include <stdio.h>

#include "zelvo.h"

/* Objective senses of ZLVchgobjsen and ZLVgetobjsen. */
enum { MINIMIZE = 1, MAXIMIZE = -1 };

/* The library's error lines reach this function (set up in main). */
static void to_stderr(void *handle, const char *text) {
  (void)handle;
  fputs(text, stderr);
}

/* Prints a failed step; the library has printed its own line already. */
static int failed(const char *what, int status) {
  fprintf(stderr, "%s failed with status %d\n", what, status);
  return status;
}

/* Prints the status with its text and, when a solution exists, the
 * objective value. */
static void print_outcome(ZLVENVptr env, ZLVLPptr lp, const char *name) {
  char text[4096];
  const int stat = ZLVgetstat(env, lp);
  double obj = 0.0;
  printf("%s: status %d (%s)", name, stat, ZLVgetstatstring(env, stat, text) ? text : "?");
  if (ZLVgetobjval(env, lp, &obj) == 0) printf(", objective %.10g", obj);
  printf("\n");
}

/* An LP, the same model as a MIP, an optional model file, then four
 * mistakes; a nonzero result is the code of the call that failed. */
static int run(ZLVENVptr env, const char *model_file) {
  int status = 0;
  /* The LP: maximize 3x + 2y  subject to  x + y <= 4,  x + 3y <= 6,  0 <= x <= 3,
   * y >= 0. Columns first, then the rows by their nonzeros. */
  ZLVLPptr lp = ZLVcreateprob(env, &status, "plan");
  if (lp == NULL) return failed("ZLVcreateprob", status);
  const double obj[] = {3, 2}, lb[] = {0, 0}, ub[] = {3, ZLV_INFBOUND};
  char *colname[] = {"x", "y"};
  const double rhs[] = {4, 6};
  const char sense[] = {'L', 'L'}; /* 'L' <=, 'G' >=, 'E' =, 'R' ranged */
  const int rmatbeg[] = {0, 2}, rmatind[] = {0, 1, 0, 1};
  const double rmatval[] = {1, 1, 1, 3};
  char *rowname[] = {"machine", "store"};
  if ((status = ZLVnewcols(env, lp, 2, obj, lb, ub, NULL, colname)) != 0 ||
      (status = ZLVaddrows(env, lp, 0, 2, 4, rhs, sense, rmatbeg, rmatind, rmatval, NULL, rowname)) != 0 ||
      (status = ZLVchgobjsen(env, lp, MAXIMIZE)) != 0)
    return failed("Building the LP", status);

  if ((status = ZLVlpopt(env, lp)) != 0) return failed("ZLVlpopt", status);
  /* ZLVlpopt returns 0 whenever the optimiser ran; whether it found an
   * optimum is the solution status. */
  int stat = 0;
  double objval = 0.0, x[2], pi[2];
  if ((status = ZLVsolution(env, lp, &stat, &objval, x, pi, NULL, NULL)) != 0)
    return failed("ZLVsolution", status);
  print_outcome(env, lp, "LP");
  /* + 0.0 prints a dual of -0 as 0. */
  printf("  x = %g, y = %g, duals %g and %g\n", x[0], x[1], pi[0] + 0.0, pi[1] + 0.0);

  /* The MIP: the same model with x and y integer and 2x + 2y <= 7 added. */
  const int cols[] = {0, 1}, newbeg[] = {0}, newind[] = {0, 1};
  const char types[] = {'I', 'I'}; /* 'C' continuous, 'B' binary, 'I' integer */
  const double newrhs[] = {7}, newval[] = {2, 2};
  if ((status = ZLVchgctype(env, lp, 2, cols, types)) != 0 ||
      (status = ZLVaddrows(env, lp, 0, 1, 2, newrhs, "L", newbeg, newind, newval, NULL, NULL)) != 0)
    return failed("Making the MIP", status);
  if ((status = ZLVmipopt(env, lp)) != 0) return failed("ZLVmipopt", status);
  double bound = 0.0;
  print_outcome(env, lp, "MIP");
  if ((status = ZLVgetx(env, lp, x, 0, 1)) != 0 || (status = ZLVgetbestobjval(env, lp, &bound)) != 0)
    return failed("Querying the MIP", status);
  printf("  x = %g, y = %g, best bound %.10g\n", x[0], x[1], bound);

  /* A model file (LP or MPS, plain, .gz or .bz2): read, solve, query. */
  if (model_file != NULL) {
    ZLVLPptr model = ZLVcreateprob(env, &status, "file");
    if (model == NULL) return failed("ZLVcreateprob", status);
    if ((status = ZLVreadcopyprob(env, model, model_file, NULL)) != 0) return failed("ZLVreadcopyprob", status);
    const int type = ZLVgetprobtype(env, model);
    printf("%s: %d rows, %d columns\n", model_file, ZLVgetnumrows(env, model), ZLVgetnumcols(env, model));
    if (type == ZLV_PROBTYPE_MILP || type == ZLV_PROBTYPE_MIQP || type == ZLV_PROBTYPE_MIQCP)
      status = ZLVmipopt(env, model);
    else
      status = ZLVlpopt(env, model);
    if (status != 0) return failed("Optimising the file's model", status);
    print_outcome(env, model, "File");
    ZLVfreeprob(env, &model);
  }

  /* Mistakes: each call fails, returns its code and leaves the
   * environment and the problem as they were. */
  printf("Reading a missing file: status %d\n", ZLVreadcopyprob(env, lp, "no-such-model.lp", NULL));
  printf("Asking for column 5 of 2: status %d\n", ZLVgetx(env, lp, x, 0, 5));
  printf("Setting -1 threads: status %d\n", ZLVsetintparam(env, ZLV_PARAM_THREADS, -1));
  printf("Adding a row of sense 'X': status %d\n",
         ZLVaddrows(env, lp, 0, 1, 2, newrhs, "X", newbeg, newind, newval, NULL, NULL));

  ZLVfreeprob(env, &lp);
  return 0;
}

int main(int argc, char **argv) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL) {
    char text[4096];
    fprintf(stderr, "%s", ZLVgeterrorstring(NULL, status, text) ? text : "No environment.\n");
    return 1;
  }
  /* The solver's log stays off (ZLV_PARAM_SCRIND 1 shows it on standard
   * output); the library's error lines go to standard error. */
  ZLVCHANNELptr results, warning, error, log;
  if ((status = ZLVgetchannels(env, &results, &warning, &error, &log)) == 0)
    status = ZLVaddfuncdest(env, error, NULL, to_stderr);
  if (status != 0)
    failed("Connecting the error channel", status);
  /* The library always checks indices; with the data check it also checks
   * what the arrays hold (senses, types, numbers). */
  else if ((status = ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1)) != 0)
    failed("Setting the data check", status);
  else
    status = run(env, argc > 1 ? argv[1] : NULL);
  /* Closing the environment also frees the problems still in it. */
  const int closed = ZLVcloseZELVO(&env);
  if (closed != 0) failed("ZLVcloseZELVO", closed);
  return status != 0 || closed != 0;
}
