// Indicator constraints in files: writing and reading 10^5 indicator
// constraints (z_i = 1 -> x_i + x_{i+1} <= 5, every third complemented,
// every fifth two-sided) in the LP, MPS and SAV formats, with the file size
// as a counter. And the MIP search on a generated family of capacitated
// facility-location models whose open decisions switch the facilities'
// loads through indicator constraints, with and without presolve, with the
// node count as a counter.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// Two independent groups of benchmarks share this program. The format benchmarks all work on one
// lazily built fixture: its big model is only written out, while a second problem object receives
// what is read back, so the order in which they run does not matter. The facility benchmark opens
// an environment of its own, so its thread and presolve settings never reach the fixture, and
// generates a model for each timed solve. Failures are reported through the benchmark state, not
// by exit codes.
constexpr int kInd = 100000;

struct Fixture {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVLPptr back = nullptr;
  std::string base;
  Fixture() {
    int status = 0;
    env = ZLVopenZELVO(&status);
    lp = ZLVcreateprob(env, &status, "ind");
    back = ZLVcreateprob(env, &status, "back");
    // Columns 0..kInd are the continuous x and kInd+1..2*kInd the binaries z. There is one more x
    // than z because the last constraint, i = 99999, also uses x_100000.
    const int n = 2 * kInd + 1;
    std::vector<double> obj(size_t(n), 1.0), lb(size_t(n), 0.0), ub(size_t(n), 10.0);
    std::string types(size_t(n), 'C');
    // Binaries need their upper bound cut from the common 10 to 1; the x columns keep 10, so x_i +
    // x_{i+1} can reach 20 and the limit of 5 really restricts.
    for (int i = 0; i < kInd; ++i) types[size_t(kInd + 1 + i)] = 'B', ub[size_t(kInd + 1 + i)] = 1;
    ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), types.c_str(), nullptr);
    std::vector<int> type(kInd), indcol(kInd), compl_(kInd), ind(2 * size_t(kInd));
    std::vector<double> rhs(kInd, 5.0), val(2 * size_t(kInd), 1.0);
    std::vector<ZLVNNZ> beg(kInd);
    std::string sense(size_t(kInd), 'L');
    for (int i = 0; i < kInd; ++i) {
      type[size_t(i)] = i % 5 == 0 ? 3 : 1;
      indcol[size_t(i)] = kInd + 1 + i;
      compl_[size_t(i)] = i % 3 == 0;
      // Each constraint has exactly two entries, so constraint i starts at 2*i; i = 7 owns
      // positions 14 and 15, which hold columns 7 and 8.
      beg[size_t(i)] = 2 * i;
      ind[2 * size_t(i)] = i;
      ind[2 * size_t(i) + 1] = i + 1;
    }
    ZLVaddindconstraints(env, lp, kInd, type.data(), indcol.data(), compl_.data(), 2 * kInd,
                         rhs.data(), sense.c_str(), beg.data(), ind.data(), val.data(), nullptr);
    // The process id keeps two runs at the same time from overwriting each other's files.
    base = "/tmp/zelvo_ind_bench_" + std::to_string(::getpid());
  }
  ~Fixture() {
    // Removing a file that was never written just fails, so a filtered run that used one format
    // needs no special case.
    for (const char *sfx : {".lp", ".mps", ".sav"}) std::remove((base + sfx).c_str());
    // Both problems are freed through the environment, so it has to be closed last.
    ZLVfreeprob(env, &back);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

Fixture &fixture() {
  // Built on the first call, so a run filtered to the facility benchmark never pays for the large
  // model, and destroyed at normal program exit, which removes the files.
  static Fixture f;
  return f;
}

double file_size(const std::string &path) {
  struct stat st {};
  // A file that cannot be examined counts as 0 bytes.
  return ::stat(path.c_str(), &st) == 0 ? double(st.st_size) : 0.0;
}

void write_file(benchmark::State &state, const char *suffix) {
  Fixture &f = fixture();
  const std::string path = f.base + suffix;
  for (auto _ : state) {
    if (ZLVwriteprob(f.env, f.lp, path.c_str(), nullptr) != 0) state.SkipWithError("write");
  }
  // Counting constraints, not files, makes the reported rate constraints per second.
  state.SetItemsProcessed(state.iterations() * kInd);
  state.counters["bytes"] = file_size(path);
}

void read_file(benchmark::State &state, const char *suffix) {
  Fixture &f = fixture();
  const std::string path = f.base + suffix;
  // Writes its own input before timing starts, so reading works even when the matching write
  // benchmark was filtered out.
  if (ZLVwriteprob(f.env, f.lp, path.c_str(), nullptr) != 0) state.SkipWithError("write");
  for (auto _ : state) {
    if (ZLVreadcopyprob(f.env, f.back, path.c_str(), nullptr) != 0) state.SkipWithError("read");
  }
  // Checks the last read only, outside the timed loop: a reader that lost constraints, or added
  // them to those of the previous iteration, would miss the count.
  if (ZLVgetnumindconstrs(f.env, f.back) != kInd) state.SkipWithError("count");
  state.SetItemsProcessed(state.iterations() * kInd);
}

void BM_WriteLp(benchmark::State &s) { write_file(s, ".lp"); }
void BM_ReadLp(benchmark::State &s) { read_file(s, ".lp"); }
void BM_WriteMps(benchmark::State &s) { write_file(s, ".mps"); }
void BM_ReadMps(benchmark::State &s) { read_file(s, ".mps"); }
void BM_WriteSav(benchmark::State &s) { write_file(s, ".sav"); }
void BM_ReadSav(benchmark::State &s) { read_file(s, ".sav"); }
BENCHMARK(BM_WriteLp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSav)->Unit(benchmark::kMillisecond);

// Facility location with f facilities and 4 f customers: opening y_i costs,
// shipping x_ij (continuous, share of customer j's demand) costs per unit;
// y_i = 0 -> sum_j d_j x_ij <= 0 and the capacity row sum_j d_j x_ij <=
// cap_i; every customer is served in full.
ZLVLPptr facility_model(ZLVENVptr env, int f) {
  const int c = 4 * f;
  // The seed depends on f alone, so the runs with and without presolve solve the same model. The
  // order of the draws is part of the model: moving one changes all the later numbers.
  uint64_t seed = 12345 + uint64_t(f);
  auto draw = [&](int k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((seed >> 33) % uint64_t(k));
  };
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "facility");
  // Columns are y_0..y_{f-1}, then x row by row, x_ij at f + i*c + j. With f = 4 there are 16
  // customers and 68 columns, and x_12 is column 4 + 16 + 2 = 22.
  const int n = f + f * c;
  std::vector<double> obj(static_cast<size_t>(n)), lb(size_t(n), 0.0), ub(size_t(n), 1.0),
      demand(static_cast<size_t>(c));
  std::string types(size_t(n), 'C');
  for (int i = 0; i < f; ++i) obj[size_t(i)] = 40 + draw(40), types[size_t(i)] = 'B';
  // Demands lie in 5..14. As x_ij is a share, its cost below is the whole demand times a unit cost
  // of 1..9.
  for (int j = 0; j < c; ++j) demand[size_t(j)] = 5 + draw(10);
  for (int i = 0; i < f; ++i)
    for (int j = 0; j < c; ++j) obj[size_t(f + i * c + j)] = demand[size_t(j)] * (1 + draw(9));
  ZLVnewcols(env, lp, n, obj.data(), lb.data(), ub.data(), types.c_str(), nullptr);
  for (int j = 0; j < c; ++j) {
    std::vector<int> ind;
    std::vector<double> val;
    for (int i = 0; i < f; ++i) ind.push_back(f + i * c + j), val.push_back(1.0);
    const double rhs = 1;
    const ZLVNNZ beg = 0;
    ZLVaddrows(env, lp, 0, 1, f, &rhs, "E", &beg, ind.data(), val.data(), nullptr, nullptr);
  }
  for (int i = 0; i < f; ++i) {
    std::vector<int> ind;
    std::vector<double> val;
    for (int j = 0; j < c; ++j) ind.push_back(f + i * c + j), val.push_back(demand[size_t(j)]);
    const double cap = 40 + draw(40);
    const ZLVNNZ beg = 0;
    ZLVaddrows(env, lp, 0, 1, c, &cap, "L", &beg, ind.data(), val.data(), nullptr, nullptr);
    // The 1 after the column complements the indicator, so the row binds at y_i = 0. With positive
    // demands and x >= 0, a load of at most 0 forces every share of that facility to 0.
    ZLVaddindconstr(env, lp, i, 1, c, 0.0, 'L', ind.data(), val.data(), nullptr);
  }
  return lp;
}

void BM_SolveFacility(benchmark::State &state) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, int(state.range(1)));
  double nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each timed solve gets a newly built model; building and freeing stay outside the clock.
    ZLVLPptr lp = facility_model(env, int(state.range(0)));
    state.ResumeTiming();
    const int rc = ZLVmipopt(env, lp);
    const int stat = ZLVgetstat(env, lp);
    nodes = ZLVgetnodecnt(env, lp);
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    // A zero return code is not enough: the status must also be 101 or 102. The model is already
    // freed here, so leaving the loop leaks nothing and the environment is still closed below.
    if (rc != 0 || (stat != 101 && stat != 102)) {
      state.SkipWithError("solve");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_SolveFacility)->ArgsProduct({{4, 8, 16}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
