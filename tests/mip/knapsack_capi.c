/* A user's program in plain C: a 0-1 knapsack (maximisation) built by the
 * exports and solved by ZLVmipopt on one thread, with a generic callback in
 * the local-progress (8), relaxation (64) and branching (128) contexts.
 * Checks the optimum against enumeration, the progress information the
 * callback reads against the node log and the final counts, pruning nodes
 * from the callback, branching nodes with children the callback makes and
 * aborting the search from it. Links only the shared
 * library and the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* The C programs link only the library, not libm. */
static double absd(double v) { return v < 0 ? -v : v; }
static int is_nan(double v) { return v != v; }
static double nearest(double v) { return (double)(long long)(v + (v < 0 ? -0.5 : 0.5)); }
static const double not_a_number = 0.0 / 0.0;

/* Strongly correlated values and weights: the relaxation is fractional and
 * the search needs a real tree. */
#define N 14
static const double weight[N] = {23, 31, 29, 44, 53, 38, 63, 85, 89, 82, 41, 57, 66, 72};
static const double value[N] = {33, 40, 39, 55, 62, 48, 74, 95, 100, 92, 50, 66, 77, 83};
static const double capacity = 390;

static double enumerate_optimum(void) {
  double best = 0;
  for (long s = 0; s < (1L << N); ++s) {
    double w = 0, v = 0;
    for (int j = 0; j < N; ++j)
      if (s & (1L << j)) {
        w += weight[j];
        v += value[j];
      }
    if (w <= capacity && v > best) best = v;
  }
  return best;
}

enum { PRUNE_NONE = -1 };

/* What the callback saw, and what it is asked to do. */
struct watch {
  double optimum;
  int prune_depth;   /* prune every node of this depth about to branch */
  int abort_at_call; /* abort at this call (counting all calls), 0: never */
  int branch_depth;  /* nodes above this depth branch on column "depth" themselves */
  int branches_made;
  int calls[3];      /* contexts 8, 64, 128 */
  int total_calls, calls_after_abort, aborted, prunes, errors;
  long long nodes, iterations, max_nodes, max_iterations, max_depth;
  double best_integer; /* last code-3 answer */
  int seen_incumbents;
  double incumbents[256]; /* distinct code-3 values seen */
  long long ids[4096];
  int nids;
};

/* A wrong answer inside the callback: counted, the first ones reported. */
#define CB_WRONG(w, id)                                                                       \
  do {                                                                                        \
    if ((w)->errors++ < 10) fprintf(stderr, "%s:%d: callback check failed in context %lld\n", \
                                    __FILE__, __LINE__, (long long)(id));                    \
  } while (0)

static int slot_of(ZLVLONG id) { return id == 8 ? 0 : id == 64 ? 1 : id == 128 ? 2 : -1; }

static int on_search(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *handle) {
  struct watch *w = (struct watch *)handle;
  const int k = slot_of(id);
  if (w->aborted) ++w->calls_after_abort;
  if (k < 0) {
    CB_WRONG(w, id);
    return 0;
  }
  ++w->calls[k];
  ++w->total_calls;
  ZLVLONG nodes = -1, iters = -1, left = -1, uid = -1, depth = -1;
  double best = 0, bound = 0;
  if (ZLVcallbackgetinfolong(ctx, 1, &nodes) != 0 || ZLVcallbackgetinfolong(ctx, 2, &iters) != 0 ||
      ZLVcallbackgetinfolong(ctx, 14, &left) != 0 || ZLVcallbackgetinfodbl(ctx, 3, &best) != 0 ||
      ZLVcallbackgetinfodbl(ctx, 4, &bound) != 0) {
    CB_WRONG(w, id);
    return 0;
  }
  /* One thread: the counters only grow. */
  if (nodes < w->nodes || iters < w->iterations || left < 0) CB_WRONG(w, id);
  w->nodes = nodes;
  w->iterations = iters;
  if (nodes > w->max_nodes) w->max_nodes = nodes;
  if (iters > w->max_iterations) w->max_iterations = iters;
  /* Maximisation: no incumbent reads -1e75; an incumbent never exceeds the
   * optimum nor gets worse; the bound is never below the incumbent and,
   * without pruning, never below the optimum. */
  if (best > -1e74) {
    if (best > w->optimum + 1e-6 || best < w->best_integer - 1e-6) CB_WRONG(w, id);
    int known = 0;
    for (int i = 0; i < w->seen_incumbents; ++i) known |= w->incumbents[i] == best;
    if (!known && w->seen_incumbents < 256) w->incumbents[w->seen_incumbents++] = best;
  } else if (best != -1e75) {
    CB_WRONG(w, id);
  }
  w->best_integer = best;
  if (bound < best - 1e-6) CB_WRONG(w, id);
  if (w->prune_depth == PRUNE_NONE && bound < w->optimum - 1e-6) CB_WRONG(w, id);
  if (id == 8) {
    /* Node id and depth belong to the relaxation and branching contexts; a
     * node cannot be pruned from here. */
    if (ZLVcallbackgetinfolong(ctx, 9, &uid) != 1811 || ZLVcallbackgetinfolong(ctx, 10, &depth) != 1811 ||
        ZLVcallbackprunenode(ctx) != 1811)
      CB_WRONG(w, id);
  } else {
    if (ZLVcallbackgetinfolong(ctx, 9, &uid) != 0 || ZLVcallbackgetinfolong(ctx, 10, &depth) != 0 || uid < 0 ||
        depth < 0) {
      CB_WRONG(w, id);
      return 0;
    }
    if (depth > w->max_depth) w->max_depth = depth;
    int known = 0;
    for (int i = 0; i < w->nids; ++i) known |= w->ids[i] == uid;
    if (!known && w->nids < 4096) w->ids[w->nids++] = uid;
    if (id == 128 && depth < w->branch_depth) {
      const int col = (int)depth;
      const char down = 'U', up = 'L';
      const double zero = 0, one = 1;
      ZLVCNT a = -1, b = -1;
      if (ZLVcallbackmakebranch(ctx, 1, &col, &down, &zero, 0, 0, NULL, NULL, NULL, NULL, NULL, 0, &a) != 0 ||
          ZLVcallbackmakebranch(ctx, 1, &col, &up, &one, 0, 0, NULL, NULL, NULL, NULL, NULL, 0, &b) != 0 || a < 0 ||
          b <= a)
        CB_WRONG(w, id);
      else
        w->branches_made += 2;
    }
    if (id == 128 && depth == w->prune_depth) {
      if (ZLVcallbackprunenode(ctx) != 0) CB_WRONG(w, id);
      ++w->prunes;
    }
  }
  if (w->abort_at_call > 0 && w->total_calls == w->abort_at_call) {
    if (ZLVcallbackabort(ctx) != 0) CB_WRONG(w, id);
    w->aborted = 1;
  }
  return 0;
}

