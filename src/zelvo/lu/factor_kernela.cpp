// Kernel A: sparse LU of a column set with singleton passes, Markowitz
// pivoting under a relative threshold with a growth test of the updated
// rows, and a dense kernel for a dense remainder. The active submatrix is
// kept in a row file with values (the record's row arrays: each row a
// header slot and its entries, largest magnitude first) whose rows stay in
// place as the U rows once pivoted, and in a column file of patterns
// built after the singleton passes. The L multipliers grow from the top of the row file
// towards the rows. Files start at sizes given by the file multipliers;
// rows and columns grow in place when free slots allow, move to the end
// of their file otherwise, and a file is compressed, then grown by 30%,
// when it runs out of room. Rows and positions are kept in count lists
// (one list per active count, plus a parked list).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/intscan.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/load.h"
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
// Rows and positions of kernel A in the array form of faclink's count
// lists: k' nodes and k' + 2 heads each (counts 0..k'); the parked list is
// the last head, apart from every count a line can reach.
struct KLists {
  CountNode *rnodes = nullptr;   // [k']
  CountNode *cnodes = nullptr;   // [k']
  CountNode **rheads = nullptr;  // [k' + 2]
  CountNode **cheads = nullptr;  // [k' + 2]
  int32_t top = 0;               // k'; heads[top + 1] is the parked list
  void *block = nullptr;
};

namespace {

int klists_init(Allocator *a, KLists *L, int32_t kk) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(CountNode), 2 * int64_t(kk), sizeof(CountNode *),
                       2 * (int64_t(kk) + 2)))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(a, bytes + 32));
  if (block == nullptr) return 1001;
  L->block = block;
  uint64_t off = 0;
  auto take = [&](uint64_t n) {
    char *q = block + off;
    off += (n + 15) & ~uint64_t{15};
    return q;
  };
  L->rnodes = reinterpret_cast<CountNode *>(take(uint64_t(sizeof(CountNode)) * uint64_t(kk)));
  L->cnodes = reinterpret_cast<CountNode *>(take(uint64_t(sizeof(CountNode)) * uint64_t(kk)));
  L->rheads = reinterpret_cast<CountNode **>(take(uint64_t(sizeof(CountNode *)) * (uint64_t(kk) + 2)));
  L->cheads = reinterpret_cast<CountNode **>(take(uint64_t(sizeof(CountNode *)) * (uint64_t(kk) + 2)));
  L->top = kk;
  for (int32_t c = 0; c < kk + 2; ++c) L->rheads[c] = L->cheads[c] = nullptr;
  for (int32_t e = 0; e < kk; ++e) {
    L->rnodes[e] = CountNode{nullptr, nullptr, e};
    L->cnodes[e] = CountNode{nullptr, nullptr, e};
  }
  return 0;
}

void klists_free(Allocator *a, KLists *L) {
  zlvsys_free(a, &L->block);
  L->rnodes = L->cnodes = nullptr;
  L->rheads = L->cheads = nullptr;
}

// Moves e, filed under count, to the front of the parked list.
void klist_park(CountNode **heads, CountNode *nodes, int32_t e, int32_t count, int32_t park) {
  faclink_unlink(heads, &nodes[e], count);
  nodes[e].index = ~e;
  faclink_file(heads, &nodes[e], park);
}

// Every parked element that is not done goes back, filed, to the list of
// its count; done ones are dropped. Returns the work (2 per parked line).
uint64_t klist_unpark_all(CountNode **heads, int32_t park, const int32_t *counts, const int32_t *done) {
  uint64_t n = 0;
  CountNode *node = heads[park];
  heads[park] = nullptr;
  while (node != nullptr) {
    CountNode *next = node->next;
    const int32_t e = ~node->index;
    node->index = e;
    if (done[e] == 0) {
      faclink_file(heads, node, counts[e]);
    } else {
      node->next = node->prev = nullptr;
    }
    node = next;
    ++n;
  }
  return 2 * n;
}

}  // namespace

template <class Real, class Index>
int lu_lay_out_tail(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t m, int64_t nnz, int64_t lt, int64_t ut,
                    int64_t fill, int64_t basis_nnz, Allocator *a, DetClock *clock) {
  int st = 0;
  f->col_file_fill = static_cast<Index>(ut);
  f->col_file_end = f->col_file_capacity;
  f->u_unit_steps = 0;
  for (int32_t t = 0; t < m; ++t) {
    int32_t p = f->position_of_step[t];
    if (f->u_col_end[p] != f->u_col_begin[p]) break;
    f->u_unit_steps = t + 1;
  }
  ftsolve_build_row_file(f, m, clock);
  f->large_fill = (double(fill) >= 0.3 * double(nnz)) ? 1 : 0;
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
  return st;
}

namespace {

template <class Real>
Real rabs(Real v) {
  return v < 0 ? -v : v;
}

// One column of the set: n entries (row, value).
struct KaColumn {
  const int32_t *row;
  const double *value;
  int64_t n;
};

// Where the kernel reads the columns of its positions. With a problem
// (list given) position p is variable list[p]: a matrix column of LpData
// below wcols, otherwise a unit column whose row and coefficient LpData
// keeps. Without one, the columns of the view.
struct KaSource {
  const FactorColumns *view = nullptr;
  const int32_t *list = nullptr;
  int32_t wcols = 0;
  const int64_t *matbeg = nullptr;
  const int32_t *matcnt = nullptr;
  const int32_t *matind = nullptr;
  const double *matval = nullptr;
  const int32_t *unit_row = nullptr;
  const double *unit_coef = nullptr;

  KaColumn column(int32_t p) const {
    if (list == nullptr) {
      const int64_t b = view->begin[p];
      return KaColumn{view->row + b, view->value + b, view->end[p] - b};
    }
    const int32_t v = list[p];
    if (v < wcols) {
      const int64_t b = matbeg[v];
      return KaColumn{matind + b, matval + b, matcnt[v]};
    }
    return KaColumn{unit_row + (v - wcols), unit_coef + (v - wcols), 1};
  }
  // A slack position: its coefficient is +1 or -1.
  bool unit(int32_t p) const { return list != nullptr && list[p] >= wcols; }
};

// Working state of one kernel run. The row file is the record's pair of
// arrays u_row_position / u_row_value: rows one after another, each as a
// header slot holding the row number (-1 for an empty row) followed by
// its entries, free slots -1; the L multipliers are written from the top
// slot downward. The column file holds patterns only, in the same form
// (a header slot with the position number, then the rows). Rows keep
// their entries after their pivot: they are the U rows.
template <class Real, class Index>
struct KernelA {
  Allocator *a = nullptr;
  ZLVENV *env = nullptr;
  LuFactorT<Real, Index> *f = nullptr;
  int32_t m = 0, k = 0, kk = 0;
  double tol = 1e-8;
  double u = 0.01;
  double zero_tol = 1e-13;
  // Row file (arrays of the record) and its L part.
  int64_t R = 0;     // capacity
  int64_t rend = 0;  // first slot after the last row
  int64_t lend = 0;  // next free L slot
  int64_t *rbeg = nullptr;  // [m] slot of the row's first entry
  int32_t *rcnt = nullptr;  // [m] active entries; U row length once pivoted
  // Column file (patterns).
  int32_t *cf = nullptr;  // [K + 1]
  int64_t K = 0;
  int64_t cend = 0;
  int64_t *cbeg = nullptr;  // [k]
  int32_t *ccnt = nullptr;  // [k] active entries; kept once pivoted
  // The columns of the set, read when the files are loaded and by the
  // singleton passes: the problem's own columns of the listed variables,
  // or a caller's view, or a merged copy when a column repeats a row.
  KaSource src;
  int64_t *sbeg = nullptr;  // [k + 1] the copy, when needed
  int32_t *sind = nullptr;
  double *sval = nullptr;
  // Flags and scratch.
  int32_t *row_done = nullptr;
  int32_t *pos_done = nullptr;
  Real *wval = nullptr;       // [k] pivot-row values before scaling
  int32_t *saved = nullptr;   // [m] row counts at the last purge
  int32_t *squeue = nullptr;  // [k']
  int32_t *ccopy = nullptr;   // [k'] column counts kept for the dense kernel
  int32_t *plist = nullptr;   // [m] rows of the pivot column
  int32_t nplist = 0;
  int32_t *marker = nullptr;  // [k] 1 while the position is in the U row being eliminated
  KLists lists;
  DetClock *clock = nullptr;
  // Results per step.
  int32_t steps = 0;
  int32_t *piv_row = nullptr;
  int32_t *piv_pos = nullptr;
  Real *piv_rec = nullptr;    // 1 / pivot
  int64_t *lstart = nullptr;  // [k' + 1] first L slot of each step
  int64_t *llen = nullptr;    // [k'] L entries of each step
  int64_t active = 0;
  int64_t fill = 0;
  uint64_t work = 0;     // ticks charged to the clock
  double tally = 0;      // work tally of the record
  void *block = nullptr;
  // File multipliers, scaled when a file grows so that the next
  // factorisation starts larger.
  double *rmul = nullptr;
  double *cmul = nullptr;
  // Hidden parameter 1156: 0 moves every row that takes two or more
  // fill-ins to the end of the row file instead of growing it in place.
  int32_t grow_in_place = 1;

