// The annotation file: writing and reading 10^6 annotated column values
// (one double annotation set on every column of a problem with 10^6
// columns), with the file size as a counter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

constexpr int kCols = 1000000;

// One problem shared by both benchmarks. The destructor deletes the annotation file, then frees
// the problem before closing the environment it belongs to.
struct Fixture {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string path;
  Fixture() {
    int status = 0;
    env = ZLVopenZELVO(&status);
    lp = ZLVcreateprob(env, &status, "annot");
    ZLVnewcols(env, lp, kCols, nullptr, nullptr, nullptr, nullptr, nullptr);
    ZLVnewdblannotation(env, lp, "weight", 0.0);
    std::vector<int> ind(kCols);
    std::vector<double> val(kCols);
    for (int j = 0; j < kCols; ++j) {
      ind[size_t(j)] = j;
      // Values run from 1.0 in column 0 down to 1e-6 in the last, so none equals the 0.0 default
      // given above.
      val[size_t(j)] = 1.0 / (j + 1);
    }
    ZLVsetdblannotations(env, lp, 0, 1, kCols, ind.data(), val.data());
    // The process id keeps two concurrent runs from writing to the same file.
    path = "/tmp/zelvo_annot_bench_" + std::to_string(::getpid()) + ".xml";
  }
  ~Fixture() {
    std::remove(path.c_str());
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// The static is built on the first call, ahead of any timed loop, and destroyed at program exit.
Fixture &fixture() {
  static Fixture f;
  return f;
}

void BM_WriteAnnotations(benchmark::State &state) {
  Fixture &f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(ZLVwriteannotations(f.env, f.lp, f.path.c_str()));
  state.SetItemsProcessed(state.iterations() * kCols);
}
BENCHMARK(BM_WriteAnnotations)->Unit(benchmark::kMillisecond);

void BM_ReadAnnotations(benchmark::State &state) {
  Fixture &f = fixture();
  // Written untimed here so that the read also works when a filter leaves out the write benchmark.
  ZLVwriteannotations(f.env, f.lp, f.path.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ZLVreadcopyannotations(f.env, f.lp, f.path.c_str()));
  state.SetItemsProcessed(state.iterations() * kCols);
}
BENCHMARK(BM_ReadAnnotations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
