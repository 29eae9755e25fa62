// Row duals of a node relaxation for a generic callback. The search's node
// LP may lack rows of the user's problem, so the duals come from a copy of
// the user's problem with the node's column bounds, relaxed to its
// continuous type and solved in a child environment of its own.
#include "zelvo/api/callback_relaxpi.h"

#include <algorithm>
#include <cmath>

#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/barrier/hybopt.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/lpsolve.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kDefaultTolerance = 1e-6;

// Column bounds in the user's units.
void bounds_of(const ZLVLP *lp, int32_t j, double *lb, double *ub) {
  const LpData *d = lp->lpdata;
  *lb = d->lb[j];
  *ub = d->ub[j];
  if (ouris_is_scaled(lp) != 0) {
    if (*lb > -1e20) *lb /= d->act_colscale[j];
    if (*ub < 1e20) *ub /= d->act_colscale[j];
  }
}

// Work arrays of one call, from the environment's allocator: a bound
// change list of up to 2n entries and the fixed-column flags.
struct Work {
  Allocator *a = nullptr;
  int32_t *ind = nullptr;
  char *lu = nullptr;
  double *bd = nullptr;
  char *fixed = nullptr;
  int32_t count = 0;
  ~Work() {
    zlvsys_free(a, &ind);
    zlvsys_free(a, &lu);
    zlvsys_free(a, &bd);
    zlvsys_free(a, &fixed);
  }
  bool alloc(Allocator *al, int32_t n) {
    a = al;
    ind = load_alloc<int32_t>(a, 2 * int64_t(n));
    lu = load_alloc<char>(a, 2 * int64_t(n));
    bd = load_alloc<double>(a, 2 * int64_t(n));
    fixed = load_alloc<char>(a, n, true);
    return ind != nullptr && lu != nullptr && bd != nullptr && fixed != nullptr;
  }
  void add(int32_t j, double lb, double ub) {
    ind[count] = ind[count + 1] = j;
    lu[count] = 'L', lu[count + 1] = 'U';
    bd[count] = lb, bd[count + 1] = ub;
    count += 2;
  }
  // Applies and empties the list.
  int apply(ZLVENV *env, ZLVLP *lp) {
    const int st = count > 0 ? uchange_chgbds(env, lp, count, ind, lu, bd) : 0;
    count = 0;
    return st;
  }
};

bool stopped(int32_t solstat) { return solstat == 3 || solstat == 11 || solstat == 13 || solstat == 25; }

