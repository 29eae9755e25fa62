// Kernel B's rectangular elimination: the m rows of the problem against the
// work columns, Markowitz pivoting with a relative threshold test over two
// count queues, singleton choices by variable and row weight, and parking
// of lines that hold no acceptable pivot. It decides which work columns and
// rows take a pivot.
//
// Storage: the active rows with values lie in a row file of two slot arrays
// (the factor record's when the elimination works for a record): each row
// is a header slot holding its row number (-1 once empty) followed by its
// entries, largest magnitude first; free slots hold -1. A pivoted row stays
// where it is, scaled by its pivot: it is the step's U row. The L columns
// are written from the top of the same arrays downward; rows that outgrow
// their room move to the end of the rows, and when the two parts would
// meet the rows are compressed, then the arrays grown by 30 %. The column
// patterns (rows only) lie in a column file of the same form, with the
// work column in the header slot; pivoted rows leave the patterns lazily.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *ke_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

template <class T>
T *ke_new(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(a, uint64_t(n > 0 ? n : 1), sizeof(T)));
}

// Magnitude below which an updated entry counts as cancelled.
constexpr double kDropTol = 1e-13;

template <class Index>
constexpr int64_t ke_index_max() {
  return static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2;
}

template <class Real, class Index>
struct Elim {
  Allocator *a;
  DetClock *clock;
  int32_t m, ncols;
  const int32_t *map;
  const int32_t *held;
  double u, tol;
  const double *w_row, *w_var;
  int32_t *row_done, *col_done;
  // Row file: slot arrays P (Q + 1) and V (Q), the factor record's when f
  // is given; per row the first entry's slot and the stored entries.
  LuFactorT<Real, Index> *f = nullptr;
  int32_t *P = nullptr;
  Real *V = nullptr;
  int64_t Q = 0;
  int64_t *rbeg = nullptr;
  int32_t *rlen = nullptr;
  int64_t rend = 0;  // first slot after the rows
  int64_t lend = 0;  // next free L slot (the L part lies above it)
  double *rmul = nullptr;  // row-file multiplier copy, scaled on growth
  double own_rmul = 3.0;
  // The open step's L part: rows stay below cur_lstart while it is open.
  bool in_step = false;
  int64_t cur_top = 0, cur_lstart = 0;
  // Per step: 1 / pivot, pivot, L slots [lst, lnd), pivot row and column.
  Real *srec = nullptr;
  Real *pval = nullptr;
  Index *lst = nullptr, *lnd = nullptr;
  int32_t *srow = nullptr, *scol = nullptr;
  // Column file (patterns): slots cf (K + 1), per column its first slot
  // (-1 without a pattern) and its stored rows (active + stale).
  int32_t *cf = nullptr;
  int64_t K = 0, cend = 0;
  int64_t *cbeg = nullptr;
  int32_t *clen = nullptr;
  double *cmul = nullptr;
  double own_cmul = 3.0;
  int32_t *dirty = nullptr;  // [m] rows that may hold entries of dropped columns
  Real *dropped = nullptr;   // [m] the record's dropped-range measure, may be null
  // Wide mode with a row mask: each pivot row leaves the row file after its
  // step. Such a run is never finished into a factor, so its U rows are not
  // needed; an unmasked wide run keeps them for the finish.
  bool release_rows = false;
  CountQueue *cq = nullptr, *rq = nullptr;
  int32_t *ccnt = nullptr;  // active rows of each column
  int32_t *rcnt = nullptr;  // active entries of each row
  int32_t *where = nullptr; // scratch: position of a column in the pivot row, -1
  int32_t *plist = nullptr; // scratch: rows of the pivot column
  Real *dense = nullptr;    // scratch: pivot-row values by column
  double growth_limit = 0.0;
  double *growth = nullptr;  // per variable, may be null
  const LpData *d = nullptr;
  int32_t *steps_row = nullptr, *steps_col = nullptr;
  int32_t rank = 0;
  uint64_t work = 0;
  uint64_t tick_limit = kDetUnlimited;
  int64_t active = 0;  // entries of the rows not done
  int64_t fill = 0;    // entries created by the elimination, less those of dropped columns
  int32_t empty = 0;   // work columns without a pivot and without active entries
  double dense_threshold = 0.5;
  int32_t compressions = 0, growths = 0;
  // The growing form: room for cap work columns, the step of each pivoted
  // row, and the scratch that brings an added column up to date.
  int32_t cap = 0;
  int32_t *mapw = nullptr;
  int32_t *rstep = nullptr;
  Real *xv = nullptr;
  int32_t *xmark = nullptr, *xheap = nullptr, *xlist = nullptr;
  int64_t basis_nnz = 0;  // entries of the work columns loaded, less those that left

  // Clock count with the work not yet charged.
  uint64_t ticks_now() const {
    const uint32_t sh = clock->shift & 63;
    const uint64_t w = sh != 0 && (work >> (64 - sh)) != 0 ? kDetUnlimited : work << sh;
    return clock->count > kDetUnlimited - w ? kDetUnlimited : clock->count + w;
  }
  // True when the ticks since `start`, projected over the pivots still to
  // come once a tenth of them are done (`done` of `total`), pass the limit.
  bool over_ticks(uint64_t start, int64_t done, int64_t total) const {
    if (tick_limit == kDetUnlimited) return false;
    const uint64_t now = ticks_now();
    double e = double(now >= start ? now - start : 0);
    if (10 * done >= total) e *= double((10 * total) / (done + 1));
    return double(start) + e > double(tick_limit);
  }

  // Calls fn(row, value) for every nonzero entry of work column j in a row
  // that is not done.
  template <class Fn>
  void entries(int32_t j, Fn &&fn) const {
    const int32_t v = map[j];
    if (v < d->wcols) {
      const int64_t b = d->matbeg[v];
      const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
      for (int64_t q = b; q < e; ++q)
        if (!row_done[d->matind[q]] && d->matval[q] != 0.0) fn(d->matind[q], d->matval[q]);
    } else {
      const int32_t r = d->slack_rows[v - d->wcols];
      if (!row_done[r]) fn(r, d->slack_coef[v - d->wcols]);
    }
  }

  // ---- Row file -------------------------------------------------------------

  // Rows must end below this slot: the open step's L start, else the L part.
  int64_t row_limit() const { return in_step ? cur_lstart : lend + 1; }

  void sync_record() {
    if (f == nullptr) return;
    f->u_row_position = P;
    f->u_row_value = V;
    f->l_index = P;
    f->l_value = V;
    f->row_file_capacity = static_cast<Index>(Q);
  }

  // Moves every row (header and entries) down over the free slots, in file
  // order; the row end becomes the end of the last row.
  void factor_b_compress_row_file() {
    int64_t w = 0, q = 0;
    while (q < rend) {
      const int32_t r = P[q];
      if (r < 0) {
        ++q;
        continue;
      }
      const int32_t n = rlen[r];
      if (w != q) {
        P[w] = r;
        std::memmove(P + w + 1, P + q + 1, sizeof(int32_t) * size_t(n));
        std::memmove(V + w + 1, V + q + 1, sizeof(Real) * size_t(n));
      }
      rbeg[r] = w + 1;
      w += 1 + n;
      q += 1 + n;
    }
    for (int64_t s = w; s < rend; ++s) P[s] = -1;
    work += uint64_t(rend) + 3 * uint64_t(w);
    rend = w;
    compressions += 1;
  }

  // Grows both slot arrays to 1.3 x the capacity plus the shortfall and
  // moves the L part to the new top (its step boundaries follow); the row
  // multiplier copy is scaled by new / (old + 1). 0, 1001 (nothing changed
  // but an enlarged position array) or 9023.
  int factor_b_grow_row_file(int64_t shortfall) {
    if (shortfall <= 0) return 0;
    const double g = 1.3 * double(Q);
    int64_t ncap = g < 9.0e18 ? static_cast<int64_t>(g) : Q;
    if (ncap > INT64_MAX - shortfall) return ZLV_FACTOR_OVERFLOW;
    ncap += shortfall;
    if (ncap > ke_index_max<Index>()) return ZLV_FACTOR_OVERFLOW;
    uint64_t bi = 0, bv = 0;
    if (!zlvsys_size_sum(&bi, 1, sizeof(int32_t), ncap + 1) ||
        !zlvsys_size_sum(&bv, 1, sizeof(Real), ncap))
      return 1001;
    void *ni = zlvsys_realloc(a, P, bi);
    if (ni == nullptr) return 1001;
    P = static_cast<int32_t *>(ni);
    sync_record();
    void *nv = zlvsys_realloc(a, V, bv);
    if (nv == nullptr) return 1001;
    V = static_cast<Real *>(nv);
    const int64_t delta = ncap - Q;
    const int64_t lfirst = lend + 1;
    const int64_t ln = Q - lfirst;
    if (ln > 0) {
      std::memmove(P + lfirst + delta, P + lfirst, sizeof(int32_t) * size_t(ln));
      std::memmove(V + lfirst + delta, V + lfirst, sizeof(Real) * size_t(ln));
    }
    for (int64_t s = lfirst; s < lfirst + delta; ++s) P[s] = -1;
    P[ncap] = -1;
    for (int32_t t = 0; t < rank; ++t) {
      lst[t] = static_cast<Index>(int64_t(lst[t]) + delta);
      lnd[t] = static_cast<Index>(int64_t(lnd[t]) + delta);
    }
    if (in_step) {
      cur_top += delta;
      cur_lstart += delta;
    }
    lend += delta;
    *rmul *= double(ncap) / double(Q + 1);
    work += uint64_t(ln) + uint64_t(rank);
    Q = ncap;
    sync_record();
    growths += 1;
    return 0;
  }

  // Slots the rows occupy (headers and entries).
  int64_t row_slots() {
    int64_t n = 0;
    for (int32_t i = 0; i < m; ++i) n += rlen[i] > 0 ? rlen[i] + 1 : 0;
    work += uint64_t(m);
    return n;
  }
  // Room for `need` slots between the rows and `limit` (a slot the rows
  // must stay below): the rows are compressed when that frees a useful
  // share (a limit above 1.3 x what they occupy), and the file grows when
  // less than a fifth of it would stay free. 0, 1001 or 9023.
  int file_room(int64_t need, bool l_part) {
    auto limit = [&]() { return l_part ? lend + 1 - need : row_limit() - need; };
    if (rend <= limit()) return 0;
    if (0.7692307692307692 * double(limit() + need) > double(row_slots() + rank))
      factor_b_compress_row_file();
    if (0.2 * double(Q) > double(limit() - rend) - 1.0) {
      const int st = factor_b_grow_row_file(std::max<int64_t>(1, rend - limit() + 1));
      if (st != 0 && rend > limit()) return st;
    }
    return rend <= limit() ? 0 : 1001;
  }
  // Room for `need` slots at the row end.
  int make_room(int64_t need) { return file_room(need, false); }
  // Room for the L entries of the open step: `n` slots below the L end.
  int l_room(int64_t n) { return file_room(n, true); }
  // Room for the L column of an elimination step (n slots below the L
  // end): when the rows reach into it they are compressed, and only when
  // they still do the file grows. 0, 1001 or 9023.
  int l_room_step(int64_t n) {
    auto short_by = [&]() { return rend - (lend + 1 - n); };
    if (short_by() <= 0) return 0;
    factor_b_compress_row_file();
    if (short_by() > 0) {
      const int st = factor_b_grow_row_file(short_by());
      if (st != 0 && short_by() > 0) return st;
    }
    return short_by() <= 0 ? 0 : 1001;
  }

