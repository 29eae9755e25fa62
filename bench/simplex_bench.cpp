// Simplex benchmarks and the netlib runners.
//
//   bench_simplex_bench                 Google Benchmark timings of the dual
//                                       simplex on small netlib models.
//   bench_simplex_bench --netlib [sec] [dual|primal]
//                                       solves every model of the netlib
//                                       folder by the method given (dual by
//                                       default), each in a fresh process (with
//                                       a time limit of sec seconds, 600 by
//                                       default), printing per model the
//                                       iterations, phase-1 iterations, solve
//                                       seconds, ticks and
//                                       objective, then the shifted geometric
//                                       mean of the solve times (shift 0.01 s)
//                                       and the count solved correctly.
//   bench_simplex_bench --api [sec] [lpopt|primopt|dualopt]
//                                       the same runner, each model solved
//                                       through the exports with the optimiser
//                                       given (ZLVlpopt by default) and
//                                       default parameters (the time limit
//                                       apart); iterations, objective and
//                                       status are read back with the queries.
//   bench_simplex_bench --one <model> <sec> <method>      one solve, one result
//   bench_simplex_bench --one-api <model> <sec> <method>  line (the runner's).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/lpsolve.h"

extern char **environ;

namespace {

std::string model_path(const std::string &model) {
  return std::string(ZELVO_SHARED_DATA) + "/netlib/" + model + ".mps.gz";
}

struct Result {
  int status = -1;
  int solstat = 0;
  long long iterations = 0;
  long long phase1 = 0;
  double seconds = 0;
  double ticks = 0;
  double objective = 0;
};

Result solve_one(const std::string &model, double time_limit, const std::string &method) {
  Result r;
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  if (env == nullptr) return r;
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  if (lp == nullptr || ZLVreadcopyprob(env, lp, model_path(model).c_str(), nullptr) != 0) {
    ZLVcloseZELVO(&env);
    return r;
  }
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  if (time_limit > 0) zlvparams_set_dbl(env, ZLV_PARAM_TILIM, time_limit);
  double t0 = 0;
  detmt_get_dettime(env, &t0);
  const auto c0 = std::chrono::steady_clock::now();
  r.status = method == "primal" ? lpsolve_primal(env, lp, nullptr) : lpsolve_dual(env, lp, nullptr);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
  double t1 = 0;
  detmt_get_dettime(env, &t1);
  r.ticks = t1 - t0;
  r.solstat = lp->solstat;
  r.iterations = lp->solution != nullptr ? lp->solution->lscalar[0] : 0;
  r.phase1 = lp->solution != nullptr ? lp->solution->lscalar[1] : 0;
  r.objective = lp->solution != nullptr ? lp->solution->dscalar[0] : 0;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

// One solve through the exports with ZLVlpopt; only the optimiser call is
// timed. The log keeps its default destination, so the result line is
// told apart by its marker.
Result solve_one_api(const std::string &model, double time_limit, const std::string &method) {
  Result r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return r;
  ZLVLPptr lp = ZLVcreateprob(env, &st, model.c_str());
  if (lp == nullptr || ZLVreadcopyprob(env, lp, model_path(model).c_str(), nullptr) != 0) {
    ZLVcloseZELVO(&env);
    return r;
  }
  if (time_limit > 0) ZLVsetdblparam(env, ZLV_PARAM_TILIM, time_limit);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  const auto c0 = std::chrono::steady_clock::now();
  r.status = method == "primopt"   ? ZLVprimopt(env, lp)
             : method == "dualopt" ? ZLVdualopt(env, lp)
                                   : ZLVlpopt(env, lp);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
  ZLVgetdettime(env, &t1);
  r.ticks = t1 - t0;
  r.solstat = ZLVgetstat(env, lp);
  r.iterations = ZLVgetitcnt(env, lp);
  r.phase1 = ZLVgetphase1cnt(env, lp);
  if (ZLVgetobjval(env, lp, &r.objective) != 0) r.objective = 0;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

void BM_DualSmall(benchmark::State &state, const char *model) {
  for (auto _ : state) {
    Result r = solve_one(model, 0, "dual");
    benchmark::DoNotOptimize(r.objective);
    state.counters["iterations"] = double(r.iterations);
  }
}
BENCHMARK_CAPTURE(BM_DualSmall, afiro, "afiro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DualSmall, sc50a, "sc50a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DualSmall, adlittle, "adlittle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DualSmall, blend, "blend")->Unit(benchmark::kMillisecond);

// The same models through ZLVlpopt with default parameters: the cost of
// the optimising frame on top of the dual simplex.
void BM_ApiSmall(benchmark::State &state, const char *model) {
  for (auto _ : state) {
    Result r = solve_one_api(model, 0, "lpopt");
    benchmark::DoNotOptimize(r.objective);
    state.counters["iterations"] = double(r.iterations);
  }
}
BENCHMARK_CAPTURE(BM_ApiSmall, afiro, "afiro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApiSmall, sc50a, "sc50a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApiSmall, adlittle, "adlittle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApiSmall, blend, "blend")->Unit(benchmark::kMillisecond);

std::vector<std::pair<std::string, double>> optimal_values() {
  std::vector<std::pair<std::string, double>> v;
  std::ifstream in(std::string(ZELVO_SHARED_DATA) + "/netlib/optimal.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double z = 0;
    if (ls >> name >> z) v.emplace_back(name, z);
  }
  return v;
}

constexpr const char *kMarker = "result: ";

// Runs "self <mode> model limit method" and parses its result line.
bool run_child(const char *self, const char *mode, const std::string &model,
               const std::string &limit, const std::string &method, Result *r) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> args = {self, mode, model, limit, method};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int sp = posix_spawn(&pid, self, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (sp != 0) {
    close(fds[0]);
    return false;
  }
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  int wst = 0;
  waitpid(pid, &wst, 0);
  const size_t at = out.rfind(kMarker);
  if (at == std::string::npos) return false;
  return std::sscanf(out.c_str() + at + std::strlen(kMarker), "%d %d %lld %lld %lf %lf %lf", &r->status,
                     &r->solstat, &r->iterations, &r->phase1, &r->seconds, &r->ticks, &r->objective) == 7;
}

int netlib_runner(const char *self, const char *mode, const std::string &limit,
                  const std::string &method) {
  const auto models = optimal_values();
  double log_sum = 0;
  int solved = 0, count = 0;
  long long total = 0, total1 = 0;
  std::printf("method: %s\n", method.c_str());
  std::printf("%-10s %8s %8s %10s %12s %22s %s\n", "model", "iters", "phase1", "seconds", "ticks", "objective",
              "result");
  for (const auto &[model, z] : models) {
    Result r;
    const bool ok = run_child(self, mode, model, limit, method, &r);
    const bool right = ok && r.status == 0 && r.solstat == 1 &&
                       std::fabs(r.objective - z) <= 1e-6 * std::fmax(1.0, std::fabs(z));
    std::printf("%-10s %8lld %8lld %10.3f %12.2f %22.10e %s\n", model.c_str(), r.iterations, r.phase1, r.seconds,
                r.ticks, r.objective, !ok ? "crashed" : right ? "ok" : "WRONG");
    total += r.iterations;
    total1 += r.phase1;
    std::fflush(stdout);
    log_sum += std::log(r.seconds + 0.01);
    ++count;
    solved += right ? 1 : 0;
  }
  const double sgm = count > 0 ? std::exp(log_sum / count) - 0.01 : 0;
  std::printf("shifted geometric mean of solve seconds (shift 0.01): %.4f\n", sgm);
  std::printf("iterations in all: %lld, phase 1: %lld\n", total, total1);
  std::printf("solved correctly: %d of %d\n", solved, count);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool one = argc >= 3 && std::strcmp(argv[1], "--one") == 0;
  const bool one_api = argc >= 3 && std::strcmp(argv[1], "--one-api") == 0;
  if (one || one_api) {
    const double limit = argc >= 4 ? std::atof(argv[3]) : 0;
    const std::string method = argc >= 5 ? argv[4] : one ? "dual" : "lpopt";
    const Result r = one ? solve_one(argv[2], limit, method) : solve_one_api(argv[2], limit, method);
    std::printf("%s%d %d %lld %lld %.6f %.4f %.17g\n", kMarker, r.status, r.solstat, r.iterations, r.phase1,
                r.seconds, r.ticks, r.objective);
    return 0;
  }
  const bool netlib = argc >= 2 && std::strcmp(argv[1], "--netlib") == 0;
  const bool api = argc >= 2 && std::strcmp(argv[1], "--api") == 0;
  if (netlib || api) {
    const std::string method = argc >= 4 ? argv[3] : netlib ? "dual" : "lpopt";
    const bool known = netlib ? method == "dual" || method == "primal"
                              : method == "lpopt" || method == "primopt" || method == "dualopt";
    if (!known) {
      std::fprintf(stderr, "unknown method '%s' for %s\n", method.c_str(), argv[1]);
      return 2;
    }
    return netlib_runner(argv[0], netlib ? "--one" : "--one-api", argc >= 3 ? argv[2] : "600", method);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