  int32_t *P() { return f->u_row_position; }
  Real *V() { return f->u_row_value; }
};

// Compresses the row file in place: rows are copied down in file order,
// each as its header followed by its count of entries.
template <class Real, class Index>
void factor_a_compress_row_file(KernelA<Real, Index> &K) {
  int32_t *pos = K.P();
  Real *val = K.V();
  int64_t w = 0, q = 0, nrows = 0;
  while (q < K.rend) {
    const int32_t r = pos[q];
    if (r < 0) {
      ++q;
      continue;
    }
    const int32_t n = K.rcnt[r];
    pos[w] = r;
    if (w != q) {
      std::memmove(pos + w + 1, pos + q + 1, sizeof(int32_t) * size_t(n));
      std::memmove(val + w + 1, val + q + 1, sizeof(Real) * size_t(n));
    }
    K.rbeg[r] = w + 1;
    w += 1 + n;
    q += 1 + n;
    ++nrows;
  }
  for (int64_t s = w; s < K.rend; ++s) pos[s] = -1;
  // The walk over the old extent, the cleared tail, and the moves.
  K.work += uint64_t(K.rend) + uint64_t(K.rend - w) + 8 * uint64_t(nrows);
  K.rend = w;
}

// Reallocates the row file to ncap slots (ncap > K.R), moving the L part
// to the new top and shifting the L starts of steps 0..K.steps. 0, 1001,
// or 9023 when the capacity would leave the variant's count type.
template <class Real, class Index>
int factor_a_resize_row_file(KernelA<Real, Index> &K, int64_t ncap) {
  const int64_t cap = K.R;
  if (ncap > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2) return ZLV_FACTOR_OVERFLOW;
  uint64_t bi = 0, bv = 0;
  if (!zlvsys_size_sum(&bi, 1, sizeof(int32_t), ncap + 1) || !zlvsys_size_sum(&bv, 1, sizeof(Real), ncap))
    return 1001;
  void *ni = zlvsys_realloc(K.a, K.f->u_row_position, bi);
  if (ni == nullptr) return 1001;
  K.f->u_row_position = static_cast<int32_t *>(ni);
  void *nv = zlvsys_realloc(K.a, K.f->u_row_value, bv);
  if (nv == nullptr) return 1001;
  K.f->u_row_value = static_cast<Real *>(nv);
  K.f->l_index = K.f->u_row_position;
  K.f->l_value = K.f->u_row_value;
  int32_t *pos = K.P();
  Real *val = K.V();
  const int64_t delta = ncap - cap;
  const int64_t lfirst = K.lend + 1;
  const int64_t ln = cap - lfirst;
  if (ln > 0) {
    std::memmove(pos + lfirst + delta, pos + lfirst, sizeof(int32_t) * size_t(ln));
    std::memmove(val + lfirst + delta, val + lfirst, sizeof(Real) * size_t(ln));
  }
  for (int64_t s = lfirst; s < lfirst + delta && s < ncap; ++s) pos[s] = -1;
  pos[ncap] = -1;
  for (int32_t t = 0; t <= K.steps && t < K.kk; ++t) K.lstart[t] += delta;
  // The L part moved, the new free slots and the L starts shifted.
  K.work += uint64_t(ln > 0 ? ln : 0) + uint64_t(delta) + uint64_t(K.steps) + 1;
  K.lend += delta;
  K.R = ncap;
  K.f->row_file_capacity = static_cast<Index>(ncap);
  return 0;
}

// Grows the row file by 30% plus `needed` slots (by `needed` alone when
// 30% more would leave the variant's count type); the row-file multiplier
// follows the growth so that the next factorisation starts larger.
template <class Real, class Index>
int factor_a_grow_row_file(KernelA<Real, Index> &K, int64_t needed) {
  if (needed <= 0) return 0;
  const int64_t cap = K.R;
  const double g = 1.3 * double(cap);
  const double limit = double(static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2);
  int64_t ncap = g <= limit && g < 4.0e18 ? static_cast<int64_t>(g) : cap;
  if (ncap > INT64_MAX - needed) return ZLV_FACTOR_OVERFLOW;
  ncap += needed;
  const int st = factor_a_resize_row_file(K, ncap);
  if (st != 0) return st;
  if (K.rmul != nullptr) *K.rmul *= double(ncap) / double(cap + 1);
  return 0;
}

// Compresses the column file and spreads half of its free space evenly
// between the columns (none after the last one).
template <class Real, class Index>
void factor_a_compress_column_file(KernelA<Real, Index> &K, int64_t room) {
  int32_t *cf = K.cf;
  int64_t w = 0, q = 0;
  int64_t ncols = 0;
  const int64_t old_end = K.cend;
  // Dense pass: each pattern followed by its header.
  while (q < K.cend) {
    const int32_t p = cf[q];
    if (p < 0) {
      ++q;
      continue;
    }
    const int32_t n = K.ccnt[p];
    std::memmove(cf + w, cf + q + 1, sizeof(int32_t) * size_t(n));
    cf[w + n] = p;
    w += n + 1;
    q += n + 1;
    ++ncols;
  }
  const int64_t d = w;
  for (int64_t s = d; s < K.cend; ++s) cf[s] = -1;
  int64_t gap = 0;
  const int64_t half = (K.K + d) / 2;
  if (ncols > 1 && room < K.K - half) gap = (half - d) / (ncols - 1);
  // Rebuild from the last column backward, headers first.
  int64_t end = d + (ncols - 1 > 0 ? ncols - 1 : 0) * gap;
  const int64_t newend = end;
  int64_t t = d;
  while (t > 0) {
    const int32_t p = cf[t - 1];
    const int32_t n = K.ccnt[p];
    const int64_t from = t - 1 - n;
    const int64_t at = end - n - 1;
    std::memmove(cf + at + 1, cf + from, sizeof(int32_t) * size_t(n));
    cf[at] = p;
    K.cbeg[p] = at + 1;
    t = from;
    end = at - gap;
    if (t > 0)
      for (int64_t s = end; s < at; ++s) cf[s] = -1;
  }
  K.cend = newend;
  // The walk over the old extent, the cleared tail, the rebuild over the
  // new extent (gaps included) and the moves.
  K.work += uint64_t(old_end) + uint64_t(old_end - d) + uint64_t(newend) + 8 * uint64_t(ncols);
}

// Grows the column file to max(capacity + needed, 1.3 x capacity). 0 or
// 1001.
template <class Real, class Index>
int factor_a_grow_column_file(KernelA<Real, Index> &K, int64_t needed) {
  const int64_t cap = K.K;
  const double g = 1.3 * double(cap);
  int64_t ncap = g < 4.0e18 ? static_cast<int64_t>(g) : cap;
  if (needed > 0 && cap + needed > ncap) ncap = cap + needed;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), ncap + 1)) return 1001;
  void *q = zlvsys_realloc(K.a, K.cf, bytes);
  if (q == nullptr) return 1001;
  K.cf = static_cast<int32_t *>(q);
  for (int64_t s = cap; s <= ncap; ++s) K.cf[s] = -1;
  K.work += uint64_t(ncap - cap) + 1;
  if (K.cmul != nullptr) *K.cmul *= double(ncap) / double(cap + 1);
  K.K = ncap;
  return 0;
}

// Removes row i from position p's pattern (the last row takes its slot)
// and lowers p's count.
template <class Real, class Index>
void col_remove_row(KernelA<Real, Index> &K, int32_t p, int32_t i) {
  int32_t *c = K.cf + K.cbeg[p];
  const int32_t n = K.ccnt[p];
  const int32_t t = intscan_find(c, n, i);
  if (t < n) {
    c[t] = c[n - 1];
    c[n - 1] = -1;
    K.ccnt[p] = n - 1;
    K.work += uint64_t(t) + 1;
    return;
  }
  K.work += uint64_t(n);
}

// Adds row i to position p's pattern. 0 or 1001.
template <class Real, class Index>
int col_add_row(KernelA<Real, Index> &K, int32_t p, int32_t i) {
  int64_t s = K.cbeg[p];
  int32_t n = K.ccnt[p];
  int32_t *cf = K.cf;
  auto shift_down = [&]() {
    std::memmove(cf + s - 2, cf + s - 1, sizeof(int32_t) * size_t(n + 1));
    K.cbeg[p] = s - 1;
    cf[s - 1 + n] = i;
    K.work += uint64_t(n) + 1;
  };
  if (s + n == K.cend) {
    if (s > 2 && cf[s - 2] == -1) {
      shift_down();
    } else {
      if (K.cend >= K.K) {
        factor_a_compress_column_file(K, 1);
        if (0.2 * double(K.K) > double(K.K - K.cend - 1)) {
          if (factor_a_grow_column_file(K, K.cend - K.K + 1) != 0) return 1001;
        }
        if (K.cend >= K.K) return 1001;
        cf = K.cf;
        s = K.cbeg[p];
        n = K.ccnt[p];
      }
      cf[K.cend] = i;
      K.cend += 1;
    }
  } else if (cf[s + n] == -1) {
    cf[s + n] = i;
  } else if (s > 2 && cf[s - 2] == -1) {
    shift_down();
  } else {
    if (K.K - K.cend < int64_t(n) + 3) {
      factor_a_compress_column_file(K, int64_t(n) + 2);
      if (0.2 * double(K.K) > double(K.K - K.cend - n - 3)) {
        if (factor_a_grow_column_file(K, K.cend + n - K.K + 3) != 0) return 1001;
      }
      if (K.K - K.cend < int64_t(n) + 3) return 1001;
      cf = K.cf;
      s = K.cbeg[p];
      n = K.ccnt[p];
    }
    const int64_t at = K.cend;
    cf[at] = p;
    std::memcpy(cf + at + 1, cf + s, sizeof(int32_t) * size_t(n));
    for (int64_t q = s - 1; q < s + n; ++q) cf[q] = -1;
    cf[at + 1 + n] = i;
    cf[at + 2 + n] = -1;
    K.cbeg[p] = at + 1;
    K.cend = at + n + 3;
    K.work += uint64_t(n);
  }
  K.ccnt[p] += 1;
  return 0;
}

// Slot of position p in row i, or -1.
template <class Real, class Index>
int64_t row_find(KernelA<Real, Index> &K, int32_t i, int32_t p) {
  const int32_t *r = K.P() + K.rbeg[i];
  const int32_t n = K.rcnt[i];
  const int32_t t = intscan_find(r, n, p);
  if (t < n) {
    K.work += uint64_t(t);
    return K.rbeg[i] + t;
  }
  K.work += uint64_t(n);
  return -1;
}

// Swaps an entry of largest magnitude of row i (the first one found) into
// the row's first slot, so the threshold test reads the row maximum there.
template <class Real, class Index>
void row_max_first(KernelA<Real, Index> &K, int32_t i) {
  const int64_t b = K.rbeg[i];
  const int32_t n = K.rcnt[i];
  if (n < 2) return;
  int32_t *pos = K.P();
  Real *val = K.V();
  int32_t at = 0;
  Real mx = rabs(val[b]);
  for (int32_t t = 1; t < n; ++t) {
    if (rabs(val[b + t]) > mx) {
      mx = rabs(val[b + t]);
      at = t;
    }
  }
  if (at != 0) {
    std::swap(pos[b], pos[b + at]);
    std::swap(val[b], val[b + at]);
  }
  K.work += uint64_t(n);
}

// Removes the slot at `at` of row i: the row's last entry takes it.
template <class Real, class Index>
void row_remove_slot(KernelA<Real, Index> &K, int32_t i, int64_t at) {
  int32_t *pos = K.P();
  Real *val = K.V();
  const int64_t last = K.rbeg[i] + K.rcnt[i] - 1;
  pos[at] = pos[last];
  val[at] = val[last];
  pos[last] = -1;
  K.rcnt[i] -= 1;
}

