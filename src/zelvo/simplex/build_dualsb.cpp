// Dual superbasis from dual values: measure the stored duals, rank the
// columns as basis candidates, factorise a basis from them under condition
// control, then choose by a threshold search which basic positions keep a
// reduced cost of their own (the dual superbasic list), with a fallback to
// the slack basis and a final shortening of a long list.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

// A lower bound at or below -1e20 and an upper bound at or above 1e20 count as infinite.
constexpr double kInf = 1e20;

bool finite_lb(double l) { return l > -kInf; }
bool finite_ub(double u) { return u < kInf; }

bool fixed(const ZLVLP *lp, int32_t j) { return buildcore_fixed(lp, j); }

// Row and coefficient of a range, slack or artificial column (j >= n).
int32_t unit_of(const LpData *d, int32_t j, double *coef) {
  // The callers take such a column as costless, with reduced cost -coef * pi[row]. An empty range
  // column yields -1 and leaves coef unset, so the row has to be tested before coef is used.
  if (j < d->wcols) {
    if (d->matcnt[j] <= 0) return -1;
    *coef = d->matval[d->matbeg[j]];
    return d->matind[d->matbeg[j]];
  }
  *coef = d->slack_coef[j - d->wcols];
  return d->slack_rows[j - d->wcols];
}

bool has_primal(const ZLVLP *lp) { return ouris_has_basis_arrays(lp) != 0; }

}  // namespace

// resid sums |dj - (c - A'pi)| over the structural columns that are not fixed, with c in
// minimisation sense; infeas sums reduced costs of the wrong sign. With cost 5, a single entry 2
// and pi = 1 the reduced cost should be 3, so a stored dj of 3.5 adds 0.5 to resid.
void build_dual_residuals(ZLVLP *lp, double *resid, double *infeas, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t n = d->cols, E = d->wcols, N = d->icols;
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  double R = 0.0, V = 0.0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (fixed(lp, j)) continue;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    double t = b->dj[j] - sigma * d->obj[j];
    for (int32_t e = 0; e < col.count; ++e) t += col.values[e] * b->pi[col.indices[e]];
    R += std::fabs(t);
    work += 2 * uint64_t(col.count) + 1;
  }
  for (int32_t j = 0; j < N; ++j) {
    double dv;
    if (j < n) {
      dv = b->dj[j];
    } else {
      double a = 0.0;
      const int32_t r = unit_of(d, j, &a);
      if (r < 0) continue;
      dv = -a * b->pi[r];
    }
    if (j >= E) {
      if (dv < 0.0) V -= dv;
      continue;
    }
    const bool lf = finite_lb(d->lb[j]), uf = finite_ub(d->ub[j]);
    // With two finite bounds either sign is dual feasible, since the column can rest at the bound
    // that fits.
    if (lf && uf) continue;
    if (lf && dv < 0.0)
      V -= dv;
    else if (uf && dv > 0.0)
      V += dv;
    else if (!lf && !uf)
      V += std::fabs(dv);
  }
  *resid = R;
  *infeas = V;
  buildcore_charge(clock, work + uint64_t(N));
}

// Sets reduced costs to zero that would need a bound the column does not have: with lb = 0 and no
// finite ub, -0.3 becomes 0 while 0.3 stays. Negative values of slack columns become 0 as well;
// artificial columns keep either sign.
void build_clipped_reduced_costs(ZLVLP *lp, double *dv, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t n = d->cols, E = d->wcols, A = d->icols_art;
  for (int32_t j = 0; j < A; ++j) {
    double v = 0.0;
    if (j < n) {
      v = b->dj[j];
    } else {
      double a = 0.0;
      const int32_t r = unit_of(d, j, &a);
      if (r >= 0) v = -a * b->pi[r];
    }
    if (j < E) {
      if ((v < 0.0 && !finite_ub(d->ub[j])) || (v > 0.0 && !finite_lb(d->lb[j]))) v = 0.0;
    } else if (j < d->icols) {
      v = std::max(0.0, v);
    }
    dv[j] = v;
  }
  buildcore_charge(clock, 2 * uint64_t(A));
}

