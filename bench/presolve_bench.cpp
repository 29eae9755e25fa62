// Basic presolve on the largest netlib models and on a generated chain of
// 10^6 rows x_{k+1} <= x_k + 1 whose bounds become finite one row per
// round: time, propagate operations per second and ticks per call. The
// aggregator on a generated model with 10^5 substitutions: time, line
// moves and peak resident memory. The LP presolve that hands over the dual
// of the presolved problem, on the largest netlib models: time per presolve
// and the dual's size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Problem() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "bench");
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// Chain: x_0 in [0, 1], the other columns free above; row k reads
// x_{k+1} - x_k <= 1.
void load_chain(Problem &p, int m) {
  const int n = m + 1;
  std::vector<double> obj(n, 0), lb(n, 0), ub(n, 1e20), rhs(m, 1);
  ub[0] = 1;
  std::vector<char> sense(m, 'L');
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg[j] = ZLVNNZ(ind.size());
    if (j > 0) {
      ind.push_back(j - 1);
      val.push_back(1);
    }
    if (j < m) {
      ind.push_back(j);
      val.push_back(-1);
    }
    cnt[j] = int(ind.size() - beg[j]);
  }
  ZLVcopylp(p.env, p.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

void run(benchmark::State &state, Problem &p) {
  ZLVENV *e = p.env->inner;
  const int n = p.lp->lpdata->cols, m = p.lp->lpdata->rows;
  std::vector<double> lb(n), ub(n);
  std::vector<int32_t> flags(m);
  int64_t runs = 0;
  uint64_t counts = 0;
  for (auto _ : state) {
    DetClock *c = detmt_env_clock(e);
    const uint64_t before = c->count;
    int st = 0;
    // The engine's own steps, so that its statistics can be read.
    PropagationContext *ctx = propagate_create(e, n, m, &st);
    st = propagate_load_problem(e, ctx, p.lp, nullptr, nullptr);
    ctx->fixed_marking = 0;
    ctx->round_limit = 32;
    st = propagate_run(ctx, c);
    runs += ctx->runs;
    propagate_free(e, &ctx);
    counts += c->count - before;
    benchmark::DoNotOptimize(st);
  }
  state.counters["propagations/s"] =
      benchmark::Counter(double(runs), benchmark::Counter::kIsRate);
  state.counters["ticks"] = double(counts) / double(state.iterations()) / double(1 << 20);
  // The public operation on the same problem, for its own time.
  state.counters["status"] = presolve_basicpresolve(e, p.lp, nullptr, nullptr, lb.data(),
                                                    ub.data(), flags.data());
}

void BM_BasicPresolveNetlib(benchmark::State &state, const char *model) {
  Problem p;
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
  if (ZLVreadcopyprob(p.env, p.lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not readable");
    return;
  }
  run(state, p);
}

void BM_BasicPresolveChain(benchmark::State &state) {
  Problem p;
  load_chain(p, int(state.range(0)));
  run(state, p);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, pilot, "pilot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, greenbea, "greenbea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, degen3, "degen3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BasicPresolveNetlib, nesm, "nesm")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasicPresolveChain)->Arg(1000000)->Unit(benchmark::kMillisecond);


// ---- Aggregator ---------------------------------------------------------------

namespace {

// 10^5 equality rows z_i + x_a + x_b + x_c = 1 with a free column z_i of
// their own, each z_i also in one of 5 * 10^4 'L' rows over the x columns:
// every equality row is a substitution that fills an 'L' row.
void load_aggregation_model(Problem &p, int m_eq) {
  const int m_le = m_eq / 2, nx = m_eq, n = m_eq + nx, m = m_eq + m_le;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick_x(0, nx - 1), pick_le(0, m_le - 1);
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
  for (int i = 0; i < m_eq; ++i) {
    cols[size_t(i)].push_back({i, 1.0});
    cols[size_t(i)].push_back({m_eq + pick_le(gen), 0.5});
    for (int t = 0; t < 3; ++t) cols[size_t(m_eq + pick_x(gen))].push_back({i, 1.0 + t});
  }
  for (int k = 0; k < m_le; ++k) cols[size_t(m_eq + pick_x(gen))].push_back({m_eq + k, 1.0});
  std::vector<double> obj(n, 1), lb(n, 0), ub(n, 10), rhs(m, 1);
  for (int j = 0; j < m_eq; ++j) {
    lb[j] = -1e20;
    ub[j] = 1e20;
  }
  for (int k = 0; k < m_le; ++k) rhs[size_t(m_eq + k)] = 100;
  std::vector<char> sense(m, 'E');
  for (int k = 0; k < m_le; ++k) sense[size_t(m_eq + k)] = 'L';
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    std::sort(cols[size_t(j)].begin(), cols[size_t(j)].end());
    beg[j] = ZLVNNZ(ind.size());
    for (size_t t = 0; t < cols[size_t(j)].size(); ++t) {
      if (t > 0 && cols[size_t(j)][t].first == cols[size_t(j)][t - 1].first) continue;
      ind.push_back(cols[size_t(j)][t].first);
      val.push_back(cols[size_t(j)][t].second);
    }
    cnt[j] = int(ind.size() - beg[j]);
  }
  ZLVcopylp(p.env, p.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

void BM_Aggregator(benchmark::State &state) {
  Problem p;
  load_aggregation_model(p, int(state.range(0)));
  ZLVENV *e = p.env->inner;
  int64_t subs = 0, moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    preutil_create_presolve(e, p.lp, nullptr, 2, 0, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(aggregat_aggregate(e, p.lp, nullptr, 0));
    state.PauseTiming();
    subs = p.lp->presolve->agg_substitutions;
    moves = aggregat_last_moves();
    preutil_free_presolve(e, p.lp);
    state.ResumeTiming();
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["substitutions"] = double(subs);
  state.counters["line_moves"] = double(moves);
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

// ZLVpresolve with the dual formed, on a copy read once; each iteration
// presolves afresh (the presolve is freed outside the timing).
void BM_PresolveDualNetlib(benchmark::State &state, const char *model) {
  Problem p;
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
  if (ZLVreadcopyprob(p.env, p.lp, path.c_str(), nullptr) != 0) {
    state.SkipWithError("model not readable");
    return;
  }
  ZLVsetintparam(p.env, ZLV_PARAM_PREDUAL, 1);
  ZLVsetintparam(p.env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(p.env, 1043, 0);
  int st = 0, rows = 0, cols = 0;
  for (auto _ : state) {
    st = ZLVpresolve(p.env, p.lp, 2);
    state.PauseTiming();
    ZLVCLPptr red = nullptr;
    if (st == 0 && ZLVgetredlp(p.env, p.lp, &red) == 0 && red != nullptr) {
      rows = ZLVgetnumrows(p.env, red);
      cols = ZLVgetnumcols(p.env, red);
    }
    ZLVfreepresolve(p.env, p.lp);
    state.ResumeTiming();
  }
  state.counters["status"] = st;
  state.counters["dual_rows"] = rows;
  state.counters["dual_cols"] = cols;
}

}  // namespace

BENCHMARK(BM_Aggregator)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresolveDualNetlib, fit2p, "fit2p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresolveDualNetlib, pilot, "pilot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresolveDualNetlib, greenbea, "greenbea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresolveDualNetlib, degen3, "degen3")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
