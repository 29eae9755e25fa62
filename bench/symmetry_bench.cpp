// Symmetry detection against model size: bin packing with 10 to 1,000
// identical bins and 30 items of distinct weights (graph, search and the
// generator hand-over list). The sizes run in ascending order, so the
// process's peak resident memory after each size is that of the largest
// detection so far.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mipstruct/mipautom.h"

namespace {

// Columns y(b), x(i, b) bin after bin; rows: assignment per item, capacity
// per bin.
struct BinPacking {
  int32_t n = 0, m = 0;
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind, cnt;
  std::vector<double> val, obj, lb, ub, rhs;
  std::vector<char> ctype, sense;
  BinPacking(int bins, int items) {
    n = bins * (items + 1);
    m = items + bins;
    for (int b = 0; b < bins; ++b)
      for (int k = 0; k <= items; ++k) {
        beg.push_back(int64_t(ind.size()));
        if (k == 0) {
          ind.push_back(items + b);
          val.push_back(-100);
        } else {
          ind.push_back(k - 1);
          val.push_back(1);
          ind.push_back(items + b);
          val.push_back(10 + k);
        }
        end.push_back(int64_t(ind.size()));
        cnt.push_back(int32_t(end.back() - beg.back()));
        obj.push_back(k == 0 ? 1 : 0);
        lb.push_back(0);
        ub.push_back(1);
        ctype.push_back('B');
      }
    for (int i = 0; i < items; ++i) {
      rhs.push_back(1);
      sense.push_back('E');
    }
    for (int b = 0; b < bins; ++b) {
      rhs.push_back(0);
      sense.push_back('L');
    }
  }
  SymmGraphInput input() const {
    SymmGraphInput in{};
    in.ncols = n;
    in.nrows = m;
    in.matbeg = beg.data();
    in.matend = end.data();
    in.matind = ind.data();
    in.matval = val.data();
    in.matcnt = cnt.data();
    in.types = ctype.data();
    in.obj = obj.data();
    in.lb = lb.data();
    in.ub = ub.data();
    in.rhs = rhs.data();
    in.sense = sense.data();
    return in;
  }
};

void BM_DetectBinPacking(benchmark::State &state) {
  Env e;
  const BinPacking bp(int(state.range(0)), 30);
  const SymmGraphInput in = bp.input();
  double lg = 0;
  int32_t gens = 0;
  for (auto _ : state) {
    int st = 0;
    GeneratorList *list = mipautom_new_generator_list(e.env, &st);
    st = mipautom_detect_data(e.env, &in, 0, list, &lg);
    gens = list->count;
    mipautom_free_symmetry(e.env, &list);
    if (st != 0) state.SkipWithError("detection failed");
  }
  state.counters["columns"] = bp.n;
  state.counters["generators"] = gens;
  state.counters["log10_order"] = lg;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DetectBinPacking)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
