// Dense-column search of the barrier model and the work estimate behind it.
#include "zelvo/barrier/bardense.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero) {
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  const size_t b = bytes == 0 ? 1 : size_t(bytes);
  return static_cast<T *>(zero ? zlvsys_calloc(a, 1, b) : zlvsys_malloc(a, b));
}

// Row scan of the fill profile. The accessors give, per row, its live flag
// and its entries (column numbers); per column, the column that stands for
// it in the scan (-1: skip), its pattern length and its pattern (rows).
// With dedupe a standing column is listed at most once per row.
template <class RowLive, class RowCols, class Rep, class Len, class Pattern>
int scan_profile(ZLVENV *env, double *profile, int32_t m, int32_t n, int32_t t1, int64_t cap,
                 int64_t maxrow, bool dedupe, RowLive row_live, RowCols row_cols, Rep rep,
                 Len len, Pattern pattern) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  for (int32_t l = 0; l <= m; ++l) profile[l] = 0.0;
  int32_t *mark = alloc_n<int32_t>(a, m, false);
  int32_t *list = alloc_n<int32_t>(a, maxrow, false);
  double *keys = alloc_n<double>(a, maxrow, false);
  int32_t *seen = dedupe ? alloc_n<int32_t>(a, n, false) : nullptr;
  auto release = [&]() {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &list);
    zlvsys_free(a, &keys);
    zlvsys_free(a, &seen);
  };
  if (mark == nullptr || list == nullptr || keys == nullptr || (dedupe && seen == nullptr)) {
    release();
    return 1001;
  }
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  if (dedupe)
    for (int32_t j = 0; j < n; ++j) seen[j] = -1;
  detclock_charge(clk, uint64_t(m) + (dedupe ? uint64_t(n) : 0));
  for (int32_t i = 0; i < m; ++i) {
    uint64_t work = 1;
    if (row_live(i)) {
      // Short columns first in row order, then the long ones by length.
      const int32_t *cols = nullptr;
      int64_t count = 0;
      row_cols(i, &cols, &count);
      int64_t nshort = 0, nlong = 0;
      for (int64_t p = 0; p < count; ++p) {
        const int32_t j = rep(cols[p]);
        if (j < 0) continue;
        if (dedupe) {
          if (seen[j] == i) continue;
          seen[j] = i;
        }
        const int64_t l = len(j);
        if (l <= 0) continue;
        if (l < t1) list[nshort++] = j;
      }
      for (int64_t p = 0; p < count; ++p) {
        const int32_t j = rep(cols[p]);
        if (j < 0) continue;
        if (dedupe) {
          if (seen[j] == -2 - i) continue;
          seen[j] = -2 - i;
        }
        const int64_t l = len(j);
        if (l >= t1 && l > 0) {
          list[nshort + nlong] = j;
          keys[nlong++] = double(l);
        }
      }
      work += uint64_t(2 * count);
      if (nlong > 1) sort_dbl_int_asc(nlong, keys, list + nshort, clk);
      mark[i] = i;
      int64_t reached = 1;
      const int64_t later = int64_t(m) - i;
      for (int64_t q = 0; q < nshort + nlong; ++q) {
        const int32_t j = list[q];
        const int64_t l = len(j);
        const int64_t b = l >= t1 ? std::min<int64_t>(l, m) : 0;
        if (b > cap) {
          profile[b] += double(std::min(l, later));
        } else if (reached < later) {
          const int32_t *rows = nullptr;
          int64_t cnt = 0;
          pattern(j, &rows, &cnt);
          for (int64_t p = 0; p < cnt; ++p) {
            const int32_t r = rows[p];
            if (r > i && r < m && mark[r] != i && row_live(r)) {
              mark[r] = i;
              ++reached;
              profile[b] += 1.0;
            }
          }
          work += uint64_t(cnt);
        }
      }
    }
    detclock_charge(clk, work);
    const int st = callback_check_termination(env);
    if (st != 0) {
      release();
      return st;
    }
  }
  release();
  return 0;
}

