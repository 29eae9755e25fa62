// Ordered partitions with equitable refinement and the automorphism search
// by individualisation and refinement.
//
// The refinement finishes the cells a splitter touched in position order,
// so the sequence of cell splits depends only on the cell structure, not
// on vertex numbers. A branch off the first path is compared with the
// first path level by level through a signature of that sequence; a leaf
// gives the candidate permutation (first-leaf vertex at a position to the
// vertex now there), which is checked on the vertices it moves before it
// is recorded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kNoLimit = 9223372036800000000LL;

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(T)));
}

inline uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

// Released records are reused first; the pool's untouched tail is handed
// out in order, so a refinement that ends early never walks the whole pool.
SymmCell *cell_new(SymmetrySearch *s) {
  SymmCell *c = s->freelist;
  if (c != nullptr) s->freelist = c->next;
  else c = &s->pool[s->pool_used++];
  c->next = nullptr;
  c->count = 0;
  ++s->ncells;
  return c;
}

void cell_release(SymmetrySearch *s, SymmCell *c) {
  c->next = s->freelist;
  c->count = 0;
  c->size = 0;
  s->freelist = c;
  --s->ncells;
}

void push(SymmetrySearch *s, int64_t start) {
  if (s->qcount >= s->n) return;  // cannot happen: at most one entry per cell
  s->qitems[s->qcount++] = start;
  s->inqueue[start] = 1;
}

// Swaps the vertices at positions p and q; after the first leaf both
// positions are marked as touched for the candidate permutation.
void swap_pos(SymmetrySearch *s, int64_t p, int64_t q) {
  if (p == q) return;
  const int64_t a = s->order[p], b = s->order[q];
  s->order[p] = b;
  s->order[q] = a;
  s->pos[a] = q;
  s->pos[b] = p;
  if (s->gencount > 0) {
    for (int64_t t : {p, q})
      if (s->counter[t] == 0) {
        s->counter[t] = 1;
        s->touched_cells[s->touched_len++] = t;
      }
  }
}

}  // namespace

namespace {

void log_split(SymmetrySearch *s, int64_t start, int64_t size) {
  s->sig = mix(mix(s->sig, uint64_t(start)), uint64_t(size));
  if (s->level < 0) return;
  ++s->log_top;
  s->log_start[s->log_top] = start;
  s->log_size[s->log_top] = size;
}

// Moves vertex u out of cell X into its fragment F, which grows downwards
// from the end of X's block.
void move_into_fragment(SymmetrySearch *s, int64_t u, SymmCell *X, SymmCell *F) {
  const int64_t q = F->start - 1;
  swap_pos(s, s->pos[u], q);
  F->start = q;
  ++F->size;
  --X->size;
  s->cellof[q] = F;
}

void split_by_vertex(SymmetrySearch *s, int64_t p, uint64_t *work) {
  const int64_t v = s->order[p];
  const SymmetryGraph *g = s->graph;
  std::vector<SymmCell *> &touched = s->tlist;
  touched.clear();
  for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e) {
    const int64_t u = g->adj[e];
    SymmCell *K = s->cellof[s->pos[u]];
    ++*work;
    if (K->count != 0 || (K->next == nullptr && K->size <= 1)) continue;  // in a fragment, or a singleton
    SymmCell *N = K->next;
    if (N == nullptr) {
      N = cell_new(s);
      N->start = K->start + K->size;
      N->size = 0;
      N->count = 1;
      K->next = N;
      touched.push_back(K);
    }
    move_into_fragment(s, u, K, N);
  }
  std::sort(touched.begin(), touched.end(), [](const SymmCell *a, const SymmCell *b) { return a->start < b->start; });
  bool pushed = false;
  for (SymmCell *K : touched) {
    SymmCell *N = K->next;
    K->next = nullptr;
    N->count = 0;
    if (K->size == 0) {
      // Every vertex moved: the fragment is the whole cell again.
      const int64_t start = N->start;
      for (int64_t t = start; t < start + N->size; ++t) s->cellof[t] = N;
      cell_release(s, K);
      continue;
    }
    log_split(s, K->start, K->size + N->size);
    if (K->size >= N->size || s->inqueue[K->start]) push(s, N->start);
    else push(s, K->start);
    pushed = true;
  }
  if (!pushed) ++s->qnonsplit;
}

