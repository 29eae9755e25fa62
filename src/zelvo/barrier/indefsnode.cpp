#include "zelvo/barrier/indefsnode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/indefbinsearch.h"
#include "zelvo/barrier/indefblas.h"
#include "zelvo/barrier/indefgang.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kAlpha = 0.640388203;
constexpr double kFloorScale = 1e-26;
constexpr double kCancel = 1e-14;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

template <class T>
T *alloc_n(ZLVENV *env, int64_t n) {
  if (n < 1) n = 1;
  if (uint64_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(alloc_of(env), size_t(n) * sizeof(T)));
}

// Front entry (i, j), leading dimension ld.
struct Front {
  double *v;
  int64_t ld;
  double &operator()(int64_t i, int64_t j) const { return v[i + j * ld]; }
};

inline double refmag(const IndefSpMat *sp, int32_t q) {
  return std::max(sp->posacc[q], -sp->negacc[q]);
}

inline void accumulate(IndefSpMat *sp, int32_t q, double t) {
  if (t > 0.0)
    sp->posacc[q] += t;
  else
    sp->negacc[q] += t;
}

// Largest magnitude of pivot column k of the remaining block f.. over its
// diagonal, its row within the block and every row below (n rows).
inline double column_max(const Front &a, int32_t k, int32_t f, int32_t n) {
  double g = std::fabs(a(k, k));
  for (int32_t j = f; j < k; ++j) g = std::max(g, std::fabs(a(k, j)));
  const double *ck = &a(0, k);
  for (int32_t i = k + 1; i < n; ++i) g = std::max(g, std::fabs(ck[i]));
  return g;
}

// Threshold tests of a 1x1 pivot at k and of a 2x2 pivot at (j, i),
// measured against the whole columns, off-diagonal rows included.
inline bool stable_1x1(const Front &a, int32_t k, int32_t f, int32_t n, double u) {
  return std::fabs(a(k, k)) > u * column_max(a, k, f, n);
}
inline bool stable_2x2(const Front &a, int32_t j, int32_t i, int32_t f, int32_t n, double u) {
  const double gj = column_max(a, j, f, n), gi = column_max(a, i, f, n);
  const double ajj = std::fabs(a(j, j)), aii = std::fabs(a(i, i)), b = std::fabs(a(i, j));
  const double det = std::fabs(a(j, j) * a(i, i) - a(i, j) * a(i, j));
  return det > u * std::max(gj * b + ajj * gi, gj * aii + gi * b);
}

// Swaps pivot positions b and c of the front together with their columns.
void swap_pivots(ZLVENV *env, IndefSupernode *s, int32_t b, int32_t c) {
  if (b == c) return;
  indefsnode_swap(env, s->values, s->nrows, b, c);
  std::swap(s->cols[b], s->cols[c]);
}

// Split elimination of a pivot on the gang: the multipliers of the pivot
// block's columns are computed first (into l1, and l2 for a 2x2 pivot) with
// the pivot columns left as they are, the blocks of columns then subtract
// the pivot's terms from their own columns, and the pivot columns receive
// their multipliers afterwards. Each entry gets the terms of the one-thread
// loop in its order, so the front is the same.
struct ElimSplit {
  double *v;
  int64_t ld;
  int32_t f, j0, n;  // pivot position, first column to update, rows
  const double *l1, *l2;
  int32_t cut[kIndefGangMax + 1];
  uint64_t work[kIndefGangMax];
};

void elim_block(void *ctx, int32_t b, int32_t) {
  auto *e = static_cast<ElimSplit *>(ctx);
  const int32_t j0 = e->j0 + e->cut[b], j1 = e->j0 + e->cut[b + 1], n = e->n;
  const double *c0 = e->v + int64_t(e->f) * e->ld;
  uint64_t work = 0;
  if (e->l2 == nullptr) {
    for (int32_t j = j0; j < j1; ++j) {
      const double l = e->l1[j];
      if (l == 0.0) continue;
      double *cj = e->v + int64_t(j) * e->ld;
      for (int32_t i = j + 1; i < n; ++i) cj[i] -= c0[i] * l;
      work += uint64_t(n - j);
    }
  } else {
    const double *c1 = c0 + e->ld;
    for (int32_t j = j0; j < j1; ++j) {
      const double l1 = e->l1[j], l2 = e->l2[j];
      double *cj = e->v + int64_t(j) * e->ld;
      for (int32_t i = j + 1; i < n; ++i) cj[i] -= c0[i] * l1 + c1[i] * l2;
      work += 2 * uint64_t(n - j);
    }
  }
  e->work[b] = work;
}

// Whether the elimination at f (first column to update j0) is worth the
// gang: the trailing columns hold enough entries.
inline bool split_elimination(const IndefSpMat *sp, const double *buf, int32_t j0, int32_t p,
                              int32_t n) {
  if (sp->gang == nullptr || buf == nullptr || j0 >= p) return false;
  const int64_t m = p - j0, top = n - j0;
  return m * (2 * top - m) / 2 >= kIndefGangMinWork;
}

// Runs the column blocks j0 .. p-1 of a split elimination (multipliers l1,
// and l2 for a 2x2 pivot); the work. Kept out of line, so that the small
// eliminations keep a lean frame.
[[gnu::noinline]] uint64_t run_split(IndefSpMat *sp, double *v, int64_t ld, int32_t f, int32_t j0,
                                     int32_t p, int32_t n, const double *l1, const double *l2) {
  ElimSplit e{v, ld, f, j0, n, l1, l2, {}, {}};
  const int32_t T = sp->gang->nblocks;
  indefgang_trapezoid_cuts(p - j0, n - j0, T, e.cut);
  indefgang_run(sp->gang, elim_block, &e);
  uint64_t work = 0;
  for (int32_t b = 0; b < T; ++b) work += e.work[b];
  return work;
}