// Length histogram (m+1 entries) of the given lengths; a length above m
// (not met in consistent data) counts as m.
template <class Len>
int32_t *histogram(ZLVENV *env, int32_t m, int32_t n, Len len) {
  int32_t *h = alloc_n<int32_t>(barinit_alloc(env), int64_t(m) + 1, true);
  if (h == nullptr) return nullptr;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t l = len(j);
    if (l >= 0) ++h[std::min<int64_t>(l, m)];
  }
  detclock_charge(barinit_clock(env), uint64_t(n) + uint64_t(m));
  return h;
}

int64_t profile_cap(int32_t m, int32_t n) {
  const int64_t c = int64_t(std::sqrt(100.0 * double(std::min(m, n)))) + 100;
  return std::min<int64_t>(c, 2147483647);
}

int dense_mode(ZLVENV *env) {
  const int mode = zlvparams_int_or(env, 3015, 0);
  return mode == 0 ? 1 : mode;
}


void print_looking(ZLVENV *env, int32_t m, int32_t t) {
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) >= 2 && t <= m)
    message_printf(env, env_results_channel(env),
                   "Looking for dense columns with more than %lld nonzeros.\n",
                   (long long)t - 1);
}

void print_found(ZLVENV *env, int64_t k) {
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) >= 1)
    message_printf(env, env_results_channel(env), "\n***NOTE: Found %lld dense columns.\n\n",
                   (long long)k);
}