void split_by_cell(SymmetrySearch *s, int64_t start, int64_t size, uint64_t *work) {
  const SymmetryGraph *g = s->graph;
  int64_t *copy = s->splitter_copy;
  for (int64_t k = 0; k < size; ++k) copy[k] = s->order[start + k];
  std::vector<SymmCell *> &touched = s->tlist;
  touched.clear();
  for (int64_t k = 0; k < size; ++k) {
    const int64_t w = copy[k];
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) {
      const int64_t u = g->adj[e];
      SymmCell *X = s->cellof[s->pos[u]];
      ++*work;
      if (X->count == 0 && X->next == nullptr) {
        if (X->size <= 1) continue;
        touched.push_back(X);
      }
      // X is the base cell (count 0) or a fragment (count c): u goes to
      // the fragment of count X->count + 1 just past X's block.
      SymmCell *F = X->next;
      if (F == nullptr || F->count != X->count + 1) {
        SymmCell *nf = cell_new(s);
        nf->start = X->start + X->size;
        nf->size = 0;
        nf->count = X->count + 1;
        nf->next = F;
        X->next = nf;
        F = nf;
      }
      move_into_fragment(s, u, X, F);
    }
  }
  std::sort(touched.begin(), touched.end(), [](const SymmCell *a, const SymmCell *b) { return a->start < b->start; });
  bool pushed = false;
  std::vector<SymmCell *> &chain = s->chain;
  for (SymmCell *K : touched) {
    chain.clear();
    int64_t total = 0;
    for (SymmCell *c = K; c != nullptr; c = c->next) {
      chain.push_back(c);
      total += c->size;
    }
    const int64_t block = K->start;
    // Empty records go; the first non-empty part keeps the block's start.
    std::vector<SymmCell *> &live = s->live;
    live.clear();
    for (SymmCell *c : chain) {
      c->next = nullptr;
      c->count = 0;
      if (c->size > 0) live.push_back(c);
      else if (c != K) cell_release(s, c);
    }
    if (K->size == 0) {
      cell_release(s, K);
      for (int64_t t = live[0]->start; t < live[0]->start + live[0]->size; ++t) s->cellof[t] = live[0];
    }
    if (live.size() <= 1) continue;
    log_split(s, block, total);
    for (SymmCell *c : live) s->sig = mix(s->sig, uint64_t(c->size));
    if (s->inqueue[block]) {
      for (size_t t = 1; t < live.size(); ++t) push(s, live[t]->start);
    } else {
      size_t big = 0;
      for (size_t t = 1; t < live.size(); ++t)
        if (live[t]->size > live[big]->size) big = t;
      for (size_t t = 0; t < live.size(); ++t)
        if (t != big) push(s, live[t]->start);
    }
    pushed = true;
  }
  if (!pushed) ++s->qnonsplit;
}

}  // namespace

int mipautom_refine(SymmetrySearch *s, int64_t limit, DetClock *clock) {
  uint64_t work = 0;
  int rc = 0;
  while (s->qhead < s->qcount) {
    const int64_t start = s->qitems[s->qhead++];
    s->inqueue[start] = 0;
    SymmCell *c = s->cellof[start];
    ++work;
    if (c->size == 1) split_by_vertex(s, start, &work);
    else split_by_cell(s, c->start, c->size, &work);
    if (s->ncells > limit) {
      rc = -1;
      break;
    }
  }
  detclock_charge(clock, work);
  return rc;
}

int mipautom_individualize(SymmetrySearch *s, int64_t v, DetClock *clock) {
  SymmCell *K = s->cellof[s->pos[v]];
  if (K->size >= 2) {
    log_split(s, K->start, K->size);
    const int64_t last = K->start + K->size - 1;
    swap_pos(s, s->pos[v], last);
    SymmCell *one = cell_new(s);
    one->start = last;
    one->size = 1;
    --K->size;
    s->cellof[last] = one;
    push(s, last);
  }
  s->sig = mix(s->sig, uint64_t(s->pos[v]) + 7);
  return mipautom_refine(s, kNoLimit, clock);
}

namespace {

struct SavedState {
  int64_t qpos;
  int64_t logtop;
  uint64_t sig;
};

SavedState save_state(const SymmetrySearch *s) { return {s->qcount, s->log_top, s->sig}; }

void restore_state(SymmetrySearch *s, const SavedState &st, DetClock *clock) {
  uint64_t work = 0;
  for (int64_t k = s->qhead; k < s->qcount; ++k) s->inqueue[s->qitems[k]] = 0;
  s->qhead = s->qcount = st.qpos;
  for (int64_t k = st.logtop + 1; k <= s->log_top; ++k) {
    const int64_t start = s->log_start[k], former = s->log_size[k];
    SymmCell *c = s->cellof[start];
    ++work;
    if (c->start != start || c->size >= former) continue;
    int64_t p = start + c->size;
    const int64_t end = start + former;
    while (p < end) {
      SymmCell *d = s->cellof[p];
      const int64_t dend = d->start + d->size;
      for (int64_t t = p; t < dend; ++t) s->cellof[t] = c;
      work += uint64_t(dend - p);
      p = dend;
      cell_release(s, d);
    }
    c->size = former;
  }
  s->log_top = st.logtop;
  s->sig = st.sig;
  detclock_charge(clock, work);
}

}  // namespace

void mipautom_undo_level(SymmetrySearch *s, DetClock *clock) {
  if (s->level < 0 || s->levels[s->level] == nullptr) return;
  const SymmLevel *r = s->levels[s->level];
  restore_state(s, {r->queue_pos, r->log_top, r->signature_before}, clock);
}

int64_t mipautom_orbit_find(SymmetrySearch *s, int64_t v, DetClock *clock) {
  int64_t r = v;
  uint64_t work = 0;
  while (s->orbit_parent[r] != r) {
    r = s->orbit_parent[r];
    ++work;
  }
  while (s->orbit_parent[v] != r) {
    const int64_t nx = s->orbit_parent[v];
    s->orbit_parent[v] = r;
    v = nx;
  }
  detclock_charge(clock, work + 1);
  return r;
}

