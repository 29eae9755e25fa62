/*
 * Carries a dual simplex start to a basis in two pushes: a dual push on the dual superbasic list,
 * then a primal push on the primal superbasic columns. dmegiddo_crossover drives both and swaps
 * the work records between them. In between, dmegiddo_prepare_primal picks the superbasic columns
 * by trial, scoring a choice with the infeasibility sum of the basic values it gives. The steps
 * communicate through the solution record (column statuses, basis head, basic values, plist and
 * dlist), so a status change counts only once the list and then the basic values have been rebuilt
 * from it.
 */
#include "zelvo/simplex/dmegiddo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/megutil.h"
#include "zelvo/simplex/pmegiddo.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;

void charge(DetClock *clock, int64_t work) {
  // Work that is not positive is dropped before the cast, because a negative count would become a
  // huge unsigned charge.
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

// Value of working column j in the basis record: the column value, or the
// activity of the row of a logical column.
double stored_value(const ZLVLP *lp, int32_t j) {
  const BasisRecord *b = lp->basis;
  if (j < lp->lpdata->cols) return b->x[j];
  double a = 0.0;
  const int32_t r = megutil_unit_row(lp, j, &a);
  return r >= 0 ? b->rowval[r] : 0.0;
}

}  // namespace

// The tolerance only decides whether a position counts; the full distance to the bound is then
// added. With lb = 0, tol = 1e-6 and v = -0.5 the sum grows by 0.5, while v = -1e-7 adds nothing.
// From wcols up to icols the bounds are 0 and infinity, and beyond icols the value has to be 0.
double dmegiddo_trial_primal_infeasibility(const ZLVLP *lp, int32_t *count, double tol) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  double q = 0.0;
  int32_t c = 0;
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t k = head[p];
    const double v = xb[p];
    if (k < d->wcols) {
      if (d->lb[k] > -kInf && v < d->lb[k] - tol) {
        // The value is cut at 1e17 in size, so one runaway entry cannot push the sum out of range.
        q += d->lb[k] - std::max(v, -1e17);
        ++c;
      } else if (d->ub[k] < kInf && v > d->ub[k] + tol) {
        q += std::min(v, 1e17) - d->ub[k];
        ++c;
      }
    } else if (k < d->icols) {
      if (v < -tol) {
        q -= v;
        ++c;
      }
    } else if (std::fabs(v) > tol) {
      q += std::fabs(v);
      ++c;
    }
  }
  if (count != nullptr) *count = c;
  return q;
}

// Overwrites the simplex work's drow. Columns from wcols on are not visited by status, since their
// bound is 0 and contributes nothing.
void dmegiddo_nonbasic_rhs(ZLVLP *lp, const double *lower, const double *upper, const double *rhs,
                           DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  double *w = lp->simplex->drow;
  for (int32_t i = 0; i < d->rows; ++i) w[i] = rhs[i];
  int64_t work = d->rows + d->wcols;
  for (int32_t j = 0; j < d->wcols; ++j) {
    double v = 0.0;
    // Status 3 matches neither case, so a superbasic column is subtracted once, through plist
    // below, and not at a bound as well.
    if (stat[j] == 0 && lower[j] != 0.0 && lower[j] > -kInf) v = lower[j];
    else if (stat[j] == 2 && upper[j] < kInf) v = upper[j];
    else continue;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    sparse_vec_axpy_into(w, &col, clock, -v);
    work += 2 * int64_t(col.count);
  }
  const IndexValueList &pl = s->plist;
  for (int32_t e = 0; e < pl.count; ++e) {
    SparseVec col;
    sparse_get_column(lp, pl.index[e], &col);
    sparse_vec_axpy_into(w, &col, clock, -pl.value[e]);
    work += 2 * int64_t(col.count);
  }
  charge(clock, work);
}

