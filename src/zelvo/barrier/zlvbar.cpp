#include "zelvo/presolve/preutil_link.h"
#include "zelvo/barrier/zlvbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/zlvbar_link.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"

const ZlvbarLink *zlvbar_link = nullptr;

namespace {

constexpr double kInf = 1e20;

// No rows: each column on its own. A concave term takes the better bound
// (infinite: unbounded) instead of the stationary point, a maximiser.
int no_rows(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  const LpData *d = lp->lpdata;
  const QMatrix *qm = ouris_is_qp(lp) && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  const int32_t n = d->wcols;
  const double sense = double(d->objsen);
  const bool scaled = ouris_is_scaled(lp) != 0;
  int status = 1;
  double obj = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double f = scaled && d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
    const double c = sense * d->obj[j];
    const double q = qm != nullptr && j < d->cols ? 0.5 * sense * qm->diag[j] : 0.0;
    // An infinite bound stays infinite: scaled by a factor below 1 it
    // would read as finite and hide an unbounded column.
    const double l = d->lb[j] > -kInf ? d->lb[j] * f : d->lb[j];
    const double u = d->ub[j] < kInf ? d->ub[j] * f : d->ub[j];
    double x;
    if (std::fabs(q) > 1e-10) {
      const double t = -c / (2 * q);
      x = t > u ? u : std::max(l, t);
    } else if (std::fabs(c) < 1e-10) {
      x = 0.0 < l ? l : 0.0 > u ? u : 0.0;
    } else if (c < 0.0) {
      x = u;
      if (u >= kInf) status = 2;
    } else {
      x = l;
      if (l <= -kInf) status = 2;
    }
    out->x[j] = scaled ? x / f : x;
    out->dj[j] = c + 2 * q * x;
    obj += d->obj[j] * out->x[j];
    if (qm != nullptr && j < d->cols) obj += 0.5 * qm->diag[j] * out->x[j] * out->x[j];
  }
  // The objective constant belongs to the reported value, as on the
  // barrier paths; without it a problem with an offset reads off by it.
  out->objval = obj + d->objoffset;
  out->pfeas = out->dfeas = 1;
  out->solstat = 1;
  detmt_charge(env, uint64_t((qm != nullptr ? 8 : 7) * n));
  return status;
}

// No columns: every row must hold with zero activity.
int no_columns(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  const LpData *d = lp->lpdata;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  int status = 1;
  for (int32_t i = 0; i < d->rows; ++i) {
    const double b = d->rhs[i];
    out->pi[i] = 0.0;
    const char s = d->sense[i];
    if (s == 'E') {
      out->slack[i] = b;
      if (std::fabs(b) > tol) status = 3;
    } else if (s == 'G') {
      out->slack[i] = -b;
      if (b > tol) status = 3;
    } else {
      out->slack[i] = b;
      if (b < -tol) status = 3;
    }
  }
  out->objval = d->objoffset;  // only the objective constant, as above
  out->pfeas = out->dfeas = 1;
  out->solstat = 1;
  detmt_charge(env, uint64_t(4 * d->rows + 2 * d->wcols));
  return status;
}

int augmented(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  return nbd_loop(env, lp, out->x, out->slack, out->dj, out->pi, &out->objval, &out->pfeas,
                  &out->dfeas, &out->solstat, &out->itcnt, &out->nearfeasible);
}

int normal_equations_once(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  return barpdpc_driver(env, lp, lp->barrier, out->x, out->slack, out->dj, out->pi, &out->objval,
                        &out->pfeas, &out->dfeas, &out->solstat, &out->itcnt, &out->nearfeasible,
                        &out->indvalid, out->ind_col, out->ind_upper, out->ind_row);
}

// The homogeneous variants (the automatic choice for an LP) can stall with
// the rows short of the feasibility tolerance in the problem's units
// (status 5) where the standard variant converges: such an LP run is
// repeated once by the standard variant, its iterations counted on.
int normal_equations(ZLVENV *env, ZLVLP *lp, BarrierOutput *out, bool qp) {
  int code = normal_equations_once(env, lp, out);
  const int32_t alg = zlvparams_int_or(env, ZLV_PARAM_BARALG, 0);
  if (code != 5 || qp || lp->barrier != nullptr || alg == 3) return code;
  const int64_t first = out->itcnt;
  zlvparams_set_int(env, ZLV_PARAM_BARALG, 3);
  code = normal_equations_once(env, lp, out);
  zlvparams_set_int(env, ZLV_PARAM_BARALG, alg);
  out->itcnt += first;
  return code;
}

}  // namespace

int zlvbar_solve(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  const LpData *d = lp->lpdata;
  int code;
  out->indvalid = 0;  // only the normal-equations barrier writes indicators
  const bool qp = ouris_is_qp(lp) && lp->qpdata != nullptr && lp->qpdata->q != nullptr;
  const bool diagq = !qp || barinit_diag_q(lp) != nullptr;
  bool convex = true;
  int tested = 0;  // the convexity test's own failure, reported as any result
  if (qp) {
    int yes = 1;
    tested = preutil_link->qpfactor_convex(env, lp, &yes);
    convex = yes != 0;
    // Without the first-order target a non-convex objective is refused.
    if (tested == 0 && !convex && !ouris_target_nonconvex(env)) {
      zlvbar_link->qpfactor_report_nonconvex(env);
      return -5002;
    }
  }
  if (tested != 0) code = tested;
  else if (qp && !convex) code = d->wcols > 0 ? augmented(env, lp, out) : no_columns(env, lp, out);
  else if (d->rows == 0 && diagq) code = no_rows(env, lp, out);
  else if (d->wcols == 0) code = no_columns(env, lp, out);
  else if (zlvparams_int_or(env, 3027, 1) != 0 && diagq)
    code = normal_equations(env, lp, out, qp);
  else
    code = augmented(env, lp, out);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  ZLVCHNL *res = env_results_channel(env);
  if (out->nearfeasible && (code == 2 || code == 3 || code == 20 || code == 21 || code == 22))
    code = 6;
  switch (code) {
    case 1: case 2: case 3: case 5: case 6: case 10: case 11: case 13: case 24: case 25: case -1422:
      return code;
    case 20:
      if (display != 0) message_printf(env, res, " Barrier detects unbounded optimal face.\n");
      return 20;
    case 21:
      if (display != 0)
        message_printf(env, res,
                       " Barrier limit on primal objective exceeded.\n Unbounded barrier "
                       "solution (dependent on objective limit).\n");
      return 21;
    case 22:
      if (display != 0)
        message_printf(env, res,
                       " Barrier limit on dual objective exceeded.\n Infeasible barrier "
                       "solution (dependent on objective limit).\n");
      return 22;
    case 42:
      message_printf(env, env_warning_channel(env), "Numerical difficulties in barrier algorithm.\n");
      return -42;
    case 1001: case 1422: case 1801: case 1802: case 1803:
      message_printf(env, env_error_channel(env), "%s", error_format(env, code));
      return -code;
    default:
      return -code;
  }
}

void bar_freedata(ZLVENV *env, ZLVLP *lp) {
  if (ouris_is_problem(lp) && lp->barrier != nullptr) barinit_model_free(env, &lp->barrier);
}
