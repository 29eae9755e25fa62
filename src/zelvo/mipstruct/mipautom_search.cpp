// Ordered partitions with equitable refinement and the automorphism search
// by individualisation and refinement.
//
// The first path records its splitter sequence in the queue; after the
// first leaf every other branch replays that sequence in check mode, which
// compares each split with the positions the first leaf gives, so that a
// branch that cannot match the first path is cut at its first differing
// split. A branch that matches yields the candidate mapping (the first
// leaf's vertex at a position to the vertex now there).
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

// In replay mode only the count advances: the entries are the first path's.
void push(SymmetrySearch *s, int64_t start) {
  if (s->qmode == 1) {
    if (s->qcount < s->qreplay) ++s->qcount;
    return;
  }
  if (s->qcount >= s->n) return;  // cannot happen: at most one entry per cell
  s->qitems[s->qcount++] = start;
  s->inqueue[start] = 1;
}

void touch(SymmetrySearch *s, int64_t p) {
  const int64_t a = s->leaf_order[p];
  s->perm[a] = s->order[p];
  if (s->tmark[a] == 0) {
    s->tmark[a] = 1;
    s->touched[s->ntouched++] = a;
  }
}

// Swaps the vertices at positions p and q; once a first leaf exists the
// candidate mapping follows.
void swap_pos(SymmetrySearch *s, int64_t p, int64_t q) {
  if (p == q) return;
  const int64_t a = s->order[p], b = s->order[q];
  s->order[p] = b;
  s->order[q] = a;
  s->pos[a] = q;
  s->pos[b] = p;
  if (s->gencount > 0) {
    touch(s, p);
    touch(s, q);
  }
}

void log_split(SymmetrySearch *s, int64_t start, int64_t size) {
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

// In normal mode the queue entry just taken, when it names this splitter
// and the splitter pushed nothing, is complemented and counted.
void mark_non_splitting(SymmetrySearch *s, int64_t start, bool pushed) {
  if (s->qmode != 0 || pushed || s->qhead <= 0 || s->qitems[s->qhead - 1] != start) return;
  s->qitems[s->qhead - 1] = ~start;
  ++s->qnonsplit;
}

}  // namespace

bool mipautom_split_by_vertex(SymmetrySearch *s, int check, int64_t p, DetClock *clock) {
  uint64_t work = 0;
  bool pushed = false;
  const int64_t v = s->order[p];
  const SymmetryGraph *g = s->graph;
  std::vector<SymmCell *> &touched = s->tlist;
  touched.clear();
  for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e) {
    const int64_t u = g->adj[e];
    SymmCell *K = s->cellof[s->pos[u]];
    ++work;
    if (K->next == nullptr && K->size <= 1) {
      // A singleton is only marked, and only in check mode.
      if (check && K->count == 0 && K->size == 1) {
        K->count = 1;
        touched.push_back(K);
      }
      continue;
    }
    if (K->count != 0) continue;  // u is in a fragment already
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
  bool conflict = false;
  if (check) {
    // Every neighbour of the first leaf's vertex at p must sit at a
    // position the splitter reached.
    const int64_t x = s->leaf_order[p];
    for (int64_t e = g->adjstart[x]; e < g->adjstart[x + 1]; ++e) {
      ++work;
      if (s->cellof[s->leaf_pos[g->adj[e]]]->count == 0) {
        conflict = true;
        break;
      }
    }
  }
  for (SymmCell *K : touched) {
    SymmCell *N = K->next;
    K->next = nullptr;
    K->count = 0;
    if (N == nullptr) continue;
    N->count = 0;
    if (K->size == 0) {
      // Every vertex moved: the fragment is the whole cell again.
      const int64_t start = N->start;
      for (int64_t t = start; t < start + N->size; ++t) s->cellof[t] = N;
      cell_release(s, K);
      continue;
    }
    log_split(s, K->start, K->size + N->size);
    if (s->qmode == 1 || K->size >= N->size || s->inqueue[K->start]) push(s, N->start);
    else push(s, K->start);
    pushed = true;
  }
  mark_non_splitting(s, p, pushed);
  detclock_charge(clock, work);
  return conflict;
}

