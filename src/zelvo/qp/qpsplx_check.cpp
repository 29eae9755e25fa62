// The quadratic objective term of a vector, the kind of pass the QP
// simplex makes, and its tolerance and final infeasibility checks.
#include <algorithm>
#include <cmath>

#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"

namespace {

// A violation beyond this many times EPRHS makes the final check's verdict
// "non-optimal" instead of "optimal with unscaled infeasibilities".
constexpr double kFarOff = 1e3;

// The fallback also covers a getter that fails after writing to v, since only a zero return lets v
// through.
double dbl_param(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  if (env == nullptr || zlvparams_get_dbl(env, id, &v) != 0) return fallback;
  return v;
}

}  // namespace

// Returns half of x'Qx, with each entry of x first multiplied by its column factor when lp is
// scaled. A diagonal entry 4 at x = 3, unscaled, gives 0.5 * 3 * 3 * 4 = 18. Missing data gives 0.
double qp_xqx(const ZLVLP *lp, const double *x, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr || x == nullptr ||
      lp->lpdata == nullptr)
    return 0.0;
  const QMatrix *q = lp->qpdata->q;
  const int32_t n = lp->lpdata->cols;
  const double *cs = ouris_is_scaled(lp) ? lp->lpdata->colscale : nullptr;
  auto sc = [cs](int32_t j) { return cs != nullptr ? cs[j] : 1.0; };
  double sum = 0.0;
  uint64_t work = 0;
  if (q->diagonal) {
    for (int32_t t = 0; t < q->nquad; ++t) {
      const int32_t j = q->qlist[t];
      if (j < 0 || j >= n) continue;
      const double s = sc(j);
      sum += 0.5 * x[j] * x[j] * q->diag[j] * s * s;
    }
    // A negative count would wrap to a huge charge in the unsigned cast, hence the max.
    work += uint64_t(std::max(q->nquad, 0));
  } else {
    // Each stored entry counts half, so a cross term comes out whole only when Q holds both (i, j)
    // and (j, i): with both entries 2 and x = (1, 3), each adds 3, together 6.
    for (int32_t t = 0; t < q->nquad; ++t) {
      const int32_t j = q->qlist[t];
      if (j < 0 || j >= n || std::fabs(x[j]) <= 1e-13) continue;
      const double xj = 0.5 * x[j] * sc(j);
      const int64_t b = q->beg[j], e = b + q->cnt[j];
      for (int64_t k = b; k < e; ++k) {
        const int32_t i = q->rowind[k];
        if (i >= 0 && i < n) sum += x[i] * sc(i) * q->val[k] * xj;
      }
      work += uint64_t(e - b) + 1;
    }
  }
  detclock_charge(clock, work);
  return sum;
}

// Each method runs a primal pass in one phase only: the dual method in phase 1, the primal method
// in phase 2.
int qpsutil_is_primal_pass(const ZLVLP *kkt) {
  const QpSimplexState *s = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (s == nullptr || kkt->solution == nullptr) return 0;
  const int32_t method = kkt->solution->method;
  return (s->phase == 1 && method == 2) || (s->phase == 2 && method == 1) ? 1 : 0;
}

// Thresholds below their parameters also count as default; only one loosened by more than 1e-10
// gives 0. qpsplx_loop asks this before it skips a refactorisation under parameter 1017.
int qpsutil_tolerances_at_default(ZLVENV *env, const ZLVLP *kkt) {
  // The threshold in use is the state's.
  if (kkt == nullptr || kkt->qpsimplex == nullptr) return 0;
  return kkt->qpsimplex->markowitz <= dbl_param(env, ZLV_PARAM_EPMRK, 0.01) + 1e-10 &&
                 kkt->qpsimplex->feas_tol <= dbl_param(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-10
             ? 1
             : 0;
}

// Takes the largest violation over the basic variables, measured in the stored units and, on a
// scaled problem, in the caller's units too. Nonbasic variables are not examined.
double qpsutil_basic_violation(ZLVENV *env, const ZLVLP *kkt) {
  if (kkt == nullptr || kkt->lpdata == nullptr) return 0.0;
  const KktLayout *lay = qppreso_layout(kkt);
  const SolutionRecord *sol = kkt->solution;
  if (lay == nullptr || solution_head(sol) == nullptr || solution_basicval(sol) == nullptr) return 0.0;
  const LpData *d = kkt->lpdata;
  const int32_t P = lay->primal, K = lay->rcbase, W = d->wcols;
  const int32_t *head = solution_head(sol);
  const int32_t *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  const double *cs = ouris_is_scaled(kkt) ? d->colscale : nullptr;
  double pmax = 0.0, dmax = 0.0, upmax = 0.0, udmax = 0.0;
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t v = head[p];
    if (v < 0 || v >= W) continue;
    const double x = xb[p];
    if (v >= K && v < K + P) {
      const int32_t j = v - K;
      // The reduced cost of a fixed column may have either sign, so it cannot violate anything.
      if (!(d->ub[j] >= d->lb[j] + 1e-10)) continue;
      // At the lower bound (0) a reduced cost must not be negative, at the upper (2) not positive,
      // and otherwise it must be zero. Status 0 with -0.002 gives 0.002; +0.002 gives a negative
      // value, which the max drops.
      const double viol = stat[j] == 0 ? -x : stat[j] == 2 ? x : std::fabs(x);
      dmax = std::max(dmax, viol);
      // A factor of 0.001 turns a scaled violation of 1e-7 into 1e-4, beyond a tolerance of 1e-6
      // that the scaled value meets.
      if (cs != nullptr) udmax = std::max(udmax, viol / cs[v]);
    } else if (v < P) {
      double viol = 0.0;
      if (std::fabs(d->lb[v]) < 1e20) viol = std::max(viol, d->lb[v] - x);
      if (std::fabs(d->ub[v]) < 1e20) viol = std::max(viol, x - d->ub[v]);
      pmax = std::max(pmax, viol);
      if (cs != nullptr) upmax = std::max(upmax, viol / cs[v]);
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(d->rows));
  return std::max({pmax, dmax, upmax, udmax});
}

// Changes only an optimal status, and returns 1 when it did, which qpsplx_loop can answer with an
// unscaled re-solve. With EPRHS at 1e-6, a violation of 5e-4 gives status 5 and 2e-3 gives 6.
int qpsutil_check_unscaled_infeas(ZLVENV *env, ZLVLP *kkt) {
  if (!ouris_has_qp_basis(kkt) || kkt->solstat != 1) return 0;
  const double eprhs = dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  const double viol = qpsutil_basic_violation(env, kkt);
  if (!(viol > eprhs)) return 0;
  // Status 5 claims an optimum held up to small excesses over the
  // tolerance; a basic value far outside its bound or sign (a drifted or
  // inaccurate basic solution) is no optimum at all.
  kkt->solstat = viol > kFarOff * eprhs ? 6 : 5;
  if (kkt->solstat == 6 && kkt->solution != nullptr) kkt->solution->pfeas = kkt->solution->dfeas = 0;
  return 1;
}
