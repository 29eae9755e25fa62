// The symmetry step of MIP presolve over a model set.
//
// Usage: bench_symstep_bench [directory]
//
// For every model of the directory's optimal.tsv (default: the shared
// miplib3 data), at one thread: the MIP presolve as the optimiser runs it
// with ZLV_PARAM_SYMMETRY 0 and at its default, the presolved rows and
// columns and the presolve seconds of both; then what the step itself did
// inside the driver (measured through a link-time wrap): rows appended,
// rows and columns removed, its seconds and ticks.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<std::string> names(const std::string &dir) {
  std::vector<std::string> v;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string n;
    if (s >> n) v.push_back(n);
  }
  return v;
}

struct Sizes {
  int rows = -1, cols = -1, status = 0;
  double seconds = 0, ticks = 0;
};

Sizes presolve(Env &e, ZLVLPptr lp, int symmetry) {
  Sizes r;
  ZLVsetintparam(e.handle, ZLV_PARAM_SYMMETRY, symmetry);
  double fraction = 1.0;
  const double t0 = now_seconds(), k0 = detmt_count_to_ticks(detmt_env_clock(e.env)->count);
  r.status = preadv_mip_presolve(e.env, lp, nullptr, 0, &fraction, 0);
  r.seconds = now_seconds() - t0;
  r.ticks = detmt_count_to_ticks(detmt_env_clock(e.env)->count) - k0;
  ZLVCLPptr red = nullptr;
  if (r.status == 0 && ZLVgetredlp(e.handle, lp, &red) == 0 && red != nullptr) {
    r.rows = ZLVgetnumrows(e.handle, red);
    r.cols = ZLVgetnumcols(e.handle, red);
  }
  return r;
}

int live(const int32_t *count, int32_t n) {
  int c = 0;
  for (int32_t k = 0; k < n; ++k) c += count[k] >= 0;
  return c;
}

// What the step did in the last presolve.
struct StepFigures {
  int calls = 0, status = 0, added = 0, rows_gone = 0, cols_gone = 0;
  double seconds = 0, ticks = 0;
} g_step;

}  // namespace

// The step, wrapped at link time to measure it inside the driver.
#define ZLV_STEP_SYMBOL "_Z26predbagg_symmetry_presolveP6zlvenvP5zlvlpP13PresolveStatePK11TimerRecord"
int real_step(ZLVENV *, ZLVLP *, PresolveState *, const TimerRecord *) asm("__real_" ZLV_STEP_SYMBOL);
int wrap_step(ZLVENV *, ZLVLP *, PresolveState *, const TimerRecord *) asm("__wrap_" ZLV_STEP_SYMBOL);

int wrap_step(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const TimerRecord *t) {
  const int32_t m0 = ps->nrows;
  const int r0 = live(ps->row_count, ps->nrows), c0 = live(ps->col_count0, ps->ncols);
  const double t0 = now_seconds(), k0 = detmt_count_to_ticks(detmt_env_clock(env)->count);
  const int st = real_step(env, lp, ps, t);
  g_step.calls += 1;
  g_step.status = st;
  g_step.seconds = now_seconds() - t0;
  g_step.ticks = detmt_count_to_ticks(detmt_env_clock(env)->count) - k0;
  g_step.added = ps->nrows - m0;
  g_step.rows_gone = r0 + g_step.added - live(ps->row_count, ps->nrows);
  g_step.cols_gone = c0 - live(ps->col_count0, ps->ncols);
  return st;
}

int main(int argc, char **argv) {
  const std::string dir = argc > 1 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/miplib3";
  Env e;
  ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, 1);
  std::printf("%-10s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %8s %8s\n", "model", "rows0", "cols0", "rows", "cols",
              "sec0", "sec", "added", "-rows", "-cols", "stepsec", "stepticks");
  double total = 0;
  for (const std::string &name : names(dir)) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.handle, &st, name.c_str());
    const std::string path = dir + "/" + name + ".mps.gz";
    if (lp == nullptr || ZLVreadcopyprob(e.handle, lp, path.c_str(), nullptr) != 0) continue;
    const Sizes off = presolve(e, lp, 0);
    preutil_free_presolve(e.env, lp);
    g_step = StepFigures{};
    const Sizes on = presolve(e, lp, -1);
    preutil_free_presolve(e.env, lp);
    const StepFigures step = g_step;
    g_step = StepFigures{};
    const int added = step.added, rows_gone = step.rows_gone, cols_gone = step.cols_gone;
    const double sec = step.seconds, ticks = step.ticks;
    total += sec;
    std::printf("%-10s %8d %8d %8d %8d %8.3f %8.3f | %6d %6d %6d %8.4f %8.2f%s\n", name.c_str(), off.rows, off.cols,
                on.rows, on.cols, off.seconds, on.seconds, added, rows_gone, cols_gone, sec, ticks,
                step.status == 0 ? "" : "  (step status)");
    std::fflush(stdout);
    ZLVfreeprob(e.handle, &lp);
  }
  std::printf("step seconds over the set: %.4f\n", total);
  return 0;
}