// Eliminates the 1x1 pivot at f of a front with p pivot columns and n rows;
// buf (p doubles, may be null) lets a gang share the work.
uint64_t eliminate_1x1(IndefSpMat *sp, IndefSupernode *s, const Front &a, int32_t f, int32_t p,
                       int32_t n, double *buf = nullptr) {
  const double piv = a(f, f);
  uint64_t work = 0;
  // Multiplier of row j; the pivot's change goes to its diagonal.
  auto multiplier = [&](int32_t j) {
    const double x = a(j, f);
    const double l = x / piv;
    const double t = -x * l;
    a(j, j) += t;
    accumulate(sp, s->cols[j], t);
    return l;
  };
  if (split_elimination(sp, buf, f + 1, p, n)) {
    for (int32_t j = f + 1; j < p; ++j) buf[j] = multiplier(j);
    work = run_split(sp, a.v, a.ld, f, f + 1, p, n, buf, nullptr);
    for (int32_t j = f + 1; j < p; ++j) a(j, f) = buf[j];
    double *cf = &a(0, f);
    for (int32_t i = p; i < n; ++i) cf[i] /= piv;
    s->kinds[f] = PIVKIND_1X1;
    return work + uint64_t(n);
  }
  for (int32_t j = f + 1; j < p; ++j) {
    const double l = multiplier(j);
    a(j, f) = l;
    if (l != 0.0) {
      double *cj = &a(0, j);
      const double *cf = &a(0, f);
      for (int32_t i = j + 1; i < n; ++i) cj[i] -= cf[i] * l;
      work += uint64_t(n - j);
    }
  }
  double *cf = &a(0, f);
  for (int32_t i = p; i < n; ++i) cf[i] /= piv;
  s->kinds[f] = PIVKIND_1X1;
  return work + uint64_t(n);
}

// Eliminates the 2x2 pivot at f, f+1; buf (2p doubles, may be null) lets
// a gang share the work.
uint64_t eliminate_2x2(IndefSpMat *sp, IndefSupernode *s, const Front &a, int32_t f, int32_t p,
                       int32_t n, double *buf = nullptr) {
  const double da = a(f, f), db = a(f + 1, f), dc = a(f + 1, f + 1);
  const double det = da * dc - db * db;
  uint64_t work = 0;
  double *c0 = &a(0, f), *c1 = &a(0, f + 1);
  const bool split = split_elimination(sp, buf, f + 2, p, n);
  // Multipliers of row j and the pivot's change to its diagonal.
  auto multipliers = [&](int32_t j, double *l1, double *l2) {
    const double x = c0[j], y = c1[j];
    *l1 = (x * dc - y * db) / det;
    *l2 = (y * da - x * db) / det;
    const double t = -(x * *l1 + y * *l2);
    a(j, j) += t;
    accumulate(sp, s->cols[j], t);
  };
  for (int32_t j = f + 2; split && j < p; ++j) multipliers(j, &buf[j], &buf[p + j]);
  if (split) {
    work = run_split(sp, a.v, a.ld, f, f + 2, p, n, buf, buf + p);
    for (int32_t j = f + 2; j < p; ++j) {
      c0[j] = buf[j];
      c1[j] = buf[p + j];
    }
  }
  for (int32_t j = split ? p : f + 2; j < p; ++j) {
    double l1, l2;
    multipliers(j, &l1, &l2);
    c0[j] = l1;
    c1[j] = l2;
    double *cj = &a(0, j);
    for (int32_t i = j + 1; i < n; ++i) cj[i] -= c0[i] * l1 + c1[i] * l2;
    work += 2 * uint64_t(n - j);
  }
  for (int32_t i = p; i < n; ++i) {
    const double x = c0[i], y = c1[i];
    c0[i] = (x * dc - y * db) / det;
    c1[i] = (y * da - x * db) / det;
  }
  s->kinds[f] = PIVKIND_2X2_FIRST;
  s->kinds[f + 1] = PIVKIND_2X2_SECOND;
  return work + 2 * uint64_t(n);
}

// The rank-one update of a square front's trailing triangle (order m, the
// multipliers in l, the pivot column at a) split into blocks of columns.
struct LowerSplit {
  int32_t m;
  const double *a;
  int64_t ld;
  const double *l;
  double *x;
  int32_t cut[kIndefGangMax + 1];
  uint64_t work[kIndefGangMax];
  // Per block, the largest updated diagonal magnitude of its columns and
  // its first column (-1 for an empty block).
  double dmax[kIndefGangMax];
  int32_t dpos[kIndefGangMax];
};

void lower_block(void *ctx, int32_t b, int32_t) {
  auto *e = static_cast<LowerSplit *>(ctx);
  const int32_t j0 = e->cut[b], j1 = e->cut[b + 1];
  e->work[b] = indefblas_lower_update_cols(e->m, j0, j1, 1, e->a, e->ld, e->l, e->m, -1.0, 1.0,
                                           e->x, e->ld);
  double big = -1.0;
  int32_t at = -1;
  for (int32_t j = j0; j < j1; ++j) {
    const double v = std::fabs(e->x[j + j * e->ld]);
    if (v > big) {
      big = v;
      at = j;
    }
  }
  e->dmax[b] = big;
  e->dpos[b] = at;
}

// The work of the columns; the caller adds the m of the whole call.
uint64_t run_lower_split(IndefSpMat *sp, LowerSplit *e) {
  const int32_t T = sp->gang->nblocks;
  indefgang_trapezoid_cuts(e->m, e->m, T, e->cut);
  indefgang_run(sp->gang, lower_block, e);
  uint64_t work = 0;
  for (int32_t b = 0; b < T; ++b) work += e->work[b];
  return work;
}

// Moves D (and its inverse) of the npiv eliminated pivots into the pivot
// blocks and clears them in the front.
void store_pivots(IndefSupernode *s) {
  Front a{s->values, s->nrows};
  PivotBlocks *d = s->d, *di = s->dinv;
  const int32_t np = s->npiv;
  d->n2x2 = di->n2x2 = 0;
  d->npiv = di->npiv = np;
  for (int32_t k = 0; k < np;) {
    const uint8_t kind = s->kinds[k];
    if (kind == PIVKIND_2X2_FIRST && k + 1 < np) {
      const double x = a(k, k), y = a(k + 1, k), z = a(k + 1, k + 1);
      const double det = x * z - y * y;
      d->diag[k] = x;
      d->diag[k + 1] = z;
      di->diag[k] = z / det;
      di->diag[k + 1] = x / det;
      const int32_t b = d->n2x2++;
      di->n2x2++;
      d->off[b] = y;
      di->off[b] = -y / det;
      d->first[b] = di->first[b] = k;
      d->second[b] = di->second[b] = k + 1;
      a(k, k) = a(k + 1, k) = a(k + 1, k + 1) = 0.0;
      k += 2;
      continue;
    }
    if (kind == PIVKIND_ZERO) {
      d->diag[k] = di->diag[k] = 0.0;
    } else {
      d->diag[k] = a(k, k);
      di->diag[k] = 1.0 / a(k, k);
    }
    a(k, k) = 0.0;
    ++k;
  }
}

