// Multi-commodity network detection on generated network designs of about
// 2*10^4 and 2*10^5 columns: V nodes on a cycle with chords v -> v+2 and
// v -> v+3, a design binary and a capacity row per edge, K commodities with
// a flow column per edge and a conservation row per node. One call of the
// detection per iteration; the counters give the network found. The
// separation benchmark runs the single-node and partition cut sets of the
// network once at the LP relaxation's point; "cuts" counts what they found.
#include <benchmark/benchmark.h>

#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/runtime/detmt.h"

namespace {

ZLVLPptr network_design(const Env &e, int V, int K) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &s, "design");
  std::vector<int> tail, head;
  for (int v = 0; v < V; ++v) {
    tail.push_back(v), head.push_back((v + 1) % V);
    tail.push_back(v), head.push_back((v + 2) % V);
    tail.push_back(v), head.push_back((v + 3) % V);
  }
  const int E = int(tail.size());
  const int n = E + K * E;
  std::vector<double> obj(size_t(n), 1.0), lb(size_t(n), 0.0), ub(size_t(n), 1e20);
  std::vector<char> ctype(size_t(n), 'C');
  for (int e2 = 0; e2 < E; ++e2) {
    obj[size_t(e2)] = 5 + e2 % 7;
    ub[size_t(e2)] = 1;
    ctype[size_t(e2)] = 'B';
  }
  ZLVnewcols(e.handle, lp, n, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr);
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val, rhs;
  std::vector<char> sense;
  std::vector<std::vector<int>> out(static_cast<size_t>(V)), in(static_cast<size_t>(V));
  for (int e2 = 0; e2 < E; ++e2) out[size_t(tail[size_t(e2)])].push_back(e2), in[size_t(head[size_t(e2)])].push_back(e2);
  for (int k = 0; k < K; ++k) {
    const int src = (7 * k) % V, dst = (7 * k + V / 2) % V;
    for (int v = 0; v < V; ++v) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int e2 : out[size_t(v)]) ind.push_back(E + k * E + e2), val.push_back(1.0);
      for (int e2 : in[size_t(v)]) ind.push_back(E + k * E + e2), val.push_back(-1.0);
      rhs.push_back(v == src ? 1.0 : v == dst ? -1.0 : 0.0);
      sense.push_back('E');
    }
  }
  for (int e2 = 0; e2 < E; ++e2) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (int k = 0; k < K; ++k) ind.push_back(E + k * E + e2), val.push_back(1.0);
    ind.push_back(e2);
    val.push_back(-double(K) / 4);
    rhs.push_back(0.0);
    sense.push_back('L');
  }
  ZLVaddrows(e.handle, lp, 0, int(rhs.size()), int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
             val.data(), nullptr, nullptr);
  return lp;
}

void BM_McfDetect(benchmark::State &state) {
  Env e;
  const int V = int(state.range(0)), K = int(state.range(1));
  ZLVLPptr lp = network_design(e, V, K);
  state.counters["columns"] = ZLVgetnumcols(e.handle, lp);
  state.counters["rows"] = ZLVgetnumrows(e.handle, lp);
  int32_t nodes = 0, comms = 0, edges = 0;
  for (auto _ : state) {
    McfNetworkList *l = nullptr;
    if (mipcsmcf_detect_networks(e.env, lp, nullptr, nullptr, &l) != 0 || l == nullptr) {
      state.SkipWithError("detection failed");
      break;
    }
    if (l->count > 0) {
      nodes = l->items[0]->nnodes;
      comms = l->items[0]->ncomm;
      edges = l->items[0]->nedges;
    }
    mipcsmcf_free_networks(e.env, &l);
  }
  state.counters["nodes"] = nodes;
  state.counters["commodities"] = comms;
  state.counters["edges"] = edges;
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_McfDetect)->Args({300, 20})->Args({1000, 65})->Unit(benchmark::kMillisecond);

void BM_McfSeparate(benchmark::State &state) {
  Env e;
  const int V = int(state.range(0)), K = int(state.range(1));
  ZLVLPptr lp = network_design(e, V, K);
  McfNetworkList *l = nullptr;
  mipcsmcf_detect_networks(e.env, lp, nullptr, nullptr, &l);
  ZLVsetintparam(e.handle, ZLV_PARAM_SCRIND, 0);
  const benchenv::Relaxation rel = benchenv::solve_relaxation(e, lp);
  if (l == nullptr || l->count == 0) {
    state.SkipWithError("no network");
    mipcsmcf_free_networks(e.env, &l);
    ZLVfreeprob(e.handle, &lp);
    return;
  }
  int32_t found = 0;
  for (auto _ : state) {
    SeparationContext *ctx = benchenv::relaxation_context(e, lp, rel);
    CutList *list = nullptr;
    mipcpool_newcutlist(e.env, 1000, 10000, kCutDupNone, 0, nullptr, &list);
    std::vector<double> dual(size_t(ctx->nrows), 0.0);
    McfSepWork w{};
    w.lp = lp;
    w.ctx = ctx;
    w.list = list;
    w.nrows = ctx->nrows;
    w.dual = dual.data();
    mipcck_cutrow_new(e.env, &w.A, ctx);
    mipcck_cutrow_new(e.env, &w.B, ctx);
    found = 0;
    mipcsmcf_separate_cutsets(e.env, &w, l->items[0], nullptr, ~uint64_t(0), 1000, &found);
    McfNodePartition *part = nullptr;
    mipcsmcf_partition_nodes(e.env, &w, l->items[0], &part, detmt_env_clock(e.env));
    mipcsmcf_separate_cutsets(e.env, &w, l->items[0], part, ~uint64_t(0), 1000, &found);
    mipcsmcf_free_partition(e.env, &part);
    mipcck_free_slot(e.env, &w.A);
    mipcck_free_slot(e.env, &w.B);
    mipcpool_freecutlist(e.env, &list);
    mipcck_context_free(e.env, &ctx);
  }
  state.counters["cuts"] = found;
  mipcsmcf_free_networks(e.env, &l);
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_McfSeparate)->Args({60, 6})->Args({300, 20})->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
