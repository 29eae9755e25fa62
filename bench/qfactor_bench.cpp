// The factor of the quadratic objective (the convexity test's L·D·L' of
// s·Q over the quadratic columns) by 1, 2 and 4 threads, computed inside a
// parallel run whose team lends the factorisation its idle threads: a
// 5-point grid Laplacian of 250 x 250 columns (wide supernodes near the
// root) and cvxqp1_l of the shared QP set. The ordering is fixed
// (approximate minimum degree), so every thread count factors the same
// pattern. Counters: nonzeros of the factor and its worker count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/runtime/par.h"

namespace {

constexpr int kSide = 250;

// min ½ x'Lx over free columns, L the grid Laplacian plus the identity.
ZLVLPptr grid_qp(const Env &e) {
  const int n = kSide * kSide;
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &status, "grid");
  const size_t count = static_cast<size_t>(n);
  std::vector<double> obj(count, 0.0), lb(count, -1e20), ub(count, 1e20);
  if (ZLVnewcols(e.handle, lp, n, obj.data(), lb.data(), ub.data(), nullptr, nullptr) != 0) return lp;
  std::vector<ZLVNNZ> beg(static_cast<size_t>(n));
  std::vector<int> cnt(static_cast<size_t>(n)), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    const int r = j / kSide, c = j % kSide;
    beg[size_t(j)] = ZLVNNZ(ind.size());
    auto put = [&](int i, double v) {
      ind.push_back(i);
      val.push_back(v);
    };
    if (r > 0) put(j - kSide, -1.0);
    if (c > 0) put(j - 1, -1.0);
    put(j, 5.0);
    if (c + 1 < kSide) put(j + 1, -1.0);
    if (r + 1 < kSide) put(j + kSide, -1.0);
    cnt[size_t(j)] = int(ind.size() - size_t(beg[size_t(j)]));
  }
  ZLVcopyquad(e.handle, lp, beg.data(), cnt.data(), ind.data(), val.data());
  return lp;
}

ZLVLPptr shared_qp(const Env &e, const std::string &name) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &status, name.c_str());
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/qp/" + name + ".qps.gz";
  if (lp != nullptr && ZLVreadcopyprob(e.handle, lp, path.c_str(), nullptr) != 0) ZLVfreeprob(e.handle, &lp);
  return lp;
}

struct Job {
  ZLVLP *lp;
  int32_t sense;
  int status;
};

int factor_body(ZLVENV *env, ParallelCall *call) {
  Job *job = static_cast<Job *>(call->args);
  job->status = qpfactor_compute(env, job->lp->qpdata, job->sense);
  return 0;
}

void run(benchmark::State &state, bool grid) {
  Env e(true);
  const int threads = int(state.range(0));
  ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(e.handle, ZLV_PARAM_BARDISPLAY, 0);
  ZLVsetintparam(e.handle, ZLV_PARAM_BARORDER, 1);
  ZLVLPptr lp = grid ? grid_qp(e) : shared_qp(e, "cvxqp1_l");
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) {
    state.SkipWithError("no QP");
    return;
  }
  Job job{lp, lp->lpdata->objsen < 0 ? -1 : 1, 0};
  ParallelCall call{nullptr, 0, &job};
  for (auto _ : state) {
    if (threads > 1)
      par_run_parallel(e.env, &call, factor_body, threads, 1);
    else
      factor_body(e.env, &call);
    if (job.status != 0) {
      state.SkipWithError("factor failed");
      break;
    }
  }
  if (const QFactor *f = lp->qpdata->factor; f != nullptr && f->sparse != nullptr) {
    state.counters["lnz"] = double(f->sparse->lnz);
    state.counters["workers"] = double(f->sparse->nthreads);
  }
  ZLVfreeprob(e.handle, &lp);
}

void BM_QFactorGrid(benchmark::State &state) { run(state, true); }
void BM_QFactorCvxqp1L(benchmark::State &state) { run(state, false); }

BENCHMARK(BM_QFactorGrid)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QFactorCvxqp1L)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