// One trial of a superbasic list. Basic positions whose ratio lies below threshold keep their
// reduced cost from dv, and the duals, the other reduced costs and the nonbasic statuses are
// rebuilt around them; a larger threshold never shortens the list. The factor must belong to the
// current head, since the duals come from a solve with it. Results go to the solution record, so
// the last call decides what it holds.
int build_classify_dual(ZLVENV *env, ZLVLP *lp, int32_t *feas, double *infeas, const double *V,
                        const double *dv, double threshold, char mode) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows, n = d->cols, E = d->wcols, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  const bool primal = has_primal(lp);
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  int32_t *head = solution_head(s);
  int32_t *stat = solution_colstat(s);
  IndexValueList *dl = &s->dlist;
  superbas_list_clear(dl, clock);
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = head[p];
    const double v = dv[j], e = std::fabs(v);
    bool join;
    // Mode 'b' reads V by basic position, the other mode by column, so the caller must fill V to
    // match.
    if (mode == 'b') {
      join = threshold > V[p];
    } else {
      double F;
      if (!primal)
        F = e < 1e-75 ? 1e75 : 1.0 / e;
      else if (j < N)
        F = V[j];
      else
        F = e < 1e-75 ? 1.0 : 1e-13 / e;
      join = threshold > F;
    }
    // Magnitudes up to 1e-8 count as zero, and those above 1e17 are kept out of the list too.
    if (!join || e <= 1e-8 || e > 1e17) continue;
    const int st = superbas_list_set(env, dl, p, v);
    if (st != 0) {
      superbas_list_clear(dl, clock);
      return st;
    }
  }
  // Duals of the basic costs less the listed reduced costs; the costs are
  // the dual work record's working costs when there is one.
  double *c = solution_basiccost(s);
  const double *wcost = lp->dual != nullptr ? lp->dual->cost : nullptr;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = head[p];
    if (wcost != nullptr && j < N)
      c[p] = sigma * wcost[j];
    else
      c[p] = j < n ? sigma * d->obj[j] : 0.0;
  }
  // Taking the listed value off the basic cost makes the solve leave that value over: cost 5 and
  // listed 2 give 3, and 5 - 3 is 2 again. Unlisted positions come out at 0.
  superbas_list_subtract(dl, c, clock);
  double *y = solution_duals(s);
  buildcore_btran(lp, y, c, clock);
  s->basic_costs_set = 0;
  // Reduced costs and nonbasic statuses.
  double *dj = solution_redcost(s);
  for (int32_t j = 0; j < N; ++j) dj[j] = 0.0;
  for (int32_t p = 0; p < m; ++p)
    if (head[p] < d->icols_art) stat[head[p]] = 1;
  uint64_t work = 3 * uint64_t(m);
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1) continue;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    double t = j < n ? sigma * d->obj[j] : 0.0;
    for (int32_t e = 0; e < col.count; ++e) t -= col.values[e] * y[col.indices[e]];
    work += 2 * uint64_t(col.count);
    dj[j] = t;
    const double l = j < E ? d->lb[j] : 0.0, u = j < E ? d->ub[j] : 1e20;
    const bool lf = finite_lb(l), uf = finite_ub(u);
    if (j < E && lf && uf && primal) {
      // The sign of dv picks the bound; near zero the bound closer to the stored value wins.
      // Between 0 and 10 a value of 3 has 7 above and 3 below it, so the lower bound is taken.
      const double v = buildcore_value(lp, j);
      if (dv[j] > 1e-10 || (std::fabs(dv[j]) <= 1e-10 && u - v > v - l))
        stat[j] = 0;
      else
        stat[j] = 2;
    } else if (!lf && !uf) {
      stat[j] = 3;
    } else if (!uf || (lf && dv[j] >= 0.0)) {
      stat[j] = 0;
    } else {
      stat[j] = 2;
    }
    // With the sign turned at the upper bound, a negative dj means infeasible at either bound,
    // which the sum below relies on.
    if (stat[j] == 2) dj[j] = -dj[j];
  }
  double H = 0.0;
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1) continue;
    if (j < E) {
      if (fixed(lp, j)) continue;
      if (stat[j] == 3)
        H += std::fabs(dj[j]);
      else if (dj[j] < 0.0)
        H -= dj[j];
    } else if (dj[j] < 0.0) {
      H -= dj[j];
    }
  }
  *infeas = H;
  const double tol = lp->dual != nullptr ? lp->dual->tol_dual : buildcore_param(env, ZLV_PARAM_EPOPT, 1e-6);
  *feas = doptutil_is_dual_feasible(lp, clock, tol) ? 2 : 1;
  buildcore_charge(clock, work + 2 * uint64_t(N));
  return 0;
}

