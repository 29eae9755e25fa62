/*
 * Reads and edits the quadratic matrix Q of a problem, held either as a bare diagonal or as
 * columns that may have gaps between them. Entry changes first turn a diagonal Q into columns,
 * then insert a handful one by one or merge a larger batch in one pass. Column starts must stay in
 * ascending order, because the free room of a column is read as the distance from its end to the
 * next start. Entry counts, the diagonal copy, the ascending list of quadratic columns and its map
 * must follow each storage change. Values are stored scaled, so queries multiply by the column
 * scales and changes divide by them.
 */
#include "zelvo/qp/qpqrychg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

QMatrix *qmat(const ZLVLP *lp) {
  return lp != nullptr && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
}

// Null means unscaled. Otherwise the user's value of entry (r, j) is the stored one times c[r] *
// c[j].
const double *colscale(const ZLVLP *lp) {
  return ouris_is_scaled(lp) ? lp->lpdata->act_colscale : nullptr;
}

void charge(DetClock *clock, uint64_t work) {
  if (clock != nullptr) detclock_charge(clock, work);
}

int64_t col_end(const QMatrix *q, int32_t j) { return q->beg[j] + q->cnt[j]; }

// The working columns past the structural ones carry nothing: empty columns
// at the end of the storage, map -1, diagonal 0.
void clear_tail(QMatrix *q, int32_t n, int32_t upto) {
  const int32_t end = std::min(upto, q->colcap);
  // The tail starts where the last structural column ends, so the starts stay ascending.
  const int64_t at = !q->diagonal && n > 0 ? col_end(q, n - 1) : 0;
  for (int32_t j = std::max(n, 0); j < end; ++j) {
    q->qpos[j] = -1;
    q->diag[j] = 0.0;
    if (!q->diagonal) {
      q->beg[j] = at;
      q->cnt[j] = 0;
    }
  }
}

// Removes the columns that newcol(j) maps to -1 (structural columns
// 0..n-1), renumbers rows and columns through newcol and rebuilds the
// counts, the list and the map. Storage of removed columns becomes free
// space; kept columns are rewritten in place.
template <class NewCol>
void delete_columns(ZLVLP *lp, NewCol newcol, DetClock *clock) {
  // Must run while the problem still has its old column count. newcol has to number the kept
  // columns 0, 1, 2, ... in order, because values are stored at the running index kept while rows
  // are renumbered through newcol.
  QMatrix *q = qmat(lp);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, w = std::max(d->wcols, d->cols);
  uint64_t work = uint64_t(n) + 1;
  int32_t kept = 0;
  int64_t nnz = 0, off = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t t = newcol(j);
    if (t < 0) continue;
    q->diag[kept] = q->diag[j];
    if (!q->diagonal) {
      const int64_t b = q->beg[j];
      int32_t out = 0;
      for (int32_t k = 0; k < q->cnt[j]; ++k) {
        const int32_t r = q->rowind[b + k];
        const int32_t nr = r >= 0 && r < n ? newcol(r) : -1;
        if (nr < 0) continue;
        q->rowind[b + out] = nr;
        q->val[b + out] = q->val[b + k];
        // kept is the new number of this column, so a renumbered row that differs from it is
        // off-diagonal.
        if (nr != kept) ++off;
        ++out;
      }
      work += uint64_t(q->cnt[j]);
      // The column keeps its place in storage and just moves to a lower index; what was deleted
      // before or inside it stays as a gap for later insertions.
      q->beg[kept] = b;
      q->cnt[kept] = out;
      nnz += out;
    }
    ++kept;
  }
  // Rebuild the list and the map over the kept columns.
  int32_t nquad = 0;
  // Ascending order here keeps the list sorted, which the binary search in qpqrychg_list_insert
  // depends on.
  for (int32_t j = 0; j < kept; ++j) {
    const bool quad = q->diagonal ? q->diag[j] != 0.0 || std::isnan(q->diag[j]) : q->cnt[j] > 0;
    if (quad) {
      q->qpos[j] = nquad;
      q->qlist[nquad++] = j;
    } else {
      q->qpos[j] = -1;
    }
    if (!q->diagonal && q->cnt[j] == 0) q->diag[j] = 0.0;
  }
  q->nquad = nquad;
  q->nnz = q->diagonal ? nquad : nnz;
  q->offdiag = q->diagonal ? 0 : off;
  // The freed positions and the range columns behind the kept columns.
  clear_tail(q, kept, w);
  charge(clock, work);
}

