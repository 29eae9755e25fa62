// Branching-variable selection on the root LPs of larger MIPLIB 3 models:
// collecting the candidates, one selection call under the infeasibility
// rule (penalties of the chosen candidate only), under the
// pseudo-reduced-cost rule with its tie-break cascade, LP penalties of
// every candidate, and the tableau row of a branching split (one call per
// candidate row). Counter "cands": candidates per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsplit.h"
#include "zelvo/model/solution.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

// Times branching calls on a root LP that Root prepares by hand, without a branch-and-bound run.
// Its constructor solves the relaxation, creates the worker and search state, and copies the LP
// point and objective into the worker. Each benchmark builds its own Root and skips itself when ok
// is false; the destructor then releases whatever was built.
struct Root {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string ctype;
  MipWorkerContext *w = nullptr;
  BranchRecord *rec = nullptr;
  int32_t cap = 0;
  bool ok = false;
  explicit Root(const char *name) {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    env = api_inner_env(handle);
    ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(handle, &s, name);
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0) return;
    const int n = ZLVgetnumcols(handle, lp);
    ctype.assign(size_t(n), 'C');
    ZLVgetctype(handle, lp, ctype.data(), 0, n - 1);
    // The column types have to be fetched before this change, which leaves lp an LP; ctype keeps
    // them for the later calls.
    if (ZLVchgprobtype(handle, lp, 0) != 0 || ZLVdualopt(handle, lp) != 0) return;
    if (mip_resetmipdata(env, lp) != 0 || mip_newworkerctx(env, lp) != 0) return;
    if (mipsoln_setupsearch(env, lp, 0, 0, nullptr) != 0) return;
    w = lp->mipdata->worker;
    ZLVgetx(handle, lp, w->x, 0, n - 1);
    ZLVgetobjval(handle, lp, &w->node_obj);
    w->int_tol = 1e-5;
    // Reached only if each checked step above returned 0, so w is set whenever ok is true.
    ok = true;
  }
  ~Root() {
    if (rec != nullptr) mipbrnch_freebranches(env, &rec, cap);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  int select(int rule) {
    w->var_select = rule;
    double est = 0, score = 0;
    int32_t prio = 0, decided = 0, made = 0;
    // rec and cap are members passed by address, so what one call leaves in them is handed to the
    // next, and the destructor frees it once.
    return mipbbvar_select(env, lp->mipdata->search, lp, nullptr, ctype.c_str(), nullptr, 0.0, nullptr, &est, &prio,
                           &score, &decided, 0, 0, 1, &rec, &cap, &made);
  }
};

const char *kModels[] = {"fixnet6", "gesa2", "mod010", "qnet1"};

void BM_Select(benchmark::State &state) {
  Root r(kModels[state.range(0)]);
  const int rule = int(state.range(1));
  if (!r.ok) {
    state.SkipWithError("model not loaded");
    return;
  }
  int32_t cands = 0;
  for (auto _ : state) {
    // Collection sits inside the timed loop: the figure is collection plus selection, and each
    // selection starts from a freshly collected list.
    mipbbvar_collect(r.env, r.lp, r.w, r.ctype.c_str(), 0);
    cands = r.w->cands->nint;
    benchmark::DoNotOptimize(r.select(rule));
  }
  state.SetLabel(kModels[state.range(0)]);
  state.counters["cands"] = cands;
}
BENCHMARK(BM_Select)->ArgsProduct({{0, 1, 2, 3}, {1, 4}})->Unit(benchmark::kMicrosecond);

void BM_PenaltiesOfAll(benchmark::State &state) {
  Root r(kModels[state.range(0)]);
  if (!r.ok) {
    state.SkipWithError("model not loaded");
    return;
  }
  // Collected once, outside the loop, so only the penalty computation is timed.
  mipbbvar_collect(r.env, r.lp, r.w, r.ctype.c_str(), 0);
  MipBranchCands *c = r.w->cands;
  for (auto _ : state) mipbbvar_penalties(r.env, r.lp, c->nint, c->entry, c->value, c->dpen, 1e-5, c->upen);
  state.SetLabel(kModels[state.range(0)]);
  state.counters["cands"] = c->nint;
}
BENCHMARK(BM_PenaltiesOfAll)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Per call: the tableau row of a basic fractional integer column's basis
// position (up to 16 such rows, taken in turn).
void BM_TableauRow(benchmark::State &state) {
  Root r(kModels[state.range(0)]);
  if (!r.ok) {
    state.SkipWithError("model not loaded");
    return;
  }
  const int32_t m = r.lp->lpdata->rows, n = r.lp->lpdata->cols;
  const int32_t *head = solution_head(r.lp->solution);
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < m && rows.size() < 16; ++i) {
    const int32_t j = head[i];
    if (j < 0 || j >= n || r.ctype[size_t(j)] == 'C') continue;
    // Distance above the next lower integer, also for negative values: 3.25 gives 0.25 and -0.25
    // gives 0.75. Both ends need a test, since 2.999999 gives 0.999999 and counts as integral.
    const double f = r.w->x[j] - std::floor(r.w->x[j]);
    if (f > 1e-5 && f < 1 - 1e-5) rows.push_back(i);
  }
  // The loop indexes rows and takes a remainder by its size, so it must not be empty.
  if (rows.empty()) {
    state.SkipWithError("no fractional row");
    return;
  }
  TableauRow row;
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mipbbvar_tableaurow(r.env, r.lp, rows[k], &row));
    k = (k + 1) % rows.size();
  }
  state.SetLabel(kModels[state.range(0)]);
  // Size of the last row computed, not an average over the rows taken in turn.
  state.counters["entries"] = double(row.entries.size());
}
BENCHMARK(BM_TableauRow)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
