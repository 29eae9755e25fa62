// Conflict refinement of models cut off by a bound on the objective (the
// row "objective <= optimum - max(1, 1e-3 |optimum|)"): wall time per
// refinement and, as counters, the refinement passes (tests) and the
// conflict's rows and columns, for the LP-based road (automatic mode on an
// LP) against full solves (mode 6), and for MIPLIB 3 models in the
// automatic mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// Returns the value on the first line that starts with the model's name, or 0 when the file or the
// model is not found. A line whose second word is not a number, such as a heading, fails the
// extraction and is passed over.
double known_optimum(const std::string &folder, const std::string &model) {
  std::ifstream in(std::string(ZELVO_SHARED_DATA) + "/" + folder + "/optimal.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    double v = 0;
    if (s >> name >> v && name == model) return v;
  }
  return 0;
}

// A fresh copy of the cut-off model; null when it cannot be read.
ZLVLPptr cut_model(ZLVENVptr env, const std::string &folder, const std::string &model) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/" + folder + "/" + model + ".mps.gz";
  if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) {
    ZLVfreeprob(env, &lp);
    return nullptr;
  }
  const double opt = known_optimum(folder, model);
  const int n = ZLVgetnumcols(env, lp);
  std::vector<double> obj(static_cast<size_t>(n));
  // The column range includes its last index, hence n - 1.
  ZLVgetobj(env, lp, obj.data(), 0, n - 1);
  double offset = 0;
  ZLVgetobjoffset(env, lp, &offset);
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j)
    if (obj[size_t(j)] != 0) ind.push_back(j), val.push_back(obj[size_t(j)]);
  // The row holds only the linear terms, so the objective's constant moves to the right-hand side.
  // An optimum of 500 with offset 5 gives 500 - 1 - 5 = 494; an optimum of 20,000 gives 20,000 -
  // 20 - 5 = 19,975.
  const double rhs = opt - std::max(1.0, 1e-3 * std::fabs(opt)) - offset;
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  ZLVaddrows(env, lp, 0, 1, int(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(), nullptr,
             nullptr);
  return lp;
}

// Reading the model and adding the cut are untimed, and each iteration refines a fresh copy. The
// counters keep the values of the last iteration.
void refine(benchmark::State &state, const char *folder, const char *model, int mode) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_CONFLICTDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_CONFLICTALG, mode);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 300);
  double passes = 0, rows = 0, cols = 0, stat = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = cut_model(env, folder, model);
    state.ResumeTiming();
    // SkipWithError does not leave the loop by itself, so the break is needed to keep the null
    // problem away from the calls below.
    if (lp == nullptr) {
      state.SkipWithError("model not read");
      break;
    }
    int nr = 0, nc = 0;
    ZLVrefineconflict(env, lp, &nr, &nc);
    state.PauseTiming();
    // The results belong to the problem and must be read before it is freed.
    passes = double(ZLVgetconflictnumpasses(env, lp));
    rows = nr, cols = nc, stat = ZLVgetstat(env, lp);
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["tests"] = passes;
  state.counters["rows"] = rows;
  state.counters["cols"] = cols;
  state.counters["status"] = stat;
  ZLVcloseZELVO(&env);
}

void register_all() {
  // Both roads are registered in turn for each model, so their results stand next to each other in
  // the report.
  for (const char *m : {"afiro", "sc50a", "blend", "adlittle", "sc105", "share2b", "stocfor1",
                        "scagr7", "israel", "bandm"}) {
    // The lambda runs long after this loop has ended. It copies the pointer m, which stays valid
    // because it points to a string literal.
    benchmark::RegisterBenchmark((std::string("netlib/lp-based/") + m).c_str(),
                                 [m](benchmark::State &s) { refine(s, "netlib", m, 0); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("netlib/mode6/") + m).c_str(),
                                 [m](benchmark::State &s) { refine(s, "netlib", m, 6); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (const char *m : {"p0033", "lseu", "mod008", "p0201", "stein27"})
    benchmark::RegisterBenchmark((std::string("miplib3/auto/") + m).c_str(),
                                 [m](benchmark::State &s) { refine(s, "miplib3", m, 0); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

// The benchmarks are registered at run time, which has to happen before RunSpecifiedBenchmarks, so
// main is written out here instead of using BENCHMARK_MAIN.
int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
