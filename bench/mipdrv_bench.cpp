// The MIP driver's root and its building blocks: root phase time per
// MIPLIB 3 model beside the LP optimiser on the relaxation; node-LP warm
// re-solves after one bound change against a cold dual simplex; worker and
// solution clones; cut-pool merge, flush and selection at 10^4 rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <ctime>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutsel.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Benchmark arguments index this list, so its order and its length of 25 are part of every
// registration below: argument 16 is p0033, 9 is gt2, 24 is vpm2. Inserting a name shifts the
// later ones, and the ranges 0 to 24 need to follow the length.
const char *const kModels[] = {"bell3a", "bell5",  "blend2",   "dcmulti", "egout",   "enigma", "fixnet6",
                               "flugpl", "gesa2",  "gt2",      "khb05250", "l152lav", "lseu",  "misc03",
                               "mod008", "mod010", "p0033",    "p0201",   "p0282",   "p0548", "qnet1",
                               "rgn",    "stein27", "vpm1",    "vpm2"};

std::string path(const char *name) { return std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz"; }

// Holds one open solver environment twice: h is the handle the ZLV calls take, env the inner
// pointer the internal functions take. The destructor closes it, so problems made under it have to
// be freed before the Env goes out of scope.
struct Env {
  ZLVENVptr h = nullptr;
  ZLVENV *env = nullptr;
  Env() {
    int st = 0;
    h = ZLVopenZELVO(&st);
    env = api_inner_env(h);
  }
  ~Env() { ZLVcloseZELVO(&h); }
  // The caller owns the returned problem and releases it with ZLVfreeprob, as the benchmarks do
  // while the clock is paused.
  ZLVLPptr read(const char *name) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(h, &st, name);
    ZLVreadcopyprob(h, lp, path(name).c_str(), nullptr);
    return lp;
  }
};

// Seconds of CPU time of the whole process (every thread).
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // User and system time are added, whole seconds first and then microseconds scaled by 1e-6: 2 s
  // and 500000 us give 2.5.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The root of ZLVmipopt: root LP and root processing, stopped by a node
// limit of 0 before the tree search. Second argument: 0 the automatic
// thread count, 1 one thread, 2 the automatic count with the parallel-root
// workers off (hidden 2138 = -1). Wall time per solve; "cpu_ms" the CPU
// milliseconds of all threads per solve, "caller_cpu_ms" the calling
// thread's.
void BM_RootPhase(benchmark::State &state) {
  Env e;
  const char *name = kModels[state.range(0)];
  const int64_t mode = state.range(1);
  state.SetLabel(std::string(name) + (mode == 0 ? " auto" : mode == 1 ? " 1 thread" : " auto, no root workers"));
  ZLVsetlongparam(e.h, ZLV_PARAM_NODELIM, 0);
  if (mode == 1) ZLVsetintparam(e.h, ZLV_PARAM_THREADS, 1);
  if (mode == 2) ZLVsetintparam(e.h, 2138, -1);
  double cpu = 0, caller = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = e.read(name);
    // Both CPU clocks are sampled after the model has been read, so decompressing and parsing the
    // file count in neither counter. The process clock covers worker threads too; the thread clock
    // below sees just this one.
    const double c0 = process_cpu_seconds();
    timespec t0{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    state.ResumeTiming();
    ZLVmipopt(e.h, lp);
    state.PauseTiming();
    timespec t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    cpu += process_cpu_seconds() - c0;
    caller += double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
    ZLVfreeprob(e.h, &lp);
    state.ResumeTiming();
  }
  // Falls back to 1 when no iteration ran, which keeps the two averages from dividing by zero.
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["cpu_ms"] = 1e3 * cpu / n;
  state.counters["caller_cpu_ms"] = 1e3 * caller / n;
}
// Real time is the measure because a solve may spread over several threads, whose work the calling
// thread's CPU time would miss. The product gives 25 models times 3 modes, 75 runs.
BENCHMARK(BM_RootPhase)->ArgsProduct({benchmark::CreateDenseRange(0, 24, 1), {0, 1, 2}})->UseRealTime()->Unit(benchmark::kMillisecond);

