/*
 * Copies a problem's column bounds into the caller's arrays and tightens them there, leaving the
 * problem data as it is. The matrix is transposed first, and each row's least and greatest
 * activity is kept as a finite sum plus a count of infinite terms. Phase 1 walks rows to turn
 * infinite bounds finite and updates those activities through sift_apply_bound. Phase 2 then walks
 * columns and reads the activities without changing them, so its result does not depend on column
 * order.
 */
#include "zelvo/presolve/siftbound.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/precl.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

bool inf_lo(double v) { return v <= -kInf; }
bool inf_up(double v) { return v >= kInf; }

void charge(DetClock *clock, int64_t work) {
  // The cast to unsigned would turn a negative amount into a huge one, hence the test.
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

}  // namespace

// The replaced bound must have been infinite: the whole a * x is added and one infinite term
// removed, with no old finite term subtracted. With a = 3 and a new upper bound 4, max_act gains
// 12 and max_inf drops by 1.
void sift_apply_bound(int32_t j, double x, int32_t upper, double *lb, double *ub, SiftBoundRows *r) {
  // Written as a negation so that NaN is turned away too.
  if (!(std::fabs(x) < 1e10)) return;
  if (upper != 0)
    ub[j] = x;
  else
    lb[j] = x;
  for (int64_t k = r->begin[j]; k < r->end[j]; ++k) {
    const int32_t i = r->index[k];
    const double a = r->value[k];
    // An upper bound feeds the maximum through a > 0 and the minimum
    // through a < 0; a lower bound the other way round.
    const bool to_max = (upper != 0) == (a > 0.0);
    if (to_max) {
      r->max_act[i] += a * x;
      r->max_inf[i] -= 1;
    } else {
      r->min_act[i] += a * x;
      r->min_inf[i] -= 1;
    }
    // A row is appended only from flag 0, so it enters the list at most once per pass and m
    // entries are enough.
    if (r->flag[i] == 0) {
      r->flag[i] = 2;
      r->list[(*r->count)++] = i;
    }
  }
  charge(r->clock, 6 * (r->end[j] - r->begin[j]));
}

