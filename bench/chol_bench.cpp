// Sparse Cholesky engine over the shared netlib normal-equations matrices
// A*Theta*A' + 1e-6 I (Theta drawn from [1e-4, 1e4]): per ordering the fill,
// the operation count and the ordering, analysis, factor and solve seconds
// at 1, 2, 4 and 8 threads. When the build found CHOLMOD (a reference used
// by this benchmark only), each figure is also given as a ratio to CHOLMOD's
// default choice on the same matrix, with the geometric means at the end.
// CHOLMOD is optional at configure; without it only the engine's figures.
//
//   build/bench/bench_chol_bench [--benchmark_filter=...]
//   ZELVO_BENCH_MODELS="afiro,pilot" restricts the models.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"

#ifdef ZELVO_HAVE_CHOLMOD
#include <cholmod.h>
#endif

namespace {

// Measures ordering, analysis, factorisation and solve as separate phases on one normal-equations
// matrix per model. main registers a run for each model, ordering and thread count; bench_one
// passes it to run_zelvo, which builds a System, orders and permutes it, and lets factor_and_solve
// do the numeric part. Results travel back through Figures. With CHOLMOD built in, run_cholmod
// builds a second System with the same weights, and the ratios gather in means, which main prints
// after the last benchmark.
constexpr double kRowTerm = 1e-6;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// lnz and flops are counts and the rest are seconds; factor and solve hold the best of three
// repetitions.
struct Figures {
  double lnz = 0, flops = 0, order = 0, analyse = 0, factor = 0, solve = 0;
};

// Rebuilds the row-wise copy from the column-wise one by a counting sort. It has to run again
// whenever the row indices change.
void fill_rowcopy(BarrierModel *model) {
  BarrierProblem *bp = model->problem;
  BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows;
  for (int32_t i = 0; i <= m; ++i) rc->rowbeg[i] = 0;
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) ++rc->rowbeg[bp->rowind[p] + 1];
  // Counts were stored one place up, so the running sum turns them into starts: rows with 2 and 1
  // entries give 0, 2, 3.
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i + 1] += rc->rowbeg[i];
  // A moving cursor per row, kept apart so that rowbeg still holds the starts afterwards.
  std::vector<int64_t> next(rc->rowbeg, rc->rowbeg + m);
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
      const int64_t at = next[size_t(bp->rowind[p])]++;
      rc->rowcol[at] = j;
      // Links the entry back to its position in the column-wise copy.
      rc->rowpos[at] = p;
      rc->rowval[at] = bp->colval[p];
    }
}