// Updates the rows of pivot column c (other than pivot row i) with the
// pivot row, whose positions are marked and whose unscaled values are in
// wval. Per row: its multiplier -b x (1/a) goes to the L end, b leaves the
// row (the last entry takes its slot), the marked entries are updated in
// row order (an entry that cancels leaves the row, the rest moving up),
// room is made for the fill-in (in place, at the file end, or after
// compression and growth), the fill-in is appended in U-row order and the
// row gets its largest magnitude first again, from the running maximum
// where that is enough. 0, 9009, 1001 or 9023.
// Row updates of at most kShortURow U-row positions in rows of at least
// kLongRow entries search the positions instead of scanning the row.
constexpr int32_t kShortURow = 4;
constexpr int32_t kLongRow = 256;

template <class Real, class Index>
int factor_a_eliminate(KernelA<Real, Index> &K, int32_t i, int32_t c, Real rec, double growth_limit,
                       int64_t step_lstart) {
  // Rows of column c; the column leaves the file.
  int32_t nl = 0;
  {
    const int64_t s = K.cbeg[c];
    const int32_t n = K.ccnt[c];
    for (int32_t t = 0; t < n; ++t) {
      const int32_t r = K.cf[s + t];
      K.cf[s + t] = -1;
      if (r != i) K.plist[nl++] = r;
    }
    K.cf[s - 1] = -1;
    K.work += uint64_t(n);
  }
  K.nplist = nl;
  const int32_t ul = K.rcnt[i];
  const double zt = K.zero_tol;
  int32_t *marker = K.marker;
  const Real *wval = K.wval;
  for (int32_t h = 0; h < nl; ++h) {
    const int32_t r = K.plist[h];
    int32_t *pos = K.P();
    Real *val = K.V();
    int64_t rb = K.rbeg[r];
    int32_t n = K.rcnt[r];
    const int32_t bt = intscan_find(pos + rb, n, c);
    K.work += uint64_t(bt) + 1;
    if (bt == n) continue;  // not reached: the pattern names the rows holding c
    const Real b = val[rb + bt];
    // Keep case: the first entry is neither b nor in the U row, so it
    // stays the reference maximum. Re-find case otherwise.
    const bool refind = bt == 0 || marker[pos[rb]] == 1;
    const double old_first = double(rabs(val[rb]));
    double runmax = refind ? 1e-13 : old_first + 1e-10;
    int32_t maxoff = refind ? -1 : 0;  // offset in the row of the running maximum
    const Real l = -b * rec;
    pos[K.lend] = r;
    val[K.lend] = l;
    K.lend -= 1;
    pos[rb + bt] = pos[rb + n - 1];
    val[rb + bt] = val[rb + n - 1];
    pos[rb + n - 1] = -1;
    --n;
    // Update the entries of the U row's positions, in row order.
    int32_t matched = 0, dropped = 0, t = 0;
    // The marked entry at offset t: updated (t moves on) or dropped (the
    // rest of the row moves up over it).
    auto update_at = [&](int32_t p) __attribute__((always_inline)) {
      marker[p] = 0;
      ++matched;
      const Real v = val[rb + t] + l * wval[p];
      const double av = double(rabs(v));
      if (av > runmax) {
        runmax = av;
        maxoff = t;
        val[rb + t] = v;
        ++t;
      } else if (av < zt) {
        col_remove_row(K, p, r);
        std::memmove(pos + rb + t, pos + rb + t + 1, sizeof(int32_t) * size_t(n - t - 1));
        std::memmove(val + rb + t, val + rb + t + 1, sizeof(Real) * size_t(n - t - 1));
        pos[rb + n - 1] = -1;
        --n;
        ++dropped;
        K.work += uint64_t(n - t);
      } else {
        val[rb + t] = v;
        ++t;
      }
    };
    if (ul <= kShortURow && n >= kLongRow) {
      // Short U row, long row: the U row's positions are searched in the
      // row and met in row order, as the scan below meets them.
      int32_t off[kShortURow];
      int32_t nfound = 0;
      const int32_t *urow = pos + K.rbeg[i];
      for (int32_t q = 0; q < ul; ++q) {
        if (marker[urow[q]] != 1) continue;
        const int32_t o = intscan_find(pos + rb, n, urow[q]);
        if (o == n) continue;
        int32_t h2 = nfound++;
        for (; h2 > 0 && off[h2 - 1] > o; --h2) off[h2] = off[h2 - 1];
        off[h2] = o;
      }
      for (int32_t q = 0; q < nfound; ++q) {
        t = off[q] - dropped;
        update_at(pos[rb + t]);
      }
      if (matched < ul) t = n;
    } else {
      while (t < n && matched < ul) {
        const int32_t p = pos[rb + t];
        if (marker[p] != 1) {
          ++t;
          continue;
        }
        update_at(p);
      }
    }
    K.work += uint64_t(t) + 1;
    K.rcnt[r] = n;
    if (growth_limit > 0 && runmax > growth_limit) return ZLV_FACTOR_POOR;
    K.tally += double(n);
    const int32_t nf = ul - matched;
    K.active += nf - dropped;
    K.fill += nf - dropped;
    if (n == 0 && nf == 0) {
      pos[rb - 1] = -1;
      const int64_t ub = K.rbeg[i];
      for (int32_t q = 0; q < ul; ++q) marker[pos[ub + q]] = 1;
      K.work += uint64_t(ul);
      continue;
    }
    // Room for the fill-in; one new entry takes the slot b left.
    bool compressed = false, at_end = false;
    if (nf >= 2) {
      bool placed = false;
      if (K.grow_in_place == 1) {
        int64_t after = 0;
        for (int64_t s = rb + n; s < K.rend && pos[s] == -1 && after < nf; ++s) ++after;
        if (after >= nf) {
          placed = true;
        } else if (rb >= 2) {
          int64_t before = 0;
          for (int64_t s = rb - 2; s >= 0 && pos[s] == -1 && after + before < nf; --s) ++before;
          if (after + before >= nf) {
            const int64_t sh = nf - after;
            std::memmove(pos + rb - 1 - sh, pos + rb - 1, sizeof(int32_t) * size_t(n + 1));
            std::memmove(val + rb - sh, val + rb, sizeof(Real) * size_t(n));
            for (int64_t s = rb + n - sh; s < rb + n; ++s) pos[s] = -1;
            K.work += uint64_t(n) + 1;
            rb -= sh;
            K.rbeg[r] = rb;
            placed = true;
          }
        }
        K.work += uint64_t(nf);
      }
      if (!placed) {
        if (!(step_lstart - K.rend > int64_t(n) + nf)) {
          // Compress when that frees a useful share: the L start over 1.3
          // against the entries of all rows plus the step number.
          int64_t all = 0;
          for (int32_t q = 0; q < K.m; ++q) all += K.rcnt[q];
          K.work += uint64_t(K.m);
          if (0.7692307692307692 * double(step_lstart) > double(all + K.steps)) {
            factor_a_compress_row_file(K);
            compressed = true;
          }
          const int64_t room = step_lstart - K.rend - n - nf;
          if (0.2 * double(K.R) > double(room - 1)) {
            const int64_t old_lend = K.lend;
            const int st = factor_a_grow_row_file(K, int64_t(nf) + n + K.rend - step_lstart + 1);
            if (st != 0) return st;
            step_lstart += K.lend - old_lend;
          }
          if (step_lstart - K.rend - n - nf < 1) return 1001;
          pos = K.P();
          val = K.V();
          rb = K.rbeg[r];
        }
        const int64_t at = K.rend;
        pos[at] = r;
        std::memcpy(pos + at + 1, pos + rb, sizeof(int32_t) * size_t(n));
        std::memcpy(val + at + 1, val + rb, sizeof(Real) * size_t(n));
        for (int64_t s = rb - 1; s < rb + n; ++s) pos[s] = -1;
        rb = at + 1;
        K.rbeg[r] = rb;
        K.rend = at + 1 + n + nf;
        K.work += uint64_t(n) + 8;
        at_end = true;
      }
    }
    // Fill-in in U-row order; matched positions get their marker back.
    const int64_t ub = K.rbeg[i];
    for (int32_t q = 0; q < ul; ++q) {
      const int32_t p = pos[ub + q];
      if (marker[p] != 1) {
        marker[p] = 1;
        continue;
      }
      const Real v = l * wval[p];
      const double av = double(rabs(v));
      if (av < zt) {
        --K.active;
        --K.fill;
        if (at_end) K.rend -= 1;
        continue;
      }
      pos[rb + n] = p;
      val[rb + n] = v;
      if (av > runmax) {
        runmax = av;
        maxoff = n;
      }
      ++n;
      K.rcnt[r] = n;
      const int st = col_add_row(K, p, r);
      if (st != 0) return st;
    }
    K.work += uint64_t(ul);
    K.rcnt[r] = n;
    if (n == 0) {
      pos[rb - 1] = -1;
      continue;
    }
    // Largest magnitude first.
    int32_t best = 0;
    auto scan_from = [&](int32_t start, double mx, int32_t at, bool outside_only) {
      for (int32_t q = start; q < n; ++q) {
        if (outside_only && marker[pos[rb + q]] == 1) continue;
        const double av = double(rabs(val[rb + q]));
        if (av > mx) {
          mx = av;
          at = q;
        }
      }
      K.work += uint64_t(n);
      return at;
    };
    if (dropped > 0 || compressed) {
      best = scan_from(1, double(rabs(val[rb])), 0, false);
    } else if (!refind) {
      best = maxoff;
    } else if (maxoff < 0) {
      best = scan_from(1, double(rabs(val[rb])), 0, false);
    } else if (runmax > old_first - 1e-10) {
      best = maxoff;
    } else {
      best = scan_from(0, runmax, maxoff, true);
    }
    if (best != 0) {
      std::swap(pos[rb], pos[rb + best]);
      std::swap(val[rb], val[rb + best]);
    }
  }
  return 0;
}

// Records step K.steps as the pivot (r, p) with reciprocal rec.
template <class Real, class Index>
void begin_step(KernelA<Real, Index> &K, int32_t r, int32_t p, Real rec) {
  const int32_t t = K.steps;
  K.piv_row[t] = r;
  K.piv_pos[t] = p;
  K.piv_rec[t] = rec;
  K.row_done[r] = 1;
  K.pos_done[p] = 1;
}