namespace {

// The arrays of the search proper: levels, split log, first leaf, orbits,
// base and cycles. A folding workspace (mode 0) only refines the initial
// partition and gets them when a search is asked of it.
bool alloc_search_arrays(SymmetrySearch *s) {
  if (s->levels != nullptr) return true;
  Allocator *a = s->env->allocator;
  const int64_t n = s->n;
  s->levels = alloc_n<SymmLevel *>(a, n + 1);
  s->log_start = alloc_n<int64_t>(a, n + 1);
  s->log_size = alloc_n<int64_t>(a, n + 1);
  s->touched_cells = alloc_n<int64_t>(a, n);
  s->leaf_order = alloc_n<int64_t>(a, n);
  s->leaf_pos = alloc_n<int64_t>(a, n);
  s->counter = alloc_n<int32_t>(a, n);
  s->orbit_parent = alloc_n<int64_t>(a, n);
  s->orbit_size = alloc_n<int32_t>(a, n);
  s->base = alloc_n<int64_t>(a, n + 1);
  s->base_orbit = alloc_n<int32_t>(a, n + 1);
  s->cycles = alloc_n<int64_t>(a, 2 * n + 2);
  s->perm = alloc_n<int64_t>(a, n);
  if (s->mode == 3) s->orbit_map = alloc_n<int32_t>(a, int64_t(s->ncolvert) + s->nrowvert);
  if (!s->levels || !s->log_start || !s->log_size || !s->touched_cells || !s->leaf_order || !s->leaf_pos ||
      !s->counter || !s->orbit_parent || !s->orbit_size || !s->base || !s->base_orbit || !s->cycles || !s->perm ||
      (s->mode == 3 && !s->orbit_map))
    return false;
  for (int64_t v = 0; v < n; ++v) s->perm[v] = v;
  return true;
}

}  // namespace

SymmetrySearch *mipautom_search_new(ZLVENV *env, SymmetryGraph *g, int32_t nrows, const char *types, int32_t mode) {
  Allocator *a = env->allocator;
  auto *s = new (std::nothrow) SymmetrySearch();
  if (s == nullptr) return nullptr;
  const int64_t n = g->nvert;
  s->env = env;
  s->n = n;
  s->graph = g;
  s->nisolated = g->nisolated;
  s->ncolvert = g->ncolvert > 0 ? g->ncolvert : int32_t(n);
  s->nrowvert = g->nrowvert;
  s->nrows = nrows;
  s->types = types;
  s->mode = mode;
  s->mark_level = -1;
  s->fp_level = n;
  s->level = -1;
  // The partition and its refinement.
  s->order = alloc_n<int64_t>(a, n);
  s->pos = alloc_n<int64_t>(a, n);
  s->cellof = alloc_n<SymmCell *>(a, n);
  s->pool_size = n + 1 + (g->adjstart != nullptr ? g->adjstart[n] : 0);
  // Not cleared: a record is filled when it is taken.
  s->pool = static_cast<SymmCell *>(zlvsys_malloc(a, size_t(s->pool_size) * sizeof(SymmCell)));
  s->qitems = alloc_n<int64_t>(a, n);
  s->inqueue = alloc_n<int32_t>(a, n);
  s->splitter_copy = alloc_n<int64_t>(a, n);
  if (!s->order || !s->pos || !s->cellof || !s->pool || !s->qitems || !s->inqueue || !s->splitter_copy ||
      (mode != 0 && !alloc_search_arrays(s))) {
    mipautom_search_free(env, &s);
    return nullptr;
  }
  s->sel_mode = mode == 3 ? 4 : mode;
  return s;
}

void mipautom_search_free(ZLVENV *env, SymmetrySearch **sp) {
  if (sp == nullptr || *sp == nullptr) return;
  Allocator *a = env->allocator;
  SymmetrySearch *s = *sp;
  if (s->levels != nullptr)
    for (int64_t k = 0; k <= s->n; ++k)
      if (s->levels[k] != nullptr) {
        zlvsys_free(a, &s->levels[k]->cand);
        zlvsys_free(a, &s->levels[k]);
      }
  zlvsys_free(a, &s->levels);
  zlvsys_free(a, &s->order);
  zlvsys_free(a, &s->pos);
  zlvsys_free(a, &s->cellof);
  zlvsys_free(a, &s->pool);
  zlvsys_free(a, &s->qitems);
  zlvsys_free(a, &s->inqueue);
  zlvsys_free(a, &s->log_start);
  zlvsys_free(a, &s->log_size);
  zlvsys_free(a, &s->touched_cells);
  zlvsys_free(a, &s->splitter_copy);
  zlvsys_free(a, &s->leaf_order);
  zlvsys_free(a, &s->leaf_pos);
  zlvsys_free(a, &s->counter);
  zlvsys_free(a, &s->orbit_parent);
  zlvsys_free(a, &s->orbit_size);
  zlvsys_free(a, &s->base);
  zlvsys_free(a, &s->base_orbit);
  zlvsys_free(a, &s->cycles);
  zlvsys_free(a, &s->perm);
  zlvsys_free(a, &s->orbit_map);
  delete s;
  *sp = nullptr;
}