// Hands columns f..p-1 of s to its parent and restores s's row order.
int hand_off(ZLVENV *env, IndefSupernode *s, int32_t idx, IndefSpMat *sp, int32_t thread,
             int32_t f, int32_t *ndeferred) {
  const int32_t p = s->npiv, n = s->nrows, c = p - f;
  if (s->parent < 0 || s->parent >= sp->nsuper) return 1003;
  auto *b = static_cast<DeferredBlock *>(zlvsys_calloc(alloc_of(env), 1, sizeof(DeferredBlock)));
  if (b == nullptr) return 1001;
  b->rows = alloc_n<int32_t>(env, n - p);
  if (b->rows == nullptr) {
    zlvsys_free(alloc_of(env), &b);
    return 1001;
  }
  if (n > p) std::memcpy(b->rows, s->rows, size_t(n - p) * sizeof(int32_t));
  *ndeferred += c;
  s->flags |= 1;
  IndefSupernode *par = sp->sn[s->parent];
  b->src = s;
  b->src_index = idx;
  b->ncols = c;
  b->nrows = n - f;
  b->ld = n;
  b->cols = s->cols + f;
  b->values = s->values + f + int64_t(f) * n;
  b->next = par->deferred_in[thread];
  par->deferred_in[thread] = b;

  s->rows -= c;
  for (int32_t k = 0; k < c; ++k) s->rows[k] = s->cols[f + k];
  DetClock *clk = detmt_env_clock(env);
  const int32_t nr = n - f;
  uint64_t work = uint64_t(c);
  if (f == 0) {
    sort_int_asc(nr, s->rows, clk);
  } else {
    Front a{s->values, n};
    for (int32_t x = c - 1; x >= 0; --x) {
      int32_t nf = 0;
      const int32_t y = indefbinsearch_find(s->rows[x], s->rows + x + 1, nr - x - 1, &nf, clk);
      if (y <= 0) continue;
      const int32_t v = s->rows[x];
      std::memmove(s->rows + x, s->rows + x + 1, size_t(y) * sizeof(int32_t));
      s->rows[x + y] = v;
      for (int32_t col = 0; col < f; ++col) {
        double *cc = &a(f + x, col);
        const double t = cc[0];
        std::memmove(cc, cc + 1, size_t(y) * sizeof(double));
        cc[y] = t;
      }
      work += uint64_t(y) * uint64_t(f + 1);
    }
  }
  detclock_charge(clk, work);
  s->npiv = f;
  return 0;
}

}  // namespace

// ---- records -----------------------------------------------------------------

int indefsnode_new(ZLVENV *env, IndefSupernode **out, int32_t npiv, int32_t nrows, int32_t nheads) {
  *out = nullptr;
  auto *s = static_cast<IndefSupernode *>(zlvsys_calloc(alloc_of(env), 1, sizeof(IndefSupernode)));
  if (s == nullptr) return 1001;
  s->npiv = npiv;
  s->nrows = nrows;
  s->parent = -1;
  s->nheads = nheads;
  const int32_t heads = nheads > 0 ? nheads : 1;
  s->deferred_in =
      static_cast<DeferredBlock **>(zlvsys_calloc(alloc_of(env), size_t(heads), sizeof(void *)));
  s->cols = alloc_n<int32_t>(env, npiv);
  int32_t *rowmem = alloc_n<int32_t>(env, nrows);
  s->rows = rowmem != nullptr ? rowmem + npiv : nullptr;
  int st = s->deferred_in && s->cols && rowmem ? 0 : 1001;
  if (st == 0) st = indefdependset_list_new(env, &s->updaters);
  if (st == 0 && nheads >= 2) st = indefdependset_list_new(env, &s->waits);
  if (st != 0) {
    if (rowmem == nullptr) s->rows = nullptr;
    indefspmat_supernode_free(env, &s);
    return 1001;
  }
  *out = s;
  return 0;
}

int indefsnode_pivots_new(ZLVENV *env, PivotBlocks **out, int32_t npiv) {
  *out = nullptr;
  const int64_t nb = npiv > 1 ? npiv - 1 : 1;
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 4, sizeof(double), npiv > 0 ? npiv : 1, sizeof(double), nb,
                      sizeof(int32_t), nb, sizeof(int32_t), nb) == 0)
    return 1001;
  auto *p = static_cast<PivotBlocks *>(zlvsys_calloc(alloc_of(env), 1, sizeof(PivotBlocks)));
  if (p == nullptr) return 1001;
  auto *mem = static_cast<char *>(zlvsys_malloc(alloc_of(env), size_t(bytes)));
  if (mem == nullptr) {
    zlvsys_free(alloc_of(env), &p);
    return 1001;
  }
  p->mem = mem;
  uint64_t at = 0;
  auto carve = [&](size_t esz, int64_t cnt) {
    char *q = mem + at;
    at += (esz * uint64_t(cnt) + 15) & ~uint64_t(15);
    return q;
  };
  p->diag = reinterpret_cast<double *>(carve(sizeof(double), npiv > 0 ? npiv : 1));
  p->off = reinterpret_cast<double *>(carve(sizeof(double), nb));
  p->second = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), nb));
  p->first = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), nb));
  p->npiv = npiv;
  *out = p;
  return 0;
}

void indefsnode_pivots_free(ZLVENV *env, PivotBlocks **pp) {
  if (*pp == nullptr) return;
  zlvsys_free(alloc_of(env), &(*pp)->mem);
  zlvsys_free(alloc_of(env), pp);
}

void indefsnode_deferred_free(ZLVENV *env, DeferredBlock **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  zlvsys_free(alloc_of(env), &(*pp)->rows);
  zlvsys_free(alloc_of(env), pp);
}

void indefspmat_supernode_free(ZLVENV *env, IndefSupernode **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  IndefSupernode *s = *pp;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &s->cols);
  zlvsys_free(a, &s->kinds);
  if (s->rows != nullptr) {
    int32_t *mem = indefsnode_rows_mem(s);
    zlvsys_free(a, &mem);
    s->rows = nullptr;
  }
  indefsnode_pivots_free(env, &s->d);
  indefsnode_pivots_free(env, &s->dinv);
  indefdependset_list_free(env, &s->updaters);
  indefdependset_list_free(env, &s->waits);
  if (s->deferred_in != nullptr) {
    const int32_t heads = s->nheads > 0 ? s->nheads : 1;
    for (int32_t h = 0; h < heads; ++h) {
      DeferredBlock *b = s->deferred_in[h];
      while (b != nullptr) {
        DeferredBlock *next = b->next;
        indefsnode_deferred_free(env, &b);
        b = next;
      }
    }
    zlvsys_free(a, &s->deferred_in);
  }
  zlvsys_free(a, pp);
}

