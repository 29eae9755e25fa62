// Driver of the QP simplex: checks, the convexity test, presolve, the solve
// of the presolved problem (QP simplex, or the LP simplex when no
// quadratic term is left), postsolve of its basis and the final run on the
// full problem from that basis.
#include <algorithm>
#include <cmath>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qppsd.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

// Parameters the call changes, put back before it returns.
struct SavedParams {
  ZLVENV *env;
  int32_t advind, p1043, p1137, preind;
  explicit SavedParams(ZLVENV *e)
      : env(e),
        advind(zlvparams_int_or(e, ZLV_PARAM_ADVIND, 1)),
        p1043(zlvparams_int_or(e, 1043, 1)),
        p1137(zlvparams_int_or(e, 1137, 0)),
        preind(zlvparams_int_or(e, ZLV_PARAM_PREIND, 1)) {}
  void restore() const {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
    zlvparams_set_int(env, 1043, p1043);
    zlvparams_set_int(env, 1137, p1137);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
  }
};

double markowitz_of(ZLVENV *env) {
  double mk = 0.01;
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &mk);
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && mk == 0.01) mk = 0.9;
  return mk;
}

// The full problem's large arrays are held compressed while its presolved
// problem is solved, except for the working problems of the search.
bool compression_wanted(ZLVENV *env, const ZLVLP *qp) {
  if (qp->probtype == ZLV_PROB_NODELP || qp->probtype == ZLV_PROB_NODEQP ||
      qp->probtype == ZLV_PROB_NODEQCP)
    return false;
  const int32_t h1066 = zlvparams_int_or(env, 1066, 0);
  return h1066 == 1 || (h1066 == 0 && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0);
}

bool quadratic(const ZLVLP *lp) {
  return lp->qpdata != nullptr && lp->qpdata->q != nullptr && lp->qpdata->q->nquad > 0;
}

// Builds the KKT problem when missing, brings its bounds in step and runs
// the loop; the KKT status becomes the problem's.
int run_loop(ZLVENV *env, ZLVLP *qp, const int64_t counters[3], TimerRecord *timer,
             double *markowitz, int32_t aborted, int32_t method, int32_t network_start,
             int32_t extended) {
  int st = 0;
  ZLVLP *kkt = qp->qpdata != nullptr ? qp->qpdata->kkt : nullptr;
  if (kkt == nullptr || qppreso_layout(kkt) == nullptr) {
    st = qppreso_kkt(env, qp);
    if (st != 0) return st;
    kkt = qp->qpdata->kkt;
  } else if (qppreso_layout(kkt)->in_sync == 0) {
    qpsplx_sync_bounds(env, qp);
  }
  st = qpsplx_loop(env, qp, kkt, counters[0], counters[1], counters[2], timer, markowitz, aborted,
                   method, network_start, extended);
  qp->solstat = kkt->solstat;
  return st;
}

// The convexity test of a problem without a KKT problem: 0, a mapped
// limit status, or -5002 after the error line.
int convexity(ZLVENV *env, ZLVLP *qp) {
  int convex = 1;
  const int st = qpfactor_strict_convex(env, qp, &convex);
  if (st != 0) {
    const int mapped = preutil_limit_status_to_error(st);
    return mapped != 0 ? mapped : st;
  }
  if (convex) return 0;
  qpfactor_report_nonconvex(env);
  return -5002;
}

