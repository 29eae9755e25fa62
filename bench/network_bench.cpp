// The network simplex per pricing rule beside the dual simplex on the
// network's LP, on generated min-cost-flow networks of 10^3 to 10^6 arcs
// (fixed seeds; three families: capacitated arcs over a ring,
// uncapacitated transportation networks and grids), and NET and DIMACS read
// throughput. Counters: ticks and iterations of the solve, and for the
// network simplex the work per step (ratio-test climbs, shifted potentials
// per pivot, priced arcs, ...), where the iterations go (phase-one
// iterations, phase-two pivots and their degenerate share) and what makes
// the shifts large (the final tree's mean depth, the smaller of the two
// sides a pivot could shift, the shares of the shift work done by
// degenerate pivots and by pivots moving over 1/16 of the nodes, leaving
// artificial arcs); bytes per second for the readers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/network/network.h"

namespace {

struct Gen {
  int nodes = 0;
  std::vector<double> supply, lb, ub, cost;
  std::vector<int> tail, head;
};

// Random capacitated arcs over a ring of expensive uncapacitated arcs that
// keeps every instance feasible; supplies balanced.
Gen generate(int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  Gen g;
  g.nodes = arcs / 8 > 4 ? arcs / 8 : 4;
  g.supply.assign(size_t(g.nodes), 0.0);
  auto add = [&](int t, int h, double l, double u, double c) {
    g.tail.push_back(t);
    g.head.push_back(h);
    g.lb.push_back(l);
    g.ub.push_back(u);
    g.cost.push_back(c);
  };
  for (int i = 0; i < g.nodes; ++i) add(i, (i + 1) % g.nodes, 0, ZLV_INFBOUND, 10000);
  while (int(g.tail.size()) < arcs) {
    const int t = int(rng() % unsigned(g.nodes)), h = int(rng() % unsigned(g.nodes));
    if (t == h) continue;
    add(t, h, 0, double(1 + rng() % 100), double(int(rng() % 1000) - 100));
  }
  for (int k = 0; k < g.nodes / 2; ++k) {
    const int i = int(rng() % unsigned(g.nodes)), j = int(rng() % unsigned(g.nodes));
    const double v = double(rng() % 50);
    g.supply[size_t(i)] += v;
    g.supply[size_t(j)] -= v;
  }
  return g;
}

// Transportation: supply and demand nodes in equal numbers, uncapacitated
// arcs from supplies to demands with random costs; each supply node also
// has an arc to the demand node that takes its supply, so every instance is
// feasible.
Gen generate_transport(int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  Gen g;
  const int half = arcs / 16 > 2 ? arcs / 16 : 2;
  g.nodes = 2 * half;
  g.supply.assign(size_t(g.nodes), 0.0);
  auto add = [&](int t, int h, double c) {
    g.tail.push_back(t);
    g.head.push_back(h);
    g.lb.push_back(0);
    g.ub.push_back(ZLV_INFBOUND);
    g.cost.push_back(c);
  };
  for (int i = 0; i < half; ++i) {
    const double v = double(1 + rng() % 100);
    g.supply[size_t(i)] += v;
    g.supply[size_t(half + i)] -= v;
    add(i, half + i, double(1 + rng() % 1000));
  }
  while (int(g.tail.size()) < arcs)
    add(int(rng() % unsigned(half)), half + int(rng() % unsigned(half)), double(1 + rng() % 1000));
  return g;
}

// Grid: a square of nodes, each joined to its four neighbours by
// uncapacitated arcs of random cost both ways (so every instance is
// feasible and bounded), random supplies in balanced pairs. Trees here
// follow the grid's long shortest paths, unlike the ring's chords or the
// bipartite transportation trees.
Gen generate_grid(int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  Gen g;
  int side = 2;
  while (4 * (side + 1) * (side + 1) <= arcs) ++side;
  g.nodes = side * side;
  g.supply.assign(size_t(g.nodes), 0.0);
  auto add = [&](int t, int h) {
    g.tail.push_back(t);
    g.head.push_back(h);
    g.lb.push_back(0);
    g.ub.push_back(ZLV_INFBOUND);
    g.cost.push_back(double(1 + rng() % 100));
  };
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const int k = r * side + c;
      if (c + 1 < side) {
        add(k, k + 1);
        add(k + 1, k);
      }
      if (r + 1 < side) {
        add(k, k + side);
        add(k + side, k);
      }
    }
  }
  for (int k = 0; k < g.nodes / 4; ++k) {
    const int i = int(rng() % unsigned(g.nodes)), j = int(rng() % unsigned(g.nodes));
    const double v = double(1 + rng() % 50);
    g.supply[size_t(i)] += v;
    g.supply[size_t(j)] -= v;
  }
  return g;
}

Gen generate_family(int arcs, int family, unsigned seed) {
  if (family == 1) return generate_transport(arcs, seed);
  if (family == 2) return generate_grid(arcs, seed);
  return generate(arcs, seed);
}

ZLVNETptr make_net(ZLVENVptr env, const Gen &g) {
  int status = 0;
  ZLVNETptr net = ZLVNETcreateprob(env, &status, "bench");
  ZLVNETcopynet(env, net, 1, g.nodes, g.supply.data(), nullptr, int(g.tail.size()), g.tail.data(),
                g.head.data(), g.lb.data(), g.ub.data(), g.cost.data(), nullptr);
  return net;
}