int sift_tighten_bounds(ZLVENV *env, ZLVLP *lp, double *lb, double *ub) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  DetClock *clock = detmt_env_clock(env);
  Allocator *a = env != nullptr ? env->allocator : nullptr;
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = d->lb[j];
    ub[j] = d->ub[j];
  }
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += d->matcnt[j];
  const int64_t M = std::max<int32_t>(1, m), N = std::max<int32_t>(1, n);
  int64_t *cbeg = load_alloc<int64_t>(a, N), *cend = load_alloc<int64_t>(a, N);
  int64_t *rbeg = load_alloc<int64_t>(a, M), *rend = load_alloc<int64_t>(a, M);
  int32_t *rind = load_alloc<int32_t>(a, std::max<int64_t>(1, nnz));
  double *rval = load_alloc<double>(a, std::max<int64_t>(1, nnz));
  double *mn = load_alloc<double>(a, M, true), *mx = load_alloc<double>(a, M, true);
  int32_t *mninf = load_alloc<int32_t>(a, M, true), *mxinf = load_alloc<int32_t>(a, M, true);
  int32_t *list = load_alloc<int32_t>(a, M), *next = load_alloc<int32_t>(a, M);
  int8_t *flag = load_alloc<int8_t>(a, M, true);
  auto release = [&]() {
    zlvsys_free(a, &cbeg);
    zlvsys_free(a, &cend);
    zlvsys_free(a, &rbeg);
    zlvsys_free(a, &rend);
    zlvsys_free(a, &rind);
    zlvsys_free(a, &rval);
    zlvsys_free(a, &mn);
    zlvsys_free(a, &mx);
    zlvsys_free(a, &mninf);
    zlvsys_free(a, &mxinf);
    zlvsys_free(a, &list);
    zlvsys_free(a, &next);
    zlvsys_free(a, &flag);
  };
  // On this exit lb and ub already hold plain copies of the problem's bounds.
  if (cbeg == nullptr || cend == nullptr || rbeg == nullptr || rend == nullptr || rind == nullptr ||
      rval == nullptr || mn == nullptr || mx == nullptr || mninf == nullptr || mxinf == nullptr ||
      list == nullptr || next == nullptr || flag == nullptr) {
    release();
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) {
    // The end comes from the column's count, not from the next column's start, so gaps between
    // columns do no harm.
    cbeg[j] = d->matbeg[j];
    cend[j] = d->matbeg[j] + d->matcnt[j];
  }
  precl_transpose(n, m, cbeg, cend, d->matind, d->matval, nullptr, rbeg, rend, nullptr, rind, rval, clock);
  // Activities from the starting bounds.
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = cbeg[j]; k < cend[j]; ++k) {
      const int32_t i = d->matind[k];
      const double v = d->matval[k];
      // For v = -2 and bounds [0, 3] the minimum takes the upper bound (-6) and the maximum the
      // lower (0). A zero v goes with the negative ones, as in sift_apply_bound, so the infinity
      // counts stay matched.
      const double lo = v > 0.0 ? lb[j] : ub[j], up = v > 0.0 ? ub[j] : lb[j];
      if (v > 0.0 ? inf_lo(lo) : inf_up(lo)) mninf[i] += 1;
      else mn[i] += v * lo;
      if (v > 0.0 ? inf_up(up) : inf_lo(up)) mxinf[i] += 1;
      else mx[i] += v * up;
    }
  }
  charge(clock, 4 * nnz);
  int32_t count = 0;
  SiftBoundRows rows{cbeg, cend, d->matind, d->matval, mn, mx, mninf, mxinf, next, &count, flag, clock};
  int32_t len = m;
  for (int32_t i = 0; i < m; ++i) {
    list[i] = i;
    flag[i] = 1;
  }
  // Phase 1: infinite bounds the rows imply.
  while (len > 0) {
    count = 0;
    int64_t work = 0;
    for (int32_t t = 0; t < len; ++t) {
      const int32_t i = list[t];
      const char s = d->sense[i];
      const double b = d->rhs[i];
      work += rend[i] - rbeg[i];
      if (s == 'L' || s == 'E') {
        // dd and c stay valid through the loop, because the bounds derived here feed only this
        // row's maximum.
        const double dd = b - mn[i];
        const int32_t c = mninf[i];
        for (int64_t k = rbeg[i]; k < rend[i] && c <= 1; ++k) {
          const int32_t j = rind[k];
          const double v = rval[k];
          if (c == 0) {
            // dd still counts j at its lower bound, so that is added back. For 2x + y <= 10 with x
            // >= 0, y >= 1: mn = 1, dd = 9, so x <= 4.5 and y <= 10.
            if (v > 1e-10 && inf_up(ub[j])) sift_apply_bound(j, dd / v + lb[j], 1, lb, ub, &rows);
            else if (v < -1e-10 && inf_lo(lb[j])) sift_apply_bound(j, dd / v + ub[j], 0, lb, ub, &rows);
          } else if (inf_lo(lb[j]) && inf_up(ub[j])) {
            if (v > 1e-10) sift_apply_bound(j, dd / v, 1, lb, ub, &rows);
            else if (v < -1e-10) sift_apply_bound(j, dd / v, 0, lb, ub, &rows);
          }
        }
      }
      if (s == 'E' || s == 'G') {
        // Read after the block above, so an equality row sees the maximum with the bounds just
        // installed.
        const double dd = b - mx[i];
        const int32_t c = mxinf[i];
        for (int64_t k = rbeg[i]; k < rend[i] && c <= 1; ++k) {
          const int32_t j = rind[k];
          const double v = rval[k];
          if (c == 0) {
            if (v < -1e-10 && inf_up(ub[j])) sift_apply_bound(j, dd / v + lb[j], 1, lb, ub, &rows);
            else if (v > 1e-10 && inf_lo(lb[j])) sift_apply_bound(j, dd / v + ub[j], 0, lb, ub, &rows);
          } else if (inf_lo(lb[j]) && inf_up(ub[j])) {
            if (v < -1e-10) sift_apply_bound(j, dd / v, 1, lb, ub, &rows);
            else if (v > 1e-10) sift_apply_bound(j, dd / v, 0, lb, ub, &rows);
          }
        }
      }
    }
    charge(clock, 4 * work);
    // The rows that gained a bound form the next list.
    for (int32_t t = 0; t < len; ++t)
      if (flag[list[t]] == 1) flag[list[t]] = 0;
    len = 0;
    for (int32_t t = 0; t < count; ++t) {
      const int32_t i = next[t];
      if (flag[i] == 2) {
        flag[i] = 1;
        list[len++] = i;
      }
    }
  }
  // Phase 2: implied bounds and slack thresholds per column.
  const double sense = double(d->objsen);
  int64_t work1 = 0, work2 = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double l = lb[j], u = ub[j];
    // Fixed columns keep their bounds.
    if (!(u - l > 1e-10)) continue;
    // mu collects the smallest upper bound the rows imply, o the largest lower one.
    double mu = kInf, o = -kInf;
    for (int64_t k = cbeg[j]; k < cend[j]; ++k) {
      const int32_t i = d->matind[k];
      const double v = d->matval[k], b = d->rhs[i];
      const char s = d->sense[i];
      if (std::fabs(v) <= 1e-10) continue;
      if ((s == 'L' || s == 'E') && mninf[i] <= 1) {
        // The minimum's infinite contribution, if any, must be j's own.
        const bool own = v > 0.0 ? inf_lo(l) : inf_up(u);
        if (mninf[i] == 0 || own) {
          if (v > 0.0) {
            // j's own term is taken out of the minimum when it is finite; otherwise mn never held
            // it. For 2x + y <= 10 with x >= 1, y >= 2: (10 - 4 + 2) / 2 = 4.
            const double t = mninf[i] == 0 ? (b - mn[i] + v * l) / v : (b - mn[i]) / v;
            mu = std::min(mu, t);
          } else {
            const double t = mninf[i] == 0 ? (b - mn[i] + v * u) / v : (b - mn[i]) / v;
            o = std::max(o, t);
          }
        }
      }
      if ((s == 'E' || s == 'G') && mxinf[i] <= 1) {
        const bool own = v < 0.0 ? inf_lo(l) : inf_up(u);
        if (mxinf[i] == 0 || own) {
          if (v < 0.0) {
            const double t = mxinf[i] == 0 ? (b - mx[i] + v * l) / v : (b - mx[i]) / v;
            mu = std::min(mu, t);
          } else {
            const double t = mxinf[i] == 0 ? (b - mx[i] + v * u) / v : (b - mx[i]) / v;
            o = std::max(o, t);
          }
        }
      }
    }
    work1 += 9 * (cend[j] - cbeg[j]);
    // From h upwards, or g downwards, no row can be violated by moving x further that way,
    // whatever the other columns do within their bounds.
    double h = l, g = u;
    for (int64_t k = cbeg[j]; k < cend[j]; ++k) {
      const int32_t i = d->matind[k];
      const double v = d->matval[k], b = d->rhs[i];
      const char s = d->sense[i];
      // Only exact zeros are skipped: passing over a tiny coefficient would treat its row as
      // slack.
      if (v == 0.0) continue;
      if (s == 'L' || s == 'E') {
        if (mxinf[i] == 0) {
          // For -x <= -5 with x in [0, 100], mx = 0 and h = 0 + (0 + 5) / 1 = 5.
          if (v < 0.0) h = std::max(h, l + (mx[i] - b) / (-v));
          else g = std::min(g, u + (mx[i] - b) / (-v));
        } else if (v < 0.0) {
          // With an unbounded maximum no such point exists; kInf survives the later max and makes
          // the cut to h fail below.
          h = kInf;
        } else {
          g = -kInf;
        }
      }
      if (s == 'E' || s == 'G') {
        if (mninf[i] == 0) {
          if (v > 0.0) h = std::max(h, l + (b - mn[i]) / v);
          else g = std::min(g, u + (b - mn[i]) / v);
        } else if (v > 0.0) {
          h = kInf;
        } else {
          g = -kInf;
        }
      }
    }
    work2 += 10 * (cend[j] - cbeg[j]);
    const double w = d->obj[j] * sense;
    // The upper bound may drop to h only if a smaller x does not worsen the objective, w being the
    // cost in minimizing sense. The 2.1e9 limit keeps out an h that is still infinite.
    const double U = (mu > h && h > -2.1e9 && w > -1e-10) ? h : mu;
    const double Eg = std::min(g, U);
    // The mirror case: x may be pushed up to Eg when a larger value costs nothing. Eg is capped by
    // U, so this step cannot lift the lower bound above the new upper one.
    const double E = (Eg > o && Eg < 2.1e9 && w < 1e-10) ? Eg : o;
    if (E > lb[j] + 1e-10) lb[j] = E;
    if (U < ub[j] - 1e-10) ub[j] = U;
  }
  charge(clock, work1 + work2 + 2 * int64_t(n));
  release();
  return 0;
}
