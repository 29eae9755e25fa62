// Kernel A: sparse LU of a column set with singleton passes, Markowitz
// pivoting under a relative threshold, a dense kernel for a dense
// remainder and a growth test. The active submatrix is kept row-wise with
// values (row pool, each row's largest magnitude first) and column-wise as
// a pattern (column pool, built after the singleton passes). Pools start
// at sizes given by the file multipliers; lines grow by moving to the end
// of their pool, which is compacted when mostly stale and grown by 30%
// when it stays too full. Rows and positions are kept in the count lists
// of faclink (one list per active count, plus a parked list).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *kalloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Growable array over the allocator.
template <class T>
struct Buf {
  T *p = nullptr;
  int64_t cap = 0;
  bool reserve(Allocator *a, int64_t n) {
    if (n <= cap && p != nullptr) return true;
    int64_t nc = cap > 0 ? cap : 16;
    while (nc < n) nc = nc * 2;
    void *q = p == nullptr ? zlvsys_malloc(a, sizeof(T) * size_t(nc))
                           : zlvsys_realloc(a, p, sizeof(T) * size_t(nc));
    if (q == nullptr) return false;
    p = static_cast<T *>(q);
    cap = nc;
    return true;
  }
  void release(Allocator *a) {
    zlvsys_free(a, &p);
    cap = 0;
  }
  // Exactly n slots (kept contents up to n).
  bool resize(Allocator *a, int64_t n) {
    if (n < 1) n = 1;
    void *q = p == nullptr ? zlvsys_malloc(a, sizeof(T) * size_t(n))
                           : zlvsys_realloc(a, p, sizeof(T) * size_t(n));
    if (q == nullptr) return false;
    p = static_cast<T *>(q);
    cap = n;
    return true;
  }
  T &operator[](int64_t i) { return p[i]; }
};

}  // namespace

// ---- Count lists ----------------------------------------------------------------
// Rows and positions of kernel A in the count lists of faclink (array
// form over nodes and heads of its own; the parked list is the head after
// the highest count). key[e] is the count e is filed under, -1 while it is
// unfiled and -2 while it is parked, so removal needs no count.
struct KList {
  CountNode **heads = nullptr;  // [maxcount + 2]
  CountNode *nodes = nullptr;   // [n]
  int32_t *key = nullptr;       // [n]
  int32_t maxcount = 0;
  int32_t n = 0;
  void *block = nullptr;
};

namespace {

int klist_init(Allocator *a, KList *L, int32_t n, int32_t maxcount) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(CountNode), int64_t(n), sizeof(CountNode *),
                       int64_t(maxcount) + 2, sizeof(int32_t), int64_t(n)))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(a, bytes > 0 ? bytes : 1));
  if (block == nullptr) return 1001;
  L->block = block;
  L->nodes = reinterpret_cast<CountNode *>(block);
  uint64_t off = (uint64_t(sizeof(CountNode)) * uint64_t(n) + 15) & ~uint64_t{15};
  L->heads = reinterpret_cast<CountNode **>(block + off);
  off += (uint64_t(sizeof(CountNode *)) * (uint64_t(maxcount) + 2) + 15) & ~uint64_t{15};
  L->key = reinterpret_cast<int32_t *>(block + off);
  L->n = n;
  L->maxcount = maxcount;
  for (int32_t c = 0; c < maxcount + 2; ++c) L->heads[c] = nullptr;
  for (int32_t e = 0; e < n; ++e) {
    L->nodes[e] = CountNode{nullptr, nullptr, e};
    L->key[e] = -1;
  }
  return 0;
}

void klist_free(Allocator *a, KList *L) {
  zlvsys_free(a, &L->block);
  L->heads = nullptr;
  L->nodes = nullptr;
  L->key = nullptr;
}

void klist_remove(KList *L, int32_t e) {
  const int32_t k = L->key[e];
  if (k == -1) return;
  faclink_unlink(L->heads, &L->nodes[e], k == -2 ? L->maxcount + 1 : k);
  L->nodes[e].index = e;
  L->key[e] = -1;
}

// Files an unfiled e under count (clamped to maxcount), or parks it (-2).
void klist_push(KList *L, int32_t e, int32_t count) {
  if (count == -2) {
    L->nodes[e].index = ~e;
    faclink_file(L->heads, &L->nodes[e], L->maxcount + 1);
  } else {
    if (count > L->maxcount) count = L->maxcount;
    L->nodes[e].index = e;
    faclink_file(L->heads, &L->nodes[e], count);
  }
  L->key[e] = count;
}

void klist_park(KList *L, int32_t e) {
  klist_remove(L, e);
  klist_push(L, e, -2);
}

// Refiles e under its new count. A parked element returns to the lists
// in row mode at any count, in column mode only at count 1.
void klist_refile(KList *L, int32_t e, int32_t count, int32_t mode) {
  const int32_t k = L->key[e];
  if (k == -2 && mode == 'c' && count != 1) return;
  if (k == count) return;
  klist_remove(L, e);
  klist_push(L, e, count);
}

void klist_unpark_all(KList *L, const int32_t *counts, const int32_t *done) {
  while (L->heads[L->maxcount + 1] != nullptr) {
    const int32_t e = ~L->heads[L->maxcount + 1]->index;
    klist_remove(L, e);
    if (done[e] == 0) klist_push(L, e, counts[e]);
  }
}

template <class Real>
Real rabs(Real v) {
  return v < 0 ? -v : v;
}

// Working state of one kernel run.
template <class Real>
struct KernelA {
  Allocator *a = nullptr;
  int32_t m = 0, k = 0;
  double tol = 1e-8;
  double u = 0.01;
  double zero_tol = 1e-13;
  // Row pool.
  int64_t *rbeg = nullptr;
  int32_t *rlen = nullptr;
  int32_t *rcap = nullptr;
  Buf<int32_t> rind;
  Buf<Real> rval;
  int64_t rend = 0;
  int64_t rlive = 0;
  // Column pool (pattern).
  int64_t *cbeg = nullptr;
  int32_t *clen = nullptr;
  int32_t *ccap = nullptr;
  Buf<int32_t> cind;
  int64_t cend = 0;
  int64_t clive = 0;
  // Flags and scratch.
  int32_t *row_done = nullptr;
  int32_t *pos_done = nullptr;
  int32_t *map = nullptr;     // [k] position -> index in the row being updated, -1
  Real *wval = nullptr;       // [k] pivot-row values
  int32_t *wmark = nullptr;   // [k]
  KList rows, cols;
  // Results per step.
  int32_t steps = 0;
  int32_t *piv_row = nullptr;
  int32_t *piv_pos = nullptr;
  Real *piv_val = nullptr;
  int64_t *lbeg = nullptr;  // [k'+1] L entries of step t: [lbeg[t], lbeg[t+1])
  int64_t *ubeg = nullptr;  // [k'+1] U entries of step t
  Buf<int32_t> lind;
  Buf<Real> lval;
  int64_t lcount = 0;
  Buf<int32_t> uind;
  Buf<Real> uval;
  int64_t ucount = 0;
  Buf<int32_t> prow;  // positions of the pivot row
  Buf<int32_t> pcol;  // rows of the pivot column
  // Singleton phase: active counts (the stored rows and the loaded column
  // patterns keep entries of done lines until the phase ends), the loaded
  // column values and the singleton queue.
  int32_t *rcnt = nullptr;    // [m]
  int32_t *ccnt = nullptr;    // [k]
  int32_t *squeue = nullptr;  // [k']
  Buf<Real> cval;
  int64_t active = 0;
  int64_t fill = 0;
  double bmax = 0;
  double amax = 0;
  uint64_t work = 0;
  void *block = nullptr;
  // File multipliers, scaled when a pool grows so that the next
  // factorisation starts larger.
  double *rmul = nullptr;
  double *cmul = nullptr;
  // Hidden parameter 1156: 0 moves every row that takes two or more
  // fill-ins to the end of the pool instead of growing it in its room.
  int32_t grow_in_place = 1;
};