int64_t growth_param(ZLVENV *env) { return zlvparams_long_or(env, 4002, -1); }

// Inserts the nonzero w at row r of column j (the position is not stored):
// at the column's end when free, else after a ripple shift up to the next gap.
int insert_one(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t j, double w, int64_t p,
               DetClock *clock) {
  QMatrix *q = qmat(lp);
  const int32_t n = lp->lpdata->cols;
  const int64_t z = q->nnz;
  // An off-diagonal entry asks for two free positions, a diagonal one for one. With capacity 10
  // and 9 entries, the former grows the storage and the latter does not.
  const int64_t need = r != j ? q->nzcap - 1 : q->nzcap;
  if (z >= need) {
    const int64_t param = growth_param(env);
    const int64_t R = qpqrychg_fewcap(z, p, param);
    // Taking at least nzcap + 1 makes the storage grow even if the reserve formula yields less
    // than the present capacity.
    const int s = qp_resize(env, lp, q->colcap, std::max({z, R, q->nzcap + 1}));
    if (s != 0) return s;
  }
  int64_t e = col_end(q, j);
  int64_t next = j + 1 < n ? q->beg[j + 1] : q->nzcap;
  if (e >= next) {
    // The shift below can push the last column one place right, so it needs a free position at the
    // very end. Compacting collects the gaps there; some exist because nnz is below the capacity
    // by now.
    if (col_end(q, n - 1) >= q->nzcap) {
      qpqrychg_compact(q->beg, q->cnt, q->rowind, q->val, n, clock);
      e = col_end(q, j);
    }
    // Finds the first column from j on with a gap behind it and moves everything between by one.
    // With starts 0, 2, 4 and counts 2, 2, 1, inserting into column 0 moves positions 2 to 4 up
    // and gives starts 0, 3, 5.
    int32_t k = j;
    for (; k < n - 1; ++k)
      if (col_end(q, k) < q->beg[k + 1]) break;
    const int64_t stop = col_end(q, k);
    if (stop > e) {
      std::memmove(q->rowind + e + 1, q->rowind + e, size_t(stop - e) * sizeof(int32_t));
      std::memmove(q->val + e + 1, q->val + e, size_t(stop - e) * sizeof(double));
    }
    for (int32_t t = j + 1; t <= k; ++t) q->beg[t] += 1;
    charge(clock, uint64_t(stop - e) + uint64_t(k - j) + 1);
  }
  q->rowind[e] = r;
  q->val[e] = w;
  q->cnt[j] += 1;
  q->nnz += 1;
  // The first entry makes the column quadratic, so it enters the list and the map.
  if (q->cnt[j] == 1) qpqrychg_list_insert(q->qlist, q->qpos, j, &q->nquad, clock);
  if (r == j)
    q->diag[j] = w;
  else
    q->offdiag += 1;
  return 0;
}

// Finds row r in column j: its position, or -1.
int64_t find_row(const QMatrix *q, int32_t j, int32_t r) {
  for (int64_t p = q->beg[j]; p < col_end(q, j); ++p)
    if (q->rowind[p] == r) return p;
  return -1;
}