int mipautom_initial_partition(SymmetrySearch *s, const int64_t *colours, int64_t limit, DetClock *clock) {
  const int64_t n = s->n;
  const SymmetryGraph *g = s->graph;
  uint64_t work = uint64_t(n) * 3;
  s->freelist = nullptr;
  s->pool_used = 0;
  s->ncells = 0;
  s->log_top = -1;
  s->level = -1;
  s->gencount = 0;
  s->sig = 0;
  s->qhead = s->qcount = 0;
  s->qnonsplit = 0;
  s->touched_len = 0;
  if (n == 0) return 0;
  // Cells in increasing colour order, vertices in increasing index order.
  int64_t cmax = 0;
  for (int64_t v = 0; v < n; ++v) cmax = std::max(cmax, colours[v]);
  std::vector<int64_t> cnt(size_t(cmax) + 2, 0);
  for (int64_t v = 0; v < n; ++v) ++cnt[size_t(colours[v]) + 1];
  for (int64_t c = 0; c <= cmax; ++c) cnt[size_t(c) + 1] += cnt[size_t(c)];
  std::vector<int64_t> fill(cnt.begin(), cnt.end() - 1);
  for (int64_t v = 0; v < n; ++v) {
    const int64_t p = fill[size_t(colours[v])]++;
    s->order[p] = v;
    s->pos[v] = p;
  }
  for (int64_t c = 0; c <= cmax; ++c) {
    const int64_t b = cnt[size_t(c)], e = cnt[size_t(c) + 1];
    if (e <= b) continue;
    SymmCell *cell = cell_new(s);
    cell->start = b;
    cell->size = e - b;
    for (int64_t p = b; p < e; ++p) s->cellof[p] = cell;
    push(s, b);
    if (s->ncells > limit) {
      detclock_charge(clock, work);
      return -1;
    }
  }
  // Degree split of every cell.
  std::vector<std::pair<int64_t, int64_t>> byd;
  const int64_t queued = s->qcount;
  for (int64_t k = 0; k < queued; ++k) {
    SymmCell *cell = s->cellof[s->qitems[k]];
    if (cell->size < 2) continue;
    const int64_t b = cell->start, e = b + cell->size;
    byd.clear();
    bool same = true;
    const int64_t d0 = g->adjstart[s->order[b] + 1] - g->adjstart[s->order[b]];
    for (int64_t p = b; p < e; ++p) {
      const int64_t v = s->order[p];
      const int64_t d = g->adjstart[v + 1] - g->adjstart[v];
      same = same && d == d0;
      byd.emplace_back(d, v);
    }
    work += uint64_t(e - b);
    if (same) continue;
    std::stable_sort(byd.begin(), byd.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    for (int64_t p = b; p < e; ++p) {
      s->order[p] = byd[size_t(p - b)].second;
      s->pos[s->order[p]] = p;
    }
    // The group at the start keeps the record; the others get new ones,
    // pushed from the highest degree down.
    std::vector<std::pair<int64_t, int64_t>> groups;
    int64_t rs = b;
    for (int64_t p = b + 1; p <= e; ++p)
      if (p == e || byd[size_t(p - b)].first != byd[size_t(rs - b)].first) {
        groups.emplace_back(rs, p - rs);
        rs = p;
      }
    cell->size = groups[0].second;
    for (size_t t = groups.size(); t-- > 1;) {
      SymmCell *nc = cell_new(s);
      nc->start = groups[t].first;
      nc->size = groups[t].second;
      for (int64_t p = nc->start; p < nc->start + nc->size; ++p) s->cellof[p] = nc;
      push(s, nc->start);
    }
    s->sig = mix(s->sig, uint64_t(groups.size()));
  }
  detclock_charge(clock, work);
  if (s->ncells > limit) return -1;
  return mipautom_refine(s, limit, clock);
}

// ---- The search ---------------------------------------------------------------

namespace {

SymmLevel *get_level(SymmetrySearch *s, int64_t L) {
  if (L < 0 || L > s->n) return nullptr;
  if (s->levels[L] == nullptr)
    s->levels[L] = static_cast<SymmLevel *>(zlvsys_calloc(s->env->allocator, 1, sizeof(SymmLevel)));
  return s->levels[L];
}

bool continuous_column(const SymmetrySearch *s, int64_t v) {
  if (v >= s->ncolvert) return false;
  const char t = s->types != nullptr ? s->types[v] : 'C';
  return (t & ~0x10) == 'C';
}

int64_t choose_target(SymmetrySearch *s, DetClock *clock) {
  uint64_t work = 0;
  for (;;) {
    for (int64_t v = s->sel_resume; v < s->sel_end; ++v) {
      ++work;
      if ((s->sel_mode == 1 || s->sel_mode == 4) && (v >= s->ncolvert || continuous_column(s, v))) continue;
      if (s->cellof[s->pos[v]]->size >= 2) {
        s->sel_resume = v;
        detclock_charge(clock, work);
        return s->cellof[s->pos[v]]->start;
      }
    }
    if (s->sel_mode == 4) {
      s->sel_mode = 5;
      s->sel_end = s->ncolvert;
      s->sel_resume = 0;
      continue;
    }
    s->sel_end = -1;
    detclock_charge(clock, work);
    return s->n;
  }
}

int64_t smallest_in_cell(const SymmetrySearch *s, int64_t start) {
  const SymmCell *c = s->cellof[start];
  int64_t best = s->order[c->start];
  for (int64_t p = c->start + 1; p < c->start + c->size; ++p) best = std::min(best, s->order[p]);
  return best;
}

// Opens level R of the first path at the current partition: the state
// before it, the target cell and its smallest element. False when the
// partition is discrete (no target left).
bool open_first_path_level(SymmetrySearch *s, SymmLevel *R, int32_t extension, DetClock *clock) {
  R->queue_pos = s->qcount;
  R->log_top = s->log_top;
  R->signature_before = s->sig;
  const int64_t t = choose_target(s, clock);
  R->target = t;
  if (t >= s->n) return false;
  R->first = smallest_in_cell(s, t);
  R->cand_cap = s->cellof[t]->size;
  R->extension = extension;
  return true;
}

// Individualizes the first element of level R (index L) and records the
// state after it.
void descend_first_path(SymmetrySearch *s, SymmLevel *R, int64_t L, DetClock *clock) {
  s->level = L;
  mipautom_individualize(s, R->first, clock);
  R->signature_after = s->sig;
  R->ncells_after = s->ncells;
}

bool kept_vertex(const SymmetrySearch *s, int64_t v) {
  if (s->mode == 1) return v < s->ncolvert;
  return v < int64_t(s->ncolvert) + s->nrowvert;
}

void orbit_merge(SymmetrySearch *s, int64_t count, const int64_t *cyc, DetClock *clock) {
  int64_t k = 0;
  while (k < count) {
    const int64_t first = cyc[k];
    int64_t r0 = mipautom_orbit_find(s, first, clock);
    ++k;
    while (k < count && cyc[k] != first) {
      const int64_t r = mipautom_orbit_find(s, cyc[k], clock);
      if (r != r0) {
        const int64_t lo = std::min(r, r0), hi = std::max(r, r0);
        s->orbit_parent[hi] = lo;
        s->orbit_size[lo] += s->orbit_size[hi];
        if (r < s->ncolvert) ++s->col_merges;
        else ++s->row_merges;
        r0 = lo;
      }
      ++k;
    }
    ++k;  // the closing repeat
  }
}

// The candidate permutation of the discrete partition: checked on the
// vertices it moves, then its kept cycles merge orbits and its column
// cycles go to the generator list. *gen is set when one was recorded.
int leaf_check(SymmetrySearch *s, int *gen, DetClock *clock) {
  *gen = 0;
  SymmetryGraph *g = s->graph;
  ZLVENV *env = s->env;
  if (g->checkperm == nullptr) {
    g->checkperm = static_cast<int64_t *>(
        zlvsys_calloc(env->allocator, size_t(g->nvert) * (sizeof(int64_t) + sizeof(int32_t)) + 16, 1));
    if (g->checkperm == nullptr) return 1001;
    g->checkmark = reinterpret_cast<int32_t *>(g->checkperm + g->nvert);
    for (int64_t v = 0; v < g->nvert; ++v) g->checkperm[v] = v;
  }
  int32_t *mark = g->checkmark;
  uint64_t work = 0;
  const int64_t T = s->touched_len;
  for (int64_t k = 0; k < T; ++k) {
    const int64_t p = s->touched_cells[k];
    s->perm[s->leaf_order[p]] = s->order[p];
  }
  bool ok = true;
  bool moved = false;
  for (int64_t k = 0; k < T && ok; ++k) {
    const int64_t v = s->leaf_order[s->touched_cells[k]];
    const int64_t w = s->perm[v];
    if (v == w) continue;
    moved = true;
    const int64_t dv = g->adjstart[v + 1] - g->adjstart[v], dw = g->adjstart[w + 1] - g->adjstart[w];
    if (g->colour[v] != g->colour[w] || dv != dw) {
      ok = false;
      break;
    }
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) mark[g->adj[e]] = 1;
    for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e)
      if (mark[s->perm[g->adj[e]]] == 0) ok = false;
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) mark[g->adj[e]] = 0;
    work += uint64_t(3 * dv);
  }
  int rc = 0;
  if (ok && moved) {
    // Kept cycles into the cycle buffer.
    int64_t cnt = 0;
    for (int64_t k = 0; k < T; ++k) {
      const int64_t v = s->leaf_order[s->touched_cells[k]];
      if (s->perm[v] == v || mark[v] != 0) continue;
      const bool keep = kept_vertex(s, v);
      int64_t u = v;
      do {
        mark[u] = 1;
        if (keep) s->cycles[cnt++] = u;
        u = s->perm[u];
      } while (u != v);
      if (keep) s->cycles[cnt++] = v;
    }
    for (int64_t k = 0; k < T; ++k) mark[s->leaf_order[s->touched_cells[k]]] = 0;
    for (int64_t k = 0; k < T; ++k) mark[s->order[s->touched_cells[k]]] = 0;
    if (cnt > 0 && s->fulllist != nullptr) {
      // Every moved vertex, for callers that check the whole permutation.
      std::vector<int64_t> all;
      for (int64_t k = 0; k < T; ++k) {
        const int64_t v = s->leaf_order[s->touched_cells[k]];
        if (s->perm[v] == v || mark[v] != 0) continue;
        int64_t u = v;
        do {
          mark[u] = 1;
          all.push_back(u);
          u = s->perm[u];
        } while (u != v);
        all.push_back(v);
      }
      for (int64_t k = 0; k < T; ++k) mark[s->leaf_order[s->touched_cells[k]]] = 0;
      rc = mipautom_genlist_add(env, s->fulllist, int64_t(all.size()), all.data());
    }
    if (cnt > 0) {
      orbit_merge(s, cnt, s->cycles, clock);
      if (s->genlist != nullptr) {
        // Only the column cycles are handed over.
        std::vector<int64_t> cols;
        for (int64_t k = 0; k < cnt;) {
          const int64_t f = s->cycles[k];
          int64_t e = k + 1;
          while (s->cycles[e] != f) ++e;
          if (f < s->ncolvert) cols.insert(cols.end(), s->cycles + k, s->cycles + e + 1);
          k = e + 1;
        }
        if (!cols.empty()) rc = mipautom_genlist_add(env, s->genlist, int64_t(cols.size()), cols.data());
      }
      ++s->gencount;
      *gen = 1;
    }
    work += uint64_t(cnt);
  }
  for (int64_t k = 0; k < T; ++k) {
    const int64_t v = s->leaf_order[s->touched_cells[k]];
    s->perm[v] = v;
  }
  detclock_charge(clock, work + uint64_t(T) * 2);
  return rc;
}