template <class Real>
bool row_room(KernelA<Real> &K, int32_t i, int32_t need);
template <class Real>
bool col_room(KernelA<Real> &K, int32_t j, int32_t need);

// Compacts the row pool (live rows moved down in pool order).
template <class Real>
void compact_rows(KernelA<Real> &K) {
  int64_t pos = 0;
  Buf<int32_t> ids;
  if (!ids.reserve(K.a, K.m + 1)) return;
  int32_t n = 0;
  for (int32_t i = 0; i < K.m; ++i) {
    if (K.row_done[i] || K.rcap[i] == 0) continue;
    ids[n++] = i;
  }
  int64_t *sb = K.rbeg;
  std::sort(ids.p, ids.p + n, [sb](int32_t x, int32_t y) { return sb[x] < sb[y]; });
  for (int32_t t = 0; t < n; ++t) {
    int32_t i = ids[t];
    int64_t b = K.rbeg[i];
    if (b != pos) {
      std::memmove(K.rind.p + pos, K.rind.p + b, sizeof(int32_t) * size_t(K.rlen[i]));
      std::memmove(K.rval.p + pos, K.rval.p + b, sizeof(Real) * size_t(K.rlen[i]));
    }
    K.rbeg[i] = pos;
    K.rcap[i] = K.rlen[i];
    pos += K.rlen[i];
  }
  K.work += uint64_t(pos) + uint64_t(n) * 8;
  K.rend = pos;
  ids.release(K.a);
}

template <class Real>
void compact_cols(KernelA<Real> &K) {
  Buf<int32_t> ids;
  if (!ids.reserve(K.a, K.k + 1)) return;
  int32_t n = 0;
  for (int32_t j = 0; j < K.k; ++j) {
    if (K.pos_done[j] || K.ccap[j] == 0) continue;
    ids[n++] = j;
  }
  int64_t *sb = K.cbeg;
  std::sort(ids.p, ids.p + n, [sb](int32_t x, int32_t y) { return sb[x] < sb[y]; });
  int64_t pos = 0;
  for (int32_t t = 0; t < n; ++t) {
    int32_t j = ids[t];
    int64_t b = K.cbeg[j];
    int32_t w = 0;
    for (int32_t s = 0; s < K.clen[j]; ++s)
      if (!K.row_done[K.cind[b + s]]) K.cind[pos + w++] = K.cind[b + s];
    K.cbeg[j] = pos;
    K.clen[j] = w;
    K.ccap[j] = w;
    pos += w;
  }
  K.work += uint64_t(pos) + uint64_t(n) * 8;
  K.cend = pos;
  ids.release(K.a);
}

// New capacity of a pool of capacity cap that lacks `short_by` slots:
// 1.3 times the capacity (the capacity itself when that overflows) plus
// the shortfall; the multiplier grows by new / (old + 1).
inline int64_t grown_capacity(int64_t cap, int64_t short_by, double *mul) {
  const double g = 1.3 * double(cap);
  int64_t n = g < 4.0e18 ? static_cast<int64_t>(g) : cap;
  n += short_by;
  if (mul != nullptr) *mul *= double(n) / double(cap + 1);
  return n;
}

// Makes room for `need` more entries in row i (moving it to the pool end).
// A full pool is compacted when its live entries fill less than 1/1.3 of
// it, and grown by 30% when less than a fifth of it would stay free.
template <class Real>
bool row_room(KernelA<Real> &K, int32_t i, int32_t need) {
  if (K.rlen[i] + need <= K.rcap[i] && (need < 2 || K.grow_in_place != 0)) return true;
  int64_t want = int64_t(K.rlen[i]) * 2 + need + 4;
  if (K.rend + want > K.rind.cap) {
    const int64_t cap = K.rind.cap;
    if (0.7692307692307692 * double(cap) > double(K.active + K.steps)) compact_rows(K);
    if (0.2 * double(cap) > double(cap - K.rend - want)) {
      int64_t short_by = K.rend + want - cap;
      const int64_t n = grown_capacity(cap, short_by > 0 ? short_by : 0, nullptr);
      if (!K.rind.resize(K.a, n) || !K.rval.resize(K.a, n)) return false;
      if (K.rmul != nullptr) *K.rmul *= double(n) / double(cap + 1);
    }
    if (K.rend + want > K.rind.cap) return false;
  }
  int64_t b = K.rbeg[i];
  std::memcpy(K.rind.p + K.rend, K.rind.p + b, sizeof(int32_t) * size_t(K.rlen[i]));
  std::memcpy(K.rval.p + K.rend, K.rval.p + b, sizeof(Real) * size_t(K.rlen[i]));
  K.rbeg[i] = K.rend;
  K.rcap[i] = int32_t(want);
  K.rend += want;
  K.work += uint64_t(K.rlen[i]);
  return true;
}

template <class Real>
bool col_room(KernelA<Real> &K, int32_t j, int32_t need) {
  if (K.clen[j] + need <= K.ccap[j]) return true;
  int64_t want = int64_t(K.clen[j]) * 2 + need + 4;
  if (K.cend + want > K.cind.cap) {
    // Full: compacted, then grown by 30% when less than a fifth of it
    // would stay free.
    const int64_t cap = K.cind.cap;
    compact_cols(K);
    if (0.2 * double(cap) > double(cap - K.cend - want)) {
      int64_t short_by = K.cend + want - cap;
      const int64_t n = grown_capacity(cap, short_by > 0 ? short_by : 0, K.cmul);
      if (!K.cind.resize(K.a, n)) return false;
    }
    if (K.cend + want > K.cind.cap) return false;
  }
  int64_t b = K.cbeg[j];
  std::memcpy(K.cind.p + K.cend, K.cind.p + b, sizeof(int32_t) * size_t(K.clen[j]));
  K.cbeg[j] = K.cend;
  K.ccap[j] = int32_t(want);
  K.cend += want;
  K.work += uint64_t(K.clen[j]);
  return true;
}

// Drops the rows that have a pivot from column j's pattern. A pivot row
// leaves the patterns of its positions lazily (only its count is taken),
// so a long column is not scanned once per pivot row; each stale row is
// removed once, by the next pass over the column.
template <class Real>
void col_live(KernelA<Real> &K, int32_t j) {
  if (K.clen[j] == K.ccnt[j]) return;
  int32_t *c = K.cind.p + K.cbeg[j];
  int32_t w = 0;
  for (int32_t s = 0; s < K.clen[j]; ++s)
    if (!K.row_done[c[s]]) c[w++] = c[s];
  K.work += uint64_t(K.clen[j]);
  K.clen[j] = w;
}

template <class Real>
void col_remove_row(KernelA<Real> &K, int32_t j, int32_t i) {
  int32_t *c = K.cind.p + K.cbeg[j];
  int32_t n = K.clen[j];
  for (int32_t t = 0; t < n; ++t) {
    if (c[t] == i) {
      c[t] = c[n - 1];
      K.clen[j] = n - 1;
      K.ccnt[j] -= 1;
      K.work += uint64_t(t);
      return;
    }
  }
  K.work += uint64_t(n);
}

// Index of position j in row i, or -1.
template <class Real>
int32_t row_find(KernelA<Real> &K, int32_t i, int32_t j) {
  const int32_t *r = K.rind.p + K.rbeg[i];
  int32_t n = K.rlen[i];
  for (int32_t t = 0; t < n; ++t) {
    if (r[t] == j) {
      K.work += uint64_t(t);
      return t;
    }
  }
  K.work += uint64_t(n);
  return -1;
}


