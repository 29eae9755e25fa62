// Problem objects: memory held by an empty problem and by a loaded model of
// 10^6 nonzeros, and the time to load and to clone such a model.
//   BM_EmptyProblem   creates and frees 1000 empty problems per iteration;
//                     counter bytes_per_problem is the heap held by one.
//   BM_LoadProblem    hands the arrays of a 100000 x 50000 model with 10^6
//                     nonzeros to the constructor (array preparation is not
//                     timed); counter bytes_held is the heap the problem holds.
//   BM_CloneProblem   clones that model through ZLVcloneprob.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kCols = 100000;
constexpr int32_t kRows = 50000;
constexpr int32_t kPerCol = 10;  // 10^6 nonzeros

size_t heap_in_use() { return mallinfo2().uordblks; }

struct Arrays {
  char *name;
  double *obj, *rhs, *val, *lb, *ub, *rng;
  char *sense;
  int64_t *beg;
  int32_t *cnt, *ind;
};

// Fills env-allocated arrays of the benchmark model: column j has entries
// in rows (j * 7 + k * 4999) mod m, k < 10; every tenth row is ranged.
Arrays make_arrays(ZLVENV *env) {
  Allocator *a = env->allocator;
  const int32_t ranged = kRows / 10;
  const int64_t nnz = int64_t{kCols} * kPerCol;
  Arrays r{};
  r.name = load_alloc<char>(a, 6);
  std::memcpy(r.name, "bench", 6);
  r.obj = load_alloc<double>(a, kCols + ranged);
  r.lb = load_alloc<double>(a, kCols + ranged);
  r.ub = load_alloc<double>(a, kCols + ranged);
  r.beg = load_alloc<int64_t>(a, kCols + ranged);
  r.cnt = load_alloc<int32_t>(a, kCols + ranged);
  r.ind = load_alloc<int32_t>(a, nnz + ranged);
  r.val = load_alloc<double>(a, nnz + ranged);
  r.rhs = load_alloc<double>(a, kRows);
  r.rng = load_alloc<double>(a, kRows);
  r.sense = load_alloc<char>(a, kRows);
  for (int32_t i = 0; i < kRows; ++i) {
    r.rhs[i] = 1.0 + i % 5;
    r.sense[i] = i % 10 == 0 ? 'R' : "LGE"[i % 3];
    r.rng[i] = i % 10 == 0 ? 2.0 : 0.0;
  }
  int64_t pos = 0;
  for (int32_t j = 0; j < kCols; ++j) {
    r.obj[j] = 1.0 + j % 7;
    r.lb[j] = 0.0;
    r.ub[j] = 100.0;
    r.beg[j] = pos;
    r.cnt[j] = kPerCol;
    for (int32_t k = 0; k < kPerCol; ++k) {
      r.ind[pos] = static_cast<int32_t>((int64_t{j} * 7 + int64_t{k} * 4999) % kRows);
      r.val[pos++] = 0.5 + (j + k) % 13;
    }
  }
  return r;
}

ZLVLP *load(ZLVENV *env, Arrays &r) {
  int status = 0;
  const int32_t ranged = kRows / 10;
  ZLVLP *lp = load_problem_from_arrays(env, &status, &r.name, kCols, kRows, 1, &r.obj, &r.rhs,
                                       &r.sense, &r.beg, &r.cnt, &r.ind, &r.val, &r.lb, &r.ub,
                                       &r.rng, nullptr, nullptr, kCols + ranged, kRows,
                                       int64_t{kCols} * kPerCol + ranged, nullptr);
  return status == 0 ? lp : nullptr;
}

void BM_EmptyProblem(benchmark::State &state) {
  Env e;
  std::vector<ZLVLP *> lps(1000);
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = heap_in_use();
    int status = 0;
    for (auto &lp : lps) lp = ZLVcreateprob(e.handle, &status, "p");
    bytes = static_cast<double>(heap_in_use() - before) / lps.size();
    for (auto &lp : lps) ZLVfreeprob(e.handle, &lp);
  }
  state.counters["bytes_per_problem"] = bytes;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lps.size()));
}
BENCHMARK(BM_EmptyProblem)->Unit(benchmark::kMillisecond);

void BM_LoadProblem(benchmark::State &state) {
  Env e;
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = heap_in_use();
    Arrays r = make_arrays(e.env);
    state.ResumeTiming();
    ZLVLP *lp = load(e.env, r);
    state.PauseTiming();
    if (lp == nullptr) {
      state.SkipWithError("load failed");
      break;
    }
    bytes = static_cast<double>(heap_in_use() - before);
    load_freeprob(e.env, &lp);
    state.ResumeTiming();
  }
  state.counters["bytes_held"] = bytes;
}
BENCHMARK(BM_LoadProblem)->Unit(benchmark::kMillisecond);

void BM_CloneProblem(benchmark::State &state) {
  Env e;
  Arrays r = make_arrays(e.env);
  ZLVLP *lp = load(e.env, r);
  if (lp == nullptr) {
    state.SkipWithError("load failed");
    return;
  }
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = heap_in_use();
    int status = 0;
    ZLVLP *copy = ZLVcloneprob(e.handle, lp, &status);
    state.PauseTiming();
    if (copy == nullptr) {
      state.SkipWithError("clone failed");
      break;
    }
    bytes = static_cast<double>(heap_in_use() - before);
    ZLVfreeprob(e.handle, &copy);
    state.ResumeTiming();
  }
  state.counters["bytes_per_clone"] = bytes;
  load_freeprob(e.env, &lp);
}
BENCHMARK(BM_CloneProblem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
