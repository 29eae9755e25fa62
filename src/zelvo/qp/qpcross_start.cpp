// Crossover of a QP's barrier point: the starting statuses of the KKT
// problem's primal variables chosen from the barrier point, and the QP
// simplex run from them.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

bool bounded(double b) { return std::fabs(b) < kInf; }

}  // namespace

int qpcross_start_statuses(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi,
                           const double *dj, int32_t *status) {
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->lpdata == nullptr || x == nullptr || pi == nullptr || dj == nullptr ||
      status == nullptr)
    return 1009;
  const LpData *d = kkt->lpdata;
  const int32_t n = lay->n, m = lay->m, P = lay->primal;
  if (qp->lpdata == nullptr || qp->lpdata->cols != n || qp->lpdata->rows != m) return 1009;
  Allocator *a = env->allocator;
  // The logical of row i solves its KKT row: coefficient c_i times the
  // logical plus the row activity of x equals the right-hand side.
  double *act = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(double)));
  double *coef = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(double)));
  if (act == nullptr || coef == nullptr) {
    zlvsys_free(a, &act);
    zlvsys_free(a, &coef);
    return 1001;
  }
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      if (d->matind[k] < m) act[d->matind[k]] += d->matval[k] * x[j];
    work += uint64_t(d->matcnt[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t v = n + i;
    for (int64_t k = d->matbeg[v]; k < d->matbeg[v] + d->matcnt[v]; ++k)
      if (d->matind[k] == i) coef[i] = d->matval[k];
    work += uint64_t(d->matcnt[v]);
  }
  // A variable is basic when its distance to the nearer bound is positive
  // and at least the magnitude of its reduced cost; otherwise it sits at
  // the nearer bound. Free variables are basic.
  const double tol = zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0) == -1 ? 1e-10 : 1e-6;
  for (int32_t v = 0; v < P; ++v) {
    double val, dual;
    if (v < n) {
      val = x[v];
      dual = std::fabs(dj[v]);
    } else {
      const int32_t i = v - n;
      val = coef[i] != 0.0 ? (d->rhs[i] - act[i]) / coef[i] : 0.0;
      dual = std::fabs(pi[i]);
    }
    const double l = d->lb[v], u = d->ub[v];
    const bool lf = bounded(l), uf = bounded(u);
    if (!lf && !uf) {
      status[v] = 1;
      continue;
    }
    const double dl = lf ? val - l : kInf, du = uf ? u - val : kInf;
    const int32_t nearer = (uf && (!lf || du < dl)) ? 2 : 0;
    const double dist = std::min(dl, du);
    if (u - l < 1e-10 || dist <= tol || dist < dual)
      status[v] = nearer;
    else
      status[v] = 1;
  }
  detclock_charge(detmt_env_clock(env), work + 4 * uint64_t(P));
  zlvsys_free(a, &act);
  zlvsys_free(a, &coef);
  return 0;
}

namespace {

// The status of a stopped crossover: its limit code, or 13 for a stop
// without one.
int32_t stop_status(int32_t code) { return code == 11 || code == 25 || code == 13 ? code : 13; }

}  // namespace

