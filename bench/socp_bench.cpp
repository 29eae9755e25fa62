// The cone barrier: solve time of generated second-order cone programs
// against their number of cone members (10^2 to 10^5), in cone form and as
// balls through presolve on and off, with dense columns carried in either
// dense-column mode or kept in the factor, the assembly and
// factorisation of the cone normal matrix at 1, 2, 4 and 8 threads (and
// with dense columns), the assembly alone by the factor's plan, and the
// cone reformulation with the barrier set-up of a quadratically constrained
// problem (no iteration), the normalisation and classification of its
// quadratic constraints alone, and its presolve through the presolve state
// (also with bounded cone members, whose bounds the reduced problem's shape
// turns into rows).
//
//   build/bench/bench_socp_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/par.h"

namespace {

constexpr double kInf = 1e20;

// Cones of four members (head >= the norm of three tails) for a total of
// about `members` members, and one row per two cones over five random
// members of nearby cones (of any cone with spread): min sum h + c't with
// |c| < 1 per cone (bounded), rows a'x <= a'x0 + 1 at a point x0 inside
// every cone.
// named: every column and row has a name, and each ball carries a linear
// term 0.1 h of its cone's head, so that its cone form adds two rows and
// two columns.
void build_cones(ZLVENVptr env, ZLVLPptr lp, int members, bool quadratic_form, bool spread = false,
                 bool named = false) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int K = std::max(1, members / 4), n = 4 * K;
  const size_t N = static_cast<size_t>(n);
  std::vector<double> obj(N), lb(N, -kInf), ub(N, kInf), x0(N);
  for (int k = 0; k < K; ++k) {
    obj[size_t(4 * k)] = 1.0;
    lb[size_t(4 * k)] = 0.0;
    x0[size_t(4 * k)] = 2.0;
    for (int t = 1; t < 4; ++t) {
      obj[size_t(4 * k + t)] = u(rng);
      x0[size_t(4 * k + t)] = u(rng);
    }
  }
  std::vector<std::string> cname;
  std::vector<char *> cnp;
  if (named) {
    for (int j = 0; j < n; ++j) cname.push_back("c" + std::to_string(j));
    for (auto &t : cname) cnp.push_back(t.data());
  }
  ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), nullptr, named ? cnp.data() : nullptr);
  std::vector<double> rhs, val;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  for (int r = 0; r < std::max(1, K / 2); ++r) {
    beg.push_back(ZLVNNZ(ind.size()));
    double a0 = 0.0;
    for (int e = 0; e < 5; ++e) {
      const int k = spread ? std::uniform_int_distribution<int>(0, K - 1)(rng)
                           : std::min(K - 1, 2 * r + int(std::uniform_int_distribution<int>(0, 3)(rng)));
      const int j = 4 * k + int(std::uniform_int_distribution<int>(0, 3)(rng));
      if (std::find(ind.begin() + beg.back(), ind.end(), j) != ind.end()) continue;
      const double a = u(rng) * 2.0;
      ind.push_back(j);
      val.push_back(a);
      a0 += a * x0[size_t(j)];
    }
    rhs.push_back(a0 + 1.0);
    sense.push_back('L');
  }
  std::vector<std::string> rname;
  std::vector<char *> rnp;
  if (named) {
    for (size_t i = 0; i < rhs.size(); ++i) rname.push_back("r" + std::to_string(i));
    for (auto &t : rname) rnp.push_back(t.data());
  }
  ZLVaddrows(env, lp, 0, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(), beg.data(),
             ind.data(), val.data(), nullptr, named ? rnp.data() : nullptr);
  for (int k = 0; k < K; ++k) {
    int qi[4] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3};
    double qv[4] = {-1, 1, 1, 1};
    if (quadratic_form) {
      // The same cone as a general convex constraint: a ball around the
      // tails' centre bounded by the head's value 2 (no cone form).
      double bv[3] = {1, 1, 1}, hv = 0.1;
      ZLVaddqconstr(env, lp, named ? 1 : 0, 3, 4.0, 'L', named ? qi : nullptr, named ? &hv : nullptr,
                    qi + 1, qi + 1, bv, nullptr);
    } else {
      ZLVaddqconstr(env, lp, 0, 4, 0.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr);
    }
  }
}

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit Env(int threads = 0) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
    if (threads > 0) ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
    lp = ZLVcreateprob(env, &st, "socp");
  }
  ~Env() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// Times the barrier on e's problem (timing paused on entry and running