// The result is strictly negative. A value near 0 means a small reduced cost far from the bound, a
// good superbasic candidate; a very negative one means the column belongs at its bound. For
// example dj = 2 at distance 0.5 gives -4.
double dmegiddo_primal_ratio(const ZLVLP *lp, int32_t j, double dj, double dist) {
  const LpData *d = lp->lpdata;
  double a = std::fabs(dj), dd = dist;
  if (ouris_is_scaled(lp) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr) {
    if (j < d->cols) {
      // Reduced cost and distance scale inversely, so the factor enters the ratio squared: with a
      // column scale of 4 the pair (2, 0.5) becomes (8, 0.125) and the ratio -64 instead of -4.
      a *= d->act_colscale[j];
      dd /= d->act_colscale[j];
    } else {
      double c = 0.0;
      const int32_t r = megutil_unit_row(lp, j, &c);
      if (r >= 0) {
        a /= d->act_rowscale[r];
        dd *= d->act_rowscale[r];
      }
    }
  }
  return -std::clamp(a, 1e-13, 1e20) / std::min(1e20, std::max(1e-13, dd));
}

double dmegiddo_primal_infeasibility(const ZLVLP *lp) { return dmegiddo_trial_primal_infeasibility(lp, nullptr, 0.0); }

// Sums basic, at-bound and superbasic contributions separately; a column falls in one group by its
// status. A caller's cost array needs icols entries, as logical columns are priced from it too,
// while the LP data's objective covers the first cols columns only.
double dmegiddo_primal_objective(const ZLVLP *lp, const double *cost) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const int32_t *stat = solution_colstat(s);
  const double *xb = solution_basicval(s);
  auto c_of = [&](int32_t j) {
    if (j >= d->icols) return 0.0;
    if (cost != nullptr) return cost[j];
    return j < d->cols ? d->obj[j] : 0.0;
  };
  double obj = 0.0;
  for (int32_t p = 0; p < d->rows; ++p)
    if (head[p] < d->icols) obj += c_of(head[p]) * xb[p];
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (stat[j] == 0 && d->lb[j] > -kInf && d->lb[j] != 0.0) obj += c_of(j) * d->lb[j];
    if (stat[j] == 2 && d->ub[j] < kInf && d->ub[j] != 0.0) obj += c_of(j) * d->ub[j];
  }
  const IndexValueList &pl = s->plist;
  for (int32_t e = 0; e < pl.count; ++e)
    if (pl.index[e] < d->wcols) obj += c_of(pl.index[e]) * pl.value[e];
  const double off = lp->simplex != nullptr ? lp->simplex->obj_offset : 0.0;
  return obj + off;
}