// ---- L*D ---------------------------------------------------------------------

namespace {

// The row loops, inlined into the whole product so that a small call pays
// no extra call.
[[gnu::always_inline]] inline void ld_rows(const PivotBlocks *d, int32_t r0, int32_t r1,
                                           const double *l, int64_t ldl, double *w, int64_t ldw) {
  const int32_t np = d->npiv;
  for (int32_t i = 0; i < np; ++i) {
    const double di = d->diag[i];
    const double *li = l + i * ldl;
    double *wi = w + i * ldw;
    for (int32_t r = r0; r < r1; ++r) wi[r] = li[r] * di;
  }
  for (int32_t b = 0; b < d->n2x2; ++b) {
    const int32_t f = d->first[b], s = d->second[b];
    const double e = d->off[b];
    const double *lf = l + f * ldl, *ls = l + s * ldl;
    double *wf = w + f * ldw, *ws = w + s * ldw;
    for (int32_t r = r0; r < r1; ++r) {
      wf[r] += e * ls[r];
      ws[r] += e * lf[r];
    }
  }
}

}  // namespace

void indefsnode_ld_product_rows(const PivotBlocks *d, int32_t r0, int32_t r1, const double *l,
                                int64_t ldl, double *w, int64_t ldw) {
  ld_rows(d, r0, r1, l, ldl, w, ldw);
}

void indefsnode_ld_product(const PivotBlocks *d, int32_t m, const double *l, int64_t ldl, double *w,
                           DetClock *clock) {
  ld_rows(d, 0, m, l, ldl, w, m);
  detclock_charge(clock, uint64_t(m) * uint64_t(d->npiv + 2 * d->n2x2) + 1);
}

// ---- interchange -------------------------------------------------------------

int indefsnode_swap(ZLVENV *env, double *v, int32_t ld, int32_t b, int32_t c) {
  if (b == c) return 0;
  const int32_t m = std::min(b, c), M = std::max(b, c);
  Front a{v, ld};
  std::swap(a(m, m), a(M, M));
  for (int32_t k = 0; k < m; ++k) std::swap(a(m, k), a(M, k));
  for (int32_t k = m + 1; k < M; ++k) std::swap(a(k, m), a(M, k));
  for (int32_t k = M + 1; k < ld; ++k) std::swap(a(k, m), a(k, M));
  detclock_charge(detmt_env_clock(env), uint64_t(ld));
  return 0;
}

// ---- factorisation -----------------------------------------------------------

int indefsnode_factor(ZLVENV *env, IndefSupernode *s, int32_t idx, IndefSpMat *sp, int32_t thread,
                      int32_t *ndeferred, double pivot_tol, int32_t *nperturbed) {
  int st = indefsnode_absorb_deferred(env, s, sp, idx, thread);
  if (st != 0) return st;
  if (s->npiv == 0) return 0;
  // A refactorisation of the same pivot count keeps the pivot arrays of the
  // last one: every entry is written again before it is read.
  if (s->kinds != nullptr && s->d != nullptr && s->dinv != nullptr && s->d->npiv == s->npiv &&
      s->dinv->npiv == s->npiv) {
    s->d->n2x2 = s->dinv->n2x2 = 0;
  } else {
    zlvsys_free(alloc_of(env), &s->kinds);
    indefsnode_pivots_free(env, &s->d);
    indefsnode_pivots_free(env, &s->dinv);
    s->kinds = alloc_n<uint8_t>(env, s->npiv);
    if (s->kinds == nullptr) return 1001;
    st = indefsnode_pivots_new(env, &s->d, s->npiv);
    if (st == 0) st = indefsnode_pivots_new(env, &s->dinv, s->npiv);
    if (st != 0) return 1001;
  }
  if (s->npiv == s->nrows) return indefsnode_factor_full(env, s, sp, pivot_tol);
  return indefsnode_factor_partial(env, s, idx, sp, thread, ndeferred, pivot_tol, nperturbed);
}

