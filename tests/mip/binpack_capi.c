/* A user's program in plain C: bin packing with identical bins built by the
 * exports and solved by ZLVmipopt on one thread. The bins are
 * interchangeable, so the log reports that symmetries are looked for,
 * and the search ends at the optimum with symmetry handling at its default,
 * switched off and with symmetric fixing. Links only the shared library and
 * the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

static double absd(double v) { return v < 0 ? -v : v; }

#define ITEMS 9
#define BINS 5
static const double weight[ITEMS] = {7, 7, 6, 6, 5, 5, 4, 4, 3};
static const double capacity = 11; /* 47 in all: four bins are too few */
static const double optimum = 5;

/* Columns: y(b) then x(i, b) for every bin b; rows: one assignment row per
 * item, one capacity row per bin. */
static void build(ZLVENVptr env, ZLVLPptr lp) {
  enum { NC = BINS * (ITEMS + 1), NR = ITEMS + BINS };
  double obj[NC], lb[NC], ub[NC], rhs[NR];
  char ctype[NC + 1], sense[NR];
  ZLVNNZ beg[NC];
  int cnt[NC], ind[3 * NC];
  double val[3 * NC];
  int nz = 0;
  for (int b = 0; b < BINS; ++b)
    for (int k = 0; k <= ITEMS; ++k) {
      const int j = b * (ITEMS + 1) + k;
      obj[j] = k == 0 ? 1 : 0;
      lb[j] = 0;
      ub[j] = 1;
      ctype[j] = 'B';
      beg[j] = nz;
      if (k == 0) {
        ind[nz] = ITEMS + b;
        val[nz++] = -capacity;
      } else {
        ind[nz] = k - 1;
        val[nz++] = 1;
        ind[nz] = ITEMS + b;
        val[nz++] = weight[k - 1];
      }
      cnt[j] = nz - (int)beg[j];
    }
  ctype[NC] = '\0';
  for (int i = 0; i < ITEMS; ++i) {
    rhs[i] = 1;
    sense[i] = 'E';
  }
  for (int b = 0; b < BINS; ++b) {
    rhs[ITEMS + b] = 0;
    sense[ITEMS + b] = 'L';
  }
  CHECK(ZLVcopylp(env, lp, NC, NR, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
}

static void solve(int symmetry, int expect_line) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) return;
  ZLVCHANNELptr results, warning, error, logc;
  struct text_sink log = {NULL, 0, 0};
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &logc) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0);
  CHECK(ZLVaddfuncdest(env, results, &log, text_sink_collect) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SYMMETRY, symmetry) == 0);
  /* The root heuristics and cuts would close the root before symmetries
   * are looked for. */
  CHECK(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1) == 0);
  const int families[] = {ZLV_PARAM_FRACCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_COVERS,
                          ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES, ZLV_PARAM_IMPLBD};
  for (size_t k = 0; k < sizeof families / sizeof families[0]; ++k)
    CHECK(ZLVsetintparam(env, families[k], -1) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "binpack");
  CHECK(lp != NULL);
  if (lp != NULL) {
    build(env, lp);
    CHECK(ZLVmipopt(env, lp) == 0);
    CHECK(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
    double obj = 0;
    CHECK(ZLVgetobjval(env, lp, &obj) == 0);
    CHECK(absd(obj - optimum) < 1e-6);
    const int found = log.text != NULL && strstr(log.text, "symmetric permutations.") != NULL;
    if (expect_line) {
      /* The group order follows only a search that showed its progress
       * line; this one is far shorter. */
      const int progress = log.text != NULL && strstr(log.text, "Elapsed time for symmetry detection") != NULL;
      CHECK(log.text != NULL && strstr(log.text, "Detecting symmetries...") != NULL);
      CHECK(found == progress);
    } else {
      CHECK(!found);
    }
    if (failures) fprintf(stderr, "symmetry %d: objective %g\n%s\n", symmetry, obj, log.text ? log.text : "");
    ZLVfreeprob(env, &lp);
  }
  free(log.text);
  CHECK(ZLVcloseZELVO(&env) == 0);
}

int main(void) {
  solve(-1, 1);
  solve(0, 0);
  solve(4, 1);
  solve(5, 1);
  if (failures) fprintf(stderr, "%d failures\n", failures);
  return failures ? 1 : 0;
}
