// Every MIP presolve pass by its mask bit, on each MIPLIB 3 model, in one
// run.
//
// Usage: bench_prepass_runner [--dir D] [--extension] [--all] [model ...]
//
// For every model of the directory (default: the shared miplib3 data), or
// the models named, a fresh process of this program runs ZLVpresolve at one
// thread in a new environment once with the default reduction masks
// (hidden parameters 2189 and 2200) and once more per named bit of those
// masks with that bit set, that is with that one pass switched off. A row
// per model and pass gives what the pass accounts for: the rows, columns
// and nonzeros removed with every pass on minus those removed with the pass
// off, and the seconds and ticks it costs (all on minus pass off; a
// negative time means the run without the pass took longer, for instance
// because later passes did its work). Rows are printed only for passes that
// change a figure unless --all is given. The last table sums every pass
// over the models. --extension marks each problem as read from an
// extended file, which the split-column rows and the other extension
// passes of the driver need.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil_mask.h"

namespace {

struct Pass {
  int mask;  // 2 or 3
  uint64_t bit;
  const char *name;
};

const Pass kPasses[] = {
    {2, PRESKIP2_DEPENDENCY, "dependent rows"},
    {2, PRESKIP2_EMPTY_COLUMNS, "empty/singleton columns"},
    {2, PRESKIP2_EMPTY_ROWS, "empty rows"},
    {2, PRESKIP2_DUAL_PASS, "dual pass"},
    {2, PRESKIP2_FREE_SINGLETONS, "free singletons"},
    {2, PRESKIP2_CHECK_COLUMNS, "column check"},
    {2, PRESKIP2_COLUMN_SCAN, "column scan/split cands"},
    {2, PRESKIP2_SINGLETON_COLUMNS, "singleton columns"},
    {2, PRESKIP2_FORCING_ROWS, "forcing rows"},
    {2, PRESKIP2_ROW_PASS, "row pass"},
    {2, PRESKIP2_SUBSTITUTE_C, "substitution C"},
    {2, PRESKIP2_DUAL_BOUNDS, "dual bounds"},
    {2, PRESKIP2_AGGREGATOR, "aggregator"},
    {2, PRESKIP2_STRENGTHEN_BOUNDS, "bound strengthening"},
    {2, PRESKIP2_LATTICE_ROUNDING, "lattice rounding"},
    {2, PRESKIP2_REDUCE_COEFFICIENTS, "coefficient reduction"},
    {2, PRESKIP2_DETECT_BINARIES, "binary detection"},
    {2, PRESKIP2_BINARY_SQUARES, "binary squares"},
    {2, PRESKIP2_GCD_ROWS, "gcd rows"},
    {2, PRESKIP2_LATTICE_DETECT, "lattice detection"},
    {2, PRESKIP2_LATTICE_REDUCE, "lattice reduction"},
    {2, PRESKIP2_SINGLETON_KNAPSACK, "identical singletons"},
    {2, PRESKIP2_COEF_TIGHTEN, "coefficient tightening"},
    {2, PRESKIP2_AUXLP_COEFFICIENTS, "auxiliary-LP coefficients"},
    {2, PRESKIP2_DISAGGREGATE, "switched-row disaggregation"},
    {2, PRESKIP2_SOS_REDUNDANT, "redundant SOS"},
    {2, PRESKIP2_INDICATOR, "indicator presolve"},
    {2, PRESKIP2_PROBING, "probing"},
    {2, PRESKIP2_SUBSTITUTE_A, "substitution A"},
    {2, PRESKIP2_SUBSTITUTE_B, "substitution B"},
    {2, PRESKIP2_GUB, "GUB/cardinality rows"},
    {2, PRESKIP2_COLUMN_DOMINANCE, "dominance (rounds)"},
    {2, PRESKIP2_SINGLETON_DUAL_BOUNDS, "singleton dual bounds"},
    {2, PRESKIP2_PAIR_B, "row pairs B"},
    {2, PRESKIP2_PAIR_A, "row pairs A"},
    {2, PRESKIP2_LATTICE_TO_BINARY, "lattice to binary"},
    {2, PRESKIP2_CLIQUE, "clique presolve"},
    {2, PRESKIP2_SUBSTITUTE_D, "substitution D"},
    {2, PRESKIP2_BINARY_DOMINANCE, "dominance (closing)"},
    {2, PRESKIP2_SUBSET_SUMS, "subset sums"},
    {2, PRESKIP2_HYDRAULIC_LIFTING, "hydraulic lifting"},
    {2, PRESKIP2_IMPLIED_BOUNDS, "implied bounds"},
    {2, PRESKIP2_INDICATOR_ROWS, "indicator rows"},
    {3, PRESKIP3_PRECEDENCE, "precedence"},
    {3, PRESKIP3_DOMINATED_SINGLETONS, "dominated singletons"},
    {3, PRESKIP3_PARITY, "parity"},
    {3, PRESKIP3_SPLIT_COMPLEMENTARITY, "split-column rows"},
    {3, PRESKIP3_COUNTING_COLUMNS, "counting columns"},
    {3, PRESKIP3_KNAPSACK_PATTERNS, "knapsack patterns"},
    {3, PRESKIP3_SOS_REFORM, "SOS reformulation"},
};
constexpr int kPassCount = int(sizeof kPasses / sizeof kPasses[0]);

struct Figures {
  int status = 0;
  long long rows = 0, cols = 0, nz = 0;
  double seconds = 0, ticks = 0;
};

// One presolve of the model with the masks given (-1: the default).
Figures presolve_once(const char *path, int extension, int64_t mask2, int64_t mask3) {
  Figures f;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) {
    f.status = -1;
    return f;
  }
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  if (mask2 >= 0) ZLVsetlongparam(env, 2189, mask2);
  if (mask3 >= 0) ZLVsetlongparam(env, 2200, mask3);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    f.status = -2;
  } else {
    if (extension) lp->extension_flag = 1;
    const long long m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp), nz = ZLVgetnumnz(env, lp);
    double k0 = 0, k1 = 0;
    ZLVgetdettime(env, &k0);
    const double t0 = bench::now_seconds();
    f.status = ZLVpresolve(env, lp, 2);
    f.seconds = bench::now_seconds() - t0;
    ZLVgetdettime(env, &k1);
    f.ticks = k1 - k0;
    long long rm = m, rn = n, rnz = nz;
    ZLVCLPptr red = nullptr;
    if (f.status == 0 && ZLVgetredlp(env, lp, &red) == 0) {
      rm = rn = rnz = 0;
      if (red != nullptr) {
        rm = ZLVgetnumrows(env, red);
        rn = ZLVgetnumcols(env, red);
        rnz = ZLVgetnumnz(env, red);
      }
    }
    f.rows = m - rm;
    f.cols = n - rn;
    f.nz = nz - rnz;
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return f;
}