// Swaps an entry of largest magnitude of row i (the first one found) into
// the row's first slot, so the threshold test reads the row maximum there.
template <class Real>
void row_max_first(KernelA<Real> &K, int32_t i) {
  const int64_t b = K.rbeg[i];
  const int32_t n = K.rlen[i];
  if (n < 2) return;
  int32_t at = 0;
  Real mx = rabs(K.rval[b]);
  for (int32_t t = 1; t < n; ++t) {
    if (rabs(K.rval[b + t]) > mx) {
      mx = rabs(K.rval[b + t]);
      at = t;
    }
  }
  if (at != 0) {
    std::swap(K.rind[b], K.rind[b + at]);
    std::swap(K.rval[b], K.rval[b + at]);
  }
  K.work += uint64_t(n);
}

template <class Real>
bool push_l(KernelA<Real> &K, int32_t row, Real v) {
  if (!K.lind.reserve(K.a, K.lcount + 1) || !K.lval.reserve(K.a, K.lcount + 1)) return false;
  K.lind[K.lcount] = row;
  K.lval[K.lcount] = v;
  ++K.lcount;
  return true;
}

template <class Real>
bool push_u(KernelA<Real> &K, int32_t pos, Real v) {
  if (!K.uind.reserve(K.a, K.ucount + 1) || !K.uval.reserve(K.a, K.ucount + 1)) return false;
  K.uind[K.ucount] = pos;
  K.uval[K.ucount] = v;
  ++K.ucount;
  return true;
}

// Pivots on (r, p): row r becomes U row of the next step, the rows of
// column p are eliminated with multipliers that become the L column.
// 0, 1001 or 9009 (growth beyond the limit).
template <class Real>
int eliminate(KernelA<Real> &K, int32_t r, int32_t p, double growth_limit) {
  int32_t t = K.steps;
  int32_t ip = row_find(K, r, p);
  Real d = K.rval[K.rbeg[r] + ip];
  K.piv_row[t] = r;
  K.piv_pos[t] = p;
  K.piv_val[t] = d;
  K.lbeg[t] = K.lcount;
  K.ubeg[t] = K.ucount;
  K.row_done[r] = 1;
  K.pos_done[p] = 1;
  klist_remove(&K.rows, r);
  klist_remove(&K.cols, p);
  // Pivot row into the work arrays; U row written; r leaves the columns.
  const int64_t rb = K.rbeg[r];
  const int32_t rl = K.rlen[r];
  col_live(K, p);
  const int32_t cl = K.clen[p];
  if (!K.prow.reserve(K.a, rl + 1) || !K.pcol.reserve(K.a, cl + 1)) return 1001;
  for (int32_t s = 0; s < rl; ++s) K.prow[s] = K.rind[rb + s];
  for (int32_t s = 0; s < cl; ++s) K.pcol[s] = K.cind[K.cbeg[p] + s];
  Real inv = Real(1) / d;
  for (int32_t s = 0; s < rl; ++s) {
    int32_t j = K.prow[s];
    if (j == p) continue;
    Real v = K.rval[rb + s];
    K.wval[j] = v;
    K.wmark[j] = 1;
    if (!push_u(K, j, v * inv)) return 1001;
    K.ccnt[j] -= 1;  // r stays in j's pattern until col_live drops it
  }
  K.active -= rl;
  // Rows of column p.
  for (int32_t s = 0; s < cl; ++s) {
    int32_t i = K.pcol[s];
    if (i == r) continue;
    int32_t ix = row_find(K, i, p);
    if (ix < 0) continue;
    Real l = K.rval[K.rbeg[i] + ix] / d;
    // Remove entry p from row i.
    {
      int64_t b = K.rbeg[i];
      int32_t n = K.rlen[i];
      K.rind[b + ix] = K.rind[b + n - 1];
      K.rval[b + ix] = K.rval[b + n - 1];
      K.rlen[i] = n - 1;
      --K.active;
    }
    if (rabs(l) > K.zero_tol && !push_l(K, i, -l)) return 1001;
    // Scatter row i into the map, update, fill.
    int64_t b = K.rbeg[i];
    for (int32_t q = 0; q < K.rlen[i]; ++q) K.map[K.rind[b + q]] = q;
    int32_t fills = 0;
    for (int32_t q = 0; q < rl; ++q) {
      int32_t j = K.prow[q];
      if (j != p && K.map[j] < 0) ++fills;
    }
    if (fills > 0) {
      for (int32_t q = 0; q < K.rlen[i]; ++q) K.map[K.rind[K.rbeg[i] + q]] = -1;
      if (!row_room(K, i, fills)) return 1001;
      b = K.rbeg[i];
      for (int32_t q = 0; q < K.rlen[i]; ++q) K.map[K.rind[b + q]] = q;
    }
    for (int32_t q = 0; q < rl; ++q) {
      int32_t j = K.prow[q];
      if (j == p) continue;
      Real delta = -l * K.wval[j];
      int32_t at = K.map[j];
      if (at >= 0) {
        Real nv = K.rval[b + at] + delta;
        if (rabs(nv) <= K.zero_tol) {
          // Cancellation: drop the entry.
          int32_t n = K.rlen[i];
          int32_t lastj = K.rind[b + n - 1];
          K.rind[b + at] = lastj;
          K.rval[b + at] = K.rval[b + n - 1];
          K.map[lastj] = at;
          K.map[j] = -1;
          K.rlen[i] = n - 1;
          col_remove_row(K, j, i);
          --K.active;
          --K.fill;
        } else {
          K.rval[b + at] = nv;
          double av = double(rabs(nv));
          if (av > K.amax) K.amax = av;
        }
      } else if (rabs(delta) > K.zero_tol) {
        int32_t n = K.rlen[i];
        K.rind[b + n] = j;
        K.rval[b + n] = delta;
        K.map[j] = n;
        K.rlen[i] = n + 1;
        if (!col_room(K, j, 1)) {
          for (int32_t q2 = 0; q2 < K.rlen[i]; ++q2) K.map[K.rind[b + q2]] = -1;
          return 1001;
        }
        K.cind[K.cbeg[j] + K.clen[j]] = i;
        K.clen[j] += 1;
        K.ccnt[j] += 1;
        ++K.active;
        ++K.fill;
        double av = double(rabs(delta));
        if (av > K.amax) K.amax = av;
      }
    }
    for (int32_t q = 0; q < K.rlen[i]; ++q) K.map[K.rind[b + q]] = -1;
    K.work += uint64_t(rl) + uint64_t(K.rlen[i]);
    row_max_first(K, i);
    klist_refile(&K.rows, i, K.rlen[i], 'r');
  }
  // Clear the work arrays and refile the touched columns.
  for (int32_t s = 0; s < rl; ++s) {
    int32_t j = K.prow[s];
    if (j == p) continue;
    K.wval[j] = 0;
    K.wmark[j] = 0;
    klist_refile(&K.cols, j, K.ccnt[j], 'c');
  }
  K.rlen[r] = 0;
  K.clen[p] = 0;
  K.ccnt[p] = 0;
  K.steps = t + 1;
  K.lbeg[t + 1] = K.lcount;
  K.ubeg[t + 1] = K.ucount;
  if (growth_limit > 0 && K.amax > growth_limit) return 9009;
  return 0;
}

