// 10^6 single-coefficient changes through ZLVchgcoef on a model of 2000
// rows and 2000 columns with 5 entries per column: replacing existing
// entries in place, and creating new entries that wait in the change cache
// until one synchronisation merges them; and one coefficient list over
// columns still pending in the change cache.
#include <benchmark/benchmark.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/cache.h"

namespace {

constexpr int kN = 2000;
constexpr int kPerCol = 5;
constexpr int kChanges = 1000000;

// Column j holds rows j, j+1, ..., j+4 (mod n).
ZLVLPptr make_model(ZLVENVptr env) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "bench");
  std::vector<double> obj(kN, 1.0), lb(kN, 0.0), ub(kN, 1e20), rhs(kN, 1.0), val;
  std::vector<char> sense(kN, 'L');
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  for (int j = 0; j < kN; ++j) {
    beg.push_back(static_cast<ZLVNNZ>(ind.size()));
    cnt.push_back(kPerCol);
    for (int t = 0; t < kPerCol; ++t) {
      ind.push_back((j + t) % kN);
      val.push_back(1.0 + t);
    }
  }
  ZLVcopylp(env, lp, kN, kN, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  return lp;
}

void BM_ChgcoefExisting(benchmark::State &state) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = make_model(env);
  for (auto _ : state) {
    for (int k = 0; k < kChanges; ++k) {
      int j = k % kN;
      int i = (j + k % kPerCol) % kN;
      ZLVchgcoef(env, lp, i, j, 0.5 + (k & 7));
    }
  }
  state.SetItemsProcessed(state.iterations() * kChanges);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_ChgcoefExisting)->Unit(benchmark::kMillisecond);

void BM_ChgcoefNewThenSync(benchmark::State &state) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = make_model(env);
    state.ResumeTiming();
    // 500 new entries per column, in rows beyond the existing band.
    for (int k = 0; k < kChanges; ++k) {
      int j = k % kN;
      int i = (j + kPerCol + k / kN) % kN;
      ZLVchgcoef(env, lp, i, j, 1.0);
    }
    cache_sync_lp(api_inner_env(env), lp);
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChanges);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_ChgcoefNewThenSync)->Unit(benchmark::kMillisecond);

// One ZLVchgcoeflist of 10^5 entries, one of them on an existing entry and
// the rest on 2000 columns still pending in the change cache (50 rows each).
void BM_ChgcoeflistPendingColumns(benchmark::State &state) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  constexpr int kList = 100000;
  std::vector<int> rows, cols;
  std::vector<double> vals;
  rows.push_back(0), cols.push_back(0), vals.push_back(3.0);
  for (int k = 1; k < kList; ++k) {
    rows.push_back((k / kN) % kN);
    cols.push_back(kN + k % kN);
    vals.push_back(1.0);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = make_model(env);
    cache_newcols(api_inner_env(env), lp, kN, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
    ZLVchgcoeflist(env, lp, kList, rows.data(), cols.data(), vals.data());
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kList);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_ChgcoeflistPendingColumns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
