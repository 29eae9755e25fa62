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

int32_t bardense_quick_threshold(int32_t m, const int32_t *hist, DetClock *clk) {
  int64_t maxlen = 0, nnz = 0;
  for (int32_t L = 0; L <= m; ++L)
    if (hist[L] > 0) {
      maxlen = L;
      nnz += int64_t(L) * hist[L];
    }
  detclock_charge(clk, uint64_t(m) + 1);
  const int64_t d = std::max<int64_t>(m, 1);
  const int64_t T1 = maxlen / 5 < nnz / d ? maxlen + 1 : 5 * nnz / d;
  return int32_t(std::min<int64_t>(T1, int64_t(m) + 1));
}

void bardense_threshold(int32_t m, const int32_t *hist, const double *profile, int32_t *T,
                        double *best_out, int flag, DetClock *clk) {
  const double g = flag <= 0 ? 0.8 : 0.999, e = flag <= 0 ? 500 : 5000, f = flag >= 2 ? 0.02 : 0.01;
  const int64_t t = std::max<int64_t>(
      1, std::min<int64_t>(int64_t(0.5 * m), std::max<int64_t>(10, std::min<int64_t>(int64_t(e), int64_t(f * m)))));
  double best = 1e75;
  int64_t c = 2100000000;
  int64_t N = 0;
  double P = 0.0;
  for (int32_t L = 0; L <= m; ++L) {
    N += hist[L];
    P += profile[L];
  }
  int64_t v = N;
  for (int32_t L = m; L >= 0; --L) {
    if (hist[L] == 0) continue;
    const int64_t k = N - v;
    const double w = 1000.0 + P + 0.025 * m * double(k) + double(k) * double(k - 1);
    if (g * best > w && k < t) {
      best = w;
      c = L;
    }
    v -= hist[L];
    P -= profile[L];
  }
  detclock_charge(clk, 2 * uint64_t(m) + 2);
  *T = int32_t(std::min<int64_t>(c + 1, 2100000000));
  *best_out = best;
}

int bardense_find(ZLVENV *env, BarrierModel *model) {
  BarrierProblem *bp = model->problem;
  const int32_t m = bp->rows, n = bp->ncols;
  DetClock *clk = barinit_clock(env);
  Allocator *a = barinit_alloc(env);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  int64_t T = 0;
  const int64_t given = zlvparams_int_or(env, ZLV_PARAM_BARCOLNZ, 0);
  if (given > 0) {
    T = given;
  } else {
    if (m < 100) return 0;
    auto *hist = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(int32_t)));
    if (hist == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) ++hist[std::min(bp->colcnt[j], m)];
    detclock_charge(clk, uint64_t(n));
    const int32_t T1 = bardense_quick_threshold(m, hist, clk);
    if (T1 > m) {
      T = int64_t(m) + 1;
    } else {
      auto *profile = static_cast<double *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(double)));
      auto *mark = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m) * sizeof(int32_t)));
      auto *cols = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
      auto *keys = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
      int st = profile && mark && cols && keys ? 0 : 1001;
      const BarrierRowCopy *rc = bp->rowcopy;
      const int64_t cap = int64_t(std::sqrt(100.0 * std::min(m, n))) + 100;
      for (int32_t i = 0; i < m; ++i) mark[i] = -1;
      for (int32_t i = 0; i < m && st == 0; ++i) {
        const int64_t b0 = rc->rowbeg[i], b1 = rc->rowbeg[i + 1];
        int64_t work = 1;
        if (b1 > b0) {
          int32_t cnt = 0, longs = 0;
          for (int64_t q = b0; q < b1; ++q)
            if (bp->colcnt[rc->rowcol[q]] < T1) cols[cnt++] = rc->rowcol[q];
          for (int64_t q = b0; q < b1; ++q) {
            const int32_t j = rc->rowcol[q];
            if (bp->colcnt[j] >= T1) {
              keys[longs] = double(bp->colcnt[j]);
              cols[cnt + longs] = j;
              ++longs;
            }
          }
          if (longs > 1) sort_dbl_int_asc(longs, keys, cols + cnt, clk);
          cnt += longs;
          mark[i] = i;
          int64_t reached = 1;
          for (int32_t e = 0; e < cnt; ++e) {
            const int32_t j = cols[e];
            const int32_t L = bp->colcnt[j];
            const int32_t b = L >= T1 ? L : 0;
            if (b > cap) {
              profile[b] += double(std::min<int64_t>(L, int64_t(m) - i));
            } else if (reached < int64_t(m) - i) {
              for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
                const int32_t r = bp->rowind[q];
                if (r > i && r < m && rc->rowbeg[r + 1] > rc->rowbeg[r] && mark[r] != i) {
                  mark[r] = i;
                  ++reached;
                  profile[b] += 1.0;
                }
              }
              work += L;
            }
          }
          work += b1 - b0;
        }
        detclock_charge(clk, uint64_t(work));
        st = callback_check_termination(env);
      }
      if (st == 0) {
        const int flag = bp->qobj == nullptr && zlvparams_int_or(env, ZLV_PARAM_BARALG, 0) != 3 &&
                                 zlvparams_int_or(env, 3034, 0) != -1
                             ? 1
                             : 0;
        int32_t t32 = 0;
        double best = 0.0;
        bardense_threshold(m, hist, profile, &t32, &best, flag, clk);
        T = t32;
      }
      zlvsys_free(a, &profile);
      zlvsys_free(a, &mark);
      zlvsys_free(a, &cols);
      zlvsys_free(a, &keys);
      if (st != 0) {
        zlvsys_free(a, &hist);
        return st;
      }
    }
    zlvsys_free(a, &hist);
  }
  // The line names the longest length left sparse: a column of T nonzeros
  // counts as dense.
  if (display >= 2 && T <= m)
    message_printf(env, env_results_channel(env), "Looking for dense columns with more than %lld nonzeros.\n",
                   static_cast<long long>(T - 1));
  int64_t k = 0, len = 0;
  for (int32_t j = 0; j < n; ++j)
    if (bp->colcnt[j] >= T) {
      ++k;
      len += bp->colcnt[j];
    }
  detclock_charge(clk, uint64_t(n));
  if (k == 0) return 0;
  if (display >= 1)
    message_printf(env, env_results_channel(env), "\n***NOTE: Found %lld dense columns.\n\n",
                   static_cast<long long>(k));
  int mode = zlvparams_int_or(env, 3015, 0);
  if (mode == 0) mode = 1;
  int st;
  if (mode == 3) st = barinit_densecols_new(env, model, 3, 0, int32_t(k), 0);
  else st = barinit_densecols_new(env, model, mode, int32_t(k), 0, len);
  if (st != 0) return st;
  DenseColumns *dc = model->dense;
  int32_t c = 0;
  for (int32_t j = 0; j < n; ++j)
    if (bp->colcnt[j] >= T) {
      dc->colmark[j] = mode == 3 ? 2 : 1;
      if (mode == 3) dc->updcols[c++] = j;
      else dc->extracols[c++] = j;
    }
  if (dc->mode == 2) {
    const int64_t g = int64_t(m) + k;
    auto *id = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * sizeof(int32_t)));
    if (id == nullptr) return 1001;
    for (int64_t i = 0; i < g; ++i) id[i] = int32_t(i);
    barsymbo_dense_pattern(env, bp, dc, id);
    zlvsys_free(a, &id);
  }
  return 0;
}
