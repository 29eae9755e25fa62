// Barrier optimiser over the netlib models.
//
// Usage: bench_barrier_bench [threads] [directory] [algorithm] [crossover] [scaling runs]
//                            [generated models] [thread counts] [dual]
//
// algorithm is ZLVPARAM_Barrier_Algorithm (default 0, automatic); crossover
// is 'n' (none, ZLVbaropt, the default), 'p' or 'd' (ZLVhybbaropt); scaling
// runs 0 skips the thread-count runs on the five largest models, 2 runs only
// them (the models are ranked by nonzeros without solving the whole list).
//
// For every model of optimal.tsv: ZLVbaropt at the given thread count
// (default 1) with its status, barrier iterations, seconds and ticks, and
// the dual simplex (ZLVdualopt, one thread) seconds beside it; then the
// shifted geometric means (shift 0.01 s) of both, and the barrier wall and
// CPU seconds at 1, 2, 4 and 8 threads on the five models with the most
// nonzeros and on generated models, with a mark where iterations or
// objective differ from 1 thread, and the dual simplex seconds beside each.
// The generated models are a comma-separated list (default
// "transport:60x1500,cover:2000,cover:8000"): "transport:SxD" a
// transportation LP, "cover:N" a random sparse covering LP. The thread counts
// of the scaling runs are a comma-separated list (default "1,2,4,8"), each
// compared with the first count; dual 0 leaves out the dual simplex solve
// of the generated models. One model at one count, for paired runs:
//   bench_barrier_bench 1 /nonexistent 0 n 2 cover:16000 8 0
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <ctime>
#include <vector>

#include "lpgen.h"
#include "zelvo.h"

namespace {

int g_algorithm = 0;
char g_crossover = 'n';

struct Result {
  int status = -1;
  long long iterations = 0;
  double seconds = 0.0, cpu = 0.0, ticks = 0.0, objective = 0.0;
  long long nonzeros = 0;
};

double process_cpu() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// A random sparse covering LP of N columns and N/2 rows: min c'x, Ax >= 1,
// x >= 0, four unit entries per column in distinct rows (every row has
// one), costs in [1, 100).
int load_cover(ZLVENVptr env, ZLVLPptr lp, int N) {
  const int n = N, m = N / 2 > 4 ? N / 2 : 4;
  std::vector<double> obj(n), rhs(m, 1.0), val(4 * size_t(n), 1.0), lb(n, 0.0), ub(n, 1e20);
  std::vector<char> sense(m, 'G');
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n, 4), ind(4 * size_t(n));
  unsigned long long seed = 271828;
  auto next = [&seed]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
  };
  for (int j = 0; j < n; ++j) {
    beg[j] = 4 * ZLVNNZ(j);
    obj[j] = 1.0 + 99.0 * double(next()) / double(1ULL << 31);
    for (int t = 0; t < 4; ++t) {
      int i = 0;
      bool dup = true;
      while (dup) {
        // The first entry of column j is row j mod m: no row is empty.
        i = t == 0 ? j % m : int(next() % unsigned(m));
        dup = false;
        for (int q = 0; q < t; ++q) dup = dup || ind[4 * size_t(j) + q] == i;
      }
      ind[4 * size_t(j) + t] = i;
    }
  }
  return ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                   ind.data(), val.data(), lb.data(), ub.data(), nullptr);
}

long long count_nonzeros(const std::string &path) {
  int st = 0;
  long long nz = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "m");
  if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0) nz = ZLVgetnumnz(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return nz;
}

Result solve(const std::string &path, int threads, bool barrier) {
  Result r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return r;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Threads, threads);
  if (barrier) ZLVsetintparam(env, ZLVPARAM_Barrier_Algorithm, g_algorithm);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "m");
  int S = 0, D = 0, N = 0;
  const bool transport = std::sscanf(path.c_str(), "transport:%dx%d", &S, &D) == 2;
  const bool cover = !transport && std::sscanf(path.c_str(), "cover:%d", &N) == 1;
  if (lp != nullptr && (transport ? lpgen::load_transport(env, lp, S, D)
                        : cover   ? load_cover(env, lp, N)
                                  : ZLVreadcopyprob(env, lp, path.c_str(), nullptr)) == 0) {
    r.nonzeros = ZLVgetnumnz(env, lp);
    double t0 = 0, t1 = 0, d0 = 0, d1 = 0;
    ZLVgettime(env, &t0);
    ZLVgetdettime(env, &d0);
    const double c0 = process_cpu();
    const int s = !barrier ? ZLVdualopt(env, lp)
                  : g_crossover == 'n' ? ZLVbaropt(env, lp)
                                       : ZLVhybbaropt(env, lp, g_crossover);
    ZLVgettime(env, &t1);
    ZLVgetdettime(env, &d1);
    r.cpu = process_cpu() - c0;
    r.seconds = t1 - t0;
    r.ticks = d1 - d0;
    r.status = s == 0 ? ZLVgetstat(env, lp) : -s;
    r.iterations = barrier ? ZLVgetbaritcnt(env, lp) : ZLVgetitcnt(env, lp);
    ZLVgetobjval(env, lp, &r.objective);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

double sgm(const std::vector<double> &v) {
  double s = 0.0;
  for (double t : v) s += std::log(t + 0.01);
  return v.empty() ? 0.0 : std::exp(s / double(v.size())) - 0.01;
}

}  // namespace

