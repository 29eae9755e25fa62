// Start-of-solve heuristics: the three trivial points, the shift heuristic
// and the direct submission they share with the greedy heuristic, and the
// callback step before the search starts.
#include "zelvo/heur/beforelpheur.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/model/constraints.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
// Coefficients, bound gaps and shifts up to this size count as zero.
constexpr double kTiny = 1e-13;
// Work units the shift heuristic may spend between two termination checks.
constexpr uint64_t kCheckEvery = 10000000;

bool has_solution(const MipSearchState *s) { return s->incumbent != nullptr && mipincum_has_solution(s->incumbent); }

// Lazy constraints, a Benders partition, legacy lazy-constraint or
// incumbent callbacks, a candidate callback, quadratic constraints: the
// trivial points would bypass what these add to the model.
bool side_conditions(ZLVENV *env, ZLVLP *p) {
  // A null problem has no side conditions; the caller also passes the problem this one was
  // presolved from, which may not exist.
  if (p == nullptr) return false;
  if (p->lpdata != nullptr && p->lpdata->lazycons != nullptr) return true;
  if (p->benders != nullptr || ouris_has_qconstraints(p)) return true;
  void *f = nullptr;
  if (mipuctrl_getlazycb(env, &f, nullptr) == 0 && f != nullptr) return true;
  f = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, nullptr) == 0 && f != nullptr) return true;
  // A generic candidate callback may reject a point with rows; before the
  // search those rows have no pool to go to and would be lost.
  const GenericCallback *g = callback_problem_generic(p);
  return g != nullptr && g->func != nullptr && (g->mask & 0x20) != 0;
}

// Answers 0 to go on, otherwise the stop reason already mapped to a MIP status.
int termination(ZLVENV *env) {
  const int t = callback_check_termination(env);
  return t != 0 ? callback_map_lp_status_to_mip(t) : 0;
}

// Residual r (activity minus right-hand side) of a row of sense s violates
// the row beyond eps; rng is the range of an 'R' row.
bool violated_row(char s, double r, double eps, double rng) {
  switch (s) {
    case 'L':
      return r > eps;
    case 'G':
      return r < -eps;
    case 'R':
      // The sign of the range decides the side: with rng 4 the residual may lie in 0 to 4, with
      // rng -3 in -3 to 0, each widened by eps.
      return r < std::min(0.0, rng) - eps || r > std::max(0.0, rng) + eps;
    default:
      return std::fabs(r) > eps;
  }
}

// A change of one column at which a row's residual becomes zero; t is relative to the column's
// current value, not a value of the column.
struct Breakpoint {
  double t;
  int dir;  // +1 crossing upward violates the row, -1 satisfies it
};

}  // namespace

// Checks the ordered sets, submits the point, logs it if accepted, then applies the stop rules and
// the progress callback. A rejected point is not an error: the status can still be 0, with *found
// 0 and *objective 1e75. Both outputs may be null.
int beforelpheur_submit_point(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, int source,
                              int *found, double *objective, const TimerRecord *timer) {
  int acc = 0;
  double obj = 1e75;
  // Special ordered sets are checked here by their members' order: the
  // submission's own check measures them by weights alone.
  const SosData *sos = lp->lpdata->sos;
  if (sos != nullptr && sos->count > 0) {
    int32_t bad = 0;
    mipbbsos_sosinfeas(lp, sos, x, 0, &bad, nullptr, 1e-9);
    if (bad > 0) {
      if (found != nullptr) *found = 0;
      if (objective != nullptr) *objective = 1e75;
      return 0;
    }
  }
  int st = heurmgr_submitsol(env, state, nullptr, lp, nullptr, 1, 1, 0, 1, x, source, &acc, &obj);
  PostedList posted{nullptr, nullptr, 0};
  if (st == 0) {
    if (acc && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 1)
      mipnodelog_found_incumbent(env, state->nodelog, timer, lp->lpdata->objsen, obj);
    // The stop check, and the progress callback after it, also run when the point was rejected; a
    // stop status suppresses the callback.
    st = heurmgr_check_stop(env, lp, state, zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL));
    const GenericCallback *g = callback_problem_generic(lp);
    if (st == 0 && g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) != 0)
      st = callback_invoke_ctx16(env, lp, state, state, g->func, g->handle, &env->cb_context, &posted,
                                 ZLVCB_FLAG_MIP);
  }
  // Reached on failure too, which is why the list is set up empty before the first status test.
  callback_free_ctx8_list_untimed(env, &posted);
  if (found != nullptr) *found = acc;
  if (objective != nullptr) *objective = acc ? obj : 1e75;
  return st;
}