// on return); the iteration count in *iters.
void timed_baropt(benchmark::State &state, Env &e, int64_t *iters) {
  state.ResumeTiming();
  ZLVbaropt(e.env, e.lp);
  state.PauseTiming();
  if (ZLVgetstat(e.env, e.lp) != 1) state.SkipWithError("not optimal");
  *iters = ZLVgetbaritcnt(e.env, e.lp);
  state.ResumeTiming();
}

// The generated cones, in cone form or as balls, solved by the barrier;
// preind -1 leaves presolve at its default.
void solve_cones(benchmark::State &state, bool balls, int preind) {
  const int members = int(state.range(0));
  int64_t iters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    if (preind >= 0) ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
    build_cones(e.env, e.lp, members, balls);
    timed_baropt(state, e, &iters);
  }
  state.counters["iterations"] = double(iters);
}

void BM_SocpSolve(benchmark::State &state) { solve_cones(state, false, -1); }
BENCHMARK(BM_SocpSolve)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same cones written as balls (no cone form): with presolve on the
// presolve state writes their cones and the barrier solves its reduced
// problem (second argument 1), with presolve off the cone form of the whole
// problem (0).
void BM_QcpSolve(benchmark::State &state) { solve_cones(state, true, int(state.range(1))); }
BENCHMARK(BM_QcpSolve)
    ->Args({100, 1})->Args({1000, 1})->Args({10000, 1})->Args({100000, 1})
    ->Args({100, 0})->Args({1000, 0})->Args({10000, 0})->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// One cone of k members (a ball sum x_j^2 <= 1 written as a quadratic
// constraint, min c'x): the cone's dense term stays out of the factor.
void BM_SocpBigCone(benchmark::State &state) {
  const int k = int(state.range(0));
  int64_t iters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> obj(static_cast<size_t>(k)), lb(static_cast<size_t>(k), -kInf),
        ub(static_cast<size_t>(k), kInf), qv(static_cast<size_t>(k), 1.0);
    for (double &c : obj) c = u(rng);
    std::vector<int> qi(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) qi[size_t(j)] = j;
    ZLVnewcols(e.env, e.lp, k, obj.data(), lb.data(), ub.data(), nullptr, nullptr);
    ZLVaddqconstr(e.env, e.lp, 0, k, 1.0, 'L', nullptr, nullptr, qi.data(), qi.data(), qv.data(), nullptr);
    timed_baropt(state, e, &iters);
  }
  state.counters["iterations"] = double(iters);
}
BENCHMARK(BM_SocpBigCone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Columns on [0, inf) with cost 1, each with entries in every other row of
// the first 0.84 of the rows (even rows for even k, odd for odd): dense
// columns of the normal matrix (more than 0.4 x rows entries each).
void add_dense_columns(ZLVENVptr env, ZLVLPptr lp, int count) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  const int m = ZLVgetnumrows(env, lp), span = int(0.84 * m);
  for (int k = 0; k < count; ++k) {
    const double obj = 1.0, lb = 0.0, ub = kInf;
    ZLVnewcols(env, lp, 1, &obj, &lb, &ub, nullptr, nullptr);
    const int j = ZLVgetnumcols(env, lp) - 1;
    for (int r = k % 2; r < span; r += 2) ZLVchgcoef(env, lp, r, j, u(rng));
  }
}

// The barrier model of e's problem with its factor analysed, its rows in
// factor order and the scaling at the starting point (null on failure);
// undone by cone_model_free.
BarrierModel *cone_model(ZLVENV *env, ZLVLP *lp) {
  cache_sync_lp(env, lp);
  load_build_column_ends(env, lp);
  int st = 0;
  BarrierModel *model = barinit_model_new(env, lp, &st);
  if (model == nullptr) return nullptr;
  BarrierProblem *bp = model->problem;
  bp->conemode = 2;
  const int32_t m = bp->rows;
  st = barinit_dense_new(env, model);
  barmatve_rowcopy(bp, barinit_clock(env));
  if (st == 0) st = barinit_factor_new(env, &model->factor, m, m, 0, std::max(1, bp->threads));
  if (st == 0) st = barorder_order(env, bp, model->factor, nullptr);
  if (st == 0) st = barsymbo_stats(env, model, 0);
  if (st == 0) st = barinit_iterate_new(env, model);
  if (st == 0) st = barinit_work_new(env, model, 1);
  if (st == 0) st = socpopt_work_new(env, model);
  std::vector<int32_t> work(static_cast<size_t>(m > 0 ? m : 1));
  if (st == 0) {
    barorder_permute(env, bp, model->factor->perm, work.data());
    barmatve_rowcopy(bp, barinit_clock(env));
    st = socpopt_cone_patterns(env, model);
  }
  if (st == 0) {
    socpopt_start(bp, model->work->socp, model->iterate, barinit_clock(env));
    socpopt_cone_vectors(env, model);
  }
  if (st != 0) barinit_model_free(env, &model);
  return model;
}