// Column singletons: a position with one active entry pivots on it; the
// rest of its row, scaled by the reciprocal, is the U row of the step and
// lowers the counts of its positions, which join the queue at count 1.
// No L entries.
template <class Real, class Index>
void factor_a_column_singletons(KernelA<Real, Index> &K) {
  int32_t qn = 0;
  const int32_t first_step = K.steps;
  for (int32_t j = 0; j < K.k; ++j)
    if (!K.pos_done[j] && K.ccnt[j] == 1) K.squeue[qn++] = j;
  K.work += uint64_t(K.k);
  for (int32_t h = 0; h < qn; ++h) {
    const int32_t p = K.squeue[h];
    if (K.pos_done[p] || K.ccnt[p] < 1) continue;
    int32_t r = -1;
    Real a = 0;
    const KaColumn c = K.src.column(p);
    for (int64_t q = 0; q < c.n; ++q) {
      if (!K.row_done[c.row[q]] && c.value[q] != 0.0) {
        r = c.row[q];
        a = static_cast<Real>(c.value[q]);
        K.work += uint64_t(q + 1);
        break;
      }
    }
    // Below tol a matrix column is left for the Markowitz phase; a unit
    // column is always taken.
    if (r < 0 || (rabs(a) < Real(K.tol) && !K.src.unit(p))) continue;
    const Real rec = Real(1) / a;
    begin_step(K, r, p, rec);
    int32_t *pos = K.P();
    Real *val = K.V();
    const int64_t rb = K.rbeg[r];
    K.work += uint64_t(K.rcnt[r]) + 2;
    if (K.rcnt[r] == 1) {
      pos[rb - 1] = -1;
      pos[rb] = -1;
      K.rcnt[r] = 0;
    } else {
      // The row's last entry takes the pivot's slot; the rest is the U
      // row, and its positions lose one entry.
      const int32_t n = K.rcnt[r];
      int32_t at = 0;
      while (pos[rb + at] != p) ++at;
      pos[rb + at] = pos[rb + n - 1];
      val[rb + at] = val[rb + n - 1];
      pos[rb + n - 1] = -1;
      for (int32_t s = 0; s < n - 1; ++s) {
        const int32_t j = pos[rb + s];
        val[rb + s] *= rec;
        if (--K.ccnt[j] == 1) K.squeue[qn++] = j;
      }
      K.rcnt[r] = n - 1;
    }
    K.active -= K.rcnt[r] + 1;
    K.steps += 1;
  }
  for (int32_t t = first_step; t < K.steps; ++t) K.lstart[t] = K.lend + 1;
  K.work += uint64_t(K.steps - first_step);
}

// Removes the entries of done positions from every row that is not done
// and whose count changed since the counts were saved.
template <class Real, class Index>
void factor_a_purge_rows(KernelA<Real, Index> &K) {
  int32_t *pos = K.P();
  Real *val = K.V();
  K.work += uint64_t(K.m);
  for (int32_t i = 0; i < K.m; ++i) {
    if (K.row_done[i] || K.rcnt[i] == K.saved[i]) continue;
    const int64_t rb = K.rbeg[i];
    const int32_t n0 = K.saved[i];
    const int32_t n = K.rcnt[i];
    if (n0 - n == 1) {
      // One entry went: the slot at the new end takes its place.
      int32_t s = 0;
      while (!K.pos_done[pos[rb + s]]) ++s;
      if (s != n) {
        pos[rb + s] = pos[rb + n];
        val[rb + s] = val[rb + n];
      }
      pos[rb + n] = -1;
      K.work += uint64_t(s) + 1;
    } else {
      int32_t w = 0;
      for (int32_t s = 0; s < n0; ++s) {
        const int32_t p = pos[rb + s];
        if (K.pos_done[p]) continue;
        pos[rb + w] = p;
        val[rb + w] = val[rb + s];
        ++w;
      }
      for (int32_t s = w; s < n0; ++s) pos[rb + s] = -1;
      K.work += uint64_t(n0);
    }
    K.saved[i] = K.rcnt[i];
  }
}

// Row singletons: a row with one active entry pivots on it with an empty
// U row; the other active rows of the pivot column become its L entries
// and lose one entry each, joining the queue at count 1. With `checked`
// the room for each pivot's L entries is made first (purge, compression,
// growth). 0, 1001 or 9023.
template <class Real, class Index>
int row_singletons(KernelA<Real, Index> &K, bool checked) {
  int32_t qn = 0;
  for (int32_t i = 0; i < K.m; ++i) {
    K.saved[i] = K.rcnt[i];
    if (!K.row_done[i] && K.rcnt[i] == 1) K.squeue[qn++] = i;
  }
  K.work += uint64_t(K.m);
  int64_t lwritten = 0, pivots = 0;
  for (int32_t h = 0; h < qn; ++h) {
    const int32_t i = K.squeue[h];
    if (K.row_done[i]) continue;
    int32_t *pos = K.P();
    Real *val = K.V();
    const int64_t rb = K.rbeg[i];
    K.work += 1;
    if (K.rcnt[i] == 0) {
      pos[rb - 1] = -1;  // stays without a pivot
      continue;
    }
    int32_t p = -1;
    Real a = 0;
    int32_t s = 0;
    for (; s < K.saved[i]; ++s) {
      if (!K.pos_done[pos[rb + s]]) {
        p = pos[rb + s];
        a = val[rb + s];
        ++s;
        break;
      }
    }
    K.work += uint64_t(s);
    if (p < 0 || rabs(a) < Real(K.tol)) continue;
    // Room for the L entries first, while the pivot position still counts
    // as active in the rows that hold it: a purge then leaves every row
    // with exactly its count of entries, as the compression needs.
    const KaColumn c = K.src.column(p);
    const int64_t needed = c.n;
    if (!checked) {
      // The sizing leaves room (multiplier at least 2); a guard only.
      if (K.lend - needed < K.rend - 1) return 1001;
    } else if (K.lend - needed < K.rend) {
      factor_a_purge_rows(K);
      factor_a_compress_row_file(K);
      if (0.2 * double(K.R) > double((K.lend - needed) - K.rend)) {
        const int st = factor_a_grow_row_file(K, needed + K.rend - K.lend);
        if (st != 0) return st;
      }
      if (K.lend - needed < K.rend - 1) return 1001;
      for (int32_t r = 0; r < K.m; ++r) K.saved[r] = K.rcnt[r];
      K.work += uint64_t(K.m);
      pos = K.P();
      val = K.V();
    }
    const Real rec = Real(1) / a;
    begin_step(K, i, p, rec);
    const int64_t rbi = K.rbeg[i];
    for (int64_t q = rbi - 1; q < rbi + K.saved[i]; ++q) pos[q] = -1;
    K.work += uint64_t(K.saved[i]) + 1;
    K.rcnt[i] = 0;
    K.saved[i] = 0;
    const Real nrec = -rec;
    for (int64_t q = 0; q < c.n; ++q) {
      const int32_t r = c.row[q];
      // Zero entries were never loaded into the rows.
      if (K.row_done[r] || c.value[q] == 0.0) continue;
      pos[K.lend] = r;
      val[K.lend] = static_cast<Real>(c.value[q]) * nrec;
      K.lend -= 1;
      ++lwritten;
      if (--K.rcnt[r] == 1) K.squeue[qn++] = r;
    }
    K.work += uint64_t(c.n) + 2;
    K.lstart[K.steps] = K.lend + 1;
    ++pivots;
    K.steps += 1;
  }
  factor_a_purge_rows(K);
  K.active -= lwritten + pivots;
  return 0;
}

// The row pass for a row file with room to spare (multiplier 2 or more).
template <class Real, class Index>
int factor_a_row_singletons(KernelA<Real, Index> &K) {
  return row_singletons(K, false);
}

// The row pass that makes room before every pivot.
template <class Real, class Index>
int factor_a_row_singletons_checked(KernelA<Real, Index> &K) {
  return row_singletons(K, true);
}

// With a row mask the column pass is the same: the rows outside the mask
// are done from the start and hold no entries.
template <class Real, class Index>
void factor_a_column_singletons_masked(KernelA<Real, Index> &K) {
  factor_a_column_singletons(K);
}