// Relaxes the right-hand sides of an infeasible copy R by the least amount
// that makes it feasible, as the feasibility relaxation finds it. A row all
// of whose columns are fixed takes its activity at R's lower bounds as its
// right-hand side and is not relaxed; every other row and every quadratic
// constraint may be. One pass over L's columns gives both.
int relaxnode(ZLVENV *env, ZLVLP *L, ZLVLP *R, const char *fixed) {
  const int32_t m = L->lpdata->rows, n = std::min(L->lpdata->cols, R->lpdata->cols);
  const int32_t nqc = socpqry_numqconstrs(env, L);
  Allocator *a = env->allocator;
  int st = 0;
  int64_t nz = n > 0 ? query_getnumnz(env, L, &st) : 0;
  if (st != 0) return st;
  double *act = load_alloc<double>(a, std::max(m, 1), true);
  double *pref = load_alloc<double>(a, std::max(m, 1));
  char *open = load_alloc<char>(a, std::max(m, 1), true);
  double *qpref = nqc > 0 ? load_alloc<double>(a, nqc) : nullptr;
  int64_t *beg = load_alloc<int64_t>(a, std::max(n, 1));
  int32_t *ind = load_alloc<int32_t>(a, std::max<int64_t>(nz, 1));
  double *val = load_alloc<double>(a, std::max<int64_t>(nz, 1));
  double *x = load_alloc<double>(a, std::max(R->lpdata->cols, 1));
  double *r = load_alloc<double>(a, std::max(m, 1));
  int32_t *rows = load_alloc<int32_t>(a, std::max(m, 1));
  if (act == nullptr || pref == nullptr || open == nullptr || (nqc > 0 && qpref == nullptr) || beg == nullptr ||
      ind == nullptr || val == nullptr || x == nullptr || r == nullptr || rows == nullptr)
    st = 1001;
  if (st == 0 && n > 0) {
    int64_t got = 0, surplus = 0;
    st = query_getcols(env, L, &got, beg, ind, val, nz, &surplus, 0, n - 1);
    nz = got;
  }
  if (st == 0) {
    for (int32_t j = 0; j < n; ++j) {
      double lb = 0, ub = 0;
      bounds_of(R, j, &lb, &ub);
      const int64_t end = j + 1 < n ? beg[j + 1] : nz;
      for (int64_t k = beg[j]; k < end; ++k) {
        const int32_t i = ind[k];
        if (i < 0 || i >= m) continue;
        if (!fixed[j]) open[i] = 1;
        act[i] += val[k] * lb;
      }
    }
    detclock_charge(detmt_env_clock(env), uint64_t(2 * nz + 3 * int64_t(m)));
    int32_t cnt = 0;
    for (int32_t i = 0; i < m; ++i) {
      pref[i] = open[i] ? 1.0 : -1.0;
      if (!open[i]) rows[cnt] = i, r[cnt++] = act[i];
    }
    for (int32_t k = 0; k < nqc; ++k) qpref[k] = 1.0;
    if (cnt > 0) st = uchange_chgrhs(env, R, cnt, rows, r);
  }
  if (st == 0) st = zlvfeasopt_feasopt(env, R, pref, nullptr, nullptr, nullptr, qpref);
  if (st == 0 && !stopped(R->solstat) && m > 0) {
    st = solution_getx(env, R, x, 0, R->lpdata->cols - 1);
    if (st == 0) st = solution_getrowinfeas(env, R, x, r, 0, m - 1);
    if (st == 0) {
      double *rhs = act;  // reused: the right-hand sides of R
      st = query_getrhs(env, R, rhs, 0, m - 1);
      for (int32_t i = 0; st == 0 && i < m; ++i) rows[i] = i, rhs[i] += r[i];
      if (st == 0) st = uchange_chgrhs(env, R, m, rows, rhs);
    }
    detclock_charge(detmt_env_clock(env), 4 * uint64_t(m));
  }
  zlvsys_free(a, &act);
  zlvsys_free(a, &pref);
  zlvsys_free(a, &open);
  zlvsys_free(a, &qpref);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &x);
  zlvsys_free(a, &r);
  zlvsys_free(a, &rows);
  return st;
}

// A dual estimate per quadratic constraint q of R: its dual slack d over
// the columns divided by the constraint's gradient g at R's point, at the
// column of largest |g| above tol; qcmark 0 (qcpi untouched) when every
// column of q is within tol of 0.
int qcduals(ZLVENV *env, ZLVLP *R, double tol, double *qcpi, int32_t *qcmark, int32_t qbegin, int32_t qend) {
  const int32_t n = R->lpdata->cols;
  Allocator *a = env->allocator;
  double *x = load_alloc<double>(a, std::max(n, 1));
  double *g = load_alloc<double>(a, std::max(n, 1), true);
  double *d = load_alloc<double>(a, std::max(n, 1), true);
  int32_t *dind = load_alloc<int32_t>(a, std::max(n, 1));
  double *dval = load_alloc<double>(a, std::max(n, 1));
  int st = x == nullptr || g == nullptr || d == nullptr || dind == nullptr || dval == nullptr ? 1001 : 0;
  if (st == 0) st = solution_getx(env, R, x, 0, n - 1);
  const QConstrBlock *b = R->qcdata;
  uint64_t work = 0;
  for (int32_t q = qbegin; st == 0 && q <= qend; ++q) {
    if (b == nullptr || q >= b->count) {
      st = 1200;
      break;
    }
    const QConstr *c = b->records[q];
    int32_t nz = 0, surplus = 0;
    st = solution_getqconstrdslack(env, R, q, &nz, dind, dval, n, &surplus);
    if (st != 0) break;
    for (int32_t k = 0; k < nz; ++k)
      if (dind[k] >= 0 && dind[k] < n) d[dind[k]] += dval[k];
    bool away = false;
    auto touch = [&](int32_t j) { away = away || std::fabs(x[j]) > tol; };
    for (int64_t k = 0; k < c->quadcnt; ++k) {
      const int32_t i = c->quadrow[k], j = c->quadcol[k];
      g[j] += c->quadval[k] * x[i];
      g[i] += c->quadval[k] * x[j];
      touch(i);
      touch(j);
    }
    for (int32_t k = 0; k < c->lincnt; ++k) {
      g[c->linind[k]] += c->linval[k];
      touch(c->linind[k]);
    }
    if (away) {
      int32_t best = -1;
      for (int32_t j = 0; j < n; ++j)
        if (std::fabs(g[j]) > tol && (best < 0 || std::fabs(g[j]) > std::fabs(g[best]))) best = j;
      qcmark[q] = 1;
      qcpi[q] = best >= 0 ? d[best] / g[best] : 0.0;
    } else {
      qcmark[q] = 0;
    }
    for (int32_t j = 0; j < n; ++j) g[j] = d[j] = 0.0;
    work += uint64_t(c->quadcnt) * 4 + uint64_t(c->lincnt) * 2 + 3 * uint64_t(n) + uint64_t(nz);
  }
  detclock_charge(detmt_env_clock(env), work);
  zlvsys_free(a, &x);
  zlvsys_free(a, &g);
  zlvsys_free(a, &d);
  zlvsys_free(a, &dind);
  zlvsys_free(a, &dval);
  return st;
}

}  // namespace

