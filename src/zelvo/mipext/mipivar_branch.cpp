// Branching knowledge of indicator constraints: repair costs, penalties
// and the branching on indicator columns.
#include "zelvo/mipext/mipivar_branch.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/pivot.h"

namespace {

constexpr double kTiny = 1e-10;

bool settled(const IndicatorSet *s, int32_t i) { return s->settled != nullptr && s->settled[i] != 0; }
bool live(const IndicatorSet *s, int32_t i) {
  return !settled(s, i) && (s->state[i] == MIPIVAR_ACTIVE1 || s->state[i] == MIPIVAR_ACTIVE0);
}

double violation(const IndicatorSet *s, int32_t i, double xs, double t) {
  const char c = s->sense[i];
  const double r = s->rhs[i];
  if ((c == 'L' || c == 'E') && xs - r > t) return xs - r;
  if ((c == 'G' || c == 'E') && r - xs > t) return r - xs;
  return 0.0;
}

double colscale(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  return ouris_is_scaled(lp) && d->colscale != nullptr ? d->colscale[j] : 1.0;
}

void user_bounds(const ZLVLP *lp, int32_t j, double *l, double *u) {
  const LpData *d = lp->lpdata;
  const double c = colscale(lp, j);
  *l = std::max(-1e20, d->lb[j] / c);
  *u = std::min(1e20, d->ub[j] / c);
}

// Decrease and increase rates of column k over the row weights, rows
// below row_limit only.
void rates(const ZLVLP *lp, int32_t k, const double *P, const double *N, int32_t row_limit, double *dec,
           double *inc) {
  const LpData *d = lp->lpdata;
  const double c = (d->objsen < 0 ? -1.0 : 1.0) * d->obj[k];
  double D = std::max(-c, 0.0), U = std::max(c, 0.0);
  for (int64_t p = d->matbeg[k]; p < d->matbeg[k] + d->matcnt[k]; ++p) {
    const int32_t r = d->matind[p];
    if (r < 0 || r >= row_limit) continue;
    const double a = d->matval[p];
    D += a > 0 ? a * P[r] : -a * N[r];
    U += a > 0 ? a * N[r] : -a * P[r];
  }
  *dec = D;
  *inc = U;
}

// Calls f(i) for each live constraint whose indicator column is z.
template <class F>
void each_on(const IndicatorSet *s, int32_t z, F f) {
  mipivar_each_on_indicator(s, z, [&](int32_t i) {
    if (live(s, i)) f(i);
  });
}

// Penalties on the QP simplex of a quadratic problem: its KKT problem's
// basis, factor and QP simplex state give one-pivot estimates of the
// objective change toward each branch's bound and toward the right-hand
// side of an active violated constraint. Without them every penalty is 0.
void quadratic_penalties(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, int32_t n, const int32_t *cols,
                         const double *x, double t, double *down, double *up) {
  const QpBlock *qb = lp->qpdata;
  ZLVLP *kkt = qb != nullptr ? qb->kkt : nullptr;
  const KktLayout *lay = kkt != nullptr ? qppreso_layout(kkt) : nullptr;
  if (lay == nullptr || kkt->lpdata == nullptr || kkt->qpsimplex == nullptr || kkt->solution == nullptr ||
      kkt->factor == nullptr || solution_head(kkt->solution) == nullptr || build_position_map(kkt) == nullptr ||
      !ouris_has_basis(lp))
    return;
  const int32_t rows = kkt->lpdata->rows, K = lay->rcbase, ncols = lp->lpdata->cols;
  if (ncols > lay->primal) return;
  int method = 0, type = 0, pf = 0, df = 0;
  if (solution_solninfo(env, lp, &method, &type, &pf, &df) != 0) return;
  if (method != 2) qpsplx_position_limits(kkt, 0, rows - 1, detmt_env_clock(env));
  int st = 0;
  QpRatioTest *rt = qpsutil_ratiotest_new(env, rows, &st);
  Allocator *a = env->allocator;
  auto *values = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(rows, 1)), sizeof(double)));
  auto *indices = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(rows, 1)), sizeof(int32_t)));
  if (rt != nullptr && values != nullptr && indices != nullptr) {
    rt->colcount = kkt->lpdata->matcnt;
    rt->pivot_tol = 1e-8;
    DenseIndexedVec column{rows, 0, indices, values};
    const int32_t *posmap = build_position_map(kkt);
    const double *xb = solution_basicval(kkt->solution);
    // The reduced cost of column j: its KKT reduced-cost variable's value
    // (0 when that is nonbasic).
    auto reduced_cost = [&](int32_t j) {
      const int32_t q = posmap[K + j];
      return q >= 0 && q < rows ? xb[q] : 0.0;
    };
    // The estimate toward target in direction dir of basic column j.
    auto estimate = [&](int32_t j, int32_t dir, double target) {
      double e = 1e75;
      if (qpsutil_kkt_column(env, kkt, K + j, &column) != 0 ||
          qpsutil_branchest(env, rt, kkt, dir, &column, K + j, target, &e) != 0)
        e = 1e75;
      return e;
    };
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = cols[k];
      if (j < 0 || j >= ncols) continue;
      bool has_ind = false;
      if (set != nullptr) each_on(set, j, [&](int32_t) { has_ind = true; });
      double dn = 0, upv = 0;
      if (posmap[j] < 0) {
        const double r = reduced_cost(j);
        if (x[j] < 0.5) upv = r;
        else dn = -r;
      } else {
        const double fl = has_ind ? 0.0 : std::floor(x[j]);
        const double ce = has_ind ? 1.0 : fl + 1.0;
        if (x[j] > fl + t) dn = estimate(j, -1, fl);
        if (x[j] < ce - t) upv = estimate(j, 1, ce);
      }
      if (set != nullptr) {
        each_on(set, j, [&](int32_t i) {
          const bool one = set->state[i] == MIPIVAR_ACTIVE1;
          if (one ? x[j] < 0.5 : x[j] >= 0.5) return;
          const int32_t sc = set->lincol[i];
          if (sc < 0 || sc >= ncols) return;
          const double v = violation(set, i, x[sc], t);
          if (v == 0) return;
          const int32_t dir = x[sc] > set->rhs[i] ? -1 : 1;
          const double cost = posmap[sc] < 0 ? v * double(dir) * reduced_cost(sc)
                                             : estimate(sc, dir, set->rhs[i]) * colscale(lp, sc);
          double &p = one ? upv : dn;
          p = std::max(p, cost);
        });
      }
      down[k] = std::max(dn, 0.0);
      up[k] = std::max(upv, 0.0);
    }
  }
  zlvsys_free(a, &values);
  zlvsys_free(a, &indices);
  zlvsys_free(a, &rt);
}

}  // namespace