// Puts the first leaf's vertices back at the touched positions. Valid only
// while the partition is one the first path passed through.
void restore_leaf_order(SymmetrySearch *s) {
  for (int64_t k = 0; k < s->touched_len; ++k) {
    const int64_t p = s->touched_cells[k];
    s->order[p] = s->leaf_order[p];
    s->pos[s->order[p]] = p;
    s->counter[p] = 0;
  }
  s->touched_len = 0;
}

struct Frame {
  int64_t level;
  SavedState pre;
  std::vector<int64_t> cands;
  size_t cursor;
};

// Every 10th node: the termination test, and the progress line when the
// display is on (every 5 seconds of the search).
constexpr int kAllowanceSpent = -2;

int poll(ZLVENV *env, SymmetrySearch *s) {
  ++s->nodes;
  // Branches that match the first path level by level without ever giving
  // an automorphism can multiply; past the allowance the search keeps what
  // it found (fewer generators, never a wrong one).
  if (s->node_cap > 0 && s->nodes > s->node_cap) return kAllowanceSpent;
  if (s->nodes % 10 != 0) return 0;
  const int st = callback_check_termination(env);
  if (st != 0) return st;
  if (s->verbose && s->timer_on && zeit_elapsed(env, &s->timer) >= s->next_report) {
    zeit_print_elapsed(env, env_results_channel(env), "Elapsed time for symmetry detection = ", &s->timer, -1, nullptr);
    ++s->progress_lines;
    s->next_report += 5.0;
  }
  return 0;
}