// On entry red must hold the signed reduced costs of the stored dual solution, and lp->basis the
// point the distances are measured at. On success the statuses, plist and basic values belong to
// the chosen threshold, and with refactor 0 red holds the rates for the push.
int dmegiddo_prepare_primal(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                            const double *rhs, int32_t refactor, double *red, int32_t *target) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const double tau = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t E = d->wcols, A = d->icols;
  int32_t *stat = solution_colstat(s);
  // The factorisation, refreshed when asked; the basic values follow.
  int fs = pmegiddo_basic_values(env, lp, nullptr, lower, upper, rhs, refactor, nullptr);
  // Code 9002 does not stop the preparation; it is kept in fs and handed to the caller at the end.
  if (fs != 0 && fs != 9002) return fs;
  Allocator *a = alloc_of(env);
  double *dist = load_alloc<double>(a, std::max<int32_t>(1, A));
  double *ratio = load_alloc<double>(a, std::max<int32_t>(1, A));
  if (dist == nullptr || ratio == nullptr) {
    zlvsys_free(a, &dist);
    zlvsys_free(a, &ratio);
    return 1001;
  }
  // Target statuses.
  for (int32_t j = 0; j < A; ++j) {
    // A superbasic column aims for its lower bound if that is above -1e17, else its upper bound if
    // below 1e17, else it stays superbasic. So bounds (-1e20, 5) give target 2. Other columns keep
    // their status as target.
    if (stat[j] == 3)
      target[j] = (j >= E || lower[j] > -1e17) ? 0 : (upper[j] < 1e17 ? 2 : 3);
    else
      target[j] = stat[j];
  }
  // Each column's distance from the bound its status names (from 0 when
  // it has none) and its ratio against its reduced cost.
  for (int32_t j = 0; j < A; ++j) {
    const double x = stored_value(lp, j);
    if (j < E) {
      dist[j] = stat[j] == 0 ? std::fabs(x - lower[j]) : stat[j] == 2 ? std::fabs(upper[j] - x) : std::fabs(x);
    } else {
      dist[j] = std::fabs(x);
    }
    if (mark(lp, j) == 2 || stat[j] == 1) {
      // A ratio of 0 passes any negative threshold, so a column of mark 2 is made superbasic
      // whenever its distance reaches tau.
      ratio[j] = 0.0;
      continue;
    }
    ratio[j] = dmegiddo_primal_ratio(lp, j, red[j], dist[j]);
  }
  charge(clock, 8 * int64_t(A));
  // Threshold search: more columns stay superbasic as the threshold
  // falls, until the basic values are feasible.
  auto trial = [&](double L, double *q, int32_t *c) -> int {
    // Statuses are derived afresh from ratio, dist and target, not from the previous trial, so any
    // threshold can be replayed later with the same result.
    for (int32_t j = 0; j < A; ++j) {
      if (stat[j] == 1) continue;
      // L is negative here, so the factor makes the test stricter for an eased column: at L = -10
      // a ratio of -4 is listed normally, but an eased column needs at least -0.9.
      const double t = megutil_eased_column(lp, j) ? 0.09 * L : L;
      stat[j] = ratio[j] >= t && dist[j] >= tau ? 3 : target[j];
    }
    // The list has to match the new statuses before the basic values are solved, because those
    // subtract the superbasic values. The factor is reused, since the basis itself does not change
    // between trials.
    int st = build_primal_superbasic_list(env, lp);
    if (st != 0) return st;
    st = pmegiddo_basic_values(env, lp, nullptr, lower, upper, rhs, 0, nullptr);
    if (st != 0 && st != 9002) return st;
    *q = dmegiddo_trial_primal_infeasibility(lp, c, tau);
    charge(clock, 3 * int64_t(A));
    return 0;
  };
  double L = -1.0, B = 1e75, Lbest = -1.0;
  int32_t best_count = 0;
  bool last_best = false;
  int st = 0;
  // The thresholds tried are -1, -3.17, about -10.05, then ten times more each round until one
  // passes -1e6. The search ends sooner when no basic value violates its bounds by more than tau.
  for (;;) {
    double q = 0.0;
    int32_t c = 0;
    st = trial(L, &q, &c);
    if (st != 0) break;
    // Tells whether the statuses now in place are those of the best threshold; if not, that
    // threshold is replayed after the loop.
    last_best = q < B;
    if (q < B) {
      B = q;
      Lbest = L;
      best_count = c;
      if (L <= -999999.9999999999) break;
    } else if (L <= -999999.9999999999) {
      break;
    }
    L *= L <= -10.0 ? 10.0 : 3.17;
    if (c == 0) break;
  }
  const bool ended_on_best = last_best;
  if (st == 0 && !last_best) {
    double q = 0.0;
    int32_t c = 0;
    st = trial(Lbest, &q, &c);
  }
  // A long list is refined by bisection on the bound distances of its
  // entries: fewer superbasic columns while the basic values stay as good.
  IndexValueList *pl = &s->plist;
  if (st == 0 && pl->count > 100) {
    int32_t fc = 0;
    dmegiddo_trial_primal_infeasibility(lp, &fc, tau);
    bool F = fc == 0;
    // A copy is needed because the trials below rebuild plist in place.
    std::vector<int32_t> listed(pl->index, pl->index + pl->count);
    std::vector<double> kept(listed.size());
    for (size_t e = 0; e < listed.size(); ++e) kept[e] = ratio[listed[e]];
    // From here on ratio holds bound distances instead of ratios. Unlisted columns hold 0, which
    // fails a positive threshold and sends them to their target.
    for (int32_t j = 0; j < A; ++j) ratio[j] = 0.0;
    double lo = 1e300, hi = 0.0;
    for (size_t e = 0; e < listed.size(); ++e) {
      const int32_t j = listed[e];
      if (kept[e] <= -1e6) {
        // These entries pass the thresholds tried below and stay superbasic; they are also left
        // out of the range lo to hi.
        ratio[j] = 1e75;
        continue;
      }
      ratio[j] = dist[j];
      lo = std::min(lo, dist[j]);
      hi = std::max(hi, dist[j]);
    }
    lo -= 1e-10;
    auto bisect_trial = [&](double t, double *q, int32_t *c) -> int {
      for (int32_t j = 0; j < A; ++j) {
        if (stat[j] == 1) continue;
        // With a positive threshold the factor loosens the test: at t = 1 a distance of 0.5 keeps
        // an eased column superbasic, while another column goes to its target.
        stat[j] = ratio[j] >= (megutil_eased_column(lp, j) ? 0.09 * t : t) ? 3 : target[j];
      }
      int rs = build_primal_superbasic_list(env, lp);
      if (rs != 0) return rs;
      rs = pmegiddo_basic_values(env, lp, nullptr, lower, upper, rhs, 0, nullptr);
      if (rs != 0 && rs != 9002) return rs;
      *q = dmegiddo_trial_primal_infeasibility(lp, c, tau);
      charge(clock, 3 * int64_t(A));
      return 0;
    };
    int32_t W = pl->count, Z = 0;
    bool rebuild_lo = false;
    if (hi <= 0.0 || lo >= 1e299) {
      // the list stays
    } else if (hi <= 2.0 * lo) {
      rebuild_lo = !ended_on_best;
    } else {
      for (;;) {
        // The geometric mean suits distances spread over many magnitudes: lo = 1e-4 and hi = 1
        // give 0.01. The floor keeps the root defined when lo is not positive.
        const double mid = std::sqrt(std::max(lo, 1e-300) * hi);
        double q = 0.0;
        int32_t c = 0;
        st = bisect_trial(mid, &q, &c);
        if (st != 0) break;
        const int32_t W2 = pl->count;
        const bool feasible = c == 0;
        // Once a feasible choice is held (F), only a feasible one with no longer list replaces it.
        // Before that an infeasible trial may win by a smaller sum with no longer list, or by a
        // list about 4% shorter at a tolerable loss: with W = 1040 and best_count = 20, W2 may be
        // 1000 and c 21.
        const bool first_kind = feasible && !(F && W2 > W);
        const bool accept = first_kind || (!F && ((q < B && W2 <= W) ||
                                                  (q <= 3.0 * B && c <= 1.05 * best_count && 1.04 * W2 <= W)));
        if (accept) {
          if (first_kind) F = true;
          B = std::min(B, q);
          best_count = std::min(best_count, c);
          W = W2;
          if (hi <= 2.0 * mid) break;
          // lo is the last accepted threshold and hi the last rejected one, with Z the list length
          // at hi. Leaving from this branch needs no rebuild, since the accepted statuses are in
          // place.
          lo = mid;
          if (W2 <= Z + 100) break;
          continue;
        }
        // A rejected threshold is worth halving towards only while the bracket is wide and more
        // than 100 columns could be saved: W = 900 with W2 = 850 stops here.
        if (2.0 * lo < mid && W2 + 100 < W) {
          hi = mid;
          Z = W2;
          continue;
        }
        // The rejected trial has overwritten the statuses, so the choice at lo must be restored.
        rebuild_lo = true;
        break;
      }
    }
    if (st == 0 && rebuild_lo) {
      double q = 0.0;
      int32_t c = 0;
      st = bisect_trial(lo, &q, &c);
    }
  }
  zlvsys_free(a, &dist);
  zlvsys_free(a, &ratio);
  if (st != 0) return st;
  // Reduced costs for the primal push: a dual infeasible entry counts 0
  // and the column's working cost is shifted by its reduced cost (the dual
  // simplex removes the shifts).
  if (refactor == 0) {
    const double *dj = solution_redcost(s);
    DualSimplexWork *w = lp->dual;
    const double sense = double(d->objsen);
    for (int32_t j = 0; j < A; ++j) {
      if (mark(lp, j) == 2 || stat[j] == 1) {
        red[j] = 0.0;
        continue;
      }
      // The reduced cost in its own sign, as red still holds it from the
      // stored dual solution: the solution record's copy is negated for the
      // columns that were at the upper bound when it was computed, which the
      // statuses no longer tell once the search has moved a column. A shift
      // by the stored value would double such a column's dual infeasibility
      // instead of removing it.
      const double d_true = red[j];
      // Undoes the record's sign for a column bound for its upper bound, so v is tested in one
      // convention: not negative at a lower bound, not positive at an upper, zero for a free
      // column.
      const double v = target[j] == 2 ? -dj[j] : dj[j];
      bool infeasible = false;
      if (target[j] == 0) infeasible = v < -1e-10;
      else if (target[j] == 2) infeasible = v > 1e-10;
      else infeasible = std::fabs(v) > 1e-10;
      if (infeasible && w != nullptr && w->cost != nullptr) shift_cost_by(&w->perturb, lp, j, -sense * d_true);
      red[j] = infeasible ? 0.0 : v;
    }
    // Basic entries are cleared first and the dual superbasic values written over them afterwards;
    // in the other order those values would be lost. dlist is indexed by basis position, red by
    // column.
    const int32_t *head = solution_head(s);
    for (int32_t p = 0; p < d->rows; ++p)
      if (head[p] < A) red[head[p]] = 0.0;
    for (int32_t e = 0; e < s->dlist.count; ++e) {
      const int32_t p = s->dlist.index[e];
      if (p >= 0 && p < d->rows && head[p] < A) red[head[p]] = s->dlist.value[e];
    }
  }
  return fs;
}

