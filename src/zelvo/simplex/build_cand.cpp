// Candidate basis factorisation under condition control: the basis chosen
// by the basis-building factorisation from two ranked candidate lists is
// accepted when its condition estimate is acceptable; otherwise a share of
// its structural columns, scored as the least suitable, is dropped and the
// rest factorised again with a tighter pivot tolerance and Markowitz
// threshold.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/simplex/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kDropped = 1e75;

}  // namespace

void buildcore_ftran(ZLVLP *lp, double *x, const double *b, DetClock *clock) {
  lu_visit(lp->factor,
           [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(lp->factor), x, b, clock); });
}

void buildcore_btran(ZLVLP *lp, double *y, const double *c, DetClock *clock) {
  lu_visit(lp->factor,
           [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(lp->factor), y, c, clock); });
}

int build_factor_candidates(ZLVENV *env, ZLVLP *lp, int32_t *counta, int32_t *lista,
                            int32_t countb, int32_t *listb, double tol, const double *rowpref,
                            const double *colpref) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || counta == nullptr ||
      lista == nullptr || rowpref == nullptr || colpref == nullptr)
    return 1009;
  LpData *d = lp->lpdata;
  SimplexWork *sw = lp->simplex;
  const int32_t m = d->rows, n = d->cols, E = d->wcols, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  if (countb < 0 || (countb > 0 && listb == nullptr)) countb = 0;
  double mk = std::max(0.01, sw != nullptr ? sw->markowitz : 0.0);
  double pt = std::max(1e-4, sw != nullptr ? sw->tol1 : 0.0);
  const double climit = std::max(1e8, 1e10 / std::max(tol, 1e-6));
  // Scratch: scores (m), weights (m + N), extra-candidate flags (m + N),
  // marks (m + N), row maxima (m).
  const int64_t W = int64_t(m) + N + 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 5, sizeof(double), int64_t(m) + 1, sizeof(double), W,
                       sizeof(int32_t), W, sizeof(int32_t), W, sizeof(double), int64_t(m) + 1)) {
    if (sw != nullptr) sw->markowitz = mk;
    return 1001;
  }
  void *block = zlvsys_calloc(env->allocator, 1, bytes);
  if (block == nullptr) {
    if (sw != nullptr) sw->markowitz = mk;
    return 1001;
  }
  char *at = static_cast<char *>(block);
  auto *score = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), int64_t(m) + 1));
  auto *weight = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), W));
  auto *extra = reinterpret_cast<int32_t *>(zlvsys_carve(&at, sizeof(int32_t), W));
  auto *mark = reinterpret_cast<int32_t *>(zlvsys_carve(&at, sizeof(int32_t), W));
  auto *rmax = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), int64_t(m) + 1));
  for (int64_t j = 0; j < W; ++j) weight[j] = 1.0;
  for (int32_t k = 0; k < countb; ++k)
    if (listb[k] >= 0 && listb[k] < n) extra[listb[k]] = 1;
  // Columns still marked basic get a nonbasic status by their bounds.
  int32_t *stat = solution_colstat(lp->solution);
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] != 1) continue;
    if (j < E) {
      const bool li = d->lb[j] <= -kInf, ui = d->ub[j] >= kInf;
      if (li && ui)
        stat[j] = 3;
      else if (ui)
        stat[j] = 0;
      else if (li)
        stat[j] = 2;
    } else {
      stat[j] = 0;
    }
  }
  int32_t L = *counta + countb;
  int st = 0;
  // Each rejected attempt drops at least one structural column, so the
  // loop ends; the cap only guards against a factorisation that adds some.
  const int64_t max_attempts = int64_t(n) + 8;
  for (int64_t r = 0;; ++r) {
    // Marks: list A 1, kept extra candidates 2 (duplicates leave list B).
    const int64_t A = int64_t(d->icols_art) + m;
    for (int64_t j = 0; j < std::min<int64_t>(A, W); ++j) mark[j] = 0;
    for (int32_t k = 0; k < *counta; ++k)
      if (lista[k] >= 0 && lista[k] < W) mark[lista[k]] = 1;
    int32_t kept = 0;
    for (int32_t k = 0; k < countb; ++k) {
      const int32_t j = listb[k];
      if (j < 0 || j >= W || mark[j] != 0) continue;
      mark[j] = 2;
      listb[kept++] = j;
    }
    countb = kept;
    // The weights are the factorisation's growth measures: one per row and
    // working column, written by its elimination.
    int32_t rank = 0;
    st = factor_dispatch(env, lp, counta, lista, &countb, listb, 1.5, pt, weight, &rank, rowpref,
                         colpref, &mk, r == 0 ? 1 : 0, ~uint64_t{0});
    if (st != 0) break;
    int32_t *head = solution_head(lp->solution);
    int32_t S = 0;
    for (int32_t p = 0; p < m; ++p) {
      head[p] = lista[p];
      if (lista[p] < n) ++S;
    }
    double kappa = -1.0;
    st = quality_kappa_capped(env, lp, &kappa, 1e16);
    if (st != 0) break;
    if (kappa <= climit || L < 1 || r >= max_attempts) break;
    const int64_t attempt = r + 1;
    for (int32_t p = 0; p < m; ++p) mark[head[p]] = 1;
    double maxw = 1.0, maxc = 1e-6;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t j = head[p];
      maxw = std::max(maxw, weight[j]);
      if (j < N) maxc = std::max(maxc, colpref[j]);
    }
    const double share = attempt <= 2 ? 0.8 : 0.6;
    const double kd = share * double(S);
    const int32_t K = kd < 1.0 ? 0 : int32_t(kd);
    // Largest entry of every row over the head's explicit columns.
    for (int32_t i = 0; i < m; ++i) rmax[i] = 1e-10;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t j = head[p];
      if (j >= E) continue;
      SparseVec col;
      sparse_get_column(lp, j, &col);
      for (int32_t e = 0; e < col.count; ++e)
        rmax[col.indices[e]] = std::max(rmax[col.indices[e]], std::fabs(col.values[e]));
    }
    double smin = 1e75, smax = 0.0;
    uint64_t work = 4 * uint64_t(m);
    for (int32_t p = 0; p < m; ++p) {
      const int32_t j = head[p];
      const double pref = j < N ? colpref[j] : 0.0;
      double sc;
      if (j < n && extra[j]) {
        sc = weight[j] >= kDropped ? 2e75 : weight[j] + 1e75;
      } else if (j < E) {
        SparseVec col;
        sparse_get_column(lp, j, &col);
        double amin = 1e75, amax = 1e-10, rmin = 1.0;
        for (int32_t e = 0; e < col.count; ++e) {
          const double a = std::fabs(col.values[e]);
          amin = std::min(amin, a);
          amax = std::max(amax, a);
          rmin = std::min(rmin, a / rmax[col.indices[e]]);
        }
        work += 3 * uint64_t(col.count);
        sc = weight[j] / maxw + (1.0 - amin / amax) + (1.0 - rmin) + (1.0 - pref / maxc) +
             double(col.count);
      } else {
        sc = weight[j] / maxw + (1.0 - pref / maxc) + 1.0;
      }
      score[p] = sc;
      if (!(j < n && extra[j])) {
        smin = std::min(smin, sc);
        smax = std::max(smax, sc);
      }
    }
    // Leading pivot positions with a low or near-lowest score are
    // protected: they can go only in the bottom pass.
    const int32_t P = std::min(m, lu_leading_pivot_count(lp->factor));
    for (int32_t p = 0; p < P; ++p)
      if (score[p] < smax / 2.0 || score[p] < 2.0 * smin) score[p] = -score[p];
    sort_dbl_int_desc(m, score, head, clock);
    bool done = false;
    for (int32_t p = 0; p < m && score[p] > 0.0; ++p) {
      const int32_t j = head[p];
      if (j < n && mark[j] == 1) {
        mark[j] = 0;
        weight[j] = kDropped;
        --S;
      }
      if ((score[p] >= 1e75 && double(K) >= 1.2 * double(S)) ||
          (score[p] < 1e75 && K >= S)) {
        done = true;
        break;
      }
    }
    if (!done && K < S) {
      for (int32_t p = m - 1; p >= 0 && score[p] < 0.0 && K < S; --p) {
        const int32_t j = head[p];
        if (j < n && mark[j] == 1) {
          mark[j] = 0;
          weight[j] = kDropped;
          --S;
        }
      }
    }
    int32_t c = 0;
    L = 0;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t j = head[p];
      if (mark[j] != 1) continue;
      lista[c++] = j;
      if (j < n) ++L;
    }
    *counta = c;
    pt = std::min(0.01, 10.0 * pt);
    mk = std::min(0.4, 1.5 * mk);
    countb = 0;
    detclock_charge(clock, work);
  }
  zlvsys_free(env->allocator, &block);
  if (sw != nullptr) sw->markowitz = mk;
  return st;
}