// The LP optimiser on the same model as an LP.
void BM_RelaxationLpopt(benchmark::State &state) {
  Env e;
  const char *name = kModels[state.range(0)];
  state.SetLabel(name);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVLPptr lp = e.read(name);
    // The change of problem type happens while the clock is paused, so the timed part is ZLVlpopt
    // alone.
    ZLVchgprobtype(e.h, lp, 0);
    state.ResumeTiming();
    ZLVlpopt(e.h, lp);
    state.PauseTiming();
    ZLVfreeprob(e.h, &lp);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RelaxationLpopt)->DenseRange(0, 24)->Unit(benchmark::kMillisecond);

// A node LP of a model, solved once, with its search state and worker.
struct NodeSetup {
  // Declared first and therefore destroyed last: the environment closes after the destructor body
  // has freed both problems.
  Env e;
  ZLVLPptr lp = nullptr;
  ZLVLP *node = nullptr;
  // Borrowed from lp, not owned: nothing here frees it on its own, and it must not be used once lp
  // is gone.
  MipData *md = nullptr;
  std::string ctype;
  // The order matters. The MIP data, search state and worker context are set up on lp before md is
  // read from it, and the closing solve needs md->search, the cloned LP and the column types
  // together. It leaves node solved, which fractional() and the benchmarks build on.
  explicit NodeSetup(const char *name) {
    lp = e.read(name);
    mip_resetmipdata(e.env, lp);
    mipsoln_setupsearch(e.env, lp, 0, 0, nullptr);
    mip_newworkerctx(e.env, lp);
    md = lp->mipdata;
    int st = 0;
    node = load_cloneprob(e.env, lp, &st);
    ZLVchgprobtype(e.h, node, 0);
    // Filled with 'C', continuous, before the real types are fetched. They are read from lp rather
    // than node, whose problem type was just changed to 0.
    ctype.assign(size_t(ZLVgetnumcols(e.h, lp)), 'C');
    ZLVgetctype(e.h, lp, ctype.data(), 0, int(ctype.size()) - 1);
    int64_t its = 0;
    double obj = 0;
    mipslvlp_solvenodelp(e.env, md->search, node, md, nullptr, ctype.data(), 2, nullptr, &its, nullptr, &obj,
                         nullptr);
  }
  // First integer column with a fractional LP value (0 when none).
  int fractional() {
    std::vector<double> x(ctype.size());
    ZLVgetx(e.h, node, x.data(), 0, int(x.size()) - 1);
    // floor(x + 0.5) is the nearest integer, so the test measures the distance to it. For x = 2.3
    // that is floor(2.8) = 2, distance 0.3, and the column is taken; 2.9999999 rounds to 3, is off
    // by 1e-7 and counts as integral.
    for (size_t k = 0; k < x.size(); ++k)
      if (ctype[k] != 'C' && std::fabs(x[k] - std::floor(x[k] + 0.5)) > 1e-6) return int(k);
    // Column 0 serves as a fallback whatever its type, so callers get a valid index without a
    // special case.
    return 0;
  }
  ~NodeSetup() {
    ZLVfreeprob(e.h, &node);
    ZLVfreeprob(e.h, &lp);
  }
};

// Warm node-LP re-solve after one bound change (the first fractional-free
// column's upper bound moved and back): node LPs per second.
void BM_NodeLpWarm(benchmark::State &state) {
  NodeSetup s(kModels[state.range(0)]);
  state.SetLabel(kModels[state.range(0)]);
  const int j = s.fractional();
  double x0 = 0, ub0 = 0;
  ZLVgetx(s.e.h, s.node, &x0, j, j);
  const char u = 'U';
  // The original bound is saved before the loop changes it, because every second iteration puts it
  // back.
  ZLVgetub(s.e.h, s.node, &ub0, j, j);
  int64_t iterations = 0, solves = 0;
  for (auto _ : state) {
    // Even solves tighten the bound to floor(x0), odd ones restore it. With x0 = 2.3 and ub0 = 5
    // the bounds run 2, 5, 2, 5, so each solve has a real change to work off, starting from what
    // the previous solve left in node.
    const double nb = (solves % 2 == 0) ? std::floor(x0) : ub0;
    ZLVchgbds(s.e.h, s.node, 1, &j, &u, &nb);
    int64_t its = 0;
    double obj = 0;
    mipslvlp_solvenodelp(s.e.env, s.md->search, s.node, s.md, nullptr, s.ctype.data(), 2, nullptr, &its, nullptr,
                         &obj, nullptr);
    iterations += its;
    ++solves;
  }
  state.counters["its/solve"] = double(iterations) / double(solves > 0 ? solves : 1);
  state.counters["solves/s"] = benchmark::Counter(double(solves), benchmark::Counter::kIsRate);
}
// The arguments pick p0033, p0548, lseu and gt2; the cold benchmark below uses the same four, so
// the two can be compared line by line.
BENCHMARK(BM_NodeLpWarm)->Arg(16)->Arg(19)->Arg(12)->Arg(9)->Unit(benchmark::kMicrosecond);

