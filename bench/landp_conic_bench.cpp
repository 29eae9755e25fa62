// Lift-and-project on mixed-integer cone programs searched with their cones
// relaxed by tangent cuts (ZLV_PARAM_MIQCPSTRAT 2), where the separator
// runs its conic variant at the root: solve time with the family off (-1)
// and at 2 and 3, with the separator's calls, cuts and seconds per solve;
// and one call of the conic core with its refinement by the cones'
// tangents at a point off the cone (wall time per call, support LP solves
// bounded by 20 per candidate).
//
//   build/bench/bench_landp_conic_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcslandp.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// K cones ||x_k|| <= h_k over m integer members in [-2, 2] each, a head
// h_k in [0, 20]: min sum h_k + c'x with |c| < 0.5 under K covering rows
// over random members of two cones, right-hand sides that no integer
// point meets with equality.
void build(ZLVENVptr env, ZLVLPptr lp, int K, int m) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::uniform_int_distribution<int> coef(1, 3);
  const int n = K * (m + 1);
  const size_t N = static_cast<size_t>(n);
  std::vector<double> obj(N), lb(N), ub(N);
  std::vector<char> ctype(N);
  for (int k = 0; k < K; ++k) {
    for (int i = 0; i < m; ++i) {
      const size_t j = size_t(k * (m + 1) + i);
      obj[j] = u(rng);
      lb[j] = -2;
      ub[j] = 2;
      ctype[j] = 'I';
    }
    const size_t h = size_t(k * (m + 1) + m);
    obj[h] = 1;
    lb[h] = 0;
    ub[h] = 20;
    ctype[h] = 'C';
  }
  ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr);
  for (int k = 0; k < K; ++k) {
    std::vector<int> ind;
    std::vector<double> val;
    for (int kk : {k, (k + 1) % K})
      for (int i = 0; i < m; ++i) {
        ind.push_back(kk * (m + 1) + i);
        val.push_back(coef(rng));
      }
    const double rhs = 2.5 + 0.5 * coef(rng);
    const char sense = 'G';
    const ZLVNNZ beg = 0;
    ZLVaddrows(env, lp, 0, 1, ZLVNNZ(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(), nullptr, nullptr);
    std::vector<int> qi;
    std::vector<double> qv;
    for (int i = 0; i <= m; ++i) {
      qi.push_back(k * (m + 1) + i);
      qv.push_back(i < m ? 1.0 : -1.0);
    }
    ZLVaddqconstr(env, lp, 0, ZLVNNZ(qi.size()), 0.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(),
                  nullptr);
  }
}