// Updates the residuals and the count of violated rows for a change of column j, touching only the
// rows of that column. The point itself is not changed, so the caller must add the same change to
// x[j]. An 'L' row with residual 2 and coefficient 1 goes to -1 under a change of -3, and
// *violated falls by one.
void beforelpheur_shift_column(ZLVENV *env, ZLVLP *lp, int32_t j, double *residual, int32_t *violated,
                               double change) {
  const LpData *d = lp->lpdata;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
    const double a = d->matval[p];
    if (std::fabs(a) <= kTiny) continue;
    const int32_t i = d->matind[p];
    const double rng = d->rngval != nullptr ? d->rngval[i] : 0.0;
    const bool before = violated_row(d->sense[i], residual[i], eps, rng);
    residual[i] += change * a;
    const bool after = violated_row(d->sense[i], residual[i], eps, rng);
    if (before != after) *violated += after ? 1 : -1;
  }
}

// Looks for a feasible point by moving one column at a time to where the fewest rows are violated,
// for up to five sweeps. The point is submitted only when no violated row is left; otherwise the
// result is 0 without a point.
int beforelpheur_shift(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer) {
  const LpData *d = lp->lpdata;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (state == nullptr) return 1004;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0) return 0;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  Allocator *A = env->allocator;
  int64_t maxlen = 0;
  for (int32_t j = 0; j < n; ++j) maxlen = std::max<int64_t>(maxlen, d->matcnt[j]);
  double *x = static_cast<double *>(zlvsys_calloc(A, size_t(n), sizeof(double)));
  double *res = static_cast<double *>(zlvsys_calloc(A, size_t(m > 0 ? m : 1), sizeof(double)));
  // An equality row gives two breakpoints, hence twice the longest column; the extra entry keeps
  // the size above zero when all columns are empty.
  Breakpoint *bp = static_cast<Breakpoint *>(zlvsys_malloc(A, sizeof(Breakpoint) * size_t(2 * maxlen + 1)));
  int st = 0;
  uint64_t work = 0, since = 0;
  int32_t viol = 0;
  // Moves the pending work into the deterministic clock and into the amount counted since the last
  // termination check.
  auto charge = [&]() {
    detmt_charge(env, work);
    since += work;
    work = 0;
  };
  // The body is a lambda so that an early return still reaches the final charge and the three
  // frees below, with st carrying the result.
  [&]() {
    if (x == nullptr || res == nullptr || bp == nullptr) {
      st = 1001;
      return;
    }
    for (int32_t i = 0; i < m; ++i) {
      // With every column at zero the activity is 0, so the residual is minus the right-hand side;
      // nonzero starting values are added in the next loop.
      res[i] = -d->rhs[i];
      if (violated_row(d->sense[i], res[i], eps, d->rngval != nullptr ? d->rngval[i] : 0.0)) ++viol;
    }
    work += uint64_t(m);
    // Start at zero where the bounds allow it, otherwise at the bound of
    // smaller magnitude.
    for (int32_t j = 0; j < n; ++j) {
      const double l = d->lb[j], u = d->ub[j];
      double v = 0.0;
      // Bounds 2 to 10 start at 2 and bounds -8 to -3 start at -3. Bounds that cross by more than
      // kTiny end the heuristic with status 0 and no point.
      if (l <= kTiny && u >= -kTiny) v = 0.0;
      else if (l > u + kTiny) return;
      else v = std::fabs(l) <= std::fabs(u) ? l : u;
      if (v != 0.0) {
        x[j] = v;
        beforelpheur_shift_column(env, lp, j, res, &viol, v);
        work += uint64_t(d->matcnt[j]);
      }
    }
    charge();
    for (int sweep = 0; viol > 0; ++sweep) {
      // The check at the start of a sweep also restarts the work count
      // between checks.
      charge();
      since = 0;
      if ((st = termination(env)) != 0) return;
      const int32_t at_start = viol;
      for (int32_t j = 0; j < n && viol > 0; ++j) {
        const double l = d->lb[j], u = d->ub[j];
        if (u - l <= kTiny) continue;
        const bool continuous = d->ctype == nullptr || d->ctype[j] == 'C';
        int64_t nb = 0;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          const double a = d->matval[p];
          if (std::fabs(a) <= kTiny) continue;
          const int32_t i = d->matind[p];
          // Solves res + a * t = 0: a residual of 6 with coefficient 2 gives t = -3. Breakpoints
          // that would take the column outside its bounds are dropped below.
          const double t = -res[i] / a;
          const double y = x[j] + t;
          if (y < l - kTiny || y > u + kTiny) continue;
          const char s = d->sense[i];
          // With a positive coefficient, raising the column raises the activity, so an 'L' row
          // becomes violated beyond t and a 'G' row becomes satisfied. A negative coefficient
          // swaps the two.
          if (s == 'L') bp[nb++] = {t, a > 0 ? 1 : -1};
          else if (s == 'G') bp[nb++] = {t, a > 0 ? -1 : 1};
          else if (s == 'E') {
            // An equality row holds only at t itself, so it is satisfied on arrival and violated
            // again just beyond.
            bp[nb++] = {t, 1};
            bp[nb++] = {t, -1};
          }
        }
        work += uint64_t(d->matcnt[j]) * 2;
        std::sort(bp, bp + nb, [](const Breakpoint &a, const Breakpoint &b) { return a.t < b.t; });
        work += uint64_t(nb) * 4;
        // c follows the violated rows from left to right, relative to the count left of the first
        // breakpoint, so it may go negative and serves only for comparison. Suppose a continuous
        // column has a 'G' row satisfied from t = 1 and an 'L' row violated beyond t = 4. Both
        // breakpoints then offer -1, and c ends at 0. The first offer is taken because best starts
        // above the number of rows.
        int64_t c = 0, best = int64_t(m) + 1;
        double shift = 0.0;
        auto offer = [&](int64_t cnt, double s) {
          // On equal counts the first sweep takes the smallest move and later sweeps the largest,
          // so in that example sweep 0 shifts by 1 and later ones by 4.
          const bool better = cnt < best || (cnt == best && (sweep == 0 ? std::fabs(s) < std::fabs(shift)
                                                                        : std::fabs(s) > std::fabs(shift)));
          if (better) {
            best = cnt;
            shift = s;
          }
        };
        for (int64_t g = 0; g < nb;) {
          double T = bp[g].t;
          int64_t e = g, up = 0, down = 0;
          // Distances are measured from the first breakpoint of the group, not from the previous
          // one, so a chain of close values cannot stretch a group.
          while (e < nb && bp[e].t - T <= 1e-10) {
            if (bp[e].dir > 0) ++up;
            else ++down;
            ++e;
          }
          // At the breakpoint itself the newly satisfied rows already hold and the others are not
          // yet violated, so down is subtracted before the offer and up is added after it.
          const int64_t c_at = c - down;
          // The tolerance lets a value just below an integer count as that integer: 2.99999999995
          // gives Z = 3 and is snapped to 3.
          const double Z = std::floor(T + 1e-10);
          const bool integral = T - Z <= 1e-10;
          if (integral) {
            T = Z;
            offer(c_at, T);
          } else if (continuous) {
            offer(c_at, T);
          }
          c = c_at + up;
          // An integer column cannot stop at 2.5, so 3 is offered with the count beyond the group.
          // That count holds only if the next group lies past 3; otherwise the later group
          // decides.
          if (!continuous && !integral && (e == nb || bp[e].t - 1e-10 > Z + 1)) offer(c, Z + 1);
          g = e;
        }
        if (std::fabs(shift) > kTiny) {
          // Residuals, violation count and x[j] must move by the same shift, or the later
          // breakpoints would be computed from a stale row state.
          beforelpheur_shift_column(env, lp, j, res, &viol, shift);
          x[j] += shift;
          work += uint64_t(d->matcnt[j]);
        }
        if (work + since > kCheckEvery) {
          charge();
          if (since > kCheckEvery) {
            since = 0;
            if ((st = termination(env)) != 0) return;
          }
        }
      }
      // The first sweep may end without progress, since the next one breaks ties differently;
      // after that each sweep must lower the count to go on.
      if (sweep > 0 && viol >= at_start) break;
      if (sweep >= 4) break;
    }
    charge();
    if (viol == 0) st = beforelpheur_submit_point(env, lp, state, x, 38, nullptr, nullptr, timer);
  }();
  // Picks up work still pending after an early return, such as the one for crossing bounds.
  detmt_charge(env, work);
  zlvsys_free(A, &x);
  zlvsys_free(A, &res);
  zlvsys_free(A, &bp);
  return st;
}

