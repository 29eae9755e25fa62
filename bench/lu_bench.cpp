// Factorisation time and fill (entries of L + U over entries of B) on
// generated sparse bases and on crash bases of the largest netlib models,
// and the cost of one Forrest-Tomlin column replacement against a
// refactorisation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

namespace {

// Basis shaped like a simplex basis: a share of unit (slack) columns, and
// structural columns with a dominant entry and `per_col` further entries
// in rows near it in a hidden order (bounded coupling keeps the fill
// realistic).
struct Basis {
  int32_t m;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  FactorColumns view{};
};

Basis make_basis(int32_t m, int32_t per_col, uint64_t seed) {
  Basis b;
  b.m = m;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::uniform_int_distribution<int32_t> near(-30, 30);
  std::vector<int32_t> perm(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) perm[size_t(i)] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  std::vector<int32_t> mark(static_cast<size_t>(m), -1);
  for (int32_t j = 0; j < m; ++j) {
    b.begin.push_back(int64_t(b.row.size()));
    auto add = [&](int32_t i, double v) {
      if (mark[size_t(i)] == j) return;
      mark[size_t(i)] = j;
      b.row.push_back(i);
      b.value.push_back(v);
    };
    add(perm[size_t(j)], 2.0 + val(gen));
    if (coin(gen) < 0.6) {
      for (int32_t e = 0; e < per_col; ++e) {
        int32_t k = j + near(gen);
        k = ((k % m) + m) % m;
        add(perm[size_t(k)], val(gen));
      }
    }
    b.end.push_back(int64_t(b.row.size()));
  }
  b.view = {m, m, b.begin.data(), b.end.data(), b.row.data(), b.value.data()};
  return b;
}

void BM_Factorize(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  Basis b = make_basis(m, int32_t(state.range(1)), 7);
  LuFactorT<double, int32_t> *f = nullptr;
  lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1);
  std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
  int st = 0;
  for (auto _ : state) {
    FactorKernelArgs args;
    args.markowitz = 0.1;  // the generated bases grow too much under 0.01
    args.row_done = rd.data();
    args.pos_done = pd.data();
    st = factor_kernel_a<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) state.SkipWithError(st == ZLV_FACTOR_SINGULAR ? "singular" : st == ZLV_FACTOR_POOR ? "poor" : "failed");
  double lu = double(f->l_total) + double(f->col_file_fill) + m;
  state.counters["fill"] = lu / double(b.row.size());
  state.counters["nnzB"] = double(b.row.size());
  lu_record_free(nullptr, &f);
}
BENCHMARK(BM_Factorize)->Args({1000, 3})->Args({10000, 3})->Args({10000, 6})->Args({100000, 3})
    ->Unit(benchmark::kMillisecond);

// One replacement per iteration; the spike is the entering column carried
// through L and the pivot scales (its pattern drives the cost).
void BM_UpdateStep(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  Basis b = make_basis(m, 3, 11);
  LuFactorT<double, int32_t> *f = nullptr;
  lu_record_create<double, int32_t>(nullptr, &f, m, 1000000, 0);
  std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
  FactorKernelArgs args;
  args.markowitz = 0.1;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  if (factor_kernel_a<double, int32_t>(nullptr, f, &b.view, &args, nullptr) != 0) {
    state.SkipWithError("factorisation failed");
    return;
  }
  std::mt19937_64 gen(5);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  std::vector<double> x(static_cast<size_t>(m));
  int64_t hint = m;
  double factor = 3.0;
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(x.begin(), x.end(), 0.0);
    for (int e = 0; e < 3; ++e) x[size_t(pick(gen))] = 1.0;
    for (int32_t s = 0; s < m; ++s) {
      double xr = x[size_t(f->row_of_slot[s])];
      if (xr == 0) continue;
      for (int32_t q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q) x[size_t(f->l_index[q])] += xr * f->l_value[q];
    }
    f->spike.count = 0;
    for (int32_t s = 0; s < m; ++s) {
      double v = x[size_t(f->row_of_slot[s])] * f->pivot_scale[s];
      if (v != 0) {
        f->spike.indices[f->spike.count] = s;
        f->spike.values[f->spike.count] = v;
        f->spike.count += 1;
      }
    }
    int32_t r = pick(gen);
    state.ResumeTiming();
    int st = ftsolve_replace_column<double, int32_t>(nullptr, f, r, &hint, &factor, 1.0);
    benchmark::DoNotOptimize(st);
    ++steps;
  }
  state.counters["updates"] = double(steps);
  // One refactorisation of the same basis, for the ratio of its cost to
  // the mean cost of an update.
  auto t0 = std::chrono::steady_clock::now();
  (void)factor_kernel_a<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
  double refactor_us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  state.counters["refactor_us"] = refactor_us;
  lu_record_free(nullptr, &f);
}
BENCHMARK(BM_UpdateStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Crash basis of a netlib model: structural columns in order take an
// uncovered row of their largest entry (at least 0.5 in magnitude), the
// other rows keep their slack, range or artificial column. The first
// factorisation repairs a singular crash; the timed ones refactorise the
// repaired header.
const char *const kNetlib[] = {"25fv47", "czprob", "pilot4", "perold", "ganges", "degen3", "nesm"};

void BM_NetlibFactorize(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = env != nullptr ? ZLVcreateprob(env, &st, name.c_str()) : nullptr;
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + name + ".mps.gz";
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0 ||
      load_build_range_columns(env, lp) != 0 || load_build_slack_list(env, lp) != 0 ||
      load_set_solution(env, lp, 2) != 0) {
    state.SkipWithError("model not loaded");
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return;
  }
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  int32_t *head = solution_head(lp->solution);
  std::vector<int32_t> by_row(static_cast<size_t>(m), -1);
  for (int32_t j = 0; j < d->cols; ++j) {
    int32_t best = -1;
    double bv = 0.5;
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
      if (by_row[size_t(d->matind[q])] < 0 && std::fabs(d->matval[q]) >= bv) {
        bv = std::fabs(d->matval[q]);
        best = d->matind[q];
      }
    if (best >= 0) by_row[size_t(best)] = j;
  }
  for (int32_t r = 0; r < m; ++r) {
    int32_t h = by_row[size_t(r)];
    for (int32_t v = d->cols; v < d->wcols && h < 0; ++v)
      if (d->matcnt[v] > 0 && d->matind[d->matbeg[v]] == r) h = v;
    if (h < 0) h = simputil_find_or_add_artificial(env, lp, r, nullptr);
    head[r] = h;
  }
  double u = 0.01;
  st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
  for (auto _ : state) {
    st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) {
    state.SkipWithError("factorisation failed");
  } else {
    const LuFactor *f = lp->factor;
    state.counters["m"] = double(m);
    state.counters["fill"] = double(f->factor_size) / double(std::max<int64_t>(f->entered_nnz, 1));
    state.counters["nnzB"] = double(f->entered_nnz);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_NetlibFactorize)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
