// The LDL' factor of one augmented (KKT) system refactored 100 times with a
// changing barrier diagonal, as the augmented-system barrier does once per
// iteration: heap in use after the 1st, 5th and 100th factorisation and
// its peak (mallinfo2), which must stay flat after the first few, and the
// time of one factorisation. Argument: the QP model of the shared set
// (index into the list below).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/model/load.h"

namespace {

const char *const kModels[] = {"cvxqp3_s", "aug3dqp", "qship04l", "stadat2"};

double heap_in_use() { return double(mallinfo2().uordblks); }

void BM_KktRefactorMemory(benchmark::State &state) {
  const std::string name = kModels[state.range(0)];
  state.SetLabel(name);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "kkt");
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/qp/" + name + ".qps.gz";
  if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not read");
    return;
  }
  load_prepare_for_change(env, lp);
  if (lp->lpdata->matend == nullptr) load_build_column_ends(env, lp);
  const int32_t n = lp->lpdata->wcols, m = lp->lpdata->rows;
  NbdIterate it;
  NbdWork w;
  QLdlFactor *f = nullptr;
  st = nbd_work_new(env, &it, &w, m, n);
  if (st == 0) st = nbd_factor_new(env, &f, n + m);
  if (st == 0) st = nbd_row_copy(env, lp, &w);
  if (st == 0) st = nbsymb_aug_order(env, lp, &w, f, 1);
  if (st == 0) st = nbsymb_analyse(env, lp, &w, f, 1, 0, 'b');
  if (st != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  double after1 = 0, after5 = 0, after100 = 0, peak = 0;
  const double base = heap_in_use();
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) {
      // A diagonal that changes like the barrier's: columns negative,
      // rows positive, spread growing with the iteration.
      const double spread = std::pow(10.0, 0.08 * k);
      for (int32_t j = 0; j < n; ++j) w.diag[j] = -(1.0 + (j % 7) * spread);
      for (int32_t i = 0; i < m; ++i) w.diag[n + i] = 1e-8 * (1 + (i % 5)) / spread;
      st = nbd_factor(env, lp, &w, f, 1, 'b');
      if (st != 0) {
        state.SkipWithError("factorisation failed");
        break;
      }
      const double h = heap_in_use() - base;
      peak = std::max(peak, h);
      if (k == 0) after1 = h;
      if (k == 4) after5 = h;
      if (k == 99) after100 = h;
    }
  }
  state.counters["heap_after_1_MB"] = after1 / 1e6;
  state.counters["heap_after_5_MB"] = after5 / 1e6;
  state.counters["heap_after_100_MB"] = after100 / 1e6;
  state.counters["heap_peak_MB"] = peak / 1e6;
  state.counters["factor_nnz"] = f->factor_nnz;
  state.counters["factorisations"] = benchmark::Counter(100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  nbd_free_augdata(env, &f);
  nbd_work_free(env, &it, &w);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_KktRefactorMemory)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