// Equality rows the columns of length below t cannot cover: the size of
// a largest matching of the equality rows to those columns falls short of
// the row count by that many (inequality rows are covered by their
// slacks). An equality row with no such entry is the plain case; rows
// that share too few sparse columns between them are the others. Either
// way the sparse block of the factor is singular there: trailing extra
// rows then meet only penalty or rounding-noise pivots and the bordered
// solve loses the dense columns' equations, so such a record lets the
// ordering place its extra rows among the others. Returns the count, or
// -1 when the work arrays cannot be allocated.
int32_t rows_left_without_sparse_part(ZLVENV *env, const BarrierProblem *bp, int32_t t) {
  const int32_t m = bp->rows, n = bp->ncols;
  Allocator *a = barinit_alloc(env);
  int32_t *rowmate = alloc_n<int32_t>(a, int64_t(m) + 1, false);
  int32_t *stamp = alloc_n<int32_t>(a, int64_t(m) + 1, false);
  int32_t *stack = alloc_n<int32_t>(a, int64_t(n) + 1, false);
  int64_t *next = alloc_n<int64_t>(a, int64_t(n) + 1, false);
  int32_t *via = alloc_n<int32_t>(a, int64_t(n) + 1, false);
  char *used = alloc_n<char>(a, int64_t(n) + 1, true);
  char *reached = alloc_n<char>(a, int64_t(m) + 1, true);
  auto release = [&] {
    zlvsys_free(a, &rowmate);
    zlvsys_free(a, &stamp);
    zlvsys_free(a, &stack);
    zlvsys_free(a, &next);
    zlvsys_free(a, &via);
    zlvsys_free(a, &used);
    zlvsys_free(a, &reached);
  };
  if (rowmate == nullptr || stamp == nullptr || stack == nullptr || next == nullptr ||
      via == nullptr || used == nullptr || reached == nullptr) {
    release();
    return -1;
  }
  for (int32_t i = 0; i < m; ++i) {
    rowmate[i] = -1;
    stamp[i] = -1;
  }
  int64_t work = int64_t(m) + n;
  int32_t matched = 0;
  // Cheap pass first: each sparse column takes a free equality row of its
  // own. reached marks the rows with a sparse entry (1) and with an entry
  // in a dense column (2); rows without any entry are no dense columns'
  // doing and are left out.
  for (int32_t j = 0; j < n; ++j) {
    work += bp->colend[j] - bp->colbeg[j];
    if (bp->colcnt[j] >= t) {
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) reached[bp->rowind[p]] |= 2;
      continue;
    }
    bool took = false;
    for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
      const int32_t i = bp->rowind[p];
      reached[i] |= 1;
      if (!took && bp->sense[i] == 'E' && rowmate[i] < 0) {
        rowmate[i] = j;
        ++matched;
        took = true;
      }
    }
  }
  int32_t need = 0, empty = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (bp->sense[i] != 'E' || reached[i] == 0) continue;
    ++need;
    empty += reached[i] == 2;
  }
  // The searches are bounded: past a work budget of 32 sweeps over the
  // matrix only the rows without a sparse entry are counted.
  const int64_t budget = work + 32 * (bp->nnz + int64_t(m) + n);
  bool over = false;
  // Then augmenting paths from the columns left unmatched, depth first;
  // each row is entered once per search, and never again once a search
  // through it failed. via[k] is the row by which the column at depth k
  // was reached (the row it holds until the flip).
  for (int32_t i = 0; i < m; ++i)
    if (rowmate[i] >= 0) used[rowmate[i]] = 1;
  // Rows without a sparse entry can never be matched: once the others
  // are, the shortfall is known.
  for (int32_t j0 = 0; j0 < n && matched < need - empty && !over; ++j0) {
    if (bp->colcnt[j0] >= t || used[j0]) continue;
    if (work > budget) {
      over = true;
      break;
    }
    int32_t top = 0;
    stack[top++] = j0;
    next[j0] = bp->colbeg[j0];
    int32_t freerow = -1;
    while (top > 0 && freerow < 0) {
      const int32_t j = stack[top - 1];
      bool pushed = false;
      while (next[j] < bp->colend[j]) {
        const int32_t i = bp->rowind[next[j]++];
        ++work;
        if (bp->sense[i] != 'E') continue;
        if (stamp[i] >= 0 && (stamp[i] == j0 || used[stamp[i]] == 2)) continue;
        stamp[i] = j0;
        if (rowmate[i] < 0) {
          freerow = i;
          break;
        }
        const int32_t c = rowmate[i];
        next[c] = bp->colbeg[c];
        via[top] = i;
        stack[top++] = c;
        pushed = true;
        break;
      }
      if (!pushed && freerow < 0) --top;
    }
    if (freerow < 0) {
      // The rows this search reached are matched, and so are the columns
      // they lead to; no later path through them can end at a free row.
      used[j0] = 2;
      continue;
    }
    for (int32_t k = top - 1, row = freerow; k >= 0; --k) {
      rowmate[row] = stack[k];
      row = via[k];
    }
    used[j0] = 1;
    ++matched;
  }
  release();
  detclock_charge(barinit_clock(env), uint64_t(work));
  return over ? empty : need - matched;
}

// Dense row pattern of a mode-2 record, rows in their own order.
int identity_pattern(ZLVENV *env, BarrierModel *model) {
  DenseColumns *dc = model->dense;
  if (dc->mode != 2) return 0;
  const int64_t g = int64_t(model->problem->rows) + dc->nextra;
  int32_t *perm = alloc_n<int32_t>(barinit_alloc(env), g, false);
  if (perm == nullptr) {
    barinit_densecols_free(env, &model->dense);
    return 1001;
  }
  for (int64_t k = 0; k < g; ++k) perm[k] = int32_t(k);
  barsymbo_dense_pattern(env, model->problem, dc, perm);
  zlvsys_free(barinit_alloc(env), &perm);
  return 0;
}

}  // namespace