bool mipautom_split_by_cell(SymmetrySearch *s, int check, int64_t size, int64_t start, DetClock *clock) {
  uint64_t work = 0;
  bool pushed = false;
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
      ++work;
      if (X->next == nullptr && X->size == 1 && X->count <= 0) {
        // A singleton cell (not a fragment) counts its neighbours in the
        // splitter as a negative count, in check mode only.
        if (!check) continue;
        if (X->count == 0) touched.push_back(X);
        --X->count;
        continue;
      }
      if (X->count == 0 && X->next == nullptr) touched.push_back(X);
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
  bool conflict = false;
  if (check) {
    // The first leaf's neighbours of the splitter's positions, counted per
    // position, may not exceed the count of the cell now there.
    for (int64_t k = 0; k < size && !conflict; ++k) {
      const int64_t x = s->leaf_order[start + k];
      for (int64_t e = g->adjstart[x]; e < g->adjstart[x + 1]; ++e) {
        const int64_t q = s->leaf_pos[g->adj[e]];
        ++work;
        const int32_t c = s->cellof[q]->count;
        if (++s->counter[q] > (c < 0 ? -c : c)) {
          s->counter[q] = 0;
          conflict = true;
          break;
        }
      }
    }
  }
  std::vector<SymmCell *> &chain = s->chain;
  for (SymmCell *K : touched) {
    chain.clear();
    int64_t total = 0;
    for (SymmCell *c = K; c != nullptr; c = c->next) {
      chain.push_back(c);
      total += c->size;
    }
    const int64_t block = K->start;
    if (check)
      for (int64_t t = block; t < block + total; ++t) s->counter[t] = 0;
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
    if (s->qmode == 1 || s->inqueue[block]) {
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
  mark_non_splitting(s, start, pushed);
  detclock_charge(clock, work);
  return conflict;
}

int mipautom_refine(SymmetrySearch *s, int check, int64_t limit, DetClock *clock) {
  uint64_t work = 0;
  int rc = 0;
  while (s->qhead < s->qcount) {
    const int64_t k = s->qhead++;
    int64_t start = s->qitems[k];
    ++work;
    if (s->qmode == 0) {
      s->inqueue[start] = 0;
    } else if (start < 0) {
      // A splitter that split nothing on the first path.
      if (double(s->qnonsplit) > 0.3 * double(s->qreplay)) continue;
      start = ~start;
    }
    SymmCell *c = s->cellof[start];
    const bool conflict = c->size == 1 ? mipautom_split_by_vertex(s, check, start, clock)
                                       : mipautom_split_by_cell(s, check, c->size, c->start, clock);
    if (conflict) {
      rc = 1;
      break;
    }
    if (s->qmode == 1 || s->qcount < s->qreplay) {
      if (s->ncells > limit) {
        rc = -1;
        break;
      }
    } else {
      break;
    }
  }
  detclock_charge(clock, work);
  return rc;
}

int mipautom_individualize(SymmetrySearch *s, int64_t v, int check, DetClock *clock) {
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
  return mipautom_refine(s, check, kNoLimit, clock) == 1 ? 1 : 0;
}

void mipautom_undo_level(SymmetrySearch *s, DetClock *clock) {
  if (s->level < 0 || s->levels == nullptr || s->levels[s->level] == nullptr) return;
  const SymmLevel *r = s->levels[s->level];
  uint64_t work = 0;
  if (s->qmode == 0)
    for (int64_t k = s->qhead; k < s->qcount; ++k)
      if (s->qitems[k] >= 0) s->inqueue[s->qitems[k]] = 0;
  s->qhead = s->qcount = r->queue_pos;
  for (int64_t k = r->log_top + 1; k <= s->log_top; ++k) {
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
  s->log_top = r->log_top;
  detclock_charge(clock, work);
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
// base, cycles and the candidate mapping. A folding workspace (mode 0) only
// refines the initial partition and gets them when a search is asked of it.
bool alloc_search_arrays(SymmetrySearch *s) {
  if (s->levels != nullptr) return true;
  Allocator *a = s->env->allocator;
  const int64_t n = s->n;
  s->levels = alloc_n<SymmLevel *>(a, n + 1);
  s->log_start = alloc_n<int64_t>(a, n + 1);
  s->log_size = alloc_n<int64_t>(a, n + 1);
  s->leaf_order = alloc_n<int64_t>(a, n);
  s->leaf_pos = alloc_n<int64_t>(a, n);
  s->counter = alloc_n<int32_t>(a, n);
  s->orbit_parent = alloc_n<int64_t>(a, n);
  s->orbit_size = alloc_n<int32_t>(a, n);
  s->base = alloc_n<int64_t>(a, n + 1);
  s->base_orbit = alloc_n<int32_t>(a, n + 1);
  s->cycles = alloc_n<int64_t>(a, 2 * n + 2);
  s->perm = alloc_n<int64_t>(a, n);
  s->tmark = alloc_n<int32_t>(a, n);
  s->touched = alloc_n<int64_t>(a, n);
  s->vmark = alloc_n<int32_t>(a, n);
  if (s->mode == 3) s->orbit_map = alloc_n<int32_t>(a, int64_t(s->ncolvert) + s->nrowvert);
  if (!s->levels || !s->log_start || !s->log_size || !s->leaf_order || !s->leaf_pos || !s->counter ||
      !s->orbit_parent || !s->orbit_size || !s->base || !s->base_orbit || !s->cycles || !s->perm || !s->tmark ||
      !s->touched || !s->vmark || (s->mode == 3 && !s->orbit_map))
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
  s->qreplay = n;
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
  zlvsys_free(a, &s->tmark);
  zlvsys_free(a, &s->touched);
  zlvsys_free(a, &s->vmark);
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
  s->qhead = s->qcount = 0;
  s->qnonsplit = 0;
  s->qreplay = s->n;
  s->qmode = 0;
  s->ntouched = 0;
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
  // The cells are made and queued from the largest colour down.
  for (int64_t c = cmax; c >= 0; --c) {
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
  }
  detclock_charge(clock, work);
  if (s->ncells > limit) return -1;
  return mipautom_refine(s, 0, limit, clock);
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

}  // namespace

int64_t mipautom_choose_target(SymmetrySearch *s, DetClock *clock) {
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

namespace {

int64_t smallest_in_cell(const SymmetrySearch *s, int64_t start) {
  const SymmCell *c = s->cellof[start];
  int64_t best = s->order[c->start];
  for (int64_t p = c->start + 1; p < c->start + c->size; ++p) best = std::min(best, s->order[p]);
  return best;
}

bool kept_vertex(const SymmetrySearch *s, int64_t v) {
  if (s->mode == 1) return v < s->ncolvert;
  return v < int64_t(s->ncolvert) + s->nrowvert;
}

}  // namespace

void mipautom_orbit_merge(SymmetrySearch *s, int64_t level, int64_t count, const int64_t *cyc, DetClock *clock) {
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
  if (level >= 0 && level < s->nbase)
    s->base_orbit[level] = s->orbit_size[mipautom_orbit_find(s, s->base[level], clock)];
}

// Whether the candidate mapping is consistent on the touched vertices: 0,
// or 1 when a moved vertex and its image differ in degree or a neighbour's
// image is no neighbour of the image.
int mipautom_verify_touched(SymmetrySearch *s, DetClock *clock) {
  if (s->qcount >= s->qreplay) return 0;
  const SymmetryGraph *g = s->graph;
  int32_t *mark = s->vmark;
  uint64_t work = 0;
  int rc = 0;
  for (int64_t k = 0; k < s->ntouched && rc == 0; ++k) {
    const int64_t v = s->touched[k], w = s->perm[v];
    ++work;
    if (v == w) continue;
    if (s->cellof[s->pos[v]]->size == 1 && s->cellof[s->pos[w]]->size == 1) continue;
    const int64_t dv = g->adjstart[v + 1] - g->adjstart[v];
    if (dv != g->adjstart[w + 1] - g->adjstart[w]) {
      rc = 1;
      break;
    }
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) mark[g->adj[e]] = 1;
    for (int64_t e = g->adjstart[v]; e < g->adjstart[v + 1]; ++e)
      if (mark[s->perm[g->adj[e]]] == 0) rc = 1;
    for (int64_t e = g->adjstart[w]; e < g->adjstart[w + 1]; ++e) mark[g->adj[e]] = 0;
    work += uint64_t(3 * dv);
  }
  detclock_charge(clock, work);
  return rc;
}

// The candidate mapping's cycles into the cycle buffer (each cycle closed
// by its first vertex again); the mapping itself is left as it is.
int64_t mipautom_extract_cycles(SymmetrySearch *s, DetClock *clock) {
  int32_t *mark = s->vmark;
  int64_t cnt = 0;
  for (int64_t k = 0; k < s->ntouched; ++k) {
    const int64_t v = s->touched[k];
    if (s->perm[v] == v || mark[v] != 0) continue;
    int64_t u = v;
    do {
      mark[u] = 1;
      s->cycles[cnt++] = u;
      u = s->perm[u];
    } while (u != v);
    s->cycles[cnt++] = v;
  }
  for (int64_t k = 0; k < s->ntouched; ++k) mark[s->touched[k]] = 0;
  detclock_charge(clock, uint64_t(cnt + s->ntouched));
  return cnt;
}

namespace {

// Back to the identity mapping: the touched vertices return to their
// first-leaf positions.
void reset_mapping(SymmetrySearch *s) {
  for (int64_t k = 0; k < s->ntouched; ++k) {
    const int64_t a = s->touched[k];
    s->tmark[a] = 0;
    s->perm[a] = a;
    const int64_t p = s->leaf_pos[a];
    s->order[p] = a;
    s->pos[a] = p;
  }
  s->ntouched = 0;
}

// The candidate in the cycle buffer: checked against the whole graph, then
// its kept cycles merge orbits at the first-path level and its column
// cycles go to the generator list. *gen when it was recorded (the mapping
// is then reset). 0 or 1001.
int record_candidate(SymmetrySearch *s, int64_t cnt, int *gen, DetClock *clock) {
  *gen = 0;
  if (cnt == 0) return 0;
  // Checked always, not only when the replay skipped splitters: check mode
  // compares the counts one way only and the replay count stops at the
  // first path's length, so a branch that splits finer can pass, and a
  // wrong generator would fix or aggregate optimal solutions away.
  int st = mipautom_verify_full(s->env, s->graph, &cnt, s->cycles);
  if (st != 0) return st;
  detclock_charge(clock, uint64_t(3 * cnt));
  if (cnt == 0) return 0;
  if (s->fulllist != nullptr) {
    st = mipautom_genlist_add(s->env, s->fulllist, cnt, s->cycles);
    if (st != 0) return st;
  }
  std::vector<int64_t> kept, cols;
  for (int64_t k = 0; k < cnt;) {
    const int64_t f = s->cycles[k];
    int64_t e = k + 1;
    while (s->cycles[e] != f) ++e;
    if (kept_vertex(s, f)) kept.insert(kept.end(), s->cycles + k, s->cycles + e + 1);
    if (f < s->ncolvert) cols.insert(cols.end(), s->cycles + k, s->cycles + e + 1);
    k = e + 1;
  }
  mipautom_orbit_merge(s, s->fp_level, int64_t(kept.size()), kept.data(), clock);
  if (s->genlist != nullptr && !cols.empty()) {
    st = mipautom_genlist_add(s->env, s->genlist, int64_t(cols.size()), cols.data());
    if (st != 0) return st;
  }
  ++s->gencount;
  *gen = 1;
  reset_mapping(s);
  return 0;
}

}  // namespace

// Descent step at the current level: 0 with a target cell, 1 when the
// level was a leaf and has been dealt with, or 1001.
int mipautom_descend(SymmetrySearch *s, DetClock *clock) {
  const int64_t n = s->n;
  const int64_t L = s->level;
  SymmLevel *R = s->levels[L];
  if (s->gencount == 0) {
    const int64_t t = mipautom_choose_target(s, clock);
    // The base point is the vertex individualised first, whose orbit is
    // the level's factor of the group order (the cell's first position
    // may hold a vertex of another orbit).
    if (t < n) s->base[s->nbase++] = smallest_in_cell(s, t);
    R->target = t;
    s->fp_level = L;
    if (s->mode == 3 && s->mark_level < 0 && s->sel_mode != 4) s->mark_level = L;
    if (t < n) return 0;
    if (s->mode == 1 || s->mode == 3) {
      // The first path is completed without branching.
      s->sel_mode = 0;
      s->sel_end = n;
      s->sel_resume = 0;
      for (int64_t l = L + 1;; ++l) {
        SymmLevel *E = get_level(s, l);
        if (E == nullptr) return 1001;
        E->queue_pos = s->qhead;
        E->log_top = s->log_top;
        E->cursor = 0;
        const int64_t te = mipautom_choose_target(s, clock);
        E->target = te;
        if (te >= n) break;
        s->level = l;
        mipautom_individualize(s, smallest_in_cell(s, te), 0, clock);
      }
      s->level = L;
    }
    // The first leaf.
    s->qreplay = s->qcount;
    s->qmode = 1;
    s->gencount = 1;
    s->ntouched = 0;
    std::memcpy(s->leaf_order, s->order, size_t(n) * sizeof(int64_t));
    std::memcpy(s->leaf_pos, s->pos, size_t(n) * sizeof(int64_t));
    for (int64_t v = 0; v < n; ++v) {
      s->perm[v] = v;
      s->tmark[v] = 0;
    }
    return 1;
  }
  if (R->target < n) return 0;
  // A leaf on another branch.
  if ((s->mode == 1 || s->mode == 3) && mipautom_verify_touched(s, clock) != 0) {
    for (int64_t l = L + 1; l <= n && s->levels[l] != nullptr && s->levels[l]->target < n; ++l) {
      s->level = l;
      if (mipautom_individualize(s, smallest_in_cell(s, s->levels[l]->target), 1, clock) != 0) {
        s->level = L;
        return 1;
      }
    }
    s->level = L;
  }
  const int64_t cnt = mipautom_extract_cycles(s, clock);
  int gen = 0;
  const int st = record_candidate(s, cnt, &gen, clock);
  return st != 0 ? st : 1;
}

namespace {

void save_orbit_map(SymmetrySearch *s, DetClock *clock) {
  const int64_t m = int64_t(s->ncolvert) + s->nrowvert;
  for (int64_t v = 0; v < m && v < s->n; ++v) s->orbit_map[v] = int32_t(mipautom_orbit_find(s, v, clock));
  s->orbit_map_saved = 1;
}

// The work allowance of the level: past it the tick deadline may stop the
// search (level 5 never spends it).
bool allowance_spent(const SymmetrySearch *s, int64_t N) {
  const int32_t lv = s->level_param;
  if (s->mode == 0) return true;
  if (lv >= 5) return false;
  const int64_t k = lv >= 0 && lv <= 2 ? lv : 3;
  const int64_t D = lv == 5 ? 1 : lv == 4 ? 4 : lv == 2 ? 256 : lv == 1 ? 4096 : 16;
  const int64_t A0 = (s->n - s->nisolated) * k + 10;
  return N > int64_t(s->gencount) * (s->ncolvert / D + 1) + A0;
}

// How far past the deadline the search may go: the budget times the larger
// of a/(a - merges) - 1 over columns and rows (a: the vertex count and a
// quarter more), saturated; the more vertices merged, the longer.
uint64_t deadline_extension(const SymmetrySearch *s, int64_t budget) {
  auto factor = [](int64_t U, int64_t merges) {
    const double a = double(U + U / 4);
    return a - double(merges) > 0 ? a / (a - double(merges)) : 1.0;
  };
  const double f = std::max(factor(s->ncolvert, s->col_merges), factor(s->nrowvert, s->row_merges)) - 1.0;
  const double x = double(budget) * f;
  return x >= 1.8e19 ? ~uint64_t(0) : uint64_t(x);
}

// Fills the candidate list of level R from the cell at its target: every
// vertex (off the first path) or every orbit root (on it), in position
// order, the first vertex swapped to the front. False when out of memory.
bool fill_candidates(SymmetrySearch *s, SymmLevel *R, bool roots, DetClock *clock) {
  const SymmCell *c = s->cellof[R->target];
  if (R->cand_cap < c->size) {
    zlvsys_free(s->env->allocator, &R->cand);
    R->cand = alloc_n<int64_t>(s->env->allocator, c->size);
    if (R->cand == nullptr) {
      R->cand_cap = 0;
      return false;
    }
    R->cand_cap = c->size;
  }
  int64_t m = 0;
  for (int64_t p = c->start; p < c->start + c->size; ++p) {
    const int64_t v = s->order[p];
    if (roots && mipautom_orbit_find(s, v, clock) != v) continue;
    R->cand[m++] = v;
  }
  for (int64_t k = 0; k < m; ++k)
    if (R->cand[k] == R->first) {
      std::swap(R->cand[0], R->cand[k]);
      break;
    }
  R->ncand = m;
  return true;
}

}  // namespace

int mipautom_search(ZLVENV *env, SymmetrySearch *s, int64_t budget) {
  DetClock *clock = detmt_env_clock(env);
  // The progress line's timer runs only with the display on; a zeroed one
  // is never due.
  s->timer_on = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 0 ? 1 : 0;
  if (s->timer_on)
    zeit_timer_start(env, &s->timer);
  else
    zeit_timer_zero(&s->timer);
  bool has_deadline = false;
  uint64_t deadline = 0;
  int64_t L = s->level < 0 ? 0 : s->level;
  s->level = L;
  {
    SymmLevel *R0 = get_level(s, L);
    if (R0 == nullptr) return 1001;
    R0->queue_pos = s->qhead;
    R0->log_top = s->log_top;
    R0->cursor = 0;
  }
  int st = 0;
  bool climb = false;
  for (int64_t N = 1;; ++N) {
    s->nodes = N;
    if (climb) {
      climb = false;
      // Climb: the orbit map at the mark level, then the next candidate of
      // the level above.
      if (s->orbit_map != nullptr && !s->orbit_map_saved && L == s->mark_level) save_orbit_map(s, clock);
      if (--L < 0) break;
      s->level = L;
      mipautom_undo_level(s, clock);
      SymmLevel *R = s->levels[L];
      if (++R->cursor >= R->ncand) {
        climb = true;
        --N;
        continue;
      }
    }
    if (N % 10 == 0) {
      st = callback_check_termination(env);
      if (st != 0) return st;
      // Due every 10,000 ticks of the timer (its default interval).
      if (zeit_ticks_interval_passed(env, &s->timer, -1) != 0 && s->verbose) {
        zeit_print_elapsed(env, env_results_channel(env), "Elapsed time for symmetry detection = ", &s->timer, -1,
                           nullptr);
        ++s->progress_lines;
      }
    }
    if (allowance_spent(s, N) && has_deadline && clock->count > deadline &&
        clock->count - deadline > deadline_extension(s, budget))
      break;
    SymmLevel *R = s->levels[L];
    int64_t e = R->cursor;
    const bool off = s->fp_level < L;
    if (e == 0) {
      const int32_t g0 = s->gencount;
      s->level = L;
      const int r = mipautom_descend(s, clock);
      if (r == 1) {
        if (g0 == 0 && budget != 0) {
          const uint64_t room = ~uint64_t(0) - clock->count;
          deadline = clock->count + (uint64_t(budget) > room / 2 ? room : 2 * uint64_t(budget));
          has_deadline = true;
        }
        if (g0 > 0 && s->gencount > g0) L = s->fp_level + 1;
        climb = true;
        continue;
      }
      if (r != 0) return r;
      R->ncand = s->cellof[R->target]->size;
      R->first = smallest_in_cell(s, R->target);
    }
    if (e == 1) {
      if (!fill_candidates(s, R, !off, clock)) return 1001;
      if (!off && R->ncand <= 1) {
        climb = true;
        continue;
      }
    }
    if (!off && e >= 1) {
      if (e == 1) s->fp_level = L;
      // Candidates no longer orbit roots go; the smallest orbit is next.
      int64_t m = e;
      for (int64_t k = e; k < R->ncand; ++k)
        if (mipautom_orbit_find(s, R->cand[k], clock) == R->cand[k]) R->cand[m++] = R->cand[k];
      R->ncand = m;
      if (e >= m) {
        climb = true;
        continue;
      }
      int64_t best = e;
      for (int64_t k = e + 1; k < m; ++k)
        if (s->orbit_size[R->cand[k]] < s->orbit_size[R->cand[best]]) best = k;
      std::swap(R->cand[e], R->cand[best]);
    }
    const int64_t v = e == 0 ? R->first : R->cand[e];
    s->level = L;
    const int conflict = mipautom_individualize(s, v, s->gencount > 0 ? 1 : 0, clock);
    bool down = false;
    if (conflict != 0) {
      mipautom_undo_level(s, clock);
    } else if (off || e == 0) {
      down = true;
    } else if (mipautom_verify_touched(s, clock) != 0) {
      down = true;
    } else {
      const int64_t cnt = mipautom_extract_cycles(s, clock);
      int gen = 0;
      st = record_candidate(s, cnt, &gen, clock);
      if (st != 0) return st;
      if (gen) mipautom_undo_level(s, clock);
      else down = true;
    }
    if (down) {
      SymmLevel *Rn = get_level(s, L + 1);
      if (Rn == nullptr) return 1001;
      ++L;
      s->level = L;
      Rn->queue_pos = s->qhead;
      Rn->log_top = s->log_top;
      Rn->cursor = 0;
      continue;
    }
    // Next candidate.
    if (++R->cursor >= R->ncand) climb = true;
  }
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
  s->progress_lines = 0;
  st = mipautom_search(env, s, budget);
  if (st != 0) return st;
  const double e = mipautom_group_log10(s);
  const int64_t g = int64_t(e);
  const double m = std::exp(2.302585092994046 * (e - double(g)));
  // The group order is reported only after a search long enough to have
  // shown its progress line.
  if ((g == 0 && m <= 1.0 + 1e-9) || !s->verbose || s->progress_lines == 0) return 0;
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
