#include "zelvo/qp/qpstrong.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/strongbr.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kHuge = 1e75;

struct Scratch {
  Allocator *a;
  double *x = nullptr, *cx = nullptr;
  int32_t *cstat = nullptr, *rstat = nullptr;
  ~Scratch() {
    zlvsys_free(a, &x);
    zlvsys_free(a, &cx);
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
  }
};

// One child: lp's copy with column j's bound moved, re-solved by the dual
// QP simplex from lp's basis within the trial iteration limit.
struct Child {
  double estimate = 0;
  int32_t mark = kStrongMarkUnsolved;
};

int run_child(ZLVENV *env, ZLVLP *lp, const StrongRequest &req, int32_t j, char which, double bound, double reference,
              double cutoff_bound, double *cx, Child *out) {
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  int st = 0;
  ZLVLP *c = load_clone_problem_for_node(env, lp, 0, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  if (ouris_has_basis_record(lp)) st = oddutil_transfer_basis(env, lp, c);
  if (st == 0) st = uchange_chgbds(env, c, 1, &j, &which, &bound);
  int64_t its = 0;
  if (st == 0) {
    st = stubs_run_dual(env, c, nullptr);
    if (st < 0) st = -st;
    its = c->solution != nullptr ? c->solution->lscalar[QUERY_CNT_SIMPLEX] : 0;
  }
  if (st == 0 && req.iteration_total != nullptr) *req.iteration_total += its;
  if (st == 0) {
    const int s = c->solstat;
    if (s == 11)
      st = 1266;
    else if (s == 25)
      st = 1270;
    else if (s == 13)
      st = 1263;
    else if (s == 3)
      out->estimate = sense * kHuge;
    else if (s == 12)
      out->estimate = cutoff_bound;
    else {
      int method = 0, type = 0, pf = 0, df = 0;
      st = solution_solninfo(env, c, &method, &type, &pf, &df);
      double obj = reference;
      if (st == 0 && df != 0) st = solution_getobjval(env, c, &obj);
      out->estimate = df != 0 ? obj : reference;
      if (st == 0 && (s == 1 || s == 5)) {
        const int32_t n = c->lpdata->cols;
        st = n > 0 ? solution_getx(env, c, cx, 0, n - 1) : 0;
        int32_t frac = 0;
        for (int32_t k = 0; st == 0 && req.ctype != nullptr && k < n; ++k) {
          if (req.ctype[k] == 'C') continue;
          const double f = cx[k] - std::floor(cx[k] + req.int_tolerance);
          if (f > req.int_tolerance) ++frac;
        }
        out->mark = frac;
      }
    }
  }
  load_freeprob(env, &c);
  return st;
}

}  // namespace