// Solves the presolved problem of qp; fills the counters and flags for the
// final run. 0 or an error.
int solve_presolved(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, double *markowitz, int32_t method,
                    int32_t network_start, int64_t counters[3], int32_t *aborted,
                    int32_t *extended, bool *basic) {
  ZLVLP *red = qp->presolve->presolved;
  int st = 0;
  const int64_t zero[3] = {0, 0, 0};
  if (quadratic(red)) {
    st = run_loop(env, red, zero, timer, markowitz, 0, method, network_start, 0);
  } else {
    // The LP engines themselves, with the run's Markowitz tolerance (which
    // they may raise for the final run).
    int32_t unscaled_ok = 1;
    st = method == 2 ? dualopt_run(env, red, 0, 0, 0, timer, zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0),
                                   markowitz, 0, &unscaled_ok, 0)
                     : primopt_run(env, red, 0, 0, 0, timer, zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0),
                                   markowitz, nullptr, &unscaled_ok, 0);
  }
  if (red->factor != nullptr) *extended = red->factor->extended;
  if (st != 0 && st != 1001) return st;
  *aborted = red->solstat == 13 ? 1 : 0;
  *basic = ouris_has_qp_basis(red) != 0 || ouris_has_simplex_basis(red) != 0;
  if (red->solution != nullptr) {
    if (zlvparams_int_or(env, 1137, 0) == 0) zlvparams_set_int(env, 1137, -1);
    for (int k = 0; k < 3; ++k) counters[k] = red->solution->lscalar[k];
  }
  const int32_t rs = red->solstat;
  if (rs == 1 || rs == 2 || rs == 3 || rs == 5) freezer_invalidate(env, red, 59);
  return 0;
}