int indefsnode_factor_partial(ZLVENV *env, IndefSupernode *s, int32_t idx, IndefSpMat *sp,
                              int32_t thread, int32_t *ndeferred, double pivot_tol,
                              int32_t *nperturbed) {
  const int32_t p = s->npiv, n = s->nrows;
  const Front a{s->values, n};
  const double floor = kFloorScale * sp->anorm;
  const double limit = sp->pivot_tol2 * floor;
  const double u = pivot_tol;
  DetClock *clk = detmt_env_clock(env);
  // Multipliers of a split elimination; without them the gang stays idle.
  double *buf = sp->gang != nullptr ? alloc_n<double>(env, 2 * int64_t(p)) : nullptr;
  uint64_t work = 0;
  int32_t f = 0;
  while (f < p) {
    // kind: 0 1x1 at c1, 1 2x2 at (c1, c2), 3 zero at c1, -1 negligible block.
    int kind = -1;
    int32_t c1 = -1, c2 = -1;
    if (f == p - 1) {
      // The last column passes the same threshold test as the choice below.
      if (std::fabs(a(f, f)) > floor && stable_1x1(a, f, f, n, u)) {
        kind = 0;
        c1 = f;
      }
    } else {
      double aK = -1.0;
      for (int32_t j = f; j < p; ++j) {
        double &ajj = a(j, j);
        if (kCancel * std::fabs(sp->diag[s->cols[j]]) > std::fabs(ajj)) ajj = 0.0;
        if (std::fabs(ajj) > aK) {
          aK = std::fabs(ajj);
          c1 = j;
        }
      }
      double R = -1.0;
      int32_t rj = -1, ri = -1;
      for (int32_t j = f; j < p - 1; ++j) {
        double *cj = &a(0, j);
        const double oj = sp->offsum[s->cols[j]];
        for (int32_t i = j + 1; i < p; ++i) {
          double v = std::fabs(cj[i]);
          if (v > 0.0) {
            const double big = v / kCancel;
            if (big < sp->offsum_max && big < sp->offsum[s->cols[i]] && big < oj &&
                big < std::fabs(indefspmat_get_entry(sp->source, s->cols[i], s->cols[j],
                                                     sp->shift_q, clk))) {
              cj[i] = 0.0;
              v = 0.0;
            }
          }
          if (v > R) {
            R = v;
            rj = j;
            ri = i;
          }
        }
        work += uint64_t(p - j);
      }
      const double aR = kAlpha * R;
      if (floor >= std::max(aR, aK)) {
        kind = -1;
      } else if (aK >= aR) {
        // The choice must also pass the threshold test against the whole
        // column, off-diagonal rows included, or go to the threshold
        // search: taken untested, a pivot small against the rows below
        // grows L without bound, and the factor's inertia and solves no
        // longer belong to the matrix.
        kind = stable_1x1(a, c1, f, n, u) ? 0 : -1;
      } else {
        kind = stable_2x2(a, rj, ri, f, n, u) ? 1 : -1;
        c1 = rj;
        c2 = ri;
      }
      work += 2 * uint64_t(n - f);
    }
    if (kind == -1) {
      // Threshold search over the remaining columns.
      int32_t d = 0;
      while (f + d < p) {
        const double *cf = &a(0, f);
        const double aff = std::fabs(cf[f]);
        double gamma = aff;
        for (int32_t i = f + 1; i < n; ++i) gamma = std::max(gamma, std::fabs(cf[i]));
        int32_t o = -1;
        double best = aff;
        for (int32_t r = f + 1; r < p; ++r)
          if (std::fabs(cf[r]) > best) {
            best = std::fabs(cf[r]);
            o = r;
          }
        work += uint64_t(n - f);
        if (kCancel * refmag(sp, s->cols[f]) > gamma) {
          kind = 3;
          c1 = f;
          break;
        }
        if (aff > u * gamma) {
          kind = 0;
          c1 = f;
          break;
        }
        if (o >= 0) {
          const double b = cf[o];
          const double aoo = std::fabs(a(o, o));
          double go = aoo;
          for (int32_t k = f; k < o; ++k) go = std::max(go, std::fabs(a(o, k)));
          const double *co = &a(0, o);
          for (int32_t k = o + 1; k < n; ++k) go = std::max(go, std::fabs(co[k]));
          work += uint64_t(n - f);
          if (kCancel * refmag(sp, s->cols[o]) > go) {
            kind = 3;
            c1 = o;
            break;
          }
          if (aoo > u * go) {
            kind = 0;
            c1 = o;
            break;
          }
          const double det = cf[f] * a(o, o) - b * b;
          const double ab = std::fabs(b);
          if (std::fabs(det) > u * std::max(gamma * ab + aff * go, gamma * aoo + go * ab)) {
            kind = 1;
            c1 = f;
            c2 = o;
            break;
          }
        }
        swap_pivots(env, s, f, p - 1 - d);
        ++d;
      }
      if (kind == -1) {
        if (floor > limit) {
          // Only a diagonal above the limit becomes a static pivot;
          // without one the remaining columns are deferred.
          double big = limit;
          c1 = -1;
          for (int32_t j = f; j < p; ++j)
            if (std::fabs(a(j, j)) > big) {
              big = std::fabs(a(j, j));
              c1 = j;
            }
          if (c1 >= 0) {
            a(c1, c1) = a(c1, c1) >= 0.0 ? floor : -floor;
            ++*nperturbed;
            kind = 0;
          }
        }
        if (kind == -1) break;  // defer f..p-1
      }
    }
    if (kind == 1) {
      swap_pivots(env, s, f, c1);
      swap_pivots(env, s, f + 1, c2);
      work += eliminate_2x2(sp, s, a, f, p, n, buf);
      f += 2;
    } else if (kind == 0) {
      swap_pivots(env, s, f, c1);
      work += eliminate_1x1(sp, s, a, f, p, n, buf);
      f += 1;
    } else {
      swap_pivots(env, s, f, c1);
      std::memset(&a(f, f), 0, size_t(n - f) * sizeof(double));
      s->kinds[f] = PIVKIND_ZERO;
      f += 1;
    }
  }
  detclock_charge(clk, work);
  if (buf != nullptr) zlvsys_free(alloc_of(env), &buf);
  if (f < p) {
    const int st = hand_off(env, s, idx, sp, thread, f, ndeferred);
    if (st != 0) return st;
  }
  store_pivots(s);
  return 0;
}

