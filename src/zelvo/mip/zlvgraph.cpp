/*
 * Turns two-entry constraint rows with zero right-hand side into a directed graph over the
 * columns, where an edge from u to v stands for a row that keeps column u at or below column v.
 * Edges lie in one array and are chained by index into an out-list for u and an in-list for v,
 * with -1 as the end mark. The builders read the rows of a search state or a presolve state and
 * also split the row numbers into edge rows and rejected rows. A finished graph can be copied,
 * thinned and compacted, or put in topological order.
 */
#include "zelvo/mip/zlvgraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

// The graph changes only after the allocation succeeded, so a failed resize leaves the old array
// and capacity in force; callers that merely shrink can therefore ignore the result. A cap of 0
// still allocates one entry, though the capacity is recorded as 0.
bool resize_edges(ZLVENV *env, AdjacencyGraph *g, int32_t cap) {
  void *p = g->edges != nullptr ? zlvsys_realloc(A(env), g->edges, sizeof(GraphEdge) * size_t(cap > 0 ? cap : 1))
                                : zlvsys_malloc(A(env), sizeof(GraphEdge) * size_t(cap > 0 ? cap : 1));
  if (p == nullptr) return false;
  g->edges = static_cast<GraphEdge *>(p);
  g->edge_capacity = cap;
  return true;
}

// Prepends the edge to both lists in constant time, so a walk from a head meets the newest edge
// first. The ends u and v must already be set, and the heads must have started at -1.
void push(AdjacencyGraph *g, int32_t e) {
  GraphEdge &x = g->edges[e];
  x.next_in = g->in_head[x.v];
  g->in_head[x.v] = e;
  x.next_out = g->out_head[x.u];
  g->out_head[x.u] = e;
}

}  // namespace

// The zeroed record matters: failure paths pass half-built graphs to zlvgraph_free, which reads
// all three array pointers.
AdjacencyGraph *zlvgraph_new(ZLVENV *env) {
  return static_cast<AdjacencyGraph *>(zlvsys_calloc(A(env), 1, sizeof(AdjacencyGraph)));
}

void zlvgraph_free(ZLVENV *env, AdjacencyGraph **g) {
  if (g == nullptr || *g == nullptr) return;
  zlvsys_free(A(env), &(*g)->edges);
  zlvsys_free(A(env), &(*g)->in_head);
  zlvsys_free(A(env), &(*g)->out_head);
  zlvsys_free(A(env), g);
}

