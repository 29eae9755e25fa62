// The equality-knapsack search inside a solve: on a generated system of
// equality knapsack rows over binaries with a planted solution, each row
// with a bounded slack, the root
// runs the search before branching and its point (source 36) is the first
// incumbent; the solve ends at the enumerated optimum, and deterministic
// runs at 1, 2 and 4 threads repeat nodes, ticks, objective and the
// sources of the accepted points.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"

namespace {

struct Sources {
  std::mutex lock;
  std::vector<int> seen;  // sources of the accepted points of the search itself
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *, ZLVLP *, int source) {
  if (env->submip_depth > 0) return;
  auto *s = static_cast<Sources *>(h);
  std::lock_guard<std::mutex> guard(s->lock);
  s->seen.push_back(source);
}

// m rows over n binaries, entries 0..19 (about two thirds nonzero), the
// right-hand sides those of a planted half of the columns.
struct System {
  int m = 0, n = 0;
  std::vector<std::vector<int>> a;  // a[r][j]
  std::vector<int> rhs;
  std::vector<double> obj;
};

System generate(int m, int n, uint64_t seed) {
  auto next = [&](uint32_t k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t((seed >> 33) % k);
  };
  System s;
  s.m = m;
  s.n = n;
  s.a.assign(size_t(m), std::vector<int>(size_t(n), 0));
  s.rhs.assign(size_t(m), 0);
  std::vector<int> chosen(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) chosen[size_t(j)] = int(next(2));
  for (int r = 0; r < m; ++r)
    for (int j = 0; j < n; ++j) {
      if (next(3) == 0) continue;
      s.a[size_t(r)][size_t(j)] = int(next(20));
      if (chosen[size_t(j)]) s.rhs[size_t(r)] += s.a[size_t(r)][size_t(j)];
    }
  for (int j = 0; j < n; ++j) s.obj.push_back(double(1 + next(50)));
  return s;
}

// The least objective over all 0/1 points that meet every row.
double enumerate(const System &s) {
  double best = 1e75;
  for (uint64_t bits = 0; bits < (uint64_t(1) << s.n); ++bits) {
    bool ok = true;
    for (int r = 0; r < s.m && ok; ++r) {
      int act = 0;
      for (int j = 0; j < s.n; ++j)
        if ((bits >> j) & 1) act += s.a[size_t(r)][size_t(j)];
      ok = act <= s.rhs[size_t(r)] && act >= s.rhs[size_t(r)] - 2;
    }
    if (!ok) continue;
    double v = 0;
    for (int j = 0; j < s.n; ++j)
      if ((bits >> j) & 1) v += s.obj[size_t(j)];
    if (v < best) best = v;
  }
  return best;
}

struct SolveRun {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  std::vector<int> sources;
};

SolveRun solve(const System &s, int threads) {
  SolveRun out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  if (threads > 1) ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "knapsacks");
  std::vector<double> rhs(s.rhs.begin(), s.rhs.end());
  std::vector<char> sense(size_t(s.m), 'E');
  EXPECT_EQ(ZLVnewrows(env, lp, s.m, rhs.data(), sense.data(), nullptr, nullptr), 0);
  for (int j = 0; j < s.n; ++j) {
    std::vector<int> ind;
    std::vector<double> val;
    for (int r = 0; r < s.m; ++r)
      if (s.a[size_t(r)][size_t(j)] != 0) {
        ind.push_back(r);
        val.push_back(s.a[size_t(r)][size_t(j)]);
      }
    const double lb = 0, ub = 1;
    const ZLVNNZ beg = 0;
    EXPECT_EQ(ZLVaddcols(env, lp, 1, ZLVNNZ(val.size()), &s.obj[size_t(j)], &beg, ind.data(), val.data(), &lb, &ub,
                         nullptr),
              0);
  }
  // Each row's slack lets it fall short of its right-hand side by at most 2.
  for (int r = 0; r < s.m; ++r) {
    const double zero = 0, one = 1, lb = 0, ub = 2;
    const ZLVNNZ beg = 0;
    EXPECT_EQ(ZLVaddcols(env, lp, 1, 1, &zero, &beg, &r, &one, &lb, &ub, nullptr), 0);
  }
  std::vector<char> ctype(size_t(s.n), 'B');
  ctype.resize(size_t(s.n + s.m), 'C');
  EXPECT_EQ(ZLVcopyctype(env, lp, ctype.data()), 0);
  // Presolve would turn the slacks into ranged rows.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  // Without the root's other heuristics, whose sub-MIPs solve a model
  // this small before the search runs.
  ZLVsetdblparam(env, ZLV_PARAM_HEUREFFORT, 0.0);
  Sources seen;
  HeurTestHooks hooks{&seen, on_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  heurmgr_set_test_hooks(nullptr);
  out.stat = ZLVgetstat(env, lp);
  out.nodes = ZLVgetnodecnt(env, lp);
  out.ticks = t1 - t0;
  ZLVgetobjval(env, lp, &out.obj);
  out.sources = seen.seen;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

TEST(RapidKnapsackSolve, FirstIncumbentAtTheRootAndRepeats) {
  const System s = generate(4, 22, 5);
  const double best = enumerate(s);
  ASSERT_LT(best, 1e74);
  const SolveRun one = solve(s, 1);
  EXPECT_EQ(one.stat, 101);
  EXPECT_NEAR(one.obj, best, 1e-6);
  ASSERT_FALSE(one.sources.empty());
  EXPECT_EQ(one.sources.front(), 36);
  for (int threads : {1, 2, 4}) {
    const SolveRun a = solve(s, threads), b = solve(s, threads);
    EXPECT_EQ(a.stat, 101) << threads << " threads";
    EXPECT_NEAR(a.obj, best, 1e-6) << threads << " threads";
    EXPECT_EQ(a.nodes, b.nodes) << threads << " threads";
    EXPECT_EQ(a.ticks, b.ticks) << threads << " threads";
    EXPECT_EQ(a.obj, b.obj) << threads << " threads";
    EXPECT_EQ(a.sources, b.sources) << threads << " threads";
    ASSERT_FALSE(a.sources.empty()) << threads << " threads";
    EXPECT_EQ(a.sources.front(), 36) << threads << " threads";
  }
}

}  // namespace
