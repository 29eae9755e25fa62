// Travelling-salesman problems of 10 to 40 generated cities (city-block
// distances) whose model holds only the degree rows: the subtour rows are
// found at the integral candidates, by a legacy lazy-constraint callback
// or by a generic candidate callback, and enforced as lazy rows; for up to
// 14 cities every subtour row is also given in advance as a lazy
// constraint, of which the search applies the ones candidates violate.
// Counters: rows added (applied), nodes and the objective.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"

namespace {

// Solves one generated tour problem in three ways that differ only in how the subtour rows reach
// the solver. A Tsp is made for each iteration and its address is given to the callbacks, so it
// must outlive the solve. Both callbacks fetch the candidate, let subtour_rows split it into
// components and hand back one row per component without city 0; no rows means that the candidate
// stands. They add to rows_added without locking, which relies on the single thread that solve
// sets. The table variant has no callback and takes its row count from the solver's log.
struct Tsp {
  int n = 0;
  std::vector<double> cost;
  std::vector<int> ei, ej;
  // Numbers the pairs i < j row by row. For n = 5, row 0 takes 0..3 and edge(1, 3) = 5 - 1 + 1 =
  // 5. The ends may come in either order but must differ: edge(1, 1) would give 3, the number of
  // pair (0, 4).
  int edge(int i, int j) const {
    if (i > j) std::swap(i, j);
    return i * n - i * (i + 1) / 2 + (j - i - 1);
  }
  int m() const { return n * (n - 1) / 2; }
  int64_t rows_added = 0;
};

Tsp make_tsp(int n) {
  Tsp t;
  t.n = n;
  // Seeded by n alone, so all three variants see the same cities at a given size.
  uint64_t seed = 1000 + uint64_t(n);
  auto uniform = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result lies
    // in [0, 1).
    return double(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) px[size_t(i)] = 100 * uniform(), py[size_t(i)] = 100 * uniform();
  t.cost.resize(size_t(t.m()));
  t.ei.resize(size_t(t.m()));
  t.ej.resize(size_t(t.m()));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const int e = t.edge(i, j);
      // ei and ej invert edge(), so that rows can be built by running over edge numbers.
      t.ei[size_t(e)] = i;
      t.ej[size_t(e)] = j;
      // Straight-line distance rounded to a whole number, so every tour length is a whole number
      // too.
      t.cost[size_t(e)] = std::round(std::hypot(px[size_t(i)] - px[size_t(j)], py[size_t(i)] - py[size_t(j)]));
    }
  return t;
}

// x(delta(S)) >= 2 for each component S of x without city 0.
void subtour_rows(const Tsp &t, const double *x, std::vector<int> &beg, std::vector<int> &ind) {
  // comp is -1 for a city not yet reached, otherwise its component number. The search starts from
  // city 0, which therefore always lands in component 0.
  std::vector<int> comp(size_t(t.n), -1), stack;
  int nc = 0;
  for (int s = 0; s < t.n; ++s) {
    if (comp[size_t(s)] >= 0) continue;
    comp[size_t(s)] = nc;
    stack.assign(1, s);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      // The u != v test must come first, because edge() has no number for a city paired with
      // itself. The 0.5 threshold absorbs small deviations from 0 and 1.
      for (int u = 0; u < t.n; ++u)
        if (u != v && comp[size_t(u)] < 0 && x[t.edge(u, v)] > 0.5) comp[size_t(u)] = nc, stack.push_back(u);
    }
    ++nc;
  }
  beg.clear();
  ind.clear();
  // With a single component the loop does not run and both vectors stay empty, which callers read
  // as nothing violated. For six cities in triangles {0,1,2} and {3,4,5} there is one row, with
  // the 3 * 3 = 9 crossing edges. The skipped component of city 0 would give that same row again.
  for (int c = 0; nc > 1 && c < nc; ++c) {
    if (c == comp[0]) continue;
    beg.push_back(int(ind.size()));
    for (int e = 0; e < t.m(); ++e)
      if ((comp[size_t(t.ei[size_t(e)])] == c) != (comp[size_t(t.ej[size_t(e)])] == c)) ind.push_back(e);
  }
}

int legacy_lazy(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  Tsp &t = *static_cast<Tsp *>(handle);
  *useraction = 0;
  std::vector<double> x(size_t(t.m()));
  // The column range is inclusive, hence m - 1 as its end.
  if (ZLVgetcallbacknodex(env, cbdata, wherefrom, x.data(), 0, t.m() - 1) != 0) return 1;
  std::vector<int> beg, ind;
  subtour_rows(t, x.data(), beg, ind);
  // All coefficients are 1, so one array as long as all the rows together serves each of them from
  // its start.
  std::vector<double> ones(ind.size(), 1.0);
  for (size_t r = 0; r < beg.size(); ++r) {
    // beg holds only starts, so the last row ends at the end of ind.
    const int end = r + 1 < beg.size() ? beg[r + 1] : int(ind.size());
    if (ZLVcutcallbackadd(env, cbdata, wherefrom, end - beg[r], 2.0, 'G', ind.data() + beg[r], ones.data(), 0) != 0)
      return 1;
  }
  t.rows_added += int64_t(beg.size());
  // The action stays 0 for a candidate that is one connected tour and becomes 2 only after rows
  // were added.
  if (!beg.empty()) *useraction = 2;
  return 0;
}

int candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *handle) {
  // Must match the context mask that solve registers; any other context is left alone.
  if (id != 0x20) return 0;
  Tsp &t = *static_cast<Tsp *>(handle);
  std::vector<double> x(size_t(t.m()));
  double obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, t.m() - 1, &obj) != 0) return 1;
  std::vector<int> beg, ind;
  subtour_rows(t, x.data(), beg, ind);
  if (beg.empty()) return 0;
  std::vector<double> ones(ind.size(), 1.0), rhs(beg.size(), 2.0);
  std::vector<char> sense(beg.size(), 'G');
  t.rows_added += int64_t(beg.size());
  // Rejection and rows go in one call, unlike the legacy callback, which adds its rows one at a
  // time.
  return ZLVcallbackrejectcandidate(ctx, int(beg.size()), int(ind.size()), rhs.data(), sense.data(), beg.data(),
                                    ind.data(), ones.data());
}

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// 0 legacy callback, 1 candidate callback, 2 every subtour row as a lazy
// constraint.
void solve(benchmark::State &state, int how) {
  const int n = int(state.range(0));
  double nodes = 0, obj = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new Tsp also starts rows_added at zero, so the counter covers one solve, not the sum over
    // iterations.
    Tsp t = make_tsp(n);
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    // The callbacks read the model's own columns.
    ZLVsetintparam(env, ZLV_PARAM_PREIND, how == 2 ? 1 : 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_TILIM, 120);
    ZLVLPptr lp = ZLVcreateprob(env, &status, "tsp");
    const int m = t.m();
    std::vector<double> lb(size_t(m), 0), ub(size_t(m), 1);
    std::vector<char> ct(size_t(m), 'B');
    ZLVnewcols(env, lp, m, t.cost.data(), lb.data(), ub.data(), ct.data(), nullptr);
    std::vector<int> beg, ind;
    std::vector<double> val, rhs(size_t(n), 2);
    std::vector<char> sense(size_t(n), 'E');
    for (int i = 0; i < n; ++i) {
      beg.push_back(int(ind.size()));
      // Each edge appears in the rows of both its ends; ten cities give 10 * 9 = 90 entries.
      for (int j = 0; j < n; ++j)
        if (j != i) ind.push_back(t.edge(i, j)), val.push_back(1);
    }
    ZLVaddrows(env, lp, 0, n, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(), val.data(), nullptr,
               nullptr);
    std::string log;
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
    ZLVgetchannels(env, &results, &warning, &error, &logch);
    // Registers the string before the solve, so that it collects the text sent to the results
    // channel; it has to live until the environment is closed.
    ZLVaddfuncdest(env, results, &log, collect);
    if (how == 0) {
      ZLVsetlazyconstraintcallbackfunc(env, legacy_lazy, &t);
    } else if (how == 1) {
      ZLVcallbacksetfunc(env, lp, 0x20, candidate, &t);
    } else {
      // x(delta(S)) >= 2 for 2 < |S| <= n/2, city 0 outside S.
      std::vector<int> lbeg, lind;
      // Bit k of s stands for city k. Stepping by 2 from 0 keeps bit 0 clear, and n must stay
      // below 32 for the shift.
      for (uint32_t s = 0; s < (1u << n); s += 2) {
        const int size = __builtin_popcount(s);
        if (size < 3 || size > n / 2) continue;
        lbeg.push_back(int(lind.size()));
        // An edge crosses when exactly one of its ends has its bit set; a set of 3 among 10 cities
        // gives 3 * 7 = 21 entries.
        for (int e = 0; e < m; ++e)
          if (((s >> t.ei[size_t(e)]) & 1) != ((s >> t.ej[size_t(e)]) & 1)) lind.push_back(e);
      }
      std::vector<double> ones(lind.size(), 1.0), lrhs(lbeg.size(), 2.0);
      std::vector<char> lsense(lbeg.size(), 'G');
      ZLVaddlazyconstraints(env, lp, int(lbeg.size()), int(lind.size()), lrhs.data(), lsense.data(), lbeg.data(),
                            lind.data(), ones.data(), nullptr);
    }
    state.ResumeTiming();
    if (ZLVmipopt(env, lp) != 0 || ZLVgetstat(env, lp) != 101) state.SkipWithError("not optimal");
    state.PauseTiming();
    ZLVgetobjval(env, lp, &obj);
    nodes = double(ZLVgetnodecnt(env, lp));
    rows = double(t.rows_added);
    if (how == 2) {
      // The label is 25 characters long, so the number is parsed right behind it; a log without
      // the label counts as 0 rows.
      const size_t at = log.find("Lazy constraints applied:");
      rows = at != std::string::npos ? std::atof(log.c_str() + at + 25) : 0;
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    state.ResumeTiming();
  }
  state.counters["rows_added"] = rows;
  state.counters["nodes"] = nodes;
  state.counters["objective"] = obj;
}

void BM_TspLegacyLazyCallback(benchmark::State &state) { solve(state, 0); }
void BM_TspCandidateCallback(benchmark::State &state) { solve(state, 1); }
void BM_TspLazyTable(benchmark::State &state) { solve(state, 2); }

BENCHMARK(BM_TspLegacyLazyCallback)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TspCandidateCallback)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);
// Stops at 14 because each further city doubles the subsets: 2^13 = 8192 masks at 14, but 524288
// at 20.
BENCHMARK(BM_TspLazyTable)->Arg(10)->Arg(12)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
