/*
 * Finds a small vertex separator of one piece of a graph by working on ever coarser copies of it.
 * edsep_nd numbers the piece locally, coarsens it level by level, and lets edsep_separator refine
 * labels from the coarsest level down to level 0. Further cycles then lift the labels a few
 * levels, refine down again and keep the cheapest result. Merging adds vertex weights, so the
 * total W holds on each level and one set of buckets serves them. scratch is lent to several steps
 * as marks, and each hands it back zeroed.
 */
#include "zelvo/barrier/edsep.h"

#include <algorithm>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edvfm.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kMaxLevels = 50;

// A count of zero still requests one byte, so a null result can be read as failure by the callers;
// negative or overflowing sizes also give null.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes == 0 ? 1 : size_t(bytes)));
}

void free_level(Allocator *a, CoarseLevel *L) {
  if (!L->borrowed) {
    zlvsys_free(a, &L->lists);
    zlvsys_free(a, &L->lengths);
    zlvsys_free(a, &L->weights);
  }
  zlvsys_free(a, &L->adjacency);
  zlvsys_free(a, &L->mstart);
  zlvsys_free(a, &L->members);
  zlvsys_free(a, &L->map);
  *L = CoarseLevel{};
}

// Builds level c (coarser) from level f by random matching.
int coarsen(ZLVENV *env, CoarseLevel *fine, CoarseLevel *c, int32_t *marks, uint64_t *seed) {
  Allocator *a = barinit_alloc(env);
  const int32_t n = fine->n;
  fine->map = alloc_n<int32_t>(a, n);
  c->mstart = alloc_n<int32_t>(a, int64_t(n) + 1);
  c->members = alloc_n<int32_t>(a, n);
  if (!fine->map || !c->mstart || !c->members) return 1001;
  for (int32_t v = 0; v < n; ++v) fine->map[v] = -1;
  int32_t nc = 0, nm = 0;
  uint64_t ticks = uint64_t(n);
  for (int32_t v = 0; v < n; ++v) {
    if (fine->map[v] >= 0) continue;
    c->mstart[nc] = nm;
    fine->map[v] = nc;
    c->members[nm++] = v;
    const int32_t len = fine->lengths[v];
    // r runs from 0 to len, and the search wraps around the list. With len 4 and r 3 the positions
    // tried are 3, 0, 1, 2; with r 4 the second loop does it all. v is already mapped, so it
    // cannot match itself, and without a free neighbour it stays alone.
    const int32_t r = util_rand15(seed) % (len + 1);
    const int32_t *list = fine->lists[v];
    int32_t found = -1;
    for (int32_t q = r; q < len && found < 0; ++q)
      if (fine->map[list[q]] < 0) found = list[q];
    for (int32_t q = 0; q < r && q < len && found < 0; ++q)
      if (fine->map[list[q]] < 0) found = list[q];
    if (found >= 0) {
      fine->map[found] = nc;
      c->members[nm++] = found;
    }
    ticks += uint64_t(len) + 1;
    ++nc;
  }
  c->mstart[nc] = nm;
  c->n = nc;
  c->lists = alloc_n<int32_t *>(a, nc);
  c->lengths = alloc_n<int32_t>(a, nc);
  c->weights = alloc_n<int32_t>(a, nc);
  c->adjacency = alloc_n<int32_t>(a, fine->nnz > 0 ? fine->nnz : 1);
  if (!c->lists || !c->lengths || !c->weights || !c->adjacency) return 1001;
  // Zero is a valid coarse index, so the marks start from -1 here and return to zero after the
  // loop.
  for (int32_t k = 0; k < nc; ++k) marks[k] = -1;
  int64_t at = 0;
  const int32_t *map = fine->map;
  int32_t *adj = c->adjacency;
  for (int32_t k = 0; k < nc; ++k) {
    int64_t wsum = 0;
    const int64_t start = at;
    // k marks itself, so that it never enters its own list; every neighbour
    // is written at the end and kept only when new to k (the block holds
    // the finer level's total, so the write stays inside it).
    marks[k] = k;
    for (int32_t q = c->mstart[k]; q < c->mstart[k + 1]; ++q) {
      const int32_t m = c->members[q];
      wsum += fine->weights[m];
      const int32_t *list = fine->lists[m];
      for (int32_t t = 0; t < fine->lengths[m]; ++t) {
        const int32_t cu = map[list[t]];
        const bool fresh = marks[cu] != k;
        marks[cu] = k;
        adj[at] = cu;
        at += fresh;
      }
      ticks += uint64_t(fine->lengths[m]);
    }
    c->weights[k] = int32_t(wsum);
    c->lengths[k] = int32_t(at - start);
  }
  for (int32_t k = 0; k < nc; ++k) marks[k] = 0;
  c->nnz = at;
  // A failed shrink keeps the larger block. The list pointers are set only afterwards because the
  // block may move.
  if (at < fine->nnz) {
    void *nb = zlvsys_realloc(a, c->adjacency, size_t(at > 0 ? at : 1) * sizeof(int32_t));
    if (nb != nullptr) c->adjacency = static_cast<int32_t *>(nb);
  }
  int64_t off = 0;
  for (int32_t k = 0; k < nc; ++k) {
    c->lists[k] = c->adjacency + off;
    off += c->lengths[k];
  }
  detclock_charge(barinit_clock(env), ticks);
  return 0;
}

