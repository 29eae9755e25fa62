// The multi-objective solve's overhead per level against direct solves of
// the same levels, on netlib LPs and MIPLIB 3 MIPs. Level 1 is the model's
// own objective (relative tolerance 1e-2), level 2 minimises the sum of the
// columns. The direct form solves level 1, adds the row c'x <= v + 1e-2|v|,
// sets the second objective and solves again; the one-level cases compare
// the multi-objective solve of the model's objective alone with a plain
// solve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "benchenv.h"

namespace {

constexpr double kRelTol = 1e-2;

const char *const kModels[] = {"netlib/afiro", "netlib/bandm", "netlib/25fv47",
                               "miplib3/p0033", "miplib3/lseu", "miplib3/p0201"};

struct Model {
  Env env{true};
  ZLVLPptr base = nullptr;
  bool mip = false;
  int ncols = 0;
  std::vector<double> cost, ones;  // the two levels' objectives
  std::vector<int> all;            // every column
  explicit Model(const std::string &rel) {
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/" + rel + ".mps.gz";
    int status = 0;
    base = ZLVcreateprob(env.handle, &status, "base");
    if (base == nullptr || ZLVreadcopyprob(env.handle, base, path.c_str(), nullptr) != 0) {
      if (base != nullptr) ZLVfreeprob(env.handle, &base);
      return;
    }
    mip = ZLVgetprobtype(env.handle, base) == 1;  // 1: mixed-integer linear
    ncols = ZLVgetnumcols(env.handle, base);
    cost.resize(static_cast<size_t>(ncols));
    if (ncols > 0) ZLVgetobj(env.handle, base, cost.data(), 0, ncols - 1);
    ones.assign(static_cast<size_t>(ncols), 1.0);
    all.resize(static_cast<size_t>(ncols));
    for (int j = 0; j < ncols; ++j) all[size_t(j)] = j;
  }
  ~Model() {
    if (base != nullptr) ZLVfreeprob(env.handle, &base);
  }
  ZLVLPptr clone() const {
    int status = 0;
    return ZLVcloneprob(env.handle, base, &status);
  }
  int solve(ZLVLPptr lp) const { return mip ? ZLVmipopt(env.handle, lp) : ZLVlpopt(env.handle, lp); }
};

// The second level's objective: every column with cost 1.
void set_levels(const Model &m, ZLVLPptr lp, int levels) {
  ZLVsetnumobjs(m.env.handle, lp, levels);
  ZLVmultiobjsetobj(m.env.handle, lp, 0, m.ncols, m.all.data(), m.cost.data(), 0, 1, 2, 0,
                    levels > 1 ? kRelTol : 0, nullptr);
  if (levels > 1)
    ZLVmultiobjsetobj(m.env.handle, lp, 1, m.ncols, m.all.data(), m.ones.data(), 0, 1, 1, 0, 0,
                      nullptr);
}

void BM_Direct(benchmark::State &state, int levels) {
  Model m(kModels[state.range(0)]);
  if (m.base == nullptr) return state.SkipWithError("model not readable");
  state.SetLabel(kModels[state.range(0)]);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = m.clone();
    state.ResumeTiming();
    if (m.solve(lp) != 0) state.SkipWithError("solve failed");
    if (levels > 1) {
      double v = 0;
      ZLVgetobjval(m.env.handle, lp, &v);
      const double rhs = v + kRelTol * std::fabs(v);
      const ZLVNNZ beg = 0;
      ZLVaddrows(m.env.handle, lp, 0, 1, m.ncols, &rhs, "L", &beg, m.all.data(), m.cost.data(),
                 nullptr, nullptr);
      ZLVchgobj(m.env.handle, lp, m.ncols, m.all.data(), m.ones.data());
      if (m.solve(lp) != 0) state.SkipWithError("second solve failed");
    }
    state.PauseTiming();
    ZLVfreeprob(m.env.handle, &lp);
    state.ResumeTiming();
  }
}

void BM_MultiObj(benchmark::State &state, int levels) {
  Model m(kModels[state.range(0)]);
  if (m.base == nullptr) return state.SkipWithError("model not readable");
  state.SetLabel(kModels[state.range(0)]);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = m.clone();
    set_levels(m, lp, levels);
    state.ResumeTiming();
    if (ZLVmultiobjopt(m.env.handle, lp, nullptr) != 0 || ZLVgetstat(m.env.handle, lp) != 301)
      state.SkipWithError("multi-objective solve failed");
    state.PauseTiming();
    ZLVfreeprob(m.env.handle, &lp);
    state.ResumeTiming();
  }
}

void models(benchmark::internal::Benchmark *b) {
  for (int i = 0; i < int(sizeof(kModels) / sizeof(kModels[0])); ++i) b->Arg(i);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Direct, one_level, 1)->Apply(models);
BENCHMARK_CAPTURE(BM_MultiObj, one_level, 1)->Apply(models);
BENCHMARK_CAPTURE(BM_Direct, two_levels, 2)->Apply(models);
BENCHMARK_CAPTURE(BM_MultiObj, two_levels, 2)->Apply(models);

}  // namespace

BENCHMARK_MAIN();