// Sets a stored entry (removing it for a zero value).
void set_stored(QMatrix *q, int32_t r, int32_t j, int64_t pos, double w, DetClock *clock) {
  // Removal closes the hole and keeps the remaining rows in order. A column that loses its last
  // entry leaves the list, and a removed diagonal entry also clears the diagonal copy.
  if (w == 0.0) {
    qpqrychg_remove_entry(q->beg, q->cnt, q->rowind, q->val, j, pos, clock);
    q->nnz -= 1;
    if (r != j) q->offdiag -= 1;
    if (q->cnt[j] == 0) qpqrychg_list_remove(q->qlist, q->qpos, j, &q->nquad, clock);
    if (r == j) q->diag[j] = 0.0;
  } else {
    q->val[pos] = w;
    if (r == j) q->diag[j] = w;
  }
}

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  // A zero count still asks for one element, and a size that overflows gives null, so callers can
  // treat null as a failure.
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes));
}

}  // namespace

// ---- Queries ------------------------------------------------------------------------

int64_t qpqrychg_getnumqpnz(ZLVENV *env, ZLVLP *lp, int *status) {
  const int s = cache_sync_lp(env, lp);
  if (status != nullptr) *status = s;
  const QMatrix *q = qmat(lp);
  if (s != 0 || q == nullptr) return 0;
  // A diagonal Q has one nonzero per listed column; its list length serves as the count.
  return q->diagonal ? q->nquad : q->nnz;
}

int32_t qpqrychg_getnumquad(ZLVENV *env, ZLVLP *lp, int *status) {
  const int s = cache_sync_lp(env, lp);
  if (status != nullptr) *status = s;
  const QMatrix *q = qmat(lp);
  if (s != 0 || q == nullptr) return 0;
  return q->nquad;
}

// Writes as much as space allows but counts on to the end, so the caller learns the full size. For
// a Q in columns with space 3 and three columns of 2 entries, beg is 0, 2, 3, nzcnt is 3, surplus
// is -3 and the result is 1207.
int qpqrychg_getquad(ZLVENV *env, ZLVLP *lp, int64_t *nzcnt, int64_t *beg, int32_t *ind,
                     double *val, int64_t space, int64_t *surplus, int32_t first, int32_t last) {
  if (nzcnt != nullptr) *nzcnt = 0;
  if (surplus != nullptr) *surplus = 0;
  int s = api_check_env_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_is_problem(lp)) return 1009;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t n = lp->lpdata->cols;
  if (!api_check_range(env, "ZLVgetquad", first, last, 0, n)) return 1200;
  const QMatrix *q = qmat(lp);
  if (q == nullptr) {
    if (beg != nullptr && int64_t(last) - first < 2147483647)
      for (int32_t k = first; k <= last; ++k) beg[k - first] = 0;
    return 0;
  }
  // A negative space is read as none, so the count is never negative.
  if (space < 0) space = 0;
  const double *c = colscale(lp);
  int64_t t = 0;
  uint64_t work = 0;
  for (int32_t k = first; k <= last; ++k) {
    if (q->diagonal) {
      if (beg != nullptr) beg[k - first] = t;
      const double v = q->diag[k];
      if (v != 0.0 || std::isnan(v)) {
        if (t < space) {
          if (ind != nullptr) ind[t] = k;
          if (val != nullptr) val[t] = c != nullptr ? v * c[k] * c[k] : v;
        }
        ++t;
      }
      ++work;
      continue;
    }
    if (t >= space) {
      if (beg != nullptr) beg[k - first] = space;
      t += q->cnt[k];
      ++work;
      continue;
    }
    if (beg != nullptr) beg[k - first] = t;
    const int64_t b = q->beg[k];
    for (int32_t e = 0; e < q->cnt[k]; ++e, ++t) {
      // t still advances for entries that do not fit, as the surplus is computed from it.
      if (t >= space) continue;
      const int32_t r = q->rowind[b + e];
      if (ind != nullptr) ind[t] = r;
      if (val != nullptr) val[t] = c != nullptr ? q->val[b + e] * c[k] * c[r] : q->val[b + e];
    }
    work += uint64_t(q->cnt[k]) + 1;
  }
  detmt_charge(env, work);
  if (nzcnt != nullptr) *nzcnt = std::min(space, t);
  if (surplus != nullptr) *surplus = space - t;
  return t > space ? 1207 : 0;
}