namespace {

// Pivots of a square front at most this many to a panel, and the remaining
// order below which the pivots' updates are applied at once again.
constexpr int32_t kPanelWidth = 32;
inline int32_t panel_min_rest(int32_t width) { return 2 * width; }

// The 1x1 pivots of a square front whose updates of the trailing triangle
// wait: they sit at positions f0 .. f0+r-1 with their unscaled columns
// still in the front, and v holds their multipliers negated (column k at
// v + k*p, by position), as the one-pivot update applies them. The
// trailing diagonal is kept up to date at every pivot. Below it, entry
// (i, j) lacks the terms of pivots pre[i] .. r-1; a row filled by a swap
// with entries already brought up to date has pre[i] > 0 and is listed.
// Every entry gets the terms of the one-pivot updates in pivot order, so
// the factor is the same bit for bit.
struct Panel {
  int32_t width = 0, p = 0, f0 = 0, r = 0;
  double *v = nullptr;     // width x p
  double *y = nullptr;     // p: a column or row brought up to date
  double *save = nullptr;  // width x p: listed rows during an application
  int32_t *pre = nullptr;  // p
  int32_t *list = nullptr; // width
  int32_t nlist = 0;
  uint8_t *hasz = nullptr;  // p
  void *block = nullptr;
};

bool panel_open(ZLVENV *env, Panel *P, int32_t width, int32_t p) {
  const int64_t nd = 2 * int64_t(width) * p + p, ni = int64_t(p) + width;
  P->block = alloc_n<char>(env, nd * int64_t(sizeof(double)) + ni * int64_t(sizeof(int32_t)) + p);
  if (P->block == nullptr) return false;
  char *b = static_cast<char *>(P->block);
  P->v = reinterpret_cast<double *>(b);
  P->save = P->v + int64_t(width) * p;
  P->y = P->save + int64_t(width) * p;
  P->pre = reinterpret_cast<int32_t *>(P->y + p);
  P->list = P->pre + p;
  P->hasz = reinterpret_cast<uint8_t *>(P->list + width);
  std::fill(P->pre, P->pre + p, 0);
  P->width = width;
  P->p = p;
  return true;
}

// Entry (i, j) below the diagonal of the trailing triangle with the terms
// it lacks.
inline double panel_current(const Panel &P, const Front &a, int32_t i, int32_t j) {
  double x = a(i, j);
  for (int32_t k = P.pre[i]; k < P.r; ++k) {
    const double vk = P.v[j + int64_t(k) * P.p];
    if (vk != 0.0) x += vk * a(i, P.f0 + k);
  }
  return x;
}

// Rows lo .. hi-1 of trailing column j brought up to date into P.y.
void panel_column_current(const Panel &P, const Front &a, int32_t j, int32_t lo, int32_t hi) {
  double *y = P.y;
  const double *cj = &a(0, j);
  for (int32_t i = lo; i < hi; ++i) y[i] = cj[i];
  for (int32_t k = 0; k < P.r; ++k) {
    const double vk = P.v[j + int64_t(k) * P.p];
    if (vk == 0.0) continue;
    const double *wk = &a(0, P.f0 + k);
    for (int32_t i = lo; i < hi; ++i) y[i] += vk * wk[i];
  }
  for (int32_t e = 0; e < P.nlist; ++e) {
    const int32_t i = P.list[e];
    if (i >= lo && i < hi) y[i] = panel_current(P, a, i, j);
  }
}

// Entries (q, j), lo <= j < q, of trailing row q brought up to date into P.y.
void panel_row_current(const Panel &P, const Front &a, int32_t q, int32_t lo) {
  double *y = P.y;
  for (int32_t j = lo; j < q; ++j) y[j] = a(q, j);
  for (int32_t k = P.pre[q]; k < P.r; ++k) {
    const double wk = a(q, P.f0 + k);
    const double *vk = P.v + int64_t(k) * P.p;
    for (int32_t j = lo; j < q; ++j)
      if (vk[j] != 0.0) y[j] += vk[j] * wk;
  }
}

struct PanelSplit {
  const Panel *P;
  double *x;
  int64_t ld;
  int32_t fe;
  int32_t cut[kIndefGangMax + 1];
};

void panel_block(void *ctx, int32_t b, int32_t) {
  auto *e = static_cast<PanelSplit *>(ctx);
  const Panel &P = *e->P;
  indefblas_panel_lower_cols(P.p, e->fe + e->cut[b], e->fe + e->cut[b + 1], P.r,
                             e->x + int64_t(P.f0) * e->ld, e->ld, P.v, P.p, P.hasz, e->x, e->ld);
}

// Applies the panel's terms to the trailing triangle, writes its pivots'
// multipliers into their columns and starts an empty panel at f0 + r.
void panel_apply(IndefSpMat *sp, Panel *P, const Front &a) {
  const int32_t r = P->r, p = P->p, fe = P->f0 + r;
  if (r == 0) return;
  std::fill(P->hasz + fe, P->hasz + p, uint8_t(0));
  for (int32_t k = 0; k < r; ++k) {
    const double *vk = P->v + int64_t(k) * p;
    for (int32_t j = fe; j < p; ++j) P->hasz[j] |= vk[j] == 0.0;
  }
  // Listed rows are set aside and get their own terms afterwards.
  double *sv = P->save;
  for (int32_t e = 0; e < P->nlist; ++e) {
    const int32_t i = P->list[e];
    if (i <= fe) continue;
    for (int32_t j = fe; j < i; ++j) *sv++ = a(i, j);
  }
  const int32_t m = p - fe;
  if (sp->gang != nullptr && int64_t(r) * m * (m + 1) / 2 >= kIndefGangMinWork) {
    PanelSplit ps{P, a.v, a.ld, fe, {}};
    indefgang_trapezoid_cuts(m, m, sp->gang->nblocks, ps.cut);
    indefgang_run(sp->gang, panel_block, &ps);
  } else {
    indefblas_panel_lower_cols(p, fe, p, r, &a(0, P->f0), a.ld, P->v, p, P->hasz, a.v, a.ld);
  }
  sv = P->save;
  for (int32_t e = 0; e < P->nlist; ++e) {
    const int32_t i = P->list[e];
    if (i <= fe) {
      P->pre[i] = 0;
      continue;
    }
    // The row's own terms, pivot by pivot over the saved entries.
    for (int32_t k = P->pre[i]; k < r; ++k) {
      const double wk = a(i, P->f0 + k);
      const double *vk = P->v + int64_t(k) * p;
      for (int32_t j = fe; j < i; ++j)
        if (vk[j] != 0.0) sv[j - fe] += vk[j] * wk;
    }
    for (int32_t j = fe; j < i; ++j) a(i, j) = *sv++;
    P->pre[i] = 0;
  }
  P->nlist = 0;
  for (int32_t k = 0; k < r; ++k) {
    const int32_t c = P->f0 + k;
    const double *vk = P->v + int64_t(k) * p;
    double *cc = &a(0, c);
    for (int32_t i = c + 1; i < p; ++i) cc[i] = -vk[i];
  }
  P->f0 = fe;
  P->r = 0;
}

// The 1x1 pivot at c1 of a square front with a panel: it is brought to
// position f = f0 + r and its update joins the panel.
void panel_pivot(ZLVENV *env, IndefSupernode *s, IndefSpMat *sp, Panel *P, const Front &a,
                 int32_t c1, DetClock *clk) {
  const int32_t p = P->p, f = P->f0 + P->r;
  double *y = P->y;
  // Row c1 left of the diagonal and column c1 below it brought up to date
  // (the two ranges of y do not meet).
  panel_row_current(*P, a, c1, f);
  panel_column_current(*P, a, c1, c1 + 1, p);
  for (int32_t j = f; j < c1; ++j) a(c1, j) = y[j];
  for (int32_t i = c1 + 1; i < p; ++i) a(i, c1) = y[i];
  if (c1 > f) {
    // The swap turns column f above row c1 into row c1: bring it up to
    // date first, so that it keeps the terms of its own orientation.
    panel_column_current(*P, a, f, f + 1, c1);
    for (int32_t i = f + 1; i < c1; ++i) a(i, f) = y[i];
    swap_pivots(env, s, f, c1);
    for (int32_t k = 0; k < P->r; ++k) std::swap(P->v[f + int64_t(k) * p], P->v[c1 + int64_t(k) * p]);
    if (P->r > 0) {
      if (P->pre[c1] == 0) P->list[P->nlist++] = c1;
      P->pre[c1] = P->r;
    }
  }
  const double piv = a(f, f);
  const double *cf = &a(0, f);
  double *vr = P->v + int64_t(P->r) * p;
  for (int32_t i = f + 1; i < p; ++i) {
    const double l = cf[i] / piv;
    accumulate(sp, s->cols[i], -cf[i] * l);
    vr[i] = l * -1.0;
  }
  uint64_t work = 0;
  for (int32_t i = f + 1; i < p; ++i)
    if (vr[i] != 0.0) {
      a(i, i) += vr[i] * cf[i];
      work += uint64_t(p - i);
    }
  const int32_t m = p - f - 1;
  if (m > 0) detclock_charge(clk, work + uint64_t(m));
  s->kinds[f] = PIVKIND_1X1;
  ++P->r;
}

}  // namespace