bool cell_matches(const SymmetrySearch *s, const SymmLevel *R) {
  const SymmCell *c = s->cellof[R->target];
  return c->start == R->target && c->size == R->cand_cap;
}

// Looks below level Lb, with c in place of the first path's vertex, for a
// leaf equivalent to the first leaf. *found when a generator was recorded.
int explore(ZLVENV *env, SymmetrySearch *s, int64_t Lb, int64_t c, int *found, DetClock *clock) {
  *found = 0;
  std::vector<Frame> frames;
  frames.push_back({Lb, save_state(s), {c}, 0});
  int st = 0;
  while (!frames.empty() && st == 0) {
    Frame &f = frames.back();
    if (f.cursor >= f.cands.size()) {
      frames.pop_back();
      if (frames.empty()) break;
      Frame &p = frames.back();
      restore_state(s, p.pre, clock);
      ++p.cursor;
      continue;
    }
    const int64_t v = f.cands[f.cursor];
    const SymmLevel *R = s->levels[f.level];
    s->level = f.level;
    mipautom_individualize(s, v, clock);
    if ((st = poll(env, s)) != 0) break;
    if (s->sig != R->signature_after || s->ncells != R->ncells_after) {
      restore_state(s, f.pre, clock);
      ++f.cursor;
      continue;
    }
    if (frames.size() == 1) {
      // The moves so far may already describe an automorphism: checked on
      // the vertices they move, it is recorded without descending.
      int gen = 0;
      st = leaf_check(s, &gen, clock);
      if (st != 0) break;
      if (gen) {
        *found = 1;
        break;
      }
    }
    const int64_t nl = f.level + 1;
    if (nl < s->int_levels) {
      const SymmLevel *Rn = s->levels[nl];
      if (!cell_matches(s, Rn)) {
        restore_state(s, f.pre, clock);
        ++f.cursor;
        continue;
      }
      Frame nf{nl, save_state(s), {}, 0};
      const SymmCell *cell = s->cellof[Rn->target];
      for (int64_t p = cell->start; p < cell->start + cell->size; ++p) nf.cands.push_back(s->order[p]);
      frames.push_back(std::move(nf));
      continue;
    }
    // Complete along the first path's extension, then compare the leaves.
    bool ok = true;
    for (int64_t l = s->int_levels; l < s->ext_levels && ok; ++l) {
      const SymmLevel *Re = s->levels[l];
      if (!cell_matches(s, Re)) {
        ok = false;
        break;
      }
      s->level = l;
      mipautom_individualize(s, smallest_in_cell(s, Re->target), clock);
      ok = s->sig == Re->signature_after && s->ncells == Re->ncells_after;
    }
    int gen = 0;
    if (ok && s->ncells == s->n) st = leaf_check(s, &gen, clock);
    if (st != 0) break;
    if (gen) {
      *found = 1;
      break;
    }
    restore_state(s, f.pre, clock);
    ++f.cursor;
  }
  if (!frames.empty()) restore_state(s, frames[0].pre, clock);
  restore_leaf_order(s);
  return st;
}

