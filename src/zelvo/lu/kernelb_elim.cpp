// Kernel B's rectangular elimination: the m rows of the problem against the
// work columns, Markowitz pivoting with a relative threshold test over two
// count queues, singleton choices by variable and row weight, and parking
// of lines that hold no acceptable pivot. It decides which work columns and
// rows take a pivot; the factor of the chosen basis is built afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>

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

// Lines (rows with values, or column patterns) in one pool; a line that
// outgrows its room moves to the pool's end, and a full pool is rebuilt
// compactly at twice the live size.
template <class V>
struct LinePool {
  int64_t *start = nullptr;
  int32_t *len = nullptr;
  int32_t *room = nullptr;
  int32_t *idx = nullptr;
  V *val = nullptr;  // null for patterns
  int64_t used = 0, cap = 0;
  int32_t n = 0;
  bool with_values = false;

  void release(Allocator *a) {
    zlvsys_free(a, &start);
    zlvsys_free(a, &len);
    zlvsys_free(a, &room);
    zlvsys_free(a, &idx);
    zlvsys_free(a, &val);
  }
  bool init(Allocator *a, int32_t lines, int64_t capacity, bool values) {
    n = lines;
    with_values = values;
    cap = capacity > 16 ? capacity : 16;
    start = ke_new<int64_t>(a, lines);
    len = ke_new<int32_t>(a, lines);
    room = ke_new<int32_t>(a, lines);
    idx = ke_new<int32_t>(a, cap);
    if (values) val = ke_new<V>(a, cap);
    return start && len && room && idx && (!values || val);
  }
  // Rebuilds the pool with at least `extra` free slots beyond the lines.
  bool rebuild(Allocator *a, int64_t extra, uint64_t *work) {
    int64_t live = 0;
    for (int32_t i = 0; i < n; ++i) live += len[i];
    const int64_t ncap = 2 * (live + extra) + 16;
    int32_t *ni = ke_new<int32_t>(a, ncap);
    V *nv = with_values ? ke_new<V>(a, ncap) : nullptr;
    if (ni == nullptr || (with_values && nv == nullptr)) {
      zlvsys_free(a, &ni);
      zlvsys_free(a, &nv);
      return false;
    }
    int64_t p = 0;
    for (int32_t i = 0; i < n; ++i) {
      std::memcpy(ni + p, idx + start[i], sizeof(int32_t) * size_t(len[i]));
      if (with_values) std::memcpy(nv + p, val + start[i], sizeof(V) * size_t(len[i]));
      start[i] = p;
      room[i] = len[i];
      p += len[i];
    }
    *work += uint64_t(live);
    zlvsys_free(a, &idx);
    zlvsys_free(a, &val);
    idx = ni;
    val = nv;
    used = p;
    cap = ncap;
    return true;
  }
  // Room for `more` further entries in line i.
  bool reserve(Allocator *a, int32_t i, int32_t more, uint64_t *work) {
    if (len[i] + more <= room[i]) return true;
    const int32_t want = len[i] + more + (len[i] + more) / 2 + 2;
    if (used + want > cap && !rebuild(a, want, work)) return false;
    std::memmove(idx + used, idx + start[i], sizeof(int32_t) * size_t(len[i]));
    if (with_values) std::memmove(val + used, val + start[i], sizeof(V) * size_t(len[i]));
    *work += uint64_t(len[i]);
    start[i] = used;
    room[i] = want;
    used += want;
    return true;
  }
};

// Grows a pair of step arrays to hold at least n entries.
template <class Real>
bool steps_reserve(Allocator *a, int32_t **ind, Real **val, int64_t *cap, int64_t n) {
  if (n <= *cap && *ind != nullptr) return true;
  int64_t nc = *cap > 0 ? *cap : 64;
  while (nc < n) nc *= 2;
  void *qi = *ind == nullptr ? zlvsys_malloc(a, sizeof(int32_t) * size_t(nc))
                             : zlvsys_realloc(a, *ind, sizeof(int32_t) * size_t(nc));
  if (qi == nullptr) return false;
  *ind = static_cast<int32_t *>(qi);
  void *qv = *val == nullptr ? zlvsys_malloc(a, sizeof(Real) * size_t(nc))
                             : zlvsys_realloc(a, *val, sizeof(Real) * size_t(nc));
  if (qv == nullptr) return false;
  *val = static_cast<Real *>(qv);
  *cap = nc;
  return true;
}

// Magnitude below which an updated entry counts as cancelled.
constexpr double kDropTol = 1e-13;

template <class Real>
struct Elim {
  Allocator *a;
  DetClock *clock;
  int32_t m, ncols;
  const int32_t *map;
  const int32_t *held;
  double u, tol;
  const double *w_row, *w_var;
  int32_t *row_done, *col_done;
  LinePool<Real> rows;
  LinePool<Real> cols;  // patterns; stale rows are purged lazily
  CountQueue *cq = nullptr, *rq = nullptr;
  int32_t *ccnt = nullptr;  // active rows of each column
  int32_t *rcnt = nullptr;  // entries of each row (== rows.len)
  int32_t *where = nullptr; // scratch: position of a column in the pivot row, -1
  Real *dense = nullptr;    // scratch: pivot-row values by column
  FactorBSteps<Real> *rec = nullptr;  // pivots, L and U entries, when kept
  const LpData *d = nullptr;
  int32_t *steps_row = nullptr, *steps_col = nullptr;
  int32_t rank = 0;
  uint64_t work = 0;
  uint64_t tick_limit = kDetUnlimited;
  int64_t active = 0;  // entries of the rows not done
  int32_t empty = 0;   // work columns without a pivot and without active entries
  double dense_threshold = 0.5;
  // The growing form: room for cap work columns, the step of each pivoted
  // row, and the scratch that brings an added column up to date.
  int32_t cap = 0;
  int32_t *mapw = nullptr;
  int32_t *rstep = nullptr;
  Real *xv = nullptr;
  int32_t *xmark = nullptr, *xheap = nullptr, *xlist = nullptr;
  int64_t basis_nnz = 0;  // entries of the work columns loaded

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