static ZLVLPptr build(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "knapsack");
  CHECK(lp != NULL && status == 0);
  if (lp == NULL) return NULL;
  ZLVNNZ beg[N];
  int cnt[N], ind[N];
  double lb[N], ub[N];
  char ctype[N + 1];
  for (int j = 0; j < N; ++j) {
    beg[j] = j;
    cnt[j] = 1;
    ind[j] = 0;
    lb[j] = 0;
    ub[j] = 1;
    ctype[j] = 'B';
  }
  ctype[N] = 0;
  const char sense = 'L';
  CHECK(ZLVcopylp(env, lp, N, 1, -1, value, &capacity, &sense, beg, cnt, ind, weight, lb, ub, NULL) == 0);
  CHECK(ZLVcopyctype(env, lp, ctype) == 0);
  return lp;
}

/* Node-log lines: node count in columns 1-6, nodes left in 8-12, best
 * integer in 34-46 (blank without one). */
static int parse_node_line(const char *line, size_t len, long long *node, double *best) {
  if (len < 47 || (line[0] != ' ' && line[0] != '*')) return 0;
  char field[16];
  memcpy(field, line + 1, 6);
  field[6] = 0;
  char *end = NULL;
  *node = strtoll(field, &end, 10);
  if (end == field || *end != 0) return 0;
  memcpy(field, line + 34, 13);
  field[13] = 0;
  *best = strtod(field, &end);
  if (end == field) *best = not_a_number;
  return 1;
}

struct run {
  int rc, stat, nodecnt, left, itcnt;
  double obj, bound, gap;
  int has_obj;
  double x[N];
};

static void solve(struct watch *w, struct text_sink *log, struct run *r) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  CHECK(env != NULL && status == 0);
  if (env == NULL) exit(1);
  ZLVCHANNELptr results = NULL, warning = NULL, error = NULL, logc = NULL;
  CHECK(ZLVgetchannels(env, &results, &warning, &error, &logc) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0) == 0);
  CHECK(ZLVaddfuncdest(env, results, log, text_sink_collect) == 0);
  CHECK(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1) == 0);
  CHECK(ZLVsetlongparam(env, ZLV_PARAM_MIPINTERVAL, 1) == 0);
  /* The callbacks watch a tree: cuts, probing and the root heuristics would
   * close this knapsack at the root. */
  const int families[] = {ZLV_PARAM_FRACCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_COVERS,
                          ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES, ZLV_PARAM_IMPLBD, ZLV_PARAM_PROBE};
  for (size_t k = 0; k < sizeof families / sizeof families[0]; ++k)
    CHECK(ZLVsetintparam(env, families[k], -1) == 0);
  CHECK(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1) == 0);
  ZLVLPptr lp = build(env);
  CHECK(ZLVcallbacksetfunc(env, lp, 8 | 64 | 128, on_search, w) == 0);
  r->rc = ZLVmipopt(env, lp);
  r->stat = ZLVgetstat(env, lp);
  r->nodecnt = ZLVgetnodecnt(env, lp);
  r->left = ZLVgetnodeleftcnt(env, lp);
  r->itcnt = ZLVgetmipitcnt(env, lp);
  r->has_obj = ZLVgetobjval(env, lp, &r->obj) == 0;
  r->bound = not_a_number;
  r->gap = not_a_number;
  ZLVgetbestobjval(env, lp, &r->bound);
  ZLVgetmiprelgap(env, lp, &r->gap);
  if (!r->has_obj || ZLVgetx(env, lp, r->x, 0, N - 1) != 0) memset(r->x, 0, sizeof r->x);
  CHECK(ZLVdelfuncdest(env, results, log, text_sink_collect) == 0);
  CHECK(ZLVfreeprob(env, &lp) == 0);
  CHECK(ZLVcloseZELVO(&env) == 0);
}

