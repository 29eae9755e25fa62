// The parallel-line scan on generated matrices: 10^6 rows of four entries
// (rows scanned) and 10^6 columns of three entries (columns scanned). A
// tenth of the lines are scaled copies of others; the rest share patterns
// in long runs with differing coefficients, so the value hash and the chain
// walk are exercised. Reports time per scan, lines per second and ticks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Problem() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    lp = ZLVcreateprob(env, &st, "scan");
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *inner() const { return env->inner != nullptr ? env->inner : env; }
};

// m rows over n columns, `per` entries per row; row r < m/10 copies row
// m/10 + r scaled by 2; the others draw their columns from a small pool of
// patterns with random coefficients.
void load_rows(Problem &p, int m, int n, int per, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coef(1.0, 9.0);
  std::vector<std::vector<int>> cols(static_cast<size_t>(m));
  std::vector<std::vector<double>> vals(static_cast<size_t>(m));
  const int copies = m / 10, patterns = m / 50;
  for (int r = copies; r < m; ++r) {
    const int pat = int(rng() % unsigned(patterns));
    for (int k = 0; k < per; ++k) {
      cols[static_cast<size_t>(r)].push_back(int((int64_t(pat) * 7919 + int64_t(k) * 104729) % n));
      vals[static_cast<size_t>(r)].push_back(coef(rng));
    }
  }
  for (int r = 0; r < copies; ++r) {
    cols[static_cast<size_t>(r)] = cols[static_cast<size_t>(copies + r)];
    for (double v : vals[static_cast<size_t>(copies + r)]) vals[static_cast<size_t>(r)].push_back(2 * v);
  }
  std::vector<std::vector<std::pair<int, double>>> by_col(static_cast<size_t>(n));
  for (int r = 0; r < m; ++r)
    for (size_t k = 0; k < cols[static_cast<size_t>(r)].size(); ++k)
      by_col[static_cast<size_t>(cols[static_cast<size_t>(r)][k])].push_back({r, vals[static_cast<size_t>(r)][k]});
  std::vector<ZLVNNZ> beg(static_cast<size_t>(n));
  std::vector<int> cnt(static_cast<size_t>(n)), ind;
  std::vector<double> val, obj(static_cast<size_t>(n), 1.0), lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), 10.0);
  for (int j = 0; j < n; ++j) {
    beg[static_cast<size_t>(j)] = ZLVNNZ(ind.size());
    int last = -1;
    for (auto &e : by_col[static_cast<size_t>(j)]) {
      if (e.first == last) continue;  // a pattern may name a column twice
      ind.push_back(e.first);
      val.push_back(e.second);
      last = e.first;
    }
    cnt[static_cast<size_t>(j)] = int(ind.size() - static_cast<size_t>(beg[static_cast<size_t>(j)]));
  }
  std::vector<double> rhs(static_cast<size_t>(m), 100.0);
  std::vector<char> sense(static_cast<size_t>(m), 'L');
  ind.push_back(0);
  val.push_back(0);
  ZLVcopylp(p.env, p.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

// Times one scan per iteration on a fresh presolve state of p's problem:
// lines per second, ticks and the lines the scan removed.
void time_scan(benchmark::State &state, Problem &p, int lines, bool rows) {
  uint64_t ticks = 0;
  int64_t removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    preutil_create_presolve(p.inner(), p.lp, nullptr, 2, 0, 0);
    PresolveState *ps = p.lp->presolve;
    preutil_row_activities(ps, detmt_env_clock(p.inner()));
    const int32_t before = rows ? ps->rows_removed : ps->cols_removed;
    const uint64_t t0 = detmt_env_clock(p.inner())->count;
    state.ResumeTiming();
    if (rows)
      presolve_duplicate_rows(p.inner(), p.lp);
    else
      presolve_duplicate_columns(p.inner(), p.lp);
    state.PauseTiming();
    ticks = detmt_env_clock(p.inner())->count - t0;
    removed = (rows ? ps->rows_removed : ps->cols_removed) - before;
    preutil_free_presolve(p.inner(), p.lp);
    state.ResumeTiming();
  }
  state.counters["lines/s"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ticks"] = double(ticks) / double(kDetCountsPerTick);
  state.counters[rows ? "rows_removed" : "cols_removed"] = double(removed);
}

void BM_ParallelRows(benchmark::State &state) {
  const int m = int(state.range(0));
  Problem p;
  load_rows(p, m, m / 4, 4, 1);
  time_scan(state, p, m, true);
}
BENCHMARK(BM_ParallelRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ParallelColumns(benchmark::State &state) {
  // The transpose of the row model: columns of four entries.
  const int n = int(state.range(0));
  Problem p;
  load_rows(p, n, n / 4, 4, 2);
  // Swap roles by transposing through a second load: the rows above
  // become columns.
  {
    LpData *d = p.lp->lpdata;
    const int m = d->rows, c = d->cols;
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(m));
    for (int j = 0; j < c; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
        rows[static_cast<size_t>(d->matind[k])].push_back({j, d->matval[k]});
    std::vector<ZLVNNZ> beg(static_cast<size_t>(m));
    std::vector<int> cnt(static_cast<size_t>(m)), ind;
    std::vector<double> val, obj(static_cast<size_t>(m), 1.0), lb(static_cast<size_t>(m), 0.0), ub(static_cast<size_t>(m), 10.0);
    for (int r = 0; r < m; ++r) {
      beg[static_cast<size_t>(r)] = ZLVNNZ(ind.size());
      for (auto &e : rows[static_cast<size_t>(r)]) {
        ind.push_back(e.first);
        val.push_back(e.second);
      }
      cnt[static_cast<size_t>(r)] = int(ind.size() - static_cast<size_t>(beg[static_cast<size_t>(r)]));
    }
    std::vector<double> rhs(static_cast<size_t>(c), 100.0);
    std::vector<char> sense(static_cast<size_t>(c), 'L');
    ind.push_back(0);
    val.push_back(0);
    ZLVcopylp(p.env, p.lp, m, c, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
              cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  }
  time_scan(state, p, n, false);
}
BENCHMARK(BM_ParallelColumns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
