// The tuning tool on small shared models: the time and ticks one tuning
// call takes (every test of its design under a per-run tick cap), the
// number of tests it ran, and the gain of the setting it installs: the
// default solve's ticks over the tuned solve's ticks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "zelvo.h"

namespace {

struct Model {
  const char *folder;
  const char *name;
};

const Model kModels[] = {
    {"netlib", "afiro"}, {"netlib", "adlittle"}, {"miplib3", "p0033"}, {"miplib3", "lseu"}, {"miplib3", "mod008"},
};

struct Collected {
  int tests = 0;
  static void add(void *h, const char *t) {
    const std::string s(t);
    for (size_t p = s.find("Test '"); p != std::string::npos; p = s.find("Test '", p + 1))
      ++static_cast<Collected *>(h)->tests;
  }
};

// Ticks of one solve of a fresh copy of the model under the environment's
// parameters.
double solve_ticks(ZLVENVptr env, const std::string &file, bool mip) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "solve");
  ZLVreadcopyprob(env, lp, file.c_str(), nullptr);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  if (mip) ZLVmipopt(env, lp);
  else ZLVlpopt(env, lp);
  ZLVgetdettime(env, &t1);
  ZLVfreeprob(env, &lp);
  return t1 - t0;
}

void BM_Tune(benchmark::State &state) {
  const Model &m = kModels[state.range(0)];
  const std::string file = std::string(ZELVO_SHARED_DATA) + "/" + m.folder + "/" + m.name + ".mps.gz";
  const bool mip = std::string(m.folder) == "miplib3";
  state.SetLabel(m.name);
  double tune_ticks = 0, tune_secs = 0, gain = 0;
  int tests = 0, tunestat = 0;
  for (auto _ : state) {
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_TUNINGDETTILIM, 200.0);
    ZLVCHANNELptr results = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ZLVgetchannels(env, &results, &w, &e, &l);
    Collected seen;
    ZLVaddfuncdest(env, results, &seen, Collected::add);
    const double base = solve_ticks(env, file, mip);
    ZLVLPptr lp = ZLVcreateprob(env, &st, m.name);
    ZLVreadcopyprob(env, lp, file.c_str(), nullptr);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    const auto w0 = std::chrono::steady_clock::now();
    const int fixed[1] = {ZLV_PARAM_THREADS}, one[1] = {1};
    ZLVtuneparam(env, lp, 1, fixed, one, 0, nullptr, nullptr, 0, nullptr, nullptr, &tunestat);
    tune_secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    ZLVgetdettime(env, &t1);
    tune_ticks = t1 - t0;
    ZLVfreeprob(env, &lp);
    ZLVdelfuncdest(env, results, &seen, Collected::add);
    tests = seen.tests;
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    const double tuned = solve_ticks(env, file, mip);
    gain = tuned > 0 ? base / tuned : 1.0;
    ZLVcloseZELVO(&env);
  }
  state.counters["tune_sec"] = tune_secs;
  state.counters["tune_ticks"] = tune_ticks;
  state.counters["tests"] = tests;
  state.counters["sec_per_test"] = tests > 0 ? tune_secs / tests : 0.0;
  state.counters["tunestat"] = tunestat;
  state.counters["gain"] = gain;
}

}  // namespace

BENCHMARK(BM_Tune)->DenseRange(0, int(sizeof kModels / sizeof kModels[0]) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
