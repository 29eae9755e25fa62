/* A user's program in plain C: a multi-row knapsack MIP built by the
 * exports with a MIP start of effort level repair that breaks a capacity
 * row. ZLVmipopt keeps the start for repair, prints the outcome of the
 * repair at the root and ends optimal at the optimum found by enumeration;
 * with polishing after node 1 it polishes and still ends optimal. Links
 * only the shared library and the public header. */
#include <stdio.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define M 4
/* Enumeration visits all 2^N subsets, about a million at 20, so each further item doubles its
   work. */
#define N 20
#define EFFORT_REPAIR 4
/* Filled once by make_data; the enumeration, the model and the feasibility check all read these
   same arrays, so they judge the same instance. */
static double weight[M][N], cap[M], value[N];

static double absd(double v) { return v < 0 ? -v : v; }

static unsigned seed = 11;
/* Unsigned arithmetic wraps, which keeps the sequence defined and repeatable. From seed 11 the
   first call returns 21381, so value[0] is 5 + 21381 % 20 = 6. */
static unsigned next(void) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7fff;
}

static void make_data(void) {
  for (int j = 0; j < N; ++j) value[j] = 5 + (double)(next() % 20);
  for (int i = 0; i < M; ++i) {
    double sum = 0;
    for (int j = 0; j < N; ++j) {
      weight[i][j] = 3 + (double)(next() % 15);
      sum += weight[i][j];
    }
    /* Weights are whole numbers, so a 0/1 choice has a whole-number load and the half keeps it off
       the boundary: a sum of 200 gives 66.5, where 66 fits and 67 does not. */
    cap[i] = (double)(long)(sum / 3) + 0.5;
  }
}

/* Tests only the capacity rows, with a small tolerance for solver rounding; bounds and integrality
   of x are not looked at. */
static int fits(const double *x) {
  for (int i = 0; i < M; ++i) {
    double a = 0;
    for (int j = 0; j < N; ++j) a += weight[i][j] * x[j];
    if (a > cap[i] + 1e-6) return 0;
  }
  return 1;
}

static double enumerate_optimum(void) {
  double best = -1;
  double x[N];
  for (long set = 0; set < (1L << N); ++set) {
    double v = 0;
    for (int j = 0; j < N; ++j) {
      x[j] = (set >> j) & 1 ? 1.0 : 0.0;
      v += x[j] * value[j];
    }
    /* The value test comes first so that the row scan is skipped for sets that cannot improve. The
       empty set fits with value 0, so the result is never -1. */
    if (v > best && fits(x)) best = v;
  }
  return best;
}

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "knapsack");
  CHECK(status == 0 && lp != NULL);
  if (lp == NULL) return NULL;
  char sense[M];
  int beg[N], cnt[N], ind[M * N];
  double val[M * N], lb[N], ub[N];
  char ctype[N + 1];
  for (int i = 0; i < M; ++i) sense[i] = 'L';
  for (int j = 0; j < N; ++j) {
    /* Columns are stored densely, M entries each: column 2 starts at 8 and its row 1 entry sits at
       9. */
    beg[j] = M * j;
    cnt[j] = M;
    for (int i = 0; i < M; ++i) {
      ind[M * j + i] = i;
      val[M * j + i] = weight[i][j];
    }
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  ctype[N] = 0;
  /* The -1 makes this a maximization, matching the enumeration. */
  CHECK(ZLVcopylp(env, lp, N, M, -1, value, cap, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
  /* Every item taken: far over every capacity. */
  int sbeg[1] = {0}, sind[N], effort[1] = {EFFORT_REPAIR};
  double sval[N];
  for (int j = 0; j < N; ++j) {
    sind[j] = j;
    sval[j] = 1;
  }
  CHECK(ZLVaddmipstarts(env, lp, 1, N, sbeg, sind, sval, effort, NULL) == 0);
  return lp;
}

static void solve(double want, int polish) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(status == 0 && env != NULL);
  if (env == NULL) return;
  ZLVCHANNELptr results = NULL, warning = NULL, error = NULL, log = NULL;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &log) == 0);
  /* Zeroed so that text is NULL until something is collected; the sink is attached before the
     solve to catch its messages. */
  struct text_sink out = {0};
  CHECK(ZLVaddfuncdest(env, results, &out, text_sink_collect) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  if (polish) CHECK(ZLVsetlongparam(env, ZLV_PARAM_POLISHAFTERNODE, 1) == 0);
  ZLVLPptr lp = build(env);
  if (lp != NULL) {
    CHECK(ZLVmipopt(env, lp) == 0);
    const int stat = ZLVgetstat(env, lp);
    double x[N], obj = 0;
    CHECK(ZLVgetx(env, lp, x, 0, N - 1) == 0);
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    CHECK(fits(x));
    if (stat != 101) fprintf(stderr, "status %d\n", stat);
    CHECK(stat == 101);
    if (absd(obj - want) > 1e-6) fprintf(stderr, "objective %g, optimum %g\n", obj, want);
    CHECK(absd(obj - want) <= 1e-6);
    const char *text = out.text != NULL ? out.text : "";
    CHECK(strstr(text, "Retaining values of one MIP start for possible repair.\n") != NULL);
    const int repaired = strstr(text, "Delayed MIP starts produced solution.\n") != NULL;
    const int failed = strstr(text, "Delayed MIP starts found nothing.\n") != NULL;
    if (repaired == failed) fprintf(stderr, "%s", text);
    /* Either outcome of the repair passes, but exactly one must be reported. */
    CHECK(repaired != failed);
    if (polish) {
      const int started = strstr(text, "Starting solution polishing.\n") != NULL;
      if (!started) fprintf(stderr, "%s", text);
      CHECK(started);
    }
    ZLVfreeprob(env, &lp);
  }
  free(out.text);
  ZLVcloseZELVO(&env);
}

/* The data must exist before the enumeration and the solves. Each solve opens its own environment,
   so the polishing setting stays out of the first run. */
int main(void) {
  make_data();
  const double want = enumerate_optimum();
  solve(want, 0);
  solve(want, 1);
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures != 0;
}
