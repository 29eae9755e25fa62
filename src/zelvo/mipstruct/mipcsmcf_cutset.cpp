// Multi-commodity cut sets: for node sets of a network, the aggregation
// of the conservation rows on one side and of the capacity rows of nearly
// tight crossing edges into a base row for the rounding generators, the
// complementing retry, and the partition of the nodes into at most five
// groups whose unions give the larger sets.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/pheap32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Turns node sets of a network into base rows and hands these to the rounding generators.
// mipcsmcf_separate_cutsets allocates the scratch arrays of a CutsetCall, run_cutsets enumerates
// the sets, and separate_side builds and tries the row for one side of a set. Without a partition
// the sets are single nodes; with one from mipcsmcf_partition_nodes they are unions of its groups,
// coded as bit masks. The multiplier arrays are shared by the sets of a call and are reset through
// row lists, while the aggregation of tight node rows is built once and reused as a cheap starting
// point.
constexpr double kEps = 1e-10;

// Halves the path while walking up: each visited node is hooked to its grandparent, so later
// searches get shorter. The array changes even though the call looks like a pure query.
int32_t find_root(int32_t *root, int32_t v) {
  while (root[v] != v) {
    root[v] = root[root[v]];
    v = root[v];
  }
  return v;
}

// The structural entries of context row r (the closing slack left out).
inline void row_range(const SeparationContext *c, int32_t r, int64_t *b, int64_t *e) {
  *b = c->row_begin[r];
  *e = c->row_end[r];
  // Only the last entry is tested, so the slack must close the row. An empty row is left as it is.
  if (*e > *b && c->row_col[*e - 1] >= c->ncols) --*e;
}

double frac(double v) { return v - std::floor(v); }

}  // namespace

// With a partition, j is a mask over group numbers: j = 5 (binary 101) holds the nodes of groups 0
// and 2. Side 1 gives the complement. A missing node (negative v) is on neither side, so the two
// sides are complements for real nodes only.
bool mipcsmcf_node_in_set(const McfNodePartition *part, int32_t j, int side, int32_t v) {
  if (v < 0) return false;
  bool in;
  if (part == nullptr)
    in = v == j;
  else
    in = ((uint32_t(j) >> uint32_t(part->group[v])) & 1u) != 0;
  return side == 0 ? in : !in;
}

void mipcsmcf_aggregate_rows(const SeparationContext *ctx, const double *mult, CutRow *row, DetClock *clock) {
  mipcck_cutrow_clear(row);
  uint64_t work = 0;
  for (int32_t r = 0; r < ctx->model_rows; ++r) {
    // Rows with a multiplier of practically zero are neither added nor charged for their entries;
    // the scan over the rows is charged in one sum at the end.
    if (std::fabs(mult[r]) <= kEps) continue;
    mipcck_cutrow_add_row(row, ctx, r, mult[r]);
    work += uint64_t(ctx->row_end[r] - ctx->row_begin[r]);
  }
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work + uint64_t(ctx->model_rows));
}

uint32_t mipcsmcf_pair_hash(int32_t lo, int32_t hi, uint32_t size) {
  // The sum is formed in 64 bits before the remainder is taken. For lo = 2, hi = 5 and size 100 it
  // is 131077, which gives bucket 77. A size of 0 gives 0 instead of a division by zero.
  return size == 0 ? 0 : uint32_t((uint64_t(uint32_t(hi)) + uint64_t(uint32_t(lo)) * 65536u) % size);
}

bool mipcsmcf_pair_equal(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) { return lo1 == lo2 && hi1 == hi2; }

void mipcsmcf_free_partition(ZLVENV *env, McfNodePartition **part) {
  if (part == nullptr || *part == nullptr) return;
  zlvsys_free(env->allocator, part);
}

namespace {

// Edge table callbacks: an edge number keyed by its unordered pair of ends.
int32_t edge_pair_hash(void *owner, const void *key, int32_t buckets) {
  // The ends are ordered before hashing, so an edge from 3 to 7 and one from 7 to 3 get the same
  // bucket. edge_pair_equal orders them in the same way; the two must stay in step or parallel
  // edges would no longer share an entry.
  const auto *net = static_cast<const McfNetwork *>(owner);
  const int32_t e = *static_cast<const int32_t *>(key);
  const int32_t t = net->edge_tail[e], h = net->edge_head[e];
  return int32_t(mipcsmcf_pair_hash(std::min(t, h), std::max(t, h), uint32_t(buckets)));
}

int32_t edge_pair_equal(void *owner, const void *probe, const void *stored) {
  const auto *net = static_cast<const McfNetwork *>(owner);
  const int32_t a = *static_cast<const int32_t *>(probe), b = *static_cast<const int32_t *>(stored);
  const int32_t ta = net->edge_tail[a], ha = net->edge_head[a], tb = net->edge_tail[b], hb = net->edge_head[b];
  return mipcsmcf_pair_equal(std::min(ta, ha), std::max(ta, ha), std::min(tb, hb), std::max(tb, hb)) ? 1 : 0;
}

}  // namespace