void BM_NetworkSimplex(benchmark::State &state) {
  const int arcs = int(state.range(0));
  const int rule = int(state.range(1));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLV_PARAM_NETDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_NETPPRIIND, rule);
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
  const Gen g = generate_family(arcs, int(state.range(2)), 42);
  double ticks = 0, iters = 0, phase1 = 0, depth = 0;
  NetRunStats st{};
  for (auto _ : state) {
    state.PauseTiming();
    ZLVNETptr net = make_net(env, g);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    state.ResumeTiming();
    ZLVNETprimopt(env, net);
    state.PauseTiming();
    ZLVgetdettime(env, &t1);
    ticks = t1 - t0;
    iters = double(ZLVSNETgetitcnt(env, net));
    phase1 = double(ZLVNETgetphase1cnt(env, net));
    st = net->stats;
    // Mean depth of the final tree: every node is counted once per ancestor.
    depth = 0;
    for (int i = 0; i < net->num_nodes; ++i) depth += double(net->nodes[i].descendants);
    depth /= double(net->num_nodes > 0 ? net->num_nodes : 1);
    if (ZLVNETgetstat(env, net) != 1) state.SkipWithError("not optimal");
    ZLVNETfreeprob(env, &net);
    state.ResumeTiming();
  }
  state.counters["ticks"] = ticks;
  state.counters["iterations"] = iters;
  state.counters["phase1"] = phase1;
  // Work per step: what one pivot touched, on average.
  const double steps = iters > 0 ? iters : 1;
  const double piv = st.pivots > 0 ? double(st.pivots) : 1;
  state.counters["pivots"] = double(st.pivots);
  state.counters["degen"] = double(st.degenerate) / piv;
  state.counters["pivots2"] = double(st.pivots2);
  state.counters["degen2"] = st.pivots2 > 0 ? double(st.degenerate2) / double(st.pivots2) : 0.0;
  state.counters["qleave"] = double(st.qside_leaves) / piv;
  state.counters["climb"] = double(st.ratio_steps) / steps;
  state.counters["shift"] = double(st.shift1 + st.shift2) / piv;
  state.counters["shift1"] = double(st.shift1) / piv;
  state.counters["rec1"] = double(st.recompute1) / steps;
  state.counters["revers"] = double(st.reversed) / piv;
  state.counters["sweeps"] = double(st.sweeps) / (g.nodes > 0 ? g.nodes : 1);
  state.counters["passes"] = double(st.passes);
  state.counters["priced"] = double(st.priced) / steps;
  state.counters["maxshift"] = double(st.max_shift);
  state.counters["depth"] = depth;
  state.counters["artleave"] = double(st.art_leaves) / piv;
  state.counters["artshift"] = st.art_leaves > 0 ? double(st.art_shift) / double(st.art_leaves) : 0.0;
  state.counters["smallside"] = double(st.small_side) / piv;
  const double shifts = double(st.shift1 + st.shift2) > 0 ? double(st.shift1 + st.shift2) : 1.0;
  state.counters["degshift"] = double(st.degen_shift) / shifts;
  state.counters["bigshift"] = double(st.big_shift) / shifts;
  ZLVcloseZELVO(&env);
}

void BM_DualSimplexOnNetworkLp(benchmark::State &state) {
  const int arcs = int(state.range(0));
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
  const Gen g = generate_family(arcs, int(state.range(1)), 42);
  ZLVNETptr net = make_net(env, g);
  double ticks = 0, iters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = ZLVcreateprob(env, &status, "lp");
    ZLVcopynettolp(env, lp, net);
    double t0 = 0, t1 = 0;
    ZLVgetdettime(env, &t0);
    state.ResumeTiming();
    ZLVdualopt(env, lp);
    state.PauseTiming();
    ZLVgetdettime(env, &t1);
    ticks = t1 - t0;
    iters = double(ZLVSgetitcnt(env, lp));
    if (ZLVgetstat(env, lp) != 1) state.SkipWithError("not optimal");
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["ticks"] = ticks;
  state.counters["iterations"] = iters;
  ZLVNETfreeprob(env, &net);
  ZLVcloseZELVO(&env);
}

void BM_ReadNetworkFile(benchmark::State &state) {
  const int arcs = int(state.range(0));
  const bool dimacs = state.range(1) != 0;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  const Gen g = generate(arcs, 7);
  ZLVNETptr net = make_net(env, g);
  const std::string path = std::string("/tmp/zlvnet_bench_") + std::to_string(arcs) +
                           (dimacs ? ".min" : ".net");
  ZLVNETwriteprob(env, net, path.c_str(), nullptr);
  FILE *f = std::fopen(path.c_str(), "rb");
  long bytes = 0;
  if (f != nullptr) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  for (auto _ : state) {
    if (ZLVNETreadcopyprob(env, net, path.c_str()) != 0) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  std::remove(path.c_str());
  ZLVNETfreeprob(env, &net);
  ZLVcloseZELVO(&env);
}

}  // namespace

BENCHMARK(BM_NetworkSimplex)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DualSimplexOnNetworkLp)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ReadNetworkFile)
    ->ArgsProduct({{100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