int main(int argc, char **argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::string dir = argc > 2 ? argv[2] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  if (argc > 3) g_algorithm = std::atoi(argv[3]);
  if (argc > 4) g_crossover = argv[4][0];
  const int scaling = argc > 5 ? std::atoi(argv[5]) : 1;
  const std::string generated = argc > 6 ? argv[6] : "transport:60x1500,cover:2000,cover:8000";
  std::vector<int> counts;
  {
    std::stringstream cs(argc > 7 ? argv[7] : "1,2,4,8");
    for (std::string c; std::getline(cs, c, ',');)
      if (std::atoi(c.c_str()) > 0) counts.push_back(std::atoi(c.c_str()));
  }
  const bool with_dual = argc > 8 ? std::atoi(argv[8]) != 0 : true;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line, name;
  double want = 0;
  std::vector<double> bar, dual;
  std::vector<std::pair<long long, std::string>> sizes;
  int solved = 0, total = 0;
  std::printf("%-10s %6s %5s %10s %10s %10s %10s %s\n", "model", "status", "itn", "bar s",
              "bar ticks", "dual s", "rel err", "");
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (!(ls >> name >> want)) continue;
    const std::string path = dir + "/" + name + ".mps.gz";
    if (scaling == 2) {
      sizes.emplace_back(count_nonzeros(path), name);
      continue;
    }
    const Result b = solve(path, threads, true);
    const Result d = solve(path, 1, false);
    const double err = std::fabs(b.objective - want) / std::max(1.0, std::fabs(want));
    const bool ok = b.status == 1 && err <= 1e-6;
    solved += ok;
    ++total;
    std::printf("%-10s %6d %5lld %10.3f %10.1f %10.3f %10.2e %s\n", name.c_str(), b.status,
                b.iterations, b.seconds, b.ticks, d.seconds, err, ok ? "" : "MISSED");
    bar.push_back(b.seconds);
    dual.push_back(d.seconds);
    sizes.emplace_back(b.nonzeros, name);
  }
  if (scaling != 2)
    std::printf("solved %d / %d; shifted geometric mean: barrier %.4f s, dual simplex %.4f s\n",
                solved, total, sgm(bar), sgm(dual));
  std::sort(sizes.rbegin(), sizes.rend());
  if (sizes.size() > 5) sizes.resize(5);
  std::stringstream gs(generated);
  for (std::string g; std::getline(gs, g, ',');)
    if (!g.empty()) sizes.emplace_back(-1, g);
  for (size_t k = 0; scaling && k < sizes.size(); ++k) {
    const std::string &nm = sizes[k].second;
    const bool gen = sizes[k].first < 0;
    const std::string path = gen ? nm : dir + "/" + nm + ".mps.gz";
    std::printf("%-10s", nm.c_str());
    Result base;
    for (size_t i = 0; i < counts.size(); ++i) {
      const int t = counts[i];
      const Result b = solve(path, t, true);
      if (i == 0) base = b;
      const bool same = b.iterations == base.iterations && b.objective == base.objective;
      std::printf("  %d thr %.3f s cpu %.3f (x%.2f) itn %lld%s", t, b.seconds, b.cpu,
                  b.seconds > 0 ? base.seconds / b.seconds : 0.0, b.iterations, same ? "" : " DIFF");
      std::fflush(stdout);
    }
    std::printf("  obj %.12e", base.objective);
    if (base.status != 1) std::printf(" status %d", base.status);
    if (gen && with_dual) std::printf("  dual %.3f s", solve(path, 1, false).seconds);
    std::printf("\n");
  }
  return 0;
}