struct System {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  BarrierModel *model = nullptr;
  bool ok = false;
  explicit System(const std::string &name) {
    int st = 0;
    env = env_openzelvo(&st);
    zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
    lp = ZLVcreateprob(env, &st, name.c_str());
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + name + ".mps.gz";
    if (ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) return;
    model = barinit_model_new(env, lp, &st);
    if (st != 0 || barinit_dense_new(env, model) != 0 || barinit_work_new(env, model, 0) != 0) return;
    fill_rowcopy(model);
    double *theta = barwork_theta(model->work);
    // The fixed seed gives each System of a model the same weights, which the comparison between
    // orderings and with CHOLMOD depends on.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    // Uniform in the exponent, so small and large weights are equally likely: a draw of -4 gives
    // 1e-4 and 2 gives 100.
    for (int32_t j = 0; j < model->problem->ncols; ++j) theta[j] = std::pow(10.0, u(rng));
    // The weights of the rows follow those of the columns in the same array.
    for (int32_t i = 0; i < model->problem->rows; ++i) theta[model->problem->ncols + i] = kRowTerm;
    ok = true;
  }
  ~System() {
    // Released in reverse order of creation, with the environment last because the other two calls
    // take it.
    barinit_model_free(env, &model);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

struct Job {
  System *s;
  int32_t workers;
  Figures *fig;
  int status;
};

int factor_and_solve(ZLVENV *env, ParallelCall *call) {
  Job *j = static_cast<Job *>(call->args);
  BarrierModel *model = j->s->model;
  FactorRequest req;
  req.model = model;
  req.factor = model->factor;
  const int32_t m = model->problem->rows;
  std::vector<double> b(static_cast<size_t>(m));
  double best_f = 1e30, best_s = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    double t0 = now();
    int st = edinit_factor(&req, detmt_env_clock(env));
    best_f = std::min(best_f, now() - t0);
    if (st != 0) return st;
    // The solves overwrite b in place, so it is refilled for each repetition, before the clock
    // starts.
    for (int32_t i = 0; i < m; ++i) b[size_t(i)] = 1.0 + 0.01 * (i % 7);
    t0 = now();
    st = edfsolve_solve(env, model->factor, b.data());
    // The diagonal step between the forward and backward solves, included in the solve time. A
    // zero pivot sets its component to 0 instead of dividing by it.
    for (int32_t i = 0; i < m && st == 0; ++i) {
      const double d = model->factor->pivots[i];
      b[size_t(i)] = d != 0 ? b[size_t(i)] / d : 0.0;
    }
    if (st == 0) st = edbsolve_solve(env, model->factor, b.data());
    best_s = std::min(best_s, now() - t0);
    if (st != 0) return st;
  }
  j->fig->factor = best_f;
  j->fig->solve = best_s;
  return 0;
}

int run_zelvo(const std::string &name, int ordering, int32_t workers, Figures *fig) {
  System s(name);
  if (!s.ok) return -1;
  BarrierProblem *bp = s.model->problem;
  bp->threads = workers;
  zlvparams_set_int(s.env, ZLV_PARAM_BARORDER, ordering);
  zlvparams_set_int(s.env, ZLV_PARAM_THREADS, workers);
  int st = barinit_factor_new(s.env, &s.model->factor, bp->rows, bp->rows, 0, workers);
  if (st != 0) return st;
  double t0 = now();
  st = barorder_order(s.env, bp, s.model->factor, nullptr);
  fig->order = now() - t0;
  if (st != 0) return st;
  t0 = now();
  st = barsymbo_stats(s.env, s.model, 0);
  fig->analyse = now() - t0;
  if (st != 0) return st;
  fig->lnz = double(s.model->factor->lnz);
  fig->flops = s.model->factor->flops;
  std::vector<int32_t> work(size_t(bp->rows) + 1);
  // The pointer skips the ncols column weights and passes the row part. work is filled here and
  // used by the permutation below, so the order of the two calls matters.
  barorder_invperm(bp->rows, s.model->factor->perm, barwork_theta(s.model->work) + bp->ncols, work.data(),
                   nullptr);
  barorder_permute(s.env, bp, s.model->factor->perm, work.data());
  // The copy made by System's constructor describes the rows before the permutation.
  fill_rowcopy(s.model);
  Job job{&s, workers, fig, 0};
  ParallelCall call{nullptr, 0, &job};
  // A single worker calls the function directly, without the parallel runner.
  return workers > 1 ? par_run_parallel(s.env, &call, factor_and_solve, workers, 1)
                     : factor_and_solve(s.env, &call);
}

#ifdef ZELVO_HAVE_CHOLMOD
int run_cholmod(const std::string &name, int32_t threads, Figures *fig) {
  System s(name);
  if (!s.ok) return -1;
  const BarrierProblem *bp = s.model->problem;
  const double *theta = barwork_theta(s.model->work);
  // CHOLMOD's own threads are its BLAS's (OPENBLAS_NUM_THREADS for
  // OpenBLAS), set outside the run; each ratio is against that setting.
  (void)threads;
  cholmod_common c;
  cholmod_start(&c);
  cholmod_sparse *A = cholmod_allocate_sparse(size_t(bp->rows), size_t(bp->ncols), size_t(bp->nnz), 1, 1, 0,
                                              CHOLMOD_REAL, &c);
  auto *Ap = static_cast<int *>(A->p);
  auto *Ai = static_cast<int *>(A->i);
  auto *Ax = static_cast<double *>(A->x);
  int q = 0;
  for (int32_t j = 0; j < bp->ncols; ++j) {
    Ap[j] = q;
    // CHOLMOD factorises A*A' for an unsymmetric A, so each column carries the square root of its
    // weight: with weight 100, a coefficient 3 becomes 30, and 30*30 equals 3*100*3.
    const double sc = std::sqrt(theta[j]);
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
      Ai[q] = bp->rowind[p];
      Ax[q] = bp->colval[p] * sc;
      ++q;
    }
  }
  Ap[bp->ncols] = q;
  double t0 = now();
  cholmod_factor *L = cholmod_analyze(A, &c);
  // cholmod_analyze orders and analyses in one call, so the joint time goes here and analyse stays
  // 0.
  fig->order = now() - t0;
  fig->analyse = 0.0;
  // Adds kRowTerm to the diagonal, matching the row weights in System; the second number is the
  // imaginary part.
  double beta[2] = {kRowTerm, 0.0};
  cholmod_dense *b = cholmod_ones(size_t(bp->rows), 1, CHOLMOD_REAL, &c);
  double best_f = 1e30, best_s = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    t0 = now();
    cholmod_factorize_p(A, beta, nullptr, 0, L, &c);
    best_f = std::min(best_f, now() - t0);
    t0 = now();
    cholmod_dense *x = cholmod_solve(CHOLMOD_A, L, b, &c);
    best_s = std::min(best_s, now() - t0);
    cholmod_free_dense(&x, &c);
  }
  fig->factor = best_f;
  fig->solve = best_s;
  fig->lnz = c.lnz;
  fig->flops = c.fl;
  const int ok = c.status;
  cholmod_free_dense(&b, &c);
  cholmod_free_factor(&L, &c);
  cholmod_free_sparse(&A, &c);
  cholmod_finish(&c);
  // CHOLMOD reports errors as negative and warnings as positive, so a warning still counts as a
  // result.
  return ok < 0 ? ok : 0;
}
#endif