// Chooses the next pivot. Singletons first: a position of count 1 whose
// entry exceeds tol, then a row of count 1 likewise (lines that fail are
// parked). Otherwise the Markowitz search over positions and rows of
// count j = 2, 3, ...: an entry passes the threshold test when |a| >= u x
// the first (largest) entry of its row; cost (r - 1)(c - 1), ties to the
// larger magnitude, a new best needs |a| >= tol. A line without an
// acceptable entry is parked. The search stops once no cheaper cost can
// follow, or after the second examined line with a candidate in hand.
// False when no acceptable pivot remains.
template <class Real>
bool choose_pivot(KernelA<Real> &K, int32_t *pr, int32_t *pp) {
  const Real tol = Real(K.tol);
  const Real u = Real(K.u);
  for (CountNode *nd = K.cols.heads[1]; nd != nullptr;) {
    CountNode *nx = nd->next;
    const int32_t c = nd->index;
    col_live(K, c);
    const int32_t i = K.cind[K.cbeg[c]];
    const int32_t ix = row_find(K, i, c);
    if (ix >= 0 && rabs(K.rval[K.rbeg[i] + ix]) > tol) {
      *pr = i;
      *pp = c;
      return true;
    }
    klist_park(&K.cols, c);
    nd = nx;
  }
  for (CountNode *nd = K.rows.heads[1]; nd != nullptr;) {
    CountNode *nx = nd->next;
    const int32_t i = nd->index;
    if (rabs(K.rval[K.rbeg[i]]) > tol) {
      *pr = i;
      *pp = K.rind[K.rbeg[i]];
      return true;
    }
    klist_park(&K.rows, i);
    nd = nx;
  }
  const int32_t J = K.m < 32767 ? K.m : 32767;
  if (J < 2) return false;
  double best = 1e75;
  Real bmag = 0;
  int32_t br = -1, bp = -1;
  int64_t examined = 0;
  uint64_t work = 0;
  // Offers entry a of row i, position c at cost; true when it is acceptable.
  auto offer = [&](int32_t i, int32_t c, Real a, double cost) -> bool {
    if (cost < best || (cost == best && a > bmag)) {
      if (a < tol) return false;
      best = cost;
      bmag = a;
      br = i;
      bp = c;
    }
    return true;
  };
  for (int32_t j = 2; j <= J; ++j) {
    if (j <= K.cols.maxcount) {
      for (CountNode *nd = K.cols.heads[j]; nd != nullptr;) {
        CountNode *nx = nd->next;
        const int32_t c = nd->index;
        col_live(K, c);
        bool acceptable = false;
        for (int32_t s = 0; s < K.clen[c]; ++s) {
          const int32_t i = K.cind[K.cbeg[c] + s];
          const int32_t ix = row_find(K, i, c);
          if (ix < 0) continue;
          const Real a = rabs(K.rval[K.rbeg[i] + ix]);
          if (a < u * rabs(K.rval[K.rbeg[i]])) continue;
          if (offer(i, c, a, double(K.rlen[i] - 1) * double(j - 1))) acceptable = true;
        }
        work += uint64_t(K.clen[c]);
        if (!acceptable) klist_park(&K.cols, c);
        ++examined;
        if (double(j - 1) * double(j - 1) >= best || (examined >= 2 && best < 1e75)) goto found;
        nd = nx;
      }
    }
    if (j <= K.rows.maxcount) {
      for (CountNode *nd = K.rows.heads[j]; nd != nullptr;) {
        CountNode *nx = nd->next;
        const int32_t i = nd->index;
        const int64_t rb = K.rbeg[i];
        const Real first = rabs(K.rval[rb]);
        bool acceptable = false;
        for (int32_t s = 0; s < K.rlen[i]; ++s) {
          const Real a = rabs(K.rval[rb + s]);
          if (a < u * first) continue;
          const int32_t c = K.rind[rb + s];
          if (offer(i, c, a, double(K.ccnt[c] - 1) * double(j - 1))) acceptable = true;
        }
        work += uint64_t(K.rlen[i]);
        if (!acceptable) klist_park(&K.rows, i);
        ++examined;
        if (double(j) * double(j - 1) >= best || (examined >= 2 && best < 1e75)) goto found;
        nd = nx;
      }
    }
  }
  K.work += work;
  return false;
found:
  K.work += work;
  *pr = br;
  *pp = bp;
  return true;
}

// Records step K.steps as the pivot (r, p) with value d.
template <class Real>
void begin_step(KernelA<Real> &K, int32_t r, int32_t p, Real d) {
  const int32_t t = K.steps;
  K.piv_row[t] = r;
  K.piv_pos[t] = p;
  K.piv_val[t] = d;
  K.lbeg[t] = K.lcount;
  K.ubeg[t] = K.ucount;
  K.row_done[r] = 1;
  K.pos_done[p] = 1;
}

template <class Real>
void end_step(KernelA<Real> &K) {
  K.steps += 1;
  K.lbeg[K.steps] = K.lcount;
  K.ubeg[K.steps] = K.ucount;
}

// Column singletons: a position with one active entry pivots on it; the
// rest of its row is the U row and lowers the counts of its positions,
// which join the queue at count 1. No arithmetic on other rows, so the
// column patterns are only read. 0 or 1001.
template <class Real>
int column_singletons(KernelA<Real> &K) {
  int32_t qn = 0;
  for (int32_t j = 0; j < K.k; ++j)
    if (!K.pos_done[j] && K.ccnt[j] == 1) K.squeue[qn++] = j;
  K.work += uint64_t(K.k);
  for (int32_t h = 0; h < qn; ++h) {
    const int32_t p = K.squeue[h];
    if (K.pos_done[p] || K.ccnt[p] != 1) continue;
    int32_t r = -1;
    Real a = 0;
    const int64_t cb = K.cbeg[p];
    for (int64_t q = cb; q < cb + K.clen[p]; ++q) {
      if (!K.row_done[K.cind[q]]) {
        r = K.cind[q];
        a = K.cval[q];
        K.work += uint64_t(q - cb + 1);
        break;
      }
    }
    if (r < 0 || rabs(a) < Real(K.tol)) continue;  // left for the Markowitz phase
    begin_step(K, r, p, a);
    const Real inv = Real(1) / a;
    const int64_t rb = K.rbeg[r];
    for (int32_t s = 0; s < K.rlen[r]; ++s) {
      const int32_t j = K.rind[rb + s];
      if (j == p || K.pos_done[j]) continue;
      if (!push_u(K, j, K.rval[rb + s] * inv)) return 1001;
      if (--K.ccnt[j] == 1) K.squeue[qn++] = j;
    }
    K.work += uint64_t(K.rlen[r]) + 2;
    K.active -= K.rcnt[r];
    K.rcnt[r] = 0;
    K.rlen[r] = 0;
    K.ccnt[p] = 0;
    end_step(K);
  }
  return 0;
}

// Row singletons: a row with one active entry pivots on it with an empty
// U row; the other active rows of the pivot column become its L entries
// and lose one entry each, joining the queue at count 1. Rows keep the
// entries of done positions until singletons_finish. 0 or 1001.
template <class Real>
int row_singletons(KernelA<Real> &K) {
  int32_t qn = 0;
  for (int32_t i = 0; i < K.m; ++i)
    if (!K.row_done[i] && K.rcnt[i] == 1) K.squeue[qn++] = i;
  K.work += uint64_t(K.m);
  for (int32_t h = 0; h < qn; ++h) {
    const int32_t i = K.squeue[h];
    if (K.row_done[i] || K.rcnt[i] != 1) continue;  // count 0: no pivot here
    const int64_t rb = K.rbeg[i];
    int32_t p = -1;
    Real a = 0;
    for (int32_t s = 0; s < K.rlen[i]; ++s) {
      if (!K.pos_done[K.rind[rb + s]]) {
        p = K.rind[rb + s];
        a = K.rval[rb + s];
        K.work += uint64_t(s + 1);
        break;
      }
    }
    if (p < 0 || rabs(a) < Real(K.tol)) continue;
    begin_step(K, i, p, a);
    const Real inv = Real(1) / a;
    const int64_t cb = K.cbeg[p];
    for (int64_t q = cb; q < cb + K.clen[p]; ++q) {
      const int32_t r = K.cind[q];
      if (r == i || K.row_done[r]) continue;
      const Real l = -K.cval[q] * inv;
      if (rabs(l) > K.zero_tol && !push_l(K, r, l)) return 1001;
      --K.active;
      if (--K.rcnt[r] == 1) K.squeue[qn++] = r;
    }
    K.work += uint64_t(K.clen[p]) + 2;
    --K.active;
    K.rcnt[i] = 0;
    K.rlen[i] = 0;
    K.ccnt[p] = 0;
    end_step(K);
  }
  return 0;
}