namespace {

// Threshold values per working column of the dual classification.
void dual_thresholds(ZLVLP *lp, double *V, DetClock *clock) {
  const LpData *d = lp->lpdata;
  if (has_primal(lp)) {
    build_primal_dual_ratios(lp, V, clock);
    return;
  }
  // Without primal values build_classify_dual works out 1 / |dv| itself in mode 'n', so these
  // entries just go to build_factor_candidates in the slack fallback.
  const bool sc = ouris_is_scaled(lp) != 0;
  for (int32_t j = 0; j < d->icols; ++j) {
    if (fixed(lp, j)) {
      V[j] = j < d->cols ? 0.0 : 1e75;
      continue;
    }
    const double c = buildcore_rcmag(lp, j, sc);
    V[j] = c < 1e-75 ? 1e75 : 1.0 / c;
  }
  buildcore_charge(clock, 2 * uint64_t(d->icols));
}

// Search of the threshold upward by factors of 10 from T0 below limit.
int dual_search(ZLVENV *env, ZLVLP *lp, const double *V, const double *dv, double T0, double limit,
                double Rd, double Vd, double *best, double *remembered, bool *improved_last) {
  // Stops once the trial is dual feasible, its infeasibility exceeds neither measure of the stored
  // duals, it is 1e-5 or less, or T reaches limit. From 1e3 with limit 1e9 at most six trials run,
  // at 1e3 to 1e8.
  double T = T0;
  for (;;) {
    int32_t F = 1;
    double H = 0.0;
    const int st = build_classify_dual(env, lp, &F, &H, V, dv, T, 'n');
    if (st != 0) return st;
    *improved_last = H < *best;
    if (H < *best) {
      *best = H;
      *remembered = T;
    }
    T *= 10.0;
    if (!(F == 1 && (H > Rd || H > Vd) && H > 1e-5 && T < limit)) break;
  }
  return 0;
}

}  // namespace