void save_orbit_map(SymmetrySearch *s, DetClock *clock) {
  const int64_t m = int64_t(s->ncolvert) + s->nrowvert;
  for (int64_t v = 0; v < m && v < s->n; ++v) s->orbit_map[v] = int32_t(mipautom_orbit_find(s, v, clock));
  s->orbit_map_saved = 1;
}

}  // namespace

// The work allowance of the level: past it the tick deadline may stop the
// search (level 5 never spends it).
static bool allowance_spent(const SymmetrySearch *s) {
  const int32_t lv = s->level_param;
  if (s->mode == 0) return true;
  if (lv >= 5) return false;
  const int64_t k = lv >= 0 && lv <= 2 ? lv : 3;
  const int64_t D = lv == 4 ? 4 : lv == 2 ? 256 : lv == 1 ? 4096 : 16;
  const int64_t A0 = (s->n - s->nisolated) * k + 10;
  return s->nodes > int64_t(s->gencount) * (s->ncolvert / D + 1) + A0;
}

int mipautom_search(ZLVENV *env, SymmetrySearch *s, int64_t budget) {
  DetClock *clock = detmt_env_clock(env);
  const int64_t n = s->n;
  int st = 0;
  s->node_cap = 100 * n + 100000;
  s->timer_on = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 0 ? 1 : 0;
  if (s->timer_on) {
    zeit_timer_start(env, &s->timer);
    s->next_report = 5.0;
  }
  // First path over the targets of the selection, the base levels.
  int64_t L = 0;
  for (;;) {
    SymmLevel *R = get_level(s, L);
    if (R == nullptr) return 1001;
    if (!open_first_path_level(s, R, 0, clock)) break;
    if (s->mode == 3 && s->mark_level < 0 && s->sel_mode != 4) s->mark_level = L;
    s->base[s->nbase++] = R->first;
    descend_first_path(s, R, L, clock);
    ++L;
    if ((st = poll(env, s)) != 0) return st == kAllowanceSpent ? 0 : st;
  }
  s->int_levels = L;
  if (s->mode == 1 || s->mode == 3) {
    // The rest of the first path is completed without branching.
    s->sel_mode = 0;
    s->sel_end = n;
    s->sel_resume = 0;
    for (;;) {
      SymmLevel *R = get_level(s, L);
      if (R == nullptr) return 1001;
      if (!open_first_path_level(s, R, 1, clock)) break;
      descend_first_path(s, R, L, clock);
      ++L;
    }
  }
  s->ext_levels = L;
  s->fp_level = L;
  // First leaf.
  std::memcpy(s->leaf_order, s->order, size_t(n) * sizeof(int64_t));
  std::memcpy(s->leaf_pos, s->pos, size_t(n) * sizeof(int64_t));
  s->gencount = 1;
  s->touched_len = 0;
  // The budget is a raw count of the deterministic clock.
  const uint64_t room = ~uint64_t(0) - clock->count;
  const uint64_t deadline =
      budget > 0 ? clock->count + (uint64_t(budget) > room / 2 ? room : 2 * uint64_t(budget)) : ~uint64_t(0);
  // Levels from the bottom up; on each only orbit roots are tried.
  for (int64_t Lb = s->int_levels - 1; Lb >= 0 && st == 0; --Lb) {
    SymmLevel *R = s->levels[Lb];
    s->level = Lb;
    s->fp_level = Lb;
    restore_state(s, {R->queue_pos, R->log_top, R->signature_before}, clock);
    const SymmCell *cell = s->cellof[R->target];
    std::vector<int64_t> cands;
    for (int64_t p = cell->start; p < cell->start + cell->size; ++p) cands.push_back(s->order[p]);
    for (int64_t c : cands) {
      if (c == R->first || mipautom_orbit_find(s, c, clock) != c) continue;
      if (mipautom_orbit_find(s, R->first, clock) == c) continue;
      if (budget > 0 && clock->count > deadline && allowance_spent(s)) break;
      int found = 0;
      st = explore(env, s, Lb, c, &found, clock);
      if (found) s->base_orbit[Lb] = s->orbit_size[mipautom_orbit_find(s, R->first, clock)];
      if (st != 0) break;
    }
    if (st == 0 && s->orbit_map != nullptr && !s->orbit_map_saved && Lb == s->mark_level) save_orbit_map(s, clock);
  }
  if (st == kAllowanceSpent) st = 0;
  if (st != 0) return st;
  if (s->orbit_map != nullptr && s->mark_level >= 0 && !s->orbit_map_saved) save_orbit_map(s, clock);
  return 0;
}

double mipautom_group_log10(const SymmetrySearch *s) {
  double S = 0;
  for (int64_t L = 0; L < s->nbase; ++L)
    if (s->base_orbit[L] > 0) S += std::log(double(s->base_orbit[L]));
  return S / 2.302585092994046;
}