  // Opens step `rank` on (i, j) with pivot v; the caller adds its U and L
  // entries and closes it.
  void open_step(int32_t i, int32_t j, Real v) {
    row_done[i] = 1;
    col_done[j] = 1;
    if (rstep != nullptr) rstep[i] = rank;
    if (steps_row != nullptr) steps_row[rank] = i;
    if (steps_col != nullptr) steps_col[rank] = j;
    if (rec == nullptr) return;
    const int32_t t = rec->steps;
    rec->row[t] = i;
    rec->col[t] = j;
    rec->piv[t] = v;
    rec->lbeg[t] = rec->lcount;
    rec->ubeg[t] = rec->ucount;
  }
  void close_step() {
    rank += 1;
    if (rec == nullptr) return;
    rec->steps += 1;
    rec->lbeg[rec->steps] = rec->lcount;
    rec->ubeg[rec->steps] = rec->ucount;
  }

  // Column-singleton phase over `list` (room for ncols). The rows keep only
  // entries of columns that are not done, before and after. 0 or 1001.
  int column_singleton_phase(int32_t *list) {
    int32_t n = 0;
    for (int32_t j = 0; j < ncols; ++j)
      if (!col_done[j] && ccnt[j] == 1) list[n++] = j;
    work += uint64_t(ncols);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t c = list[k];
      if (col_done[c] || ccnt[c] == 0) continue;
      purge_col(c);
      if (cols.len[c] != 1) continue;
      const int32_t r = cols.idx[cols.start[c]];
      if (is_held(r)) continue;
      const int64_t s = rows.start[r];
      const int32_t len = rows.len[r];
      double amax = 0.0;
      for (int32_t t = 0; t < len; ++t)
        if (ccnt[rows.idx[s + t]] == 1)
          amax = std::max(amax, double(std::fabs(rows.val[s + t])));
      const double thr = std::max(u * amax, tol);
      int64_t best = -1;
      for (int32_t t = 0; t < len; ++t) {
        const int32_t j = rows.idx[s + t];
        if (ccnt[j] != 1 || !(double(std::fabs(rows.val[s + t])) > thr)) continue;
        if (best < 0 || wv(j) > wv(rows.idx[best])) best = s + t;
      }
      work += 3 * uint64_t(len) + 4;
      if (best < 0) continue;
      const int32_t j = rows.idx[best];
      const Real v = rows.val[best];
      open_step(r, j, v);
      remove_at(r, best);
      // The rest of the row is its U row; its columns lose the row.
      for (int32_t t = 0; t < rows.len[r]; ++t) {
        const int32_t cc = rows.idx[s + t];
        if (rec != nullptr && !push_u(cc, rows.val[s + t] / v)) return 1001;
        if (--ccnt[cc] == 1) list[n++] = cc;
      }
      work += 3 * uint64_t(rows.len[r]);
      rows.len[r] = 0;
      rcnt[r] = 0;
      cols.len[j] = 0;
      ccnt[j] = 0;
      close_step();
    }
    return 0;
  }

  // Row-singleton phase over `list` (room for m). While it runs the rows
  // keep the entries of the columns it pivots, counted apart in rcnt; they
  // are purged at its end. 0 or 1001.
  int row_singleton_phase(int32_t *list) {
    int32_t n = 0;
    for (int32_t i = 0; i < m; ++i)
      if (!row_done[i] && !is_held(i) && rcnt[i] == 1) list[n++] = i;
    work += uint64_t(m);
    // Value of the one entry of row i in a column that is not done.
    auto live = [&](int32_t i, int32_t *col) -> double {
      const int64_t s = rows.start[i];
      for (int32_t t = 0; t < rows.len[i]; ++t)
        if (!col_done[rows.idx[s + t]]) {
          work += uint64_t(t) + 1;
          *col = rows.idx[s + t];
          return double(rows.val[s + t]);
        }
      *col = -1;
      return 0.0;
    };
    bool changed = false;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t s = list[k];
      if (row_done[s] || rcnt[s] != 1) continue;
      int32_t c = -1;
      const double a0 = live(s, &c);
      if (c < 0 || std::fabs(a0) < tol) continue;
      // Competing singleton rows of column c.
      double amax = 0.0;
      int32_t r = -1;
      double a = 0.0;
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
            a = ai;
          }
        });
      }
      if (r < 0) continue;
      open_step(r, c, Real(a));
      // The other entries of column c form its L column.
      const Real v = Real(a);
      int st = 0;
      entries(c, [&](int32_t i, double ai) {
        if (i == r || st != 0) return;
        if (rec != nullptr && !push_l(i, -(Real(ai) / v))) st = 1001;
        rcnt[i] -= 1;
        changed = true;
        if (rcnt[i] == 1 && !is_held(i)) list[n++] = i;
        work += 3;
      });
      if (st != 0) return st;
      rows.len[r] = 0;
      rcnt[r] = 0;
      cols.len[c] = 0;
      ccnt[c] = 0;
      close_step();
    }
    // Rows drop the entries of the columns pivoted here.
    if (changed) {
      for (int32_t i = 0; i < m; ++i) {
        if (row_done[i] || rcnt[i] == rows.len[i]) continue;
        const int64_t s = rows.start[i];
        int32_t q = 0;
        for (int32_t t = 0; t < rows.len[i]; ++t)
          if (!col_done[rows.idx[s + t]]) {
            rows.idx[s + q] = rows.idx[s + t];
            rows.val[s + q++] = rows.val[s + t];
          }
        work += 2 * uint64_t(rows.len[i]);
        rows.len[i] = q;
      }
    }
    return 0;
  }

  bool push_u(int32_t c, Real v) {
    if (!steps_reserve(a, &rec->uind, &rec->uval, &rec->ucap, rec->ucount + 1)) return false;
    rec->uind[rec->ucount] = c;
    rec->uval[rec->ucount++] = v;
    return true;
  }
  bool push_l(int32_t r, Real v) {
    if (!steps_reserve(a, &rec->lind, &rec->lval, &rec->lcap, rec->lcount + 1)) return false;
    rec->lind[rec->lcount] = r;
    rec->lval[rec->lcount++] = v;
    return true;
  }

  bool is_held(int32_t i) const { return held != nullptr && held[i] != 0; }
  double wv(int32_t j) const { return w_var[map[j]]; }
  // Growth of the step that pivots work column j (when measures are kept).
  void set_growth(int32_t j, double g) {
    if (rec != nullptr && rec->growth != nullptr) rec->growth[map[j]] = g;
  }
  double first_mag(int32_t i) const {
    return rows.len[i] > 0 ? double(std::fabs(rows.val[rows.start[i]])) : 0.0;
  }
  // Drops the done rows from column j's pattern.
  void purge_col(int32_t j) {
    int64_t s = cols.start[j];
    int32_t k = 0;
    for (int32_t t = 0; t < cols.len[j]; ++t) {
      const int32_t r = cols.idx[s + t];
      if (!row_done[r]) cols.idx[s + k++] = r;
    }
    work += 3 * uint64_t(cols.len[j]);
    cols.len[j] = k;
  }
  // Takes row k out of column c's pattern.
  void drop_from_col(int32_t c, int32_t k) {
    const int64_t s = cols.start[c];
    for (int32_t t = 0; t < cols.len[c]; ++t)
      if (cols.idx[s + t] == k) {
        cols.idx[s + t] = cols.idx[s + cols.len[c] - 1];
        cols.len[c] -= 1;
        ccnt[c] -= 1;
        work += uint64_t(t) + 1;
        return;
      }
    work += uint64_t(cols.len[c]);
  }
  // Position of column c in row i, -1 when absent.
  int64_t find_in_row(int32_t i, int32_t c) {
    const int64_t s = rows.start[i];
    for (int32_t t = 0; t < rows.len[i]; ++t)
      if (rows.idx[s + t] == c) {
        work += uint64_t(t) + 1;
        return s + t;
      }
    work += uint64_t(rows.len[i]);
    return -1;
  }
  // Swaps the entry of largest magnitude of row i to the front (first wins).
  void largest_first(int32_t i) {
    const int64_t s = rows.start[i];
    int64_t best = s;
    for (int32_t t = 1; t < rows.len[i]; ++t)
      if (std::fabs(rows.val[s + t]) > std::fabs(rows.val[best])) best = s + t;
    if (best != s) {
      std::swap(rows.idx[s], rows.idx[best]);
      std::swap(rows.val[s], rows.val[best]);
    }
    work += uint64_t(rows.len[i]);
  }
  void remove_at(int32_t i, int64_t p) {
    const int64_t last = rows.start[i] + rows.len[i] - 1;
    rows.idx[p] = rows.idx[last];
    rows.val[p] = rows.val[last];
    rows.len[i] -= 1;
    rcnt[i] = rows.len[i];
  }

  // Column singleton: among the entries of c's row whose column is a
  // singleton too and passes max(u * largest, tol), the largest variable
  // weight above *score.
  bool col_singleton(int32_t c, int32_t *pi, int32_t *pj, int64_t *pp, double *score) {
    purge_col(c);
    if (cols.len[c] != 1) return false;
    const int32_t i = cols.idx[cols.start[c]];
    if (is_held(i)) return false;
    const int64_t s = rows.start[i];
    double cmax = 0.0;
    for (int32_t t = 0; t < rows.len[i]; ++t)
      if (ccnt[rows.idx[s + t]] == 1) cmax = std::max(cmax, double(std::fabs(rows.val[s + t])));
    const double thr = std::max(u * cmax, tol);
    bool found = false;
    for (int32_t t = 0; t < rows.len[i]; ++t) {
      const int32_t j = rows.idx[s + t];
      if (ccnt[j] != 1 || double(std::fabs(rows.val[s + t])) < thr) continue;
      if (wv(j) > *score) {
        *score = wv(j);
        *pi = i;
        *pj = j;
        *pp = s + t;
        found = true;
      }
    }
    work += 2 * uint64_t(rows.len[i]) + 2;
    return found;
  }
  // Row singleton: among the singleton rows of r's column that are not
  // held and pass the threshold, the smallest row weight.
  bool row_singleton(int32_t r, int32_t *pi, int32_t *pj, int64_t *pp, double *score) {
    if (rows.len[r] != 1) return false;
    const int32_t j = rows.idx[rows.start[r]];
    purge_col(j);
    const int64_t s = cols.start[j];
    double cmax = 0.0;
    for (int32_t t = 0; t < cols.len[j]; ++t) {
      const int32_t k = cols.idx[s + t];
      if (rcnt[k] == 1 && !is_held(k)) cmax = std::max(cmax, first_mag(k));
    }
    const double thr = std::max(u * cmax, tol);
    bool found = false;
    for (int32_t t = 0; t < cols.len[j]; ++t) {
      const int32_t k = cols.idx[s + t];
      if (rcnt[k] != 1 || is_held(k) || first_mag(k) < thr) continue;
      if (-w_row[k] > *score) {
        *score = -w_row[k];
        *pi = k;
        *pj = j;
        *pp = rows.start[k];
        found = true;
      }
    }
    work += 6 + 2 * uint64_t(cols.len[j]);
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
      if (c < 0 && r < 0) return *pi >= 0;
      double bound;
      if (c >= 0 && sc >= sr) {
        const int32_t cnt = ccnt[c];
        if (cnt == 1) {
          if (col_singleton(c, pi, pj, &pp, &S)) return true;
          faclink_queue_park(cq, c, cnt);
          c = faclink_queue_best(cq, &sc, clock);
          continue;
        }
        purge_col(c);
        bool any = false;
        const int64_t s = cols.start[c];
        for (int32_t t = 0; t < cols.len[c]; ++t) {
          const int32_t i = cols.idx[s + t];
          const double fi = first_mag(i);
          if (is_held(i) || !(fi > tol)) continue;
          const int64_t p = find_in_row(i, c);
          if (p < 0) continue;
          const double av = double(std::fabs(rows.val[p]));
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
        const int32_t cnt = rcnt[r];
        if (cnt == 1) {
          if (row_singleton(r, pi, pj, &pp, &S)) return true;
          faclink_queue_park(rq, r, cnt);
          r = faclink_queue_best(rq, &sr, clock);
          continue;
        }
        bool any = false;
        const double fr = first_mag(r);
        if (!is_held(r) && fr > tol) {
          const double thr = u * std::max(fr, tol);
          const int64_t s = rows.start[r];
          for (int32_t t = 0; t < cnt; ++t) {
            if (double(std::fabs(rows.val[s + t])) < thr) continue;
            const int32_t j = rows.idx[s + t];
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
  // done with active rows) to the dense kernel and records its pivots.
  // 0, 1001, 9000 (no memory for the dense block), 9009 (an entry above a
  // positive growth limit) or the termination code of its poll.
  int dense_finish(ZLVENV *env, bool poll) {
    int32_t *rl = ke_new<int32_t>(a, m);
    int32_t *cl = ke_new<int32_t>(a, ncols);
    double *cw = ke_new<double>(a, ncols);
    double *rw = ke_new<double>(a, m);
    int st = rl != nullptr && cl != nullptr && cw != nullptr && rw != nullptr
                 ? 0
                 : ZLV_FACTOR_DENSE_NOMEM;
    int32_t nr = 0, nc = 0;
    if (st == 0) {
      for (int32_t i = 0; i < m; ++i)
        if (!row_done[i] && rows.len[i] > 0) rl[nr++] = i;
      for (int32_t j = 0; j < ncols; ++j)
        if (!col_done[j] && ccnt[j] > 0) cl[nc++] = j;
      // Dense numbers by increasing count, rows and columns alike; with row
      // weights, rows of equal count by increasing weight. The dense kernel
      // prefers pivot rows of small weight and columns of large variable
      // weight, as the sparse search does.
      if (w_row != nullptr) {
        auto key = [&](int32_t i) { return 0.001 / (w_row[i] + 1.0) - double(rows.len[i]); };
        std::stable_sort(rl, rl + nr, [&](int32_t x, int32_t y) { return key(x) > key(y); });
      } else {
        std::stable_sort(rl, rl + nr,
                         [&](int32_t x, int32_t y) { return rows.len[x] < rows.len[y]; });
      }
      std::stable_sort(cl, cl + nc, [&](int32_t x, int32_t y) { return ccnt[x] < ccnt[y]; });
      for (int32_t b = 0; b < nc; ++b)
        cw[b] = w_var != nullptr ? wv(cl[b]) : 1.0 / double(ccnt[cl[b]] + 1);
      for (int32_t q = 0; q < nr; ++q) rw[q] = w_row != nullptr ? w_row[rl[q]] : double(q + 1);
      work += 4 * uint64_t(m + ncols);
    }
    Real *dense = nullptr;
    int32_t *perm = nullptr;
    if (st == 0 && nr > 0 && nc > 0) {
      dense = static_cast<Real *>(zlvsys_calloc(a, uint64_t(nr) * uint64_t(nc), sizeof(Real)));
      perm = ke_new<int32_t>(a, int64_t(nr) + nc);
      if (dense == nullptr || perm == nullptr) st = ZLV_FACTOR_DENSE_NOMEM;
    }
    if (st == 0 && dense != nullptr) {
      // Column positions of the block through the pivot-row marker array.
      for (int32_t b = 0; b < nc; ++b) where[cl[b]] = b;
      for (int32_t q = 0; q < nr; ++q) {
        const int32_t i = rl[q];
        const int64_t s = rows.start[i];
        for (int32_t t = 0; t < rows.len[i]; ++t) {
          const int32_t b = where[rows.idx[s + t]];
          if (b >= 0) dense[int64_t(b) * nr + q] = rows.val[s + t];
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
      int32_t *prow = perm, *pcol = perm + nr;
      int32_t r = densefac_factor<Real>(dense, nr, nc, nr, prow, pcol, &o, detmt_dummy_clock());
      if (r < 0) {
        st = poll_status != 0 ? poll_status : ZLV_FACTOR_DENSE_NOMEM;
        r = 0;
      }
      work += uint64_t(nr) * uint64_t(nc) * uint64_t(r > 0 ? r : 1);
      const double zero = lu_zero_tol<Real>();
      double amax = 0.0;
      for (int32_t t = 0; t < r && st == 0; ++t) {
        const Real dv = dense[int64_t(t) * nr + t];
        const int32_t i = rl[prow[t]], j = cl[pcol[t]];
        open_step(i, j, dv);
        const Real inv = Real(1) / dv;
        const double pm = double(std::fabs(dv));
        double g = std::max({1.0, pm, 1.0 / pm});
        for (int32_t b = t + 1; b < r && st == 0; ++b) {
          const Real x = dense[int64_t(b) * nr + t];
          if (double(std::fabs(x)) <= zero) continue;
          if (rec != nullptr && !push_u(cl[pcol[b]], x * inv)) st = 1001;
          amax = std::max(amax, double(std::fabs(x)));
        }
        for (int32_t q = t + 1; q < nr && st == 0; ++q) {
          const Real x = dense[int64_t(t) * nr + q];
          const double xm = double(std::fabs(x));
          if (xm > zero && rec != nullptr && !push_l(rl[prow[q]], -x)) st = 1001;
          if (xm > zero && xm * pm > tol) g = std::max({g, xm, 1.0 / xm});
        }
        set_growth(j, g);
        if (st == 0) close_step();
      }
      if (rec != nullptr) rec->fill += int64_t(nr) * nc - active;
      if (st == 0 && rec != nullptr && rec->growth_limit > 0.0 && amax > rec->growth_limit)
        st = 9009;
    }
    // The lines the dense kernel left are dependent: they leave the search.
    for (int32_t q = 0; q < nr; ++q) {
      rows.len[rl[q]] = 0;
      rcnt[rl[q]] = 0;
    }
    for (int32_t b = 0; b < nc; ++b) {
      ccnt[cl[b]] = 0;
      cols.len[cl[b]] = 0;
    }
    active = 0;
    zlvsys_free(a, &dense);
    zlvsys_free(a, &perm);
    zlvsys_free(a, &rl);
    zlvsys_free(a, &cl);
    zlvsys_free(a, &cw);
    zlvsys_free(a, &rw);
    return st;
  }

  bool push_x(int32_t t, int32_t c, Real v) {
    if (rec->xcount + 1 > rec->xcap) {
      const int64_t old_cap = rec->xcap;
      if (!steps_reserve(a, &rec->xind, &rec->xval, &rec->xcap, rec->xcount + 1)) return false;
      void *q = rec->xstep == nullptr
                    ? zlvsys_malloc(a, sizeof(int32_t) * size_t(rec->xcap))
                    : zlvsys_realloc(a, rec->xstep, sizeof(int32_t) * size_t(rec->xcap));
      if (q == nullptr) {
        rec->xcap = old_cap;
        return false;
      }
      rec->xstep = static_cast<int32_t *>(q);
    }
    rec->xstep[rec->xcount] = t;
    rec->xind[rec->xcount] = c;
    rec->xval[rec->xcount++] = v;
    return true;
  }

  // Makes variable v work column ncols: its entries pass through the L
  // columns of the steps so far, in step order; what lands in a pivoted
  // row is a U entry of that row's step, the rest enters the row and column
  // files (largest magnitude first in every row). 0 or 1001.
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
    int st = 0;
    while (nh > 0 && st == 0) {
      std::pop_heap(xheap, xheap + nh, std::greater<int32_t>());
      const int32_t t = xheap[--nh];
      const int32_t r = rec->row[t];
      const Real x = xv[r];
      if (double(std::fabs(x)) < kDropTol) continue;
      if (!push_x(t, j, x / rec->piv[t])) st = 1001;
      for (int64_t q = rec->lbeg[t]; q < rec->lbeg[t + 1]; ++q) touch(rec->lind[q], rec->lval[q] * x);
      work += 3 * uint64_t(rec->lbeg[t + 1] - rec->lbeg[t]) + 2;
    }
    int32_t c = 0;
    for (int32_t q = 0; q < nt; ++q) {
      const int32_t r = xlist[q];
      if (!row_done[r] && double(std::fabs(xv[r])) >= kDropTol) ++c;
    }
    mapw[j] = v;
    col_done[j] = 0;
    cols.len[j] = 0;
    cols.room[j] = 0;
    cols.start[j] = 0;
    ccnt[j] = 0;
    where[j] = -1;
    ncols += 1;
    if (st == 0 && c > 0 && !cols.reserve(a, j, c, &work)) st = 1001;
    for (int32_t q = 0; q < nt; ++q) {
      const int32_t r = xlist[q];
      xmark[r] = 0;
      if (st != 0 || row_done[r] || double(std::fabs(xv[r])) < kDropTol) continue;
      if (!rows.reserve(a, r, 1, &work)) {
        st = 1001;
        continue;
      }
      const int64_t s = rows.start[r];
      const int64_t slot = s + rows.len[r];
      rows.idx[slot] = j;
      rows.val[slot] = xv[r];
      if (rows.len[r] > 0 && std::fabs(xv[r]) > std::fabs(rows.val[s])) {
        std::swap(rows.idx[s], rows.idx[slot]);
        std::swap(rows.val[s], rows.val[slot]);
      }
      rows.len[r] += 1;
      rcnt[r] = rows.len[r];
      cols.idx[cols.start[j] + cols.len[j]++] = r;
      active += 1;
    }
    ccnt[j] = cols.len[j];
    empty += ccnt[j] == 0;
    work += 4 * uint64_t(nt) + 4;
    return st;
  }

  // The work columns without a pivot that still have active entries are
  // dependent on the pivoted ones (or hold no acceptable pivot): their
  // entries leave the rows. Returns true when some column was emptied.
  bool drop_dependent() {
    bool any = false;
    for (int32_t j = 0; j < ncols; ++j)
      if (!col_done[j] && ccnt[j] > 0) {
        ccnt[j] = -1;
        cols.len[j] = 0;
        any = true;
      }
    work += uint64_t(ncols);
    if (!any) return false;
    active = 0;
    for (int32_t i = 0; i < m; ++i) {
      if (row_done[i] || rows.len[i] == 0) continue;
      const int64_t s = rows.start[i];
      int32_t q = 0;
      for (int32_t t = 0; t < rows.len[i]; ++t)
        if (ccnt[rows.idx[s + t]] >= 0) {
          rows.idx[s + q] = rows.idx[s + t];
          rows.val[s + q++] = rows.val[s + t];
        }
      work += 3 * uint64_t(rows.len[i]);
      rows.len[i] = q;
      rcnt[i] = q;
      active += q;
      if (q > 1) largest_first(i);
    }
    for (int32_t j = 0; j < ncols; ++j)
      if (ccnt[j] < 0) ccnt[j] = 0;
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
  // and patterns, the row entries, the steps' columns and their U entries.
  // `scratch` has room for ncols.
  void drop_empty_columns(int32_t *scratch) {
    int32_t k = 0;
    for (int32_t j = 0; j < ncols; ++j) scratch[j] = (col_done[j] || ccnt[j] > 0) ? k++ : -1;
    work += uint64_t(ncols);
    empty = 0;
    if (k == ncols) return;
    for (int32_t j = 0; j < ncols; ++j) {
      const int32_t n = scratch[j];
      if (n < 0 || n == j) continue;
      mapw[n] = mapw[j];
      col_done[n] = col_done[j];
      ccnt[n] = ccnt[j];
      cols.start[n] = cols.start[j];
      cols.len[n] = cols.len[j];
      cols.room[n] = cols.room[j];
    }
    for (int32_t j = k; j < ncols; ++j) {
      cols.len[j] = 0;
      cols.room[j] = 0;
      ccnt[j] = 0;
      col_done[j] = 0;
      where[j] = -1;
    }
    for (int32_t i = 0; i < m; ++i) {
      if (row_done[i]) continue;
      const int64_t s = rows.start[i];
      for (int32_t t = 0; t < rows.len[i]; ++t) rows.idx[s + t] = scratch[rows.idx[s + t]];
      work += uint64_t(rows.len[i]);
    }
    if (rec != nullptr) {
      for (int32_t t = 0; t < rec->steps; ++t) rec->col[t] = scratch[rec->col[t]];
      int64_t q = 0;
      for (int32_t t = 0; t < rec->steps; ++t) {
        const int64_t b = rec->ubeg[t], e = rec->ubeg[t + 1];
        rec->ubeg[t] = q;
        for (int64_t p = b; p < e; ++p) {
          const int32_t n = scratch[rec->uind[p]];
          if (n < 0) continue;
          rec->uind[q] = n;
          rec->uval[q++] = rec->uval[p];
        }
      }
      rec->ubeg[rec->steps] = q;
      work += uint64_t(rec->ucount);
      rec->ucount = q;
      q = 0;
      for (int64_t p = 0; p < rec->xcount; ++p) {
        const int32_t n = scratch[rec->xind[p]];
        if (n < 0) continue;
        rec->xstep[q] = rec->xstep[p];
        rec->xind[q] = n;
        rec->xval[q++] = rec->xval[p];
      }
      work += uint64_t(rec->xcount);
      rec->xcount = q;
    }
    ncols = k;
  }

  // Eliminates with pivot (i, j). 0 or 1001.
  int pivot(int32_t i, int32_t j) {
    purge_col(j);
    // Lines whose counts change leave their queues first.
    for (int32_t t = 0; t < cols.len[j]; ++t) {
      const int32_t k = cols.idx[cols.start[j] + t];
      faclink_queue_remove_list(rq, 1, &k, rcnt, clock);
    }
    faclink_queue_remove_list(cq, rows.len[i], rows.idx + rows.start[i], ccnt, clock);
    active -= rows.len[i];
    const int64_t p = find_in_row(i, j);
    const Real v = rows.val[p];
    remove_at(i, p);
    row_done[i] = 1;
    col_done[j] = 1;
    if (rstep != nullptr) rstep[i] = rank;
    int64_t si = rows.start[i];
    if (rec != nullptr) {
      // The rest of the pivot row is the U row of this step.
      const int32_t t = rec->steps;
      rec->row[t] = i;
      rec->col[t] = j;
      rec->piv[t] = v;
      rec->lbeg[t] = rec->lcount;
      rec->ubeg[t] = rec->ucount;
      for (int32_t e = 0; e < rows.len[i]; ++e)
        if (rows.val[si + e] != Real(0) && !push_u(rows.idx[si + e], rows.val[si + e] / v))
          return 1001;
    }
    // The pivot row by column, for the updates.
    for (int32_t t = 0; t < rows.len[i]; ++t) {
      const int32_t c = rows.idx[si + t];
      where[c] = t;
      dense[c] = rows.val[si + t];
      ccnt[c] -= 1;
    }
    work += 11 * uint64_t(rows.len[i]);
    int st = 0;
    // Growth of the step: a column singleton 1, a row singleton max(1, |v|,
    // 1/|v|) once an L entry lies above tol, a general step also the
    // largest new / old magnitude of an updated entry.
    const double vm = double(std::fabs(v));
    const bool row_single = rows.len[i] == 0;
    double g = row_single ? 1.0 : std::max({1.0, vm, 1.0 / vm});
    bool any_other = false;
    for (int32_t t = 0; t < cols.len[j] && st == 0; ++t) {
      const int32_t k = cols.idx[cols.start[j] + t];
      if (k == i) continue;
      const int64_t q = find_in_row(k, j);
      if (q < 0) continue;
      const Real mult = rows.val[q] / v;
      any_other = true;
      if (row_single && double(std::fabs(rows.val[q])) > tol) g = std::max({g, vm, 1.0 / vm});
      if (rec != nullptr && mult != Real(0) && !push_l(k, -mult)) {
        st = 1001;
        break;
      }
      // The first entry is the row's largest; while it is neither removed
      // nor changed, only the changed and new entries can overtake it.
      bool rescan = q == rows.start[k];
      const int32_t len_before = rows.len[k];
      remove_at(k, q);
      // Update the entries row k shares with the pivot row, then fill-in.
      const int32_t nk = rows.len[k];
      int32_t seen = 0, best = -1;
      bool tiny = false;
      double best_mag = 0.0;
      int64_t sk = rows.start[k];
      for (int32_t e = 0; e < nk; ++e) {
        const int32_t c = rows.idx[sk + e];
        if (where[c] >= 0) {
          const double before = double(std::fabs(rows.val[sk + e]));
          rows.val[sk + e] -= mult * dense[c];
          where[c] = -2 - where[c];  // seen in this row
          ++seen;
          if (e == 0) rescan = true;
          const double mag = double(std::fabs(rows.val[sk + e]));
          tiny = tiny || mag < kDropTol;
          if (mag >= kDropTol && before > 0.0) g = std::max(g, mag / before);
          if (rec != nullptr && rec->growth_limit > 0.0 && mag > rec->growth_limit) st = 9009;
          if (mag > best_mag) {
            best_mag = mag;
            best = e;
          }
        }
      }
      const int32_t fill = rows.len[i] - seen;
      if (fill > 0 && !rows.reserve(a, k, fill, &work)) st = 1001;
      sk = rows.start[k];
      si = rows.start[i];  // a rebuilt pool moves every line
      for (int32_t e = 0; e < rows.len[i]; ++e) {
        const int32_t c = rows.idx[si + e];
        if (where[c] <= -2) {
          where[c] = -2 - where[c];
          continue;
        }
        if (st != 0) continue;
        if (std::fabs(double(mult * dense[c])) < kDropTol) continue;
        const int64_t slot = sk + rows.len[k];
        rows.idx[slot] = c;
        rows.val[slot] = -mult * dense[c];
        const double mag = double(std::fabs(rows.val[slot]));
        if (rec != nullptr && rec->growth_limit > 0.0 && mag > rec->growth_limit) st = 9009;
        if (mag > best_mag) {
          best_mag = mag;
          best = rows.len[k];
        }
        rows.len[k] += 1;
        if (rec != nullptr) rec->fill += 1;
        if (!cols.reserve(a, c, 1, &work)) {
          st = 1001;
          continue;
        }
        cols.idx[cols.start[c] + cols.len[c]] = k;
        cols.len[c] += 1;
        ccnt[c] += 1;
      }
      // Updated entries that (nearly) cancelled leave the row and their
      // column's pattern.
      if (tiny && st == 0) {
        for (int32_t e = 0; e < rows.len[k];) {
          if (double(std::fabs(rows.val[sk + e])) >= kDropTol) {
            ++e;
            continue;
          }
          drop_from_col(rows.idx[sk + e], k);
          const int32_t last = rows.len[k] - 1;
          rows.idx[sk + e] = rows.idx[sk + last];
          rows.val[sk + e] = rows.val[sk + last];
          rows.len[k] = last;
        }
        rescan = true;
      }
      rcnt[k] = rows.len[k];
      active += rows.len[k] - len_before;
      if (rescan) {
        largest_first(k);
      } else if (best > 0 && best_mag > double(std::fabs(rows.val[sk]))) {
        std::swap(rows.idx[sk], rows.idx[sk + best]);
        std::swap(rows.val[sk], rows.val[sk + best]);
      }
      work += 3 * uint64_t(nk + rows.len[i]);
    }
    si = rows.start[i];
    for (int32_t t = 0; t < rows.len[i]; ++t) where[rows.idx[si + t]] = -1;
    if (st != 0) return st;
    set_growth(j, any_other ? g : 1.0);
    if (rec != nullptr) {
      rec->steps += 1;
      rec->lbeg[rec->steps] = rec->lcount;
      rec->ubeg[rec->steps] = rec->ucount;
    }
    for (int32_t t = 0; t < cols.len[j]; ++t) {
      const int32_t k = cols.idx[cols.start[j] + t];
      if (!row_done[k]) faclink_queue_insert(rq, k, rcnt[k]);
    }
    cols.len[j] = 0;
    // Only the columns of the pivot row lose entries in a step, so the
    // empty count follows from them.
    for (int32_t t = 0; t < rows.len[i]; ++t) {
      const int32_t c = rows.idx[si + t];
      faclink_queue_insert(cq, c, ccnt[c]);
      empty += ccnt[c] == 0;
    }
    rows.len[i] = 0;
    rcnt[i] = 0;
    return 0;
  }
};

}  // namespace

namespace {

// One elimination. Without an offer the work columns are fixed (cap ==
// ncols) and the loop ends once no acceptable pivot is left; with one it
// keeps the record, grows its work columns and goes on (see
// factor_b_eliminate_growing).
template <class Real>
int eliminate(ZLVENV *env, const LpData *d, int32_t cap, int32_t *ncols_io, const int32_t *map,
              int32_t *mapw, const int32_t *row_mask, const int32_t *held, double u, double tol,
              const double *w_row, const double *w_var, int32_t *row_done, int32_t *col_done,
              int32_t *steps_row, int32_t *steps_col, int32_t *rank, DetClock *clock,
              FactorBSteps<Real> *record, uint64_t tick_limit, double dense_threshold,
              const FactorBOffer *offer, int32_t *stop, int32_t wide) {
  const int32_t m = d->rows;
  const int32_t ncols = *ncols_io;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = ke_alloc(env);
  *rank = 0;
  Elim<Real> E{a, clock, m, ncols, map, held, u, tol, w_row, w_var, row_done, col_done, {}, {}};
  E.d = d;
  E.tick_limit = tick_limit;
  E.dense_threshold = dense_threshold;
  E.cap = cap;
  E.mapw = mapw;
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
  int st = 0;
  E.ccnt = ke_new<int32_t>(a, cap);
  E.rcnt = ke_new<int32_t>(a, m);
  E.where = ke_new<int32_t>(a, cap);
  E.dense = ke_new<Real>(a, cap);
  if (!E.ccnt || !E.rcnt || !E.where || !E.dense || !E.rows.init(a, m, 2 * nz + m, true) ||
      !E.cols.init(a, cap, 2 * nz + cap, false))
    st = 1001;
  if (st == 0 && growing) {
    E.rstep = ke_new<int32_t>(a, m);
    E.xv = ke_new<Real>(a, m);
    E.xmark = ke_new<int32_t>(a, m);
    E.xheap = ke_new<int32_t>(a, m);
    E.xlist = ke_new<int32_t>(a, m);
    if (!E.rstep || !E.xv || !E.xmark || !E.xheap || !E.xlist) st = 1001;
    for (int32_t i = 0; st == 0 && i < m; ++i) E.rstep[i] = -1;
  }
  if (st == 0 && record != nullptr) {
    // Pivot steps are at most min(m, work columns).
    const int64_t kmax = growing ? m : std::min<int64_t>(m, ncols);
    E.rec = record;
    record->steps = 0;
    record->lcount = record->ucount = record->fill = record->xcount = 0;
    record->row = ke_new<int32_t>(a, kmax);
    record->col = ke_new<int32_t>(a, kmax);
    record->piv = ke_new<Real>(a, kmax);
    record->lbeg = ke_new<int64_t>(a, kmax + 1);
    record->ubeg = ke_new<int64_t>(a, kmax + 1);
    if (!record->row || !record->col || !record->piv || !record->lbeg || !record->ubeg ||
        !steps_reserve(a, &record->lind, &record->lval, &record->lcap, nz + 1) ||
        !steps_reserve(a, &record->uind, &record->uval, &record->ucap, nz + 1))
      st = 1001;
  }
  if (st == 0) st = faclink_queue_create(env, cap, m, 'c', &E.cq);
  if (st == 0) st = faclink_queue_create(env, m, cap, 'r', &E.rq);
  int32_t *list = nullptr;
  if (st == 0) {
    list = ke_new<int32_t>(a, std::max(cap, m));
    if (list == nullptr) st = 1001;
  }
  if (st == 0) {
    for (int32_t j = 0; j < cap; ++j) E.where[j] = -1;
    for (int32_t j = 0; j < ncols; ++j) entries(j, [&](int32_t r, double) { E.rcnt[r] += 1; });
    int64_t p = 0;
    for (int32_t i = 0; i < m; ++i) {
      E.rows.start[i] = p;
      E.rows.room[i] = 2 * E.rcnt[i];
      p += E.rows.room[i];
    }
    E.rows.used = p;
    p = 0;
    for (int32_t j = 0; j < ncols; ++j) {
      int32_t c = 0;
      entries(j, [&](int32_t, double) { ++c; });
      E.cols.start[j] = p;
      E.cols.room[j] = 2 * c;
      p += 2 * c;
      entries(j, [&](int32_t r, double val) {
        const int64_t s = E.rows.start[r] + E.rows.len[r]++;
        E.rows.idx[s] = j;
        E.rows.val[s] = Real(val);
        E.cols.idx[E.cols.start[j] + E.cols.len[j]++] = r;
      });
      E.ccnt[j] = E.cols.len[j];
    }
    E.cols.used = p;
    E.work += 4 * uint64_t(ncols) + 5 * uint64_t(nz);
    // Singleton phases, in the order the list length gives; with a tick
    // limit the projection is tested after each.
    const int32_t order = ncols >= m ? 1 : 0;
    int32_t after_col = 0, after_row = 0;
    for (int phase = 0; phase < 2 && st == 0; ++phase) {
      if ((phase == 0) == (order == 1)) {
        st = E.column_singleton_phase(list);
        after_col = E.rank;
      } else {
        st = E.row_singleton_phase(list);
        after_row = E.rank;
      }
      if (st == 0 && E.over_ticks(entry_ticks, E.rank, m)) st = 25;
    }
    if (record != nullptr) {
      record->singleton_order = order;
      record->after_col_singletons = after_col;
      record->after_row_singletons = after_row;
      int64_t active = 0;
      for (int32_t i = 0; i < m; ++i) active += row_done[i] ? 0 : E.rcnt[i];
      record->singleton_eliminated = nz - active;
    }
    for (int32_t i = 0; i < m; ++i)
      if (!row_done[i]) {
        E.largest_first(i);
        E.active += E.rows.len[i];
      }
    faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
    faclink_queue_build(E.rq, m, E.rcnt, row_done, held, clock);
    // Pivots until no acceptable one is left; held rows are released once.
    bool released = held == nullptr;
    const uint64_t loop_ticks = E.ticks_now();
    const int32_t p0 = E.rank;
    // Hidden parameter 1137 = 1 polls the termination check once per pass.
    int32_t v1137 = 0;
    const bool poll = env != nullptr && zlvparams_get_int(env, 1137, &v1137) == 0 && v1137 == 1;
    // Marks of the last addition: pivots and work columns then.
    int32_t last_pos = p0, last_ncols = E.ncols;
    E.count_empty();
    while (st == 0 && E.rank < m) {
      if (poll) {
        st = callback_check_termination(env);
        if (st != 0) break;
      }
      if (E.over_ticks(loop_ticks, E.rank - p0, m - p0)) {
        st = 25;
        break;
      }
      // Few work columns left in play (empty ones do not count): more of
      // the held-back list comes in before the pivots run out. The empty
      // columns make room first when the limit needs it.
      if (growing && offer->feed != nullptr) {
        const double in_play = double(E.ncols - E.empty - E.rank);
        if (double(cap - E.empty - E.ncols) > 1.2 * in_play &&
            in_play < 0.2 * double(last_ncols - last_pos)) {
          const int32_t floor_count = wide ? 1000 : 100;
          int32_t limit =
              std::min(std::max(floor_count, int32_t(0.5 * in_play)), cap + E.empty - E.ncols);
          bool dropped = false;
          if (limit > cap - E.ncols) {
            E.drop_empty_columns(list);
            dropped = true;
          }
          limit = std::min(limit, cap - E.ncols);
          int32_t got = 0;
          st = offer->feed(offer->ctx, limit, list, &got);
          if (st != 0) break;
          got = std::min(got, cap - E.ncols);
          for (int32_t q = 0; q < got && st == 0; ++q) st = E.add_column(list[q]);
          if (st != 0) break;
          last_pos = E.rank;
          last_ncols = E.ncols;
          if (got > 0 || dropped) {
            faclink_queue_build(E.cq, E.ncols, E.ccnt, col_done, nullptr, clock);
            faclink_queue_build(E.rq, m, E.rcnt, row_done, E.held, clock);
          }
        }
      }
      // Dense hand-off once the active submatrix is dense enough (not with
      // a row mask, nor while rows are held).
      const int32_t left = m - E.rank;
      bool found = false;
      int32_t pi = -1, pj = -1;
      if (row_mask == nullptr && E.held == nullptr && left > 100 &&
          double(left) > 0.05 * double(m - p0) && E.ncols > E.rank &&
          double(E.active) > E.dense_threshold * double(left) * double(E.ncols - E.rank)) {
        st = E.dense_finish(env, poll);
        if (st != 0 || !growing) break;
        E.count_empty();
      } else {
        found = E.search(&pi, &pj);
      }
      if (found) {
        st = E.pivot(pi, pj);
        if (st == 0) {
          if (steps_row != nullptr) steps_row[E.rank] = pi;
          if (steps_col != nullptr) steps_col[E.rank] = pj;
          E.rank += 1;
        }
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
      if (E.held == nullptr) E.drop_dependent();
      E.drop_empty_columns(list);
      int32_t got = 0;
      const int32_t room = cap - E.ncols;
      if (room > 0) {
        int64_t nnz_now = E.basis_nnz + (record != nullptr ? record->fill : 0);
        st = offer->offer(offer->ctx, row_done, mapw, E.ncols, E.rank, nnz_now, room,
                          list, &got, stop);
        if (st != 0) break;
        got = std::min(got, room);
        for (int32_t q = 0; q < got && st == 0; ++q) st = E.add_column(list[q]);
        if (st != 0) break;
      }
      if (got > 0) {
        last_pos = E.rank;
        last_ncols = E.ncols;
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
    E.work += 17 * uint64_t(E.rank);
  }
  *rank = E.rank;
  *ncols_io = E.ncols;
  zlvsys_free(a, &list);
  faclink_queue_free(env, &E.cq);
  faclink_queue_free(env, &E.rq);
  E.rows.release(a);
  E.cols.release(a);
  zlvsys_free(a, &E.ccnt);
  zlvsys_free(a, &E.rcnt);
  zlvsys_free(a, &E.where);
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
                               FactorBSteps<Real> *record, uint64_t tick_limit,
                               double dense_threshold) {
  int32_t n = ncols;
  return eliminate<Real>(env, d, ncols, &n, map, nullptr, row_mask, held, u, tol, w_row, w_var,
                         row_done, col_done, steps_row, steps_col, rank, clock, record,
                         tick_limit, dense_threshold, nullptr, nullptr, 0);
}

template <class Real>
int factor_b_eliminate_growing(ZLVENV *env, const LpData *d, int32_t cap, int32_t *ncols,
                               int32_t *map, const int32_t *row_mask, const int32_t *held,
                               double u, double tol, const double *w_row, const double *w_var,
                               int32_t *row_done, int32_t *col_done, int32_t *rank,
                               DetClock *clock, FactorBSteps<Real> *record,
                               const FactorBOffer *offer, int32_t *stop, uint64_t tick_limit,
                               double dense_threshold, int32_t wide) {
  if (d == nullptr || ncols == nullptr || map == nullptr || record == nullptr ||
      offer == nullptr || offer->offer == nullptr || *ncols < 0 || cap < *ncols)
    return 1003;
  return eliminate<Real>(env, d, cap, ncols, map, map, row_mask, held, u, tol, w_row, w_var,
                         row_done, col_done, nullptr, nullptr, rank, clock, record, tick_limit,
                         dense_threshold, offer, stop, wide);
}

template <class Real>
void factor_b_steps_free(Allocator *a, FactorBSteps<Real> *s) {
  zlvsys_free(a, &s->row);
  zlvsys_free(a, &s->col);
  zlvsys_free(a, &s->piv);
  zlvsys_free(a, &s->lbeg);
  zlvsys_free(a, &s->ubeg);
  zlvsys_free(a, &s->lind);
  zlvsys_free(a, &s->uind);
  zlvsys_free(a, &s->lval);
  zlvsys_free(a, &s->uval);
  zlvsys_free(a, &s->xstep);
  zlvsys_free(a, &s->xind);
  zlvsys_free(a, &s->xval);
  s->lcap = s->ucap = s->xcap = 0;
  s->lcount = s->ucount = s->xcount = 0;
  s->steps = 0;
}

#define ZLV_KE_INSTANTIATE(R)                                                                 \
  template int factor_b_eliminate_columns<R>(                                                 \
      ZLVENV *, const LpData *, int32_t, const int32_t *, const int32_t *, const int32_t *,   \
      double, double, const double *, const double *, int32_t *, int32_t *, int32_t *,        \
      int32_t *, int32_t *, DetClock *, FactorBSteps<R> *, uint64_t, double);                 \
  template int factor_b_eliminate_growing<R>(                                                 \
      ZLVENV *, const LpData *, int32_t, int32_t *, int32_t *, const int32_t *,              \
      const int32_t *, double, double, const double *, const double *, int32_t *, int32_t *, \
      int32_t *, DetClock *, FactorBSteps<R> *, const FactorBOffer *, int32_t *, uint64_t,   \
      double, int32_t);                                                                       \
  template void factor_b_steps_free<R>(Allocator *, FactorBSteps<R> *);
ZLV_KE_INSTANTIATE(double)
ZLV_KE_INSTANTIATE(long double)
#undef ZLV_KE_INSTANTIATE