// Per-step L lengths of the sparse steps: the column count of the pivot
// position minus one (a pivoted position keeps the count it had at its
// pivot), none for the steps [col_first, col_end) of the column-singleton
// pass.
template <class Real, class Index>
void factor_a_set_l_lengths(KernelA<Real, Index> &K, int32_t col_first, int32_t col_end) {
  for (int32_t t = 0; t < K.steps; ++t)
    K.llen[t] = (t >= col_first && t < col_end) ? 0 : int64_t(K.ccnt[K.piv_pos[t]]) - 1;
  K.work += uint64_t(K.steps);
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
template <class Real, class Index>
bool choose_pivot(KernelA<Real, Index> &K, int32_t *pr, int32_t *pp, int64_t *pslot) {
  const Real tol = Real(K.tol);
  const Real u = Real(K.u);
  const int32_t *pos = K.P();
  const Real *val = K.V();
  CountNode **ch = K.lists.cheads, **rh = K.lists.rheads;
  CountNode *cn = K.lists.cnodes, *rn = K.lists.rnodes;
  const int32_t park = K.lists.top + 1;
  for (CountNode *nd = ch[1]; nd != nullptr;) {
    CountNode *nx = nd->next;
    const int32_t c = nd->index;
    const int32_t i = K.cf[K.cbeg[c]];
    K.work += 1;
    const int64_t at = row_find(K, i, c);
    if (at >= 0 && rabs(val[at]) > tol) {
      *pr = i;
      *pp = c;
      *pslot = at;
      return true;
    }
    klist_park(ch, cn, c, 1, park);
    nd = nx;
  }
  for (CountNode *nd = rh[1]; nd != nullptr;) {
    CountNode *nx = nd->next;
    const int32_t i = nd->index;
    K.work += 1;
    if (rabs(val[K.rbeg[i]]) > tol) {
      *pr = i;
      *pp = pos[K.rbeg[i]];
      *pslot = K.rbeg[i];
      return true;
    }
    klist_park(rh, rn, i, 1, park);
    nd = nx;
  }
  const int32_t J = K.m < 32767 ? K.m : 32767;
  if (J < 2) return false;
  double best = 1e75;
  Real bmag = 0;
  int32_t br = -1, bp = -1;
  int64_t bslot = -1;
  int64_t examined = 0;
  uint64_t work = 0;
  // Offers entry a of row i, position c at cost; true when it is acceptable.
  auto offer = [&](int32_t i, int32_t c, int64_t slot, Real a, double cost) -> bool {
    if (cost < best || (cost == best && a > bmag)) {
      if (a < tol) return false;
      best = cost;
      bmag = a;
      br = i;
      bp = c;
      bslot = slot;
    }
    return true;
  };
  for (int32_t j = 2; j <= J; ++j) {
    for (CountNode *nd = ch[j]; nd != nullptr;) {
      CountNode *nx = nd->next;
      const int32_t c = nd->index;
      bool acceptable = false;
      const int64_t cb = K.cbeg[c];
      for (int32_t s = 0; s < j; ++s) {
        const int32_t i = K.cf[cb + s];
        const int64_t at = row_find(K, i, c);
        if (at < 0) continue;
        const Real a = rabs(val[at]);
        if (a < u * rabs(val[K.rbeg[i]])) continue;
        if (offer(i, c, at, a, double(K.rcnt[i] - 1) * double(j - 1))) acceptable = true;
      }
      work += uint64_t(j) + 2;
      if (!acceptable) klist_park(ch, cn, c, j, park);
      ++examined;
      if (double(j - 1) * double(j - 1) >= best || (examined >= 2 && best < 1e75)) goto found;
      nd = nx;
    }
    for (CountNode *nd = rh[j]; nd != nullptr;) {
      CountNode *nx = nd->next;
      const int32_t i = nd->index;
      const int64_t rb = K.rbeg[i];
      const Real first = rabs(val[rb]);
      bool acceptable = false;
      for (int32_t s = 0; s < j; ++s) {
        const Real a = rabs(val[rb + s]);
        if (a < u * first) continue;
        const int32_t c = pos[rb + s];
        if (offer(i, c, rb + s, a, double(K.ccnt[c] - 1) * double(j - 1))) acceptable = true;
      }
      work += uint64_t(j) + 2;
      if (!acceptable) klist_park(rh, rn, i, j, park);
      ++examined;
      if (double(j) * double(j - 1) >= best || (examined >= 2 && best < 1e75)) goto found;
      nd = nx;
    }
  }
  K.work += work;
  return false;
found:
  K.work += work;
  *pr = br;
  *pp = bp;
  *pslot = bslot;
  return true;
}

// One pivot on (row i, position c, entry at `slot`): room for its L
// entries, the touched lines unfiled, the pivot entry out of its row (the
// last entry takes its slot), the rest of the row scaled into the U row
// with its positions marked and the row out of their patterns, the other
// rows of the column eliminated, and the touched lines filed again under
// their new counts. 0, 1001, 9009, 9023.
template <class Real, class Index>
int factor_a_pivot(KernelA<Real, Index> &K, int32_t i, int32_t c, int64_t slot, double growth_limit) {
  const int32_t s = K.steps;
  const Real a = K.V()[slot];
  begin_step(K, i, c, Real(1) / a);
  int64_t lst = K.lend - K.ccnt[c] + 2;
  K.lstart[s] = lst;
  if (lst < K.rend) {
    const int64_t off = slot - K.rbeg[i];
    factor_a_compress_row_file(K);
    slot = K.rbeg[i] + off;
    if (0.2 * double(K.R) > double(lst - K.rend) && K.rend - lst > 0) {
      const int64_t old = K.lend;
      const int st = factor_a_grow_row_file(K, K.rend - lst);
      if (st != 0) return st == ZLV_FACTOR_OVERFLOW ? st : 1001;
      lst += K.lend - old;
      K.lstart[s] = lst;
    }
    if (lst < K.rend) return 1001;
  }
  const Real rec = K.piv_rec[s];
  KLists &L = K.lists;
  const int32_t park = L.top + 1;
  int32_t *pos = K.P();
  Real *val = K.V();
  const int64_t rb = K.rbeg[i];
  faclink_remove_range(0, K.ccnt[c], K.rcnt, K.cf + K.cbeg[c], L.rnodes, L.rheads, K.clock);
  K.rcnt[i] -= 1;
  faclink_remove_range(0, int64_t(K.rcnt[i]) + 1, K.ccnt, pos + rb, L.cnodes, L.cheads, K.clock);
  {
    const int64_t last = rb + K.rcnt[i];
    pos[slot] = pos[last];
    val[slot] = val[last];
    pos[last] = -1;
  }
  const int32_t ul = K.rcnt[i];
  if (ul == 0) pos[rb - 1] = -1;
  K.active -= int64_t(ul) + K.ccnt[c];
  K.tally += double(ul) + double(K.ccnt[c]);
  K.work += uint64_t(slot - rb) + 1;
  for (int32_t t = 0; t < ul; ++t) {
    const int32_t p = pos[rb + t];
    const Real v = val[rb + t];
    K.wval[p] = v;
    val[rb + t] = v / a;
    K.marker[p] = 1;
    col_remove_row(K, p, i);
  }
  K.nplist = 0;
  int st = factor_a_eliminate(K, i, c, rec, growth_limit, lst);
  // File the rows of the column and the positions of the U row again.
  pos = K.P();
  if (L.rheads[park] != nullptr)
    faclink_reinsert_range(0, K.nplist, K.rcnt, K.plist, L.rnodes, L.rheads, L.top, 'r', K.clock);
  else
    faclink_insert_range(0, K.nplist, K.rcnt, K.plist, L.rnodes, L.rheads, K.clock);
  const int64_t ub = K.rbeg[i];
  for (int32_t t = 0; t < ul; ++t) {
    const int32_t p = pos[ub + t];
    K.marker[p] = 0;
    if (K.ccnt[p] == 0) K.cf[K.cbeg[p] - 1] = -1;  // empty: the column leaves the file
  }
  K.work += uint64_t(ul);
  if (L.cheads[park] != nullptr)
    faclink_reinsert_range(0, ul, K.ccnt, pos + ub, L.cnodes, L.cheads, L.top, 'c', K.clock);
  else
    faclink_insert_range(0, ul, K.ccnt, pos + ub, L.cnodes, L.cheads, K.clock);
  K.steps = s + 1;
  return st;
}

// Pivots until every row has one, the active submatrix is dense enough
// for the dense kernel (*dense_due; never with a row mask), or no
// acceptable pivot remains (1256). With env given, the termination check
// is polled before every pivot and its code returned at once. Parked lines
// go back to their lists when the loop ends with 0 or an elimination
// failed; not after a failed search, a poll, or a row file that could not
// make room for the pivot's L entries. The step count stays in K.steps.
template <class Real, class Index>
int factor_a_markowitz_loop(KernelA<Real, Index> &K, double dense_threshold, const int32_t *row_mask,
                            double growth_limit, ZLVENV *poll_env, bool *dense_due) {
  const int32_t m = K.m;
  int st = 0;
  bool refile_parked = false;
  *dense_due = false;
  while (K.steps < m) {
    if (poll_env != nullptr) {
      st = callback_check_termination(poll_env);
      if (st != 0) return st;
    }
    // Dense hand-off once the active submatrix exceeds the record's
    // density threshold over the rows left.
    const double left_r = double(m - K.steps);
    if (row_mask == nullptr && double(K.active) > dense_threshold * left_r * left_r + 1e-10) {
      *dense_due = true;
      break;
    }
    int32_t r = -1, p = -1;
    int64_t slot = -1;
    if (!choose_pivot(K, &r, &p, &slot)) return ZLV_FACTOR_SINGULAR;
    const int32_t before = K.steps;
    st = factor_a_pivot(K, r, p, slot, growth_limit);
    if (st != 0) {
      // The step is counted only once its elimination ran.
      if (K.steps == before) return st;
      refile_parked = true;
      break;
    }
  }
  if (st == 0) refile_parked = true;
  if (refile_parked && K.lists.block != nullptr) {
    K.work += klist_unpark_all(K.lists.cheads, K.lists.top + 1, K.ccnt, K.pos_done);
    K.work += klist_unpark_all(K.lists.rheads, K.lists.top + 1, K.rcnt, K.row_done);
  }
  return st;
}

// Hands the remaining active submatrix to the dense kernel: the active
// rows leave the row file, room for the dense U rows and L columns is made
// (compression, then growth), and the dense pivots are written back as
// further steps: U rows at the row end, L entries at the L end. A column
// set needs only the pivots: no U rows are written and the counters stay.
template <class Real, class Index>
int dense_finish(KernelA<Real, Index> &K, const DenseFacOptions &opt, const int32_t *ccount,
                 bool column_mode) {
  Buf<int32_t> rl, cl;
  if (!rl.reserve(K.a, K.m + 1) || !cl.reserve(K.a, K.k + 1)) {
    rl.release(K.a);
    cl.release(K.a);
    return 1001;
  }
  // Dense numbers in ascending order of the counts, read from the count
  // lists (every line is filed again by now).
  int32_t nr = 0, nc = 0;
  for (int32_t cnt = 1; cnt <= K.lists.top; ++cnt) {
    for (CountNode *nd = K.lists.cheads[cnt]; nd != nullptr; nd = nd->next)
      if (!K.pos_done[nd->index]) cl[nc++] = nd->index;
    for (CountNode *nd = K.lists.rheads[cnt]; nd != nullptr; nd = nd->next)
      if (!K.row_done[nd->index]) rl[nr++] = nd->index;
  }
  K.work += uint64_t(K.lists.top) + uint64_t(nr) + uint64_t(nc);
  // Classical estimate of the dense elimination's work.
  K.tally += 2.0 / 3.0 * double(nr) * double(nr) * double(nc);
  Buf<double> cw;
  if (!cw.reserve(K.a, nc + 1)) {
    rl.release(K.a);
    cl.release(K.a);
    return ZLV_FACTOR_DENSE_NOMEM;
  }
  for (int32_t b = 0; b < nc; ++b) cw[b] = 1.0 / double(ccount[cl[b]] + 1);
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
  bool own_block = false;  // the block was allocated for this hand-off
  int64_t moved = 0;  // active entries taken into the dense block
  if (nr > 0 && nc > 0) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 2, sizeof(Real), int64_t(nr) * nc, sizeof(int32_t),
                         int64_t(nr) + nc + K.m + K.k)) {
      st = ZLV_FACTOR_DENSE_NOMEM;
    } else {
      // The record's block is reused when it is large enough; otherwise a
      // block of this hand-off's own, freed at its end (the record keeps
      // its own block as it is).
      if (K.f->dense_buffer != nullptr && K.f->dense_capacity >= bytes) {
        dense = static_cast<Real *>(K.f->dense_buffer);
      } else {
        dense = static_cast<Real *>(zlvsys_malloc(K.a, bytes));
        if (dense == nullptr) {
          st = ZLV_FACTOR_DENSE_NOMEM;
        } else {
          own_block = true;
        }
      }
    }
    if (st == 0) {
      perm = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(dense) +
                                         ((uint64_t(sizeof(Real)) * uint64_t(nr) * uint64_t(nc) + 15) &
                                          ~uint64_t{15}));
      int32_t *colpos = perm + nr + nc + K.m;
      for (int64_t e = 0; e < int64_t(nr) * nc; ++e) dense[e] = 0;
      for (int32_t b = 0; b < nc; ++b) colpos[cl[b]] = b;
      int32_t *pos = K.P();
      Real *val = K.V();
      for (int32_t a = 0; a < nr; ++a) {
        const int32_t i = rl[a];
        const int64_t rb = K.rbeg[i];
        moved += K.rcnt[i];
        for (int32_t s = 0; s < K.rcnt[i]; ++s) {
          dense[int64_t(colpos[pos[rb + s]]) * nr + a] = val[rb + s];
          pos[rb + s] = -1;
        }
        pos[rb - 1] = -1;
        K.rcnt[i] = 0;
      }
      // The block cleared and loaded, with its column weights and numbers.
      K.work += uint64_t(nr) * uint64_t(nc) + uint64_t(nr) + 2 * uint64_t(nc) + uint64_t(K.active);
      // Room for the dense U rows with their headers and the L columns:
      // rank x a <= a^2 slots. The gaps of the removed rows are closed
      // first; a file still short grows by exactly the shortfall, and the
      // multiplier follows unless the files were compressed to their
      // minimum (then the multipliers stay at that minimum).
      const int64_t need = int64_t(nr) * int64_t(nr);
      factor_a_compress_row_file(K);
      const int64_t freeroom = K.lend + 1 - K.rend;
      if (freeroom < need) {
        const int64_t cap = K.R;
        // A file that cannot grow (no memory, or a size beyond the count
        // type) is the dense kernel's failure: the drivers then factorise
        // again without it.
        if (factor_a_resize_row_file(K, cap + need - freeroom) != 0) {
          st = ZLV_FACTOR_DENSE_NOMEM;
        } else if (K.rmul != nullptr && !K.f->files_compressed) {
          *K.rmul *= double(K.R) / double(cap);
        }
      }
    }
    if (st == 0) {
      int32_t rank = densefac_factorize<Real>(dense, nr, nc, nr, perm, perm + nr, &o, detmt_dummy_clock());
      if (rank < 0) {
        st = poll_status != 0 ? poll_status : ZLV_FACTOR_DENSE_NOMEM;
        rank = 0;
      }
      int32_t *prow = perm, *pcol = perm + nr;
      K.work += uint64_t(nr) * uint64_t(nc) * uint64_t(rank > 0 ? rank : 1);
      int32_t *pos = K.P();
      Real *val = K.V();
      int64_t stored = rank;  // pivots, U and L entries written
      for (int32_t t = 0; t < rank; ++t) {
        const int32_t s = K.steps;
        const Real d = dense[int64_t(t) * nr + t];
        const int32_t r = rl[prow[t]], p = cl[pcol[t]];
        begin_step(K, r, p, Real(1) / d);
        if (!column_mode) {
          const Real inv = Real(1) / d;
          pos[K.rend] = r;
          const int64_t rb = K.rend + 1;
          int32_t n = 0;
          for (int32_t b = t + 1; b < rank; ++b) {
            const Real v = dense[int64_t(b) * nr + t];
            if (rabs(v) > K.zero_tol) {
              pos[rb + n] = cl[pcol[b]];
              val[rb + n] = v * inv;
              ++n;
            }
          }
          if (n == 0) pos[rb - 1] = -1;
          K.rbeg[r] = rb;
          K.rcnt[r] = n;
          K.rend = rb + n;
          stored += n;
        }
        int64_t nl = 0;
        for (int32_t a = t + 1; a < nr; ++a) {
          const Real v = dense[int64_t(t) * nr + a];
          if (rabs(v) > K.zero_tol) {
            pos[K.lend] = rl[prow[a]];
            val[K.lend] = -v;
            K.lend -= 1;
            ++nl;
          }
        }
        K.lstart[s] = K.lend + 1;
        K.llen[s] = nl;
        K.steps = s + 1;
        stored += nl;
      }
      // Fill of the dense phase: what was stored for the block's entries,
      // so that entered entries + fill stays the size of L, U and pivots.
      if (!column_mode) {
        K.fill += stored - moved;
        K.active = 0;
      }
    }
  }
  if (own_block) zlvsys_free(K.a, &dense);
  rl.release(K.a);
  cl.release(K.a);
  cw.release(K.a);
  return st;
}

