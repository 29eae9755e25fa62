// One pass of a barrier vector kernel split into T chunks, as the barrier's
// split kernels run it: the chunks in turn on the calling thread, or on the
// calling thread and T - 1 borrowed idle members of the team.
//
// BM_VectorPass/<entries>/<threads>/<mode>: mode 0 runs the chunks in turn,
// mode 1 hands them to the team (par_take_idle_threads). The kernel is
// y += a x over the chunk with a partial sum of |y|, about the cost per
// entry of the barrier's updates and norms. The team is opened once for all
// the passes, and the passes follow each other as the kernels of one
// iteration do, so the figure holds the team's hand-over both ways; the
// entries at which mode 1 overtakes mode 0 are where splitting starts to pay.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"

namespace {

struct PassData {
  std::vector<double> x, y;
  double a = 1e-9;
};

void pass_body(BarTask *t) {
  auto *d = static_cast<PassData *>(t->ctx);
  double s = 0.0;
  double *y = d->y.data();
  const double *x = d->x.data();
  for (int32_t i = t->c0; i < t->c1; ++i) {
    y[i] += d->a * x[i];
    s += std::fabs(y[i]);
  }
  t->out[6] = s;
}

void task_trampoline(MtThread *, void *arg) {
  BarTask *t = static_cast<BarTask *>(arg);
  t->body(t);
}

struct Loop {
  benchmark::State *state;
  ZLVENV *env;
  int32_t n, T, mode;
  int status = 0;
};

int run_loop(ZLVENV *env, ParallelCall *call) {
  Loop *l = static_cast<Loop *>(call->args);
  PassData d;
  d.x.assign(size_t(l->n), 1.0);
  d.y.assign(size_t(l->n), 0.0);
  BarTask tasks[kBarMaxTasks];
  MtTask table[kBarMaxTasks] = {};
  barstart_task_ranges(tasks, l->T, l->n, 0, pass_body, &d);
  for (int32_t k = 0; k < l->T; ++k) table[k] = MtTask{task_trampoline, &tasks[k]};
  double sum = 0.0;
  for (auto _ : *l->state) {
    if (l->mode == 0 || par_take_idle_threads(env, uint32_t(l->T), table) != 0) {
      if (l->mode != 0) {
        l->status = 1;
        break;
      }
      for (int32_t k = 0; k < l->T; ++k) tasks[k].body(&tasks[k]);
    }
    for (int32_t k = 0; k < l->T; ++k) sum += tasks[k].out[6];
  }
  benchmark::DoNotOptimize(sum);
  return 0;
}

void BM_VectorPass(benchmark::State &state) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  Loop l{&state, env, int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2))};
  ZLVsetintparam(env, ZLVPARAM_Threads, l.T);
  ParallelCall call{nullptr, 0, &l};
  const int rc = par_run_parallel(env, &call, run_loop, l.T, 1);
  if (rc != 0 || l.status != 0) state.SkipWithError("the team could not take the tasks");
  state.counters["entries"] = double(l.n);
  ZLVcloseZELVO(&env);
}

void pass_args(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1024, 4096, 16384, 32768, 65536, 262144})
    for (int64_t T : {2, 4, 8})
      for (int64_t mode : {0, 1}) b->Args({n, T, mode});
}

}  // namespace

BENCHMARK(BM_VectorPass)->Apply(pass_args)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
