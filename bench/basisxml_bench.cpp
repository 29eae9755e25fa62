// Basis and XML solution files: writing and reading the XML solution of an
// LP with 10^6 columns, and the basis file of the largest netlib model.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// An environment with two empty problems: lp is the one solved and written, copy the one files are
// read into. The constructor loads and solves nothing; each benchmark does that. Both problems are
// freed before their environment.
struct Solved {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVLPptr copy = nullptr;
  Solved() {
    int s = 0;
    env = ZLVopenZELVO(&s);
    lp = ZLVcreateprob(env, &s, "big");
    copy = ZLVcreateprob(env, &s, "copy");
  }
  ~Solved() {
    ZLVfreeprob(env, &copy);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// min sum x_j, x_j in [0, 1], one row sum x_j >= n/2.
void wide_lp(ZLVENVptr env, ZLVLPptr lp, int n) {
  std::vector<double> obj(n, 1.0), lb(n, 0.0), ub(n, 1.0), val(n, 1.0);
  std::vector<int> ind(n);
  ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), nullptr, nullptr);
  for (int j = 0; j < n; ++j) ind[j] = j;
  const double rhs = n / 2.0;
  const char sense = 'G';
  const int beg = 0;
  std::vector<int> rowind(n);
  for (int j = 0; j < n; ++j) rowind[j] = j;
  // Adds no new columns, so the row refers to the n columns created above, which must come first.
  // With n = 1000000 the right-hand side is 500000, and that is also the optimal objective.
  ZLVaddrows(env, lp, 0, 1, n, &rhs, &sense, &beg, rowind.data(), val.data(), nullptr, nullptr);
}

// A file name prefix, not a directory: for process 123 the write benchmark uses
// /tmp/zlvbench_123_w.sol.
const std::string kDir = "/tmp/zlvbench_" + std::to_string(getpid());

void BM_XmlSolutionWrite(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Solved s;
  wide_lp(s.env, s.lp, n);
  // Solved before the loop, so that there is a solution to write and only the writing is timed.
  ZLVlpopt(s.env, s.lp);
  const std::string f = kDir + "_w.sol";
  for (auto _ : state) benchmark::DoNotOptimize(ZLVsolwrite(s.env, s.lp, f.c_str()));
  std::remove(f.c_str());
  // Counts two values per column, 2000000 per pass for n = 1000000; kIsRate divides the total by
  // the measured time.
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(n) * 2 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XmlSolutionWrite)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_XmlSolutionRead(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Solved s;
  wide_lp(s.env, s.lp, n);
  // The target has the same rows and columns as the solved problem but is never optimised itself.
  wide_lp(s.env, s.copy, n);
  ZLVlpopt(s.env, s.lp);
  const std::string f = kDir + "_r.sol";
  ZLVsolwrite(s.env, s.lp, f.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ZLVreadcopystartinfo(s.env, s.copy, f.c_str()));
  std::remove(f.c_str());
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(n) * 2 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XmlSolutionRead)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Joined by literal concatenation, so the macro must expand to a string literal.
const char *kLargest = ZELVO_SHARED_DATA "/netlib/pilot.mps.gz";

void BM_BasisWrite(benchmark::State &state) {
  Solved s;
  ZLVreadcopyprob(s.env, s.lp, kLargest, nullptr);
  ZLVlpopt(s.env, s.lp);
  const std::string f = kDir + ".bas";
  for (auto _ : state) benchmark::DoNotOptimize(ZLVmbasewrite(s.env, s.lp, f.c_str()));
  std::remove(f.c_str());
}
BENCHMARK(BM_BasisWrite)->Unit(benchmark::kMillisecond);

void BM_BasisRead(benchmark::State &state) {
  Solved s;
  ZLVreadcopyprob(s.env, s.lp, kLargest, nullptr);
  // The basis is read into a second load of the same model, so its rows and columns match those of
  // the file.
  ZLVreadcopyprob(s.env, s.copy, kLargest, nullptr);
  ZLVlpopt(s.env, s.lp);
  const std::string f = kDir + "_r.bas";
  ZLVmbasewrite(s.env, s.lp, f.c_str());
  // Every pass reads the same file into the same problem, so from the second pass on the target
  // has already been through a read.
  for (auto _ : state) benchmark::DoNotOptimize(ZLVreadcopybase(s.env, s.copy, f.c_str()));
  std::remove(f.c_str());
}
BENCHMARK(BM_BasisRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