static void new_watch(struct watch *w, double optimum, int prune_depth, int abort_at_call) {
  memset(w, 0, sizeof *w);
  w->optimum = optimum;
  w->prune_depth = prune_depth;
  w->abort_at_call = abort_at_call;
  w->best_integer = -1e75;
  w->max_depth = -1;
}

int main(void) {
  const double optimum = enumerate_optimum();
  struct text_sink log;
  struct watch w;
  struct run r;

  /* Plain search: the optimum, an integral feasible x, bound equal, gap 0. */
  memset(&log, 0, sizeof log);
  new_watch(&w, optimum, PRUNE_NONE, 0);
  solve(&w, &log, &r);
  CHECK(r.rc == 0);
  CHECK(r.stat == 101);
  CHECK(r.has_obj && absd(r.obj - optimum) <= 1e-9);
  CHECK(r.bound == r.obj);
  CHECK(r.gap == 0.0);
  CHECK(r.left == 0);
  CHECK(r.nodecnt > 0);
  double wsum = 0, vsum = 0;
  for (int j = 0; j < N; ++j) {
    CHECK(absd(r.x[j] - nearest(r.x[j])) <= 1e-9);
    wsum += weight[j] * r.x[j];
    vsum += value[j] * r.x[j];
  }
  CHECK(wsum <= capacity + 1e-9);
  CHECK(absd(vsum - optimum) <= 1e-6);
  CHECK(w.errors == 0);
  CHECK(w.calls[0] > 0 && w.calls[1] > 0 && w.calls[2] > 0);
  CHECK(w.max_nodes <= r.nodecnt);
  CHECK(w.max_iterations <= r.itcnt);
  CHECK(w.max_depth >= 1);
  /* The node log agrees: no line counts more nodes than the run, and every
   * incumbent it prints was seen by the callback or is the final one. */
  int lines = 0;
  for (char *p = log.text; p != NULL && *p != 0;) {
    char *nl = strchr(p, '\n');
    const size_t len = nl ? (size_t)(nl - p) : strlen(p);
    long long node = 0;
    double best = not_a_number;
    if (parse_node_line(p, len, &node, &best)) {
      ++lines;
      CHECK(node >= 0 && node <= r.nodecnt);
      if (!is_nan(best)) {
        int seen = absd(best - r.obj) <= 5e-5;
        for (int i = 0; i < w.seen_incumbents; ++i) seen |= absd(best - w.incumbents[i]) <= 5e-5;
        CHECK(seen);
      }
    }
    p = nl ? nl + 1 : NULL;
  }
  CHECK(lines > 0);
  const int full_nodes = r.nodecnt;

  /* Every node of depth 1 about to branch is pruned: no node deeper than 1
   * is ever processed, the pruned nodes count as done and none stays open. */
  free(log.text);
  memset(&log, 0, sizeof log);
  new_watch(&w, optimum, 1, 0);
  solve(&w, &log, &r);
  CHECK(r.rc == 0);
  CHECK(r.stat == 101 || r.stat == 103);
  CHECK(w.errors == 0);
  CHECK(w.prunes >= 1);
  CHECK(w.max_depth == 1);
  CHECK(r.left == 0);
  CHECK(r.nodecnt >= w.prunes && r.nodecnt <= 3);
  CHECK(r.nodecnt < full_nodes);
  if (r.stat == 101) CHECK(r.has_obj && r.obj <= optimum + 1e-9);

  /* An abort from the callback ends the search with 113 or 114 and no
   * further callback call. */
  free(log.text);
  memset(&log, 0, sizeof log);
  new_watch(&w, optimum, PRUNE_NONE, 5);
  solve(&w, &log, &r);
  CHECK(w.aborted);
  CHECK(w.calls_after_abort == 0);
  CHECK(r.rc == 0);
  CHECK(r.stat == 113 || r.stat == 114);
  CHECK(r.has_obj == (r.stat == 113));
  CHECK(w.errors == 0);

  /* Nodes of depth 0 to 2 branch by the callback's own children (column
   * "depth" down and up): the same optimum. */
  free(log.text);
  memset(&log, 0, sizeof log);
  new_watch(&w, optimum, PRUNE_NONE, 0);
  w.branch_depth = 3;
  solve(&w, &log, &r);
  CHECK(r.rc == 0);
  CHECK(r.stat == 101);
  CHECK(r.has_obj && absd(r.obj - optimum) <= 1e-9);
  CHECK(r.left == 0);
  CHECK(w.errors == 0);
  CHECK(w.branches_made >= 2);
  free(log.text);

  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
