// Starting basis of the QP simplex on the KKT problem of a QP: the kept
// basis of an advanced start, the basis of the "qstart" LP (primal
// method), the QP's basis mapped over, the KKT problem's basis record, or
// the crash from the bounds (primal) or from the separable minimiser of
// the diagonal of Q (dual). Every start is complementary with the row
// duals basic.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;

bool finite(double b) { return std::fabs(b) < kInf; }

struct Start {
  ZLVENV *env;
  ZLVLP *qp;
  ZLVLP *kkt;
  const LpData *kd;
  int32_t n, m, P, K, W;
  int32_t *stat;
  DetClock *clock;
};

// Whether the statuses form a complementary basis: one of each primal
// variable and its reduced cost basic, every row dual basic.
bool complementary(const Start &c) {
  for (int32_t v = 0; v < c.P; ++v)
    if ((c.stat[v] == 1) == (c.stat[c.K + v] == 1)) return false;
  for (int32_t v = c.P; v < c.K; ++v)
    if (c.stat[v] != 1) return false;
  return true;
}

// The open pair of a kept basis: the one primal variable that is basic
// together with its reduced cost while some other pair has neither member
// basic, all row duals basic; -1 when the basis has no such form.
int32_t open_pair_of(const Start &c) {
  int32_t both = -1, nboth = 0, nneither = 0;
  for (int32_t v = 0; v < c.P; ++v) {
    const bool x = c.stat[v] == 1, d = c.stat[c.K + v] == 1;
    if (x && d) {
      both = v;
      ++nboth;
    } else if (!x && !d) {
      ++nneither;
    }
  }
  for (int32_t v = c.P; v < c.K; ++v)
    if (c.stat[v] != 1) return -1;
  return nboth == 1 && nneither == 1 ? both : -1;
}

// The crash: logicals, row duals and the structural reduced costs basic,
// the logicals' reduced costs nonbasic at zero; each structural column at
// a bound by its bounds (primal method) or at the separable minimiser of
// c x + ½ d x² when only its diagonal carries Q (dual method).
void crash(const Start &c, int32_t method) {
  const LpData *d = c.kd;
  const LpData *qd = c.qp->lpdata;
  const QMatrix *q = c.qp->qpdata != nullptr ? c.qp->qpdata->q : nullptr;
  const double sense = qd->objsen < 0 ? -1.0 : 1.0;
  const bool minimiser = zlvparams_int_or(c.env, ZLV_PARAM_CRAIND, 1) >= 0;
  // The KKT problem is scaled by now while c and d are the QP's own: the
  // minimiser is compared with the bounds in the QP's units, or a column
  // whose minimiser lies inside its box was put at a bound (cont-101: a
  // factor of 100 put most columns at the wrong bound and the first phase
  // never settled).
  const double *cs = ouris_is_scaled(c.kkt) ? d->act_colscale : nullptr;
  for (int32_t v = c.n; v < c.K + c.n; ++v) c.stat[v] = 1;
  for (int32_t v = c.K + c.n; v < c.W; ++v) c.stat[v] = 3;
  for (int32_t j = 0; j < c.n; ++j) {
    const double l = d->lb[j], u = d->ub[j];
    const bool lf = finite(l), uf = finite(u);
    int32_t s;
    if (!lf && !uf) s = 3;
    else if (!uf) s = 0;
    else if (!lf) s = 2;
    else if (l == 0.0) s = 0;
    else if (u == 0.0) s = 2;
    else s = std::fabs(u) > std::fabs(l) ? 0 : 2;
    if (method == 2 && q != nullptr) {
      const double ql = cs != nullptr && lf ? l / cs[j] : l;
      const double qu = cs != nullptr && uf ? u / cs[j] : u;
      const double dj = sense * q->diag[j];
      const double cj = sense * qd->obj[j];
      // A column with off-diagonal Q entries cannot use the minimiser.
      const bool single = q->diagonal || q->cnt[j] <= 1;
      if (single && dj > 0.0 && minimiser) {
        const double xs = -cj / dj;
        if (lf && xs < ql + 1e-10) s = 0;
        else if (uf && xs > qu - 1e-10) s = 2;
        else {
          c.stat[j] = 1;
          c.stat[c.K + j] = 3;
          continue;
        }
      } else if (lf && uf) {
        s = single && dj > 0.0 ? (-2.0 * cj > (ql + qu) * dj ? 2 : 0) : (cj < 0.0 ? 2 : 0);
      }
    }
    c.stat[j] = s;
    c.stat[c.K + j] = 1;
  }
  detclock_charge(c.clock, uint64_t(c.W));
}