void print_figures(const Figures &f) {
  std::printf("%d %lld %lld %lld %.5f %.3f ", f.status, f.rows, f.cols, f.nz, f.seconds, f.ticks);
}

// The default masks, then one setting per pass.
int run_child(const char *path, int extension) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLONG d2 = 0, d3 = 0;
  if (env == nullptr || ZLVgetlongparam(env, 2189, &d2) != 0 || ZLVgetlongparam(env, 2200, &d3) != 0) return 1;
  ZLVcloseZELVO(&env);
  // The default run twice, first and last, its faster time kept: the
  // first run of the process also pays for warming up.
  Figures on = presolve_once(path, extension, -1, -1);
  std::vector<Figures> off;
  for (const Pass &p : kPasses)
    off.push_back(p.mask == 2 ? presolve_once(path, extension, int64_t(uint64_t(d2) | p.bit), -1)
                              : presolve_once(path, extension, -1, int64_t(uint64_t(d3) | p.bit)));
  const Figures again = presolve_once(path, extension, -1, -1);
  on.seconds = std::min(on.seconds, again.seconds);
  print_figures(on);
  for (const Figures &f : off) print_figures(f);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], std::atoi(argv[3]));
  std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  bool extension = false, all = false;
  std::vector<std::string> named;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--extension") extension = true;
    else if (a == "--all") all = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: %s [--dir D] [--extension] [--all] [model ...]\n", argv[0]);
      return 2;
    } else named.push_back(a);
  }
  std::vector<std::string> models;
  for (const std::string &file : bench::list_models(dir)) {
    const std::string stem = file.substr(0, file.find('.'));
    bool wanted = named.empty();
    for (const std::string &n : named) wanted = wanted || n == stem;
    if (wanted) models.push_back(file);
  }
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  std::printf("per pass: rows, columns, nonzeros removed and seconds, ticks spent with the pass on minus "
              "with it off%s\n",
              extension ? " (problems marked extended)" : "");
  std::printf("%-10s %-28s %7s %7s %9s %9s %10s\n", "model", "pass", "rows", "cols", "nz", "seconds", "ticks");
  double sum[kPassCount][5] = {};
  int changed[kPassCount] = {};
  for (const std::string &m : models) {
    const bench::Run r = bench::spawn(self, {dir + "/" + m, extension ? "1" : "0"});
    std::vector<Figures> f;
    const char *p = r.line.c_str();
    for (int s = 0; s <= kPassCount; ++s) {
      Figures g;
      int used = 0;
      if (std::sscanf(p, "%d %lld %lld %lld %lf %lf %n", &g.status, &g.rows, &g.cols, &g.nz, &g.seconds, &g.ticks,
                      &used) < 6)
        break;
      p += used;
      f.push_back(g);
    }
    const std::string stem = m.substr(0, m.find('.'));
    if (int(f.size()) != kPassCount + 1 || !r.ok) {
      std::printf("%-10s process failed after %zu settings\n", stem.c_str(), f.size());
      continue;
    }
    const Figures &on = f[0];
    std::printf("%-10s %-28s %7lld %7lld %9lld %9.4f %10.2f  (status %d)\n", stem.c_str(), "all passes on", on.rows,
                on.cols, on.nz, on.seconds, on.ticks, on.status);
    for (int k = 0; k < kPassCount; ++k) {
      const Figures &off = f[size_t(k) + 1];
      const double d[5] = {double(on.rows - off.rows), double(on.cols - off.cols), double(on.nz - off.nz),
                           on.seconds - off.seconds, on.ticks - off.ticks};
      const bool moved = d[0] != 0 || d[1] != 0 || d[2] != 0 || off.status != on.status;
      for (int q = 0; q < 5; ++q) sum[k][q] += d[q];
      changed[k] += moved ? 1 : 0;
      if (moved || all)
        std::printf("%-10s %-28s %7.0f %7.0f %9.0f %9.4f %10.2f%s\n", "", kPasses[k].name, d[0], d[1], d[2], d[3],
                    d[4], off.status != on.status ? "  (status differs)" : "");
    }
    std::fflush(stdout);
  }
  std::printf("\nover %zu models\n%-28s %6s %9s %9s %11s %10s %11s\n", models.size(), "pass", "models", "rows",
              "cols", "nz", "seconds", "ticks");
  for (int k = 0; k < kPassCount; ++k)
    std::printf("%-28s %6d %9.0f %9.0f %11.0f %10.4f %11.2f\n", kPasses[k].name, changed[k], sum[k][0], sum[k][1],
                sum[k][2], sum[k][3], sum[k][4]);
  return 0;
}