// Ends the singleton phase: rows drop the entries of done positions and
// the column patterns are built again from the active rows (only rows
// and positions without a pivot). 0, 1001, or 9023 when the column pool
// would overflow its size type.
template <class Real>
int singletons_finish(KernelA<Real> &K) {
  int64_t active = 0;
  for (int32_t i = 0; i < K.m; ++i) {
    if (K.row_done[i]) {
      K.rlen[i] = 0;
      continue;
    }
    if (K.rcnt[i] != K.rlen[i]) {
      const int64_t rb = K.rbeg[i];
      int32_t w = 0;
      for (int32_t s = 0; s < K.rlen[i]; ++s) {
        if (K.pos_done[K.rind[rb + s]]) continue;
        K.rind[rb + w] = K.rind[rb + s];
        K.rval[rb + w] = K.rval[rb + s];
        ++w;
      }
      K.work += uint64_t(K.rlen[i]);
      K.rlen[i] = w;
    }
    row_max_first(K, i);
    active += K.rlen[i];
  }
  K.active = active;
  for (int32_t j = 0; j < K.k; ++j) K.clen[j] = 0;
  for (int32_t i = 0; i < K.m; ++i) {
    const int64_t rb = K.rbeg[i];
    for (int32_t s = 0; s < K.rlen[i]; ++s) K.clen[K.rind[rb + s]] += 1;
  }
  // Column pool: (active + 1) x the column multiplier, plus one slot per
  // line still to pivot.
  const int32_t kk = K.k > K.m ? K.k : K.m;
  const double cmul = K.cmul != nullptr ? *K.cmul : 3.0;
  if (double(active) >= double(INT64_MAX - (kk - K.steps)) / (cmul > 1.0 ? cmul : 1.0))
    return ZLV_FACTOR_OVERFLOW;
  int64_t ccap = static_cast<int64_t>(double(active + 1) * cmul) + (kk - K.steps);
  if (ccap < active + 1) ccap = active + 1;
  K.cind.release(K.a);
  if (!K.cind.resize(K.a, ccap)) return 1001;
  int64_t pos = 0;
  for (int32_t j = 0; j < K.k; ++j) {
    K.cbeg[j] = pos;
    K.ccap[j] = K.clen[j];
    pos += K.clen[j];
    K.clen[j] = 0;
  }
  K.cend = pos;
  for (int32_t i = 0; i < K.m; ++i) {
    const int64_t rb = K.rbeg[i];
    for (int32_t s = 0; s < K.rlen[i]; ++s) {
      const int32_t j = K.rind[rb + s];
      K.cind[K.cbeg[j] + K.clen[j]] = i;
      K.clen[j] += 1;
    }
  }
  for (int32_t j = 0; j < K.k; ++j) K.ccnt[j] = K.clen[j];
  K.work += uint64_t(K.m) + uint64_t(K.k) + 2 * uint64_t(active);
  return 0;
}

template <class Real>
void kernel_release(KernelA<Real> &K) {
  K.rind.release(K.a);
  K.rval.release(K.a);
  K.cind.release(K.a);
  K.lind.release(K.a);
  K.lval.release(K.a);
  K.uind.release(K.a);
  K.uval.release(K.a);
  K.prow.release(K.a);
  K.pcol.release(K.a);
  K.cval.release(K.a);
  klist_free(K.a, &K.rows);
  klist_free(K.a, &K.cols);
  zlvsys_free(K.a, &K.block);
}

// Hands the remaining active submatrix to the dense kernel.
template <class Real>
int dense_finish(KernelA<Real> &K, double growth_limit, const DenseFacOptions &opt) {
  Buf<int32_t> rl, cl;
  if (!rl.reserve(K.a, K.m + 1) || !cl.reserve(K.a, K.k + 1)) {
    rl.release(K.a);
    cl.release(K.a);
    return 1001;
  }
  int32_t nr = 0, nc = 0;
  for (int32_t i = 0; i < K.m; ++i)
    if (!K.row_done[i] && K.rlen[i] > 0) rl[nr++] = i;
  for (int32_t j = 0; j < K.k; ++j)
    if (!K.pos_done[j] && K.ccnt[j] > 0) cl[nc++] = j;
  // Dense numbers by increasing count (rows and positions alike).
  std::stable_sort(rl.p, rl.p + nr, [&](int32_t x, int32_t y) { return K.rlen[x] < K.rlen[y]; });
  std::stable_sort(cl.p, cl.p + nc, [&](int32_t x, int32_t y) { return K.ccnt[x] < K.ccnt[y]; });
  Buf<double> cw;
  if (!cw.reserve(K.a, nc + 1)) {
    rl.release(K.a);
    cl.release(K.a);
    return ZLV_FACTOR_DENSE_NOMEM;
  }
  for (int32_t b = 0; b < nc; ++b) cw[b] = 1.0 / double(K.ccnt[cl[b]] + 1);
  DenseFacOptions o = opt;
  o.markowitz = K.u;
  o.sing_tol = K.tol;
  o.row_weight = nullptr;
  o.col_weight = cw.p;
  o.alloc = K.a;
  int poll_status = 0;
  o.poll_status = &poll_status;
  int st = 0;
  Real *dense = nullptr;
  int32_t *perm = nullptr;
  if (nr > 0 && nc > 0) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 2, sizeof(Real), int64_t(nr) * nc, sizeof(int32_t),
                         int64_t(nr) + nc + K.m)) {
      st = ZLV_FACTOR_DENSE_NOMEM;
    } else {
      dense = static_cast<Real *>(zlvsys_malloc(K.a, bytes));
      if (dense == nullptr) st = ZLV_FACTOR_DENSE_NOMEM;
    }
    if (st == 0) {
      perm = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(dense) +
                                         ((uint64_t(sizeof(Real)) * uint64_t(nr) * uint64_t(nc) + 15) &
                                          ~uint64_t{15}));
      int32_t *prow = perm, *pcol = perm + nr, *rowpos = perm + nr + nc;
      for (int64_t e = 0; e < int64_t(nr) * nc; ++e) dense[e] = 0;
      for (int32_t a = 0; a < nr; ++a) rowpos[rl[a]] = a;
      for (int32_t b = 0; b < nc; ++b) K.map[cl[b]] = b;
      for (int32_t a = 0; a < nr; ++a) {
        int32_t i = rl[a];
        for (int32_t s = 0; s < K.rlen[i]; ++s)
          dense[int64_t(K.map[K.rind[K.rbeg[i] + s]]) * nr + a] = K.rval[K.rbeg[i] + s];
      }
      for (int32_t b = 0; b < nc; ++b) K.map[cl[b]] = -1;
      int32_t rank = densefac_factor<Real>(dense, nr, nc, nr, prow, pcol, &o, detmt_dummy_clock());
      if (rank < 0) {
        st = poll_status != 0 ? poll_status : ZLV_FACTOR_DENSE_NOMEM;
        rank = 0;
      }
      K.work += uint64_t(nr) * uint64_t(nc) * uint64_t(rank > 0 ? rank : 1);
      for (int32_t t = 0; t < rank && st == 0; ++t) {
        int32_t s = K.steps;
        Real d = dense[int64_t(t) * nr + t];
        int32_t r = rl[prow[t]], p = cl[pcol[t]];
        K.piv_row[s] = r;
        K.piv_pos[s] = p;
        K.piv_val[s] = d;
        K.lbeg[s] = K.lcount;
        K.ubeg[s] = K.ucount;
        K.row_done[r] = 1;
        K.pos_done[p] = 1;
        Real inv = Real(1) / d;
        for (int32_t b = t + 1; b < rank && st == 0; ++b) {
          Real v = dense[int64_t(b) * nr + t];
          if (rabs(v) > K.zero_tol) {
            if (!push_u(K, cl[pcol[b]], v * inv)) st = 1001;
            double av = double(rabs(v));
            if (av > K.amax) K.amax = av;
          }
        }
        for (int32_t a = t + 1; a < nr && st == 0; ++a) {
          Real v = dense[int64_t(t) * nr + a];
          if (rabs(v) > K.zero_tol && !push_l(K, rl[prow[a]], -v)) st = 1001;
        }
        K.steps = s + 1;
        K.lbeg[s + 1] = K.lcount;
        K.ubeg[s + 1] = K.ucount;
      }
      K.fill += int64_t(nr) * nc - K.active;
    }
  }
  zlvsys_free(K.a, &dense);
  rl.release(K.a);
  cl.release(K.a);
  cw.release(K.a);
  if (st == 0 && growth_limit > 0 && K.amax > growth_limit)
    st = 9009;
  return st;
}

}  // namespace