int32_t bardense_quick_threshold(int32_t m, const int32_t *hist, DetClock *clock) {
  int64_t maxlen = 0, nnz = 0;
  for (int32_t l = 0; l <= m; ++l) {
    if (hist[l] == 0) continue;
    maxlen = l;
    nnz += int64_t(l) * hist[l];
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(m) + 1);
  const int64_t d = std::max<int32_t>(m, 1);
  const int64_t t = maxlen / 5 < nnz / d ? maxlen + 1 : 5 * nnz / d;
  return int32_t(std::min<int64_t>(t, 2147483647));
}

void bardense_threshold(int32_t m, const int32_t *hist, const double *profile, int32_t *threshold,
                        double *best, int flag, DetClock *clock) {
  double g = 0.999, f = 0.01;
  int64_t e = 5000;
  if (flag <= 0) {
    g = 0.8;
    e = 500;
  } else if (flag >= 2) {
    f = 0.02;
  }
  const int64_t t = std::max<int64_t>(
      1, std::min<int64_t>(int64_t(0.5 * m), std::max<int64_t>(10, std::min(e, int64_t(f * m)))));
  double b = 1e75, p = 0.0;
  int64_t c = 2100000000, total = 0;
  for (int32_t l = 0; l <= m; ++l) {
    total += hist[l];
    p += profile[l];
  }
  int64_t v = total;
  for (int32_t l = m; l >= 0; --l) {
    if (hist[l] == 0) continue;
    const double k = double(total - v);
    const double w = 1000.0 + p + 0.025 * double(m) * k + k * (k - 1.0);
    if (g * b > w && k < double(t)) {
      b = w;
      c = l;
    }
    v -= hist[l];
    p -= profile[l];
  }
  if (clock != nullptr) detclock_charge(clock, 2 * (uint64_t(m) + 1));
  *threshold = int32_t(c + 1);
  *best = b;
}

int bardense_fill_by_length(ZLVENV *env, const int32_t *hist, double *profile, int32_t n,
                            const int32_t *collen, const int64_t *colbeg, const int64_t *colend,
                            const int32_t *rowind, int32_t m, const int32_t *rowlen,
                            const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowcol) {
  const int32_t t1 = bardense_quick_threshold(m, hist, barinit_clock(env));
  const bool given = collen != nullptr;
  auto rlen = [&](int32_t i) -> int64_t { return given ? rowlen[i] : rowbeg[i + 1] - rowbeg[i]; };
  auto rend = [&](int32_t i) -> int64_t { return given ? rowend[i] : rowbeg[i + 1]; };
  int64_t maxrow = 0;
  for (int32_t i = 0; i < m; ++i) maxrow = std::max(maxrow, rend(i) - rowbeg[i]);
  return scan_profile(
      env, profile, m, n, t1, profile_cap(m, n), maxrow, false,
      [&](int32_t i) { return rlen(i) > 0; },
      [&](int32_t i, const int32_t **cols, int64_t *count) {
        *cols = rowcol + rowbeg[i];
        *count = rend(i) - rowbeg[i];
      },
      [](int32_t j) { return j; },
      [&](int32_t j) -> int64_t { return given ? collen[j] : colend[j] - colbeg[j]; },
      [&](int32_t j, const int32_t **rows, int64_t *count) {
        *rows = rowind + colbeg[j];
        *count = colend[j] - colbeg[j];
      });
}

