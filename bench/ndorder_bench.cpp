// The fill-reducing orderings alone on the A*A' graphs of the generated
// covering LPs (lpgen.h): seconds of minimum degree and of nested
// dissection, the operation count of each order and a hash of the
// permutation, so that a change meant to keep the orders can be checked
// to keep them exactly.
//
// Usage: bench_ndorder_bench [nonzeros] [repeats] [kinds]
//   nonzeros  comma-separated sizes (default "10000,30000,100000,300000")
//   repeats   runs per size and kind, the best time is printed (default 3)
//   kinds     comma-separated ordering kinds, 1 minimum degree, 2 minimum
//             fill, 3 nested dissection (default "1,3")
// The nested-dissection seed is the barrier's first retry seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lpgen.h"
#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/barrier/edorder.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

std::vector<long long> split(const std::string &s) {
  std::vector<long long> out;
  std::stringstream ss(s);
  for (std::string t; std::getline(ss, t, ',');)
    if (!t.empty()) out.push_back(std::atoll(t.c_str()));
  return out;
}

// Row adjacency of A*A' without the diagonal, each list ascending.
std::vector<std::vector<int32_t>> normal_graph(ZLVENV *env, ZLVLPptr lp) {
  const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
  ZLVNNZ nzcnt = 0, space = 0;
  int surplus = 0;
  ZLVgetcols(env, lp, &nzcnt, nullptr, nullptr, nullptr, 0, &surplus, 0, n - 1);
  space = -surplus;
  std::vector<ZLVNNZ> beg(size_t(n) + 1);
  std::vector<int> ind(size_t(space > 0 ? space : 1));
  std::vector<double> val(ind.size());
  ZLVgetcols(env, lp, &nzcnt, beg.data(), ind.data(), val.data(), space, &surplus, 0, n - 1);
  beg[size_t(n)] = nzcnt;
  std::vector<std::vector<int32_t>> adj(static_cast<size_t>(m));
  for (int j = 0; j < n; ++j)
    for (ZLVNNZ p = beg[size_t(j)]; p < beg[size_t(j) + 1]; ++p)
      for (ZLVNNZ q = beg[size_t(j)]; q < beg[size_t(j) + 1]; ++q)
        if (p != q) adj[size_t(ind[size_t(p)])].push_back(ind[size_t(q)]);
  for (auto &l : adj) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  }
  return adj;
}

struct Result {
  int status = 0;
  double seconds = 0.0;
  int64_t ops = 0, lnz = 0;
  uint64_t hash = 0;
};

Result order_once(ZLVENV *env, const std::vector<std::vector<int32_t>> &adj, int kind, int64_t seed) {
  const int32_t n = int32_t(adj.size());
  std::vector<int32_t> len(size_t(n) + 1, 0), lev(size_t(n), 0), perm(size_t(n), -1);
  std::vector<int32_t *> lists(size_t(n), nullptr);
  for (int32_t v = 0; v < n; ++v) {
    len[size_t(v)] = int32_t(adj[size_t(v)].size());
    if (!adj[size_t(v)].empty()) {
      lists[size_t(v)] =
          static_cast<int32_t *>(zlvsys_malloc(env->allocator, adj[size_t(v)].size() * sizeof(int32_t)));
      std::copy(adj[size_t(v)].begin(), adj[size_t(v)].end(), lists[size_t(v)]);
    }
  }
  Result r;
  const double t0 = bench::now_seconds();
  r.status = edorder_order(env, n, len.data(), lists.data(), nullptr, kind, lev.data(), seed, perm.data(),
                           &r.lnz, &r.ops, nullptr, 0);
  r.seconds = bench::now_seconds() - t0;
  for (auto &l : lists) zlvsys_free(env->allocator, &l);
  uint64_t h = 1469598103934665603ull;
  for (int32_t p : perm) h = (h ^ uint32_t(p)) * 1099511628211ull;
  r.hash = h;
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<long long> sizes = split(argc > 1 ? argv[1] : "10000,30000,100000,300000");
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<long long> kinds = split(argc > 3 ? argv[3] : "1,3");
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  if (env == nullptr) return 2;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  std::printf("%10s %8s %10s %4s %9s %14s %12s %16s\n", "nonzeros", "rows", "edges", "kind", "order s", "ops",
              "L nonzeros", "perm hash");
  for (long long nnz : sizes) {
    ZLVLPptr lp = ZLVcreateprob(env, &st, "cover");
    if (lp == nullptr || lpgen::load_cover(env, lp, nnz) != 0) return 3;
    const auto adj = normal_graph(env, lp);
    ZLVfreeprob(env, &lp);
    long long edges = 0;
    for (const auto &l : adj) edges += (long long)l.size();
    for (long long kind : kinds) {
      Result best;
      best.seconds = 1e300;
      for (int r = 0; r < repeats; ++r) {
        // 202009244: the first nested-dissection retry's seed under the
        // default random seed.
        const Result now = order_once(env, adj, int(kind), 202009244);
        if (now.status != 0 || (r > 0 && now.hash != best.hash)) {
          std::printf("ordering failed or differs between runs (status %d)\n", now.status);
          return 4;
        }
        if (now.seconds < best.seconds) best = now;
      }
      std::printf("%10lld %8zu %10lld %4lld %9.3f %14lld %12lld %016llx\n", nnz, adj.size(), edges / 2, kind,
                  best.seconds, (long long)best.ops, (long long)best.lnz, (unsigned long long)best.hash);
      std::fflush(stdout);
    }
  }
  ZLVcloseZELVO(&env);
  return 0;
}