// Lays out the finished factor from the row file: U rows where the
// elimination left them, L columns at the top of the file.
template <class Real, class Index>
int factor_a_finish(KernelA<Real, Index> &K, int64_t nnz, int64_t basis_nnz, DetClock *clock) {
  LuFactorT<Real, Index> *f = K.f;
  const int32_t m = K.m;
  int64_t ut = 0;
  for (int32_t t = 0; t < m; ++t) ut += K.rcnt[K.piv_row[t]];
  const int64_t lt = K.R - 1 - K.lend;
  int64_t ccap = ut + (f->col_file_hint > m ? f->col_file_hint : m) + 1;
  if (ccap > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2) return ZLV_FACTOR_OVERFLOW;
  int st = 0;
  if (f->u_col_slot == nullptr || static_cast<int64_t>(f->col_file_capacity) < ccap)
    st = lu_grow_entries<Real, Index>(K.env, &f->u_col_slot, &f->u_col_value, &f->col_file_capacity, ccap, 0, 1);
  if (st != 0) return st;
  f->row_file_capacity = static_cast<Index>(K.R);
  f->row_file_end = static_cast<Index>(K.lend);
  f->l_index = f->u_row_position;
  f->l_value = f->u_row_value;
  f->l_unit_steps = 0;
  bool leading = true;
  for (int32_t t = 0; t < m; ++t) {
    const int32_t r = K.piv_row[t], p = K.piv_pos[t];
    f->u_row_begin[t] = static_cast<Index>(K.rbeg[r]);
    f->u_row_end[t] = static_cast<Index>(K.rbeg[r] + K.rcnt[r]);
    f->u_row_count[t] = K.rcnt[r];
    f->l_col_begin[t] = static_cast<Index>(K.lstart[t]);
    f->l_col_end[t] = static_cast<Index>(K.lstart[t] + K.llen[t]);
    if (leading && K.llen[t] == 0) {
      f->l_unit_steps = t + 1;
    } else {
      leading = false;
    }
    f->pivot_scale[t] = K.piv_rec[t];
    f->row_of_slot[t] = r;
    f->slot_of_row[r] = t;
    f->position_of_step[t] = p;
    f->step_of_position[p] = t;
    f->slot_of_step[t] = t;
    f->step_of_slot[t] = t;
  }
  f->l_total = static_cast<Index>(lt);
  f->l_nnz = static_cast<Index>(lt);
  // Column-wise U copy: per position, entries (step, value) by increasing step.
  lu_fill_u_columns(f, m, K.P(), K.V(), [&](int32_t t) { return K.rbeg[K.piv_row[t]]; });
  // The step arrays, the U entry count and the column-wise U copy (count,
  // prefix sums, scatter); the tail's leading-step scan; the row-wise L
  // copy when the tail builds one (the U row copy charges itself).
  K.work += 7 * uint64_t(m) + 2 * uint64_t(ut);
  st = lu_lay_out_tail<Real, Index>(K.env, f, m, nnz, lt, ut, K.fill, basis_nnz, K.a, clock);
  if (!f->large_fill && !f->hypersparse_off) K.work += 4 * uint64_t(m) + 2 * uint64_t(lt);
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
    // L entries at the top of the row file, in step order.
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
    lu_fill_u_columns(f, m, uind, uval, [&](int32_t t) { return ubeg[t]; });
    st = lu_lay_out_tail<Real, Index>(env, f, m, nnz, lt, ut, fill, basis_nnz, a, clock);
    if (work != nullptr) *work += 4 * uint64_t(m) + 3 * uint64_t(lt + ut);
  }
  return st;
}