std::vector<std::string> models() {
  const char *all =
      "afiro,sc50a,sc50b,sc105,kb2,stocfor1,adlittle,blend,scagr7,sc205,share2b,recipe,lotfi,vtpbase,"
      "share1b,boeing2,scorpion,bore3d,sctap1,israel,brandy,standata,capri,grow7,scfxm1,e226,beaconfd,"
      "standmps,finnis,agg,bandm,forplan,degen2,boeing1,tuff,ship04s,stair,ganges,perold,pilot4,fit1d,"
      "czprob,25fv47,nesm,degen3,greenbea,pilot,etamacro";
  const char *env = std::getenv("ZELVO_BENCH_MODELS");
  std::stringstream ss(env != nullptr ? env : all);
  std::vector<std::string> out;
  for (std::string t; std::getline(ss, t, ',');)
    if (!t.empty()) out.push_back(t);
  return out;
}

// log-ratio sums per (figure, ordering, threads) for the geometric means.
struct Means {
  std::map<std::string, std::pair<double, int>> acc;
  void add(const std::string &key, double ratio) {
    // Written as a negation so that NaN is dropped along with zero and negative ratios; the second
    // test drops infinity, as from a zero divisor.
    if (!(ratio > 0) || !std::isfinite(ratio)) return;
    auto &a = acc[key];
    a.first += std::log(ratio);
    ++a.second;
  }
} means;

void bench_one(benchmark::State &state, std::string name, int ordering, int32_t threads) {
  Figures z;
  for (auto _ : state) {
    const int st = run_zelvo(name, ordering, threads, &z);
    if (st != 0) {
      state.SkipWithError("zelvo run failed");
      return;
    }
    // Reports the sum of the four phases, leaving out reading the model, building the System and
    // permuting.
    state.SetIterationTime(z.order + z.analyse + z.factor + z.solve);
  }
  state.counters["lnz"] = z.lnz;
  state.counters["flops"] = z.flops;
  state.counters["order_s"] = z.order;
  state.counters["analyse_s"] = z.analyse;
  state.counters["factor_s"] = z.factor;
  state.counters["solve_s"] = z.solve;
#ifdef ZELVO_HAVE_CHOLMOD
  Figures c;
  if (run_cholmod(name, threads, &c) == 0) {
    // The key leaves out the model name, so each mean runs over the models.
    const std::string k = "ord" + std::to_string(ordering) + " thr" + std::to_string(threads);
    state.counters["lnz_ratio"] = z.lnz / c.lnz;
    state.counters["flops_ratio"] = z.flops / c.flops;
    // Ordering and analysis are summed because the CHOLMOD time covers both.
    state.counters["setup_ratio"] = (z.order + z.analyse) / c.order;
    state.counters["factor_ratio"] = z.factor / c.factor;
    state.counters["solve_ratio"] = z.solve / c.solve;
    means.add("lnz      " + k, z.lnz / c.lnz);
    means.add("flops    " + k, z.flops / c.flops);
    means.add("order+analyse " + k, (z.order + z.analyse) / c.order);
    means.add("factor   " + k, z.factor / c.factor);
    means.add("solve    " + k, z.solve / c.solve);
  }
#endif
}

}  // namespace

int main(int argc, char **argv) {
  for (const std::string &m : models())
    for (int ordering : {0, 1, 2, 3})
      for (int32_t threads : {1, 2, 4, 8})
        benchmark::RegisterBenchmark(("Chol/" + m + "/ord" + std::to_string(ordering) + "/thr" +
                                      std::to_string(threads))
                                         .c_str(),
                                     bench_one, m, ordering, threads)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stays empty without CHOLMOD, and then no table is printed.
  if (!means.acc.empty()) {
    std::printf("\nGeometric means of zelvo / CHOLMOD ratios:\n");
    // The exponential of the mean logarithm is the geometric mean: ratios 2 and 8 give 4.
    for (const auto &[k, v] : means.acc)
      std::printf("  %-28s %8.3f  (%d matrices)\n", k.c_str(), std::exp(v.first / v.second), v.second);
  }
  return 0;
}
