/*
 * Treats each row that says one binary is at least another as an arc of a graph and looks for long
 * chains in it. One pass over the columns collects the first two entries of every row, a second
 * turns the fitting rows into arcs, and a breadth-first search measures how far columns lie from a
 * chain start. A greatest distance of four arcs or more is reported once, as issue 1039, with the
 * ends of the chain and its second variable.
 */
#include "zelvo/analysis/zlvchecksymbreakineq.h"

#include <cmath>
#include <cstdint>

#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/model/load.h"

int zlvcheck_symmetry_breaking(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return 0;
  const int32_t m = d->rows, n = d->cols;
  int32_t *entries = frame.alloc<int32_t>(m);
  int32_t *col1 = frame.alloc<int32_t>(m);
  int32_t *col2 = frame.alloc<int32_t>(m);
  double *coef1 = frame.alloc<double>(m);
  double *coef2 = frame.alloc<double>(m);
  if (!entries || !col1 || !col2 || !coef1 || !coef2) return 1001;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      // The counter is never set here, so it relies on frame.alloc giving zeroed memory, as do the
      // degree counts and first[0]. Entries past the second are only counted, which lets the next
      // pass drop the row.
      const int32_t c = entries[i]++;
      if (c == 0) {
        col1[i] = j;
        coef1[i] = d->matval[k];
      } else if (c == 1) {
        col2[i] = j;
        coef2[i] = d->matval[k];
      }
    }
  // Arcs source -> target read x_source >= x_target.
  int32_t *src = frame.alloc<int32_t>(m);
  int32_t *dst = frame.alloc<int32_t>(m);
  int32_t *outdeg = frame.alloc<int32_t>(n);
  int32_t *indeg = frame.alloc<int32_t>(n);
  if (!src || !dst || !outdeg || !indeg) return 1001;
  int32_t arcs = 0;
  auto near_one = [](double v) { return std::fabs(std::fabs(v) - 1.0) <= 1e-10; };
  for (int32_t i = 0; i < m; ++i) {
    const char sense = d->sense[i];
    if (entries[i] != 2 || (sense != 'L' && sense != 'G') || std::fabs(d->rhs[i]) > 1e-10) continue;
    const int32_t a = col1[i], b = col2[i];
    if (d->ctype[a] != 'B' || d->ctype[b] != 'B') continue;
    double ca = coef1[i], cb = coef2[i];
    if (!(ca * cb < 0.0) || !near_one(ca) || !near_one(cb)) continue;
    // Negating a 'L' row makes it read as 'G'. For a - b <= 0 the coefficients become -1 and 1, so
    // the arc runs from b to a.
    if (sense == 'L') {
      ca = -ca;
      cb = -cb;
    }
    src[arcs] = ca > 0 ? a : b;
    dst[arcs] = ca > 0 ? b : a;
    ++outdeg[src[arcs]];
    ++indeg[dst[arcs]];
    ++arcs;
  }
  // Drop isolated single inequalities.
  for (int32_t k = 0; k < arcs;) {
    // Such an arc cannot lie on a path of two or more. The last arc takes its place, and k stays
    // put so that this one is tested too.
    if (indeg[src[k]] == 0 && outdeg[dst[k]] == 0) {
      --outdeg[src[k]];
      --indeg[dst[k]];
      --arcs;
      src[k] = src[arcs];
      dst[k] = dst[arcs];
    } else {
      ++k;
    }
  }
  // Arcs ordered by source.
  int64_t *first = frame.alloc<int64_t>(int64_t{n} + 1);
  int32_t *target = frame.alloc<int32_t>(arcs);
  if (!first || !target) return 1001;
  for (int32_t j = 0; j < n; ++j) first[j + 1] = first[j] + outdeg[j];
  int64_t *fill = frame.alloc<int64_t>(n);
  if (!fill) return 1001;
  // A copy advances while targets are placed, because the search still needs first unchanged.
  for (int32_t j = 0; j < n; ++j) fill[j] = first[j];
  for (int32_t k = 0; k < arcs; ++k) target[fill[src[k]]++] = dst[k];
  // Breadth-first search from every column without incoming arcs.
  int32_t *dist = frame.alloc<int32_t>(n);
  int32_t *parent = frame.alloc<int32_t>(n);
  int32_t *queue = frame.alloc<int32_t>(n);
  if (!dist || !parent || !queue) return 1001;
  int32_t head = 0, tail = 0;
  for (int32_t j = 0; j < n; ++j) {
    dist[j] = -1;
    parent[j] = -1;
    // Columns without arcs start here too, at distance 0. A cycle that no such column leads to
    // keeps distance -1.
    if (indeg[j] == 0) {
      dist[j] = 0;
      queue[tail++] = j;
    }
  }
  int32_t longest = 0;
  while (head < tail) {
    const int32_t v = queue[head++];
    for (int64_t k = first[v]; k < first[v + 1]; ++k) {
      const int32_t t = target[k];
      if (dist[t] >= 0) continue;
      dist[t] = dist[v] + 1;
      parent[t] = v;
      if (dist[t] > longest) longest = dist[t];
      queue[tail++] = t;
    }
  }
  if (longest < 4) return 0;
  int32_t end = 0;
  while (dist[end] != longest) ++end;
  // Walk back to the start: the chain is v0, v1, ..., vL.
  int32_t v1 = end, v0 = end;
  // v1 trails v0 by one step, so it ends as the second variable of the chain.
  while (parent[v0] >= 0) {
    v1 = v0;
    v0 = parent[v0];
  }
  const ModelIssueChain data{longest, v0, v1, end};
  return zlvmodelasst_report(env, 1039, &data);
}