// The QP's basis mapped onto the KKT problem with the bound repair; false
// without a basis or with a status out of range.
bool from_qp_basis(const Start &c) {
  const BasisRecord *b = c.qp->basis;
  if (b == nullptr || b->cstat == nullptr || b->rstat == nullptr) return false;
  for (int32_t v = 0; v < c.P; ++v) {
    int32_t s = v < c.n ? b->cstat[v] : b->rstat[v - c.n];
    if (s < 0 || s > 3) return false;
    s = qpsplx_bound_repair(s, c.kd->lb[v], c.kd->ub[v]);
    c.stat[v] = s;
    c.stat[c.K + v] = s == 1 ? 3 : 1;
  }
  for (int32_t v = c.P; v < c.K; ++v) c.stat[v] = 1;
  detclock_charge(c.clock, uint64_t(c.W));
  return true;
}

// The KKT problem's own basis record; false without one or with a status
// out of range.
bool from_kkt_record(const Start &c) {
  const BasisRecord *b = c.kkt->basis;
  if (b == nullptr || b->cstat == nullptr) return false;
  for (int32_t v = 0; v < c.W; ++v)
    if (b->cstat[v] < 0 || b->cstat[v] > 3) return false;
  std::memcpy(c.stat, b->cstat, sizeof(int32_t) * size_t(c.W));
  detclock_charge(c.clock, uint64_t(c.W));
  return true;
}

// The "qstart" LP: the QP's rows and bounds with a zero objective (the
// QP's linear objective when ZLV_PARAM_CRAIND is not 1 or for a network
// start) solved by the LP simplex, or by the network simplex for a network
// start; its basis becomes the QP's. false when no basis came of it.
bool qstart_basis(const Start &c, int32_t network) {
  ZLVENV *env = c.env;
  ZLVLP *qp = c.qp;
  const int32_t craind = zlvparams_int_or(env, ZLV_PARAM_CRAIND, 1);
  if (craind < 0 && network == 0) return false;
  load_prepare_for_change(env, qp);
  const LpData *d = qp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  Allocator *a = env->allocator;
  const bool zero_obj = craind == 1 && network == 0;
  double *zero = zero_obj ? static_cast<double *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(double))) : nullptr;
  auto *cstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(int32_t)));
  auto *rstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(int32_t)));
  int st = (zero_obj && zero == nullptr) || cstat == nullptr || rstat == nullptr ? 1001 : 0;
  ZLVLP *aux = st == 0 ? load_createprob(env, &st, "qstart") : nullptr;
  if (st == 0 && aux != nullptr)
    st = uchange_copylp(env, aux, n, m, d->objsen, zero != nullptr ? zero : d->obj, d->rhs, d->sense,
                        d->matbeg, d->matcnt, d->matind, d->matval, d->lb, d->ub, d->rngval,
                        nullptr, nullptr);
  bool ok = false;
  if (st == 0 && aux != nullptr) {
    const int32_t saved[4] = {craind, zlvparams_int_or(env, 1041, 0), zlvparams_int_or(env, 1004, 0),
                              zlvparams_int_or(env, ZLV_PARAM_PREIND, 1)};
    zlvparams_set_int(env, ZLV_PARAM_CRAIND, 1);
    zlvparams_set_int(env, 1041, 0);
    zlvparams_set_int(env, 1004, 0);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    ZLVCHNL *ch = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 ? env_results_channel(env) : nullptr;
    if (network != 0) {
      if (ch != nullptr) message_printf(env, ch, "\nUsing network simplex to compute a starting basis.\n");
      st = stubs_run_network(env, aux, nullptr, 'p');
    } else {
      if (ch != nullptr) message_printf(env, ch, "\nUsing LP solver to compute a starting basis.\n");
      const int32_t lpmethod = zlvparams_int_or(env, ZLV_PARAM_LPMETHOD, 0);
      st = lpmethod == 0 || lpmethod == 1 ? stubs_run_primal(env, aux, nullptr) : stubs_solve_lp(env, aux, nullptr);
    }
    if (st == 0 && ouris_has_basis(aux) && query_getbase(env, aux, cstat, rstat) == 0)
      ok = oddutil_copybase(env, qp, cstat, rstat) == 0;
    zlvparams_set_int(env, ZLV_PARAM_CRAIND, saved[0]);
    zlvparams_set_int(env, 1041, saved[1]);
    zlvparams_set_int(env, 1004, saved[2]);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, saved[3]);
  }
  if (aux != nullptr) load_freeprob(env, &aux);
  zlvsys_free(a, &zero);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  return ok;
}

}  // namespace