int qpcross_opt(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method) {
  if (!ouris_is_problem(qp) || qp->lpdata == nullptr || qp->qpdata == nullptr) return 1009;
  if (method != 1 && method != 2) return 1292;
  // The QP simplex that finishes the crossover presumes a convex
  // objective: on a non-convex one (a first-order point of the barrier)
  // the barrier's result stands; a limit that stops the test is the
  // status, with the barrier point.
  int convex = 1;
  int st = qpfactor_strict_convex(env, qp, &convex);
  if (st == 11 || st == 13 || st == 25) {
    qp->solstat = st;
    if (qp->solution != nullptr) qp->solution->pfeas = qp->solution->dfeas = 0;
    return 0;
  }
  if (st != 0) return st;
  if (!convex) return 0;
  const int32_t n = qp->lpdata->cols, m = qp->lpdata->rows;
  Allocator *a = env->allocator;
  double *x = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(double)));
  double *dj = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(double)));
  double *pi = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(double)));
  int32_t *start = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(n + m, 1)), sizeof(int32_t)));
  auto release = [&]() {
    zlvsys_free(a, &x);
    zlvsys_free(a, &dj);
    zlvsys_free(a, &pi);
    zlvsys_free(a, &start);
  };
  if (x == nullptr || dj == nullptr || pi == nullptr || start == nullptr) {
    release();
    return 1001;
  }
  // The barrier point in the user's scaling.
  st = solution_compute(env, qp, nullptr, nullptr, x, pi, nullptr, dj, 0, m - 1, 0, n - 1);
  ZLVLP *kkt = qp->qpdata->kkt;
  if (st == 0) {
    if (kkt == nullptr || qppreso_layout(kkt) == nullptr) {
      st = qppreso_kkt(env, qp);
      kkt = qp->qpdata->kkt;
    } else if (qppreso_layout(kkt)->in_sync == 0) {
      qpsplx_sync_bounds(env, qp);
    }
  }
  if (st != 0) {
    release();
    return st;
  }
  double markowitz = 0.01;
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &markowitz);
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
  // The crossover works on the unscaled KKT problem; its basis is handed
  // to the QP simplex as the statuses of the primal variables.
  load_prepare_for_change(env, kkt);
  int32_t aborted = 0;
  const int32_t quiet = qp->probtype == 9 ? 1 : 0;
  int cst = qpbuild_basis(env, kkt, x, pi, dj, quiet);
  QpCrossCounts counts{};
  if (cst == 0) cst = qpcross_run(env, kkt, &aborted, &counts);
  const int64_t moved[4] = {counts.primal_push, counts.primal_exchange, counts.dual_push, counts.dual_exchange};
  auto put_counts = [&]() {
    for (ZLVLP *p : {qp, kkt})
      if (p->solution != nullptr)
        for (int k = 0; k < 4; ++k) p->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k] = moved[k];
  };
  if (cst == 0 && aborted != 0) {
    // A limit or termination request stopped the crossover: its code is
    // the status, the barrier point stays the solution, and the KKT
    // problem keeps no half-crossed basis for a later start.
    release();
    qp->solstat = stop_status(kkt->solstat);
    if (qp->solution != nullptr) qp->solution->pfeas = qp->solution->dfeas = 0;
    load_free_basis(env, kkt);
    load_free_solution_arrays(env, kkt);
    kkt->solstat = 0;
    put_counts();
    return 0;
  }
  const bool crossed = cst == 0 && kkt->solution != nullptr && kkt->solution->icol != nullptr;
  if (crossed)
    for (int32_t v = 0; v < n + m; ++v) start[v] = kkt->solution->icol[v];
  // Errors end the run; a crossover that found no basis (singular, none
  // exists, or one that reproduces the barrier point poorly, an internal
  // verdict) leaves the ordinary start.
  if (cst >= 1000 && cst < 9000 && cst != 1256 && cst != 1262) {
    release();
    return cst;
  }
  // The barrier's statuses are not a basis of the QP: the crossover basis
  // alone decides, or the ordinary start when there is none. The barrier
  // point is held aside meanwhile: it stays the solution when the QP
  // simplex stops before its first iteration (its values are then no more
  // than those of a basis whose factorisation the stop cut short).
  load_free_basis(env, qp);
  load_free_basis(env, kkt);
  load_free_solution_arrays(env, kkt);
  kkt->solstat = 0;
  SolutionRecord *barrier_point = qp->solution;
  qp->solution = nullptr;
  st = qpsplx_loop(env, qp, kkt, 0, 0, 0, timer, &markowitz, 0, method, 0, 0, crossed ? start : nullptr);
  release();
  // A singular crossover basis, or one from which the QP simplex ends with
  // a verdict the barrier's point refutes: the QP called infeasible or
  // unbounded (a phase-one verdict reached on an ill-conditioned basis) or
  // left non-optimal, where the ordinary start solves it. The QP simplex
  // goes on from its ordinary starting basis.
  const bool refuted = st == 0 && crossed && (kkt->solstat == 2 || kkt->solstat == 3 || kkt->solstat == 6);
  if ((st == 1256 || refuted) && crossed) {
    if (ZLVCHNL *ch = env_warning_channel(env); st == 1256 && ch != nullptr)
      message_printf(env, ch, "Warning: Crossover terminates with a singular basis.\n");
    load_free_basis(env, qp);
    load_free_basis(env, kkt);
    load_free_solution_arrays(env, kkt);
    kkt->solstat = 0;
    st = qpsplx_loop(env, qp, kkt, 0, 0, 0, timer, &markowitz, 0, method, 0, 0, nullptr);
  }
  if (st == 0) qp->solstat = kkt->solstat;
  const SolutionRecord *ks = kkt->solution;
  const bool stopped_at_start = st == 0 && (qp->solstat == 11 || qp->solstat == 13 || qp->solstat == 25) &&
                                (ks == nullptr || ks->lscalar[QUERY_CNT_SIMPLEX] == 0);
  // The record not kept is freed through the problem's own release.
  SolutionRecord *kept = stopped_at_start ? barrier_point : qp->solution;
  qp->solution = stopped_at_start ? qp->solution : barrier_point;
  load_free_solution_arrays(env, qp);
  qp->solution = kept;
  if (stopped_at_start && qp->solution != nullptr) qp->solution->pfeas = qp->solution->dfeas = 0;
  // The QP simplex runs clear the counters; the crossover's go back in.
  put_counts();
  return st;
}
