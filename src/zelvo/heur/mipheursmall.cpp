// The heuristic for small problems: the rapid engine searches every 0/1
// point of the free columns, closing a node when a row can no longer be
// satisfied or the objective bound of its box reaches the best value so
// far. Rows propagate on their minimum and maximum activities; the best
// complete point passes the full check before it is submitted.
#include "zelvo/heur/mipheursmall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kTol = 1e-9;
constexpr double kTickBudget = 1000.0;
constexpr int64_t kNodeBudget = 2000000;

struct SmallCtx {
  int32_t n = 0, m = 0;
  std::vector<double> a;            // dense n x m, column-major
  std::vector<double> lo, hi;       // row activity limits (-/+1e75 none)
  std::vector<double> tol;          // per row, relative to its finite sides
  std::vector<double> minact, maxact;
  std::vector<double> c;            // objective, minimising
  std::vector<int32_t> order;       // branching order: larger |c| first
  double fixed_obj = 0;             // objective of the columns set so far
  double free_neg = 0;              // sum of the negative costs still free
  double best = 1e75;               // the value to beat
  std::vector<double> bestx;
  bool have = false;
  ZLVENV *env = nullptr;
  const char *ctype = nullptr;
  RapidEngine *engine = nullptr;
};

// Column j moves from free to value v (or back when sign is -1).
void shift(SmallCtx *x, int32_t j, int32_t v, double sign) {
  const double *col = x->a.data() + size_t(j) * size_t(x->m);
  for (int32_t i = 0; i < x->m; ++i) {
    const double aij = col[i];
    if (aij == 0.0) continue;
    // A free column spans [min(0, a), max(0, a)]; fixed it contributes a v.
    if (v != 0) {
      if (aij > 0) x->minact[i] += sign * aij;
      else x->maxact[i] += sign * aij;
    } else {
      if (aij > 0) x->maxact[i] -= sign * aij;
      else x->minact[i] -= sign * aij;
    }
  }
  const double cj = x->c[j];
  if (cj < 0) x->free_neg -= sign * cj;
  if (v != 0) x->fixed_obj += sign * cj;
}

void fix_cb(void *user, int32_t var, int32_t value, int32_t, DetClock *clock) {
  auto *x = static_cast<SmallCtx *>(user);
  shift(x, var, value, 1.0);
  detclock_charge(clock, uint64_t(x->m) + 1);
}

void unfix_cb(void *user, int32_t var, int32_t value, int32_t, DetClock *clock) {
  auto *x = static_cast<SmallCtx *>(user);
  shift(x, var, value, -1.0);
  detclock_charge(clock, uint64_t(x->m) + 1);
}

bool beaten(const SmallCtx *x) {
  return x->best < 1e75 && x->fixed_obj + x->free_neg >= x->best - kTol * std::max(1.0, std::fabs(x->best));
}

// Rows that can no longer hold close the node; a free column whose value
// would break a row takes the other one. Repeats until nothing changes.
void propagate_cb(void *user, RapidEngine *e, int32_t, int *conflict, DetClock *clock) {
  auto *x = static_cast<SmallCtx *>(user);
  *conflict = 0;
  uint64_t work = 0;
  for (bool again = true; again && !*conflict;) {
    again = false;
    for (int32_t i = 0; i < x->m && !*conflict; ++i) {
      const double t = x->tol[size_t(i)];
      if (x->minact[i] > x->hi[i] + t || x->maxact[i] < x->lo[i] - t) {
        *conflict = 1;
        break;
      }
      work += uint64_t(x->n);
      for (int32_t j = 0; j < x->n; ++j) {
        if (e->upper[j] - e->lower[j] < 0.5) continue;
        const double aij = x->a[size_t(j) * size_t(x->m) + size_t(i)];
        if (aij == 0.0) continue;
        // Column j at one moves the minimum by max(a, 0) and the maximum
        // by min(a, 0); at zero the other way round.
        const bool one_breaks = aij > 0 ? x->minact[i] + aij > x->hi[i] + t : x->maxact[i] + aij < x->lo[i] - t;
        const bool zero_breaks = aij > 0 ? x->maxact[i] - aij < x->lo[i] - t : x->minact[i] - aij > x->hi[i] + t;
        if (one_breaks && zero_breaks) {
          *conflict = 1;
          break;
        }
        if (one_breaks || zero_breaks) {
          mipheurrapid_engine_fix(e, j, one_breaks ? 0 : 1, clock);
          again = true;
        }
      }
    }
  }
  if (!*conflict && beaten(x)) *conflict = 1;
  detclock_charge(clock, work + 1);
}

int32_t select_cb(void *user, int32_t, const double *lower, const double *upper, DetClock *clock) {
  auto *x = static_cast<SmallCtx *>(user);
  detclock_charge(clock, uint64_t(x->n));
  for (int32_t j : x->order)
    if (upper[j] - lower[j] >= 0.5) return j;
  return -1;
}

// Every complete point that improves on the best passes the full check and
// becomes the best; the search goes on (found stays 0) to prove it.
int submit_cb(void *user, ZLVENV *env, ZLVLP *lp, const double *lower, int *found) {
  auto *x = static_cast<SmallCtx *>(user);
  *found = 0;
  if (beaten(x)) return 0;
  int feasible = 0;
  const int st = mip_checksolution(env, lp, x->ctype, lower, &feasible);
  if (st != 0 || !feasible) return st;
  x->best = x->fixed_obj;
  x->bestx.assign(lower, lower + x->n);
  x->have = true;
  return 0;
}