int qpsplx_rebuild_head(ZLVENV *env, ZLVLP *kkt, QpSimplexState *state, int32_t *count) {
  SolutionRecord *sol = kkt != nullptr ? kkt->solution : nullptr;
  if (sol == nullptr || sol->icol == nullptr || sol->irow == nullptr || state == nullptr) return 1009;
  const int32_t W = kkt->lpdata->cols, R = kkt->lpdata->rows;
  int32_t basic = 0;
  for (int32_t v = 0; v < W; ++v)
    if (sol->icol[v] == 1) {
      if (basic < R) sol->irow[basic] = v;
      ++basic;
    }
  for (int32_t p = basic; p < R; ++p) sol->irow[p] = -1;
  if (count != nullptr) *count = basic;
  const int st = build_basis_position_map(env, kkt);
  if (st != 0) return st;
  state->open_pair = -1;
  detclock_charge(detmt_env_clock(env), uint64_t(W) + uint64_t(R));
  return 0;
}

int qpsplx_start_basis(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, int32_t advanced, int32_t network) {
  const KktLayout *lay = qppreso_layout(kkt);
  SolutionRecord *sol = kkt != nullptr ? kkt->solution : nullptr;
  QpSimplexState *state = kkt != nullptr ? kkt->qpsimplex : nullptr;
  if (!ouris_is_problem(qp) || lay == nullptr || sol == nullptr || sol->icol == nullptr || state == nullptr)
    return 1009;
  Start c{env, qp, kkt, kkt->lpdata, lay->n, lay->m, lay->primal, lay->rcbase, kkt->lpdata->cols,
          sol->icol, detmt_env_clock(env)};
  const int32_t method = sol->method;
  bool have = false;
  if (ouris_has_qp_simplex_solution(kkt) && sol->irow != nullptr) {
    load_clear_solution_valid(kkt);
    // A kept basis stays with its head, factor and state as they are; it
    // must be complementary. One that a run left with an open pair has the
    // pair closed (the state's reset lost it, and iterations on it would
    // take the basis as complementary); any other is replaced by a basis
    // made as without one.
    if (advanced != 0 && complementary(c)) return 0;
    if (advanced != 0 && qp->qpdata != nullptr && qp->qpdata->kkt == kkt) {
      const int32_t p = open_pair_of(c);
      if (p >= 0) {
        state->open_pair = p;
        // The closing invalidates the factor; the pass factors the new basis.
        int st = qpsplx_close_pair(env, qp);
        if (st == 0 && kkt->factor == nullptr) st = lu_ensure_factor(env, kkt);
        if (st != 0) return st;
        have = complementary(c);
      }
    }
  }
  if (!have) {
    // The factor of the previous basis is stale from here on.
    freezer_invalidate(env, kkt, 55);
    lu_discard_any(env, kkt);
  }
  if (!have && advanced == 0) {
    if (method == 1 && qstart_basis(c, network)) have = from_qp_basis(c) && complementary(c);
  } else if (!have) {
    if (method == 1 && !ouris_has_basis(qp)) qstart_basis(c, network);
    if (ouris_has_basis(qp))
      have = from_qp_basis(c) && complementary(c);
    else
      have = from_kkt_record(c) && complementary(c);
  }
  if (!have) crash(c, method);
  for (int32_t v = 0; v < c.P; ++v) c.stat[v] = qpsplx_bound_repair(c.stat[v], c.kd->lb[v], c.kd->ub[v]);
  int st = qpsplx_rebuild_head(env, kkt, state, nullptr);
  if (st != 0) return st;
  // The checkpoint of the singular-basis recovery is the start.
  std::memcpy(state->checkpoint, c.stat, sizeof(int32_t) * size_t(std::max(c.P, 0)));
  state->last_drop_iter = sol->lscalar[QUERY_CNT_SIMPLEX];
  state->drop_var = -1;
  state->singular_count = 0;
  return 0;
}