// Tries zero, all lower bounds and all upper bounds, then the shift heuristic if there is still no
// solution, and finally the greedy heuristic. Settings or model features that rule this out give
// status 0 without a point; a nonzero status from any step ends the sequence.
int beforelpheur_trivial(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  if (zlvparams_long_or(env, ZLV_PARAM_HEURFREQ, 0) == -1 || zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) == 0.0 ||
      zlvparams_int_or(env, 2148, 1) == 0)
    return 0;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (state == nullptr || state->incumbent == nullptr) return 0;
  if (ouris_has_presolve_state(lp) || has_solution(state)) return 0;
  // Both the problem and the one it was presolved from (when any).
  if (side_conditions(env, lp) || side_conditions(env, mipincum_next_link(lp))) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  if (n <= 0 || d->ctype == nullptr) return 0;
  // The columns the search solves on a linearised copy have no trivial
  // points here.
  for (int32_t j = 0; j < n; ++j)
    if (d->ctype[j] == 'S' || d->ctype[j] == 'N') return 0;
  if (d->gconstr != nullptr && d->gconstr->total > 0) return 0;
  bool lfin = true, ufin = true, zero_in = true, lnonneg = true, unonpos = true;
  int32_t j = 0;
  // Stops once none of the three points is possible. The two sign flags may then be incomplete,
  // but they are read only when zero_in is still true, which means all columns were scanned. j is
  // also the work charged.
  for (; j < n && (lfin || ufin || zero_in); ++j) {
    const double l = d->lb[j], u = d->ub[j];
    // Written as a negated comparison so that a NaN bound counts as not finite too.
    if (!(std::fabs(l) < kInf)) lfin = false;
    if (!(std::fabs(u) < kInf)) ufin = false;
    if (l > 0.0 || u < 0.0) zero_in = false;
    if (l < -1e-6) lnonneg = false;
    if (u > 1e-6) unonpos = false;
  }
  detmt_charge(env, uint64_t(j));
  int st = 0;
  // Zero is skipped when it matches another point within 1e-6. With bounds 0 to 5 and 0 to 1 it
  // equals the lower-bound point, which is submitted below.
  if (zero_in && !lnonneg && !unonpos) {
    double *z = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n), sizeof(double)));
    if (z == nullptr) return 1001;
    st = beforelpheur_submit_point(env, lp, state, z, 40, nullptr, nullptr, timer);
    zlvsys_free(env->allocator, &z);
    if (st != 0) return st;
  }
  // The bound arrays are submitted in place, as the submission takes a const point. The upper
  // bounds are tried even if the lower ones were accepted.
  if (lfin && (st = beforelpheur_submit_point(env, lp, state, d->lb, 41, nullptr, nullptr, timer)) != 0) return st;
  if (ufin && (st = beforelpheur_submit_point(env, lp, state, d->ub, 42, nullptr, nullptr, timer)) != 0) return st;
  if (!has_solution(state) && (st = beforelpheur_shift(env, lp, timer)) != 0) return st;
  const int32_t order = 2;
  // Runs whether or not an earlier step found a solution, and its status becomes the result.
  return beforelpheur_greedy_binary(env, state, lp, nullptr, lp->mipdata, nullptr, nullptr, 1, nullptr, nullptr, 0,
                                    timer, 1, &order);
}