double qpqrychg_coefrange(const ZLVLP *lp, double *minval, int32_t *minrow, int32_t *mincol,
                          double *maxval, int32_t *maxrow, int32_t *maxcol, DetClock *clock) {
  // Without any nonzero these values come back as they are: minimum 1e75, maximum 0 and indices
  // -1.
  double lo = 1e75, hi = 0.0;
  int32_t lor = -1, loc = -1, hir = -1, hic = -1;
  const QMatrix *q = qmat(lp);
  if (q != nullptr) {
    const int32_t n = lp->lpdata->cols;
    const double *c = colscale(lp);
    uint64_t work = 0;
    auto take = [&](double v, int32_t r, int32_t j) {
      // Strict comparisons keep the first of equal values in column order, and a NaN changes
      // neither end.
      if (v > hi) {
        hi = v;
        hir = r;
        hic = j;
      }
      if (v < lo) {
        lo = v;
        lor = r;
        loc = j;
      }
    };
    for (int32_t j = 0; j < n; ++j) {
      if (q->diagonal) {
        const double v = q->diag[j];
        if (v != 0.0) take(std::fabs(c != nullptr ? v * c[j] * c[j] : v), j, j);
        ++work;
        continue;
      }
      for (int64_t p = q->beg[j]; p < col_end(q, j); ++p) {
        const int32_t r = q->rowind[p];
        const double v = q->val[p];
        // Rows above the diagonal are skipped, so a symmetric pair is looked at once and reported
        // with its row not below its column.
        if (r < j || v == 0.0) continue;
        take(std::fabs(c != nullptr ? v * c[j] * c[r] : v), r, j);
      }
      work += uint64_t(q->cnt[j]) + 1;
    }
    charge(clock, work);
  }
  if (minval) *minval = lo;
  if (minrow) *minrow = lor;
  if (mincol) *mincol = loc;
  if (maxval) *maxval = hi;
  if (maxrow) *maxrow = hir;
  if (maxcol) *maxcol = hic;
  return hi;
}

// ---- Storage helpers ------------------------------------------------------------------

void qpqrychg_remove_entry(int64_t *beg, int32_t *cnt, int32_t *ind, double *val, int32_t col,
                           int64_t pos, DetClock *clock) {
  // Works on the column alone: the total count, the diagonal copy and the list are left to the
  // caller. The ranges overlap, hence memmove.
  const int64_t end = beg[col] + cnt[col];
  if (pos + 1 < end) {
    std::memmove(ind + pos, ind + pos + 1, size_t(end - pos - 1) * sizeof(int32_t));
    std::memmove(val + pos, val + pos + 1, size_t(end - pos - 1) * sizeof(double));
  }
  cnt[col] -= 1;
  charge(clock, uint64_t(end - pos) + 1);
}

void qpqrychg_list_remove(int32_t *list, int32_t *map, int32_t col, int32_t *nquad,
                          DetClock *clock) {
  const int32_t p = map[col];
  if (p < 0) return;
  // Later columns move up one place and their map entries follow. Removing 4 from the list 1, 4, 6
  // leaves 1, 6 with map[6] = 1 and map[4] = -1.
  for (int32_t k = p + 1; k < *nquad; ++k) {
    list[k - 1] = list[k];
    map[list[k - 1]] = k - 1;
  }
  map[col] = -1;
  *nquad -= 1;
  charge(clock, uint64_t(*nquad - p) + 1);
}

void qpqrychg_list_insert(int32_t *list, int32_t *map, int32_t col, int32_t *nquad,
                          DetClock *clock) {
  if (map[col] >= 0) return;
  int32_t p = *nquad;
  // Binary search for the first larger column.
  int32_t lo = 0, hi = *nquad;
  // The list must be ascending. For column 5 in 1, 4, 6 the search looks at 4, then 6, and ends at
  // position 2.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (list[mid] > col)
      hi = mid;
    else
      lo = mid + 1;
  }
  p = lo;
  for (int32_t k = *nquad; k > p; --k) {
    list[k] = list[k - 1];
    map[list[k]] = k;
  }
  list[p] = col;
  map[col] = p;
  *nquad += 1;
  charge(clock, uint64_t(*nquad - p) + 1);
}