// Shrinks the network by merging the ends of edge pairs, highest weight first, in a union-find
// forest until at most five groups are left. A pair is kept apart the longer, the lower its
// weight, so low slack and a large dual on the capacity row steer an edge towards lying between
// groups. On success the caller owns the result and frees it with mipcsmcf_free_partition; on
// failure the output stays null.
int mipcsmcf_partition_nodes(ZLVENV *env, McfSepWork *w, const McfNetwork *net, McfNodePartition **out,
                             DetClock *clock) {
  *out = nullptr;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const int32_t V = net->nnodes, E = net->nedges;
  const SeparationContext *ctx = w->ctx;
  Allocator *a = env->allocator;
  // The partition in one block; the scratch (edge of each pair, its
  // weight, terminal marks, group numbers) in another.
  uint64_t pbytes = 0, sbytes = 0;
  if (!zlvsys_size_sum(&pbytes, 4, sizeof(McfNodePartition), 1, sizeof(int32_t), V, sizeof(int32_t), V,
                       sizeof(int32_t), V) ||
      !zlvsys_size_sum(&sbytes, 4, sizeof(int32_t), E, sizeof(double), E, sizeof(int32_t), V, sizeof(int32_t), V))
    return 1001;
  char *p = static_cast<char *>(zlvsys_malloc(a, size_t(pbytes)));
  char *scratch = static_cast<char *>(zlvsys_malloc(a, size_t(sbytes > 0 ? sbytes : 1)));
  int st = 0;
  HashTable *pairs = hash_create(a, const_cast<McfNetwork *>(net), edge_pair_hash, edge_pair_equal, E, 2, &st);
  PHeap *heap = nullptr;
  if (p == nullptr || scratch == nullptr || pairs == nullptr) st = 1001;
  auto align = [](size_t b) { return (b + 15) / 16 * 16; };
  // part keeps the start of the block while p moves on through it, so freeing part releases the
  // three arrays as well.
  auto *part = reinterpret_cast<McfNodePartition *>(p);
  int32_t *pair_edge = nullptr, *terminal = nullptr, *num = nullptr;
  double *pair_w = nullptr;
  int32_t npairs = 0;
  if (st == 0) {
    p += align(sizeof(McfNodePartition));
    part->root = reinterpret_cast<int32_t *>(p);
    p += align(size_t(V) * sizeof(int32_t));
    part->group = reinterpret_cast<int32_t *>(p);
    p += align(size_t(V) * sizeof(int32_t));
    part->order = reinterpret_cast<int32_t *>(p);
    char *q = scratch;
    pair_edge = reinterpret_cast<int32_t *>(q);
    q += align(size_t(E) * sizeof(int32_t));
    pair_w = reinterpret_cast<double *>(q);
    q += align(size_t(E) * sizeof(double));
    terminal = reinterpret_cast<int32_t *>(q);
    q += align(size_t(V) * sizeof(int32_t));
    num = reinterpret_cast<int32_t *>(q);
  }
  uint64_t work = uint64_t(V);
  int32_t groups = V;
  // One weight per unordered pair of ends: the smallest over its edges,
  // held by the first edge of the pair.
  for (int32_t e = 0; st == 0 && e < E; ++e) {
    // An edge without a usable capacity row keeps this huge weight, so such pairs count among the
    // first to be merged.
    double we = 1e20;
    const int32_t R = net->edge_caprow[e];
    if (R >= 0 && R < ctx->model_rows) {
      // The point holds the row slacks behind the columns, at ncols + row. Slightly negative
      // slacks are taken as zero.
      const double s = std::max(0.0, ctx->x[ctx->ncols + R]);
      const double rho = net->edge_maxabs[e] > 0 ? std::fabs(net->edge_capcoef[e]) / net->edge_maxabs[e] : 1.0;
      // Duals exist for the first nrows rows only, while the context may hold more; those further
      // rows count as having dual 0.
      const double pi = R < w->nrows ? w->dual[R] : 0.0;
      // For slack 2, a capacity coefficient of 1, a largest entry of 2 and dual 0.25, rho is 0.5
      // and the weight is 2 * 0.5 - 0.25 / 0.5 = 0.5.
      we = s * rho - std::fabs(pi) / (rho > 0 ? rho : 1.0);
    }
    // The table maps an edge to the index of its pair. A parallel edge finds the entry of the
    // first one and can only lower the weight stored there.
    const int32_t at = hash_find_int(pairs, e);
    if (at < 0) {
      st = hash_insert_int(a, pairs, e, npairs);
      pair_edge[npairs] = e;
      pair_w[npairs++] = we;
    } else if (we < pair_w[at]) {
      pair_w[at] = we;
    }
  }
  work += uint64_t(3 * E);
  if (st == 0) {
    // Starting from -1 and 1 keeps lo negative and hi positive, so the shifts below move a weight
    // even when the pair weights are all zero.
    double lo = -1.0, hi = 1.0;
    for (int32_t i = 0; i < npairs; ++i) lo = std::min(lo, pair_w[i]), hi = std::max(hi, pair_w[i]);
    for (int32_t v = 0; v < V; ++v) {
      terminal[v] = 0;
      for (int32_t k = 0; k < net->ncomm; ++k) {
        const int32_t r = net->node_row[v][k];
        // A node is terminal when one of its commodity rows has a nonzero right-hand side, that
        // is, when it supplies or demands flow.
        if (r >= 0 && r < ctx->model_rows && std::fabs(ctx->row_rhs[r]) > kEps) terminal[v] = 1;
      }
    }
    work += uint64_t(V) * uint64_t(std::max(net->ncomm, 1));
    // The shifts make bands that do not mix: pairs without a terminal and with weight at least 0
    // go to the top, pairs touching a terminal with weight at most 0 to the bottom. With lo = -1
    // and hi = 2, a terminal pair at -0.5 drops to -4.5 and a non-terminal pair at 0.5 rises to
    // 8.5, while unshifted weights stay between -1 and 2.
    for (int32_t i = 0; i < npairs; ++i) {
      const int32_t t = net->edge_tail[pair_edge[i]], h = net->edge_head[pair_edge[i]];
      const bool term = (t >= 0 && terminal[t]) || (h >= 0 && terminal[h]);
      if (term && pair_w[i] <= 0)
        pair_w[i] += 4 * lo;
      else if (!term && pair_w[i] >= 0)
        pair_w[i] += 4 * hi;
    }
    heap = pheap_create(env, std::max(npairs, 1), &st);
    if (heap == nullptr && st == 0) st = 1001;
  }
  for (int32_t v = 0; st == 0 && v < V; ++v) part->root[v] = v;
  // Largest weight first: contract until at most five groups remain.
  for (int32_t i = 0; st == 0 && i < npairs; ++i) st = pheap_insert(env, heap, i, -pair_w[i]);
  while (st == 0 && groups > 5 && heap->count > 0) {
    const int32_t i = heap->items[0];
    pheap_remove(heap, i, 0.0);
    const int32_t t = net->edge_tail[pair_edge[i]], h = net->edge_head[pair_edge[i]];
    work += 2;
    // A pair with a missing end has nothing to merge and is just consumed.
    if (t < 0 || h < 0) continue;
    int32_t ra = find_root(part->root, t), rb = find_root(part->root, h);
    if (ra == rb) continue;
    // The smaller root survives, so node 0 remains the root of its own group throughout.
    if (ra > rb) std::swap(ra, rb);
    part->root[rb] = ra;
    --groups;
  }
  work += uint64_t(npairs);
  // The pairs can run out first, for instance when the merged edges leave more than five separate
  // pieces. Further groups are then joined to that of node 0 until five remain, whether or not an
  // edge connects them.
  for (int32_t v = 1; st == 0 && v < V && groups > 5; ++v) {
    const int32_t r = find_root(part->root, v);
    if (r == find_root(part->root, 0)) continue;
    part->root[r] = find_root(part->root, 0);
    --groups;
  }
  if (st == 0) {
    // Groups numbered by their smallest node.
    for (int32_t v = 0; v < V; ++v) num[v] = -1;
    int32_t g = 0;
    for (int32_t v = 0; v < V; ++v) {
      const int32_t r = find_root(part->root, v);
      // Nodes are visited in ascending order, so a root gets its number at the first node of its
      // group, and group 0 is the one with node 0.
      if (num[r] < 0) num[r] = g++;
      part->group[v] = num[r];
    }
    part->ngroups = std::min(g, 5);
    for (int32_t k = 0; k <= 5; ++k) part->start[k] = 0;
    // Counting sort: sizes are counted one place ahead, so that the running sum turns them into
    // start offsets. Two groups of 2 and 1 nodes give 0, 2, 3, 3, 3, 3, and group k takes the
    // places from start[k] up to start[k + 1].
    for (int32_t v = 0; v < V; ++v) ++part->start[part->group[v] + 1];
    for (int32_t k = 0; k < 5; ++k) part->start[k + 1] += part->start[k];
    int32_t fill[5];
    for (int32_t k = 0; k < 5; ++k) fill[k] = part->start[k];
    for (int32_t v = 0; v < V; ++v) part->order[fill[part->group[v]]++] = v;
  }
  detclock_charge(clock, work + 3 * uint64_t(V));
  pheap_free(env, &heap);
  hash_free(a, &pairs);
  zlvsys_free(a, &scratch);
  if (st != 0) {
    zlvsys_free(a, &part);
    return st;
  }
  *out = part;
  return 0;
}