int bardense_find(ZLVENV *env, BarrierModel *model) {
  BarrierProblem *bp = model->problem;
  const int32_t m = bp->rows, n = bp->ncols;
  DetClock *clk = barinit_clock(env);
  Allocator *a = barinit_alloc(env);
  barinit_densecols_free(env, &model->dense);
  int32_t t = zlvparams_int_or(env, ZLV_PARAM_BARCOLNZ, 0);
  if (t <= 0) {
    if (m < 100) return 0;
    if (bp->rowcopy == nullptr || bp->rowcopy->rowbeg == nullptr) return 1003;
    int32_t *hist = histogram(env, m, n, [&](int32_t j) { return bp->colcnt[j]; });
    if (hist == nullptr) return 1001;
    const int32_t t1 = bardense_quick_threshold(m, hist, clk);
    if (t1 > m) {
      t = m + 1;
    } else {
      double *profile = alloc_n<double>(a, int64_t(m) + 1, false);
      int st = profile == nullptr ? 1001 : 0;
      if (st == 0)
        st = bardense_fill_by_length(env, hist, profile, n, nullptr, bp->colbeg, bp->colend,
                                     bp->rowind, m, nullptr, bp->rowcopy->rowbeg, nullptr,
                                     bp->rowcopy->rowcol);
      if (st == 0) {
        const int flag = bp->qobj == nullptr && zlvparams_int_or(env, ZLV_PARAM_BARALG, 0) != 3 &&
                                 zlvparams_int_or(env, 3034, 0) != -1
                             ? 1
                             : 0;
        double best = 0.0;
        bardense_threshold(m, hist, profile, &t, &best, flag, clk);
      }
      zlvsys_free(a, &profile);
      if (st != 0) {
        zlvsys_free(a, &hist);
        return st;
      }
    }
    zlvsys_free(a, &hist);
  }
  print_looking(env, m, t);
  int64_t k = 0, sum = 0;
  for (int32_t j = 0; j < n; ++j)
    if (bp->colcnt[j] >= t) {
      ++k;
      sum += bp->colcnt[j];
    }
  detclock_charge(clk, uint64_t(n));
  if (k == 0) return 0;
  print_found(env, k);
  int mode = dense_mode(env);
  // Trailing extra rows over a singular sparse block lose the dense
  // columns' equations: tuff with columns of ten entries dense ends with
  // status 6 at 28% off its optimum under the second homogeneous method,
  // presolved or not, when its record keeps them last.
  if (mode == 1) {
    const int32_t r = rows_left_without_sparse_part(env, bp, t);
    if (r < 0) return 1001;
    if (r > 0) mode = 2;
  }
  const bool upd = mode == 3;
  int st = upd ? barinit_densecols_new(env, model, 3, 0, int32_t(k), 0)
               : barinit_densecols_new(env, model, mode, int32_t(k), 0, sum);
  if (st != 0) return st;
  DenseColumns *dc = model->dense;
  int32_t q = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (bp->colcnt[j] < t) continue;
    dc->colmark[j] = upd ? 2 : 1;
    (upd ? dc->updcols : dc->extracols)[q++] = j;
  }
  detclock_charge(clk, uint64_t(n));
  return upd ? 0 : identity_pattern(env, model);
}