void mipivar_branch_estimate(const MipSearchState *state, const ZLVLP *lp, const IndicatorSet *set, int32_t j,
                             const double *x, const double *P, const double *N, double *down, double *up) {
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr || P == nullptr || N == nullptr) return;
  const LpData *d = lp->lpdata;
  if (j < 0 || j >= d->cols) return;
  const double sc = colscale(lp, j);
  double D = 0, U = 0;
  rates(lp, j, P, N, d->rows, &D, &U);
  const double f = std::clamp(x[j], 0.0, 1.0);
  *down += sc * f * D;
  *up += sc * (1 - f) * U;
  if (set == nullptr) return;
  // The search problem's own rows carry the repair rates; cut rows added
  // after them do not. Without a known row count of the search every row
  // of the LP counts.
  const int32_t row_limit =
      state != nullptr && state->prop_rows >= 0 ? std::min(state->prop_rows, d->rows) : d->rows;
  each_on(set, j, [&](int32_t i) {
    const int32_t s = set->lincol[i];
    if (s < 0 || s >= d->cols) return;
    const double v = violation(set, i, x[s], 0.0);
    if (v == 0) return;
    double Ds = 0, Us = 0;
    rates(lp, s, P, N, row_limit, &Ds, &Us);
    const char c = set->sense[i];
    const double R = c == 'L' ? Ds : c == 'G' ? Us : Ds + Us;
    if (set->state[i] == MIPIVAR_ACTIVE0) *down += sc * v * R;
    else *up += sc * v * R;
  });
}