// More cycles go to balanced parts with a heavy separator and few edges. For A = B = 4500, S =
// 1000, W = 10000 and nnz0 = 200000, q is 8.1 and gives 8; with nnz0 = 100000 it is 16.2 and is
// capped at 10. An empty part gives 0.
int32_t cycles_for(const int64_t *parts, int64_t W, int64_t nnz0) {
  const double A = double(parts[0]), B = double(parts[1]), S = double(parts[2]);
  // A piece without edges divides by 1 (0/0 would give a NaN count).
  const double q = (4.0 * A * B / (double(W) * double(W))) * S * S * S / double(nnz0 > 0 ? nnz0 : 1) / 500.0;
  return q > 10.0 ? 10 : int32_t(q);
}

}  // namespace

// Parts of 100 and 50 with separator 10 cost 10 / 5000 = 0.002, while 600 and 100 exceed the ratio
// of 5 and cost about 6e10. The 1e74 for an empty part stays below the 1e75 that edvfm_refine
// gives a missing candidate, so the first move out of an all-separator start can still be chosen.
double edsep_cost(int64_t A, int64_t B, int64_t S) {
  if (A == 0 || B == 0) return 1e74;
  const double a = double(A), b = double(B);
  const double r = std::max(a / b, b / a);
  double c = double(S) / (a * b);
  if (r > 5.0) c += r * 1e10;
  return c;
}

int edsep_separator(ZLVENV *env, CoarseLevel *levels, int64_t W, int32_t low, int32_t high,
                    int32_t *labels, int64_t *parts, int32_t *buckets, int32_t *work, int32_t *marks,
                    double *cost, uint64_t *seed) {
  double c = -1.0;
  const int64_t worksize = edvfm_work_size(levels[0].n);
  for (int32_t d = high; d >= low; --d) {
    CoarseLevel &L = levels[d];
    double prev = -1.0;
    for (int pass = 0; pass < 5; ++pass) {
      // Passes on one level hand their opening gains on to the next.
      const int carry = (pass > 0 ? kEdvfmCarryIn : 0) | (pass < 4 ? kEdvfmCarryOut : 0);
      edvfm_refine(env, L.n, W, L.lists, L.lengths, L.weights, labels, buckets, work, worksize, parts,
                   seed, &c, carry);
      // An unchanged cost means the pass found nothing better, so the remaining passes on this
      // level are skipped.
      if (c == prev) break;
      prev = c;
    }
    if (d > low) {
      const CoarseLevel &F = levels[d - 1];
      // Coarse and fine labels share one array, so the coarse ones are saved in marks before being
      // spread to the members.
      for (int32_t v = 0; v < L.n; ++v) marks[v] = labels[v];
      for (int32_t v = 0; v < F.n; ++v) labels[v] = -1;
      for (int32_t v = 0; v < L.n; ++v)
        for (int32_t q = L.mstart[v]; q < L.mstart[v + 1]; ++q) labels[L.members[q]] = marks[v];
      for (int32_t v = 0; v < L.n; ++v) marks[v] = 0;
    }
  }
  *cost = c;
  return 0;
}

