// Dependency-graph heuristic: degree buckets over the neighbour graph, a
// uniform random choice in the lowest bucket with a free column, and node
// propagation after every fixing; five attempts at most.
#include "zelvo/heur/mipheurdepgraph.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/linkedset.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

bool is_free(const double *lo, const double *up, int32_t j) { return std::fabs(up[j] - lo[j]) > 1e-10; }

int32_t clamp_bucket(int32_t c, int32_t nb) { return c < 0 ? 0 : (c >= nb ? nb - 1 : c); }

}  // namespace

int mipheurdepgraph_create(ZLVENV *env, DepGraph **out, int32_t n, int64_t capacity) {
  *out = nullptr;
  if (n < 0 || capacity < 0) return 1004;
  const size_t head = (sizeof(DepGraph) + 7) / 8 * 8;
  const size_t cap = size_t(capacity > 0 ? capacity : 1), nn = size_t(n > 0 ? n : 1);
  auto *raw = static_cast<char *>(zlvsys_calloc(env->allocator, 1, head + 2 * cap * 8 + 2 * nn * 4));
  if (raw == nullptr) return 1001;
  auto *g = reinterpret_cast<DepGraph *>(raw);
  g->n = n;
  g->capacity = capacity;
  g->neighbour = reinterpret_cast<int64_t *>(raw + head);
  g->link = g->neighbour + cap;
  g->start = reinterpret_cast<int32_t *>(g->link + cap);
  g->degree = g->start + nn;
  for (int32_t v = 0; v < n; ++v) g->start[v] = -1;
  g->list_form = 1;
  *out = g;
  return 0;
}

void mipheurdepgraph_free(ZLVENV *env, DepGraph **g) {
  if (g == nullptr || *g == nullptr) return;
  void *p = *g;
  zlvsys_free(env->allocator, &p);
  *g = nullptr;
}

int mipheurdepgraph_add_pair(DepGraph *g, int32_t a, int32_t b) {
  if (g->edges >= g->capacity - 1) return 1;
  if (a == b) return 0;
  for (int64_t e = g->start[a]; e >= 0; e = g->link[e])
    if (g->neighbour[e] == b) return 0;
  // Both directions at the front of their lists.
  int64_t e = g->edges++;
  g->neighbour[e] = b;
  g->link[e] = g->start[a];
  g->start[a] = int32_t(e);
  ++g->degree[a];
  e = g->edges++;
  g->neighbour[e] = a;
  g->link[e] = g->start[b];
  g->start[b] = int32_t(e);
  ++g->degree[b];
  return 0;
}

void mipheurdepgraph_to_csr(ZLVENV *env, DepGraph *g) {
  if (!g->list_form) return;
  const int32_t n = g->n;
  // Each edge learns its source; start becomes the node's first slot.
  int64_t sum = 0;
  for (int32_t v = 0; v < n; ++v) {
    for (int64_t e = g->start[v]; e >= 0;) {
      const int64_t nx = g->link[e];
      g->link[e] = v;
      e = nx;
    }
    g->start[v] = int32_t(sum);
    sum += g->degree[v];
  }
  // Edges swap into the next free slot of their source, from the back.
  uint64_t work = uint64_t(n);
  for (int64_t i = g->edges - 1; i >= 0;) {
    const int64_t s = g->link[i];
    const int64_t p = g->start[s];
    ++work;
    if (p < i) {
      std::swap(g->neighbour[p], g->neighbour[i]);
      std::swap(g->link[p], g->link[i]);
      ++g->start[s];
    } else {
      --i;
    }
  }
  sum = 0;
  for (int32_t v = 0; v < n; ++v) {
    g->start[v] = int32_t(sum);
    sum += g->degree[v];
  }
  g->list_form = 0;
  detmt_charge(env, work);
}

void mipheurdepgraph_discount_neighbours(ZLVENV *env, const DepGraph *g, int32_t *count, const int32_t *changed,
                                         int32_t nchanged, const double *lower, const double *upper) {
  uint64_t work = uint64_t(nchanged > 0 ? nchanged : 0);
  for (int32_t t = 0; t < nchanged; ++t) {
    const int32_t c = changed[t];
    if (c < 0 || c >= g->n) continue;
    for (int64_t e = g->start[c]; e < g->start[c] + g->degree[c]; ++e) {
      const int32_t w = int32_t(g->neighbour[e]);
      if (is_free(lower, upper, w)) --count[w];
    }
    work += uint64_t(g->degree[c]);
  }
  detmt_charge(env, work);
}