void mipivar_branch_penalties(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, int32_t n, const int32_t *cols,
                              const double *x, double t, double *down, double *up, int32_t *marks) {
  for (int32_t k = 0; k < n; ++k) down[k] = up[k] = 0.0;
  if (n <= 0 || lp == nullptr || lp->lpdata == nullptr) return;
  if (ouris_is_qp(lp)) {
    quadratic_penalties(env, lp, set, n, cols, x, t, down, up);
    return;
  }
  if (!ouris_has_simplex_solution(lp) || lp->solution == nullptr || solution_head(lp->solution) == nullptr ||
      superbas_setup_simplex(env, lp, 0, 1) != 0 || lp->dual == nullptr)
    return;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, ncols = d->cols;
  const int32_t *head = solution_head(lp->solution);
  const double *dj = solution_redcost(lp->solution);
  for (int32_t r = 0; r < m; ++r)
    if (head[r] >= 0 && head[r] < ncols) marks[head[r]] = r + 1;
  auto reduced_cost = [&](int32_t j) { return dj != nullptr ? dj[j] * colscale(lp, j) : 0.0; };
  // Down and up degradation of a basic column.
  auto ratio = [&](int32_t j, double *rd, double *ru) {
    const int32_t pos = marks[j] - 1;
    double a = 1e75, b = 1e75;
    int32_t sd = 0, su = 0;
    pivot_row_ratio(env, lp, &pos, 1, &a, &b, nullptr, nullptr, &sd, &su);
    *rd = a < 1e75 ? std::max(a, 0.0) : 1e75;
    *ru = b < 1e75 ? std::max(b, 0.0) : 1e75;
  };
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = cols[k];
    if (j < 0 || j >= ncols) continue;
    double dn = 0, upv = 0;
    bool has_ind = false;
    if (set != nullptr) each_on(set, j, [&](int32_t) { has_ind = true; });
    if (marks[j] == 0) {
      const double r = reduced_cost(j);
      if (x[j] < 0.5) upv = r;
      else dn = r;
    } else {
      double rd = 0, ru = 0;
      ratio(j, &rd, &ru);
      if (has_ind) {
        dn = x[j] <= t ? 0.0 : x[j] * rd;
        upv = x[j] >= 1 - t ? 0.0 : (1 - x[j]) * ru;
      } else {
        const double g = x[j] - std::floor(x[j]);
        dn = g * rd;
        upv = (1 - g) * ru;
      }
    }
    if (set != nullptr) {
      each_on(set, j, [&](int32_t i) {
        const bool one = set->state[i] == MIPIVAR_ACTIVE1;
        if (one ? x[j] < 0.5 : x[j] >= 0.5) return;
        const int32_t s = set->lincol[i];
        if (s < 0 || s >= ncols) return;
        const double v = violation(set, i, x[s], t);
        if (v == 0) return;
        double cost;
        if (marks[s] == 0) {
          cost = v * reduced_cost(s);
        } else {
          double rd = 0, ru = 0;
          ratio(s, &rd, &ru);
          cost = v * (x[s] > set->rhs[i] ? rd : ru);
        }
        double &p = one ? upv : dn;
        p = std::max(p, cost);
      });
    }
    down[k] = std::max(dn, 0.0);
    up[k] = std::max(upv, 0.0);
  }
  for (int32_t r = 0; r < m; ++r)
    if (head[r] >= 0 && head[r] < ncols) marks[head[r]] = 0;
}

int mipivar_branch_choose(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const double *x, double estimate,
                          const IndicatorSet *set, int by_violation, BranchRecord **records, int32_t *capacity,
                          int32_t *made) {
  *made = 0;
  if (set == nullptr || lp == nullptr || lp->lpdata == nullptr || x == nullptr) return 0;
  const int32_t ncols = lp->lpdata->cols;
  double t = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &t);
  auto free_column = [&](int32_t z) {
    double l = 0, u = 0;
    user_bounds(lp, z, &l, &u);
    return u - l > kTiny;
  };
  auto usable = [&](int32_t i) {
    const int32_t z = set->indcol[i], s = set->lincol[i];
    return live(set, i) && z >= 0 && z < ncols && s >= 0 && s < ncols;
  };
  int32_t e = -1;
  if (by_violation) {
    double best = t;
    for (int32_t i = 0; i < set->count; ++i) {
      if (!usable(i) || !free_column(set->indcol[i])) continue;
      const double v = violation(set, i, x[set->lincol[i]], 0.0);
      if (v > best) {
        best = v;
        e = set->indcol[i];
      }
    }
  }
  for (int32_t i = 0; e < 0 && i < set->count; ++i)
    if (usable(i) && free_column(set->indcol[i])) e = set->indcol[i];
  for (int32_t i = 0; e < 0 && i < set->count; ++i) {
    if (!usable(i)) continue;
    double lz = 0, uz = 0, l = 0, u = 0;
    user_bounds(lp, set->indcol[i], &lz, &uz);
    const bool active = set->state[i] == MIPIVAR_ACTIVE1 ? lz > 0 : uz <= 0;
    if (!active) continue;
    user_bounds(lp, set->lincol[i], &l, &u);
    const double r = set->rhs[i];
    const bool g = l + kTiny <= r, le = r <= u - kTiny;
    const char c = set->sense[i];
    if (c == 'G' ? g : c == 'L' ? le : (g || le)) e = set->indcol[i];
  }
  if (e < 0) return 0;
  if (*records == nullptr || *capacity < 2) {
    const int st = mipbrnch_growbranches(env, records, capacity, 2);
    if (st != 0) return st;
  }
  const int64_t down_seq = w != nullptr ? mipbb_nextnodeid(w) : -1;
  const int64_t up_seq = w != nullptr ? mipbb_nextnodeid(w) : -1;
  const double bound = w != nullptr ? w->node_obj : -1e75;
  mipbrnch_setbranch(env, &(*records)[0], 'U', e, -1, up_seq, 0.5, bound, estimate);
  mipbrnch_setbranch(env, &(*records)[1], 'D', e, -1, down_seq, 0.5, bound, estimate);
  *made = 2;
  return 0;
}