// stat and head have to be the solution record's arrays, because build_classify_dual reads the
// basis from there. len1 receives the list length under a practically open threshold, len2 the
// final length.
int build_dual_superbasis_search(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head,
                                 int32_t *len1, int32_t *len2, double resid, double infeas,
                                 int32_t reduce) {
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  const double tol = std::max({buildcore_param(env, ZLV_PARAM_EPOPT, 1e-6),
                               buildcore_param(env, ZLV_PARAM_EPRHS, 1e-6), resid, infeas});
  const int64_t W = int64_t(N) + m + 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(double), W, sizeof(double), W, sizeof(int32_t), W))
    return 1001;
  void *block = zlvsys_calloc(env->allocator, 1, bytes);
  if (block == nullptr) return 1001;
  char *at = static_cast<char *>(block);
  auto *V = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), W));
  auto *dv = reinterpret_cast<double *>(zlvsys_carve(&at, sizeof(double), W));
  auto *list = reinterpret_cast<int32_t *>(zlvsys_carve(&at, sizeof(int32_t), W));
  dual_thresholds(lp, V, clock);
  build_clipped_reduced_costs(lp, dv, clock);
  const bool primal = has_primal(lp);
  int32_t F = 1;
  double H = 0.0;
  int st = build_classify_dual(env, lp, &F, &H, V, dv, 1e75, 'n');
  if (st == 0) *len1 = s->dlist.count;
  const double T0 = primal ? 0.01 : 1e3, limit = primal ? 1e7 : 1e9;
  double best = 1e75, remembered = -1e75;
  bool improved_last = false;
  if (st == 0)
    st = dual_search(env, lp, V, dv, T0, limit, resid, infeas, &best, &remembered, &improved_last);
  if (st == 0 && best > 1.0 && best > 1e6 * resid) {
    // Far from dual feasible: a condition-checked slack basis instead.
    st = build_slack_basis(env, lp, stat, head);
    int32_t na = m;
    if (st == 0) {
      std::memcpy(list, head, sizeof(int32_t) * size_t(m));
      st = build_factor_candidates(env, lp, &na, list, 0, nullptr, tol, V, V);
    }
    if (st == 0) {
      // build_classify_dual skips columns marked 1, so the old marks have to go before the new
      // head is entered.
      for (int32_t j = 0; j < d->icols_art; ++j)
        if (stat[j] == 1) stat[j] = 0;
      for (int32_t i = 0; i < m; ++i) {
        head[i] = list[i];
        stat[head[i]] = 1;
      }
      best = 1e75;
      remembered = -1e75;
      build_clipped_reduced_costs(lp, dv, clock);
      st = dual_search(env, lp, V, dv, T0, limit, resid, infeas, &best, &remembered,
                       &improved_last);
    }
  }
  // The solution record holds the last trial; if that was not the best one, the classification is
  // repeated with the remembered threshold.
  if (st == 0 && !improved_last) st = build_classify_dual(env, lp, &F, &H, V, dv, remembered, 'n');
  if (st == 0 && reduce != 0 && s->dlist.count > 100) {
    // Shorten the list by bisection of the threshold (geometric mean)
    // while the dual infeasibility stays within 1 % of the best.
    double lo = 1e75, hi = 0.0;
    // V changes its index here from column to basic position, as mode 'b' expects. Unlisted
    // positions get 1e75, above the bisection thresholds, so they cannot join.
    for (int32_t p = 0; p < m; ++p) V[p] = 1e75;
    for (int32_t k = 0; k < s->dlist.count; ++k) {
      const int32_t p = s->dlist.index[k];
      const double a = std::fabs(dv[head[p]]);
      V[p] = a == 0.0 ? 1e75 : 1.0 / a;
      lo = std::min(lo, V[p]);
      hi = std::max(hi, V[p]);
    }
    hi += 1e-10;
    int32_t L0 = s->dlist.count, L1 = 0;
    for (;;) {
      // M keeps the reduced costs above 1 / M in magnitude. For magnitudes from 0.001 to 10, V
      // runs from 0.1 to 1000 and M is about 10, so values above 0.1 stay listed. Accepted
      // thresholds become hi, rejected ones lo.
      const double M = std::sqrt(hi * lo);
      st = build_classify_dual(env, lp, &F, &H, V, dv, M, 'b');
      if (st != 0) break;
      bool accept = false;
      if (F == 2) {
        // From here on a trial must be dual feasible or have zero infeasibility to be accepted.
        best = 0.0;
        accept = true;
      } else if (H <= 1.01 * best) {
        accept = true;
      }
      if (accept) {
        hi = M;
        L0 = s->dlist.count;
        if (!(hi / lo > 2.0 && L1 + 100 < L0)) break;
      } else {
        lo = M;
        L1 = s->dlist.count;
        if (!(hi / lo > 2.0 && L1 + 100 < L0)) {
          // The rejected trial is still in the solution record, so the list for hi, the last
          // accepted threshold or the starting one, is built again.
          st = build_classify_dual(env, lp, &F, &H, V, dv, hi, 'b');
          break;
        }
      }
    }
  }
  if (st == 0) *len2 = s->dlist.count;
  zlvsys_free(env->allocator, &block);
  return st;
}

