// Sensitivity ranging per netlib model beside the time of solving it:
// ZLVlpopt from scratch, then each ranging over all rows or columns of the
// solved model, objective ranging both by columns (one forward solve per
// nonbasic column) and by rows (one backward solve per basic column).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/sensit.h"

namespace {

// Runs one operation on one model per benchmark, both picked by arguments: the first indexes this
// array, the second is cast to Op. A guard object opens the environment, reads the model and
// releases both when the benchmark returns, early or not. The solve operation works on clones and
// leaves the model unsolved, whereas a ranging operation solves it once untimed and then repeats
// its query on that solution.
const char *const kModels[] = {"afiro", "scagr7", "boeing2", "bandm", "25fv47",
                               "ship04s", "czprob", "degen3", "pilot4"};

// The first and last enumerators bound the sweep in all_args(). A new operation needs its own case
// in BM_Sensit(), since the default branch there runs kRanges.
enum Op { kLpopt, kObjAuto, kObjByColumn, kObjByRow, kRhs, kBounds, kRanges };

struct Solved {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  int n = 0, m = 0;
  // Tells only that the file was read; despite the type's name, nothing has been solved after
  // construction.
  bool ok = false;
  explicit Solved(const char *model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, model);
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
    ok = ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0;
    n = ZLVgetnumcols(env, lp);
    m = ZLVgetnumrows(env, lp);
  }
  ~Solved() {
    // The problem goes first, because freeing it still needs the open environment.
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

void BM_Sensit(benchmark::State &state) {
  const char *model = kModels[state.range(0)];
  const Op op = Op(state.range(1));
  Solved s(model);
  if (!s.ok) {
    state.SkipWithError("model not read");
    return;
  }
  state.SetLabel(model);
  if (op == kLpopt) {
    for (auto _ : state) {
      state.PauseTiming();
      int st = 0;
      // Solving s.lp itself would leave a basis for the next iteration to start from; a clone of
      // the unsolved model makes each solve begin anew.
      ZLVLPptr q = ZLVcloneprob(s.env, s.lp, &st);
      state.ResumeTiming();
      benchmark::DoNotOptimize(ZLVlpopt(s.env, q));
      state.PauseTiming();
      ZLVfreeprob(s.env, &q);
      state.ResumeTiming();
    }
    return;
  }
  if (ZLVlpopt(s.env, s.lp) != 0 || ZLVgetstat(s.env, s.lp) != 1) {
    state.SkipWithError("not solved to optimality");
    return;
  }
  // Column queries fill n entries and row queries m, so the shared buffers take the larger: 50 for
  // n = 30 and m = 50.
  const size_t k = size_t(s.n > s.m ? s.n : s.m);
  std::vector<double> a(k), b(k), c(k), d(k);
  for (auto _ : state) {
    int r = 0;
    switch (op) {
      case kObjAuto: r = ZLVobjsa(s.env, s.lp, 0, s.n - 1, a.data(), b.data()); break;
      case kObjByColumn: r = sensit_objsa_bycolumn(s.env, s.lp, 0, s.n - 1, a.data(), b.data()); break;
      case kObjByRow: r = sensit_objsa_byrow(s.env, s.lp, 0, s.n - 1, a.data(), b.data()); break;
      case kRhs: r = ZLVrhssa(s.env, s.lp, 0, s.m - 1, a.data(), b.data()); break;
      case kBounds: r = ZLVboundsa(s.env, s.lp, 0, s.n - 1, a.data(), b.data(), c.data(), d.data()); break;
      default: r = ZLVErangesa(s.env, s.lp, 0, s.m - 1, a.data(), b.data(), c.data(), d.data()); break;
    }
    if (r != 0) {
      state.SkipWithError("ranging failed");
      return;
    }
    benchmark::DoNotOptimize(a.data());
  }
}

void all_args(benchmark::internal::Benchmark *b) {
  b->ArgNames({"model", "op"});
  // Nine models times seven operations give 63 benchmarks. The order in each pair must match
  // range(0) and range(1) in BM_Sensit().
  for (int64_t m = 0; m < int64_t(sizeof kModels / sizeof kModels[0]); ++m)
    for (int64_t op = kLpopt; op <= kRanges; ++op) b->Args({m, op});
}

}  // namespace

// op: 0 ZLVlpopt, 1 ZLVobjsa, 2 by columns, 3 by rows, 4 ZLVrhssa,
// 5 ZLVboundsa, 6 ZLVErangesa.
BENCHMARK(BM_Sensit)->Apply(all_args)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