namespace {

// Arguments and scratch arrays shared by the sets of one call. A row's entry in mult counts only
// together with its mark and its place in multrows; an entry written without list_mult would
// survive into the next set.
struct CutsetCall {
  ZLVENV *env;
  McfSepWork *w;
  const McfNetwork *net;
  const McfNodePartition *part;
  const SeparationContext *ctx;
  DetClock *clock;
  double feas;
  uint32_t mask;
  int32_t L;
  // Per model row: the tight and the current multipliers with the lists
  // of the rows that hold one (marked so that each is listed once); per
  // commodity: demand and weight.
  double *tight, *mult, *demand, *weight;
  int32_t *tightrows, *multrows;
  int32_t ntight, nmult;
  uint8_t *intight, *inmult;
  int32_t *found;
};

// The mark caps the list at one place per model row, which is what multrows is sized for.
void list_mult(CutsetCall &c, int32_t r) {
  if (c.inmult[r]) return;
  c.inmult[r] = 1;
  c.multrows[c.nmult++] = r;
}

bool side_has(const CutsetCall &c, int32_t j, int side, int32_t v) {
  return mipcsmcf_node_in_set(c.part, j, side, v);
}

double slack_of(const SeparationContext *ctx, int32_t r) { return ctx->x[ctx->ncols + r]; }

// Builds and tries the base row for set j seen from one side. It sums the demands, collects the
// capacity rows of nearly tight crossing edges, scales the conservation rows to them, aggregates,
// and calls the generators. If that yields no cut, it drops unfavourable capacity rows and tries
// once more. Returning 0 covers both success and a set that was not worth trying.
int separate_side(CutsetCall &c, int32_t j, int side) {
  ZLVENV *env = c.env;
  McfSepWork *w = c.w;
  const McfNetwork *net = c.net;
  const SeparationContext *ctx = c.ctx;
  const int32_t V = net->nnodes, K = net->ncomm, E = net->nedges, m = ctx->model_rows;
  uint64_t work = 0;
  // Demands across the cut.
  int32_t on = 0;
  std::fill(c.demand, c.demand + std::max(K, 1), 0.0);
  for (int32_t v = 0; v < V; ++v) {
    if (!side_has(c, j, side, v)) continue;
    ++on;
    for (int32_t k = 0; k < K; ++k) {
      const int32_t r = net->node_row[v][k];
      if (r < 0 || r >= m) continue;
      double mu = net->node_mult[v][k];
      if (net->node_rev[v][k]) mu = -mu;
      // With the sign fixed for reversed rows, the sum is what the set sends out net of what it
      // takes in. Two nodes with multiplier 1 and right-hand sides -3 and 1 give -2: two units
      // have to enter the set.
      c.demand[size_t(k)] += mu * ctx->row_rhs[r];
    }
  }
  work += uint64_t(V) * uint64_t(std::max(K, 1));
  // Single nodes and their complements were already tried in the pass without a partition.
  if (c.part != nullptr && (on == 1 || on == V - 1)) return detclock_charge(c.clock, work), 0;
  bool any = false;
  for (int32_t k = 0; k < K; ++k) {
    const double D = c.demand[size_t(k)];
    // With directed edges only a set that must receive flow is of use, as only entering edges are
    // collected below; the opposite case is reached when the other side is tried. Undirected edges
    // work for either sign.
    if (net->mode == 1 ? D < -kEps : std::fabs(D) > kEps) any = true;
  }
  if (!any) return detclock_charge(c.clock, work), 0;
  // Crossing edges and the capacity rows of the nearly tight ones.
  for (int32_t i = 0; i < c.nmult; ++i) c.mult[c.multrows[i]] = 0.0, c.inmult[c.multrows[i]] = 0;
  c.nmult = 0;
  std::fill(c.weight, c.weight + std::max(K, 1), 0.0);
  int32_t crossing = 0;
  for (int32_t e = 0; e < E; ++e) {
    const int32_t t = net->edge_tail[e], h = net->edge_head[e];
    const bool tin = side_has(c, j, side, t) && t >= 0, hin = side_has(c, j, side, h) && h >= 0;
    // Both ends inside or both outside means no crossing. An edge with a missing end crosses when
    // its known end is inside, because the missing one is on neither side.
    if (tin == hin) continue;
    ++crossing;
    if (net->mode == 1 && !(hin && !tin)) continue;
    const int32_t R = net->edge_caprow[e];
    if (R < 0 || R >= m) continue;
    const double s = slack_of(ctx, R);
    // With both ends known the slack is measured against the edge's largest entry: slack 5 with
    // entry 100 gives 0.05 and qualifies. With an end missing, or without a usable entry, the row
    // must be tight within the feasibility tolerance.
    const bool qualifies = (t < 0 || h < 0) ? s <= c.feas
                                            : (net->edge_maxabs[e] > 0 ? s / net->edge_maxabs[e] <= 0.1 : s <= c.feas);
    if (!qualifies) continue;
    list_mult(c, R);
    c.mult[size_t(R)] = net->edge_capcoef[e];
    int64_t b, en;
    row_range(ctx, R, &b, &en);
    for (int64_t q = b; q < en; ++q) {
      const int32_t col = ctx->row_col[q];
      const int32_t k = col < net->ncols ? net->col_comm[col] : -1;
      // The scale that lets the conservation rows of commodity k match its arcs in the capacity
      // rows. A later entry of the same commodity overwrites an earlier one, and a commodity with
      // no arc in these rows keeps 0 and is skipped below.
      if (k >= 0) c.weight[size_t(k)] = std::fabs(ctx->row_val[q] * net->edge_capcoef[e]);
    }
    work += uint64_t(en - b);
  }
  work += uint64_t(E);
  if (crossing > c.L || K < 1) return detclock_charge(c.clock, work), 0;
  // Conservation rows of the commodities with demand across the cut.
  int32_t U = 0, X = 0, unit = 0;
  for (int32_t k = 0; k < K; ++k) {
    const double wk = c.weight[size_t(k)], D = c.demand[size_t(k)];
    if (wk == 0.0) continue;
    const bool has = net->mode == 1 ? D < -kEps : std::fabs(D) >= kEps;
    if (!has) continue;
    // For an undirected network with positive demand the rows of the opposite side are used, so
    // the contributing side may differ between commodities.
    const int contrib_side = (net->mode == 1 || D <= 0) ? side : 1 - side;
    ++U;
    for (int32_t v = 0; v < V; ++v) {
      const int32_t r = net->node_row[v][k];
      if (!side_has(c, j, contrib_side, v)) {
        if (r >= 0) ++X;
        continue;
      }
      // Node rows with slack at or above the tolerance are left out. The test is the one used for
      // the tight aggregation in run_cutsets, which keeps the two comparable.
      if (r < 0 || r >= m || slack_of(ctx, r) >= c.feas) continue;
      double mu = net->node_mult[v][k] * wk;
      if (net->node_rev[v][k]) mu = -mu;
      list_mult(c, r);
      c.mult[size_t(r)] = mu;
      // Counts rows whose multiplier equals the one already in the tight aggregation, since that
      // one was built with weight 1.
      if (std::fabs(wk - 1.0) < kEps) ++unit;
    }
    work += uint64_t(V);
  }
  if (U == 0) return detclock_charge(c.clock, work), 0;
  // The base row: from the tight aggregation when that touches fewer rows.
  CutRow *A = w->A;
  // The left side estimates the rows to take out of the tight aggregation, the right side the rows
  // already right in it. With V = 10, K = 4, U = 3, X = 2 and unit = 20 it is 12 < 15, so the copy
  // is corrected instead of summing anew.
  if (int64_t(V) * K - int64_t(U) * V + X < int64_t(unit) - 5) {
    mipcck_cutrow_copy(A, w->B);
    for (int32_t i = 0; i < c.nmult; ++i) {
      const int32_t r = c.multrows[i];
      // Adding the difference moves a row from its tight multiplier to its current one; a row not
      // in the aggregation has 0 there and is added in full. The next loop removes tight rows this
      // set does not use, so both branches arrive at the same combination up to the tolerance.
      if (std::fabs(c.mult[r] - c.tight[r]) > kEps) mipcck_cutrow_add_row(A, ctx, r, c.mult[r] - c.tight[r]);
    }
    for (int32_t i = 0; i < c.ntight; ++i) {
      const int32_t r = c.tightrows[i];
      if (!c.inmult[r] && std::fabs(c.tight[r]) > kEps) mipcck_cutrow_add_row(A, ctx, r, -c.tight[r]);
    }
  } else {
    mipcck_cutrow_clear(A);
    for (int32_t i = 0; i < c.nmult; ++i) mipcck_cutrow_add_row(A, ctx, c.multrows[i], c.mult[c.multrows[i]]);
  }
  work += uint64_t(4 * (int64_t(c.nmult) + c.ntight));
  detclock_charge(c.clock, work);
  work = 0;
  const int32_t before = *c.found;
  int kind = -1;
  double divisor = 0.0, score = 0.0;
  SeparationContext *sctx = w->ctx;
  int st = mipcck_separate_base(env, w->state, sctx, w->list, A, 0, sctx->x, 0.5, kCckDefaultTol, sctx->x_incumbent,
                                sctx->lb, sctx->ub, sctx->redcost, sctx->basis_status, nullptr, c.mask, c.mask, 10,
                                &kind, &divisor, &score, c.found, nullptr);
  // Stops on an error, and also when the generators added a cut; the retry is for sets that gave
  // none.
  if (st != 0 || *c.found != before) return st;
  // No cut: complement the capacity rows whose rounded share works
  // against the cut and try once more.
  double delta = divisor;
  // Without a divisor from the generators, the largest coefficient is taken whose quotient leaves
  // a useful fraction, continuous columns aside. For right-hand side 7, a coefficient of 4 gives
  // 1.75 and fraction 0.75 and is accepted, while 7 gives fraction 0 and is not.
  if (delta <= 0) {
    delta = 0.0;
    const double rhs = mipcck_cutrow_rhs(A);
    const int32_t len = mipcck_cutrow_length(A);
    const int32_t *idx = mipcck_cutrow_indices(A);
    const double *val = mipcck_cutrow_values(A);
    for (int32_t t = 0; t < len; ++t) {
      const int32_t col = idx[t];
      if (ctx->ctype != nullptr && col < ctx->ncols + ctx->nrows && ctx->ctype[col] == 'C') continue;
      const double a = std::fabs(val[t]);
      if (a <= kEps) continue;
      const double f = frac(rhs / a);
      if (f >= 0.05 && f <= 0.999) delta = std::max(delta, a);
    }
  }
  if (delta <= 0) return 0;
  const double f0 = frac(mipcck_cutrow_rhs(A) / delta);
  // Too small a fraction leaves hardly anything to round, and one close to 1 makes the factor q
  // below blow up.
  if (f0 < 0.05 || f0 > 0.999) return 0;
  const double q = 1.0 / (1.0 - f0);
  double gain = 0.0;
  for (int32_t e = 0; e < E; ++e) {
    const int32_t R = net->edge_caprow[e];
    // A multiplier of 0 means that the row was not used, or that an earlier edge with the same
    // capacity row has already had it removed.
    if (R < 0 || R >= m || c.mult[size_t(R)] == 0.0) continue;
    const double mu = c.mult[size_t(R)];
    const double t = mu / delta;
    double val = t * ctx->row_rhs[R];
    int64_t b, en;
    row_range(ctx, R, &b, &en);
    for (int64_t k = b; k < en; ++k) {
      const int32_t col = ctx->row_col[k];
      const bool arc = col < net->ncols && net->col_comm[col] >= 0;
      double a = ctx->row_val[k] * t;
      // Arc columns enter with the opposite sign, both in the coefficient and in the sum below.
      // For a continuous arc with entry 1, t = 0.5 and q = 4, a is -0.5 and F is -2, so x = 3
      // lowers val by 6.
      if (arc) a = -a;
      const bool cont = ctx->ctype != nullptr && ctx->ctype[col] == 'C';
      double F;
      if (!cont)
        F = frac(a) > f0 ? std::floor(a) + (frac(a) - f0) * q : std::floor(a);
      else
        F = a < 0 ? q * a : 0.0;
      if (arc)
        val += F * ctx->x[col];
      else
        val -= F * ctx->x[col];
    }
    work += uint64_t(2 * (en - b));
    if (val > kEps) {
      // Adding the row with -mu cancels its share in A. Its mark and list place stay, so the reset
      // for the next set still covers it.
      mipcck_cutrow_add_row(A, ctx, R, -mu);
      c.mult[size_t(R)] = 0.0;
      gain += val;
    }
  }
  detclock_charge(c.clock, work);
  // Without a removed row the base would be the one that has just failed, so the generators are
  // not called again.
  if (gain > 0)
    st = mipcck_separate_base(env, w->state, sctx, w->list, A, 0, sctx->x, 0.5, kCckDefaultTol, sctx->x_incumbent,
                              sctx->lb, sctx->ub, sctx->redcost, sctx->basis_status, nullptr, c.mask, c.mask, 10,
                              &kind, &divisor, &score, c.found, nullptr);
  return st;
}

// Walks through the node sets until the target, the deadline, a termination request or an error
// ends it. Running out of work returns 0 and keeps the cuts found so far.
int run_cutsets(CutsetCall &c, uint64_t deadline, int32_t target) {
  const McfNetwork *net = c.net;
  const SeparationContext *ctx = c.ctx;
  const int32_t V = net->nnodes, K = net->ncomm, m = ctx->model_rows;
  // The aggregation of the tight node rows.
  for (int32_t v = 0; v < V; ++v)
    for (int32_t k = 0; k < K; ++k) {
      const int32_t r = net->node_row[v][k];
      if (r < 0 || r >= m || slack_of(ctx, r) >= c.feas) continue;
      double mu = net->node_mult[v][k];
      if (net->node_rev[v][k]) mu = -mu;
      if (!c.intight[r]) c.intight[r] = 1, c.tightrows[c.ntight++] = r;
      c.tight[size_t(r)] = mu;
    }
  // Row B depends on the network and the point, not on a node set. It is therefore built once
  // here, and separate_side copies it without changing it.
  mipcck_cutrow_clear(c.w->B);
  for (int32_t i = 0; i < c.ntight; ++i) mipcck_cutrow_add_row(c.w->B, ctx, c.tightrows[i], c.tight[c.tightrows[i]]);
  detclock_charge(c.clock, uint64_t(V) * uint64_t(std::max(K, 1)) + 4 * uint64_t(c.ntight));
  int32_t first = 0, last = V - 1;
  if (c.part != nullptr) {
    const int32_t g = c.part->ngroups;
    first = 1;
    // The highest group is in no mask, so a set and its complement do not both come up: four
    // groups give the masks 1 to 7. Fewer than two groups leave the range empty.
    last = g >= 2 ? (1 << (g - 1)) - 1 : 0;
  }
  for (int32_t j = first; j <= last; ++j) {
    if (*c.found >= target || c.clock->count > deadline) break;
    if (c.part != nullptr) {
      // Both the set and its complement must be connected.
      int32_t comp[5], count = c.part->ngroups;
      for (int32_t k = 0; k < 5; ++k) comp[k] = k;
      auto croot = [&](int32_t x) {
        while (comp[x] != x) x = comp[x];
        return x;
      };
      // Groups on the same side are merged along edges joining them. A count of 2 at the end means
      // one component in the set and one in its complement; anything higher drops the mask.
      for (int32_t e = 0; e < net->nedges && count > 2; ++e) {
        const int32_t t = net->edge_tail[e], h = net->edge_head[e];
        if (t < 0 || h < 0) continue;
        const int32_t gt = c.part->group[t], gh = c.part->group[h];
        if (gt == gh || mipcsmcf_node_in_set(c.part, j, 0, t) != mipcsmcf_node_in_set(c.part, j, 0, h)) continue;
        const int32_t a = croot(gt), b = croot(gh);
        if (a == b) continue;
        // Parents have smaller numbers than their children, so the walk in croot ends.
        comp[std::max(a, b)] = std::min(a, b);
        --count;
      }
      detclock_charge(c.clock, uint64_t(net->nedges));
      if (count != 2) continue;
    }
    // With directed edges the entering ones differ between a set and its complement, so both are
    // tried. For undirected edges one side is enough, as separate_side picks the contributing side
    // by the sign of the demand.
    const int sides = net->mode == 1 ? 2 : 1;
    for (int side = 0; side < sides; ++side) {
      int st = callback_check_termination_mip(c.env);
      if (st != 0) return st;
      if (c.clock->count > deadline) return 0;
      if (c.part == nullptr) {
        // A quick bound from the stored degrees spares the scan of nodes and edges for a crowded
        // node. The complement also counts edges with a missing end, since those can cross it.
        // separate_side checks the exact number of crossing edges against the same limit.
        int64_t deg = int64_t(net->indeg[j + 1]) + net->outdeg[j + 1];
        if (side == 1) deg += int64_t(net->indeg[0]) + net->outdeg[0];
        if (deg > c.L) continue;
      }
      st = separate_side(c, j, side);
      if (st != 0) return st;
    }
  }
  return 0;
}

}  // namespace