int mipheurdepgraph_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  if (env->submip_depth > 0) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  if (d->ctype == nullptr || n <= 0) return 0;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->matcnt[j] > 0 && d->ctype[j] != 'B') return 0;
    nnz += d->matcnt[j];
  }
  detmt_charge(env, uint64_t(n));
  MipPropView view{};
  MipPropWork *work = nullptr;
  void *holder = nullptr;
  int st = mipminip_node_view(env, lp, &holder, &view, &work);
  if (st != 0 || work == nullptr) {
    mipminip_free_node_data(env, &holder);
    return st;
  }
  const int32_t m = view.rows;
  double S = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double r = double(view.rowend[i] - view.rowbeg[i]);
    S += r * (r - 1.0);
  }
  if (S > 8.0 * double(nnz)) {
    mipminip_free_node_data(env, &holder);
    return 0;
  }
  Allocator *a = env->allocator;
  DepGraph *g = nullptr;
  LinkedBucketSet *B = nullptr;
  double *x = nullptr, *lo = nullptr, *up = nullptr, *plo = nullptr, *pup = nullptr;
  int32_t *count = nullptr, *scount = nullptr, *changed = nullptr;
  int8_t *counted = nullptr;
  [&]() {
    if ((st = mipheurdepgraph_create(env, &g, n, 4 * nnz)) != 0) return;
    uint64_t wk = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int64_t b = view.rowbeg[i], e = view.rowend[i];
      for (int64_t k = b; k < e; ++k)
        for (int64_t l = k + 1; l < e; ++l) {
          const int32_t ca = view.rowind[k], cb = view.rowind[l];
          if (ca < 0 || ca >= n || cb < 0 || cb >= n) continue;
          wk += 1 + uint64_t(g->degree[ca]);
          if (mipheurdepgraph_add_pair(g, ca, cb) != 0) {
            detmt_charge(env, wk);
            return;  // too dense: not treated
          }
        }
    }
    detmt_charge(env, wk);
    mipheurdepgraph_to_csr(env, g);
    const size_t nn = size_t(n);
    // Every column sits in the bucket of its count (n + 1 buckets).
    if ((st = linkedset_buckets_create(env, &B, n, n + 1)) != 0) return;
    x = static_cast<double *>(zlvsys_malloc(a, nn * 8));
    lo = static_cast<double *>(zlvsys_malloc(a, nn * 8));
    up = static_cast<double *>(zlvsys_malloc(a, nn * 8));
    plo = static_cast<double *>(zlvsys_malloc(a, nn * 8));
    pup = static_cast<double *>(zlvsys_malloc(a, nn * 8));
    count = static_cast<int32_t *>(zlvsys_malloc(a, nn * 4));
    scount = static_cast<int32_t *>(zlvsys_malloc(a, nn * 4));
    changed = static_cast<int32_t *>(zlvsys_malloc(a, 2 * nn * 4));
    counted = static_cast<int8_t *>(zlvsys_malloc(a, nn));
    if (x == nullptr || lo == nullptr || up == nullptr || plo == nullptr || pup == nullptr || count == nullptr ||
        scount == nullptr || changed == nullptr || counted == nullptr) {
      st = 1001;
      return;
    }
    std::memcpy(plo, d->lb, nn * 8);
    std::memcpy(pup, d->ub, nn * 8);
    std::memcpy(count, g->degree, nn * 4);
    std::memcpy(lo, plo, nn * 8);
    std::memcpy(up, pup, nn * 8);
    view.lb = lo;
    view.ub = up;
    view.glb = plo;
    view.gub = pup;
    view.cutoff = 1e75;
    MipPropResult res{};
    int32_t nchanged = 0;
    int pst = 0;
    const int inf0 = mipminip_propagate(env, &view, work, 3, 1, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, &res,
                                        changed, &nchanged, &pst);
    if (pst != 0) {
      if (pst != 1003) st = pst;
      return;
    }
    if (inf0) return;
    // Discounting as mipheurdepgraph_discount_neighbours, moving each
    // discounted column to the back of its new bucket. The propagation
    // after a fixing lists again every column fixed earlier in the attempt
    // (it compares all bounds with the problem's), and the chosen column
    // twice: each column discounts its neighbours once per attempt, so
    // that a count stays the number of neighbours not yet fixed.
    auto discount_and_move = [&](int32_t nlist) {
      uint64_t w2 = uint64_t(nlist);
      for (int32_t t = 0; t < nlist; ++t) {
        const int32_t c = changed[t];
        if (c < 0 || c >= n || counted[c]) continue;
        counted[c] = 1;
        for (int64_t e = g->start[c]; e < g->start[c] + g->degree[c]; ++e) {
          const int32_t w = int32_t(g->neighbour[e]);
          if (!is_free(lo, up, w)) continue;
          --count[w];
          linkedset_buckets_remove(B, w);
          linkedset_buckets_push_back(B, w, clamp_bucket(count[w], B->k));
        }
        w2 += uint64_t(g->degree[c]);
      }
      detmt_charge(env, w2);
    };
    mipheurdepgraph_discount_neighbours(env, g, count, changed, nchanged, lo, up);
    // Only the starting buckets keep the propagated counts: every attempt
    // starts again from the degrees and the problem's bounds.
    std::memcpy(scount, count, nn * 4);
    uint64_t rng = env->rand_seed;
    const char dir_up = 'U';
    bool success = false;
    for (int attempt = 0; attempt < 5 && !success; ++attempt) {
      linkedset_buckets_clear(env, B);
      for (int32_t i = 0; i < n; ++i) linkedset_buckets_push_back(B, i, clamp_bucket(scount[i], B->k));
      std::memcpy(count, g->degree, nn * 4);
      std::memcpy(lo, plo, nn * 8);
      std::memcpy(up, pup, nn * 8);
      std::memset(counted, 0, nn);
      detmt_charge(env, 4 * uint64_t(n));
      bool failed = false;
      for (;;) {
        int32_t choice = -1;
        uint64_t w3 = 0;
        for (int32_t k = 0; k < B->k && choice < 0; ++k) {
          int32_t c = 0;
          const int32_t h = n + k;
          for (int32_t i = B->next[h]; i != h;) {
            const int32_t nx = B->next[i];
            ++w3;
            if (is_free(lo, up, i)) {
              ++c;
              rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
              const uint64_t r = (rng >> 32) & 0x7fffffffULL;
              if (double(r) / 2147483648.0 < 1.0 / double(c)) choice = i;
            } else {
              // A fixed column never becomes free again within the attempt.
              linkedset_buckets_remove(B, i);
            }
            i = nx;
          }
        }
        detmt_charge(env, w3);
        if (choice < 0) break;
        lo[choice] = up[choice];
        nchanged = 0;
        res = MipPropResult{};
        // Mode 2 also seeds every column whose bounds differ from the
        // problem's, so that this fixing completes what a propagation cut
        // short by its work limit left. A column is listed once at most (by
        // that comparison, or when this propagation fixes it), the chosen
        // one twice: the list stays within its 2n entries.
        const int inf = mipminip_propagate(env, &view, work, 2, 0, 0, 0, &choice, &dir_up, 1, nullptr, nullptr, &res,
                                           changed, &nchanged, &pst);
        if (pst != 0 && pst != 1003) {
          st = pst;
          return;
        }
        if (inf || pst != 0) {
          failed = true;
          break;
        }
        // The chosen column counts as changed with what propagation fixed.
        bool listed = false;
        for (int32_t t = 0; t < nchanged && !listed; ++t) listed = changed[t] == choice;
        if (!listed && nchanged < 2 * n) changed[nchanged++] = choice;
        discount_and_move(nchanged);
      }
      if (failed) continue;
      for (int32_t j = 0; j < n; ++j) x[j] = lo[j];
      success = true;
    }
    if (!success || nodelp == nullptr) return;
    bool packed = false;
    int s = 0;
    if (node != nullptr) {
      s = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1);
      packed = s == 0;
    }
    int f = 0;
    double o = 1e75;
    if (s == 0)
      s = heurmgr_fix_and_solve_lp(env, state, lp, nodelp, mipdata, run, x, 0, 0, nullptr, nullptr, &f, nullptr, &o,
                                   slot, 1, 52);
    // Only a packed node is restored; without one the node LP keeps the
    // fixings of the fix-and-solve LP.
    st = packed ? heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, s) : s;
    if (f) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = o;
    }
  }();
  mipminip_free_node_data(env, &holder);
  mipheurdepgraph_free(env, &g);
  linkedset_buckets_free(env, &B);
  for (double **p : {&x, &lo, &up, &plo, &pup}) zlvsys_free(a, p);
  for (int32_t **p : {&count, &scount, &changed}) zlvsys_free(a, p);
  zlvsys_free(a, &counted);
  return st;
}