template <class Real, class Index>
void ftsolve_build_row_file(LuFactorT<Real, Index> *f, int32_t m, DetClock *clock) {
  if (m == 0) {
    f->row_file_fill = f->row_file_end;
    return;
  }
  int64_t e = 0;
  for (int32_t s = 0; s < m; ++s) e += f->u_row_count[s];
  int64_t end = static_cast<int64_t>(f->row_file_end);
  bool packed = (end - m) / 2 < e;
  int64_t start = 0;
  int64_t last_start = 0;
  for (int32_t s = 0; s < m; ++s) {
    f->u_row_begin[s] = static_cast<Index>(start);
    f->u_row_end[s] = static_cast<Index>(start);
    last_start = start;
    start += packed ? f->u_row_count[s] : 2 * int64_t(f->u_row_count[s]) + 1;
  }
  int64_t fill = last_start + f->u_row_count[m - 1];
  f->row_file_fill = static_cast<Index>(fill < end ? fill : end);
  for (int64_t q = 0; q <= end; ++q) f->u_row_position[q] = -1;
  for (int32_t p = 0; p < m; ++p) {
    for (Index q = f->u_col_begin[p]; q < f->u_col_end[p]; ++q) {
      int32_t s = f->u_col_slot[q];
      Index at = f->u_row_end[s];
      f->u_row_position[at] = p;
      f->u_row_value[at] = f->u_col_value[q];
      f->u_row_end[s] = at + 1;
    }
  }
  detclock_charge(clock, uint64_t(end) + uint64_t(2 * e) + uint64_t(m));
}

template <class Real, class Index>
int lu_lay_out_factor(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz, double rmul,
                      int64_t lt, int64_t ut, const int64_t *lbeg, const int32_t *lind, const Real *lval,
                      const int64_t *ubeg, const int32_t *uind, const Real *uval, const Real *piv,
                      const int32_t *row, const int32_t *col, int64_t fill, int64_t basis_nnz, Allocator *a,
                      DetClock *clock, uint64_t *work) {
  int st = 0;
  int64_t R = static_cast<int64_t>(double(nnz + m) * rmul);
  int64_t need = lt + 2 * ut + int64_t(m) + 2;
  if (R < need) R = need;
  if (R > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2) st = ZLV_FACTOR_OVERFLOW;
  if (st == 0 && (f->u_row_position == nullptr || static_cast<int64_t>(f->row_file_capacity) < R))
    st = lu_grow_entries<Real, Index>(env, &f->u_row_position, &f->u_row_value,
                                      &f->row_file_capacity, R, 0, 1);
  int64_t ccap = ut + (f->col_file_hint > m ? f->col_file_hint : m) + 1;
  if (st == 0 && ccap > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2)
    st = ZLV_FACTOR_OVERFLOW;
  if (st == 0 && (f->u_col_slot == nullptr || static_cast<int64_t>(f->col_file_capacity) < ccap))
    st = lu_grow_entries<Real, Index>(env, &f->u_col_slot, &f->u_col_value,
                                      &f->col_file_capacity, ccap, 0, 1);
  if (st == 0) {
    const int64_t cap = static_cast<int64_t>(f->row_file_capacity);
    // L entries at the top of the row file, step 0 highest.
    f->row_file_end = static_cast<Index>(cap - lt - 1);
    f->l_index = f->u_row_position;
    f->l_value = f->u_row_value;
    int64_t at = cap - lt;
    f->l_unit_steps = 0;
    bool leading = true;
    for (int32_t t = 0; t < m; ++t) {
      f->l_col_begin[t] = static_cast<Index>(at);
      for (int64_t q = lbeg[t]; q < lbeg[t + 1]; ++q) {
        f->u_row_position[at] = lind[q];
        f->u_row_value[at] = lval[q];
        ++at;
      }
      f->l_col_end[t] = static_cast<Index>(at);
      if (leading && lbeg[t + 1] == lbeg[t]) {
        f->l_unit_steps = t + 1;
      } else {
        leading = false;
      }
      f->pivot_scale[t] = Real(1) / piv[t];
      f->row_of_slot[t] = row[t];
      f->slot_of_row[row[t]] = t;
      f->position_of_step[t] = col[t];
      f->step_of_position[col[t]] = t;
      f->slot_of_step[t] = t;
      f->step_of_slot[t] = t;
      f->u_row_count[t] = int32_t(ubeg[t + 1] - ubeg[t]);
    }
    f->l_total = static_cast<Index>(lt);
    f->l_nnz = static_cast<Index>(lt);
    // U column file: per position, entries (slot, value) by increasing step.
    for (int32_t p = 0; p < m; ++p) f->u_col_end[p] = 0;
    for (int64_t q = 0; q < ut; ++q) f->u_col_end[uind[q]] += 1;
    int64_t pos = 0;
    for (int32_t p = 0; p < m; ++p) {
      int64_t c = static_cast<int64_t>(f->u_col_end[p]);
      f->u_col_begin[p] = static_cast<Index>(pos);
      f->u_col_end[p] = static_cast<Index>(pos);
      pos += c;
    }
    for (int32_t t = 0; t < m; ++t) {
      for (int64_t q = ubeg[t]; q < ubeg[t + 1]; ++q) {
        int32_t p = uind[q];
        Index e = f->u_col_end[p];
        f->u_col_slot[e] = t;
        f->u_col_value[e] = uval[q];
        f->u_col_end[p] = e + 1;
      }
    }
    f->col_file_fill = static_cast<Index>(ut);
    f->col_file_end = f->col_file_capacity;
    f->u_unit_steps = 0;
    for (int32_t t = 0; t < m; ++t) {
      int32_t p = f->position_of_step[t];
      if (f->u_col_end[p] != f->u_col_begin[p]) break;
      f->u_unit_steps = t + 1;
    }
    if (work != nullptr) *work += 4 * uint64_t(m) + 3 * uint64_t(lt + ut);
    ftsolve_build_row_file(f, m, clock);
    f->large_fill = (fill >= int64_t(0.3 * double(nnz))) ? 1 : 0;
    f->basis_nnz = static_cast<Index>(basis_nnz);
    f->basis_nnz_at_refactor = f->basis_nnz;
    f->factor_nnz_at_refactor = static_cast<Index>(lt + ut);
    f->factor_nnz = double(lt + ut);
    f->solve_cost_sum = 0;
    f->average_cost = 0;
    f->updates = 0;  // previous_updates belongs to the drivers
    f->u_inverse_row.count = 0;
    f->spike.count = 0;
    f->u_inverse_row_position = -1;
    if (f->eta != nullptr) zlvel_eta_reset(f->eta);
    // Row-wise L copy for the backward solves, unless the fill is large
    // or the hypersparse paths are off; otherwise no stale copy is kept.
    if (!f->large_fill && !f->hypersparse_off) {
      st = solve_build_l_row_file<Real, Index>(env, f);
    } else {
      zlvsys_free(a, &f->l_row_begin);
      zlvsys_free(a, &f->l_row_end);
      zlvsys_free(a, &f->l_row_slot);
      zlvsys_free(a, &f->l_row_value);
      f->l_row_capacity = 0;
    }
    f->valid = st == 0 ? 1 : 0;
  }
  return st;
}

