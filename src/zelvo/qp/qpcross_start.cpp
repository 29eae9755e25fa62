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
  // The barrier point in the user's scaling, held with the QP's basis
  // record without statuses: the QP simplex crosses it over to a basis of
  // the KKT problem at the start of its first pass.
  const size_t ncap = size_t(std::max({qp->lpdata->colcap, n, 1}));
  const size_t mcap = size_t(std::max({qp->lpdata->rowcap, m, 1}));
  double *x = static_cast<double *>(zlvsys_calloc(a, ncap, sizeof(double)));
  double *dj = static_cast<double *>(zlvsys_calloc(a, ncap, sizeof(double)));
  double *pi = static_cast<double *>(zlvsys_calloc(a, mcap, sizeof(double)));
  double *slack = static_cast<double *>(zlvsys_calloc(a, mcap, sizeof(double)));
  auto release = [&]() {
    zlvsys_free(a, &x);
    zlvsys_free(a, &dj);
    zlvsys_free(a, &pi);
    zlvsys_free(a, &slack);
  };
  if (x == nullptr || dj == nullptr || pi == nullptr || slack == nullptr) {
    release();
    return 1001;
  }
  st = solution_compute(env, qp, nullptr, nullptr, x, pi, slack, dj, 0, m - 1, 0, n - 1);
  ZLVLP *kkt = qp->qpdata->kkt;
  if (st == 0) {
    if (kkt == nullptr || qppreso_layout(kkt) == nullptr) {
      st = qppreso_kkt(env, qp);
      kkt = qp->qpdata->kkt;
    } else if (qppreso_layout(kkt)->in_sync == 0) {
      qpsplx_sync_bounds(env, qp);
    }
  }
  // The barrier's statuses are not a basis of the QP.
  if (st == 0) st = load_alloc_basis(env, qp);
  if (st != 0) {
    release();
    return st;
  }
  qp->basis->x = x;
  qp->basis->dj = dj;
  qp->basis->pi = pi;
  qp->basis->rowval = slack;
  x = dj = pi = slack = nullptr;
  double markowitz = 0.01;
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &markowitz);
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
  load_free_basis(env, kkt);
  load_free_solution_arrays(env, kkt);
  kkt->solstat = 0;
  // The barrier point is held aside meanwhile as the solution: it stays
  // the solution when the crossover or the QP simplex stops before its
  // first iteration.
  SolutionRecord *barrier_point = qp->solution;
  qp->solution = nullptr;
  const bool crossing = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0;
  st = qpsplx_loop(env, qp, kkt, 0, 0, 0, timer, &markowitz, 0, method, 0, 0);
  int64_t moved[4] = {0, 0, 0, 0};
  if (kkt->solution != nullptr)
    for (int k = 0; k < 4; ++k) moved[k] = kkt->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k];
  // A crossover basis from which the QP simplex ends with a verdict the
  // barrier's point refutes: the QP called infeasible or unbounded (a
  // phase-one verdict reached on an ill-conditioned basis) or left
  // non-optimal, where the ordinary start solves it. The QP simplex goes
  // on from its ordinary starting basis.
  const bool refuted = st == 0 && crossing && (kkt->solstat == 2 || kkt->solstat == 3 || kkt->solstat == 6);
  if (refuted) {
    load_free_basis(env, qp);
    load_free_basis(env, kkt);
    load_free_solution_arrays(env, kkt);
    kkt->solstat = 0;
    st = qpsplx_loop(env, qp, kkt, 0, 0, 0, timer, &markowitz, 0, method, 0, 0);
  }
  release();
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
  if (stopped_at_start) {
    // The KKT problem keeps no half-crossed basis for a later start.
    load_free_basis(env, kkt);
    load_free_solution_arrays(env, kkt);
    kkt->solstat = 0;
  }
  // A second run clears the counters, and the barrier point's record has
  // none: the crossover's go in.
  for (ZLVLP *p : {qp, kkt})
    if (p->solution != nullptr)
      for (int k = 0; k < 4; ++k) p->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k] = moved[k];
  return st;
}