// Kernel A on the columns of src (m rows, k positions; both checked by the
// entry points).
template <class Real, class Index>
int kernel_a_run(ZLVENV *env, LuFactorT<Real, Index> *f, const KaSource &src, int32_t m, int32_t k,
                 FactorKernelArgs *args, DetClock *clock) {
  if (clock == nullptr) clock = detmt_dummy_clock();
  if (args->done_block == nullptr && (args->row_done == nullptr || args->pos_done == nullptr)) return 1003;
  const bool basis_mode = (args->column_mode == 0 && k == m && args->row_mask == nullptr);
  // The pivot ratio is reported on every exit; one before any pivot is 1.
  if (args->pivot_ratio != nullptr) *args->pivot_ratio = 1.0;
  // Singleton order from the growth of the solve work per update of the
  // previous factor (factor_nnz starts at its size figure minus m and the
  // updates add their etas and spikes): small growth favours row
  // singletons first.
  if (f->previous_updates != 0 && f->factor_size != 0) {
    const double nf = double(f->factor_size);
    const double g = (double(m) + f->factor_nnz - nf) / nf / double(f->previous_updates);
    if (f->growth_mode == 1 && g < 7.5e-5) {
      f->growth_mode = 0;
    } else if (f->growth_mode == 0 && g > 1.5e-4) {
      f->growth_mode = 1;
    }
  }
  lu_record_discard(env, f);
  if (args->done_block != nullptr) {
    // Done flags from the kernel: the record's arrays, or for k > m one
    // block of m + k (rows first) that the caller frees.
    Allocator *fa = kalloc(env);
    zlvsys_free(fa, args->done_block);
    args->row_done = args->pos_done = nullptr;
    if (k > m) {
      auto *flags = static_cast<int32_t *>(zlvsys_malloc(fa, sizeof(int32_t) * (size_t(m) + size_t(k))));
      if (flags == nullptr) {
        lu_release_factor_files(env, f, fa);
        return 1001;
      }
      *args->done_block = flags;
      args->row_done = flags;
      args->pos_done = flags + m;
    } else {
      args->row_done = f->factor_array;
      args->pos_done = f->step_of_slot;
    }
  }
  KernelA<Real, Index> K;
  K.a = kalloc(env);
  K.env = env;
  K.f = f;
  K.clock = clock;
  K.m = m;
  K.k = k;
  K.tol = args->sing_tol;
  K.u = args->markowitz;
  // Kernel A drops entries below 1e-13 in every variant; the extended ones
  // differ only in the precision of their arithmetic.
  K.zero_tol = 1e-13;
  K.row_done = args->row_done;
  K.pos_done = args->pos_done;
  K.src = src;
  args->rank = 0;
  const int32_t kk = k > m ? k : m;
  K.kk = kk;
  // Per-call block. Two passes over the same carving: the first (base
  // null) only sums the rounded sizes, so no pointer is formed from a
  // null base.
  auto carve = [&](char *base) -> uint64_t {
    uint64_t off = 0;
    auto take = [&](auto **field, int64_t n) {
      using T = std::remove_pointer_t<std::remove_reference_t<decltype(*field)>>;
      if (base != nullptr) *field = reinterpret_cast<T *>(base + off);
      off += (uint64_t(sizeof(T)) * uint64_t(n > 0 ? n : 0) + 15) & ~uint64_t{15};
    };
    take(&K.rbeg, m);
    take(&K.rcnt, m);
    take(&K.saved, m);
    take(&K.plist, m);
    take(&K.cbeg, k);
    take(&K.ccnt, k);
    take(&K.marker, k);
    take(&K.sbeg, int64_t(k) + 1);
    take(&K.wval, k);
    take(&K.piv_row, kk);
    take(&K.piv_pos, kk);
    take(&K.piv_rec, kk);
    take(&K.lstart, int64_t(kk) + 1);
    take(&K.llen, kk);
    take(&K.squeue, kk);
    take(&K.ccopy, kk);
    return off;
  };
  uint64_t bytes = carve(nullptr);
  K.block = zlvsys_malloc(K.a, bytes > 0 ? bytes : 1);
  if (K.block == nullptr) {
    lu_release_factor_files(env, f, K.a);
    return 1001;
  }
  carve(static_cast<char *>(K.block));
  // Every exit from here on charges the work done and frees the per-call
  // arrays still held.
  auto release = [&]() {
    detclock_charge(clock, K.work);
    K.work = 0;
    zlvsys_free(K.a, &K.cf);
    zlvsys_free(K.a, &K.sind);
    zlvsys_free(K.a, &K.sval);
    klists_free(K.a, &K.lists);
    zlvsys_free(K.a, &K.block);
  };
  int st = 0;
  FactorColumns merged{};
  // Count.
  for (int32_t i = 0; i < m; ++i) {
    K.rcnt[i] = 0;
    K.row_done[i] = (args->row_mask != nullptr && args->row_mask[i] == 0) ? 1 : 0;
  }
  int64_t nnz = 0;
  int64_t listed = 0;  // entries of the columns as given, zeros and unmasked rows included
  for (int32_t j = 0; j < k; ++j) {
    K.pos_done[j] = 0;
    K.wval[j] = 0;
    K.ccnt[j] = 0;
    K.marker[j] = 0;
    const KaColumn c = src.column(j);
    listed += c.n;
    for (int64_t q = 0; q < c.n; ++q) {
      const int32_t i = c.row[q];
      if (i < 0 || i >= m) {
        K.work += uint64_t(m) + uint64_t(j) + uint64_t(listed);
        release();
        return 1003;  // entry outside the rows
      }
      if (K.row_done[i] || c.value[q] == 0.0) continue;
      K.rcnt[i] += 1;
      ++nnz;
    }
  }
  K.work += uint64_t(m) + uint64_t(k) + uint64_t(listed);
  f->entered_nnz = nnz;
  K.rmul = &args->rfilemul;
  K.cmul = &args->cfilemul;
  if (env != nullptr) {
    int32_t v = 1;
    if (zlvparams_get_int(env, 1156, &v) == 0) K.grow_in_place = v;
  }
  const double rmul_in = args->rfilemul, cmul_in = args->cfilemul;
  // Row file: (entries + rows) x the row multiplier slots, at least the
  // loaded rows and one L slot.
  const double rmul = args->rfilemul > 0.0 ? args->rfilemul : 1.0;
  if (double(nnz) > double(INT64_MAX - m) / rmul) {
    release();
    return ZLV_FACTOR_OVERFLOW;
  }
  int64_t R = static_cast<int64_t>(double(nnz + m) * rmul);
  if (R < nnz + m + 1) R = nnz + m + 1;
  if (R > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2) {
    release();
    return ZLV_FACTOR_OVERFLOW;
  }
  if (f->u_row_position == nullptr || f->u_row_value == nullptr ||
      static_cast<int64_t>(f->row_file_capacity) < R) {
    st = lu_grow_entries<Real, Index>(env, &f->u_row_position, &f->u_row_value, &f->row_file_capacity, R, 0, 1);
    if (st != 0) st = st == ZLV_FACTOR_OVERFLOW ? st : 1001;
  }
  if (st == 0) {
    K.R = R;
    f->row_file_capacity = static_cast<Index>(R);
    f->l_index = f->u_row_position;
    f->l_value = f->u_row_value;
    int32_t *pos = K.P();
    Real *val = K.V();
    // Rows in row order: a header slot, then the entries.
    int64_t at = 0;
    for (int32_t i = 0; i < m; ++i) {
      pos[at] = K.rcnt[i] > 0 ? i : -1;
      K.rbeg[i] = at + 1;
      at += 1 + K.rcnt[i];
      K.rcnt[i] = 0;
    }
    K.rend = at;
    // Slots from the row end up are written before anything reads them
    // (every reader stops at the row end), so only the last one is set.
    pos[R] = -1;
    K.lend = R - 1;
    int64_t sq = 0;
    bool repeats = false;
    for (int32_t j = 0; j < k; ++j) {
      const KaColumn c = src.column(j);
      for (int64_t q = 0; q < c.n; ++q) {
        const int32_t i = c.row[q];
        if (K.row_done[i] || c.value[q] == 0.0) continue;
        const Real v = static_cast<Real>(c.value[q]);
        // A repeated row in one column is summed into one entry: positions
        // enter the rows in increasing order, so the repeat is the row's
        // last entry and the column's last row.
        const int64_t rb = K.rbeg[i];
        if (K.rcnt[i] > 0 && pos[rb + K.rcnt[i] - 1] == j) {
          val[rb + K.rcnt[i] - 1] += v;
          repeats = true;
          continue;
        }
        pos[rb + K.rcnt[i]] = j;
        val[rb + K.rcnt[i]] = v;
        K.rcnt[i] += 1;
        ++sq;
        K.ccnt[j] += 1;
      }
    }
    // Rows shortened by repeats leave free slots behind their entries.
    for (int32_t i = 0; i < m; ++i) {
      const int64_t e = (i + 1 < m ? K.rbeg[i + 1] - 1 : K.rend);
      for (int64_t q = K.rbeg[i] + K.rcnt[i]; q < e; ++q) pos[q] = -1;
      if (K.rcnt[i] == 0) pos[K.rbeg[i] - 1] = -1;
    }
    K.active = sq;
    // Headers, entries, and the pass over the rows for repeats' free slots.
    K.work += uint64_t(nnz) + 2 * uint64_t(m);
    if (repeats) {
      // Merged columns from the rows, rows in increasing order.
      K.sind = static_cast<int32_t *>(zlvsys_malloc(K.a, sizeof(int32_t) * size_t(sq + 1)));
      K.sval = static_cast<double *>(zlvsys_malloc(K.a, sizeof(double) * size_t(sq + 1)));
      if (K.sind == nullptr || K.sval == nullptr) st = 1001;
    }
    if (st == 0 && repeats) {
      int64_t at2 = 0;
      for (int32_t j = 0; j < k; ++j) {
        K.sbeg[j] = at2;
        at2 += K.ccnt[j];
      }
      K.sbeg[k] = at2;
      for (int32_t j = 0; j < k; ++j) K.ccnt[j] = 0;
      for (int32_t i = 0; i < m; ++i) {
        for (int32_t t = 0; t < K.rcnt[i]; ++t) {
          const int32_t j = pos[K.rbeg[i] + t];
          const int64_t q = K.sbeg[j] + K.ccnt[j]++;
          K.sind[q] = i;
          K.sval[q] = static_cast<double>(val[K.rbeg[i] + t]);
        }
      }
      merged = FactorColumns{m, k, K.sbeg, K.sbeg + 1, K.sind, K.sval};
      K.src = KaSource{};
      K.src.view = &merged;
      K.work += 2 * uint64_t(sq) + 2 * uint64_t(k) + uint64_t(m);
    }
  }
  const int64_t loaded = K.active;
  // Singleton passes, column singletons first or row singletons first.
  int32_t col_first = 0, col_end = 0;
  for (int pass = 0; pass < 2 && st == 0; ++pass) {
    if ((pass == 0) == (f->growth_mode != 0)) {
      col_first = K.steps;
      if (args->row_mask != nullptr) {
        factor_a_column_singletons_masked(K);
      } else {
        factor_a_column_singletons(K);
      }
      col_end = K.steps;
      f->steps_after_col_singletons = K.steps;
    } else {
      st = args->rfilemul >= 2.0 ? factor_a_row_singletons(K) : factor_a_row_singletons_checked(K);
      f->steps_after_row_singletons = K.steps;
    }
  }
  zlvsys_free(K.a, &K.sind);
  zlvsys_free(K.a, &K.sval);
  if (st == 0) {
    K.active = 0;
    for (int32_t i = 0; i < m; ++i)
      if (!K.row_done[i]) K.active += K.rcnt[i];
  }
  f->singleton_eliminated = loaded - K.active;
  K.tally = double(loaded - K.active);
  // Column file: patterns of the positions not done, rows not done.
  if (st == 0) {
    const double cmul = args->cfilemul > 0.0 ? args->cfilemul : 1.0;
    const int64_t left = int64_t(kk) - K.steps;
    if (double(K.active) >= double(INT64_MAX - left) / cmul) st = ZLV_FACTOR_OVERFLOW;
    if (st == 0) {
      int64_t cap = static_cast<int64_t>(double(K.active + 1) * cmul) + left;
      // Every pattern with its header must fit.
      if (cap < K.active + left + 1) cap = K.active + left + 1;
      K.K = cap;
      K.cf = static_cast<int32_t *>(zlvsys_malloc(K.a, sizeof(int32_t) * size_t(cap + 1)));
      if (K.cf == nullptr) st = 1001;
    }
  }
  if (st == 0 && klists_init(K.a, &K.lists, kk) != 0) st = 1001;
  if (st == 0) {
    const int32_t *pos = K.P();
    for (int32_t j = 0; j < k; ++j)
      if (!K.pos_done[j]) K.ccnt[j] = 0;
    for (int32_t i = 0; i < m; ++i) {
      if (K.row_done[i]) continue;
      const int64_t rb = K.rbeg[i];
      for (int32_t s = 0; s < K.rcnt[i]; ++s) K.ccnt[pos[rb + s]] += 1;
    }
    int64_t at = 0;
    for (int32_t j = 0; j < k; ++j) {
      if (K.pos_done[j] || K.ccnt[j] == 0) {
        K.cbeg[j] = 0;
        continue;
      }
      K.cf[at] = j;
      K.cbeg[j] = at + 1;
      at += 1 + K.ccnt[j];
      K.ccnt[j] = 0;
    }
    K.cend = at;
    K.cf[K.K] = -1;  // slots from the column end up are written before they are read
    for (int32_t i = 0; i < m; ++i) {
      if (K.row_done[i]) continue;
      const int64_t rb = K.rbeg[i];
      for (int32_t s = 0; s < K.rcnt[i]; ++s) {
        const int32_t j = pos[rb + s];
        K.cf[K.cbeg[j] + K.ccnt[j]] = i;
        K.ccnt[j] += 1;
      }
    }
    faclink_build_row_col_lists(k, K.lists.cheads, K.lists.rheads, K.lists.cnodes, K.lists.rnodes, K.ccnt,
                                K.rcnt, K.pos_done, K.row_done, kk, m, clock);
    for (int32_t i = 0; i < m; ++i)
      if (!K.row_done[i]) row_max_first(K, i);
    // The active recount, the count reset, the pattern counts, the
    // headers and the patterns.
    K.work += 3 * uint64_t(m) + 2 * uint64_t(k) + 2 * uint64_t(K.active);
  }
  f->rank_before_loop = K.steps;
  // Markowitz loop with the dense hand-off, until every row has a pivot:
  // a column set with fewer columns than rows, or with a row mask, ends
  // singular; one with more columns than rows succeeds once its columns
  // span every row.
  bool dense_done = false;
  // Hidden parameter 1137 = 1 polls the termination check per pivot.
  int32_t poll = args->poll_termination;
  if (env != nullptr && poll == 0) {
    int32_t v = 0;
    if (zlvparams_get_int(env, 1137, &v) == 0 && v == 1) poll = 1;
  }
  bool dense_due = false;
  if (st == 0)
    st = factor_a_markowitz_loop(K, f->dense_threshold, args->row_mask, args->growth_limit,
                                 poll ? env : nullptr, &dense_due);
  // The dense kernel reads its column weights from a copy of the counts.
  const bool dense_next = st == 0 && K.steps < k && args->row_mask == nullptr;
  if (dense_next) {
    std::memcpy(K.ccopy, K.ccnt, sizeof(int32_t) * size_t(k));
    K.work += uint64_t(k);
  }
  // L lengths of the sparse steps. With row singletons first the column
  // singletons' steps lie between the two passes' step counts, and the
  // record keeps no step count for the column pass.
  factor_a_set_l_lengths(K, col_first, col_end);
  if (f->growth_mode == 0) f->steps_after_col_singletons = 0;
  if (dense_next && dense_due) {
    DenseFacOptions opt;
    opt.mode = f->factor_ints[0];
    opt.refine = f->factor_ints[1];
    opt.default_mode = f->factor_ints[2];
    opt.default_mode_out = &f->factor_ints[2];
    if (poll) opt.poll_env = env;
    st = dense_finish(K, opt, K.ccopy, args->column_mode != 0);
    dense_done = true;
  }
  // Fewer pivots than rows after the dense remainder: singular.
  if (st == 0 && K.steps < m) st = ZLV_FACTOR_SINGULAR;
  args->rank = K.steps;
  if (args->rhs_transform != nullptr && K.R > 0 && (st == 0 || st == ZLV_FACTOR_SINGULAR)) {
    double *x = args->rhs_transform;
    const int32_t *pos = K.P();
    const Real *val = K.V();
    for (int32_t t = 0; t < K.steps; ++t) {
      const Real xr = static_cast<Real>(x[K.piv_row[t]]);
      if (xr == 0) continue;
      for (int64_t q = K.lstart[t]; q < K.lstart[t] + K.llen[t]; ++q)
        x[pos[q]] = static_cast<double>(static_cast<Real>(x[pos[q]]) + xr * val[q]);
    }
    K.work += uint64_t(K.R - 1 - K.lend) + uint64_t(K.steps);
  }
  if (args->pos_range != nullptr && args->row_absorb != nullptr && args->row_remaining != nullptr) {
    K.work += uint64_t(m);
    for (int32_t i = 0; i < m; ++i) {
      args->row_absorb[i] = 0.0;
      args->row_remaining[i] = 0;
      if (K.row_done[i]) continue;
      if (dense_done) {
        // The row file no longer holds the eliminated rows: nothing is proven.
        args->row_absorb[i] = std::numeric_limits<double>::infinity();
        continue;
      }
      if (K.R == 0 || f->u_row_position == nullptr) continue;
      double best = 0.0;
      const int32_t *pos = K.P();
      const Real *val = K.V();
      for (int32_t s = 0; s < K.rcnt[i]; ++s) {
        const double a = double(rabs(val[K.rbeg[i] + s]));
        if (a > 1e-10) best = std::max(best, a * args->pos_range[pos[K.rbeg[i] + s]]);
      }
      args->row_absorb[i] = best;
      args->row_remaining[i] = K.rcnt[i];
      K.work += uint64_t(K.rcnt[i]);
    }
  }
  // Size figures: n_f = entered entries + fill-in; the solve-work figure
  // that the updates increase starts at n_f - m. Only an elimination that
  // ran through (the column set's too) stores them: a failed one leaves
  // the figures of the last factor.
  const double solve_work0 = double(f->entered_nnz + K.fill - m);
  if (st == 0) {
    f->factor_size = f->entered_nnz + K.fill;
    f->factor_size_real = double(f->factor_size);
    f->factor_nnz = solve_work0;
    f->update_size_figure = 1e75;
  }
  f->work_tally = K.tally;
  // Pivot ratio: largest pivot magnitude over the smallest, each bounded by 1.
  double ratio = 1.0;
  if (K.steps > 0) {
    double big = 1.0, small = 1.0;
    for (int32_t t = 0; t < K.steps; ++t) {
      const double v = 1.0 / double(rabs(K.piv_rec[t]));
      if (v > big) big = v;
      if (v < small) small = v;
    }
    ratio = big / small;
    K.work += uint64_t(K.steps);
  }
  if (args->pivot_ratio != nullptr) {
    *args->pivot_ratio = ratio;
  } else if (st == 0 && basis_mode) {
    const double u = args->markowitz;
    if ((ratio > 1e9 && u < 0.1) || (ratio > 1e10 && u < 0.2) || (ratio > 1e11 && u < 0.3) ||
        (ratio > 1e12 && u < 0.5) || (ratio > 1e13 && u < 0.9999899999))
      st = ZLV_FACTOR_POOR;
  }
  // The column file and the lists are done with.
  zlvsys_free(K.a, &K.cf);
  klists_free(K.a, &K.lists);
  // Finish the factor (basis mode, success).
  if (st == 0 && basis_mode) {
    st = factor_a_finish(K, nnz, listed, clock);
    f->factor_nnz = solve_work0;
  }
  if (st == 1001) {
    // Release the large arrays so that a retry starts from empty ones.
    lu_release_factor_files(env, f, K.a);
  }
  if (st != 0 && st != 1001) {
    // Not a finished factor: nothing may read the row file as one.
    f->valid = 0;
  }
  if (st == ZLV_FACTOR_SINGULAR && args->row_mask != nullptr) f->valid = 1;
  // Files that grew leave their scaled multipliers with the record.
  if (args->rfilemul != rmul_in) f->row_file_factor = args->rfilemul;
  if (args->cfilemul != cmul_in) f->col_file_factor = args->cfilemul;
  release();
  return st;
}