int opt_body(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method, int32_t network_start,
             double *carried) {
  if (!ouris_is_problem(qp) || qp->lpdata == nullptr) return 1009;
  if (qp->probtype == ZLV_PROB_FIXEDMIQP || qp->probtype == ZLV_PROB_FIXEDMILP ||
      qp->probtype == ZLV_PROB_FIXEDMIQCP)
    return 1023;
  if (method != 1 && method != 2) return 1292;
  int st = cache_sync_lp(env, qp);
  if (st != 0) return st;
  const int32_t t = qp->probtype;
  if (t == ZLV_PROB_QCP || t == ZLV_PROB_MIQCP || t == ZLV_PROB_NODEQCP) return 1031;
  if (t == ZLV_PROB_MIQP) return 1017;
  if (t != ZLV_PROB_QP && t != ZLV_PROB_NODEQP) return 5004;

  double markowitz = carried != nullptr && *carried > 0.0 ? *carried : markowitz_of(env);
  const bool compress = compression_wanted(env, qp);
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  const bool preind = zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0;
  if (advind == 0) {
    preutil_free_presolve(env, qp);
    load_free_basis(env, qp);
  } else if (qp->presolve != nullptr) {
    // A basis on the problem or on its presolved problem serves any method;
    // without one the presolved form must have been made for this method.
    const bool based = ouris_has_basis(qp) || ouris_has_basis(qp->presolve->presolved);
    if (!preind || !ouris_presolve_matches_params(env, qp, based ? 2100000000 : method))
      preutil_free_presolve(env, qp);
  }
  bool presolve_path, advanced_start = false;
  if (qp->presolve != nullptr) {
    presolve_path = true;
    if (advind != 0 && !ouris_has_basis(qp->presolve->presolved) && ouris_has_basis(qp)) {
      preutil_free_presolve(env, qp);
      presolve_path = false;
    }
  } else {
    presolve_path = preind && !(advind != 0 && ouris_has_basis(qp));
    advanced_start = !presolve_path && advind != 0 && ouris_has_basis(qp);
  }
  if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) == 0) zlvparams_set_int(env, 1043, 0);

  // The direct path settles convexity before the first KKT problem is
  // built; on the presolve path the presolve tests it when it makes its
  // state.
  const bool untested = qp->qpdata == nullptr || qp->qpdata->kkt == nullptr;
  if (!presolve_path && untested) {
    st = convexity(env, qp);
    if (st != 0) return st;
  }
  int64_t counters[3] = {0, 0, 0};
  int32_t aborted = 0, extended = 0;
  if (presolve_path) {
    freezer_invalidate(env, qp, 63);
    load_prepare_for_change(env, qp);
    if (qp->presolve == nullptr) {
      st = presolve_lp(env, qp, method);
      if (st == 1001) {
        message_printf(env, env_warning_channel(env), "Insufficient memory for presolve.\n");
        preutil_free_presolve(env, qp);
        // The run goes on without presolve, whose state would have tested
        // Q: an untested Q is tested here, as on the direct path, so that
        // a non-convex one never reaches the QP simplex.
        st = untested ? convexity(env, qp) : 0;
        if (st != 0) return st;
      } else if (st != 0) {
        return st;
      }
    }
    if (qp->presolve != nullptr) {
      bool basic = true;
      if (qp->presolve->presolved != nullptr) {
        zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
        LpCompression comp;
        lpcomp_init(&comp);
        if (compress) lpcomp_compress(env, qp, &comp);
        st = solve_presolved(env, qp, timer, &markowitz, method, network_start, counters, &aborted,
                             &extended, &basic);
        zlvparams_set_int(env, ZLV_PARAM_PREIND, preind ? 1 : 0);
        if (compress) {
          const int d = lpcomp_decompress(env, qp, &comp);
          // The state reads the original bounds where they now live.
          if (qp->presolve != nullptr) {
            qp->presolve->orig_lb = qp->lpdata->lb;
            qp->presolve->orig_ub = qp->lpdata->ub;
          }
          if (d != 0) return d;
        }
        if (st != 0) return st;
        if (!basic) {
          preutil_free_presolve(env, qp);
          load_free_solution_arrays(env, qp);
        }
      }
      if (basic && qp->presolve != nullptr) {
        if (unpreslv_postsolve(env, qp, UNPRESLV_BASIC) == 0) {
          if (qp->qpdata != nullptr && qp->qpdata->kkt != nullptr) {
            freezer_invalidate(env, qp->qpdata->kkt, 44);
            load_invalidate_simplex_work(qp->qpdata->kkt);
            load_invalidate_simplex_work_aux(qp->qpdata->kkt);
          }
          zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
        } else {
          preutil_free_presolve(env, qp);
        }
      }
      // A presolved form that may serve a later run stays.
      if (qp->presolve != nullptr && !ouris_keep_presolve(qp)) preutil_free_presolve(env, qp);
    }
  }
  st = run_loop(env, qp, counters, timer, &markowitz, aborted, method, network_start, extended);
  // A basis the caller handed in that is singular before the first
  // iteration is dropped and the run made again from a starting basis.
  ZLVLP *kkt = qp->qpdata != nullptr ? qp->qpdata->kkt : nullptr;
  if (st == 1256 && advanced_start && kkt != nullptr && kkt->solution != nullptr &&
      kkt->solution->lscalar[0] == 0) {
    if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_warning_channel(env) != nullptr)
      message_printf(env, env_warning_channel(env), "Advanced basis is singular.\n");
    load_free_basis(env, qp);
    load_free_solution_arrays(env, qp);
    load_free_basis(env, kkt);
    load_free_solution_arrays(env, kkt);
    markowitz = markowitz_of(env);
    const int64_t zero[3] = {0, 0, 0};
    st = run_loop(env, qp, zero, timer, &markowitz, aborted, method, network_start, extended);
  }
  if (carried != nullptr) *carried = markowitz;
  return st;
}

}  // namespace

int qpsplx_opt(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method, int32_t network_start) {
  return qpsplx_opt_carry(env, qp, timer, method, network_start, nullptr);
}

int qpsplx_opt_carry(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method, int32_t network_start,
                     double *markowitz) {
  const SavedParams saved(env);
  TimerRecord run;
  zeit_timer_start(env, &run);
  if (timer != nullptr && zeit_timer_is_valid(timer)) zeit_timer_copy(&run, timer);
  callback_call_info_hook(env, 2);
  int st = opt_body(env, qp, &run, method, network_start, markowitz);
  if (ouris_is_problem(qp) && qp->presolve != nullptr && !ouris_keep_presolve(qp))
    preutil_free_presolve(env, qp);
  saved.restore();
  if (st != 0) st = preutil_presolve_outcome(env, qp, st);
  callback_call_info_hook(env, 3);
  return st;
}
