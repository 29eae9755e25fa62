/* A user's program in plain C: a set-partitioning model built by the
 * exports and solved by ZLVmipopt at four deterministic threads, twice.
 * Both runs take the same nodes and ticks and end at the enumerated
 * optimum, an incumbent is found before the root relaxation, and every
 * parameter reads as before the solve. Links only the shared library and
 * the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

#define ROWS 10
#define COLS 24

static double absd(double v) { return v < 0 ? -v : v; }

/* Column j covers the rows of bit mask cover[j]; every row is covered by
 * several columns, and the singletons keep the model feasible. */
static unsigned cover[COLS];
static double cost[COLS];

static void make(void) {
  unsigned seed = 12345u;
  for (int j = 0; j < COLS; ++j) {
    if (j < ROWS) {
      cover[j] = 1u << j;
      cost[j] = 10;
    } else {
      seed = seed * 1103515245u + 12345u;
      unsigned m = (seed >> 8) & ((1u << ROWS) - 1);
      if (m == 0) m = 3;
      cover[j] = m;
      int bits = 0;
      for (int i = 0; i < ROWS; ++i) bits += (m >> i) & 1;
      cost[j] = 4.0 * bits + (double)((seed >> 20) % 5);
    }
  }
}

/* The optimum by enumeration of all column subsets. */
static double enumerate(void) {
  double best = 1e75;
  for (unsigned long s = 0; s < (1ul << COLS); ++s) {
    unsigned used = 0;
    double z = 0;
    int ok = 1;
    for (int j = 0; j < COLS && ok; ++j)
      if (s & (1ul << j)) {
        if (used & cover[j]) ok = 0;
        used |= cover[j];
        z += cost[j];
        if (z >= best) ok = 0;
      }
    if (ok && used == (1u << ROWS) - 1 && z < best) best = z;
  }
  return best;
}

static void build(ZLVENVptr env, ZLVLPptr lp) {
  double lb[COLS], ub[COLS], rhs[ROWS], val[COLS * ROWS];
  char ctype[COLS + 1], sense[ROWS];
  ZLVNNZ beg[COLS];
  int cnt[COLS], ind[COLS * ROWS], nz = 0;
  for (int j = 0; j < COLS; ++j) {
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
    beg[j] = nz;
    for (int i = 0; i < ROWS; ++i)
      if (cover[j] & (1u << i)) {
        ind[nz] = i;
        val[nz++] = 1;
      }
    cnt[j] = nz - (int)beg[j];
  }
  ctype[COLS] = '\0';
  for (int i = 0; i < ROWS; ++i) {
    rhs[i] = 1;
    sense[i] = 'E';
  }
  CHECK(ZLVcopylp(env, lp, COLS, ROWS, 1, cost, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
}

struct run {
  double obj, ticks;
  long long nodes;
  int early;
};

static struct run solve(ZLVENVptr env) {
  struct run r = {0, 0, 0, 0};
  int status = 0;
  ZLVCHANNELptr results, warning, error, logc;
  struct text_sink log = {NULL, 0, 0};
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &logc) == 0);
  CHECK(ZLVaddfuncdest(env, results, &log, text_sink_collect) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "setpart");
  CHECK(lp != NULL);
  if (lp == NULL) return r;
  build(env, lp);
  double t0 = 0, t1 = 0;
  CHECK(ZLVgetdettime(env, &t0) == 0);
  CHECK(ZLVmipopt(env, lp) == 0);
  CHECK(ZLVgetdettime(env, &t1) == 0);
  CHECK(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
  CHECK(ZLVgetobjval(env, lp, &r.obj) == 0);
  r.ticks = t1 - t0;
  r.nodes = (long long)ZLVgetnodecnt(env, lp);
  const char *found = log.text != NULL ? strstr(log.text, "Found incumbent of value") : NULL;
  const char *root = log.text != NULL ? strstr(log.text, "Root relaxation solution time") : NULL;
  r.early = found != NULL && (root == NULL || found < root);
  CHECK(ZLVdelfuncdest(env, results, &log, text_sink_collect) == 0);
  ZLVfreeprob(env, &lp);
  free(log.text);
  return r;
}

/* Every integer parameter's value, the hidden ones included. */
static void read_params(ZLVENVptr env, int *values, int first, int last) {
  for (int id = first; id <= last; ++id) {
    ZLVINT v = 0;
    values[id - first] = ZLVgetintparam(env, id, &v) == 0 ? (int)v : -777;
  }
}

int main(void) {
  make();
  const double best = enumerate();
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return 1;
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 2) == 0);
  static int before[1200], after[1200];
  read_params(env, before, 2000, 2250);
  const struct run a = solve(env);
  read_params(env, after, 2000, 2250);
  CHECK(memcmp(before, after, sizeof(int) * 251) == 0);
  const struct run b = solve(env);
  CHECK(absd(a.obj - best) < 1e-6);
  CHECK(absd(b.obj - best) < 1e-6);
  CHECK(a.nodes == b.nodes);
  CHECK(a.ticks == b.ticks);
  CHECK(a.early && b.early);
  if (failures)
    fprintf(stderr, "optimum %g; runs %g/%g, nodes %lld/%lld, ticks %g/%g, early %d/%d\n", best, a.obj, b.obj,
            a.nodes, b.nodes, a.ticks, b.ticks, a.early, b.early);
  CHECK(ZLVcloseZELVO(&env) == 0);
  if (failures) fprintf(stderr, "%d failures\n", failures);
  return failures ? 1 : 0;
}
