// Line delivery rate of a message channel: whole lines, lines built from
// pieces, formatted lines, and several destinations.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"

namespace {

struct Counter {
  int64_t writes = 0;
  int64_t bytes = 0;
  static void fn(void *handle, const char *text) {
    auto *c = static_cast<Counter *>(handle);
    ++c->writes;
    while (*text++ != '\0') ++c->bytes;
  }
};

struct Env {
  ZLVENV *env = nullptr;
  Counter counters[8];
  explicit Env(int destinations) {
    int status = 0;
    env = env_openzelvo(&status);
    if (env == nullptr) return;
    for (int i = 0; i < destinations; ++i)
      message_addfuncdest(env, env->chnl_results, &counters[i], Counter::fn);
  }
  ~Env() {
    if (env != nullptr) env_close(&env);
  }
};

const char kLine[] = "Iteration log . . .      1234   Objective =   1.2345678901e+03\n";

void BM_WholeLines(benchmark::State &state) {
  Env e(static_cast<int>(state.range(0)));
  if (e.env == nullptr) {
    state.SkipWithError("no environment");
    return;
  }
  for (auto _ : state) message_msgstr(0, e.env, e.env->chnl_results, kLine);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof kLine - 1));
}
BENCHMARK(BM_WholeLines)->Arg(1)->Arg(4);

void BM_LineFromPieces(benchmark::State &state) {
  Env e(1);
  if (e.env == nullptr) {
    state.SkipWithError("no environment");
    return;
  }
  ZLVCHNL *ch = e.env->chnl_results;
  for (auto _ : state) {
    message_msgstr(0, e.env, ch, "Iteration ");
    message_msgstr(0, e.env, ch, "1234");
    message_msgstr(0, e.env, ch, "   Objective =   1.2345678901e+03");
    message_msgstr(0, e.env, ch, "\n");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineFromPieces);

void BM_PrintfLines(benchmark::State &state) {
  Env e(1);
  if (e.env == nullptr) {
    state.SkipWithError("no environment");
    return;
  }
  int64_t it = 0;
  for (auto _ : state) {
    ++it;
    message_printf(e.env, e.env->chnl_results, "Iteration %8lld   Objective = %18.10e\n",
                   static_cast<long long>(it), 1234.5678901 + static_cast<double>(it));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintfLines);

// Many short lines in one call: one write per call carries them all when
// the last one ends the call.
void BM_BlockOfLines(benchmark::State &state) {
  Env e(1);
  if (e.env == nullptr) {
    state.SkipWithError("no environment");
    return;
  }
  static char block[64 * 40 + 1];
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 39; ++j) block[40 * i + j] = static_cast<char>('a' + (i + j) % 26);
    block[40 * i + 39] = '\n';
  }
  for (auto _ : state) message_msgstr(0, e.env, e.env->chnl_results, block);
  state.SetItemsProcessed(state.iterations() * 64);
  state.counters["writes_per_call"] =
      benchmark::Counter(static_cast<double>(e.counters[0].writes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BlockOfLines);

}  // namespace

BENCHMARK_MAIN();