int bardense_find_cone(ZLVENV *env, BarrierModel *model) {
  BarrierProblem *bp = model->problem;
  if (bp->conemode != 2) return bardense_find(env, model);
  if (bp->colmap == nullptr || bp->conebeg == nullptr || bp->conemembers == nullptr ||
      bp->conepattern == nullptr || bp->conepatcnt == nullptr)
    return 1004;
  const int32_t m = bp->rows, n = bp->ncols;
  DetClock *clk = barinit_clock(env);
  Allocator *a = barinit_alloc(env);
  barinit_densecols_free(env, &model->dense);
  // Pattern of every column: its own rows, the merged cone pattern for the
  // first member of a cone.
  int64_t *plen = alloc_n<int64_t>(a, n, false);
  const int32_t **prow = alloc_n<const int32_t *>(a, n, false);
  if (plen == nullptr || prow == nullptr) {
    zlvsys_free(a, &plen);
    zlvsys_free(a, &prow);
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) {
    plen[j] = bp->colcnt[j];
    prow[j] = bp->rowind + bp->colbeg[j];
  }
  for (int32_t c = 0; c < bp->ncones; ++c) {
    if (bp->conebeg[c] >= bp->conebeg[c + 1]) continue;
    const int32_t first = bp->conemembers[bp->conebeg[c]];
    plen[first] = bp->conepatcnt[c];
    prow[first] = bp->conepattern[c];
  }
  detclock_charge(clk, 2 * uint64_t(n) + uint64_t(bp->ncones));
  auto release = [&]() {
    zlvsys_free(a, &plen);
    zlvsys_free(a, &prow);
  };
  const int mode = dense_mode(env);
  int32_t t = zlvparams_int_or(env, ZLV_PARAM_BARCOLNZ, 0);
  if (t <= 0) {
    if (m < 100) {
      release();
      return 0;
    }
    if (bp->rowcopy == nullptr || bp->rowcopy->rowbeg == nullptr) {
      release();
      return 1003;
    }
    int32_t *hist = histogram(env, m, n, [&](int32_t j) { return plen[j]; });
    double *profile = alloc_n<double>(a, int64_t(m) + 1, false);
    int st = hist != nullptr && profile != nullptr ? 0 : 1001;
    const int32_t t1 = st == 0 ? bardense_quick_threshold(m, hist, clk) : 0;
    if (st == 0 && t1 > m) {
      t = m + 1;
    } else if (st == 0) {
      const int64_t *rb = bp->rowcopy->rowbeg;
      const int32_t *rc = bp->rowcopy->rowcol;
      int64_t maxrow = 0;
      for (int32_t i = 0; i < m; ++i) maxrow = std::max(maxrow, rb[i + 1] - rb[i]);
      st = scan_profile(
          env, profile, m, n, t1, profile_cap(m, n), maxrow, true,
          [&](int32_t i) { return rb[i + 1] > rb[i]; },
          [&](int32_t i, const int32_t **cols, int64_t *count) {
            *cols = rc + rb[i];
            *count = rb[i + 1] - rb[i];
          },
          [&](int32_t j) {
            const int32_t e = bp->colmap[j];
            return e < 0 && e != -1 - j ? -1 - e : j;
          },
          [&](int32_t j) { return plen[j]; },
          [&](int32_t j, const int32_t **rows, int64_t *count) {
            *rows = prow[j];
            *count = plen[j];
          });
      if (st == 0) {
        double best = 0.0;
        bardense_threshold(m, hist, profile, &t, &best, mode == 3 ? 0 : 2, clk);
      }
    }
    zlvsys_free(a, &hist);
    zlvsys_free(a, &profile);
    if (st != 0) {
      release();
      return st;
    }
  }
  print_looking(env, m, t);
  // Classification: cone columns by their pattern go to rank-one updates;
  // other long columns stay in the factor (modes 1 and 2).
  int64_t nfac = 0, nupd = 0, sum = 0;
  auto kind_of = [&](int32_t j) {
    if (mode == 3) return plen[j] >= t ? 2 : 0;
    if (bp->colmap[j] < 0 && plen[j] >= t) return 2;
    return bp->colcnt[j] >= t ? 1 : 0;
  };
  for (int32_t j = 0; j < n; ++j) {
    const int k = kind_of(j);
    if (k == 2) ++nupd;
    if (k == 1) {
      ++nfac;
      sum += bp->colcnt[j];
    }
  }
  detclock_charge(clk, uint64_t(n));
  if (nfac + nupd == 0) {
    release();
    return 0;
  }
  print_found(env, nfac + nupd);
  int st = mode == 3 ? barinit_densecols_new(env, model, 3, 0, int32_t(nupd), 0)
                     : barinit_densecols_new(env, model, mode, int32_t(nfac), int32_t(nupd), sum);
  if (st == 0) {
    DenseColumns *dc = model->dense;
    int32_t qf = 0, qu = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int k = kind_of(j);
      if (k == 0) continue;
      dc->colmark[j] = k;
      if (k == 2) dc->updcols[qu++] = j;
      else dc->extracols[qf++] = j;
    }
    detclock_charge(clk, uint64_t(n));
    if (mode != 3) st = identity_pattern(env, model);
  }
  release();
  return st;
}