  // Makes `more` free slots follow row i's entries: in place when they are
  // free, else by moving the row (header and entries) to the row end. The
  // row's header names it afterwards. 0, 1001 or 9023.
  int row_room(int32_t i, int32_t more) {
    const int32_t n = rlen[i];
    if (n > 0) {
      const int64_t e = rbeg[i] + n;
      if (e == rend && e + more <= row_limit()) {
        rend = e + more;
        return 0;
      }
      bool free = e + more <= rend;
      for (int64_t q = e; free && q < e + more; ++q) free = P[q] == -1;
      work += uint64_t(more);
      if (free) return 0;
    }
    const int st = make_room(int64_t(n) + 1 + more);
    if (st != 0) return st;
    const int64_t s = rbeg[i], h = rend;
    P[h] = i;
    if (n > 0) {
      std::memcpy(P + h + 1, P + s, sizeof(int32_t) * size_t(n));
      std::memcpy(V + h + 1, V + s, sizeof(Real) * size_t(n));
      P[s - 1] = -1;
      for (int64_t q = s; q < s + n; ++q) P[q] = -1;
    }
    rbeg[i] = h + 1;
    rend = h + 1 + n + more;
    for (int64_t q = h + 1 + n; q < rend; ++q) P[q] = -1;
    work += 2 * uint64_t(n) + 2;
    return 0;
  }

  // Appends (c, v) to row i, which has room (row_room).
  void row_append(int32_t i, int32_t c, Real v) {
    const int64_t s = rbeg[i] + rlen[i];
    P[s] = c;
    V[s] = v;
    rlen[i] += 1;
    P[rbeg[i] - 1] = i;
  }
  // Sets row i's stored length to n (n <= its length): the freed tail and,
  // for a row that becomes empty, the header become free. An empty row owns
  // no slots (a compression may have reused them), so its start is stale
  // and nothing is written there.
  void row_truncate(int32_t i, int32_t n) {
    if (rlen[i] == 0) return;
    const int64_t s = rbeg[i];
    for (int32_t t = n; t < rlen[i]; ++t) P[s + t] = -1;
    rlen[i] = n;
    if (n == 0) P[s - 1] = -1;
  }

  // Opens step `rank` on (i, j) with pivot v; the caller writes its L
  // entries and closes it.
  void open_step(int32_t i, int32_t j, Real v) {
    row_done[i] = 1;
    col_done[j] = 1;
    if (rstep != nullptr) rstep[i] = rank;
    if (steps_row != nullptr) steps_row[rank] = i;
    if (steps_col != nullptr) steps_col[rank] = j;
    srow[rank] = i;
    scol[rank] = j;
    pval[rank] = v;
    srec[rank] = Real(1) / v;
    in_step = true;
    cur_top = lend + 1;
    cur_lstart = lend + 1;
  }
  void close_step() {
    lst[rank] = static_cast<Index>(lend + 1);
    lnd[rank] = static_cast<Index>(cur_top);
    in_step = false;
    rank += 1;
  }
  // Writes the L entry (row, value) of the open step.
  void push_l(int32_t r, Real v) {
    P[lend] = r;
    V[lend] = v;
    lend -= 1;
  }

  // ---- Column file ----------------------------------------------------------

  // Frees column j's pattern (slots, header and start).
  void free_col(int32_t j) {
    const int64_t s = cbeg[j];
    if (s >= 0) {
      cf[s - 1] = -1;
      for (int32_t t = 0; t < clen[j]; ++t) cf[s + t] = -1;
      work += uint64_t(clen[j]);
    }
    cbeg[j] = -1;
    clen[j] = 0;
  }

  // Moves every pattern down over the free slots, dropping the rows that
  // are done.
  void compress_column_file() {
    int64_t w = 0, q = 0;
    while (q < cend) {
      const int32_t c = cf[q];
      if (c < 0) {
        ++q;
        continue;
      }
      const int32_t n = clen[c];
      cf[w] = c;
      const int64_t nb = w + 1;
      int32_t k = 0;
      for (int32_t t = 0; t < n; ++t) {
        const int32_t r = cf[q + 1 + t];
        if (!row_done[r]) cf[nb + k++] = r;
      }
      cbeg[c] = nb;
      clen[c] = k;
      w = nb + k;
      q += 1 + n;
    }
    for (int64_t s = w; s < cend; ++s) cf[s] = -1;
    work += uint64_t(cend) + 3 * uint64_t(w);
    cend = w;
  }

  // Grows the column file to max(capacity + needed, 1.3 x capacity); the
  // multiplier copy is scaled by new / (old + 1). 0 or 1001.
  int grow_column_file(int64_t needed) {
    const double g = 1.3 * double(K);
    int64_t ncap = std::max<int64_t>(K + needed, g < 9.0e18 ? static_cast<int64_t>(g) : K);
    uint64_t bi = 0;
    if (!zlvsys_size_sum(&bi, 1, sizeof(int32_t), ncap + 1)) return 1001;
    void *ni = zlvsys_realloc(a, cf, bi);
    if (ni == nullptr) return 1001;
    cf = static_cast<int32_t *>(ni);
    for (int64_t s = K; s <= ncap; ++s) cf[s] = -1;
    *cmul *= double(ncap) / double(K + 1);
    K = ncap;
    return 0;
  }

  // Room for `need` slots at the column end: compression, then growth when
  // less than a fifth of the file would stay free. 0 or 1001.
  int col_room(int64_t need) {
    if (cend + need <= K) return 0;
    compress_column_file();
    if (0.2 * double(K) > double(K - cend - need)) {
      const int st = grow_column_file(std::max<int64_t>(1, cend + need - K));
      if (st != 0 && cend + need > K) return st;
    }
    return cend + need <= K ? 0 : 1001;
  }

  // Adds row k to column c's pattern: into the free slot after it, at the
  // column end when it is the last one, or by moving the pattern to the
  // column end with a free slot after it. 0 or 1001.
  int col_add(int32_t c, int32_t k) {
    if (cbeg[c] >= 0) {
      const int64_t e = cbeg[c] + clen[c];
      if (e < cend && cf[e] == -1) {
        cf[e] = k;
        clen[c] += 1;
        return 0;
      }
      if (e == cend && cend < K) {
        cf[e] = k;
        cend += 1;
        clen[c] += 1;
        return 0;
      }
    }
    const int st = col_room(int64_t(clen[c]) + 3);
    if (st != 0) return st;
    const int32_t n = clen[c];  // a compression drops the stale rows
    const int64_t s = cbeg[c], h = cend;
    cf[h] = c;
    if (s >= 0) {
      std::memcpy(cf + h + 1, cf + s, sizeof(int32_t) * size_t(n));
      cf[s - 1] = -1;
      for (int64_t q = s; q < s + n; ++q) cf[q] = -1;
    }
    cf[h + 1 + n] = k;
    cf[h + 2 + n] = -1;
    cbeg[c] = h + 1;
    clen[c] = n + 1;
    cend = h + n + 3;
    work += uint64_t(n) + 3;
    return 0;
  }

  // Drops the done rows from column j's stored range (its stale entries).
  void factor_b_purge_column(int32_t j) {
    if (cbeg[j] < 0) return;
    const int64_t s = cbeg[j];
    int32_t k = 0;
    for (int32_t t = 0; t < clen[j]; ++t) {
      const int32_t r = cf[s + t];
      if (!row_done[r]) cf[s + k++] = r;
    }
    for (int32_t t = k; t < clen[j]; ++t) cf[s + t] = -1;
    work += 3 * uint64_t(clen[j]);
    clen[j] = k;
  }
  // Takes row k out of column c's pattern.
  void drop_from_col(int32_t c, int32_t k) {
    const int64_t s = cbeg[c];
    if (s < 0) return;
    for (int32_t t = 0; t < clen[c]; ++t)
      if (cf[s + t] == k) {
        cf[s + t] = cf[s + clen[c] - 1];
        cf[s + clen[c] - 1] = -1;
        clen[c] -= 1;
        ccnt[c] -= 1;
        work += uint64_t(t) + 1;
        return;
      }
    work += uint64_t(clen[c]);
  }

  // Loads the column file from the rows (rows in increasing order): every
  // work column not done with active entries gets a header and its rows,
  // with one free slot after it. 0 or 1001.
  int build_column_file(int64_t capacity) {
    int64_t p = 0;
    for (int32_t j = 0; j < ncols; ++j) {
      cbeg[j] = -1;
      clen[j] = 0;
      if (col_done[j] || ccnt[j] <= 0) continue;
      cbeg[j] = p + 1;
      p += 1 + ccnt[j];
    }
    K = std::max(capacity, p + 1);
    cf = ke_new<int32_t>(a, K + 1);
    if (cf == nullptr) return 1001;
    for (int64_t s = 0; s <= K; ++s) cf[s] = -1;
    for (int32_t j = 0; j < ncols; ++j)
      if (cbeg[j] >= 0) cf[cbeg[j] - 1] = j;
    cend = p;
    for (int32_t j = 0; j < ncols; ++j) {
      if (cbeg[j] < 0) continue;
      entries(j, [&](int32_t r, double) { cf[cbeg[j] + clen[j]++] = r; });
    }
    work += 3 * uint64_t(p) + 4 * uint64_t(ncols);
    return 0;
  }

  // ---- Singleton phases -----------------------------------------------------