// A null source gives null with status 0, so only the status tells a failed copy (1001) from an
// absent graph. The copy's capacities are trimmed to the nodes and edges in use.
AdjacencyGraph *zlvgraph_copy(ZLVENV *env, const AdjacencyGraph *src, int *status) {
  if (status != nullptr) *status = 0;
  if (src == nullptr) return nullptr;
  AdjacencyGraph *g = zlvgraph_new(env);
  const size_t n = size_t(src->nnodes > 0 ? src->nnodes : 1);
  if (g != nullptr) {
    g->in_head = static_cast<int32_t *>(zlvsys_malloc(A(env), n * sizeof(int32_t)));
    g->out_head = static_cast<int32_t *>(zlvsys_malloc(A(env), n * sizeof(int32_t)));
  }
  if (g == nullptr || g->in_head == nullptr || g->out_head == nullptr || !resize_edges(env, g, src->nedges)) {
    zlvgraph_free(env, &g);
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  g->nnodes = g->node_capacity = src->nnodes;
  g->nedges = src->nedges;
  if (src->nnodes > 0) {
    std::memcpy(g->in_head, src->in_head, size_t(src->nnodes) * sizeof(int32_t));
    std::memcpy(g->out_head, src->out_head, size_t(src->nnodes) * sizeof(int32_t));
  }
  // The links are array indices, not pointers, so a plain byte copy yields valid lists.
  if (src->nedges > 0) std::memcpy(g->edges, src->edges, size_t(src->nedges) * sizeof(GraphEdge));
  return g;
}

// Here n is the total number of edges wanted, not the number to be added; the array is never made
// smaller.
int zlvgraph_reserve(ZLVENV *env, AdjacencyGraph *g, int32_t n) {
  if (g->edge_capacity >= n) return 0;
  return resize_edges(env, g, n) ? 0 : 1001;
}

// Each nonempty row becomes an edge or a rejected row. In row_order the edge rows fill the front
// in edge order and the rejected ones fill the back in reverse; empty rows appear in neither. With
// m = 5, edges from rows 0 and 3, rejects 1 and 4 and row 2 empty, it holds 0, 3, an unset entry,
// 4, 1. Buffers passed in for edge_rows and row_order need m entries.
int zlvgraph_build(ZLVENV *env, int32_t m, const int64_t *rbeg, const int64_t *rend, const int32_t *rind,
                   const double *rval, const int32_t *rcnt, const char *sense, const double *rhs,
                   const char *types, int32_t n, const int32_t *active, int32_t *edge_rows,
                   int32_t *row_order, int32_t *nedges, int32_t *nrejected, int32_t *binflags,
                   AdjacencyGraph **out) {
  *out = nullptr;
  AdjacencyGraph *g = zlvgraph_new(env);
  int32_t *own_rows = nullptr, *own_order = nullptr;
  const size_t mm = size_t(m > 0 ? m : 1), nn = size_t(n > 0 ? n : 1);
  bool ok = g != nullptr;
  if (ok) {
    g->in_head = static_cast<int32_t *>(zlvsys_malloc(A(env), nn * sizeof(int32_t)));
    g->out_head = static_cast<int32_t *>(zlvsys_malloc(A(env), nn * sizeof(int32_t)));
    ok = g->in_head != nullptr && g->out_head != nullptr && resize_edges(env, g, m);
  }
  // A caller that does not want the row lists passes null; scratch arrays then stand in, so that
  // the loop can write without testing.
  if (ok && edge_rows == nullptr) ok = (edge_rows = own_rows = static_cast<int32_t *>(zlvsys_malloc(A(env), mm * 4))) != nullptr;
  if (ok && row_order == nullptr) ok = (row_order = own_order = static_cast<int32_t *>(zlvsys_malloc(A(env), mm * 4))) != nullptr;
  if (!ok) {
    zlvgraph_free(env, &g);
    zlvsys_free(A(env), &own_rows);
    zlvsys_free(A(env), &own_order);
    return 1001;
  }
  g->nnodes = g->node_capacity = n;
  for (int32_t j = 0; j < n; ++j) g->in_head[j] = g->out_head[j] = -1;
  int32_t back = m, rejected = 0;
  bool src_bin = true, dst_bin = true;
  uint64_t work = 0;
  for (int32_t j = 0; j < m; ++j) {
    const int64_t k = rcnt != nullptr ? rcnt[j] : rend[j] - rbeg[j];
    work += 2;
    if (k <= 0) continue;
    int32_t u = -1, v = -1;
    double P = 0, K = 0;
    bool qualifies = k == 2 && std::fabs(rhs[j]) <= 1e-13 && (sense[j] == 'L' || sense[j] == 'G');
    // A 'G' row is negated to read as 'L': -x + y >= 0 becomes x - y <= 0, which gives the edge x
    // to y.
    const double F = sense[j] == 'G' ? -1 : 1;
    for (int64_t p = rbeg[j]; qualifies && p < rbeg[j] + k; ++p) {
      const int32_t c = rind[p];
      if (c < 0 || c >= n) {
        qualifies = false;
        break;
      }
      // The skipped column still counts in k, so a row with an inactive column ends with u or v
      // unset and is rejected.
      if (active != nullptr && active[c] < 1) continue;
      const double a = F * rval[p];
      work += 2;
      if (a < -1e-10) {
        if (v >= 0) qualifies = false;
        v = c;
        K = a;
      } else if (a > 1e-10) {
        if (u >= 0) qualifies = false;
        u = c;
        P = a;
      } else {
        break;
      }
    }
    if (qualifies && u >= 0 && v >= 0) {
      // The row now reads P*u <= |K|*v. For two binaries P <= |K| is enough: 2u - 3v <= 0 lets u
      // be 1 only if v is 1. With 3u - 2v <= 0, P + K is 1 and the row is rejected. If either
      // column is not binary, the magnitudes must agree, since 2u <= 3v would allow u = 1.5 with v
      // = 1.
      const bool bin = types[u] == 'B' && types[v] == 'B';
      if (P + K > 1e-13 || (!bin && std::fabs(P + K) > 1e-13)) qualifies = false;
    } else {
      qualifies = false;
    }
    if (!qualifies) {
      row_order[--back] = j;
      ++rejected;
      continue;
    }
    const int32_t e = g->nedges;
    if (e >= g->edge_capacity) {
      const int32_t cap = 2 * g->edge_capacity > e + 1 ? 2 * g->edge_capacity : e + 1;
      if (!resize_edges(env, g, cap)) {
        zlvgraph_free(env, &g);
        zlvsys_free(A(env), &own_rows);
        zlvsys_free(A(env), &own_order);
        return 1001;
      }
    }
    row_order[e] = j;
    edge_rows[e] = j;
    g->edges[e] = GraphEdge{u, v, -1, -1};
    push(g, e);
    ++g->nedges;
    src_bin = src_bin && types[u] == 'B';
    dst_bin = dst_bin && types[v] == 'B';
  }
  if (g->nedges < g->edge_capacity) resize_edges(env, g, g->nedges);  // a failed shrink keeps the larger array
  zlvsys_free(A(env), &own_rows);
  zlvsys_free(A(env), &own_order);
  if (nedges != nullptr) *nedges = g->nedges;
  if (nrejected != nullptr) *nrejected = rejected;
  // Bit 1 says that every edge source is binary, bit 2 that every destination is. A graph without
  // edges reports 3.
  if (binflags != nullptr) *binflags = (src_bin ? 1 : 0) | (dst_bin ? 2 : 0);
  detmt_charge(env, work);
  *out = g;
  return 0;
}

// Here prev must be the edge just before e in the out-list, or negative when e is its head; this
// is not checked. The edge stays in the array and in its in-list. Because its next_out becomes -1,
// a walking caller has to read the successor first.
void zlvgraph_unlink_out(AdjacencyGraph *g, int32_t prev, int32_t e) {
  if (e < 0 || e >= g->nedges) return;
  GraphEdge &x = g->edges[e];
  if (prev < 0)
    g->out_head[x.u] = x.next_out;
  else if (prev < g->nedges)
    g->edges[prev].next_out = x.next_out;
  x.next_out = -1;
}

// Edges with a negative keep value are dropped, and the keep values move down with the surviving
// edges: {7, -1, 9} leaves edges 0 and 2 as 0 and 1, and keep starts 7, 9. Edge indices held
// elsewhere become stale. All lists are rebuilt from the array, so a kept edge returns to its
// out-list even if it had been unlinked.
int zlvgraph_compact(ZLVENV *env, AdjacencyGraph *g, int32_t *keep) {
  for (int32_t j = 0; j < g->nnodes; ++j) g->in_head[j] = g->out_head[j] = -1;
  const int32_t old = g->nedges;
  int32_t kept = 0;
  for (int32_t e = 0; e < old; ++e) {
    if (keep[e] < 0) continue;
    // Moving in place works because kept never exceeds e, so no unread edge is overwritten.
    g->edges[kept] = GraphEdge{g->edges[e].u, g->edges[e].v, -1, -1};
    keep[kept] = keep[e];
    push(g, kept);
    ++kept;
  }
  g->nedges = kept;
  if (2 * kept < old) resize_edges(env, g, kept);
  return 0;
}

// Repeatedly takes nodes whose incoming edges are all used up. Isolated nodes come first: with
// edges 0 to 1 and 1 to 2 and a lone node 3, order is 3, 0, 1, 2 and isolated is 1. A caller's
// indeg must be zeroed beforehand, because the counts are added to it; queue and order need one
// entry per node.
int zlvgraph_toposort(ZLVENV *env, const AdjacencyGraph *g, int32_t *order, int32_t *isolated,
                      int32_t *cycle, int32_t *indeg, int32_t *queue) {
  const int32_t n = g->nnodes;
  const size_t nn = size_t(n > 0 ? n : 1);
  int32_t *own_deg = nullptr, *own_queue = nullptr;
  if (indeg == nullptr) indeg = own_deg = static_cast<int32_t *>(zlvsys_calloc(A(env), nn, sizeof(int32_t)));
  if (queue == nullptr) queue = own_queue = static_cast<int32_t *>(zlvsys_malloc(A(env), nn * sizeof(int32_t)));
  if (indeg == nullptr || queue == nullptr) {
    zlvsys_free(A(env), &own_deg);
    zlvsys_free(A(env), &own_queue);
    return 1001;
  }
  for (int32_t e = 0; e < g->nedges; ++e) ++indeg[g->edges[e].v];
  int32_t front = 0, qn = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (indeg[j] != 0) continue;
    if (g->out_head[j] < 0)
      order[front++] = j;
    else
      queue[qn++] = j;
  }
  const int32_t iso = front;
  int64_t traversed = 0;
  for (int32_t q = 0; q < qn; ++q) {
    const int32_t j = queue[q];
    order[front++] = j;
    for (int32_t e = g->out_head[j]; e >= 0; e = g->edges[e].next_out) {
      ++traversed;
      if (--indeg[g->edges[e].v] == 0) queue[qn++] = g->edges[e].v;
    }
  }
  if (isolated != nullptr) *isolated = iso;
  // Nodes on a cycle, or reachable from one, never reach in-degree 0, so their outgoing edges stay
  // untraversed. The order is then incomplete and its tail unwritten.
  if (cycle != nullptr) *cycle = traversed < g->nedges ? 1 : 0;
  detmt_charge(env, 2 * uint64_t(n) + 3 * uint64_t(g->nedges));
  zlvsys_free(A(env), &own_deg);
  zlvsys_free(A(env), &own_queue);
  return 0;
}

