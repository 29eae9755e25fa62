#include "zelvo/qp/qpsutil.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kNone = 1e75;

}  // namespace

int qpsutil_branchest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir, const DenseIndexedVec *column,
                      int32_t cand, double bound, double *estimate) {
  *estimate = kNone;
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (rt == nullptr || lay == nullptr || s == nullptr || kkt->solution == nullptr || column == nullptr ||
      (dir != 1 && dir != -1))
    return 1003;
  const int32_t R = kkt->lpdata->rows;
  const int32_t j = cand - lay->rcbase;
  if (j < 0 || j >= lay->primal || column->dim < R) return 1003;
  SolutionRecord *sol = kkt->solution;
  const int32_t *pos = build_position_map(kkt);
  if (pos == nullptr) return 1009;
  const int32_t q = pos[j];
  double *limit = nullptr;
  double saved = 0, g = 0;
  if (q >= 0 && q < R) {
    g = column->values[q];
    if (g != 0.0) {
      limit = dir < 0 ? &sol->drow[3][q] : &sol->drow[4][q];
      saved = *limit;
      *limit = bound;
    }
  }
  DetClock *clock = detmt_env_clock(env);
  double maxmag = 0;
  rt->count = qpsutil_ratiotest_collect(dir, column, kkt, rt->positions, rt->ratios, rt->magnitudes, &maxmag, clock);
  double thr = 1e-9;
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  if (s->feas_tol > eprhs) thr *= s->feas_tol / eprhs;
  if (maxmag >= thr) {
    rt->block_pos = -1;
    rt->leave_status = 1;
    rt->step = kNone;
    rt->bound = kNone;
    rt->objchange = 0.0;
    const int32_t c = qpsutil_ratiotest_pass2(rt, kkt, &rt->bound, q, clock, kNone);
    if (c >= 0) {
      const double theta = rt->ratios[c];
      if (theta < 0)
        *estimate = 0;
      else
        *estimate = dir * theta * (bound - solution_basicval(sol)[q] + 0.5 * g * dir * theta);
    }
  }
  if (limit != nullptr) *limit = saved;
  return 0;
}

int qpsutil_branch_prepare(ZLVENV *env, ZLVLP *qp, QpBranchWork *w) {
  *w = QpBranchWork{};
  if (!ouris_is_problem(qp) || qp->lpdata == nullptr || qp->qpdata == nullptr) return 1009;
  if (!ouris_has_qp_simplex_solution(qp) || (qp->solstat != 1 && qp->solstat != 5)) return 1217;
  ZLVLP *kkt = qp->qpdata->kkt;
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || lay->in_sync == 0 || lay->n != qp->lpdata->cols) return 1009;
  const int32_t scaind = zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0);
  if (scaind != -1) load_scale(env, kkt, scaind);
  w->kkt = kkt;
  const LpData *d = kkt->lpdata;
  SolutionRecord *sol = kkt->solution;
  QpSimplexState *s = kkt->qpsimplex;
  const int32_t R = d->rows, W = d->cols;
  if (sol == nullptr || sol->irow == nullptr || sol->icol == nullptr || solution_basicval(sol) == nullptr ||
      sol->drow[3] == nullptr || sol->drow[4] == nullptr || s == nullptr || s->rt == nullptr ||
      s->sized_cols != W || s->sized_rows != R || W != lay->rcbase + lay->primal)
    return 1009;
  // The run's own data, without its perturbations and shifts.
  std::memcpy(s->wlb, d->lb, sizeof(double) * size_t(W));
  std::memcpy(s->wub, d->ub, sizeof(double) * size_t(W));
  std::memcpy(s->wrhs, d->rhs, sizeof(double) * size_t(R));
  int st = qpsutil_factor_basis(env, kkt);
  if (st != 0) return st;
  s->feas_tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  DetClock *clock = detmt_env_clock(env);
  qpsplx_position_limits(kkt, 0, R - 1, clock);
  s->rt->colcount = d->matcnt;
  s->rt->pivot_tol = 1e-8;
  s->rt->harris = s->step_tol;
  st = sparse_dvec_alloc(env, &w->column, R);
  if (st != 0) return st;
  w->n = lay->n;
  w->colscale = ouris_is_scaled(kkt) ? d->act_colscale : nullptr;
  w->objscale = ouris_is_scaled(kkt) && lay->obj_scale != 0 ? lay->obj_scale : 1.0;
  return 0;
}

void qpsutil_branch_release(ZLVENV *env, QpBranchWork *w) {
  sparse_dvec_free(env, &w->column);
  // Held unscaled between runs, as the QP simplex leaves it.
  if (w->kkt != nullptr) load_prepare_for_change(env, w->kkt);
  *w = QpBranchWork{};
}

int32_t qpsutil_branch_position(const QpBranchWork *w, int32_t j, double *value) {
  *value = 0;
  const int32_t *pos = w->kkt != nullptr ? build_position_map(w->kkt) : nullptr;
  if (pos == nullptr || j < 0 || j >= w->n) return -1;
  const int32_t q = pos[j];
  if (q < 0) return -1;
  const double f = w->colscale != nullptr ? w->colscale[j] : 1.0;
  *value = solution_basicval(w->kkt->solution)[q] / f;
  return q;
}

int qpsutil_kkt_column(ZLVENV *env, ZLVLP *kkt, int32_t v, DenseIndexedVec *out) {
  if (kkt == nullptr || kkt->lpdata == nullptr || kkt->factor == nullptr || v < 0 || v >= kkt->lpdata->wcols ||
      out == nullptr || out->dim < kkt->lpdata->rows)
    return 1009;
  DetClock *clock = detmt_env_clock(env);
  SparseVec a;
  sparse_get_column(kkt, v, &a);
  sparse_dvec_clear(out, clock);
  LuFactor *f = kkt->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_sparse<R, I>(lu_as<R, I>(f), out, &a, clock); });
  return 0;
}

int qpsutil_branch_pair(ZLVENV *env, QpBranchWork *w, int32_t j, double down_target, double up_target,
                        double *down, double *up) {
  *down = *up = 0;
  if (w->kkt == nullptr || j < 0 || j >= w->n) return 1003;
  ZLVLP *kkt = w->kkt;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t cand = lay->rcbase + j;
  DetClock *clock = detmt_env_clock(env);
  SparseVec a;
  sparse_get_column(kkt, cand, &a);
  sparse_dvec_clear(&w->column, clock);
  LuFactor *f = kkt->factor;
  if (f == nullptr) return 1009;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), &w->column, &a, clock); });
  const double c = w->colscale != nullptr ? w->colscale[j] : 1.0;
  QpRatioTest *rt = kkt->qpsimplex->rt;
  double e = 0;
  int st = qpsutil_branchest(env, rt, kkt, 1, &w->column, cand, up_target * c, &e);
  if (st != 0) return st;
  *up = e < kNone ? e * w->objscale : kNone;
  st = qpsutil_branchest(env, rt, kkt, -1, &w->column, cand, down_target * c, &e);
  if (st != 0) return st;
  *down = e < kNone ? e * w->objscale : kNone;
  return 0;
}