// The barrier model (as cone_model) of 4 x 10^4 members whose rows link
// random cones, with `dense` dense columns besides.
BarrierModel *linked_cone_model(Env &e, int dense) {
  build_cones(e.env, e.lp, 40000, false, true);
  if (dense > 0) add_dense_columns(e.env, e.lp, dense);
  return cone_model(e.env, e.lp);
}

void cone_model_free(ZLVENV *env, BarrierModel **model) {
  BarrierProblem *bp = (*model)->problem;
  const int32_t m = bp->rows;
  std::vector<int32_t> inv(static_cast<size_t>(m > 0 ? m : 1)), work(inv.size());
  for (int32_t i = 0; i < m; ++i) inv[size_t((*model)->factor->perm[i])] = i;
  barorder_permute(env, bp, inv.data(), work.data());
  barinit_model_free(env, model);
}

// Assembly and factorisation of the cone normal matrix at the starting
// point of a problem of 4 x 10^4 members whose rows link random cones (a
// factor with much fill); with the second argument, that many dense
// columns besides (on half the rows each).
void BM_ConeAssembleFactor(benchmark::State &state) {
  Env e(int(state.range(0)));
  ZLVENV *env = e.env;
  BarrierModel *model = linked_cone_model(e, int(state.range(1)));
  if (model == nullptr) {
    state.SkipWithError("no model");
    return;
  }
  BarrierProblem *bp = model->problem;
  // Each factorisation runs in a parallel region of the model's thread
  // count, as the barrier's do.
  struct FactorCall {
    BarrierModel *model;
    int status;
  } fc{model, 0};
  auto body = [](ZLVENV *penv, ParallelCall *call) {
    auto *c = static_cast<FactorCall *>(call->args);
    if (c->status == 0) c->status = barengin_factor(penv, c->model);
    return 0;
  };
  ParallelCall call{nullptr, 0, &fc};
  for (auto _ : state)
    if (fc.status == 0) par_run_parallel(env, &call, body, std::max(1, bp->threads), 1);
  if (fc.status != 0) state.SkipWithError("factorisation failed");
  state.counters["threads"] = bp->threads;
  state.counters["factor_nz"] = double(model->factor->lnz);
  cone_model_free(env, &model);
}
BENCHMARK(BM_ConeAssembleFactor)
    ->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({8, 0})
    ->Args({1, 8})->Args({4, 8})
    ->Unit(benchmark::kMillisecond);

// The assembly alone of every panel of the same matrix (4 x 10^4 members,
// arg 1 dense columns besides) on one worker, each panel into its cleared
// block.
void BM_ConeAssemble(benchmark::State &state) {
  Env e(1);
  ZLVENV *env = e.env;
  BarrierModel *model = linked_cone_model(e, int(state.range(0)));
  if (model == nullptr) {
    state.SkipWithError("no model");
    return;
  }
  SparseFactor *f = model->factor;
  CholeskyEngine *eng = f->engine;
  FactorRequest req;
  req.model = model;
  req.factor = f;
  req.conedata = model->work->socp;
  eng->call = &req;
  eng->lval = f->lval;
  eng->pivots = f->pivots;
  eng->diag = nullptr;
  eng->runopts = eng->kernelopts;  // as a factorisation on one thread runs
  DetClock *clk = barinit_clock(env);
  for (auto _ : state)
    for (int32_t j = 0; j < f->order; j = std::max(f->panelmap[j], j) + 1) {
      const int32_t w = std::max(f->panelmap[j], j) - j + 1, c = f->colcount[j];
      double *B = f->lval + f->colstart[j];
      std::memset(B, 0, size_t(int64_t(c) * w - int64_t(w) * (w - 1) / 2) * sizeof(double));
      edfactor_assemble(eng, j, c, w, f->colrows[j], B, clk);
    }
  state.counters["factor_nz"] = double(f->lnz);
  cone_model_free(env, &model);
}
BENCHMARK(BM_ConeAssemble)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The generated cones (arg 0 members) with 8 dense columns besides (each on
// every other row of 0.84 of the rows), solved by the barrier with presolve
// off: arg 1 is the dense-column mode (1: carried columns in the factor's
// supernode assembly, 2: rows in their own order, assembled column by
// column), 0 keeps every column in the factor.
void BM_SocpDenseSolve(benchmark::State &state) {
  const int members = int(state.range(0)), mode = int(state.range(1));
  int64_t iters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    build_cones(e.env, e.lp, members, false);
    add_dense_columns(e.env, e.lp, 8);
    const int m = ZLVgetnumrows(e.env, e.lp);
    ZLVsetintparam(e.env, ZLV_PARAM_BARCOLNZ, mode == 0 ? m + 1 : m / 4);
    if (mode > 0) ZLVsetintparam(e.env, 3015, mode);
    timed_baropt(state, e, &iters);
  }
  state.counters["iterations"] = double(iters);
}
BENCHMARK(BM_SocpDenseSolve)
    ->Args({4000, 0})->Args({4000, 1})->Args({4000, 2})
    ->Args({40000, 0})->Args({40000, 1})->Args({40000, 2})
    ->Unit(benchmark::kMillisecond);

