// Cost of call recording: calls per second through the normal tables,
// forwarded by the recording tables (a recorded call in progress), and
// recorded, at 1 and 8 threads; and one recorded ZLVaddcols of 10^5
// nonzeros, its time and the peak memory it adds. The databases go into a
// temporary directory that is removed at exit.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

struct Workdir {
  std::string dir;
  std::string old;
  Workdir() {
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr) old = buf;
    char templ[] = "/tmp/zelvo_recbench_XXXXXX";
    if (mkdtemp(templ) != nullptr && chdir(templ) == 0) dir = templ;
  }
  ~Workdir() {
    if (!old.empty()) (void)chdir(old.c_str());
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') (void)unlink((dir + "/" + e->d_name).c_str());
      closedir(d);
    }
    (void)rmdir(dir.c_str());
  }
};

struct Envs {
  Workdir wd;
  ZLVENVptr normal = nullptr;
  ZLVENVptr recording = nullptr;
  Envs() {
    int st = 0;
    normal = ZLVopenZELVO(&st);
    recording = ZLVopenZELVO(&st);
    ZLVsetintparam(recording, ZLV_PARAM_RECORD, 1);
  }
  ~Envs() {
    ZLVcloseZELVO(&normal);
    ZLVcloseZELVO(&recording);
  }
};

Envs &envs() {
  static Envs e;
  return e;
}

void calls(benchmark::State &state, ZLVENVptr env) {
  ZLVINT v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZLVgetintparam(env, ZLV_PARAM_THREADS, &v));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Normal(benchmark::State &state) { calls(state, envs().normal); }
BENCHMARK(BM_Normal)->Threads(1)->Threads(8)->UseRealTime();

void BM_Forwarded(benchmark::State &state) {
  ZLVENVptr env = envs().recording;
  zlvrecord_enter();  // as if a recorded call were in progress
  calls(state, env);
  zlvrecord_leave();
}
BENCHMARK(BM_Forwarded)->Threads(1)->Threads(8)->UseRealTime();

// At 8 threads only the call that finds no other in progress records; the
// others are forwarded.
void BM_Recorded(benchmark::State &state) { calls(state, envs().recording); }
BENCHMARK(BM_Recorded)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One ZLVaddcols of 10^5 nonzeros (1000 columns of 100), on a fresh
// problem of 100 rows each time; the unrecorded call is the baseline.
void addcols(benchmark::State &state, ZLVENVptr env) {
  const int ncols = 1000, per = 100;
  const int nrows = per;
  int st = 0;
  std::vector<double> obj(ncols, 1.0), lb(ncols, 0.0), ub(ncols, 1.0), val(size_t(ncols) * per, 1.0);
  std::vector<int> beg(ncols), ind(size_t(ncols) * per);
  for (int j = 0; j < ncols; ++j) {
    beg[size_t(j)] = j * per;
    for (int k = 0; k < per; ++k) ind[size_t(j) * per + size_t(k)] = k;
  }
  long before = peak_kb();
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = ZLVcreateprob(env, &st, "b");
    std::vector<double> rhs(nrows, 1.0);
    std::vector<char> sense(nrows, 'L');
    ZLVnewrows(env, lp, nrows, rhs.data(), sense.data(), nullptr, nullptr);
    state.ResumeTiming();
    int rc = ZLVaddcols(env, lp, ncols, ncols * per, obj.data(), beg.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr);
    benchmark::DoNotOptimize(rc);
    state.PauseTiming();
    if (rc != 0) state.SkipWithError("ZLVaddcols failed");
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["nonzeros"] = double(ncols) * per;
  state.counters["peak_rss_added_kb"] = double(peak_kb() - before);
}
void BM_NormalAddcols(benchmark::State &state) { addcols(state, envs().normal); }
BENCHMARK(BM_NormalAddcols)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordedAddcols(benchmark::State &state) { addcols(state, envs().recording); }
BENCHMARK(BM_RecordedAddcols)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
