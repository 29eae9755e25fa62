// The LDL' factor of the augmented (KKT) system of QP models of the shared
// set, as the augmented-system barrier builds it.
//
// BM_KktRefactorMemory/<model>/<mode>: the system refactored 100 times with
// a changing barrier diagonal, as the barrier does once per iteration: heap
// in use after the 1st, 5th and 100th factorisation and its peak
// (mallinfo2), the last factorisation after which the heap grew, and in
// mode 1 the indefinite solver's work pools, all of which must stay flat
// after the first few; the time of one factorisation.
// Mode 0 is the built-in LDL', mode 1 the indefinite solver.
//
// BM_KktFactorThreads/<model>/<threads>: one numeric factorisation by the
// indefinite solver with a team of 1, 2, 4 or 8 threads, the team opened
// once for all the factorisations (the largest KKT systems of the set;
// threads 0 is the built-in LDL' for reference).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/par.h"

namespace {

const char *const kMemoryModels[] = {"cvxqp3_s", "aug3dqp", "qship04l", "stadat2"};
const char *const kLargeModels[] = {"stadat2", "aug3dqp", "yao", "qsctap3", "primal4"};

double heap_in_use() { return double(mallinfo2().uordblks); }

int64_t pool_doubles(const IndefSpMat *sp) {
  int64_t total = 0;
  if (sp == nullptr) return 0;
  for (int32_t t = 0; t < sp->nthreads; ++t)
    for (const WorkPool *b = sp->pools[t]; b != nullptr; b = b->prev) total += b->capacity;
  return total;
}

// One model's augmented system with its symbolic analysis (with Q) done.
struct KktSystem {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  NbdIterate it{};
  NbdWork w{};
  QLdlFactor *f = nullptr;
  int32_t n = 0, m = 0;
  bool work_made = false;
  int status = 0;

  KktSystem(const std::string &name, int mode, int threads) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, threads > 0 ? threads : 1);
    lp = ZLVcreateprob(env, &st, "kkt");
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/qp/" + name + ".qps.gz";
    status = ZLVreadcopyprob(env, lp, path.c_str(), nullptr);
    if (status != 0) return;
    load_prepare_for_change(env, lp);
    if (lp->lpdata->matend == nullptr) load_build_column_ends(env, lp);
    n = lp->lpdata->wcols;
    m = lp->lpdata->rows;
    status = nbd_work_new(env, &it, &w, m, n);
    if (status != 0) return;
    work_made = true;
    status = nbd_factor_new(env, &f, n + m);
    if (status != 0) return;
    f->mode = mode;
    if (status == 0) status = nbd_row_copy(env, lp, &w);
    if (status == 0) status = nbsymb_aug_order(env, lp, &w, f, 1);
    if (status == 0) status = nbsymb_analyse(env, lp, &w, f, 1, 0, 'b');
    if (status == 0 && mode == 1) status = nbd_augsetup(env, lp, &w, f, 1);
  }
  ~KktSystem() {
    if (f != nullptr) nbd_free_augdata(env, &f);
    if (work_made) nbd_work_free(env, &it, &w);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    if (env != nullptr) ZLVcloseZELVO(&env);
  }
  // A diagonal that changes like the barrier's: columns negative, rows
  // positive, spread growing with the iteration k.
  void set_diagonal(int k) {
    const double spread = std::pow(10.0, 0.08 * k);
    for (int32_t j = 0; j < n; ++j) w.diag[j] = -(1.0 + (j % 7) * spread);
    for (int32_t i = 0; i < m; ++i) w.diag[n + i] = 1e-8 * (1 + (i % 5)) / spread;
  }
  // The numeric factorisation on one thread.
  int factor() { return nbd_factor(env, lp, &w, f, 1, 'b'); }
};

// Runs the benchmark's loop of factorisations inside one team of the given
// size (as inside an optimiser call, where the team exists for the whole
// solve), or on the calling thread alone.
struct TeamLoop {
  KktSystem *k;
  benchmark::State *state;
  int status = 0;
  void run() {
    for (auto _ : *state) {
      status = nbd_factor(k->env, k->lp, &k->w, k->f, 1, 'b');
      if (status != 0) break;
    }
  }
};

int factor_loop(KktSystem &k, benchmark::State &state, int threads) {
  TeamLoop loop{&k, &state};
  if (threads <= 1) {
    loop.run();
    return loop.status;
  }
  auto body = [](ZLVENV *, ParallelCall *run) {
    TeamLoop *l = static_cast<TeamLoop *>(run->args);
    l->run();
    return l->status;
  };
  ParallelCall call{nullptr, 0, &loop};
  const int st = par_run_parallel(k.env, &call, body, threads, 1);
  return st != 0 ? st : loop.status;
}

void BM_KktRefactorMemory(benchmark::State &state) {
  const std::string name = kMemoryModels[state.range(0)];
  const int mode = int(state.range(1));
  state.SetLabel(name + (mode == 1 ? "/solver" : "/builtin"));
  const double base = heap_in_use();
  KktSystem k(name, mode, 1);
  if (k.status != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  double after1 = 0, after5 = 0, after100 = 0, peak = 0;
  double pool1 = 0, pool5 = 0, pool100 = 0;
  int last_growth = 0;  // the last factorisation after which the heap grew
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      k.set_diagonal(i);
      if (k.factor() != 0) {
        state.SkipWithError("factorisation failed");
        break;
      }
      const double h = heap_in_use() - base;
      const double p = double(pool_doubles(k.f->solver));
      if (h > peak) last_growth = i + 1;
      peak = std::max(peak, h);
      if (i == 0) after1 = h, pool1 = p;
      if (i == 4) after5 = h, pool5 = p;
      if (i == 99) after100 = h, pool100 = p;
    }
  }
  state.counters["heap_after_1_MB"] = after1 / 1e6;
  state.counters["heap_after_5_MB"] = after5 / 1e6;
  state.counters["heap_after_100_MB"] = after100 / 1e6;
  state.counters["heap_peak_MB"] = peak / 1e6;
  state.counters["last_growth_at"] = last_growth;
  if (mode == 1) {
    state.counters["pool_after_1"] = pool1;
    state.counters["pool_after_5"] = pool5;
    state.counters["pool_after_100"] = pool100;
  } else {
    state.counters["factor_nnz"] = double(k.f->factor_nnz);
  }
  state.counters["factorisations"] =
      benchmark::Counter(100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KktRefactorMemory)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_KktFactorThreads(benchmark::State &state) {
  const std::string name = kLargeModels[state.range(0)];
  const int threads = int(state.range(1));
  state.SetLabel(name);
  KktSystem k(name, threads == 0 ? 0 : 1, threads);
  if (k.status != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  k.set_diagonal(10);
  if (factor_loop(k, state, threads) != 0) state.SkipWithError("factorisation failed");
  state.counters["order"] = double(k.n + k.m);
  if (threads > 0) {
    const IndefSpMat *sp = k.f->solver;
    int64_t lnz = 0;
    for (int32_t j = 0; j < sp->nsuper; ++j) lnz += int64_t(sp->sn_ld[j]) * sp->sn_npiv[j];
    state.counters["front_doubles"] = double(lnz);
    state.counters["solver_threads"] = sp->nthreads;
  } else {
    state.counters["factor_nnz"] = double(k.f->factor_nnz);
  }
}
BENCHMARK(BM_KktFactorThreads)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