int qpstrong_branch(ZLVENV *env, ZLVLP *lp, const StrongRequest &req) {
  if (req.iteration_total != nullptr) *req.iteration_total = 0;
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  int stat = 0;
  double reference = 0;
  Scratch w{env->allocator};
  w.x = static_cast<double *>(zlvsys_malloc(w.a, sizeof(double) * size_t(n > 0 ? n : 1)));
  w.cx = static_cast<double *>(zlvsys_malloc(w.a, sizeof(double) * size_t(n > 0 ? n : 1)));
  w.cstat = static_cast<int32_t *>(zlvsys_malloc(w.a, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
  w.rstat = static_cast<int32_t *>(zlvsys_malloc(w.a, sizeof(int32_t) * size_t(m > 0 ? m : 1)));
  if (w.x == nullptr || w.cx == nullptr || w.cstat == nullptr || w.rstat == nullptr) return 1001;
  int st = solution_solution(env, lp, &stat, &reference, w.x, nullptr, nullptr, nullptr);
  if (st != 0) return st;
  if (stat != 1 && stat != 5) return 1252;
  const bool basis = ouris_has_basis(lp) != 0 && query_getbase(env, lp, w.cstat, w.rstat) == 0;
  // The bound that stands for a side stopped by the objective limit.
  double p = 1;
  while (p < std::fabs(reference)) p *= 10;
  double cutoff_bound = sense * 100000.0 * p;
  const double ulim = zlvparams_dbl_or(env, ZLV_PARAM_OBJULIM, 1e75);
  const double llim = zlvparams_dbl_or(env, ZLV_PARAM_OBJLLIM, -1e75);
  if (sense > 0 && cutoff_bound > ulim) cutoff_bound = ulim + 1e-10 * std::fabs(ulim);
  if (sense < 0 && cutoff_bound < llim) cutoff_bound = llim - 1e-10 * std::fabs(llim);
  for (int32_t i = 0; i < req.count; ++i) {
    req.down[i] = req.up[i] = reference;
    if (req.down_mark != nullptr) req.down_mark[i] = req.up_mark[i] = kStrongMarkUnsolved;
  }
  for (int32_t k = 0; k < req.sos_count; ++k) {
    req.left[k] = req.right[k] = reference;
    if (req.left_mark != nullptr) req.left_mark[k] = req.right_mark[k] = kStrongMarkUnsolved;
  }
  // Trial settings, restored on every exit.
  int64_t itlim = 0;
  zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim);
  int32_t dpricing = 0;
  zlvparams_get_int(env, ZLV_PARAM_DPRIIND, &dpricing);
  if (req.iteration_limit > 0) zlvparams_set_long(env, ZLV_PARAM_ITLIM, req.iteration_limit);
  if (req.pricing != 0) zlvparams_set_int(env, ZLV_PARAM_DPRIIND, req.pricing);
  for (int32_t i = 0; st == 0 && i < req.count; ++i) {
    const int32_t j = req.candidates[i];
    if (j < 0 || j >= n) {
      message_printf(env, env_error_channel(env), error_format(env, 1201), static_cast<long long>(j));
      st = -1201;
      break;
    }
    if (basis && w.cstat[j] != 1) {
      req.down[i] = req.up[i] = -sense * kInf;
      continue;
    }
    const double x = w.x[j];
    double dv = std::floor(x), uv = std::floor(x) + 1;
    dv = std::max(d->lb[j], dv);
    uv = std::min(d->ub[j], uv);
    Child down, up;
    st = run_child(env, lp, req, j, 'U', dv, reference, cutoff_bound, w.cx, &down);
    if (st == 0) st = run_child(env, lp, req, j, 'L', uv, reference, cutoff_bound, w.cx, &up);
    if (st != 0) break;
    req.down[i] = down.estimate;
    req.up[i] = up.estimate;
    if (req.down_mark != nullptr) {
      req.down_mark[i] = down.mark;
      req.up_mark[i] = up.mark;
    }
  }
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, itlim);
  zlvparams_set_int(env, ZLV_PARAM_DPRIIND, dpricing);
  return st;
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

void qpsutil_branchest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir, const DenseIndexedVec *column,
                       int32_t cand, double bound, double *estimate) {
  *estimate = kHuge;
  const KktLayout *lay = kkt != nullptr ? qppreso_layout(kkt) : nullptr;
  QpSimplexState *st = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (rt == nullptr || lay == nullptr || st == nullptr || kkt->solution == nullptr || column == nullptr ||
      (dir != -1 && dir != 1))
    return;
  const int32_t K = lay->rcbase, j = cand - K, rows = kkt->lpdata->rows;
  if (j < 0 || j >= lay->primal) return;
  SolutionRecord *sol = kkt->solution;
  const double *xb = solution_basicval(sol);
  double *limit = dir < 0 ? sol->drow[3] : sol->drow[4];
  const int32_t q = st->posmap != nullptr ? st->posmap[j] : -1;
  const bool present = q >= 0 && q < rows && q < column->dim && column->values[q] != 0.0;
  const double g = present ? column->values[q] : 0.0;
  // The candidate's own position stops at the target for this estimate.
  double saved = 0.0;
  if (present) {
    saved = limit[q];
    limit[q] = bound;
  }
  DetClock *clock = detmt_env_clock(env);
  double maxmag = 0.0;
  rt->count = qpsutil_ratiotest_collect(dir, column, kkt, rt->positions, rt->ratios, rt->magnitudes, &maxmag, clock);
  double eprhs = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  const double threshold = 1e-9 * (st->feas_tol > eprhs ? st->feas_tol / eprhs : 1.0);
  if (maxmag >= threshold) {
    rt->block_pos = -1;
    rt->leave_status = 1;
    rt->step = rt->bound = kHuge;
    rt->objchange = 0.0;
    rt->harris = st->step_tol;
    double pass1 = kHuge;
    const int32_t c = qpsutil_ratiotest_pass2(rt, kkt, &pass1, q, clock, kHuge);
    if (c >= 0) {
      const double theta = rt->ratios[c];
      const double xq = q >= 0 && q < rows ? xb[q] : 0.0;
      *estimate = theta < 0 ? 0.0 : double(dir) * theta * (bound - xq + 0.5 * g * double(dir) * theta);
    }
  }
  if (present) limit[q] = saved;
}