template <class Real, class Index>
int factor_kernel_a(ZLVENV *env, LuFactorT<Real, Index> *f, const FactorColumns *cols,
                    FactorKernelArgs *args, DetClock *clock) {
  if (f == nullptr || cols == nullptr || args == nullptr) return 1003;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const int32_t m = cols->m, k = cols->k;
  if (m != f->m || k < 0 || args->row_done == nullptr || args->pos_done == nullptr) return 1003;
  const bool basis_mode = (k == m && args->row_mask == nullptr);
  // Singleton order from the growth of the solve work per update of the
  // previous factor (factor_nnz starts at its L + U size and the updates
  // add their etas and spikes): small growth favours row singletons first.
  if (f->previous_updates != 0 && f->factor_size != 0) {
    const double nf = double(f->factor_size);
    const double g = (double(m) + f->factor_nnz - nf) / nf / double(f->previous_updates);
    if (f->singleton_order == 1 && g < 7.5e-5) {
      f->singleton_order = 0;
    } else if (f->singleton_order == 0 && g > 1.5e-4) {
      f->singleton_order = 1;
    }
  }
  lu_record_discard(env, f);
  KernelA<Real> K;
  K.a = kalloc(env);
  K.m = m;
  K.k = k;
  K.tol = args->sing_tol;
  K.u = args->markowitz;
  K.zero_tol = lu_zero_tol<Real>();
  K.row_done = args->row_done;
  K.pos_done = args->pos_done;
  args->rank = 0;
  const int32_t kk = k > m ? k : m;
  // Per-call block: row arrays (3m), column arrays (3k), map, marks, values,
  // per-step arrays.
  // Two passes over the same carving: the first (base null) only sums the
  // rounded sizes, so no pointer is formed from a null base.
  auto carve = [&](char *base) -> uint64_t {
    uint64_t off = 0;
    auto take = [&](auto **field, int64_t n) {
      using T = std::remove_pointer_t<std::remove_reference_t<decltype(*field)>>;
      if (base != nullptr) *field = reinterpret_cast<T *>(base + off);
      off += (uint64_t(sizeof(T)) * uint64_t(n > 0 ? n : 0) + 15) & ~uint64_t{15};
    };
    take(&K.rbeg, m);
    take(&K.cbeg, k);
    take(&K.rlen, m);
    take(&K.rcap, m);
    take(&K.clen, k);
    take(&K.ccap, k);
    take(&K.map, k);
    take(&K.wmark, k);
    take(&K.wval, k);
    take(&K.piv_row, kk);
    take(&K.piv_pos, kk);
    take(&K.piv_val, kk);
    take(&K.lbeg, int64_t(kk) + 1);
    take(&K.ubeg, int64_t(kk) + 1);
    take(&K.rcnt, m);
    take(&K.ccnt, k);
    take(&K.squeue, kk);
    return off;
  };
  uint64_t bytes = carve(nullptr);
  K.block = zlvsys_malloc(K.a, bytes > 0 ? bytes : 1);
  if (K.block == nullptr) return 1001;
  carve(static_cast<char *>(K.block));
  int st = 0;
  // Count and load.
  for (int32_t i = 0; i < m; ++i) {
    K.rlen[i] = 0;
    K.row_done[i] = (args->row_mask != nullptr && args->row_mask[i] == 0) ? 1 : 0;
  }
  int64_t nnz = 0;
  for (int32_t j = 0; j < k; ++j) {
    K.pos_done[j] = 0;
    K.map[j] = -1;
    K.wmark[j] = 0;
    K.wval[j] = 0;
    K.clen[j] = 0;
    for (int64_t q = cols->begin[j]; q < cols->end[j]; ++q) {
      int32_t i = cols->row[q];
      if (i < 0 || i >= m) {
        kernel_release(K);
        return 1003;  // entry outside the rows
      }
      if (K.row_done[i] || cols->value[q] == 0.0) continue;
      K.rlen[i] += 1;
      K.clen[j] += 1;
      ++nnz;
      double av = std::fabs(cols->value[q]);
      if (av > K.bmax) K.bmax = av;
    }
  }
  K.amax = K.bmax;
  f->entered_nnz = nnz;
  // Row pool: (entries + rows) x the row multiplier; the loaded column
  // patterns serve the singleton passes only.
  K.rmul = &args->rfilemul;
  K.cmul = &args->cfilemul;
  if (env != nullptr) {
    int32_t v = 1;
    if (zlvparams_get_int(env, 1156, &v) == 0) K.grow_in_place = v;
  }
  const double rmul_in = args->rfilemul, cmul_in = args->cfilemul;
  if (nnz > static_cast<int64_t>(double(INT64_MAX - m) / (args->rfilemul > 1.0 ? args->rfilemul : 1.0))) {
    kernel_release(K);
    return ZLV_FACTOR_OVERFLOW;
  }
  int64_t rcap0 = static_cast<int64_t>(double(nnz + m) * args->rfilemul);
  if (rcap0 < nnz + 16) rcap0 = nnz + 16;
  if (!K.rind.resize(K.a, rcap0) || !K.rval.resize(K.a, rcap0) ||
      !K.cind.resize(K.a, nnz + 16) || !K.cval.resize(K.a, nnz + 16)) {
    kernel_release(K);
    return 1001;
  }
  {
    int64_t pos = 0;
    for (int32_t i = 0; i < m; ++i) {
      K.rbeg[i] = pos;
      K.rcap[i] = K.rlen[i];
      pos += K.rlen[i];
      K.rlen[i] = 0;
    }
    K.rend = pos;
    pos = 0;
    for (int32_t j = 0; j < k; ++j) {
      K.cbeg[j] = pos;
      K.ccap[j] = K.clen[j];
      pos += K.clen[j];
      K.clen[j] = 0;
    }
    K.cend = pos;
    for (int32_t j = 0; j < k; ++j) {
      for (int64_t q = cols->begin[j]; q < cols->end[j]; ++q) {
        int32_t i = cols->row[q];
        if (K.row_done[i] || cols->value[q] == 0.0) continue;
        // A repeated row in one column is summed into one entry: positions
        // enter the rows in increasing order, so the repeat is the row's
        // last entry and the pattern's last row.
        const int64_t rb = K.rbeg[i];
        if (K.rlen[i] > 0 && K.rind[rb + K.rlen[i] - 1] == j) {
          K.rval[rb + K.rlen[i] - 1] += static_cast<Real>(cols->value[q]);
          K.cval[K.cbeg[j] + K.clen[j] - 1] += static_cast<Real>(cols->value[q]);
          continue;
        }
        K.rind[rb + K.rlen[i]] = j;
        K.rval[rb + K.rlen[i]] = static_cast<Real>(cols->value[q]);
        K.rlen[i] += 1;
        K.cind[K.cbeg[j] + K.clen[j]] = i;
        K.cval[K.cbeg[j] + K.clen[j]] = static_cast<Real>(cols->value[q]);
        K.clen[j] += 1;
      }
    }
    K.active = 0;
    for (int32_t i = 0; i < m; ++i) K.active += K.rlen[i];
    K.work += uint64_t(nnz) * 2 + uint64_t(m) + uint64_t(k);
  }
  const int64_t loaded = K.active;
  // Singleton passes, column singletons first or row singletons first.
  for (int32_t i = 0; i < m; ++i) K.rcnt[i] = K.row_done[i] ? 0 : K.rlen[i];
  for (int32_t j = 0; j < k; ++j) K.ccnt[j] = K.clen[j];
  for (int pass = 0; pass < 2 && st == 0; ++pass) {
    if ((pass == 0) == (f->singleton_order != 0)) {
      st = column_singletons(K);
      f->steps_after_col_singletons = K.steps;
    } else {
      st = row_singletons(K);
      f->steps_after_row_singletons = K.steps;
    }
  }
  if (st == 0) st = singletons_finish(K);
  K.cval.release(K.a);
  if (st == 0 &&
      (klist_init(K.a, &K.rows, m, k + 1) != 0 || klist_init(K.a, &K.cols, k, m + 1) != 0))
    st = 1001;
  if (st == 0) {
    for (int32_t i = 0; i < m; ++i)
      if (!K.row_done[i] && K.rlen[i] > 0) klist_push(&K.rows, i, K.rlen[i]);
    for (int32_t j = 0; j < k; ++j)
      if (!K.pos_done[j] && K.clen[j] > 0) klist_push(&K.cols, j, K.clen[j]);
  }
  f->rank_before_loop = K.steps;
  f->singleton_eliminated = loaded - K.active;
  f->work_tally = double(loaded - K.active);
  // Markowitz loop with the dense hand-off.
  const int32_t target = k < m ? k : m;
  bool dense_done = false;
  bool no_pivot = false;
  // Hidden parameter 1137 = 1 polls the termination check per pivot.
  int32_t poll = args->poll_termination;
  if (env != nullptr && poll == 0) {
    int32_t v = 0;
    if (zlvparams_get_int(env, 1137, &v) == 0 && v == 1) poll = 1;
  }
  while (st == 0 && K.steps < target) {
    if (poll && env != nullptr) {
      st = callback_check_termination(env);
      if (st != 0) break;
    }
    // Dense hand-off once the active submatrix exceeds the record's
    // density threshold over the rows left.
    const double left_r = double(m - K.steps);
    if (args->row_mask == nullptr &&
        double(K.active) > f->dense_threshold * left_r * left_r + 1e-10) {
      DenseFacOptions opt;
      opt.mode = f->factor_ints[0];
      opt.default_mode = f->factor_ints[1];
      opt.refine = f->factor_ints[2];
      opt.default_mode_out = &f->factor_ints[1];
      if (poll) opt.poll_env = env;
      st = dense_finish(K, args->growth_limit, opt);
      dense_done = true;
      break;
    }
    int32_t r = -1, p = -1;
    if (!choose_pivot(K, &r, &p)) {
      no_pivot = true;
      break;
    }
    st = eliminate(K, r, p, args->growth_limit);
  }
  // Parked lines return to their lists when the loop ends on its own or
  // hands the rest to the dense kernel.
  if (!no_pivot && (st == 0 || st == ZLV_FACTOR_POOR) && K.rows.nodes != nullptr) {
    klist_unpark_all(&K.cols, K.ccnt, K.pos_done);
    klist_unpark_all(&K.rows, K.rlen, K.row_done);
  }
  args->rank = K.steps;
  if (args->rhs_transform != nullptr) {
    double *x = args->rhs_transform;
    for (int32_t t = 0; t < K.steps; ++t) {
      Real xr = static_cast<Real>(x[K.piv_row[t]]);
      if (xr == 0) continue;
      for (int64_t q = K.lbeg[t]; q < K.lbeg[t + 1]; ++q)
        x[K.lind[q]] = static_cast<double>(static_cast<Real>(x[K.lind[q]]) + xr * K.lval[q]);
    }
    K.work += uint64_t(K.lcount) + uint64_t(K.steps);
  }
  if (args->pos_range != nullptr && args->row_absorb != nullptr && args->row_remaining != nullptr) {
    for (int32_t i = 0; i < m; ++i) {
      args->row_absorb[i] = 0.0;
      args->row_remaining[i] = 0;
      if (K.row_done[i]) continue;
      if (dense_done) {
        // The pool no longer holds the eliminated rows: nothing is proven.
        args->row_absorb[i] = std::numeric_limits<double>::infinity();
        continue;
      }
      double best = 0.0;
      for (int32_t s = 0; s < K.rlen[i]; ++s) {
        double a = double(rabs(K.rval[K.rbeg[i] + s]));
        if (a > 1e-10) best = std::max(best, a * args->pos_range[K.rind[K.rbeg[i] + s]]);
      }
      args->row_absorb[i] = best;
      args->row_remaining[i] = K.rlen[i];
      K.work += uint64_t(K.rlen[i]);
    }
  }
  f->factor_size = f->entered_nnz + K.fill;
  // Pivot ratio.
  double ratio = 1.0;
  if (K.steps > 0) {
    double big = 1.0, small = 1.0;
    for (int32_t t = 0; t < K.steps; ++t) {
      double v = double(rabs(K.piv_val[t]));
      if (v > big) big = v;
      if (v < small) small = v;
    }
    ratio = big / small;
  }
  if (st == 0 && K.steps < target) st = ZLV_FACTOR_SINGULAR;
  if (st == 0 && k != m) st = k > m ? ZLV_FACTOR_SINGULAR : st;
  if (args->pivot_ratio != nullptr) {
    *args->pivot_ratio = ratio;
  } else if (st == 0 && basis_mode) {
    double u = args->markowitz;
    if ((ratio > 1e9 && u < 0.1) || (ratio > 1e10 && u < 0.2) || (ratio > 1e11 && u < 0.3) ||
        (ratio > 1e12 && u < 0.5) || (ratio > 1e13 && u < 0.9999899999))
      st = ZLV_FACTOR_POOR;
  }
  // Finish the factor (basis mode, success).
  if (st == 0 && basis_mode) {
    int64_t bnz = 0;
    for (int32_t j = 0; j < k; ++j) bnz += cols->end[j] - cols->begin[j];
    st = lu_lay_out_factor<Real, Index>(env, f, m, nnz, args->rfilemul, K.lcount, K.ucount, K.lbeg, K.lind.p,
                                        K.lval.p, K.ubeg, K.uind.p, K.uval.p, K.piv_val, K.piv_row, K.piv_pos,
                                        K.fill, bnz, K.a, clock, nullptr);
  }
  if (st == 1001) {
    // Release the large arrays so that a retry starts from empty ones.
    zlvsys_free(K.a, &f->u_row_position);
    zlvsys_free(K.a, &f->u_row_value);
    zlvsys_free(K.a, &f->u_col_slot);
    zlvsys_free(K.a, &f->u_col_value);
    zlvsys_free(K.a, &f->l_row_begin);
    zlvsys_free(K.a, &f->l_row_end);
    zlvsys_free(K.a, &f->l_row_slot);
    zlvsys_free(K.a, &f->l_row_value);
    f->row_file_capacity = 0;
    f->col_file_capacity = 0;
    f->l_row_capacity = 0;
    f->l_index = nullptr;
    f->l_value = nullptr;
    // The eta entries go too; the file grows again when updates need it.
    if (f->eta != nullptr) zlvel_eta_resize_entries(env, f->eta, 0);
  }
  if (st == ZLV_FACTOR_SINGULAR && args->row_mask != nullptr) f->valid = 1;
  // Pools that grew leave their scaled multipliers with the record.
  if (args->rfilemul != rmul_in) f->row_file_factor = args->rfilemul;
  if (args->cfilemul != cmul_in) f->col_file_factor = args->cfilemul;
  detclock_charge(clock, K.work);
  kernel_release(K);
  return st;
}

#define ZLV_KA_INSTANTIATE(R, I)                                                              \
  template int factor_kernel_a<R, I>(ZLVENV *, LuFactorT<R, I> *, const FactorColumns *,      \
                                     FactorKernelArgs *, DetClock *);                          \
  template void ftsolve_build_row_file<R, I>(LuFactorT<R, I> *, int32_t, DetClock *);                \
  template int lu_lay_out_factor<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t, double, int64_t, int64_t, \
                                       const int64_t *, const int32_t *, const R *, const int64_t *,         \
                                       const int32_t *, const R *, const R *, const int32_t *,               \
                                       const int32_t *, int64_t, int64_t, Allocator *, DetClock *, uint64_t *);
ZLV_KA_INSTANTIATE(double, int64_t)
ZLV_KA_INSTANTIATE(double, int32_t)
ZLV_KA_INSTANTIATE(long double, int64_t)
ZLV_KA_INSTANTIATE(long double, int32_t)