  // Column-singleton phase over `list` (room for ncols). The rows keep only
  // entries of columns that are not done, before and after.
  void factor_b_column_singletons(int32_t *list) {
    int32_t n = 0;
    for (int32_t j = 0; j < ncols; ++j)
      if (!col_done[j] && ccnt[j] == 1) list[n++] = j;
    work += uint64_t(ncols);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = list[k];
      if (col_done[c] || ccnt[c] != 1) continue;
      int32_t r = -1;
      entries(c, [&](int32_t i, double) {
        if (r < 0) r = i;
      });
      if (r < 0 || is_held(r)) continue;
      const int64_t s = rbeg[r];
      const int32_t len = rlen[r];
      double amax = 0.0;
      for (int32_t t = 0; t < len; ++t)
        if (ccnt[P[s + t]] == 1) amax = std::max(amax, double(std::fabs(V[s + t])));
      const double thr = std::max(u * amax, tol);
      int64_t best = -1;
      for (int32_t t = 0; t < len; ++t) {
        const int32_t j = P[s + t];
        if (ccnt[j] != 1 || !(double(std::fabs(V[s + t])) > thr)) continue;
        if (best < 0 || wv(j) > wv(P[best])) best = s + t;
      }
      work += 3 * uint64_t(len) + 4;
      if (best < 0) continue;
      const int32_t j = P[best];
      const Real v = V[best];
      open_step(r, j, v);
      remove_at(r, best);
      // The rest of the row, scaled by the step's reciprocal pivot (a
      // slack's coefficient, +-1), is its U row; its columns lose the row.
      const Real recip = srec[rank];
      for (int32_t t = 0; t < rlen[r]; ++t) {
        const int32_t cc = P[s + t];
        V[s + t] = V[s + t] * recip;
        if (--ccnt[cc] == 1) list[n++] = cc;
      }
      work += 3 * uint64_t(rlen[r]);
      rcnt[r] = 0;
      ccnt[j] = 0;
      close_step();
    }
  }

  // Row-singleton phases over `list` (room for m). While one runs the rows
  // keep the entries of the columns it pivots, counted apart in rcnt (their
  // stored length rlen is the count saved at its start); they are purged
  // at its end. The roomy form runs with a row-file multiplier of 2 or
  // more, which leaves room for every L column; it passes over a row whose
  // one active entry is below tol. Below 2 the threshold rule alone decides
  // and the file is made room in before an L column is written. 0, 1001
  // or 9023 (the roomy form always has room).
  int factor_b_row_singletons_roomy(int32_t *list) { return row_singletons(list, true); }
  int factor_b_row_singletons(int32_t *list) { return row_singletons(list, false); }

  int row_singletons(int32_t *list, bool roomy) {
    int32_t n = 0;
    for (int32_t i = 0; i < m; ++i)
      if (!row_done[i] && !is_held(i) && rcnt[i] == 1) list[n++] = i;
    work += uint64_t(m);
    // Value of the one entry of row i in a column that is not done.
    auto live = [&](int32_t i, int32_t *col) -> double {
      const int64_t s = rbeg[i];
      for (int32_t t = 0; t < rlen[i]; ++t)
        if (!col_done[P[s + t]]) {
          work += uint64_t(t) + 1;
          *col = P[s + t];
          return double(V[s + t]);
        }
      *col = -1;
      return 0.0;
    };
    for (int32_t k = 0; k < n; ++k) {
      const int32_t s = list[k];
      if (row_done[s] || rcnt[s] != 1) continue;
      int32_t c = -1;
      const double a0 = live(s, &c);
      if (c < 0 || (roomy && std::fabs(a0) < tol)) continue;
      // Competing singleton rows of column c.
      double amax = 0.0;
      int32_t r = -1;
      double av = 0.0;
      for (int pass = 0; pass < 2; ++pass) {
        const double thr = std::max(u * amax, tol);
        entries(c, [&](int32_t i, double) {
          if (rcnt[i] != 1 || is_held(i)) return;
          int32_t ci = -1;
          const double ai = live(i, &ci);
          if (ci != c) return;
          if (pass == 0) {
            amax = std::max(amax, std::fabs(ai));
          } else if (std::fabs(ai) > thr && (r < 0 || w_row[i] < w_row[r])) {
            r = i;
            av = ai;
          }
        });
      }
      if (r < 0) continue;
      const Real v = Real(av);
      open_step(r, c, v);
      // The other entries of column c form its L column.
      int32_t nl = 0;
      entries(c, [&](int32_t, double) { ++nl; });
      const bool tight = !roomy && map[c] < d->wcols;
      const int st = tight ? singleton_l_room(column_length(c)) : l_room(nl);
      if (st != 0) {
        in_step = false;
        return st;
      }
      entries(c, [&](int32_t i, double ai) {
        push_l(i, -(Real(ai) / v));
        rcnt[i] -= 1;
        if (rcnt[i] == 1 && !is_held(i)) list[n++] = i;
        work += 3;
      });
      // The pivot row's other entries belong to columns pivoted before.
      row_truncate(r, 0);
      rcnt[r] = 0;
      ccnt[c] = 0;
      close_step();
    }
    factor_b_purge_rows();
    return 0;
  }

  // Stored entries of work column j's structural variable.
  int64_t column_length(int32_t j) const {
    const int32_t v = map[j];
    const int64_t b = d->matbeg[v];
    return (d->matend != nullptr ? d->matend[v] : b + d->matcnt[v]) - b;
  }

  // Room below the L end for the L column of a structural column of n
  // entries in the tight row-singleton phase: when the rows reach into it,
  // the rows are purged and compressed, and the file grows when less than
  // a fifth of it is then free. 0, 1001 or 9023.
  int singleton_l_room(int64_t n) {
    auto short_by = [&]() { return rend - (lend + 1 - n); };
    if (short_by() <= 0) return 0;
    factor_b_purge_rows();
    factor_b_compress_row_file();
    if (0.2 * double(Q) > double(lend - n - rend)) {
      const int st = factor_b_grow_row_file(std::max<int64_t>(1, short_by() + 1));
      if (st != 0 && short_by() > 0) return st;
    }
    return short_by() <= 0 ? 0 : 1001;
  }

  // Every row that is not done and lost entries since its count was saved
  // (its stored length) drops the entries of done columns: a row that lost
  // one takes its last entry into that slot, any other keeps its order.
  void factor_b_purge_rows() {
    for (int32_t i = 0; i < m; ++i) {
      if (row_done[i] || rcnt[i] == rlen[i]) continue;
      const int64_t s = rbeg[i];
      if (rlen[i] - rcnt[i] == 1) {
        int32_t t = 0;
        while (t < rlen[i] && !col_done[P[s + t]]) ++t;
        work += uint64_t(t) + 1;
        if (t < rlen[i]) {
          remove_at(i, s + t);
          continue;
        }
      }
      int32_t q = 0;
      for (int32_t t = 0; t < rlen[i]; ++t)
        if (!col_done[P[s + t]]) {
          P[s + q] = P[s + t];
          V[s + q++] = V[s + t];
        }
      work += 2 * uint64_t(rlen[i]);
      row_truncate(i, q);
    }
    work += uint64_t(m);
  }

  bool is_held(int32_t i) const { return held != nullptr && held[i] != 0; }
  double wv(int32_t j) const { return w_var[map[j]]; }
  // Growth of the step that pivots work column j (when measures are kept).
  void set_growth(int32_t j, double g) {
    if (growth != nullptr) growth[map[j]] = g;
  }
  double first_mag(int32_t i) const {
    return rlen[i] > 0 ? double(std::fabs(V[rbeg[i]])) : 0.0;
  }
  // Position of column c in row i, -1 when absent.
  int64_t find_in_row(int32_t i, int32_t c) {
    const int64_t s = rbeg[i];
    for (int32_t t = 0; t < rlen[i]; ++t)
      if (P[s + t] == c) {
        work += uint64_t(t) + 1;
        return s + t;
      }
    work += uint64_t(rlen[i]);
    return -1;
  }
  // Swaps the entry of largest magnitude of row i to the front (first wins).
  void largest_first(int32_t i) {
    const int64_t s = rbeg[i];
    int64_t best = s;
    for (int32_t t = 1; t < rlen[i]; ++t)
      if (std::fabs(V[s + t]) > std::fabs(V[best])) best = s + t;
    if (best != s) {
      std::swap(P[s], P[best]);
      std::swap(V[s], V[best]);
    }
    work += uint64_t(rlen[i]);
  }
  // Removes slot p of row i: the row's last entry takes it.
  void remove_at(int32_t i, int64_t p) {
    const int64_t last = rbeg[i] + rlen[i] - 1;
    P[p] = P[last];
    V[p] = V[last];
    row_truncate(i, rlen[i] - 1);
    rcnt[i] = rlen[i];
  }

  // Drops from a dirty row the entries of columns without active entries
  // (largest magnitude first again) and clears its flag; the row queue
  // follows its count when given.
  // With `measure`, each dropped entry of a matrix column above 1e-10 in
  // magnitude raises the row's dropped-range measure to its column's range
  // times the entry.
  void factor_b_compact_row(int32_t i, CountQueue *queue, bool measure = false) {
    if (dirty == nullptr || dirty[i] == 0) return;
    dirty[i] = 0;
    if (row_done[i]) return;
    const int64_t s = rbeg[i];
    int32_t q = 0;
    // Kept entries move to the front; each one larger than the current
    // first entry changes places with it (the first one stays on ties).
    for (int32_t t = 0; t < rlen[i]; ++t)
      if (ccnt[P[s + t]] > 0) {
        P[s + q] = P[s + t];
        V[s + q] = V[s + t];
        if (q > 0 && std::fabs(V[s + q]) > std::fabs(V[s])) {
          std::swap(P[s], P[s + q]);
          std::swap(V[s], V[s + q]);
        }
        ++q;
      } else if (measure && dropped != nullptr) {
        const int32_t v = map[P[s + t]];
        const double e = double(std::fabs(V[s + t]));
        if (v >= 0 && v < d->wcols && e > 1e-10) {
          const Real r = Real(std::fabs((d->ub[v] - d->lb[v]) * e));
          if (r > dropped[i]) dropped[i] = r;
        }
      }
    work += 3 * uint64_t(rlen[i]);
    const int32_t old = rcnt[i];
    row_truncate(i, q);
    rcnt[i] = q;
    if (queue != nullptr) faclink_queue_move(queue, i, old, q);
  }
  // Compacts every dirty row; the row queue is rebuilt when one was. With
  // `measure` the dropped entries raise the rows' dropped-range measure.
  void factor_b_clean_rows(bool measure = false) {
    bool any = false;
    for (int32_t i = 0; i < m; ++i)
      if (dirty[i] != 0) {
        factor_b_compact_row(i, nullptr, measure);
        any = true;
      }
    work += uint64_t(m);
    if (any) faclink_queue_build(rq, m, rcnt, row_done, held, clock);
  }
  // Drops the stale (done) rows of every pattern.
  void factor_b_purge_columns() {
    for (int32_t j = 0; j < ncols; ++j)
      if (cbeg[j] >= 0 && clen[j] != ccnt[j]) factor_b_purge_column(j);
    work += uint64_t(ncols);
  }
  // Column singleton: among the entries of c's row whose column is a
  // singleton too and passes max(u * largest, tol), the largest variable
  // weight above *score.
  // Each try is charged 2 (its purge is charged apart).
  bool col_singleton(int32_t c, int32_t *pi, int32_t *pj, int64_t *pp, double *score) {
    factor_b_purge_column(c);
    work += 2;
    if (clen[c] != 1) return false;
    const int32_t i = cf[cbeg[c]];
    if (is_held(i)) return false;
    const int64_t s = rbeg[i];
    double cmax = 0.0;
    for (int32_t t = 0; t < rlen[i]; ++t)
      if (ccnt[P[s + t]] == 1) cmax = std::max(cmax, double(std::fabs(V[s + t])));
    const double thr = std::max(u * cmax, tol);
    bool found = false;
    for (int32_t t = 0; t < rlen[i]; ++t) {
      const int32_t j = P[s + t];
      if (ccnt[j] != 1 || double(std::fabs(V[s + t])) < thr) continue;
      if (wv(j) > *score) {
        *score = wv(j);
        *pi = i;
        *pj = j;
        *pp = s + t;
        found = true;
      }
    }
    return found;
  }
  // Row singleton: among the singleton rows of r's column that are not
  // held and pass the threshold, the smallest row weight. Each try is
  // charged 6 (its purge is charged apart).
  bool row_singleton(int32_t r, int32_t *pi, int32_t *pj, int64_t *pp, double *score) {
    work += 6;
    if (rlen[r] != 1) return false;
    const int32_t j = P[rbeg[r]];
    factor_b_purge_column(j);
    const int64_t s = cbeg[j];
    double cmax = 0.0;
    for (int32_t t = 0; t < clen[j]; ++t) {
      const int32_t k = cf[s + t];
      if (rcnt[k] == 1 && !is_held(k)) cmax = std::max(cmax, first_mag(k));
    }
    const double thr = std::max(u * cmax, tol);
    bool found = false;
    for (int32_t t = 0; t < clen[j]; ++t) {
      const int32_t k = cf[s + t];
      if (rcnt[k] != 1 || is_held(k) || first_mag(k) < thr) continue;
      if (-w_row[k] > *score) {
        *score = -w_row[k];
        *pi = k;
        *pj = j;
        *pp = rbeg[k];
        found = true;
      }
    }
    return found;
  }

  // Pivot search; false when no acceptable pivot is left.
  bool search(int32_t *pi, int32_t *pj) {
    faclink_queue_reset_scan(cq);
    faclink_queue_reset_scan(rq);
    int64_t pp = -1;
    double sc = 0.0, sr = 0.0;
    int32_t c = faclink_queue_best(cq, &sc, clock);
    while (c >= 0 && ccnt[c] == 1) {
      double score = -1e75;
      if (col_singleton(c, pi, pj, &pp, &score)) return true;
      faclink_queue_park(cq, c, ccnt[c]);
      c = faclink_queue_best(cq, &sc, clock);
    }
    int32_t r = faclink_queue_best(rq, &sr, clock);
    while (r >= 0 && rcnt[r] == 1) {
      double score = -1e75;
      if (row_singleton(r, pi, pj, &pp, &score)) return true;
      faclink_queue_park(rq, r, rcnt[r]);
      r = faclink_queue_best(rq, &sr, clock);
    }
    double M = 1e75, S = -1e75;
    int32_t examined = 0;
    *pi = *pj = -1;
    for (;;) {
      // Out of lines: a candidate already accepted is still taken, since
      // reporting no pivot would send columns that hold one to the
      // dependent-column path.
      if (c < 0 && r < 0) return *pi >= 0;
      double bound;
      if (c >= 0 && sc >= sr) {
        const int32_t cnt = ccnt[c];
        // A singleton line that holds no acceptable pivot counts as an
        // examined line of bound 0.
        if (cnt == 1) {
          if (col_singleton(c, pi, pj, &pp, &S)) return true;
          faclink_queue_park(cq, c, cnt);
          c = faclink_queue_best(cq, &sc, clock);
          if (++examined >= 2 && M < 1e75) return true;
          continue;
        }
        factor_b_purge_column(c);
        bool any = false;
        const int64_t s = cbeg[c];
        for (int32_t t = 0; t < clen[c]; ++t) {
          const int32_t i = cf[s + t];
          const double fi = first_mag(i);
          if (is_held(i) || !(fi > tol)) continue;
          const int64_t p = find_in_row(i, c);
          if (p < 0) continue;
          const double av = double(std::fabs(V[p]));
          if (av < tol || av < u * fi) continue;
          any = true;
          const double merit = double(ccnt[c] - 1) * double(rcnt[i] - 1);
          const double score = wv(c) - w_row[i];
          if (merit < M || (merit == M && score > S)) {
            M = merit;
            S = score;
            *pi = i;
            *pj = c;
          }
        }
        if (any) {
          c = faclink_queue_second_best(cq, &sc, clock);
        } else {
          faclink_queue_park(cq, c, cnt);
          c = faclink_queue_best(cq, &sc, clock);
        }
        bound = double(cnt - 1) * double(cnt - 1);
      } else {
        factor_b_compact_row(r, rq);
        const int32_t cnt = rcnt[r];
        if (cnt == 1) {
          if (row_singleton(r, pi, pj, &pp, &S)) return true;
          faclink_queue_park(rq, r, cnt);
          r = faclink_queue_best(rq, &sr, clock);
          if (++examined >= 2 && M < 1e75) return true;
          continue;
        }
        bool any = false;
        const double fr = first_mag(r);
        if (!is_held(r) && fr > tol) {
          const double thr = u * std::max(fr, tol);
          const int64_t s = rbeg[r];
          for (int32_t t = 0; t < cnt; ++t) {
            if (double(std::fabs(V[s + t])) < thr) continue;
            const int32_t j = P[s + t];
            any = true;
            const double merit = double(ccnt[j] - 1) * double(cnt - 1);
            const double score = wv(j) - w_row[r];
            if (merit < M || (merit == M && score > S)) {
              M = merit;
              S = score;
              *pi = r;
              *pj = j;
            }
          }
          work += uint64_t(cnt);
        }
        if (any) {
          r = faclink_queue_second_best(rq, &sr, clock);
        } else {
          faclink_queue_park(rq, r, cnt);
          r = faclink_queue_best(rq, &sr, clock);
        }
        bound = double(cnt) * double(cnt - 1);
      }
      ++examined;
      if (M <= bound || (examined >= 2 && M < 1e75)) return true;
    }
  }


  // Hands the active submatrix (rows not done with entries, columns not
  // done with active rows) to the dense kernel and records its pivots: each
  // pivot row is rewritten as its U row, each L column goes to the L part.
  // 0, 1001, 9000 (no memory for the dense block), 9009 (an entry above a
  // positive growth limit), 9023 or the termination code of its poll.
  int dense_finish(ZLVENV *env, bool poll) {
    int32_t *rl = ke_new<int32_t>(a, m);
    int32_t *cl = ke_new<int32_t>(a, ncols);
    double *cw = ke_new<double>(a, ncols);
    double *rw = ke_new<double>(a, m);
    int st = rl != nullptr && cl != nullptr && cw != nullptr && rw != nullptr
                 ? 0
                 : ZLV_FACTOR_DENSE_NOMEM;
    int32_t nr = 0, nc = 0;
    // Count lists of the active rows and columns, built afresh for the
    // numbering, with a head for every count that occurs.
    CountNode **rh = nullptr, **ch = nullptr;
    CountNode *rn = nullptr, *cn = nullptr;
    int32_t rtop = ncols, ctop = m;
    if (st == 0) {
      for (int32_t i = 0; i < m; ++i) rtop = std::max(rtop, rlen[i]);
      for (int32_t j = 0; j < ncols; ++j) ctop = std::max(ctop, ccnt[j]);
      rh = ke_new<CountNode *>(a, int64_t(rtop) + 2);
      ch = ke_new<CountNode *>(a, int64_t(ctop) + 2);
      rn = ke_new<CountNode>(a, m);
      cn = ke_new<CountNode>(a, ncols);
      if (rh == nullptr || ch == nullptr || rn == nullptr || cn == nullptr) st = 1001;
    }
    if (st == 0) {
      // Dense numbers by increasing count, read from the count lists from
      // count 1 up (within a count the later line first, as the lists file
      // them); with row weights, the rows sorted by fewer entries first and,
      // among equal counts, smaller weight first. The dense kernel prefers
      // pivot rows of small weight and columns of large variable weight, as
      // the sparse search does. The two order arrays first carry the
      // exclusion flags of the lists.
      for (int32_t i = 0; i < m; ++i) rl[i] = (row_done[i] || rlen[i] <= 0) ? 1 : 0;
      for (int32_t j = 0; j < ncols; ++j) cl[j] = (col_done[j] || ccnt[j] <= 0) ? 1 : 0;
      faclink_build_row_col_lists(ncols, ch, rh, cn, rn, ccnt, rlen, cl, rl, ctop, m, clock);
      for (int32_t c = 1; c <= ctop; ++c)
        for (CountNode *nd = ch[c]; nd != nullptr; nd = nd->next) cl[nc++] = nd->index;
      for (int32_t c = 1; c <= rtop; ++c)
        for (CountNode *nd = rh[c]; nd != nullptr; nd = nd->next) rl[nr++] = nd->index;
      if (w_row != nullptr) {
        auto key = [&](int32_t i) { return 0.001 / (w_row[i] + 1.0) - double(rlen[i]); };
        std::stable_sort(rl, rl + nr, [&](int32_t x, int32_t y) { return key(x) > key(y); });
      }
      for (int32_t b = 0; b < nc; ++b)
        cw[b] = w_var != nullptr ? wv(cl[b]) : 1.0 / double(ccnt[cl[b]] + 1);
      for (int32_t q = 0; q < nr; ++q) rw[q] = w_row != nullptr ? w_row[rl[q]] : double(q + 1);
      work += 4 * uint64_t(m + ncols);
    }
    Real *blk = nullptr;
    int32_t *perm = nullptr;
    // The record's dense buffer serves, zeroed, when it is large enough;
    // else a block of this hand-off's own.
    bool own_block = false;
    if (st == 0 && nr > 0 && nc > 0) {
      uint64_t bytes = 0;
      if (!zlvsys_size_sum(&bytes, 1, sizeof(Real), int64_t(nr) * nc)) {
        st = ZLV_FACTOR_DENSE_NOMEM;
      } else if (f != nullptr && f->dense_buffer != nullptr && f->dense_capacity >= bytes) {
        blk = static_cast<Real *>(f->dense_buffer);
        std::fill(blk, blk + int64_t(nr) * nc, Real(0));
      } else {
        blk = static_cast<Real *>(zlvsys_calloc(a, uint64_t(nr) * uint64_t(nc), sizeof(Real)));
        own_block = true;
      }
      perm = ke_new<int32_t>(a, int64_t(nr) + nc);
      if (blk == nullptr || perm == nullptr) st = ZLV_FACTOR_DENSE_NOMEM;
    }
    if (st == 0 && blk != nullptr) {
      // Column positions of the block through the pivot-row marker array.
      for (int32_t b = 0; b < nc; ++b) where[cl[b]] = b;
      for (int32_t q = 0; q < nr; ++q) {
        const int32_t i = rl[q];
        const int64_t s = rbeg[i];
        for (int32_t t = 0; t < rlen[i]; ++t) {
          const int32_t b = where[P[s + t]];
          if (b >= 0) blk[int64_t(b) * nr + q] = V[s + t];
        }
      }
      for (int32_t b = 0; b < nc; ++b) where[cl[b]] = -1;
      DenseFacOptions o;
      o.markowitz = u;
      o.sing_tol = tol;
      o.col_weight = cw;
      o.row_weight = rw;
      o.alloc = a;
      int poll_status = 0;
      o.poll_status = &poll_status;
      if (poll) o.poll_env = env;
      // The record's dense modes and refinement flag hold here as in kernel
      // A, and the switch of the default mode stays with the record.
      if (f != nullptr) {
        o.mode = f->factor_ints[0];
        o.refine = f->factor_ints[1];
        o.default_mode = f->factor_ints[2];
        o.default_mode_out = &f->factor_ints[2];
      }
      int32_t *prow = perm, *pcol = perm + nr;
      int32_t r = densefac_factorize<Real>(blk, nr, nc, nr, prow, pcol, &o, detmt_dummy_clock());
      if (r < 0) {
        st = poll_status != 0 ? poll_status : ZLV_FACTOR_DENSE_NOMEM;
        r = 0;
      }
      work += uint64_t(nr) * uint64_t(nc) * uint64_t(r > 0 ? r : 1);
      // Entries of at most 1e-13 leave the U rows and L columns written
      // here in every variant (the extended ones differ only in precision).
      const double zero = kDropTol;
      double amax = 0.0;
      for (int32_t t = 0; t < r && st == 0; ++t) {
        const Real dv = blk[int64_t(t) * nr + t];
        const int32_t i = rl[prow[t]], j = cl[pcol[t]];
        open_step(i, j, dv);
        const Real inv = Real(1) / dv;
        const double pm = double(std::fabs(dv));
        double g = std::max({1.0, pm, 1.0 / pm});
        // The U row replaces the row's active entries.
        int32_t nu = 0;
        for (int32_t b = t + 1; b < r; ++b) nu += double(std::fabs(blk[int64_t(b) * nr + t])) > zero;
        const int32_t had = rlen[i];
        row_truncate(i, nu <= had ? nu : 0);
        rlen[i] = 0;
        if (nu > had) st = row_room(i, nu);
        for (int32_t b = t + 1; b < r && st == 0; ++b) {
          const Real x = blk[int64_t(b) * nr + t];
          if (double(std::fabs(x)) <= zero) continue;
          row_append(i, cl[pcol[b]], x * inv);
          amax = std::max(amax, double(std::fabs(x)));
        }
        int32_t nl = 0;
        for (int32_t q = t + 1; q < nr; ++q) nl += double(std::fabs(blk[int64_t(t) * nr + q])) > zero;
        if (st == 0) st = l_room(nl);
        for (int32_t q = t + 1; q < nr && st == 0; ++q) {
          const Real x = blk[int64_t(t) * nr + q];
          const double xm = double(std::fabs(x));
          if (xm > zero) push_l(rl[prow[q]], -x);
          if (xm > zero && xm * pm > tol) g = std::max({g, xm, 1.0 / xm});
        }
        work += 3 * uint64_t(nu + nl) + 4;
        set_growth(j, g);
        rcnt[i] = 0;
        if (st == 0) close_step();
      }
      in_step = false;
      fill += int64_t(nr) * nc - active;
      if (st == 0 && growth_limit > 0.0 && amax > growth_limit) st = 9009;
    }
    // The lines the dense kernel left are dependent: they leave the search.
    for (int32_t q = 0; q < nr; ++q) {
      const int32_t i = rl[q];
      if (!row_done[i]) row_truncate(i, 0);
      rcnt[i] = 0;
    }
    for (int32_t b = 0; b < nc; ++b) {
      ccnt[cl[b]] = 0;
      free_col(cl[b]);
    }
    active = 0;
    if (own_block) zlvsys_free(a, &blk);
    zlvsys_free(a, &rh);
    zlvsys_free(a, &ch);
    zlvsys_free(a, &rn);
    zlvsys_free(a, &cn);
    zlvsys_free(a, &perm);
    zlvsys_free(a, &rl);
    zlvsys_free(a, &cl);
    zlvsys_free(a, &cw);
    zlvsys_free(a, &rw);
    return st;
  }

  // Makes variable v work column ncols: its entries pass through the L
  // columns of the steps so far, in step order; what lands in a pivoted
  // row becomes a U entry of that row's step, the rest enters the row and
  // column files (largest magnitude first in every row). 0, 1001 or 9023.
  int add_column(int32_t v) {
    const int32_t j = ncols;
    int32_t nt = 0, nh = 0;
    auto touch = [&](int32_t r, Real x) {
      if (xmark[r] == 0) {
        xmark[r] = 1;
        xv[r] = x;
        xlist[nt++] = r;
        if (row_done[r] && rstep[r] >= 0) {
          xheap[nh++] = rstep[r];
          std::push_heap(xheap, xheap + nh, std::greater<int32_t>());
        }
      } else {
        xv[r] += x;
      }
    };
    int32_t len = 0;
    if (v < d->wcols) {
      const int64_t b = d->matbeg[v];
      const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
      for (int64_t q = b; q < e; ++q) {
        const int32_t r = d->matind[q];
        if (d->matval[q] == 0.0 || (row_done[r] && rstep[r] < 0)) continue;
        touch(r, Real(d->matval[q]));
        ++len;
      }
    } else {
      const int32_t r = d->slack_rows[v - d->wcols];
      if (!(row_done[r] && rstep[r] < 0)) {
        touch(r, Real(d->slack_coef[v - d->wcols]));
        ++len;
      }
    }
    basis_nnz += len;
    mapw[j] = v;
    col_done[j] = 0;
    cbeg[j] = -1;
    clen[j] = 0;
    ccnt[j] = 0;
    where[j] = -1;
    ncols += 1;
    int st = 0;
    while (nh > 0 && st == 0) {
      std::pop_heap(xheap, xheap + nh, std::greater<int32_t>());
      const int32_t t = xheap[--nh];
      const int32_t r = srow[t];
      const Real x = xv[r];
      if (double(std::fabs(x)) < kDropTol) continue;
      // A released pivot row keeps no U entries.
      if (rbeg[r] >= 0) {
        st = row_room(r, 1);
        if (st != 0) break;
        row_append(r, j, x / pval[t]);
      }
      for (int64_t q = int64_t(lst[t]); q < int64_t(lnd[t]); ++q) touch(P[q], V[q] * x);
      work += 3 * uint64_t(int64_t(lnd[t]) - int64_t(lst[t])) + 2;
    }
    int32_t c = 0;
    for (int32_t q = 0; q < nt; ++q) {
      const int32_t r = xlist[q];
      if (!row_done[r] && double(std::fabs(xv[r])) >= kDropTol) ++c;
    }
    if (st == 0 && c > 0) {
      st = col_room(int64_t(c) + 2);
      if (st == 0) {
        cf[cend] = j;
        cbeg[j] = cend + 1;
        cend += 1 + c;
      }
    }
    for (int32_t q = 0; q < nt; ++q) {
      const int32_t r = xlist[q];
      xmark[r] = 0;
      if (st != 0 || row_done[r] || double(std::fabs(xv[r])) < kDropTol) continue;
      st = row_room(r, 1);
      if (st != 0) continue;
      const int64_t s = rbeg[r];
      const int32_t n0 = rlen[r];
      row_append(r, j, xv[r]);
      if (n0 > 0 && std::fabs(xv[r]) > std::fabs(V[s])) {
        std::swap(P[s], P[s + n0]);
        std::swap(V[s], V[s + n0]);
      }
      rcnt[r] = rlen[r];
      cf[cbeg[j] + clen[j]++] = r;
      active += 1;
    }
    ccnt[j] = clen[j];
    empty += ccnt[j] == 0;
    work += 4 * uint64_t(nt) + 4;
    return st;
  }

  // Entries of variable v in the rows that take part (a row mask's rows do
  // not), as add_column and the load count them.
  int64_t var_len(int32_t v) const {
    auto takes_part = [&](int32_t r) { return !(row_done[r] && rstep != nullptr && rstep[r] < 0); };
    if (v >= d->wcols) return takes_part(d->slack_rows[v - d->wcols]) ? 1 : 0;
    const int64_t b = d->matbeg[v];
    const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
    int64_t n = 0;
    for (int64_t q = b; q < e; ++q) n += d->matval[q] != 0.0 && takes_part(d->matind[q]);
    return n;
  }

  // Makes unit variable v (a range column, slack or artificial) work
  // column ncols and pivots it at once on its row, which has no pivot yet:
  // the row's remaining entries (of columns that left) go, and the step
  // has neither L nor U entries. The offer may have flagged the row as
  // pivoted already. False (nothing done) when the row has a pivot.
  bool unit_pivot(int32_t v) {
    int32_t i = -1;
    double coef = 0.0;
    if (v < d->wcols) {
      const int64_t b = d->matbeg[v];
      const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
      for (int64_t q = b; q < e && i < 0; ++q)
        if (d->matval[q] != 0.0) {
          i = d->matind[q];
          coef = d->matval[q];
        }
    } else {
      i = d->slack_rows[v - d->wcols];
      coef = d->slack_coef[v - d->wcols];
    }
    if (i < 0 || i >= m || rstep[i] >= 0) return false;
    if (coef == 0.0 || ncols >= cap) {
      row_done[i] = 0;  // the row keeps waiting for a column
      return false;
    }
    const int32_t j = ncols++;
    mapw[j] = v;
    cbeg[j] = -1;
    clen[j] = 0;
    ccnt[j] = 0;
    where[j] = -1;
    if (rlen[i] > 0) {
      active -= rcnt[i];
      row_truncate(i, 0);
    }
    rcnt[i] = 0;
    dirty[i] = 0;
    open_step(i, j, Real(coef));
    close_step();
    set_growth(j, 1.0);
    basis_nnz += 1;
    work += 9;
    return true;
  }

  // Repair of a singular work matrix, once the dependent and empty work
  // columns have left: each of the `count` unit variables (a row's range
  // column or slack, or an artificial the offer made for it) becomes a work
  // column pivoted at once on its row, with neither L nor U entries; the
  // row's remaining entries go. A unit column whose row has a pivot
  // already is passed over; one without a coefficient, or one that finds
  // the capacity full, leaves its row waiting for the columns added next.
  // Returns the number of rows pivoted.
  int32_t factor_b_repair_singular(const int32_t *units, int32_t count) {
    int32_t pivoted = 0;
    for (int32_t q = 0; q < count; ++q) pivoted += unit_pivot(units[q]) ? 1 : 0;
    return pivoted;
  }

  // Brings in the first of `count` offered variables, at most `limit` and
  // as many as the work-column capacity takes, as work columns in their
  // order, each brought up to date through the steps so far: its entries in
  // pivoted rows become U entries of their steps, the rest enter the row
  // and column files. *added is the number brought in. 0, 1001 or 9023.
  int factor_b_add_columns(const int32_t *list, int32_t count, int32_t limit, int32_t *added) {
    const int32_t n = std::max(0, std::min({count, limit, cap - ncols}));
    int st = 0;
    *added = 0;
    for (int32_t q = 0; q < n && st == 0; ++q) {
      st = add_column(list[q]);
      if (st == 0) *added += 1;
    }
    return st;
  }

  // The work columns without a pivot that still have active entries are
  // dependent on the pivoted ones (or hold no acceptable pivot): their
  // patterns go, the rows holding them turn dirty and are compacted.
  // Returns true when some column was emptied.
  bool drop_dependent() {
    bool any = false;
    for (int32_t j = 0; j < ncols; ++j)
      if (!col_done[j] && ccnt[j] > 0) {
        if (cbeg[j] >= 0)
          for (int32_t t = 0; t < clen[j]; ++t) dirty[cf[cbeg[j] + t]] += 1;
        work += uint64_t(clen[j]);
        free_col(j);
        // Its active entries leave the rows: they no longer count.
        fill -= ccnt[j];
        ccnt[j] = 0;
        any = true;
      }
    work += uint64_t(ncols);
    if (!any) return false;
    factor_b_clean_rows(true);
    active = 0;
    for (int32_t i = 0; i < m; ++i) active += row_done[i] ? 0 : rcnt[i];
    return true;
  }

  // Counts the work columns without a pivot and without active entries.
  void count_empty() {
    empty = 0;
    for (int32_t j = 0; j < ncols; ++j) empty += !col_done[j] && ccnt[j] == 0;
    work += uint64_t(ncols);
  }

  // Removes the work columns that have no pivot and no active entry and
  // renumbers the rest in their order: the map, the done flags, the counts
  // and patterns, the row entries (U rows included: entries of a removed
  // column leave them) and the steps' columns. `scratch` has room for ncols.
  void factor_b_drop_empty_columns(int32_t *scratch) {
    int32_t k = 0, first = -1;
    for (int32_t j = 0; j < ncols; ++j) {
      scratch[j] = (col_done[j] || ccnt[j] > 0) ? k++ : -1;
      if (first < 0 && scratch[j] < 0) first = j;
    }
    work += uint64_t(ncols);
    empty = 0;
    if (k == ncols) return;
    // A removed column's entries leave the basis count and pass to the
    // fill; those the rows still hold leave the fill below, so the total
    // drops by what the file gives up.
    int64_t gone = 0;
    for (int32_t j = 0; j < ncols; ++j)
      if (scratch[j] < 0) {
        free_col(j);
        gone += var_len(mapw[j]);
      }
    basis_nnz -= gone;
    fill += gone;
    for (int32_t j = 0; j < ncols; ++j) {
      const int32_t n = scratch[j];
      if (n < 0 || n == j) continue;
      mapw[n] = mapw[j];
      col_done[n] = col_done[j];
      ccnt[n] = ccnt[j];
      cbeg[n] = cbeg[j];
      clen[n] = clen[j];
      if (cbeg[n] >= 0) cf[cbeg[n] - 1] = n;
    }
    for (int32_t j = k; j < ncols; ++j) {
      cbeg[j] = -1;
      clen[j] = 0;
      ccnt[j] = 0;
      col_done[j] = 0;
      where[j] = -1;
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t len = rlen[i];
      if (len == 0) continue;
      int32_t *pos = P + rbeg[i];
      Real *val = V + rbeg[i];
      // Entries before the first of a removed column stay where they are;
      // the columns before the first removed one keep their numbers.
      int32_t t = 0;
      for (; t < len; ++t) {
        if (pos[t] < first) continue;
        const int32_t n = scratch[pos[t]];
        if (n < 0) break;
        pos[t] = n;
      }
      int32_t q = t;
      for (++t; t < len; ++t) {
        const int32_t n = scratch[pos[t]];
        if (n < 0) continue;
        pos[q] = n;
        val[q++] = val[t];
      }
      work += uint64_t(len);
      fill -= len - q;
      row_truncate(i, q);
      if (!row_done[i]) rcnt[i] = q;
    }
    for (int32_t t = 0; t < rank; ++t)
      if (scol[t] >= first) scol[t] = scratch[scol[t]];
    work += uint64_t(rank);
    ncols = k;
  }

  // Eliminates with pivot (i, j): the rest of row i, scaled, stays as the
  // step's U row; the other rows of column j get their multipliers in the
  // L part and the multiple of the pivot row. 0, 1001, 9009 or 9023.
  int pivot(int32_t i, int32_t j) {
    factor_b_purge_column(j);
    // Lines whose counts change leave their queues first.
    for (int32_t t = 0; t < clen[j]; ++t) {
      const int32_t k = cf[cbeg[j] + t];
      faclink_queue_remove_list(rq, 1, &k, rcnt, clock);
    }
    faclink_queue_remove_list(cq, rlen[i], P + rbeg[i], ccnt, clock);
    active -= rlen[i];
    const int64_t p = find_in_row(i, j);
    const Real v = V[p];
    open_step(i, j, v);
    remove_at(i, p);
    // Room for the L column below the L end.
    int st = l_room_step(int64_t(clen[j]) - 1);
    if (st != 0) return st;
    cur_lstart = lend + 1 - (int64_t(clen[j]) - 1);
    int64_t si = rbeg[i];
    // The pivot row by column, for the updates; the row itself is scaled:
    // by the step's reciprocal pivot when the column is a singleton, else
    // divided by the pivot.
    const bool col_single = clen[j] == 1;
    const Real recip = srec[rank];
    for (int32_t t = 0; t < rlen[i]; ++t) {
      const int32_t c = P[si + t];
      where[c] = t;
      dense[c] = V[si + t];
      V[si + t] = col_single ? V[si + t] * recip : V[si + t] / v;
      ccnt[c] -= 1;
    }
    work += 11 * uint64_t(rlen[i]);
    // Growth of the step: a column singleton 1, a row singleton max(1, |v|,
    // 1/|v|) once an L entry lies above tol, a general step also the
    // largest new / old magnitude of an updated entry.
    const double vm = double(std::fabs(v));
    const bool row_single = rlen[i] == 0;
    double g = row_single ? 1.0 : std::max({1.0, vm, 1.0 / vm});
    bool any_other = false;
    // The rows of column j; its pattern leaves the column file.
    int32_t np = 0;
    for (int32_t t = 0; t < clen[j]; ++t) plist[np++] = cf[cbeg[j] + t];
    free_col(j);
    for (int32_t t = 0; t < np && st == 0; ++t) {
      const int32_t k = plist[t];
      if (k == i) continue;
      const int64_t q = find_in_row(k, j);
      if (q < 0) continue;
      const Real mult = V[q] / v;
      any_other = true;
      if (row_single && double(std::fabs(V[q])) > tol) g = std::max({g, vm, 1.0 / vm});
      if (mult != Real(0)) push_l(k, -mult);
      // The first entry is the row's largest; while it is neither removed
      // nor changed, only the changed and new entries can overtake it.
      bool rescan = q == rbeg[k];
      const int32_t len_before = rlen[k];
      remove_at(k, q);
      // Update the entries row k shares with the pivot row, then fill-in.
      const int32_t nk = rlen[k];
      int32_t seen = 0, best = -1;
      bool tiny = false;
      double best_mag = 0.0;
      int64_t sk = rbeg[k];
      for (int32_t e = 0; e < nk; ++e) {
        const int32_t c = P[sk + e];
        if (where[c] >= 0) {
          const double before = double(std::fabs(V[sk + e]));
          V[sk + e] -= mult * dense[c];
          where[c] = -2 - where[c];  // seen in this row
          ++seen;
          if (e == 0) rescan = true;
          const double mag = double(std::fabs(V[sk + e]));
          tiny = tiny || mag < kDropTol;
          if (mag >= kDropTol && before > 0.0) g = std::max(g, mag / before);
          if (growth_limit > 0.0 && mag > growth_limit) st = 9009;
          if (mag > best_mag) {
            best_mag = mag;
            best = e;
          }
        }
      }
      const int32_t nfill = rlen[i] - seen;
      if (nfill > 0 && st == 0) st = row_room(k, nfill);
      sk = rbeg[k];
      si = rbeg[i];  // a compression moves the rows
      for (int32_t e = 0; e < rlen[i]; ++e) {
        const int32_t c = P[si + e];
        if (where[c] <= -2) {
          where[c] = -2 - where[c];
          continue;
        }
        if (st != 0) continue;
        if (std::fabs(double(mult * dense[c])) < kDropTol) continue;
        const Real x = -mult * dense[c];
        const double mag = double(std::fabs(x));
        if (growth_limit > 0.0 && mag > growth_limit) st = 9009;
        if (mag > best_mag) {
          best_mag = mag;
          best = rlen[k];
        }
        row_append(k, c, x);
        fill += 1;
        const int cs = col_add(c, k);
        if (cs != 0) {
          st = cs;
          continue;
        }
        ccnt[c] += 1;
      }
      if (rlen[k] == 0) P[sk - 1] = -1;
      // Updated entries that (nearly) cancelled leave the row and their
      // column's pattern.
      if (tiny && st == 0) {
        for (int32_t e = 0; e < rlen[k];) {
          if (double(std::fabs(V[sk + e])) >= kDropTol) {
            ++e;
            continue;
          }
          drop_from_col(P[sk + e], k);
          const int32_t last = rlen[k] - 1;
          P[sk + e] = P[sk + last];
          V[sk + e] = V[sk + last];
          row_truncate(k, last);
        }
        rescan = true;
      }
      rcnt[k] = rlen[k];
      active += rlen[k] - len_before;
      if (rescan) {
        largest_first(k);
      } else if (best > 0 && best_mag > double(std::fabs(V[sk]))) {
        std::swap(P[sk], P[sk + best]);
        std::swap(V[sk], V[sk + best]);
      }
      work += 3 * uint64_t(nk + rlen[i]);
    }
    si = rbeg[i];
    for (int32_t t = 0; t < rlen[i]; ++t) where[P[si + t]] = -1;
    if (st != 0) return st;
    set_growth(j, any_other ? g : 1.0);
    close_step();
    for (int32_t t = 0; t < np; ++t) {
      const int32_t k = plist[t];
      if (!row_done[k]) faclink_queue_insert(rq, k, rcnt[k]);
    }
    // Only the columns of the pivot row lose entries in a step, so the
    // empty count follows from them.
    for (int32_t t = 0; t < rlen[i]; ++t) {
      const int32_t c = P[si + t];
      faclink_queue_insert(cq, c, ccnt[c]);
      empty += ccnt[c] == 0;
    }
    rcnt[i] = 0;
    if (release_rows) release_row(i);
    return 0;
  }

  // Takes pivoted row i out of the row file: header and entries free, start
  // -1, its entries no longer counted as fill. A row that is empty already
  // freed its header, and its start may be stale, so nothing is written.
  void release_row(int32_t i) {
    const int64_t s = rbeg[i];
    if (s < 0) return;
    if (rlen[i] > 0) P[s - 1] = -1;
    for (int32_t t = 0; t < rlen[i]; ++t) P[s + t] = -1;
    fill -= rlen[i];
    work += uint64_t(rlen[i]) + 1;
    rlen[i] = 0;
    rbeg[i] = -1;
  }
};

}  // namespace