// Cold dual simplex on the same changed LP.
void BM_NodeLpCold(benchmark::State &state) {
  NodeSetup s(kModels[state.range(0)]);
  state.SetLabel(kModels[state.range(0)]);
  const int j = s.fractional();
  double x0 = 0;
  ZLVgetx(s.e.h, s.node, &x0, j, j);
  const char u = 'U';
  const double nb = std::floor(x0);
  // Applied once, ahead of the loop: each iteration clones the node with the bound already
  // changed.
  ZLVchgbds(s.e.h, s.node, 1, &j, &u, &nb);
  int64_t iterations = 0, solves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVLP *cold = load_cloneprob(s.e.env, s.node, &st);
    // The clone comes from a solved node. Dropping its basis and marking its solution invalid
    // keeps the dual simplex from starting warm, which would defeat the comparison.
    load_free_basis(s.e.env, cold);
    load_clear_solution_valid(cold);
    state.ResumeTiming();
    ZLVdualopt(s.e.h, cold);
    iterations += ZLVgetitcnt(s.e.h, cold);
    ++solves;
    state.PauseTiming();
    ZLVfreeprob(s.e.h, &cold);
    state.ResumeTiming();
  }
  state.counters["its/solve"] = double(iterations) / double(solves > 0 ? solves : 1);
}
BENCHMARK(BM_NodeLpCold)->Arg(16)->Arg(19)->Arg(12)->Arg(9)->Unit(benchmark::kMicrosecond);

// Worker clone (clone LP, MIP data, worker context, warm solution).
void BM_WorkerClone(benchmark::State &state) {
  NodeSetup s(kModels[state.range(0)]);
  state.SetLabel(kModels[state.range(0)]);
  // Lends lp's MIP data to the node for the time of the loop, since the worker is cloned from
  // node.
  s.node->mipdata = s.md;
  for (auto _ : state) {
    ZLVLP *clone = nullptr;
    MipData *cmd = nullptr;
    mipclone_createworker(s.e.env, s.node, s.e.env, &clone, &cmd, 1, 0);
    oddutil_transfer_basis(s.e.env, s.node, clone);
    mipclone_copysolution(s.e.env, s.node, clone);
    state.PauseTiming();
    // Must come before the clone is freed, because the column count is read from the clone's own
    // LP data.
    mipclone_freeworker(s.e.env, &cmd, clone->lpdata->wcols);
    ZLVfreeprob(s.e.h, &clone);
    state.ResumeTiming();
  }
  // Takes the borrowed pointer back before NodeSetup frees node, as the data belongs to lp.
  s.node->mipdata = nullptr;
}
BENCHMARK(BM_WorkerClone)->Arg(16)->Arg(9)->Arg(21)->Unit(benchmark::kMicrosecond);