// The cone reformulation of a problem with general convex quadratic
// constraints and the barrier set-up, stopped before the first iteration.
void BM_ConeReformulation(benchmark::State &state) {
  const int members = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Env e;
    build_cones(e.env, e.lp, members, true);
    ZLVsetlongparam(e.env, ZLV_PARAM_BARITLIM, 0);
    state.ResumeTiming();
    ZLVbaropt(e.env, e.lp);
  }
}
BENCHMARK(BM_ConeReformulation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Normalisation and classification of the quadratic constraints (with
// primal reductions), as cones (arg 1 = 0) or as balls with a linear part
// (1: scaled entries).
void BM_ConePresolve(benchmark::State &state) {
  const int members = int(state.range(0));
  Env e;
  build_cones(e.env, e.lp, members, state.range(1) != 0);
  load_prepare_for_change(e.env, e.lp);
  const int32_t nq = ZLVgetnumqconstrs(e.env, e.lp), n = ZLVgetnumcols(e.env, e.lp);
  for (auto _ : state) {
    ConeInput *ci = nullptr;
    int objcone = 0;
    int st = socppre_copyqconstrs(e.env, e.lp, 0, nq, n, &ci, 1, nullptr, nullptr, nullptr);
    if (st == 0) st = socppre_classify(e.env, e.lp, nullptr, nullptr, 0, ci, nullptr, &objcone);
    if (st != 0) state.SkipWithError("classification failed");
    socppre_freeinput(e.env, &ci);
  }
}
BENCHMARK(BM_ConePresolve)->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// Presolve of a quadratically constrained problem through its presolve
// state: the cone form of its constraints, the passes and the reduced
// problem with its cones (arg 1 as above; 2: balls with a linear term, all
// columns and rows named, so that the cone form names what it adds).
void BM_ConeStatePresolve(benchmark::State &state) {
  const int members = int(state.range(0));
  Env e;
  build_cones(e.env, e.lp, members, state.range(1) != 0, false, state.range(1) == 2);
  ZLVsetintparam(e.env, 1043, 0);
  for (auto _ : state)
    if (ZLVpresolve(e.env, e.lp, 4) != 0) state.SkipWithError("presolve failed");
}
BENCHMARK(BM_ConeStatePresolve)
    ->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})
    ->Args({10000, 2})->Args({40000, 2})
    ->Unit(benchmark::kMillisecond);

// The same presolve with every cone member bounded in [-2, 2]: the reduced
// problem's shape turns each such bound into a row (two per member), so
// the build of the reduced problem carries a large share of the work.
void BM_ConeReducedShape(benchmark::State &state) {
  const int members = int(state.range(0));
  Env e;
  build_cones(e.env, e.lp, members, false);
  const int n = ZLVgetnumcols(e.env, e.lp);
  std::vector<int> idx;
  std::vector<char> lu;
  std::vector<double> bd;
  for (int j = 0; j < n; ++j) {
    if (j % 4 == 0) continue;  // the heads
    idx.insert(idx.end(), {j, j});
    lu.insert(lu.end(), {'L', 'U'});
    bd.insert(bd.end(), {-2.0, 2.0});
  }
  ZLVchgbds(e.env, e.lp, int(idx.size()), idx.data(), lu.data(), bd.data());
  ZLVsetintparam(e.env, 1043, 0);
  for (auto _ : state)
    if (ZLVpresolve(e.env, e.lp, 4) != 0) state.SkipWithError("presolve failed");
}
BENCHMARK(BM_ConeReducedShape)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
