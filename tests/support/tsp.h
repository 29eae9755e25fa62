// Euclidean travelling-salesman models for the lazy-constraint tests: n
// cities at seeded points in a 100 x 100 square, one column per edge with
// its rounded length, and the subtour rows of a point.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "zelvo.h"

namespace zelvo_test {

struct Tsp {
  int n = 0;
  std::vector<double> cost;
  std::vector<int> ei, ej;  // the two cities of each edge
  int edge(int i, int j) const {
    if (i > j) std::swap(i, j);
    return i * n - i * (i + 1) / 2 + (j - i - 1);
  }
  int m() const { return n * (n - 1) / 2; }
};

inline Tsp tsp_make(int n, uint64_t seed) {
  Tsp t;
  t.n = n;
  auto uniform = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> px, py;
  for (int i = 0; i < n; ++i) px.push_back(100 * uniform()), py.push_back(100 * uniform());
  t.cost.resize(size_t(t.m()));
  t.ei.resize(size_t(t.m()));
  t.ej.resize(size_t(t.m()));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const int e = t.edge(i, j);
      t.ei[size_t(e)] = i, t.ej[size_t(e)] = j;
      t.cost[size_t(e)] = std::round(std::hypot(px[size_t(i)] - px[size_t(j)], py[size_t(i)] - py[size_t(j)]));
    }
  return t;
}

// The edge lists of the cut rows x(delta(S)) >= 2 of the components S of
// x's edges at 1 that miss city 0; none for one tour.
inline std::vector<std::vector<int>> tsp_subtours(const Tsp &t, const double *x) {
  std::vector<int> comp(size_t(t.n), -1);
  int nc = 0;
  for (int s = 0; s < t.n; ++s) {
    if (comp[size_t(s)] >= 0) continue;
    std::vector<int> stack{s};
    comp[size_t(s)] = nc;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (int u = 0; u < t.n; ++u)
        if (u != v && comp[size_t(u)] < 0 && x[t.edge(u, v)] > 0.5) comp[size_t(u)] = nc, stack.push_back(u);
    }
    ++nc;
  }
  std::vector<std::vector<int>> rows;
  for (int c = 0; nc > 1 && c < nc; ++c) {
    if (c == comp[0]) continue;
    rows.emplace_back();
    for (int e = 0; e < t.m(); ++e)
      if ((comp[size_t(t.ei[size_t(e)])] == c) != (comp[size_t(t.ej[size_t(e)])] == c)) rows.back().push_back(e);
  }
  return rows;
}

// A legacy lazy-constraint callback (handle: the Tsp) that adds the
// subtour rows of the candidate.
inline int tsp_legacy_subtours(ZLVCENVptr env, void *cbdata, int where, void *handle, int *action) {
  const Tsp &t = *static_cast<const Tsp *>(handle);
  *action = 0;
  std::vector<double> x(size_t(t.m()));
  if (ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, t.m() - 1) != 0) return 1;
  for (const std::vector<int> &r : tsp_subtours(t, x.data())) {
    const std::vector<double> ones(r.size(), 1.0);
    if (ZLVcutcallbackadd(env, cbdata, where, int(r.size()), 2.0, 'G', r.data(), ones.data(), 0) != 0) return 1;
    *action = 2;
  }
  return 0;
}

// A generic callback of the candidate context (handle: the Tsp) that
// rejects a candidate with its subtour rows.
inline int tsp_candidate_subtours(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *handle) {
  const Tsp &t = *static_cast<const Tsp *>(handle);
  if (id != 0x20) return 0;
  std::vector<double> x(size_t(t.m()));
  double obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, t.m() - 1, &obj) != 0) return 1;
  for (const std::vector<int> &r : tsp_subtours(t, x.data())) {
    const std::vector<double> ones(r.size(), 1.0);
    const double rhs = 2.0;
    const char sense = 'G';
    const int beg = 0;
    if (ZLVcallbackrejectcandidate(ctx, 1, int(r.size()), &rhs, &sense, &beg, r.data(), ones.data()) != 0) return 1;
  }
  return 0;
}

}  // namespace zelvo_test