int callback_getrelaxationpi(CallbackContext *q, double *pi, int32_t begin, int32_t end, double *qcpi,
                             int32_t *qcmark, int32_t qbegin, int32_t qend, double *tolerance) {
  const double asked = tolerance != nullptr ? *tolerance : 0.0;
  double tol = kDefaultTolerance;
  auto finish = [&](int status) {
    if (tolerance != nullptr) *tolerance = tol;
    return status;
  };
  // The invokers always name the user's problem or the search problem.
  ZLVLP *L = q->problem != nullptr ? q->problem : q->search_problem;
  if (L == nullptr || L->lpdata == nullptr) return finish(1004);
  const int32_t rows = L->lpdata->rows;
  const bool miqcp = L->probtype == ZLV_PROB_MIQCP;
  const int32_t nqc = socpqry_numqconstrs(q->env, L);
  if (pi != nullptr && end >= begin && (begin < 0 || begin >= rows || end < 0 || end >= rows))
    return finish(1200);
  if (miqcp && qcpi != nullptr && qcmark != nullptr && qend >= qbegin &&
      (qbegin < 0 || qbegin >= nqc || qend < 0 || qend >= nqc))
    return finish(1200);
  if (end >= begin && pi == nullptr) return finish(1004);
  if (miqcp && qend >= qbegin && (qcpi == nullptr || qcmark == nullptr)) return finish(1004);
  if (pi == nullptr && qcpi == nullptr) return finish(0);
  if (q->context_id != ZLVCB_CTX_RELAXATION && q->context_id != ZLVCB_CTX_BRANCHING) return finish(1811);
  // The node's bounds reach the user's columns through one presolve level
  // at most.
  if (ZLVLP *u = callback_reduced_from(q, q->search_problem); u != nullptr && callback_reduced_from(q, u) != nullptr)
    return finish(1811);
  ZLVLP *N = q->node_lp;
  if (N == nullptr || N->lpdata == nullptr) return finish(1004);

  int32_t rtype = -1;
  switch (L->probtype) {
    case ZLV_PROB_MILP:
    case ZLV_PROB_FIXEDMILP: rtype = ZLV_PROB_LP; break;
    case ZLV_PROB_MIQP: rtype = ZLV_PROB_QP; break;
    case ZLV_PROB_MIQCP: rtype = ZLV_PROB_QCP; break;
    default: return finish(1);
  }
  // A quadratic objective's relaxation is solved by the dual QP simplex,
  // a quadratically constrained one by the barrier.
  auto solve = [rtype](ZLVENV *e, ZLVLP *p) {
    const int s = rtype == ZLV_PROB_QP    ? stubs_run_dual(e, p, nullptr)
                  : rtype == ZLV_PROB_QCP ? hybopt_baropt(e, p, nullptr, 0)
                                          : lpsolve_dual(e, p, nullptr);
    return s < 0 ? -s : s;
  };

  ZLVENV *env = q->env;
  DetUncostedScope u(env);
  ZLVENV *child = nullptr;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED, &child);
  if (st != 0) return finish(st);
  // The duals are what is asked for: a quadratically constrained
  // relaxation is solved without the reductions that leave none.
  if (rtype == ZLV_PROB_QCP) zlvparams_set_int(child, ZLV_PARAM_CALCQCPDUALS, 2);
  ZLVLP *first = nullptr, *R = nullptr, *ncopy = nullptr;
  Work work;
  [&]() {
    first = load_clone_problem_for_node(child, L, 0, &st);
    if (first == nullptr) {
      if (st == 0) st = 1001;
      return;
    }
    if ((st = mipuchg_chgprobtype(child, first, rtype, nullptr)) != 0) return;
    // The node's bounds, from a synchronised copy of the node LP.
    ncopy = load_cloneprob(env, N, &st);
    if (ncopy == nullptr) {
      if (st == 0) st = 1001;
      return;
    }
    if ((st = cache_sync_lp(env, ncopy)) != 0) return;
    const int32_t nl = first->lpdata->cols;
    if (!work.alloc(env->allocator, nl)) {
      st = 1001;
      return;
    }
    // The node's bounds in the user's space: through the presolve maps when
    // the search runs on the presolved problem, a removed column keeping its
    // fixed value or the user's bounds.
    if (nl > 0) {
      CallbackContext synced = *q;
      synced.node_lp = ncopy;
      double *nlb = load_alloc<double>(env->allocator, nl);
      double *nub = load_alloc<double>(env->allocator, nl);
      if (nlb == nullptr || nub == nullptr) st = 1001;
      if (st == 0) st = callback_getlocallb(&synced, nlb, 0, nl - 1);
      if (st == 0) st = callback_getlocalub(&synced, nub, 0, nl - 1);
      if (st == 0)
        for (int32_t j = 0; j < nl; ++j) work.add(j, nlb[j], nub[j]);
      zlvsys_free(env->allocator, &nlb);
      zlvsys_free(env->allocator, &nub);
      if (st != 0) return;
    }
    detclock_charge(detmt_env_clock(env), 3 * uint64_t(std::max(nl, 0)));
    load_freeprob(env, &ncopy);
    if ((st = work.apply(child, first)) != 0) return;
    R = load_clone_problem_for_node(child, first, 0, &st);
    if (R == nullptr) {
      if (st == 0) st = 1001;
      return;
    }
    load_freeprob(child, &first);
    if ((st = solve(child, R)) != 0) return;
    if (R->solstat == 3) {
      // Infeasible at the node: keep the fixed integer columns, give every
      // other column the user's bounds back.
      const int32_t nc = std::min(R->lpdata->cols, nl);
      const char *ctype = L->lpdata->ctype;
      for (int32_t j = 0; j < nc; ++j) {
        double rl = 0, ru = 0;
        bounds_of(R, j, &rl, &ru);
        if (ctype != nullptr && ctype[j] != 'C' && std::fabs(ru - rl) <= 1e-10) {
          work.fixed[j] = 1;
          continue;
        }
        double ll = 0, lu = 0;
        bounds_of(L, j, &ll, &lu);
        work.add(j, ll, lu);
      }
      if ((st = work.apply(child, R)) != 0) return;
      if ((st = solve(child, R)) != 0) return;
      if (R->solstat == 3) {
        if ((st = relaxnode(child, L, R, work.fixed)) != 0) return;
        if ((st = solve(child, R)) != 0) return;
      }
    }
    // No duals to give: an infeasible relaxation answers 1232, a stopped
    // solve its status; the outputs stay untouched. Answering 0 here would
    // report duals that were never written as a success.
    if (stopped(R->solstat)) {
      st = R->solstat == 3 ? 1232 : R->solstat;
      return;
    }
    if (pi != nullptr && end >= begin) st = solution_getpi(child, R, pi, begin, end);
    if (st == 0 && asked > 0) {
      const double qtol = zlvparams_dbl_or(env, ZLV_PARAM_BARQCPEPCOMP, 1e-7);
      if (qtol > asked) tol = qtol;
    }
    if (st == 0 && miqcp && qcpi != nullptr && qend >= qbegin) st = qcduals(child, R, tol, qcpi, qcmark, qbegin, qend);
  }();
  if (ncopy != nullptr) load_freeprob(env, &ncopy);
  if (first != nullptr) load_freeprob(child, &first);
  if (R != nullptr) load_freeprob(child, &R);
  mip_childenv_close(env, &child);
  return finish(st);
}