namespace {

// One elimination. With f the row file, the L part and the per-step arrays
// are the record's; without, the run keeps its own (the rank and steps
// only). Without an offer the work columns are
// fixed (cap == ncols) and the loop ends once no acceptable pivot is left;
// with one it grows its work columns and goes on.
template <class Real, class Index>
int eliminate(ZLVENV *env, const LpData *d, LuFactorT<Real, Index> *f, int32_t cap,
              int32_t *ncols_io, const int32_t *map, int32_t *mapw, const int32_t *row_mask,
              const int32_t *held, double u, double tol, const double *w_row,
              const double *w_var, int32_t *row_done, int32_t *col_done, int32_t *steps_row,
              int32_t *steps_col, int32_t *rank, DetClock *clock, double growth_limit,
              double *growth, uint64_t tick_limit,
              double dense_threshold, const FactorBOffer *offer, int32_t *stop, int32_t wide,
              FactorBElimInfo *info) {
  const int32_t m = d->rows;
  const int32_t ncols = *ncols_io;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = ke_alloc(env);
  *rank = 0;
  Elim<Real, Index> E{a, clock, m, ncols, map, held, u, tol, w_row, w_var, row_done, col_done};
  E.d = d;
  E.f = f;
  E.tick_limit = tick_limit;
  E.dense_threshold = dense_threshold;
  E.growth_limit = growth_limit;
  E.growth = growth;
  E.cap = cap;
  E.mapw = mapw;
  E.release_rows = wide != 0 && row_mask != nullptr;
  const bool growing = offer != nullptr;
  const uint64_t entry_ticks = E.ticks_now();
  E.steps_row = steps_row;
  E.steps_col = steps_col;
  for (int32_t i = 0; i < m; ++i) row_done[i] = row_mask != nullptr && row_mask[i] == 0;
  for (int32_t j = 0; j < cap; ++j) col_done[j] = 0;
  // Entries of the work columns in the rows that take part.
  auto entries = [&](int32_t j, auto &&fn) { E.entries(j, fn); };
  int64_t nz = 0;
  for (int32_t j = 0; j < ncols; ++j) entries(j, [&](int32_t, double) { ++nz; });
  E.basis_nnz = nz;
  E.work += row_mask != nullptr ? 5 * uint64_t(ncols) + 3 * uint64_t(nz)
                                 : 4 * uint64_t(ncols) + 2 * uint64_t(nz);
  int st = tick_limit != kDetUnlimited && E.ticks_now() > tick_limit ? 25 : 0;
  // Row file capacity from the entries and the row multiplier.
  double *rmul = f != nullptr ? &f->row_file_factor : &E.own_rmul;
  E.rmul = rmul;
  E.cmul = f != nullptr ? &f->col_file_factor : &E.own_cmul;
  const double rm = *rmul > 0.0 ? *rmul : 3.0;
  if (st != 0) {
  } else if (double(INT64_MAX - m) / rm < double(nz)) {
    st = ZLV_FACTOR_OVERFLOW;
  } else {
    E.Q = std::max<int64_t>(static_cast<int64_t>(double(nz + m) * rm), nz + m + 2);
    if (E.Q > ke_index_max<Index>()) st = ZLV_FACTOR_OVERFLOW;
  }
  if (st == 0 && f != nullptr) {
    if (f->u_row_position == nullptr || f->u_row_value == nullptr ||
        static_cast<int64_t>(f->row_file_capacity) < E.Q) {
      st = lu_grow_entries<Real, Index>(env, &f->u_row_position, &f->u_row_value,
                                        &f->row_file_capacity, E.Q, 0, 1);
    }
    if (st == 0) {
      E.P = f->u_row_position;
      E.V = f->u_row_value;
      E.sync_record();
      E.srec = f->pivot_scale;
      E.lst = f->l_col_begin;
      E.lnd = f->l_col_end;
      E.srow = f->row_of_slot;
      E.scol = f->position_of_step;
      E.dropped = f->row_range_max;
      if (E.dropped != nullptr)
        for (int32_t i = 0; i < m; ++i) E.dropped[i] = 0.0;
    }
  } else if (st == 0) {
    E.P = ke_new<int32_t>(a, E.Q + 1);
    E.V = ke_new<Real>(a, E.Q);
    E.srec = ke_new<Real>(a, m);
    E.lst = ke_new<Index>(a, m);
    E.lnd = ke_new<Index>(a, m);
    E.srow = ke_new<int32_t>(a, m);
    E.scol = ke_new<int32_t>(a, m);
    if (!E.P || !E.V || !E.srec || !E.lst || !E.lnd || !E.srow || !E.scol) st = 1001;
  }
  if (st == 0) {
    E.pval = ke_new<Real>(a, m);
    E.rbeg = ke_new<int64_t>(a, m);
    E.rlen = ke_new<int32_t>(a, m);
    E.cbeg = ke_new<int64_t>(a, cap);
    E.clen = ke_new<int32_t>(a, cap);
    E.dirty = ke_new<int32_t>(a, m);
    E.ccnt = ke_new<int32_t>(a, cap);
    E.rcnt = ke_new<int32_t>(a, m);
    E.where = ke_new<int32_t>(a, cap);
    E.plist = ke_new<int32_t>(a, m);
    E.dense = ke_new<Real>(a, cap);
    if (!E.pval || !E.rbeg || !E.rlen || !E.cbeg || !E.clen || !E.dirty || !E.ccnt ||
        !E.rcnt || !E.where || !E.plist || !E.dense)
      st = 1001;
  }
  if (st == 0 && growing) {
    E.rstep = ke_new<int32_t>(a, m);
    E.xv = ke_new<Real>(a, m);
    E.xmark = ke_new<int32_t>(a, m);
    E.xheap = ke_new<int32_t>(a, m);
    E.xlist = ke_new<int32_t>(a, m);
    if (!E.rstep || !E.xv || !E.xmark || !E.xheap || !E.xlist) st = 1001;
    for (int32_t i = 0; st == 0 && i < m; ++i) E.rstep[i] = -1;
  }
  if (st == 0) st = faclink_queue_create(env, cap, m, 'c', &E.cq);
  if (st == 0) st = faclink_queue_create(env, m, cap, 'r', &E.rq);
  int32_t *list = nullptr;
  if (st == 0) {
    list = ke_new<int32_t>(a, std::max(cap, m));
    if (list == nullptr) st = 1001;
  }
  int32_t order = ncols >= m ? 1 : 0;
  int32_t after_col = 0, after_row = 0;
  int64_t singleton_eliminated = 0;
  if (st == 0) {
    for (int32_t j = 0; j < cap; ++j) {
      E.where[j] = -1;
      E.cbeg[j] = -1;
    }
    // Rows in row order, each a header slot and its entries; every other
    // slot is free.
    for (int32_t j = 0; j < ncols; ++j) entries(j, [&](int32_t r, double) { E.rcnt[r] += 1; });
    for (int64_t s = 0; s <= E.Q; ++s) E.P[s] = -1;
    int64_t p = 0;
    for (int32_t i = 0; i < m; ++i) {
      E.P[p] = E.rcnt[i] > 0 ? i : -1;
      E.rbeg[i] = p + 1;
      p += 1 + E.rcnt[i];
    }
    E.rend = p;
    E.lend = E.Q - 1;
    for (int32_t j = 0; j < ncols; ++j) {
      int32_t c = 0;
      entries(j, [&](int32_t r, double val) {
        const int64_t s = E.rbeg[r] + E.rlen[r]++;
        E.P[s] = j;
        E.V[s] = Real(val);
        ++c;
      });
      E.ccnt[j] = c;
    }
    E.work += uint64_t(m) + 3 * uint64_t(nz);
    // Singleton phases, in the order the list length gives; with a tick
    // limit the projection is tested after each.
    for (int phase = 0; phase < 2 && st == 0; ++phase) {
      if ((phase == 0) == (order == 1)) {
        E.factor_b_column_singletons(list);
        after_col = E.rank;
      } else {
        st = *rmul >= 2.0 ? E.factor_b_row_singletons_roomy(list)
                          : E.factor_b_row_singletons(list);
        after_row = E.rank;
      }
      if (st == 0 && E.over_ticks(entry_ticks, E.rank, m)) st = 25;
    }
    for (int32_t i = 0; i < m; ++i)
      if (!row_done[i]) {
        E.largest_first(i);
        E.active += E.rlen[i];
      }
    singleton_eliminated = nz - E.active;
    // Column file: patterns of the active columns.
    const double cm = *E.cmul > 0.0 ? *E.cmul : 3.0;
    if (st == 0 && double(E.active) >= (double(INT64_MAX) + E.rank - cap) / cm)
      st = ZLV_FACTOR_OVERFLOW;
    if (st == 0)
      st = E.build_column_file(static_cast<int64_t>(double(E.active + 1) * cm) + (cap - E.rank));
  }
  if (st == 0) {
    faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
    faclink_queue_build(E.rq, m, E.rcnt, row_done, held, clock);
    // Pivots until no acceptable one is left; held rows are released once.
    bool released = held == nullptr;
    // The set-up charge of 2 per row is tested against the limit (and not
    // kept when it passes it); 3 per active entry at entry is charged at
    // the end with the pivots.
    const int64_t active_at_entry = E.active;
    E.work += 2 * uint64_t(m);
    if (tick_limit != kDetUnlimited && E.ticks_now() > tick_limit) {
      E.work -= 2 * uint64_t(m);
      st = 25;
    }
    const uint64_t loop_ticks = E.ticks_now();
    const int32_t p0 = E.rank;
    // Hidden parameter 1137 = 1 polls the termination check once per pass.
    int32_t v1137 = 0;
    const bool poll = env != nullptr && zlvparams_get_int(env, 1137, &v1137) == 0 && v1137 == 1;
    // Marks of the last addition: pivots and work columns then.
    int32_t last_pos = p0, last_ncols = E.ncols;
    E.count_empty();
    // Pass counter: m - p0 at the start, one less on every pass. Columns
    // of the held-back list brought in when no pivot is left continue the
    // same pass (no hand-off test, tick test or poll again).
    int64_t passes_left = int64_t(m) - p0;
    bool same_pass = false;
    while (st == 0 && E.rank < m) {
      // Dense hand-off once the active submatrix is dense enough (not with
      // a row mask): the columns the dense kernel leaves are dependent; the
      // pass goes on with what the list additions bring. The density is
      // taken over the pass counter.
      const int32_t left = m - E.rank;
      if (!same_pass && row_mask == nullptr && left > 100 &&
          double(left) > 0.05 * double(m - p0) && E.ncols > E.rank &&
          double(E.active) >
              E.dense_threshold * double(passes_left) * double(E.ncols - E.rank)) {
        E.factor_b_clean_rows();
        E.factor_b_purge_columns();
        st = E.dense_finish(env, poll);
        if (st != 0 || E.rank >= m) break;
        if (!growing) {
          // Fixed work columns: what the dense kernel left is dependent, so
          // no pivot is left; the pass still ends with its tick test and
          // poll.
          if (E.over_ticks(loop_ticks, E.rank - p0, m - p0)) st = 25;
          else if (poll) st = callback_check_termination(env);
          break;
        }
        E.factor_b_drop_empty_columns(list);
        faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
        faclink_queue_build(E.rq, m, E.rcnt, row_done, E.held, clock);
      }
      if (!same_pass && E.over_ticks(loop_ticks, E.rank - p0, m - p0)) {
        st = 25;
        break;
      }
      if (!same_pass && poll) {
        st = callback_check_termination(env);
        if (st != 0) break;
      }
      if (!same_pass) passes_left -= 1;
      same_pass = false;
      // Few work columns left in play (empty ones do not count): more of
      // the held-back list comes in before the pivots run out. Stale rows
      // leave the patterns first, and the empty columns when the limit
      // needs their room; many columns or entries at once stop the run.
      if (growing && (offer->feed != nullptr || offer->take != nullptr) &&
          (offer->pending == nullptr || offer->pending(offer->ctx) > 0)) {
        const int32_t R = E.ncols - E.empty - E.rank;
        // The room the test counts on: 1.5 m work columns (2.5 m in wide
        // mode); the additions themselves stay within the run's capacity.
        const int32_t top = int32_t(wide ? (5 * int64_t(m)) / 2 : (3 * int64_t(m)) / 2);
        if (double(top - E.empty - E.ncols) > 1.2 * double(R) &&
            double(R) < 0.2 * double(last_ncols - last_pos)) {
          const int32_t floor_count = wide ? 1000 : 100;
          int32_t limit = std::min(std::max(floor_count, int32_t(0.5 * double(R))),
                                   top + E.empty - E.ncols);
          E.factor_b_purge_columns();
          // The empty work columns leave before any column comes in.
          const int32_t before_drop = E.ncols;
          E.factor_b_drop_empty_columns(list);
          const bool dropped = E.ncols != before_drop;
          limit = std::min(limit, cap - E.ncols);
          int32_t got = 0;
          if (offer->take != nullptr) {
            st = offer->take(offer->ctx, limit, E.ncols, E.basis_nnz + E.fill, list, &got, stop);
          } else {
            st = offer->feed(offer->ctx, limit, list, &got);
          }
          if (st != 0) break;
          st = E.factor_b_add_columns(list, got, limit, &got);
          if (st != 0) break;
          if (got > 0) {
            last_pos = E.rank;
            last_ncols = E.ncols;
          }
          if (stop != nullptr && *stop != 0) break;
          E.empty = 0;
          if (got > 0 || dropped) {
            faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
            faclink_queue_build(E.rq, m, E.rcnt, row_done, E.held, clock);
          }
        }
      }
      int32_t pi = -1, pj = -1;
      const bool found = E.search(&pi, &pj);
      if (found) {
        st = E.pivot(pi, pj);
        continue;
      }
      faclink_queue_unpark(E.cq, col_done, E.ccnt, clock);
      faclink_queue_unpark(E.rq, row_done, E.rcnt, clock);
      if (!growing) {
        if (released) break;
        released = true;
        E.held = nullptr;
        continue;
      }
      // No pivot: the dependent columns leave (not while rows are held),
      // the empty ones are dropped, and the offer may bring new columns.
      const int32_t undropped = E.ncols;
      if (E.held == nullptr) E.drop_dependent();
      E.factor_b_drop_empty_columns(list);
      if (offer->ncols_undropped != nullptr) *offer->ncols_undropped = undropped;
      int32_t got = 0;
      const int32_t room = cap - E.ncols;
      if (room > 0) {
        const int64_t nnz_now = E.basis_nnz + E.fill;
        if (offer->units != nullptr) *offer->units = 0;
        if (offer->held_back != nullptr) *offer->held_back = 0;
        st = offer->offer(offer->ctx, row_done, mapw, E.ncols, E.rank, nnz_now, room, list, &got,
                          stop);
        if (st != 0) break;
        got = std::min(got, room);
        // The offer's leading unit columns repair the rows they serve before
        // its other columns come in, so that those see the rows pivoted.
        const int32_t units =
            offer->units != nullptr ? std::max(0, std::min(*offer->units, got)) : 0;
        E.factor_b_repair_singular(list, units);
        int32_t added = 0;
        st = E.factor_b_add_columns(list + units, got - units, room - units, &added);
        if (st != 0) break;
      }
      if (got > 0) {
        last_pos = E.rank;
        last_ncols = E.ncols;
        same_pass = offer->held_back != nullptr && *offer->held_back != 0;
      }
      if (stop != nullptr && *stop != 0) break;
      if (got == 0) {
        if (released) break;
        released = true;
        E.held = nullptr;
      }
      faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
      faclink_queue_build(E.rq, m, E.rcnt, row_done, E.held, clock);
    }
    E.work += 3 * uint64_t(active_at_entry) + 17 * uint64_t(E.rank);
  }
  E.in_step = false;
  *rank = E.rank;
  *ncols_io = E.ncols;
  const int32_t col_mark = order == 1 ? after_col : 0;
  const bool loaded = E.P != nullptr && E.pval != nullptr && E.rbeg != nullptr &&
                      E.rlen != nullptr && E.srow != nullptr;
  if (f != nullptr && loaded) {
    // What the record keeps of the run: rows by row number (the U rows of
    // pivoted rows, the remaining entries of the others), the L part above
    // the L end, the per-step arrays, the singleton statistics.
    for (int32_t i = 0; i < m; ++i) {
      f->u_row_begin[i] = static_cast<Index>(E.rbeg[i]);
      f->u_row_end[i] = static_cast<Index>(E.rbeg[i] + E.rlen[i]);
      f->u_row_count[i] = E.rlen[i];
    }
    f->row_file_end = static_cast<Index>(E.lend);
    f->row_file_fill = static_cast<Index>(E.rend);
    f->l_total = static_cast<Index>(E.Q - 1 - E.lend);
    f->l_nnz = f->l_total;
    f->growth_mode = order;
    f->steps_after_col_singletons = col_mark;
    f->steps_after_row_singletons = after_row;
    f->rank_before_loop = std::max(after_col, after_row);
    f->singleton_eliminated = singleton_eliminated;
    E.work += 3 * uint64_t(m);
  }
  if (info != nullptr) {
    info->basis_nnz = E.basis_nnz;
    info->fill = E.fill;
    info->compressions = E.compressions;
    info->growths = E.growths;
    info->singleton_order = order;
    info->after_col_singletons = after_col;
    info->after_row_singletons = after_row;
  }
  zlvsys_free(a, &list);
  faclink_queue_free(env, &E.cq);
  faclink_queue_free(env, &E.rq);
  if (f == nullptr) {
    zlvsys_free(a, &E.P);
    zlvsys_free(a, &E.V);
    zlvsys_free(a, &E.srec);
    zlvsys_free(a, &E.lst);
    zlvsys_free(a, &E.lnd);
    zlvsys_free(a, &E.srow);
    zlvsys_free(a, &E.scol);
  }
  zlvsys_free(a, &E.pval);
  zlvsys_free(a, &E.rbeg);
  zlvsys_free(a, &E.rlen);
  zlvsys_free(a, &E.cf);
  zlvsys_free(a, &E.cbeg);
  zlvsys_free(a, &E.clen);
  zlvsys_free(a, &E.dirty);
  zlvsys_free(a, &E.ccnt);
  zlvsys_free(a, &E.rcnt);
  zlvsys_free(a, &E.where);
  zlvsys_free(a, &E.plist);
  zlvsys_free(a, &E.dense);
  zlvsys_free(a, &E.rstep);
  zlvsys_free(a, &E.xv);
  zlvsys_free(a, &E.xmark);
  zlvsys_free(a, &E.xheap);
  zlvsys_free(a, &E.xlist);
  detclock_charge(clock, E.work);
  return st;
}

}  // namespace