// Relies on storage following column order: the target is then not behind the source, and no
// unread entry is overwritten. An empty column gets the start of the one after it.
void qpqrychg_compact(int64_t *beg, int32_t *cnt, int32_t *ind, double *val, int32_t n,
                      DetClock *clock) {
  int64_t at = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = beg[j];
    if (b != at && cnt[j] > 0) {
      std::memmove(ind + at, ind + b, size_t(cnt[j]) * sizeof(int32_t));
      std::memmove(val + at, val + b, size_t(cnt[j]) * sizeof(double));
    }
    beg[j] = at;
    at += cnt[j];
    work += uint64_t(cnt[j]) + 1;
  }
  charge(clock, work);
}

// Sizes the storage for z stored and p pending entries. With z = 100, p = 3 and a negative reserve
// this is 1.2 * (106 + 200), cut to 367; with reserve 50 it is 156. Sums stop at INT64_MAX instead
// of wrapping.
int64_t qpqrychg_fewcap(int64_t z, int64_t p, int64_t reserve) {
  auto add = [](int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; };
  const int64_t base = add(z, p > INT64_MAX / 2 ? INT64_MAX : 2 * p);
  return reserve < 0 ? qpqrychg_growcap(add(base, 200)) : add(base, reserve);
}

int64_t qpqrychg_growcap(int64_t size) {
  // The bound is 2^63 as a double, tested before the cast because a larger value has no int64
  // result. The fraction is cut off, so sizes up to 4 do not grow.
  const double v = 1.2 * double(size);
  if (v >= 9223372036854775808.0) return INT64_MAX;
  return int64_t(v);
}

// The four arrays are obtained before Q is touched, so a 1001 leaves it diagonal. A null Q or one
// already in columns returns 0 at once.
int qpqrychg_to_columns(ZLVENV *env, ZLVLP *lp) {
  QMatrix *q = qmat(lp);
  if (q == nullptr || !q->diagonal) return 0;
  Allocator *a = env->allocator;
  const int32_t n = lp->lpdata->cols, colcap = q->colcap;
  const int64_t cap = int64_t(colcap) + 2;
  int64_t *beg = alloc_n<int64_t>(a, colcap);
  int32_t *cnt = alloc_n<int32_t>(a, colcap);
  int32_t *ind = alloc_n<int32_t>(a, cap);
  double *val = alloc_n<double>(a, cap);
  if (beg == nullptr || cnt == nullptr || ind == nullptr || val == nullptr) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  int64_t next = 0;  // one more than the last quadratic column so far
  const int32_t w = std::min(std::max(lp->lpdata->wcols, n), colcap);
  for (int32_t b = 0; b < w; ++b) {
    if (b < n && q->qpos[b] >= 0) {
      // Each entry sits at the position of its own column, which leaves gaps for cheap insertions.
      // Quadratic columns 0 and 3 give starts 0, 1, 1, 3, with positions 1 and 2 free.
      beg[b] = b;
      cnt[b] = 1;
      ind[b] = b;
      val[b] = q->diag[b];
      next = b + 1;
    } else {
      beg[b] = next;
      cnt[b] = 0;
    }
  }
  q->beg = beg;
  q->cnt = cnt;
  q->rowind = ind;
  q->val = val;
  q->nzcap = cap;
  q->diagonal = 0;
  q->offdiag = 0;
  q->nnz = q->nquad;
  detmt_charge(env, uint64_t(w) + 1);
  return 0;
}

// ---- Column changes --------------------------------------------------------------------

void qpqrychg_addcols(ZLVLP *lp, int32_t newcount, DetClock *clock) {
  QMatrix *q = qmat(lp);
  if (q == nullptr) return;
  // This has to run before the problem's column count is raised: the new columns are those from
  // the old count up to newcount, and they start where the last old one ends.
  const int32_t n = lp->lpdata->cols;
  const int64_t at = !q->diagonal && n > 0 ? col_end(q, n - 1) : 0;
  const int32_t end = std::min(newcount, q->colcap);
  for (int32_t j = n; j < end; ++j) {
    q->diag[j] = 0.0;
    q->qpos[j] = -1;
    if (!q->diagonal) {
      q->beg[j] = at;
      q->cnt[j] = 0;
    }
  }
  charge(clock, uint64_t(std::max(end - n, 0)) + 1);
}