// Sets the tolerance, the generator mask and the crossing limit for one network, then runs the
// enumeration on one scratch block that is freed whatever the status. Cuts gather in w->list and
// found is raised in place, so calls for further networks continue the same count.
int mipcsmcf_separate_cutsets(ZLVENV *env, McfSepWork *w, const McfNetwork *net, const McfNodePartition *part,
                              uint64_t deadline, int32_t target, int32_t *found) {
  if (env == nullptr || w == nullptr || net == nullptr || found == nullptr || w->ctx == nullptr) return 1004;
  const SeparationContext *ctx = w->ctx;
  CutsetCall c;
  c.env = env;
  c.w = w;
  c.net = net;
  c.part = part;
  c.ctx = ctx;
  c.clock = detmt_env_clock(env);
  c.feas = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t level = w->state != nullptr ? w->state->cuts.mcf : 0;
  c.mask = (zlvparams_int_or(env, 2135, 0) >= 2 || level != 0) ? 0x6bu : 0x8u;
  // The GUB cover generator reads the clique table.
  if (w->state == nullptr || w->state->cliques == nullptr) c.mask &= ~1u;
  // The largest number of crossing edges accepted for a cut; 5000 columns allow 600.
  c.L = int32_t(0.1 * ctx->ncols + 100);
  c.found = found;
  // At least one commodity place is reserved, matching the fills in separate_side, which clear
  // max(K, 1) entries.
  const int64_t m = ctx->model_rows, K = std::max(net->ncomm, 1);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 8, sizeof(double), m, sizeof(double), m, sizeof(double), K, sizeof(double), K,
                       sizeof(int32_t), m, sizeof(int32_t), m, size_t(1), m, size_t(1), m))
    return 1001;
  // The zeroed block is part of the logic: multipliers and marks must start at 0, because later
  // resets touch listed rows only.
  char *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, size_t(bytes > 0 ? bytes : 1)));
  if (block == nullptr) return 1001;
  char *p = block;
  auto carve = [&p](size_t len) {
    char *q = p;
    // Rounding the pieces up to 16 bytes keeps the arrays behind them aligned; a piece of 20 bytes
    // takes up 32.
    p += (len + 15) / 16 * 16;
    return q;
  };
  c.tight = reinterpret_cast<double *>(carve(size_t(m) * sizeof(double)));
  c.mult = reinterpret_cast<double *>(carve(size_t(m) * sizeof(double)));
  c.demand = reinterpret_cast<double *>(carve(size_t(K) * sizeof(double)));
  c.weight = reinterpret_cast<double *>(carve(size_t(K) * sizeof(double)));
  c.tightrows = reinterpret_cast<int32_t *>(carve(size_t(m) * sizeof(int32_t)));
  c.multrows = reinterpret_cast<int32_t *>(carve(size_t(m) * sizeof(int32_t)));
  c.intight = reinterpret_cast<uint8_t *>(carve(size_t(m)));
  c.inmult = reinterpret_cast<uint8_t *>(carve(size_t(m)));
  c.ntight = c.nmult = 0;
  const int st = run_cutsets(c, deadline, target);
  zlvsys_free(env->allocator, &block);
  return st;
}