// Args: cones, members per cone, lift-and-project setting.
void BM_ConeMip(benchmark::State &state) {
  const int K = int(state.range(0)), m = int(state.range(1)), setting = int(state.range(2));
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 2);
  ZLVsetintparam(env, ZLV_PARAM_LANDPCUTS, setting);
  mipcslandp_reset_counters();
  double objective = 0;
  int64_t nodes = 0, solved = 0, runs = 0;
  for (auto _ : state) {
    ZLVLPptr lp = ZLVcreateprob(env, &st, "cones");
    build(env, lp, K, m);
    ZLVmipopt(env, lp);
    solved += ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102;
    ZLVgetobjval(env, lp, &objective);
    nodes += ZLVgetnodecnt(env, lp);
    ++runs;
    ZLVfreeprob(env, &lp);
  }
  LandpCounters c{};
  mipcslandp_counters(&c);
  const double r = double(runs > 0 ? runs : 1);
  state.counters["objective"] = objective;
  state.counters["solved"] = double(solved) / r;
  state.counters["nodes"] = double(nodes) / r;
  state.counters["landp_calls"] = double(c.calls) / r;
  state.counters["landp_cuts"] = double(c.cuts) / r;
  state.counters["landp_ms"] = 1e3 * c.seconds / r;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_ConeMip)
    ->ArgsProduct({{3, 6, 10}, {3}, {-1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// min sum h_k over K cones ||(y_k0, y_k1)|| <= h_k, y integer in [0, 3],
// y_k0 + y_k1 >= 2.5, with the node LP holding h_k >= y_ki only; the
// core runs on the point y = (1.25, 1.5), h = 1.8 of every cone (off the
// cone, inside the linear hull of both splits) for all 2K candidates.
void BM_ConicCoreRefinement(benchmark::State &state) {
  const int K = int(state.range(0)), refine = int(state.range(1));
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVENV *in = env->inner != nullptr ? env->inner : env;
  const int n = 3 * K;
  std::vector<double> obj(static_cast<size_t>(n)), lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n)),
      point(static_cast<size_t>(n));
  std::string ctype;
  for (int k = 0; k < K; ++k) {
    for (int i = 0; i < 3; ++i) {
      obj[size_t(3 * k + i)] = i == 2 ? 1.0 : 0.0;
      ub[size_t(3 * k + i)] = i == 2 ? 20.0 : 3.0;
      ctype += i == 2 ? 'C' : 'I';
    }
    point[size_t(3 * k)] = 1.25;
    point[size_t(3 * k + 1)] = 1.5;
    point[size_t(3 * k + 2)] = 1.8;
  }
  auto load = [&](ZLVLPptr lp, bool cones) {
    ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), cones ? ctype.c_str() : nullptr, nullptr);
    for (int k = 0; k < K; ++k) {
      const ZLVNNZ beg = 0;
      const int a[2] = {3 * k, 3 * k + 1}, b0[2] = {3 * k, 3 * k + 2}, b1[2] = {3 * k + 1, 3 * k + 2};
      const double one[2] = {1, 1}, diff[2] = {1, -1}, r0 = 2.5, r1 = 0;
      const char g = 'G', l = 'L';
      ZLVaddrows(env, lp, 0, 1, 2, &r0, &g, &beg, a, one, nullptr, nullptr);
      ZLVaddrows(env, lp, 0, 1, 2, &r1, &l, &beg, b0, diff, nullptr, nullptr);
      ZLVaddrows(env, lp, 0, 1, 2, &r1, &l, &beg, b1, diff, nullptr, nullptr);
      if (cones) {
        const int q[3] = {3 * k, 3 * k + 1, 3 * k + 2};
        const double qv[3] = {1, 1, -1};
        ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, q, q, qv, nullptr);
      }
    }
  };
  ZLVLPptr lp = ZLVcreateprob(env, &st, "node");
  ZLVLPptr qmip = ZLVcreateprob(env, &st, "cones");
  load(lp, false);
  load(qmip, true);
  std::vector<int32_t> hand;
  for (int k = 0; k < K; ++k) hand.push_back(3 * k), hand.push_back(3 * k + 1);
  int64_t cuts = 0, calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SeparationContext *ctx = nullptr;
    CutList *list = nullptr;
    LandpState *landp = nullptr;
    mipcpool_newcutlist(in, 16, 256, kCutDupNone, 0, nullptr, &list);
    mipcck_context_new(in, &ctx, nullptr, lp, nullptr, 1, 1, 1);
    mipcck_load_types(in, ctx, lp, ctype.c_str());
    mipcck_load_bounds(in, ctx, lb.data(), ub.data());
    mipcck_load_points(in, ctx, nullptr, point.data());
    ctx->model_rows = 3 * K;
    ctx->all_rows_flag = refine;
    mipcslandp_state_new(in, &landp, 10);
    state.ResumeTiming();
    int32_t added = 0;
    int64_t nz = 0;
    mipcslandp_separate_conic(in, lp, nullptr, nullptr, qmip, ctx, 1000, 1000000, list, &added, &nz, landp, hand.data(),
                              int32_t(hand.size()));
    state.PauseTiming();
    cuts += added;
    ++calls;
    mipcck_context_free(in, &ctx);
    mipcslandp_state_free(in, &landp);
    mipcpool_freecutlist(in, &list);
    state.ResumeTiming();
  }
  state.counters["cuts"] = double(cuts) / double(calls > 0 ? calls : 1);
  ZLVfreeprob(env, &qmip);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
// Args: cones, refinement (the context's all-rows flag: 0 one solve per
// candidate over the node LP's rows, 1 with the tangents).
BENCHMARK(BM_ConicCoreRefinement)->ArgsProduct({{1, 5, 20}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