template <class Real>
int factor_b_eliminate_columns(ZLVENV *env, const LpData *d, int32_t ncols, const int32_t *map,
                               const int32_t *row_mask, const int32_t *held, double u,
                               double tol, const double *w_row, const double *w_var,
                               int32_t *row_done, int32_t *col_done, int32_t *steps_row,
                               int32_t *steps_col, int32_t *rank, DetClock *clock,
                               uint64_t tick_limit, double dense_threshold) {
  int32_t n = ncols;
  return eliminate<Real, int64_t>(env, d, nullptr, ncols, &n, map, nullptr, row_mask, held, u,
                                  tol, w_row, w_var, row_done, col_done, steps_row, steps_col,
                                  rank, clock, 0.0, nullptr, tick_limit, dense_threshold,
                                  nullptr, nullptr, 0, nullptr);
}

template <class Real, class Index>
int factor_b_eliminate_files(ZLVENV *env, LuFactorT<Real, Index> *f, const LpData *d,
                             int32_t cap, int32_t *ncols, int32_t *map, const int32_t *row_mask,
                             const int32_t *held, double u, double tol, const double *w_row,
                             const double *w_var, int32_t *row_done, int32_t *col_done,
                             int32_t *rank, DetClock *clock, double growth_limit,
                             double *growth, const FactorBOffer *offer, int32_t *stop,
                             uint64_t tick_limit, int32_t wide, FactorBElimInfo *info) {
  if (f == nullptr || d == nullptr || ncols == nullptr || map == nullptr || *ncols < 0 ||
      cap < *ncols || f->m != d->rows || (offer != nullptr && offer->offer == nullptr))
    return 1003;
  return eliminate<Real, Index>(env, d, f, cap, ncols, map, offer != nullptr ? map : nullptr,
                                row_mask, held, u, tol, w_row, w_var, row_done, col_done, nullptr,
                                nullptr, rank, clock, growth_limit, growth, tick_limit,
                                f->dense_threshold, offer, stop, wide, info);
}