int zlvgraph_build_state(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t *edge_rows, int32_t *row_order,
                         int32_t *nedges, int32_t *nrejected, int32_t *binflags, AdjacencyGraph **out) {
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  const LpData *d = lp->lpdata;
  // Sense and right-hand side come from the problem, so rows beyond its count are cut off. Without
  // row arrays m is 0, which gives a graph with all columns as nodes and no edges.
  const int32_t m = rb != nullptr && re != nullptr && st->prop_rows >= 0 ? std::min(st->prop_rows, d->rows) : 0;
  const auto *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = d->ctype;
  return zlvgraph_build(env, m, rb, re, ri, rv, nullptr, d->sense, d->rhs, types, d->cols, nullptr, edge_rows,
                        row_order, nedges, nrejected, binflags, out);
}

// Works on live columns only, so a longer stored row qualifies when exactly two of its columns
// remain, whereas zlvgraph_build demands two stored entries. On success the caller owns the graph
// and both row arrays; on failure they stay null.
int zlvgraph_build_precedence(ZLVENV *env, PresolveState *ps, int32_t **prec_rows, int32_t **row_list,
                              int32_t *P, int32_t *R, int32_t *code, AdjacencyGraph **out) {
  *prec_rows = *row_list = nullptr;
  *P = *R = 0;
  *code = 3;
  *out = nullptr;
  const int32_t m = ps->nrows, n = ps->ncols;
  AdjacencyGraph *g = zlvgraph_new(env);
  int32_t *prec = static_cast<int32_t *>(zlvsys_malloc(A(env), size_t(m > 0 ? m : 1) * 4));
  int32_t *list = static_cast<int32_t *>(zlvsys_malloc(A(env), size_t(m > 0 ? m : 1) * 4));
  bool ok = g != nullptr && prec != nullptr && list != nullptr;
  if (ok) {
    const size_t nn = size_t(n > 0 ? n : 1);
    g->in_head = static_cast<int32_t *>(zlvsys_malloc(A(env), nn * sizeof(int32_t)));
    g->out_head = static_cast<int32_t *>(zlvsys_malloc(A(env), nn * sizeof(int32_t)));
    ok = g->in_head != nullptr && g->out_head != nullptr && resize_edges(env, g, m);
  }
  if (!ok) {
    zlvgraph_free(env, &g);
    zlvsys_free(A(env), &prec);
    zlvsys_free(A(env), &list);
    return 1001;
  }
  g->nnodes = g->node_capacity = n;
  for (int32_t j = 0; j < n; ++j) g->in_head[j] = g->out_head[j] = -1;
  const char *types = ps->ctype;
  const auto binary = [&](int32_t j) { return types != nullptr && types[j] == 'B'; };
  int32_t back = m;
  bool src_bin = true, dst_bin = true;
  uint64_t work = 0;
  for (int32_t i = 0; i < m; ++i) {
    work += 2;
    if (ps->row_count[i] <= 0) continue;
    int32_t live = 0, u = -1, v = -1;
    double a = 0, b = 0;
    const double F = ps->sense[i] == 'G' ? -1.0 : 1.0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (c < 0 || c >= n || ps->col_count0[c] <= 0) continue;
      const double x = F * ps->row_value[k];
      // An entry too small to set u or v still counts as live, so its row is rejected rather than
      // read as shorter.
      if (++live > 2) break;
      if (x > 1e-10 && u < 0) {
        u = c;
        a = x;
      } else if (x < -1e-10 && v < 0) {
        v = c;
        b = -x;
      }
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (live == 0) continue;
    // Here b holds the negated coefficient, so the test is a <= b for two binaries and a equal to
    // b otherwise. Without column types nothing counts as binary.
    bool prec_row = live == 2 && u >= 0 && v >= 0 && u != v && std::fabs(ps->rhs[i]) <= 1e-13 &&
                    (ps->sense[i] == 'L' || ps->sense[i] == 'G') && a <= b + 1e-13 &&
                    ((binary(u) && binary(v)) || std::fabs(a - b) <= 1e-13);
    if (!prec_row) {
      list[--back] = i;
      continue;
    }
    // No growth check is needed: the array has m entries and a row adds at most one edge.
    const int32_t e = g->nedges;
    prec[e] = i;
    list[e] = i;
    g->edges[e] = GraphEdge{u, v, -1, -1};
    push(g, e);
    ++g->nedges;
    src_bin = src_bin && binary(u);
    dst_bin = dst_bin && binary(v);
  }
  *P = g->nedges;
  *R = m - back;
  *code = (src_bin ? 1 : 0) | (dst_bin ? 2 : 0);
  *prec_rows = prec;
  *row_list = list;
  *out = g;
  detmt_charge(env, work);
  return 0;
}