int beforelpheur_callback_start(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer, int status) {
  // A status from an earlier step is passed through unchanged and the callback is not called.
  if (status != 0) return status;
  if (env == nullptr || lp == nullptr) return 1004;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const GenericCallback *g = callback_problem_generic(lp);
  if (state == nullptr || g == nullptr || g->func == nullptr ||
      (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) == 0)
    return 0;
  PostedList posted{nullptr, nullptr, 0};
  int st = callback_invoke_ctx16(env, lp, state, state, g->func, g->handle, &env->cb_context, &posted,
                                 ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  if (st != 0) return st;
  int found = 0;
  // The completion runs only when the incumbent's list has entries; found stays 0 otherwise, which
  // also keeps the log line below from being written.
  if (state->incumbent != nullptr && mipincum_list_is_empty(state->incumbent) == 0)
    st = heurmgr_complete_partial(env, state, lp, lp->mipdata != nullptr ? lp->mipdata->worker : nullptr, nullptr,
                                  &found, nullptr, 0, 0);
  // A posted solution that became the incumbent is announced like the
  // other start-of-solve points.
  if (st == 0 && found && timer != nullptr && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 1 &&
      mipincum_has_solution(state->incumbent) != 0)
    mipnodelog_found_incumbent(env, state->nodelog, timer, lp->lpdata->objsen,
                               mipincum_get_sol_objective(state->incumbent));
  // Comes after the completion so that a solution gained there counts towards the stop rules. The
  // default limit is close to the int64 maximum and so acts as no limit.
  if (st == 0)
    st = heurmgr_check_stop(env, lp, state, zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL));
  return st;
}