void qpqrychg_delcols(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock) {
  if (qmat(lp) == nullptr || last < first) return;
  const int32_t m = last - first + 1;
  // Columns behind the range move down by its width: deleting 2 to 3 turns column 5, and row 5 in
  // each column, into 3.
  delete_columns(lp, [&](int32_t j) { return j < first ? j : j <= last ? -1 : j - m; }, clock);
}

void qpqrychg_delset(ZLVLP *lp, const int32_t *marks, const int32_t *newindex, DetClock *clock) {
  if (qmat(lp) == nullptr) return;
  delete_columns(lp, [&](int32_t j) { return marks[j] == -1 ? -1 : newindex[j]; }, clock);
}

// Returns 1 when something was dropped, 0 when nothing was, and a negated error code, so an error
// is not mistaken for a drop. Values equal to x and NaN stay.
int qpqrychg_drop_small(ZLVENV *env, ZLVLP *lp, double x, DetClock *clock) {
  QMatrix *q = qmat(lp);
  if (q == nullptr || !(x > 0)) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = std::min(d->cols, q->colcap);
  uint64_t work = uint64_t(n) + 1;
  bool dropped = false;
  if (!q->diagonal) {
    for (int32_t j = 0; j < n; ++j) {
      const int64_t b = q->beg[j];
      int32_t out = 0;
      for (int32_t k = 0; k < q->cnt[j]; ++k) {
        if (std::fabs(q->val[b + k]) < x) {
          dropped = true;
          continue;
        }
        q->rowind[b + out] = q->rowind[b + k];
        q->val[b + out++] = q->val[b + k];
      }
      work += uint64_t(q->cnt[j]);
      q->cnt[j] = out;
    }
  }
  // The diagonal array follows: a small diagonal value is a removed entry.
  for (int32_t j = 0; j < n; ++j)
    if (q->diag[j] != 0.0 && std::fabs(q->diag[j]) < x) {
      q->diag[j] = 0.0;
      dropped = true;
    }
  charge(clock, work);
  if (!dropped) return 0;
  // Counts, list, map and the diagonal flag are recomputed whenever an entry
  // went: an off-diagonal entry changes the counts without emptying a column.
  const int s = qpfactor_recount(env, q, n, std::max(d->wcols, n), q->colcap);
  return s != 0 ? -s : 1;
}

// ---- Pending entries -------------------------------------------------------------------