// After the argument check, exits go through done, which undoes the record swaps according to the
// flags detached and primal_swapped. The method code and an earlier primal record are restored on
// success and failure alike.
int dmegiddo_crossover(ZLVENV *env, ZLVLP *lp, int32_t *interrupted) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || lp->simplex == nullptr ||
      lp->dual == nullptr || lp->basis == nullptr || interrupted == nullptr)
    return 1009;
  DetClock *clock = clock_of(env);
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  DualSimplexWork *w = lp->dual;
  ZLVCHNL *out = env_results_channel(env);
  const int32_t method = s->method;
  const int32_t repairs = sw->repair_count;
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  if (display) message_printf(env, out, "\nDual crossover.\n");
  simputil_tighten_tol2(&w->tol_dual);
  w->tol_ratio = w->tol_dual;
  const double floor = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ? 0.9 : 0.1;
  // Raises the pivot threshold to 0.1, or to 0.9 under numerical emphasis; a larger value is kept.
  if (sw->markowitz < floor) sw->markowitz = floor;
  Allocator *a = alloc_of(env);
  const int32_t N = d->icols_art;
  double *red = load_alloc<double>(a, std::max<int32_t>(1, N));
  int32_t *target = load_alloc<int32_t>(a, std::max<int32_t>(1, N));
  double *qvec = load_alloc<double>(a, std::max<int32_t>(1, d->rows));
  MegScratch sc;
  bool detached = false;
  bool primal_swapped = false;
  PrimalSimplexWork *earlier_primal = nullptr;
  int st = 0;
  if (red == nullptr || target == nullptr || qvec == nullptr) {
    message_printf(env, env_warning_channel(env), "Not enough memory for standard crossover.\n");
    goto done;
  }
  megutil_reduced_costs(lp, red, clock);
  st = price_rowcopy_build(env, lp);
  if (st != 0) goto done;
  {
    // The dual start of the push: factor, costs, duals, phase-1 marks.
    LuFactor *f = lp->factor;
    // A valid factor is reused unless it carries updates from iterations already counted.
    if (f == nullptr || !f->valid || (s->lscalar[0] != 0 && f->updates > 0)) {
      // Plain repair mode: a singular column goes to a bound, none is kept
      // superbasic for the push.
      st = f == nullptr ? lu_ensure_factor(env, lp) : 0;
      if (st == 0) {
        double markowitz = sw->markowitz > 0.0 ? sw->markowitz : 0.01;
        st = factor_factorize(env, lp, &markowitz, 0, nullptr, sw->sing_tol > 0.0 ? sw->sing_tol : 1e-11);
        sw->markowitz = markowitz;
      }
      if (st == 9002) st = 0;
      if (st != 0) goto done;
    }
    price_set_cost_vector(lp, clock);
    doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
    for (int32_t j = 0; j < N; ++j) doptutil_remark_column(lp, j, w->tol_ratio);
    w->phase = 1;
    dualopt_recompute_basic(lp, clock);
  }
  poptutil_nonbasic_rhs(lp, qvec, clock);
  st = dmegiddo_dual_push(env, lp, qvec, interrupted);
  if (st != 0 || lp->solstat != 0) goto done;
  // The primal side begins without pending updates, as the preparation below is asked not to
  // refactorise.
  if (lp->factor->updates > 0) {
    st = dualopt_refactor(env, lp);
    if (st != 0) goto done;
  }
  // Switch-over to the primal side: a primal work record of this call
  // (one of an earlier solve is set aside and comes back unchanged) with
  // the LP data's bounds and right-hand side.
  megutil_store_dual_solution(lp, clock);
  megutil_reduced_costs(lp, red, clock);
  price_rowcopy_free(env, lp);
  earlier_primal = lp->primal;
  lp->primal = nullptr;
  // Set before the new record is made, so a failing initialisation still brings the earlier one
  // back.
  primal_swapped = true;
  st = poptutil_init_work(env, lp);
  if (st != 0) goto done;
  {
    PrimalSimplexWork *pw = lp->primal;
    for (int32_t j = 0; j < d->wcols; ++j) {
      pw->lower[j] = d->lb[j];
      pw->upper[j] = d->ub[j];
    }
    for (int32_t i = 0; i < d->rows; ++i) pw->rhs[i] = d->rhs[i];
  }
  // Candidate arrays of m entries for the primal push.
  if (megscratch_alloc(env, &sc, d->rows) != 0) {
    st = 1001;
    goto done;
  }
  {
    s->method = 1;
    st = dmegiddo_prepare_primal(env, lp, d->lb, d->ub, d->rhs, 0, red, target);
    if (st == 9002) st = 0;
    if (st != 0) goto done;
    // Detached only after the preparation, which shifts costs through lp->dual. The local w keeps
    // the record reachable for its costs and for reattaching at done.
    lp->dual = nullptr;
    detached = true;
    // The preparation has already copied these values into red, so the list can be emptied now;
    // clearing it earlier would drop them.
    superbas_list_clear(&s->dlist, clock);
    s->dlist.removals = 0;
    st = dmegiddo_primal_push(env, lp, d->lb, d->ub, red, w->cost, target, interrupted, &sc);
    if (st != 0 || lp->solstat != 0) goto done;
    if (lp->factor != nullptr && lp->factor->updates > 0) {
      st = primopt_refactor(env, lp);
      if (st != 0) goto done;
    }
    // A repair during the push changed the basis, so red no longer fits it and is computed anew.
    if (sw->repair_count != repairs) megutil_reduced_costs(lp, red, clock);
  }
  // The basic variables whose reduced cost is not zero go to the dual
  // simplex as its dual superbasic list.
  {
    const int32_t *head = solution_head(s);
    for (int32_t p = 0; p < d->rows; ++p) {
      const int32_t k = head[p];
      double v = k < N ? red[k] : 0.0;
      if (k < d->wcols) {
        // A value is passed on only if the variable has the finite bound its sign asks for: v = -3
        // needs a finite upper bound, otherwise it becomes 0 and is not listed.
        if ((v < 0.0 && d->ub[k] >= kInf) || (v > 0.0 && d->lb[k] <= -kInf)) v = 0.0;
      } else if (v < 0.0) {
        v = 0.0;
      }
      if (std::fabs(v) <= 2e-10) continue;
      st = superbas_list_set(env, &s->dlist, p, std::clamp(v, -1e17, 1e17));
      if (st != 0) {
        // On failure the dual simplex gets an empty list rather than a partial one.
        superbas_list_clear(&s->dlist, clock);
        s->dlist.removals = 0;
        goto done;
      }
    }
    for (int32_t i = 0; i < d->rows; ++i) solution_duals(s)[i] = lp->basis->pi[i];
  }
done:
  if (detached) lp->dual = w;
  price_rowcopy_free(env, lp);
  if (primal_swapped) {
    // This frees the record lp->primal points to, so it has to run before the earlier record is
    // put back.
    poptutil_free_work(env, lp);
    lp->primal = earlier_primal;
  }
  zlvsys_free(a, &red);
  zlvsys_free(a, &target);
  zlvsys_free(a, &qvec);
  megscratch_free(env, &sc);
  superbas_list_clear(&s->plist, clock);
  s->plist.removals = 0;
  message_flush_channel(out);
  // *interrupted is read even when no push was reached, so the caller must set it before the call.
  // After an interruption the factor is discarded.
  if (*interrupted == 1 && lp->factor != nullptr)
    lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
  s->method = method;
  return st;
}