int edsep_nd(ZLVENV *env, int32_t size, int32_t n, int32_t *lengths, int32_t **lists,
             const int32_t *weights, const int32_t *piece, int32_t *labels, int32_t *scratch,
             uint64_t *seed) {
  Allocator *a = barinit_alloc(env);
  CoarseLevel lv[kMaxLevels];
  int32_t nlev = 1;
  int st = 0;
  // The caller's arrays serve only when the piece lists the whole graph in
  // index order: labels go by position, and a whole graph in another order
  // (a component found by the breadth-first split) is numbered locally.
  bool identity = size == n;
  for (int32_t k = 0; k < size && identity; ++k) identity = piece[k] == k;
  CoarseLevel &L0 = lv[0];
  L0.n = size;
  if (identity) {
    L0.borrowed = true;
    L0.lists = lists;
    L0.lengths = lengths;
    L0.weights = const_cast<int32_t *>(weights);
    for (int32_t v = 0; v < n; ++v) L0.nnz += lengths[v];
  } else {
    int64_t total = 0;
    // Positions are stored plus one so that 0 means outside the piece. For piece {7, 3}, neighbour
    // 3 becomes local 1; an outside neighbour writes -1, but at does not advance, so the slot is
    // reused or cut off.
    for (int32_t k = 0; k < size; ++k) {
      scratch[piece[k]] = k + 1;
      total += lengths[piece[k]];
    }
    L0.lists = alloc_n<int32_t *>(a, size);
    L0.lengths = alloc_n<int32_t>(a, size);
    L0.weights = alloc_n<int32_t>(a, size);
    L0.adjacency = alloc_n<int32_t>(a, total > 0 ? total : 1);
    if (!L0.lists || !L0.lengths || !L0.weights || !L0.adjacency) {
      st = 1001;
    } else {
      int64_t at = 0;
      for (int32_t k = 0; k < size; ++k) {
        const int32_t v = piece[k];
        L0.weights[k] = weights[v];
        const int64_t start = at;
        // The block holds the global total, so every neighbour may be
        // written and only those inside the piece are kept.
        const int32_t *list = lists[v];
        int32_t *out = L0.adjacency;
        for (int32_t q = 0; q < lengths[v]; ++q) {
          const int32_t local = scratch[list[q]];
          out[at] = local - 1;
          at += local != 0;
        }
        L0.lengths[k] = int32_t(at - start);
      }
      L0.nnz = at;
      if (at < total) {
        void *nb = zlvsys_realloc(a, L0.adjacency, size_t(at > 0 ? at : 1) * sizeof(int32_t));
        if (nb != nullptr) L0.adjacency = static_cast<int32_t *>(nb);
      }
      int64_t off = 0;
      for (int32_t k = 0; k < size; ++k) {
        L0.lists[k] = L0.adjacency + off;
        off += L0.lengths[k];
      }
      detclock_charge(barinit_clock(env), uint64_t(total) + uint64_t(size));
    }
    // Runs after a failed allocation too, since the caller relies on scratch being zero.
    for (int32_t k = 0; k < size; ++k) scratch[piece[k]] = 0;
  }
  int64_t W = 0;
  if (st == 0)
    for (int32_t v = 0; v < size; ++v) W += L0.weights[v];
  while (st == 0 && lv[nlev - 1].n >= 50 && nlev < kMaxLevels) {
    st = coarsen(env, &lv[nlev - 1], &lv[nlev], scratch, seed);
    // Counted before the status is checked, so that the cleanup at the end also frees a partly
    // built level.
    ++nlev;
    if (st != 0) break;
    // Matching that removes no more than a tenth of the vertices ends the coarsening: 1000 to 920
    // stops, 1000 to 600 goes on. The last level is still used.
    if (0.9 * double(lv[nlev - 2].n) <= double(lv[nlev - 1].n)) break;
  }
  int32_t *buckets = nullptr, *work = nullptr, *bestlab = nullptr;
  if (st == 0) {
    buckets = alloc_n<int32_t>(a, 4 * W + 1);
    work = alloc_n<int32_t>(a, edvfm_work_size(size));
    bestlab = alloc_n<int32_t>(a, size);
    if (!buckets || !work || !bestlab) st = 1001;
  }
  if (st == 0) {
    // Two sets of 2 * W list heads, indexed by gain + W. edvfm_refine empties the heads it filled
    // before it returns, so this one fill serves all later passes.
    for (int64_t k = 0; k < 4 * W; ++k) buckets[k] = -1;
    const int32_t top = nlev - 1;
    for (int32_t v = 0; v < lv[top].n; ++v) labels[v] = 2;
    int64_t parts[3];
    double cost = 0.0;
    edsep_separator(env, lv, W, 0, top, labels, parts, buckets, work, scratch, &cost, seed);
    int32_t cycles = cycles_for(parts, W, L0.nnz);
    if (cycles >= 1 && nlev > 1) {
      std::memcpy(bestlab, labels, size_t(size) * sizeof(int32_t));
      double best = cost;
      const int32_t high = std::min(5, nlev - 1);
      // Each cycle starts from the labels of the previous one, not from the best. An improvement
      // recomputes the limit, which can end the loop early: a new count of 2 found at c = 2 stops
      // it.
      for (int32_t c = 0; c < cycles; ++c) {
        // Project the labels up to the restart level.
        for (int32_t d = 1; d <= high; ++d) {
          const CoarseLevel &F = lv[d - 1];
          for (int32_t v = 0; v < F.n; ++v) scratch[v] = labels[v];
          for (int32_t v = 0; v < lv[d].n; ++v) labels[v] = -1;
          for (int32_t v = 0; v < F.n; ++v) {
            const int32_t cv = F.map[v];
            // Separator wins: members labelled 0 and 2 give 2 in either order. Matched vertices
            // are neighbours, so a valid separator never leaves a pair labelled 0 and 1.
            if (labels[cv] != 2) labels[cv] = scratch[v];
          }
          for (int32_t v = 0; v < F.n; ++v) scratch[v] = 0;
        }
        edsep_separator(env, lv, W, 0, high, labels, parts, buckets, work, scratch, &cost, seed);
        if (cost < best) {
          best = cost;
          std::memcpy(bestlab, labels, size_t(size) * sizeof(int32_t));
          cycles = cycles_for(parts, W, L0.nnz);
        }
      }
      // The last cycle may have been worse than an earlier one.
      std::memcpy(labels, bestlab, size_t(size) * sizeof(int32_t));
    }
  }
  zlvsys_free(a, &buckets);
  zlvsys_free(a, &work);
  zlvsys_free(a, &bestlab);
  for (int32_t k = 0; k < nlev; ++k) free_level(a, &lv[k]);
  return st;
}