int qpqrychg_addnz(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *I, const int32_t *J,
                   const double *V) {
  freezer_invalidate(env, lp, 28);
  if (qmat(lp) == nullptr || count <= 0) return 0;
  int s = qpqrychg_to_columns(env, lp);
  if (s != 0) return s;
  QMatrix *q = qmat(lp);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const double *c = colscale(lp);
  DetClock *clock = detmt_env_clock(env);
  Allocator *a = env->allocator;
  auto scaled = [&](int32_t r, int32_t j, double v) {
    // The inverse of the unscaling in qpqrychg_getquad: 12 with both scales 2 is stored as 3. A
    // negative zero becomes plain zero.
    double w = c != nullptr ? v / (c[r] * c[j]) : v;
    return w == 0.0 ? 0.0 : w;
  };
  auto valid = [&](int64_t k) { return I[k] >= 0 && I[k] < n && J[k] >= 0 && J[k] < n; };

  // Few entries are cheaper to place one at a time, even with the search for repeats below; a
  // larger batch would repeat the shifting of columns for each entry.
  if (count <= 5) {
    for (int64_t k = 0; k < count && s == 0; ++k) {
      if (!valid(k)) continue;
      bool later = false;
      for (int64_t t = k + 1; t < count && !later; ++t) later = I[t] == I[k] && J[t] == J[k];
      if (later) continue;  // the last value for a position wins
      const int32_t r = I[k], j = J[k];
      const double w = scaled(r, j, V[k]);
      const int64_t pos = find_row(q, j, r);
      if (pos >= 0)
        set_stored(q, r, j, pos, w, clock);
      else if (w != 0.0)
        s = insert_one(env, lp, r, j, w, count, clock);
      // The insertion may have resized the storage, so the matrix is fetched again before its
      // arrays are used.
      q = qmat(lp);
      // A new entry went to the column's end.
      if (s == 0 && pos < 0 && q->cnt[j] > 1)
        sort_int_dbl_asc(q->cnt[j], q->rowind + q->beg[j], q->val + q->beg[j], clock);
    }
    // Insertions and compaction can move the end of the last structural column, and the working
    // columns behind it have to start there.
    clear_tail(q, n, std::max(d->wcols, n));
    return s;
  }

  // Bulk: bucket by column keeping pending order, merge repeats (last wins).
  int64_t *head = alloc_n<int64_t>(a, int64_t(n) + 1);
  int32_t *rows = alloc_n<int32_t>(a, count);
  double *vals = alloc_n<double>(a, count);
  int64_t *mark = alloc_n<int64_t>(a, n);
  int64_t *extra = alloc_n<int64_t>(a, n);
  auto release = [&](int status) {
    zlvsys_free(a, &head);
    zlvsys_free(a, &rows);
    zlvsys_free(a, &vals);
    zlvsys_free(a, &mark);
    zlvsys_free(a, &extra);
    return status;
  };
  if (!head || !rows || !vals || !mark || !extra) return release(1001);
  std::fill(head, head + n + 1, 0);
  for (int64_t k = 0; k < count; ++k)
    if (valid(k)) head[J[k] + 1] += 1;
  // Running sums turn the counts into bucket starts: pending columns 2, 0, 2 with n = 3 give 0, 1,
  // 1, 3.
  for (int32_t j = 0; j < n; ++j) head[j + 1] += head[j];
  {
    int64_t *fill = extra;  // reused as the next free slot per column
    for (int32_t j = 0; j < n; ++j) fill[j] = head[j];
    for (int64_t k = 0; k < count; ++k) {
      if (!valid(k)) continue;
      const int64_t at = fill[J[k]]++;
      rows[at] = I[k];
      vals[at] = V[k];
    }
  }
  // mark tells where a row of the current column is: -1 nowhere, -2 - p at stored position p, and
  // 0 or more at that slot of the merged pending entries. The offset of 2 keeps position 0 apart
  // from -1.
  std::fill(mark, mark + n, -1);
  int64_t total = 0;
  uint64_t work = uint64_t(count) + uint64_t(n);
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = head[j], e = head[j + 1];
    extra[j] = 0;
    if (b == e) continue;
    // Stored rows first: a pending value for a stored position replaces it.
    for (int64_t p = q->beg[j]; p < col_end(q, j); ++p) mark[q->rowind[p]] = -2 - p;
    // out does not run ahead of k, so merging within the bucket does not overwrite a pending entry
    // before it is read. Later repeats overwrite earlier values, in the matrix or in the merged
    // slot.
    int64_t out = b;
    for (int64_t k = b; k < e; ++k) {
      const int32_t r = rows[k];
      const double w = scaled(r, j, vals[k]);
      if (mark[r] <= -2) {
        const int64_t pos = -2 - mark[r];
        q->val[pos] = w;
      } else if (mark[r] >= 0) {
        vals[mark[r]] = w;
      } else {
        mark[r] = out;
        rows[out] = r;
        vals[out++] = w;
      }
    }
    // Just the rows touched are reset, so the next column finds a clean array without a full
    // refill.
    for (int64_t p = q->beg[j]; p < col_end(q, j); ++p) mark[q->rowind[p]] = -1;
    // The merged entries, in [b, out), all count for the room a column
    // needs; those with a zero value create nothing when appended.
    for (int64_t k = b; k < out; ++k) mark[rows[k]] = -1;
    head[j] = b;
    extra[j] = out - b;
    total += out - b;
    work += uint64_t(e - b) + uint64_t(q->cnt[j]);
  }
  // Stored entries set to zero leave their columns.
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = q->beg[j];
    int32_t out = 0;
    // Runs over every column before room is measured, so freed positions count as room. The totals
    // are stale until the recount near the end.
    for (int32_t k = 0; k < q->cnt[j]; ++k)
      if (q->val[b + k] != 0.0) {
        q->rowind[b + out] = q->rowind[b + k];
        q->val[b + out++] = q->val[b + k];
      }
    q->cnt[j] = out;
  }
  // Room: repack once when any column lacks it.
  bool short_room = false;
  for (int32_t j = 0; j < n && !short_room; ++j) {
    const int64_t next = j + 1 < n ? q->beg[j + 1] : q->nzcap;
    // The last column is measured against the capacity, the others against the next start.
    short_room = next - col_end(q, j) < extra[j];
  }
  if (short_room) {
    int64_t z = 0;
    for (int32_t j = 0; j < n; ++j) z += q->cnt[j];
    if (total > INT64_MAX - z) return release(1001);
    const int64_t g = z + total;
    if (q->nzcap < g) {
      const int64_t param = growth_param(env);
      // With 1000 stored and 300 new entries and no reserve set, the storage grows to 1.2 * 1500 =
      // 1800.
      const int64_t R = param < 0 ? qpqrychg_growcap(g > INT64_MAX - 200 ? INT64_MAX : g + 200)
                                  : (g > INT64_MAX - param ? INT64_MAX : g + param);
      s = qp_resize(env, lp, q->colcap, std::max(g, R));
      if (s != 0) return release(s);
      q = qmat(lp);
    }
    qpqrychg_compact(q->beg, q->cnt, q->rowind, q->val, n, clock);
    int64_t want = 0;
    for (int32_t j = 0; j < n; ++j) {
      // mark has done its work as a row map and now holds the new starts. Counts 2, 1 with 1, 0
      // new entries give starts 0, 3.
      mark[j] = want;  // the new start of column j
      want += q->cnt[j] + extra[j];
    }
    // After compaction no column moves left, so going from the last to the first clears the space
    // each one moves into.
    for (int32_t j = n - 1; j >= 0; --j) {
      const int64_t b = q->beg[j], nb = mark[j];
      if (nb != b && q->cnt[j] > 0) {
        std::memmove(q->rowind + nb, q->rowind + b, size_t(q->cnt[j]) * sizeof(int32_t));
        std::memmove(q->val + nb, q->val + b, size_t(q->cnt[j]) * sizeof(double));
      }
      q->beg[j] = nb;
    }
    work += uint64_t(want);
  }
  for (int32_t j = 0; j < n; ++j) {
    // New entries go behind the stored ones, in room secured above, so the rows can be out of
    // order until the sort at the end.
    const int64_t b = col_end(q, j);
    int64_t e = b;
    for (int64_t k = head[j]; k < head[j] + extra[j]; ++k) {
      if (vals[k] == 0.0) continue;
      q->rowind[e] = rows[k];
      q->val[e++] = vals[k];
    }
    q->cnt[j] += int32_t(e - b);
  }
  detmt_charge(env, work);
  // Diagonal entries removed above leave a zero diagonal value.
  for (int32_t j = 0; j < n; ++j)
    if (find_row(q, j, j) < 0) q->diag[j] = 0.0;
  s = qpfactor_recount(env, q, n, std::max(d->wcols, n), q->colcap);
  if (s != 0) return release(s);
  // The recount can bring Q back to diagonal form, which has no columns to sort. Columns that
  // merely had values replaced or removed are still in order and are left alone.
  if (!q->diagonal)
    for (int32_t j = 0; j < n; ++j)
      if (extra[j] > 0 && q->cnt[j] > 1) sort_int_dbl_asc(q->cnt[j], q->rowind + q->beg[j], q->val + q->beg[j], clock);
  return release(0);
}