#define ZLV_KE_INSTANTIATE(R)                                                                 \
  template int factor_b_eliminate_columns<R>(                                                 \
      ZLVENV *, const LpData *, int32_t, const int32_t *, const int32_t *, const int32_t *,   \
      double, double, const double *, const double *, int32_t *, int32_t *, int32_t *,        \
      int32_t *, int32_t *, DetClock *, uint64_t, double);
ZLV_KE_INSTANTIATE(double)
ZLV_KE_INSTANTIATE(long double)
#undef ZLV_KE_INSTANTIATE

#define ZLV_KE_INSTANTIATE_FILES(R, I)                                                        \
  template int factor_b_eliminate_files<R, I>(                                                \
      ZLVENV *, LuFactorT<R, I> *, const LpData *, int32_t, int32_t *, int32_t *,             \
      const int32_t *, const int32_t *, double, double, const double *, const double *,       \
      int32_t *, int32_t *, int32_t *, DetClock *, double, double *, const FactorBOffer *,    \
      int32_t *, uint64_t, int32_t, FactorBElimInfo *);
ZLV_KE_INSTANTIATE_FILES(double, int64_t)
ZLV_KE_INSTANTIATE_FILES(double, int32_t)
ZLV_KE_INSTANTIATE_FILES(long double, int64_t)
ZLV_KE_INSTANTIATE_FILES(long double, int32_t)
#undef ZLV_KE_INSTANTIATE_FILES