int mipautom_report(ZLVENV *env, SymmetrySearch *s, const int64_t *colours, int64_t budget) {
  DetClock *clock = detmt_env_clock(env);
  if (!alloc_search_arrays(s)) return 1001;
  int st = mipautom_initial_partition(s, colours, kNoLimit, clock);
  if (st != 0) return st;
  for (int64_t v = 0; v < s->n; ++v) {
    s->orbit_parent[v] = v;
    s->orbit_size[v] = 1;
  }
  for (int64_t L = 0; L <= s->n; ++L) s->base_orbit[L] = 0;
  s->nbase = 0;
  s->sel_mode = s->mode == 3 ? 4 : s->mode;
  s->sel_resume = 0;
  s->sel_end = s->mode == 0 ? s->n : s->ncolvert;
  s->level = 0;
  s->fp_level = s->n;
  st = mipautom_search(env, s, budget);
  if (st != 0) return st;
  const double e = mipautom_group_log10(s);
  const int64_t g = int64_t(e);
  const double m = std::exp(2.302585092994046 * (e - double(g)));
  if ((g == 0 && m <= 1.0 + 1e-9) || !s->verbose) return 0;
  if (g >= 7) {
    message_printf(env, env_results_channel(env), "Found %fe+%d symmetric permutations.\n", m, int(g));
  } else {
    long long order = 1;
    for (int64_t L = 0; L < s->nbase; ++L)
      if (s->base_orbit[L] > 0) order *= s->base_orbit[L];
    message_printf(env, env_results_channel(env), "Found %lld symmetric permutations.\n", order);
  }
  return 0;
}

int mipautom_verify_full(ZLVENV *env, SymmetryGraph *g, int64_t *count, const int64_t *cyc) {
  if (g->checkperm == nullptr) {
    g->checkperm = static_cast<int64_t *>(
        zlvsys_calloc(env->allocator, size_t(g->nvert) * (sizeof(int64_t) + sizeof(int32_t)) + 16, 1));
    if (g->checkperm == nullptr) return 1001;
    g->checkmark = reinterpret_cast<int32_t *>(g->checkperm + g->nvert);
    for (int64_t v = 0; v < g->nvert; ++v) g->checkperm[v] = v;
  }
  int64_t *pm = g->checkperm;
  int32_t *mark = g->checkmark;
  const int64_t cnt = *count;
  bool ok = true;
  for (int64_t k = 0; k < cnt;) {
    const int64_t f = cyc[k];
    int64_t e = k;
    while (e + 1 < cnt && cyc[e + 1] != f) {
      if (cyc[e] < 0 || cyc[e] >= g->nvert) ok = false;
      else pm[cyc[e]] = cyc[e + 1];
      ++e;
    }
    if (f >= 0 && f < g->nvert && cyc[e] >= 0 && cyc[e] < g->nvert) pm[cyc[e]] = f;
    k = e + 2;
  }
  for (int64_t k = 0; k < cnt && ok; ++k) {
    const int64_t v = cyc[k];
    if (v < 0 || v >= g->nvert) {
      ok = false;
      break;
    }
    const int64_t w = pm[v];
    if (g->colour[v] != g->colour[w] ||
        g->adjstart[v + 1] - g->adjstart[v] != g->adjstart[w + 1] - g->adjstart[w]) {
      ok = false;
      break;
    }
    for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e) mark[pm[g->adj[e]]] = 1;
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) {
      if (mark[g->adj[e]] == 0) ok = false;
      mark[g->adj[e]] = 0;
    }
    for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e) mark[pm[g->adj[e]]] = 0;
  }
  for (int64_t k = 0; k < cnt; ++k)
    if (cyc[k] >= 0 && cyc[k] < g->nvert) pm[cyc[k]] = cyc[k];
  if (!ok) *count = 0;
  return 0;
}

int mipautom_genlist_init(ZLVENV *env, GeneratorList *list, int32_t ncolvert, int32_t nrowvert, int64_t capacity) {
  Allocator *a = env->allocator;
  list->ncols = ncolvert;
  list->nrowvert = nrowvert;
  zlvsys_free(a, &list->gens);
  zlvsys_free(a, &list->lengths);
  if (capacity > 2100000000) capacity = 2100000000;
  list->gens = alloc_n<int64_t *>(a, capacity);
  list->lengths = alloc_n<int64_t>(a, capacity);
  if (list->gens == nullptr || list->lengths == nullptr) {
    zlvsys_free(a, &list->gens);
    zlvsys_free(a, &list->lengths);
    list->capacity = 0;
    return 1001;
  }
  list->capacity = int32_t(capacity);
  return 0;
}

int mipautom_genlist_add(ZLVENV *env, GeneratorList *list, int64_t count, const int64_t *entries) {
  if (list->count >= list->capacity) return 0;  // every generator joins orbits: never reached
  auto *g = static_cast<int64_t *>(zlvsys_malloc(env->allocator, size_t(count > 0 ? count : 1) * sizeof(int64_t)));
  if (g == nullptr) return 1001;
  std::memcpy(g, entries, size_t(count) * sizeof(int64_t));
  list->gens[list->count] = g;
  list->lengths[list->count] = count;
  ++list->count;
  return 0;
}