int indefsnode_factor_full(ZLVENV *env, IndefSupernode *s, IndefSpMat *sp, double pivot_tol) {
  const int32_t p = s->npiv, n = s->nrows;
  const Front a{s->values, n};
  const double u = pivot_tol;
  double *buf = alloc_n<double>(env, 2 * int64_t(p));
  if (buf == nullptr) return 1001;
  double *g = buf, *l = buf + p;
  DetClock *clk = detmt_env_clock(env);
  uint64_t work = 0;
  int32_t f = 0;
  // After a split 1x1 elimination: the largest remaining diagonal magnitude
  // and its first position, which the next pivot's search starts from.
  int32_t known = -1;
  double known_max = -1.0;
  // Large fronts delay the 1x1 pivots' trailing updates over a panel; any
  // other step applies the panel first and runs as below.
  Panel P;
  const int32_t width = sp->panel_width == 0 ? kPanelWidth : sp->panel_width;
  bool blocked = width > 1 && p >= panel_min_rest(width) && panel_open(env, &P, width, p);
  while (f < p) {
    if (blocked && p - f < panel_min_rest(width)) {
      panel_apply(sp, &P, a);
      blocked = false;
    }
    int kind = -1;  // 0 1x1, 1 2x2, 3 zero
    int32_t c1 = -1, c2 = -1;
    double umax = -1.0;
    if (known >= 0) {
      // The blocks of the last split update found it.
      umax = known_max;
      c1 = known;
      known = -1;
    } else {
      for (int32_t i = f; i < p; ++i)
        if (std::fabs(a(i, i)) > umax) {
          umax = std::fabs(a(i, i));
          c1 = i;
        }
    }
    if (blocked) {
      if (P.r == 0) P.f0 = f;
      if (umax > kCancel * sp->anorm) {
        panel_pivot(env, s, sp, &P, a, c1, clk);
        f += 1;
        if (P.r == P.width) panel_apply(sp, &P, a);
        continue;
      }
      panel_apply(sp, &P, a);
    }
    if (umax > kCancel * sp->anorm) {
      // The largest diagonal is taken without a threshold test.
      kind = 0;
    } else {
      double G = 0.0;
      int bkind = -1;
      int32_t b1 = -1, b2 = -1;
      for (int32_t i = f; i < p && kind < 0; ++i) {
        const double aii = std::fabs(a(i, i));
        double gi = aii;
        for (int32_t k = f; k < i; ++k) gi = std::max(gi, std::fabs(a(i, k)));
        for (int32_t k = i + 1; k < p; ++k) gi = std::max(gi, std::fabs(a(k, i)));
        g[i] = gi;
        work += uint64_t(p - f);
        if (gi <= kCancel * refmag(sp, s->cols[i])) {
          kind = 3;
          c1 = i;
          break;
        }
        if (aii > u * gi) {
          kind = 0;
          c1 = i;
          break;
        }
        if (aii > G * gi) {
          G = aii / gi;
          bkind = 0;
          b1 = i;
        }
        for (int32_t k = f; k < i; ++k) {
          const double aik = std::fabs(a(i, k)), akk = std::fabs(a(k, k));
          const double det = std::fabs(a(k, k) * a(i, i) - a(i, k) * a(i, k));
          const double h = std::max(gi * akk + aik * g[k], gi * aik + g[k] * aii);
          if (det > u * h) {
            kind = 1;
            c1 = k;
            c2 = i;
            break;
          }
          if (h != 0.0 && det > G * h) {
            G = det / h;
            bkind = 1;
            b1 = k;
            b2 = i;
          }
        }
      }
      if (kind < 0) {
        if (bkind < 0) {
          for (int32_t i = f; i < p; ++i) s->kinds[i] = PIVKIND_ZERO;
          f = p;
          break;
        }
        kind = bkind;
        c1 = b1;
        c2 = b2;
      }
    }
    if (kind == 0) {
      swap_pivots(env, s, f, c1);
      const double piv = a(f, f);
      double *cf = &a(0, f);
      const int32_t m = p - f - 1;
      for (int32_t i = f + 1; i < p; ++i) {
        l[i - f - 1] = cf[i] / piv;
        accumulate(sp, s->cols[i], -cf[i] * l[i - f - 1]);
      }
      if (sp->gang != nullptr && int64_t(m) * (m + 1) / 2 >= kIndefGangMinWork) {
        LowerSplit ls{m, cf + f + 1, n, l, &a(f + 1, f + 1), {}, {}, {}, {}};
        work += run_lower_split(sp, &ls) + uint64_t(m);
        known_max = -1.0;
        for (int32_t b = 0; b < sp->gang->nblocks; ++b)
          if (ls.dpos[b] >= 0 && ls.dmax[b] > known_max) {
            known_max = ls.dmax[b];
            known = f + 1 + ls.dpos[b];
          }
      } else {
        indefblas_lower_update(m, 1, cf + f + 1, n, l, m > 0 ? m : 1, -1.0, 1.0, &a(f + 1, f + 1),
                               n, clk);
      }
      for (int32_t i = f + 1; i < p; ++i) cf[i] = l[i - f - 1];
      s->kinds[f] = PIVKIND_1X1;
      f += 1;
    } else if (kind == 1) {
      swap_pivots(env, s, f, c1);
      swap_pivots(env, s, f + 1, c2);
      work += eliminate_2x2(sp, s, a, f, p, n, buf);
      f += 2;
    } else {
      swap_pivots(env, s, f, c1);
      s->kinds[f] = PIVKIND_ZERO;
      f += 1;
    }
  }
  if (blocked) panel_apply(sp, &P, a);
  if (P.block != nullptr) zlvsys_free(alloc_of(env), &P.block);
  detclock_charge(clk, work);
  zlvsys_free(alloc_of(env), &buf);
  store_pivots(s);
  return 0;
}

// ---- absorption of deferred columns ------------------------------------------

