// Linearising one piecewise-linear constraint of 10^5 breakpoints with each
// formulation (1 ordered set, 3 segment selection, 4 incremental; the split
// form 2 applies only to three-point functions and is shown on |x|), with
// the rows and columns added and the peak of the library's memory during
// the linearisation as counters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Times how long a piecewise-linear constraint takes to become rows and columns, and how much
// memory that needs. The environment is opened on a counting allocator, which keeps the live and
// peak totals. Each iteration builds a fresh two-column problem with the clock stopped, times the
// linearisation together with the sync after it, then reads the sizes and frees the problem
// untimed. The counters show the values of the last iteration.
constexpr int kPoints = 100000;

// Counts live bytes and their peak; each block carries its size in front.
struct Counting {
  // Must stay the first member: of() casts the ZLVALLOCATOR pointer handed to the callbacks
  // straight back to Counting.
  ZLVALLOCATOR head;
  size_t live = 0, peak = 0;
  static Counting *of(ZLVALLOCATOR *a) { return reinterpret_cast<Counting *>(a); }
  static void *grab(Counting *c, size_t n) {
    // A request for 100 bytes takes 116 from malloc; the size sits at the start and the caller
    // gets the address 16 further on, which keeps a 16-byte alignment.
    auto *p = static_cast<size_t *>(std::malloc(n + 16));
    if (p == nullptr) return nullptr;
    *p = n;
    c->live += n;
    if (c->live > c->peak) c->peak = c->live;
    return reinterpret_cast<char *>(p) + 16;
  }
  static void *op_malloc(ZLVALLOCATOR *a, size_t n) { return grab(of(a), n); }
  static void *op_realloc(ZLVALLOCATOR *a, void *p, size_t n) {
    if (p == nullptr) return grab(of(a), n);
    auto *base = reinterpret_cast<size_t *>(static_cast<char *>(p) - 16);
    const size_t old = *base;
    auto *q = static_cast<size_t *>(std::realloc(base, n + 16));
    // On failure the old block stays valid and stays counted, so the totals are left alone.
    if (q == nullptr) return nullptr;
    *q = n;
    Counting *c = of(a);
    c->live = c->live - old + n;
    if (c->live > c->peak) c->peak = c->live;
    return reinterpret_cast<char *>(q) + 16;
  }
  static void op_free(ZLVALLOCATOR *a, void *p) {
    if (p == nullptr) return;
    auto *base = reinterpret_cast<size_t *>(static_cast<char *>(p) - 16);
    of(a)->live -= *base;
    std::free(base);
  }
  Counting() {
    head.self = &head;
    head.malloc = op_malloc;
    head.calloc = nullptr;
    head.memalign = nullptr;
    head.realloc = op_realloc;
    head.free = op_free;
  }
};

void BM_LinearisePwl(benchmark::State &state) {
  const int formulation = int(state.range(0));
  Counting counting;
  int status = 0;
  ZLVENVptr handle = ZLVEopenZELVOallocator(&counting.head, &status);
  ZLVENV *env = api_inner_env(handle);
  zlvparams_set_int(env, 2101, formulation == 1 ? 1 : formulation == 3 ? 0 : 2);
  zlvparams_set_dbl(env, 2232, 1e20);  // the incremental form whatever the slopes
  std::vector<double> xs(kPoints), ys(kPoints);
  // The values run 0, 1, 0, 1, so the slopes alternate between 1 and -1 and the function is
  // neither convex nor concave.
  for (int k = 0; k < kPoints; ++k) xs[size_t(k)] = k, ys[size_t(k)] = (k % 2) != 0 ? 1.0 : 0.0;
  int64_t rows = 0, cols = 0;
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLP *lp = load_createprob(env, &status, "pwl");
    const double lb[2] = {-1, -1e20}, ub[2] = {kPoints, 1e20};
    ZLVnewcols(handle, lp, 2, nullptr, lb, ub, nullptr, nullptr);
    cache_sync_lp(env, lp);
    if (formulation == 2) constraints_addabs(env, lp, 1, 0, nullptr);
    else constraints_addpwl(env, lp, 1, 0, kPoints, xs.data(), 1.0, -1.0, ys.data(), nullptr);
    void *rec = nullptr;
    mipbblin_gc_getdata(env, lp, GC_KIND_PWL, 0, &rec);
    // Building the problem may have left a higher peak, so it restarts from the bytes live now:
    // with 5 MB live and a later high of 8 MB, 3 MB is reported.
    const size_t base = counting.live;
    counting.peak = base;
    state.ResumeTiming();
    int s = constraints_pwl_linearise(env, lp, rec);
    if (s == 0) s = cache_sync_lp(env, lp);
    state.PauseTiming();
    if (s != 0) state.SkipWithError("linearisation failed");
    peak = counting.peak - base;
    rows = lp->lpdata->rows;
    // Leaves out the two columns created above.
    cols = lp->lpdata->cols - 2;
    preutil_free_attachments(env, lp);
    load_freeprob(env, &lp);
    state.ResumeTiming();
  }
  state.counters["rows_added"] = double(rows);
  state.counters["cols_added"] = double(cols);
  state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
  ZLVcloseZELVO(&handle);
}

}  // namespace

BENCHMARK(BM_LinearisePwl)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