namespace {

int dual_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head, SuperbScratch *sc) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  const double epopt = buildcore_param(env, ZLV_PARAM_EPOPT, 1e-6);
  const double eprhs = buildcore_param(env, ZLV_PARAM_EPRHS, 1e-6);
  double Rd = 0.0, Vd = 0.0;
  build_dual_residuals(lp, &Rd, &Vd, clock);
  const double tol = std::max({epopt, eprhs, Rd, Vd});
  const bool primal = has_primal(lp);
  build_bound_distances(lp, primal ? sc->rowslack : nullptr, sc->rowdual,
                        primal ? sc->dist : nullptr, sc->rcmag, clock);
  for (int32_t j = 0; j < d->icols_art; ++j) stat[j] = 0;
  // Limit below which a reduced cost counts as zero, held between 1e-10 and 1e-8. With Rd = 1e-9,
  // Vd = 3e-7 and epopt = 1e-6 it is 1e-9.
  const double dt = std::max(1e-10, std::min({Rd, Vd, epopt, 1e-8}));
  double pt = std::max(1e-10, std::min(eprhs, 1e-8));
  if (primal) {
    double R = 0.0, V = 0.0;
    const int st = build_primal_residuals(env, lp, &R, &V);
    if (st != 0) return st;
    // The matching limit for bound distances; it drops below 1e-8 when the stored primal values
    // have smaller residuals than that.
    pt = std::max(1e-10, std::min({eprhs, 1e-8, std::max(R, V)}));
  }
  int32_t na = 0, nb = 0;
  if (primal) {
    buildcore_rank_by_ratio(lp, sc, pt, dt, &na, &nb);
  } else {
    for (int32_t j = 0; j < N; ++j) {
      // Without primal values there are no bound distances to rank by, so list A stays empty, list
      // B takes the columns with a reduced cost near zero, and distances and row slacks are passed
      // on as zeros.
      if (sc->rcmag[j] < dt) sc->listb[nb++] = j;
      sc->dist[j] = 0.0;
    }
    for (int32_t i = 0; i < m; ++i) sc->rowslack[i] = 0.0;
  }
  buildcore_charge(clock, 3 * uint64_t(N) + uint64_t(m));
  int st = build_factor_candidates(env, lp, &na, sc->lista, nb, sc->listb, tol, sc->rowslack,
                                   sc->dist);
  if (st != 0) return st;
  for (int32_t i = 0; i < m; ++i) {
    head[i] = sc->lista[i];
    stat[head[i]] = 1;
  }
  int32_t len1 = 0, len2 = 0;
  return build_dual_superbasis_search(env, lp, stat, head, &len1, &len2, Rd, Vd, 1);
}

}  // namespace

int build_dual_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr ||
      !ouris_has_basis_values(lp) || stat == nullptr || head == nullptr)
    return 1009;
  simputil_drop_artificials(lp);
  // A factor record that cannot be made is a failure like any later one:
  // the start is dropped and the warning printed.
  int st = lp->factor == nullptr ? lu_ensure_factor(env, lp) : 0;
  // saved has a meaning just when the mode was switched, so this flag guards the restore. On
  // success the mode is left off.
  const bool switched = st == 0;
  const int32_t saved = switched ? buildcore_adaptive_off(env, lp) : 0;
  SuperbScratch sc;
  if (st == 0) st = buildcore_superb_alloc(env, lp->lpdata, &sc);
  if (st == 0) st = dual_superbasis(env, lp, stat, head, &sc);
  buildcore_superb_free(env, &sc);
  if (st != 0) {
    // The head, statuses and list may be half built at this point, so they are dropped before the
    // error is returned.
    load_free_basis(env, lp);
    superbas_list_clear(&lp->solution->dlist, detmt_env_clock(env));
    message_printf(env, env_warning_channel(env), "Dual superbasis not built.\n");
    if (switched) buildcore_adaptive_restore(lp, saved);
  }
  return st;
}