int indefsnode_absorb_deferred(ZLVENV *env, IndefSupernode *t, IndefSpMat *sp, int32_t idx,
                               int32_t thread) {
  (void)idx;
  const int32_t heads = t->nheads > 0 ? t->nheads : 1;
  int64_t nb = 0, dtot = 0;
  for (int32_t h = 0; h < heads; ++h) {
    DeferredBlock *b = t->deferred_in[h];
    if (b == nullptr) continue;
    DeferredBlock *last = b;
    for (;;) {
      ++nb;
      dtot += last->ncols;
      if (last->next == nullptr) break;
      last = last->next;
    }
    if (h != 0) {
      last->next = t->deferred_in[0];
      t->deferred_in[0] = b;
      t->deferred_in[h] = nullptr;
    }
  }
  if (dtot == 0) return 0;
  Allocator *al = alloc_of(env);
  DetClock *clk = detmt_env_clock(env);
  IndexSet *su = sp->tsets[thread];
  IndexSet *sw = t->waits != nullptr && sp->tsets2 != nullptr ? sp->tsets2[thread] : nullptr;
  // A dependency outside the sets' range ends the absorption with 1200, the
  // sets emptied again.
  int added = indefdependset_set_add_list(t->updaters, su, clk);
  if (added == 0 && sw != nullptr) added = indefdependset_set_add_list(t->waits, sw, clk);
  if (added != 0) {
    indefdependset_set_clear(su, sp->n, nullptr, 0, clk);
    if (sw != nullptr) indefdependset_set_clear(sw, sp->n, nullptr, 0, clk);
    return added;
  }
  t->flags |= 2;

  const int32_t p = t->npiv, n = t->nrows;
  const int64_t P = p + dtot, N = n + dtot;
  if (P > INT32_MAX || N > INT32_MAX || N > INT64_MAX / (P > 0 ? P : 1)) return 1810;
  auto **blocks = alloc_n<DeferredBlock *>(env, nb);
  int32_t *keys = alloc_n<int32_t>(env, nb);
  int32_t *order = alloc_n<int32_t>(env, nb);
  int32_t *ncols = alloc_n<int32_t>(env, P);
  int32_t *nrowmem = alloc_n<int32_t>(env, N);
  int st = blocks && keys && order && ncols && nrowmem ? 0 : 1001;
  // Storage of the new front: grown in place when the extension follows
  // the current front in the pool (the old front is moved above it and
  // read from there), otherwise taken anew.
  double *front = nullptr, *source = t->values, *moved = nullptr;
  const int64_t old_size = int64_t(p) * n, old_even = (old_size + 1) & ~int64_t(1);
  if (st == 0) {
    double *ext = nullptr;
    st = indefspmat_pool_take(env, sp, &ext, N * P - old_size, thread);
    if (st == 0 && t->values != nullptr && ext == t->values + old_even) {
      st = indefspmat_pool_take(env, sp, &moved, old_size, thread);
      if (st == 0) {
        std::memcpy(moved, t->values, size_t(old_size) * sizeof(double));
        source = moved;
        front = t->values;
      }
    } else if (st == 0) {
      indefspmat_pool_release(sp, N * P - old_size, thread);
      st = indefspmat_pool_take(env, sp, &front, N * P, thread);
    }
  }
  if (st != 0) {
    zlvsys_free(al, &blocks);
    zlvsys_free(al, &keys);
    zlvsys_free(al, &order);
    zlvsys_free(al, &ncols);
    zlvsys_free(al, &nrowmem);
    return st;
  }
  int64_t k = 0;
  for (DeferredBlock *b = t->deferred_in[0]; b != nullptr; b = b->next, ++k) {
    blocks[k] = b;
    keys[k] = b->src_index;
    order[k] = int32_t(k);
  }
  t->deferred_in[0] = nullptr;
  sort_idx_by_int_asc(nb, keys, order, clk);

  const int32_t D = int32_t(dtot);
  Front nf{front, N};
  std::memset(front, 0, size_t(N * P) * sizeof(double));
  const Front of{source, n};
  for (int32_t c = 0; c < p; ++c)
    std::memcpy(&nf(D + c, D + c), &of(c, c), size_t(n - c) * sizeof(double));
  for (int32_t c = 0; c < p; ++c) ncols[D + c] = t->cols[c];
  int32_t *nrows_list = nrowmem + P;
  if (n > p) std::memcpy(nrows_list, t->rows, size_t(n - p) * sizeof(int32_t));
  uint64_t work = uint64_t(N) * uint64_t(P);

  int32_t slot_top = D;
  for (int64_t q = 0; q < nb; ++q) {
    DeferredBlock *b = blocks[order[q]];
    const int32_t c = b->ncols, base = slot_top - c;
    const Front bv{b->values, b->ld};
    for (int32_t kk = c - 1; kk >= 0; --kk) {
      const int32_t slot = base + kk;
      double *dst = &nf(0, slot);
      for (int32_t i = kk; i < c; ++i) dst[base + i] = bv(i, kk);
      for (int32_t i = c; i < b->nrows; ++i) {
        const int32_t pos = b->rows[i - c];
        // t's pivot columns and rows are both ascending here (the front
        // assembly sorted the columns).
        int64_t row = -1;
        int32_t nf = 1;
        const int32_t rc = indefbinsearch_find(pos, t->cols, p, &nf, clk);
        if (nf == 0) {
          row = D + rc;
        } else {
          const int32_t rr = indefbinsearch_find(pos, t->rows, n - p, &nf, clk);
          if (nf == 0) row = P + rr;
        }
        if (row >= 0) dst[row] = bv(i, kk);
      }
      ncols[slot] = b->cols[kk];
    }
    slot_top = base;
    if (added == 0) added = indefdependset_set_add_list(b->src->updaters, su, clk);
    if (added == 0 && sw != nullptr && b->src->waits != nullptr)
      added = indefdependset_set_add_list(b->src->waits, sw, clk);
    indefsnode_deferred_free(env, &b);
  }
  detclock_charge(clk, work);
  if (moved != nullptr) indefspmat_pool_release(sp, old_size, thread);

  zlvsys_free(al, &t->cols);
  int32_t *oldrows = indefsnode_rows_mem(t);
  zlvsys_free(al, &oldrows);
  t->cols = ncols;
  t->rows = nrows_list;
  t->values = front;
  t->npiv = int32_t(P);
  t->nrows = int32_t(N);
  zlvsys_free(al, &blocks);
  zlvsys_free(al, &keys);
  zlvsys_free(al, &order);

  st = indefdependset_set_to_list(env, t->updaters, su, sp->n);
  const int32_t *mem = nullptr;
  int32_t cnt = 0;
  indefdependset_list_view(t->updaters, &mem, &cnt);
  indefdependset_set_clear(su, sp->n, st == 0 ? mem : nullptr, cnt, clk);
  if (st == 0 && sw != nullptr) {
    st = indefdependset_set_to_list(env, t->waits, sw, sp->n);
    indefdependset_list_view(t->waits, &mem, &cnt);
    indefdependset_set_clear(sw, sp->n, st == 0 ? mem : nullptr, cnt, clk);
  }
  return st != 0 ? st : added;
}