// Solution clone (LP data, basis, solution and its dual re-solve).
void BM_SolutionClone(benchmark::State &state) {
  NodeSetup s(kModels[state.range(0)]);
  state.SetLabel(kModels[state.range(0)]);
  for (auto _ : state) {
    ZLVLP *sol = nullptr;
    mipclone_solclone(s.e.env, s.node, &sol);
    state.PauseTiming();
    ZLVfreeprob(s.e.h, &sol);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SolutionClone)->Arg(16)->Arg(9)->Arg(21)->Unit(benchmark::kMicrosecond);

// 10^4 rows of 8 entries over 2,000 columns.
void fill_rows(ZLVENV *env, CutPool *pool, int n, int seed) {
  // The generator is seeded by the argument alone, so a given seed yields the same rows in each
  // iteration and run. The callers pass 1, 2 and 3 to get different pools.
  uint64_t r = uint64_t(seed) * 2654435761u + 1;
  for (int i = 0; i < n; ++i) {
    int32_t ind[8];
    double val[8];
    for (int k = 0; k < 8; ++k) {
      r = r * 6364136223846793005ULL + 1442695040888963407ULL;
      // Index and value come from higher bits of r, as the low bits of such a generator repeat
      // quickly. Values run from 1.0 to 10.9 in steps of 0.1: a remainder of 37 gives 4.7.
      ind[k] = int32_t((r >> 33) % 2000);
      val[k] = 1.0 + double((r >> 20) % 100) / 10.0;
    }
    // Right-hand sides cycle through 3 to 19; row 20 gets 3 + 20 % 17 = 6.
    mipcpool_addpoolcut(env, pool, 0, 5, 0, 8, 'L', 3.0 + double(i % 17), 1e75, ind, val, nullptr, nullptr,
                        nullptr);
  }
}

void BM_PoolMerge(benchmark::State &state) {
  Env e;
  for (auto _ : state) {
    state.PauseTiming();
    CutPool *p = nullptr;
    mipcpool_newpool(e.env, 0, kCutDupParallel, &p);
    // A new pool is filled in each iteration, so the timed merge starts from unmerged rows.
    fill_rows(e.env, p, 10000, 1);
    state.ResumeTiming();
    int32_t pos = 0;
    mipcpool_mergeslot(e.env, p, 0, 0, &pos, nullptr);
    state.PauseTiming();
    mipcpool_freepool(e.env, &p);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PoolMerge)->Unit(benchmark::kMillisecond);

void BM_PoolFlush(benchmark::State &state) {
  Env e;
  for (auto _ : state) {
    state.PauseTiming();
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(e.h, &st, "flush");
    std::vector<double> obj(2000, 1.0), lb(2000, 0.0), ub(2000, 1.0);
    // The problem needs 2,000 columns because fill_rows draws its column indices from 0 to 1999.
    ZLVnewcols(e.h, lp, 2000, obj.data(), lb.data(), ub.data(), nullptr, nullptr);
    CutPool *p = nullptr;
    mipcpool_newpool(e.env, 0, kCutDupParallel, &p);
    fill_rows(e.env, p, 10000, 2);
    int32_t pos = 0;
    // Merging is done in the paused part, leaving the flush of an already merged slot as the timed
    // step.
    mipcpool_mergeslot(e.env, p, 0, 0, &pos, nullptr);
    state.ResumeTiming();
    mipcpool_flushslot(e.env, lp, p, 0);
    state.PauseTiming();
    mipcpool_freepool(e.env, &p);
    ZLVfreeprob(e.h, &lp);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PoolFlush)->Unit(benchmark::kMillisecond);

void BM_PoolSelect(benchmark::State &state) {
  Env e;
  // At 0.9 in every column most rows are violated: eight entries of 5.0 give an activity of 36,
  // above the largest right-hand side, 19.
  std::vector<double> x(2000, 0.9), lb(2000, 0.0), ub(2000, 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    CutPool *p = nullptr;
    mipcpool_newpool(e.env, 0, kCutDupNone, &p);
    fill_rows(e.env, p, 10000, 3);
    // The braces zero the fields that are not set below.
    CutSelectArgs a{};
    a.x = x.data();
    a.lb = lb.data();
    a.ub = ub.data();
    a.ncols = 2000;
    a.min_efficacy = 1e-4;
    a.min_orthogonality = 0.1;
    a.row_limit = 500;
    a.first_limit = 200;
    a.nz_budget = 100000;
    a.support_limit = 2100000000;
    a.sign = 1;
    state.ResumeTiming();
    mipcpool_selectslot(e.env, p, 0, &a);
    state.PauseTiming();
    // Read before the pool is freed. Each iteration overwrites the counter, so it reports the last
    // one rather than a sum.
    state.counters["kept"] = double(mipcpool_liverows(mipcpool_cutlist(p, 0)));
    mipcpool_freepool(e.env, &p);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PoolSelect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