template <class Real, class Index>
int factor_a_factorize(ZLVENV *env, LuFactorT<Real, Index> *f, const FactorColumns *cols,
                       FactorKernelArgs *args, DetClock *clock) {
  if (f == nullptr || cols == nullptr || args == nullptr) return 1003;
  if (cols->m != f->m || cols->k < 0) return 1003;
  KaSource src;
  src.view = cols;
  return kernel_a_run(env, f, src, cols->m, cols->k, args, clock);
}

template <class Real, class Index>
int factor_a_factorize(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d, int32_t k,
                       const int32_t *list, FactorKernelArgs *args, DetClock *clock) {
  if (f == nullptr || d == nullptr || args == nullptr) return 1003;
  if (d->rows != f->m || k < 0 || (k > 0 && list == nullptr)) return 1003;
  // Every variable is checked before the record is touched.
  const int32_t lo = (d->matbeg != nullptr && d->matcnt != nullptr) ? 0 : d->wcols;
  const int32_t hi = (d->slack_rows != nullptr && d->slack_coef != nullptr) ? d->icols_art : d->wcols;
  for (int32_t p = 0; p < k; ++p)
    if (list[p] < lo || list[p] >= hi) return 1003;
  KaSource src;
  src.list = list;
  src.wcols = d->wcols;
  src.matbeg = d->matbeg;
  src.matcnt = d->matcnt;
  src.matind = d->matind;
  src.matval = d->matval;
  src.unit_row = d->slack_rows;
  src.unit_coef = d->slack_coef;
  return kernel_a_run(env, f, src, d->rows, k, args, clock);
}

template <class Real, class Index>
void lu_release_factor_files(ZLVENV *env, LuFactorT<Real, Index> *f, Allocator *a) {
  zlvsys_free(a, &f->u_row_position);
  zlvsys_free(a, &f->u_row_value);
  zlvsys_free(a, &f->u_col_slot);
  zlvsys_free(a, &f->u_col_value);
  zlvsys_free(a, &f->l_row_begin);
  zlvsys_free(a, &f->l_row_end);
  zlvsys_free(a, &f->l_row_slot);
  zlvsys_free(a, &f->l_row_value);
  f->row_file_capacity = 0;
  f->col_file_capacity = 0;
  f->l_row_capacity = 0;
  f->l_index = nullptr;
  f->l_value = nullptr;
  // The eta entries go too; the file grows again when updates need it.
  if (f->eta != nullptr) zlvel_eta_resize_entries(env, f->eta, 0);
}

#define ZLV_KA_INSTANTIATE(R, I)                                                              \
  template void lu_release_factor_files<R, I>(ZLVENV *, LuFactorT<R, I> *, Allocator *);     \
  template int factor_a_factorize<R, I>(ZLVENV *, LuFactorT<R, I> *, const FactorColumns *,   \
                                        FactorKernelArgs *, DetClock *);                       \
  template int factor_a_factorize<R, I>(ZLVENV *, LuFactorT<R, I> *, const LpData *, int32_t, \
                                        const int32_t *, FactorKernelArgs *, DetClock *);      \
  template void ftsolve_build_row_file<R, I>(LuFactorT<R, I> *, int32_t, DetClock *);                \
  template int lu_lay_out_tail<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t, int64_t,        \
                                     int64_t, int64_t, int64_t, Allocator *, DetClock *);           \
  template int lu_lay_out_factor<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t, double, int64_t, int64_t, \
                                       const int64_t *, const int32_t *, const R *, const int64_t *,         \
                                       const int32_t *, const R *, const R *, const int32_t *,               \
                                       const int32_t *, int64_t, int64_t, Allocator *, DetClock *, uint64_t *);
ZLV_KA_INSTANTIATE(double, int64_t)
ZLV_KA_INSTANTIATE(double, int32_t)
ZLV_KA_INSTANTIATE(long double, int64_t)
ZLV_KA_INSTANTIATE(long double, int32_t)