// Whether the problem is one the search takes, with its 0/1 box in
// lower/upper.
bool suits(const LpData *d, const double *slb, const double *sub, double *lower, double *upper) {
  if (d->cols <= 0 || d->cols > kMipHeurSmallMaxCols || d->rows > kMipHeurSmallMaxRows || d->ctype == nullptr)
    return false;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double l = slb[j], u = sub[j];
    if (!(u - l < 1e-10) && (d->ctype[j] != 'B' && d->ctype[j] != 'I')) return false;
    if (u - l < 1e-10) {
      lower[j] = upper[j] = l;
      continue;
    }
    const double rl = std::ceil(l - 1e-9), ru = std::floor(u + 1e-9);
    if (rl < 0 || ru > 1 || rl > ru) return false;
    lower[j] = rl;
    upper[j] = ru;
  }
  return true;
}

}  // namespace

int mipheursmall_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, int *found, double *objective,
                     int *complete) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (complete != nullptr) *complete = 0;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || state->incumbent == nullptr)
    return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0 || n > kMipHeurSmallMaxCols || m > kMipHeurSmallMaxRows) return 0;
  if (ouris_has_qpdata(lp) || ouris_has_qconstraints(lp) || ouris_is_scaled(lp)) return 0;
  DetClock *clock = detmt_env_clock(env);
  const bool from_state = state->glb != nullptr && state->gub != nullptr;
  const double *slb = from_state ? state->glb : d->lb;
  const double *sub = from_state ? state->gub : d->ub;
  SmallCtx x;
  x.n = n;
  x.m = m;
  x.env = env;
  x.ctype = d->ctype;
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  detclock_charge(clock, 2 * uint64_t(n));
  if (!suits(d, slb, sub, lower.data(), upper.data())) return 0;
  x.a.assign(size_t(n) * size_t(m), 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      if (i >= 0 && i < m) x.a[size_t(j) * size_t(m) + size_t(i)] += d->matval[p];
    }
  x.lo.assign(size_t(m), -1e75);
  x.hi.assign(size_t(m), 1e75);
  x.tol.assign(size_t(m), kTol);
  for (int32_t i = 0; i < m; ++i) {
    const double r = d->rhs[i];
    switch (d->sense[i]) {
      case 'E': x.lo[i] = x.hi[i] = r; break;
      case 'L': x.hi[i] = r; break;
      case 'G': x.lo[i] = r; break;
      case 'R': {
        const double g = d->rngval != nullptr ? d->rngval[i] : 0.0;
        x.lo[i] = g >= 0 ? r : r + g;
        x.hi[i] = g >= 0 ? r + g : r;
        break;
      }
      default: break;
    }
    double side = 1.0;
    if (x.lo[i] > -1e75) side = std::max(side, std::fabs(x.lo[i]));
    if (x.hi[i] < 1e75) side = std::max(side, std::fabs(x.hi[i]));
    x.tol[size_t(i)] = kTol * side;
  }
  // Activities and objective of the box with every free column at its
  // span; the fixed ones count at their values.
  x.minact.assign(size_t(m), 0.0);
  x.maxact.assign(size_t(m), 0.0);
  x.c.assign(size_t(n), 0.0);
  x.fixed_obj = double(d->objsen) * d->objoffset;
  for (int32_t j = 0; j < n; ++j) {
    const double cj = double(d->objsen) * d->obj[j];
    x.c[size_t(j)] = cj;
    const bool fixed = upper[j] - lower[j] < 0.5;
    for (int32_t i = 0; i < m; ++i) {
      const double aij = x.a[size_t(j) * size_t(m) + size_t(i)];
      if (fixed) {
        x.minact[i] += aij * lower[j];
        x.maxact[i] += aij * lower[j];
      } else {
        x.minact[i] += std::min(aij, 0.0);
        x.maxact[i] += std::max(aij, 0.0);
      }
    }
    if (fixed) x.fixed_obj += cj * lower[j];
    else if (cj < 0) x.free_neg += cj;
    if (!fixed) x.order.push_back(j);
  }
  std::stable_sort(x.order.begin(), x.order.end(),
                   [&](int32_t p, int32_t q) { return std::fabs(x.c[size_t(p)]) > std::fabs(x.c[size_t(q)]); });
  detclock_charge(clock, uint64_t(n) * uint64_t(m + 2) + uint64_t(d->matbeg[n - 1] + d->matcnt[n - 1]));
  // Only points below the cutoff are worth a submission.
  const double cut = mipincum_get_cutoff(state->incumbent);
  if (cut < 1e75) x.best = cut;
  RapidEngine *engine = nullptr;
  int st = mipheurrapid_engine_create(env, &engine, n);
  if (st != 0) return st;
  engine->lower = lower.data();
  engine->upper = upper.data();
  engine->tick_limit = kTickBudget;
  engine->node_limit = kNodeBudget;
  engine->lookahead = 0;
  engine->fix = fix_cb;
  engine->unfix = unfix_cb;
  engine->user = &x;
  x.engine = engine;
  int got = 0, done = 0;
  st = mipheurrapid_search(env, lp, engine, &x, select_cb, propagate_cb, nullptr, submit_cb, &got, &done);
  mipheurrapid_engine_free(env, &engine);
  if (complete != nullptr) *complete = done;
  if (st != 0 && st != 1001) st = 0;  // a stop ends the search, what it found still counts
  if (st == 0 && x.have) {
    int acc = 0;
    double obj = 1e75;
    MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
    st = heurmgr_submitsol(env, state, nullptr, lp, w, 1, 1, 0, 0, x.bestx.data(), kMipHeurSmallSource, &acc, &obj);
    if (st == 0 && acc) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = obj;
    }
    if (st != 1001) st = 0;
  }
  return st;
}
